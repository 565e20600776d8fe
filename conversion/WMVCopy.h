#pragma once
// Copies a Windows Media file (audio or video), or a time range of it, into
// a new file without decoding: every stream's compressed samples go
// unchanged into a file of the same streams, with the attributes, codec data
// and markers.

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Types.h"

class CWMVCopy {
 public:
  CWMVCopy() = default;
  CWMVCopy(const CWMVCopy&) = delete;
  CWMVCopy& operator=(const CWMVCopy&) = delete;

  // Counted: starts at 1, deletes itself at 0 (the object must come from new).
  ULONG AddRef();
  ULONG Release();

  // `start` and `duration` in 100-ns units, duration 0 = to the end. The
  // destination is written to a new file beside it and replaces it only when
  // complete: a failure leaves the destination as it was and no partial
  // file. E_INVALIDARG for a missing path or a source without a duration;
  // HRESULT_FROM_WIN32 of the file error otherwise (ERROR_BAD_FORMAT: not a
  // Windows Media file; ERROR_NOT_SUPPORTED: protected content, data
  // streams or an embedded picture). `moveScripts` is kept for callers: the
  // files this copies carry no script stream.
  HRESULT Copy(LPCWSTR source, LPCWSTR destination, LONGLONG start, LONGLONG duration, BOOL moveScripts);

 private:
  ULONG m_refs = 1;
};
