#pragma once
// CUnicodeFile: a buffered text file that reads lines of 8-bit text files
// and of UTF-16 files in either byte order (recognised by their byte-order
// mark). Lines come back without their line end.
//
// It stands where MFC's CStdioFile would be its base; the file itself is a
// Win32 file handle (CreateFileW / ReadFile / WriteFile) with a small read
// buffer of its own, so Read, Write, Seek and the position all agree.
// 8-bit lines are converted from the ANSI code page, as the C runtime's text
// streams do in a Unicode build.
//
// A last line that has no line end is returned with success (TRUE); only a
// call that finds nothing more to read answers FALSE.

#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CUnicodeFile {
 public:
  // CFile's open flags (same values as MFC's).
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CUnicodeFile();
  virtual ~CUnicodeFile();
  CUnicodeFile(const CUnicodeFile&) = delete;
  CUnicodeFile& operator=(const CUnicodeFile&) = delete;

  // Opens the file with CFile's flags, then looks at the byte-order mark.
  // The error record of MFC (CFileException) waits for the MFC file layer;
  // until then `osError`, when given, receives the system error of a failed
  // open (0 on success).
  virtual BOOL Open(const wchar_t* name, UINT flags, DWORD* osError = nullptr);
  virtual void Close();
  // Next line without its line end. FALSE only when nothing was left to read.
  virtual BOOL ReadString(OvOSAL::OvString& line);
  virtual bool IsUnicode() const { return m_bUnicode; }

  bool IsLittleEndian() const { return m_bLittleEndian; }
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

  // The base class's byte operations.
  UINT Read(void* buffer, UINT count);
  BOOL Write(const void* buffer, UINT count);
  // 8-bit text in the ANSI code page; in text mode "\n" is written as "\r\n".
  BOOL WriteString(const wchar_t* text);
  ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG GetPosition() const;
  ULONGLONG GetLength() const;

 private:
  bool FillBuffer();
  int NextByte();  // -1 at the end
  void DropBuffer();

  HANDLE m_hFile;
  UINT m_nFlags = 0;
  std::vector<BYTE> m_buffer;
  size_t m_bufferPos = 0;   // next unread byte of m_buffer
  ULONGLONG m_bufferStart = 0;  // file offset of m_buffer[0]

 public:
  // The two fields the class adds, in this order.
  bool m_bUnicode;
  bool m_bLittleEndian;
};
