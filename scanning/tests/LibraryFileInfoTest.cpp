// Records from the library on a private Firebird server: the file-system
// manager stores what it read from the disk, finds it again by path, gives
// an up-to-date entry without opening the file, re-reads a changed one
// keeping its id, and pending plays reach the library's counter.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <vector>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "database/testing/ServerFixture.h"
#include "database/tests/WriteTestSupport.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/testing/FileOpenWatch.h"
#include "platform/testing/Tool.h"
#include "platform/win32/system/Time.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/OrvelFM.h"
#include "tagtools/RenameEx.h"

namespace fs = std::filesystem;
using namespace ovdba::writetest;

namespace {

bool HaveLame() { return sonvera::testing::RunTool({"sh", "-c", "command -v lame && command -v sox"}).exitCode == 0; }

std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }

class LibraryScope {
 public:
  explicit LibraryScope(IFileInfoLibrary* library) { SetFileInfoLibrary(library); }
  ~LibraryScope() { SetFileInfoLibrary(nullptr); }
};

// An MP3 with a title on drive D: (a fixed disk of the test).
std::wstring MakeSong(const std::string& relative, const std::string& title) {
  MakeFolder('D', fs::path(relative).parent_path().string());
  const std::string mp3 = HostPath('D', relative), wav = mp3 + ".wav";
  EXPECT_EQ(0, sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "2", "sine", "440"})
                   .exitCode);
  EXPECT_EQ(0, sonvera::testing::RunTool({"lame", "--quiet", "--tt", title, wav, mp3}).exitCode);
  fs::remove(wav);
  std::wstring path = L"D:\\" + std::wstring(relative.begin(), relative.end());
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// Statements through isql-fb on the library's database.
void Isql(const std::string& statements) {
  auto& server = sonvera::dbtest::Server();
  const auto run = sonvera::testing::RunTool(
      {"isql-fb", "-q", "-ch", "UTF8", server.ServerName() + ":" + Library::Get().db->DatabaseName()},
      statements + "\nCOMMIT;\nQUIT;\n", {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()});
  EXPECT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("", run.err);
}

// The rename engine's categories come from the library under test.
CLibraryFileInfo* g_categoryLibrary = nullptr;
std::vector<OvOSAL::OvString> CategoriesOfTheTestLibrary(const OvOSAL::OvString& path) {
  return g_categoryLibrary->ReadCategories(static_cast<const wchar_t*>(path));
}

// The name the mask gives the file.
std::string RenamedBy(const wchar_t* mask, const std::wstring& path) {
  CFileInfoArray records;
  auto* record = new CFileInfo();
  record->SetPathText(path.c_str());
  records.Add(record);
  CRenameEx engine(records);
  engine.SetMask(mask);
  OvOSAL::OvString name;
  engine.BuildName(engine.GetItems().front(), name);
  const std::wstring wide = W(name);
  return std::string(wide.begin(), wide.end());
}

}  // namespace

// A file's categories, as isql-fb assigned them in the library, are what the
// rename mask's [O] gives; a file without any, and one outside the library,
// give none.
TEST(LibraryFileInfo, TheRenameMaskGetsTheCategoriesTheLibraryAssigns) {
  if (!HaveLame()) GTEST_SKIP() << "lame or sox missing";
  if (sonvera::testing::RunTool({"which", "isql-fb"}).exitCode != 0) GTEST_SKIP() << "isql-fb is needed";
  CLibraryFileInfo library(Library::Get().access);
  LibraryScope scope(&library);
  const std::wstring tagged = MakeSong("Scan/Cat/tagged.mp3", "Mit Kategorien");
  const std::wstring plain = MakeSong("Scan/Cat/plain.mp3", "Ohne Kategorie");
  CFileInfo first, second;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(tagged.c_str(), first, 0, nullptr, 1, 1));
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(plain.c_str(), second, 0, nullptr, 1, 1));
  ASSERT_TRUE(first.HasFileID());
  ASSERT_TRUE(second.HasFileID());
  const std::string id = std::to_string(first.GetFileID());
  // (The library lives as long as the test program: a repeated run finds
  // what the first one assigned.)
  std::string sql;
  for (const char* category : {"Rock", "Pop"}) {
    sql += std::string("UPDATE OR INSERT INTO T_Category (C_Category) VALUES ('") + category +
           "') MATCHING (C_Category);\n"
           "INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) SELECT C_CategoryID, " + id +
           " FROM T_Category WHERE C_Category = '" + category +
           "' AND NOT EXISTS (SELECT 1 FROM T_CatAssign WHERE C_RefFileID = " + id +
           " AND C_RefCategoryID = C_CategoryID);\n";
  }
  Isql(sql);
  ASSERT_EQ(2, Count("SELECT COUNT(*) FROM T_CatAssign WHERE C_RefFileID=" + id));

  g_categoryLibrary = &library;
  CRenameEx::SetCategorySource(&CategoriesOfTheTestLibrary);
  struct Case {
    const wchar_t* mask;
    std::wstring path;
    std::string name;
  } cases[] = {
      {L"[O,]", tagged, "Rock,Pop.mp3"},
      {L"[Oo;]", tagged, "rock;pop.mp3"},
      {L"[N] [O--]", tagged, "tagged Rock-Pop.mp3"},
      {L"[N] [O,]", plain, "plain .mp3"},
      {L"[N] [O,]", L"D:\\Scan\\Cat\\absent.mp3", "absent .mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()) + " " + std::string(c.mask, c.mask + std::wcslen(c.mask)));
    EXPECT_EQ(c.name, RenamedBy(c.mask, c.path));
  }
  CRenameEx::SetCategorySource(nullptr);
  g_categoryLibrary = nullptr;
  // Without an installed program library there are none.
  EXPECT_TRUE(ProgramLibraryCategories(OvOSAL::OvString(tagged.c_str())).empty());
}

TEST(LibraryFileInfo, StoredRecordsAreFoundAgainAndUpToDateOnesAreNotOpened) {
  if (!HaveLame()) GTEST_SKIP() << "lame or sox missing";
  CLibraryFileInfo library(Library::Get().access);
  LibraryScope scope(&library);
  const std::wstring path = MakeSong("Scan/Lib/song.mp3", "Vom Datentraeger");
  CFileInfo missing;
  EXPECT_FALSE(library.ReadFileInfo(path.c_str(), missing)) << "not in the library yet";

  // Read from the disk and stored (a store mode is given).
  CFileInfo first;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), first, 0, nullptr, 1, 1));
  ASSERT_TRUE(first.HasFileID());
  const int id = first.GetFileID();
  EXPECT_EQ(1, Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(id)));
  EXPECT_EQ("Vom Datentraeger",
            Scalar("SELECT C_Title FROM T_Files WHERE C_FileID=" + std::to_string(id)).value_or("<none>"));

  CFileInfo back;
  ASSERT_TRUE(library.ReadFileInfo(path.c_str(), back));
  EXPECT_EQ(id, back.GetFileID());
  EXPECT_EQ(first.GetFileSize(), back.GetFileSize());
  EXPECT_EQ(0, CompareFileTime(&first.GetModified(), &back.GetModified()));
  EXPECT_EQ(L"Vom Datentraeger", W(back.GetTitle()));
  EXPECT_EQ(4u, back.GetFileType());
  EXPECT_NEAR(first.GetStreamLength() / 1e7, back.GetStreamLength() / 1e7, 0.001);

  // The library's own title shows: the record comes from the library and the
  // file is not opened.
  Exec("UPDATE T_Files SET C_Title='Aus der Bibliothek' WHERE C_FileID=" + std::to_string(id));
  sonvera::testing::FileOpenWatch watch(HostPath('D', "Scan/Lib/song.mp3"));
  ASSERT_TRUE(watch.IsWatching());
  CFileInfo second;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), second, 0, nullptr, 0, 1));
  EXPECT_EQ(0, watch.TakeOpens());
  EXPECT_EQ(L"Aus der Bibliothek", W(second.GetTitle()));
  EXPECT_EQ(id, second.GetFileID());

  // A newer file is read again, keeps its id and is stored again.
  const std::string host = HostPath('D', "Scan/Lib/song.mp3");
  fs::last_write_time(host, fs::last_write_time(host) + std::chrono::seconds(10));
  CFileInfo third;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), third, 0, nullptr, 1, 1));
  EXPECT_GT(watch.TakeOpens(), 0);
  EXPECT_EQ(L"Vom Datentraeger", W(third.GetTitle()));
  EXPECT_EQ(id, third.GetFileID());
  EXPECT_EQ("Vom Datentraeger",
            Scalar("SELECT C_Title FROM T_Files WHERE C_FileID=" + std::to_string(id)).value_or("<none>"));
  CFileInfo stored;
  ASSERT_TRUE(library.ReadFileInfo(path.c_str(), stored));
  EXPECT_EQ(0, CompareFileTime(&third.GetModified(), &stored.GetModified()));
  EXPECT_EQ(1, Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(id)));
}

// Whether the library has any file below a folder: the folder's subtree
// as the library compares paths (without regard to case, a whole folder
// name, on any volume), asked once for a tree walk. A folder the library
// knows empty answers no file of it without asking.
TEST(LibraryFileInfo, AFolderHasFilesBelowItWhenItsSubtreeHoldsARecord) {
  if (!HaveLame()) GTEST_SKIP() << "lame or sox missing";
  CLibraryFileInfo library(Library::Get().access);
  LibraryScope scope(&library);
  const std::wstring path = MakeSong("Below/Rock/Album/song.mp3", "Unten");
  CFileInfo stored;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), stored, 0, nullptr, 1, 1));
  ASSERT_TRUE(stored.HasFileID());
  const struct {
    const wchar_t* folder;
    bool below;
  } cases[] = {
      {L"D:\\Below", true},
      {L"D:\\Below\\", true},
      {L"D:\\Below\\Rock", true},
      {L"d:\\below\\ROCK\\album\\", true},
      {L"E:\\Below\\Rock", true},  // another volume: the folder text alone
      {L"D:\\Below\\Roc", false},  // a whole folder name, not a prefix of one
      {L"D:\\Below\\Rockabilly", false},
      {L"D:\\Below\\Rock\\Album\\Leer", false},
      {L"D:\\Anderswo", false},
  };
  for (const auto& c : cases) {
    bool known = false;
    EXPECT_EQ(c.below, library.HasFilesBelow(c.folder, known)) << W(c.folder);
    EXPECT_TRUE(known) << W(c.folder);
  }
  bool known = true;
  EXPECT_FALSE(library.HasFilesBelow(L"", known));
  EXPECT_FALSE(known);
  CLibraryFileInfo none(nullptr);
  EXPECT_FALSE(none.HasFilesBelow(L"D:\\Below", known));
  EXPECT_FALSE(known);

  // Known empty: the file is answered as not in the library, a file of
  // another folder from the library as before.
  const std::wstring other = MakeSong("Below/Pop/song.mp3", "Daneben");
  CFileInfo second;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(other.c_str(), second, 0, nullptr, 1, 1));
  library.SetFolderKnownEmpty(L"D:\\Below\\Rock\\Album");
  CFileInfo record;
  EXPECT_FALSE(library.ReadFileInfo(path.c_str(), record));
  EXPECT_TRUE(library.ReadFileInfo(other.c_str(), record));
  CLibraryFileInfo::ClearFolderCache();
  EXPECT_TRUE(library.ReadFileInfo(path.c_str(), record));
  EXPECT_EQ(stored.GetFileID(), record.GetFileID());
}

// A walk's records of its whole tree in one query: each folder read of the
// walk takes its folder's records from them and asks nothing more; a
// folder of the tree without records answers that its files are not in
// the library; a folder beside the tree ("Rockabilly" beside "Rock") or
// spelled otherwise is read by itself.
TEST(LibraryFileInfo, AWalkReadsItsTreesRecordsOnceAndEachFolderTakesItsOwn) {
  if (!HaveLame()) GTEST_SKIP() << "lame or sox missing";
  CLibraryFileInfo library(Library::Get().access);
  LibraryScope scope(&library);
  const std::wstring a = MakeSong("Tree/Rock/A/one.mp3", "Eins");
  const std::wstring b = MakeSong("Tree/Rock/A/two.mp3", "Zwei");
  const std::wstring c = MakeSong("Tree/Rock/B/three.mp3", "Drei");
  const std::wstring beside = MakeSong("Tree/Rockabilly/four.mp3", "Vier");
  std::map<std::wstring, int> ids;
  for (const std::wstring& path : {a, b, c, beside}) {
    CFileInfo stored;
    ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), stored, 0, nullptr, 1, 1));
    ASSERT_TRUE(stored.HasFileID());
    ids[path] = stored.GetFileID();
  }
  MakeFolder('D', "Tree/Rock/Empty");
  const std::wstring unknown = MakeSong("Tree/Rock/Empty/new.mp3", "Neu");

  const std::shared_ptr<CFolderTreeRecords> tree = library.ReadFolderTree(L"D:\\Tree\\Rock");
  ASSERT_NE(tree, nullptr);
  const uint64_t before = IBPP::StatementExecutions();
  CFileInfo record;
  ASSERT_TRUE(library.BeginFolderReadFrom(tree.get(), L"D:\\Tree\\Rock\\A"));
  for (const std::wstring& path : {a, b}) {
    ASSERT_TRUE(library.ReadFileInfo(path.c_str(), record)) << W(OvOSAL::OvString(path.c_str()));
    EXPECT_EQ(ids[path], record.GetFileID());
  }
  EXPECT_EQ(std::wstring(L"Eins"), W(library.ReadFileInfo(a.c_str(), record) ? record.GetTitle() : OvOSAL::OvString()));
  ASSERT_TRUE(library.BeginFolderReadFrom(tree.get(), L"D:\\Tree\\Rock\\B\\"));
  ASSERT_TRUE(library.ReadFileInfo(c.c_str(), record));
  EXPECT_EQ(ids[c], record.GetFileID());
  ASSERT_TRUE(library.BeginFolderReadFrom(tree.get(), L"D:\\Tree\\Rock\\Empty"));
  EXPECT_FALSE(library.ReadFileInfo(unknown.c_str(), record)) << "a file without a record was answered";
  EXPECT_EQ(before, IBPP::StatementExecutions()) << "the folders of the tree asked the library again";
  // Each folder is read once: its records went with the first read.
  ASSERT_TRUE(library.BeginFolderReadFrom(tree.get(), L"D:\\Tree\\Rock\\A"));
  EXPECT_FALSE(library.ReadFileInfo(a.c_str(), record));
  // Beside the tree: the folder asks the library itself.
  ASSERT_TRUE(library.BeginFolderReadFrom(tree.get(), L"D:\\Tree\\Rockabilly"));
  EXPECT_LT(before, IBPP::StatementExecutions());
  ASSERT_TRUE(library.ReadFileInfo(beside.c_str(), record));
  EXPECT_EQ(ids[beside], record.GetFileID());
  CLibraryFileInfo::ClearFolderCache();
  // No tree without a library.
  CLibraryFileInfo none(nullptr);
  EXPECT_EQ(none.ReadFolderTree(L"D:\\Tree\\Rock"), nullptr);
}

TEST(LibraryFileInfo, PendingPlaysReachTheCounter) {
  if (!HaveLame()) GTEST_SKIP() << "lame or sox missing";
  CLibraryFileInfo library(Library::Get().access);
  const std::wstring path = MakeSong("Scan/Plays/p.mp3", "Gespielt");
  CFileInfo record;
  {
    LibraryScope scope(&library);
    ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), record, 0, nullptr, 1, 1));
  }
  ASSERT_TRUE(record.HasFileID());
  record.CountPlay();
  record.CountPlay();
  ASSERT_TRUE(library.FlushFileInfo(record));
  EXPECT_EQ(0, record.GetPendingPlayCount());
  EXPECT_EQ(2, record.GetStoredPlayCount());
  EXPECT_EQ("2", Scalar("SELECT C_UsageCounter FROM T_Files WHERE C_FileID=" + std::to_string(record.GetFileID()))
                     .value_or("<none>"));
  record.CountPlay();
  ASSERT_TRUE(library.FlushFileInfo(record));
  CFileInfo back;
  ASSERT_TRUE(library.ReadFileInfo(path.c_str(), back));
  EXPECT_EQ(3, back.GetStoredPlayCount());
}

TEST(LibraryFileInfo, WithoutAConnectionThereIsNoLibrary) {
  CLibraryFileInfo none(nullptr);
  EXPECT_FALSE(none.IsOpen());
  EXPECT_FALSE(none.EnsureOpen());
  CFileInfo record;
  EXPECT_FALSE(none.ReadFileInfo(L"D:\\x.mp3", record));
  EXPECT_FALSE(none.StoreScannedFileInfo(record, nullptr, 1));
  record.CountPlay();
  EXPECT_FALSE(none.FlushFileInfo(record));
  EXPECT_EQ(1, record.GetPendingPlayCount());
  // The program's library before any access map exists: not open, and
  // asking does not make one.
  std::unique_ptr<CLibraryFileInfo> threads = CLibraryFileInfo::CreateForThreads();
  EXPECT_FALSE(threads->IsOpen());
  EXPECT_FALSE(threads->ReadFileInfo(L"D:\\x.mp3", record));
  EXPECT_FALSE(threads->IsOpen());
}

// A queued batch writes a folder's records at its flush: each completion
// gets its record's file id, a record the library refuses (its file is not
// there) is reported as not written and leaves no row, and the rows equal
// those of the same records stored one by one.
TEST(LibraryFileInfo, QueuedRecordsGetTheirIdsAtTheFlushAndFailuresAreReported) {
  CLibraryFileInfo library(Library::Get().access);
  LibraryScope scope(&library);
  struct Entry {
    const char* name;
    bool onDisk;
    UINT type;  // as the scan's read gives it
  };
  const Entry entries[] = {{"a.mp3", true, CFileInfo::eTypeMp3},
                           {"b.ogg", true, CFileInfo::eTypeOgg},
                           {"ghost.mp3", false, CFileInfo::eTypeMp3},
                           {"c.flac", true, CFileInfo::eTypeFlac},
                           {"d.mp3", true, CFileInfo::eTypeMp3}};
  auto store = [&](const std::string& folder, bool queued, std::vector<int>& ids, std::vector<int>& answers) {
    CLibraryStoreBatch batch;
    batch.SetQueued(queued);
    EXPECT_EQ(queued, batch.IsQueued());
    int index = 0;
    for (const Entry& e : entries) {
      if (e.onDisk) MakeFile('D', folder + "/" + e.name, "data " + std::to_string(index));
      CFileInfo record;
      std::wstring path = L"D:\\" + std::wstring(folder.begin(), folder.end()) + L"\\" +
                          std::wstring(e.name, e.name + std::strlen(e.name));
      for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
      record.SetPathText(path.c_str());
      record.SetFileType(e.type);
      record.SetFileSize(1000 + index);
      FILETIME modified{static_cast<DWORD>(100000 + index), 30000000};
      record.SetModified(modified);
      record.SetTitle(OvOSAL::OvString((L"Titel " + std::to_wstring(index)).c_str()));
      const bool stored = library.StoreScannedFileInfo(record, &batch, 0);
      if (queued) {
        // Nothing is written yet; the answer comes with the flush.
        EXPECT_TRUE(stored) << e.name;
        EXPECT_FALSE(record.HasFileID()) << e.name;
        batch.OnWritten([&answers, index](bool written, int fileId) {
          answers[static_cast<size_t>(index)] = written ? fileId : -2;
        });
      } else {
        answers[static_cast<size_t>(index)] = stored ? record.GetFileID() : -2;
      }
      ++index;
    }
    if (queued) {
      EXPECT_EQ(5u, batch.GetQueued());
      EXPECT_FALSE(batch.Flush()) << "the record without a file fails";
      EXPECT_EQ(0u, batch.GetQueued());
    }
    EXPECT_TRUE(batch.Commit());
    for (const Entry& e : entries) {
      const auto id = Scalar("SELECT f.C_FileID FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID=f.C_RefDirectoryID "
                             "JOIN T_Filename n ON n.C_FilenameID=f.C_RefFilenameID WHERE UPPER(d.C_Directory)=UPPER('\\" +
                             folder + "\\') AND n.C_Filename='" + e.name + "'");
      ids.push_back(id ? std::stoi(*id) : -2);
    }
  };
  std::vector<int> singleIds, singleAnswers(5, -3), queuedIds, queuedAnswers(5, -3);
  store("QueueSingle", false, singleIds, singleAnswers);
  store("QueueBatch", true, queuedIds, queuedAnswers);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(entries[i].name);
    // Written or refused as one by one; the answer is the row's id.
    EXPECT_EQ(entries[i].onDisk, singleAnswers[i] >= 0);
    EXPECT_EQ(entries[i].onDisk, queuedAnswers[i] >= 0);
    EXPECT_EQ(singleIds[i], singleAnswers[i]);
    EXPECT_EQ(queuedIds[i], queuedAnswers[i]);
  }
  // The same values in both folders' rows.
  const std::string columns =
      "SELECT n.C_Filename || '|' || COALESCE(f.C_Title, '-') || '|' || f.C_Filesize || '|' || f.C_LastWriteTime || "
      "'|' || f.C_FileFlags || '|' || COALESCE(f.C_RefExtensionID, -1) FROM T_Files f JOIN T_Directory d ON "
      "d.C_DirectoryID=f.C_RefDirectoryID JOIN T_Filename n ON n.C_FilenameID=f.C_RefFilenameID WHERE "
      "UPPER(d.C_Directory)=UPPER('\\Queue";
  const std::vector<std::string> single = Column(columns + "Single\\') ORDER BY n.C_Filename");
  EXPECT_EQ(4u, single.size());
  EXPECT_EQ(single, Column(columns + "Batch\\') ORDER BY n.C_Filename"));
}

// A batch whose connection breaks before its commit (the attachment goes,
// and the open transaction with it) writes its records again once the
// connection has an attachment again: each file is there once. When the
// connection stays without one, the commit fails and the batch tells
// every record as not written (the scan counts them as not taken).
TEST(LibraryFileInfo, ABatchWhoseConnectionBrokeIsWrittenAgainOrToldAsNotWritten) {
  const struct Case {
    const char* folder;
    bool queued, attachedAgain;
  } cases[] = {{"LostDirectBack", false, true},
               {"LostQueuedBack", true, true},
               {"LostDirectGone", false, false},
               {"LostQueuedGone", true, false}};
  const char* names[] = {"a.mp3", "b.ogg", "c.flac", "d.mp3"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    auto* access = new ovdba::CDBAccess(nullptr);
    access->AddRef();
    access->SetDatabase(Library::Get().OtherAttachment());
    {
      CLibraryFileInfo library(access);
      CLibraryStoreBatch batch;
      batch.SetQueued(c.queued);
      int index = 0;
      for (const char* name : names) {
        MakeFile('D', std::string(c.folder) + "/" + name, "data " + std::to_string(index));
        CFileInfo record;
        const std::wstring path = L"D:\\" + std::wstring(c.folder, c.folder + std::strlen(c.folder)) + L"\\" +
                                  std::wstring(name, name + std::strlen(name));
        record.SetPathText(path.c_str());
        record.SetFileType(CFileInfo::eTypeMp3);
        record.SetFileSize(2000 + index);
        FILETIME modified{static_cast<DWORD>(200000 + index), 30000000};
        record.SetModified(modified);
        ASSERT_TRUE(library.StoreScannedFileInfo(record, &batch, 0)) << name;
        ++index;
      }
      if (c.queued) {
        EXPECT_TRUE(batch.Flush());
      }
      // The connection breaks: the server drops the attachment's open
      // transaction.
      IBPP::Database lost = access->TakeDatabase();
      try {
        lost->Disconnect();
      } catch (const IBPP::Exception&) {
      }
      if (c.attachedAgain) access->SetDatabase(Library::Get().OtherAttachment());
      EXPECT_EQ(c.attachedAgain, batch.Commit());
      const std::vector<CLibraryStoreBatch::CNotWritten> notWritten = batch.TakeNotWritten();
      EXPECT_EQ(c.attachedAgain ? 0u : 4u, notWritten.size());
      for (const auto& n : notWritten) EXPECT_FALSE(n.refused);
      for (const char* name : names)
        EXPECT_EQ(c.attachedAgain ? 1 : 0,
                  Count("SELECT COUNT(*) FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID=f.C_RefDirectoryID "
                        "JOIN T_Filename n ON n.C_FilenameID=f.C_RefFilenameID WHERE UPPER(d.C_Directory)=UPPER('\\" +
                        std::string(c.folder) + "\\') AND n.C_Filename='" + name + "'"))
            << name;
    }
    IBPP::Database left = access->TakeDatabase();
    if (left) left->Disconnect();
    access->Release();
  }
}

// A store the database refuses (here a trigger raises an exception for one
// file name) is not reported as done: the lookup answers that the record
// is filled but not stored, and the library tells which write failed.
TEST(LibraryFileInfo, AStoreTheDatabaseRefusesIsReportedWithItsReason) {
  if (!HaveLame()) GTEST_SKIP() << "lame or sox missing";
  if (sonvera::testing::RunTool({"which", "isql-fb"}).exitCode != 0) GTEST_SKIP() << "isql-fb is needed";
  CLibraryFileInfo library(Library::Get().access);
  LibraryScope scope(&library);
  const std::wstring refused = MakeSong("Scan/Refused/verweigert.mp3", "Verweigert");
  const std::wstring taken = MakeSong("Scan/Refused/genommen.mp3", "Genommen");
  Isql("CREATE OR ALTER EXCEPTION E_TEST_REFUSED 'Testweise verweigert';\n"
       "SET TERM ^ ;\n"
       "CREATE OR ALTER TRIGGER TR_TEST_REFUSED FOR T_Filename BEFORE INSERT AS BEGIN\n"
       "  IF (NEW.C_Filename = 'verweigert.mp3') THEN EXCEPTION E_TEST_REFUSED;\n"
       "END^\n"
       "SET TERM ; ^");
  CLibraryFileInfo::TakeLastFailure();
  CFileInfo first, second;
  const int refusedResult = COrvelFM::GetInstance()->GetFileInfo(refused.c_str(), first, 0, nullptr, 1, 1);
  const std::wstring reason = W(CLibraryFileInfo::TakeLastFailure());
  const int takenResult = COrvelFM::GetInstance()->GetFileInfo(taken.c_str(), second, 0, nullptr, 1, 1);
  const std::wstring none = W(CLibraryFileInfo::TakeLastFailure());
  Isql("DROP TRIGGER TR_TEST_REFUSED;");
  EXPECT_EQ(COrvelFM::eInfoNotStored, refusedResult);
  EXPECT_FALSE(first.HasFileID());
  EXPECT_NE(std::wstring::npos, reason.find(L"CLibraryFileInfo::WriteScanned: the library's write failed"))
      << std::string(reason.begin(), reason.end());
  EXPECT_EQ(COrvelFM::eInfoFilled, takenResult);
  EXPECT_TRUE(second.HasFileID());
  EXPECT_EQ(L"", none);
}

// A queued batch hands its records to its writer thread and goes on: while
// a round is being written (held here on the writer thread) the next
// records are queued, and the round's completions wait for the next flush,
// on the batch's own thread. A commit handed over the same way takes the
// records stored meanwhile into the next transaction. Whatever a round
// meets, each completion is called once and each file is in the library
// once: a record the library refuses in a round is told as not written and
// leaves no row; a connection lost while a round is written (before its
// records) has the lost transaction written again at the commit.
TEST(LibraryFileInfo, ARoundIsWrittenWhileTheNextRecordsAreQueuedAndNothingIsLost) {
  const struct Case {
    const char* folder;
    int ghost;         // the record without a file (refused), or -1
    bool breakSecond;  // the connection breaks as the second round starts
  } cases[] = {{"RoundPlain", -1, false}, {"RoundRefused", 5, false}, {"RoundLost", -1, true}};
  constexpr int kRecords = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    auto* access = new ovdba::CDBAccess(nullptr);
    access->AddRef();
    access->SetDatabase(Library::Get().OtherAttachment());
    // Each round waits on the writer thread until the test lets it go.
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0, released = 0;
    CLibraryStoreBatch::SetRoundHook([&] {
      std::unique_lock<std::mutex> hold(lock);
      const int round = ++entered;
      changed.notify_all();
      changed.wait_for(hold, std::chrono::seconds(20), [&] { return released >= round; });
      if (c.breakSecond && round == 2) {
        IBPP::Database lost = access->TakeDatabase();
        try {
          lost->Disconnect();
        } catch (const IBPP::Exception&) {
        }
        access->SetDatabase(Library::Get().OtherAttachment());
      }
    });
    auto waitEntered = [&](int round) {
      std::unique_lock<std::mutex> hold(lock);
      return changed.wait_for(hold, std::chrono::seconds(20), [&] { return entered >= round; });
    };
    auto release = [&](int round) {
      std::lock_guard<std::mutex> hold(lock);
      released = round;
      changed.notify_all();
    };
    std::vector<int> calls(kRecords, 0), answers(kRecords, -3);
    {
      CLibraryFileInfo library(access);
      CLibraryStoreBatch batch;
      batch.SetQueued(true);
      auto store = [&](int i) {
        const std::string name = "r" + std::to_string(i) + ".mp3";
        if (i != c.ghost) MakeFile('D', std::string(c.folder) + "/" + name, "data " + std::to_string(i));
        CFileInfo record;
        const std::wstring path = L"D:\\" + std::wstring(c.folder, c.folder + std::strlen(c.folder)) + L"\\" +
                                  std::wstring(name.begin(), name.end());
        record.SetPathText(path.c_str());
        record.SetFileType(CFileInfo::eTypeMp3);
        record.SetFileSize(3000 + i);
        FILETIME modified{static_cast<DWORD>(300000 + i), 30000000};
        record.SetModified(modified);
        ASSERT_TRUE(library.StoreScannedFileInfo(record, &batch, 0)) << name;
        batch.OnWritten([&calls, &answers, i](bool written, int fileId) {
          ++calls[static_cast<size_t>(i)];
          answers[static_cast<size_t>(i)] = written ? fileId : -2;
        });
      };
      for (int i = 0; i < 4; ++i) store(i);
      batch.FlushInBackground();
      EXPECT_TRUE(batch.IsRoundInFlight());
      ASSERT_TRUE(waitEntered(1));
      // Round 1 is held on the writer thread: the next records are queued
      // meanwhile, and no completion has run yet.
      for (int i = 4; i < 8; ++i) store(i);
      EXPECT_EQ(4u, batch.TakeQueuedDuringRounds());
      EXPECT_EQ(std::vector<int>(kRecords, 0), calls);
      release(2);
      // Waits for round 1 (its completions run here), then writes round 2.
      EXPECT_EQ(c.ghost < 0 && !c.breakSecond, batch.Flush());
      for (int i = 0; i < 4; ++i) EXPECT_EQ(1, calls[static_cast<size_t>(i)]) << i;
      for (int i = 8; i < 10; ++i) store(i);
      EXPECT_TRUE(batch.CommitInBackground());
      ASSERT_TRUE(waitEntered(3));
      for (int i = 10; i < kRecords; ++i) store(i);
      EXPECT_EQ(2u, batch.TakeQueuedDuringRounds());
      release(4);
      EXPECT_TRUE(batch.Commit());
      EXPECT_TRUE(batch.TakeNotWritten().empty());
      EXPECT_EQ(0, batch.GetPending());
    }
    CLibraryStoreBatch::SetRoundHook(nullptr);
    for (int i = 0; i < kRecords; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(1, calls[static_cast<size_t>(i)]) << "each completion once";
      const auto id = Scalar("SELECT f.C_FileID FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID=f.C_RefDirectoryID "
                             "JOIN T_Filename n ON n.C_FilenameID=f.C_RefFilenameID WHERE UPPER(d.C_Directory)=UPPER('\\" +
                             std::string(c.folder) + "\\') AND n.C_Filename='r" + std::to_string(i) + ".mp3'");
      if (i == c.ghost) {
        EXPECT_FALSE(id.has_value());
        EXPECT_EQ(-2, answers[static_cast<size_t>(i)]);
        continue;
      }
      ASSERT_TRUE(id.has_value()) << "not in the library";
      EXPECT_GT(answers[static_cast<size_t>(i)], 0);
      // Records written before the loss got the id of the lost
      // transaction's row; the others' is the row's.
      if (!c.breakSecond || i >= 4) {
        EXPECT_EQ(std::stoi(*id), answers[static_cast<size_t>(i)]);
      }
    }
    EXPECT_EQ(c.ghost < 0 ? kRecords : kRecords - 1,
              Count("SELECT COUNT(*) FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID=f.C_RefDirectoryID WHERE "
                    "UPPER(d.C_Directory)=UPPER('\\" + std::string(c.folder) + "\\')"));
    IBPP::Database left = access->TakeDatabase();
    if (left) left->Disconnect();
    access->Release();
  }
}
