/*
 * Stands in for the surroundings of the content views: a FakeHost installs itself as their host,
 * answers their questions from public fields and logs what they hand over. A test builds the host
 * first, then a FakeFilesView, fills its selection with the record builders, runs a command or
 * builds a menu, and reads the logs. Navigation menus made by the host count themselves in
 * navigationAlive, so the host must outlive each view that still holds one. Including the header
 * also sets the headless variable, unless the environment already has a value for it.
 */
#pragma once
// What the content-view tests share: a host that records what the views
// ask and hand over, a file view over a list of records, and the records
// of every kind the command states depend on.

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "media/FileInfoArray.h"
#include "skin/controls/Menu.h"
#include "views/ContentViewFiles.h"
#include "views/ContentViewHost.h"

namespace contentview_test {

// The tests' windows and menus live in the headless backend (also under a
// display), where keys can be injected.
inline const int kForceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

// The arguments of one ConfirmManyFiles call; the comparison lets a test match the whole log at
// once.
struct Question {
  int count, silent, always;
  UINT text;
  bool operator==(const Question& o) const {
    return count == o.count && silent == o.silent && always == o.always && text == o.text;
  }
};

// Holds the paths as copied text, so a logged call stays readable after the records and their
// array are gone.
struct HandOverCall {
  EContentViewHandOver what;
  std::vector<std::wstring> paths;
  std::wstring target;
  bool move, ask;
};

// A navigation menu with fixed items.
class FakeNavigationMenu : public IContentViewNavigationMenu {
 public:
  // The count starts at 0, so whoever creates the menu must call AddRef before handing it on.
  // alive may be null; otherwise it must outlive the menu, whose destructor counts it down.
  FakeNavigationMenu(UINT firstId, std::vector<std::pair<std::wstring, std::wstring>> items, int* alive)
      : m_firstId(firstId), m_items(std::move(items)), m_alive(alive) {
    if (m_alive) ++*m_alive;
  }
  LONG AddRef() override { return ++m_refs; }
  // The new count is kept in a local because m_refs can no longer be read after delete this.
  LONG Release() override {
    const LONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  COV_Menu* GetMenu() override { return &m_menu; }
  // Clears before filling, so a second refresh leaves no duplicates. Ids run on from m_firstId:
  // three items from 3730 get 3730, 3731 and 3732.
  void Refresh() override {
    ++refreshes;
    m_menu.RemoveAllItems();
    for (size_t i = 0; i < m_items.size(); ++i)
      m_menu.AppendItem(MF_STRING, m_firstId + static_cast<UINT>(i), m_items[i].first.c_str());
  }
  // Reverses the numbering of Refresh. With m_firstId 3730 and one item, 3730 gives index 0, while
  // 3729 and 3731 give an empty string. The lower bound is needed because the unsigned subtraction
  // would wrap.
  OvOSAL::OvString GetTarget(UINT id) override {
    if (id < m_firstId || id >= m_firstId + m_items.size()) return OvOSAL::OvString();
    return OvOSAL::OvString(m_items[id - m_firstId].second.c_str());
  }
  int refreshes = 0;

 private:
  // Private, so the menu can only be ended through Release and cannot be put on the stack.
  ~FakeNavigationMenu() override {
    if (m_alive) --*m_alive;
  }
  UINT m_firstId;
  std::vector<std::pair<std::wstring, std::wstring>> m_items;
  int* m_alive;
  LONG m_refs = 0;
  COV_Menu m_menu;
};

class FakeHost : public IContentViewHost {
 public:
  // Keeps what SetContentViewHost returns and sets it again on destruction, so nested hosts must
  // go in reverse order of their creation.
  FakeHost() { m_before = SetContentViewHost(this); }
  ~FakeHost() override { SetContentViewHost(m_before); }

  bool HasOptionFlag8() override { return optionFlag8; }
  bool ClipboardHasBitmap() override { return clipboardBitmap; }
  bool IsMailAvailable() override { return mail; }
  bool IsExternalEditorAvailable() override { return editor; }
  bool IsSimilarityAnalysisRunning() override { return analysing; }
  bool IsShowingHiddenFiles() override { return showingHidden; }
  bool HasWindowsLibraries() override { return libraries; }
  bool IsShiftDown() override { return shift; }
  // Only the key in emptyResources counts, not its value. Returning before the base call leaves
  // the menu without the items of that resource.
  void ApplyMenuSkin(COV_Menu* menu, int resourceId) override {
    if (emptyResources.count(resourceId) != 0) return;
    IContentViewHost::ApplyMenuSkin(menu, resourceId);
  }
  void AppendShortcutTexts(CKeyboardHandlerBase* handler, COV_Menu* menu) override {
    shortcutCalls.emplace_back(handler, menu);
  }
  bool ConfirmManyFiles(int count, int silent, int always, UINT text) override {
    questions.push_back({count, silent, always, text});
    return answer;
  }
  // The low four bits of the flags hold the button set, so MB_YESNO | MB_ICONQUESTION (0x24) still
  // compares as MB_YESNO (4). Other button sets get IDOK.
  int ShowMessage(UINT textId, UINT flags) override {
    messages.emplace_back(textId, flags);
    if ((flags & 0xF) == MB_YESNO) return yesNoAnswer;
    return IDOK;
  }
  bool HandOver(EContentViewHandOver what, CFileInfoArray& files, const OvOSAL::OvString& target, bool move,
                bool ask) override {
    HandOverCall call{what, {}, std::wstring(static_cast<const wchar_t*>(target)), move, ask};
    for (int i = 0; i < files.GetCount(); ++i)
      call.paths.emplace_back(static_cast<const wchar_t*>(files.GetAt(i)->GetPath().ToString()));
    handOvers.push_back(call);
    return true;
  }
  bool RenameFiles(const std::vector<std::pair<OvOSAL::OvString, OvOSAL::OvString>>& list) override {
    for (const auto& [from, to] : list)
      renames.emplace_back(static_cast<const wchar_t*>(from), static_cast<const wchar_t*>(to));
    return true;
  }
  bool AskNewFileName(const OvOSAL::OvString& proposal, const OvOSAL::OvString& prompt, OvOSAL::OvString& name,
                      int& mode) override {
    askedProposal = static_cast<const wchar_t*>(proposal);
    askedPrompt = static_cast<const wchar_t*>(prompt);
    name = typedName.c_str();
    mode = nameMode;
    return true;
  }
  // An empty copyDestination plays a cancelled dialog: both outputs are written, but the answer is
  // false.
  bool AskCopyDestination(OvOSAL::OvString& destination, bool& move) override {
    destination = copyDestination.c_str();
    move = copyMove;
    return !copyDestination.empty();
  }
  bool CheckWriteAccess(const wchar_t*, bool) override { return true; }
  bool IsReachable(CFileInfo& file) override {
    return unreachable.count(static_cast<const wchar_t*>(file.GetPath().ToString())) == 0;
  }
  bool CanLookUpCover(CFileInfo& file) override {
    return noCoverLookup.count(static_cast<const wchar_t*>(file.GetPath().ToString())) == 0;
  }
  // Answers are used up from the front: with {IDCANCEL} the first call gets IDCANCEL and the
  // second, finding the list empty, IDOK.
  int RunCoverDialog(CFileInfo& file, bool several) override {
    coverDialogs.emplace_back(static_cast<const wchar_t*>(file.GetPath().ToString()), several);
    if (coverResults.empty()) return IDOK;
    const int result = coverResults.front();
    coverResults.erase(coverResults.begin());
    return result;
  }
  OvOSAL::OvString GetLastLoadedPlaylist() override { return OvOSAL::OvString(lastPlaylist.c_str()); }
  // A kind without an entry in navigation gives null and is not counted. Otherwise AddRef raises
  // the count from 0 to 1, and that reference belongs to the caller. navigationMade only grows,
  // while navigationAlive falls again when a menu is deleted.
  IContentViewNavigationMenu* CreateNavigationMenu(EContentViewNavigationMenu kind) override {
    auto it = navigation.find(kind);
    if (it == navigation.end()) return nullptr;
    ++navigationMade;
    auto* menu = new FakeNavigationMenu(it->second.first, it->second.second, &navigationAlive);
    menu->AddRef();
    return menu;
  }
  bool ExploreFolder(const OvOSAL::OvString& folder) override {
    explored = static_cast<const wchar_t*>(folder);
    return true;
  }

  bool optionFlag8 = true, clipboardBitmap = false, mail = true, editor = true, analysing = false;
  bool showingHidden = false, libraries = false, shift = false, answer = true;
  std::map<int, int> emptyResources;  // resource ids whose menus load empty
  std::vector<std::pair<CKeyboardHandlerBase*, COV_Menu*>> shortcutCalls;
  std::vector<Question> questions;
  std::vector<std::pair<UINT, UINT>> messages;
  std::vector<HandOverCall> handOvers;
  std::vector<std::pair<std::wstring, std::wstring>> renames;
  std::wstring askedProposal, askedPrompt, typedName = L"Neu", copyDestination, lastPlaylist, explored;
  int nameMode = 1;
  int yesNoAnswer = IDYES;
  std::set<std::wstring> unreachable, noCoverLookup;
  std::vector<std::pair<std::wstring, bool>> coverDialogs;
  std::vector<int> coverResults;
  bool copyMove = false;
  // Per kind the first command id and the items, each as its menu text and its target.
  std::map<EContentViewNavigationMenu, std::pair<UINT, std::vector<std::pair<std::wstring, std::wstring>>>>
      navigation;
  int navigationMade = 0, navigationAlive = 0;

 private:
  IContentViewHost* m_before;
};

// A file view whose selection is the records it was given.
class FakeFilesView : public CContentViewFiles {
 public:
  ~FakeFilesView() override { Clear(); }
  // Takes over one reference per record. The old selection is released first, so a record selected
  // again needs a new reference of its own.
  void Select(std::vector<CFileInfo*> records) {
    Clear();
    m_records = std::move(records);
  }
  void Clear() {
    for (CFileInfo* r : m_records) r->Release();
    m_records.clear();
  }
  // Reports 1 even for an empty selection, so a caller has to look at the array to see whether
  // there are files.
  int CollectSelectedFiles(CFileInfoArray& files, void*, int flags, int, int) override {
    lastCollectFlags = flags;
    for (CFileInfo* r : m_records) files.Add(r);
    return 1;
  }
  // The open flag is sampled before the branch, so it is valid for real tracking too. Otherwise
  // onTrack sees the finished menu while the call is still running, and trackAnswer plays the
  // chosen id, with 0 for a dismissed menu.
  UINT TrackContextMenu(COV_Menu* menu, int x, int y, CWnd* owner) override {
    openDuringTrack = IsContextMenuOpen();
    if (realTracking) return CContentViewFiles::TrackContextMenu(menu, x, y, owner);
    trackedMenu = menu;
    if (onTrack) onTrack(menu);
    return trackAnswer;
  }
  bool realTracking = false;
  int lastCollectFlags = -1;
  bool openDuringTrack = false;
  COV_Menu* trackedMenu = nullptr;
  UINT trackAnswer = 0;
  std::function<void(COV_Menu*)> onTrack;

 private:
  std::vector<CFileInfo*> m_records;
};

// ---- records (each with one reference for the caller) ----
inline CFileInfo* Record(UINT type, const wchar_t* path) {
  auto* r = new CFileInfo;
  // The reference that FakeFilesView::Clear gives back later.
  r->AddRef();
  r->SetFileType(type);
  r->SetPathText(path);
  return r;
}
inline CFileInfo* Mp3(const wchar_t* path = L"C:\\Musik\\Lied.mp3") { return Record(CFileInfo::eTypeMp3, path); }
inline CFileInfo* Folder(const wchar_t* path = L"C:\\Musik\\Alben\\") { return Record(CFileInfo::eTypeFolder, path); }
// A folder record that stands out by its name. Selected alone it is expected to leave most
// commands at the default, much like no selection, but entry 36 is then removed instead of
// enabled.
inline CFileInfo* Parent() {
  CFileInfo* r = Record(CFileInfo::eTypeFolder, L"C:\\Musik\\");
  r->SetName(L"[..]");
  return r;
}
inline CFileInfo* Picture() { return Record(CFileInfo::eTypePicture, L"C:\\Bilder\\Foto.jpg"); }
inline CFileInfo* Video() { return Record(5, L"C:\\Filme\\Film.avi"); }
inline CFileInfo* CDTrack() { return Record(CFileInfo::eTypeCDTrack, L"D:\\Track01.cda"); }
inline CFileInfo* Stream() { return Record(CFileInfo::eTypeWebStream, L"http://radio.example/stream"); }
inline CFileInfo* PlaylistFile() { return Record(CFileInfo::eTypePlaylist, L"C:\\Musik\\Liste.m3u"); }
// Returns the same record without a further reference, so it can wrap another builder, as in
// Hidden(Mp3()).
inline CFileInfo* Hidden(CFileInfo* r) {
  r->SetHidden(true);
  return r;
}

}  // namespace contentview_test
