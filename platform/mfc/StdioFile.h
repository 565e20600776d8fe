#pragma once
// CStdioFile: a buffered CFile with text lines. This program is built for
// Unicode, so the text functions take WCHAR strings; how they are stored
// depends on the type flag given to Open:
//   typeText (also the default when no type is given): ANSI text in the
//     CP_ACP code page (1252 here unless set otherwise), as the Windows C
//     runtime's text mode writes it: "\n" is written as CR LF, CR LF is
//     read as "\n", a Ctrl+Z (0x1A) ends the data when reading; characters
//     the code page lacks are written as '?'. Read/Write of raw bytes get
//     the same line-end translation.
//   typeUnicode: UTF-16LE text (as the runtime's "ccs=UTF-16LE"): CR LF
//     translation in 16-bit units, no byte-order mark written, one at the
//     start of the file skipped when reading. Characters beyond U+FFFF are
//     written as surrogate pairs and read back as one WCHAR.
//   typeBinary: UTF-16LE units without any translation (what fgetws/fputws
//     do on a binary stream in a Unicode program).
// The C runtime stream (m_pStream) is not provided: all access goes
// through the object's own buffer over the file handle.
// Duplicate, LockRange and UnlockRange throw CNotSupportedException*.

#include <vector>

#include "platform/mfc/File.h"

class CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)

 public:
  CStdioFile();
  // Opens or throws CFileException*.
  CStdioFile(LPCWSTR fileName, UINT openFlags);
  ~CStdioFile() override;

  BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr) override;

  // Writes the text (no line end is added).
  virtual void WriteString(LPCWSTR text);
  // Reads up to maxChars - 1 characters, stopping after a line feed, which
  // is kept; null at the end of the data with nothing read.
  virtual LPWSTR ReadString(LPWSTR buffer, UINT maxChars);
  // Reads a line without its line feed; FALSE only at the end of the data
  // with nothing read (an empty line gives TRUE and an empty string).
  virtual BOOL ReadString(CString& text);

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override;
  ULONGLONG GetLength() const override;
  void SetLength(ULONGLONG newLength) override;
  void Flush() override;
  void Close() override;
  void Abort() override;
  CFile* Duplicate() const override;
  void LockRange(ULONGLONG position, ULONGLONG count) override;
  void UnlockRange(ULONGLONG position, ULONGLONG count) override;

 protected:
  enum class TextMode { Binary, Ansi, Utf16 };

 private:
  bool Ensure(size_t count);
  int Unit(size_t offset) const;
  int PeekByte();
  int GetByte();
  int GetTextByte();  // with CR LF folding and Ctrl+Z in ANSI text
  int GetUnit(bool translate);
  bool GetChar(wchar_t& ch);
  void PutBytes(const void* data, size_t count);
  void FlushWrites();
  void DropReadBuffer();

  TextMode m_mode = TextMode::Ansi;
  bool m_bEof = false;  // a Ctrl+Z was met
  bool m_bCanWrite = false;
  wchar_t m_ansiTable[256] = {};
  bool m_bSingleByte = true;
  std::vector<BYTE> m_readBuffer;
  size_t m_readPos = 0;
  std::vector<BYTE> m_writeBuffer;
};
