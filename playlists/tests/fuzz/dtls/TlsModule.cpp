// A module with thread-local storage of its own, loaded at run time: its
// block is allocated by the C library on the first use in a thread.
namespace {
thread_local char g_block[40];
}

extern "C" __attribute__((visibility("default"))) void* TouchThreadBlock() {
  g_block[0] = 1;
  return g_block;
}
