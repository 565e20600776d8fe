/*
 * Runs the pane around the online page's title list: it filters a page's links down to media
 * titles, adds a row for each new address and turns download events into changes of those rows.
 * The list window is made by the skin layout's designer callbacks or, failing that, by
 * OnInitDialog. Download events may arrive on other threads, so they pass through PostLinkMessage
 * to HandleLinkMessage on the GUI thread, guarded by a shared alive flag. A playlist bound to the
 * list lets the player go on from row to row and is refreshed after rows change. WM_DESTROY undoes
 * the bindings while the list's window still exists.
 */
#include "navigation/tabs/WebLinkListDlg.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

#include "appgui/JorvoDialog.h"
#include "appgui/JorvoMenu.h"
#include "appgui/KeyboardHandlerBase.h"
#include "appgui/OvDragDrop.h"
#include "mainwindow/GUIPlaylist.h"
#include "mainwindow/GUIPlaylistListbox.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/GuiThreadCalls.h"
#include "media/PlaylistSource.h"
#include "appgui/PlayerPlaylist.h"
#include "foundation/TextCase.h"
#include "online/WebLink.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/drawing/DialogDesigner.h"
#include "scanning/OrvelFM.h"
#include "views/lists/FilesListboxController.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/WinUser.h"

namespace {

// Started in OnInitDialog and stopped in WM_DESTROY; WindowProc answers this id only and leaves
// other timers to the base class.
constexpr UINT_PTR kPlaceTimer = 1;
// The list's rank among the page's keyboard targets.
constexpr int kKeyboardPriority = 20;

}  // namespace

// The designer's questions about the layout's "unknown" controls, answered
// for this pane's own layout only.
class CWebLinkListDlg::CDesignerAnswers : public COV_BeautyDialogDesignerListener {
 public:
  explicit CDesignerAnswers(CWebLinkListDlg& owner) : m_owner(owner) {}
  void OnCreateUnknownControl(COV_Sender* sender, const std::wstring& name, const RECT& rect, BYTE,
                              CWnd** window) override {
    // A window already filled in by another listener is left as it is, and the slot stays null
    // when the name is not the list's or its creation fails.
    if (!Mine(sender) || window == nullptr || *window != nullptr) return;
    if (CWnd* made = m_owner.CreateLayoutControl(name, rect)) *window = made;
  }
  void OnApplyUnknownControl(COV_Sender* sender, UnknownControlRecord* record, COVIniFileReader*) override {
    if (!Mine(sender) || record == nullptr || record->hwnd == nullptr) return;
    // The list may not exist yet when the layout is applied, so a failed lookup creates it at the
    // recorded position. The record's handle is written only when there is a window to give.
    CWnd* window = m_owner.FindLayoutControl(record->name);
    if (window == nullptr) window = m_owner.CreateLayoutControl(record->name, record->position);
    if (window != nullptr) *record->hwnd = window->GetSafeHwnd();
  }

 private:
  // The comparison uses the pane's designer base, since a base subobject may lie at another
  // address than the pane itself.
  bool Mine(COV_Sender* sender) const {
    return sender != nullptr && sender->GetSender() == static_cast<COV_BeautyDialogDesigner*>(&m_owner);
  }
  CWebLinkListDlg& m_owner;
};

void CWebLinkListDlg::RegisterResources() {
  // The template is registered once per process, however many panes are constructed. The
  // constructor does it, so the template is there before Create asks for it.
  static std::once_flag once;
  std::call_once(once, [] {
    namespace res = sonvera::win32::res;
    // The caption line's two texts; the list comes from the layout.
    res::RegisterChildDialog(IDD, 210, 129,
                             {res::LText(L"Titlelliste", IDC_TXT_TITLE, 60, 3, 100, 9, WS_VISIBLE | SS_NOPREFIX),
                              res::LText(L"progress", IDC_LINK_ACTIVITY, 165, 3, 40, 9, SS_NOPREFIX)});
  });
}

// The pane holds the list (a member) with one reference of its own, so the
// playlist's binding never counts it down to its end.
CWebLinkListDlg::CWebLinkListDlg() : CJorvoDlg(IDD, nullptr), m_pAnswers(std::make_unique<CDesignerAnswers>(*this)) {
  RegisterResources();
  m_list.AddRef();
  SetHelpTopicName(kHelpTopic);
  COV_BeautyDialogDesigner::AddListener(m_pAnswers.get(), OVBDD_N_CREATE_UNKNOWN | OVBDD_N_APPLY_UNKNOWN);
}

CWebLinkListDlg::~CWebLinkListDlg() {
  // The answers refer back to this pane and are a member of it, so the designer lets go of them
  // first.
  COV_BeautyDialogDesigner::RemoveListener(m_pAnswers.get());
  if (m_bStatusListener) CWebBrowserStatus::GetInstance()->RemoveListener(this);
  // The window has to go while the object is still this class: once the base destructors run,
  // WM_DESTROY would no longer reach this WindowProc and its clean-up would be skipped.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  UnbindPlaylist();
  // The brush goes after the window, which hands it out for painting its caption.
  if (m_captionGround != nullptr) ::DeleteObject(m_captionGround);
}

// The base Create runs OnInitDialog before it returns, so the pane is first laid out at the
// template's size. The MoveWindow below then brings a WM_SIZE, and Place fits the controls to the
// real rectangle.
bool CWebLinkListDlg::Create(CWnd* parent, UINT id, const RECT& rect) {
  if (!CJorvoDlg::Create(IDD, parent)) return false;
  SetDlgCtrlID(static_cast<int>(id));
  MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  ShowWindow(SW_SHOW);
  return true;
}

// Both the designer's callbacks and OnInitDialog can end up here, so an existing list counts as
// success and is not set up again. An empty rectangle is widened to one pixel each way: left 10
// and right 10 become 10 to 11.
bool CWebLinkListDlg::CreateList(const RECT& rect) {
  if (m_list.GetSafeHwnd() != nullptr) return true;
  if (m_list.Create(this, IDC_LIST, rect.left, rect.top, std::max(rect.right, rect.left + 1),
                    std::max(rect.bottom, rect.top + 1)) != 0)
    return false;
  m_list.SetNotifyWindow(this);
  m_list.COV_OVTLCBaseListboxListenerAccu::AddListener(static_cast<COV_OVTLCBaseListboxListener*>(this));
  m_list.LoadListSettings(CWebLinkList::kSettingsName);
  // The rows' font and colours from the pane's layout.
  m_bLayoutLook = m_list.ApplyLayoutLook(*this, kLayoutName);
  // The stored layout may carry other columns: the titles' are the list's.
  m_list.SetupColumns();
  // The list takes the page's keys while it is the active target.
  if (CKeyboardHandlerBase* keys = m_list.GetKeyboardHandler()) keys->AddTarget(&m_list, kKeyboardPriority);
  // The playlist reads its titles from the list, so it is bound only after the list's window has
  // been made.
  BindPlaylist();
  return true;
}

CWnd* CWebLinkListDlg::CreateLayoutControl(const std::wstring& name, const RECT& rect) {
  if (name != kLayoutName) return nullptr;
  return CreateList(rect) ? &m_list : nullptr;
}

CWnd* CWebLinkListDlg::FindLayoutControl(const std::wstring& name) {
  // The member object exists from the start; it is reported as found only once it has a window.
  return name == kLayoutName && m_list.GetSafeHwnd() != nullptr ? &m_list : nullptr;
}

BOOL CWebLinkListDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  RECT client{};
  GetClientRect(&client);
  // Without the pane's layout the list goes below the caption line.
  if (m_list.GetSafeHwnd() == nullptr)
    CreateList(RECT{0, kCaptionHeight, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, kCaptionHeight + 1)});
  // The button starts out empty; Place below gives it its position.
  const RECT none{0, 0, 0, 0};
  // The expand button in the look of the pane's layout (a plain one when
  // the skin has none).
  if (!m_expand.CreateWithLayout(L"Titelliste", none, this, IDC_BTN_EXPAND, this))
    m_expand.Create(L"Titelliste", none, this, IDC_BTN_EXPAND);
  if (m_expand.IsSkinned() && m_captionGround == nullptr) m_captionGround = ::CreateSolidBrush(RGB(30, 34, 42));
  // Puts a text that was set before the window existed into the caption control.
  SetText(m_strText);
  if (HWND activity = Control(IDC_LINK_ACTIVITY)) ::ShowWindow(activity, SW_HIDE);
  Place(client.right - client.left, client.bottom - client.top);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The flag is set up before the pane starts listening, because PostLinkMessage refuses
    // messages without it and a download event may come from another thread at once. A fresh flag
    // for each window leaves calls posted for an earlier one with their own flag, which is false.
    m_pAlive = std::make_shared<std::atomic<bool>>(true);
  }
  if (!m_bStatusListener) {
    CWebBrowserStatus::GetInstance()->AddListener(this);
    m_bStatusListener = true;
  }
  m_list.SetFocus();
  // The panels follow their cells when the list scrolls.
  SetTimer(kPlaceTimer, 150, nullptr);
  // FALSE tells the dialog manager that the focus was set here; TRUE would let it move the focus
  // to the dialog's first control.
  return FALSE;
}

void CWebLinkListDlg::AddListener(IWebLinkListDlg* listener) {
  // Null and repeated listeners are ignored, so each one is told once per event.
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CWebLinkListDlg::RemoveListener(IWebLinkListDlg* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CWebLinkListDlg::SetText(const wchar_t* text) {
  // The text is kept even without a window, for OnInitDialog to show later; null counts as empty.
  m_strText = text != nullptr ? text : L"";
  if (HWND title = Control(IDC_TXT_TITLE)) {
    ::SetWindowTextW(title, m_strText);
    ::InvalidateRect(title, nullptr, TRUE);
  }
}

// Clears the rows, the pane's own copies of the links and then the playlist, which has to be
// refreshed last to find the list empty.
void CWebLinkListDlg::EmptyList() {
  RemoveAllItems();
  m_links.Links().clear();
  RefreshPlaylist();
}

void CWebLinkListDlg::PageComplete() {
  const int count = GetItemCount();
  if (count == 0) {
    SetText(L"Keine Titel auf dieser Seite");
    return;
  }
  CString text;
  text.Format(L"%d Titel auf dieser Seite", count);
  SetText(text);
}

// An audio MIME type is enough to make a web address a title. Otherwise the file type named by its
// path decides, and it has to be one the library handles and of the audio or video class.
bool CWebLinkListDlg::IsTitleLink(const CWebBrowserLink& link) {
  const CString& url = link.GetURL();
  if (!weblink::IsWebUrl(url)) return false;
  if (sonvera::text::StartsWithNoCase(static_cast<const wchar_t*>(link.GetMimeType()), L"audio/")) return true;
  // The address's path without its query or fragment names the file.
  std::wstring path = static_cast<const wchar_t*>(url);
  const size_t end = path.find_first_of(L"?#");
  if (end != std::wstring::npos) path.resize(end);
  // The search for the path's slash starts behind the "://", or its own slashes would be found
  // first. A path of /a/song.mp3?x=1 leaves /a/song.mp3 for the type check; an address with no
  // path, or just a slash, is no title, so the ending of a host name is not taken for a file type.
  const size_t scheme = path.find(L"://");
  const size_t slash = path.find(L'/', scheme == std::wstring::npos ? 0 : scheme + 3);
  if (slash == std::wstring::npos || slash + 1 >= path.size()) return false;
  const int type = COrvelFM::GetFileTypeOfPath(path.substr(slash).c_str());
  if (type <= 0 || !COrvelFM::IsHandledTypeCode(type)) return false;
  // A temporary record serves to turn the type code into its media class.
  CFileInfo probe;
  probe.SetFileType(static_cast<UINT>(type));
  const int mediaClass = probe.GetMediaClass();
  return mediaClass == CFileInfo::eMediaAudio || mediaClass == CFileInfo::eMediaVideo;
}

int CWebLinkListDlg::ShowPageTitles(const CWebBrowserLinkList& pageLinks) {
  if (GetSafeHwnd() == nullptr) return 0;
  int added = 0;
  for (const CWebBrowserLink& link : pageLinks.Links()) {
    // Rows are added at once, so this check also catches repeats within the same page: three links
    // to one address give one row.
    if (!IsTitleLink(link) || FindRow(link) >= 0) continue;
    AddItem(link);
    ++added;
  }
  if (added > 0) {
    // One refresh after the loop covers all the new rows. A page that adds nothing leaves the pane
    // collapsed or expanded as it was.
    RefreshPlaylist();
    if (!m_bExpanded) SetExpanded(true);
  }
  return added;
}

int CWebLinkListDlg::GetItemCount() { return m_list.GetCount(); }

CString CWebLinkListDlg::GetCellText(int row, int column) {
  CWebLinkListItem* item = m_list.GetRow(row);
  if (item == nullptr) return CString();
  // The column text is empty for this cell because a panel covers it, so the row's state is given
  // instead.
  if (column == CWebLinkList::eColDownload) return item->GetStateText();
  wchar_t text[512] = {};
  item->GetColumnText(column, text, 512);
  return CString(text);
}

IPlaylist* CWebLinkListDlg::GetPlaylist(int listId) { return listId == kListId ? m_pPlaylist : nullptr; }

void CWebLinkListDlg::BindPlaylist() {
  // A second call keeps the existing pair; UnbindPlaylist sets the pointer back to null, after
  // which the list can be bound again.
  if (m_pPlaylist != nullptr) return;
  m_pPlaylist = new CListboxPlaylist();
  m_pPlaylistList = new CGUIPlaylistListbox(&m_list, kListId);
  m_pPlaylist->SetListbox(m_pPlaylistList);
}

// The player may keep the playlist beyond the pane: it loses the list.
void CWebLinkListDlg::UnbindPlaylist() {
  // Both WM_DESTROY and the destructor call this; the second call finds null and does nothing.
  if (m_pPlaylist == nullptr) return;
  // The list is detached before either reference is released, so a playlist that lives on
  // elsewhere no longer points at the pane's list.
  m_pPlaylist->SetListbox(nullptr);
  m_pPlaylistList->Release();
  m_pPlaylistList = nullptr;
  m_pPlaylist->Release();
  m_pPlaylist = nullptr;
}

void CWebLinkListDlg::RefreshPlaylist() {
  if (m_pPlaylist != nullptr) m_pPlaylist->UpdateFromGUI(0);
}

BOOL CWebLinkListDlg::PreTranslateMessage(MSG* message) {
  HWND view = m_list.GetViewHwnd();
  if (message == nullptr || view == nullptr) return FALSE;
  const bool menuKey = message->message == WM_KEYDOWN && message->wParam == VK_APPS;
  // Windows delivers F10 as a system key, hence the two messages. The high bit of the key state
  // means Shift is held down.
  const bool shiftF10 = (message->message == WM_SYSKEYDOWN || message->message == WM_KEYDOWN) &&
                        message->wParam == VK_F10 && (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (!menuKey && !shiftF10) return FALSE;
  // The keys open the menu only when they were meant for the list's view or a window inside it,
  // such as a row's panel.
  if (message->hwnd != view && !::IsChild(view, message->hwnd)) return FALSE;
  // At the current row, else at the list's corner.
  POINT at{8, 8};
  COV_OVTLCViewItem* current = m_list.GetCurrentItem();
  if (current == nullptr) current = m_list.GetFirstSelectedItem();
  RECT row{};
  // A row with left 0 and bottom 40 puts the menu at 24, 40 in the view, just under the row; the
  // point is converted to screen coordinates afterwards.
  if (current != nullptr && m_list.GetItemRectInView(current, &row)) at = POINT{row.left + 24, row.bottom};
  ::ClientToScreen(view, &at);
  ShowContextMenu(at);
  return TRUE;
}

CWebLinkListItemDlg* CWebLinkListDlg::GetItemDialog(int row) {
  CWebLinkListItem* item = m_list.GetRow(row);
  return item != nullptr ? item->dialog.get() : nullptr;
}

std::vector<UINT> CWebLinkListDlg::BuildContextMenu() { return m_list.GetTopMenuEntries(); }

void CWebLinkListDlg::ShowContextMenu(POINT screen) {
  if (m_list.GetView() == nullptr) return;
  m_list.ShowContextMenu(screen.x, screen.y, this, 0);
}

void CWebLinkListDlg::RunCommand(UINT command) { m_list.OnCommand(command); }

void CWebLinkListDlg::PlaceItemDialogs() { m_list.PlaceItemDialogs(); }

void CWebLinkListDlg::SetExpanded(bool expanded) {
  m_bExpanded = expanded;
  // The loop runs over a copy, because a listener may add or remove listeners while it is being
  // told, which would invalidate iterators of the member. The new state is stored first, so a
  // listener that asks sees it.
  const std::vector<IWebLinkListDlg*> listeners = m_listeners;
  for (IWebLinkListDlg* listener : listeners) listener->ShowWebLinkList(expanded);
}

void CWebLinkListDlg::SetHoldUpdates(bool hold) {
  // While this is set, HandleLinkMessage drops row updates; they are not kept for later. The end
  // of loading clears it and hides the activity text.
  m_bHoldUpdates = hold;
  if (HWND activity = Control(IDC_LINK_ACTIVITY)) ::ShowWindow(activity, hold ? SW_SHOW : SW_HIDE);
}

bool CWebLinkListDlg::IsActivityShown() const {
  HWND activity = Control(IDC_LINK_ACTIVITY);
  // Reads the control's own style bit; IsWindowVisible would also say no whenever a parent window
  // is hidden.
  return activity != nullptr && (::GetWindowLongW(activity, GWL_STYLE) & WS_VISIBLE) != 0;
}

// ---- link messages ----

bool CWebLinkListDlg::PostLinkMessage(uint32_t kind, const CWebBrowserLink& link) {
  // The copy is taken under the lock because WM_DESTROY resets the member on the GUI thread. The
  // copied pointer keeps the flag itself alive, so it can still be read after the pane has dropped
  // its own.
  std::shared_ptr<std::atomic<bool>> alive;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    alive = m_pAlive;
  }
  if (alive == nullptr || !alive->load()) return false;
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (gui == nullptr) return false;
  // The window goes on the interface thread too: a message that finds it
  // gone is dropped there.
  return gui->Post([this, alive, kind, link] {
    if (alive->load()) HandleLinkMessage(kind, link);
  });
}

void CWebLinkListDlg::HandleLinkMessage(uint32_t kind, const CWebBrowserLink& link) {
  switch (kind) {
    case eDownloadStarted:
      break;  // the row shows the progress itself
    case eDownloadEnded:
      MarkDownloaded(link);
      break;
    case eAddItem:
      AddItem(link);
      break;
    case eUpdateItem:
      if (!m_bHoldUpdates) UpdateItem(link);
      break;
    case eLoadingEnded:
      SetHoldUpdates(false);
      break;
    case eRemoveAll:
      RemoveAllItems();
      break;
    case kProgress:
      // The percentage travels in the link's value field. A negative one is raised to 0 first,
      // since as an unsigned number it would turn into a huge percentage.
      ShowProgress(link, static_cast<unsigned>(std::max(0, link.m_value1)));
      break;
    case kGivenUp:
    case kFailed:
      ResetRow(link);
      break;
    default:
      break;  // not a kind of this list
  }
}

int CWebLinkListDlg::FindRow(const CWebBrowserLink& link) { return m_list.FindFirst(link); }

// Stores the link and appends its row without looking for duplicates; ShowPageTitles does that
// check before calling.
void CWebLinkListDlg::AddItem(const CWebBrowserLink& link) {
  m_links.Links().push_back(link);
  m_list.AddItem(link, this);
}

void CWebLinkListDlg::UpdateItem(const CWebBrowserLink& link) {
  // An unknown address gives index -1, for which GetRow returns null.
  CWebLinkListItem* item = m_list.GetRow(FindRow(link));
  if (item == nullptr) return;
  // The link has to be replaced before FillFileInfo, which builds the media record from it. The
  // panel is handed the new link separately.
  item->link = link;
  if (item->dialog != nullptr) item->dialog->SetLink(link);
  item->FillFileInfo();
  m_list.InvalidateItem(item);
  RefreshPlaylist();
}

void CWebLinkListDlg::MarkDownloaded(const CWebBrowserLink& link) {
  const CString& location = link.GetDownloadLocation();
  if (location.IsEmpty()) return;
  // The title counts as there once its file is.
  const DWORD attributes = ::GetFileAttributesW(location);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  // Several rows can share the address; the list marks them all and returns their indices, and
  // each is repainted. The playlist is refreshed afterwards because the rows' records have
  // changed.
  for (int index : m_list.MarkDownloaded(link)) ShowRow(index);
  RefreshPlaylist();
  // The downloaded file joins the library (the main controller's file
  // action 1), whether or not a row shows it; a file of no media type the
  // library knows stays where it is.
  const int type = COrvelFM::GetFileTypeOfPath(location);
  CJorvoMain* main = CJorvoMain::GetInstance();
  if (main == nullptr || type <= 0 || !COrvelFM::IsHandledTypeCode(type)) return;
  CFileInfoArray files;
  auto* record = new CFileInfo();
  record->SetFileType(static_cast<UINT>(type));
  record->SetPathText(location);
  files.Add(record);
  main->ExecuteFileAction(files, 1);
}

void CWebLinkListDlg::RemoveAllItems() { m_list.RemoveAllItems(); }

void CWebLinkListDlg::ResetRow(const CWebBrowserLink& link) { ShowRow(m_list.Reset(link)); }

void CWebLinkListDlg::ShowProgress(const CWebBrowserLink& link, unsigned percent) {
  ShowRow(m_list.SetProgress(link, percent));
}

void CWebLinkListDlg::ShowRow(int index) {
  // Reset and SetProgress return -1 when nothing changed; GetRow then gives null and nothing is
  // redrawn.
  if (CWebLinkListItem* row = m_list.GetRow(index)) m_list.InvalidateItem(row);
}

// ---- the browser status's download events (any thread) ----

void CWebLinkListDlg::OnDownloadStarted(CWebBrowserStatus*, const CWebBrowserLink& link) {
  PostLinkMessage(eDownloadStarted, link);
}

void CWebLinkListDlg::OnDownloadProgress(CWebBrowserStatus*, const CWebBrowserLink& link, float,
                                         unsigned long long received, unsigned long long total) {
  // Without a total there is no percentage to work out, and the division below would be by zero.
  if (total == 0) return;
  CWebBrowserLink progress = link;
  // Multiplying before dividing keeps the small steps: 1 of 3 bytes gives 33, 50 of 200 gives 25.
  // Once the received count reaches the total the result is 100, also when it runs past it, as
  // with 300 of 200.
  progress.m_value1 = static_cast<int>(std::min<unsigned long long>(received >= total ? 100 : received * 100 / total,
                                                                    100));
  PostLinkMessage(kProgress, progress);
}

// Every end marks the rows whose file is there; a cancelled or failed one
// also takes their download state away.
void CWebLinkListDlg::OnDownloadEnded(CWebBrowserStatus*, const CWebBrowserLink& link, bool cancelled,
                                      const std::wstring& path) {
  // The file went where the download says it went.
  CWebBrowserLink ended = link;
  // MarkDownloaded looks for the file at this location. Without a reported path the link keeps the
  // location it came with, and an empty one marks nothing.
  if (!cancelled && !path.empty()) ended.SetDownloadLocation(path.c_str());
  PostLinkMessage(eDownloadEnded, ended);
  // The original link is enough here, because ResetRow finds its row by the address.
  if (cancelled) PostLinkMessage(kFailed, link);
}

void CWebLinkListDlg::OnDownloadGivenUp(const CWebBrowserLink& link) { PostLinkMessage(kGivenUp, link); }

// ---- what the rows' panels ask for (GUI thread) ----

void CWebLinkListDlg::RequestLinkDownload(const CWebBrowserLink& link) {
  CWebBrowserStatus::GetInstance()->RequestDownload(link);
}

void CWebLinkListDlg::CancelLinkDownload(const CWebBrowserLink& link) {
  CWebBrowserStatus::GetInstance()->RequestCancel(link);
}

void CWebLinkListDlg::PlayItem(const CWebBrowserLink& link) { PlayRow(m_list.GetRow(FindRow(link))); }

bool CWebLinkListDlg::PlayRow(CWebLinkListItem* row) {
  if (row == nullptr || m_pPlaylist == nullptr || row->GetFileInfo() == nullptr) return false;
  // A title to buy can be played before its file is there as long as it has an address; a title of
  // the other kind has to be available.
  const bool toBuy = row->GetKind() == 1 && !row->link.GetURL().IsEmpty();
  if (!row->available && !toBuy) return false;
  // The row is the list's focused title: the playlist hands it to the deck
  // and goes on with the rows below it.
  if (m_list.GetView() != nullptr) m_list.SetCurrentItem(row);
  // The playlist is brought up to date after the row has become current and before the controller
  // is asked to play from it.
  RefreshPlaylist();
  IFilesListboxController* controller = GetFilesListboxController();
  return controller != nullptr && controller->PlayFocusedTitle(m_pPlaylist, 0);
}

bool CWebLinkListDlg::ToggleLinkDownload(const CWebBrowserLink& link) {
  if (CWebLinkListItem* row = m_list.GetRow(FindRow(link))) {
    row->downloading = true;
    m_list.InvalidateItem(row);
  }
  // The queue's copy names the list as the link's owner.
  return CWebBrowserStatus::GetInstance()->ToggleDownload(link);
}

// ---- the list's reports ----

void CWebLinkListDlg::TellSelectionChanged() {
  // A copy again, as listeners may change the registration from inside the call. The playlist they
  // are given is null once it has been unbound.
  const std::vector<IWebLinkListDlg*> listeners = m_listeners;
  for (IWebLinkListDlg* listener : listeners) listener->OnWebLinkSelectionChanged(&m_list, GetPlaylist(kListId));
}

bool CWebLinkListDlg::OnItemSelectionChanged(COV_Sender&, COV_OVTLCViewItem*, bool, bool) {
  TellSelectionChanged();
  return false;
}

bool CWebLinkListDlg::OnSelectionChanged(COV_Sender&, int) {
  TellSelectionChanged();
  return false;
}

bool CWebLinkListDlg::OnDoubleClick(COV_Sender&, COV_OVTLCViewItem* item, POINT) {
  // The cast yields null for a missing item or one that is not a title row, and the double click
  // then does nothing.
  if (auto* row = dynamic_cast<CWebLinkListItem*>(item)) PlayItem(row->link);
  return false;
}

// ---- window ----

namespace {
// The default skin's panel text and ground (its buttons' colours).
constexpr COLORREF kCaptionText = RGB(220, 224, 232);
// OnInitDialog makes the caption brush from the same three numbers; the two must stay equal, or
// the texts would stand on boxes of a different colour than the ground around them.
constexpr COLORREF kCaptionGround = RGB(30, 34, 42);
}  // namespace

// Lets a page hand over its layout after the pane was created. A button that already has a skin is
// kept; otherwise it is made anew from the layout, with a plain one as fallback. The result says
// whether the button is skinned now.
bool CWebLinkListDlg::TakeLayoutLook(COV_BeautyDialogDesigner* layout) {
  if (GetSafeHwnd() == nullptr || m_expand.IsSkinned()) return m_expand.IsSkinned();
  const RECT none{0, 0, 0, 0};
  // The old button goes first, as the new one takes over the same member and control id.
  m_expand.Destroy();
  if (!m_expand.CreateWithLayout(L"Titelliste", none, this, IDC_BTN_EXPAND, layout))
    m_expand.Create(L"Titelliste", none, this, IDC_BTN_EXPAND);
  // Without a look of its own layout the rows take the page layout's look
  // of the title list (the skin's font and colours).
  if (auto* dialog = dynamic_cast<COVJorvoDialog*>(layout); dialog != nullptr && !m_bLayoutLook) {
    // Taking a look can bring other columns with it, so the titles' own are set up again
    // afterwards.
    if (m_list.ApplyLayoutLook(*dialog, kLayoutName)) m_list.SetupColumns();
  }
  // The caption's texts beside the skin's button: light on the skin's dark
  // panel ground.
  if (m_expand.IsSkinned() && m_captionGround == nullptr) m_captionGround = ::CreateSolidBrush(kCaptionGround);
  RECT client{};
  GetClientRect(&client);
  Place(client.right - client.left, client.bottom - client.top);
  if (m_captionGround != nullptr) Invalidate(TRUE);
  return m_expand.IsSkinned();
}

void CWebLinkListDlg::Place(int cx, int cy) {
  // Size messages can arrive while the dialog is still being created; there is nothing to lay out
  // until the button exists.
  if (m_expand.GetSafeHwnd() == nullptr) return;
  m_expand.MoveWindow(2, 2, 96, kCaptionHeight - 4);
  // With a width of 400 the button takes 2 to 98, the title 104 to 306 and the activity text 312
  // to 396. In a pane narrower than 198 the title shrinks to nothing, and the activity text never
  // starts left of 104.
  const int textWidth = std::max(0, cx - 108 - 90);
  if (HWND title = Control(IDC_TXT_TITLE)) ::MoveWindow(title, 104, 4, textWidth, kCaptionHeight - 6, TRUE);
  if (HWND activity = Control(IDC_LINK_ACTIVITY))
    ::MoveWindow(activity, std::max(104, cx - 88), 4, 84, kCaptionHeight - 6, TRUE);
  if (HWND view = m_list.GetViewHwnd())
    ::MoveWindow(view, 0, kCaptionHeight, std::max(1, cx), std::max(1, cy - kCaptionHeight), TRUE);
  // Moving the view moves the cells, so the panels are put back onto them at once instead of at
  // the next timer tick.
  PlaceItemDialogs();
}

LRESULT CWebLinkListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) Place(LOWORD(lParam), HIWORD(lParam));
  // The static controls ask for their colours here. The returned brush fills their ground and
  // stays the pane's property; without one the base class answers.
  if (message == WM_CTLCOLORSTATIC && m_captionGround != nullptr) {
    ::SetTextColor(reinterpret_cast<HDC>(wParam), kCaptionText);
    ::SetBkColor(reinterpret_cast<HDC>(wParam), kCaptionGround);
    return reinterpret_cast<LRESULT>(m_captionGround);
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_BTN_EXPAND && HIWORD(wParam) == BN_CLICKED) {
    SetExpanded(!m_bExpanded);
    return 0;
  }
  if (message == WM_TIMER && wParam == kPlaceTimer) {
    PlaceItemDialogs();
    return 0;
  }
  if (message == WM_DESTROY) {
    KillTimer(kPlaceTimer);
    // A window gets WM_DESTROY before its children are destroyed, so the list's settings can still
    // be read and saved here. When no list was made there is nothing to save or detach.
    if (m_list.GetView() != nullptr) {
      m_list.SaveListSettings(CWebLinkList::kSettingsName);
      if (CActiveKeyTragetAggregator* keys = m_list.GetAggregator()) keys->RemoveTarget(&m_list);
      m_list.COV_OVTLCBaseListboxListenerAccu::RemoveListener(static_cast<COV_OVTLCBaseListboxListener*>(this));
    }
    // The playlist lets go of the list before the rows are deleted.
    UnbindPlaylist();
    RemoveAllItems();
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Clearing the flag stops calls that are already posted, through their own copies; resetting
      // the member makes PostLinkMessage refuse new ones.
      if (m_pAlive != nullptr) m_pAlive->store(false);
      m_pAlive.reset();
    }
    if (m_bStatusListener) {
      CWebBrowserStatus::GetInstance()->RemoveListener(this);
      // The cleared mark lets a window created later for the same pane register again in
      // OnInitDialog.
      m_bStatusListener = false;
    }
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
