/*
 * Puts one tagged file behind the stream and callback interfaces the tag server works with, and
 * swaps in a rewritten copy when one was made. The constructor opens the file; the server then
 * reads, seeks and writes through small adapter objects, which hold no stream themselves but go
 * through their owner's pointers. They also share the owner's status, so a failed read stops a
 * later write. If the server asks the callback for an output stream, a sibling temporary file
 * takes the new content. Close then either commits the file in place or moves the temporary file
 * over it.
 */
#include "media/OvCompoundStream.h"

#include <atomic>
#include <new>

#include "config/CRMCounterTable.h"
#include "media/detail/TagFileIo.h"
#include "platform/win32/files/FileSystem.h"

namespace {

// The three objects keep a plain pointer to their compound stream, count
// their own references and know no other interface.
template <class Interface>
class CPart : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_nRefs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~CPart() = default;

 private:
  // Starts at one: the reference of whoever created the object. COvCompoundStream gives its own
  // back in its destructor, and CreateOutputStream passes its one to the caller.
  std::atomic<ULONG> m_nRefs{1};
};

}  // namespace

class COvCompoundStream::CReadStream final : public CPart<OvDevEnv::IOvDevReadStream> {
 public:
  explicit CReadStream(COvCompoundStream* owner) : m_pOwner(owner) {}
  HRESULT STDMETHODCALLTYPE Seek(LONGLONG offset, DWORD origin, ULONGLONG* position) override {
    return m_pOwner->Seek(m_pOwner->m_pFileStream, offset, origin, position);
  }
  HRESULT STDMETHODCALLTYPE GetSize(ULONGLONG* size) override { return m_pOwner->GetSize(m_pOwner->m_pFileStream, size); }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, DWORD count, DWORD* read) override {
    if (FAILED(m_pOwner->m_hrStatus)) return m_pOwner->m_hrStatus;
    ULONG got = 0;
    // Success codes other than S_OK, such as S_FALSE, do not stop later calls; only a failure
    // sticks. The count is passed on even when the read fails.
    m_pOwner->m_hrStatus = m_pOwner->m_pFileStream->Read(buffer, count, &got);
    if (read != nullptr) *read = got;
    return m_pOwner->m_hrStatus;
  }
  HRESULT STDMETHODCALLTYPE Peek(void*, DWORD, DWORD*) override { return E_NOTIMPL; }

 private:
  COvCompoundStream* m_pOwner;
};

class COvCompoundStream::CWriteStream final : public CPart<OvDevEnv::IOvDevWriteStream> {
 public:
  CWriteStream(COvCompoundStream* owner, bool temporary) : m_pOwner(owner), m_bTemporary(temporary) {}
  HRESULT STDMETHODCALLTYPE Seek(LONGLONG offset, DWORD origin, ULONGLONG* position) override {
    return m_pOwner->Seek(Target(), offset, origin, position);
  }
  HRESULT STDMETHODCALLTYPE GetSize(ULONGLONG* size) override { return m_pOwner->GetSize(Target(), size); }
  HRESULT STDMETHODCALLTYPE SetSize(ULONGLONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, DWORD count, DWORD* written) override {
    if (FAILED(m_pOwner->m_hrStatus)) return m_pOwner->m_hrStatus;
    ULONG done = 0;
    m_pOwner->m_hrStatus = Target()->Write(buffer, count, &done);
    if (written != nullptr) *written = done;
    return m_pOwner->m_hrStatus;
  }
  HRESULT STDMETHODCALLTYPE Commit() override {
    if (FAILED(m_pOwner->m_hrStatus)) return m_pOwner->m_hrStatus;
    m_pOwner->m_hrStatus = Target()->Commit(STGC_DEFAULT);
    return m_pOwner->m_hrStatus;
  }

 private:
  // Looked up on each call and not kept, since Close releases both streams and nulls the owner's
  // pointers.
  IStream* Target() const { return m_bTemporary ? m_pOwner->m_pTempStream : m_pOwner->m_pFileStream; }
  COvCompoundStream* m_pOwner;
  bool m_bTemporary;
};

namespace {
// Obsolete ID3v2.3 frames are counted and dropped, not converted.
HRESULT DropObsoleteFrame(DWORD kind) {
  if (kind == OVID3_OBSOLETE_EQUA) ++g_crmID3_Frame_EQ;
  if (kind == OVID3_OBSOLETE_RVAD) ++g_crmID3_Frame_Reverb;
  if (kind == OVID3_OBSOLETE_TSIZ) ++g_crmID3_Frame_Size;
  // 1 is S_FALSE, a success code: the frame is skipped without an error, and the output parameters
  // stay unwritten.
  return 1;
}

class CReadOnlyCallback final : public IOvID3TagCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed answers instead of a count: the one instance is a static in GetReadCallback, so no
  // Release may delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE ConvertObsoleteFrame(DWORD kind, const BYTE*, DWORD*, BYTE**, DWORD*) override {
    return DropObsoleteFrame(kind);
  }
  // Nothing to free, as ConvertObsoleteFrame hands out no buffer.
  HRESULT STDMETHODCALLTYPE FreeBuffer(BYTE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CreateOutputStream(OvDevEnv::IOvDevWriteStream** stream) override {
    if (stream != nullptr) *stream = nullptr;
    return E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE ChoosePaddedSize(ULONGLONG, LONGLONG*) override { return 0; }
};
}  // namespace

IOvID3TagCallback* COvCompoundStream::GetReadCallback() {
  static CReadOnlyCallback callback;
  return &callback;
}

class COvCompoundStream::CCallback final : public CPart<IOvID3TagCallback> {
 public:
  explicit CCallback(COvCompoundStream* owner) : m_pOwner(owner) {}
  HRESULT STDMETHODCALLTYPE ConvertObsoleteFrame(DWORD kind, const BYTE*, DWORD*, BYTE**, DWORD*) override {
    return DropObsoleteFrame(kind);
  }
  HRESULT STDMETHODCALLTYPE FreeBuffer(BYTE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CreateOutputStream(OvDevEnv::IOvDevWriteStream** stream) override {
    return m_pOwner->CreateOutputStream(stream);
  }
  HRESULT STDMETHODCALLTYPE ChoosePaddedSize(ULONGLONG, LONGLONG*) override { return 0; }

 private:
  COvCompoundStream* m_pOwner;
};

COvCompoundStream::COvCompoundStream(const std::wstring& path, bool readOnly) : m_strPath(path), m_bReadOnly(readOnly) {
  DWORD mode = (readOnly ? STGM_READ : STGM_READWRITE) | STGM_SHARE_DENY_WRITE;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Reading the tag of a missing file must not create the file.
    if (readOnly) return;
    // Only for a missing file: STGM_CREATE on an existing one would replace it and lose its audio.
    mode |= STGM_CREATE;
  }
  m_hrStatus = SHCreateStreamOnFileW(path.c_str(), mode, &m_pFileStream);
  if (FAILED(m_hrStatus)) {
    m_pFileStream = nullptr;
    return;
  }
  m_pReadStream = new (std::nothrow) CReadStream(this);
  m_pWriteStream = new (std::nothrow) CWriteStream(this, false);
  m_pCallback = new (std::nothrow) CCallback(this);
  if (m_pReadStream == nullptr || m_pWriteStream == nullptr || m_pCallback == nullptr) {
    // Without all three objects the file cannot be served. It is closed at once; the objects that
    // were made are released by the destructor.
    m_pFileStream->Release();
    m_pFileStream = nullptr;
    m_hrStatus = E_OUTOFMEMORY;
  }
}

// The adapters point back here without owning a reference, so references held by others must be
// given back before this object goes.
COvCompoundStream::~COvCompoundStream() {
  Close();
  if (m_pReadStream != nullptr) m_pReadStream->Release();
  if (m_pWriteStream != nullptr) m_pWriteStream->Release();
  if (m_pCallback != nullptr) m_pCallback->Release();
}

HRESULT COvCompoundStream::Seek(IStream* stream, LONGLONG offset, DWORD origin, ULONGLONG* position) {
  if (FAILED(m_hrStatus)) return m_hrStatus;
  if (stream == nullptr) return m_hrStatus = E_UNEXPECTED;
  LARGE_INTEGER move;
  move.QuadPart = offset;
  ULARGE_INTEGER at;
  at.QuadPart = 0;
  DWORD streamOrigin = origin == 1 ? STREAM_SEEK_CUR : origin == 2 ? STREAM_SEEK_END : STREAM_SEEK_SET;
  m_hrStatus = stream->Seek(move, streamOrigin, &at);
  if (position != nullptr) *position = at.QuadPart;
  return m_hrStatus;
}

HRESULT COvCompoundStream::GetSize(IStream* stream, ULONGLONG* size) {
  if (FAILED(m_hrStatus)) return m_hrStatus;
  if (stream == nullptr || size == nullptr) return m_hrStatus = E_UNEXPECTED;
  STATSTG stat{};
  m_hrStatus = stream->Stat(&stat, STATFLAG_NONAME);
  *size = stat.cbSize.QuadPart;
  return m_hrStatus;
}

HRESULT COvCompoundStream::CreateOutputStream(OvDevEnv::IOvDevWriteStream** stream) {
  if (FAILED(m_hrStatus)) return m_hrStatus;
  // A refused request is no stream failure: the status stays good, so the tagged file can still be
  // committed. One rewrite per object is the limit.
  if (stream == nullptr || m_bReadOnly || m_pTempStream != nullptr) return E_UNEXPECTED;
  // Set before the name is sought, so that a failure there sticks and Close commits nothing.
  m_hrStatus = E_FAIL;
  // The rewrite goes to a new name in the tagged file's own folder, so the
  // final move never crosses a volume.
  std::wstring temp;
  if (!media_detail::MakeSiblingTempPath(m_strPath, temp)) return m_hrStatus;
  m_strTempPath = temp;
  m_hrStatus = SHCreateStreamOnFileW(temp.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_DENY_WRITE, &m_pTempStream);
  if (FAILED(m_hrStatus)) {
    m_pTempStream = nullptr;
    // Removed here because m_bTempInUse is not set yet and Close would leave the file alone.
    DeleteFileW(temp.c_str());
    return m_hrStatus;
  }
  m_bTempInUse = true;
  CWriteStream* created = new (std::nothrow) CWriteStream(this, true);
  if (created == nullptr) return m_hrStatus = E_OUTOFMEMORY;
  *stream = created;
  return m_hrStatus;
}

HRESULT COvCompoundStream::Close() {
  auto releaseStreams = [this] {
    if (m_pFileStream != nullptr) m_pFileStream->Release();
    if (m_pTempStream != nullptr) m_pTempStream->Release();
    m_pFileStream = m_pTempStream = nullptr;
  };
  // Also the path of a second Close after a write, for example from the destructor: the pointers
  // are null and the flag is cleared by then, so nothing more happens.
  if (FAILED(m_hrStatus)) {
    releaseStreams();
    // The streams are released first, since an open handle that denies sharing would keep the file
    // from being deleted.
    if (m_bTempInUse) DeleteFileW(m_strTempPath.c_str());
    m_bTempInUse = false;
    return m_hrStatus;
  }
  if (m_bReadOnly) {
    releaseStreams();
    return S_OK;
  }
  HRESULT result = S_OK;
  m_hrStatus = E_UNEXPECTED;  // closed from here on
  if (!m_bTempInUse && m_pFileStream != nullptr) result = m_pFileStream->Commit(STGC_DEFAULT);
  // Must be closed before the move below, which cannot replace a file this stream still holds
  // open.
  if (m_pFileStream != nullptr) m_pFileStream->Release();
  m_pFileStream = nullptr;
  if (m_pTempStream != nullptr) {
    HRESULT committed = m_pTempStream->Commit(STGC_DEFAULT);
    if (SUCCEEDED(result)) result = committed;
    m_pTempStream->Release();
    m_pTempStream = nullptr;
  }
  if (m_bTempInUse) {
    // Cleared before the outcome is known, as each path below ends with the temporary file moved
    // or deleted.
    m_bTempInUse = false;
    if (FAILED(result)) {
      DeleteFileW(m_strTempPath.c_str());
      return result;
    }
    if (!MoveFileExW(m_strTempPath.c_str(), m_strPath.c_str(),
                     MOVEFILE_WRITE_THROUGH | MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING)) {
      DeleteFileW(m_strTempPath.c_str());
      return E_FAIL;
    }
  }
  return result;
}
