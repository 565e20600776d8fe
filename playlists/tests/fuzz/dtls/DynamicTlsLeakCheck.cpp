// The leak check at the end of a sanitized run whose module TLS block lies
// 16 bytes past a page start: the place where the runtime's __tls_get_addr
// watch mistakes the allocator's words for an old glibc header. The run
// takes the options the fuzz targets take; it must end with 0 (a tracer that
// died on the made-up range ends it with 1).
//
// The allocator's cache hands a freed chunk of a size out again first, so a
// chunk at that place is freed just before the module's block is made.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* module = dlopen(argv[1], RTLD_NOW);
  if (module == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  auto touch = reinterpret_cast<void* (*)()>(dlsym(module, "TouchThreadBlock"));
  if (touch == nullptr) return 2;
  std::vector<void*> kept, atPageStart;
  kept.reserve(1 << 18);
  while (kept.size() < (1u << 18) && atPageStart.size() < 8) {
    void* chunk = std::malloc(40);
    if (reinterpret_cast<std::uintptr_t>(chunk) % 4096 == 16)
      atPageStart.push_back(chunk);
    else
      kept.push_back(chunk);
  }
  if (atPageStart.empty()) return 3;
  for (void* chunk : atPageStart) std::free(chunk);
  void* block = touch();
  const unsigned offset = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(block) % 4096);
  std::printf("module block at page offset %u\n", offset);
  for (void* chunk : kept) std::free(chunk);
  // The leak check runs after main returns.
  return offset == 16 ? 0 : 4;
}
