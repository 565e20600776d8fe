// The iTunes import job on a private Firebird server: a library file
// written by python's plistlib names sox-made files with odd names, a
// missing file, a stream and a protected title; the job reads the files
// into the library (isql-fb counts the rows) and saves the visible
// playlists as playlist files that are read back; a damaged library file
// imports nothing; a job left at exit is written and made again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "config/IniFile.h"
#include "database/tests/SchemaTestSupport.h"
#include "database/tests/WriteTestSupport.h"
#include "media/FileInfoLibrary.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/Threads.h"
#include "playback/PlaylistFolder.h"
#include "playlists/PlaylistITunesXML.h"
#include "playlists/PlaylistJorvo.h"
#include "playlists/tests/ITunesLibraryFixture.h"
#include "scanning/ITunesImport.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/MediaScanEngine.h"

namespace fs = std::filesystem;
using namespace ovdba::writetest;
using sonvera::testing::RunTool;

namespace {

// Looks each program up with the shell's own command lookup, so nothing is run just to test for
// it. The first one not found gives false, and the fixture then skips the test instead of failing
// it.
bool HaveTools() {
  for (const char* tool : {"sox", "isql-fb", "python3"})
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return true;
}

// The report callback is a plain function without a context argument, so what it collects has to
// live in a global. SetUp empties it, which keeps one test's messages out of the next.
std::vector<std::pair<UINT, std::wstring>> g_messages;
void CollectMessage(UINT id, const wchar_t* text) { g_messages.emplace_back(id, text); }

// "D:\<relative>" with backslashes.
std::wstring DrivePath(const std::string& relative) {
  // The input is UTF-8 with forward slashes. It is widened first, so an umlaut becomes one wide
  // character before the separators are exchanged.
  std::wstring path = L"D:\\" + sonvera::win32::Utf8ToWide(relative);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// Gives the Z: form of an absolute host path: "/tmp/x" becomes "Z:\tmp\x". The leading slash
// supplies the root backslash, so a relative path would come out without one.
std::wstring MappedHost(const std::string& host) {
  std::wstring out = L"Z:";
  for (wchar_t c : sonvera::win32::Utf8ToWide(host)) out += c == L'/' ? L'\\' : c;
  return out;
}

// isql-fb's answer to one query of a number, as text.
std::string IsqlNumber(const std::string& select) {
  // The number is put between two '#' marks because isql-fb surrounds its answer with blanks and
  // line ends. RDB$DATABASE has exactly one row, so the query gives one line, such as "#3#", from
  // which "3" is cut.
  const std::string out = ovdba::schematest::RunIsql(Library::Get().db->DatabaseName(),
                                                     "SET HEADING OFF;\nSELECT '#' || (" + select + ") || '#' FROM RDB$DATABASE;\n");
  const size_t a = out.find('#');
  // When the first mark is missing, b takes over npos, so the one check below covers both marks.
  const size_t b = a == std::string::npos ? a : out.find('#', a + 1);
  // On failure the whole output is returned in place of a number. A comparison with "1" then fails
  // and shows isql's own message.
  if (b == std::string::npos) return "isql: " + out;
  return out.substr(a + 1, b - a - 1);
}

// Library rows of files whose name is like `pattern` (ASCII), counted by isql-fb.
std::string RowsLike(const std::string& pattern) {
  // The pattern goes into the SQL text as it is, so it must hold no single quote. % and _ are
  // wildcards unless a backslash precedes them: "100\\% sicher.wav" in C++ reaches Firebird as
  // 100\% and matches a real percent sign.
  return IsqlNumber(
      "SELECT COUNT(*) FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID"
      " WHERE n.C_Filename LIKE '" + pattern + "' ESCAPE '\\'");
}

// Sets up the scan engine for one test and takes it down again, also when an ASSERT leaves the
// test early. The library and the jobs path are set before Engine() first asks for the singleton.
class EngineScope {
 public:
  explicit EngineScope(const std::string& jobsFile) : m_library(Library::Get().access) {
    SetFileInfoLibrary(&m_library);
    CMediaScanEngine2::SetWorkerCountForTesting(2);
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(MappedHost(jobsFile).c_str());
  }
  // The order matters: the engine is shut down and released while the library is still installed.
  // The global pointer is cleared before m_library, a member, is destroyed after this body, so it
  // never points to a dead object.
  ~EngineScope() {
    CMediaScanEngine2::Shutdown();
    CMediaScanEngine2::ReleaseEngine();
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(nullptr);
    SetFileInfoLibrary(nullptr);
  }
  // The caller gets a borrowed pointer and must not release it; it is good only while the scope
  // lives. It is null when GetEngine fails, which is why each test asserts it first.
  CMediaScanEngine2* Engine() {
    CMediaScanEngine2* engine = nullptr;
    EXPECT_TRUE(CMediaScanEngine2::GetEngine(&engine));
    if (engine) engine->Release();  // the singleton keeps it
    return engine;
  }

 private:
  CLibraryFileInfo m_library;
};

// Whatever an earlier run left is deleted, so an engine started on this folder finds no old jobs
// file.
std::string Scratch(const std::string& name) {
  const std::string dir = sonvera::testing::TestRoot() + "/itunes-import-" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

class ITunesImport : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, but TearDown still runs; clearing a callback
  // that was never set does no harm.
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "sox, isql-fb or python3 missing";
    g_messages.clear();
    CPlaylistITunesXML::SetReportMessage(CollectMessage);
  }
  void TearDown() override { CPlaylistITunesXML::SetReportMessage(nullptr); }

  // A sox-made file below D:; its Windows path.
  std::wstring Sound(const std::string& relative) {
    // MakeSound answers with an empty string on success and otherwise with text, which the failed
    // check prints. ASSERT cannot be used in a function that returns a value, so the path is
    // returned either way.
    EXPECT_EQ(itunestest::MakeSound(HostPath('D', relative)), "");
    return DrivePath(relative);
  }
  static std::string U8(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }
};

TEST_F(ITunesImport, TracksReachTheLibraryAndPlaylistsBecomeFiles) {
  const std::string root = "itunes-main";
  fs::remove_all(HostPath('D', root));
  const std::wstring spaced = Sound(root + "/Musik/a b.wav");
  const std::wstring percent = Sound(root + "/Musik/100% sicher.wav");
  // The literal is split after \xbc because a hex escape takes every hex digit that follows: the b
  // and e of "ber" would become part of it.
  const std::wstring umlaut = Sound(root + "/Musik/\xc3\x84rger \xc3\xbc" "ber \xc3\x96l.wav");
  // This file does exist on disk, so only the Protected flag of track 16 can keep it out of the
  // library.
  const std::wstring locked = Sound(root + "/Musik/geschuetzt.wav");
  MakeFolder('D', root + "/Playlists");
  itunestest::Library library;
  library.Add(11).Text("Name", "Eins").Text("WinPath", U8(spaced));
  library.Add(12).Text("Name", "Zwei").Text("WinPath", U8(percent));
  library.Add(13).Text("Name", "Drei").Text("WinPath", U8(umlaut));
  library.Add(14).Text("Name", "Fehlt").Text("WinPath", U8(DrivePath(root + "/Musik/fehlt.wav")));
  library.Add(15).Text("Name", "Strom").Text("Location", "http://radio.example/live.mp3");
  library.Add(16).Text("Name", "Geschuetzt").Flag("Protected", true).Text("WinPath", U8(locked));
  // Only "Lieblinge" is to become a file. Its entries 13, 16, 14, 11 lose the protected 16 and the
  // missing 14, which leaves 13 and 11 in that order.
  library.playlists = {{"Mediathek", 0, {11, 12, 13, 14, 15, 16}},
                       {"Lieblinge", 1, {13, 16, 14, 11}},
                       {"Leer", -1, {}}};
  ASSERT_EQ(library.WriteTo(HostPath('D', root + "/iTunes Music Library.xml")), "");

  const std::string dir = Scratch("main");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  SetPlaylistFolder(OvOSAL::OvPath(DrivePath(root + "/Playlists").c_str()));

  // The test never deletes the reader. It goes to the job, and the counts are read through this
  // pointer while the job is still referenced.
  auto* reader = new CPlaylistITunesXML();
  reader->SetLibraryPath(OvOSAL::OvPath(DrivePath(root + "/iTunes Music Library.xml").c_str()));
  TScanRef<CMSM_ITunesImport> job(new CMSM_ITunesImport(reader), false);
  ASSERT_TRUE(engine->AddMessage(job.Get(), true, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  // Six tracks are listed: 11, 12 and 13 are imported, while the missing file, the stream and the
  // protected title are not.
  EXPECT_EQ(job->GetImported(), 3);
  EXPECT_EQ(job->GetSavedPlaylists(), 1);
  EXPECT_EQ(reader->GetRefusedCount(), 1);
  EXPECT_EQ(reader->GetMissingCount(), 1);

  EXPECT_EQ(RowsLike("a b.wav"), "1");
  EXPECT_EQ(RowsLike("100\\% sicher.wav"), "1");
  // The umlauts survive: the name's UTF-8 length in the library.
  EXPECT_EQ(IsqlNumber("SELECT MAX(OCTET_LENGTH(n.C_Filename)) FROM T_Filename n WHERE n.C_Filename LIKE '%rger %ber %l.wav'"),
            std::to_string(std::string("\xc3\x84rger \xc3\xbc" "ber \xc3\x96l.wav").size()));
  EXPECT_EQ(RowsLike("%rger %ber %l.wav"), "1");
  EXPECT_EQ(RowsLike("fehlt.wav"), "0");
  EXPECT_EQ(RowsLike("geschuetzt.wav"), "0");
  EXPECT_EQ(RowsLike("live.mp3"), "0");
  // Nothing was made for the missing file.
  EXPECT_FALSE(fs::exists(HostPath('D', root + "/Musik/fehlt.wav")));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].first, CPlaylistITunesXML::kStrNotImported);

  // One playlist file: the visible playlist with entries; the protected
  // and the missing titles are left out of it.
  const std::string extension = sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(CPlaylistJorvo::GetExtension()));
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(HostPath('D', root + "/Playlists")))
    files.push_back(entry.path().filename().string());
  // Comparing the whole list also catches a file wrongly made for "Mediathek" or "Leer".
  EXPECT_EQ(files, std::vector<std::string>{"Lieblinge" + extension});
  const auto lint = RunTool({"xmllint", "--noout", HostPath('D', root + "/Playlists/Lieblinge" + extension)});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  CPlaylistJorvo readBack;
  ASSERT_TRUE(readBack.Load(DrivePath(root + "/Playlists/Lieblinge" + extension).c_str(),
                            OvPlaylist::CPlaylist::eFormatOv));
  ASSERT_EQ(readBack.GetCount(), 2);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(readBack.GetItem(0).GetLocation())), umlaut);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(readBack.GetItem(1).GetLocation())), spaced);
  // The playlist file is in the library as well.
  EXPECT_EQ(RowsLike("Lieblinge" + extension), "1");
}

TEST_F(ITunesImport, ADamagedLibraryFileImportsNothing) {
  const std::string root = "itunes-damaged";
  fs::remove_all(HostPath('D', root));
  MakeFolder('D', root + "/Playlists");
  itunestest::Library library;
  // The sounds really exist, so an empty import can only come from the damaged XML and not from
  // missing files.
  for (int id = 1; id <= 3; ++id)
    library.Add(id).Text("WinPath", U8(Sound(root + "/kaputt" + std::to_string(id) + ".wav")));
  library.playlists = {{"Liste", -1, {1, 2, 3}}};
  const std::string file = HostPath('D', root + "/iTunes Music Library.xml");
  ASSERT_EQ(library.WriteTo(file), "");
  // A negative count makes head print all but the last 200 bytes. The closing tags are lost, so
  // the XML is no longer well formed.
  const auto whole = RunTool({"head", "-c", "-200", file});
  ASSERT_EQ(whole.exitCode, 0);
  {
    // The block closes the stream, so the shortened file is fully written before the job opens it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << whole.out;
  }

  const std::string dir = Scratch("damaged");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  SetPlaylistFolder(OvOSAL::OvPath(DrivePath(root + "/Playlists").c_str()));
  auto* reader = new CPlaylistITunesXML();
  reader->SetLibraryPath(OvOSAL::OvPath(DrivePath(root + "/iTunes Music Library.xml").c_str()));
  TScanRef<CMSM_ITunesImport> job(new CMSM_ITunesImport(reader), false);
  ASSERT_TRUE(engine->AddMessage(job.Get(), true, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(job->GetImported(), 0);
  // The underscore stands for any one character, so this covers kaputt1.wav to kaputt3.wav.
  EXPECT_EQ(RowsLike("kaputt_.wav"), "0");
  EXPECT_TRUE(fs::is_empty(HostPath('D', root + "/Playlists")));
}

TEST_F(ITunesImport, ACancelAllStopsTheImportAndSavesNoPlaylist) {
  const std::string root = "itunes-cancel";
  fs::remove_all(HostPath('D', root));
  MakeFolder('D', root + "/Playlists");
  ASSERT_EQ(itunestest::MakeSound(HostPath('D', root + "/ton.wav"), 0.05), "");
  // There must be enough tracks that the cancel arrives while the import is still running;
  // otherwise the checks for fewer than kTracks fail.
  constexpr int kTracks = 1500;
  itunestest::Library library;
  itunestest::Playlist all{"Alle", -1, {}};
  for (int id = 1; id <= kTracks; ++id) {
    const std::string name = root + "/viele/t" + std::to_string(id) + ".wav";
    if (id == 1) MakeFolder('D', root + "/viele");
    // One sound is made and then copied, which spares a sox run for each track.
    fs::copy_file(HostPath('D', root + "/ton.wav"), HostPath('D', name));
    library.Add(id).Text("WinPath", U8(DrivePath(name)));
    all.items.push_back(id);
  }
  library.playlists = {all};
  ASSERT_EQ(library.WriteTo(HostPath('D', root + "/iTunes Music Library.xml")), "");

  const std::string dir = Scratch("cancel");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  SetPlaylistFolder(OvOSAL::OvPath(DrivePath(root + "/Playlists").c_str()));
  auto* reader = new CPlaylistITunesXML();
  reader->SetLibraryPath(OvOSAL::OvPath(DrivePath(root + "/iTunes Music Library.xml").c_str()));
  TScanRef<CMSM_ITunesImport> job(new CMSM_ITunesImport(reader), false);
  // Taken before the job is queued; read later, it could already include the first stored titles
  // and the wait below would miss them.
  const LONG before = engine->GetStoredCount();
  ASSERT_TRUE(engine->AddMessage(job.Get(), true, false));
  // Once the first titles are in, the workers are held at their gate and
  // everything is cancelled: the import ends there.
  for (int i = 0; i < 60000 && engine->GetStoredCount() == before; ++i) Sleep(1);
  // The wait gives up after 60000 sleeps of a millisecond, so this tells real progress from a
  // timeout.
  ASSERT_GT(engine->GetStoredCount(), before);
  ASSERT_TRUE(engine->PauseWorkers(30000));
  ASSERT_TRUE(engine->CancelAll());
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  EXPECT_LT(job->GetImported(), kTracks);
  // If the query failed, RowsLike returns text that is no number; stoi then throws and the test
  // fails.
  const int rows = std::stoi(RowsLike("t%.wav"));
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, kTracks);
  EXPECT_EQ(job->GetSavedPlaylists(), 0);
  EXPECT_TRUE(fs::is_empty(HostPath('D', root + "/Playlists")));
}

TEST_F(ITunesImport, AJobLeftAtExitIsWrittenAndMadeAgain) {
  const std::string dir = Scratch("saved");
  const std::wstring iniPath = MappedHost(dir + "/jobs.ini");
  {
    COVIniFile ini(iniPath.c_str());
    auto* reader = new CPlaylistITunesXML();
    reader->SetLibraryPath(OvOSAL::OvPath(L"D:\\Irgendwo\\Meine Bibliothek.xml"));
    // False is the value that differs from the default checked at the end of this test, so reading
    // it back proves that the setting was stored.
    reader->SetCoverImport(false);
    TScanRef<CMSM_ITunesImport> job(new CMSM_ITunesImport(reader), false);
    // The list takes its own reference to the job (true), while the fresh object above was wrapped
    // with false.
    std::list<TScanRef<CMediaScanMessage2>> jobs{TScanRef<CMediaScanMessage2>(job.Get(), true)};
    EXPECT_EQ(WriteUnfinishedScanJobs(ini, jobs), 1);
    ASSERT_TRUE(ini.Save());
  }
  using sonvera::testing::IniValue;
  const std::string file = dir + "/jobs.ini";
  EXPECT_EQ(IniValue(file, "Msg_0", "Type"), "6");
  EXPECT_EQ(IniValue(file, "Msg_0", "iTunes_FileName"), "D:\\Irgendwo\\Meine Bibliothek.xml");
  EXPECT_EQ(IniValue(file, "Msg_0", "iTunes_CoverImport"), "0");

  // The job type has to be registered before the reading below, which must turn the stored type 6
  // back into an import job.
  RegisterITunesImportJobType();
  COVIniFile ini(iniPath.c_str());
  std::vector<TScanRef<CMediaScanMessage2>> restored;
  ReadUnfinishedScanJobs(
      ini,
      [&](CMediaScanMessage2* job, int) {
        // The callback gets a bare pointer, so it adds a reference to keep the job after the
        // reading has ended.
        restored.emplace_back(job, true);
        return true;
      },
      [] { return false; });
  ASSERT_EQ(restored.size(), 1u);
  auto* again = dynamic_cast<CMSM_ITunesImport*>(restored[0].Get());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(again->GetReader()->GetLocation().ToString())),
            L"D:\\Irgendwo\\Meine Bibliothek.xml");
  EXPECT_FALSE(again->GetReader()->GetCoverImport());
  EXPECT_TRUE((again->GetFlags() & CMediaScanMessage2::mfRestored) != 0);

  // Without the cover key the restored import takes covers.
  {
    std::ofstream out(dir + "/bare.ini", std::ios::trunc);
    out << "[Common]\nNumberOfEntries=1\n[Msg_0]\nType=6\nFlags=0\nOptions=0\niTunes_FileName=D:\\x.xml\n";
  }
  COVIniFile bare(MappedHost(dir + "/bare.ini").c_str());
  // Drops the first restored job, so the count below is of the second reading alone. The pointer
  // "again" must not be used from here on.
  restored.clear();
  ReadUnfinishedScanJobs(
      bare,
      [&](CMediaScanMessage2* job, int) {
        restored.emplace_back(job, true);
        return true;
      },
      [] { return false; });
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_TRUE(static_cast<CMSM_ITunesImport*>(restored[0].Get())->GetReader()->GetCoverImport());
}

}  // namespace
