/*
 * Loads a table of colours from a bitmap file and holds it behind a reference count. The
 * constructor settles the path and calls Load, which checks headers and size before it copies any
 * pixel and raises the loaded flag last. Release destroys the object itself, so a counted palette
 * has to be created with new.
 */
#include "visuals/effects/EffPal.h"

#include <cstring>

#include "config/ProgramPath.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace {

constexpr DWORD kFileHeaderBytes = 14;
constexpr DWORD kInfoHeaderBytes = 44;
constexpr DWORD kPixelBytes = 3 * CEffPal::kColours;

int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
int ReadInt16(const uint8_t* p) { return int(p[0]) | int(p[1]) << 8; }

// Reads exactly `bytes` bytes or fails.
bool ReadAll(HANDLE file, void* buffer, DWORD bytes) {
  // ReadFile also succeeds with fewer bytes at the end of a file, so the count is compared as
  // well.
  DWORD read = 0;
  return ReadFile(file, buffer, bytes, &read, nullptr) != FALSE && read == bytes;
}

}  // namespace

CEffPal::CEffPal(const std::wstring& path, int where) {
  if (where == 0) {
    const OvOSAL::OvString full = GetFilePathInProgramFolder(path.c_str());
    Load(std::wstring(static_cast<const wchar_t*>(full)));
  } else {
    Load(path);
  }
}

CEffPal::~CEffPal() = default;

int CEffPal::AddRef() { return m_refs.fetch_add(1) + 1; }

int CEffPal::Release() {
  // The new count is kept in a local because m_refs is gone once the object has been deleted.
  const int left = m_refs.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

void CEffPal::Load(const std::wstring& file) {
  m_loaded = 0;
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  uint8_t fileHeader[kFileHeaderBytes];
  uint8_t info[kInfoHeaderBytes];
  if (ReadAll(handle, fileHeader, sizeof fileHeader) && ReadAll(handle, info, sizeof info)) {
    const int32_t width = ReadInt32(info + 4);
    const int32_t height = ReadInt32(info + 8);
    const int bitCount = ReadInt16(info + 14);
    const int32_t compression = ReadInt32(info + 16);
    const int32_t offset = ReadInt32(fileHeader + 10);
    uint8_t pixels[kPixelBytes];
    // A row of 768 pixels takes 2304 bytes, a multiple of four, so there is no padding to handle.
    if (width == kColours && height == 1 && bitCount == 24 && compression == 0 && offset >= 0 &&
        SetFilePointer(handle, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
        ReadAll(handle, pixels, sizeof pixels)) {
      // Entry 0 is taken from byte 2301, the start of the last pixel.
      for (int k = 0; k < kColours; ++k) std::memcpy(m_colours + 3 * k, pixels + 3 * (kColours - 1 - k), 3);
      m_loaded = 1;
    }
  }
  CloseHandle(handle);
}
