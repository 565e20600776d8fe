/*
 * Builds the dialog template in code, fills the fields from the live options and writes them back
 * on OK. The dialog holds no options of its own: OnInitDialog and OnOK each fetch them through
 * CJobWebRadio::GetLiveOptions, and OnOK hands the changed set to SetLiveOptions. The options
 * count bytes and seconds while the fields show KiB and minutes, so both directions convert. The
 * two numeric fields are parsed by LeadingNumber, which also enforces their upper bounds, but a
 * refusal is handled differently for each.
 */
#include "webradio/ui/WebRecOptionsDlg.h"

#include <cwchar>
#include <cwctype>
#include <mutex>
#include <string>

#include "appgui/FolderBrowser.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/WebradioServices.h"
#include "webradio/recording/JobWebRadio.h"

namespace res = sonvera::win32::res;
using D = CWebRecOptionsDlg;

namespace {

constexpr const wchar_t* kPreRollTooLong =
    L"Die Vorlaufzeit ist zu gro\u00df. \nSinnvolle Werte liegen zwischen 1 Minute und 5 Minuten. Gr\u00f6\u00dfere Werte "
    L"erfordern einen erh\u00f6hten Speicherbedarf der Applikation.";
constexpr const wchar_t* kLimitTooLarge =
    L"Das Transfer-Limit kann h\u00f6chstens 4194303 kB betragen.\nBitte geben Sie einen kleineren Wert ein.";

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  // WS_VISIBLE is added here for all items, so the table below names just the styles that differ.
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

// Returns a control's text, or an empty string when the dialog has no control with that id.
std::wstring ItemText(HWND dialog, UINT id) {
  HWND item = ::GetDlgItem(dialog, static_cast<int>(id));
  if (item == nullptr) return L"";
  const int length = ::GetWindowTextLengthW(item);
  // GetWindowTextW also writes a terminating null, hence one character more than the length; the
  // resize below drops it again.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(item, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// The decimal number at the start of a text (0 without one); false when it
// does not fit `limit`.
bool LeadingNumber(const std::wstring& text, unsigned long limit, unsigned long& value) {
  // Stops at the first character that is no digit: "12 kB" gives 12, while "", "-5" and " 7" give
  // 0 and still return true.
  value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    value = value * 10 + static_cast<unsigned long>(c - L'0');
    // Checking after each digit keeps the multiplication from overflowing: with a limit of 4194303
    // the next step reaches at most 41943039, however long the text is. On false, value holds the
    // number that went over the limit and is not meant for use.
    if (value > limit) return false;
  }
  return true;
}

}  // namespace

void CWebRecOptionsDlg::RegisterResources() {
  static std::once_flag once;
  // The template is registered once per process, however many dialogs are constructed.
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 310;
    d.cy = 132;
    d.title = L"Einstellungen f\u00fcr Aufnahme";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    const short top = 14;  // below the skin's caption band
    // The order of the items is the tab order and also bounds the radio group: WS_GROUP on
    // IDC_RAD_CUT opens it, and WS_GROUP on IDC_EDIT_RINGBUFFER closes it after
    // IDC_RAD_SET_MARKER. An item placed between them would join the group.
    d.items = {
        Item(D::IDC_STC_RECORDING, L"Button", L"Aufnahme", BS_GROUPBOX, 7, top, 296, 88),
        Item(D::IDC_STC_DEST_DIR, L"Static", L"Zielordner:", SS_LEFT, 14, top + 14, 60, 9),
        Item(D::IDC_EDIT_DEST_DIRECTORY, L"Edit", L"", edit, 78, top + 12, 196, 12),
        Item(D::IDC_BTN_SELECT_DEST_DIR, L"Button", L"...", button, 278, top + 12, 18, 12),
        Item(D::IDC_STC_TRANSFER_LIMIT, L"Static", L"Transfer-Limit:", SS_LEFT, 14, top + 32, 60, 9),
        Item(D::IDC_EDIT_TRANSFER_LIMIT, L"Edit", L"", edit | ES_NUMBER, 78, top + 30, 50, 12),
        Item(D::IDC_STC_TXT_LIMIT, L"Static", L"[Kbyte] (gilt nur f\u00fcr Timer)", SS_LEFT, 132, top + 32, 96, 9),
        Item(D::IDC_BTN_RESET_LIMIT, L"Button", L"Limit zur\u00fccksetzen", button, 230, top + 30, 66, 12),
        Item(D::IDC_STC_CUT_TITLE, L"Static", L"Titelschnitt:", SS_LEFT, 14, top + 50, 60, 9),
        Item(D::IDC_RAD_CUT, L"Button", L"Titel bei ID-Tag trennen", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 78,
             top + 49, 120, 10),
        Item(D::IDC_RAD_SET_MARKER, L"Button", L"Titelmarker bei ID-Tag setzen", BS_AUTORADIOBUTTON, 78, top + 61, 130,
             10),
        Item(D::IDC_STC_BUFFERTIME, L"Static", L"Vorlaufzeit:", SS_LEFT, 14, top + 78, 60, 9),
        Item(D::IDC_EDIT_RINGBUFFER, L"Edit", L"", edit | ES_NUMBER | WS_GROUP, 78, top + 76, 30, 12),
        Item(D::IDC_STC_TXT_BUFFERTIME, L"Static", L"[min]  permanente Aufnahme", SS_LEFT, 112, top + 78, 120, 9),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 199, top + 98, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", button, 253, top + 98, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CWebRecOptionsDlg::CWebRecOptionsDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  // The base class gets just the id, so the template has to be registered under it before the
  // window is created.
  RegisterResources();
  SetHelpTopicName(L"Webradio_RecordSettings");
}

void CWebRecOptionsDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
}

BOOL CWebRecOptionsDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // Both conversions round down: 90 seconds show as 1 minute, and pressing OK then stores 60.
  // CheckRadioButton clears the ids from IDC_RAD_CUT to IDC_RAD_SET_MARKER, so these two must stay
  // adjacent.
  const CWebRadioOptions options = CJobWebRadio::GetLiveOptions();
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_DEST_DIRECTORY, options.RecordDir.c_str());
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_TRANSFER_LIMIT, std::to_wstring(options.TransferLimit >> 10).c_str());
  ::CheckRadioButton(m_hWnd, IDC_RAD_CUT, IDC_RAD_SET_MARKER, options.IDTagCut ? IDC_RAD_CUT : IDC_RAD_SET_MARKER);
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_RINGBUFFER, std::to_wstring(options.RingBufferSecs / 60).c_str());
  return TRUE;
}

void CWebRecOptionsDlg::OnOK() {
  // A limit beyond what 32 bits of bytes count is refused, not wrapped.
  unsigned long limit = 0;
  // Tested before anything is stored, so a refused limit leaves the live options as they were.
  // ES_NUMBER filters typing but not pasted text, so the field can still hold other characters.
  if (!LeadingNumber(ItemText(m_hWnd, IDC_EDIT_TRANSFER_LIMIT), kMaxLimitKiB, limit)) {
    WebradioMessage(kLimitTooLarge, MB_OK | MB_ICONEXCLAMATION);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_EDIT_TRANSFER_LIMIT));
    return;
  }
  // Fetched afresh so that the options this dialog does not show keep their current values.
  CWebRadioOptions options = CJobWebRadio::GetLiveOptions();
  options.RecordDir = ItemText(m_hWnd, IDC_EDIT_DEST_DIRECTORY);
  // The bound makes the shift fit 32 bits: 4194303 << 10 is 4294966272, whereas 4194304 << 10
  // would wrap to 0. An empty field stores 0.
  options.TransferLimit = static_cast<uint32_t>(limit) << 10;
  options.IDTagCut = ::IsDlgButtonChecked(m_hWnd, IDC_RAD_CUT) == BST_CHECKED;
  unsigned long minutes = 0;
  const bool fits = LeadingNumber(ItemText(m_hWnd, IDC_EDIT_RINGBUFFER), 5, minutes);
  // With "12" entered, LeadingNumber fails at the second digit and 300 seconds are stored in place
  // of the parsed value; "3" stores 180.
  options.RingBufferSecs = fits ? static_cast<uint32_t>(minutes * 60) : 300u;
  // Runs before the pre-roll warning, so even when the dialog stays open the settings, with the
  // 300 seconds, are already in effect.
  CJobWebRadio::SetLiveOptions(options);
  if (!fits) {
    WebradioMessage(kPreRollTooLong, MB_OK | MB_ICONWARNING);
    ::SetDlgItemTextW(m_hWnd, IDC_EDIT_RINGBUFFER, L"5");
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_EDIT_RINGBUFFER));
    return;
  }
  CJorvoDlg::OnOK();
}

BOOL CWebRecOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      // Just empties the field; the 0 that results is stored on OK.
      case IDC_BTN_RESET_LIMIT:
        ::SetDlgItemTextW(m_hWnd, IDC_EDIT_TRANSFER_LIMIT, L"");
        return TRUE;
      case IDC_BTN_SELECT_DEST_DIR: {
        std::wstring folder = ItemText(m_hWnd, IDC_EDIT_DEST_DIRECTORY);
        // The folder is passed to the browser with backslashes only; the edit field itself is not
        // changed by this.
        for (wchar_t& c : folder)
          if (c == L'/') c = L'\\';
        OvOSAL::OvString chosen(folder.c_str());
        // Without a choice the field keeps its text. A chosen path loses its trailing backslashes,
        // but not below three characters, so "C:\Radio\" becomes "C:\Radio" and the root "C:\"
        // stays whole.
        if (ShowFolderBrowser(nullptr, chosen, this, 0)) {
          std::wstring path = static_cast<const wchar_t*>(chosen);
          while (path.size() > 3 && path.back() == L'\\') path.pop_back();
          ::SetDlgItemTextW(m_hWnd, IDC_EDIT_DEST_DIRECTORY, path.c_str());
        }
        return TRUE;
      }
      default:
        break;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}
