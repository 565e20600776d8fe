/*
 * Runs a small child dialog with one check box, in three variants that differ by template id and
 * layout file. The constructor registers the templates, Create picks the layout and makes the
 * window, and a click travels from WindowProc through OnToggleClicked to the listeners.
 */
#include "adviser/panorama/LirumPanoramaToggleDlg.h"

#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

// The three templates are alike: one auto check box.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The ids differ but the check box id is the same in each, so one WindowProc and one control
    // mapping serve them all.
    for (UINT id : {CLirumPanoramaToggleDlg::kNavigation, CLirumPanoramaToggleDlg::kMinimap,
                    CLirumPanoramaToggleDlg::kCoordinates}) {
      res::Dialog d;
      d.style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
      d.cx = 75;
      d.cy = 34;
      d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
      res::DialogItem box;
      box.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
      box.x = 7;
      box.y = 7;
      box.cx = 16;
      box.cy = 8;
      box.id = CLirumPanoramaToggleDlg::kToggleId;
      box.windowClass = res::SzOrOrd::Ord(res::kClassButton);
      box.title = L"Check1";
      d.items.push_back(box);
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
    }
  });
}

}  // namespace

CLirumPanoramaToggleDlg::CLirumPanoramaToggleDlg(UINT templateId, CWnd* parent)
    : CJorvoDlg(templateId, parent), m_nTemplateId(templateId) {
  RegisterTemplates();
}

// Destroyed here, while the overrides and the button member are still alive.
CLirumPanoramaToggleDlg::~CLirumPanoramaToggleDlg() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// The argument picks only the layout file; the window itself comes from the constructor's id, so
// callers pass the same id to both. The name is set before the base creates the window, so that
// GetLayoutFileName is right during creation.
BOOL CLirumPanoramaToggleDlg::Create(UINT templateId, CWnd* parent) {
  switch (templateId) {
    case kNavigation:
      m_layoutFile = L"Dialogs\\LirumPanoramaToggleNavigation.ini";
      break;
    case kMinimap:
      m_layoutFile = L"Dialogs\\LirumPanoramaToggleLegend.ini";
      break;
    case kCoordinates:
      m_layoutFile = L"Dialogs\\LirumPanoramaToggleCoord.ini";
      break;
    default:
      m_layoutFile = L"";
      break;
  }
  return CJorvoDlg::Create(m_nTemplateId, parent);
}

void CLirumPanoramaToggleDlg::MapLayoutControls() {
  RegisterControl(L"IDC_LVT_TOGGLE", static_cast<int>(kToggleId), &m_button, this);
}

void CLirumPanoramaToggleDlg::SetChecked(bool on) {
  if (m_button.GetSafeHwnd() != nullptr) m_button.SetCheck(on ? 1 : 0, true);
}

// Reads as unchecked before the button has a window.
bool CLirumPanoramaToggleDlg::IsChecked() const {
  return m_button.GetSafeHwnd() != nullptr && m_button.GetCheck() != 0;
}

// The auto check box has flipped by now, so the listeners get the new state. The final true marks
// a user's choice to be stored; SetChecked reports nothing and so stores nothing.
void CLirumPanoramaToggleDlg::OnToggleClicked() {
  if (m_button.GetSafeHwnd() == nullptr) return;
  const bool on = m_button.GetCheck() != 0;
  CListenerAccu<ILirumPanoramaToggleDialog>::ForEachListener(
      [&](ILirumPanoramaToggleDialog* l) { l->OnToggle(this, on, true); });
}

LRESULT CLirumPanoramaToggleDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only the box's own click ends here; other commands and messages go on to the base.
  if (message == WM_COMMAND && LOWORD(wParam) == kToggleId &&
      (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == 0)) {
    OnToggleClicked();
    return 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
