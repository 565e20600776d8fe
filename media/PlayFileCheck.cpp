/*
 * Keeps the installed check in one atomic pointer, so swapping and reading need no lock.
 */
#include "media/PlayFileCheck.h"

#include <atomic>

namespace {
std::atomic<IPlayFileCheck*> g_check{nullptr};
}  // namespace

IPlayFileCheck* SetPlayFileCheck(IPlayFileCheck* check) { return g_check.exchange(check); }
IPlayFileCheck* GetPlayFileCheck() { return g_check.load(); }
