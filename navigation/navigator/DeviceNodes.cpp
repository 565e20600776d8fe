/*
 * Builds the device section of the navigator tree, with the burn list, the optical drives and the
 * portable players, and keeps it in step with what the drive and device managers report. Populate
 * creates the first nodes and joins the managers and the console state as a listener. Their events
 * pass through RunOnGuiThread, after which the handlers compare the reported devices with the
 * existing nodes. Context menus run from ShowMenu through DispatchCommand to the handlers of the
 * node. The section keeps plain pointers to the current node and the players' group, so nodes have
 * to be deleted through DeleteNode or DeleteChildrenOf, which clear them.
 */
#include "navigation/navigator/DeviceNodes.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <vector>

#include <log4cplus/loggingmacros.h>

#include "appgui/ChoiceDialogs.h"
#include "appgui/ClipboardManager.h"
#include "appgui/InformationDlg.h"
#include "appgui/JorvoMenu.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/Menu.h"
#include "foundation/OvLog4CPlus.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/detail/DeviceTip.h"
#include "media/GuiThreadCalls.h"
#include "navigation/navigator/DriveNodes.h"
#include "navigation/navigator/NavigatorTree.h"
#include "platform/shell/FileInfo.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/StringTable.h"

namespace {

constexpr UINT kDevicesTextId = 64684;
constexpr UINT kPortablesTextId = 64710;
constexpr UINT kNewFolderTextId = 1099;
constexpr UINT kNewPlayerTextId = 64951;
// The new-player tip: the program's tooltip style without links, shown
// for this long.
constexpr const wchar_t* kTipStyle = L"</TT_STYLE INI=\"NSK\">";
constexpr UINT kAnnouncementTime = 3000;

const sonvera::win32::StringResource kStrings[] = {
    {kDevicesTextId, L"Geräte"},
    {kPortablesTextId, L"Portable Geräte"},
    {kNewFolderTextId, L"Neuer Ordner"},
    {kNewPlayerTextId, L"Portables Ger\u00e4t jetzt verf\u00fcgbar"},
    {10262, L"Brenner"},
    {64871, L"Bitte wählen Sie die Ordner oder Dateien aus, die Sie importieren möchten, und klicken Sie dann auf "
            L"\"CD Importieren\"."},
};

// Runs its work once per process, so Loaded and ShowMenu can call it each time without cost.
void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

log4cplus::Logger DeviceLogger() { return ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.NavigatorDevices"); }

// exchange returns the old value, so exactly one caller logs, even when two threads arrive
// together. Each message has its own flag.
void LogOnce(std::atomic<bool>& said, const char* text) {
  if (!said.exchange(true)) LOG4CPLUS_INFO(DeviceLogger(), text);
}
std::atomic<bool> g_saidNoDrives{false};
std::atomic<bool> g_saidNoPortables{false};
std::atomic<bool> g_saidNoGuiCalls{false};

// Neither manager is owned here. Set them before Populate, which copies the pointers into the
// section and registers it as their listener.
std::atomic<IDeviceDriveManager*> g_driveManager{nullptr};
std::atomic<IPortableDeviceManager*> g_portableManager{nullptr};

CString Loaded(UINT id) {
  RegisterStrings();
  CString text;
  text.LoadString(id);
  return text;
}

// The limit of three characters keeps the backslash of a drive root: "D:\Musik\" becomes
// "D:\Musik", but "D:\" stays, because "D:" alone means the current folder of that drive.
CString StripTrailingSeparator(const CString& path) {
  CString out = path;
  while (out.GetLength() > 3 && (out[out.GetLength() - 1] == L'\\' || out[out.GetLength() - 1] == L'/'))
    out = out.Left(out.GetLength() - 1);
  return out;
}

// Case and trailing separators don't count, so "D:\Musik\" equals "d:\musik". Null matches
// nothing, not even an empty path.
bool SamePath(const CString& a, const wchar_t* b) {
  return b != nullptr && StripTrailingSeparator(a).CompareNoCase(StripTrailingSeparator(CString(b))) == 0;
}

// Whether `path` lies below `folder` (case ignored).
bool IsBelow(const wchar_t* path, const CString& folder) {
  if (path == nullptr) return false;
  CString base = StripTrailingSeparator(folder);
  // The separator at the end keeps "D:\Musik2" from counting as below "D:\Musik". An empty folder
  // becomes "\", so "\Musik" lies below it.
  if (base.IsEmpty() || base[base.GetLength() - 1] != L'\\') base += L'\\';
  const CString p = path;
  // The path must be longer than the base, so a folder is not below itself.
  return p.GetLength() > base.GetLength() && p.Left(base.GetLength()).CompareNoCase(base) == 0;
}

// The last folder name of a path ("" for a drive root).
CString LastFolderName(const wchar_t* path) {
  CString p = StripTrailingSeparator(CString(path != nullptr ? path : L""));
  // Length alone would also drop a short device path such as "\A"; the drive letter test limits
  // this to roots. "E:\Alben\Live\" gives "Live", and a name without a separator comes back whole.
  if (p.GetLength() <= 3 && DriveNumberOfPath(p) >= 0) return CString();
  int cut = -1;
  for (int i = 0; i < p.GetLength(); ++i)
    if (p[i] == L'\\' || p[i] == L'/') cut = i;
  return cut >= 0 ? p.Mid(cut + 1) : p;
}

// An empty folder gives the bare name, and a root does not get a second separator: "E:\" and "Neu"
// make "E:\Neu".
CString JoinPath(const CString& folder, const wchar_t* name) {
  CString out = folder;
  if (!out.IsEmpty() && out[out.GetLength() - 1] != L'\\') out += L'\\';
  return out + name;
}

}  // namespace

// ---- seams ----

void SetDeviceDriveManager(IDeviceDriveManager* manager) { g_driveManager.store(manager); }
IDeviceDriveManager* GetDeviceDriveManager() { return g_driveManager.load(); }
void SetPortableDeviceManager(IPortableDeviceManager* manager) { g_portableManager.store(manager); }
IPortableDeviceManager* GetPortableDeviceManager() { return g_portableManager.load(); }

// The id is put in lower case first, so its spelling doesn't matter. OnDevicesChangedGui replaces
// the node of such a device instead of updating it.
bool IPortableDevice::IsIPod() {
  CString id = GetDeviceId();
  id.MakeLower();
  return id.Find(L"ipod") >= 0;
}

// ---- names ----

CString CleanDeviceFolderName(const wchar_t* name) {
  // Separators are dropped, not replaced: "AC/DC" becomes "ACDC". The test for "." and ".." comes
  // after that, so "../" is caught as well. An empty result tells the caller to refuse the name.
  CString out;
  if (name == nullptr) return out;
  for (const wchar_t* p = name; *p != 0; ++p)
    if (*p != L'\\' && *p != L'/') out += *p;
  if (out == L"." || out == L"..") out.Empty();
  return out;
}

CString PortableDisplayName(const wchar_t* name) {
  CString text = name != nullptr ? name : L"";
  const int colon = text.Find(L':');
  if (colon < 0) return text;
  // The marker may stand anywhere in the text but must be in capitals; without it a name
  // containing a colon stays whole.
  if (text.Find(L"WPD") < 0 && text.Find(L"WMD") < 0 && text.Find(L"POD") < 0) return text;
  // The colon and the one character after it go with the prefix.
  const int from = colon + 2;
  // For "WPD:\Walkman" the colon is at 3, so the name starts at 5 and gives "Walkman". "WPD:\" has
  // nothing left and gives an empty text.
  return from >= text.GetLength() ? CString() : text.Mid(from);
}

int DriveNumberOfPath(const wchar_t* path) {
  // The first character is tested before the second is read, so an empty string is not read past
  // its end. "A:" gives 0 and "d:\x" gives 3; device paths and network paths give -1.
  if (path == nullptr || path[0] == 0 || path[1] != L':') return -1;
  const wchar_t c = path[0];
  if (c >= L'a' && c <= L'z') return c - L'a';
  if (c >= L'A' && c <= L'Z') return c - L'A';
  return -1;
}

// ---- menu part ----

namespace {

namespace res = sonvera::win32::res;

// Supplies the context menus by the ids that the node constructors pass on: 1634 is the section's
// own, 1637 the one of the players' group.
void EnsureDeviceMenus() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct Menu {
      UINT id;
      const wchar_t* popup;
      std::vector<res::MenuItem> items;
    };
    const Menu menus[] = {
        {1634, L"Gerät", {res::Item(L"Aktualisieren", eCmdRefresh)}},
        {1635,
         L"CD",
         {res::Item(L"Musik importieren...", eCmdImport), res::Item(L"Auswerfen", eCmdEject),
          res::Item(L"Aktualisieren", eCmdRefresh), res::Item(L"Im Datei&manager zeigen", eCmdExplore)}},
        {1636,
         L"CDR",
         {res::Item(L"Audio-CD brennen...", eCmdBurnAudioCd), res::Item(L"Einfügen", eCmdPaste),
          res::Item(L"Brennliste leeren", eCmdClearBurnList)}},
        {1637,
         L"Portables",
         {res::Item(L"Aktualisieren", eCmdRefresh), res::Item(L"Gerät hinzufügen...", eCmdAddDevice),
          res::Item(L"Ausgeblendete Geräte anzeigen", eCmdShowHiddenDevices)}},
        {1638,
         L"Portable",
         {res::Item(L"Neuer Ordner...", eCmdNewFolder), res::Item(L"Ausblenden", eCmdHide),
          res::Item(L"Einfügen", eCmdPaste), res::Separator(), res::Item(L"Analyse auf Gerät starten", 32765),
          res::Item(L"Analyse auf Gerät anhalten", 32766), res::Separator(),
          res::Item(L"Einstellungen...", eCmdSettings), res::Item(L"Gerät sicher entfernen", eCmdSafelyRemove)}},
        {1639,
         L"Folder",
         {res::Item(L"Importieren", eCmdImport), res::Item(L"Neuer Ordner...", eCmdNewFolder),
          res::Item(L"Ausschneiden", eCmdCut), res::Item(L"Kopieren", eCmdCopy), res::Item(L"Einfügen", eCmdPaste),
          res::Item(L"Umbenennen...", eCmdRename), res::Item(L"Löschen", eCmdDelete),
          res::Item(L"Im Datei&manager zeigen", eCmdExplore)}},
    };
    for (const Menu& menu : menus) {
      // A menu that the program's resources already contain is kept, and the built-in one is not
      // registered.
      if (::FindResourceW(nullptr, MAKEINTRESOURCEW(menu.id), RT_MENU) != nullptr) continue;
      sonvera::win32::RegisterResource(nullptr, RT_MENU, MAKEINTRESOURCEW(menu.id), 0,
                                       res::BuildMenuTemplate({res::Popup(menu.popup, menu.items)}));
    }
  });
}

}  // namespace

// Returns a reference to the stored function, so it can be replaced to choose a command without
// opening a menu.
CNavigatorTreeDeviceNodeKontextMenu::MenuTracker& CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() {
  static MenuTracker tracker = [](COV_Menu* popup, CWnd* parent, POINT point) -> UINT {
    if (popup == nullptr || parent == nullptr) return 0;
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND to the
    // owner. A cancelled menu returns 0, which ShowMenu takes as no command.
    const UINT flags = TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD;
    // The skinned menu's items are measured and drawn by their owner's
    // window: the tree passes neither on, its top-level window does.
    CWnd* owner = parent->GetTopLevelParent() != nullptr ? parent->GetTopLevelParent() : parent;
    // Called on the derived type so that its own TrackPopupMenu is used, whether or not the base
    // declares it virtual.
    if (auto* skinned = dynamic_cast<COVJorvoMenu*>(popup))
      return static_cast<UINT>(skinned->TrackPopupMenu(flags, point.x, point.y, owner));
    return static_cast<UINT>(popup->TrackPopupMenu(flags, point.x, point.y, owner));
  };
  return tracker;
}

void CNavigatorTreeDeviceNodeKontextMenu::ShowMenu(CWnd* parent, POINT point) {
  EnsureDeviceMenus();
  RegisterStrings();
  COVJorvoMenu menu(0, nullptr);
  ApplySkinToMenu(&menu, static_cast<int>(m_menuId), L"MAINMENU");
  // The skinned menu holds the resource's popup itself.
  COV_Menu* popup = &menu;
  // Without a menu handle or items nothing opens and no command runs.
  if (popup->GetSafeHmenu() == nullptr || ::GetMenuItemCount(popup->GetSafeHmenu()) <= 0) return;
  PrepareMenu(popup);
  const UINT command = TrackMenu() ? TrackMenu()(popup, parent, point) : 0;
  // The dispatch comes last because a handler can change the tree; nothing after it here uses a
  // member of this object.
  if (command != 0) DispatchCommand(command);
}

void CNavigatorTreeDeviceNodeKontextMenu::PrepareMenu(COV_Menu* menu) {
  // On a menu without a paste entry, EnableMenuItem finds nothing and changes nothing.
  if (menu != nullptr && !CanPaste(2971)) menu->EnableMenuItem(eCmdPaste, MF_BYCOMMAND | MF_GRAYED);
}

// The result says whether the id is known, not whether the action succeeded; the handlers return
// nothing.
bool CNavigatorTreeDeviceNodeKontextMenu::DispatchCommand(UINT command) {
  switch (command) {
    case eCmdImport: OnImport(); return true;
    case eCmdEject: OnEject(); return true;
    case eCmdRefresh: OnRefresh(); return true;
    case eCmdExplore: OnExplore(); return true;
    case eCmdBurnAudioCd: OnBurnAudioCd(); return true;
    case eCmdCut: OnCut(); return true;
    case eCmdCopy: OnCopy(); return true;
    case eCmdPaste: OnPaste(); return true;
    case eCmdRename: OnRename(); return true;
    case eCmdDelete: OnDelete(); return true;
    case eCmdClearBurnList: OnClearBurnList(); return true;
    case eCmdNewFolder: OnNewFolder(); return true;
    case eCmdSettings: OnSettings(); return true;
    case eCmdHide: OnHide(); return true;
    case eCmdAddDevice: OnAddDevice(); return true;
    case eCmdShowHiddenDevices: OnShowHiddenDevices(); return true;
    case eCmdSafelyRemove: OnSafelyRemove(); return true;
    default: return false;  // 32765 and 32766 have no handler either
  }
}

// The name goes in as the suggestion and comes out as the user's text. On cancel the result is
// false and the name is unchanged.
CNavigatorTreeDeviceNodeKontextMenu::FolderNameAsker& CNavigatorTreeDeviceNodeKontextMenu::AskFolderName() {
  static FolderNameAsker asker = [](CString& name) {
    CFilenameDlg dialog(name, nullptr, false);
    if (dialog.DoModal() != IDOK) return false;
    name = dialog.GetName();
    return true;
  };
  return asker;
}

// Takes over the caller's reference to the device and gives it back on each path, also after a
// cancelled dialog, a refused name or a failed creation. The result is true just when the device
// made the folder.
bool CNavigatorTreeDeviceNodeKontextMenu::CreateDeviceFolder(IPortableDevice* device, const wchar_t* folderPath,
                                                             CNavigatorTreeDeviceToplevelNode* section) {
  bool made = false;
  CString name = Loaded(kNewFolderTextId);
  // The first call tests whether an asker is set at all; calling an empty std::function would
  // throw.
  if (device != nullptr && AskFolderName() && AskFolderName()(name)) {
    // The name ends up in a device path: no separators, no "." or "..".
    const CString clean = CleanDeviceFolderName(name);
    if (!clean.IsEmpty()) {
      const CString parent = folderPath != nullptr ? folderPath : L"";
      made = device->CreateDirectory(parent, clean);
      if (made) {
        // The folder's node appears at once below the node whose menu asked.
        if (section != nullptr) section->FolderAdded(parent, clean, 0, nullptr);
        // ShowPath gets the path without leading backslashes, "Musik\Live" for "\Musik\Live",
        // while the section is given the path unchanged.
        CString shown = parent;
        shown.TrimLeft(L'\\');
        device->ShowPath(shown);
        if (section != nullptr) section->ChildShown(parent, false);
      }
    } else {
      LOG4CPLUS_INFO(DeviceLogger(), "folder name refused: " << sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(name)));
    }
  }
  if (device != nullptr) device->Release();
  return made;
}

// ---- device node ----

CNavigatorTreeDeviceNode::CNavigatorTreeDeviceNode(UINT menuId, CNavigatorTreeDeviceToplevelNode* section,
                                                   const wchar_t* path)
    : CNavigatorTreeDeviceNodeKontextMenu(menuId), m_path(path != nullptr ? path : L""), m_pSection(section) {}

// Columns 0 and 1 share one text. The pointer refers to the member, so it holds just until the
// text is changed.
LPCWSTR CNavigatorTreeDeviceNode::GetColumnTextPtr(int column) {
  return column <= 1 ? static_cast<LPCWSTR>(m_text) : nullptr;
}

void CNavigatorTreeDeviceNode::ShowContextMenu(CNavigatorTree* tree, POINT point) {
  // Set before the menu opens, since ImportCd and FolderAdded work on the section's current node.
  // It is also set when the node then shows no menu.
  if (m_pSection != nullptr) m_pSection->SetCurrentDeviceNode(this);
  if (!MayShowMenu()) return;
  ShowMenu(tree, point);
}

void CNavigatorTreeDeviceNode::OnExplore() {
  if (m_path.IsEmpty()) return;
  // ShellExecuteW hands the path to the opener as one argument of its own.
  ::ShellExecuteW(nullptr, L"explore", m_path, nullptr, nullptr, SW_SHOWNORMAL);
}

// The shell's name of a drive can change with the disc, so OnMediaChangedGui asks again after each
// change. If the shell has no name, the path is shown.
CString CNavigatorTreeDeviceNode::GetDisplayName() const {
  SHFILEINFOW info{};
  if (!m_path.IsEmpty() && ::SHGetFileInfoW(m_path, 0, &info, sizeof(info), SHGFI_DISPLAYNAME) != 0 &&
      info.szDisplayName[0] != 0)
    return info.szDisplayName;
  return m_path;
}

// ---- portable nodes ----

CNavigatorTreePortableTopLevelNode::CNavigatorTreePortableTopLevelNode(CNavigatorTreeDeviceToplevelNode* section)
    : CNavigatorTreeDeviceNodeKontextMenu(1637), m_pSection(section) {
  m_kind = eKindPortableTopLevel;
  SetText(Loaded(kPortablesTextId));
}

LPCWSTR CNavigatorTreePortableTopLevelNode::GetColumnTextPtr(int column) {
  return column <= 1 ? static_cast<LPCWSTR>(m_text) : nullptr;
}

void CNavigatorTreePortableTopLevelNode::OnScanFinished() {
  m_busy = false;
  if (m_pSection != nullptr) m_pSection->RepaintNode(this);
}

// The player node itself is in PortableNodes.cpp.

// ---- section ----

CNavigatorTreeDeviceToplevelNode::CNavigatorTreeDeviceToplevelNode(CNavigatorTree* tree)
    : CNavigatorTreeTopLevelNode(tree),
      CNavigatorTreeDeviceNodeKontextMenu(1634),
      m_guiThread(std::this_thread::get_id()),
      m_alive(std::make_shared<std::atomic<bool>>(true)) {
  SetText(Loaded(kDevicesTextId));
  SetTourName(L"DevicesNode");
}

// The managers are called through the pointers kept since Populate, so they must outlive the
// section. The console state need not: its pointer is compared with the living instance before it
// is followed. Pointers that were not set are skipped.
CNavigatorTreeDeviceToplevelNode::~CNavigatorTreeDeviceToplevelNode() {
  m_alive->store(false);  // calls still queued for the GUI thread find the section gone
  if (m_pPortableManager != nullptr) m_pPortableManager->RemoveListener(this);
  if (m_pDriveManager != nullptr) m_pDriveManager->RemoveDeviceListener(this);
  // The console state goes at application closing, possibly before the tree.
  if (m_pConsoleState != nullptr && CTransportConsoleState::PeekInstance() == m_pConsoleState)
    m_pConsoleState->RemoveListener(this);
  if (m_pTip && m_pTip->GetSafeHwnd() != nullptr) m_pTip->DestroyWindow();
}

// Hooks this section into the tree, so it has to run before a tree creates its sections. The drive
// adder answers false when the node it is given is not of this class.
void CNavigatorTreeDeviceToplevelNode::Register() {
  CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionDevices, [](CNavigatorTree* tree) {
    return static_cast<CNavigatorTreeTopLevelNode*>(new CNavigatorTreeDeviceToplevelNode(tree));
  });
  CNavigatorTree::DriveNodeAdder() = [](CNavigatorTreeTopLevelNode* devices, const wchar_t* path) {
    auto* section = dynamic_cast<CNavigatorTreeDeviceToplevelNode*>(devices);
    return section != nullptr && section->AddDriveNode(path);
  };
  // The playlist is fetched at each call, so no pointer to it is kept here.
  CNavigatorTreeKelmoNode::BurnList() = []() -> ISetupPlaylist* {
    return CJorvoMain::GetInstance()->GetSecondPlaylist();
  };
}

LPCWSTR CNavigatorTreeDeviceToplevelNode::GetColumnTextPtr(int column) {
  return column <= 1 ? static_cast<LPCWSTR>(m_text) : nullptr;
}

void CNavigatorTreeDeviceToplevelNode::Populate() {
  auto* burn = new CNavigatorTreeKelmoNode(this);
  // A node that the tree refuses still belongs to the caller and is deleted here; the other
  // insertions follow the same rule.
  if (!m_pTree->InsertItem(burn, this, nullptr)) delete burn;
  // The row's "Aktualisieren" button, owned by the section's row.
  if (GetDialog() == nullptr) {
    auto* dialog = new CNavigatorTreeDeviceNodeDlg;
    if (AttachNodeButtonDialog(dialog, m_pTree, this)) dialog->AddListener(static_cast<IListenerDevicePortableUpdate*>(this));
  }
  m_pDriveManager = GetDeviceDriveManager();
  if (m_pDriveManager != nullptr) {
    // The listener joins before the drives are read, so a change in between is reported and not
    // lost.
    m_pDriveManager->AddDeviceListener(this);
    SyncDrives();
  } else {
    LogOnce(g_saidNoDrives, "no drive manager: the device section shows no drives");
  }
  m_pConsoleState = CTransportConsoleState::GetInstance();
  if (m_pConsoleState != nullptr) m_pConsoleState->AddListener(this);
  // Players are not listed here; OnDevicesChangedGui makes their nodes when the manager reports.
  m_pPortableManager = GetPortableDeviceManager();
  if (m_pPortableManager != nullptr)
    m_pPortableManager->AddListener(this);
  else
    LogOnce(g_saidNoPortables, "no portable-device manager: the device section shows no players");
}

bool CNavigatorTreeDeviceToplevelNode::AddDriveNode(const wchar_t* path) {
  if (DriveNumberOfPath(path) < 0) return false;
  // Just the letter of the path is used, so "e:\Musik" leads to a node for "e:\".
  wchar_t root[4] = {path[0], L':', L'\\', 0};
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr; c = m_pTree->GetNextSiblingItem(c))
    if (auto* cd = dynamic_cast<CNavigatorTreeCDNode*>(c))
      if (SamePath(cd->GetPath(), root)) return true;
  auto* node = new CNavigatorTreeCDNode(this, root);
  node->SetText(node->GetDisplayName());
  node->SetOrderIndex(m_nextDriveOrder++);
  if (!m_pTree->InsertItem(node, this, nullptr)) {
    delete node;
    return false;
  }
  m_pTree->InvalidateItem(this);
  return true;
}

// Expects an empty section, as OnRefresh leaves it; the burn list would otherwise be added again.
// The numbering of the drives starts afresh at 1.
void CNavigatorTreeDeviceToplevelNode::RebuildDrives() {
  m_nextDriveOrder = 1;
  auto* burn = new CNavigatorTreeKelmoNode(this);
  if (!m_pTree->InsertItem(burn, this, nullptr)) delete burn;
  IDeviceDriveManager* drives = m_pDriveManager != nullptr ? m_pDriveManager : GetDeviceDriveManager();
  if (drives == nullptr) {
    LogOnce(g_saidNoDrives, "no drive manager: the device section shows no drives");
    return;
  }
  m_reportedDrives.clear();
  const int count = drives->GetOpticalDriveCount();
  for (int i = 0; i < count; ++i) {
    CString root;
    if (!drives->GetOpticalDrive(i, root)) continue;
    m_reportedDrives.emplace_back(static_cast<LPCWSTR>(root));
    AddDriveNode(root);
  }
}

// Removes a node if its letter was in the last report and is missing now. With D and E before and
// E and F now, D goes, E keeps its node and F is added. A node for a drive that the manager has
// not reported stays.
void CNavigatorTreeDeviceToplevelNode::SyncDrives() {
  IDeviceDriveManager* drives = m_pDriveManager != nullptr ? m_pDriveManager : GetDeviceDriveManager();
  if (drives == nullptr) return;
  std::vector<std::wstring> now;
  const int count = drives->GetOpticalDriveCount();
  for (int i = 0; i < count; ++i) {
    CString root;
    if (drives->GetOpticalDrive(i, root) && DriveNumberOfPath(root) >= 0) now.emplace_back(static_cast<LPCWSTR>(root));
  }
  auto reported = [](const std::vector<std::wstring>& roots, int drive) {
    for (const std::wstring& r : roots)
      if (DriveNumberOfPath(r.c_str()) == drive) return true;
    return false;
  };
  // Nodes of drives that went (their letter left the manager's list).
  std::vector<CNavigatorTreeCDNode*> gone;
  // The nodes are collected first and deleted afterwards, because deleting during the walk would
  // take away the item from which the next sibling is found.
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr; c = m_pTree->GetNextSiblingItem(c))
    if (auto* cd = dynamic_cast<CNavigatorTreeCDNode*>(c)) {
      const int drive = DriveNumberOfPath(cd->GetPath());
      if (reported(m_reportedDrives, drive) && !reported(now, drive)) gone.push_back(cd);
    }
  for (CNavigatorTreeCDNode* cd : gone) DeleteNode(cd);
  for (const std::wstring& root : now) AddDriveNode(root.c_str());
  // Replaced after the comparison, which still needs the former list.
  m_reportedDrives = std::move(now);
  if (!gone.empty()) m_pTree->InvalidateItem(this);
}

// The group pointer is null before UpdateRequested runs, so that call doesn't reach into deleted
// nodes. The players come back through DevicesChanged.
void CNavigatorTreeDeviceToplevelNode::OnRefresh() {
  DeleteChildrenOf(this);
  m_pPortables = nullptr;
  RebuildDrives();
  UpdateRequested();
}

// Empties the players' group but keeps its node, then starts a new search.
void CNavigatorTreeDeviceToplevelNode::UpdateRequested() {
  if (m_pPortables != nullptr) DeleteChildrenOf(m_pPortables);
  if (m_pPortableManager != nullptr) m_pPortableManager->SearchForDevices();
}

void CNavigatorTreeDeviceToplevelNode::RefreshDrive(const wchar_t* path, CNavigatorTreeNode* node) {
  if (node != nullptr) DeleteChildrenOf(node);
  for (IListenerDeviceAction* listener : CListenerAccu<IListenerDeviceAction>::CGuardedWalk(*this)) listener->RefreshRequested(path);
}

bool CNavigatorTreeDeviceToplevelNode::EjectDrive(const wchar_t* root) {
  IDeviceDriveManager* drives = m_pDriveManager != nullptr ? m_pDriveManager : GetDeviceDriveManager();
  if (drives == nullptr || DriveNumberOfPath(root) < 0) return false;
  return drives->Eject(root);
}

CNavigatorTreeKelmoNode* CNavigatorTreeDeviceToplevelNode::GetBurnListNode() {
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr; c = m_pTree->GetNextSiblingItem(c))
    if (auto* burn = dynamic_cast<CNavigatorTreeKelmoNode*>(c)) return burn;
  return nullptr;
}

void CNavigatorTreeDeviceToplevelNode::RepaintNode(CNavigatorTreeNode* node) {
  if (node != nullptr) m_pTree->InvalidateItem(node);
}

// Appends to the list depth first, each player before the nodes below it, so the result follows
// the order of the tree.
void CNavigatorTreeDeviceToplevelNode::CollectPlayerNodes(CNavigatorTreeNode* start,
                                                          std::vector<CNavigatorTreePortableNode*>& out) {
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(start); c != nullptr; c = m_pTree->GetNextSiblingItem(c)) {
    if (auto* player = dynamic_cast<CNavigatorTreePortableNode*>(c)) out.push_back(player);
    if (auto* node = dynamic_cast<CNavigatorTreeNode*>(c)) CollectPlayerNodes(node, out);
  }
}

int CNavigatorTreeDeviceToplevelNode::CountPlayerIdentities() {
  if (m_pPortables == nullptr) return 0;
  std::vector<CNavigatorTreePortableNode*> players;
  CollectPlayerNodes(m_pPortables, players);
  int count = 0;
  const CPortableIdentity* previous = nullptr;
  for (CNavigatorTreePortableNode* p : players) {
    // Each player is compared with its predecessor in tree order, so neighbours with the same
    // identity count once: A, A, B gives 2.
    if (previous == nullptr || !(p->GetIdentity() == *previous)) ++count;
    previous = &p->GetIdentity();
  }
  return count;
}

// Searches depth first; a null start means the whole section. Player nodes themselves are passed
// over, but the folders below them are searched.
CNavigatorTreeDeviceNode* CNavigatorTreeDeviceToplevelNode::FindDeviceNodeByPath(CNavigatorTreeNode* start,
                                                                                 const wchar_t* path) {
  if (start == nullptr) start = this;
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(start); c != nullptr; c = m_pTree->GetNextSiblingItem(c)) {
    if (auto* device = dynamic_cast<CNavigatorTreeDeviceNode*>(c))
      if (!dynamic_cast<CNavigatorTreePortableNode*>(c) && SamePath(device->GetPath(), path)) return device;
    if (auto* node = dynamic_cast<CNavigatorTreeNode*>(c))
      if (CNavigatorTreeDeviceNode* found = FindDeviceNodeByPath(node, path)) return found;
  }
  return nullptr;
}

CNavigatorTreePortableNode* CNavigatorTreeDeviceToplevelNode::FindPortableNode(CNavigatorTreeNode* start,
                                                                               const CPortableIdentity& identity) {
  std::vector<CNavigatorTreePortableNode*> players;
  CollectPlayerNodes(start != nullptr ? start : this, players);
  for (CNavigatorTreePortableNode* p : players)
    if (p->GetIdentity() == identity) return p;
  return nullptr;
}

// ---- events ----

void CNavigatorTreeDeviceToplevelNode::RunOnGuiThread(std::function<void()> call) {
  // On the GUI thread the call runs at once and is finished on return; from another thread it is
  // queued and runs later.
  if (std::this_thread::get_id() == m_guiThread) {
    call();
    return;
  }
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (gui == nullptr) {
    LogOnce(g_saidNoGuiCalls, "a device event arrived off the GUI thread without a way to it: dropped");
    return;
  }
  // The lambda holds its own share of the flag, so testing it does not touch the section. Flag and
  // call are used one after the other on the GUI thread, so the section can't vanish in between as
  // long as it is destroyed there too.
  gui->Post([alive = m_alive, call = std::move(call)] {
    if (alive->load()) call();
  });
}

void CNavigatorTreeDeviceToplevelNode::MediaChanged(int drive, bool arrived) {
  RunOnGuiThread([this, drive, arrived] { OnMediaChangedGui(drive, arrived); });
}

void CNavigatorTreeDeviceToplevelNode::DevicesChanged() {
  RunOnGuiThread([this] { OnDevicesChangedGui(); });
}

void CNavigatorTreeDeviceToplevelNode::ScanFinished() {
  RunOnGuiThread([this] {
    if (m_pPortables != nullptr) m_pPortables->OnScanFinished();
  });
}

void CNavigatorTreeDeviceToplevelNode::BurnListChanged() {
  RunOnGuiThread([this] {
    // Repaints just when the fill display has changed, which spares the row a redraw at each
    // change of the list.
    if (CNavigatorTreeKelmoNode* burn = GetBurnListNode())
      if (burn->UpdateFill()) RepaintNode(burn);
  });
}

void CNavigatorTreeDeviceToplevelNode::OnMediaChangedGui(int drive, bool arrived) {
  // Comes first so that a drive which has just appeared has its node before the search below. If
  // no node has the drive's letter, the listeners hear nothing.
  SyncDrives();
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr; c = m_pTree->GetNextSiblingItem(c)) {
    auto* cd = dynamic_cast<CNavigatorTreeCDNode*>(c);
    if (cd == nullptr || DriveNumberOfPath(cd->GetPath()) != drive) continue;
    if (arrived) {
      DeleteChildrenOf(cd);
      cd->SetText(cd->GetDisplayName());
    } else {
      cd->SetText(cd->GetDisplayName());
      DeleteChildrenOf(cd);
    }
    RepaintNode(cd);
    for (IListenerDeviceAction* listener : CListenerAccu<IListenerDeviceAction>::CGuardedWalk(*this)) listener->DriveChanged(drive);
    // Leaves at the first match; the listeners may have changed the tree, so the walk must not go
    // on from this item.
    return;
  }
}

// Brings the player nodes in line with the manager's list: create or update, then remove what is
// no longer reported. Each device in the list carries a reference that is released here on both
// ways out.
void CNavigatorTreeDeviceToplevelNode::OnDevicesChangedGui() {
  // A drive letter that went is told as a device change.
  SyncDrives();
  if (m_pPortableManager == nullptr) return;
  std::vector<IPortableDevice*> devices;
  m_pPortableManager->EnumerateDevices(devices);
  // The group's node exists just while there are players, so it is made here when the first one
  // arrives.
  if (m_pPortables == nullptr) {
    int n = 0;
    for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr; c = m_pTree->GetNextSiblingItem(c))
      if (dynamic_cast<CNavigatorTreeDeviceNode*>(c) != nullptr) ++n;
    auto* portables = new CNavigatorTreePortableTopLevelNode(this);
    portables->SetOrderIndex(n);
    if (!m_pTree->InsertItem(portables, this, nullptr)) {
      delete portables;
      for (IPortableDevice* d : devices)
        if (d != nullptr) d->Release();
      return;
    }
    m_pPortables = portables;
  }
  int created = 0;
  std::vector<CPortableIdentity> present;
  int order = 1;
  for (IPortableDevice* device : devices) {
    if (device == nullptr) continue;
    const CPortableIdentity identity = device->GetIdentity();
    // The identities are copied because the devices are released before the nodes of missing
    // players are looked for.
    present.push_back(identity);
    CNavigatorTreePortableNode* existing = FindPortableNode(m_pPortables, identity);
    // The old node goes with all its folders, and the new one below counts as created.
    if (existing != nullptr && device->IsIPod()) {
      DeleteNode(existing);
      existing = nullptr;
    }
    if (existing != nullptr) {
      // The node keeps its place, its state and its folders and just receives the device.
      existing->SetDevice(device);
    } else {
      auto* node = new CNavigatorTreePortableNode(this, device);
      node->SetText(PortableDisplayName(device->GetName()));
      node->SetOrderIndex(order);
      if (m_pTree->InsertItem(node, m_pPortables, nullptr)) {
        // Attached after the insertion succeeded, so a node that is deleted again was not
        // registered with its device.
        node->AttachDeviceListener();
        ++created;
      } else {
        delete node;
      }
    }
    ++order;
  }
  // Released after the nodes have received their devices, and before the clean-up, which needs the
  // identities alone.
  for (IPortableDevice* d : devices)
    if (d != nullptr) d->Release();
  // Every player node whose device the manager no longer reports goes.
  std::vector<CNavigatorTreePortableNode*> players;
  CollectPlayerNodes(m_pPortables, players);
  for (CNavigatorTreePortableNode* p : players) {
    bool found = false;
    for (const CPortableIdentity& id : present) found = found || id == p->GetIdentity();
    if (!found) DeleteNode(p);
  }
  const bool hasChildren = m_pTree->GetChildItem(m_pPortables) != nullptr;
  if (created > 0 && hasChildren) {
    // Opened when a player was added, so a group that the user has closed stays closed at other
    // changes.
    if (!m_pTree->IsNodeExpanded(m_pPortables)) m_pTree->ExpandNode(m_pPortables, true);
    // A player after none: announced once, while the user can see the tree.
    if (m_noDevice && NavigatorShown() && NavigatorShown()()) {
      AnnounceNewPlayer();
      // Cleared even if the tip could not be shown. While the navigator is hidden the flag stays
      // set, and a player added later is announced.
      m_noDevice = false;
    }
  }
  // An empty group is not left in the tree; the next player brings a new one.
  if (!hasChildren) {
    DeleteNode(m_pPortables);
    m_pPortables = nullptr;
  }
  RepaintNode(this);
}

// Empty until someone sets it, and then no player is announced.
std::function<bool()>& CNavigatorTreeDeviceToplevelNode::NavigatorShown() {
  static std::function<bool()> f;
  return f;
}

COV_ToolTip* CNavigatorTreeDeviceToplevelNode::GetAnnouncementTip() const { return m_pTip.get(); }

bool CNavigatorTreeDeviceToplevelNode::AnnounceNewPlayer() {
  if (m_pPortables == nullptr || m_pTree->GetSafeHwnd() == nullptr) return false;
  // The earlier tip goes first, shown or not.
  if (m_pTip && m_pTip->GetSafeHwnd() != nullptr) m_pTip->DestroyWindow();
  m_pTip.reset();
  COV_OVTLCView* view = m_pTree->GetView();
  RECT row{};
  // Fails when the group's row has no rectangle in the view. The result is in screen coordinates,
  // since the tip is placed on the screen, and is then moved 40 to the left and 20 up.
  if (view == nullptr || !view->GetItemRect(m_pPortables, &row) || !view->ClientToScreenRect(&row)) return false;
  ::OffsetRect(&row, -40, -20);
  const std::wstring text = static_cast<const wchar_t*>(Loaded(kNewPlayerTextId)) + std::wstring(kTipStyle);
  auto tip = std::make_unique<mainwindow_detail::CDeviceTip>();
  if (!tip->Create(m_pTree, 0x21803)) return false;
  // The member keeps the tip alive after the return, for the three seconds it is shown.
  m_pTip = std::move(tip);
  return m_pTip->ShowFor(text.c_str(), POINT{row.left, row.top}, kAnnouncementTime);
}

// ---- import and folder mirroring ----

std::function<bool()>& CNavigatorTreeDeviceToplevelNode::CdPageIsCurrent() {
  static std::function<bool()> f;
  return f;
}
std::function<void(int)>& CNavigatorTreeDeviceToplevelNode::CdImportStarter() {
  static std::function<void(int)> f;
  return f;
}
std::function<void(const wchar_t*)>& CNavigatorTreeDeviceToplevelNode::UserMessage() {
  static std::function<void(const wchar_t*)> f = [](const wchar_t* text) {
    CBaseInformationDlg<>::ShowFromAnyThread(text, 0, MB_OK | MB_ICONINFORMATION, -1, nullptr, nullptr);
  };
  return f;
}
CNavigatorTreeDeviceToplevelNode::FolderNodeFactory& CNavigatorTreeDeviceToplevelNode::FolderNodes() {
  static FolderNodeFactory f;
  return f;
}

// Takes one of three ways: with the CD page open its listeners import; otherwise a disc with more
// than one track goes to the import starter; in the remaining case the drive is selected and the
// user is asked to choose files.
void CNavigatorTreeDeviceToplevelNode::ImportCd(const wchar_t* path) {
  if (CdPageIsCurrent() && CdPageIsCurrent()()) {
    for (IListenerDeviceAction* listener : CListenerAccu<IListenerDeviceAction>::CGuardedWalk(*this))
      listener->ImportRequested(path);
    return;
  }
  // Relies on the current node, which ShowContextMenu set when the menu was opened. If that is not
  // a drive, nothing happens.
  auto* cd = dynamic_cast<CNavigatorTreeCDNode*>(m_pCurrent);
  const int drive = DriveNumberOfPath(path);
  if (cd == nullptr || drive < 0) return;
  IDeviceDriveManager* drives = m_pDriveManager != nullptr ? m_pDriveManager : GetDeviceDriveManager();
  // Without a drive manager the track count is unknown, and the request is handled like a disc
  // with a single track.
  if (drives != nullptr && drives->HasMoreThanOneTrack(drive)) {
    if (CdImportStarter()) CdImportStarter()(drive);
    return;
  }
  m_pTree->SelectNode(cd);
  if (UserMessage()) UserMessage()(Loaded(64871));
}

void CNavigatorTreeDeviceToplevelNode::FolderAdded(const wchar_t* path, const wchar_t* name, int expand,
                                                   CNavigatorTreeNode* node) {
  if (auto* device = dynamic_cast<CNavigatorTreeDeviceNode*>(node)) m_pCurrent = device;
  if (m_pCurrent == nullptr || path == nullptr || name == nullptr) return;
  // Moves the current node by at most one level to reach the folder's parent. From "E:\" and path
  // "E:\Alben" it goes down to that child; from "E:\Alben\Live" and the same path it goes up.
  if (!SamePath(m_pCurrent->GetPath(), path)) {
    if (IsBelow(path, m_pCurrent->GetPath())) {
      for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(m_pCurrent); c != nullptr; c = m_pTree->GetNextSiblingItem(c))
        if (auto* child = dynamic_cast<CNavigatorTreeDeviceNode*>(c); child != nullptr && SamePath(child->GetPath(), path)) {
          m_pCurrent = child;
          break;
        }
    } else if (auto* parent = dynamic_cast<CNavigatorTreeDeviceNode*>(m_pTree->GetParentItem(m_pCurrent))) {
      m_pCurrent = parent;
      m_pTree->SetItemSelected(parent, true, false);
    }
  }
  // Tested again because the step may not have reached the path; in that case no node is added.
  if (SamePath(m_pCurrent->GetPath(), path)) {
    bool exists = false;
    // A child of the same name, whatever its case, prevents a second node, so reporting a folder
    // twice does no harm.
    for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(m_pCurrent); c != nullptr && !exists;
         c = m_pTree->GetNextSiblingItem(c))
      exists = c->GetText().CompareNoCase(name) == 0;
    // The drive or player the folder lies on.
    CNavigatorTreeDeviceNode* owner = nullptr;
    // Climbs from the current node, itself included, to the nearest drive or player. Without one,
    // or without a factory, no folder node is made.
    for (COV_OVTLCViewItem* p = m_pCurrent; p != nullptr && owner == nullptr; p = m_pTree->GetParentItem(p))
      if (dynamic_cast<CNavigatorTreeCDNode*>(p) != nullptr || dynamic_cast<CNavigatorTreePortableNode*>(p) != nullptr)
        owner = static_cast<CNavigatorTreeDeviceNode*>(dynamic_cast<CNavigatorTreeNode*>(p));
    if (!exists && owner != nullptr && FolderNodes()) {
      if (CNavigatorTreeDeviceNode* folder = FolderNodes()(this, owner, JoinPath(m_pCurrent->GetPath(), name))) {
        folder->SetText(name);
        if (!m_pTree->InsertItem(folder, m_pCurrent, nullptr))
          delete folder;
        else if (dynamic_cast<CNavigatorTreePortableNode*>(owner) != nullptr)
          m_pTree->SortChildren(owner);
      }
    }
  }
  // Applies to the node that is current now, also when no folder was added.
  if (expand == 1) m_pTree->ExpandNode(m_pCurrent, true);
}

void CNavigatorTreeDeviceToplevelNode::FolderRemoved(const wchar_t* path, CNavigatorTreeNode* node) {
  if (node != nullptr) {
    // The parent is fetched before the deletion, as the node can't be asked afterwards. It becomes
    // the current node if it is a device node.
    auto* parent = dynamic_cast<CNavigatorTreeNode*>(m_pTree->GetParentItem(node));
    DeleteNode(node);
    if (auto* device = dynamic_cast<CNavigatorTreeDeviceNode*>(parent)) m_pCurrent = device;
    if (parent != nullptr) m_pTree->SelectNode(parent);
    return;
  }
  // Without a node, the child of the current node whose text equals the last folder name is
  // removed. Here the case must match, unlike in ChildShown.
  if (m_pCurrent == nullptr) return;
  const CString last = LastFolderName(path);
  if (last.IsEmpty()) return;
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(m_pCurrent); c != nullptr; c = m_pTree->GetNextSiblingItem(c))
    if (c->GetText() == last) {
      DeleteNode(dynamic_cast<CNavigatorTreeNode*>(c));
      // The deleted item can't lead to its next sibling, so the search ends here.
      return;
    }
}

// A path without a node leaves the current node and the selection as they are.
void CNavigatorTreeDeviceToplevelNode::FolderShown(const wchar_t* path) {
  if (CNavigatorTreeDeviceNode* node = FindDeviceNodeByPath(nullptr, path)) {
    m_pCurrent = node;
    m_pTree->SetItemSelected(node, true, false);
  }
}

void CNavigatorTreeDeviceToplevelNode::ChildShown(const wchar_t* path, bool flag) {
  // A closed node is left closed, so its child is not marked. The current node stays the parent in
  // any case.
  if (flag || m_pCurrent == nullptr || !m_pTree->IsNodeExpanded(m_pCurrent)) return;
  const CString last = LastFolderName(path);
  if (last.IsEmpty()) return;
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(m_pCurrent); c != nullptr; c = m_pTree->GetNextSiblingItem(c))
    if (c->GetText().CompareNoCase(last) == 0) {
      m_pTree->SetItemSelected(dynamic_cast<CNavigatorTreeNode*>(c), true, false);
      return;
    }
}

void CNavigatorTreeDeviceToplevelNode::FolderCleared(bool flag) {
  if (!flag && m_pCurrent != nullptr) DeleteChildrenOf(m_pCurrent);
}

void CNavigatorTreeDeviceToplevelNode::OnGotoPlayingSong(ITransportConsoleDlg* console) {
  if (console == nullptr || m_pConsoleState == nullptr) return;
  // Taken at the start, so the listeners at the end get the record that was playing when the
  // command came.
  const CFileInfo record = m_pConsoleState->GetRecord();
  const CString path = static_cast<LPCWSTR>(m_pConsoleState->GetRecordPath());
  int cut = -1;
  for (int i = 0; i < path.GetLength(); ++i)
    if (path[i] == L'\\' || path[i] == L'/') cut = i;
  // The separator stays on the folder: "D:\Track01.cda" gives "D:\", which is the path of the
  // drive's node. A path without a separator ends the search.
  const CString folder = cut >= 0 ? path.Left(cut + 1) : CString();
  if (folder.IsEmpty()) return;
  // On an optical drive: one of this section's drives.
  const int drive = DriveNumberOfPath(folder);
  bool optical = false;
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr && !optical; c = m_pTree->GetNextSiblingItem(c))
    if (auto* cd = dynamic_cast<CNavigatorTreeCDNode*>(c)) optical = drive >= 0 && DriveNumberOfPath(cd->GetPath()) == drive;
  if (!optical) return;
  // If the folder has no node yet, the selection stays, but the listeners are still asked to show
  // the file.
  if (CNavigatorTreeDeviceNode* node = FindDeviceNodeByPath(nullptr, folder)) m_pTree->SelectNode(node);
  if (!CListenerAccu<IListenerDeviceAction>::IsEmpty())
    for (IListenerDeviceAction* listener : CListenerAccu<IListenerDeviceAction>::CGuardedWalk(*this))
      listener->ShowFileRequested(record);
}

// Climbs from the current node, so the node itself counts as within. Without a current node the
// answer is false.
bool CNavigatorTreeDeviceToplevelNode::IsCurrentWithin(CNavigatorTreeNode* node) {
  for (COV_OVTLCViewItem* p = m_pCurrent; p != nullptr; p = m_pTree->GetParentItem(p))
    if (p == node) return true;
  return false;
}

void CNavigatorTreeDeviceToplevelNode::DeleteNode(CNavigatorTreeNode* node) {
  if (node == nullptr) return;
  // Both pointers are cleared before the deletion, because IsCurrentWithin climbs through nodes
  // that are about to go.
  if (IsCurrentWithin(node)) m_pCurrent = nullptr;
  if (node == m_pPortables) m_pPortables = nullptr;
  m_pTree->DeleteItemAndObject(node);
}

void CNavigatorTreeDeviceToplevelNode::DeleteChildrenOf(CNavigatorTreeNode* node) {
  if (node == nullptr) return;
  // The node itself survives, so a current node equal to it is kept and just one below it is
  // forgotten.
  if (m_pCurrent != nullptr && m_pCurrent != node && IsCurrentWithin(node)) m_pCurrent = nullptr;
  // The players' group is a direct child of the section, so it is lost here just when the section
  // itself is emptied.
  if (m_pPortables != nullptr && node == this) m_pPortables = nullptr;
  m_pTree->DeleteChildren(node);
}

void CNavigatorTreeDeviceToplevelNode::SelectionChanged(CNavigatorTree*, CNavigatorTreeNode*,
                                                        CNavigatorTreeNode* newNode) {
  auto* device = dynamic_cast<CNavigatorTreeDeviceNode*>(newNode);
  // Nodes of other sections, and nodes that are not devices, leave the current node unchanged.
  if (device == nullptr || device->GetSection() != this) return;
  m_pCurrent = device;
  // The node is opened before its folders are dropped. Players are not opened here.
  if (dynamic_cast<CNavigatorTreePortableNode*>(device) == nullptr) m_pTree->ExpandNode(device, true);
  // The page the selection opens fills the node's folders again.
  DeleteChildrenOf(device);
}
