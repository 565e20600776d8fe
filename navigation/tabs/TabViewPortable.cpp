/*
 * Shows one portable player's folders in a list with three buttons and a status line, and keeps
 * that list in step with the navigator, the history and the device. A navigator node or a history
 * entry arrives at SwitchDevice, which moves the page's counted device reference, and then at the
 * list's ChangeFolder. Device work arrives as BusyStarted and BusyEnded on whatever thread the
 * device uses and is passed to the GUI thread, where two flags decide whether the shown folder is
 * read again. Double clicks take a detour through a posted message, because opening a folder
 * refills the list. OnDestroy and the destructor both undo the listener registrations, so each
 * step of that has to bear being run twice.
 */
#include "navigation/tabs/TabViewPortable.h"

#include <cmath>
#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/KeyboardHandlerBase.h"
#include "appgui/ContainerDlg.h"
#include "appgui/ListColumnTable.h"
#include "config/TextFormat.h"
#include "media/GuiThreadCalls.h"
#include "mainwindow/JorvoMain.h"
#include "navigation/navigator/FolderNodes.h"
#include "navigation/navigator/PortableActions.h"
#include "platform/win32/resources/StringTable.h"

namespace {

// PlaceControls builds the page from these pixel sizes: the button bar on top, the status line at
// the bottom, the list in what remains.
constexpr int kBarHeight = 28;
constexpr int kStatusHeight = 22;
constexpr int kMargin = 6;

// The texts include one id of the base class, IDS_STATUS_SEPARATOR, since UpdateStatusText loads
// it through PageText like the page's own.
const sonvera::win32::StringResource kStrings[] = {
    {CTabViewPortable::IDS_NO_DEVICE, L"Es wurde noch kein portables Gerät ausgewählt!"},
    {CTabViewPortable::IDS_STATUS_PREFIX, L"Portable Player  /  "},
    {CTabViewPortable::IDS_FREE, L"frei"},
    {CTabView::IDS_STATUS_SEPARATOR, L"  /  "},
};

// The once_flag makes the registration run a single time per process, so PageText can call this
// before each lookup and several pages can be constructed without registering the table again.
void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// An id that cannot be loaded gives an empty string, as the result of LoadString is not looked at.
CString PageText(UINT id) {
  RegisterStrings();
  CString text;
  text.LoadString(id);
  return text;
}

// The message function is taken by reference from the navigator's section class. While none is set
// the text is dropped without a sign to the user.
void Tell(const wchar_t* text) {
  if (auto& message = CNavigatorTreeDeviceToplevelNode::UserMessage()) message(text);
}

// Free space with one decimal: as many significant digits as the value
// has integer digits in its unit, plus one.
OvOSAL::OvString FreeSpaceText(ULONGLONG bytes) {
  // Example: 128 GiB is divided by 1024 three times and leaves 128.0. The digit loop then sees
  // 128, 12.8 and 1.28 and stops with digits at 3, so FormatByteSize is asked for 4 significant
  // digits. Zero bytes skip both loops and ask for 2.
  double value = static_cast<double>(bytes);
  while (value >= 1024.0) value /= 1024.0;
  int digits = 1;
  for (double v = std::floor(value); v >= 10.0; v /= 10.0) ++digits;
  return FormatByteSize(bytes, 0, digits + 1, -1);
}

// Null becomes an empty string, so OnPortableChanged can test a missing device id with IsEmpty and
// compare ids without regard to case.
CString Lower(const wchar_t* text) {
  CString out = text != nullptr ? text : L"";
  out.MakeLower();
  return out;
}

}  // namespace

// The three buttons reach the same operations that other code can call directly. WM_OPEN_ROW is
// the page's own message, posted by the double click handler.
BEGIN_MESSAGE_MAP(CTabViewPortable, CTabView)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_BN_CLICKED(CTabViewPortable::IDC_BTN_NEW_FOLDER, OnNewFolderButton)
  ON_BN_CLICKED(CTabViewPortable::IDC_PARENT_FOLDER, OnParentButton)
  ON_BN_CLICKED(CTabViewPortable::IDC_PORTABLE_SETTINGS, OnSettingsButton)
  ON_MESSAGE(CTabViewPortable::WM_OPEN_ROW, OnOpenRow)
END_MESSAGE_MAP()

CTabViewPortable::CTabViewPortable(IBrowseHistoryListener* owner, CWnd* parent) : CTabView(owner, IDD, parent) {
  CContainerDlg::RegisterEmptyTemplate(IDD);
  RegisterStrings();
  SetPageName(kSettingsSection);
  // The list exists from here on; its window comes with the page's.
  m_pList = new CPortableListbox(this, static_cast<int>(IDD));
  // This reference is the page's own and is given back with Release in the destructor. The list is
  // never deleted directly, because GetPortableListbox hands out further references.
  m_pList->AddRef();
  m_pList->GetListboxListeners().AddListener(this);
  // A list that already has a device passes it on, and the page takes its own reference, so that
  // m_pDevice is counted on this path just as it is in SwitchDevice.
  if (IPortableDevice* device = m_pList->GetDevice()) {
    device->AddRef();
    m_pDevice = device;
  }
  MainWindowPortableListeners().AddListener(this);
  if (IPortableDeviceManager* manager = GetPortableDeviceManager()) manager->AddListener(this);
  m_bListening = true;
}

CTabViewPortable::~CTabViewPortable() {
  // Has to come first: calls still queued for the GUI thread hold a copy of the shared pointer,
  // which outlives the page, and find null in it instead of a page that is being taken apart.
  m_self->store(nullptr);
  LeaveListeners();
  if (m_pList != nullptr) {
    // Others may still hold references to the list, so Release need not end it. Every pointer it
    // has to this page or its members is therefore withdrawn here, its window destroyed and its
    // device taken away before the page lets go.
    m_pList->GetListboxListeners().RemoveListener(this);
    if (m_bContentJoined) m_pList->GetContentListeners().RemoveListener(&m_sectionContent);
    m_bContentJoined = false;
    m_pList->RemoveListener(static_cast<COV_Listener*>(&m_listEvents));
    if (CActiveKeyTragetAggregator* keys = m_pList->GetAggregator()) keys->RemoveTarget(m_pList);
    if (m_pList->GetSafeHwnd() != nullptr) m_pList->DestroyWindow();
    m_pList->SetDevice(nullptr);
    m_pList->Release();
    m_pList = nullptr;
  }
  if (m_pDevice != nullptr) m_pDevice->Release();
}

// Called from OnDestroy and again from the destructor. m_bListening lets the two global
// registrations be withdrawn once only, while the device is asked each time, as it can change
// independently of that flag.
void CTabViewPortable::LeaveListeners() {
  if (m_pDevice != nullptr) m_pDevice->RemoveDeviceListener(this);
  if (!m_bListening) return;
  m_bListening = false;
  MainWindowPortableListeners().RemoveListener(this);
  if (IPortableDeviceManager* manager = GetPortableDeviceManager()) manager->RemoveListener(this);
}

BOOL CTabViewPortable::OnInitDialog() {
  // The controls are created with an empty rectangle and get their real places from PlaceControls
  // below, which has to run after the last Create since it passes over controls without a window.
  const RECT none{0, 0, 0, 0};
  m_status.Create(L"Portable Player ", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_STATUS_BAR);
  CreateList();
  const BOOL result = CTabView::OnInitDialog();
  // The skin's buttons once the layout has given the page its templates.
  m_btnNewFolder.Create(L"Neuer Ordner", none, this, IDC_BTN_NEW_FOLDER);
  m_btnParent.Create(L"Aufwärts", none, this, IDC_PARENT_FOLDER);
  m_btnSettings.Create(L"Einstellungen", none, this, IDC_PORTABLE_SETTINGS);
  PlaceControls();
  UpdateStatusText();
  return result;
}

void CTabViewPortable::CreateList() {
  // A second call does nothing once the window exists, so columns and the event listener are not
  // added twice. If Create returns anything but 0, the list stays without window, columns and
  // listener, and the methods here that need the window test for it.
  if (m_pList == nullptr || m_pList->GetSafeHwnd() != nullptr) return;
  if (m_pList->Create(this, kListId, 0, 0, 10, 10) != 0) return;
  // The skin's rows and grounds for the list (the layout's "IDC_MYLIST_PORTABLE").
  m_pList->ApplyLayoutLook(*this, L"IDC_MYLIST_PORTABLE");
  static const ListColumn kColumns[] = {{1, 320, L"Name"}, {10, 100, L"Größe"}};
  AddListColumns(m_pList, kColumns);
  // The order matters: the columns exist before the stored settings are loaded, and the view type
  // is set after them, so the fixed details view has the last word.
  m_pList->LoadListSettings(kSettingsSection);
  // The page has one form, the details view: one row per object with its
  // columns (the stored sort and column settings stay).
  m_pList->SetViewType(2);
  m_pList->AddListener(static_cast<COV_Listener*>(&m_listEvents));
  m_pList->ShowWindow(SW_SHOW);
  // The list takes the window's keys while it is the active target (a
  // click on it makes it so): the edit keys reach its commands.
  if (CKeyboardHandlerBase* keys = m_pList->GetKeyboardHandler()) keys->AddTarget(m_pList, kKeyboardPriority);
}

// Example for a page of 400 by 300: the buttons start at x 6, 122 and 238, the list runs from y 28
// to 278 over the full width, and the status line sits at y 281, 388 wide and 16 high. On a page
// only 40 high the lower edge would be 18, so it is raised to 28 and the list gets height 0
// instead of a negative one.
void CTabViewPortable::PlaceControls() {
  if (GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  int x = kMargin;
  for (CPagePushButton* button : {&m_btnNewFolder, &m_btnParent, &m_btnSettings}) {
    if (button->GetSafeHwnd() != nullptr) button->MoveWindow(x, 3, 110, kBarHeight - 6, TRUE);
    // Advances even when a button has no window, so the others keep their fixed places.
    x += 110 + kMargin;
  }
  const int listTop = kBarHeight;
  const int listBottom = std::max(listTop, height - kStatusHeight);
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr)
    m_pList->MoveWindow(0, listTop, width, listBottom - listTop, TRUE);
  if (m_status.GetSafeHwnd() != nullptr)
    m_status.MoveWindow(kMargin, listBottom + 3, std::max(0, width - 2 * kMargin), kStatusHeight - 6, TRUE);
}

void CTabViewPortable::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceControls();
}

// The list's settings are saved while its window still exists, and the listeners leave before the
// base class handles the message. The list object itself stays alive until the destructor.
void CTabViewPortable::OnDestroy() {
  if (m_pList != nullptr) {
    if (m_pList->GetSafeHwnd() != nullptr) m_pList->SaveListSettings(kSettingsSection);
    m_pList->GetListboxListeners().RemoveListener(this);
    if (m_bContentJoined) m_pList->GetContentListeners().RemoveListener(&m_sectionContent);
    m_bContentJoined = false;
    m_pList->RemoveListener(static_cast<COV_Listener*>(&m_listEvents));
    if (CActiveKeyTragetAggregator* keys = m_pList->GetAggregator()) keys->RemoveTarget(m_pList);
  }
  LeaveListeners();
  CTabView::OnDestroy();
}

BOOL CTabViewPortable::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A WM_COMMAND carries the control's id in the low word and the notification code in the high
  // word. Returning TRUE ends the handling here, so the base class does not see this notice.
  if (LOWORD(wParam) == kListId && HIWORD(wParam) == 1) {
    NotifyListActivated();
    return TRUE;
  }
  return CTabView::OnCommand(wParam, lParam);
}

CJorvoBaseListbox* CTabViewPortable::GetListbox(int listId) { return listId == kListId ? m_pList : nullptr; }

// The result also goes to the listeners in NotifyListActivated, which get null as the playlist for
// a device that is not a drive.
IPlaylist* CTabViewPortable::GetPlaylist(int listId) {
  // Only a player that is a drive plays its files from the list.
  if (listId != kListId || m_pList == nullptr || !m_pList->IsDriveDevice()) return nullptr;
  return m_pList;
}

CPortableListbox* CTabViewPortable::GetPortableListbox() {
  if (m_pList != nullptr) m_pList->AddRef();
  return m_pList;
}

// The new device is counted before the old one is released, and the page leaves the old device's
// listeners while its reference still holds that device. The page does not join the new device
// here; ShowDeviceNode does so after the folder change. Null is allowed and empties both the page
// and the list.
void CTabViewPortable::SwitchDevice(IPortableDevice* device) {
  if (device == m_pDevice) return;
  if (m_pDevice != nullptr) m_pDevice->RemoveDeviceListener(this);
  if (device != nullptr) device->AddRef();
  if (m_pDevice != nullptr) m_pDevice->Release();
  m_pDevice = device;
  if (m_pList != nullptr) m_pList->SetDevice(device);
}

void CTabViewPortable::ShowDeviceNode(CNavigatorTreeNode* node) {
  auto* deviceNode = dynamic_cast<CNavigatorTreeDeviceNode*>(node);
  if (deviceNode == nullptr || m_pList == nullptr) return;
  if (IPortableDeviceManager* manager = GetPortableDeviceManager()) m_nDeviceCount = manager->GetDeviceCount();
  // The section mirrors the list's folders into the navigator.
  if (deviceNode->GetSection() != nullptr) {
    // The section is set before any ChangeFolder below, so the folders reported during that change
    // already go to the right section. The list knows only the one m_sectionContent member, which
    // is joined once and merely pointed at another section later.
    m_sectionContent.Set(deviceNode->GetSection());
    if (!m_bContentJoined) m_pList->GetContentListeners().AddListener(&m_sectionContent);
    m_bContentJoined = true;
  }
  IPortableDevice* device = nullptr;
  CString path;
  if (auto* player = dynamic_cast<CNavigatorTreePortableNode*>(node)) {
    device = player->GetDevice();
    path = player->GetPath();
    // Must be worked out before SwitchDevice, which makes m_pDevice equal to device. Comparing
    // afterwards would always say "same" and the page would not join the new device's listeners.
    const bool other = device != m_pDevice;
    SwitchDevice(device);
    m_pList->ChangeFolder(path, true, true);
    if (other && m_pDevice != nullptr) m_pDevice->AddDeviceListener(this);
  } else if (auto* folder = dynamic_cast<CNavigatorTreeNodeFolderPortable*>(node)) {
    CNavigatorTreePortableNode* player = folder->GetPortableNode();
    // A folder node without a player node counts as having no device, and the comparison below
    // then treats null like any other device value.
    device = player != nullptr ? player->GetDevice() : nullptr;
    path = folder->GetPath();
    if (device == m_pDevice) {
      // A folder that is shown already is not read again.
      if (m_pList->GetCurrentFolder().CompareNoCase(path) != 0) m_pList->ChangeFolder(path, true, true);
    } else {
      SwitchDevice(device);
      m_pList->ChangeFolder(path, true, true);
      if (m_pDevice != nullptr) m_pDevice->AddDeviceListener(this);
    }
  } else {
    return;
  }
  if (m_pDevice != nullptr) m_pDevice->Refresh();
}

void CTabViewPortable::BusyStarted() { OnGuiThread(&CTabViewPortable::OnDeviceBusy); }

void CTabViewPortable::BusyEnded() { OnGuiThread(&CTabViewPortable::OnDeviceReady); }

// Takes a member function so that both device notices share one way to the GUI thread. The posted
// lambda holds a copy of m_self, not the page pointer, and looks the page up only when it runs.
void CTabViewPortable::OnGuiThread(void (CTabViewPortable::*call)()) {
  if (std::this_thread::get_id() == m_guiThread) {
    (this->*call)();
    return;
  }
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (gui == nullptr) return;  // never the list on the device's thread
  gui->Post([self = m_self, call] {
    if (CTabViewPortable* page = self->load()) (page->*call)();
  });
}

void CTabViewPortable::OnDeviceBusy() {
  if (!m_bOwnReading) m_bForeignWork = true;
}

// Example: a copy starts and sets m_bForeignWork, and its end clears the flag and reads the folder
// once. The busy notice of that reading finds m_bOwnReading set, so the end notice finds no
// foreign work and stops here. Without the two flags each reading would cause the next one.
void CTabViewPortable::OnDeviceReady() {
  // A list that follows the device's folder cache is shown anew by it.
  if (m_pList != nullptr && m_pList->FollowsDeviceCache()) m_bForeignWork = false;
  if (!m_bForeignWork) return;
  m_bForeignWork = false;
  ReadShownFolderAgain();
}

void CTabViewPortable::ReadShownFolderAgain() {
  // The list must show the page's own device. Otherwise its current folder would belong to another
  // one.
  if (m_pList == nullptr || m_pList->GetSafeHwnd() == nullptr || m_pDevice == nullptr ||
      m_pList->GetDevice() != m_pDevice)
    return;
  const CString folder = m_pList->GetCurrentFolder();
  if (folder.IsEmpty()) return;
  m_pList->ChangeFolder(folder, false, true);
  // The device queued its busy notice of this reading for the GUI thread
  // when the list asked; a call queued now comes after it.
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (gui == nullptr) return;
  // Stays false when the call could not be queued. Nothing would ever reset the flag then, and all
  // later foreign work would be ignored.
  m_bOwnReading = gui->Post([self = m_self] {
    if (CTabViewPortable* page = self->load()) page->m_bOwnReading = false;
  });
}

// Entries of other page kinds fail the cast and change nothing. The device is switched first, as
// the path is one of that device.
void CTabViewPortable::RestoreBrowseInfo(CBFITabView* entry) {
  auto* portable = dynamic_cast<CBFITabViewPortable*>(entry);
  if (portable == nullptr || m_pList == nullptr) return;
  SwitchDevice(portable->GetDevice());
  m_pList->ChangeFolder(portable->GetPath(), true, true);
}

// Guards the button operations, which use m_pList or m_pDevice unchecked after a true result.
bool CTabViewPortable::HaveDevice() {
  if (m_pList != nullptr && m_pDevice != nullptr) return true;
  Tell(PageText(IDS_NO_DEVICE));
  return false;
}

void CTabViewPortable::OnNewFolder() {
  if (HaveDevice()) m_pList->NewFolder();
}

void CTabViewPortable::OnParentFolder() {
  if (HaveDevice()) m_pList->ParentFolder();
}

void CTabViewPortable::OnDeviceSettings() {
  if (!HaveDevice()) return;
  RunPortableDeviceSettings(m_pDevice);
}

void CTabViewPortable::NotifyListActivated() {
  CListenerAccu<ITabView>::CGuardedWalk walk(*this);
  for (ITabView* listener : walk) listener->OnListActivated(m_pList, GetPlaylist(kListId));
}

// For the folder "Music" the text is "Portable Player  /  Music  /  ", then the counts, the
// separator, the free space and "frei". Without a folder that part drops out together with its
// separator. The text is kept in m_statusText even while the status window does not exist, so
// GetStatusText works without it.
void CTabViewPortable::UpdateStatusText() {
  OvOSAL::OvString text(static_cast<LPCWSTR>(PageText(IDS_STATUS_PREFIX)));
  const CString separator = PageText(IDS_STATUS_SEPARATOR);
  if (m_pList != nullptr && !m_pList->GetCurrentFolder().IsEmpty()) {
    text += static_cast<LPCWSTR>(m_pList->GetCurrentFolder());
    text += static_cast<LPCWSTR>(separator);
  }
  // BuildStatusText leaves the duration out on this page.
  text += BuildStatusText(m_pList);
  text += static_cast<LPCWSTR>(separator);
  text += FreeSpaceText(m_pList != nullptr ? m_pList->GetFreeSpace() : 0);
  text += L" ";
  text += static_cast<LPCWSTR>(PageText(IDS_FREE));
  m_statusText = text;
  if (m_status.GetSafeHwnd() != nullptr) m_status.SetWindowText(static_cast<const wchar_t*>(text));
}

OvOSAL::OvString CTabViewPortable::GetStatusText() const { return m_statusText; }

void CTabViewPortable::OnPortableChanged(int drive, const wchar_t* deviceId, int removed) {
  if (m_pDevice == nullptr) return;
  const int ownDrive = m_pDevice->GetDriveNumber();
  const CString ownId = Lower(m_pDevice->GetDeviceId());
  const CString id = Lower(deviceId);
  bool concerns = false;
  // A drive from 0 to 25 is compared only when no id came with it, and an id only when the drive
  // is -1. A notice with both, or with neither, concerns no device. Empty ids never match each
  // other, as two devices without an id need not be the same.
  if (drive >= 0 && drive <= 25 && id.IsEmpty()) concerns = drive == ownDrive;
  // Two devices are the same only when their ids are equal: one id that
  // merely starts like the other names another device.
  else if (drive == -1) concerns = !id.IsEmpty() && !ownId.IsEmpty() && id == ownId;
  if (!concerns || removed == 0) return;
  // The page's reference is given up last, so the device is still there while the page leaves its
  // listeners and the list lets go of it.
  m_pDevice->RemoveDeviceListener(this);
  if (m_pList != nullptr) m_pList->SetDevice(nullptr);
  m_pDevice->Release();
  m_pDevice = nullptr;
  UpdateStatusText();
}

bool CTabViewPortable::ListEvents::OnDoubleClick(COV_Sender&, COV_OVTLCViewItem* item, POINT) {
  if (m_page.m_pList == nullptr) return false;
  // An empty path marks a row that is not a folder.
  const CString path = m_page.m_pList->GetFolderPathOf(item);
  if (path.IsEmpty()) {
    // A file row plays from the player (where it can).
    m_page.m_pList->ActivateFileItem(item);
    return false;
  }
  if (m_page.GetSafeHwnd() == nullptr) return false;
  // Opening refills the list, which deletes the row this event is about.
  m_page.m_folderToOpen = path;
  m_page.PostMessage(WM_OPEN_ROW, 0, 0);
  return false;
}

LRESULT CTabViewPortable::OnOpenRow(WPARAM, LPARAM) {
  // Copied and emptied before the folder changes, so a double click handled during ChangeFolder
  // can leave a new path that is not wiped afterwards.
  const CString path = m_folderToOpen;
  m_folderToOpen.Empty();
  if (!path.IsEmpty() && m_pList != nullptr) m_pList->ChangeFolder(path, true, true);
  return 0;
}

// ---- the section's share of the list's folders ----

void CTabViewPortable::SectionContent::Set(CNavigatorTreeDeviceToplevelNode* section) {
  m_pSection = section;
  m_alive = section != nullptr ? section->GetLifeToken() : nullptr;
}

// Every forwarding method below asks here first. A section that is unset or has ended gives null,
// and the notice is dropped.
CNavigatorTreeDeviceToplevelNode* CTabViewPortable::SectionContent::Get() const {
  return m_pSection != nullptr && m_alive != nullptr && m_alive->load() ? m_pSection : nullptr;
}

void CTabViewPortable::SectionContent::FolderAdded(const wchar_t* path, const wchar_t* name, int expand,
                                                   CNavigatorTreeNode* node) {
  if (CNavigatorTreeDeviceToplevelNode* section = Get()) section->FolderAdded(path, name, expand, node);
}
void CTabViewPortable::SectionContent::FolderRemoved(const wchar_t* path, CNavigatorTreeNode* node) {
  if (CNavigatorTreeDeviceToplevelNode* section = Get()) section->FolderRemoved(path, node);
}
void CTabViewPortable::SectionContent::FolderShown(const wchar_t* path) {
  if (CNavigatorTreeDeviceToplevelNode* section = Get()) section->FolderShown(path);
}
void CTabViewPortable::SectionContent::ChildShown(const wchar_t* path, bool flag) {
  if (CNavigatorTreeDeviceToplevelNode* section = Get()) section->ChildShown(path, flag);
}
void CTabViewPortable::SectionContent::FolderCleared(bool flag) {
  if (CNavigatorTreeDeviceToplevelNode* section = Get()) section->FolderCleared(flag);
}
