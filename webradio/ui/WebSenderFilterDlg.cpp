/*
 * Edits the station filter in a CWebRadioOptions object that the caller owns: a bit rate range, a
 * set of formats and whether inactive stations are shown. Combo and list box entries carry their
 * option value as item data, so loading and storing work on that data and not on the displayed
 * text. OnInitDialog fills the controls before it selects the stored values, Reset touches the
 * controls alone, and OnOK is the one place that writes to the options. A rate of -1 stands for
 * "not set" throughout.
 */
#include "webradio/ui/WebSenderFilterDlg.h"

#include <mutex>
#include <string>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/WebradioServices.h"

namespace res = sonvera::win32::res;
using D = CWebSenderFilterDlg;

namespace {

constexpr const wchar_t* kNotSet = L"nicht gesetzt";
constexpr const wchar_t* kRangeRefused =
    L"Die minimale Bitrate kann nicht gr\u00f6\u00dfer als die maximale sein. Bitte korrigieren Sie diesen Fehler.";
// The formats offered, as the station lists name them.
constexpr struct {
  // The value is what RadioFormatList holds for the format; the name is only displayed.
  const wchar_t* name;
  int value;
} kFormats[] = {{L"WM", 0}, {L"MP3", 1}, {L"OGG", 2}};

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

HWND Control(HWND dialog, UINT id) { return ::GetDlgItem(dialog, static_cast<int>(id)); }

// Empties the combo box first, so a repeated call does not double the entries.
void FillRates(HWND combo) {
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // The "not set" entry carries -1, the same value ChosenRate returns when nothing is selected, so
  // both are stored alike.
  LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNotSet));
  ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(-1));
  for (int rate : D::kRates) {
    const std::wstring text = std::to_wstring(rate) + L" kBit";
    // The item data is attached at the index CB_ADDSTRING returns, which ties the rate to its text
    // wherever the entry lands.
    at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(rate));
  }
}

// Selects the entry whose item data equals the value. If none matches, as with the -2 from
// RateEntryFor, the selection is cleared and the box appears blank.
void SelectRate(HWND combo, int value) {
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
      ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The chosen entry's rate; -1 when nothing is chosen.
int ChosenRate(HWND combo) {
  const LRESULT at = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  // CB_ERR has to be caught here, as it is no valid index for the item data query.
  if (at == CB_ERR) return -1;
  return static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

}  // namespace

void CWebSenderFilterDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 230;
    d.cy = 150;
    d.title = L"Filter f\u00fcr Webradio Explorer";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const short top = 14;  // below the skin's caption band
    const DWORD combo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // 0xFFFF is the id of the labels, which the code never addresses. For the combo boxes the
    // height of 120 includes the opened list, not just the closed field.
    d.items = {
        Item(0xFFFF, L"Static",
             L"Im Explorer werden nur die Sender angezeigt, welche dem aktuellen Filterkriterium entsprechen.",
             SS_LEFT, 7, top, 216, 18),
        Item(0xFFFF, L"Static", L"Bitrate:", SS_LEFT, 7, top + 26, 36, 9),
        Item(D::IDC_LOWEST_RATE, L"ComboBox", L"", combo, 46, top + 24, 70, 120),
        Item(0xFFFF, L"Static", L"bis", SS_LEFT, 122, top + 26, 14, 9),
        Item(D::IDC_HIGHEST_RATE, L"ComboBox", L"", combo, 140, top + 24, 70, 120),
        Item(0xFFFF, L"Static", L"Typ:", SS_LEFT, 7, top + 44, 36, 9),
        Item(D::IDC_FORMATS, L"ListBox", L"",
             LBS_NOTIFY | LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 46, top + 42,
             70, 36),
        Item(D::IDC_DEAD_STATIONS, L"Button", L"Auch inaktive Sender anzeigen", BS_AUTOCHECKBOX | WS_TABSTOP, 7,
             top + 84, 150, 10),
        Item(D::IDC_RESET, L"Button", L"Zur\u00fccksetzen", BS_PUSHBUTTON | WS_TABSTOP, 7, top + 102, 60, 14),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 119, top + 102, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP, 173, top + 102, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

// Keeps the pointer and makes no copy, so the options must outlive the dialog. Null is accepted:
// the dialog then opens without preselection and OK stores nothing.
CWebSenderFilterDlg::CWebSenderFilterDlg(CWebRadioOptions* options, CWnd* parent)
    : CJorvoDlg(IDD, parent), m_pOptions(options) {
  RegisterResources();
  SetHelpTopicName(L"Webradio_SenderFilter");
}

void CWebSenderFilterDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
}

int CWebSenderFilterDlg::RateEntryFor(int value) {
  // Values above 1000 are taken as bits per second and reduced to the kBit used by the entries:
  // 128000 is looked up as 128. The division drops any remainder, so 128500 also gives 128.
  if (value > 1000) value /= 1000;
  if (value == -1) return -1;
  for (int rate : kRates)
    if (rate == value) return rate;
  // Kept distinct from -1, so a rate that is not offered shows as a blank box and not as "not
  // set". OK nevertheless stores -1 for it, since ChosenRate finds no selection.
  return -2;  // no entry
}

BOOL CWebSenderFilterDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  HWND formats = Control(m_hWnd, IDC_FORMATS);
  for (const auto& format : kFormats) {
    const LRESULT at = ::SendMessageW(formats, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(format.name));
    ::SendMessageW(formats, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(format.value));
  }
  HWND lowest = Control(m_hWnd, IDC_LOWEST_RATE), highest = Control(m_hWnd, IDC_HIGHEST_RATE);
  // Must precede SelectRate, which can only choose among entries already present.
  FillRates(lowest);
  FillRates(highest);
  if (m_pOptions != nullptr) {
    SelectRate(lowest, RateEntryFor(m_pOptions->MinimumRate));
    SelectRate(highest, RateEntryFor(m_pOptions->MaximumRate));
    // Each row is set explicitly, selected or not, according to whether the stored list contains
    // its format value.
    const LRESULT count = ::SendMessageW(formats, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const int value = static_cast<int>(::SendMessageW(formats, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
      ::SendMessageW(formats, LB_SETSEL, m_pOptions->RadioFormatList.Contains(value) ? TRUE : FALSE,
                     static_cast<LPARAM>(i));
    }
    ::CheckDlgButton(m_hWnd, IDC_DEAD_STATIONS, m_pOptions->DeadStations ? BST_CHECKED : BST_UNCHECKED);
  }
  return TRUE;
}

// Returns the controls to no restriction: both rates "not set", no format selected (index -1
// addresses all rows) and the check box off. The options stay untouched until OK, so Cancel still
// discards a reset.
void CWebSenderFilterDlg::Reset() {
  SelectRate(Control(m_hWnd, IDC_LOWEST_RATE), -1);
  SelectRate(Control(m_hWnd, IDC_HIGHEST_RATE), -1);
  ::SendMessageW(Control(m_hWnd, IDC_FORMATS), LB_SETSEL, FALSE, -1);
  ::CheckDlgButton(m_hWnd, IDC_DEAD_STATIONS, BST_UNCHECKED);
}

void CWebSenderFilterDlg::OnOK() {
  if (m_pOptions != nullptr) {
    const int lowest = ChosenRate(Control(m_hWnd, IDC_LOWEST_RATE));
    const int highest = ChosenRate(Control(m_hWnd, IDC_HIGHEST_RATE));
    // The range is compared only when both ends are set: 192 to 128 is refused, while 192 with an
    // open upper end and 128 to 128 pass. The return comes before the first write, so a refusal
    // leaves the options unchanged.
    if (lowest > 0 && highest > 0 && highest < lowest) {
      ::SetFocus(Control(m_hWnd, IDC_LOWEST_RATE));
      WebradioMessage(kRangeRefused, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // Stored in the unit of the entries, so an option that came in as 128000 is written back as
    // 128.
    m_pOptions->MinimumRate = lowest;
    m_pOptions->MaximumRate = highest;
    // The list is rebuilt from the selection; without clearing it, formats deselected now would
    // remain and the others would be added again. No selection leaves it empty.
    m_pOptions->RadioFormatList.RemoveAll();
    HWND formats = Control(m_hWnd, IDC_FORMATS);
    const LRESULT count = ::SendMessageW(formats, LB_GETCOUNT, 0, 0);
    // LB_GETSEL gives a positive value for a selected row, 0 for an unselected one and a negative
    // one on error, hence the test for more than 0.
    for (LRESULT i = 0; i < count; ++i)
      if (::SendMessageW(formats, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
        m_pOptions->RadioFormatList.Add(
            static_cast<int>(::SendMessageW(formats, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    m_pOptions->DeadStations = ::IsDlgButtonChecked(m_hWnd, IDC_DEAD_STATIONS) == BST_CHECKED;
  }
  CJorvoDlg::OnOK();
}

BOOL CWebSenderFilterDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only the reset button is handled here; OK, Cancel and all other commands go on to the base
  // class.
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_RESET) {
    Reset();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}
