/*
 * Hands block reads to a reader and passes finished blocks to one process-wide listener, whose
 * handler and context change together under one lock.
 */
#include "playback/BlockReads.h"

#include <mutex>

#include "playback/AudioBuffer.h"

namespace {
std::mutex g_handlerLock;
BlockLoadedHandler g_handler = nullptr;
void* g_context = nullptr;
// Re-entrant offers (a listener that loads blocks itself) are ignored.
thread_local bool t_inside = false;
}  // namespace

int RequestBlockRead(IVoiceReader* reader, BlockRequest* request, CAudioBuffer* target, int priority) {
  if (reader == nullptr || request == nullptr || request->frames == 0 || target == nullptr) return 1;
  return reader->QueueBlockRead(request, target, priority);
}

void SetBlockLoadedHandler(BlockLoadedHandler handler, void* context) {
  std::lock_guard<std::mutex> lock(g_handlerLock);
  g_handler = handler;
  g_context = context;
}

bool NotifyBlockLoaded(int key, CAudioBuffer* buffer, uint32_t offset, uint32_t frames, uint32_t filePosition) {
  // Tested before the lock, which this thread already holds while the handler runs: std::mutex is
  // not recursive. Notifications from other threads wait until the handler returns.
  if (t_inside) return false;
  std::lock_guard<std::mutex> lock(g_handlerLock);
  if (g_handler == nullptr) return false;
  t_inside = true;
  const bool taken = g_handler(g_context, key, buffer, offset, frames, filePosition);
  t_inside = false;
  return taken;
}
