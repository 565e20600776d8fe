#pragma once
// File input and output of the ini library: reading a file's bytes, the
// encodings an ini file may have, writing a file atomically, the named
// mutex that serialises saves of one file across processes, and the
// read/write access check that decides whether a file counts as read-only.

#include <string>

#include "platform/win32/base/Types.h"

namespace ini_detail {

// Encodings as the reader keeps them. 1 to 3 are the classic values (the
// system code page, UTF-16 LE and BE with their marks); UTF-8 files are
// recognised by their mark or by being valid UTF-8 holding non-ASCII bytes,
// and written back the way they came.
enum IniEncoding : int {
  eEncUnknown = 0,
  eEncAnsi = 1,
  eEncUtf16LE = 2,
  eEncUtf16BE = 3,
  eEncUtf8Bom = 4,
  eEncUtf8 = 5,
};

// Reads the whole file. The open is retried while another process holds
// the file with a sharing or lock violation (for at most `retryMs`).
// False with the last error set when the file cannot be read.
bool ReadFileBytes(const wchar_t* path, std::string& bytes, DWORD retryMs = 10000);

// Decodes the bytes of an ini file; the text ends at its first zero
// character. An empty file or a file holding only a mark gives an empty text
// (with encoding 0 for an empty file). False when the bytes hold no character.
bool DecodeIniBytes(const std::string& bytes, std::wstring& text, int& encoding);

// The bytes of `text` in `encoding` (mark included); the text is cut at a
// zero character.
bool EncodeIniText(const std::wstring& text, int encoding, std::string& bytes);

// Writes `bytes` to a temporary file beside `path`, flushes it and renames it
// over `path`, so that the file is either the old or the new one, never a
// truncated one. The descriptor of `security`, when given, is applied to a
// new file; an existing file keeps its DACL. False with the last error set.
bool WriteFileAtomically(const wchar_t* path, const std::string& bytes, const SECURITY_ATTRIBUTES* security);

bool FileExists(const wchar_t* path);

// The folder part of a path, with its trailing backslash ("C:\a\" for
// "C:\a\b.ini"); empty when the path has none.
std::wstring FolderOfPath(const std::wstring& path);

// Holds the machine-wide mutex of one ini file (by its path, without
// regard to case) while it lives. Acquired() is false when the wait ran out.
class NamedFileMutex {
 public:
  explicit NamedFileMutex(const std::wstring& path, DWORD timeoutMs = 30000);
  ~NamedFileMutex();
  NamedFileMutex(const NamedFileMutex&) = delete;
  NamedFileMutex& operator=(const NamedFileMutex&) = delete;
  bool Acquired() const { return m_acquired; }
  static std::wstring NameFor(const std::wstring& path);

 private:
  HANDLE m_mutex = nullptr;
  bool m_acquired = false;
};

// Lower-cases a name the way section and key names are compared.
std::wstring FoldName(const wchar_t* text, size_t length);
inline std::wstring FoldName(const std::wstring& text) { return FoldName(text.data(), text.size()); }

}  // namespace ini_detail
