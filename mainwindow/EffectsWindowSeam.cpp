/*
 * Forwards the main window's effects toggle and the open-state query to functions installed from
 * outside, kept in two atomics. The two ToggleEffectsWindow methods pass the returned open state
 * on to the console's button.
 */
#include "mainwindow/EffectsWindowSeam.h"

#include <atomic>

#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/JorvoGUISonvera.h"

namespace {
std::atomic<EffectsWindowToggle> g_toggle{nullptr};
std::atomic<EffectsWindowQuery> g_query{nullptr};
}  // namespace

void SetEffectsWindowToggle(EffectsWindowToggle toggle, EffectsWindowQuery query) {
  g_toggle.store(toggle);
  g_query.store(query);
}

bool ToggleEffectsWindowOf(CWnd* mainWindow, bool effectsPage) {
  // Loaded once into a local, so that the null test and the call use the same pointer even if
  // another one is installed meanwhile.
  const EffectsWindowToggle toggle = g_toggle.load();
  return toggle != nullptr && toggle(mainWindow, effectsPage);
}

bool IsEffectsWindowOpen() {
  const EffectsWindowQuery query = g_query.load();
  return query != nullptr && query();
}

namespace {

// The console's "EQ" button (34222) somewhere below the console's window.
HWND FindButton(HWND parent) {
  // Depth first: each child is tested itself, then everything below it, before its next sibling.
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(child) == 34222) return child;
    if (HWND below = FindButton(child)) return below;
  }
  return nullptr;
}

// The console's "EQ" button shows whether the window is open.
void ShowConsoleButton(CGUIBase_TabView& window, bool open) {
  CWnd* console = window.GetTransportConsole();
  // The toggle has already run as the caller's argument; without a console window only the
  // button's update is dropped.
  if (console == nullptr || console->GetSafeHwnd() == nullptr) return;
  if (HWND button = FindButton(console->GetSafeHwnd()))
    ::SendMessageW(button, BM_SETCHECK, open ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

void CGUIBase_TabView::ToggleEffectsWindow() { ShowConsoleButton(*this, ToggleEffectsWindowOf(this, false)); }

void CJorvoGUI_Sonvera::ToggleEffectsWindow() { ShowConsoleButton(*this, ToggleEffectsWindowOf(this, true)); }
