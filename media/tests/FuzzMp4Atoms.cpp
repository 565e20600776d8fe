// Fuzz target of the MP4 atom reader and editor: a mutated file is read
// into the record's values, opened as a tree, edited and written into
// memory. Every path must end in a result, never in a crash, a leak or a
// read outside a buffer.
#include <cstring>

#include "media/AacMetaData.h"
#include "media/tests/FuzzMain.h"
#include "media/tests/Mp4TestFiles.h"

namespace {

// A file in memory.
class MemoryFile final : public IAACMetaDataWriteFile {
 public:
  // Keeps its own copy of the bytes, so writing to one file never alters the fuzzer's input or
  // another file.
  explicit MemoryFile(std::vector<unsigned char> bytes = {}) : m_bytes(std::move(bytes)) {}
  bool Seek(LONGLONG offset) override {
    if (offset < 0) return false;
    // A position past the end is accepted, as offsets in a mutated file may point anywhere.
    // Reading there gives 0 bytes, and writing there fills the gap with zeros.
    m_at = size_t(offset);
    return true;
  }
  LONGLONG Tell() override { return LONGLONG(m_at); }
  LONGLONG Read(void* buffer, LONGLONG capacity, LONGLONG count) override {
    if (buffer == nullptr || capacity <= 0 || capacity < count || count < 0) return 0;
    if (m_at >= m_bytes.size()) return 0;
    // Near the end a read is cut short: at position 8 of 10 bytes, a request for 5 returns 2.
    size_t n = std::min<size_t>(size_t(count), m_bytes.size() - m_at);
    std::memcpy(buffer, m_bytes.data() + m_at, n);
    m_at += n;
    return LONGLONG(n);
  }
  LONGLONG Write(const void* buffer, LONGLONG capacity, LONGLONG count) override {
    if (buffer == nullptr || capacity < count || count <= 0) return 0;
    // Caps the file at 64 MiB, so that a wild offset leads to a refused write instead of
    // exhausting memory.
    if (m_at + size_t(count) > (64u << 20)) return 0;
    if (m_bytes.size() < m_at + size_t(count)) m_bytes.resize(m_at + size_t(count));
    std::memcpy(m_bytes.data() + m_at, buffer, size_t(count));
    m_at += size_t(count);
    return count;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }  // lives on the stack
  LONGLONG GetLength() override { return LONGLONG(m_bytes.size()); }

 private:
  std::vector<unsigned char> m_bytes;
  size_t m_at = 0;
};

}  // namespace

// Runs reader and writer one after the other, each on a fresh file, so that neither depends on the
// position the other left behind.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  {
    MemoryFile file(bytes);
    CTagValues values;
    CTagValuesStorage storage(values);
    CAACMetaDataReader reader;
    reader.ReadAll(&file, &storage);
    LONGLONG length = 0;
    // A negative length would not crash by itself; the trap turns it into a failure the fuzzer
    // notices.
    if (reader.GetPlayLength(length) && length < 0) __builtin_trap();
  }
  {
    MemoryFile file(bytes);
    CAACMetaDataWriter writer;
    COvMetaDataAccess* access = nullptr;
    if (writer.Open(&file, &access)) {
      CTagValues values;
      // Longer than the title in the seeds, so the edited tags tend to need more room than the
      // file has for them.
      values.SetTitle(L"A longer title than most");
      values.SetArtist(L"x");
      values.SetTrack(3);
      values.SetYear(2020);
      values.hasTempo = true;
      values.tempo = 100;
      values.picture = {0xFF, 0xD8, 0xFF};
      values.pictureFormat = 4;
      values.pictureChanged = true;
      FillFromRecord(access, values);
      if (access->IsUsable() && writer.IsSafeToWrite()) {
        if (access->CanWriteInPlace()) {
          // An in-place write touches only parts of the file, so the output starts as a full copy
          // of the input.
          MemoryFile out(bytes);
          writer.WriteInPlace(&out, access);
        } else {
          // A copy starts empty and takes the remaining content from the input file, which must
          // therefore still be open.
          MemoryFile out;
          writer.WriteCopy(&out, &file, access);
        }
      }
      // Reached on every path after a successful Open, including when nothing was written.
      access->Release();
    }
  }
  return 0;
}

// Three valid layouts as starting points: the index before the media data with 32-bit chunk
// offsets, the index after it with 64-bit offsets and spare room, and a file with free space but
// no tags.
std::vector<std::vector<unsigned char>> FuzzSeeds() {
  using namespace mp4test;
  // One item of each value form, such as text, a number pair (track 5 of 12), a 16-bit tempo of 90
  // and a picture, so that mutations reach each parser early.
  Bytes items = Cat({TextItem(C("nam"), "Title"), TextItem(C("art"), "Artist"),
                     Atom("trkn", Data(0, Bytes{0, 0, 0, 5, 0, 12, 0, 0})),
                     Atom("tmpo", Atom("data", Cat({Bytes{0, 0, 0, 21}, Bytes(4, 0), Bytes{0, 90}}))),
                     Atom("gnre", Data(0, Bytes{0, 18})), TextItem(C("day"), "2009-05-01"),
                     Atom("covr", Data(13, Bytes{0xFF, 0xD8, 1})), Atom("free", Bytes(8, 0))});
  return {
      Cat({Ftyp(), Atom("moov", Cat({Track(Stco({100, 200, 300})), Udta(items)})), Mdat(64)}),
      Cat({Ftyp(), Mdat(40), Atom("moov", Cat({Track(Co64({1, 2})), Udta(items), Atom("free", Bytes(30, 0))}))}),
      Cat({Atom("moov", Track(Stco({1, 2}))), Atom("free", Bytes(100, 0)), Mdat(16)}),
  };
}
