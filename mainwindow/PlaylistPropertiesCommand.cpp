/*
 * Keeps one process-wide runner pointer and calls it with the window and the main playlist;
 * without a main playlist the runner is skipped, yet the window is still refreshed and the result
 * is true.
 */
#include "mainwindow/PlaylistPropertiesCommand.h"

#include <atomic>

#include "mainwindow/JorvoMain.h"
#include "mainwindow/RaradaDoDlg.h"

namespace {
std::atomic<PlaylistPropertiesRunner> g_runner{nullptr};
}  // namespace

void SetPlaylistPropertiesRunner(PlaylistPropertiesRunner runner) { g_runner.store(runner); }

bool RunPlaylistPropertiesCommand(CRaradaDoDlg& window) {
  const PlaylistPropertiesRunner runner = g_runner.load();
  if (runner == nullptr) return false;
  CJorvoMain* main = CJorvoMain::GetInstance();
  ISetupPlaylist* playlist = main != nullptr ? main->GetMainPlaylist() : nullptr;
  if (playlist != nullptr) runner(&window, playlist);
  window.UpdatePlaylistInfo();
  return true;
}
