/*
 * Connects the guided tour's windows with the code that drives them, through three small stateless
 * adapters. Calls to the bubble and the ribbon go out through `CTourWindows`, while the
 * navigator's switch and the layout changes come in through the other two and end at
 * `CBlobManager`. `InstallGuidedTour` registers the texts and hands out the adapters' addresses;
 * `RemoveGuidedTour` takes back those that are still in place.
 */
#include "navigation/shell/GuidedTour.h"

#include <iterator>

#include "appgui/GuidedTourRefresh.h"
#include "mainwindow/BlobManager.h"
#include "navigation/navigator/NavigatorContainerDlg.h"
#include "navigation/shell/BanderoleWnd.h"
#include "navigation/shell/BobbelInfoDlg.h"
#include "platform/win32/resources/StringTable.h"

namespace {

class CTourWindows final : public ITourWindows {
 public:
  void ShowBubble(const wchar_t* url, CBlobWindow* blob) override {
    if (CBobbelInfoDlg* bubble = CBobbelInfoDlg::GetInstance()) bubble->Show(url, blob);
  }
  void CloseBubble(bool immediately, bool destroy) override {
    // Peeking may yield null; with no bubble there is nothing to close, so the call does nothing.
    if (CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance()) bubble->Close(immediately, destroy);
  }
  void StepBubble(bool forward) override {
    if (CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance()) bubble->Step(forward);
  }
  CBlobWindow* GetBubbleElement() override {
    CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance();
    // Null means either that there is no bubble or that the bubble has no element; callers cannot
    // tell the two apart.
    return bubble != nullptr ? bubble->GetElement() : nullptr;
  }
  bool ShowRibbon(int corner, CWnd* target, UINT titleId, UINT secondId, const wchar_t* picture,
                  const RECT& margins, COLORREF background, COLORREF text) override {
    return CBanderoleWnd::ShowRibbon(corner, target, titleId, secondId, picture, margins, background, text);
  }
  void SetRibbonAlpha(BYTE alpha, bool show) override { CBanderoleWnd::SetRibbonAlpha(alpha, show); }
  void DestroyRibbon() override { CBanderoleWnd::DestroyRibbon(); }
};

// The adapters live at file scope because their addresses stay registered after
// `InstallGuidedTour` has returned.
CTourWindows g_windows;

// The navigator strip's tour switch.
class CNavigatorTour final : public INavigatorGuidedTour {
 public:
  bool IsTourShown() override { return CBlobManager::GetInstance()->IsTourShown(); }
  void ShowTour(bool show) override { CBlobManager::GetInstance()->ShowTour(show); }
  void CountTourSwitch(bool closing) override {
    if (closing)
      CBlobManager::GetInstance()->CountTourSwitchOff();
    else
      CBlobManager::GetInstance()->CountTourSwitchOn();
  }
};

CNavigatorTour g_navigatorTour;

// Layout changes of containers and splitters rebuild the tour's markers.
class CLayoutTour final : public IContainerGuidedTour {
 public:
  void RefreshBubbles(int force) override {
    // A layout change without a tour manager is ignored, as there are no markers to rebuild.
    if (CBlobManager* tour = CBlobManager::PeekInstance()) tour->Refresh(force != 0);
  }
};

CLayoutTour g_layoutTour;

// The doubled backslash in two of the texts leaves a backslash and an "n" as two characters, while
// 60171 holds real line breaks.
const sonvera::win32::StringResource kStrings[] = {
    {60163, L"Wegweiser schlie\u00dfen"},
    {60164, L"WEGWEISER\\n\u00f6ffnen"},
    {60166, L"WEGWEISER\\nschlie\u00dfen"},
    {60171, L"Soll der Wegweiser jetzt geschlossen werden?\n\n(Du kannst ihn \u00fcber das Hilfe-Men\u00fc jederzeit "
            L"wieder \u00f6ffnen.)"},
    {60234, L"Programm-Guide"},
    {60235, L"Programm-..."},
    {10180, L"Tastaturk\u00fcrzel:"},
    {35137, L"Strg+"},
    {34039, L"<TL INI=\"SHC\">%s %s</TL>"},
};

}  // namespace

void InstallGuidedTour() {
  sonvera::win32::RegisterMissingStrings(nullptr, kStrings, std::size(kStrings));
  SetTourWindows(&g_windows);
  SetNavigatorGuidedTour(&g_navigatorTour);
  SetContainerGuidedTour(&g_layoutTour);
}

void RemoveGuidedTour() {
  // Each hook is cleared only if it still points at this file's adapter, so one that was set by
  // others later, such as a test's, stays connected. The texts stay registered.
  if (GetTourWindows() == &g_windows) SetTourWindows(nullptr);
  if (GetNavigatorGuidedTour() == &g_navigatorTour) SetNavigatorGuidedTour(nullptr);
  if (GetContainerGuidedTour() == &g_layoutTour) SetContainerGuidedTour(nullptr);
}
