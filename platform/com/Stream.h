#pragma once
// ISequentialStream and IStream with STATSTG, and the shell's stream
// helpers: SHCreateStreamOnFileW/SHCreateStreamOnFileEx (a stream over a
// file opened through the file layer, so Windows paths work) and
// SHCreateMemStream (a growable stream in memory).

#include "platform/com/Unknown.h"

typedef struct tagSTATSTG {
  LPWSTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
} STATSTG;

typedef enum tagSTGTY { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 } STGTY;
typedef enum tagSTREAM_SEEK { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 } STREAM_SEEK;
typedef enum tagSTATFLAG { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1, STATFLAG_NOOPEN = 2 } STATFLAG;
typedef enum tagLOCKTYPE { LOCK_WRITE = 1, LOCK_EXCLUSIVE = 2, LOCK_ONLYONCE = 4 } LOCKTYPE;
typedef enum tagSTGC { STGC_DEFAULT = 0, STGC_OVERWRITE = 1, STGC_ONLYIFCURRENT = 2 } STGC;

#define STGM_READ 0x00000000u
#define STGM_WRITE 0x00000001u
#define STGM_READWRITE 0x00000002u
#define STGM_SHARE_DENY_NONE 0x00000040u
#define STGM_SHARE_DENY_READ 0x00000030u
#define STGM_SHARE_DENY_WRITE 0x00000020u
#define STGM_SHARE_EXCLUSIVE 0x00000010u
#define STGM_CREATE 0x00001000u
#define STGM_FAILIFTHERE 0x00000000u
#define STGM_DELETEONRELEASE 0x04000000u
#define STGM_TRANSACTED 0x00010000u

#define STG_E_INVALIDHANDLE SONVERA_HR(0x80030006)
#define STG_E_INSUFFICIENTMEMORY SONVERA_HR(0x80030008)
#define STG_E_SEEKERROR SONVERA_HR(0x80030019)
#define STG_E_LOCKVIOLATION SONVERA_HR(0x80030021)
#define STG_E_INVALIDFLAG SONVERA_HR(0x800300FF)
#define STG_E_CANTSAVE SONVERA_HR(0x80030103)

struct ISequentialStream : IUnknown {
  // S_OK when `count` bytes came, S_FALSE when fewer (end of stream);
  // `read` may be null.
  virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) = 0;

 protected:
  ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                           ULARGE_INTEGER* written) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
  // pwcsName (unless STATFLAG_NONAME) is allocated with CoTaskMemAlloc.
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IStream** stream) = 0;

 protected:
  ~IStream() = default;
};
typedef IStream* LPSTREAM;

// grfMode: access (STGM_READ/WRITE/READWRITE), sharing (STGM_SHARE_*) and
// STGM_CREATE (create or truncate). With create false and no STGM_CREATE the
// file must exist; with create true and no STGM_CREATE it must not.
// Failures: HRESULT_FROM_WIN32 of the file error (0x80070002 for a missing
// file, 0x80070003 for a missing folder, 0x80070005 for access, 0x80070020
// for a sharing violation); STGM_TRANSACTED and STGM_DELETEONRELEASE give
// E_INVALIDARG. The stream's Stat names the file; Clone is not supported
// (E_NOTIMPL), nor are region locks (STG_E_INVALIDFUNCTION).
HRESULT SHCreateStreamOnFileEx(LPCWSTR file, DWORD mode, DWORD attributes, BOOL create, IStream* templ,
                               IStream** stream);
HRESULT SHCreateStreamOnFileW(LPCWSTR file, DWORD mode, IStream** stream);
// A read-write stream in memory starting with a copy of `data` (may be null
// with size 0); null when memory is short.
IStream* SHCreateMemStream(const BYTE* data, UINT size);
