/*
 * Shows web links as rows of a details list, each with a file record for its text columns and,
 * where the view has a window, a small child dialog laid over its "Download" cell. The record is
 * read from the local file when the download location exists and otherwise describes the stream.
 * Progress, completion and giving up find their rows by address and then change the row together
 * with its dialog. The dialogs are real windows that do not move with the drawn cells, so they are
 * placed again after adding, scrolling, layout changes and painting. Row numbers are positions in
 * a list gathered afresh from the view, so they hold only until the rows change.
 */
#include "navigation/tabs/WebLinkList.h"

#include <algorithm>
#include <cwchar>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyboardHandlerBase.h"
#include "appgui/ListColumnTable.h"
#include "appgui/OvDragDrop.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "navigation/navigator/OnlineNodes.h"
#include "online/WebStreamFileInfo.h"
#include "platform/mfc/Menu.h"
#include "scanning/OrvelFM.h"
#include "platform/win32/files/ExistingFile.h"
#include "platform/win32/user/WinUser.h"
#include "skin/controls/Menu.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/treelist/TreeListView.h"
#include "views/lists/FilesListboxClipboard.h"

namespace {

// The case of letters is ignored over the whole address, its path included.
bool SameAddress(const CString& a, const CString& b) {
  return sonvera::text::EqualsNoCase(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
}

// The record of a file that is there, read from the file (its type and
// tags); a file without a title of its own keeps the link's.
CFileInfo* FileRecordOf(const CWebBrowserLink& link) {
  auto* record = new CFileInfo();
  const CString& path = link.GetDownloadLocation();
  // Without a scanner, or when reading returns 0, the record gets just its path and type. The type
  // is held at 0 or above because a negative result would turn into a huge number as UINT.
  if (COrvelFM* fm = COrvelFM::GetInstance(); fm == nullptr || fm->ReadFileInfoFromPath(path, *record, 0) == 0) {
    record->SetPathText(path);
    record->SetFileType(static_cast<UINT>(std::max(0, COrvelFM::GetFileTypeOfPath(path))));
  }
  record->SetExists(true);
  if (record->GetTitle().IsEmpty() && !link.GetTitle().IsEmpty()) record->SetTitle(link.GetTitle());
  return record;
}

// The result tells whether there is text to show, not whether copying worked: an empty text clears
// the buffer and gives false. Longer texts are cut to fit: with size 4, "Album" becomes "Alb" and
// the closing zero.
bool CopyText(const wchar_t* text, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  buffer[0] = 0;
  if (text == nullptr) return false;
  wcsncpy(buffer, text, static_cast<size_t>(size - 1));
  buffer[size - 1] = 0;
  return buffer[0] != 0;
}

// Rows whose cell top is at most this far down lie under the header.
constexpr int kHeaderHeight = 16;
// The draw-state bits of a row that change the "Download" cell's ground.
constexpr UINT kDrawSelected = 0x2;
constexpr UINT kDrawOddRow = 0x100;

}  // namespace

// ---- a row ----

CWebLinkListItem::CWebLinkListItem(const CWebBrowserLink& l, int kind) : link(l), m_kind(kind) { FillFileInfo(); }

// The dialog goes before the row gives back its reference to the record.
CWebLinkListItem::~CWebLinkListItem() {
  dialog.reset();
  SetFileInfo(nullptr);
}

// Chooses the record by whether the file exists at this moment, so it has to run again once a
// download has ended; MarkDownloaded does that. The constructor calls it before there is a dialog,
// which is why AddItem passes the availability on later.
void CWebLinkListItem::FillFileInfo() {
  available = sonvera::win32::IsExistingFile(static_cast<const wchar_t*>(link.GetDownloadLocation()));
  if (dialog != nullptr) dialog->SetAvailable(available);
  CFileInfo* record = nullptr;
  if (available) {
    record = FileRecordOf(link);
  } else {
    auto* stream = new CWebStreamFileInfo(link);
    // A title to buy is only offered: its record says so.
    if (m_kind == 1) stream->SetStateFlags(static_cast<BYTE>(stream->GetStateFlags() | 0x10));
    record = stream;
  }
  // A new record's count starts at 0: the row's reference is its first.
  SetFileInfo(record);
  const OvOSAL::OvString title = record->GetTitle();
  // The row's text falls back in steps: the record's title, then the link's title, then the
  // address.
  SetText(!title.IsEmpty() ? static_cast<const wchar_t*>(title)
                           : static_cast<const wchar_t*>(link.GetTitle().IsEmpty() ? link.GetURL() : link.GetTitle()));
}

bool CWebLinkListItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  CFileInfo* record = m_pFileInfo;
  switch (kind) {
    case CWebLinkList::eColName: {
      // A stream's record names the address's last step when the link has
      // no title; the column shows the address then.
      const bool stream = dynamic_cast<CWebStreamFileInfo*>(record) != nullptr;
      // For a stream the link's own title is asked, not the record's, so that an untitled stream
      // leaves this empty and the address is used below.
      const OvOSAL::OvString title = record == nullptr ? OvOSAL::OvString()
                                     : stream          ? OvOSAL::OvString(static_cast<const wchar_t*>(link.GetTitle()))
                                                       : record->GetTitle();
      return CopyText(!title.IsEmpty() ? static_cast<const wchar_t*>(title)
                                       : static_cast<const wchar_t*>(link.GetURL()),
                      buffer, size);
    }
    case CWebLinkList::eColArtist:
      // The list has column numbers of its own; the base class is asked with the global ones of
      // similar name.
      return record != nullptr && CMVJorvoItem::GetColumnText(::eColArtist, buffer, size);
    case CWebLinkList::eColAlbum:
      return record != nullptr && CMVJorvoItem::GetColumnText(::eColAlbum, buffer, size);
    case CWebLinkList::eColGenre:
      return record != nullptr && CMVJorvoItem::GetColumnText(::eColGenre, buffer, size);
    case CWebLinkList::eColLength:
      // A play length of 0 or less counts as unknown and leaves the cell empty instead of showing
      // a zero time.
      if (record == nullptr || record->GetPlayLengthMs() <= 0) return CopyText(L"", buffer, size);
      return CMVJorvoItem::GetColumnText(::eColPlayTime, buffer, size);
    case CWebLinkList::eColBitrate: {
      // The bitrate is shown in thousands, rounded down: 128000 gives "128", while 999 gives 0 and
      // so an empty cell.
      if (record == nullptr || !record->HasBitrate() || record->GetBitrate() / 1000 < 1)
        return CopyText(L"", buffer, size);
      wchar_t text[16] = {};
      swprintf(text, 16, L"%u", static_cast<unsigned>(record->GetBitrate() / 1000));
      return CopyText(text, buffer, size);
    }
    case CWebLinkList::eColAddress:
      return CopyText(link.GetURL(), buffer, size);
    default:
      return CopyText(L"", buffer, size);
  }
}

UINT CWebLinkListItem::GetColumnFormat(int kind) {
  switch (kind) {
    case CWebLinkList::eColLength:
    case CWebLinkList::eColBitrate: return DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    case CWebLinkList::eColAddress: return DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS;
    default: return DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  }
}

CString CWebLinkListItem::GetStateText() const {
  CString state;
  // A running download wins over a file that is already there, so a title fetched again shows its
  // percentage, such as "42 %".
  if (downloading)
    state.Format(L"%u %%", static_cast<unsigned>(highestPercent));
  else
    state = available ? L"Listen" : L"Download";
  return state;
}

// ---- the list ----

CWebLinkList::CWebLinkList() {
  m_sortColumn = -1;
  m_settingsSection = kSettingsName;
}

// The rows are deleted here, while the list's own members still exist, and not left to the base
// class's destructor.
CWebLinkList::~CWebLinkList() { RemoveAllItems(); }

// One runner is shared by all lists of this class. It is returned by reference so that a caller
// can install its own; while it is null, TrackContextMenu uses the base class's menu.
CWebLinkList::MenuRunner& CWebLinkList::ContextMenuRunner() {
  static MenuRunner runner = nullptr;
  return runner;
}

int CWebLinkList::Create(CWnd* parent, int id, int left, int top, int right, int bottom) {
  const int result = CFilesListbox::Create(parent, id, left, top, right, bottom);
  // A result other than 0 is a failure and is handed on before the columns are touched.
  if (result != 0) return result;
  // The cells of the titles are the list's own: no marker of other lists
  // draws into them.
  for (UINT kind : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    while (true) {
      // The lookup hands out a reference, which is released here. The loop asks again for the same
      // kind because it may have more than one controller, and ends when none is found.
      ILBColumnController* controller = nullptr;
      if (!GetColumnController(kind, &controller)) break;
      controller->Release();
      RemoveColumnController(kind, true);
    }
  SetupColumns();
  return 0;
}

void CWebLinkList::SetupColumns() {
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return;
  // The three texts run in parallel, so a column must be added or moved in all of them at the same
  // place. The sixth entries, for example, give column 7 a width of 160 and the caption
  // "Download".
  view->SetColumns(L"-1,1,2,3,5,7,6,4", L"0,200,200,200,70,160,55,90",
                   L"\"\",\"Name\",\"K\u00fcnstler\",\"Album\",\"Titell\u00e4nge\",\"Download\",\"Bitrate\",\"Genre\"");
  SetViewMode(eModeDetails);
  SetSortColumnById(-2, 0, 0);
}

// The view's window is the parent of the row dialogs. It is asked for at each use and not kept;
// null means there is no window yet, and AddItem then makes a row without a dialog.
CWnd* CWebLinkList::DrawingWindow() {
  HWND window = GetViewHwnd();
  return window != nullptr ? CWnd::FromHandle(window) : nullptr;
}

CWebLinkListItem* CWebLinkList::AddItem(const CWebBrowserLink& link, IWebLinkItem* owner, int kind) {
  auto* row = new CWebLinkListItem(link, kind);
  // The number is used up even if adding fails below. Gaps do no harm, as CompareItems looks only
  // at which number is smaller.
  row->order = m_nextOrder++;
  if (CWnd* window = DrawingWindow()) {
    row->dialog = std::make_unique<CWebLinkListItemDlg>(owner, link, kind);
    if (!row->dialog->Create(window))
      row->dialog.reset();
    else
      row->dialog->SetAvailable(row->available);
  }
  // If the view does not take the row, the reference held here is given back and the caller gets
  // null. On success the returned pointer is the list's row, which the caller must not use after
  // the row is removed.
  if (GetView() == nullptr || !CFilesListbox::AddItem(row)) {
    row->Release();
    return nullptr;
  }
  PlaceItemDialogs();
  return row;
}

// Gathers the rows in the view's present order. Items of another type are left out and not
// counted, so an index used in this class is a position in this vector and not necessarily the
// view's own. The pointers carry no references.
std::vector<CWebLinkListItem*> CWebLinkList::GetRows() {
  std::vector<CWebLinkListItem*> rows;
  if (GetView() == nullptr) return rows;
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr; item = GetNextSiblingItem(item))
    if (auto* row = dynamic_cast<CWebLinkListItem*>(item)) rows.push_back(row);
  return rows;
}

CWebLinkListItem* CWebLinkList::GetRow(int index) {
  const std::vector<CWebLinkListItem*> rows = GetRows();
  if (index < 0 || index >= static_cast<int>(rows.size())) return nullptr;
  return rows[static_cast<size_t>(index)];
}

int CWebLinkList::GetCount() { return static_cast<int>(GetRows().size()); }

int CWebLinkList::IndexOf(CWebLinkListItem* row) {
  const std::vector<CWebLinkListItem*> rows = GetRows();
  const auto at = std::find(rows.begin(), rows.end(), row);
  return at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
}

// The indices come in rising order and fit a GetRows result taken while the list is unchanged,
// which is how the menu and command code below uses them.
std::vector<int> CWebLinkList::SelectedRows() {
  std::vector<int> selected;
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return selected;
  const std::vector<CWebLinkListItem*> rows = GetRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (view->IsItemSelected(rows[i])) selected.push_back(static_cast<int>(i));
  return selected;
}

void CWebLinkList::SelectRow(int index, bool select) {
  if (CWebLinkListItem* row = GetRow(index)) SelectItem(row, select, true);
}

// The same address may stand in several rows, so all of them are returned in view order.
// MarkDownloaded changes every one, while SetProgress and Reset change the first only.
std::vector<CWebLinkListItem*> CWebLinkList::Matching(const CWebBrowserLink& link) {
  std::vector<CWebLinkListItem*> matching;
  for (CWebLinkListItem* row : GetRows())
    if (SameAddress(row->link.GetURL(), link.GetURL())) matching.push_back(row);
  return matching;
}

int CWebLinkList::FindFirst(const CWebBrowserLink& link) {
  const std::vector<CWebLinkListItem*> matching = Matching(link);
  return matching.empty() ? -1 : IndexOf(matching.front());
}

std::vector<int> CWebLinkList::MarkDownloaded(const CWebBrowserLink& link) {
  std::vector<int> changed;
  // Without the file on disk nothing is marked, whatever the caller reports, and the result is
  // empty.
  if (!sonvera::win32::IsExistingFile(static_cast<const wchar_t*>(link.GetDownloadLocation()))) return changed;
  for (CWebLinkListItem* row : Matching(link)) {
    // The location has to be set before FillFileInfo, which looks for the file at the place named
    // in the row's link.
    row->link.SetDownloadLocation(link.GetDownloadLocation());
    row->FillFileInfo();
    // Unless it is being downloaded again, the row shows "Listen".
    if (row->dialog != nullptr && !row->downloading) row->dialog->SetAvailable(true);
    InvalidateItem(row);
    changed.push_back(IndexOf(row));
  }
  return changed;
}

// Takes over a report only if it is higher than the highest so far. After 40, a late 35 changes
// nothing and gives -1, while 41 is stored and gives the row's index. -1 therefore means either no
// such row or no progress.
int CWebLinkList::SetProgress(const CWebBrowserLink& link, unsigned percent) {
  const std::vector<CWebLinkListItem*> matching = Matching(link);
  if (matching.empty()) return -1;
  CWebLinkListItem& row = *matching.front();
  const auto value = static_cast<uint16_t>(std::min(percent, 255u));
  if (value <= row.highestPercent) return -1;
  row.highestPercent = value;
  row.downloading = value < 100;
  // At 100 the row counts as available at once, but its record stays the stream's until
  // FillFileInfo runs again.
  if (value >= 100) row.available = true;
  if (row.dialog != nullptr) {
    if (value >= 100) row.dialog->SetAvailable(true);
    row.dialog->ShowProgress(value);
  }
  InvalidateItem(&row);
  return IndexOf(&row);
}

int CWebLinkList::Reset(const CWebBrowserLink& link) {
  const std::vector<CWebLinkListItem*> matching = Matching(link);
  if (matching.empty()) return -1;
  CWebLinkListItem& row = *matching.front();
  row.downloading = false;
  // The highest value must go back to 0, or SetProgress would drop the reports of the next
  // attempt: after giving up at 60, a new 5 would count as no progress.
  row.highestPercent = 0;
  if (row.dialog != nullptr) row.dialog->ResetAfterGivingUp();
  InvalidateItem(&row);
  return IndexOf(&row);
}

void CWebLinkList::RemoveAllItems() {
  // The view may be missing, for instance when the list is destroyed without having been created.
  if (GetView() != nullptr) DeleteAllItems();
}

// Builds the source from copies, files as file elements and the other titles as link elements.
// Indices out of range are skipped, and as count rises only with an element added, the elements
// are numbered without gaps.
COvDataSource* CWebLinkList::MakeDragSource(const std::vector<int>& indices, COvDataSourceProvider* provider) {
  auto* source = new COvDataSource(provider, typeid(CWebLinkList).name(), std::wstring());
  const std::vector<CWebLinkListItem*> rows = GetRows();
  int count = 0;
  for (int index : indices) {
    if (index < 0 || index >= static_cast<int>(rows.size())) continue;
    CWebLinkListItem* row = rows[static_cast<size_t>(index)];
    CFileInfo* record = row->GetFileInfo();
    // The available flag alone is not enough: a row that has just reached 100 percent may still
    // carry the stream's record, and is then dragged as a link.
    if (row->available && record != nullptr && dynamic_cast<CWebStreamFileInfo*>(record) == nullptr) {
      const std::wstring path = static_cast<const wchar_t*>(record->GetPath());
      source->AddFileElement(new CFileInfo(record), path, count++);
    } else {
      source->AddObjectElement(new CWebBrowserLink(row->link), static_cast<const wchar_t*>(row->GetText()), count++);
    }
  }
  // An empty source is given back here, so callers need to test for null only.
  if (count == 0) {
    source->ExternalRelease();
    return nullptr;
  }
  return source;
}

bool CWebLinkList::GetDragDataObject(COvDataObject_Jorvo** data, int) {
  if (data == nullptr) return false;
  *data = nullptr;
  COvDataSource* source = MakeDragSource(SelectedRows(), this);
  if (source == nullptr) return false;
  // Dropping a title elsewhere is offered as a copy, which leaves the row in the list.
  source->SetPreferredDropEffect(DROPEFFECT_COPY);
  *data = views_lists_detail::MakeDragData(source);
  return *data != nullptr;
}

// ---- the menu and the commands ----

std::vector<UINT> CWebLinkList::GetTopMenuEntries() {
  std::vector<UINT> entries;
  const std::vector<CWebLinkListItem*> rows = GetRows();
  for (int index : SelectedRows()) {
    CWebLinkListItem* row = rows[static_cast<size_t>(index)];
    if (row->available || row->dialog == nullptr) continue;
    UINT command = 0;
    // A visible cancel button decides before the row's kind, since a title being fetched can only
    // be cancelled.
    if (row->dialog->IsShown(CWebLinkListItemDlg::IDC_BTN_CANCEL))
      command = kCmdCancel;
    else if (row->GetKind() == 0)
      command = kCmdDownload;
    else if (row->GetKind() == 1)
      command = kCmdBuy;
    // Each command appears once however many rows ask for it. Two rows to download and one being
    // fetched give download, cancel and a closing 0, which BuildContextMenu turns into a
    // separator.
    if (command != 0 && std::find(entries.begin(), entries.end(), command) == entries.end())
      entries.push_back(command);
  }
  if (!entries.empty()) entries.push_back(0);
  return entries;
}

void CWebLinkList::BuildContextMenu(COV_Menu* menu, COV_Menu* holders, int x, int y, int flags) {
  CFilesListbox::BuildContextMenu(menu, holders, x, y, flags);
  if (menu == nullptr) return;
  // The base class may leave the menu without a handle, and the insertions below need one.
  if (menu->GetSafeHmenu() == nullptr) menu->CreatePopupMenu();
  // The captions are those of the first selected row's buttons that offer
  // the command.
  const std::vector<CWebLinkListItem*> rows = GetRows();
  auto caption = [&](UINT command) {
    for (int index : SelectedRows()) {
      CWebLinkListItemDlg* dialog = rows[static_cast<size_t>(index)]->dialog.get();
      if (dialog != nullptr) return dialog->GetCaption(command);
    }
    return CString();
  };
  // Counts only what is really inserted, so the entries stand at the top of the menu in their
  // order, ahead of the standard ones, with no gap for a skipped command.
  UINT position = 0;
  for (UINT command : GetTopMenuEntries()) {
    // A command the standard menu has already stays where it is.
    if (command != 0 && ::GetMenuState(menu->GetSafeHmenu(), command, MF_BYCOMMAND) != static_cast<UINT>(-1))
      continue;
    if (command == 0)
      menu->InsertMenu(position++, MF_BYPOSITION | MF_SEPARATOR, 0, static_cast<const wchar_t*>(nullptr));
    else
      menu->InsertMenu(position++, MF_BYPOSITION | MF_STRING, command, caption(command));
  }
}

UINT CWebLinkList::TrackContextMenu(COV_Menu* menu, int x, int y, CWnd* owner) {
  // An installed runner gets the owner as it was passed, null included; the base class gets the
  // list itself in place of a null owner.
  if (menu != nullptr && ContextMenuRunner() != nullptr) return ContextMenuRunner()(*menu, owner, x, y);
  return CFilesListbox::TrackContextMenu(menu, x, y, owner != nullptr ? owner : this);
}

int CWebLinkList::OnCommand(UINT id) {
  if (id == kCmdSelectAll) {
    SelectAll(true);
    return 1;
  }
  if (id != kCmdDownload && id != kCmdCancel && id != kCmdBuy) return CFilesListbox::OnCommand(id);
  const std::vector<int> selected = SelectedRows();
  // With nothing selected the command still counts as handled and does not go on to the base
  // class.
  if (selected.empty()) return 1;
  const std::vector<CWebLinkListItem*> rows = GetRows();
  if (id == kCmdDownload) {
    // One folder dialog for all the selected titles that are not there yet.
    std::vector<CWebBrowserLink> links;
    for (int index : selected) {
      CWebLinkListItem* row = rows[static_cast<size_t>(index)];
      // The button must be visible as well, which keeps out rows whose dialog does not offer a
      // download at the moment.
      if (row->available || row->dialog == nullptr || !row->dialog->IsShown(CWebLinkListItemDlg::IDC_BTN_DOWNLOAD))
        continue;
      links.push_back(row->link);
      row->downloading = true;
      InvalidateItem(row);
    }
    if (!links.empty()) CWebBrowserStatus::GetInstance()->DownloadAll(links);
    return 1;
  }
  // Cancel and buy go row by row through the dialog, and only where the matching button is shown,
  // so in a mixed selection the other rows stay untouched.
  for (int index : selected) {
    CWebLinkListItemDlg* dialog = rows[static_cast<size_t>(index)]->dialog.get();
    if (dialog == nullptr) continue;
    if (id == kCmdCancel && dialog->IsShown(CWebLinkListItemDlg::IDC_BTN_CANCEL)) dialog->OnCancelDownload();
    if (id == kCmdBuy && dialog->IsShown(CWebLinkListItemDlg::IDC_BTN_BUY)) dialog->OnBuy();
  }
  return 1;
}

void CWebLinkList::GetCommandStates(ContentViewCommandStates& states, int32_t defaultState) {
  // The base class fills the table first, so that the removals below have the last word.
  CFilesListbox::GetCommandStates(states, defaultState);
  // Online titles are neither cut, pasted, deleted, made nor hidden here:
  // cut, paste, delete, "Neu", hide and show hidden ones.
  for (int entry : {0, 2, 3, 36, 41, 43}) states[entry] = eCommandRemoved;
}

// Collects the records of the selected rows, or of all rows with eCollectAllItems, and returns 1
// if at least one was taken. Unless eCollectNoCheck is set, the first stream or missing file ends
// the call with 0. Earlier rows may be in the array by then, so the result decides, not the
// array's size.
int CWebLinkList::CollectSelectedFiles(CFileInfoArray& files, void*, int flags, int, int append) {
  if (append == 0) files.RemoveAll();
  const bool all = (flags & eCollectAllItems) != 0;
  const bool check = (flags & eCollectNoCheck) == 0;
  COV_OVTLCView* view = GetView();
  int taken = 0;
  for (CWebLinkListItem* row : GetRows()) {
    if (!all && (view == nullptr || !view->IsItemSelected(row))) continue;
    CFileInfo* record = row->GetFileInfo();
    if (record == nullptr) continue;
    // A title only reachable as a stream is no file to work on.
    if (check && (dynamic_cast<CWebStreamFileInfo*>(record) != nullptr ||
                  !sonvera::win32::IsExistingFile(static_cast<const wchar_t*>(record->GetPath()))))
      return 0;
    files.Add(record);
    ++taken;
  }
  return taken > 0 ? 1 : 0;
}

// Column and direction are ignored: rows keep the order in which they were added, so number 3
// stands before 7 whichever column is asked for. An item that is not a link row compares as equal.
int CWebLinkList::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int, bool) {
  auto* x = dynamic_cast<CWebLinkListItem*>(a);
  auto* y = dynamic_cast<CWebLinkListItem*>(b);
  if (x == nullptr || y == nullptr) return 0;
  return x->order < y->order ? -1 : x->order > y->order ? 1 : 0;
}

// Uses the list's own handler if there is one, else that of the nearest dialog above it. Without a
// window there are no parents to search.
CKeyboardHandlerBase* CWebLinkList::GetKeyboardHandler() {
  if (CKeyboardHandlerBase* keys = CJorvoBaseListbox::GetKeyboardHandler()) return keys;
  if (GetSafeHwnd() == nullptr) return nullptr;
  for (CWnd* up = GetParent(); up != nullptr; up = up->GetParent())
    if (auto* dialog = dynamic_cast<COVJorvoDialog*>(up)) return dialog->GetKeyboardHandler();
  return nullptr;
}

// ---- the "Download" cells ----

bool CWebLinkList::GetCellRect(CWebLinkListItem* row, int column, RECT* cell) {
  COV_OVTLCView* view = GetView();
  if (view == nullptr || row == nullptr || cell == nullptr || view->GetHeader() == nullptr) return false;
  // The cell is put together from two sources: top and bottom from the row's extent, left and
  // right from the header item.
  RECT extent{};
  if (!view->GetItemRect(row, &extent)) return false;
  for (int position = 0; position < view->GetHeaderItemCount(); ++position) {
    HDITEMW hd{};
    hd.mask = HDI_LPARAM;
    // Header positions need not follow the column numbers, so the column is found by the number
    // kept in the item's lParam.
    if (!view->GetHeaderItem(position, &hd) || static_cast<int>(hd.lParam) != column) continue;
    RECT header{};
    if (!view->GetHeaderItemRect(position, &header)) return false;
    ::MapWindowPoints(view->GetHeader()->GetSafeHwnd(), GetViewHwnd(), reinterpret_cast<POINT*>(&header), 2);
    *cell = RECT{header.left + m_cellShift.x, extent.top + m_cellShift.y, header.right + m_cellShift.x,
                 extent.bottom + m_cellShift.y};
    // A column without width has no cell to lie over; the false result makes PlaceItemDialogs hide
    // the dialog.
    return header.right > header.left;
  }
  return false;
}

void CWebLinkList::PlaceItemDialog(CWebLinkListItem* row, const RECT& cell, const COLORREF* background) {
  CWnd* window = DrawingWindow();
  if (row == nullptr || row->dialog == nullptr || row->dialog->GetSafeHwnd() == nullptr || window == nullptr) return;
  CWebLinkListItemDlg& dialog = *row->dialog;
  // The view's window may have changed since the dialog was made; the dialog must be its child for
  // the coordinates below to be right.
  if (::GetParent(dialog.GetSafeHwnd()) != window->GetSafeHwnd()) dialog.SetParent(window);
  RECT client{};
  window->GetClientRect(&client);
  // A child window would cover the header or show beyond the view, so it is hidden there. A cell
  // top of 16 still counts as under the header, 17 does not; a cell up to 2 pixels wide has no
  // room.
  if (cell.top <= kHeaderHeight || cell.top >= client.bottom || cell.right - cell.left <= 2) {
    if (dialog.IsWindowVisible()) dialog.ShowWindow(SW_HIDE);
    return;
  }
  if (background != nullptr) dialog.SetBackground(*background);
  CRect now;
  dialog.GetWindowRect(&now);
  // The window rectangle comes in screen coordinates and must be turned into the view's before it
  // can be compared with the wanted place.
  window->ScreenToClient(&now);
  const CRect wanted(cell.left + 1, cell.top, cell.right, cell.bottom);
  // Moving only on a real change spares needless repaints, as this also runs while a cell is being
  // drawn. The left edge is one pixel in: a cell from 400 to 560 gives a dialog from 401 to 560.
  if (now != wanted) dialog.MoveWindow(wanted.left, wanted.top, wanted.Width(), wanted.Height());
  // SW_SHOWNA shows the dialog without activating it, so scrolling or painting does not take the
  // focus away.
  if (!dialog.IsWindowVisible()) dialog.ShowWindow(SW_SHOWNA);
}

// Places the dialogs without waiting for a paint. A row with no usable cell gets its dialog
// hidden, or it would stay where the row used to be.
void CWebLinkList::PlaceItemDialogs() {
  for (CWebLinkListItem* row : GetRows()) {
    if (row->dialog == nullptr || row->dialog->GetSafeHwnd() == nullptr) continue;
    RECT cell{};
    if (!GetCellRect(row, eColDownload, &cell)) {
      if (row->dialog->IsWindowVisible()) row->dialog->ShowWindow(SW_HIDE);
      continue;
    }
    // The ground is the cell's, which its drawing gives.
    PlaceItemDialog(row, cell, nullptr);
  }
}

BOOL CWebLinkList::DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags) {
  auto* row = dynamic_cast<CWebLinkListItem*>(item);
  m_drawState = flags;
  if (column != eColDownload || row == nullptr) return CFilesListbox::DrawColumn(dc, rect, column, item, flags);
  // White, else the row's own ground as the view paints it: the other-row
  // colour (4096) on odd rows where the view shows one, the selection
  // colour (8) on a selected row, which wins.
  COLORREF ground = RGB(255, 255, 255);
  COV_OVTLCView* view = GetView();
  COLORREF rowGround = ground;
  // If neither state bit is set or the view names no colour, the ground stays white. The mask
  // keeps the three colour bytes and clears the top one.
  if (view != nullptr && (flags & (kDrawSelected | kDrawOddRow)) != 0 && view->GetItemBackgroundColor(&rowGround, item, flags))
    ground = rowGround & 0xFFFFFF;
  HBRUSH brush = ::CreateSolidBrush(ground);
  ::FillRect(dc, &rect, brush);
  ::DeleteObject(brush);
  // The painter's cell may lie a little beside the header's column and the
  // row's extent (its margins): the placements between paints follow it.
  RECT computed{};
  const POINT shift = m_cellShift;
  // The shift is cleared before measuring because GetCellRect adds it in. With a cell painted at
  // 402 and computed at 400 the shift is 2; left in place, the next paint would compute 402 and
  // wrongly arrive at 0. If no cell can be computed, the old shift is put back.
  m_cellShift = POINT{0, 0};
  if (GetCellRect(row, eColDownload, &computed))
    m_cellShift = POINT{rect.left - computed.left, rect.top - computed.top};
  else
    m_cellShift = shift;
  // Placed by the painted rectangle itself and given its ground, so the dialog blends with the
  // row, including when the selection changes.
  PlaceItemDialog(row, rect, &ground);
  return TRUE;
}

void CWebLinkList::OnScrolled(TLCSCROLLINFO* record) {
  // The base class goes first, so that the dialogs are placed by the rows' new positions.
  CFilesListbox::OnScrolled(record);
  PlaceItemDialogs();
}

void CWebLinkList::OnLayoutChanged() {
  // Column widths and row positions must be settled before the cells are measured again.
  CFilesListbox::OnLayoutChanged();
  PlaceItemDialogs();
}

void CWebLinkList::SetItemHidden(COV_OVTLCViewItem* item, bool hide, int repaint) {
  CFilesListbox::SetItemHidden(item, hide, repaint);
  auto* row = dynamic_cast<CWebLinkListItem*>(item);
  // Only hiding is done here, as the dialog would otherwise stay on screen without its row. When
  // the row is shown again, its next paint or placement brings the dialog back.
  if (hide && row != nullptr && row->dialog != nullptr && row->dialog->GetSafeHwnd() != nullptr)
    row->dialog->ShowWindow(SW_HIDE);
}
