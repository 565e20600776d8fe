/*
 * Loads the library's old-id table once when constructed, answers MapOldId from memory while
 * collecting the file ids it hands out, and writes the collected marks from the destructor.
 */
#include "playlists/KavrelMigration.h"

#include <new>
#include <utility>

#include "playlists/PLGenLibrary.h"

namespace {
constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001L);
}

CKavrelMigrationCallback* CKavrelMigrationCallback::Create(CPLGenLibrary* library) {
  auto* callback = new (std::nothrow) CKavrelMigrationCallback(library);
  if (callback != nullptr) callback->AddRef();
  return callback;
}

CKavrelMigrationCallback::CKavrelMigrationCallback(CPLGenLibrary* library) : m_pLibrary(library) {
  std::vector<std::pair<int64_t, int>> ids;
  if (m_pLibrary != nullptr) {
    m_pLibrary->ReadOldAnalysisIds(ids);
  } else {
    CPLGenLibrary own;
    own.ReadOldAnalysisIds(ids);
  }
  // A failed read leaves the map as far as it got.
  for (const auto& [old, file] : ids) m_oldIds[old] = file;
  m_bHasEntries = !m_oldIds.empty();
}

CKavrelMigrationCallback::~CKavrelMigrationCallback() {
  if (!m_bDone || m_converted.empty()) return;
  auto mark = [this](CPLGenLibrary& library) {
    // A failed update leaves that file's flags as they were.
    for (int file : m_converted) library.MarkAnalysed(file);
  };
  if (m_pLibrary != nullptr) {
    mark(*m_pLibrary);
  } else {
    CPLGenLibrary own;
    mark(own);
  }
}

HRESULT CKavrelMigrationCallback::QueryInterface(REFIID, void** out) {
  if (out != nullptr) *out = nullptr;
  return kNotImplemented;
}
ULONG CKavrelMigrationCallback::AddRef() { return ++m_nRefs; }
// The last Release runs the destructor and with it the library update, so SetDone has to be called
// while a reference is still held.
ULONG CKavrelMigrationCallback::Release() {
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT CKavrelMigrationCallback::MapOldId(ULONG idLow, ULONG idHigh, ULONGLONG* tuid) {
  if (tuid != nullptr) *tuid = 0;
  if (!m_bHasEntries) return E_FAIL;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined;
  // idHigh 1 and idLow 2 give 0x100000002.
  const int64_t old = static_cast<int64_t>((static_cast<uint64_t>(idHigh) << 32) | idLow);
  const auto found = m_oldIds.find(old);
  if (found == m_oldIds.end()) return S_OK;  // the server keeps that track without a TUID
  // File id 0 becomes TUID 1, which leaves 0 free to mean no TUID.
  if (tuid != nullptr) *tuid = static_cast<ULONGLONG>(static_cast<uint32_t>(found->second)) + 1;
  m_converted.push_back(found->second);
  return S_OK;
}
