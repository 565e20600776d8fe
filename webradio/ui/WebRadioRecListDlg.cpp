/*
 * Shows a modal dialog in which the user edits a list of titles without touching the list itself
 * until OK. Opening it copies the entries into rows of a skinned list box under the list's lock;
 * adding and deleting then work on these rows alone. OK takes the lock again and replaces the
 * whole content with the rows, while Cancel drops them. The dialog template has to be registered
 * before the window is created, which the constructor sees to.
 */
#include "webradio/ui/WebRadioRecListDlg.h"

#include <algorithm>
#include <memory>
#include <cwctype>
#include <mutex>
#include <string>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/WebradioServices.h"

namespace res = sonvera::win32::res;
using D = CWebRadioRecListDlg;

namespace {

constexpr const wchar_t* kDuplicate =
    L"Der Eintrag befindet sich schon in der Liste und kann nicht nochmal hinzugef\u00fcgt werden!";

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

// Reads a control's text in full. The buffer is one character longer than the text because
// GetWindowTextW also writes the terminating zero; the final resize drops it again, so that
// comparisons and empty() see the bare text. A control that does not exist counts as empty.
std::wstring ItemText(HWND dialog, int id) {
  HWND item = ::GetDlgItem(dialog, id);
  if (item == nullptr) return L"";
  const int length = ::GetWindowTextLengthW(item);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(item, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

// Builds the template in memory and registers it once per process, however many dialogs are
// constructed, also from several threads.
void CWebRadioRecListDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 232;
    d.title = L"Wunschliste";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    // Below the skin's caption band.
    const short top = 12;
    d.items = {
        Item(D::IDC_STC_TITLE, L"Static", L"Titel", SS_LEFT, 10, top + 6, 90, 9),
        Item(D::IDC_STC_ARTIST, L"Static", L"K\u00fcnstler", SS_LEFT, 104, top + 6, 90, 9),
        Item(D::IDC_STC_ALBUM, L"Static", L"Album", SS_LEFT, 198, top + 6, 90, 9),
        Item(D::IDC_LIST, L"ListBox", L"",
             LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER |
                 WS_TABSTOP,
             7, top + 17, 286, 110),
        Item(D::IDC_STC_TEXT, L"Static", L"Verwenden Sie Wildcards (*,?) f\u00fcr beliebige Zeichen", SS_LEFT, 7,
             top + 133, 286, 9),
        Item(D::IDC_EDIT_TITLE, L"Edit", L"", edit, 7, top + 146, 90, 12),
        Item(D::IDC_EDIT_AUTHOR, L"Edit", L"", edit, 101, top + 146, 90, 12),
        Item(D::IDC_EDIT_ALBUM, L"Edit", L"", edit, 195, top + 146, 98, 12),
        Item(D::IDC_BTN_ADD, L"Button", L"Hinzuf\u00fcgen", button, 7, top + 164, 60, 14),
        Item(D::IDC_BTN_DELETE, L"Button", L"L\u00f6schen", button, 71, top + 164, 60, 14),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 189, top + 200, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", button, 243, top + 200, 50, 14),
    };
    // Replaces the height set above, so that the dialog grows with the caption band: 12 + 220
    // gives 232.
    d.cy = static_cast<short>(top + 220);
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The list and the caption are kept as plain pointers, so both must outlive the dialog. A null
// list leaves the rows empty, and OK then writes nothing.
CWebRadioRecListDlg::CWebRadioRecListDlg(CWebRadioMetaInfoList* list, const wchar_t* caption, CWnd* parent)
    : CJorvoDlg(IDD, parent), m_pEdited(list), m_pCaption(caption) {
  RegisterResources();
  SetHelpTopicName(L"Webradio_RecordList");
}

// Gives back the reference taken in OnInitDialog. The pointer is null when the dialog was never
// opened or the list box could not be created.
CWebRadioRecListDlg::~CWebRadioRecListDlg() {
  if (m_pList != nullptr) m_pList->Release();
}

void CWebRadioRecListDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
}

BOOL CWebRadioRecListDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (m_btnOk.GetSafeHwnd() != nullptr) m_btnOk.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (m_btnCancel.GetSafeHwnd() != nullptr) m_btnCancel.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (m_pCaption != nullptr) ::SetWindowTextW(m_hWnd, m_pCaption);
  // The template's place of the list holds the skinned list box.
  RECT place{};
  // The rectangle comes in screen coordinates and is mapped to the dialog's client area.
  // Destroying the placeholder before the list box is created keeps two children from sharing
  // IDC_LIST.
  if (HWND stand = ::GetDlgItem(m_hWnd, IDC_LIST)) {
    ::GetWindowRect(stand, &place);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    ::DestroyWindow(stand);
  }
  auto* list = new CRecordingListbox();
  list->AddRef();
  // Create reports success with 0. It is given the right and bottom edges, whereas MoveWindow
  // below wants width and height. On success the reference taken above passes to m_pList; on
  // failure it is released and the dialog runs without a list, which the other methods check for.
  if (list->Create(this, IDC_LIST, place.left, place.top, place.right, place.bottom) == 0) {
    m_pList = list;
    list->ApplyLayoutLook(*this, L"IDC_LIST");
    list->HideOtherColumns();
    list->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
    list->ShowWindow(SW_SHOW);
  } else {
    list->Release();
  }
  // The rows hold copies of the list's entries, in list order.
  if (m_pList != nullptr && m_pEdited != nullptr) {
    // Held during the whole copy, so that no other holder of the lock changes the entries under
    // the loop.
    std::lock_guard<std::recursive_mutex> lock(m_pEdited->GetLock());
    for (const CWebRadioMetaInfo& entry : m_pEdited->GetEntries()) {
      auto* row = new CRecordingListboxItem(new CWebRadioMetaInfo(entry), true);
      // A row the list box does not take is released here, since nothing else would do it.
      if (!m_pList->AddItem(row)) row->Release();
    }
  }
  // Shown now: the list's own messages keep the modal loop from ever
  // finding its queue empty, where it would show the dialog.
  ShowWindow(SW_SHOW);
  return TRUE;
}

// Returns copies, so the result stays usable after the rows are gone. OnOK and OnCancel delete the
// rows, so ask before the dialog closes.
std::vector<CWebRadioMetaInfo> CWebRadioRecListDlg::GetRows() const {
  std::vector<CWebRadioMetaInfo> rows;
  if (m_pList == nullptr) return rows;
  for (CRecordingListboxItem* row : m_pList->Rows())
    if (row->GetInfo() != nullptr) rows.push_back(*row->GetInfo());
  return rows;
}

void CWebRadioRecListDlg::Add() {
  if (m_pList == nullptr) return;
  auto info = std::make_unique<CWebRadioMetaInfo>();
  info->title = ItemText(m_hWnd, IDC_EDIT_TITLE);
  info->author = ItemText(m_hWnd, IDC_EDIT_AUTHOR);
  info->album = ItemText(m_hWnd, IDC_EDIT_ALBUM);
  // One filled field is enough for an entry; it is ignored when all three are empty.
  if (info->title.empty() && info->author.empty() && info->album.empty()) return;
  // Has to be asked before the insertion, which moves the entry away. After a refusal the edit
  // fields keep their text, so the user can correct it.
  if (m_pList->Holds(*info)) {
    WebradioMessage(kDuplicate, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (CRecordingListboxItem* row = m_pList->InsertSorted(std::move(info))) {
    // The box allows several selected rows. Clearing the old selection first leaves the new row as
    // the selected one, so a following delete does not take earlier choices with it.
    m_pList->SelectAll(false);
    m_pList->SetCurrentItem(row);
    m_pList->SelectItem(row, true, true);
    m_pList->Invalidate(FALSE);
  }
}

void CWebRadioRecListDlg::DeleteSelected() {
  if (m_pList != nullptr) m_pList->DeleteSelectedRows();
}

// Without a list box the edited list is left alone instead of being emptied.
void CWebRadioRecListDlg::OnOK() {
  if (m_pEdited != nullptr && m_pList != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(m_pEdited->GetLock());
    // Emptying and refilling happen under one lock, so that others who take it see either the old
    // or the new content, never a half-filled list.
    m_pEdited->RemoveAll();
    for (CRecordingListboxItem* row : m_pList->Rows())
      if (row->GetInfo() != nullptr) m_pEdited->Add(*row->GetInfo());
  }
  if (m_pList != nullptr) m_pList->DeleteAllItems();
  CJorvoDlg::OnOK();
}

void CWebRadioRecListDlg::OnCancel() {
  // The rows' copies go with them; the list stays as it was.
  if (m_pList != nullptr) {
    for (CRecordingListboxItem* row : m_pList->Rows()) row->SetOwnsInfo(true);
    m_pList->DeleteAllItems();
  }
  CJorvoDlg::OnCancel();
}

LRESULT CWebRadioRecListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The list box window goes before the base class handles the message. The object itself stays
  // valid through the dialog's reference until the destructor.
  if (message == WM_DESTROY && m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->DestroyWindow();
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// Takes the clicks on the two list buttons; all other commands, OK and Cancel among them, go on to
// the base class.
BOOL CWebRadioRecListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BTN_ADD) {
    Add();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BTN_DELETE) {
    DeleteSelected();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}
