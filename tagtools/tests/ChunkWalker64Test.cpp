#include "tagtools/ChunkWalker64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace {

namespace fs = std::filesystem;

// The header of a chunk: its id, its 64-bit size and, for a container, its
// form type.
std::string Header(const char* id, uint64_t size, const char* form = nullptr) {
  std::string out(id, 8);
  for (int i = 0; i < 8; ++i) out += static_cast<char>((size >> (8 * i)) & 0xFF);
  if (form != nullptr) out.append(form, 8);
  return out;
}

std::string Plain(const char* id, const std::string& data) { return Header(id, data.size()) + data; }

class ChunkFile {
 public:
  ChunkFile(const std::string& name, const std::string& bytes, uint64_t sparseTail = 0) {
    path_ = fs::path(sonvera::testing::TestRoot()) / "chunkwalker" / name;
    fs::create_directories(path_.parent_path());
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    if (sparseTail != 0) fs::resize_file(path_, bytes.size() + sparseTail);
    handle_ = ::CreateFileW(sonvera::win32::HostToMappedPath(path_.string()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~ChunkFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  // Appends data bytes at an offset (for a chunk behind a sparse part).
  void Put(uint64_t offset, const std::string& bytes) {
    std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out << bytes;
  }
  HANDLE handle() const { return handle_; }
  int64_t Position() const { return SeekFile64(handle_, 0, FILE_CURRENT); }

 private:
  fs::path path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

std::string Id(const ChunkHeader64& chunk) { return std::string(chunk.id, 8); }

struct Found {
  std::string id;
  uint64_t size;
  uint64_t position;
  int64_t filePosition;  // where the file points after the call
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) {
  *os << f.id << " size " << f.size << " at " << f.position << " file at " << f.filePosition;
}

// Every chunk a walk of the container returns, in order.
std::vector<Found> Walk(ChunkFile& file, const ChunkHeader64& parent, size_t limit = 16) {
  std::vector<Found> found;
  ChunkHeader64 child{};
  while (found.size() < limit && ReadNextChunk(file.handle(), child, &parent) == 1)
    found.push_back({Id(child), child.size, child.position, file.Position()});
  return found;
}

TEST(ChunkWalker64, TheHeaderSizeComesFromTheWholeId) {
  const struct {
    const char* id;
    int size;
  } cases[] = {{"OVRIFF64", 24}, {"OVLIST64", 24}, {"OVRIFF65", 16}, {"ovriff64", 16}, {"JPEGDATA", 16}};
  for (const auto& c : cases) {
    ChunkHeader64 chunk{};
    std::memcpy(chunk.id, c.id, 8);
    EXPECT_EQ(GetChunkHeaderSize(chunk), c.size) << c.id;
  }
}

// A root with a plain chunk and a list of two chunks: the walk of each
// container returns its children with their places, and leaves the file at
// each child's data.
TEST(ChunkWalker64, WalksTheRootAndAListAndPointsAtEachChunksData) {
  const std::string list = Plain("FRAMEIDX", "12345678") + Plain("FRAMEDAT", "abc");
  const std::string body = Plain("VIDEOHDR", "12345678") + Header("OVLIST64", list.size(), "FRAMES  ") + list;
  ChunkFile file("tree.ov64", Header("OVRIFF64", body.size(), "OVVIDEO ") + body);
  ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE);

  ChunkHeader64 root{};
  ASSERT_EQ(ReadNextChunk(file.handle(), root, nullptr), 1);
  EXPECT_EQ(Id(root), "OVRIFF64");
  EXPECT_EQ(std::string(root.form, 8), "OVVIDEO ");
  EXPECT_EQ(root.position, 0u);
  EXPECT_EQ(file.Position(), 24);

  const std::vector<Found> children = Walk(file, root);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0], (Found{"VIDEOHDR", 8, 24, 40}));
  EXPECT_EQ(children[1], (Found{"OVLIST64", list.size(), 48, 72}));

  ChunkHeader64 frames{};
  ASSERT_EQ(ReadNextChunk(file.handle(), frames, &root), 1);
  ASSERT_EQ(ReadNextChunk(file.handle(), frames, &root), 1);
  EXPECT_EQ(std::string(frames.form, 8), "FRAMES  ");
  EXPECT_EQ(Walk(file, frames), (std::vector<Found>{{"FRAMEIDX", 8, 72, 88}, {"FRAMEDAT", 3, 96, 112}}));
}

// Walks that must end inside their container, whatever the sizes say.
TEST(ChunkWalker64, AWalkNeverLeavesItsContainerNorTheFile) {
  const struct Case {
    const char* name;
    std::string bytes;
    std::vector<Found> expected;
  } cases[] = {
      // The last chunk of the file with 4 of its data bytes: still a chunk.
      {"short-last", Header("OVRIFF64", 16 + 4, "FORM    ") + Plain("TAILDATA", "wxyz"),
       {{"TAILDATA", 4, 24, 40}}},
      // An empty list followed by a chunk of the root: the list has no child.
      {"empty-list", Header("OVLIST64", 0, "EMPTY   ") + Plain("SIBLING ", "12345678"), {}},
      // A child whose size reaches past its container's end.
      {"past-end", Header("OVRIFF64", 16 + 8 + 16 + 8, "FORM    ") + Plain("GOODDATA", "12345678") +
                       Header("TOOLARGE", 1000) + "12345678",
       {{"GOODDATA", 8, 24, 40}}},
      // A size that wraps the 64-bit positions round to an earlier chunk.
      {"wrapping", Header("OVRIFF64", 32, "FORM    ") + Header("WRAPPING", UINT64_MAX - 20) + "1234567890123456",
       {}},
      // The file ends inside the second header.
      {"cut-header", Header("OVRIFF64", 16 + 8 + 16, "FORM    ") + Plain("GOODDATA", "12345678") + "CUTSHORT12",
       {{"GOODDATA", 8, 24, 40}}},
      // A list chunk cut before its form type.
      {"cut-list", Header("OVRIFF64", 24 + 8, "FORM    ") + Header("OVLIST64", 100), {}},
  };
  for (const Case& c : cases) {
    ChunkFile file(c.name, c.bytes);
    ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE) << c.name;
    ChunkHeader64 top{};
    ASSERT_EQ(ReadNextChunk(file.handle(), top, nullptr), 1) << c.name;
    EXPECT_EQ(Walk(file, top), c.expected) << c.name;
  }
}

// Sizes above 4 GiB are added as 64-bit values: a chunk of 5 GiB (a sparse
// file) and the chunk behind it.
TEST(ChunkWalker64, SizesAboveFourGigabytesAreWalked) {
  const uint64_t big = 5ull << 30;
  const std::string head = Header("OVRIFF64", 16 + big + 16 + 8, "FORM    ") + Header("BIGCHUNK", big);
  ChunkFile file("big.ov64", head, big);
  ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE);
  file.Put(head.size() + big, Plain("BEHINDIT", "12345678"));
  ChunkHeader64 root{};
  ASSERT_EQ(ReadNextChunk(file.handle(), root, nullptr), 1);
  EXPECT_EQ(Walk(file, root),
            (std::vector<Found>{{"BIGCHUNK", big, 24, 40},
                                {"BEHINDIT", 8, 40 + big, static_cast<int64_t>(56 + big)}}));
}

}  // namespace
