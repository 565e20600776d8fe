#include "webradio/stations/RadioDefFolder.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <memory>
#include <vector>

#include "platform/mfc/Internet.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/base/Text.h"
#include "webradio/stations/StationText.h"

namespace {

using Node = CSerializer::Node;

using webradio::Lower;

bool EqualNoCase(const std::wstring& a, const std::wstring& b) { return Lower(a) == Lower(b); }

struct ParsedUrl {
  DWORD service = 0;
  std::wstring server, object;
  INTERNET_PORT port = 0;
};

bool ParseUrl(const std::wstring& url, ParsedUrl& parsed) {
  CString server, object;
  if (url.empty() || !AfxParseURL(url.c_str(), parsed.service, server, object, parsed.port)) return false;
  parsed.server = Lower(server.GetString());
  parsed.object = Lower(object.GetString());
  return true;
}

}  // namespace

bool RadioWildcardMatch(const std::wstring& pattern, const std::wstring& text, bool ignoreCase) {
  // The platform's match of one file-name spec, without its "*.*" rule.
  return sonvera::shlwapi::MatchWildcard(text.c_str(), pattern.c_str(), ignoreCase);
}

CRadioDefFolder::CRadioDefFolder(CRadioDefFolder* owner) : m_isLinkFolder(owner != nullptr), m_owner(owner) {
  guid = NewRadioGuid();
  kind = eKindFolder;
  format = L"Folder";
  if (owner == nullptr) m_index.reserve(7919);
}

CRadioDefFolder::~CRadioDefFolder() { RemoveAll(); }

CRadioDef* CRadioDefFolder::Clone() const {
  auto* copy = new CRadioDefFolder(m_owner);
  copy->CopyFrom(*this);
  return copy;
}

void CRadioDefFolder::TakeIn(CRadioDef* entry, bool takeOver) {
  if (takeOver) entry->SetParent(this);
  if (!m_isLinkFolder) m_index[RadioGuidText(entry->guid)] = entry;
}

void CRadioDefFolder::DestroyIfOwned(CRadioDef* entry) {
  if (entry != nullptr && entry->GetParent() == this) delete entry;
}

CRadioDefFolder::Position CRadioDefFolder::AddHead(CRadioDef* entry, bool takeOver) {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  if (entry == nullptr) return m_children.end();
  TakeIn(entry, takeOver);
  return m_children.insert(m_children.begin(), entry);
}

CRadioDefFolder::Position CRadioDefFolder::AddTail(CRadioDef* entry, bool takeOver) {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  if (entry == nullptr) return m_children.end();
  TakeIn(entry, takeOver);
  return m_children.insert(m_children.end(), entry);
}

CRadioDefFolder::Position CRadioDefFolder::InsertBefore(const Position* position, CRadioDef* entry) {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  if (entry == nullptr) return m_children.end();
  TakeIn(entry, true);
  return m_children.insert(position != nullptr ? *position : m_children.begin(), entry);
}

CRadioDefFolder::Position CRadioDefFolder::InsertAfter(const Position* position, CRadioDef* entry) {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  if (entry == nullptr) return m_children.end();
  TakeIn(entry, true);
  if (position == nullptr || *position == m_children.end()) return m_children.insert(m_children.end(), entry);
  return m_children.insert(std::next(*position), entry);
}

void CRadioDefFolder::SetAt(Position position, CRadioDef* entry) {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  if (entry == nullptr || position == m_children.end()) return;
  TakeIn(entry, true);
  *position = entry;
}

void CRadioDefFolder::Remove(CRadioDef* entry) {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  if (entry == nullptr) return;
  auto it = std::find(m_children.begin(), m_children.end(), entry);
  if (it != m_children.end()) {
    m_children.erase(it);
    entry->SetParent(nullptr);
  }
  if (!m_isLinkFolder) {
    auto hit = m_index.find(RadioGuidText(entry->guid));
    if (hit != m_index.end() && hit->second == entry) m_index.erase(hit);
  }
}

void CRadioDefFolder::RemoveAll() {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  while (!m_children.empty()) {
    CRadioDef* entry = m_children.front();
    m_children.pop_front();
    DestroyIfOwned(entry);
  }
  m_index.clear();
}

void CRadioDefFolder::CopyFrom(const CRadioDefFolder& source) {
  if (&source == this) return;
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  std::lock_guard<std::recursive_timed_mutex> holdSource(const_cast<CRadioDefFolder&>(source).m_lock);
  static_cast<CRadioDef&>(*this) = static_cast<const CRadioDef&>(source);
  m_iconIndex = source.m_iconIndex;
  m_isLinkFolder = source.m_isLinkFolder;
  m_owner = source.m_owner;
  RemoveAll();
  for (CRadioDef* entry : source.m_children) {
    if (const auto* folder = dynamic_cast<const CRadioDefFolder*>(entry)) {
      auto* copy = new CRadioDefFolder(m_owner);
      copy->CopyFrom(*folder);
      AddTail(copy, true);
    } else {
      AddTail(entry->Clone(), true);
    }
  }
}

CRadioDef* CRadioDefFolder::FindByGuid(const GUID& id, bool recursive, bool byLinkGuid) {
  if (IsNilRadioGuid(id)) return nullptr;
  if (!m_isLinkFolder) {
    auto hit = m_index.find(RadioGuidText(id));
    return hit != m_index.end() ? hit->second : nullptr;
  }
  for (CRadioDef* entry : m_children) {
    const auto* link = dynamic_cast<const CVirtRadioDef*>(entry);
    const GUID own = link != nullptr && byLinkGuid ? link->GetLinkGuid() : entry->guid;
    if (SameRadioGuid(own, id)) return entry;
    if (recursive)
      if (auto* folder = dynamic_cast<CRadioDefFolder*>(entry))
        if (CRadioDef* hit = folder->FindByGuid(id, true, false)) return hit;
  }
  return nullptr;
}

CRadioDef* CRadioDefFolder::FindByTitle(const std::wstring& title, int bitrate, bool recursive) {
  const int wanted = NormalizeBitrate(bitrate);
  for (CRadioDef* entry : m_children) {
    if (recursive)
      if (auto* folder = dynamic_cast<CRadioDefFolder*>(entry))
        if (CRadioDef* hit = folder->FindByTitle(title, bitrate, true)) return hit;
    if (NormalizeBitrate(entry->GetBitrate()) == wanted && EqualNoCase(entry->GetTitle(), title)) return entry;
  }
  return nullptr;
}

CRadioDef* CRadioDefFolder::FindByUrl(const std::wstring& url, int bitrate, bool recursive) {
  ParsedUrl wanted;
  if (!ParseUrl(url, wanted)) return nullptr;
  const int rate = NormalizeBitrate(bitrate);
  for (CRadioDef* entry : m_children) {
    if (auto* folder = dynamic_cast<CRadioDefFolder*>(entry)) {
      if (recursive)
        if (CRadioDef* hit = folder->FindByUrl(url, bitrate, true)) return hit;
      continue;
    }
    if (rate != 0 && NormalizeBitrate(entry->GetBitrate()) != rate) continue;
    ParsedUrl other;
    if (!ParseUrl(sonvera::win32::Utf8ToWide(entry->GetURL()), other)) continue;
    if (other.server == wanted.server && other.object == wanted.object && other.service == wanted.service &&
        other.port == wanted.port)
      return entry;
  }
  return nullptr;
}

CRadioDefFolder* CRadioDefFolder::FindChildFolder(const std::wstring& name) {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  for (CRadioDef* entry : m_children)
    if (auto* folder = dynamic_cast<CRadioDefFolder*>(entry))
      if (EqualNoCase(folder->GetTitle(), name)) return folder;
  return nullptr;
}

CRadioDef* CRadioDefFolder::FindByPath(const std::wstring& path) {
  if (path.empty()) return nullptr;
  CRadioDef* current = this;
  if (path.front() == L'/') {
    current = GetRootFolder(*this);
    if (current == nullptr) return nullptr;
  }
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find(L'/', at);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      current = current->GetParent();
      if (current == nullptr) return nullptr;
      continue;
    }
    auto* folder = dynamic_cast<CRadioDefFolder*>(current);
    if (folder == nullptr) return nullptr;
    CRadioDef* next = nullptr;
    for (CRadioDef* entry : folder->m_children)
      if (EqualNoCase(entry->GetTitle(), part)) {
        next = entry;
        break;
      }
    if (next == nullptr) return nullptr;
    current = next;
    if (!next->IsFolder()) break;
  }
  return current;
}

void CRadioDefFolder::Search(const CRadioDef* filter, CRadioDefFolder* result, bool ignoreCase) {
  if (filter == nullptr || result == nullptr) return;
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  auto matches = [&](const std::wstring& pattern, const std::wstring& text) {
    return pattern.empty() || RadioWildcardMatch(pattern, text, ignoreCase);
  };
  const int format = filter->GetFormat();
  const int rate = NormalizeBitrate(filter->GetBitrate());
  for (CRadioDef* entry : m_children) {
    const bool hit = matches(filter->GetAuthor(), entry->GetAuthor()) &&
                     (format < eKindWM || format > eKindFolder || entry->GetFormat() == format) &&
                     (rate == 0 || NormalizeBitrate(entry->GetBitrate()) == rate) &&
                     (!filter->GetHasIDTags() || entry->GetHasIDTags()) &&
                     matches(filter->GetGenre(), entry->GetGenre()) && matches(filter->GetTitle(), entry->GetTitle()) &&
                     matches(sonvera::win32::Utf8ToWide(filter->GetURL()), sonvera::win32::Utf8ToWide(entry->GetURL())) &&
                     matches(filter->GetStationUrl(), entry->GetStationUrl());
    if (hit) result->AddTail(entry, false);
    if (auto* folder = dynamic_cast<CRadioDefFolder*>(entry)) folder->Search(filter, result, ignoreCase);
  }
}

bool CRadioDefFolder::Lock(unsigned long timeoutMs) {
  if (timeoutMs == 0xFFFFFFFFul) {
    m_lock.lock();
    return true;
  }
  return m_lock.try_lock_for(std::chrono::milliseconds(timeoutMs));
}

void CRadioDefFolder::Unlock() { m_lock.unlock(); }

size_t CRadioDefFolder::GetCount() {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  return m_children.size();
}

std::vector<CRadioDef*> CRadioDefFolder::GetChildren() {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  return std::vector<CRadioDef*>(m_children.begin(), m_children.end());
}

CSerializer::Node CRadioDefFolder::SaveFolderDef(CSerializer::Document& document, const CSerializer::Node& parent,
                                                bool linkOnly) {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  Node element = CSerializer::CreateElement(document, CString(GetElementName()));
  CSerializer::AppendChild(parent, element);
  // The folder's own attributes are a station's ("Format" is "Folder").
  WriteRadioDefAttributes(*this, element);
  CSerializer::SetAttributeInt(element, L"IconIndex", m_iconIndex);
  CSerializer::SetAttribute(element, L"IsLinkNode", m_isLinkFolder ? L"1" : L"0");
  for (CRadioDef* entry : m_children)
    if (m_isLinkFolder || entry->GetLinkCount() > 0 || entry->IsFolder()) SaveDef(*entry, document, element, linkOnly);
  return element;
}

bool CRadioDefFolder::LoadFolderDef(const CSerializer::Node& element) {
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  RemoveAll();
  {
    // The station attributes, read as a plain station would read them.
    CRadioDef plain(static_cast<const CRadioDef&>(*this));
    ::LoadDef(plain, element, false);
    CRadioDef* keptParent = parentFolder;
    static_cast<CRadioDef&>(*this) = plain;
    parentFolder = keptParent;
  }
  kind = eKindFolder;
  format = L"Folder";
  CSerializer::GetAttributeInt(element, L"IconIndex", m_iconIndex);
  // "IsLinkNode" is not read: the folder stays the kind it was made as.
  if (m_isLinkFolder) {
    CSerializer::ForEachChildElement(element, [&](const Node& child) {
      if (child.GetNodeName() != L"RadioDefFolder") return;
      auto* folder = new CRadioDefFolder(m_owner);
      folder->LoadFolderDef(child);
      AddTail(folder, true);
    });
  }
  CSerializer::ForEachChildElement(element, [&](const Node& child) {
    if (child.GetNodeName() != L"RadioDef") return;
    if (!m_isLinkFolder) {
      auto* station = new CRadioDef();
      station->guid = NewRadioGuid();
      ::LoadDef(*station, child, false);
      AddTail(station);
      return;
    }
    auto link = std::make_unique<CVirtRadioDef>(nullptr);
    ::LoadDef(*link, child, true);
    CRadioDef* target = m_owner != nullptr ? m_owner->FindByGuid(link->GetLinkGuid(), false, false) : nullptr;
    // A link to a station the store does not hold is dropped.
    if (target == nullptr || target->IsFolder()) return;
    link->SetLink(target);
    AddTail(link.release());
  });
  return true;
}

CLimitedStationsFolder::CLimitedStationsFolder(CRadioDefFolder* owner, int limit)
    : CRadioDefFolder(owner), m_limit(limit) {}

CRadioDefFolder::Position CLimitedStationsFolder::AddTail(CRadioDef* entry) {
  if (entry == nullptr) return m_children.end();
  std::lock_guard<std::recursive_timed_mutex> hold(m_lock);
  const auto* newLink = dynamic_cast<const CVirtRadioDef*>(entry);
  for (auto it = m_children.begin(); it != m_children.end(); ++it) {
    CRadioDef* old = *it;
    const auto* oldLink = dynamic_cast<const CVirtRadioDef*>(old);
    bool same = false;
    if (old == entry)
      same = true;
    else if (newLink != nullptr && oldLink != nullptr)
      same = newLink->IsSameTarget(*oldLink);
    else if (newLink == nullptr && oldLink == nullptr)
      same = SameRadioGuid(old->guid, entry->guid);
    if (!same) continue;
    m_children.erase(it);
    if (old != entry) DestroyIfOwned(old);
    break;
  }
  Position added = CRadioDefFolder::AddTail(entry, true);
  while (m_children.size() > static_cast<size_t>(std::max(0, m_limit))) {
    CRadioDef* oldest = m_children.front();
    m_children.pop_front();
    // The limit can drop the entry just added (a limit of 0).
    if (oldest == entry) added = m_children.end();
    DestroyIfOwned(oldest);
  }
  return added;
}
