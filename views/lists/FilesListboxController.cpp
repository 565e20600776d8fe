/*
 * Keeps one process-wide controller pointer in an atomic, so installing and reading it need no
 * further lock.
 */
#include "views/lists/FilesListboxController.h"

#include <atomic>

namespace {

std::atomic<IFilesListboxController*> g_controller{nullptr};

}  // namespace

IFilesListboxController* SetFilesListboxController(IFilesListboxController* controller) {
  return g_controller.exchange(controller);
}

IFilesListboxController* GetFilesListboxController() { return g_controller.load(); }
