#include "platform/win32/kernel/Tls.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/win32/base/Errors.h"

namespace {

constexpr DWORD kSlots = 1088;

// A slot's generation changes with every TlsAlloc of it, so values a thread
// stored under an earlier owner of the index read as null afterwards.
// Each slot's word is generation * 2 + in-use bit, read without the lock.
struct SlotTable {
  std::mutex lock;  // serialises TlsAlloc and TlsFree
  std::atomic<uint32_t> state[kSlots] = {};
};

SlotTable& Slots() {
  static SlotTable* table = new SlotTable;
  return *table;
}

struct ThreadValues {
  LPVOID value[kSlots] = {};
  uint32_t generation[kSlots] = {};
};
thread_local std::unique_ptr<ThreadValues> t_values;

bool CurrentGeneration(DWORD index, uint32_t& generation) {
  if (index >= kSlots) return false;
  uint32_t state = Slots().state[index].load(std::memory_order_acquire);
  if (!(state & 1u)) return false;
  generation = state;
  return true;
}

}  // namespace

DWORD TlsAlloc() {
  SlotTable& t = Slots();
  std::lock_guard<std::mutex> guard(t.lock);
  for (DWORD i = 0; i < kSlots; ++i) {
    uint32_t state = t.state[i].load(std::memory_order_relaxed);
    if (!(state & 1u)) {
      t.state[i].store(state + 1, std::memory_order_release);  // next generation, in use
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  SlotTable& t = Slots();
  std::lock_guard<std::mutex> guard(t.lock);
  if (index >= kSlots || !(t.state[index].load(std::memory_order_relaxed) & 1u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.state[index].fetch_add(1, std::memory_order_release);  // next generation, free
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  uint32_t generation = 0;
  if (!CurrentGeneration(index, generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  ThreadValues* v = t_values.get();
  if (!v || v->generation[index] != generation) return nullptr;
  return v->value[index];
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  uint32_t generation = 0;
  if (!CurrentGeneration(index, generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!t_values) t_values = std::make_unique<ThreadValues>();
  t_values->value[index] = value;
  t_values->generation[index] = generation;
  return TRUE;
}
