#pragma once
// The part of the Windows multimedia file I/O (mmio) that the WAV reader,
// the WAV encoder and the own-chunk reader use, over a plain file handle:
// descending into and ascending out of RIFF chunks, creating chunks whose
// sizes are written when they are ascended out of, reading and writing.
// Chunk information and flags keep mmio's meaning: dwDataOffset is the file
// offset of the chunk's data (for a RIFF or LIST form the form type is the
// first four bytes of that data), and ascending out of a chunk moves behind
// its data and the pad byte that keeps chunks on even offsets.
// No lock: one file object belongs to the thread that reads or writes it.

#include <string>

#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Types.h"

namespace media_detail {

typedef DWORD FOURCC;
constexpr FOURCC MakeFourCC(char a, char b, char c, char d) {
  return DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24;
}
constexpr FOURCC kFourCCRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr FOURCC kFourCCList = MakeFourCC('L', 'I', 'S', 'T');

struct RiffChunkInfo {
  FOURCC ckid = 0;
  DWORD cksize = 0;
  FOURCC fccType = 0;
  DWORD dwDataOffset = 0;
  DWORD dwFlags = 0;
};

class CRiffFile {
 public:
  // Descend flags (mmio's MMIO_FINDCHUNK, MMIO_FINDRIFF, MMIO_FINDLIST).
  static constexpr DWORD kFindChunk = 0x0010;
  static constexpr DWORD kFindRiff = 0x0020;
  static constexpr DWORD kFindList = 0x0040;
  // Create flags (MMIO_CREATERIFF, MMIO_CREATELIST) and the dirty mark.
  static constexpr DWORD kCreateRiff = 0x0020;
  static constexpr DWORD kCreateList = 0x0040;
  static constexpr DWORD kDirty = 0x10000000;

  // Mmio's error codes where the callers look at them.
  static constexpr UINT kOk = 0;
  static constexpr UINT kChunkNotFound = 265;  // MMIOERR_CHUNKNOTFOUND
  static constexpr UINT kCannotRead = 259;     // MMIOERR_CANNOTREAD
  static constexpr UINT kCannotWrite = 260;    // MMIOERR_CANNOTWRITE
  static constexpr UINT kCannotSeek = 261;     // MMIOERR_CANNOTSEEK

  // Read: the file must exist. Create: created or truncated, read and
  // write access, others may not write (MMIO_CREATE | MMIO_READWRITE |
  // MMIO_DENYWRITE).
  bool OpenRead(const std::wstring& path);
  bool OpenCreate(const std::wstring& path);
  void Close() { m_file.Close(); }
  bool IsOpen() const { return m_file.IsOpen(); }

  // Bytes read or written, -1 on failure (mmioRead/mmioWrite).
  LONG Read(void* buffer, LONG count);
  LONG Write(const void* buffer, LONG count);
  // mmioSeek with SEEK_SET (0), SEEK_CUR (1) or SEEK_END (2): the new
  // position or -1.
  LONG Seek(LONG offset, int origin);
  // The position from the start with 64 bits (Seek, like mmioSeek, ends
  // at 2 GiB); false without a file.
  bool SetPosition(LONGLONG position) { return m_file.IsOpen() && position >= 0 && m_file.Seek(position); }

  // mmioDescend: without a find flag reads the chunk header at the current
  // position; kFindChunk looks for ckid, kFindRiff/kFindList for a form of
  // that type, searching up to the end of `parent` (or the file).
  UINT Descend(RiffChunkInfo& chunk, const RiffChunkInfo* parent, DWORD flags);
  // mmioAscend: with the dirty mark the chunk's size is written from the
  // current position (and a pad byte for an odd size); then the position
  // moves behind the chunk. A size past 32 bits is refused (kCannotWrite)
  // instead of written cut.
  UINT Ascend(RiffChunkInfo& chunk);
  // mmioCreateChunk at the current position: id, size (and the form type
  // for kCreateRiff/kCreateList); the chunk is marked dirty.
  UINT CreateChunk(RiffChunkInfo& chunk, DWORD flags);
  // The file's length in bytes, -1 without a file.
  LONGLONG Size() { return m_file.Size(); }

 private:
  CTagFile m_file;
};

}  // namespace media_detail
