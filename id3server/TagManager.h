#pragma once
// COvID3TagManager: the class object of the server and its tag manager in
// one. Reads, creates and writes tags through the caller's streams.

#include <atomic>

#include "id3server/OvID3v2Interfaces.h"

class COvID3TagManager : public IOvID3TagManager {
 public:
  COvID3TagManager() = default;
  virtual ~COvID3TagManager() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;
  HRESULT STDMETHODCALLTYPE GetVersion(WORD* major, WORD* minor) override;
  HRESULT STDMETHODCALLTYPE ReadTag(OvDevEnv::IOvDevReadStream* stream, IOvID3Tag** tag, DWORD v1Mode,
                                    IOvID3TagCallback* callback) override;
  HRESULT STDMETHODCALLTYPE WriteTag(OvDevEnv::IOvDevReadStream* readStream, OvDevEnv::IOvDevWriteStream* writeStream,
                                     IOvID3Tag* tag, BOOL unsynchronise, IOvID3TagCallback* callback) override;
  HRESULT STDMETHODCALLTYPE CreateTag(IOvID3Tag** tag) override;
  HRESULT STDMETHODCALLTYPE CreateFrame(LPCSTR frameId, REFIID iid, void** frame) override;

 private:
  std::atomic<LONG> refs_{0};
};

namespace OvID3v2 {
// What the library's exports do (the exports themselves live in the
// library's own source, so that only the library exports them).
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object);
HRESULT CanUnloadNow();
}  // namespace OvID3v2
