/*
 * Manages the record reference, metadata and identity of playlist entries. The copy constructor
 * and operator= share the other entry's record, while Init, Assign and Clone go through HoldClone
 * and end up with a record of their own. The sequence number goes along with the copy constructor
 * and Clone, but operator= and Assign leave the target's number alone. GetFileInfo can fill in the
 * record's details on demand through one process-wide loader.
 */
#include "appgui/PlaylistEntry.h"

#include <atomic>
#include <new>

#include "media/FileInfo.h"
#include "platform/win32/kernel/Interlocked.h"

namespace {
std::atomic<CPlaylistEntry::DetailsLoader> g_detailsLoader{nullptr};
// InterlockedIncrement returns the new value, so the first entry gets 1.
volatile LONG g_sequence = 0;
constexpr double kDefaultTempo = 120.0;
}  // namespace

LONG CPlaylistEntry::NextSequenceNumber() { return InterlockedIncrement(&g_sequence); }

void CPlaylistEntry::SetDetailsLoader(DetailsLoader loader) { g_detailsLoader.store(loader); }

CPlaylistEntry::CPlaylistEntry(CFileInfo* record, bool detailsLoaded)
    : m_pFileInfo(record), m_bDetailsLoaded(detailsLoaded), m_nSequence(NextSequenceNumber()) {
  if (m_pFileInfo != nullptr) m_pFileInfo->AddRef();
}

CPlaylistEntry::CPlaylistEntry(const CFileInfo* record, int ownerTag) : m_nSequence(NextSequenceNumber()) {
  Init(record, ownerTag);
}

CPlaylistEntry::CPlaylistEntry(const CPlaylistEntry& other)
    : m_sDisplayTitle(other.m_sDisplayTitle),
      m_dwDurationMs(other.m_dwDurationMs),
      m_pFileInfo(other.m_pFileInfo),
      m_bDetailsLoaded(other.m_bDetailsLoaded),
      m_nSequence(other.m_nSequence) {
  if (m_pFileInfo != nullptr) m_pFileInfo->AddRef();
  CopyTempoParameters(other);
  m_nPlayed = other.m_nPlayed;
  m_nOwnerTag = other.m_nOwnerTag;
  m_nListPosition = other.m_nListPosition;
  m_nChecked = other.m_nChecked;
}

CPlaylistEntry& CPlaylistEntry::operator=(const CPlaylistEntry& other) {
  if (this == &other) return *this;
  if (other.m_pFileInfo != nullptr) other.m_pFileInfo->AddRef();
  if (m_pFileInfo != nullptr) m_pFileInfo->Release();
  m_pFileInfo = other.m_pFileInfo;
  m_bDetailsLoaded = other.m_bDetailsLoaded;
  m_sDisplayTitle = other.m_sDisplayTitle;
  m_dwDurationMs = other.m_dwDurationMs;
  CopyTempoParameters(other);
  m_nPlayed = other.m_nPlayed;
  m_nOwnerTag = other.m_nOwnerTag;
  m_nListPosition = other.m_nListPosition;
  m_nChecked = other.m_nChecked;
  return *this;
}

// Each entry owns its parameter set, so the values are copied into a new object and the pointer is
// not shared.
void CPlaylistEntry::CopyTempoParameters(const CPlaylistEntry& other) {
  if (other.m_pTempoParameters)
    m_pTempoParameters = std::make_unique<CSongtempoParameter>(*other.m_pTempoParameters);
  else
    m_pTempoParameters.reset();
}

void CPlaylistEntry::HoldClone(const CFileInfo* record) {
  // A null record becomes an empty one. Assign from an entry without a record therefore leaves
  // this entry with an empty record, where operator= would leave a null pointer.
  CFileInfo* clone = record ? record->Clone() : new CFileInfo();
  clone->AddRef();
  // Released after the clone is made, because the record passed in may be the very one this entry
  // holds.
  if (m_pFileInfo != nullptr) m_pFileInfo->Release();
  m_pFileInfo = clone;
}

void CPlaylistEntry::Init(const CFileInfo* record, int ownerTag) {
  HoldClone(record);
  m_bDetailsLoaded = true;
  m_pTempoParameters = std::make_unique<CSongtempoParameter>();
  m_nPlayed = 0;
  m_nOwnerTag = ownerTag;
}

void CPlaylistEntry::Assign(const CPlaylistEntry& other) {
  if (this == &other) return;
  HoldClone(other.m_pFileInfo);
  m_bDetailsLoaded = other.m_bDetailsLoaded;
  m_sDisplayTitle = other.m_sDisplayTitle;
  m_dwDurationMs = other.m_dwDurationMs;
  CopyTempoParameters(other);
  m_nPlayed = other.m_nPlayed;
  m_nOwnerTag = other.m_nOwnerTag;
  m_nListPosition = other.m_nListPosition;
  m_nChecked = other.m_nChecked;
}

CPlaylistEntry* CPlaylistEntry::Clone() const {
  auto* copy = new (std::nothrow) CPlaylistEntry(static_cast<CFileInfo*>(nullptr), true);
  if (!copy) return nullptr;
  copy->Assign(*this);
  // The constructor above drew a fresh number; it is overwritten so that the copy counts as the
  // same entry. The reference and in-use counts are not copied and start at 0.
  copy->m_nSequence = m_nSequence;
  return copy;
}

LONG CPlaylistEntry::AddRef() { return InterlockedIncrement(&m_lRefCount); }

LONG CPlaylistEntry::Release() {
  // Kept in a local because the object may be gone by the time the count is returned.
  const LONG count = InterlockedDecrement(&m_lRefCount);
  if (count == 0) delete this;
  return count;
}

LONG CPlaylistEntry::AddInUse() { return InterlockedIncrement(&m_lInUse); }
LONG CPlaylistEntry::DropInUse() { return InterlockedDecrement(&m_lInUse); }

OvOSAL::OvString CPlaylistEntry::GetName() const {
  return m_pFileInfo != nullptr ? m_pFileInfo->GetName() : OvOSAL::OvString();
}

double CPlaylistEntry::GetTempo() const {
  if (m_pFileInfo == nullptr || !m_pFileInfo->HasTempo()) return kDefaultTempo;
  return m_pFileInfo->GetTempo();
}

CPlaylistEntry::~CPlaylistEntry() {
  if (m_pFileInfo != nullptr) m_pFileInfo->Release();
}

CFileInfo* CPlaylistEntry::GetFileInfo(bool noLoad) {
  if (!noLoad && !m_bDetailsLoaded && m_pFileInfo != nullptr) {
    const DetailsLoader loader = g_detailsLoader.load();
    // A failed load leaves the flag clear, so the next call with noLoad false tries again.
    if (loader != nullptr && loader(m_pFileInfo)) m_bDetailsLoaded = true;
  }
  return m_pFileInfo;
}
