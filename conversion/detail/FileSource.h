#pragma once
// A byte source over a file opened for shared reading through the file
// layer (positioned reads).

#include <cstdint>

#include "conversion/detail/AdtsIndex.h"
#include "platform/win32/base/Types.h"

namespace conversion_detail {

class CFileSource : public CByteSource {
 public:
  CFileSource() = default;
  ~CFileSource() override;
  CFileSource(const CFileSource&) = delete;
  CFileSource& operator=(const CFileSource&) = delete;

  bool Open(LPCWSTR path);
  void Close();
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
  uint64_t Size() override { return m_nSize; }
  uint32_t ReadAt(uint64_t offset, void* destination, uint32_t count) override;

 private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  uint64_t m_nSize = 0;
};

}  // namespace conversion_detail
