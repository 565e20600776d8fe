/*
 * Puts a read buffer and a write buffer between callers and the CFile handle, and converts between
 * stored bytes and characters by the mode set in Open. Reads climb from Ensure through PeekByte
 * and GetTextByte or GetUnit to GetChar, which both ReadString overloads call; writes go from
 * WriteString or Write through PutBytes to FlushWrites. The two buffers never hold data together:
 * Ensure flushes pending writes before it reads, and PutBytes drops unread bytes before it adds
 * any. The handle therefore stands ahead of or behind the logical position, and Seek, GetPosition,
 * GetLength and SetLength allow for the difference.
 */
#include "platform/mfc/StdioFile.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/nls/CodePage.h"

namespace {
constexpr size_t kBufferSize = 4096;
}  // namespace

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCWSTR fileName, UINT openFlags) {
  CFileException error;
  if (!Open(fileName, openFlags, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// Closes here because the write buffer is a member of this class and is gone by the time the base
// destructor runs. An exception must not leave a destructor, so a failed flush is dropped without
// a report.
CStdioFile::~CStdioFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) {
    try {
      Close();
    } catch (CException* e) {
      e->Delete();
    }
  }
}

BOOL CStdioFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
  m_readBuffer.clear();
  m_readPos = 0;
  m_writeBuffer.clear();
  m_bEof = false;
  if (openFlags & typeBinary)
    m_mode = TextMode::Binary;
  else if (openFlags & typeUnicode)
    m_mode = TextMode::Utf16;
  else
    m_mode = TextMode::Ansi;
  // The type bits have done their work in m_mode and are masked out before the base class sees the
  // flags.
  if (!CFile::Open(fileName, openFlags & ~static_cast<UINT>(typeText | typeUnicode | typeBinary), error)) return FALSE;
  m_bCanWrite = (openFlags & (modeWrite | modeReadWrite)) != 0;

  if (m_mode == TextMode::Ansi) {
    CPINFO info = {};
    // If the code page cannot be queried, it is treated as single-byte and GetChar relies on the
    // table alone.
    m_bSingleByte = !GetCPInfo(CP_ACP, &info) || info.MaxCharSize == 1;
    for (int b = 0; b < 256; ++b) {
      char byte = static_cast<char>(b);
      wchar_t wide = L'?';
      // A byte that does not convert on its own keeps its value as the character code.
      if (MultiByteToWideChar(CP_ACP, 0, &byte, 1, &wide, 1) != 1) wide = static_cast<wchar_t>(b);
      m_ansiTable[b] = wide;
    }
  }
  // The runtime's UTF-16 text mode skips a byte-order mark at the start.
  if (m_mode == TextMode::Utf16 && (openFlags & 3) != modeWrite) {
    if (PeekByte() == 0xFF && m_readBuffer.size() - m_readPos >= 2 && m_readBuffer[m_readPos + 1] == 0xFE)
      m_readPos += 2;
  }
  return TRUE;
}

// ---- buffers ----------------------------------------------------------------------------

// Makes `count` unread bytes available in the read buffer (fewer at the
// end of the file). The file handle stays ahead of the logical position by
// the unread bytes.
bool CStdioFile::Ensure(size_t count) {
  while (m_readBuffer.size() - m_readPos < count) {
    // Pending bytes belong before the handle's next read position, so they must go out first.
    FlushWrites();
    // Moving the unread bytes to the front joins a character split between two blocks: with 1 byte
    // left and 100 read, the buffer holds 101 bytes in file order.
    m_readBuffer.erase(m_readBuffer.begin(), m_readBuffer.begin() + static_cast<std::ptrdiff_t>(m_readPos));
    m_readPos = 0;
    size_t old = m_readBuffer.size();
    m_readBuffer.resize(old + kBufferSize);
    UINT got = CFile::Read(m_readBuffer.data() + old, static_cast<UINT>(kBufferSize));
    m_readBuffer.resize(old + got);
    if (got == 0) return false;
  }
  return true;
}

int CStdioFile::PeekByte() { return Ensure(1) ? m_readBuffer[m_readPos] : -1; }

int CStdioFile::GetByte() {
  int b = PeekByte();
  if (b >= 0) ++m_readPos;
  return b;
}

// CR is folded just when LF follows, so CR CR LF gives CR and then LF. A CR that ends the file is
// returned as it is, because PeekByte then gives -1.
int CStdioFile::GetTextByte() {
  if (m_bEof) return -1;
  int b = PeekByte();
  if (b < 0) return -1;
  if (b == 0x1A) {  // Ctrl+Z ends text; it stays unread
    m_bEof = true;
    return -1;
  }
  ++m_readPos;
  if (b == '\r' && PeekByte() == '\n') {
    ++m_readPos;
    return '\n';
  }
  return b;
}

// Combines two bytes with the low one first: 0x41 0x00 gives 0x0041. There is no bounds check, so
// the caller must first have had Ensure succeed for offset + 2 bytes.
int CStdioFile::Unit(size_t offset) const {
  return m_readBuffer[m_readPos + offset] | (m_readBuffer[m_readPos + offset + 1] << 8);
}

int CStdioFile::GetUnit(bool translate) {
  if (!Ensure(2)) return -1;  // an odd last byte is no character
  int unit = Unit(0);
  m_readPos += 2;
  if (translate && unit == '\r' && Ensure(2) && Unit(0) == '\n') {
    m_readPos += 2;
    return '\n';
  }
  return unit;
}

bool CStdioFile::GetChar(wchar_t& ch) {
  if (m_mode == TextMode::Ansi) {
    int b = GetTextByte();
    if (b < 0) return false;
    if (!m_bSingleByte && IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(b))) {
      int trail = GetTextByte();
      char pair[2] = {static_cast<char>(b), static_cast<char>(trail < 0 ? 0 : trail)};
      wchar_t wide = L'?';
      // A lead byte at the end of the data, or a pair that does not convert, still yields one
      // character, '?'.
      if (trail < 0 || MultiByteToWideChar(CP_ACP, 0, pair, 2, &wide, 1) != 1) wide = L'?';
      ch = wide;
      return true;
    }
    ch = m_ansiTable[b];
    return true;
  }
  int unit = GetUnit(m_mode == TextMode::Utf16);
  if (unit < 0) return false;
  // A high surrogate is joined with the next unit only if that is a low surrogate; otherwise it is
  // returned alone and the next unit stays unread.
  if (unit >= 0xD800 && unit <= 0xDBFF && Ensure(2)) {
    int lo = Unit(0);
    if (lo >= 0xDC00 && lo <= 0xDFFF) {
      m_readPos += 2;
      // For 0xD83D 0xDE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
      ch = static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (lo - 0xDC00));
      return true;
    }
  }
  ch = static_cast<wchar_t>(unit);
  return true;
}

// Moves the handle back to the logical position: at 4096 with 4086 bytes unread, it returns to 10.
void CStdioFile::DropReadBuffer() {
  size_t unread = m_readBuffer.size() - m_readPos;
  m_readBuffer.clear();
  m_readPos = 0;
  if (unread) CFile::Seek(-static_cast<LONGLONG>(unread), current);
}

void CStdioFile::FlushWrites() {
  if (m_writeBuffer.empty()) return;
  std::vector<BYTE> pending;
  // The buffer is emptied before the write, so if CFile::Write throws, a later flush or Close does
  // not send the same bytes again.
  pending.swap(m_writeBuffer);
  CFile::Write(pending.data(), static_cast<UINT>(pending.size()));
}

void CStdioFile::PutBytes(const void* data, size_t count) {
  // Writes are buffered, so a read-only file is refused now rather than
  // when the buffer is written, as the runtime's stream refuses them.
  if (!m_bCanWrite)
    AfxThrowFileException(CFileException::accessDenied, static_cast<LONG>(ERROR_ACCESS_DENIED), m_strFileName);
  if (!m_readBuffer.empty()) DropReadBuffer();
  const BYTE* p = static_cast<const BYTE*>(data);
  m_writeBuffer.insert(m_writeBuffer.end(), p, p + count);
  if (m_writeBuffer.size() >= kBufferSize) FlushWrites();
}

// ---- text ----------------------------------------------------------------------------------

void CStdioFile::WriteString(LPCWSTR text) {
  if (!text) AfxThrowInvalidArgException();
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, static_cast<LONG>(ERROR_INVALID_HANDLE));
  std::wstring line;
  if (m_mode == TextMode::Binary) {
    line = text;
  } else {
    for (const wchar_t* p = text; *p; ++p) {
      // Each line feed gets a CR even if one is already there: CR LF in the text is stored as CR
      // CR LF.
      if (*p == L'\n') line += L'\r';
      line += *p;
    }
  }
  if (line.empty()) return;
  if (m_mode == TextMode::Ansi) {
    int bytes = WideCharToMultiByte(CP_ACP, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) AfxThrowFileException(CFileException::genericException, static_cast<LONG>(GetLastError()), m_strFileName);
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, line.data(), static_cast<int>(line.size()), narrow.data(), bytes, nullptr, nullptr);
    PutBytes(narrow.data(), narrow.size());
  } else {
    std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(line);
    PutBytes(bytes.data(), bytes.size());
  }
}

LPWSTR CStdioFile::ReadString(LPWSTR buffer, UINT maxChars) {
  if (!buffer || maxChars == 0) AfxThrowInvalidArgException();
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, static_cast<LONG>(ERROR_INVALID_HANDLE));
  UINT n = 0;
  bool any = false;
  // One slot is kept for the terminator. With maxChars 1 nothing is read, and the result is an
  // empty string rather than null.
  while (n + 1 < maxChars) {
    wchar_t ch;
    if (!GetChar(ch)) break;
    any = true;
    buffer[n++] = ch;
    if (ch == L'\n') break;
  }
  buffer[n] = 0;
  return any || maxChars == 1 ? buffer : nullptr;
}

BOOL CStdioFile::ReadString(CString& text) {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, static_cast<LONG>(ERROR_INVALID_HANDLE));
  std::wstring line;
  bool any = false;
  wchar_t ch;
  while (GetChar(ch)) {
    any = true;
    if (ch == L'\n') break;
    line += ch;
  }
  text.SetString(line.data(), static_cast<int>(line.size()));
  return any ? TRUE : FALSE;
}

// ---- bytes and positions -------------------------------------------------------------------

UINT CStdioFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (!buffer) AfxThrowInvalidArgException();
  BYTE* out = static_cast<BYTE*>(buffer);
  UINT n = 0;
  // The count applies to translated bytes: in ANSI mode a CR LF pair fills one slot but uses up
  // two bytes of the file.
  while (n < count) {
    int b = m_mode == TextMode::Ansi ? GetTextByte() : GetByte();
    if (b < 0) break;
    out[n++] = static_cast<BYTE>(b);
  }
  return n;
}

void CStdioFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!buffer) AfxThrowInvalidArgException();
  // Raw bytes pass unchanged in both UTF-16 layouts; for typeUnicode the CR is added in
  // WriteString, on whole characters.
  if (m_mode != TextMode::Ansi) {
    PutBytes(buffer, count);
    return;
  }
  const BYTE* p = static_cast<const BYTE*>(buffer);
  std::vector<BYTE> translated;
  translated.reserve(count + count / 16);
  for (UINT i = 0; i < count; ++i) {
    if (p[i] == '\n') translated.push_back('\r');
    translated.push_back(p[i]);
  }
  PutBytes(translated.data(), translated.size());
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
  FlushWrites();
  // Callers count from the logical position. With the handle at 4096 and 4086 bytes unread, moving
  // 5 forward becomes -4081, which lands on 15.
  if (from == current) offset -= static_cast<LONGLONG>(m_readBuffer.size() - m_readPos);
  m_readBuffer.clear();
  m_readPos = 0;
  m_bEof = false;
  return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const {
  // At most one correction is non-zero: unread bytes put the handle ahead, pending bytes leave it
  // behind.
  return CFile::GetPosition() - (m_readBuffer.size() - m_readPos) + m_writeBuffer.size();
}

ULONGLONG CStdioFile::GetLength() const {
  ULONGLONG length = CFile::GetLength();
  if (!m_writeBuffer.empty()) {
    // Pending bytes lengthen the file only where they reach past its present end; overwriting in
    // the middle changes nothing.
    ULONGLONG end = CFile::GetPosition() + m_writeBuffer.size();
    if (end > length) length = end;
  }
  return length;
}

void CStdioFile::SetLength(ULONGLONG newLength) {
  FlushWrites();
  DropReadBuffer();
  m_bEof = false;
  CFile::SetLength(newLength);
}

void CStdioFile::Flush() { FlushWrites(); }

void CStdioFile::Close() {
  try {
    // If the last flush fails, the handle is still released through Abort before the exception
    // goes on to the caller.
    FlushWrites();
  } catch (CException*) {
    m_readBuffer.clear();
    m_readPos = 0;
    CFile::Abort();
    throw;
  }
  m_readBuffer.clear();
  m_readPos = 0;
  m_bEof = false;
  CFile::Close();
}

// Discards pending bytes instead of writing them, unlike Close.
void CStdioFile::Abort() {
  m_writeBuffer.clear();
  m_readBuffer.clear();
  m_readPos = 0;
  CFile::Abort();
}

CFile* CStdioFile::Duplicate() const { AfxThrowNotSupportedException(); }
void CStdioFile::LockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }
void CStdioFile::UnlockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }
