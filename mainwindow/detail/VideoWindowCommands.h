#pragma once
// The main window as the command table's host (see MainWindowFullscreen.cpp).

#include "appgui/CommandTable.h"
#include "mainwindow/RaradaDoDlg.h"

// The main window as the command table's host: the video window's close
// and toggle, the active deck's start and stop; the other commands belong to parts that are not here yet
// and do nothing (the navigator's open-next and open-previous do nothing
// by design).
class CVideoWindowCommands final : public IMainWindowCommandHost {
 public:
  explicit CVideoWindowCommands(CRaradaDoDlg& window) : m_window(window) {}
  void CloseVideoWindow() override {
    if (m_window.IsScreenShown()) m_window.ShowVideoMonitor(0, 1);
  }
  void ToggleVideoWindow() override { m_window.ShowVideoMonitor(m_window.IsScreenShown() ? 0 : 1, 1); }
  // Space: what the console's Play does, play or pause of the active deck
  // (a stopped deck starts the list's chosen title).
  void StartStopActiveDeck() override { m_window.RunTransportCommand(kConsolePlay); }
  void GotoLibrarySearchResult(int) override {}
  void NaviOpenNext() override {}
  void NaviOpenPrev() override {}
  void ToggleVideoDescription() override {}
  bool GoBackInHistory(CWnd*) override { return false; }
  bool GoForwardInHistory(CWnd*) override { return false; }
  bool TogglePane(CWnd*, int) override { return false; }
  bool ActivateSearchOnFirstTab(CWnd*) override { return false; }

 private:
  static constexpr int kConsolePlay = 6186;  // the console's Play button
  CRaradaDoDlg& m_window;
};

