#pragma once
// What the adviser strip's tests on a real X server share: the program's
// default skin beside the test program, the strip made in a pop-up host
// window from it, the message pump, and the program's side of the blocks'
// clicks as the test sees it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "adviser/LirumAdviserCtrl.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/files/PathMapping.h"

namespace advisertest {

// The skin folder (OVGUI) of the default skin beside the test program.
inline std::filesystem::path DefaultSkinFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default" / "OVGUI";
}

// Makes `host` a visible pop-up at (left, top) of the given size, titled
// "Empfehlungen", and `control` the strip over all of it from the default
// skin's "LirumCore.ini".
inline void CreateStrip(CWnd& host, CLirumAdviserCtrl& control, int left, int top, int width, int height) {
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Empfehlungen", WS_POPUP | WS_VISIBLE, left, top, width,
                            height, nullptr, nullptr));
  const std::wstring skin = sonvera::win32::HostToMappedPath((DefaultSkinFolder() / "LirumCore.ini").string());
  ASSERT_TRUE(control.Create(skin.c_str(), 5867, &host, CRect(0, 0, width, height)));
  ::UpdateWindow(host.GetSafeHwnd());
}

// Serves the window messages there are.
inline void Pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

// Serves the window messages for the given time (a modal dialog opened by
// one of them runs its own loop meanwhile).
inline void PumpFor(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The program's side of the blocks' clicks: each call's song (by title) or
// artist kept in order; a preview plays from its start until the players
// are stopped, and the favourite mark turns over as the library's does.
struct RecordedActions : CLirumAdviserCtrl::IActions {
  bool PlayPreview(const CFileInfo& record) override {
    played.push_back(static_cast<const wchar_t*>(record.GetTitle()));
    playing = true;
    return true;
  }
  void StopPlayers() override {
    ++stops;
    playing = false;
  }
  bool IsPreviewPlaying() override { return playing; }
  bool ToggleFavourite(CFileInfo& record) override {
    record.SetFavourite(!record.IsFavourite());
    toggled.push_back(static_cast<const wchar_t*>(record.GetTitle()));
    return true;
  }
  bool ShowLibraryFile(const CFileInfo& record) override {
    shown.push_back(static_cast<const wchar_t*>(record.GetTitle()));
    return true;
  }
  bool ShowArtist(const wchar_t* artist) override {
    artists.push_back(artist);
    return true;
  }
  bool IsExplorerViewActive() override { return explorer; }
  bool ShowFileInExplorer(const CFileInfo& record) override {
    inExplorer.push_back(static_cast<const wchar_t*>(record.GetTitle()));
    return true;
  }
  std::vector<std::wstring> played, toggled, shown, artists, inExplorer;
  int stops = 0;
  bool playing = false;
  bool explorer = false;  // the adviser stands under the file explorer
};

}  // namespace advisertest
