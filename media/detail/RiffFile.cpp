/*
 * Walks and builds RIFF chunks on a CTagFile, with the caller holding each chunk's RiffChunkInfo
 * between calls. For reading, Descend fills it from a header and Ascend uses its offset and size
 * to move on. For writing, CreateChunk puts down a provisional size and Ascend replaces it with
 * the real one. Nested chunks must be ascended innermost first, since the size is measured from
 * the current file position.
 */
#include "media/detail/RiffFile.h"

namespace media_detail {

namespace {
DWORD ReadLe32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
void PutLe32(BYTE* p, DWORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
  p[3] = BYTE(v >> 24);
}
}  // namespace

bool CRiffFile::OpenRead(const std::wstring& path) { return m_file.Open(path, CTagFile::eRead); }

bool CRiffFile::OpenCreate(const std::wstring& path) {
  // MMIO_DENYWRITE: others may read while the file is written.
  return m_file.Open(path, CTagFile::eCreate);
}

LONG CRiffFile::Read(void* buffer, LONG count) {
  if (!m_file.IsOpen() || count < 0) return -1;
  if (count == 0) return 0;
  return LONG(m_file.Read(buffer, DWORD(count)));
}

// A partial write counts as failure, whereas Read returns the short count.
LONG CRiffFile::Write(const void* buffer, LONG count) {
  if (!m_file.IsOpen() || count < 0) return -1;
  if (count == 0) return 0;
  DWORD done = m_file.Write(buffer, DWORD(count));
  return done == DWORD(count) ? LONG(done) : -1;
}

LONG CRiffFile::Seek(LONG offset, int origin) {
  if (!m_file.IsOpen()) return -1;
  LONGLONG base = 0;
  if (origin == 1) base = m_file.Tell();
  if (origin == 2) base = m_file.Size();
  LONGLONG target = base + offset;
  // A negative base means the position or size could not be had. The upper limit keeps the result
  // within LONG.
  if (base < 0 || target < 0 || target > 0x7FFFFFFF || !m_file.Seek(target)) return -1;
  return LONG(target);
}

UINT CRiffFile::Descend(RiffChunkInfo& chunk, const RiffChunkInfo* parent, DWORD flags) {
  if (!m_file.IsOpen()) return kCannotRead;
  // The search ends at the end of the parent's data, else at the end of the
  // file.
  LONGLONG limit = parent != nullptr ? LONGLONG(parent->dwDataOffset) + parent->cksize : Size();
  FOURCC wantId = chunk.ckid;
  FOURCC wantType = chunk.fccType;
  for (;;) {
    LONGLONG at = m_file.Tell();
    if (at < 0 || at + 8 > limit) return kChunkNotFound;
    BYTE header[12];
    if (m_file.Read(header, 8) != 8) return kChunkNotFound;
    RiffChunkInfo found;
    found.ckid = ReadLe32(header);
    found.cksize = ReadLe32(header + 4);
    found.dwDataOffset = DWORD(at + 8);
    bool isForm = found.ckid == kFourCCRiff || found.ckid == kFourCCList;
    if (isForm) {
      // A matching form leaves the position behind its type, at its first subchunk; other chunks
      // leave it at their data.
      if (m_file.Read(header + 8, 4) != 4) return kChunkNotFound;
      found.fccType = ReadLe32(header + 8);
    }
    bool match = true;
    if (flags & kFindChunk) match = found.ckid == wantId;
    if (flags & kFindRiff) match = found.ckid == kFourCCRiff && found.fccType == wantType;
    if (flags & kFindList) match = found.ckid == kFourCCList && found.fccType == wantType;
    if (match) {
      // The caller's chunk changes only on a match.
      chunk = found;
      return kOk;
    }
    // Skip the chunk's data and its pad byte.
    LONGLONG next = LONGLONG(found.dwDataOffset) + found.cksize + (found.cksize & 1);
    if (next > limit || !m_file.Seek(next)) return kChunkNotFound;
  }
}

UINT CRiffFile::Ascend(RiffChunkInfo& chunk) {
  if (!m_file.IsOpen()) return kCannotSeek;
  if (chunk.dwFlags & kDirty) {
    // The position must stand at the end of the chunk's data here, because it alone determines the
    // size.
    LONGLONG end = m_file.Tell();
    if (end < LONGLONG(chunk.dwDataOffset)) return kCannotSeek;
    const ULONGLONG length = ULONGLONG(end - LONGLONG(chunk.dwDataOffset));
    if (length > 0xFFFFFFFFull) return kCannotWrite;
    chunk.cksize = DWORD(length);
    if (chunk.cksize & 1) {
      BYTE pad = 0;
      // The pad byte is written but not counted in the size.
      if (m_file.Write(&pad, 1) != 1) return kCannotWrite;
    }
    LONGLONG after = m_file.Tell();
    BYTE size[4];
    PutLe32(size, chunk.cksize);
    // The size field is the four bytes just before the data.
    if (!m_file.Seek(LONGLONG(chunk.dwDataOffset) - 4) || m_file.Write(size, 4) != 4) return kCannotWrite;
    if (!m_file.Seek(after)) return kCannotSeek;
    // A further Ascend now only moves behind the chunk and does not measure it again.
    chunk.dwFlags &= ~kDirty;
    return kOk;
  }
  LONGLONG next = LONGLONG(chunk.dwDataOffset) + chunk.cksize + (chunk.cksize & 1);
  return m_file.Seek(next) ? kOk : kCannotSeek;
}

UINT CRiffFile::CreateChunk(RiffChunkInfo& chunk, DWORD flags) {
  if (!m_file.IsOpen()) return kCannotWrite;
  LONGLONG at = m_file.Tell();
  if (at < 0) return kCannotSeek;
  if (flags & kCreateRiff) chunk.ckid = kFourCCRiff;
  if (flags & kCreateList) chunk.ckid = kFourCCList;
  BYTE header[12];
  PutLe32(header, chunk.ckid);
  PutLe32(header + 4, chunk.cksize);
  DWORD length = 8;
  if (flags & (kCreateRiff | kCreateList)) {
    PutLe32(header + 8, chunk.fccType);
    length = 12;
  }
  if (m_file.Write(header, length) != length) return kCannotWrite;
  // Also right for forms, whose type counts as the first four bytes of data.
  chunk.dwDataOffset = DWORD(at + 8);
  chunk.dwFlags |= kDirty;
  return kOk;
}

}  // namespace media_detail
