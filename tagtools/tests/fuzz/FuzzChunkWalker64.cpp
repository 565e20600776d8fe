// Fuzz target of the 64-bit chunk walker: any bytes as a chunk file. The
// whole tree is walked (every container's children, lists inside lists);
// every chunk returned must lie inside its container and the file, and the
// walk must end.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/tests/FuzzMain.h"
#include "platform/win32/files/PathMapping.h"
#include "tagtools/ChunkWalker64.h"

namespace {

std::string FilePath() {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  const std::string folder = std::string(root && *root ? root : "/tmp") + "/chunkwalker_fuzz";
  std::filesystem::create_directories(folder);
  return folder + "/input.ov64";
}

std::string Header(const char* id, uint64_t size, const char* form = nullptr) {
  std::string out(id, 8);
  for (int i = 0; i < 8; ++i) out += static_cast<char>((size >> (8 * i)) & 0xFF);
  if (form != nullptr) out.append(form, 8);
  return out;
}

int g_chunks = 0;

void WalkContainer(HANDLE file, const ChunkHeader64& container, uint64_t fileSize, int depth) {
  const uint64_t end = container.position + 24 + container.size;
  ChunkHeader64 child{};
  uint64_t last = 0;
  while (ReadNextChunk(file, child, &container) == 1) {
    // Inside the container and the file, each behind the one before.
    const uint64_t header = static_cast<uint64_t>(GetChunkHeaderSize(child));
    if (child.position < container.position + 24 || child.position + header > end) std::abort();
    if (child.size > end - child.position - header) std::abort();
    if (child.position + header > fileSize || child.position < last) std::abort();
    last = child.position + 1;
    if (++g_chunks > 1 << 20) std::abort();  // a walk that does not end
    if (header == 24 && depth < 64) {
      const ChunkHeader64 inner = child;
      WalkContainer(file, inner, fileSize, depth + 1);
    }
  }
}

}  // namespace

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  const std::string leaf = Header("FRAMEDAT", 4) + "abcd";
  const std::string list = Header("OVLIST64", leaf.size(), "FRAMES  ") + leaf;
  const std::string file = Header("OVRIFF64", list.size() + 16, "OVVIDEO ") + list + Header("EMPTYONE", 0);
  return {std::vector<unsigned char>(file.begin(), file.end()), std::vector<unsigned char>(30, 0xFF)};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string path = FilePath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  HANDLE file = ::CreateFileW(sonvera::win32::HostToMappedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  g_chunks = 0;
  ChunkHeader64 root{};
  if (ReadNextChunk(file, root, nullptr) == 1) {
    if (root.position != 0) std::abort();
    if (GetChunkHeaderSize(root) == 24) WalkContainer(file, root, size, 0);
  }
  ::CloseHandle(file);
  return 0;
}
