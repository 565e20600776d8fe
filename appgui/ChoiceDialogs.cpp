/*
 * Provides two modal dialogs, one asking a question with a row of buttons and one asking for a
 * file name or a naming pattern. Both constructors register the shared strings and templates
 * before a window can be created from them. The question dialog measures its texts on opening,
 * computes its size from them and ends with the id of the pressed button. The name dialog fills
 * its fields on opening and copies the answer into members in OnOK, where the caller reads it
 * after the dialog has closed.
 */
#include "appgui/ChoiceDialogs.h"

#include <iterator>
#include <algorithm>
#include <mutex>
#include <string>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/ComboBox.h"

namespace res = sonvera::win32::res;

namespace {

// Indexed by the file-name kind, so the order matters and must not be sorted by id. Kind 2, for
// example, gives 62334, the text for track number and title.
const UINT kKindStrings[8] = {62337, 62339, 62334, 62335, 62338, 62336, 62598, 62763};

const sonvera::win32::StringResource kStrings[] = {
    {62337, L"Originaler Dateiname"},
    {62339, L"Neuer Dateiname:"},
    {62334, L"Tracknummer - Titel"},
    {62335, L"Albumtitel"},
    {62338, L"Album-Tracknummer-Titel"},
    {62336, L"K\u00fcnstler-Album-Tracknummer-Titel"},
    {62598, L"Tracknummer-K\u00fcnstler-Titel"},
    {62763, L"K\u00fcnstler-Titel"},
};

constexpr auto& Item = res::ChildControl;

void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    res::Dialog choice;
    choice.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    choice.cx = 188;
    choice.cy = 95;
    choice.title = L"";
    choice.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The icon is the only fixed item; OnInitDialog creates the message and the buttons, since
    // their number and size depend on the caller's texts.
    choice.items = {Item(IDC_CHOICE_ICON, L"Static", L"", SS_ICON | WS_VISIBLE, 11, 10, 20, 20)};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_MULTIPLE_CHOICE), 0,
                                     res::BuildDialogTemplate(choice));
    res::Dialog name;
    name.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    name.cx = 220;
    name.cy = 62;
    name.title = L"";
    name.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The edit field and the combo box share the same place. The combo box starts without
    // WS_VISIBLE, and OnInitDialog swaps the two in mask mode. Its height of 80 includes the
    // dropped-down list.
    name.items = {
        Item(IDC_DESC_TEXT, L"Static", L"Neuer Ordner:", SS_LEFT | WS_VISIBLE, 7, 7, 206, 9),
        Item(IDC_EDIT_DIRNAME, L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 18, 206, 13),
        Item(IDC_FNAME_MASK, L"ComboBox", L"", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 7, 18, 206, 80),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 106, 40, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 163, 40, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_FILENAME), 0,
                                     res::BuildDialogTemplate(name));
  });
}

CString LoadText(UINT id) {
  CString text;
  if (id != 0) text.LoadString(id);
  return text;
}

CString ProgramText() {
  IJorvoDialogHost* host = GetJorvoDialogHost();
  return host != nullptr ? CString(static_cast<const wchar_t*>(host->GetProgramText())) : CString();
}

}  // namespace

// Works in pixels and touches no window. With an icon from (16,16) to (48,48), a 200x30 message
// and two choices of at most 60x13, the text starts at 64, the margin is 16 and the text height
// stays at the icon's 32. Buttons are 71x24 at a pitch of 76. The width is the larger of
// 200+64+16=280 and 2*76+64+16=232, so 280, and the client height is 24+2*16+32+15=103. Without an
// icon, left edge and margin keep the struct's initial values.
CChoiceLayout ComputeChoiceLayout(SIZE message, SIZE largestChoice, int count, const RECT* icon) {
  CChoiceLayout l;
  if (icon != nullptr) {
    l.textLeft = icon->right + 16;
    l.margin = icon->top;
    l.textHeight = icon->bottom - icon->top;
  }
  l.textWidth = message.cx;
  l.textHeight = std::max(l.textHeight, static_cast<int>(message.cy));
  l.buttonWidth = largestChoice.cx + 11;
  l.buttonHeight = largestChoice.cy + 11;
  l.pitch = l.buttonWidth + 5;
  l.width = std::max(l.textWidth + l.textLeft + l.margin, count * l.pitch + l.textLeft + l.margin);
  l.clientHeight = l.buttonHeight + 2 * l.margin + l.textHeight + 15;
  return l;
}

// ---- choice dialog ------------------------------------------------------------------

CMultipleChoiceDlg::CMultipleChoiceDlg(UINT titleId, const wchar_t* message, int count, const UINT* choiceIds,
                                       CWnd* parent)
    : CJorvoDlg(IDD_MULTIPLE_CHOICE, parent), m_strMessage(message != nullptr ? message : L"") {
  RegisterResources();
  m_strTitle = titleId != 0 ? LoadText(titleId) : ProgramText();
  for (int i = 0; i < count && choiceIds != nullptr; ++i) m_choices.push_back(LoadText(choiceIds[i]));
  // Each button is allocated separately so that its address stays fixed while the vector grows.
  // With null choiceIds there are buttons but no texts, and OnInitDialog, which counts the texts,
  // creates none of them.
  for (int i = 0; i < count; ++i) m_buttons.push_back(std::make_unique<CButton>());
}

CMultipleChoiceDlg::~CMultipleChoiceDlg() = default;

BOOL CMultipleChoiceDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  SetWindowText(m_strTitle);
  RECT iconRect = {0, 0, 0, 0};
  // Stays null when the template has no icon, which tells ComputeChoiceLayout to reserve no room
  // for one.
  const RECT* icon = nullptr;
  if (HWND iconWindow = ::GetDlgItem(GetSafeHwnd(), IDC_CHOICE_ICON)) {
    ::GetWindowRect(iconWindow, &iconRect);
    ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&iconRect), 2);
    icon = &iconRect;
    ::SendMessageW(iconWindow, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_QUESTION)), 0);
  }
  CFont* font = GetFont();
  // Created with an empty rectangle because its size is known only after measuring; the window is
  // needed first to supply the device context.
  m_message.Create(m_strMessage, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, 0xFFFF);
  if (font != nullptr) m_message.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
  // This layout of empty texts remains in use if no device context can be had.
  CChoiceLayout layout = ComputeChoiceLayout(SIZE{0, 0}, SIZE{0, 0}, static_cast<int>(m_choices.size()), icon);
  HDC dc = ::GetDC(m_message.GetSafeHwnd());
  if (dc != nullptr) {
    // A fresh device context has the system font selected, so without this the measured sizes
    // would not fit the dialog's font.
    HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font->GetSafeHandle()) : nullptr;
    // The message wraps at 400 pixels. DT_CALCRECT draws nothing; it narrows the rectangle for a
    // shorter text and sets the height needed.
    RECT measure = {0, 0, 400, 20};
    ::DrawTextW(dc, m_strMessage, -1, &measure, DT_CALCRECT | DT_WORDBREAK);
    SIZE largest = {0, 0};
    for (const CString& choice : m_choices) {
      SIZE extent = {0, 0};
      ::GetTextExtentPoint32W(dc, choice, choice.GetLength(), &extent);
      largest.cx = std::max(largest.cx, extent.cx);
      largest.cy = std::max(largest.cy, extent.cy);
    }
    if (old != nullptr) ::SelectObject(dc, old);
    ::ReleaseDC(m_message.GetSafeHwnd(), dc);
    layout = ComputeChoiceLayout(SIZE{measure.right - measure.left, measure.bottom - measure.top}, largest,
                                 static_cast<int>(m_choices.size()), icon);
    const int count = static_cast<int>(m_choices.size());
    const int W = layout.width, Hc = layout.clientHeight, m = layout.margin;
    SetWindowPos(nullptr, ::GetSystemMetrics(SM_CXMAXIMIZED) / 2 - W / 2, ::GetSystemMetrics(SM_CYMAXIMIZED) / 2 - Hc / 2,
                 W, Hc + ::GetSystemMetrics(SM_CYCAPTION), SWP_NOZORDER | SWP_NOACTIVATE);
    m_message.MoveWindow(layout.textLeft, m, W - m - layout.textLeft, layout.textHeight);
    // The row is aligned right, and the 5 takes back the gap after the last button. In the example
    // of ComputeChoiceLayout x is 280-152-16+5=117, so the buttons span 117 to 188 and 193 to 264,
    // which is the width less the margin.
    int x = W - count * layout.pitch - m + 5;
    for (int i = 0; i < count; ++i) {
      const RECT r{x, Hc - layout.buttonHeight - m, x + layout.buttonWidth, Hc - m};
      m_buttons[static_cast<size_t>(i)]->Create(m_choices[static_cast<size_t>(i)],
                                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r, this,
                                                static_cast<UINT>(1000 + i));
      if (font != nullptr) m_buttons[static_cast<size_t>(i)]->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
      x += layout.pitch;
    }
    if (count > 0) m_buttons.back()->SetFocus();
  }
  m_layout = layout;
  // Takes the lower end of text and icon and adds 7. In the same example that is 48+7=55, above
  // the button row, which starts at 103-24-16=63.
  const int frameBottom = std::max(layout.margin + layout.textHeight, static_cast<int>(iconRect.bottom)) + 7;
  m_frame.Create(L"", WS_CHILD, RECT{4, 4, layout.width - layout.margin + 2, frameBottom}, this,
                 kJorvoDialogFrameMarker);
  return FALSE;  // the focus is on the last button
}

BOOL CMultipleChoiceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // The buttons have the ids 1000 plus their index, and that id is the dialog's result: the second
  // choice returns 1001. Other commands, such as IDCANCEL, go to the base class.
  if (id >= 1000 && id <= 1100) {
    EndDialog(static_cast<int>(id));
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CMultipleChoiceDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    // A static control fills the area behind its letters with the device context's background
    // colour, so the brush alone would leave the text on a differing patch. The brush belongs to
    // the system and must not be deleted.
    if (message == WM_CTLCOLORSTATIC) ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// ---- file-name dialog -----------------------------------------------------------------

CFilenameDlg::CFilenameDlg(const wchar_t* name, CWnd* parent, bool maskMode, UINT templateId)
    : COVJorvoDialog(templateId, parent), m_strName(name != nullptr ? name : L""), m_bMaskMode(maskMode),
      m_pCombo(std::make_unique<COV_ComboBox>()) {
  RegisterResources();
  EnableHelp(true);
  SetHelpTopicName(L"FileName");
}

CFilenameDlg::~CFilenameDlg() = default;

CString CFilenameDlg::GetKindText(int kind) {
  // Makes the texts available even when no dialog has been constructed yet; repeated calls do
  // nothing more.
  RegisterResources();
  return kind >= 0 && kind < 8 ? LoadText(kKindStrings[kind]) : CString();
}

void CFilenameDlg::MapLayoutControls() {
  RegisterControl(L"IDC_EDIT_DIRNAME", IDC_EDIT_DIRNAME, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_DESC_TEXT", IDC_DESC_TEXT, nullptr, this);
  // The combo box object exists in both modes, so it can be registered here whatever the mode.
  RegisterControl(L"IDC_FNAME_MASK", IDC_FNAME_MASK, m_pCombo.get(), this);
}

BOOL CFilenameDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  SetWindowText(m_strTitle.IsEmpty() ? ProgramText() : m_strTitle);
  HWND edit = ::GetDlgItem(GetSafeHwnd(), IDC_EDIT_DIRNAME);
  // The whole name is selected, so typing replaces it at once.
  if (edit != nullptr) {
    ::SetWindowTextW(edit, m_strName);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  }
  if (!m_strDescription.IsEmpty()) SetDlgItemText(IDC_DESC_TEXT, m_strDescription);
  // The pattern box: the layout's skinned combo box or the template's own.
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_FNAME_MASK);
  if (m_bMaskMode && combo != nullptr) {
    ::ShowWindow(combo, SW_SHOW);
    if (edit != nullptr) ::ShowWindow(edit, SW_HIDE);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int kind = eFilenameTrackTitle; kind <= eFilenameArtistTitle; ++kind) {
      const CString text = GetKindText(kind);
      const LRESULT item = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(text)));
      // The kind travels with the item, so OnOK need not work it out from the list position. A
      // negative result means the item was not added and has no data to set.
      if (item >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), kind);
    }
    ::SetWindowTextW(combo, m_strName);
  }
  return TRUE;
}

void CFilenameDlg::OnOK() {
  CString text;
  GetDlgItemText(IDC_EDIT_DIRNAME, text);
  m_strName = text;
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_FNAME_MASK);
  if (m_bMaskMode && combo != nullptr) {
    const LRESULT selection = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // No list item is selected, so the text in the combo box is a typed name. This is also the
    // case when the preset name is left as it was. At most 1023 characters are taken.
    if (selection < 0) {
      m_nResultKind = eFilenameTyped;
      wchar_t typed[1024] = {};
      ::GetWindowTextW(combo, typed, 1024);
      m_strName = typed;
      SetDlgItemText(IDC_EDIT_DIRNAME, m_strName);
    } else {
      // A chosen pattern is reported only through its kind; m_strName then holds the text of the
      // hidden edit field.
      m_nResultKind = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0));
    }
  }
  // Comes last because the base class closes the dialog, and the controls must be read while they
  // exist.
  COVJorvoDialog::OnOK();
}

void CFilenameDlg::GetFileName(wchar_t* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return;
  // wcsncpy writes no closing null when it cuts, so the zeroed last place ends the string. With
  // size 4, "Album" gives "Alb"; with size 1 the result is empty.
  wmemset(buffer, 0, static_cast<size_t>(size));
  wcsncpy(buffer, m_strName, static_cast<size_t>(size - 1));
}
