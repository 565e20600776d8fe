/*
 * Lets the user pick one disc out of several lookup matches and correct its texts on the way. The
 * dialog copies the discs, and the rows of both lists point into that copy, so an edit in a cell
 * changes the data directly and the rows read it back when they are drawn. Selecting exactly one
 * disc fills the track list; any other selection empties it. A cell editor stores its text and
 * posts a message that makes the dialog repaint. OK completes the track comments and records the
 * index, and ChooseInMatchDialog copies the corrected disc back to the caller.
 */
#include "disc/FreedbMatchDlg.h"

#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/treelist/TreeListView.h"

namespace res = sonvera::win32::res;
using cdimport::SDiscMatch;
using OvOSAL::OvString;

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CFreedbMatchDlg::kStrSelectOneDisc,
     L"Bitte markieren Sie nur eine CD in der CD-Liste, die Sie \u00fcbernehmen wollen."},
};

constexpr auto& Item = res::ChildControl;
// SS_NOPREFIX shows an ampersand as it is instead of underlining the next character.
constexpr DWORD kText = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;

void RegisterResources() {
  static std::once_flag once;
  // Each dialog's constructor comes through here, and so does OnOK; the flag makes the
  // registration happen once per process, even with several threads.
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    using D = CFreedbMatchDlg;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 440;
    d.cy = 262;
    d.title = L"freeDB";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The two lists take the places of the hidden group boxes.
    d.items = {
        Item(D::IDC_STC_BOX1, L"Static", L"", SS_BITMAP | SS_CENTERIMAGE, 380, 4, 53, 14),
        Item(D::IDC_STC_TXT1, L"Static", L"Es wurden folgende CDs in der Datenbank gefunden:", kText, 7, 22, 360, 9),
        Item(D::IDC_STC_BOX2, L"Button", L"", BS_GROUPBOX, 7, 33, 426, 92),
        Item(D::IDC_STC_TXT2, L"Static",
             L"Hier k\u00f6nnen Sie sich die Metadaten f\u00fcr die ausgew\u00e4hlte CD ansehen:", kText, 7, 131,
             360, 9),
        Item(D::IDC_STC_BOX3, L"Button", L"", BS_GROUPBOX, 7, 142, 426, 92),
        Item(IDOK, L"Button", L"\u00dcbernehmen", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 322, 241, 54, 15),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 379, 241, 54, 15),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

void WarnByDefault(const wchar_t* text, CWnd* parent) {
  CBaseInformationDlg<>::ShowFromAnyThread(text, CFreedbMatchDlg::kStrSelectOneDisc, MB_OK | MB_ICONWARNING, -1,
                                           parent, nullptr);
}

// Called by OnOK in place of a fixed message box. It is never null, because SetWarning puts the
// default back when it is given null.
CFreedbMatchDlg::Warning g_warning = &WarnByDefault;

struct Column {
  int id;
  int width;
  const wchar_t* title;
};
// The first number is the column id the rows switch on, not the position: Jahr stands fourth but
// has id 5, and Genre stands fifth with id 4. The ids must match the enum of
// CFreedbMatchListDiskItem.
const Column kDiscColumns[] = {{0, 200, L"Album"},       {1, 200, L"CD-K\u00fcnstler"}, {2, 200, L"CD-Kommentar"},
                               {5, 80, L"Jahr"},         {4, 160, L"Genre"},            {6, 80, L"Revision"}};
const Column kTrackColumns[] = {
    {0, 200, L"Titel"}, {1, 200, L"K\u00fcnstler"}, {2, 200, L"Kommentar"}, {3, 100, L"Tracknummer"}};

// The text cut to the cell's buffer; true when it is not empty.
bool Out(const OvString& text, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  // wcsncpy writes no terminator when the text fills the space, so the last place is set by hand.
  // With size 4, "Album" becomes "Alb" and a zero.
  std::wcsncpy(buffer, static_cast<const wchar_t*>(text), static_cast<size_t>(size - 1));
  buffer[size - 1] = 0;
  return buffer[0] != 0;
}

bool OutNumber(const wchar_t* format, long value, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  std::swprintf(buffer, static_cast<size_t>(size), format, value);
  return buffer[0] != 0;
}

}  // namespace

// ---- rows ----

namespace {
// The draw format of a name column of the program's lists.
UINT NameFormat() { return CListColumnTable::Instance().GetDrawTextFormat(eColName); }
}  // namespace

UINT CFreedbMatchListDiskItem::GetColumnFormat(int) { return NameFormat(); }
UINT CFreedbMatchListTrackItem::GetColumnFormat(int) { return NameFormat(); }

// The row does not own the disc. It points into the dialog's vector, which must not grow or shrink
// while rows exist.
CFreedbMatchListDiskItem::CFreedbMatchListDiskItem(SDiscMatch* disc, int index) : m_pDisc(disc), m_index(index) {
  SetText(static_cast<const wchar_t*>(disc->album));
}

bool CFreedbMatchListDiskItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  switch (kind) {
    case eColTitle: return Out(m_pDisc->album, buffer, size);
    case eColArtist: return Out(m_pDisc->artist, buffer, size);
    case eColComment: return Out(m_pDisc->extendedData, buffer, size);
    case eColGenre: return Out(m_pDisc->genre, buffer, size);
    case eColYear:
      // A year of 0 or less counts as unknown and is shown as dashes; the sort key still uses the
      // number.
      if (m_pDisc->year <= 0) return Out(OvString(L"--"), buffer, size);
      return OutNumber(L"%ld", m_pDisc->year, buffer, size);
    case eColRevision: return OutNumber(L"%ld", m_pDisc->revision, buffer, size);
    default: break;
  }
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  return false;
}

// Keys are compared as text, so numbers are padded with zeros. Unpadded, revision 12 would come
// before 9; as "000012" and "000009" they fall in the right order. The other columns sort by what
// they show.
bool CFreedbMatchListDiskItem::GetSortKey(int kind, wchar_t* buffer, int size) {
  if (kind == eColYear) return OutNumber(L"%04ld", m_pDisc->year, buffer, size);
  if (kind == eColRevision) return OutNumber(L"%06ld", m_pDisc->revision, buffer, size);
  return GetColumnText(kind, buffer, size);
}

CFreedbMatchListTrackItem::CFreedbMatchListTrackItem(SDiscMatch* disc, size_t track, CFreedbMatchDlg* dialog)
    : m_pDisc(disc), m_track(track), m_pDialog(dialog) {
  SetText(static_cast<const wchar_t*>(disc->tracks[track].title));
}

bool CFreedbMatchListTrackItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  const SAlbumLookupTrack& track = m_pDisc->tracks[m_track];
  switch (kind) {
    case eColTitle: return Out(track.title, buffer, size);
    case eColArtist: return Out(track.artist, buffer, size);
    case eColComment:
      if (!track.extendedData.IsEmpty()) return Out(track.extendedData, buffer, size);
      // Without a comment of its own the track shows the selected disc's.
      if (const SDiscMatch* selected = m_pDialog != nullptr ? m_pDialog->SelectedDisc() : nullptr)
        return Out(selected->extendedData, buffer, size);
      break;
    // m_track counts from 0, the display from 1: the first track shows 1 and has the sort key
    // "0001".
    case eColNumber: return OutNumber(L"%ld", static_cast<long>(m_track + 1), buffer, size);
    default: break;
  }
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  return false;
}

// A comment inherited from the disc is also the sort key, since it comes from GetColumnText; the
// tracks without their own comment therefore sort as equals.
bool CFreedbMatchListTrackItem::GetSortKey(int kind, wchar_t* buffer, int size) {
  if (kind == eColNumber) return OutNumber(L"%04ld", static_cast<long>(m_track + 1), buffer, size);
  return GetColumnText(kind, buffer, size);
}

// ---- lists ----

int CFreedbMatchListbox::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) {
  auto* first = dynamic_cast<CMVJorvoItem*>(a);
  auto* second = dynamic_cast<CMVJorvoItem*>(b);
  // Rows of another type have no GetSortKey, so the base class orders them.
  if (first == nullptr || second == nullptr) return CJorvoBaseListbox::CompareItems(a, b, kind, reverse);
  // Longer keys are cut to 511 characters, so texts that differ only after that compare as equal.
  // Upper and lower case count as equal too.
  wchar_t k1[512] = {}, k2[512] = {};
  first->GetSortKey(kind, k1, 512);
  second->GetSortKey(kind, k2, 512);
  const int result = OvString(k1).CompareNoCase(k2);
  return reverse ? -result : result;
}

void CFreedbMatchListbox::OnCellClick(POINT point, COV_OVTLCViewItem* item) {
  // The base class handles the click first, so the selection is up to date before an editor opens;
  // the comment of a track may come from the selected disc.
  CJorvoBaseListbox::OnCellClick(point, item);
  auto* row = dynamic_cast<CMVJorvoItem*>(item);
  int kind = -1;
  RECT cell{};
  // A click outside a cell, or on a row that is not one of the program's items, opens nothing.
  if (row == nullptr || !HitTestCell(point, item, &kind, &cell) || kind < 0) return;
  // The row's extent as the view itself gives it: in the view's own client
  // coordinates.
  RECT extent{};
  if (COV_OVTLCView* view = GetView(); view != nullptr && view->GetItemRect(item, &extent)) {
    cell.top = extent.top;
    cell.bottom = extent.bottom;
  }
  ::MapWindowPoints(GetViewHwnd(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
  EditCell(row, kind, cell);
}

bool CFreedbMatchListbox::EditCell(CMVJorvoItem* item, int column, const RECT& cell) {
  // The column ids of the two row types overlap: 2 is the comment in both, but 3 is the track
  // number and has no meaning for a disc. The row type therefore has to be known before the column
  // is judged.
  const bool disc = dynamic_cast<CFreedbMatchListDiskItem*>(item) != nullptr;
  const bool track = dynamic_cast<CFreedbMatchListTrackItem*>(item) != nullptr;
  if (!disc && !track) return false;
  if ((disc && column == CFreedbMatchListDiskItem::eColRevision) ||
      (track && column == CFreedbMatchListTrackItem::eColNumber))
    return false;
  if (item == m_pLastEdited && column == m_nLastEditedColumn) return false;
  // Remembered before the editor is created. Clicking another editable cell replaces the pair,
  // after which this cell can be opened again.
  m_pLastEdited = item;
  m_nLastEditedColumn = column;
  // The editor sits on the cell, one pixel up and to the left.
  RECT place = cell;
  ::OffsetRect(&place, -1, -1);
  CColumnEditDlg::RegisterResources();
  auto* editor = new CFreedbMatchColumnEditDlg(item, column, place, m_pDialog, this);
  // The modeless editor ends itself (PostNcDestroy), also when its window
  // is destroyed during creation.
  return editor->Create(CColumnEditDlg::IDD, this) != FALSE;
}

// ---- the cell editor ----

CFreedbMatchColumnEditDlg::CFreedbMatchColumnEditDlg(CMVJorvoItem* item, int column, const RECT& cell,
                                                     CFreedbMatchDlg* dialog, CWnd* list)
    : CColumnEditDlg(cell, list), m_pItem(item), m_nColumn(column), m_pDialog(dialog) {}

// The text the editor starts with, and the one ApplyEdit compares against. It follows
// GetColumnText, including the disc's comment for a track without its own, but gives an unknown
// year as its number instead of dashes. A column that cannot be edited gives an empty text.
OvString CFreedbMatchColumnEditDlg::CurrentText() const {
  OvString text;
  if (auto* row = dynamic_cast<CFreedbMatchListTrackItem*>(m_pItem)) {
    const SAlbumLookupTrack& track = row->GetTrack();
    switch (m_nColumn) {
      case CFreedbMatchListTrackItem::eColTitle: return track.title;
      case CFreedbMatchListTrackItem::eColArtist: return track.artist;
      case CFreedbMatchListTrackItem::eColComment:
        if (!track.extendedData.IsEmpty() || m_pDialog == nullptr || m_pDialog->SelectedDisc() == nullptr)
          return track.extendedData;
        return m_pDialog->SelectedDisc()->extendedData;
      default: break;
    }
  } else if (auto* row = dynamic_cast<CFreedbMatchListDiskItem*>(m_pItem)) {
    const SDiscMatch& disc = *row->GetDisc();
    switch (m_nColumn) {
      case CFreedbMatchListDiskItem::eColTitle: return disc.album;
      case CFreedbMatchListDiskItem::eColArtist: return disc.artist;
      case CFreedbMatchListDiskItem::eColComment: return disc.extendedData;
      case CFreedbMatchListDiskItem::eColGenre: return disc.genre;
      case CFreedbMatchListDiskItem::eColYear: text.Format(L"%d", disc.year); return text;
      default: break;
    }
  }
  return text;
}

void CFreedbMatchColumnEditDlg::PrepareEditor(RECT& rect) {
  m_pActive = &m_edit;
  // Without its sunken border the field looks like part of the list cell.
  m_edit.ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  if (dynamic_cast<CFreedbMatchListDiskItem*>(m_pItem) != nullptr && m_nColumn == CFreedbMatchListDiskItem::eColYear)
    m_edit.ModifyStyle(0, ES_NUMBER);
  // The style for digits only restricts typing, so setting the start text here is not affected by
  // it.
  m_edit.SetWindowText(CString(static_cast<const wchar_t*>(CurrentText())));
  m_edit.GetWindowRect(&rect);
}

void CFreedbMatchColumnEditDlg::ApplyEdit() {
  CString typed;
  m_edit.GetWindowText(typed);
  const OvString text(typed.GetString());
  // An unchanged text is not stored. This matters for a track that shows the disc's comment:
  // closing its editor untouched leaves the track's own comment empty, so it keeps following the
  // disc.
  if (text == CurrentText()) return;
  bool track = false;
  if (auto* row = dynamic_cast<CFreedbMatchListTrackItem*>(m_pItem)) {
    track = true;
    SAlbumLookupTrack& t = row->GetTrack();
    switch (m_nColumn) {
      case CFreedbMatchListTrackItem::eColTitle:
        t.title = text;
        // The row keeps a text of its own, set from the title in its constructor, so both are
        // changed together.
        row->SetText(typed.GetString());
        break;
      case CFreedbMatchListTrackItem::eColArtist: t.artist = text; break;
      // The track now has a comment of its own.
      case CFreedbMatchListTrackItem::eColComment: t.extendedData = text; break;
      default: return;
    }
  } else if (auto* row = dynamic_cast<CFreedbMatchListDiskItem*>(m_pItem)) {
    SDiscMatch& disc = *row->GetDisc();
    switch (m_nColumn) {
      case CFreedbMatchListDiskItem::eColTitle:
        disc.album = text;
        row->SetText(typed.GetString());
        break;
      case CFreedbMatchListDiskItem::eColArtist: disc.artist = text; break;
      case CFreedbMatchListDiskItem::eColComment: disc.extendedData = text; break;
      case CFreedbMatchListDiskItem::eColGenre: disc.genre = text; break;
      case CFreedbMatchListDiskItem::eColYear:
        // An emptied field gives 0, which the list then shows as dashes; "1999" gives 1999.
        disc.year = static_cast<int>(std::wcstol(typed.GetString(), nullptr, 10));
        break;
      default: return;
    }
  } else {
    return;
  }
  // Posted, not sent, so the dialog repaints after this method has returned. The paths above that
  // store nothing return before this point.
  if (m_pDialog != nullptr && m_pDialog->GetSafeHwnd() != nullptr)
    m_pDialog->PostMessage(kMsgEdited, track ? 1 : 0, reinterpret_cast<LPARAM>(m_pItem));
}

void CFreedbMatchListbox::OnSelectionChanged(int kind) {
  CJorvoBaseListbox::OnSelectionChanged(kind);
  // The same class serves both lists; only a selection in the disc list may refill the tracks.
  if (m_pDialog != nullptr && this == m_pDialog->GetDiscList()) m_pDialog->FillTrackList();
}

// ---- the dialog ----

void CFreedbMatchDlg::SetWarning(Warning warning) { g_warning = warning != nullptr ? warning : &WarnByDefault; }

// The discs are copied, so edits stay inside the dialog until ChooseInMatchDialog takes them over.
// The resources are registered here because the template must exist before the dialog is created.
CFreedbMatchDlg::CFreedbMatchDlg(const std::vector<SDiscMatch>& discs, CWnd* parent)
    : COVJorvoDialog(IDD, parent), m_discs(discs) {
  RegisterResources();
  EnableHelp(true);
  SetHelpTopicName(L"FreeDB_Match");
}

// Rows point into m_discs, which is destroyed only after this body, so the lists go first.
CFreedbMatchDlg::~CFreedbMatchDlg() { DestroyLists(); }

void CFreedbMatchDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kControls[] = {
      {L"IDOK", IDOK},
      {L"IDCANCEL", IDCANCEL},
      {L"IDC_STC_BOX1", IDC_STC_BOX1},
      {L"IDC_STC_BOX2", IDC_STC_BOX2},
      {L"IDC_STC_BOX3", IDC_STC_BOX3},
      {L"IDC_STC_TXT1", IDC_STC_TXT1},
      {L"IDC_STC_TXT2", IDC_STC_TXT2},
  };
  for (const auto& control : kControls) RegisterControl(control.name, control.id, nullptr, this);
}

// Creates one of the two lists at the place of its hidden group box and gives it its columns. The
// fallback is in dialog units and is used when the box does not exist. Returns null when the
// window cannot be created; the callers check for that.
CFreedbMatchListbox* CFreedbMatchDlg::CreateList(UINT id, UINT holder, const RECT& fallback) {
  auto* list = new CFreedbMatchListbox(this);
  // The dialog's own reference, given back in DestroyLists or below when creation fails.
  list->AddRef();
  RECT place = fallback;
  if (HWND box = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(holder))) {
    ::GetWindowRect(box, &place);
    ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&place), 2);
  } else {
    ::MapDialogRect(GetSafeHwnd(), &place);
  }
  if (list->Create(this, static_cast<int>(id), place.left, place.top, place.right, place.bottom) != 0) {
    list->Release();
    return nullptr;
  }
  const bool discs = id == IDC_MATCH_LIST;
  if (COV_OVTLCView* view = list->GetView()) {
    // Removes the columns the view already has. The loop also ends when a column cannot be
    // deleted, so it cannot run forever.
    while (view->GetHeaderItemCount() > 0 && view->DeleteColumn(0)) {
    }
    const Column* first = discs ? std::begin(kDiscColumns) : std::begin(kTrackColumns);
    const Column* last = discs ? std::end(kDiscColumns) : std::end(kTrackColumns);
    for (const Column* c = first; c != last; ++c) {
      wchar_t text[64] = {};
      // The header structure wants a writable buffer. It starts zeroed and at most 63 characters
      // are copied, so the text stays terminated.
      std::wcsncpy(text, c->title, 63);
      HDITEMW column{};
      column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
      column.cxy = c->width;
      column.pszText = text;
      column.cchTextMax = 64;
      // Carries the column's id, since its position says nothing about which field it shows.
      column.lParam = c->id;
      view->InsertColumn(view->GetHeaderItemCount(), &column);
    }
  }
  if (CJorvoOVTLCView* view = list->GetJorvoView()) view->SetFlatColumns(true);
  list->SetViewMode(CJorvoBaseListbox::eModeDetails);
  list->ShowWindow(SW_SHOW);
  list->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
  return list;
}

// Runs from OnInitDialog, on WM_DESTROY and in the destructor. The pointers and m_listening are
// reset, so a repeated call does nothing. The listener is removed while the disc list still
// exists.
void CFreedbMatchDlg::DestroyLists() {
  if (m_listening && m_pDiscList != nullptr)
    m_pDiscList->COV_ListenerAccu::RemoveListener(static_cast<COV_Listener*>(&m_discListEvents));
  m_listening = false;
  for (CFreedbMatchListbox** list : {&m_pDiscList, &m_pTrackList}) {
    if (*list == nullptr) continue;
    if ((*list)->GetSafeHwnd() != nullptr) (*list)->DestroyWindow();
    (*list)->Release();
    *list = nullptr;
  }
}

BOOL CFreedbMatchDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  DestroyLists();
  m_pDiscList = CreateList(IDC_MATCH_LIST, IDC_STC_BOX2, RECT{7, 33, 433, 125});
  m_pTrackList = CreateList(IDC_SELCD_LIST, IDC_STC_BOX3, RECT{7, 142, 433, 234});
  if (m_pTrackList != nullptr) m_pTrackList->SetSortColumn(CFreedbMatchListTrackItem::eColNumber, false);
  if (m_pDiscList != nullptr) {
    m_pDiscList->COV_ListenerAccu::AddListener(static_cast<COV_Listener*>(&m_discListEvents));
    m_listening = true;
    for (size_t i = 0; i < m_discs.size(); ++i) {
      auto* item = new CFreedbMatchListDiskItem(&m_discs[i], static_cast<int>(i));
      // A row the list does not take is released here, or it would leak.
      if (!m_pDiscList->AddItem(item)) item->Release();
    }
    m_pDiscList->SetSortColumn(CFreedbMatchListDiskItem::eColTitle, false);
  }
  FillTrackList();
  return TRUE;
}

bool CFreedbMatchDlg::DiscListEvents::OnItemSelectionChanged(COV_Sender&, COV_OVTLCViewItem*, bool, bool) {
  m_dialog.FillTrackList();
  return false;
}

// Null for no selection and also for two or more, so the callers need only one test for "exactly
// one disc".
SDiscMatch* CFreedbMatchDlg::SelectedDisc() const {
  if (m_pDiscList == nullptr || m_pDiscList->GetSafeHwnd() == nullptr) return nullptr;
  COV_OVTLCViewItem* first = m_pDiscList->GetFirstSelectedItem();
  if (first == nullptr || m_pDiscList->GetNextSelectedItem(first) != nullptr) return nullptr;
  auto* disc = dynamic_cast<CFreedbMatchListDiskItem*>(first);
  return disc != nullptr ? disc->GetDisc() : nullptr;
}

void CFreedbMatchDlg::FillTrackList() {
  if (m_pTrackList == nullptr || m_pTrackList->GetSafeHwnd() == nullptr) return;
  // The old rows belong to the disc selected before, so they go even when no single disc is
  // selected now.
  m_pTrackList->DeleteAllItems();
  if (SDiscMatch* disc = SelectedDisc()) {
    for (size_t t = 0; t < disc->tracks.size(); ++t) {
      auto* item = new CFreedbMatchListTrackItem(disc, t, this);
      if (!m_pTrackList->AddItem(item)) item->Release();
    }
    // Set again with each fill, so a new disc starts in track order even if the user had sorted by
    // another column.
    m_pTrackList->SetSortColumn(CFreedbMatchListTrackItem::eColNumber, false);
  }
  m_pTrackList->Invalidate();
}

// Needs only the index and the copied discs, so it still works after the dialog's window and lists
// are gone.
const SDiscMatch* CFreedbMatchDlg::GetChosenDisc() const {
  return m_chosen >= 0 && static_cast<size_t>(m_chosen) < m_discs.size() ? &m_discs[static_cast<size_t>(m_chosen)]
                                                                          : nullptr;
}

void CFreedbMatchDlg::OnOK() {
  // Asks the list again instead of relying on the last fill. With none or several discs selected
  // the warning appears and the dialog stays open.
  const SDiscMatch* selected = SelectedDisc();
  if (selected == nullptr) {
    RegisterResources();
    OvString text;
    text.LoadStringW(kStrSelectOneDisc);
    g_warning(static_cast<const wchar_t*>(text), this);
    return;
  }
  // The selected disc is an element of m_discs, so the pointer difference is its index: the third
  // disc gives 2.
  SDiscMatch& disc = m_discs[static_cast<size_t>(selected - m_discs.data())];
  // The tracks without a comment of their own take the disc's.
  for (SAlbumLookupTrack& track : disc.tracks)
    if (track.extendedData.IsEmpty()) track.extendedData = disc.extendedData;
  // Stored before the base class ends the dialog; if OK is refused above, the index stays as it
  // was.
  m_chosen = static_cast<int>(selected - m_discs.data());
  COVJorvoDialog::OnOK();
}

LRESULT CFreedbMatchDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The lists are taken down while the dialog's window still exists, before the base class handles
  // the message.
  if (message == WM_DESTROY) DestroyLists();
  // A cell was edited: its row shows the new text; the tracks may show a
  // disc's comment.
  if (message == CFreedbMatchColumnEditDlg::kMsgEdited) {
    auto* item = reinterpret_cast<COV_OVTLCViewItem*>(lParam);
    CFreedbMatchListbox* list = wParam == 1 ? m_pTrackList : m_pDiscList;
    if (list != nullptr && list->GetSafeHwnd() != nullptr) list->InvalidateItem(item);
    // After a disc edit the track list is repainted as a whole, because any track without its own
    // comment may show the changed one.
    if (wParam == 0 && m_pTrackList != nullptr && m_pTrackList->GetSafeHwnd() != nullptr) m_pTrackList->Invalidate();
    return 0;
  }
  // The disc list tells of a selection the user changed.
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_MATCH_LIST && HIWORD(wParam) == 1) {
    FillTrackList();
    return 0;
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}

namespace cdimport {

// The dialog keeps the discs in the caller's order, so one index is valid for both vectors. On
// cancel, -1 is returned and the caller's discs are untouched.
int ChooseInMatchDialog(std::vector<SDiscMatch>& discs, void* owner) {
  CFreedbMatchDlg dialog(discs, static_cast<CWnd*>(owner));
  if (dialog.DoModal() != IDOK || dialog.GetChosenDisc() == nullptr) return -1;
  // The user's corrections go with the chosen disc.
  const int chosen = dialog.GetChosenIndex();
  // Only the chosen disc is written back, with the comments OnOK filled in; edits made to the
  // other discs are dropped.
  discs[static_cast<size_t>(chosen)] = *dialog.GetChosenDisc();
  return chosen;
}

}  // namespace cdimport
