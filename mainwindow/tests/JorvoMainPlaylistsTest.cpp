// The main controller's playlist operations: the active player list, the
// main playlist and its decks, saving, importing with conversion into the
// program's own format, exporting (read back by xmllint), publishing and
// the daily services check.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "config/CRMCounterTable.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainPlaylists.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "platform/testing/TestEnv.h"

using namespace jorvo_test;
namespace fs = std::filesystem;

namespace {

// A player playlist with a path and a modified flag.
class PathPlaylist : public FakePlaylist {
 public:
  // The default id 2951 is the number the first test finds already active: setting 2951 there
  // returns 0 and switches nothing.
  explicit PathPlaylist(const std::wstring& path, int id = 2951) : FakePlaylist(id), path(path) {}
  std::wstring path;
  std::wstring name;
  bool modified = false;
  bool dynamic = false;
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(path.c_str()); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(name.c_str()); }
};

// Stands in for the dialogs, the profile and the playlist storage. A test presets the answers in
// the public fields, lets the controller run and then compares the recorded calls. Loading never
// reads a file, but saving does write one, so checks on the disk see the result.
class FakePlaylistFiles : public IJorvoPlaylistFiles {
 public:
  std::wstring folder;
  bool fromCD = false;
  bool panel = true;
  std::map<std::wstring, int> profile;
  std::vector<std::pair<int, bool>> activeLists;
  int refreshes = 0;
  std::vector<std::pair<int, UINT>> hints;
  // dialogs
  std::vector<CPlaylistFileDialog> dialogs;
  std::vector<std::wstring> openAnswer;  // empty: cancelled
  // Handed back only when openAnswer is not empty, as a user's choice of filter would be.
  int answerFilterIndex = 3;
  std::wstring saveAnswer;
  // playlists
  std::vector<std::pair<std::wstring, DWORD>> loads;
  std::vector<std::wstring> saves;
  bool saveSucceeds = true;
  // Holds one count on each playlist built by Make until the rig is torn down, so a test may still
  // read a playlist after the controller has released its own count.
  std::vector<PathPlaylist*> made;  // counted
  int clears = 0;

  ~FakePlaylistFiles() {
    for (PathPlaylist* p : made) p->Release();
  }
  OvOSAL::OvString GetPlaylistFolder() override { return OvOSAL::OvString(folder.c_str()); }
  OvOSAL::OvString GetPlaylistExtension() override { return OvOSAL::OvString(L".ovpl"); }
  bool RunsFromCD() override { return fromCD; }
  // Sections and keys are joined by a slash, as in "Services/LastCheckYear". A value never written
  // gives the caller's default and is not added to the map by the lookup.
  int GetProfileInt(const wchar_t* section, const wchar_t* key, int def) override {
    auto it = profile.find(std::wstring(section) + L"/" + key);
    return it == profile.end() ? def : it->second;
  }
  void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
    profile[std::wstring(section) + L"/" + key] = value;
  }
  bool ShowsPlaylistPanel() override { return panel; }
  // Both switches land in one list, so a test can also check their order: the old list off before
  // the new one on.
  void SetActivePlayerList(int id, bool active) override { activeLists.push_back({id, active}); }
  void RefreshWindow() override { ++refreshes; }
  ISetupPlaylist* OpenInExplorer(const CFileInfo&) override { return nullptr; }
  void ShowTaskHint(int hint, UINT text) override { hints.push_back({hint, text}); }
  int ShowText(const wchar_t*, UINT) override { return IDOK; }
  bool RunOpenDialog(CPlaylistFileDialog& dialog, std::vector<OvOSAL::OvString>& paths) override {
    // The dialog is copied before the answer is filled in. The record therefore shows what the
    // controller asked for, not the filter index returned below.
    dialogs.push_back(dialog);
    if (openAnswer.empty()) return false;
    for (const std::wstring& p : openAnswer) paths.push_back(OvOSAL::OvString(p.c_str()));
    dialog.filterIndex = answerFilterIndex;
    return true;
  }
  bool RunSaveDialog(CPlaylistFileDialog& dialog, OvOSAL::OvString& path) override {
    // Recorded even when the dialog is then cancelled, so the number of dialogs counts the
    // questions, not the files chosen.
    dialogs.push_back(dialog);
    if (saveAnswer.empty()) return false;
    path = saveAnswer.c_str();
    return true;
  }
  bool IsFileAvailable(const CFileInfo&) override { return true; }
  // Builds each playlist with the same two entries, a.mp3 and b.mp3, whatever the path says. Tests
  // rely on this: an imported M3U naming one title still becomes a list of two, enough to fill
  // both decks.
  PathPlaylist* Make(const std::wstring& path) {
    auto* playlist = new PathPlaylist(path);
    playlist->AddEntry(L"/music/a.mp3", 4);
    playlist->AddEntry(L"/music/b.mp3", 4);
    playlist->AddRef();  // the fake's own
    made.push_back(playlist);
    return playlist;
  }
  // The path is not opened and need not exist. Only the record's path and the flags are kept, and
  // the list comes from Make.
  ISetupPlaylist* LoadPlaylist(const CFileInfo& record, DWORD flags, int) override {
    const std::wstring path = W(record.GetPath().ToString());
    loads.push_back({path, flags});
    return Make(path);
  }
  // Has no path but already holds Make's two entries, so HasNothingToSave is false for it.
  ISetupPlaylist* CreateTemporaryPlaylist() override { return Make(L""); }
  // The cast is unchecked here, in IsDynamic and in SetOwnRecord. It holds for playlists built by
  // Make.
  bool IsModified(ISetupPlaylist& p) override { return static_cast<PathPlaylist&>(p).modified; }
  bool IsDynamic(ISetupPlaylist& p) override { return static_cast<PathPlaylist&>(p).dynamic; }
  bool HasNothingToSave(ISetupPlaylist& p) override { return p.GetEntryCount() == 0 && p.GetPath().IsEmpty(); }
  // Only counts the call. The entries stay in the playlist, so a test must look at clears and not
  // at the entry count.
  void Clear(ISetupPlaylist&) override { ++clears; }
  bool SaveTo(ISetupPlaylist&, const wchar_t* path) override {
    // Noted before the failure check, so saves counts attempts. With saveSucceeds false the path
    // is listed although no file appears on disk.
    saves.push_back(path);
    if (!saveSucceeds) return false;
    std::ofstream(fs::path(path)) << "saved\n";
    return true;
  }
  // A conversion ends up in saves like a plain save. Tests that must tell the two apart use the
  // counters instead.
  bool ConvertTo(ISetupPlaylist& p, const wchar_t* path) override { return SaveTo(p, path); }
  void TakePlayerValues(ISetupPlaylist&, ISetupPlaylist&) override {}
  // Gives the playlist the path of the record, which is how a list without a file comes to own the
  // one just written for it.
  void SetOwnRecord(ISetupPlaylist& p, const CFileInfo& record) override {
    static_cast<PathPlaylist&>(p).path = W(record.GetPath().ToString());
  }
};

// Keeps the announcements in order and ignores the other events. The pointers are stored without a
// count, so they serve for comparison only.
class Announcements : public IJorvoMainListener {
 public:
  std::vector<std::pair<ISetupPlaylist*, int>> seen;
  void OnEventRouted(DWORD, int, bool) override {}
  void OnCrossfadeTimeChanged(CJorvoMain*) override {}
  void OnPlaylistAnnounced(ISetupPlaylist* playlist, int flag) override { seen.push_back({playlist, flag}); }
  void OnFilesImported(const wchar_t*) override {}
  void OnAutoLoudnessChanged(CJorvoMain*) override {}
};

// Empties the folder on each call, not just on the first. Expected names depend on that: a file
// left over from an earlier run would turn "Neue Playliste.ovpl" into "Neue Playliste (2).ovpl".
// Calling it again with the same name removes what was written in between.
std::string Folder(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/playlists/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Widens byte by byte without decoding UTF-8, so it fits ASCII paths only. Titles with umlauts are
// written as wide literals in the tests.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Adds the playlist services and a listener to the common rig. The folder ends in a slash because
// the tests form expected paths by appending the bare file name.
struct PlaylistRig : Rig {
  FakePlaylistFiles files;
  Announcements listener;
  explicit PlaylistRig(const std::string& name) {
    files.folder = Wide(Folder(name)) + L"/";
    main.ConnectPlaylistFiles(&files);
    main.AddListener(&listener);
  }
  // Members are destroyed before the base class, so files and listener go while the controller in
  // Rig still exists. Both must be detached here, or the controller would be left with pointers to
  // destroyed objects.
  ~PlaylistRig() {
    main.RemoveListener(&listener);
    main.ConnectPlaylistFiles(nullptr);
  }
};

// Returns the output of a shell command with stderr merged in, since xmllint reports "validates"
// there. A failure adds the raw wait status, not the exit code: a tool that is not found exits
// with 127, which shows as [exit 32512] on Linux. If the pipe cannot be opened the result is
// empty, and the searches for expected text fail.
std::string RunTool(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    if (status != 0) out += "\n[exit " + std::to_string(status) + "]";
  }
  return out;
}

// Today is handed to the controller as a plain function without an object, so the date it reports
// has to live in a global. The services test sets it before each check.
SYSTEMTIME g_today{};
void Today(SYSTEMTIME& out) { out = g_today; }

}  // namespace

// ---- active player list ----------------------------------------------------------------

TEST(JorvoMainPlaylistsTest, ActivePlaylistMovesTheListenerAndRefreshesTheDecks) {
  PlaylistRig rig("active");
  EXPECT_EQ(rig.main.SetActivePlaylist(2951), 0);  // unchanged
  EXPECT_TRUE(rig.files.activeLists.empty());
  EXPECT_EQ(rig.main.SetActivePlaylist(2970), 1);
  EXPECT_EQ(rig.main.GetActivePlaylistId(), 2970);
  // The whole list is compared, so this also proves that the unchanged call before it switched
  // nothing and that the old list is turned off first.
  EXPECT_EQ(rig.files.activeLists, (std::vector<std::pair<int, bool>>{{2951, false}, {2970, true}}));
  ASSERT_FALSE(rig.window.posted.empty());
  EXPECT_EQ(rig.window.posted.back(), (std::pair<UINT, WPARAM>{1259, 1}));
}

TEST(JorvoMainPlaylistsTest, PlayFileOfAPlaylistOpensTheListThroughTheController) {
  // The host's file actions are connected: the list still opens here.
  PlaylistRig rig("playfile");
  const std::string source = Folder("playfile-source") + "/a.m3u";
  std::ofstream(source) << "#EXTM3U\n/music/a.mp3\n";
  CFileInfoArray files;
  auto* record = new CFileInfo();
  record->SetPathText(Wide(source).c_str());
  record->SetFileType(CFileInfo::eTypePlaylist);
  files.Add(record);
  // The result is 0 although the playlist is opened, so the return value alone proves nothing. The
  // recorded load below does.
  EXPECT_EQ(rig.main.PlayFile(0, *record, TRUE, FALSE, 0, 0), 0);
  ASSERT_FALSE(rig.files.loads.empty());
  EXPECT_EQ(rig.files.loads[0].first, Wide(source));
}

// ---- import with conversion ----------------------------------------------------------

TEST(JorvoMainPlaylistsTest, ImportedM3UBecomesTheMainPlaylistAndIsKeptAsOwnFile) {
  PlaylistRig rig("import");
  const std::string source = Folder("import-source") + "/list.m3u";
  std::ofstream(source) << "#EXTM3U\n/music/a.mp3\n";
  // Clearing this would mean a cancelled dialog. The fake hands the path over without looking at
  // the chosen filter.
  rig.files.openAnswer = {Wide(source)};
  rig.files.answerFilterIndex = 3;

  EXPECT_EQ(rig.main.ImportPlaylists(), 1);
  ASSERT_EQ(rig.files.dialogs.size(), 1u);
  const CPlaylistFileDialog& dialog = rig.files.dialogs[0];
  EXPECT_EQ(W(dialog.title), L"Importiere Playliste");
  // The mask requires both bits and leaves any further flags open.
  EXPECT_EQ(dialog.flags & 0x204, 0x204u);
  ASSERT_EQ(dialog.filters.size(), 9u);
  EXPECT_EQ(W(dialog.filters[0].text),
            L"Alle Playlisten-Formate (*.M3U; *.CUE; *.PLS; *.TXT; *.XML; *.xspf; *.ovpl)");
  EXPECT_EQ(W(dialog.filters[6].text), L"XML Shareable Playlist Format (*.xspf)");
  EXPECT_EQ(W(dialog.filters[8].patterns), L"*.*");
  // Comes from the index the dialog returned, not from the one it was opened with.
  EXPECT_EQ(static_cast<int>(g_regSetup_LastPlaylistImportFilter), 3);

  // Loaded as the main playlist, written once more as list.ovpl and loaded from there.
  const std::wstring own = rig.files.folder + L"list.ovpl";
  ASSERT_EQ(rig.files.saves, (std::vector<std::wstring>{own}));
  EXPECT_TRUE(fs::exists(fs::path(own)));
  // One import causes two loads: the source first, then the converted copy. Only the second leaves
  // the main playlist with a path in the program's own format, as checked below.
  ASSERT_EQ(rig.files.loads.size(), 2u);
  EXPECT_EQ(rig.files.loads[0], (std::pair<std::wstring, DWORD>{Wide(source), 8450}));
  EXPECT_EQ(rig.files.loads[1].first, own);
  ISetupPlaylist* main = rig.main.GetMainPlaylist();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(W(main->GetPath().ToString()), own);
  EXPECT_EQ(W(g_regSetup_RecentPlaylistPath.ToString()), own);
  // Announced as converted (after the reload's own announcement).
  ASSERT_FALSE(rig.listener.seen.empty());
  EXPECT_EQ(rig.listener.seen.back(), (std::pair<ISetupPlaylist*, int>{main, 1}));
  // The decks were prepared from the new main playlist.
  EXPECT_EQ(rig.playback.selections.back(), (std::pair<int, int>{1, 1}));

  // A second import of the same name does not overwrite the first.
  rig.files.saves.clear();
  EXPECT_EQ(rig.main.ImportPlaylists(), 1);
  EXPECT_EQ(rig.files.saves, (std::vector<std::wstring>{rig.files.folder + L"list (2).ovpl"}));
}

TEST(JorvoMainPlaylistsTest, OwnPlaylistFilesAreNotConverted) {
  PlaylistRig rig("own");
  // The extension is in capitals on purpose: it must match ".ovpl" regardless of case, or the list
  // would be converted and saved once more.
  rig.files.openAnswer = {rig.files.folder + L"mine.OVPL"};
  EXPECT_EQ(rig.main.ImportPlaylists(), 1);
  EXPECT_TRUE(rig.files.saves.empty());
  // Exactly one announcement, because there is no converted copy to load again. Its flag is 0,
  // where a converted list ends with 1.
  ASSERT_EQ(rig.listener.seen.size(), 1u);
  EXPECT_EQ(rig.listener.seen[0].second, 0);
  // A cancelled dialog imports nothing and keeps the filter setting.
  g_regSetup_LastPlaylistImportFilter = 5;
  rig.files.openAnswer.clear();
  EXPECT_EQ(rig.main.ImportPlaylists(), 0);
  EXPECT_EQ(static_cast<int>(g_regSetup_LastPlaylistImportFilter), 5);
}

// ---- saving ---------------------------------------------------------------------------------

TEST(JorvoMainPlaylistsTest, SavePlaylistIfModifiedAsACaseTable) {
  // IDNO is expected both when nothing had to be written and after a successful save; only a
  // failed write gives IDCANCEL. The writes column tells the first two apart and counts attempts,
  // so the failing row has 1. The flag dynamic comes last with a default, so the other rows can
  // omit it.
  struct Case {
    const char* what;
    bool fromCD, modified, hasPath, saveSucceeds;
    int answer;
    int writes;
    bool dynamic = false;
  } cases[] = {
      {"not modified", false, false, true, true, IDNO, 0},
      {"running from CD", true, true, true, true, IDNO, 0},
      {"modified with its own file", false, true, true, true, IDNO, 1},
      {"modified, new file", false, true, false, true, IDNO, 1},
      {"saving fails", false, true, true, false, IDCANCEL, 1},
      // A dynamic list ("Zuletzt hinzugefügte Titel") read anew is never
      // written as a new playlist of its titles.
      {"a dynamic list read anew", false, true, false, true, IDNO, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each row empties the folder, so the row without a path gets the name without a
    // number.
    PlaylistRig rig("save");
    rig.files.fromCD = c.fromCD;
    rig.files.saveSucceeds = c.saveSucceeds;
    PathPlaylist* playlist = rig.files.Make(c.hasPath ? rig.files.folder + L"x.ovpl" : L"");
    playlist->modified = c.modified;
    playlist->dynamic = c.dynamic;
    EXPECT_EQ(rig.main.SavePlaylistIfModified(0, playlist), c.answer);
    EXPECT_EQ(static_cast<int>(rig.files.saves.size()), c.writes);
    // Of the rows without a path, the dynamic one has no writes and is skipped here. That leaves
    // "modified, new file".
    if (c.writes && !c.hasPath) {
      EXPECT_EQ(rig.files.saves[0], rig.files.folder + L"Neue Playliste.ovpl");
      EXPECT_EQ(playlist->path, rig.files.saves[0]);  // it took the new file as its own
    }
    // Only a written file is announced to the window.
    EXPECT_EQ(rig.window.fileChanges.size(), static_cast<size_t>(c.writes && c.saveSucceeds ? 1 : 0));
  }
}

TEST(JorvoMainPlaylistsTest, NewPlaylistSavesTheModifiedMainPlaylistFirst) {
  PlaylistRig rig("new");
  PathPlaylist* loaded = rig.files.Make(rig.files.folder + L"a.ovpl");
  rig.main.SetMainPlaylist(loaded);
  // Raised only after the playlist has become the main one, so SetMainPlaylist itself works with
  // an unmodified list.
  loaded->modified = true;
  rig.files.saveSucceeds = false;
  // The failed save must stop the call before Clear, or the unsaved changes would be lost.
  EXPECT_EQ(rig.main.NewPlaylist(nullptr), 0);
  EXPECT_EQ(rig.files.clears, 0);
  rig.files.saveSucceeds = true;
  EXPECT_EQ(rig.main.NewPlaylist(nullptr), 1);
  EXPECT_EQ(rig.files.clears, 1);
  EXPECT_EQ(rig.files.refreshes, 1);
  // Without the playlist panel there is no current playlist.
  rig.files.panel = false;
  EXPECT_EQ(rig.main.NewPlaylist(nullptr), 0);
}

// ---- export ------------------------------------------------------------------------------

TEST(JorvoMainPlaylistsTest, ExportedXspfIsValidAndReadsBack) {
  PlaylistRig rig("export");
  PathPlaylist* playlist = rig.files.Make(L"");
  // The ampersand and angle brackets are special in XML. Written unescaped they would make the
  // file malformed, and xmllint would reject it.
  playlist->name = L"Rock & Roll <live>";
  // Covers the characters a file URI has to encode. Ü becomes its two UTF-8 bytes, %C3%9C, the
  // space %20, the ampersand %26 and the hash %23, while the slashes stay.
  playlist->AddEntry(L"/music/Über & unter/a b#1.mp3", 4);
  playlist->AddEntry(L"C:\\Musik\\c.flac", 4);
  const std::string out = Folder("export-out") + "/list.xspf";
  rig.files.saveAnswer = Wide(out);
  ASSERT_EQ(rig.main.ExportPlaylist(2, playlist), 1);
  ASSERT_EQ(rig.files.dialogs.size(), 1u);
  EXPECT_EQ(W(rig.files.dialogs[0].title), L"Exportiere Playliste");
  EXPECT_EQ(W(rig.files.dialogs[0].defaultExtension), L"xspf");
  EXPECT_EQ(W(rig.files.dialogs[0].fileName), L"Rock & Roll <live>");
  // "list.xspf" has 9 characters, so cutting them off leaves the folder with its closing slash.
  EXPECT_EQ(W(g_regPath_Playlist.ToString()), Wide(out.substr(0, out.size() - 9)));

  // A RELAX NG schema of the XSPF structure this writer uses.
  const std::string schema = Folder("export-schema") + "/xspf.rng";
  // The order matters to this grammar: an optional title, then the track list, and in each track
  // the location before its optional title. An element not named here fails the check, so a writer
  // that puts out more needs a wider schema.
  std::ofstream(schema) << R"(<grammar xmlns="http://relaxng.org/ns/structure/1.0" ns="http://xspf.org/ns/0/"
    datatypeLibrary="http://www.w3.org/2001/XMLSchema-datatypes">
  <start><element name="playlist"><attribute name="version"><value>1</value></attribute>
    <optional><element name="title"><text/></element></optional>
    <element name="trackList"><zeroOrMore><element name="track">
      <element name="location"><data type="anyURI"/></element>
      <optional><element name="title"><text/></element></optional>
    </element></zeroOrMore></element>
  </element></start>
</grammar>)";
  const std::string check = RunTool("xmllint --noout --relaxng '" + schema + "' '" + out + "'");
  EXPECT_NE(check.find("validates"), std::string::npos) << check;
  EXPECT_EQ(check.find("[exit"), std::string::npos) << check;

  // The elements are in a default namespace, which a plain name in XPath 1.0 does not match, hence
  // local-name(). string() returns the text with its entities resolved, so it can be compared with
  // the original name.
  const std::string title =
      RunTool("xmllint --xpath \"string(/*[local-name()='playlist']/*[local-name()='title'])\" '" + out + "'");
  // Drops the trailing newline. If the output is empty or only newlines, the search gives npos,
  // npos + 1 is 0, and the comparison fails on an empty title.
  EXPECT_EQ(title.substr(0, title.find_last_not_of('\n') + 1), "Rock & Roll <live>");
  const std::string locations =
      RunTool("xmllint --xpath \"//*[local-name()='location']/text()\" '" + out + "'");
  EXPECT_NE(locations.find("file:///music/a.mp3"), std::string::npos) << locations;
  EXPECT_NE(locations.find("file:///music/%C3%9Cber%20%26%20unter/a%20b%231.mp3"), std::string::npos) << locations;
  EXPECT_NE(locations.find("file:///C:/Musik/c.flac"), std::string::npos) << locations;
}

TEST(JorvoMainPlaylistsTest, ExportedM3UListsEveryEntry) {
  PlaylistRig rig("export-m3u");
  PathPlaylist* playlist = rig.files.Make(L"");
  // The capitals check that the writer is chosen without regard to case.
  const std::string out = Folder("export-m3u-out") + "/list.M3U";
  rig.files.saveAnswer = Wide(out);
  ASSERT_EQ(rig.main.ExportPlaylist(1, playlist), 1);
  EXPECT_EQ(W(rig.files.dialogs[0].defaultExtension), L"M3U");
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // Compares the whole file, including the line ends: a POSIX text stream does not change "\r\n"
  // when reading.
  EXPECT_EQ(text.str(), "#EXTM3U\r\n#EXTINF:-1,a.mp3\r\n/music/a.mp3\r\n#EXTINF:-1,b.mp3\r\n/music/b.mp3\r\n");
  // Another extension writes nothing; a cancelled dialog neither.
  rig.files.saveAnswer = Wide(Folder("export-m3u-other") + "/list.txt");
  EXPECT_EQ(rig.main.ExportPlaylist(1, playlist), 0);
  EXPECT_FALSE(fs::exists(Folder("export-m3u-other") + "/list.txt"));
  rig.files.saveAnswer.clear();
  EXPECT_EQ(rig.main.ExportPlaylist(1, playlist), 0);
}

// ---- publishing -------------------------------------------------------------------------

TEST(JorvoMainPlaylistsTest, PublishingRefusesAndAnEmptyMainPlaylistShowsTheHint) {
  PlaylistRig rig("publish");
  std::vector<std::wstring> lines;
  static std::vector<std::wstring>* sink = nullptr;
  // A lambda without captures can use a static but not the local lines. The assignment is separate
  // from the initialiser because a static is initialised only once, while a repeated run of the
  // test has a new vector.
  sink = &lines;
  CJorvoMain::SetLogSink([](const wchar_t* line) { sink->push_back(line); });
  // The main playlist of the rig has no entries.
  EXPECT_EQ(rig.main.PublishMainPlaylist(0, L""), 0);
  EXPECT_EQ(rig.files.hints, (std::vector<std::pair<int, UINT>>{{3, 17101}}));
  // Has Make's two entries, so the refusal below cannot come from an empty list.
  PathPlaylist* playlist = rig.files.Make(L"");
  EXPECT_EQ(rig.main.PublishPlaylistOnline(playlist, 0, L"", 1), 0);
  // Must come before the first ASSERT, which leaves the test when it fails. The sink would then
  // still point to the destroyed vector.
  CJorvoMain::SetLogSink(nullptr);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(L"not available"), std::wstring::npos);
}

// ---- services check -------------------------------------------------------------------------

TEST(JorvoMainPlaylistsTest, ServicesCheckRunsOncePerCalendarDay) {
  PlaylistRig rig("services");
  CJorvoMain::SetTodayForTests(&Today);
  // The rows depend on their order: they share one rig, and each is judged against the date the
  // previous row stored. From 2 January to 2 February 2027 only the month changes, and to 2
  // February 2028 only the year, so a check that compares fewer than all three parts misses a row.
  struct Case {
    WORD year, month, day;
    int checks;
  } cases[] = {
      {2026, 12, 25, 1},  // first check
      {2026, 12, 25, 0},  // the same day
      {2027, 1, 1, 1},    // the day count of old took this day for 25 December
      {2027, 1, 1, 0},
      {2027, 1, 2, 1},
      {2027, 2, 2, 1},    // the same day of another month
      {2028, 2, 2, 1},    // and of another year
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    g_today = SYSTEMTIME{};
    g_today.wYear = c.year;
    g_today.wMonth = c.month;
    g_today.wDay = c.day;
    EXPECT_EQ(rig.main.ServicesCheck(false), c.checks);
    // Also holds for rows without a check, where the stored date already equals today's.
    EXPECT_EQ(rig.files.profile[L"Services/LastCheckYear"], c.year);
    EXPECT_EQ(rig.files.profile[L"Services/LastCheckMonth"], c.month);
    EXPECT_EQ(rig.files.profile[L"Services/LastCheckDay"], c.day);
  }
  // The clock is set on the class, not on the rig, so it would stay replaced for later tests. The
  // loop uses EXPECT only, so a failed row still gets here.
  CJorvoMain::SetTodayForTests(nullptr);
}

// ---- main playlist and decks ----------------------------------------------------------------

TEST(JorvoMainPlaylistsTest, ANewMainPlaylistPreparesBothDecksWithTheFirstTitleMeasured) {
  PlaylistRig rig("decks");
  rig.actions.measuredLoudness = 7.0f;
  rig.main.SetAutoLoudness(true);
  // Drops what came before, so that the comparison below sees only the progress of
  // SetMainPlaylist.
  rig.window.progress.clear();
  PathPlaylist* playlist = rig.files.Make(rig.files.folder + L"d.ovpl");
  rig.main.SetMainPlaylist(playlist);
  EXPECT_EQ(rig.main.GetMainPlaylist(), playlist);
  EXPECT_EQ(rig.playback.GetPlayerPlaylist(), playlist);
  // An exact comparison: each deck is prepared once, the first before the second.
  EXPECT_EQ(rig.playback.selections, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
  ASSERT_EQ(rig.playback.loads.size(), 2u);
  EXPECT_EQ(rig.playback.loads[0].path, L"/music/a.mp3");
  EXPECT_EQ(rig.playback.loads[0].deck, 0);
  EXPECT_EQ(rig.playback.loads[1].path, L"/music/b.mp3");
  EXPECT_EQ(rig.playback.loads[1].deck, 1);
  // The first title was measured under the progress dialog.
  EXPECT_EQ(rig.window.progress, (std::vector<std::pair<UINT, UINT>>{{3094, 59682}, {0, 0}}));
  // A single value although two titles were loaded: the second deck's title is not measured at
  // this point.
  EXPECT_EQ(rig.actions.stored, (std::vector<float>{7.0f}));
  EXPECT_EQ(W(g_regPath_Playlist.ToString()), rig.files.folder);
  // Setting it again changes nothing.
  rig.main.SetMainPlaylist(playlist);
  EXPECT_EQ(rig.playback.loads.size(), 2u);
  rig.main.SetAutoLoudness(false);
}

TEST(JorvoMainPlaylistsTest, NewPlaylistsFromNothingAndFromFilesAreAnnounced) {
  PlaylistRig rig("create");
  OvOSAL::OvString name;
  EXPECT_EQ(rig.main.CreatePlaylistAndLoad(&name), 1);
  // The folder is empty at this point, so the default name is free and gets no number.
  EXPECT_EQ(W(name), rig.files.folder + L"Neue Playliste.ovpl");
  ASSERT_FALSE(rig.listener.seen.empty());
  EXPECT_EQ(rig.listener.seen[0].second, 1);
  EXPECT_EQ(W(rig.main.GetMainPlaylist()->GetPath().ToString()), W(name));

  CFileInfoArray files;
  // The array is empty, which is no reason to refuse: a playlist is still created. The first name
  // is taken by now, so this one gets "(2)".
  EXPECT_EQ(rig.main.AddFilesAsNewPlaylist(files), 1);
  EXPECT_EQ(rig.files.saves.back(), rig.files.folder + L"Neue Playliste (2).ovpl");

  const std::wstring path = rig.files.folder + L"chosen.ovpl";
  // Needed for the exact count below, as both calls above may have left announcements.
  rig.listener.seen.clear();
  EXPECT_EQ(rig.main.SaveFilesAsPlaylist(files, path.c_str(), 0), 1);
  EXPECT_EQ(rig.files.loads.back(), (std::pair<std::wstring, DWORD>{path, 512}));
  ASSERT_EQ(rig.listener.seen.size(), 1u);
  EXPECT_EQ(rig.listener.seen[0].second, 1);
  // An empty path writes nothing.
  EXPECT_EQ(rig.main.SaveFilesAsPlaylist(files, L"", 0), 0);
}

// Without a playlist folder (none stored, no application to name its
// playlists folder) a new playlist is not made: its name alone would be a
// file of the working folder.
TEST(JorvoMainPlaylistsTest, WithoutAPlaylistFolderNoNewPlaylistIsMade) {
  PlaylistRig rig("nofolder");
  // Cleared after the controller was connected. It works because the folder is asked for through
  // GetPlaylistFolder, which reads this field on each call.
  rig.files.folder.clear();
  OvOSAL::OvString name;
  EXPECT_EQ(rig.main.CreatePlaylistAndLoad(&name), 0);
  CFileInfoArray files;
  EXPECT_EQ(rig.main.AddFilesAsNewPlaylist(files), 0);
  EXPECT_TRUE(rig.files.saves.empty());
  EXPECT_TRUE(rig.listener.seen.empty());
}

TEST(JorvoMainPlaylistsTest, WrittenPlaylistsAreCountedByPanelAndConversion) {
  // The panel decides between the Album and the Explorer counters, and conversion selects the
  // Content variant: {false, true} must raise SaveContentInExplorer.
  struct Case {
    bool panel, convert;
    OvCRM::CJorvoCrmInt* counter;
  } cases[] = {
      {true, false, &g_crmPLAYLIST_SaveInAlbum},
      {true, true, &g_crmPLAYLIST_SaveContentInAlbum},
      {false, false, &g_crmPLAYLIST_SaveInExplorer},
      {false, true, &g_crmPLAYLIST_SaveContentInExplorer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panel << c.convert);
    PlaylistRig rig("count");
    rig.files.panel = c.panel;
    PathPlaylist* playlist = rig.files.Make(L"");
    // The counters are global and keep their values across rows and tests, so only the difference
    // is checked.
    const int before = c.counter->GetValue();
    const std::wstring path = rig.files.folder + L"c.ovpl";
    EXPECT_EQ(rig.main.WritePlaylistFile(path.c_str(), playlist, c.convert), 1);
    EXPECT_EQ(c.counter->GetValue(), before + 1);
    EXPECT_EQ(rig.window.fileChanges, (std::vector<std::wstring>{path}));
    // A failed write counts nothing.
    rig.files.saveSucceeds = false;
    // The counter must stay at before + 1, the value left by the successful write above.
    EXPECT_EQ(rig.main.WritePlaylistFile(path.c_str(), playlist, c.convert), 0);
    EXPECT_EQ(c.counter->GetValue(), before + 1);
  }
}
