/*
 * Shows a line of status text and a progress bar while a disc lookup runs, driven by messages
 * posted to its window. OnInitDialog publishes the window handle through an atomic shared with the
 * worker. From then on each kMsgProgress passes through WindowProc to OnProgress, which renews
 * text and bar or ends the dialog. The handle goes back to null when the dialog closes.
 */
#include "disc/FreedbSpotDlg.h"

#include <iterator>
#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/Static.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CFreedbSpotDlg::kStrConnecting, L"Die Verbindung zum freeDB-Server wird aufgebaut..."},
    {CFreedbSpotDlg::kStrSearching, L"Online Datenbank wird durchsucht..."},
    {CFreedbSpotDlg::kStrSending, L"Die CD-Daten werden an den freeDB-Server \u00fcbermittelt..."},
};

constexpr auto& Item = res::ChildControl;

void RegisterResources() {
  static std::once_flag once;
  // The constructor and the static StageText both come through here, possibly from different
  // threads, so call_once lets just the first call register.
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    using D = CFreedbSpotDlg;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 240;
    d.cy = 64;
    d.title = L"Online-CD-Datenbank";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(D::IDC_FRAME, L"Static", L"", SS_ETCHEDFRAME, 4, 18, 232, 42),
        Item(D::IDC_STC_BOX1, L"Static", L"", SS_BITMAP | SS_CENTERIMAGE, 180, 4, 53, 12),
        Item(D::IDC_Text1, L"Static", L"Die Online-CD-Datenbank gnudb.org wird gefragt...",
             SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 10, 24, 220, 18),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

}  // namespace

OvString CFreedbSpotDlg::StageText(UINT stage) {
  RegisterResources();
  OvString text;
  switch (stage) {
    case 0: text.LoadStringW(kStrConnecting); break;
    case 1: text.LoadStringW(kStrSearching); break;
    case 2: text.LoadStringW(kStrSending); break;
    default: break;
  }
  return text;
}

CFreedbSpotDlg::CFreedbSpotDlg(const OvString& text, std::atomic<HWND>* window, CWnd* parent)
    : COVJorvoDialog(IDD, parent), m_strText(text), m_pWindowField(window), m_pText(std::make_unique<COV_Static>()) {
  RegisterResources();
  SetHelpTopicName(L"FreeDB_Spot");
  Publish(nullptr);
}

// The atomic must outlive the dialog, since it is written even here.
CFreedbSpotDlg::~CFreedbSpotDlg() { Publish(nullptr); }

void CFreedbSpotDlg::Publish(HWND window) {
  if (m_pWindowField != nullptr) m_pWindowField->store(window);
}

void CFreedbSpotDlg::MapLayoutControls() {
  RegisterControl(L"IDC_FRAME", IDC_FRAME, nullptr, this);
  RegisterControl(L"IDC_STC_BOX1", IDC_STC_BOX1, nullptr, this);
  RegisterControl(L"IDC_TOTAL_PROGRESS", IDC_TOTAL_PROGRESS, nullptr, this);
  RegisterControl(L"IDC_Text1", IDC_Text1, m_pText.get(), this);
}

BOOL CFreedbSpotDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // Without a text from the caller the template's own sentence is read back, so that GetShownText
  // matches the screen.
  if (m_strText.IsEmpty()) {
    wchar_t text[256] = {};
    ::GetDlgItemTextW(GetSafeHwnd(), IDC_Text1, text, 256);
    m_strText = text;
  }
  // Over the middle of the owner.
  if (HWND owner = ::GetWindow(GetSafeHwnd(), GW_OWNER)) {
    RECT outer{}, own{};
    ::GetWindowRect(owner, &outer);
    ::GetWindowRect(GetSafeHwnd(), &own);
    // Example: an owner from x 100 to 900 and a width of 300 give (100 + 900 - 300) / 2 = 350,
    // which leaves 250 on both sides.
    const int width = own.right - own.left, height = own.bottom - own.top;
    ::SetWindowPos(GetSafeHwnd(), nullptr, (outer.left + outer.right - width) / 2,
                   (outer.top + outer.bottom - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_TOTAL_PROGRESS)) {
    bar->SetLevelOffset(100);
    bar->ShowWindow(SW_HIDE);
  }
  ShowText();
  // The worker starts asking now.
  Publish(GetSafeHwnd());
  return TRUE;
}

void CFreedbSpotDlg::ShowText() {
  // m_pText may have no window attached; then the plain dialog item takes the text.
  if (m_pText->GetSafeHwnd() != nullptr) {
    m_pText->SetDrawTextFlags(DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX, false);
    m_pText->SetText(CString(static_cast<const wchar_t*>(m_strText)), true);
  } else {
    ::SetDlgItemTextW(GetSafeHwnd(), IDC_Text1, static_cast<const wchar_t*>(m_strText));
  }
  ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CFreedbSpotDlg::OnProgress(UINT stage, DWORD counts) {
  // Any stage above 2 means the end. The handle is withdrawn first, so that the worker finds null
  // before the window goes.
  if (stage > 2) {
    Publish(nullptr);
    EndDialog(IDOK);
    return;
  }
  m_strText = StageText(stage);
  // Example: counts 0x00080002 is total 8 and step 2, so 25 percent. A total of 0 or 1 shows no
  // bar, which also keeps the division away from zero.
  const UINT total = HIWORD(counts), current = LOWORD(counts);
  if (stage == 1 && total >= 2) {
    m_nPercent = static_cast<int>(current * 100u / total);
    if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_TOTAL_PROGRESS)) {
      bar->SetLevel(static_cast<float>(m_nPercent), false, 0, true);
      if (!m_bProgressShown) bar->ShowWindow(SW_SHOW);
    }
    // Set even without a meter control, so GetShownPercent reports the level from now on. Later
    // stages do not hide the bar again.
    m_bProgressShown = true;
  }
  ShowText();
}

void CFreedbSpotDlg::OnCancel() {
  Publish(nullptr);
  COVJorvoDialog::OnCancel();
}

LRESULT CFreedbSpotDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgProgress) {
    OnProgress(static_cast<UINT>(wParam), static_cast<DWORD>(lParam));
    return 0;
  }
  // Catches a window destroyed without OnCancel or a final report.
  if (message == WM_DESTROY) Publish(nullptr);
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}
