/*
 * Provides IStream over an open file and over a block of memory, with the creating functions at
 * the end. StreamBase holds the reference count, interface lookup and CopyTo, which works through
 * the Read of the derived class and so serves both kinds. A stream starts with one reference,
 * belonging to the caller of the creating function, and deletes itself on the last Release. The
 * file kind leaves its position to the system's file pointer, while the memory kind keeps its own.
 * Only the reference count is atomic; reads, writes and seeks on one stream are not locked against
 * each other.
 */
#include "platform/com/Stream.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/system/Uuid.h"

namespace {

// Common IUnknown part of the two stream kinds.
template <class Derived>
class StreamBase : public IStream {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    // The decrement is atomic and its result is kept, so exactly one caller sees zero and deletes.
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

  // Copies from the current position in blocks of up to 65536 bytes: a count of 100000 is read as
  // 65536 and then 34464. A count beyond the end just copies what is there.
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    if (!target) return STG_E_INVALIDPOINTER;
    ULONGLONG left = count.QuadPart, totalRead = 0, totalWritten = 0;
    HRESULT hr = S_OK;
    std::vector<unsigned char> buffer(65536);
    while (left > 0) {
      ULONG want = left < buffer.size() ? ULONG(left) : ULONG(buffer.size());
      ULONG got = 0;
      hr = Read(buffer.data(), want, &got);
      if (FAILED(hr)) break;
      totalRead += got;
      ULONG put = 0;
      if (got > 0) {
        hr = target->Write(buffer.data(), got, &put);
        totalWritten += put;
        if (FAILED(hr)) break;
      }
      // Read answers S_FALSE for a short block. Reaching the end is a normal finish for a copy, so
      // that must not become the result.
      hr = S_OK;
      if (got < want) break;
      left -= got;
    }
    // Set after a failure too, so the caller learns how far the copy came.
    if (read) read->QuadPart = totalRead;
    if (written) written->QuadPart = totalWritten;
    return hr;
  }
  // There is nothing to undo, because writes take effect at once; SHCreateStreamOnFileEx refuses
  // transacted mode.
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

 protected:
  virtual ~StreamBase() = default;
  std::atomic<ULONG> refs_{1};
};

// Owns the file handle from construction on and closes it when the last reference goes.
class FileStream final : public StreamBase<FileStream> {
 public:
  FileStream(HANDLE file, std::wstring name, DWORD mode) : file_(file), name_(std::move(name)), mode_(mode) {}
  ~FileStream() override { CloseHandle(file_); }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    DWORD got = 0;
    if (!ReadFile(file_, buffer, count, &got, nullptr)) {
      if (read) *read = 0;
      return HRESULT_FROM_WIN32(GetLastError());
    }
    if (read) *read = got;
    // At the end of the file ReadFile succeeds with 0 bytes, which becomes S_FALSE here, not an
    // error.
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    DWORD put = 0;
    BOOL ok = WriteFile(file_, buffer, count, &put, nullptr);
    if (written) *written = put;
    return ok ? S_OK : HRESULT_FROM_WIN32(GetLastError());
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    LARGE_INTEGER position;
    // `origin` is passed straight on: the STREAM_SEEK values 0, 1 and 2 match FILE_BEGIN,
    // FILE_CURRENT and FILE_END.
    if (!SetFilePointerEx(file_, move, &position, origin)) return HRESULT_FROM_WIN32(GetLastError());
    if (newPosition) newPosition->QuadPart = ULONGLONG(position.QuadPart);
    return S_OK;
  }
  // SetEndOfFile cuts or extends at the file pointer, so the pointer is moved there and then put
  // back. With position 100 and a new size of 10 the file has 10 bytes and the position is still
  // 100.
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override {
    LARGE_INTEGER zero{}, here, target;
    if (!SetFilePointerEx(file_, zero, &here, FILE_CURRENT)) return HRESULT_FROM_WIN32(GetLastError());
    target.QuadPart = LONGLONG(newSize.QuadPart);
    BOOL ok = SetFilePointerEx(file_, target, nullptr, FILE_BEGIN) && SetEndOfFile(file_);
    // Saved before the pointer is restored, as that call may overwrite the last error.
    DWORD error = ok ? 0 : GetLastError();
    SetFilePointerEx(file_, here, nullptr, FILE_BEGIN);
    return ok ? S_OK : HRESULT_FROM_WIN32(error);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override {
    // The low two bits of the mode are the access. A file opened for reading has nothing to flush,
    // and FlushFileBuffers needs write access.
    if ((mode_ & 3) == STGM_READ) return S_OK;
    return FlushFileBuffers(file_) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    memset(stat, 0, sizeof(*stat));
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size)) return HRESULT_FROM_WIN32(GetLastError());
    GetFileTime(file_, &stat->ctime, &stat->atime, &stat->mtime);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = ULONGLONG(size.QuadPart);
    stat->grfMode = mode_;
    if (!(flags & STATFLAG_NONAME)) {
      // Windows names the file without its folder.
      size_t slash = name_.find_last_of(L"\\/");
      // For C:\docs\a.txt the last separator is at 7, so the name starts at 8 and is a.txt.
      // Without a separator the whole name is used.
      std::wstring leaf = slash == std::wstring::npos ? name_ : name_.substr(slash + 1);
      auto* text = static_cast<LPWSTR>(CoTaskMemAlloc((leaf.size() + 1) * sizeof(WCHAR)));
      if (!text) return STG_E_INSUFFICIENTMEMORY;
      wmemcpy(text, leaf.c_str(), leaf.size() + 1);
      // The caller frees this with CoTaskMemFree, or passes STATFLAG_NONAME to go without it.
      stat->pwcsName = text;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** stream) override {
    if (stream) *stream = nullptr;
    return E_NOTIMPL;
  }

 private:
  HANDLE file_;
  std::wstring name_;
  DWORD mode_;
};

// The position may lie beyond the end of the data: Seek allows it, and SetSize can shrink the data
// without moving it.
class MemoryStream final : public StreamBase<MemoryStream> {
 public:
  explicit MemoryStream(std::vector<unsigned char> data) : data_(std::move(data)) {}

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    ULONG got = 0;
    // Also keeps the subtraction below from wrapping when the position is past the end; such a
    // read gives 0 bytes.
    if (position_ < data_.size()) {
      ULONGLONG left = data_.size() - position_;
      got = left < count ? ULONG(left) : count;
      memcpy(buffer, data_.data() + position_, got);
      position_ += got;
    }
    if (read) *read = got;
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    if (written) *written = 0;
    try {
      // Writing past the end fills the gap with zeros. With 4 bytes of data and position 10,
      // writing 3 bytes makes the size 13 and bytes 4 to 9 zero.
      if (position_ + count > data_.size()) data_.resize(size_t(position_ + count));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    memcpy(data_.data() + position_, buffer, count);
    position_ += count;
    if (written) *written = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = LONGLONG(position_); break;
      case STREAM_SEEK_END: base = LONGLONG(data_.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target = base + move.QuadPart;
    // The position is left as it was when the target is before the start. With 10 bytes, a move of
    // -3 from the end gives 7, and -11 is refused.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = ULONGLONG(target);
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override {
    if (newSize.QuadPart > 0x7FFFFFFFu) return STG_E_MEDIUMFULL;
    try {
      data_.resize(size_t(newSize.QuadPart));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    // The name stays null whatever the flags, since memory has none.
    memset(stat, 0, sizeof(*stat));
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = data_.size();
    stat->grfMode = STGM_READWRITE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** stream) override {
    if (!stream) return STG_E_INVALIDPOINTER;
    // The clone gets its own copy of the bytes, so later writes to one stream don't show in the
    // other.
    auto* copy = new (std::nothrow) MemoryStream(data_);
    if (!copy) return E_OUTOFMEMORY;
    copy->position_ = position_;
    *stream = copy;
    return S_OK;
  }

 private:
  std::vector<unsigned char> data_;
  ULONGLONG position_ = 0;
};

}  // namespace

HRESULT SHCreateStreamOnFileEx(LPCWSTR file, DWORD mode, DWORD attributes, BOOL create, IStream* templ,
                               IStream** stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  if (!file || templ) return E_INVALIDARG;
  // Both modes need work at commit or release that FileStream does not do, so they are refused up
  // front.
  if (mode & (STGM_TRANSACTED | STGM_DELETEONRELEASE)) return E_INVALIDARG;
  DWORD access;
  switch (mode & 3) {
    case STGM_READ: access = GENERIC_READ; break;
    case STGM_WRITE: access = GENERIC_WRITE; break;
    case STGM_READWRITE: access = GENERIC_READ | GENERIC_WRITE; break;
    default: return E_INVALIDARG;
  }
  DWORD share;
  // The sharing bits say what others are denied, while CreateFileW wants what they are allowed, so
  // each case is turned round. Denying read, for example, leaves others write access. No bits at
  // all means nothing is denied.
  switch (mode & 0x70) {
    case 0: case STGM_SHARE_DENY_NONE: share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE; break;
    case STGM_SHARE_DENY_READ: share = FILE_SHARE_WRITE; break;
    case STGM_SHARE_DENY_WRITE: share = FILE_SHARE_READ; break;
    case STGM_SHARE_EXCLUSIVE: share = 0; break;
    default: return E_INVALIDARG;
  }
  // STGM_CREATE wins and replaces an existing file. Otherwise `create` makes a new file and fails
  // if there is one, and without either the file must exist.
  DWORD disposition = (mode & STGM_CREATE) ? CREATE_ALWAYS : (create ? CREATE_NEW : OPEN_EXISTING);
  if (!attributes) attributes = FILE_ATTRIBUTE_NORMAL;
  HANDLE handle = CreateFileW(file, access, share, nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  auto* created = new (std::nothrow) FileStream(handle, file, mode);
  if (!created) {
    // No stream exists to own the handle, so it has to be closed here.
    CloseHandle(handle);
    return E_OUTOFMEMORY;
  }
  *stream = created;
  return S_OK;
}

// Since `create` is FALSE, a missing file is an error unless the mode has STGM_CREATE.
HRESULT SHCreateStreamOnFileW(LPCWSTR file, DWORD mode, IStream** stream) {
  return SHCreateStreamOnFileEx(file, mode, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream);
}

// Copies the bytes, so the caller may free its buffer at once. Null data with size 0 gives an
// empty stream that can be written to.
IStream* SHCreateMemStream(const BYTE* data, UINT size) {
  if (!data && size) return nullptr;
  try {
    return new MemoryStream(std::vector<unsigned char>(data, data + size));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
