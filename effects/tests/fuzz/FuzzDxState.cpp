// Fuzz target of the DirectX plug-in state blocks kept in effect settings
// files: the input, in memory of exactly its size, is read as a block and
// loaded into a plug-in effect. A block that reads must build again into the
// same bytes it used, and the effect must write back exactly those bytes
// (no plug-in is installed, so it keeps the block). Reads must stay inside
// the block (the sanitizers watch).

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/DirectXEffect.h"
#include "effects/DxPlugInRegistry.h"
#include "media/tests/FuzzMain.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  DxStateBlock state;
  state.channelFlags = 1;
  DxStateRecord record;
  SONVERA_GUID(plugin, 0x1234, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);
  record.clsid = plugin;
  record.data.assign(24, 0x33);
  state.records.push_back(record);
  state.records.push_back(record);
  std::vector<unsigned char> two = BuildDxStateBlock(state);
  state.records.clear();
  return {two, BuildDxStateBlock(state)};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static CDirectXEffect* effect = new CDirectXEffect();
  std::unique_ptr<BYTE[]> exact(new BYTE[size ? size : 1]);
  if (size) std::memcpy(exact.get(), data, size);
  DxStateBlock read;
  const bool parsed = ParseDxStateBlock(exact.get(), size, &read);
  if (parsed) {
    if (read.usedBytes > size) std::abort();
    // A block ended by its end marker builds again into the bytes it used.
    const bool endMarker = std::memcmp(exact.get() + read.usedBytes - 16, &kDxStateEnd, 16) == 0;
    const bool fixedHeader = exact[16] == 12 && exact[17] == 0 && exact[18] == 0 && exact[19] == 0;
    if (endMarker && fixedHeader) {
      const std::vector<BYTE> again = BuildDxStateBlock(read);
      if (again.size() != read.usedBytes || std::memcmp(again.data(), exact.get(), again.size()) != 0) std::abort();
    }
  }
  effect->SelectPlugIn(-1);
  const int loaded = LoadDxEffectState(exact.get(), size, effect);
  if (loaded != 0 && !read.records.empty()) std::abort();  // nothing is installed
  std::vector<BYTE> written;
  const int result = WriteDxEffectState(&written, effect);
  if (parsed) {
    if (result != 0 || written.size() != read.usedBytes || std::memcmp(written.data(), exact.get(), written.size()) != 0)
      std::abort();
  } else if (result != 1) {
    std::abort();
  }
  return 0;
}
