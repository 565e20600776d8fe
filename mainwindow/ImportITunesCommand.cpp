#include "mainwindow/ImportITunesCommand.h"

#include <atomic>

#include "mainwindow/RaradaDoDlg.h"

namespace {
std::atomic<ITunesImportRunner> g_runner{nullptr};
}  // namespace

void SetITunesImportRunner(ITunesImportRunner runner) { g_runner.store(runner); }

bool RunImportITunesCommand(CRaradaDoDlg& window) {
  const ITunesImportRunner runner = g_runner.load();
  if (runner == nullptr) return false;
  runner(&window);
  return true;
}
