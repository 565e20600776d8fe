// The menu of "B&ereitstellen": how it is built from the installed programs,
// the hand-over service's use cases and the installation settings; what its
// commands do; how each file is prepared for a use case (target folders,
// copies, conversion), and a real conversion of an Ogg Vorbis file to WAV
// judged by ffprobe.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/ProvideMenu.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/Menu.h"
#include "skin/drawing/GUIUtils.h"

namespace {

// Set before main runs, so the tests find it in place; a value already in the environment is kept.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using OvOSAL::OvPath;
using OvOSAL::OvString;

std::wstring W(const OvString& s) { return static_cast<const wchar_t*>(s); }

// One line per item: "text id", pop-ups as "text >" and their items indented.
void Dump(COV_Menu* menu, std::vector<std::wstring>& out, const std::wstring& indent = L"",
          COV_Menu* shared = nullptr) {
  // Walks the menu by position, since pop-ups have no command id to look them up by. Wrapped child
  // menus are found by comparing their handles with the handle of the pop-up.
  HMENU h = menu->GetSafeHmenu();
  for (int i = 0; i < ::GetMenuItemCount(h); ++i) {
    CString text;
    menu->GetItemText(static_cast<UINT>(i), text, MF_BYPOSITION);
    if (HMENU sub = ::GetSubMenu(h, i)) {
      out.push_back(indent + static_cast<const wchar_t*>(text) + L" >");
      for (COV_Menu* child : menu->GetSubMenus())
        if (child->GetSafeHmenu() == sub) Dump(child, out, indent + L"  ", shared);
      // The online menu belongs to the window, so its wrapper is passed in separately as `shared`.
      // It is dumped without a further shared menu, which ends the recursion there.
      if (shared != nullptr && shared->GetSafeHmenu() == sub) Dump(shared, out, indent + L"  ");
      continue;
    }
    std::wstring line = indent + static_cast<const wchar_t*>(text) + L" " + std::to_wstring(::GetMenuItemID(h, i));
    if ((::GetMenuState(h, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0) line += L" [g]";
    out.push_back(line);
  }
}

// Each entry is a pair of the text shown in the menu and the command handed over when it is
// chosen: {"Sammlung A", "appA"} shows "Sammlung A" and hands over "appA".
struct UseCase {
  LONG id;
  int kind;
  bool available;
  std::vector<std::pair<OvString, OvString>> entries;
};

class FakeHandOver : public IProvideHandOver {
 public:
  // Enumeration with the id as cursor: -1 asks for the first use case, another id for its
  // successor. With ids 1, 2, 77, passing 1 finds index 0, steps to index 1 and returns 2. An
  // unknown id runs past the end and finishes the enumeration.
  bool GetNextUseCase(LONG& id) override {
    size_t next = 0;
    if (id != -1) {
      while (next < useCases.size() && useCases[next].id != id) ++next;
      ++next;
    }
    if (next >= useCases.size()) return false;
    id = useCases[next].id;
    return true;
  }
  // Returns the first use case with this id, or null. The pointer goes into useCases and is valid
  // until that vector changes.
  const UseCase* Find(LONG id) const {
    for (const UseCase& u : useCases)
      if (u.id == id) return &u;
    return nullptr;
  }
  bool IsUseCaseAvailable(LONG id) override { return Find(id) != nullptr && Find(id)->available; }
  int GetUseCaseKind(LONG id) override { return Find(id) != nullptr ? Find(id)->kind : 0; }
  std::vector<std::pair<OvString, OvString>> GetEntries(LONG id) override {
    return Find(id) != nullptr ? Find(id)->entries : std::vector<std::pair<OvString, OvString>>{};
  }
  bool HandOver(LONG id, const OvString& command, const CFileInfoArray& files) override {
    std::wstring line = std::to_wstring(id) + L":" + W(command);
    for (int i = 0; i < files.GetCount(); ++i) line += L" " + W(files.GetAt(i)->GetPath().ToString());
    handed.push_back(line);
    return accept;
  }
  std::vector<UseCase> useCases;
  std::vector<std::wstring> handed;
  bool accept = true;
};

// The program seams, in memory; with `real` the files and the conversion
// are the program's own.
class FakeHost : public IProvideMenuHost {
 public:
  bool MainWindowExists() override { return window; }
  bool IsWaveEditorInstalled() override { return editor; }
  bool IsBurningModuleInstalled() override { return burner; }
  COV_Menu* GetOnlineMenu() override { return online; }
  // A key that is not in `settings` reads as an empty string, so a test configures a value simply
  // by adding it.
  OvString GetInstallSetting(const wchar_t* key) override {
    auto found = settings.find(key);
    return found != settings.end() ? OvString(found->second.c_str()) : OvString();
  }
  // Music, pictures and videos stay made-up folders even with `real`, so a test using real files
  // has to set TargetSubfolder. Other folders, such as the temporary one, then come from the
  // program.
  OvPath GetSpecialFolder(int folder) override {
    switch (folder) {
      case OvPath::eMyMusic: return OvPath(L"C:\\Users\\u\\Music\\");
      case OvPath::eMyPictures: return OvPath(L"C:\\Users\\u\\Pictures\\");
      case OvPath::eMyVideo: return OvPath(L"C:\\Users\\u\\Videos\\");
      default: return real != nullptr ? real->GetSpecialFolder(folder) : OvPath(L"C:\\Temp\\");
    }
  }
  void OpenUrl(const OvString& url) override { opened.push_back(W(url)); }
  void PostCommand(UINT id) override { posted.push_back(id); }
  bool RunViewCommand(UINT id) override {
    viewCommands.push_back(id);
    return true;
  }
  // Hands out new records made from the selection. Preparing a file changes its path, and this way
  // the next command starts from the selected file again and not from the copy made for the
  // previous one.
  bool GetActiveSelection(CFileInfoArray& files, bool& libraryList) override {
    if (!filesView) return false;
    for (CFileInfo* f : selection) files.Add(new CFileInfo(f));
    libraryList = library;
    return true;
  }
  bool BurnFiles(CFileInfoArray& files, int source) override {
    burned.push_back({files.GetCount(), source});
    return true;
  }
  int ShowMessage(const OvString& text, UINT flags) override {
    messages.push_back({W(text), flags});
    return IDOK;
  }
  // Shares one list with CloseProgress, which adds -1, so a test can check the order of showing
  // and closing: {12243, -1}.
  void ShowProgress(UINT textId) override { progress.push_back(static_cast<int>(textId)); }
  void CloseProgress() override { progress.push_back(-1); }
  // Remembers the folder in memory, so FolderExists answers true from then on. The test that a
  // target folder is made once relies on this.
  bool CreateFolder(const OvPath& folder) override {
    created.push_back(W(folder.ToString()));
    if (real != nullptr) return real->CreateFolder(folder);
    folders.insert(W(folder.ToString()));
    return true;
  }
  bool FolderExists(const OvPath& folder) override {
    if (real != nullptr) return real->FolderExists(folder);
    return folders.count(W(folder.ToString())) != 0;
  }
  bool FileExists(const OvString& path) override {
    if (real != nullptr) return real->FileExists(path);
    return existing.count(W(path)) != 0;
  }
  // Drive E: plays the removable drive, whether or not `real` is set.
  bool IsOnRemovableOrCD(const CFileInfo& file) override { return file.GetPath().GetRoot() == OvString(L"E:\\"); }
  void StopPlayersUsingPath(const OvString& path) override { stopped.push_back(W(path)); }
  // Encoder type 1 produces a .wav, other types an .mp3, named after the source plus the temporary
  // suffix: s.ogg with type 19 gives C:\Temp\s_OvMEtemp.mp3. The encoder type is noted before the
  // outcome is known, so failed attempts are listed too.
  bool ConvertToTemporary(const CFileInfo& file, int encoderType, int position, int count,
                          CFileInfo& converted) override {
    encoders.push_back(encoderType);
    if (real != nullptr) return real->ConvertToTemporary(file, encoderType, position, count, converted);
    if (!convertible) return false;
    OvPath path(L"C:\\Temp\\");
    path.SetFileName(file.GetPath().GetFileName() + CProvideMenu::kTempNameSuffix);
    path.SetExt(encoderType == 1 ? L".wav" : L".mp3");
    converted.SetPath(path);
    converted.SetFileType(encoderType == 1 ? CFileInfo::eTypeWav : CFileInfo::eTypeMp3);
    return true;
  }
  // In memory nothing is copied and `existing` does not grow. The error is set to 5 even on
  // success; the message about a failed copy shows it as "Fehler 5".
  bool CopyFile(const OvString& from, const OvString& to, DWORD& error) override {
    fileCopies.push_back(W(from) + L" -> " + W(to));
    if (real != nullptr) return real->CopyFile(from, to, error);
    error = 5;
    return copyWorks;
  }
  bool WriteRegion(const CFileInfo& region, const OvString& to) override {
    regions.push_back(W(region.GetPath().ToString()) + L" -> " + W(to));
    return true;
  }
  // Notes the path first and then, with `real`, deletes the file itself. Tests can therefore check
  // both that the deletion was requested and that the file is gone.
  void DeleteFile(const OvString& path) override {
    deleted.push_back(W(path));
    if (real != nullptr) real->DeleteFile(path);
  }
  OvString ErrorText(DWORD error) override { return OvString((L"Fehler " + std::to_wstring(error)).c_str()); }

  // Not owned. When set, folder, file and conversion calls are passed on after being noted, while
  // WriteRegion, messages and progress stay in memory.
  IProvideMenuHost* real = nullptr;
  bool window = true, editor = false, burner = false, filesView = true, library = false;
  bool convertible = true, copyWorks = true;
  COV_Menu* online = nullptr;
  std::map<std::wstring, std::wstring> settings;
  std::vector<CFileInfo*> selection;
  std::set<std::wstring> folders, existing;
  std::vector<std::wstring> opened, stopped, created, fileCopies, deleted, regions;
  std::vector<UINT> posted, viewCommands;
  std::vector<std::pair<int, int>> burned;
  std::vector<std::pair<std::wstring, UINT>> messages;
  std::vector<int> progress, encoders;
};

// Callers take a reference with AddRef and pair it with one Release, as Select and TearDown do.
CFileInfo* File(const wchar_t* path, UINT type) {
  auto* record = new CFileInfo();
  record->SetPathText(path);
  record->SetFileType(type);
  return record;
}

class ProvideMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CProvideMenu::SetHost(&host_);
    CProvideMenu::SetHandOver(&handOver_);
  }
  void TearDown() override {
    // CProvideMenu holds host and service statically, so both pointers must be withdrawn before
    // the fixture members they point to are destroyed.
    CProvideMenu::SetHost(nullptr);
    CProvideMenu::SetHandOver(nullptr);
    for (CFileInfo* f : host_.selection) f->Release();
  }
  // A menu that has not been built gives an empty list. The window's online menu is passed along
  // so that its items show up in the dump.
  std::vector<std::wstring> Lines(CProvideMenu& menu) {
    std::vector<std::wstring> lines;
    if (menu.GetMenu() != nullptr) Dump(menu.GetMenu(), lines, L"", host_.online);
    return lines;
  }
  // Adds to the selection without clearing it. The reference taken here is released in TearDown.
  void Select(std::vector<CFileInfo*> files) {
    for (CFileInfo* f : files) {
      f->AddRef();
      host_.selection.push_back(f);
    }
  }
  COVGUIUtils utils_;
  FakeHost host_;
  FakeHandOver handOver_;
};

// ---- building ------------------------------------------------------------------------------

TEST_F(ProvideMenuTest, WithoutUseCasesAndFallbackOnlyTheProgramEntriesAndOnlinePublishingStay) {
  host_.editor = true;
  host_.burner = true;
  CProvideMenu menu;
  ASSERT_TRUE(menu.Build());
  // Editor and burning module each get a section with one program entry. Online publishing is a
  // greyed plain item because the host has no online menu to hang under it.
  EXPECT_EQ(Lines(menu), (std::vector<std::wstring>{
                             L"Mit externem Editor bearbeiten >", L"  Titel im Mevrix bearbeiten... 32859",
                             L"Auf CD oder DVD sichern >", L"  Speed Kelmo (Brennmodul) 32792",
                             L"Online ver\u00f6ffentlichen 32918 [g]"}));
  EXPECT_TRUE(menu.GetResponses().empty());
}

TEST_F(ProvideMenuTest, NothingInstalledAndNoFallbackLeavesOnlyOnlinePublishing) {
  // Declared outside the inner block so that it is still there when the provider's menu is
  // destroyed; the count at the end would drop if that destruction took the items along.
  COV_Menu online(nullptr, 1);
  online.CreatePopupMenu();
  online.AppendItem(MF_STRING, 35060, L"Markierte senden...");
  host_.online = &online;
  {
    CProvideMenu menu;
    ASSERT_TRUE(menu.Build());
    EXPECT_EQ(Lines(menu), (std::vector<std::wstring>{L"Online ver\u00f6ffentlichen >", L"  Markierte senden... 35060"}));
  }
  // The window's online menu outlives the provider's.
  EXPECT_EQ(::GetMenuItemCount(online.GetSafeHmenu()), 1);
}

TEST_F(ProvideMenuTest, TheFallbackEntryOpensItsAddress) {
  // The fallback needs both settings, a name to show and an address to open. Choosing it, id
  // 32917, passes the address to the host.
  host_.settings = {{L"DummyName", L"Mehr Programme"}, {L"DummyURL", L"https://example.org/mehr"}};
  CProvideMenu menu;
  ASSERT_TRUE(menu.Build());
  EXPECT_EQ(Lines(menu), (std::vector<std::wstring>{L"Online ver\u00f6ffentlichen 32918 [g]", L"Mehr Programme 32917"}));
  menu.OnCommand(CProvideMenu::kIdFallback);
  EXPECT_EQ(host_.opened, (std::vector<std::wstring>{L"https://example.org/mehr"}));
  // A name without address is no entry.
  host_.settings.erase(L"DummyURL");
  CProvideMenu second;
  ASSERT_TRUE(second.Build());
  EXPECT_EQ(Lines(second), (std::vector<std::wstring>{L"Online ver\u00f6ffentlichen 32918 [g]"}));
}

TEST_F(ProvideMenuTest, UseCasesBecomeSectionsOfTheirEntries) {
  host_.editor = true;
  // Entry ids are given out from 32920 in the order of the use cases, not of the sections.
  // "Sammlung A" and "Sammlung B" take 32920 and 32921, the skipped use cases 2 and 77 take none,
  // so "Editor Z" gets 32922 although its section stands first in the menu.
  handOver_.useCases = {
      {1, 1, true, {{L"Sammlung A", L"appA"}, {L"Sammlung B", L"appB"}}},
      {2, 1, false, {{L"Nicht da", L"appX"}}},  // not available
      {77, 5, true, {{L"Unbekannt", L"appY"}}},  // not in the table
      {3, 1, true, {{L"Editor Z", L"appZ"}}},    // joins the wave editor's section
      {9, 3, true, {{L"Bildbearbeitung", L"appP"}}},
  };
  // The fallback is fully configured here but does not appear in the expected lines: use case
  // entries take its place.
  host_.settings = {{L"DummyName", L"Mehr"}, {L"DummyURL", L"https://example.org"}};
  CProvideMenu menu;
  ASSERT_TRUE(menu.Build());
  EXPECT_EQ(Lines(menu), (std::vector<std::wstring>{
                             L"Mit externem Editor bearbeiten >", L"  Titel im Mevrix bearbeiten... 32859",
                             L"  Editor Z 32922", L"Online ver\u00f6ffentlichen 32918 [g]",
                             L"Zur Musiksammlung hinzuf\u00fcgen >", L"  Sammlung A 32920", L"  Sammlung B 32921",
                             L"Foto oder Grafik bearbeiten >", L"  Bildbearbeitung 32923"}));
  // The responses map a menu id back to use case and command; OnCommand needs this to know what to
  // hand over.
  ASSERT_EQ(menu.GetResponses().size(), 4u);
  EXPECT_EQ(menu.GetResponses().at(32921).useCase, 1);
  EXPECT_EQ(W(menu.GetResponses().at(32921).command), L"appB");
  EXPECT_EQ(menu.GetResponses().at(32923).useCase, 9);
}

TEST_F(ProvideMenuTest, AtMostTwentyUseCaseEntries) {
  UseCase many{0, 1, true, {}};
  // Of these 25 entries the first 20 get ids 32920 to 32939. The limit holds across use cases, so
  // "Brennen" from the second one gets no id either.
  for (int i = 0; i < 25; ++i) many.entries.push_back({OvString(std::to_wstring(i).c_str()), OvString(L"c")});
  handOver_.useCases = {many, {4, 1, true, {{L"Brennen", L"b"}}}};
  CProvideMenu menu;
  ASSERT_TRUE(menu.Build());
  EXPECT_EQ(menu.GetResponses().size(), 20u);
  EXPECT_EQ(menu.GetResponses().rbegin()->first, 32939u);
  EXPECT_EQ(menu.GetResponses().count(32940), 0u);
}

TEST_F(ProvideMenuTest, NoMenuBeforeTheMainWindow) {
  host_.window = false;
  CProvideMenu menu;
  EXPECT_FALSE(menu.Build());
  COV_Menu* given = nullptr;
  std::vector<COV_Menu*>* subs = nullptr;
  bool deleteMenu = true, deleteSubs = true;
  // Without a main window the button gets no menu and `given` stays null. Once the window exists,
  // the same call builds the menu by itself, without a Build() from the caller.
  menu.GetMenu(nullptr, 6825, given, subs, deleteMenu, deleteSubs);
  EXPECT_EQ(given, nullptr);
  host_.window = true;
  menu.GetMenu(nullptr, 6825, given, subs, deleteMenu, deleteSubs);
  EXPECT_EQ(given, menu.GetMenu());
  // False tells the button not to delete the menu, which stays with the provider.
  EXPECT_FALSE(deleteMenu);
  // Other buttons are not the provider's.
  COV_Menu* other = nullptr;
  menu.GetMenu(nullptr, 6426, other, subs, deleteMenu, deleteSubs);
  EXPECT_EQ(other, nullptr);
}

// ---- commands --------------------------------------------------------------------------------

TEST_F(ProvideMenuTest, CommandsGoWhereTheyBelong) {
  CProvideMenu menu;
  ASSERT_TRUE(menu.Build());
  Select({File(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3), File(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3)});
  // Three routes by id: the wave editor's command goes to the active view, the burning module
  // burns the selection, and an id the provider does not know is posted on. Button 6426 is turned
  // away before its id is looked at, so 35061 appears nowhere.
  menu.OnMenuCommand(nullptr, 6825, CProvideMenu::kIdWaveEditor);
  menu.OnMenuCommand(nullptr, 6825, 35060);  // an item of the online menu
  menu.OnMenuCommand(nullptr, 6825, CProvideMenu::kIdBurningModule);
  menu.OnMenuCommand(nullptr, 6426, 35061);  // another button's: not the provider's
  EXPECT_EQ(host_.viewCommands, (std::vector<UINT>{32859}));
  EXPECT_EQ(host_.posted, (std::vector<UINT>{35060}));
  // Two files with source 1, an ordinary file list. The same selection from the library list is
  // burned with source 6.
  EXPECT_EQ(host_.burned, (std::vector<std::pair<int, int>>{{2, 1}}));
  host_.library = true;
  menu.OnCommand(CProvideMenu::kIdBurningModule);
  EXPECT_EQ(host_.burned.back(), (std::pair<int, int>{2, 6}));
}

TEST_F(ProvideMenuTest, AVideoUseCaseRefusesASelectionWithAudio) {
  handOver_.useCases = {{7, 2, true, {{L"Videoportal", L"v"}}}};
  CProvideMenu menu;
  ASSERT_TRUE(menu.Build());
  Select({File(L"C:\\V\\a.avi", 6), File(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3)});
  // Makes sure that file type 6 counts as video. Otherwise the refusal below could come from the
  // first file and prove nothing about the audio file.
  ASSERT_EQ(host_.selection[0]->GetMediaClass(), CFileInfo::eMediaVideo);
  menu.OnCommand(32920);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].first, L"F\u00fcr diese Aufgabe m\u00fcssen Sie Videodateien markieren!");
  EXPECT_TRUE(handOver_.handed.empty());
  // The selection is checked as a whole before preparation begins, so a refused one shows no
  // progress and converts nothing.
  EXPECT_TRUE(host_.progress.empty());
}

TEST_F(ProvideMenuTest, AHandOverPreparesTheFilesAndReportsARefusal) {
  handOver_.useCases = {{0, 1, true, {{L"Hintergrund", L"bg"}}}};
  CProvideMenu menu;
  ASSERT_TRUE(menu.Build());
  Select({File(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3), File(L"C:\\M\\b.ogg", CFileInfo::eTypeOgg)});
  menu.OnCommand(32920);
  EXPECT_EQ(host_.progress, (std::vector<int>{12243, -1}));
  // The MP3 goes as it is; the Ogg file as the MP3 copy in the music folder.
  EXPECT_EQ(handOver_.handed,
            (std::vector<std::wstring>{L"0:bg C:\\M\\a.mp3 C:\\Users\\u\\Music\\b.mp3"}));
  // One entry for two files: the MP3 was not converted, and the Ogg file went through encoder type
  // 19.
  EXPECT_EQ(host_.encoders, (std::vector<int>{19}));
  EXPECT_TRUE(host_.messages.empty());
  // The second run prepares the files again, but the service now refuses them. The files
  // themselves are fine, so the one message is about the hand-over.
  handOver_.accept = false;
  menu.OnCommand(32920);
  ASSERT_EQ(host_.messages.size(), 1u);
  // The flags may hold buttons and other bits as well, so the icon bits are masked out before
  // comparing.
  EXPECT_EQ(host_.messages[0].second & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
}

// ---- preparing one file ----------------------------------------------------------------------

TEST_F(ProvideMenuTest, EachFileIsPreparedForItsUseCase) {
  struct Case {
    const char* what;
    int useCase, kind;
    const wchar_t* path;
    UINT type;
    bool region;
    bool ok;
    std::wstring handedPath;  // the path the file is handed over with
    std::vector<int> encoders;
    std::vector<std::wstring> operationCopies;  // regions written
  };
  // The use case decides which formats are taken as they are. The editor (3) wants WAV, so even an
  // MP3 is converted; use case 0 keeps MP3 and converts Ogg; the collection (1) keeps even FLAC.
  // Rows with ok false expect the path unchanged and no conversion.
  const std::vector<Case> cases = {
      {"ogg to the editor becomes WAV", 3, 1, L"C:\\M\\s.ogg", CFileInfo::eTypeOgg, false, true,
       L"C:\\Users\\u\\Music\\s.wav", {1}, {}},
      {"ogg to another use case becomes MP3", 0, 1, L"C:\\M\\s.ogg", CFileInfo::eTypeOgg, false, true,
       L"C:\\Users\\u\\Music\\s.mp3", {19}, {}},
      {"mp3 goes as it is", 0, 1, L"C:\\M\\s.mp3", CFileInfo::eTypeMp3, false, true, L"C:\\M\\s.mp3", {}, {}},
      {"wav goes to the editor as it is", 3, 1, L"C:\\M\\s.wav", CFileInfo::eTypeWav, false, true, L"C:\\M\\s.wav",
       {}, {}},
      {"mp3 goes to the editor as WAV", 3, 1, L"C:\\M\\s.mp3", CFileInfo::eTypeMp3, false, true,
       L"C:\\Users\\u\\Music\\s.wav", {1}, {}},
      {"a local file for the collection stays", 1, 1, L"C:\\M\\s.flac", CFileInfo::eTypeFlac, false, true,
       L"C:\\M\\s.flac", {}, {}},
      {"a file on a removable drive for the collection is accepted there", 1, 1, L"E:\\s.flac",
       CFileInfo::eTypeFlac, false, true, L"E:\\s.flac", {}, {}},
      {"a region for the collection becomes a file of its own", 1, 1, L"C:\\M\\live.mp3\\Zugabe", CFileInfo::eTypeMp3,
       true, true, L"C:\\Users\\u\\Music\\live.Zugabe.mp3", {},
       {L"C:\\M\\live.mp3\\Zugabe -> C:\\Users\\u\\Music\\live.Zugabe.mp3"}},
      {"a video goes from where it is", 8, 2, L"C:\\V\\a.avi", 6, false, true, L"C:\\V\\a.avi", {}, {}},
      {"a picture for the collection stays", 11, 3, L"C:\\P\\a.jpg", CFileInfo::eTypePicture, false, true,
       L"C:\\P\\a.jpg", {}, {}},
      {"a picture for a video use case is left out", 8, 2, L"C:\\P\\a.jpg", CFileInfo::eTypePicture, false, false,
       L"C:\\P\\a.jpg", {}, {}},
      {"a playlist is no media for a hand-over", 0, 5, L"C:\\M\\l.m3u", CFileInfo::eTypePlaylist, false, false,
       L"C:\\M\\l.m3u", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each row, so the notes of one row cannot show up in the next. The menu must
    // be built after SetHost, since Build asks the host whether the main window exists.
    FakeHost host;
    CProvideMenu::SetHost(&host);
    CProvideMenu menu;
    ASSERT_TRUE(menu.Build());
    CFileInfo* file = File(c.path, c.type);
    file->AddRef();
    if (c.region) {
      // Adds the region bit to the flags the record already has. The name becomes part of the file
      // name: region "Zugabe" of live.mp3 is written as live.Zugabe.mp3.
      file->SetKindFlags(static_cast<BYTE>(file->GetKindFlags() | CFileInfo::eKindRegion));
      file->SetName(L"Zugabe");
    }
    EXPECT_EQ(menu.PrepareFile(c.useCase, c.kind, *file, 0, 1), c.ok);
    // PrepareFile changes the record in place: afterwards it carries the path to hand over, or
    // still the old one when the file is left out.
    EXPECT_EQ(W(file->GetPath().ToString()), c.handedPath);
    EXPECT_EQ(host.encoders, c.encoders);
    EXPECT_EQ(host.regions, c.operationCopies);
    // Also holds for the region row: once written out, the record stands for a whole file and must
    // not be treated as a part of one.
    EXPECT_FALSE(file->IsRegion());
    // A converted file's temporary copy is always deleted.
    EXPECT_EQ(host.deleted.size(), c.encoders.size());
    for (const std::wstring& gone : host.deleted) EXPECT_NE(gone.find(L"_OvMEtemp"), std::wstring::npos);
    if (!c.encoders.empty()) {
      // The player is stopped for the source path, not for the copy, because the source is what
      // the conversion reads.
      EXPECT_EQ(host.stopped, (std::vector<std::wstring>{c.path}));
    }
    file->Release();
  }
  // The hosts of the loop are gone by now, so the static pointer goes back to the fixture's own.
  CProvideMenu::SetHost(&host_);
}

TEST_F(ProvideMenuTest, TheTargetFolderIsMadeOnceAndAnExistingFileIsNotReplaced) {
  host_.settings = {{L"TargetSubfolder", L"D:\\Medien"}};
  host_.existing = {L"D:\\Medien\\Meine Mediendateien\\a.mp3"};
  CProvideMenu menu;
  ASSERT_TRUE(menu.Build());
  // The second argument of PrepareFile selects the folder in the same way: kind 1 is media, 2
  // video, 3 pictures. Each has its own subfolder below the configured target.
  EXPECT_EQ(W(menu.GetTargetFolder(1).ToString()), L"D:\\Medien\\Meine Mediendateien\\");
  EXPECT_EQ(W(menu.GetTargetFolder(2).ToString()), L"D:\\Medien\\Meine Videodateien\\");
  EXPECT_EQ(W(menu.GetTargetFolder(3).ToString()), L"D:\\Medien\\Meine Bilddateien\\");
  CFileInfo a, b;
  a.SetPathText(L"C:\\M\\a.ogg");
  a.SetFileType(CFileInfo::eTypeOgg);
  b.SetPathText(L"C:\\N\\b.ogg");
  b.SetFileType(CFileInfo::eTypeOgg);
  EXPECT_TRUE(menu.PrepareFile(0, 1, a, 0, 2));
  EXPECT_TRUE(menu.PrepareFile(0, 1, b, 1, 2));
  // The first file finds no folder and creates it; the second finds it through FolderExists. Two
  // entries here would mean it was made again for each file.
  EXPECT_EQ(host_.created, (std::vector<std::wstring>{L"D:\\Medien\\Meine Mediendateien\\"}));
  // The user's own a.mp3 in the target folder stays; the copy takes a new name.
  EXPECT_EQ(W(a.GetPath().ToString()), L"D:\\Medien\\Meine Mediendateien\\a (2).mp3");
  EXPECT_EQ(W(b.GetPath().ToString()), L"D:\\Medien\\Meine Mediendateien\\b.mp3");
  // A relative setting is no target: the user's special folders are.
  host_.settings = {{L"TargetSubfolder", L"Medien"}};
  // "Medien" has no drive, so it is ignored and the files go straight into the special folders,
  // without a "Meine ..." subfolder.
  CProvideMenu other;
  ASSERT_TRUE(other.Build());
  EXPECT_EQ(W(other.GetTargetFolder(1).ToString()), L"C:\\Users\\u\\Music\\");
  EXPECT_EQ(W(other.GetTargetFolder(3).ToString()), L"C:\\Users\\u\\Pictures\\");
}

TEST_F(ProvideMenuTest, FailedConversionOrCopyLeavesTheFileOut) {
  CProvideMenu menu;
  ASSERT_TRUE(menu.Build());
  CFileInfo file;
  file.SetPathText(L"C:\\M\\s.ogg");
  file.SetFileType(CFileInfo::eTypeOgg);
  host_.convertible = false;
  // The conversion itself fails, so there is no temporary copy to delete; the single entry in
  // `deleted` further down comes from the second attempt.
  EXPECT_FALSE(menu.PrepareFile(0, 1, file, 0, 1));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].first,
            L"F\u00fcr die ausgew\u00e4hlte Bitrate ist kein Audio Codec auf Ihrem System installiert.");
  host_.convertible = true;
  host_.copyWorks = false;
  EXPECT_FALSE(menu.PrepareFile(0, 1, file, 0, 1));
  ASSERT_EQ(host_.messages.size(), 2u);
  // The message names the temporary file and the target without their folders, followed by the
  // host's text for the error code.
  EXPECT_EQ(host_.messages[1].first, L"s_OvMEtemp.mp3\n\t>>\ns.mp3\n\nFehler 5");
  EXPECT_EQ(host_.deleted, (std::vector<std::wstring>{L"C:\\Temp\\s_OvMEtemp.mp3"}));
  // After both failures the record still points at the source, so it can be prepared again.
  EXPECT_EQ(W(file.GetPath().ToString()), L"C:\\M\\s.ogg");
}

// A real Ogg Vorbis file (made by sox) converted by the program's own
// conversion to WAV for the editor: ffprobe judges the copy in the target
// folder, and the temporary file is gone.
TEST_F(ProvideMenuTest, AnOggFileForTheEditorBecomesARealWaveCopy) {
  for (const char* tool : {"sox", "ffprobe"})
    ASSERT_EQ(sonvera::testing::RunTool({"which", tool}).exitCode, 0) << tool << " is missing";
  const std::string dir = sonvera::testing::TestRoot() + "/providemenu";
  // A copy left by an earlier run would make the new one take another name, such as "Lied eins
  // (2).wav", and the expected path would not match.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/source");
  const std::string ogg = dir + "/source/Lied eins.ogg";
  // Generates 1.5 seconds of a 440 Hz tone in stereo; the duration check below compares with this
  // length. The space in the file name is carried through conversion and copy as well.
  ASSERT_EQ(sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", ogg, "synth", "1.5", "sine", "440"})
                .exitCode,
            0);
  // The fake stays in front and goes on noting calls while the program's own host does the file
  // work and the conversion.
  host_.real = &provide_menu::ProgramHost();
  // The setting must be an absolute path in the program's own form, so the host path is mapped
  // first; a relative one would be ignored as a target.
  host_.settings = {{L"TargetSubfolder", sonvera::win32::HostToMappedPath(dir + "/ziel").c_str()}};
  CProvideMenu menu;
  ASSERT_TRUE(menu.Build());
  CFileInfo file;
  file.SetPathText(sonvera::win32::HostToMappedPath(ogg).c_str());
  file.SetFileType(CFileInfo::eTypeOgg);
  ASSERT_TRUE(menu.PrepareFile(3, 1, file, 0, 1)) << (host_.messages.empty() ? "" : "message shown");
  std::string target;
  // Maps the path back to the host's form, which ffprobe needs to open the file.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(file.GetPath().ToString()),
                                            sonvera::win32::MapPurpose::Existing, target));
  EXPECT_EQ(target, dir + "/ziel/Meine Mediendateien/Lied eins.wav");
  auto probe = sonvera::testing::RunTool(
      {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "default=nw=1:nk=1", target});
  // Compares the nine characters of the codec name and so leaves out the line break ffprobe prints
  // after it.
  EXPECT_EQ(probe.out.substr(0, 9), "pcm_s16le");
  auto duration = sonvera::testing::RunTool(
      {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", target});
  EXPECT_NEAR(std::atof(duration.out.c_str()), 1.5, 0.05);
  ASSERT_EQ(host_.deleted.size(), 1u);
  EXPECT_NE(host_.deleted[0].find(L"Lied eins_OvMEtemp"), std::wstring::npos);
  // Asks the real host, because the note in `deleted` shows just that the deletion was requested.
  EXPECT_FALSE(host_.real->FileExists(host_.deleted[0].c_str()));
  // The source is untouched.
  EXPECT_TRUE(std::filesystem::exists(ogg));
}

}  // namespace
