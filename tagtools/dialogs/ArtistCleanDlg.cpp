/*
 * Runs a modal walk through groups of similar artist names. OpenArtistCleanup takes a start artist
 * from the selection and opens the dialog over the library's collection; ShowGroup then finds a
 * group, fills the list and proposes a name, and OnOK has ApplyName write the name before
 * ShowGroup moves on. m_pCurrent marks the place in the walk and m_pGroup holds the names to be
 * replaced, both counted. m_bFilling must be set while code changes the list, or the list's
 * notices would overwrite the proposed name.
 */
#include "tagtools/dialogs/ArtistCleanDlg.h"

#include <atomic>
#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/RoutableCmd.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/FilesAccumulation.h"
#include "platform/win32/commctrl/CommonDefs.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/user/Messages.h"
#include "tagtools/ArtistMatching.h"
#include "tagtools/dialogs/ID3ArtistList.h"
#include "views/ContentViewFiles.h"

namespace res = sonvera::win32::res;
using D = CArtistCleanDlg;

namespace {

// Null stands for the program's message box. Atomic, so that setting it on one thread and reading
// it on another do not clash.
std::atomic<CArtistCleanDlg::MessageShower> g_messageShower{nullptr};

// The flag of a question whose answer the message box may keep.
constexpr UINT kMayKeepAnswer = 0x20000000u;

constexpr int kListKeyPriority = 20;
// Posted to itself after an arrow key: the list has moved by then.
constexpr UINT kMsgSelectionAfterKey = WM_APP + 0x1422;

int ShowMessage(const std::wstring& text, UINT id, UINT flags) {
  // Loaded once into a local, so the pointer tested is the pointer called even if SetMessageShower
  // runs in between.
  if (CArtistCleanDlg::MessageShower shower = g_messageShower.load()) return shower(text.c_str(), id, flags);
  return CBaseInformationDlg<>::ShowFromAnyThread(text.c_str(), id, flags, -1, nullptr, nullptr);
}

// The text with each "%s" replaced by the next value, in order (the values
// are never read as formats).
std::wstring Fill(const wchar_t* format, std::initializer_list<std::wstring> values) {
  std::wstring text = format;
  size_t from = 0;
  // The search goes on behind the inserted value, so a "%s" inside a value stays as text: "%s ->
  // %s" with the values "%s" and "B" first continues at position 2, finds the second mark at 6 and
  // gives "%s -> B".
  for (const std::wstring& value : values) {
    const size_t at = text.find(L"%s", from);
    // Values without a mark left are dropped; marks without a value stay in the text.
    if (at == std::wstring::npos) break;
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text;
}

// Shows the hourglass for the lifetime of the object and then puts back the cursor found at its
// start, so nested uses unwind in the right order.
class WaitCursor {
 public:
  WaitCursor() : m_previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(m_previous); }

 private:
  HCURSOR m_previous;
};

// Positions and sizes are in dialog units, and the order of the items is the tab order. The title
// is only a start value: ShowGroup sets it to the current artist.
std::vector<BYTE> Template() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 364;
  d.cy = 313;
  d.title = L"K\u00fcnstler: unbekannt";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::LText(CArtistCleanDlg::MessageText(D::IDC_STC_TXT1), D::IDC_STC_TXT1, 7, 7, 350, 52));
  // CreateList puts the list 5 units inside this frame: 12 to 352 within 7 to 357 across, 67 to
  // 221 within 62 to 226 down. Move both together.
  d.items.push_back(res::Control(L"", D::IDC_STC_BOX1, L"STATIC", SS_ETCHEDFRAME, 7, 62, 350, 164));
  d.items.push_back(res::PushButton(L"<<", D::IDC_SKIP_PREV, 7, 230, 30, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L">>", D::IDC_SKIP_NEXT, 327, 230, 30, 14, WS_TABSTOP));
  d.items.push_back(res::LText(CArtistCleanDlg::MessageText(D::IDC_STC_TXT2), D::IDC_STC_TXT2, 7, 250, 350, 20));
  d.items.push_back(res::EditText(D::IDC_NEW_ARTIST_NAME, 7, 273, 350, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Hilfe", D::ID_HELP_BUTTON, 7, 293, 50, 14, WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"\u00dcbernehmen", IDOK, 251, 293, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Schlie\u00dfen", IDCANCEL, 307, 293, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

// The artist of the first record of the selection, in list order, that has one.
std::wstring FirstArtist(CFileInfoArrayEx& selection) {
  CFileInfo* record = nullptr;
  std::wstring artist;
  // The loop runs until the name is no longer empty, so a record whose artist is an empty text is
  // passed over like one without an artist.
  for (int i = 0; artist.empty() && i < selection.GetCount(); ++i)
    if (selection.GetFileInfo(i, record) && record != nullptr && record->HasArtist())
      artist = static_cast<const wchar_t*>(record->GetArtist());
  if (record != nullptr) record->Release();
  return artist;
}

}  // namespace

// An unknown number gives an empty text, never null, so the result can go straight into Fill. In
// 64467 the first mark takes the list of old names and the second the new name; Fill relies on
// that order.
const wchar_t* CArtistCleanDlg::MessageText(UINT id) {
  switch (id) {
    case IDC_STC_TXT1:
      return L"Diese Funktion korrigiert unterschiedliche Schreibweisen von K\u00fcnstlernamen in den Metadaten Ihrer "
             L"Audiodateien (Titel-Info).\n\nDieser K\u00fcnstler wurde in Ihrer Datenbank mit folgenden "
             L"unterschiedlichen Schreibweisen gefunden:";
    case IDC_STC_TXT2:
      return L"Die ausgew\u00e4hlten Eintr\u00e4ge korrigieren. Den K\u00fcnstlernamen aller dazugeh\u00f6rigen "
             L"Audiodateien mit diesem Namen ersetzen:";
    case 64433: return L"K\u00fcnstler: \"%s\"";
    case 64439:
      return L"F\u00fcr den ausgew\u00e4hlten K\u00fcnstlernamen \"%s\" wurden keine doppelten Eintr\u00e4ge in der "
             L"Datenbank gefunden. Wollen Sie zum n\u00e4chsten bzw. vorherigen K\u00fcnstler wechseln?";
    case 64440: return L"Alle Eintr\u00e4ge sind korrigiert.";
    case 64467:
      return L"M\u00f6chten Sie diese K\u00fcnstlernamen in den Metadaten\n\n%s\nwirklich mit dem K\u00fcnstlernamen "
             L"\"%s\" ersetzen?";
    case 64442:
      return L"Der K\u00fcnstlername \"%s\" wurde einheitlich in die Metadaten aller zugeh\u00f6rigen Audiodateien "
             L"zur\u00fcckgeschrieben.";
    case 64443: return L"\n\nWollen Sie nun zum n\u00e4chsten bzw. vorherigen K\u00fcnstler wechseln?";
    default: return L"";
  }
}

void CArtistCleanDlg::SetMessageShower(MessageShower shower) { g_messageShower.store(shower); }

namespace {

// Texts of the key commands; the numbers must match those FillKeyMap passes to its buttons.
const sonvera::win32::StringResource kKeyTexts[] = {
    {64435, L"Zum vorherigen K\u00fcnstler wechseln"},
    {64436, L"Zum n\u00e4chsten K\u00fcnstler wechseln"},
    {64437, L"Dialog schlie\u00dfen"},
    {64438, L"K\u00fcnstlernamen in allen zugeh\u00f6rigen Audiodateien ersetzen. Je nach Anzahl der Dateien kann "
            L"dies einige Zeit in Anspuch nehmen."},
};

// One map for the whole class, handed out by GetStaticKeyToCommandMap; it gets FillKeyMap as the
// function that supplies its entries.
CKeyToCommandMap g_artistKeys(&CArtistCleanDlg::FillKeyMap);

}  // namespace

void CArtistCleanDlg::RegisterResources() {
  static std::once_flag once;
  // The constructor calls this for each dialog, but the template and the texts are registered just
  // once.
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, Template());
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kKeyTexts), std::size(kKeyTexts));
  });
}

void CArtistCleanDlg::FillKeyMap(CKeyToCommandMap& map) {
  constexpr UINT kGroup = 10;
  // Each entry carries the id of the dialog's own button, so a key takes the same way through
  // OnCommand or OnOK as a click.
  map.Add(new CActionRoutableBtn(L"SkipLeft", L"LeftArrow", kGroup, IDC_SKIP_PREV, 64435, false, 0));
  map.Add(new CActionRoutableBtn(L"SkipRight", L"RightArrow", kGroup, IDC_SKIP_NEXT, 64436, false, 0));
  map.Add(new CActionRoutableBtn(L"CloseSelectedItem", L"ESC", kGroup, IDCANCEL, 64437, false, 0));
  map.Add(new CActionRoutableBtn(L"EnterOnActSel", L"ENTER", kGroup, IDOK, 64438, false, 0));
}

CKeyToCommandMap& CArtistCleanDlg::GetStaticKeyToCommandMap() { return g_artistKeys; }

// Resources are registered first, since the dialog is later made from the template IDD. The
// collection gets a count of its own, so the caller may release its count while the dialog lives.
CArtistCleanDlg::CArtistCleanDlg(CID3BaseCollection* all, const wchar_t* startArtist, CWnd* parent)
    : CJorvoDlg(IDD, parent), CKeyboardHandler<CArtistCleanDlg>(L"ArtistCleanDlg") {
  RegisterResources();
  SetKeyboardHandler(this);
  m_pGroup = new CID3BaseCollection;
  m_pGroup->AddRef();
  m_pAll = all;
  // Without a collection the object is still complete enough to be destroyed; OnInitDialog sees
  // m_bFailed and closes before ShowGroup could use m_pAll.
  if (m_pAll == nullptr) {
    m_bFailed = true;
    return;
  }
  m_pAll->AddRef();
  if (startArtist != nullptr && *startArtist != 0) SetCurrent(m_pAll->FindByName(startArtist));
  // With no start artist there is no group to try first, so the start counts as visited and
  // ShowGroup searches from the beginning at once.
  m_bVisited = m_pCurrent == nullptr;
  // Kept for the whole walk: it decides in ApplyName whether the closing message asks to go on or
  // only informs.
  m_bStartFound = m_pCurrent != nullptr;
  ++g_crmID3_Artist_CleanUp;
  SetHelpTopicName(L"ID3_MetaCleaning");
}

CArtistCleanDlg::~CArtistCleanDlg() {
  // The list is counted and may outlive the dialog, while m_events is a member of it. Key target
  // and listener are therefore taken away before the count is given back.
  if (m_pList != nullptr) {
    RemoveTarget(m_pList);
    m_pList->RemoveListener(static_cast<COV_Listener*>(&m_events));
    m_pList->Release();
  }
  SetCurrent(nullptr);
  if (m_pGroup != nullptr) m_pGroup->Release();
  if (m_pAll != nullptr) m_pAll->Release();
}

void CArtistCleanDlg::SetCurrent(CID3Item* item) {
  // The new item is counted before the old one is released; with the same item on both sides the
  // other order could destroy it in between.
  if (item != nullptr) item->AddRef();
  if (m_pCurrent != nullptr) m_pCurrent->Release();
  m_pCurrent = item;
}

// Ties the names used in the layout file to the control ids. The artist list is not among them, as
// it gets its look by name in CreateList.
void CArtistCleanDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kNames[] = {{L"IDOK", IDOK},
                {L"IDCANCEL", IDCANCEL},
                {L"ID_HELP", ID_HELP_BUTTON},
                {L"IDC_STC_TXT1", IDC_STC_TXT1},
                {L"IDC_STC_TXT2", IDC_STC_TXT2},
                {L"IDC_STC_BOX1", IDC_STC_BOX1},
                {L"IDC_NEW_ARTIST_NAME", IDC_NEW_ARTIST_NAME},
                {L"IDC_SKIP_PREV", IDC_SKIP_PREV},
                {L"IDC_SKIP_NEXT", IDC_SKIP_NEXT}};
  for (const auto& entry : kNames) RegisterControl(entry.name, entry.id, nullptr, this);
}

void CArtistCleanDlg::CreateList() {
  if (m_pList == nullptr) {
    m_pList = new CID3ArtistList();
    m_pList->AddRef();
    // Once per list: the destructor takes both away once.
    m_pList->AddListener(static_cast<COV_Listener*>(&m_events));
    // The arrow keys move in the list; the dialog's own keys come first.
    AddTarget(m_pList, kListKeyPriority);
  }
  // The place of the list inside the frame, in dialog units.
  RECT r{12, 67, 352, 221};
  ::MapDialogRect(GetSafeHwnd(), &r);
  // The window is made only if there is none yet. The rectangle has been turned from dialog units
  // into pixels by now; if creation fails, the columns and the key focus are left alone.
  if (m_pList->GetSafeHwnd() == nullptr &&
      m_pList->Create(this, IDC_ARTIST_LIST, r.left, r.top, r.right, r.bottom) != 0)
    return;
  m_pList->SetupColumns();
  m_pList->ApplyLayoutLook(*this, L"IDC_ARTIST_LIST");
  SetActiveTarget(m_pList);
  if (HWND view = m_pList->GetViewHwnd()) {
    ::SetWindowPos(view, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(view, SW_SHOW);
  }
}

BOOL CArtistCleanDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  CreateList();
  // The test for m_bFailed must come first, because ShowGroup uses m_pAll. ShowGroup gives false
  // when no group is left or the user declines to go on.
  if (m_bFailed || !ShowGroup(1)) {
    EndIfModal(IDCANCEL);
    return TRUE;
  }
  ::SetFocus(ControlWindow(IDC_NEW_ARTIST_NAME));
  // FALSE tells Windows that the focus has been set here; TRUE would move it to the first control
  // in the tab order.
  return FALSE;
}

void CArtistCleanDlg::ReadControls() {
  if (ControlWindow(IDC_NEW_ARTIST_NAME) != nullptr)
    m_sNewName = static_cast<const wchar_t*>(GetControlText(IDC_NEW_ARTIST_NAME));
}

void CArtistCleanDlg::WriteControls() {
  if (HWND edit = ControlWindow(IDC_NEW_ARTIST_NAME)) ::SetWindowTextW(edit, m_sNewName.c_str());
}

// The flag keeps the notices sent during removal from reaching OnArtistSelChange, which would
// select rows and change the name.
void CArtistCleanDlg::ClearList() {
  if (m_pList == nullptr) return;
  m_bFilling = true;
  m_pList->RemoveAllArtists();
  m_bFilling = false;
}

// Compares by Compare() == 0 and not by pointer, so another object for the same artist counts as
// shown too.
bool CArtistCleanDlg::IsShown(const CID3Item* item, bool lookInList) const {
  if (item == nullptr) return false;
  // The list still has every spelling of the group on screen, while ApplyName takes unselected
  // ones out of m_pGroup. Asking the list therefore skips those as well when the walk moves on.
  if (lookInList) {
    if (m_pList == nullptr) return false;
    for (CListArtistItem* row : m_pList->GetArtistItems())
      if (row->GetArtistItem() != nullptr && row->GetArtistItem()->Compare(*item) == 0) return true;
    return false;
  }
  if (m_pGroup == nullptr) return false;
  for (const auto& member : m_pGroup->Items())
    if (member.Get()->Compare(*item) == 0) return true;
  return false;
}

CID3Item* CArtistCleanDlg::FindNextGroup(CID3Item* start, bool makeCurrent) { return FindGroup(start, makeCurrent, true); }
CID3Item* CArtistCleanDlg::FindPrevGroup(CID3Item* start, bool makeCurrent) { return FindGroup(start, makeCurrent, false); }

// Steps through the collection from `start`, which itself is not tried, and collects the similar
// names of each artist not yet shown until a set has at least two members. The result has no count
// of its own; SetCurrent adds one. With makeCurrent false the dialog's state stays as it is, which
// ShowGroup uses to find out whether a neighbour exists.
CID3Item* CArtistCleanDlg::FindGroup(CID3Item* start, bool makeCurrent, bool forward) {
  if (m_pAll == nullptr) return nullptr;
  auto* candidate = new CID3BaseCollection;
  candidate->AddRef();
  CID3Item* at = start;
  CID3Item* found = nullptr;
  for (;;) {
    if (candidate->GetCount() > 1) {
      if (makeCurrent) {
        // This count belongs to m_pGroup; the Release at the end gives back only the local one.
        candidate->AddRef();
        m_pGroup->Release();
        m_pGroup = candidate;
      }
      found = at;
      break;
    }
    // Members of the group on show would lead to the same group again, so they are stepped over.
    do {
      at = forward ? m_pAll->GetNext(at) : m_pAll->GetPrev(at);
    } while (at != nullptr && IsShown(at, makeCurrent));
    // The end of the collection and a failed collection both end the search with null.
    if (at == nullptr || !m_pAll->CollectSimilar(at, *candidate)) break;
  }
  candidate->Release();
  return found;
}

// False means that there is nothing to show and the caller has to close the dialog. The first call
// with a start artist tries that artist's own group, whatever the direction; later calls search
// from m_pCurrent.
bool CArtistCleanDlg::ShowGroup(int direction) {
  WaitCursor wait;
  ReadControls();
  m_sNewName.clear();
  CID3Item* old = m_pCurrent;
  // The search may set m_pCurrent to null, which releases it, yet the way back below still needs
  // the old item as its start.
  if (old != nullptr) old->AddRef();
  bool grouped = false;
  if (!m_bVisited && m_pGroup != nullptr && m_pCurrent != nullptr) {
    if (m_pAll->CollectSimilar(m_pCurrent, *m_pGroup)) {
      if (m_pGroup->GetCount() > 1) {
        grouped = true;
      } else if (ShowMessage(Fill(MessageText(64439), {m_pCurrent->GetName()}), 64439, MB_YESNO | MB_ICONQUESTION) !=
                 IDYES) {
        if (old != nullptr) old->Release();
        return false;
      }
    }
  }
  if (!grouped) {
    if (direction == 0)
      SetCurrent(FindPrevGroup(m_pCurrent, true));
    else if (direction == 1)
      SetCurrent(FindNextGroup(m_pCurrent, true));
    // Only on the first call: when nothing follows the start artist, the groups before it are
    // tried. Later calls stop at the end of the walk instead.
    if (m_pCurrent == nullptr && !m_bVisited) SetCurrent(FindPrevGroup(old, true));
  }
  if (old != nullptr) old->Release();
  m_bVisited = true;
  if (m_pCurrent == nullptr) {
    ShowMessage(MessageText(64440), 64440, MB_OK);
    return false;
  }
  ::EnableWindow(ControlWindow(IDC_SKIP_PREV), FindPrevGroup(m_pCurrent, false) != nullptr ? TRUE : FALSE);
  ::EnableWindow(ControlWindow(IDC_SKIP_NEXT), FindNextGroup(m_pCurrent, false) != nullptr ? TRUE : FALSE);

  ClearList();
  if (m_pList != nullptr) {
    m_bFilling = true;
    for (const auto& member : m_pGroup->Items()) {
      CListArtistItem* row = m_pList->AddArtist(member.Get());
      // All spellings start out selected, so the user only has to take out those that are to stay.
      m_pList->SelectItem(row, true, true);
    }
    m_bFilling = false;
    m_pList->Invalidate();
  }
  ::SetWindowTextW(GetSafeHwnd(), Fill(MessageText(64433), {m_pCurrent->GetName()}).c_str());
  // Set after the list is filled; the proposal is the artist at which the search stopped, not
  // necessarily the first row.
  m_sNewName = m_pCurrent->GetName();
  WriteControls();
  return true;
}

// Takes the focus row's name as the new name. Called by the list's notice and, after an arrow key,
// by the posted message.
void CArtistCleanDlg::OnArtistSelChange() {
  if (m_pList == nullptr) return;
  const std::vector<CListArtistItem*> rows = m_pList->GetArtistItems();
  CListArtistItem* focus = m_pList->GetFocusArtistItem();
  if (focus == nullptr || m_pList->GetView() == nullptr) {
    if (rows.empty()) {
      m_sNewName.clear();
      WriteControls();
      return;
    }
    // Without a focus row the first row becomes the only selected one. The flag stops these calls
    // from leading back into this method.
    m_bFilling = true;
    m_pList->SelectAll(false);
    m_pList->SelectItem(rows.front(), true, false);
    m_pList->SetCurrentItem(rows.front());
    m_bFilling = false;
    focus = rows.front();
  }
  if (focus->GetArtistItem() != nullptr) m_sNewName = focus->GetArtistItem()->GetName();
  WriteControls();
}

// Returns false if the dialog should close. With true, `stay` tells whether the group remains on
// show or the walk goes on.
bool CArtistCleanDlg::ApplyName(bool& stay) {
  ReadControls();
  stay = false;
  if (m_pGroup == nullptr || m_sNewName.empty()) return false;
  WaitCursor wait;
  std::wstring names;
  COV_OVTLCView* view = m_pList != nullptr ? m_pList->GetView() : nullptr;
  if (view != nullptr)
    for (CListArtistItem* row : m_pList->GetArtistItems()) {
      CID3Item* artist = row->GetArtistItem();
      if (artist == nullptr) continue;
      // Selected rows are named in the question, one to a line; the others leave the group, so
      // ReplaceGroup does not touch them.
      if (view->IsItemSelected(row))
        names += artist->GetName() + L"\n";
      else
        m_pGroup->Remove(artist);
    }
  if (!names.empty() &&
      ShowMessage(Fill(MessageText(64467), {names, m_sNewName}), 64467, MB_YESNO | MB_ICONQUESTION | kMayKeepAnswer) !=
          IDYES) {
    stay = true;
    return true;
  }
  if (!m_pAll->ReplaceGroup(*m_pGroup, m_sNewName.c_str())) return false;
  ++g_crmID3_Artist_Standardize;
  const std::wstring done = Fill(MessageText(64442), {m_sNewName});
  // When the walk began at a chosen artist, the user is asked whether to go on, and any answer but
  // Yes closes the dialog. Otherwise it goes on after a plain note.
  if (m_bStartFound)
    return ShowMessage(done + MessageText(64443), 64443, MB_YESNO | MB_ICONINFORMATION | kMayKeepAnswer) == IDYES;
  ShowMessage(done, 64442, MB_OK | MB_ICONINFORMATION | kMayKeepAnswer);
  return true;
}

// Does not call the base OnOK, since applying a name normally leads to the next group and not to
// the end of the dialog.
void CArtistCleanDlg::OnOK() {
  bool stay = false;
  if (!ApplyName(stay)) {
    EndIfModal(IDCANCEL);
    return;
  }
  if (stay) return;
  if (!ShowGroup(1)) EndIfModal(IDCANCEL);
}

void CArtistCleanDlg::OnSkipPrev() {
  // The arrow key commands arrive here too, so the button's state is checked again; ShowGroup
  // disables it when no group lies on that side.
  if (!::IsWindowEnabled(ControlWindow(IDC_SKIP_PREV))) return;
  if (!ShowGroup(0)) EndIfModal(IDCANCEL);
}

void CArtistCleanDlg::OnSkipNext() {
  if (!::IsWindowEnabled(ControlWindow(IDC_SKIP_NEXT))) return;
  if (!ShowGroup(1)) EndIfModal(IDCANCEL);
}

BOOL CArtistCleanDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED && id == IDC_SKIP_PREV) {
    OnSkipPrev();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_SKIP_NEXT) {
    OnSkipNext();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CArtistCleanDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgSelectionAfterKey) {
    OnArtistSelChange();
    return 0;
  }
  const LRESULT result = CJorvoDlg::WindowProc(message, wParam, lParam);
  // The range covers the codes 0x25 to 0x28: left, up, right and down. The window is checked
  // because handling the key may have closed the dialog.
  if (message == WM_KEYDOWN && wParam >= VK_LEFT && wParam <= VK_DOWN && GetSafeHwnd() != nullptr)
    ::PostMessageW(GetSafeHwnd(), kMsgSelectionAfterKey, 0, 0);
  return result;
}

// Tries the records as they are first and expands folders, then playlists, only while no artist
// has been found, as expanding can cost time. An empty result is allowed: the walk then begins
// with the first group.
void OpenArtistCleanup(CContentView* activeView, CWnd* mainWindow) {
  auto* files = dynamic_cast<CContentViewFiles*>(activeView);
  if (files == nullptr) return;
  CFileInfoArrayEx* selection = nullptr;
  if (!files->GetSelection(selection, 0) || selection == nullptr) {
    if (selection != nullptr) selection->Release();
    return;
  }
  std::wstring start;
  CID3ArtistCollection* all = nullptr;
  {
    // The block ends the wait cursor before the dialog opens.
    WaitCursor wait;
    start = FirstArtist(*selection);
    // Folders and playlists of the selection, each kind once, until an
    // artist is found.
    if (start.empty() && selection->ExpandFolders(mainWindow != nullptr ? mainWindow->GetSafeHwnd() : nullptr) > 0)
      start = FirstArtist(*selection);
    if (start.empty() && selection->ExpandPlaylists() > 0) start = FirstArtist(*selection);
    // `start` is a copy, so the selection is no longer needed from here on.
    selection->Release();
    all = new CID3ArtistCollection;
    all->AddRef();
  }
  if (all->IsLoaded()) {
    // The inner scope destroys the dialog, and with it the dialog's count, before the local count
    // is released.
    CArtistCleanDlg dialog(all, start.c_str(), mainWindow);
    dialog.DoModal();
  }
  all->Release();
}
