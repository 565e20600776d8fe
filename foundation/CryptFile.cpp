/*
 * Reads a block-structured container file: Open checks the unscrambled header and prepares the
 * buffers, and GetBuffer delivers decoded data block by block through TakeBlock. Blocks come
 * either from the open file, deciphered as they are read, or from a memory copy that Open has
 * deciphered in full; decoding happens per request in both cases. One work buffer, one decoder and
 * one tracked file position serve all requests, so calls on the same object must not overlap.
 */
#include "foundation/CryptFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

CCryptFile::CCryptFile(const OvOSAL::OvString& path) : CFMFile(path), m_hFile(INVALID_HANDLE_VALUE) {
  std::memset(m_header, 0, sizeof m_header);
}

CCryptFile::~CCryptFile() { CCryptFile::Close(); }

void CCryptFile::Close() {
  // Each resource is given back by the counterpart of its allocator: the format with std::free,
  // the memory copy with delete[]. All members return to their empty values, so Close can be
  // repeated and Open can start afresh.
  if (m_pDecoder != nullptr) OvcsFreeDecoder(m_pDecoder);
  m_pDecoder = nullptr;
  if (m_pFormat != nullptr) std::free(m_pFormat);
  m_pFormat = nullptr;
  // Swapping with an empty vector gives the storage back; clear would keep the capacity.
  std::vector<BYTE>().swap(m_work);
  delete[] m_pMemory;
  m_pMemory = nullptr;
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  std::memset(m_header, 0, sizeof m_header);
  m_nDataOffset = 0;
  m_nDataSize = 0;
  m_nPosition = 0;
  m_nStoredBlockSize = 0;
  m_nDecodedBlockSize = 0;
  m_nLastBlockSize = 0;
}

// Returns 0 on success and 2 for every failure. The mode and the last parameter have no effect.
int CCryptFile::Open(int /*mode*/, BOOL loadIntoMemory, DWORD /*value*/) {
  Close();
  m_hFile = CreateFileW(m_strPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) return 2;
  // Failures after the file is open go through Close, so a failed Open leaves no handle, buffer or
  // block size behind and GetSize gives 0.
  auto fail = [this] {
    Close();
    return 2;
  };
  DWORD got = 0;
  if (!ReadFile(m_hFile, m_header, kOvcsHeaderSize, &got, nullptr) || got != static_cast<DWORD>(kOvcsHeaderSize))
    return fail();
  m_nPosition = kOvcsHeaderSize;
  OvcsHeaderUnscramble(m_header);
  const int check = OvcsHeaderCheck(m_header);
  // The result -9 is the one nonzero check that is accepted; such a header is upgraded below,
  // after the data offset has been taken from it as stored.
  if (check != 0 && check != -9) return fail();

  m_nDataOffset = static_cast<DWORD>(OvcsDataOffset(m_header));
  if (SetFilePointer(m_hFile, static_cast<LONG>(m_nDataOffset), nullptr, FILE_BEGIN) != m_nDataOffset) return fail();
  m_nPosition = m_nDataOffset;
  if (check == -9) OvcsHeaderUpgrade(m_header);

  m_pFormat = OvcsMakeFormat(m_header);
  if (m_pFormat == nullptr) return fail();
  m_nDataSize = GetFileSize(m_hFile, nullptr);  // containers stay below 4 GB
  m_nStoredBlockSize = OvcsStoredBlockSize(m_header);
  // Negative sizes become 0 instead of huge unsigned values; for the decoded size the check below
  // then rejects the header.
  m_nDecodedBlockSize = static_cast<DWORD>(std::max(0, OvcsDecodedBlockSize(m_header)));
  m_nLastBlockSize = static_cast<DWORD>(std::max(0, OvcsLastBlockSize(m_header)));
  // A header whose sizes cannot describe blocks is as invalid as a wrong magic.
  if (m_nStoredBlockSize == 0 || m_nStoredBlockSize == 0xFFFFFFFFu || m_nDecodedBlockSize == 0 ||
      m_nLastBlockSize > m_nDecodedBlockSize || m_nDataSize < m_nDataOffset)
    return fail();

  if (loadIntoMemory) {
    const ULONGLONG length = m_nDataSize - m_nDataOffset;
    m_pMemory = new (std::nothrow) BYTE[length ? length : 1];
    if (m_pMemory == nullptr) return fail();
    DWORD read = 0;
    if (length > 0 && (!ReadFile(m_hFile, m_pMemory, static_cast<DWORD>(length), &read, nullptr) || read != length))
      return fail();
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    // The copy begins with the first block, so offset 0 and the bare data length let GetSize and
    // TakeBlock count blocks as they do for a file.
    m_nDataOffset = 0;
    m_nDataSize = length;
    // Every stored block must decipher; a cut last block is damage too.
    if (length % m_nStoredBlockSize != 0) return fail();
    // Each block is deciphered separately and in place. TakeBlock therefore only copies from
    // memory and must not decipher again.
    for (ULONGLONG at = 0; at < length; at += m_nStoredBlockSize) {
      if (OvcsDecipherBlock(m_header, m_pMemory + at, m_nStoredBlockSize) != 0) return fail();
    }
  }

  try {
    // Decoding replaces the stored block in this same buffer, which has room for both forms: 1000
    // stored and 4000 decoded bytes make 5000.
    m_work.assign(static_cast<size_t>(m_nStoredBlockSize) + m_nDecodedBlockSize, 0);
  } catch (const std::bad_alloc&) {
    return fail();
  }
  // Kind 0 needs no decoder; a null m_pDecoder makes TakeBlock deliver the deciphered bytes as
  // they are.
  if (OvcsCompressionKind(m_header) != 0) {
    m_pDecoder = OvcsMakeDecoder(m_header);
    if (m_pDecoder == nullptr) return fail();
  }
  return 0;
}

ULONGLONG CCryptFile::GetSize() {
  if (m_nStoredBlockSize == 0 || m_nDataSize <= m_nDataOffset) return 0;
  // Only whole stored blocks count. With 3000 data bytes, 1000 per stored block, 4000 decoded and
  // 500 in the last block, the size is 2 * 4000 + 500 = 8500.
  const ULONGLONG blocks = (m_nDataSize - m_nDataOffset) / m_nStoredBlockSize;
  if (blocks == 0) return 0;
  return (blocks - 1) * m_nDecodedBlockSize + m_nLastBlockSize;
}

double CCryptFile::GetBitRate() { return OvcsBitRate(m_header); }

// Leaves the block ready at the start of m_work. In file mode it reads at the current file
// position and uses the block number only to tell the end from a fault, so GetBuffer must have
// positioned the file first.
bool CCryptFile::TakeBlock(ULONGLONG block, DWORD& error) {
  const ULONGLONG blocks = (m_nDataSize - m_nDataOffset) / m_nStoredBlockSize;
  if (m_pMemory != nullptr) {
    if (block >= blocks) {
      error = ERROR_HANDLE_EOF;
      return false;
    }
    std::memcpy(m_work.data(), m_pMemory + block * m_nStoredBlockSize, m_nStoredBlockSize);
  } else {
    DWORD got = 0;
    BOOL ok = ReadFile(m_hFile, m_work.data(), m_nStoredBlockSize, &got, nullptr);
    // Advanced after short reads as well, so it keeps matching the file pointer; a retry of the
    // same block then sees a difference and seeks back.
    m_nPosition += got;
    if (!ok || got != m_nStoredBlockSize) {
      error = got == 0 && block >= blocks ? ERROR_HANDLE_EOF : ERROR_READ_FAULT;
      return false;
    }
    if (OvcsDecipherBlock(m_header, m_work.data(), m_nStoredBlockSize) != 0) {
      error = ERROR_INVALID_DATA;
      return false;
    }
  }
  if (m_pDecoder != nullptr && OvcsDecodeBlock(m_header, m_work.data(), m_nDecodedBlockSize, m_pDecoder) != 0) {
    error = ERROR_INVALID_DATA;
    return false;
  }
  return true;
}

DWORD CCryptFile::GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) {
  if (destination == nullptr || count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (m_hFile == INVALID_HANDLE_VALUE && m_pMemory == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (offset >= GetSize()) {
    SetLastError(ERROR_HANDLE_EOF);
    return 0;
  }
  const DWORD D = m_nDecodedBlockSize;
  // Delivery starts at the start of the block that holds the offset.
  const ULONGLONG first = offset / D;
  // Rounded up without adding to count, which could overflow a DWORD: 10000 bytes with D = 4000
  // need 2 + 1 = 3 blocks.
  const ULONGLONG blocks = count / D + (count % D ? 1 : 0);
  ULONGLONG stored = m_nDataOffset + first * m_nStoredBlockSize;
  // Sequential requests find the file already in place and skip the seek.
  if (m_pMemory == nullptr && m_nPosition != stored) {
    LARGE_INTEGER to, now;
    to.QuadPart = static_cast<LONGLONG>(stored);
    now.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, to, &now, FILE_BEGIN) || static_cast<ULONGLONG>(now.QuadPart) != stored) {
      SetLastError(ERROR_SEEK);
      return 0;
    }
    m_nPosition = stored;
  }
  DWORD delivered = 0;
  for (ULONGLONG i = 0; i < blocks; ++i) {
    // Only the last block may be partial: of 10000 bytes with D = 4000, the third block supplies
    // 2000.
    const DWORD bytes = (i + 1 == blocks && count % D) ? count % D : D;
    DWORD error = 0;
    if (!TakeBlock(first + i, error)) {
      // Not passed off as silence: what was not delivered is zeroed and the
      // short count says so.
      std::memset(destination + delivered, 0, count - delivered);
      SetLastError(error);
      return delivered;
    }
    std::memcpy(destination + delivered, m_work.data(), bytes);
    delivered += bytes;
    stored += m_nStoredBlockSize;
  }
  return delivered;
}
