/*
 * Shows a dialog with three disc-type buttons and hands the chosen mode back through the caller's
 * pointer. The constructor registers the dialog template and resets the caller's mode, and
 * OnInitDialog starts listening to the buttons. From then on the pointer entering a button
 * refreshes the texts through UpdateModeTexts. A click arrives in OnCommand and goes to
 * ChooseMode, which stores the mode and ends the dialog. Listening must stop before the buttons
 * are destroyed, so both ChooseMode and WM_DESTROY end it.
 */
#include "disc/BurnModeDlg.h"

#include <cstdio>
#include <iterator>
#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

// Shared by all instances of the dialog and read on each text update. No lock guards it, so set it
// from the thread that shows the dialog.
BurnSizeFormatter g_formatter;

OvString MegabytesText(std::uint64_t bytes) {
  wchar_t text[64];
  // Even the largest 64-bit count fits the buffer: 2^64 bytes print as "17592186044416.00 MB", 20
  // characters.
  std::swprintf(text, std::size(text), L"%.2f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return OvString(text);
}

// Runs once per process, however many dialogs are constructed. The template has to be registered
// before a dialog window is created from it.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    using D = CBurnModeDlg;
    constexpr auto& Item = res::ChildControl;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    // The "CD-Kopie" item does not use this style: without WS_VISIBLE it is created hidden, and
    // ModeOfButton knows no mode for it.
    constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
    // SS_NOPREFIX shows an "&" in a text as it is instead of underlining the next letter.
    constexpr DWORD kText = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // Sizes are in dialog units. The contents keep a margin of 7 at the right: the size line (7 +
    // 316) and the close button (263 + 60) both end at 323.
    d.cx = 330;
    d.cy = 176;
    d.title = L"CD/DVD brennen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The rows start below the skin's heading band, as in the other dialogs.
    d.items = {
        Item(D::IDC_BURNSIZE_TEXT, L"Static", L"", kText, 7, 20, 316, 10),
        Item(D::IDC_STATIC_PC, L"Button", L"Disc-Typ", BS_GROUPBOX | WS_VISIBLE, 7, 34, 110, 114),
        Item(D::IDC_CD_AUDIO, L"Button", L"Audio-CD", kRadio, 16, 50, 92, 20),
        Item(D::IDC_CD_DATA, L"Button", L"Daten-CD", kRadio, 16, 80, 92, 20),
        Item(D::IDC_DVD_DATA, L"Button", L"Daten-DVD", kRadio, 16, 110, 92, 20),
        Item(D::IDC_CD_COPY, L"Button", L"CD-Kopie", BS_AUTORADIOBUTTON, 16, 130, 92, 12),
        Item(D::IDC_STATIC_INFO, L"Button", L"Information", BS_GROUPBOX | WS_VISIBLE, 124, 34, 199, 114),
        Item(D::IDC_CD_DATA_TEXT, L"Static", L"", kText, 132, 48, 184, 10),
        Item(D::IDC_DESCRIPTION_TEXT, L"Static", L"", kText, 132, 64, 184, 78),
        Item(IDCANCEL, L"Button", L"Schlie\u00dfen", kButton, 263, 155, 60, 15),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The loops that attach listeners and set the check marks run over this list. A further mode
// button needs an entry here and a case in ModeOfButton.
constexpr UINT kModeButtons[] = {CBurnModeDlg::IDC_CD_AUDIO, CBurnModeDlg::IDC_CD_DATA, CBurnModeDlg::IDC_DVD_DATA};

}  // namespace

void CBurnModeDlg::SetSizeFormatter(BurnSizeFormatter formatter) { g_formatter = std::move(formatter); }

CBurnModeDlg::CBurnModeDlg(int* mode, TAryOfBurnArrays* projects, UINT templateId, CWnd* parent)
    : CJorvoDlg(templateId, parent), m_pMode(mode), m_pProjects(projects) {
  RegisterResources();
  // With the mode reset here, a dialog closed without a choice leaves eBurnNone behind. Both
  // pointers are kept, so their targets must outlive the dialog.
  if (m_pMode != nullptr) {
    *m_pMode = eBurnNone;
  }
  EnableHelp(true);
  SetHelpTopicName(L"Burning_Mode");
}

CBurnModeDlg::~CBurnModeDlg() = default;

void CBurnModeDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kControls[] = {
      {L"IDCANCEL", IDCANCEL},
      {L"IDC_DESCRIPTION_TEXT", IDC_DESCRIPTION_TEXT},
      {L"IDC_BURNSIZE_TEXT", IDC_BURNSIZE_TEXT},
      {L"IDC_CD_DATA_TEXT", IDC_CD_DATA_TEXT},
      {L"IDC_STATIC_INFO", IDC_STATIC_INFO},
      {L"IDC_DVD_DATA", IDC_DVD_DATA},
      {L"IDC_STATIC_PC", IDC_STATIC_PC},
      {L"IDC_CD_AUDIO", IDC_CD_AUDIO},
      {L"IDC_CD_DATA", IDC_CD_DATA},
  };
  for (const auto& c : kControls) {
    RegisterControl(c.name, static_cast<int>(c.id), nullptr, this);
  }
}

BOOL CBurnModeDlg::OnInitDialog() {
  // The base class goes first because Listen skips a button it cannot find, yet still marks the
  // dialog as listening.
  CJorvoDlg::OnInitDialog();
  Listen(true);
  UpdateModeTexts(m_pMode != nullptr ? *m_pMode : eBurnNone);
  return TRUE;
}

void CBurnModeDlg::Listen(bool on) {
  // Makes repeated calls harmless: after a click, ChooseMode has already stopped listening when
  // WM_DESTROY asks again.
  if (on == m_bListening) {
    return;
  }
  for (UINT id : kModeButtons) {
    if (COV_UniButton* button = GetUniButton(id)) {
      if (on) {
        button->COV_UniButtonListenerAccu::AddListener(static_cast<COV_UniButtonListener*>(this), 0);
      } else {
        button->COV_UniButtonListenerAccu::RemoveListener(static_cast<COV_UniButtonListener*>(this));
      }
    }
  }
  m_bListening = on;
}

int CBurnModeDlg::ModeOfButton(UINT id) {
  switch (id) {
    case IDC_CD_AUDIO: return eBurnAudioCD;
    case IDC_CD_DATA: return eBurnDataCD;
    case IDC_DVD_DATA: return eBurnDataDVD;
    // -1 marks a control that is no mode button; callers test for mode >= 0.
    default: return -1;
  }
}

void CBurnModeDlg::UpdateModeTexts(int mode) {
  // Stored before the early return, so GetShownMode follows the pointer even without a project,
  // while the texts stay unchanged.
  m_nShownMode = mode;
  if (m_pProjects == nullptr || m_pProjects->empty() || m_pProjects->front() == nullptr) {
    return;
  }
  // The list is built anew from the first project on each call, with the CD capacity whatever the
  // mode is.
  CSplittedBurnList list(*m_pProjects->front(), kCdCapacityBytes);
  const BurnModeTexts texts =
      MakeBurnModeTexts(mode, list, g_formatter ? g_formatter : BurnSizeFormatter(&MegabytesText));
  ::SetDlgItemTextW(GetSafeHwnd(), IDC_CD_DATA_TEXT, texts.fit);
  ::SetDlgItemTextW(GetSafeHwnd(), IDC_DESCRIPTION_TEXT, texts.description);
  ::SetDlgItemTextW(GetSafeHwnd(), IDC_BURNSIZE_TEXT, texts.size);
}

void CBurnModeDlg::OnMouseEnter(COV_Sender& sender, POINT, UINT) {
  // The sender names the button by its control id.
  const int mode = ModeOfButton(sender.GetId());
  // Skipping the mode already shown avoids splitting the project again when the pointer returns to
  // the same button.
  if (mode >= 0 && mode != m_nShownMode) {
    UpdateModeTexts(mode);
  }
}

void CBurnModeDlg::ChooseMode(int mode) {
  if (m_pMode != nullptr) {
    *m_pMode = mode;
  }
  UpdateModeTexts(mode);
  for (UINT id : kModeButtons) {
    if (COV_UniButton* button = GetUniButton(id)) {
      button->SetCheck(ModeOfButton(id) == mode ? 1 : 0, true);
    }
  }
  // Listening stops before the dialog ends, so the pointer crossing another button while it closes
  // cannot replace the chosen mode's texts.
  Listen(false);
  EndDialog(IDOK);
}

BOOL CBurnModeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word is the control id, the high word the notification. The close button's IDCANCEL
  // gives -1 and goes on to the base class.
  const int mode = ModeOfButton(LOWORD(wParam));
  if (mode >= 0 && HIWORD(wParam) == BN_CLICKED) {
    ChooseMode(mode);
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CBurnModeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Covers the ways out that bypass ChooseMode. A parent window gets WM_DESTROY before its
  // children are destroyed, so the buttons can still be found here.
  if (message == WM_DESTROY) {
    Listen(false);
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
