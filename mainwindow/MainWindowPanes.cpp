/*
 * Keeps one factory per pane kind and makes panes from them, with a placeholder window wherever no
 * factory delivers one. Factories must be set before the owner asks for its panes; later changes
 * do not touch panes already made.
 */
#include "mainwindow/MainWindowPanes.h"

#include <atomic>

#include "mainwindow/detail/PanePlaceholder.h"

namespace {

// Static storage, so each entry starts as null, meaning no factory.
std::atomic<MainWindowPaneFactory> g_paneFactories[kMainWindowPaneKinds];

// Guards the array: a kind outside 0 to 4 gives -1, which callers answer with null.
int IndexOf(EMainWindowPane kind) {
  const int index = static_cast<int>(kind);
  return index >= 0 && index < kMainWindowPaneKinds ? index : -1;
}

class PlaceholderPane : public IMainWindowPane {
 public:
  explicit PlaceholderPane(const wchar_t* caption) : m_window(caption) {}
  CWnd* GetWnd() override { return &m_window; }
  bool Make(CWnd* parent, UINT id, const RECT& rect) override { return m_window.Make(parent, id, rect); }

 private:
  mainwindow_detail::CPanePlaceholder m_window;
};

}  // namespace

MainWindowPaneFactory SetMainWindowPaneFactory(EMainWindowPane kind, MainWindowPaneFactory factory) {
  const int index = IndexOf(kind);
  return index < 0 ? nullptr : g_paneFactories[index].exchange(factory);
}

MainWindowPaneFactory GetMainWindowPaneFactory(EMainWindowPane kind) {
  const int index = IndexOf(kind);
  return index < 0 ? nullptr : g_paneFactories[index].load();
}

std::unique_ptr<IMainWindowPane> MakeMainWindowPane(EMainWindowPane kind, CGUIBase_TabView& owner,
                                                    const wchar_t* caption) {
  // The pointer is read once, so a concurrent removal cannot null it between test and call.
  if (MainWindowPaneFactory factory = GetMainWindowPaneFactory(kind))
    if (std::unique_ptr<IMainWindowPane> pane = factory(owner)) return pane;
  return std::make_unique<PlaceholderPane>(caption);
}
