// The backup archive wrapper, judged by Info-ZIP's unzip and, for the
// AES encryption, by an outside AES-capable reader when one is installed.
#include "appgui/ZipArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/ProgressDialogHost.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

// Packs and unpacks a small file tree and judges the wrapper from both sides: archives it writes
// are read by outside tools, and archives made with Python's zipfile are given to its ExtractAll.
// Each test has its own root folder with lib as the source and dest as the target; the wrapper
// gets mapped Windows paths, while the checks use host paths. FakeProgress takes the place of the
// progress display, keeps what it is shown and can cancel. Slurp returns a file's raw bytes, or an
// empty string when the file cannot be opened.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records what the archive shows; cancels when asked at the given update.
class FakeProgress : public IProgressDlg {
 public:
  void SetPos(int percent) override { positions.push_back(percent); }
  void PumpMessages() override { ++pumps; }
  // With cancelAtPump at 2 the answer is no after one pump and yes from the second one on. The
  // default of 0 never cancels.
  bool IsCancelled() override { return cancelAtPump > 0 && pumps >= cancelAtPump; }
  void SetTextId(UINT id) override { texts.push_back(id); }
  std::vector<int> positions;
  std::vector<UINT> texts;
  int pumps = 0;
  int cancelAtPump = 0;
};

class JorvoZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests do not share files, and what an earlier run
    // left there is removed first.
    root_ = sonvera::testing::TestRoot() + "/jzip-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_ + "/lib/sub");
    fs::create_directories(root_ + "/dest");
    std::ofstream(root_ + "/lib/crm.ini", std::ios::binary) << "[SESSIONS]\r\nStartCount=3\r\n";
    // The name has letters outside ASCII, so the path mapping and the entry names must both carry
    // them through. Binary mode keeps the contents exact for the later comparison.
    std::ofstream(root_ + "/lib/sub/Gr\u00f6\u00dfe.fdb", std::ios::binary) << std::string(200000, 'x');
    std::ofstream(root_ + "/lib/sub/small.txt", std::ios::binary) << "klein";
  }
  std::wstring W(const std::string& host) const { return sonvera::win32::HostToMappedPath(root_ + host); }
  // The order matters: the expected listing, the percentages and the files left after a cancel all
  // follow it.
  std::vector<CString> LibraryFiles() const {
    return {CString(W("/lib/crm.ini").c_str()), CString(W("/lib/sub/Gr\u00f6\u00dfe.fdb").c_str()),
            CString(W("/lib/sub/small.txt").c_str())};
  }
  // Makes an archive with Python's zipfile from the given script lines
  // (`z` is the open archive).
  void MakeWithPython(const std::string& archive, const std::string& body) {
    // The body is pasted between opening and closing the archive, so each of its lines must end
    // with a newline. zipfile writes entry names such as ../outside.txt as given, which the
    // refusal test needs.
    auto made = RunTool({"python3", "-c",
                         "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n" + body + "z.close()\n", archive});
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  bool DestIsEmpty() const { return fs::is_empty(root_ + "/dest"); }
  std::string root_;
};

TEST_F(JorvoZipArchiveTest, BackupPassesUnzipAndRestoresBelowTheDestination) {
  FakeProgress progress;
  CJorvoZipArchive zip;
  ASSERT_TRUE(zip.CreateFromFiles(W("/backup.zip").c_str(), LibraryFiles(), W("/lib").c_str(), L"", &progress));
  EXPECT_EQ(progress.texts, (std::vector<UINT>{17042, 17044}));
  // The percentage counts the files already done, rounded down: 0/3, 1/3 and 2/3 give 0, 33 and
  // 66. 100 never appears; the backup ends by going back to 0, while the restore below stops at
  // 66.
  EXPECT_EQ(progress.positions, (std::vector<int>{0, 33, 66, 0}));

  // Here unzip reads every entry and compares checksums without writing files; it exits with 0
  // when all are intact.
  auto test = RunTool({"unzip", "-tq", root_ + "/backup.zip"});
  EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
  auto listing = RunTool({"unzip", "-Z1", root_ + "/backup.zip"});
  // The entry names are relative to the base folder /lib and use forward slashes, although the
  // paths passed in were Windows paths.
  EXPECT_EQ(listing.out, "crm.ini\nsub/Gr\u00f6\u00dfe.fdb\nsub/small.txt\n");

  FakeProgress restore;
  CJorvoZipArchive back;
  ASSERT_TRUE(back.ExtractAll(W("/backup.zip").c_str(), W("/dest").c_str(), L"", &restore));
  EXPECT_EQ(restore.texts, std::vector<UINT>{17062});
  EXPECT_EQ(restore.positions, (std::vector<int>{0, 33, 66}));
  EXPECT_EQ(Slurp(root_ + "/dest/crm.ini"), Slurp(root_ + "/lib/crm.ini"));
  EXPECT_EQ(Slurp(root_ + "/dest/sub/Gr\u00f6\u00dfe.fdb"), std::string(200000, 'x'));
  EXPECT_EQ(Slurp(root_ + "/dest/sub/small.txt"), "klein");
  // Without a progress display the same works.
  fs::remove_all(root_ + "/dest");
  fs::create_directories(root_ + "/dest");
  // The folder was emptied first, so the file found below must come from this run. A null password
  // works like an empty one, and the same object can extract twice.
  EXPECT_TRUE(back.ExtractAll(W("/backup.zip").c_str(), W("/dest").c_str(), nullptr, nullptr));
  EXPECT_EQ(Slurp(root_ + "/dest/sub/small.txt"), "klein");
}

TEST_F(JorvoZipArchiveTest, PasswordBackupIsAesAndOpensWithTheRightPasswordOnly) {
  CJorvoZipArchive zip;
  ASSERT_TRUE(zip.CreateFromFiles(W("/secret.zip").c_str(), LibraryFiles(), W("/lib").c_str(), L"Geheim-42", nullptr));
  EXPECT_EQ(Slurp(root_ + "/secret.zip").find("StartCount"), std::string::npos);
  // Info-ZIP shows every entry with method 99 and the WinZip AES extra
  // field 0x9901: version, vendor "AE", strength 3 (256 bits), then the
  // real method (8, deflate).
  auto details = RunTool({"zipinfo", "-v", root_ + "/secret.zip"});
  ASSERT_EQ(details.exitCode, 0) << details.err;
  // Counts how often a text occurs in the zipinfo output. The expected 3 stands for one hit per
  // library file, so a single entry left unencrypted would show.
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = details.out.find(what); at != std::string::npos; at = details.out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("compression method:                             unknown (99)"), 3) << details.out;
  EXPECT_EQ(count("file security status:                           encrypted"), 3);
  // The field sizes add up to the 7 bytes named here: 2 for the version, 2 for the vendor, 1 for
  // the strength and 2 for the method.
  EXPECT_EQ(count("ID 0x9901 (unknown) and 7 data bytes:\n    02 00 41 45 03 08 00"), 3) << details.out;

  // An independent AES reader, when the machine has one.
  const std::string script =
      "import sys,pyzipper\n"
      "z=pyzipper.AESZipFile(sys.argv[1])\n"
      "z.setpassword(sys.argv[2].encode())\n"
      "try:\n"
      "  d=z.read('crm.ini')\n"
      "except Exception:\n"
      "  sys.exit(3)\n"
      "sys.exit(0 if d==b'[SESSIONS]\\r\\nStartCount=3\\r\\n' else 4)\n";
  // Uses the first reader found and leaves this part out when there is neither.
  if (RunTool({"python3", "-c", "import pyzipper"}).exitCode == 0) {
    EXPECT_EQ(RunTool({"python3", "-c", script, root_ + "/secret.zip", "Geheim-42"}).exitCode, 0);
    // The passwords differ only in the case of the first letter. The script exits with 3 when
    // reading fails and with 4 when it yields other contents, so 3 means that the password was
    // refused.
    EXPECT_EQ(RunTool({"python3", "-c", script, root_ + "/secret.zip", "geheim-42"}).exitCode, 3);
  } else if (RunTool({"7z", "--help"}).exitCode == 0) {
    EXPECT_EQ(RunTool({"7z", "t", "-pGeheim-42", root_ + "/secret.zip"}).exitCode, 0);
    EXPECT_NE(RunTool({"7z", "t", "-pgeheim-42", root_ + "/secret.zip"}).exitCode, 0);
  }

  // The wrapper's own restore: a wrong or missing password writes no file.
  CJorvoZipArchive back;
  EXPECT_FALSE(back.ExtractAll(W("/secret.zip").c_str(), W("/dest").c_str(), L"geheim-42", nullptr));
  EXPECT_FALSE(back.ExtractAll(W("/secret.zip").c_str(), W("/dest").c_str(), L"", nullptr));
  // Has to come before the restore with the right password, which fills the folder.
  EXPECT_TRUE(DestIsEmpty());
  ASSERT_TRUE(back.ExtractAll(W("/secret.zip").c_str(), W("/dest").c_str(), L"Geheim-42", nullptr));
  EXPECT_EQ(Slurp(root_ + "/dest/sub/small.txt"), "klein");
}

TEST_F(JorvoZipArchiveTest, RestoreRefusesTheWholeArchiveForOneUnsafeEntry) {
  const std::string outside = root_ + "/outside.txt";
  struct Case {
    const char* name;
    std::string body;
  };
  // Seen from dest, ../outside.txt and a/../../outside.txt both lead to outside.txt in the test's
  // root, as does up/outside.txt once up is a link to the parent folder. The mode 0o120777 in the
  // upper 16 bits marks a Unix symbolic link. The last case puts the link first and has no file
  // going through it, so the link alone must be enough for a refusal.
  const Case cases[] = {
      {"climbs out", "z.writestr('fine.txt','ok')\nz.writestr('../outside.txt','x')\n"},
      {"climbs out inside", "z.writestr('fine.txt','ok')\nz.writestr('a/../../outside.txt','x')\n"},
      {"absolute", "z.writestr('fine.txt','ok')\nz.writestr('/etc/x','x')\nz.writestr('" + outside + "','x')\n"},
      // A link to the folder above, then a file through it.
      {"link", "z.writestr('fine.txt','ok')\n"
               "l=zipfile.ZipInfo('up')\nl.create_system=3\nl.external_attr=0o120777<<16\n"
               "z.writestr(l,'..')\n"
               "z.writestr('up/outside.txt','x')\n"},
      {"link only", "l=zipfile.ZipInfo('passwd')\nl.create_system=3\nl.external_attr=0o120777<<16\n"
                    "z.writestr(l,'/etc/passwd')\nz.writestr('fine.txt','ok')\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened with 'w', so each case replaces the archive of the one before.
    MakeWithPython(root_ + "/evil.zip", c.body);
    CJorvoZipArchive zip;
    EXPECT_FALSE(zip.ExtractAll(W("/evil.zip").c_str(), W("/dest").c_str(), L"", nullptr));
    EXPECT_TRUE(DestIsEmpty());  // not even the safe entry before the bad one
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists("/etc/x"));
  }
}

TEST_F(JorvoZipArchiveTest, BackupMissingAFileFailsAndLeavesTheOldArchive) {
  CJorvoZipArchive zip;
  ASSERT_TRUE(zip.CreateFromFiles(W("/backup.zip").c_str(), LibraryFiles(), W("/lib").c_str(), L"", nullptr));
  const std::string before = Slurp(root_ + "/backup.zip");
  std::vector<CString> files = LibraryFiles();
  // Placed second, so the failure comes after a file that can be added, when the archive is
  // already under way.
  files.insert(files.begin() + 1, CString(W("/lib/vanished.fdb").c_str()));
  EXPECT_FALSE(zip.CreateFromFiles(W("/backup.zip").c_str(), files, W("/lib").c_str(), L"", nullptr));
  // The failed backup was aimed at the existing archive, which must keep every byte.
  EXPECT_EQ(Slurp(root_ + "/backup.zip"), before);
  EXPECT_FALSE(zip.CreateFromFiles(W("/other.zip").c_str(), files, W("/lib").c_str(), L"", nullptr));
  // With no earlier archive under that name, a failed backup leaves no file at all.
  EXPECT_FALSE(fs::exists(root_ + "/other.zip"));
}

TEST_F(JorvoZipArchiveTest, CancelStopsBothWaysAndKeepsWhatWasExtracted) {
  FakeProgress cancelAdding;
  cancelAdding.cancelAtPump = 2;
  CJorvoZipArchive zip;
  EXPECT_FALSE(zip.CreateFromFiles(W("/backup.zip").c_str(), LibraryFiles(), W("/lib").c_str(), L"", &cancelAdding));
  EXPECT_FALSE(fs::exists(root_ + "/backup.zip"));  // nothing finalised

  // The same object makes a full backup right after the cancelled one.
  ASSERT_TRUE(zip.CreateFromFiles(W("/backup.zip").c_str(), LibraryFiles(), W("/lib").c_str(), L"", nullptr));
  FakeProgress cancel;
  cancel.cancelAtPump = 2;
  EXPECT_FALSE(zip.ExtractAll(W("/backup.zip").c_str(), W("/dest").c_str(), L"", &cancel));
  // Extraction stops at the second pump. The first two files stay in place and the third is never
  // created.
  EXPECT_EQ(cancel.pumps, 2);
  EXPECT_TRUE(fs::exists(root_ + "/dest/crm.ini"));
  EXPECT_TRUE(fs::exists(root_ + "/dest/sub/Gr\u00f6\u00dfe.fdb"));
  EXPECT_FALSE(fs::exists(root_ + "/dest/sub/small.txt"));
}

TEST_F(JorvoZipArchiveTest, EmptyArchiveExtractsAndAMissingOneFails) {
  // With no body, zipfile writes an archive that has no entries, which counts as a successful
  // restore of nothing.
  MakeWithPython(root_ + "/empty.zip", "");
  CJorvoZipArchive zip;
  EXPECT_TRUE(zip.ExtractAll(W("/empty.zip").c_str(), W("/dest").c_str(), L"", nullptr));
  // A backup of no files is an archive that restores to nothing.
  ASSERT_TRUE(zip.CreateFromFiles(W("/none-backup.zip").c_str(), {}, W("/lib").c_str(), L"", nullptr));
  EXPECT_TRUE(zip.ExtractAll(W("/none-backup.zip").c_str(), W("/dest").c_str(), L"", nullptr));
  // This archive was never made, while junk.zip below exists but has no zip structure. Both must
  // fail.
  EXPECT_FALSE(zip.ExtractAll(W("/none.zip").c_str(), W("/dest").c_str(), L"", nullptr));
  std::ofstream(root_ + "/junk.zip") << "no archive";
  EXPECT_FALSE(zip.ExtractAll(W("/junk.zip").c_str(), W("/dest").c_str(), L"", nullptr));
  // Covers all four extractions above, the two that succeed and the two that fail.
  EXPECT_TRUE(DestIsEmpty());
}

}  // namespace
