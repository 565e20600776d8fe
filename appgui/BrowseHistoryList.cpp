/*
 * Keeps the visited places in an array of raw pointers, each entry owning one reference, and moves
 * an index through them for back and forward. New places enter through Add, which removes equal
 * entries, appends, trims and moves the index to the end. Load feeds stored paths through the same
 * Add, so the duplicate and limit rules hold there too and a limit must be set beforehand to
 * apply.
 */
#include "appgui/BrowseHistoryList.h"

#include "appgui/BrowseFileInfo.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"

namespace {

OvOSAL::OvString PathKey(int n) {
  OvOSAL::OvString key;
  key.Format(L"Path_%d", n);
  return key;
}

OvOSAL::OvString KindKey(int n) {
  OvOSAL::OvString key;
  key.Format(L"ID_%d", n);
  return key;
}

COVIniFile OpenUserIni() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  return manager != nullptr ? manager->OpenUserProgramIni() : COVIniFile();
}

}  // namespace

CBrowseHistoryList::CBrowseHistoryList() = default;

CBrowseHistoryList::~CBrowseHistoryList() { ReleaseAll(); }

CBrowseFileInfo* CBrowseHistoryList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<CBrowseFileInfo*>(m_entries.GetAt(index));
}

// Leaves m_nCurrent alone, so a caller that removes entries must correct the position itself.
void CBrowseHistoryList::RemoveEntry(int index) {
  CBrowseFileInfo* entry = GetAt(index);
  m_entries.RemoveAt(index);
  if (entry != nullptr) entry->Release();
}

bool CBrowseHistoryList::Add(CBrowseFileInfo* record) {
  if (record == nullptr) return false;
  if (GetCount() > 0) {
    CBrowseFileInfo* current = GetAt(m_nCurrent);
    if (current != nullptr && current->IsSameAs(record)) return false;
  }
  // Runs from the end because RemoveAt shifts later entries down; going upwards would skip the one
  // after each removal.
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (GetAt(i)->IsSameAs(record)) RemoveEntry(i);
  }
  m_entries.Add(record);
  record->AddRef();
  // Add puts in one entry at a time, so removing one is enough. With a limit of 10 and 10 distinct
  // entries, the eleventh pushes out index 0 and the position becomes 9.
  if (GetCount() > m_nMaxCount) RemoveEntry(0);
  m_nCurrent = GetCount() - 1;
  return true;
}

CBFISimple* CBrowseHistoryList::AddFolder(const wchar_t* path, int kind, CFileInfo* record) {
  auto* folder = new CBFISimple(kind, record);
  // Without this reference a refused folder would be left with nobody to delete it; the Release in
  // the failure branch does that.
  folder->AddRef();
  folder->SetPath(path);
  folder->ApplyDisplayNameRule(path, /*withNetworkRoot=*/false);
  if (!Add(folder)) {
    folder->Release();
    return nullptr;
  }
  folder->Release();  // the list's reference remains
  return folder;
}

CBrowseFileInfo* CBrowseHistoryList::GoTo(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  m_nCurrent = index;
  return GetAt(index);
}

CBrowseFileInfo* CBrowseHistoryList::Step(bool back) {
  const int next = m_nCurrent + (back ? -1 : 1);
  if (next < 0 || next >= GetCount()) return nullptr;
  m_nCurrent = next;
  return GetAt(next);
}

bool CBrowseHistoryList::PeekStepName(bool back, OvOSAL::OvString* name) const {
  CBrowseFileInfo* neighbour = GetAt(m_nCurrent + (back ? -1 : 1));
  if (neighbour == nullptr) return false;
  if (name != nullptr) *name = neighbour->GetDisplayName();
  return true;
}

CBrowseFileInfo* CBrowseHistoryList::GoToLastRegularEntry() {
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (GetAt(i)->GetKind() != kWorkHistoryKind) {
      m_nCurrent = i;
      return GetAt(i);
    }
  }
  return nullptr;
}

// With five entries, position 1 and a new limit of 3, two entries go, the position falls to -1 and
// is set to 0. From position 4 it would become 2, still on the same entry.
void CBrowseHistoryList::SetMaxCount(int count) {
  m_nMaxCount = count;
  // The oldest entries go; the position follows its entry and stays
  // within the list (on the oldest one left when its own entry went).
  while (GetCount() > 0 && GetCount() > m_nMaxCount) {
    RemoveEntry(0);
    --m_nCurrent;
  }
  if (GetCount() == 0)
    m_nCurrent = -1;
  else if (m_nCurrent < 0)
    m_nCurrent = 0;
}

void CBrowseHistoryList::ReleaseAll() {
  for (int i = 0; i < GetCount(); ++i) GetAt(i)->Release();
  m_entries.RemoveAll();
  m_nCurrent = -1;
}

void CBrowseHistoryList::Load(const wchar_t* section) {
  ReleaseAll();
  COVIniFile ini = OpenUserIni();
  for (int n = 0;; ++n) {
    const OvOSAL::OvString path = ini.GetString(section, PathKey(n), L"");
    if (path.IsEmpty()) break;
    const int kind = static_cast<int>(ini.GetUInt(section, KindKey(n), kBrowseKindExplorer));
    auto* place = new CBFISimple(kind, path);
    place->AddRef();
    Add(place);  // a refused place is deleted by the release
    place->Release();
  }
}

void CBrowseHistoryList::Save(const wchar_t* section) {
  COVIniFile ini = OpenUserIni();
  // Blanks the stored run of paths up to the first empty one. Load stops at an empty path, so
  // without this a shorter list would be followed by old places.
  for (int n = 0; !ini.GetString(section, PathKey(n), L"").IsEmpty(); ++n) ini.WriteString(section, PathKey(n), L"");
  if (GetCount() > 0 && ini.IsLoaded()) {
    for (int i = 0; i < GetCount(); ++i) {
      const auto* place = dynamic_cast<const CBFISimple*>(GetAt(i));
      if (place == nullptr || place->GetPath().IsEmpty()) continue;
      ini.WriteString(section, PathKey(i), place->GetPath());
      ini.WriteUInt(section, KindKey(i), static_cast<unsigned>(place->GetKind()));
    }
  }
  // Runs for an empty list too, so that the blanked keys are stored.
  ini.Save();
}
