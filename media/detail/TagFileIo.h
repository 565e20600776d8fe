#pragma once
// Small helpers shared by the tag writers: a Win32 file handle with 64-bit
// positions, and the temporary-file-then-rename protocol every tag rewrite
// follows (the temporary file lives in the target's own folder, so the final
// rename never crosses a volume and the original is never deleted first).

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace media_detail {

class CTagFile {
 public:
  enum EMode { eRead = 0, eUpdate = 1, eCreate = 2, eCreateNew = 3 };
  CTagFile() = default;
  ~CTagFile();
  CTagFile(const CTagFile&) = delete;
  CTagFile& operator=(const CTagFile&) = delete;

  // Read: GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING. Update: read and
  // write, FILE_SHARE_WRITE, OPEN_EXISTING. Create: read and write,
  // CREATE_ALWAYS. CreateNew: read and write, CREATE_NEW (fails on an
  // existing name). The last error is left as CreateFileW set it.
  bool Open(const std::wstring& path, EMode mode);
  void Close();
  bool IsOpen() const { return m_handle != nullptr; }

  // Bytes read (0 at the end or on failure).
  DWORD Read(void* buffer, DWORD count);
  // Bytes written (the count on success).
  DWORD Write(const void* buffer, DWORD count);
  bool Seek(LONGLONG offset);  // from the start
  LONGLONG Tell();             // -1 when not open
  LONGLONG Size();             // -1 when not open
  bool Truncate();             // end of file at the current position
  bool Flush();

 private:
  HANDLE m_handle = nullptr;
};

// A file the caller has open for reading as CTagFile's read mode opens it
// (GENERIC_READ, FILE_SHARE_READ), offered to the readers: while it is in
// scope, the first read-mode CTagFile::Open of the same path on this thread
// takes the handle over (at position 0) instead of opening the file again.
// A handle no open took is closed at the end of the scope.
class CHandedReadFile {
 public:
  CHandedReadFile(std::wstring path, HANDLE handle);
  ~CHandedReadFile();
  CHandedReadFile(const CHandedReadFile&) = delete;
  CHandedReadFile& operator=(const CHandedReadFile&) = delete;
  bool Taken() const { return m_taken; }
  // The handle for `path` if this thread offers one not yet taken, else null.
  static HANDLE Take(const std::wstring& path);

 private:
  std::wstring m_path;
  HANDLE m_handle;
  bool m_taken = false;
  CHandedReadFile* m_outer;
};

// A read-only view of an open CTagFile for the tag readers, which walk a
// file in many small steps: the size is asked once, positions are kept
// here, and small reads are served from one window filled with a single
// read (a block from the position on, or the range announced with
// Prefetch). Reads of more than four blocks go to the file directly.
class CTagReadCache {
 public:
  static constexpr DWORD kBlock = 0x10000;
  // The file stays the caller's and must stay open while the cache is used;
  // `filePosition` is where its handle stands (0 right after opening), -1
  // when unknown.
  explicit CTagReadCache(CTagFile& file, LONGLONG filePosition = -1, DWORD block = kBlock);
  CTagReadCache(const CTagReadCache&) = delete;
  CTagReadCache& operator=(const CTagReadCache&) = delete;

  LONGLONG Size();  // -1 when the file is not open
  bool Seek(LONGLONG offset);
  LONGLONG Tell() const { return m_position; }
  // Bytes read from the position on (fewer at the end of the file).
  DWORD Read(void* buffer, DWORD count);
  // Makes [offset, offset + count) the window with one read (clipped to
  // the file); false when it cannot be read.
  bool Prefetch(LONGLONG offset, LONGLONG count);
  // The bytes [offset, offset + count) in the window (read when they are
  // not there yet); null when the file does not hold them all.
  const BYTE* View(LONGLONG offset, DWORD count);

 private:
  bool Fill(LONGLONG offset, LONGLONG count);
  CTagFile& m_file;
  DWORD m_block;
  LONGLONG m_size = -2;      // -2: not asked yet
  LONGLONG m_position = 0;   // the readers' position
  LONGLONG m_filePosition = 0;  // where the handle stands
  LONGLONG m_windowStart = 0;
  std::unique_ptr<BYTE[]> m_window;
  size_t m_windowCapacity = 0;
  size_t m_windowLength = 0;
};

// The folder part of a Windows path, with its trailing separator (empty for
// a bare name).
std::wstring FolderOf(const std::wstring& path);
// The file name part (behind the last separator).
std::wstring FileNameOf(const std::wstring& path);

// Reserves a new, unused name in the folder of `target` (created with
// CREATE_NEW and closed), e.g. "X:\music\~song.mp3.3F2A….tmp".
bool MakeSiblingTempPath(const std::wstring& target, std::wstring& temp);
// A temporary copy of `target` beside it (MakeSiblingTempPath, then the
// whole content), for edits that change the file in place: they work on the
// copy, which then replaces the original, so a failure or a crash in the
// middle never leaves a half-written original. False (no copy left) when
// the copy can't be made.
bool CopyToSiblingTemp(const std::wstring& target, std::wstring& temp);
// Moves the finished temporary file over the target (MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); on failure the
// temporary file is removed and the target is left as it was.
bool ReplaceWithTemp(const std::wstring& temp, const std::wstring& target);
// Copies `count` bytes from the current position of `source` to the
// current position of `target` in 128 KiB blocks; false on a short read or
// write.
bool CopyBytes(CTagFile& source, CTagFile& target, ULONGLONG count);

}  // namespace media_detail
