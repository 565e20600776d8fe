/*
 * Asks how an audio CD is to be written and gathers the answers in one options record.
 * MakeRecOptSpeedPlan works out from the recorder's speeds and the caller's mask what can be
 * chosen, without touching a window, and OnInitDialog applies that plan to the controls. While the
 * dialog is open, the speed follows the radio buttons through OnCommand, whereas copies and check
 * boxes are collected by OnOK. The options are therefore complete only once OnOK has closed the
 * dialog.
 */
#include "disc/RecOptDlg.h"

#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

// The flag limits the registration to the first dialog constructed in the process. It must have
// run before the dialog is opened, because the template is then looked up by IDD.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    using D = CRecOpt;
    constexpr auto& Item = res::ChildControl;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
    constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    constexpr DWORD kText = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    constexpr DWORD kGroup = BS_GROUPBOX | WS_VISIBLE;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 236;
    d.title = L"CD-R Schreibeinstellungen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(D::IDC_INTRODUCING_TEXT, L"Static",
             L"%s schreibt die Playliste als Audio-CD. W\u00e4hlen Sie, wie sie geschrieben wird.", kText, 7, 20, 286,
             18),
        Item(D::IDC_STC_BOX1, L"Button", L"Schreibgeschwindigkeit", kGroup, 7, 40, 286, 74),
        Item(D::IDRB_1XSPEED, L"Button", L"&1X (75 Frames/sek)", kRadio | WS_GROUP, 16, 52, 150, 12),
        Item(D::IDC_STC_TXT1, L"Static", L"90% DSP", kText, 200, 54, 80, 10),
        Item(D::IDRB_2XSPEED, L"Button", L"&2X (150 Frames/sek)", kRadio, 16, 66, 150, 12),
        Item(D::IDC_STC_TXT2, L"Static", L"45% DSP", kText, 200, 68, 80, 10),
        Item(D::IDRB_4XSPEED, L"Button", L"&4X (300 Frames/sek)", kRadio, 16, 80, 150, 12),
        Item(D::IDC_STC_TXT3, L"Static", L"20% DSP", kText, 200, 82, 80, 10),
        Item(D::IDRB_6XSPEED, L"Button", L"&Max:", kRadio, 16, 94, 50, 12),
        Item(D::IDC_SPEED_COMBO, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 70, 93,
             80, 80),
        Item(D::IDC_MAXSPEED_TEXT, L"Static", L"10% DSP", kText, 200, 96, 80, 10),
        Item(D::IDC_STC_BOX2, L"Button", L"Schreiboptionen", kGroup, 7, 118, 286, 92),
        Item(D::IDC_STC_TXT4, L"Static", L"Anzahl Kopien:", kText, 16, 132, 70, 10),
        Item(D::IDC_NUMCOPIES, L"Edit", L"1", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 90,
             130, 30, 12),
        Item(D::IDCB_SPEEDTEST, L"Button", L"&Schreibvorgang simulieren", kCheck, 16, 146, 270, 12),
        Item(D::IDCB_PREPCDEXTRA, L"Button",
             L"Bereite CD-R f\u00fcr nachfolgende Daten-Sessions vor (z. B. CD Extra)", kCheck, 16, 158, 270, 12),
        Item(D::IDC_ENABLE_FX, L"Button", L"Einstellungen der Klangeffekte beim Brennen ber\u00fccksichtigen",
             kCheck, 16, 170, 270, 12),
        Item(D::IDC_ENABLE_AUTOLOUDNESS, L"Button",
             L"Normalisieren: Lautst\u00e4rke der Songs auf einen gemeinsamen Pegel anheben", kCheck, 16, 182, 270,
             12),
        Item(D::IDC_BURN_PROOF_ON, L"Button", L"Burn-Proof aktivieren", kCheck, 16, 194, 270, 12),
        Item(D::IDC_CALL_JOE, L"Button", L"Problembehandlung...", BS_PUSHBUTTON, 7, 216, 80, 14),
        Item(IDOK, L"Button", L"Brennen", kButton | BS_DEFPUSHBUTTON, 170, 216, 60, 14),
        Item(IDCANCEL, L"Button", L"&Abbruch", kButton, 233, 216, 60, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

// Counts bits from 1, so the result is the speed itself: 0x808B has bit 15 set and gives 16,
// 0x008B gives 8, and an empty mask gives 0.
int HighestBit(std::uint16_t mask) {
  for (int n = 16; n >= 1; --n)
    if ((mask & (1u << (n - 1))) != 0) return n;
  return 0;
}

}  // namespace

CdRecorderConfig ImageRecorderConfig() {
  CdRecorderConfig config;
  config.writable = true;
  // 80 minutes of 60 seconds with 75 frames each, 360000 frames.
  config.roomFrames = 80 * 60 * 75;
  config.discType = 0;
  config.firstSession = 1;
  config.lastSession = 1;
  // 1200 frames per second, which MakeRecOptSpeedPlan divides by 75 to get 16x again.
  config.writeSpeedFps = 16 * 75;
  config.supportedSpeeds = 0x808B;  // 1x, 2x, 4x, 8x, 16x
  config.simulationPreset = 0;
  config.reportsSpeedList = true;
  return config;
}

// Example: for the image recorder and an allowed mask of 0xFFFF the highest speed is 16. The
// current speed, 1200 / 75 = 16, is capped to 8, the combo list becomes 16 and 8, and its entry 1
// is selected.
RecOptSpeedPlan MakeRecOptSpeedPlan(const CdRecorderConfig& config, std::uint16_t allowedMask) {
  RecOptSpeedPlan plan;
  const std::uint16_t mask = config.supportedSpeeds & allowedMask;
  plan.highest = HighestBit(mask);
  int speed = static_cast<int>(config.writeSpeedFps / 75);
  // The range tests come first because they keep the shift within the mask's 16 bits. A current
  // speed that is zero, too high or not in the mask gives way to the highest one allowed, which is
  // 0 for an empty mask.
  if (speed <= 0 || speed > 16 || (mask & (1u << (speed - 1))) == 0) speed = plan.highest;
  plan.speed = speed > 8 ? 8 : speed;
  // A recorder that reports no list gets an empty one: the fixed speeds and Max end up disabled,
  // while highest and speed still come from its mask.
  plan.listMask = config.reportsSpeedList ? mask : 0;
  plan.enable1x = (plan.listMask & 0x1) != 0;
  plan.enable2x = (plan.listMask & 0x2) != 0;
  plan.enable4x = (plan.listMask & 0x8) != 0;
  // 1x, 2x and 4x have buttons of their own, so Max and its list appear only when something above
  // 4x is allowed.
  plan.showMax = plan.highest > 4;
  if (plan.showMax) {
    // Bits beyond the mask's 16 count as clear.
    for (int n = 52; n >= 5; --n) {
      if (n <= 16 && (plan.listMask & (1u << (n - 1))) != 0) plan.comboSpeeds.push_back(n);
    }
    if (!plan.comboSpeeds.empty()) {
      // The fastest entry is preselected and stays so when no entry equals plan.speed, for example
      // when that is 4 and the list holds 16 and 8.
      plan.comboSelection = 0;
      for (std::size_t i = 0; i < plan.comboSpeeds.size(); ++i)
        if (plan.comboSpeeds[i] == plan.speed) plan.comboSelection = static_cast<int>(i);
    }
    plan.enableMax = plan.listMask != 0;
  }
  return plan;
}

// `initial` is copied, but of the configuration only the pointer is kept, so that record must live
// as long as the dialog uses it. The check boxes have int members of their own because DDX_Check
// works on int; OnOK turns them back into the flags of m_options.
CRecOpt::CRecOpt(CWnd* parent, std::uint16_t allowedMask, const CdRecorderConfig* config, bool prepareDataSessions,
                 const AudioBurnOptions& initial)
    : CJorvoDlg(IDD, parent), m_options(initial), m_pConfig(config), m_allowedMask(allowedMask) {
  RegisterResources();
  m_options.prepareDataSessions = prepareDataSessions;
  m_prepare = prepareDataSessions ? 1 : 0;
  m_effects = initial.withEffects ? 1 : 0;
  m_normalize = initial.normalize ? 1 : 0;
  m_underrun = initial.underrunProtection ? 1 : 0;
  // Zero or a negative count is raised to 1, the lower limit that DoDataExchange accepts.
  if (m_options.copies < 1) m_options.copies = 1;
  EnableHelp(true);
  SetHelpTopicName(L"RecordSettings");
}

CRecOpt::~CRecOpt() = default;

void CRecOpt::MapLayoutControls() {
  // Pairs the name of a control with its id for the base class. Both columns of a row must name
  // the same control, or another window is registered under that name.
  static const struct {
    const wchar_t* name;
    UINT id;
  } kControls[] = {
      {L"IDOK", IDOK},
      {L"IDCANCEL", IDCANCEL},
      {L"IDC_INTRODUCING_TEXT", IDC_INTRODUCING_TEXT},
      {L"IDC_STC_BOX1", IDC_STC_BOX1},
      {L"IDC_STC_BOX2", IDC_STC_BOX2},
      {L"IDRB_1XSPEED", IDRB_1XSPEED},
      {L"IDRB_2XSPEED", IDRB_2XSPEED},
      {L"IDRB_4XSPEED", IDRB_4XSPEED},
      {L"IDRB_6XSPEED", IDRB_6XSPEED},
      {L"IDC_SPEED_COMBO", IDC_SPEED_COMBO},
      {L"IDC_STC_TXT1", IDC_STC_TXT1},
      {L"IDC_STC_TXT2", IDC_STC_TXT2},
      {L"IDC_STC_TXT3", IDC_STC_TXT3},
      {L"IDC_MAXSPEED_TEXT", IDC_MAXSPEED_TEXT},
      {L"IDC_STC_TXT4", IDC_STC_TXT4},
      {L"IDC_NUMCOPIES", IDC_NUMCOPIES},
      {L"IDCB_SPEEDTEST", IDCB_SPEEDTEST},
      {L"IDCB_PREPCDEXTRA", IDCB_PREPCDEXTRA},
      {L"IDC_ENABLE_FX", IDC_ENABLE_FX},
      {L"IDC_ENABLE_AUTOLOUDNESS", IDC_ENABLE_AUTOLOUDNESS},
      {L"IDC_BURN_PROOF_ON", IDC_BURN_PROOF_ON},
      {L"IDC_CALL_JOE", IDC_CALL_JOE},
  };
  for (const auto& c : kControls) {
    RegisterControl(c.name, static_cast<int>(c.id), nullptr, this);
  }
}

void CRecOpt::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_NUMCOPIES, m_options.copies);
  // The range check has to follow the exchange of its own field directly: on failure MFC puts the
  // focus on the control exchanged last.
  DDV_MinMaxInt(pDX, m_options.copies, 1, 100);
  DDX_Check(pDX, IDCB_SPEEDTEST, m_simulate);
  DDX_Check(pDX, IDCB_PREPCDEXTRA, m_prepare);
  DDX_Check(pDX, IDC_ENABLE_FX, m_effects);
  DDX_Check(pDX, IDC_ENABLE_AUTOLOUDNESS, m_normalize);
  DDX_Check(pDX, IDC_BURN_PROOF_ON, m_underrun);
}

BOOL CRecOpt::OnInitDialog() {
  // Set before the base call, because that is where MFC first moves the members into the controls.
  // A preset other than 0 ticks the simulation box, and so does a missing configuration.
  m_simulate = m_pConfig != nullptr ? (m_pConfig->simulationPreset != 0 ? 1 : 0) : 1;
  CJorvoDlg::OnInitDialog();
  HWND self = GetSafeHwnd();
  if (m_pConfig == nullptr) {
    ::EnableWindow(::GetDlgItem(self, IDOK), FALSE);
    ::SetFocus(::GetDlgItem(self, IDCANCEL));
    // FALSE tells Windows that the focus was set here; with TRUE it would choose the control
    // itself.
    return FALSE;
  }
  const RecOptSpeedPlan plan = MakeRecOptSpeedPlan(*m_pConfig, m_allowedMask);
  // From here on the plan's speed counts, not the one that came with `initial`.
  m_options.speed = plan.speed;
  m_nHighest = plan.highest;
  ::EnableWindow(::GetDlgItem(self, IDRB_1XSPEED), plan.enable1x);
  ::EnableWindow(::GetDlgItem(self, IDRB_2XSPEED), plan.enable2x);
  ::EnableWindow(::GetDlgItem(self, IDRB_4XSPEED), plan.enable4x);
  HWND combo = ::GetDlgItem(self, IDC_SPEED_COMBO);
  if (plan.showMax) {
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int n : plan.comboSpeeds) {
      wchar_t text[16];
      std::swprintf(text, std::size(text), L"%d x", n);
      // The speed is attached as item data, so OnOK can fetch the number without parsing the text.
      // The combo has no sort style, so its rows keep the order of comboSpeeds, on which
      // comboSelection relies: with 16 and 8, "8 x" is row 1.
      const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), n);
    }
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(plan.comboSelection), 0);
    if (!plan.enableMax) ::EnableWindow(::GetDlgItem(self, IDRB_6XSPEED), FALSE);
  } else {
    ::ShowWindow(::GetDlgItem(self, IDRB_6XSPEED), SW_HIDE);
    ::ShowWindow(::GetDlgItem(self, IDC_MAXSPEED_TEXT), SW_HIDE);
    ::ShowWindow(combo, SW_HIDE);
  }
  ::EnableWindow(::GetDlgItem(self, IDC_NUMCOPIES), TRUE);
  wchar_t intro[512] = {};
  ::GetDlgItemTextW(self, IDC_INTRODUCING_TEXT, intro, static_cast<int>(std::size(intro)));
  std::wstring text = intro;
  const std::size_t at = text.find(L"%s");
  if (at != std::wstring::npos) {
    // Replaces just the two characters of the placeholder instead of formatting the text, so other
    // percent signs in it are left as they are.
    text.replace(at, 2, static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText()));
    ::SetDlgItemTextW(self, IDC_INTRODUCING_TEXT, text.c_str());
  }
  ShowSpeed();
  ::SetFocus(::GetDlgItem(self, IDOK));
  return FALSE;
}

void CRecOpt::ShowSpeed() {
  HWND self = GetSafeHwnd();
  const int speed = m_options.speed;
  // A speed without a button of its own, such as 8 or 16, falls to the Max button, whatever the 6X
  // in its id says.
  const UINT checked = speed == 1 ? IDRB_1XSPEED : speed == 2 ? IDRB_2XSPEED : speed == 4 ? IDRB_4XSPEED : IDRB_6XSPEED;
  for (UINT id : {IDRB_1XSPEED, IDRB_2XSPEED, IDRB_4XSPEED, IDRB_6XSPEED})
    ::CheckDlgButton(self, static_cast<int>(id), id == checked ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CRecOpt::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDRB_1XSPEED: m_options.speed = 1; ShowSpeed(); return TRUE;
      case IDRB_2XSPEED: m_options.speed = 2; ShowSpeed(); return TRUE;
      case IDRB_4XSPEED: m_options.speed = 4; ShowSpeed(); return TRUE;
      // Takes the highest allowed speed for now; OnOK replaces it with the entry selected in the
      // combo.
      case IDRB_6XSPEED: m_options.speed = m_nHighest; ShowSpeed(); return TRUE;
      case IDC_CALL_JOE: return TRUE;
      default: break;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

void CRecOpt::OnOK() {
  // Holds the dialog open without a configuration even if the command arrives while the OK button
  // is disabled.
  if (m_pConfig == nullptr) return;
  if (!UpdateData(TRUE)) return;  // copies outside 1 to 100: the range message, the dialog stays
  HWND self = GetSafeHwnd();
  HWND combo = ::GetDlgItem(self, IDC_SPEED_COMBO);
  // The combo has the last word on the speed, but only with Max checked and the combo not hidden
  // by OnInitDialog. With 16 and 8 listed and "8 x" selected, 8 is written even after a click on
  // Max has set 16. An empty list returns a negative selection and leaves the speed alone.
  if (::IsDlgButtonChecked(self, IDRB_6XSPEED) == BST_CHECKED && combo != nullptr &&
      (::GetWindowLongW(combo, GWL_STYLE) & WS_VISIBLE) != 0) {
    const LRESULT sel = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (sel >= 0) m_options.speed = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
  }
  m_options.simulate = m_simulate != 0;
  m_options.prepareDataSessions = m_prepare != 0;
  m_options.withEffects = m_effects != 0;
  m_options.normalize = m_normalize != 0;
  m_options.underrunProtection = m_underrun != 0;
  EndDialog(IDOK);
}
