#pragma once
// COvCompoundStream: one file handed to the ID3v2 tag server for one read or
// write: the file as a COM stream together with the three objects the
// server asks for (read stream, write stream, callback), the temporary file
// of a rewrite and the final replace. A stream failure is sticky: once the
// status is a failure every later call answers it without touching a
// stream, and Close removes the temporary file and leaves the tagged file
// as it was.
//
// Threads: no lock; one compound stream serves one call of the tag server
// on the calling thread (COvID3v2Core holds its own lock around the call).

#include <string>

#include "id3server/OvID3v2Interfaces.h"
#include "platform/com/Stream.h"

class COvCompoundStream {
 public:
  // readOnly: STGM_READ, else STGM_READWRITE (a missing file is then
  // created); always STGM_SHARE_DENY_WRITE. A missing file is never created
  // for reading: the status stays E_FAIL.
  COvCompoundStream(const std::wstring& path, bool readOnly);
  ~COvCompoundStream();
  COvCompoundStream(const COvCompoundStream&) = delete;
  COvCompoundStream& operator=(const COvCompoundStream&) = delete;

  // Commits and releases the streams and, after a rewrite, moves the
  // temporary file over the tagged file. Answers the status.
  HRESULT Close();
  HRESULT GetStatus() const { return m_hrStatus; }
  bool IsTempInUse() const { return m_bTempInUse; }
  const std::wstring& GetTempPath() const { return m_strTempPath; }

  OvDevEnv::IOvDevReadStream* GetReadStream() { return m_pReadStream; }
  OvDevEnv::IOvDevWriteStream* GetWriteStream() { return m_pWriteStream; }
  IOvID3TagCallback* GetCallback() { return m_pCallback; }

  // The callback of a read over a stream of the caller's own (process-wide,
  // never released): obsolete frames are counted and dropped as in a
  // compound stream's read; a rewrite stream is refused.
  static IOvID3TagCallback* GetReadCallback();

  // Creates the temporary file in the tagged file's folder and hands out a
  // write stream on it (one reference); what the server's callback does
  // when a new tag does not fit in front of the audio.
  HRESULT CreateOutputStream(OvDevEnv::IOvDevWriteStream** stream);

 private:
  class CReadStream;
  class CWriteStream;
  class CCallback;
  friend class CReadStream;
  friend class CWriteStream;
  friend class CCallback;

  HRESULT Seek(IStream* stream, LONGLONG offset, DWORD origin, ULONGLONG* position);
  HRESULT GetSize(IStream* stream, ULONGLONG* size);

  std::wstring m_strPath;
  std::wstring m_strTempPath;
  bool m_bTempInUse = false;
  bool m_bReadOnly = false;
  HRESULT m_hrStatus = E_FAIL;
  IStream* m_pFileStream = nullptr;
  IStream* m_pTempStream = nullptr;
  OvDevEnv::IOvDevReadStream* m_pReadStream = nullptr;
  OvDevEnv::IOvDevWriteStream* m_pWriteStream = nullptr;
  IOvID3TagCallback* m_pCallback = nullptr;
};
