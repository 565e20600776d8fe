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
  const EffectsWindowToggle toggle = g_toggle.load();
  return toggle != nullptr && toggle(mainWindow, effectsPage);
}

bool IsEffectsWindowOpen() {
  const EffectsWindowQuery query = g_query.load();
  return query != nullptr && query();
}

void CGUIBase_TabView::ToggleEffectsWindow() { ToggleEffectsWindowOf(this, false); }

void CJorvoGUI_Sonvera::ToggleEffectsWindow() { ToggleEffectsWindowOf(this, true); }
