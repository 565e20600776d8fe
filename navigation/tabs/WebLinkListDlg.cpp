#include "navigation/tabs/WebLinkListDlg.h"

#include <algorithm>
#include <cwctype>

#include "appgui/JorvoMenu.h"
#include "appgui/OvDragDrop.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/GuiThreadCalls.h"
#include "platform/mfc/Menu.h"
#include "scanning/OrvelFM.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/WinUser.h"

namespace {

// The list's columns, in their order: id, heading, width, right-aligned.
struct SColumn {
  int id;
  const wchar_t* heading;
  int width;
  bool right;
};
constexpr SColumn kColumns[] = {
    {-1, L"", 0, false},          {1, L"Name", 200, false},        {2, L"K\u00fcnstler", 200, false},
    {3, L"Album", 200, false},    {5, L"Titell\u00e4nge", 70, true}, {7, L"Download", 160, false},
    {6, L"Bitrate", 55, true},    {4, L"Genre", 90, false},
};
constexpr int kNameColumn = 1;
constexpr int kDownloadColumn = 5;


constexpr UINT_PTR kPlaceTimer = 1;
// Rows whose cell top is at most this far down lie under the header.
constexpr int kHeaderHeight = 16;

}  // namespace

CWebLinkListDlg::MenuRunner& CWebLinkListDlg::ContextMenuRunner() {
  // The skin's menu, as the other lists' item menus.
  static MenuRunner runner = [](CMenu& menu, CWnd* owner, int x, int y) -> UINT {
    return TrackSkinnedCopy(&menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, POINT{x, y}, owner);
  };
  return runner;
}

CWebLinkListDlg::CWebLinkListDlg() = default;

CWebLinkListDlg::~CWebLinkListDlg() {
  if (m_bStatusListener) CWebBrowserStatus::GetInstance()->RemoveListener(this);
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  if (m_captionGround != nullptr) ::DeleteObject(m_captionGround);
}

bool CWebLinkListDlg::Create(CWnd* parent, UINT id, const RECT& rect) {
  if (!CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
    return false;
  const RECT none{0, 0, 0, 0};
  m_expand.Create(L"Titelliste", none, this, IDC_BTN_EXPAND);
  m_text.Create(m_strText, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_TEXT);
  // Shown while titles are being loaded.
  m_activity.Create(L"progress", WS_CHILD | SS_LEFT | SS_NOPREFIX, none, this, IDC_LINK_ACTIVITY);
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_SHOWSELALWAYS, none, this, IDC_LIST);
  if (m_list.GetSafeHwnd() != nullptr) {
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
      m_list.InsertColumn(i, kColumns[i].heading, kColumns[i].right ? LVCFMT_RIGHT : LVCFMT_LEFT, kColumns[i].width,
                          i);
  }
  Place(rect.right - rect.left, rect.bottom - rect.top);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pAlive = std::make_shared<std::atomic<bool>>(true);
  }
  if (!m_bStatusListener) {
    CWebBrowserStatus::GetInstance()->AddListener(this);
    m_bStatusListener = true;
  }
  // The panels follow their cells when the list scrolls.
  SetTimer(kPlaceTimer, 150, nullptr);
  return true;
}

void CWebLinkListDlg::AddListener(IWebLinkListDlg* listener) {
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CWebLinkListDlg::RemoveListener(IWebLinkListDlg* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CWebLinkListDlg::SetText(const wchar_t* text) {
  m_strText = text != nullptr ? text : L"";
  if (m_text.GetSafeHwnd() != nullptr) m_text.SetWindowText(m_strText);
}

void CWebLinkListDlg::EmptyList() {
  RemoveAllItems();
  m_links.Links().clear();
}

void CWebLinkListDlg::PageComplete() {
  // The page view finds no titles to play on a page: it shows text and links.
  if (GetItemCount() == 0) SetText(L"Keine Titel auf dieser Seite");
}

int CWebLinkListDlg::GetItemCount() const { return static_cast<int>(m_rows.size()); }

CString CWebLinkListDlg::GetCellText(int row, int column) const {
  if (m_list.GetSafeHwnd() == nullptr || row < 0 || row >= m_list.GetItemCount()) return CString();
  return m_list.GetItemText(row, column);
}

IPlaylist* CWebLinkListDlg::GetPlaylist(int) { return nullptr; }

BOOL CWebLinkListDlg::PreTranslateMessage(MSG* message) {
  if (message == nullptr || m_list.GetSafeHwnd() == nullptr) return FALSE;
  const bool menuKey = message->message == WM_KEYDOWN && message->wParam == VK_APPS;
  const bool shiftF10 = (message->message == WM_SYSKEYDOWN || message->message == WM_KEYDOWN) &&
                        message->wParam == VK_F10 && (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (!menuKey && !shiftF10) return FALSE;
  if (message->hwnd != m_list.GetSafeHwnd() && !::IsChild(m_list.GetSafeHwnd(), message->hwnd)) return FALSE;
  // At the focused row, else at the list's corner.
  POINT at{8, 8};
  const int focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
  RECT row{};
  if (focused >= 0 && m_list.GetItemRect(focused, &row, LVIR_BOUNDS)) at = POINT{row.left + 24, row.bottom};
  ::ClientToScreen(m_list.GetSafeHwnd(), &at);
  ShowContextMenu(at);
  return TRUE;
}

std::vector<int> CWebLinkListDlg::SelectedRows() const {
  std::vector<int> rows;
  if (m_list.GetSafeHwnd() == nullptr) return rows;
  for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
    if (i < static_cast<int>(m_rows.size())) rows.push_back(i);
  return rows;
}

CWebLinkListItemDlg* CWebLinkListDlg::GetItemDialog(int row) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
  return m_rows[static_cast<size_t>(row)].dialog.get();
}

std::vector<UINT> CWebLinkListDlg::BuildContextMenu(CMenu* menu) {
  std::vector<UINT> commands;
  auto add = [&](UINT id, const CString& text) {
    if (std::find(commands.begin(), commands.end(), id) != commands.end()) return;
    commands.push_back(id);
    if (menu != nullptr) menu->AppendMenu(MF_STRING, id, text);
  };
  for (int index : SelectedRows()) {
    const CWebLinkListItem& row = m_rows[static_cast<size_t>(index)];
    if (row.available || row.dialog == nullptr) continue;
    if (row.dialog->IsShown(CWebLinkListItemDlg::IDC_BTN_CANCEL))
      add(kCmdCancel, row.dialog->GetCaption(CWebLinkListItemDlg::IDC_BTN_CANCEL));
    else if (row.dialog->IsShown(CWebLinkListItemDlg::IDC_BTN_DOWNLOAD))
      add(kCmdDownload, row.dialog->GetCaption(CWebLinkListItemDlg::IDC_BTN_DOWNLOAD));
  }
  if (!commands.empty()) {
    commands.push_back(0);
    if (menu != nullptr) menu->AppendMenu(MF_SEPARATOR);
  }
  commands.push_back(kCmdSelectAll);
  if (menu != nullptr) menu->AppendMenu(MF_STRING, kCmdSelectAll, L"Alles ausw\u00e4hlen");
  return commands;
}

void CWebLinkListDlg::ShowContextMenu(POINT screen) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  BuildContextMenu(&menu);
  const UINT chosen = ContextMenuRunner()(menu, this, screen.x, screen.y);
  if (chosen != 0) RunCommand(chosen);
}

void CWebLinkListDlg::RunCommand(UINT command) {
  const std::vector<int> selected = SelectedRows();
  if (command == kCmdSelectAll) {
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) m_list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    return;
  }
  if (selected.empty()) return;
  if (command == kCmdDownload) {
    // One folder dialog for all the selected titles that are not there yet.
    std::vector<CWebBrowserLink> links;
    for (int index : selected) {
      CWebLinkListItem& row = m_rows[static_cast<size_t>(index)];
      if (row.available || row.dialog == nullptr || !row.dialog->IsShown(CWebLinkListItemDlg::IDC_BTN_DOWNLOAD))
        continue;
      links.push_back(row.link);
      row.downloading = true;
      ShowRow(index);
    }
    if (!links.empty()) CWebBrowserStatus::GetInstance()->DownloadAll(links);
    return;
  }
  for (int index : selected) {
    CWebLinkListItemDlg* dialog = m_rows[static_cast<size_t>(index)].dialog.get();
    if (dialog == nullptr) continue;
    if (command == kCmdCancel) dialog->OnCancel();
    if (command == kCmdBuy) dialog->OnBuy();
  }
}

void CWebLinkListDlg::BeginDrag() {
  COvDataSource* source = m_rows.MakeDragSource(SelectedRows(), nullptr);
  if (source == nullptr) return;
  source->SetPreferredDropEffect(DROPEFFECT_COPY);
  source->StartDrag(DROPEFFECT_COPY);
  source->ExternalRelease();
}

void CWebLinkListDlg::PlaceItemDialogs() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  CRect client;
  m_list.GetClientRect(&client);
  for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
    CWebLinkListItemDlg* dialog = m_rows[static_cast<size_t>(i)].dialog.get();
    if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr) continue;
    CRect cell;
    if (!m_list.GetSubItemRect(i, kDownloadColumn, LVIR_BOUNDS, cell) || cell.top <= kHeaderHeight ||
        cell.top >= client.bottom || cell.Width() <= 2) {
      if (dialog->IsWindowVisible()) dialog->ShowWindow(SW_HIDE);
      continue;
    }
    CRect now;
    dialog->GetWindowRect(&now);
    m_list.ScreenToClient(&now);
    const CRect wanted(cell.left + 1, cell.top, cell.right, cell.bottom);
    if (now != wanted) dialog->MoveWindow(wanted.left, wanted.top, wanted.Width(), wanted.Height());
    if (!dialog->IsWindowVisible()) dialog->ShowWindow(SW_SHOWNA);
  }
}

void CWebLinkListDlg::SetExpanded(bool expanded) {
  m_bExpanded = expanded;
  const std::vector<IWebLinkListDlg*> listeners = m_listeners;
  for (IWebLinkListDlg* listener : listeners) listener->ShowWebLinkList(expanded);
}

void CWebLinkListDlg::SetHoldUpdates(bool hold) {
  m_bHoldUpdates = hold;
  if (m_activity.GetSafeHwnd() != nullptr) m_activity.ShowWindow(hold ? SW_SHOW : SW_HIDE);
}

bool CWebLinkListDlg::IsActivityShown() const {
  return m_activity.GetSafeHwnd() != nullptr && (m_activity.GetStyle() & WS_VISIBLE) != 0;
}

// ---- link messages ----

bool CWebLinkListDlg::PostLinkMessage(uint32_t kind, const CWebBrowserLink& link) {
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

int CWebLinkListDlg::FindRow(const CWebBrowserLink& link) const { return m_rows.FindFirst(link); }

void CWebLinkListDlg::AddItem(const CWebBrowserLink& link) {
  m_links.Links().push_back(link);
  const int index = m_rows.AddItem(link, this, m_list.GetSafeHwnd() != nullptr ? &m_list : nullptr);
  if (m_list.GetSafeHwnd() != nullptr) m_list.InsertItem(index, L"");
  ShowRow(index);
  PlaceItemDialogs();
}

void CWebLinkListDlg::UpdateItem(const CWebBrowserLink& link) {
  const int row = FindRow(link);
  if (row < 0) return;
  CWebLinkListItem& item = m_rows[static_cast<size_t>(row)];
  item.link = link;
  if (item.dialog != nullptr) item.dialog->SetLink(link);
  item.FillFileInfo();
  ShowRow(row);
}

void CWebLinkListDlg::MarkDownloaded(const CWebBrowserLink& link) {
  const CString& location = link.GetDownloadLocation();
  if (location.IsEmpty()) return;
  // The title counts as there once its file is.
  const DWORD attributes = ::GetFileAttributesW(location);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  for (int index : m_rows.MarkDownloaded(link)) ShowRow(index);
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

void CWebLinkListDlg::RemoveAllItems() {
  m_rows.RemoveAllItems();
  if (m_list.GetSafeHwnd() != nullptr) m_list.DeleteAllItems();
}

void CWebLinkListDlg::ResetRow(const CWebBrowserLink& link) { ShowRow(m_rows.Reset(link)); }

void CWebLinkListDlg::ShowProgress(const CWebBrowserLink& link, unsigned percent) {
  ShowRow(m_rows.SetProgress(link, percent));
}

void CWebLinkListDlg::ShowRow(int index) {
  if (index < 0 || index >= static_cast<int>(m_rows.size()) || m_list.GetSafeHwnd() == nullptr) return;
  const CWebLinkListItem& row = m_rows[static_cast<size_t>(index)];
  const CString& title = row.link.GetTitle();
  m_list.SetItemText(index, kNameColumn, title.IsEmpty() ? row.link.GetURL() : title);
  CString state;
  if (row.downloading)
    state.Format(L"%u %%", static_cast<unsigned>(row.highestPercent));
  else
    state = row.available ? L"Listen" : L"Download";
  m_list.SetItemText(index, kDownloadColumn, state);
}

// ---- the browser status's download events (any thread) ----

void CWebLinkListDlg::OnDownloadStarted(CWebBrowserStatus*, const CWebBrowserLink& link) {
  PostLinkMessage(eDownloadStarted, link);
}

void CWebLinkListDlg::OnDownloadProgress(CWebBrowserStatus*, const CWebBrowserLink& link, float,
                                         unsigned long long received, unsigned long long total) {
  if (total == 0) return;
  CWebBrowserLink progress = link;
  progress.m_value1 = static_cast<int>(std::min<unsigned long long>(received >= total ? 100 : received * 100 / total,
                                                                    100));
  PostLinkMessage(kProgress, progress);
}

// Every end marks the rows whose file is there; a cancelled or failed one
// also takes their download state away.
void CWebLinkListDlg::OnDownloadEnded(CWebBrowserStatus*, const CWebBrowserLink& link, bool cancelled,
                                      const std::wstring&) {
  PostLinkMessage(eDownloadEnded, link);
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

// The page's titles are ordinary links: none is offered for pre-listening.
void CWebLinkListDlg::PlayItem(const CWebBrowserLink&) {}

bool CWebLinkListDlg::ToggleLinkDownload(const CWebBrowserLink& link) {
  const int index = FindRow(link);
  if (index >= 0) {
    m_rows[static_cast<size_t>(index)].downloading = true;
    ShowRow(index);
  }
  return CWebBrowserStatus::GetInstance()->ToggleDownload(link);
}

// ---- window ----

namespace {
// The default skin's panel text and ground (its buttons' colours).
constexpr COLORREF kCaptionText = RGB(220, 224, 232);
constexpr COLORREF kCaptionGround = RGB(30, 34, 42);
}  // namespace

bool CWebLinkListDlg::TakeLayoutLook(COV_BeautyDialogDesigner* layout) {
  if (GetSafeHwnd() == nullptr || m_expand.IsSkinned()) return m_expand.IsSkinned();
  const RECT none{0, 0, 0, 0};
  m_expand.Destroy();
  if (!m_expand.CreateWithLayout(L"Titelliste", none, this, IDC_BTN_EXPAND, layout))
    m_expand.Create(L"Titelliste", none, this, IDC_BTN_EXPAND);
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
  if (m_expand.GetSafeHwnd() == nullptr) return;
  m_expand.MoveWindow(2, 2, 96, kCaptionHeight - 4);
  const int textWidth = std::max(0, cx - 108 - 90);
  m_text.MoveWindow(104, 4, textWidth, kCaptionHeight - 6);
  m_activity.MoveWindow(std::max(104, cx - 88), 4, 84, kCaptionHeight - 6);
  m_list.MoveWindow(0, kCaptionHeight, cx, std::max(0, cy - kCaptionHeight));
  PlaceItemDialogs();
}

LRESULT CWebLinkListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) Place(LOWORD(lParam), HIWORD(lParam));
  if (message == WM_CTLCOLORSTATIC && m_captionGround != nullptr) {
    ::SetTextColor(reinterpret_cast<HDC>(wParam), kCaptionText);
    ::SetBkColor(reinterpret_cast<HDC>(wParam), kCaptionGround);
    return reinterpret_cast<LRESULT>(m_captionGround);
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_BTN_EXPAND && HIWORD(wParam) == BN_CLICKED) {
    SetExpanded(!m_bExpanded);
    return 0;
  }
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom == m_list.GetSafeHwnd() && header->code == static_cast<UINT>(LVN_BEGINDRAG)) {
      BeginDrag();
      return 0;
    }
    if (header->hwndFrom == m_list.GetSafeHwnd() && header->code == static_cast<UINT>(LVN_ITEMCHANGED)) {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // A row that became selected or lost its selection: the page hears
      // of it (the title list is no skinned list and has no playlist).
      if ((change->uChanged & LVIF_STATE) != 0 &&
          ((change->uOldState ^ change->uNewState) & LVIS_SELECTED) != 0) {
        const std::vector<IWebLinkListDlg*> listeners = m_listeners;
        for (IWebLinkListDlg* listener : listeners) listener->OnWebLinkSelectionChanged(nullptr, nullptr);
      }
      return 0;
    }
    if (header->hwndFrom == m_list.GetSafeHwnd() && header->code == static_cast<UINT>(NM_DBLCLK)) {
      const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
      if (activate->iItem >= 0 && activate->iItem < static_cast<int>(m_rows.size()))
        PlayItem(m_rows[static_cast<size_t>(activate->iItem)].link);
      return 0;
    }
  }
  if (message == WM_TIMER && wParam == kPlaceTimer) {
    PlaceItemDialogs();
    return 0;
  }
  if (message == WM_CONTEXTMENU) {
    POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    ShowContextMenu(at);
    return 0;
  }
  if (message == WM_DESTROY) {
    KillTimer(kPlaceTimer);
    RemoveAllItems();
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_pAlive != nullptr) m_pAlive->store(false);
      m_pAlive.reset();
    }
    if (m_bStatusListener) {
      CWebBrowserStatus::GetInstance()->RemoveListener(this);
      m_bStatusListener = false;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
