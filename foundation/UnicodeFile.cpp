#include "foundation/UnicodeFile.h"

#include <algorithm>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/nls/CodePage.h"

namespace {

constexpr size_t kReadBufferSize = 4096;

OvOSAL::OvString FromAnsi(const std::string& bytes) {
  if (bytes.empty()) return OvOSAL::OvString();
  int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (needed <= 0) return OvOSAL::OvString();
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), needed);
  return OvOSAL::OvString(wide.c_str(), needed);
}

// Removes every line feed and carriage return from the end of the line.
void StripLineEnd(OvOSAL::OvString& line) { line.TrimRight(L"\r\n"); }

}  // namespace

CUnicodeFile::CUnicodeFile() : m_hFile(INVALID_HANDLE_VALUE), m_bUnicode(false), m_bLittleEndian(false) {}

CUnicodeFile::~CUnicodeFile() { Close(); }

BOOL CUnicodeFile::Open(const wchar_t* name, UINT flags, DWORD* osError) {
  if (osError) *osError = 0;
  Close();
  if (name == nullptr || *name == 0) {
    if (osError) *osError = ERROR_INVALID_NAME;
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  DWORD access = 0;
  switch (flags & 3u) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
      if (osError) *osError = ERROR_INVALID_PARAMETER;
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  DWORD share = 0;
  switch (flags & 0x70u) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;  // compatibility and exclusive modes share nothing
  }
  DWORD disposition = OPEN_EXISTING;
  if (flags & modeCreate) disposition = (flags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (osError) *osError = GetLastError();
    return FALSE;
  }
  m_hFile = h;
  m_nFlags = flags;

  // The byte-order mark decides how lines are read.
  m_bUnicode = false;
  m_bLittleEndian = false;
  BYTE mark[2] = {0, 0};
  Seek(0, begin);
  if (Read(mark, 2) == 2) {
    if (mark[0] == 0xFF && mark[1] == 0xFE) {
      m_bUnicode = true;
      m_bLittleEndian = true;
    } else if (mark[0] == 0xFE && mark[1] == 0xFF) {
      m_bUnicode = true;
    }
  }
  Seek(m_bUnicode ? 2 : 0, begin);
  return TRUE;
}

void CUnicodeFile::Close() {
  m_bUnicode = false;
  m_bLittleEndian = false;
  DropBuffer();
  if (m_hFile != INVALID_HANDLE_VALUE) {
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
  }
  m_nFlags = 0;
}

void CUnicodeFile::DropBuffer() {
  if (m_hFile != INVALID_HANDLE_VALUE && m_bufferPos < m_buffer.size()) {
    // Put the handle back where the reader stands.
    LONGLONG back = -static_cast<LONGLONG>(m_buffer.size() - m_bufferPos);
    LARGE_INTEGER move;
    move.QuadPart = back;
    SetFilePointerEx(m_hFile, move, nullptr, FILE_CURRENT);
  }
  m_buffer.clear();
  m_bufferPos = 0;
}

bool CUnicodeFile::FillBuffer() {
  if (m_hFile == INVALID_HANDLE_VALUE) return false;
  m_buffer.resize(kReadBufferSize);
  LARGE_INTEGER zero, here;
  zero.QuadPart = 0;
  here.QuadPart = 0;
  SetFilePointerEx(m_hFile, zero, &here, FILE_CURRENT);
  DWORD got = 0;
  if (!ReadFile(m_hFile, m_buffer.data(), static_cast<DWORD>(m_buffer.size()), &got, nullptr)) got = 0;
  m_buffer.resize(got);
  m_bufferPos = 0;
  m_bufferStart = static_cast<ULONGLONG>(here.QuadPart);
  return got > 0;
}

int CUnicodeFile::NextByte() {
  if (m_bufferPos >= m_buffer.size() && !FillBuffer()) return -1;
  return m_buffer[m_bufferPos++];
}

UINT CUnicodeFile::Read(void* buffer, UINT count) {
  if (buffer == nullptr || m_hFile == INVALID_HANDLE_VALUE) return 0;
  BYTE* out = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (m_bufferPos >= m_buffer.size() && !FillBuffer()) break;
    size_t take = std::min<size_t>(count - done, m_buffer.size() - m_bufferPos);
    std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_bufferPos),
              m_buffer.begin() + static_cast<std::ptrdiff_t>(m_bufferPos + take), out + done);
    m_bufferPos += take;
    done += static_cast<UINT>(take);
  }
  return done;
}

BOOL CUnicodeFile::Write(const void* buffer, UINT count) {
  if (m_hFile == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DropBuffer();
  const BYTE* in = static_cast<const BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    DWORD wrote = 0;
    if (!WriteFile(m_hFile, in + done, count - done, &wrote, nullptr) || wrote == 0) return FALSE;
    done += wrote;
  }
  return TRUE;
}

BOOL CUnicodeFile::WriteString(const wchar_t* text) {
  if (text == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::wstring wide;
  for (const wchar_t* p = text; *p; ++p) {
    if (*p == L'\n' && !(m_nFlags & typeBinary)) wide += L'\r';
    wide += *p;
  }
  if (wide.empty()) return TRUE;
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return FALSE;
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), bytes, nullptr, nullptr);
  return Write(narrow.data(), static_cast<UINT>(narrow.size()));
}

ULONGLONG CUnicodeFile::Seek(LONGLONG offset, UINT from) {
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  DropBuffer();
  LARGE_INTEGER move, now;
  move.QuadPart = offset;
  now.QuadPart = 0;
  if (!SetFilePointerEx(m_hFile, move, &now, from)) return GetPosition();
  return static_cast<ULONGLONG>(now.QuadPart);
}

ULONGLONG CUnicodeFile::GetPosition() const {
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  if (m_bufferPos < m_buffer.size() || !m_buffer.empty()) return m_bufferStart + m_bufferPos;
  LARGE_INTEGER zero, here;
  zero.QuadPart = 0;
  here.QuadPart = 0;
  SetFilePointerEx(m_hFile, zero, &here, FILE_CURRENT);
  return static_cast<ULONGLONG>(here.QuadPart);
}

ULONGLONG CUnicodeFile::GetLength() const {
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size;
  size.QuadPart = 0;
  GetFileSizeEx(m_hFile, &size);
  return static_cast<ULONGLONG>(size.QuadPart);
}

BOOL CUnicodeFile::ReadString(OvOSAL::OvString& line) {
  line.Empty();
  if (m_hFile == INVALID_HANDLE_VALUE) return FALSE;
  if (m_bUnicode) {
    std::u16string units;
    bool any = false;
    for (;;) {
      int lo = NextByte();
      if (lo < 0) break;
      int hi = NextByte();
      if (hi < 0) break;  // a lone last byte is not a character
      any = true;
      char16_t unit = static_cast<char16_t>(lo | (hi << 8));
      if (unit == 0xFEFF || unit == 0xFFFE) continue;  // a mark anywhere is ignored
      if (!m_bLittleEndian) unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
      units += unit;
      if (unit == u'\n') break;
    }
    std::wstring wide = sonvera::win32::Utf16ToWide(units);
    line = OvOSAL::OvString(wide.c_str(), static_cast<int>(wide.size()));
    StripLineEnd(line);
    return any ? TRUE : FALSE;
  }
  std::string bytes;
  bool any = false;
  for (;;) {
    int c = NextByte();
    if (c < 0) break;
    any = true;
    if (c == '\n') break;
    bytes += static_cast<char>(c);
  }
  line = FromAnsi(bytes);
  StripLineEnd(line);
  return any ? TRUE : FALSE;
}
