/*
 * Shows a modal welcome dialog whose template and German texts are built in code instead of coming
 * from a resource script. The constructor registers both, Show runs the dialog, and OnInitDialog
 * fills in the texts, gives the layout file its named controls and then sets up the tutorial link.
 * That order matters: the link needs its window from the base initialisation, and the names must
 * be known before the layout is read. The video button takes its address from the same link object
 * and adds to a stored counter, while the dialog stays open.
 */
#include "mainwindow/PromotionScreen.h"

#include <iterator>
#include <mutex>

#include "app/Raradado.h"
#include "config/CRMCounter.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

// The close button has the value of the Windows IDCLOSE. The feature lines use consecutive string
// ids from kStrLine1, so 2039 to 2043 are taken and a sixth line would need 2044.
enum : UINT { kClose = 8, kStrStart = 2050, kStrTitle = 2038, kStrLine1 = 2039 };

const sonvera::win32::StringResource kStrings[] = {
    {kStrStart, L"Los geht's!"},
    {kStrTitle,
     L"Musik h\u00f6ren wird zum absoluten Genuss - mit optimalem Klang, intuitiver Bedienung und unglaublicher "
     L"Funktionsvielfalt. Entdecken Sie das komfortabelste Musikprogramm aller Zeiten!"},
    {kStrLine1, L"Blitzschnelle Filter- und Suchfunktion zum Auffinden von Titeln"},
    {kStrLine1 + 1, L"Hochwertiges Konvertieren in erstklassiger Qualit\u00e4t"},
    {kStrLine1 + 2, L"Doppelte Titel automatisch erkennen und l\u00f6schen"},
    {kStrLine1 + 3, L"Automatisch Playlisten erstellen, die zur eigenen Stimmung passen"},
    {kStrLine1 + 4, L"Tausende von Webradiosendern h\u00f6ren und einfach aufnehmen"},
};

constexpr auto& Item = res::ChildControl;

}  // namespace

// Runs its body once per process, however many screens are made. The constructor calls it after
// the base class has only been given the number IDD, so the template is in place before DoModal
// needs it to create the window.
void CPromotionScreen::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | DS_MODALFRAME;
    d.cx = 548;
    d.cy = 355;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD text = SS_LEFT | WS_VISIBLE;
    const DWORD icon = SS_ICON | WS_VISIBLE;
    d.items = {
        Item(IDOK, L"Button", L"Los geht\u00b4s!", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 440, 325, 96, 20),
        Item(kClose, L"Button", L"", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 528, 4, 14, 14),
        Item(IDC_BTN_VIDEO, L"Button", L"Video", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 330, 325, 96, 20),
        Item(IDC_PROMO_TITLE, L"Static", L"", text, 20, 20, 508, 40),
        Item(IDC_TEXT_PROMO_1, L"Static", L"", text, 60, 80, 460, 20),
        Item(IDC_TEXT_PROMO_1 + 1, L"Static", L"", text, 60, 120, 460, 20),
        Item(IDC_TEXT_PROMO_1 + 2, L"Static", L"", text, 60, 160, 460, 20),
        Item(IDC_TEXT_PROMO_1 + 3, L"Static", L"", text, 60, 200, 460, 20),
        Item(IDC_TEXT_PROMO_1 + 4, L"Static", L"", text, 60, 240, 460, 20),
        Item(IDC_ICON_PROMO_1, L"Static", L"", icon, 20, 78, 24, 24),
        Item(IDC_ICON_PROMO_1 + 1, L"Static", L"", icon, 20, 118, 24, 24),
        Item(IDC_ICON_PROMO_1 + 2, L"Static", L"", icon, 20, 158, 24, 24),
        Item(IDC_ICON_PROMO_1 + 3, L"Static", L"", icon, 20, 198, 24, 24),
        Item(IDC_ICON_PROMO_1 + 4, L"Static", L"", icon, 20, 238, 24, 24),
        Item(IDC_STC_LINK1, L"Static", L"Video anschauen", SS_NOTIFY | SS_LEFT | WS_VISIBLE, 20, 330, 200, 12),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CPromotionScreen::CPromotionScreen(CWnd* parent) : COV_BeautyDialogTransparent(IDD, parent) { RegisterResources(); }

CPromotionScreen::~CPromotionScreen() = default;

void CPromotionScreen::DoDataExchange(CDataExchange* pDX) {
  COV_BeautyDialogTransparent::DoDataExchange(pDX);
  // Ties m_link to the static control of the template. The base OnInitDialog triggers the first
  // exchange, so m_link has its window by the time RegisterControls and Init use it.
  DDX_Control(pDX, IDC_STC_LINK1, m_link);
}

// Pairs the names used in the layout file with control ids. The names count from 1 but the id
// offsets from 0: IDC_TEXT_PROMO_3 is IDC_TEXT_PROMO_1 + 2, which is 2030. A new feature line
// needs an entry here, an item in the template and a text in OnInitDialog.
void CPromotionScreen::RegisterControls() {
  struct Entry {
    const wchar_t* name;
    int id;
  } const entries[] = {
      {L"IDOK", IDOK},
      {L"IDCLOSE", kClose},
      {L"IDC_BTN_VIDEO", IDC_BTN_VIDEO},
      {L"IDC_PROMO_TITLE", IDC_PROMO_TITLE},
      {L"IDC_TEXT_PROMO_1", IDC_TEXT_PROMO_1},
      {L"IDC_TEXT_PROMO_2", IDC_TEXT_PROMO_1 + 1},
      {L"IDC_TEXT_PROMO_3", IDC_TEXT_PROMO_1 + 2},
      {L"IDC_TEXT_PROMO_4", IDC_TEXT_PROMO_1 + 3},
      {L"IDC_TEXT_PROMO_5", IDC_TEXT_PROMO_1 + 4},
      {L"IDC_ICON_PROMO_1", IDC_ICON_PROMO_1},
      {L"IDC_ICON_PROMO_2", IDC_ICON_PROMO_1 + 1},
      {L"IDC_ICON_PROMO_3", IDC_ICON_PROMO_1 + 2},
      {L"IDC_ICON_PROMO_4", IDC_ICON_PROMO_1 + 3},
      {L"IDC_ICON_PROMO_5", IDC_ICON_PROMO_1 + 4},
  };
  // No window of its own: the designer makes the skinned control of the
  // layout's type and subclasses the resource's control with it.
  for (const Entry& entry : entries) RegisterControl(entry.name, entry.id, nullptr, this);
  // The link is the screen's own control (bound at the data exchange).
  RegisterControl(L"IDC_STC_LINK1", IDC_STC_LINK1, &m_link, this);
}

BOOL CPromotionScreen::OnInitDialog() {
  COV_BeautyDialogTransparent::OnInitDialog();
  struct Text {
    UINT control;
    UINT string;
  } const texts[] = {
      {IDOK, kStrStart},
      {IDC_PROMO_TITLE, kStrTitle},
      {IDC_TEXT_PROMO_1, kStrLine1},
      {IDC_TEXT_PROMO_1 + 1, kStrLine1 + 1},
      {IDC_TEXT_PROMO_1 + 2, kStrLine1 + 2},
      {IDC_TEXT_PROMO_1 + 3, kStrLine1 + 3},
      {IDC_TEXT_PROMO_1 + 4, kStrLine1 + 4},
  };
  for (const Text& t : texts) {
    CWnd* control = GetDlgItem(t.control);
    // A control that is not there is skipped, so one missing line does not stop the others from
    // getting their text.
    if (control == nullptr || control->GetSafeHwnd() == nullptr) continue;
    OvString text;
    text.LoadStringW(t.string);
    control->SetWindowText(static_cast<const wchar_t*>(text));
  }
  // Covers the five icon ids 2033 to 2037. Disabled windows get no mouse or keyboard input, so the
  // icons are pure decoration.
  for (UINT id = IDC_ICON_PROMO_1; id < IDC_ICON_PROMO_1 + 5; ++id)
    if (CWnd* icon = GetDlgItem(id)) icon->EnableWindow(FALSE);
  std::wstring skinGui;
  // Without an application object the folder stays empty and the layout path is just the relative
  // "OVGUI\".
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) skinGui = app->GetCurrentSkinFolder();
  skinGui += L"OVGUI\\";
  // The names go in first, because the layout file refers to the controls by them.
  RegisterControls();
  CreateFromLayoutFile(skinGui.c_str(), GetLayoutFileName(), this);
  if (!m_link.Init(L"JorvoURLCtrl.ini", L"PROMOTION_VIDEO_TUTORIAL", L"OnlineTutorialVideos"))
    m_link.ShowWindow(SW_HIDE);
  return TRUE;
}

void CPromotionScreen::OnOK() { COV_BeautyDialogTransparent::OnOK(); }

void CPromotionScreen::OnCancel() { COV_BeautyDialogTransparent::OnCancel(); }

BOOL CPromotionScreen::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only the two buttons without standard dialog handling are caught here; IDOK goes on to the
  // base class, which leads to OnOK.
  switch (LOWORD(wParam)) {
    case kClose:
      OnCancel();
      return TRUE;
    case IDC_BTN_VIDEO:
      PlayVideo();
      return TRUE;
    default:
      return COV_BeautyDialogTransparent::OnCommand(wParam, lParam);
  }
}

void CPromotionScreen::PlayVideo() {
  ::ShellExecuteW(GetSafeHwnd(), L"open", static_cast<LPCWSTR>(m_link.GetUrl()), nullptr, nullptr,
                  SW_SHOWMAXIMIZED);
  // Written through at once: each press is added to the stored value.
  static OvCRM::CJorvoCrmInt* counter = [] {
    // Made on the first press and then kept until the process ends, so a later screen object goes
    // on with the same counter.
    auto* made = new OvCRM::CJorvoCrmInt(CRM::HELP, L"PromoScreen_Video", L"none", CRM::eVersion0, true, false);
    made->SetWriteThrough(true);
    return made;
  }();
  ++*counter;
}

// The screen lives on the stack, which works because DoModal returns only after the dialog has
// been closed.
void CPromotionScreen::Show(CWnd* parent) {
  CPromotionScreen screen(parent);
  screen.SetAlpha(255);
  screen.DoModal();
}
