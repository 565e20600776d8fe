/*
 * Gives a test a files list of the class it names, with fakes in place of the program around it.
 * ListFixture creates the parent and the list in SetUp; its FakeServices member has put itself in
 * as the lists' services before that and restores the former ones after TearDown. Calls the list
 * makes then end in the recording vectors, while plain fields such as storeResult, activeDeck and
 * playingPath decide what the fake answers. Records made by Record pass through Add into rows the
 * list holds, and items keeps their pointers in the order of adding.
 */
#pragma once
// What the file-list tests share: services that record what the lists
// store and tell, a parent window that records the commands sent to it, a
// list in a headless window with items of given records, and the per-user
// ini in the test root.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "views/lists/FilesListboxServices.h"
#include "views/tests/ContentViewTestSupport.h"

namespace fileslist_test {

inline std::string Folder() {
  // Made on the first call and kept; the trailing slash lets UserIni append a bare file name.
  static const std::string folder = [] {
    const std::string f = sonvera::testing::TestRoot() + "/fileslist/";
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}
inline std::string UserIni() { return Folder() + "Program.ini"; }
inline std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

class IniManager : public OvConfigurationManager {
 public:
  COVIniFile OpenUserProgramIni() override { return COVIniFile(Mapped(UserIni()).c_str()); }
};

class IniFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    // Made once and never deleted, so a pointer handed out stays valid until the process ends.
    static IniManager* manager = new IniManager;
    return manager;
  }
};

inline std::wstring PathOf(const CFileInfo& record) {
  // The text is copied into the wstring within this statement, before what ToString returned can
  // go away.
  return static_cast<const wchar_t*>(record.GetPath().ToString());
}

class FakeServices : public IFilesListboxServices {
 public:
  // Keeps the services set before and puts them back on destruction, so such objects have to be
  // destroyed in the reverse order of their creation.
  FakeServices() { m_before = SetFilesListboxServices(this); }
  ~FakeServices() override { SetFilesListboxServices(m_before); }

  void ActivatePlaylist(int id) override { activated.push_back(id); }
  void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD code) override {
    changes.push_back({oldPath, newPath, code});
  }
  void SendCommandToMainWindow(UINT id) override { mainWindowCommands.push_back(id); }
  // Drives count from 0 for A:, so 4 is E:.
  bool IsAudioCdDrive(int drive) override { return cdDrives.count(drive) != 0; }
  bool SubmitDiscInfo(const OvOSAL::OvString& drive, CFileInfoArray& files) override {
    submittedDrive = static_cast<const wchar_t*>(drive);
    for (int i = 0; i < files.GetCount(); ++i) submitted.push_back(PathOf(*files.GetAt(i)));
    return true;
  }
  bool StoreHiddenFolder(CFileInfo& folder, bool hidden) override {
    // Noted before the answer, so a store that fails counts as a call too.
    stores.push_back({L"folder", PathOf(folder), hidden});
    return storeResult;
  }
  bool StoreFile(CFileInfo& record) override {
    // This call passes no state, so the record's own flag is noted: the list has to set it before
    // it asks for the store.
    stores.push_back({L"file", PathOf(record), record.IsHidden()});
    return storeResult;
  }
  bool WriteRegionTags(CFileInfo& record) override {
    // For a region the noted state is the eKind80 bit, not IsHidden.
    stores.push_back({L"region", PathOf(record), (record.GetKindFlags() & CFileInfo::eKind80) != 0});
    return storeResult;
  }
  bool StoreLockState(CFileInfo& record, bool locked) override {
    stores.push_back({L"lock", PathOf(record), locked});
    return storeResult;
  }
  bool StoreFavourite(CFileInfo& record, bool favourite) override {
    stores.push_back({L"favourite", PathOf(record), favourite});
    // The one store that changes the record itself, and just when it succeeds.
    if (storeResult) record.SetFavourite(favourite);
    return storeResult;
  }
  OvOSAL::OvString GetCurrentUserName() override { return OvOSAL::OvString(user.c_str()); }
  int GetActiveDeck() override { return activeDeck; }
  int GetPlayerPlaylistId() override { return playerList; }
  bool IsDeckPlaying(int deck, const CFileInfo& file) override {
    return deck == activeDeck && PathOf(file) == playingPath;
  }
  bool IsNothingPlaying() override { return playingPath.empty(); }
  bool GetPlayingFile(CFileInfo& out) override {
    // An empty path means that nothing plays; out is then left as it was.
    if (playingPath.empty()) return false;
    out.SetPathText(playingPath.c_str());
    return true;
  }

  struct Change {
    std::wstring from, to;
    DWORD code;
    bool operator==(const Change& o) const { return from == o.from && to == o.to && code == o.code; }
  };
  struct Store {
    std::wstring what, path;
    bool state;
    bool operator==(const Store& o) const { return what == o.what && path == o.path && state == o.state; }
  };
  std::vector<int> activated;
  std::vector<Change> changes;
  std::vector<UINT> mainWindowCommands;
  std::vector<Store> stores;
  std::set<int> cdDrives;
  std::wstring submittedDrive;
  std::vector<std::wstring> submitted;
  bool storeResult = true;
  std::wstring user = L"anna";
  int activeDeck = 0;
  int playerList = -1;
  std::wstring playingPath;

 private:
  IFilesListboxServices* m_before;
};

inline std::ostream& operator<<(std::ostream& os, const FakeServices::Store& s) {
  // Narrows each character by itself, which is readable for ASCII paths and serves gtest's failure
  // output.
  return os << std::string(s.what.begin(), s.what.end()) << ":" << std::string(s.path.begin(), s.path.end()) << "="
            << s.state;
}
inline std::ostream& operator<<(std::ostream& os, const FakeServices::Change& c) {
  return os << std::string(c.from.begin(), c.from.end()) << "->" << std::string(c.to.begin(), c.to.end()) << "/"
            << c.code;
}

class CommandParent : public CWnd {
 public:
  std::vector<UINT> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) {
      // The low word of wParam is the command id; the 0 says handled, and the base class does not
      // see the message.
      commands.push_back(LOWORD(wParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A record with one reference for the caller.
inline CFileInfo* Record(const std::wstring& path, UINT type = CFileInfo::eTypeMp3) {
  auto* r = new CFileInfo;
  r->AddRef();
  r->SetFileType(type);
  r->SetPathText(path.c_str());
  return r;
}

inline std::wstring Song(int i) { return L"C:\\Musik\\Titel" + std::to_wstring(i) + L".mp3"; }

// A list of type L in a headless parent window.
template <class L>
class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    // The test has no skin image lists: the rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
    list = new L();
    // The fixture's own reference, taken before Create; TearDown gives it back while the parent
    // window still exists.
    list->AddRef();
    ASSERT_EQ(list->Create(&parent, listId, 0, 0, 300, 200), 0);
  }
  void TearDown() override {
    if (list != nullptr) list->Release();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  CMVFileItem* Add(CFileInfo* record) {
    auto* item = new CMVFileItem(record);
    // The item keeps its own reference, so the one from Record is given back here.
    record->Release();
    EXPECT_TRUE(list->AddItem(item));
    items.push_back(item);
    return item;
  }
  void AddSongs(int n) {
    for (int i = 0; i < n; ++i) Add(Record(Song(i)));
  }
  void Select(std::initializer_list<int> indexes) {
    list->CJorvoBaseListbox::SelectAll(false);
    // Indexes are positions in items, the order of adding, and have to be below its size.
    for (int i : indexes) list->CJorvoBaseListbox::SelectItem(items[static_cast<size_t>(i)], true, true);
  }
  void SelectFirst(int n) {
    list->CJorvoBaseListbox::SelectAll(false);
    for (int i = 0; i < n; ++i) list->CJorvoBaseListbox::SelectItem(items[static_cast<size_t>(i)], true, true);
  }
  CFileInfo* RecordOf(int i) { return items[static_cast<size_t>(i)]->CMVJorvoItem::GetFileInfo(); }

  contentview_test::FakeHost host;
  FakeServices services;
  CommandParent parent;
  // Read in SetUp, so a test that needs another id has to set it and run SetUp again.
  int listId = 2972;
  L* list = nullptr;
  std::vector<CMVFileItem*> items;  // the list holds them
};

}  // namespace fileslist_test
