/*
 * Implements the counted records for one visited place, held either as a path or as a network
 * item. IsSameAs decides equality in steps: the base compares kind and display name, and the path
 * kind adds its path, so changing how names are built also changes which places count as the same.
 */
#include "appgui/BrowseFileInfo.h"

#include <cwchar>

#include "appgui/detail/AppGuiStrings.h"
#include "foundation/OvNetItem.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/crt/Strings.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/kernel/Interlocked.h"

namespace {
// Display names are kept to 128 characters.
constexpr int kDisplayNameMax = 128;
}  // namespace

// ---- CFileInfoRef ----

void CFileInfoRef::Assign(CFileInfo* record) {
  // With the same record on both sides, releasing first could free it before AddRef runs.
  if (record != nullptr) record->AddRef();
  if (m_pRecord != nullptr) m_pRecord->Release();
  m_pRecord = record;
}

// ---- CBrowseFileInfo ----

CBrowseFileInfo::~CBrowseFileInfo() = default;

bool CBrowseFileInfo::IsSameAs(const CBrowseFileInfo* other) const {
  if (other == nullptr || other->GetKind() != GetKind()) return false;
  return GetDisplayName().CompareNoCase(other->GetDisplayName()) == 0;
}

LONG CBrowseFileInfo::DoAddRef() { return InterlockedIncrement(&m_nRef); }

LONG CBrowseFileInfo::DoRelease() {
  // The count is kept in a local because m_nRef no longer exists after delete this. Only a record
  // made with new may come down to 0 here.
  const LONG count = InterlockedDecrement(&m_nRef);
  if (count == 0) delete this;
  return count;
}

// ---- CBFISimple ----

CBFISimple::CBFISimple(int kind, CFileInfo* record) : m_nKind(kind) {
  m_fileInfo = record;
  if (record != nullptr) m_strPath = static_cast<const wchar_t*>(record->GetPath());
}

CBFISimple::CBFISimple(int kind, const wchar_t* path) : m_strPath(path != nullptr ? path : L""), m_nKind(kind) {
  ApplyDisplayNameRule(path, true);
}

CBFISimple::~CBFISimple() = default;

void CBFISimple::ApplyDisplayNameRule(const wchar_t* path, bool withNetworkRoot) {
  using namespace appgui_detail;
  const wchar_t* text = path != nullptr ? path : L"";
  // The first two pseudo paths must match in exact case, the network root in any case; a near miss
  // is treated as an ordinary path.
  if (wcscmp(text, L"DRIVELIST\\") == 0) {
    m_strDisplayName = LoadAppGuiString(eStrDriveList);
  } else if (wcscmp(text, L"wrkhistlist\\") == 0) {
    m_strDisplayName = LoadAppGuiString(eStrWorkHistory);
  } else if (withNetworkRoot && _wcsicmp(text, L"UNC_ROOT\\") == 0) {
    m_strDisplayName = LoadAppGuiString(eStrNetworkPaths);
  } else {
    wchar_t compact[kDisplayNameMax] = {};
    // The size passed includes the closing null, so a compacted path has at most 127 characters
    // and passes SetDisplayName uncut. If compacting fails, the full text goes in and is cut
    // there.
    SetDisplayName(PathCompactPathExW(compact, text, kDisplayNameMax, 0) ? compact : text);
  }
}

bool CBFISimple::IsSameAs(const CBrowseFileInfo* other) const {
  if (!CBrowseFileInfo::IsSameAs(other)) return false;
  // The other record's path: its first text member, which every kind with
  // a path keeps (a network place's is empty).
  OvOSAL::OvString otherPath;
  if (const auto* simple = dynamic_cast<const CBFISimple*>(other)) otherPath = simple->m_strPath;
  return m_strPath.CompareNoCase(otherPath) == 0;
}

void CBFISimple::SetDisplayName(const wchar_t* name) {
  OvOSAL::OvString text(name != nullptr ? name : L"");
  if (text.GetLength() > kDisplayNameMax) {
    text = text.Left(kDisplayNameMax - 3);
    text += L"..";
  }
  m_strDisplayName = text;
}

CFileInfo* CBFISimple::GetFileInfo() {
  if (m_fileInfo.Get() != nullptr) return m_fileInfo.Get();
  auto* record = new CFileInfo;
  // This reference holds the record during the read. On success m_fileInfo adds its own, which
  // outlives the Release below; on failure that Release gives up the reference and m_fileInfo
  // stays null.
  record->AddRef();
  const bool read = media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(m_strPath), *record, 0, 0);
  if (read) m_fileInfo = record;
  record->Release();
  return read ? m_fileInfo.Get() : nullptr;
}

// ---- CBFINetwork ----

CBFINetwork::CBFINetwork(int kind, OvOSAL::Net::OvNetItem* item) : m_nKind(kind), m_pItem(item) {
  if (m_pItem != nullptr) {
    m_pItem->AddRef();
    SetDisplayName(m_pItem->GetFullName());
  }
}

CBFINetwork::~CBFINetwork() {
  if (m_pItem != nullptr) m_pItem->Release();
}

void CBFINetwork::SetDisplayName(const wchar_t* name) {
  OvOSAL::OvString text(name != nullptr ? name : L"");
  if (text.GetLength() > kDisplayNameMax) text = text.Left(kDisplayNameMax);
  m_strDisplayName = text;
}
