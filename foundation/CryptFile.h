#pragma once
// CCryptFile: the reader of the program's own enciphered audio container
// (".ovs", see OvcsContainer.h). It checks and converts the 420-byte header
// and delivers decoded audio in whole decoded blocks at any offset, from the
// file (sequential reads need no seek) or from a deciphered copy in memory.
//
// Damaged or missing blocks are not passed off as silence: GetBuffer stops
// at the first block that cannot be read in full or fails its check, and
// returns the bytes delivered before it (the rest of the destination is
// zeroed); GetLastError then tells why: ERROR_INVALID_DATA for a block that
// fails its check or decode, ERROR_READ_FAULT for one that cannot be read in
// full, ERROR_HANDLE_EOF for a range that runs past the last block.

#include <vector>

#include "foundation/FMFile.h"

class CCryptFile : public CFMFile {
 public:
  explicit CCryptFile(const OvOSAL::OvString& path);
  ~CCryptFile() override;

  int GetKind() override { return 1; }
  // 0 opened, 2 anything failed (the reader is closed again). The mode and
  // the value are not used: the container is always opened for reading.
  int Open(int mode, BOOL loadIntoMemory, DWORD value) override;
  void Close() override;
  ULONGLONG GetSize() override;
  DWORD GetBlockAlign() override { return m_nDecodedBlockSize; }
  double GetBitRate() override;
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override;

  const BYTE* GetHeader() const { return m_header; }

 private:
  bool TakeBlock(ULONGLONG block, DWORD& error);

  HANDLE m_hFile;
  BYTE* m_pMemory = nullptr;  // all stored blocks, deciphered
  BYTE m_header[kOvcsHeaderSize];
  DWORD m_nDataOffset = 0;
  ULONGLONG m_nDataSize = 0;
  ULONGLONG m_nPosition = 0;
  DWORD m_nStoredBlockSize = 0;
  DWORD m_nDecodedBlockSize = 0;
  DWORD m_nLastBlockSize = 0;
  std::vector<BYTE> m_work;  // one stored block and one decoded block
  OvcsDecoder* m_pDecoder = nullptr;
};
