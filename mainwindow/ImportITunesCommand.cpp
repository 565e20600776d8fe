/*
 * Two atomic function pointers, installed from elsewhere at run time, decide whether the iTunes
 * import and synchronisation commands do anything or just answer false.
 */
#include "mainwindow/ImportITunesCommand.h"

#include <atomic>

#include "mainwindow/RaradaDoDlg.h"

namespace {
std::atomic<ITunesImportRunner> g_runner{nullptr};
std::atomic<ITunesImportRunner> g_syncRunner{nullptr};
}  // namespace

void SetITunesImportRunner(ITunesImportRunner runner) { g_runner.store(runner); }

bool RunImportITunesCommand(CRaradaDoDlg& window) {
  const ITunesImportRunner runner = g_runner.load();
  if (runner == nullptr) return false;
  // The runner's own answer is dropped; true only says that one was installed.
  runner(&window);
  return true;
}

void SetITunesSyncRunner(ITunesImportRunner runner) { g_syncRunner.store(runner); }

bool RunSyncITunesCommand(CRaradaDoDlg& window) {
  const ITunesImportRunner runner = g_syncRunner.load();
  if (runner == nullptr) return false;
  runner(&window);
  return true;
}
