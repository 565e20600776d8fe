#pragma once
// CKavrelMigrationCallback: the callback the analysis server asks while it
// converts a session of the older format, which knew its tracks by the
// library's older analysis ids (C_LocZerezAV2). It maps each old id to the
// TUID of its library file (file id + 1) and keeps the files it mapped;
// once the converted session opened (SetDone), its end marks those files
// analysed in the library, so the marks are only written for a conversion
// that succeeded. A counted object; one lives for one conversion.

#include <cstdint>
#include <atomic>
#include <unordered_map>
#include <vector>

#include "platform/plexton/Plexton.h"

class CPLGenLibrary;

class CKavrelMigrationCallback final : public IPlextonCallback {
 public:
  // Reads the library's older analysis ids (through `library`, else the
  // default connection). Handed out by Create with one reference.
  static CKavrelMigrationCallback* Create(CPLGenLibrary* library = nullptr);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // TUID 0 always first; E_FAIL when the library had no old ids at all;
  // S_OK with TUID 0 for an id the library does not know; S_OK with the
  // file's TUID otherwise (the file is remembered).
  HRESULT STDMETHODCALLTYPE MapOldId(ULONG idLow, ULONG idHigh, ULONGLONG* tuid) override;

  void SetDone() { m_bDone = true; }
  bool HasEntries() const { return m_bHasEntries; }
  const std::vector<int>& GetConvertedFiles() const { return m_converted; }

 private:
  explicit CKavrelMigrationCallback(CPLGenLibrary* library);
  // Marks the converted files analysed when the conversion succeeded.
  ~CKavrelMigrationCallback();

  std::atomic<ULONG> m_nRefs{0};
  CPLGenLibrary* m_pLibrary;
  std::unordered_map<int64_t, int> m_oldIds;
  std::vector<int> m_converted;
  bool m_bDone = false;
  bool m_bHasEntries = false;
};
