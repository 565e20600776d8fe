// The ZIP archive class over libzip, judged by Info-ZIP's unzip and
// Python's zipfile where an independent reader helps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/ziparchive/ZipArchive.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode so CRLF pairs and encrypted bytes compare unchanged. A file that can't be
// opened gives an empty string, so a missing output shows up as a content mismatch.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a folder of its own, named after the test, holding a short text file and a
// 100,000-byte file whose name has non-ASCII letters. Host paths are used for the direct file
// checks and W() for the class under test.
class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sonvera::testing::TestRoot() + "/zip-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run left behind; otherwise old output could satisfy the exists and
    // content checks.
    fs::remove_all(root_);
    fs::create_directories(root_ + "/src/sub");
    std::ofstream(root_ + "/src/crm.ini", std::ios::binary) << "[SESSIONS]\r\nStartCount=3\r\n";
    std::ofstream(root_ + "/src/sub/Größe.txt", std::ios::binary) << std::string(100000, 'x');
  }
  // `host` starts with a slash and is appended to the test folder before the mapping, so
  // "/out.zip" names the same file that root_ + "/out.zip" does on the host side.
  std::wstring W(const std::string& host) const { return sonvera::win32::HostToMappedPath(root_ + host); }
  std::string root_;
};

// Turns a thrown CZipException* into its cause so a test can compare it. The cause is copied
// before Delete() frees the object. An action that throws nothing gives noError, which fails a
// comparison with a real cause.
int CauseOf(const std::function<void()>& action) {
  try {
    action();
  } catch (CZipException* e) {
    int cause = e->m_iCause;
    e->Delete();
    return cause;
  }
  return CZipException::noError;
}

// Round trip: the class writes, unzip judges the result independently, then the class reads its
// own archive back.
TEST_F(ZipArchiveTest, CreatesWhatUnzipReadsAndExtractsItBack) {
  {
    CZipArchive zip;
    ASSERT_TRUE(zip.Open(W("/out.zip").c_str(), CZipArchive::zipCreate));
    // Has to come before the adds, because entry names are formed by cutting this root off each
    // path: /src/sub/Größe.txt becomes sub/Größe.txt.
    zip.SetRootPath(W("/src").c_str());
    EXPECT_TRUE(zip.AddNewFile(W("/src/crm.ini").c_str()));
    EXPECT_TRUE(zip.AddNewFile(W("/src/sub/Größe.txt").c_str(), CZipArchive::levelBest));
    // The same file again, but with fullPath false, so it is stored under its bare name and
    // doesn't collide with the entry in sub.
    EXPECT_TRUE(zip.AddNewFile(W("/src/sub/Größe.txt").c_str(), CZipArchive::levelStore, false));
    zip.Close();
  }
  auto listing = sonvera::testing::RunTool({"unzip", "-Z1", root_ + "/out.zip"});
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  // The listing also pins the order of the entries, on which the indexes 0 to 2 used below depend.
  EXPECT_EQ(listing.out, "crm.ini\nsub/Größe.txt\nGröße.txt\n");
  EXPECT_EQ(sonvera::testing::RunTool({"unzip", "-p", root_ + "/out.zip", "crm.ini"}).out,
            "[SESSIONS]\r\nStartCount=3\r\n");
  auto test = sonvera::testing::RunTool({"unzip", "-tq", root_ + "/out.zip"});
  EXPECT_EQ(test.exitCode, 0);
  // Position 0 means that the output begins with the text, not merely that it contains it.
  EXPECT_EQ(test.out.find("No errors"), 0u);

  CZipArchive zip;
  ASSERT_TRUE(zip.Open(W("/out.zip").c_str(), CZipArchive::zipOpenReadOnly));
  ASSERT_EQ(zip.GetCount(), 3);
  EXPECT_EQ(zip.GetEntryName(1), L"sub\\Größe.txt");
  fs::create_directories(root_ + "/dest");
  EXPECT_TRUE(zip.ExtractFile(1, W("/dest").c_str()));
  // Without the stored folders the same entry lands directly in dest, beside the copy in dest/sub.
  EXPECT_TRUE(zip.ExtractFile(1, W("/dest").c_str(), false));
  EXPECT_TRUE(zip.ExtractFile(0, W("/dest").c_str(), true, L"renamed.ini"));
  // Three entries have the indexes 0 to 2, so 3 is the first one out of range: false is expected
  // here, not an exception.
  EXPECT_FALSE(zip.ExtractFile(3, W("/dest").c_str()));
  zip.Close();
  EXPECT_EQ(Slurp(root_ + "/dest/sub/Größe.txt"), std::string(100000, 'x'));
  EXPECT_EQ(Slurp(root_ + "/dest/Größe.txt"), std::string(100000, 'x'));
  EXPECT_EQ(Slurp(root_ + "/dest/renamed.ini"), "[SESSIONS]\r\nStartCount=3\r\n");
  size_t files = 0;
  for (auto& e : fs::recursive_directory_iterator(root_ + "/dest")) files += e.is_regular_file();
  EXPECT_EQ(files, 3u) << "no temporary files left";
}

TEST_F(ZipArchiveTest, RefusesEntriesThatLeaveTheDestination) {
  const std::string archive = root_ + "/evil.zip";
  // Python's writestr stores these names as given, which yields entries that adding files below a
  // root path would not. The third name goes down one folder and up two, so it ends one level
  // above dest.
  auto made = sonvera::testing::RunTool({"python3", "-c",
       "import zipfile,sys\n"
       "z=zipfile.ZipFile(sys.argv[1],'w')\n"
       "z.writestr('../escaped.txt','x')\n"
       "z.writestr('/absolute.txt','x')\n"
       "z.writestr('ok/../../up.txt','x')\n"
       "z.writestr('fine.txt','ok')\n"
       "z.close()\n",
       archive});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  fs::create_directories(root_ + "/dest");
  CZipArchive zip;
  ASSERT_TRUE(zip.Open(W("/evil.zip").c_str(), CZipArchive::zipOpenReadOnly));
  // Entries 0 to 2 are the refused names; entry 3 must still extract afterwards, so a refusal may
  // not spoil the open archive.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CauseOf([&] { zip.ExtractFile(i, W("/dest").c_str()); }), CZipException::badZipFile);
  }
  EXPECT_TRUE(zip.ExtractFile(3, W("/dest").c_str()));
  zip.Close();
  // These are the places the three names would have reached: beside dest for the first and third,
  // the file system root for the second.
  EXPECT_FALSE(fs::exists(root_ + "/escaped.txt"));
  EXPECT_FALSE(fs::exists("/absolute.txt"));
  EXPECT_FALSE(fs::exists(root_ + "/up.txt"));
  EXPECT_EQ(Slurp(root_ + "/dest/fine.txt"), "ok");
}

TEST_F(ZipArchiveTest, TellsUnsafeNamesAndLinkEntriesApart) {
  const std::string archive = root_ + "/kinds.zip";
  // create_system 3 marks the entry as made on Unix, and the upper 16 bits of external_attr then
  // hold the Unix mode. Mode 0o120777 has the file type of a symbolic link, and the entry's data
  // is the link's target text.
  auto made = sonvera::testing::RunTool({"python3", "-c",
       "import zipfile,sys\n"
       "z=zipfile.ZipFile(sys.argv[1],'w')\n"
       "z.writestr('plain.txt','x')\n"
       "l=zipfile.ZipInfo('link')\n"
       "l.create_system=3\n"
       "l.external_attr=0o120777<<16\n"
       "z.writestr(l,'/etc/passwd')\n"
       "z.writestr('../up.txt','x')\n"
       "z.writestr('dir/','')\n"
       "z.writestr('C:/drive.txt','x')\n"
       "z.close()\n",
       archive});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  CZipArchive zip;
  ASSERT_TRUE(zip.Open(W("/kinds.zip").c_str(), CZipArchive::zipOpenReadOnly));
  ASSERT_EQ(zip.GetCount(), 5);
  // Both tables follow the order in which the script adds entries: plain file, link, parent path,
  // folder, drive path. A link with an ordinary name isn't unsafe by name, so the two questions
  // need separate answers.
  const bool unsafe[] = {false, false, true, false, true};
  const bool link[] = {false, true, false, false, false};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(zip.IsEntryNameUnsafe(i), unsafe[i]);
    EXPECT_EQ(zip.IsEntryLink(i), link[i]);
  }
  // The two queries differ out of range: the name counts as unsafe, while the entry is not a link.
  EXPECT_TRUE(zip.IsEntryNameUnsafe(5));  // out of range
  EXPECT_FALSE(zip.IsEntryLink(5));
}

TEST_F(ZipArchiveTest, ANewArchiveWithoutEntriesIsWrittenEmpty) {
  std::ofstream(root_ + "/old.zip") << "an older file of the name";
  // The first name doesn't exist yet; the second holds text that is no archive and has to be
  // replaced by Close.
  for (const char* name : {"/new.zip", "/old.zip"}) {
    SCOPED_TRACE(name);
    CZipArchive zip;
    ASSERT_TRUE(zip.Open(W(name).c_str(), CZipArchive::zipCreate));
    zip.Close();
    // The script exits with 0 only when zipfile accepts the file and lists no entries; an
    // unreadable file raises an error and gives another code.
    auto check = sonvera::testing::RunTool(
        {"python3", "-c", "import zipfile,sys\nsys.exit(0 if zipfile.ZipFile(sys.argv[1]).namelist()==[] else 1)",
         root_ + name});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    CZipArchive back;
    ASSERT_TRUE(back.Open(W(name).c_str(), CZipArchive::zipOpenReadOnly));
    EXPECT_EQ(back.GetCount(), 0);
  }
  // Abandoned, nothing is written.
  CZipArchive zip;
  ASSERT_TRUE(zip.Open(W("/never.zip").c_str(), CZipArchive::zipCreate));
  zip.Close(1);
  EXPECT_FALSE(fs::exists(root_ + "/never.zip"));
}

TEST_F(ZipArchiveTest, ErrorsAreThrownAsTheLibraryThrowsThem) {
  EXPECT_EQ(CauseOf([&] {
              CZipArchive zip;
              zip.Open(W("/none.zip").c_str(), CZipArchive::zipOpenReadOnly);
            }),
            CZipException::fileError);
  std::ofstream(root_ + "/not.zip") << "this is no archive";
  EXPECT_EQ(CauseOf([&] {
              CZipArchive zip;
              zip.Open(W("/not.zip").c_str(), CZipArchive::zipOpenReadOnly);
            }),
            CZipException::badZipFile);
  CZipArchive zip;
  ASSERT_TRUE(zip.Open(W("/partial.zip").c_str(), CZipArchive::zipCreate));
  // A failed add must leave the archive open and usable, which the successful add on the next line
  // proves.
  EXPECT_EQ(CauseOf([&] { zip.AddNewFile(W("/src/missing.txt").c_str()); }), CZipException::fileError);
  EXPECT_TRUE(zip.AddNewFile(W("/src/crm.ini").c_str()));
  zip.Close(1);  // abandoned: nothing is written
  EXPECT_FALSE(fs::exists(root_ + "/partial.zip"));
}

TEST_F(ZipArchiveTest, APasswordEncryptsAndIsNeededToExtract) {
  {
    CZipArchive zip;
    ASSERT_TRUE(zip.Open(W("/secret.zip").c_str(), CZipArchive::zipCreate));
    ASSERT_TRUE(zip.SetPassword(L"geheim"));
    zip.SetRootPath(W("/src").c_str());
    zip.AddNewFile(W("/src/crm.ini").c_str());
    zip.Close();
  }
  // The text would be readable in a stored, unencrypted entry, so its absence from the raw bytes
  // is expected here.
  EXPECT_EQ(Slurp(root_ + "/secret.zip").find("StartCount"), std::string::npos);
  fs::create_directories(root_ + "/dest");
  CZipArchive zip;
  ASSERT_TRUE(zip.Open(W("/secret.zip").c_str(), CZipArchive::zipOpenReadOnly));
  // No password and a wrong one must give the same cause.
  EXPECT_EQ(CauseOf([&] { zip.ExtractFile(0, W("/dest").c_str()); }), CZipException::badPassword);
  zip.SetPassword(L"falsch");
  EXPECT_EQ(CauseOf([&] { zip.ExtractFile(0, W("/dest").c_str()); }), CZipException::badPassword);
  // Checked after both failures and before the right password is set, as the extraction below
  // creates this very file.
  EXPECT_FALSE(fs::exists(root_ + "/dest/crm.ini"));
  zip.SetPassword(L"geheim");
  EXPECT_TRUE(zip.ExtractFile(0, W("/dest").c_str()));
  EXPECT_EQ(Slurp(root_ + "/dest/crm.ini"), "[SESSIONS]\r\nStartCount=3\r\n");
}

// Without libzip no archive opens or is created: the library's error with
// ERROR_MOD_NOT_FOUND, and no file is made. The count of answers that differ.
int WrongAnswersWithoutLibzip(const std::wstring& existing, const std::wstring& created,
                              const std::string& hostCreated) {
  // Changes the library name for the whole process and works only before the first archive is
  // opened, so this function has to run in a process of its own.
  sonvera::ziparchive::testing::SetLibrary("libzip.so.0-not-there");
  int wrong = 0;
  for (int mode : {int(CZipArchive::zipOpenReadOnly), int(CZipArchive::zipOpen)}) {
    try {
      CZipArchive zip;
      zip.Open(existing.c_str(), mode);
      ++wrong;
    } catch (CZipException* e) {
      // The whole condition adds at most 1 for each mode, even when both the cause and the system
      // error differ.
      wrong += e->m_iCause != CZipException::genericError || e->m_lOsError != ERROR_MOD_NOT_FOUND;
      e->Delete();
    }
  }
  try {
    CZipArchive zip;
    zip.Open(created.c_str(), CZipArchive::zipCreate);
    zip.Close();
    ++wrong;
  } catch (CZipException* e) {
    e->Delete();
  }
  // A failed creation must not leave a file, so an existing one counts as one more wrong answer.
  wrong += fs::exists(hostCreated);
  return wrong;
}

TEST_F(ZipArchiveTest, WithoutLibzipNothingOpens) {
  // The child process must not have opened an archive before: the file is
  // made by Python's zipfile.
  const sonvera::testing::ToolResult made = sonvera::testing::RunTool(
      {"python3", "-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w').writestr('a.txt', 'a')",
       root_ + "/there.zip"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The threadsafe style starts the test program anew for the child, which runs this test from its
  // beginning. The Python step above is therefore repeated there, still before any archive is
  // opened.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The count of wrong answers becomes the child's exit code, so 0 means that every answer
  // matched. The pattern is matched against the child's error output.
  EXPECT_EXIT(std::exit(WrongAnswersWithoutLibzip(W("/there.zip"), W("/new.zip"), root_ + "/new.zip")),
              ::testing::ExitedWithCode(0), "libzip is not available \\(cannot load libzip\\.so\\.0-not-there");
}

}  // namespace
