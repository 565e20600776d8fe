#pragma once
// What the library view-core tests share: a library in the private server
// filled through the engine's update object, a list that walks its rows,
// isql-fb's reading of the same library, and a progress manager that
// records what it is told.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/Write.h"
#include "database/testing/ServerFixture.h"
#include "foundation/ThreadPool.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "views/core/OVDBChangeListenerAccu.h"
#include "views/tests/CoreTestSupport.h"

namespace dbvcore_test {

using namespace ovdba;

inline std::string Narrow(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }

// One generated media file.
struct Record {
  std::wstring path, title, artist, album, genre;
  LONGLONG size = 0;
  bool analysed = false;
  DWORD fileFlags = 0;
};

// Record i: mp3 and ogg files are audio, every fifth file is an m4a (a
// media type the library view does not show), every third one analysed.
inline Record MakeRecord(int i, const wchar_t* prefix = L"") {
  static const wchar_t* const kGenres[] = {L"Rock", L"Pop", L"Jazz", L"Blues", L"Folk"};
  static const wchar_t* const kWords[] = {L"Love", L"Night", L"Rain", L"Fire", L"Heart", L"River", L"Moon"};
  Record r;
  wchar_t text[160];
  const wchar_t* extension = i % 5 == 4 ? L"m4a" : (i % 2 == 0 ? L"mp3" : L"ogg");
  std::swprintf(text, 160, L"D:\\Music\\%ls\\Folder %02d\\%lstrack%05d.%ls", kGenres[i % 5], i % 17, prefix, i,
                extension);
  r.path = text;
  std::swprintf(text, 160, L"%ls %ls %d", kWords[i % 7], kWords[(i / 7) % 7], i);
  r.title = text;
  std::swprintf(text, 160, L"Artist %02d", i % 23);
  r.artist = text;
  std::swprintf(text, 160, L"Album %02d", i % 41);
  r.album = text;
  r.genre = kGenres[i % 5];
  r.size = 1000000 + 977LL * i;
  r.analysed = i % 3 == 0;
  return r;
}

// Writes the records through the update object on `access`, one commit.
inline void WriteRecords(CDBAccess* access, const std::vector<Record>& records) {
  IOVDBWrite* raw = nullptr;
  ASSERT_EQ(CWrite::Create(*access, &raw), 0);
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  const LONGLONG written = 128835000000000000LL;
  // A new file's stream flags reach its row with its next update: the
  // analysed files are written twice.
  std::vector<const Record*> order;
  for (const Record& r : records) order.push_back(&r);
  for (const Record& r : records)
    if (r.analysed) order.push_back(&r);
  for (size_t n = 0; n < order.size(); ++n) {
    const Record& r = *order[n];
    write->SetPath(r.path.c_str());
    write->SetLocation(ovdbvlLocalFixedHD);
    write->SetVolumeSerial(0x5EB0A7C1u);
    write->SetVolumeName(L"Musik");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(0);
    write->SetLastWriteTime(&written);
    write->SetFilesize(r.size);
    write->SetTitle(r.title.c_str());
    write->SetArtist(r.artist.c_str());
    write->SetAlbum(r.album.c_str());
    write->SetGenre(r.genre.c_str());
    write->SetStreamlen(1800000000LL);
    if (r.analysed && n >= records.size()) write->AddStreamFlags(1);
    if (r.fileFlags != 0) write->AddFileFlags(r.fileFlags);
    ASSERT_EQ(write->Execute(), 0) << Narrow(static_cast<const wchar_t*>(access->GetLastErrorText()));
  }
  ASSERT_EQ(write->Commit(), 0) << Narrow(static_cast<const wchar_t*>(access->GetLastErrorText()));
}

inline std::vector<Record> MakeRecords(int first, int count, const wchar_t* prefix = L"") {
  std::vector<Record> records;
  for (int i = first; i < first + count; ++i) records.push_back(MakeRecord(i, prefix));
  return records;
}

// The attached list, walkable in row order.
class ListView : public views_test::FakeView {
 public:
  CFTFVItem* NextItem(CFTFVItem* item) override {
    if (rows.empty()) return nullptr;
    if (item == nullptr) return rows.front();
    auto at = std::find(rows.begin(), rows.end(), item);
    return at == rows.end() || at + 1 == rows.end() ? nullptr : *(at + 1);
  }
};

// Records the elements and percentages it is given.
class RecordingProgress : public AsyncWorking::IProgressManager {
 public:
  class Element : public AsyncWorking::IProgressElement {
   public:
    explicit Element(RecordingProgress* owner) : m_owner(owner) {}
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
      const ULONG left = --m_refs;
      if (left == 0) delete this;
      return left;
    }
    void SetPercentage(float value) override { m_owner->percentages.push_back(value); }

   private:
    virtual ~Element() = default;
    RecordingProgress* m_owner;
    std::atomic<ULONG> m_refs{1};
  };
  void AddElement(AsyncWorking::IProgressElement*& element, AsyncWorking::IProgressFeedback*) override {
    if (element != nullptr) return;
    ++added;
    element = new Element(this);
  }
  void RemoveElement(AsyncWorking::IProgressElement*) override { ++removed; }

  std::vector<float> percentages;
  int added = 0;
  int removed = 0;
};

// A library database with the schema, a writer on an attachment of its own
// and the relay of its changes on another.
class LibraryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    InstallDBDesign();
    db = sonvera::dbtest::NewDatabase("dbvcore");
    CDBDesign design;
    design.VerifyDBObjects(db);
    writer = Connect();
    reader = Connect();
    watcher = Connect();
    relay = TOVDBPtr<COVDBChangeListenerAccu>(new COVDBChangeListenerAccu(watcher));
    ASSERT_TRUE(relay->IsWatching()) << Narrow(static_cast<const wchar_t*>(relay->GetLastError()));
  }
  void TearDown() override {
    views_test::PumpPending();
    if (relay) relay->StopWatching();
    relay.Clear();
    for (CDBAccess* access : {writer, reader, watcher})
      if (access != nullptr) access->Release();
  }
  CDBAccess* Connect() {
    auto* access = new CDBAccess(nullptr);
    access->AddRef();
    access->SetDatabase(sonvera::dbtest::OtherAttachment(db));
    return access;
  }
  // The audio types are known to the library (as the file-type registry
  // marks them); m4a is of another media type.
  void MarkAudioTypes() {
    sonvera::dbtest::Execute(db, "UPDATE T_Extension SET C_MediatypeFlags = 1 WHERE C_Extension IN ('mp3', 'ogg')");
    sonvera::dbtest::Execute(db, "UPDATE T_Extension SET C_MediatypeFlags = 2 WHERE C_Extension = 'm4a'");
  }
  // Runs the relay's events until the predicate holds.
  bool DispatchUntil(const std::function<bool()>& done, int milliseconds = 30000) {
    return views_test::PumpUntil(
        [&] {
          watcher->GetDatabase()->DispatchEvents();
          return done();
        },
        milliseconds);
  }

  std::vector<std::string> Isql(const std::string& select) {
    auto& server = sonvera::dbtest::Server();
    const std::string script = "SET HEADING OFF;\n" + select + ";\nQUIT;\n";
    const sonvera::testing::ToolResult run =
        sonvera::testing::RunTool({"isql-fb", "-q", "-ch", "UTF8", server.ServerName() + ":" + db->DatabaseName()},
                                  script, {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> rows;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      const size_t start = line.find_first_not_of(' ');
      if (start != std::string::npos) rows.push_back(line.substr(start));
    }
    return rows;
  }
  // What the library view shows, as isql-fb reads it: "id|title|artist"
  // by file id.
  static constexpr const char* kShownFiles =
      " FROM T_Files F JOIN T_Directory D ON D.C_DirectoryID = F.C_RefDirectoryID "
      "JOIN T_Volume V ON V.C_VolumeID = D.C_RefVolumeID "
      "JOIN T_Extension E ON E.C_ExtensionID = F.C_RefExtensionID "
      "LEFT JOIN T_Artist A ON A.C_ArtistID = F.C_RefArtistID "
      "WHERE D.C_DirectoryType = 0 AND V.C_Location BETWEEN 1 AND 4 AND bin_and(E.C_MediatypeFlags, 1) <> 0 "
      "AND bin_and(F.C_FileFlags, 3) = 0";
  std::vector<std::string> ShownByIsql() {
    return Isql(std::string("SELECT F.C_FileID || '|' || COALESCE(F.C_Title, '') || '|' || COALESCE(A.C_Artist, '')") +
                kShownFiles + " ORDER BY F.C_FileID");
  }
  std::string SizeTotalByIsql() {
    std::vector<std::string> rows = Isql(std::string("SELECT COALESCE(SUM(F.C_Filesize), 0)") + kShownFiles);
    return rows.empty() ? std::string() : rows.front();
  }

  IBPP::Database db;
  CDBAccess* writer = nullptr;
  CDBAccess* reader = nullptr;
  CDBAccess* watcher = nullptr;
  TOVDBPtr<COVDBChangeListenerAccu> relay;
};

}  // namespace dbvcore_test
