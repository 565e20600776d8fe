/*
 * Gives the tag code its file access: CTagFile wraps one Win32 handle, CTagReadCache serves small
 * reads from a memory window over such a file, and free functions build and install a temporary
 * copy beside a target. A CHandedReadFile in scope sits in a per-thread chain, where a read-mode
 * Open finds it and takes over its handle instead of opening the path again. An edit runs through
 * CopyToSiblingTemp, changes to the copy, then ReplaceWithTemp, which installs the copy or deletes
 * it.
 */
#include "media/detail/TagFileIo.h"

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/Guid.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"

namespace media_detail {

namespace {
// Innermost offer on this thread; the others hang behind it through m_outer. Being thread_local,
// it needs no lock, and other threads never see the offer.
thread_local CHandedReadFile* t_handed = nullptr;
}  // namespace

CHandedReadFile::CHandedReadFile(std::wstring path, HANDLE handle)
    : m_path(std::move(path)), m_handle(handle), m_outer(t_handed) {
  t_handed = this;
}

CHandedReadFile::~CHandedReadFile() {
  // Offers must end in reverse order of their creation and on the same thread, because this puts
  // back whatever offer was current before.
  t_handed = m_outer;
  // After Take the handle belongs to the CTagFile, whose Close ends it; closing it here too would
  // hit a handle that is no longer ours.
  if (!m_taken && m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
}

HANDLE CHandedReadFile::Take(const std::wstring& path) {
  CHandedReadFile* offered = t_handed;
  // Only the innermost offer is asked, and the paths must match character for character, upper and
  // lower case included.
  if (offered == nullptr || offered->m_taken || offered->m_path != path) return nullptr;
  // The readers expect the handle at the file's start, as after an open.
  LARGE_INTEGER start{};
  // A failed rewind leaves the offer untaken, so the destructor still closes the handle and Open
  // falls back to CreateFileW.
  if (!SetFilePointerEx(offered->m_handle, start, nullptr, FILE_BEGIN)) return nullptr;
  offered->m_taken = true;
  return offered->m_handle;
}

CTagFile::~CTagFile() { Close(); }

bool CTagFile::Open(const std::wstring& path, EMode mode) {
  Close();
  DWORD access = GENERIC_READ;
  DWORD share = FILE_SHARE_READ;
  DWORD creation = OPEN_EXISTING;
  if (mode != eRead) {
    access = GENERIC_READ | GENERIC_WRITE;
    share = FILE_SHARE_WRITE;
    creation = mode == eUpdate ? OPEN_EXISTING : mode == eCreate ? CREATE_ALWAYS : CREATE_NEW;
  }
  if (mode == eRead) {
    if (HANDLE handed = CHandedReadFile::Take(path)) {
      m_handle = handed;
      return true;
    }
  }
  HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  m_handle = handle;
  return true;
}

void CTagFile::Close() {
  if (m_handle != nullptr) {
    CloseHandle(m_handle);
    m_handle = nullptr;
  }
}

DWORD CTagFile::Read(void* buffer, DWORD count) {
  if (m_handle == nullptr || buffer == nullptr) return 0;
  DWORD done = 0;
  if (!ReadFile(m_handle, buffer, count, &done, nullptr)) return 0;
  return done;
}

DWORD CTagFile::Write(const void* buffer, DWORD count) {
  if (m_handle == nullptr || (buffer == nullptr && count != 0)) return 0;
  if (count == 0) return 0;
  DWORD done = 0;
  if (!WriteFile(m_handle, buffer, count, &done, nullptr)) return 0;
  return done;
}

bool CTagFile::Seek(LONGLONG offset) {
  if (m_handle == nullptr || offset < 0) return false;
  LARGE_INTEGER move;
  move.QuadPart = offset;
  return SetFilePointerEx(m_handle, move, nullptr, FILE_BEGIN) != FALSE;
}

LONGLONG CTagFile::Tell() {
  if (m_handle == nullptr) return -1;
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER at;
  if (!SetFilePointerEx(m_handle, zero, &at, FILE_CURRENT)) return -1;
  return at.QuadPart;
}

LONGLONG CTagFile::Size() {
  if (m_handle == nullptr) return -1;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_handle, &size)) return -1;
  return size.QuadPart;
}

bool CTagFile::Truncate() { return m_handle != nullptr && SetEndOfFile(m_handle) != FALSE; }

bool CTagFile::Flush() { return m_handle != nullptr && FlushFileBuffers(m_handle) != FALSE; }

CTagReadCache::CTagReadCache(CTagFile& file, LONGLONG filePosition, DWORD block)
    : m_file(file), m_block(block == 0 ? kBlock : block), m_filePosition(filePosition) {}

LONGLONG CTagReadCache::Size() {
  if (m_size == -2) m_size = m_file.Size();
  return m_size;
}

bool CTagReadCache::Seek(LONGLONG offset) {
  if (!m_file.IsOpen() || offset < 0) return false;
  // Only the number moves; the handle follows when Fill or a large Read needs the file. A position
  // past the end is accepted, and reads there give 0 bytes.
  m_position = offset;
  return true;
}

bool CTagReadCache::Fill(LONGLONG offset, LONGLONG count) {
  LONGLONG size = Size();
  if (size < 0 || offset < 0) return false;
  if (offset + count > size) count = size - offset;
  if (count <= 0) {
    m_windowLength = 0;
    m_windowStart = offset;
    return true;
  }
  if (count > 0x7FFFFFFF) return false;
  // Sequential fills find the handle already in place and save the seek; an unknown position of -1
  // never equals an offset, so it forces one.
  if (m_filePosition != offset) {
    if (!m_file.Seek(offset)) return false;
    m_filePosition = offset;
  }
  if (size_t(count) > m_windowCapacity) {
    // Not value-initialised: the read fills what is used.
    m_window = std::make_unique_for_overwrite<BYTE[]>(size_t(count));
    m_windowCapacity = size_t(count);
  }
  // Emptied before the read, because the buffer is about to be overwritten and must not pass for
  // the old range.
  m_windowLength = 0;
  DWORD got = m_file.Read(m_window.get(), DWORD(count));
  m_windowLength = got;
  m_windowStart = offset;
  m_filePosition = offset + got;
  return got != 0;
}

bool CTagReadCache::Prefetch(LONGLONG offset, LONGLONG count) {
  if (!m_file.IsOpen() || offset < 0 || count < 0) return false;
  if (offset >= m_windowStart && offset + count <= m_windowStart + LONGLONG(m_windowLength)) return true;
  return Fill(offset, count);
}

const BYTE* CTagReadCache::View(LONGLONG offset, DWORD count) {
  if (!m_file.IsOpen() || offset < 0) return nullptr;
  LONGLONG size = Size();
  if (size < 0 || offset + LONGLONG(count) > size) return nullptr;
  if (!(offset >= m_windowStart && offset + LONGLONG(count) <= m_windowStart + LONGLONG(m_windowLength))) {
    if (!Fill(offset, count > m_block ? count : m_block)) return nullptr;
    if (LONGLONG(m_windowLength) < LONGLONG(count)) return nullptr;
  }
  // The pointer goes into the window itself and holds only until the next Fill, which may
  // overwrite or replace the buffer.
  return m_window.get() + (offset - m_windowStart);
}

DWORD CTagReadCache::Read(void* buffer, DWORD count) {
  if (!m_file.IsOpen() || buffer == nullptr || count == 0) return 0;
  BYTE* out = static_cast<BYTE*>(buffer);
  DWORD done = 0;
  // Trace with a window of bytes 0 to 65535, position 65000 and count 1000: 536 bytes come from
  // the window, Fill loads the next block at 65536, and 464 bytes from its start complete the
  // request.
  LONGLONG windowEnd = m_windowStart + LONGLONG(m_windowLength);
  if (m_position >= m_windowStart && m_position < windowEnd) {
    LONGLONG available = windowEnd - m_position;
    DWORD take = available < LONGLONG(count) ? DWORD(available) : count;
    std::memcpy(out, m_window.get() + (m_position - m_windowStart), take);
    done = take;
    m_position += take;
  }
  if (done == count) return done;
  DWORD rest = count - done;
  if (rest > 4 * m_block) {
    // A large payload: straight into the caller's buffer.
    if (m_filePosition != m_position) {
      if (!m_file.Seek(m_position)) return done;
      m_filePosition = m_position;
    }
    DWORD got = m_file.Read(out + done, rest);
    m_filePosition += got;
    m_position += got;
    return done + got;
  }
  if (!Fill(m_position, rest > m_block ? rest : m_block)) return done;
  DWORD take = m_windowLength < rest ? DWORD(m_windowLength) : rest;
  std::memcpy(out + done, m_window.get(), take);
  m_position += take;
  return done + take;
}

std::wstring FolderOf(const std::wstring& path) {
  // FolderOf and FileNameOf cut at the same place, so joining their results gives the path back:
  // "C:song.mp3" splits into "C:" and "song.mp3".
  size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) {
    // "X:name" keeps its drive.
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    return std::wstring();
  }
  return path.substr(0, cut + 1);
}

std::wstring FileNameOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) {
    if (path.size() >= 2 && path[1] == L':') return path.substr(2);
    return path;
  }
  return path.substr(cut + 1);
}

bool MakeSiblingTempPath(const std::wstring& target, std::wstring& temp) {
  std::wstring folder = FolderOf(target);
  std::wstring name = FileNameOf(target);
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // Only a name that already exists is worth another GUID; any other error, such as a missing
  // folder, ends the loop at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    CString guid = CGuid::Create().ToString();
    std::wstring candidate = folder + L"~" + name + L"." + std::wstring(guid.GetString()) + L".tmp";
    CTagFile reserve;
    if (reserve.Open(candidate, CTagFile::eCreateNew)) {
      // The empty file stays on disk to hold the name, so the caller must replace or delete it.
      reserve.Close();
      temp = candidate;
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool CopyToSiblingTemp(const std::wstring& target, std::wstring& temp) {
  if (!MakeSiblingTempPath(target, temp)) return false;
  CTagFile source, copy;
  bool ok = source.Open(target, CTagFile::eRead) && copy.Open(temp, CTagFile::eCreate);
  const LONGLONG size = ok ? source.Size() : -1;
  ok = ok && size >= 0 && CopyBytes(source, copy, static_cast<ULONGLONG>(size)) && copy.Flush();
  // Saved before the closes and the delete, which can overwrite the last error the caller wants.
  DWORD error = GetLastError();
  // The copy has to be closed before DeleteFileW, because its handle was opened without
  // FILE_SHARE_DELETE.
  copy.Close();
  source.Close();
  if (!ok) {
    DeleteFileW(temp.c_str());
    SetLastError(error);
  }
  return ok;
}

bool ReplaceWithTemp(const std::wstring& temp, const std::wstring& target) {
  if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DWORD error = GetLastError();
  DeleteFileW(temp.c_str());
  SetLastError(error);
  return false;
}

bool CopyBytes(CTagFile& source, CTagFile& target, ULONGLONG count) {
  std::vector<unsigned char> buffer(0x20000);
  while (count > 0) {
    // 300000 bytes go as 131072, 131072 and 37856; a count of 0 succeeds without touching either
    // file.
    DWORD chunk = count > buffer.size() ? DWORD(buffer.size()) : DWORD(count);
    DWORD got = source.Read(buffer.data(), chunk);
    if (got != chunk) return false;
    if (target.Write(buffer.data(), got) != got) return false;
    count -= got;
  }
  return true;
}

}  // namespace media_detail
