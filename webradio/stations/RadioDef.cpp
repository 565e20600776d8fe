/*
 * Converts station entries to and from XML elements and keeps link entries tied to the stations
 * they stand for. SaveDef and LoadDef first sort out folders, which handle themselves, then links,
 * and treat the rest as plain stations. A link holds both a pointer to its station and that
 * station's identifier. The pointer is registered with the station through AddLink and RemoveLink,
 * while the identifier outlasts the binding and is what gets saved. After loading, a link has only
 * the identifier until SetLink binds it.
 */
#include "webradio/stations/RadioDef.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>

#include "foundation/TextCase.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/system/Uuid.h"
#include "webradio/stations/RadioDefFolder.h"

namespace {

using sonvera::text::StartsWithNoCase;

using Node = CSerializer::Node;

// Leaves the value alone when the attribute is not found, so whatever the caller put there
// beforehand serves as the default.
void ReadText(const Node& element, const wchar_t* name, std::wstring& value) {
  CString text;
  if (CSerializer::GetAttribute(element, name, text)) value = text.GetString();
}

void ReadInt(const Node& element, const wchar_t* name, int& value) { CSerializer::GetAttributeInt(element, name, value); }

void ReadBool(const Node& element, const wchar_t* name, bool& value) { CSerializer::GetAttributeBool(element, name, value); }

}  // namespace

// Any kind without a case of its own is written as "WM", which matches the fallback of
// FormatFromText.
std::wstring FormatToText(TRadioFormat format) {
  switch (format) {
    case CRadioDef::eKindMP3:
      return L"MP3";
    case CRadioDef::eKindOGG:
      return L"OGG";
    case CRadioDef::eKindFolder:
      return L"Folder";
    default:
      return L"WM";
  }
}

// Only the start of the text counts, in any case: "mp3 stereo" gives eKindMP3. Empty or unknown
// text ends up as eKindWM.
TRadioFormat FormatFromText(const std::wstring& text) {
  if (StartsWithNoCase(text, L"MP3")) return CRadioDef::eKindMP3;
  if (StartsWithNoCase(text, L"OGG")) return CRadioDef::eKindOGG;
  if (StartsWithNoCase(text, L"Folder")) return CRadioDef::eKindFolder;
  return CRadioDef::eKindWM;
}

std::wstring TypeToText(int live) { return live != 0 ? L"Live" : L"OnDemand"; }

// Everything that does not start with "OnDemand" counts as live, empty text included. Since
// TypeToText writes any nonzero value as "Live", a type of 5 comes back as 1.
int TypeFromText(const std::wstring& text) { return StartsWithNoCase(text, L"OnDemand") ? 0 : 1; }

GUID NewRadioGuid() {
  GUID guid{};
  ::CoCreateGuid(&guid);
  return guid;
}

bool SameRadioGuid(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::equal(std::begin(a.Data4), std::end(a.Data4), std::begin(b.Data4));
}

bool IsNilRadioGuid(const GUID& guid) { return SameRadioGuid(guid, GUID{}); }

// Gives the identifier in lower case, or empty text when the conversion fails. The system
// allocates the string, so it is copied before it is released.
std::wstring RadioGuidText(const GUID& guid) {
  RPC_WSTR text = nullptr;
  UUID uuid = guid;
  if (::UuidToStringW(&uuid, &text) != RPC_S_OK || text == nullptr) return {};
  std::wstring result(reinterpret_cast<const wchar_t*>(text));
  ::RpcStringFreeW(&text);
  return sonvera::text::Lower(result);
}

// The attribute names are the file format: each must match the one LoadDef reads, or the value is
// lost on the next load. The format text of an entry is not stored, since LoadDef derives it from
// the kind.
void WriteRadioDefAttributes(const CRadioDef& entry, const CSerializer::Node& element) {
  auto text = [&](const wchar_t* name, const std::wstring& value) { CSerializer::SetAttribute(element, name, value); };
  auto number = [&](const wchar_t* name, int value) { CSerializer::SetAttributeInt(element, name, value); };
  auto flag = [&](const wchar_t* name, bool value) { CSerializer::SetAttributeBool(element, name, value); };
  CSerializer::SetAttributeGuid(element, L"UUID", entry.guid);
  text(L"URL", sonvera::win32::Utf8ToWide(entry.address));
  text(L"AsxURL", entry.asxUrl);
  text(L"MyTitle", entry.myTitle);
  text(L"Title", entry.name);
  text(L"Author", entry.author);
  text(L"Abstract", entry.abstractText);
  text(L"Copyright", entry.copyright);
  text(L"Keywords", entry.keywords);
  text(L"PromotionURL", entry.promotionUrl);
  text(L"AlbumCoverURL", entry.albumCoverUrl);
  text(L"StationUrl", entry.webPage);
  text(L"Genre", entry.genre);
  text(L"Format", FormatToText(entry.kind));
  text(L"Type", TypeToText(entry.type));
  CSerializer::SetAttributeUInt(element, L"Bitrate", static_cast<uint32_t>(entry.bitRate));
  number(L"Level", entry.level);
  flag(L"UserModified", entry.userModified);
  flag(L"DeadStation", entry.inactive);
  text(L"ID_2", entry.id2);
  text(L"URL_ID", entry.urlId);
  text(L"DateCreate", entry.dateCreate);
  text(L"DateUpdate", entry.dateUpdate);
  flag(L"HasIDTags", entry.hasIdTags);
  number(L"Reliability", entry.reliability);
  number(L"UsageCounter", entry.usageCounter);
  number(L"SuccessRevc", entry.successRevc);
  flag(L"UserCreated", entry.userCreated);
  number(L"PinFlag", entry.pinFlag);
  number(L"StationUsage", entry.stationUsage);
  flag(L"IsNewStation", entry.isNewStation);
}

// Appends the entry's element to the parent and returns it. With linkOnly a station is reduced to
// its identifier, and a link to its own and its station's. The folder and link tests have to come
// first, because both are also CRadioDef and would otherwise be written as plain stations.
CSerializer::Node SaveDef(const CRadioDef& entry, CSerializer::Document& document, const CSerializer::Node& parent,
                          bool linkOnly) {
  if (const auto* folder = dynamic_cast<const CRadioDefFolder*>(&entry))
    return const_cast<CRadioDefFolder*>(folder)->SaveFolderDef(document, parent, linkOnly);
  if (const auto* link = dynamic_cast<const CVirtRadioDef*>(&entry)) {
    if (!linkOnly) {
      // The full element of the station it stands for, with its identifier.
      CRadioDef* target = link->GetTarget();
      // An unbound link has nothing to write, so the parent stays unchanged and the caller gets an
      // empty node. The recursion goes one step deep, as SetLink refuses a link as a target.
      return target != nullptr ? SaveDef(*target, document, parent, false) : Node();
    }
    Node element = CSerializer::CreateElement(document, CString(link->GetElementName()));
    CSerializer::AppendChild(parent, element);
    CSerializer::SetAttributeGuid(element, L"UUID", link->GetGuid());
    CSerializer::SetAttributeGuid(element, L"LinkGuid", link->GetLinkGuid());
    return element;
  }
  Node element = CSerializer::CreateElement(document, CString(entry.GetElementName()));
  CSerializer::AppendChild(parent, element);
  if (linkOnly) {
    CSerializer::SetAttributeGuid(element, L"UUID", entry.GetGuid());
    return element;
  }
  WriteRadioDefAttributes(entry, element);
  return element;
}

// Reads into an existing entry. Text attributes that are missing keep the entry's old value, while
// a missing format or type falls back to WM and live. The identifier is read before the branches
// because links and linkOnly entries need it too.
bool LoadDef(CRadioDef& entry, const CSerializer::Node& element, bool linkOnly) {
  if (auto* folder = dynamic_cast<CRadioDefFolder*>(&entry)) return folder->LoadFolderDef(element);
  CSerializer::GetAttributeGuid(element, L"UUID", entry.guid);
  if (auto* link = dynamic_cast<CVirtRadioDef*>(&entry)) {
    // A link reads its own identifier and the station's; the folder that
    // reads it binds it.
    GUID target = link->GetLinkGuid();
    if (CSerializer::GetAttributeGuid(element, L"LinkGuid", target)) link->SetLinkGuid(target);
    return true;
  }
  if (linkOnly) return true;
  // The address is kept as UTF-8 but read as wide text. Starting from the current address keeps it
  // when the attribute is missing.
  std::wstring url = sonvera::win32::Utf8ToWide(entry.address);
  ReadText(element, L"URL", url);
  entry.address = sonvera::win32::WideToUtf8(url);
  ReadText(element, L"AsxURL", entry.asxUrl);
  ReadText(element, L"MyTitle", entry.myTitle);
  ReadText(element, L"Title", entry.name);
  ReadText(element, L"Author", entry.author);
  ReadText(element, L"Abstract", entry.abstractText);
  ReadText(element, L"Copyright", entry.copyright);
  ReadText(element, L"Keywords", entry.keywords);
  ReadText(element, L"PromotionURL", entry.promotionUrl);
  ReadText(element, L"AlbumCoverURL", entry.albumCoverUrl);
  ReadText(element, L"StationUrl", entry.webPage);
  ReadText(element, L"Genre", entry.genre);
  std::wstring format;
  ReadText(element, L"Format", format);
  entry.kind = FormatFromText(format);
  // The kind may be a folder, but the format text never says so: it becomes "WM" in that case.
  entry.format = FormatToText(entry.kind == CRadioDef::eKindFolder ? CRadioDef::eKindWM : entry.kind);
  std::wstring type;
  entry.type = CSerializer::IsElement(element) && element.GetAttribute(L"Type", &type) ? TypeFromText(type) : 1;
  uint32_t bitrate = static_cast<uint32_t>(entry.bitRate);
  // The attribute is unsigned but the field is an int, so larger values are capped: 3000000000 is
  // read as 2147483647.
  if (CSerializer::GetAttributeUInt(element, L"Bitrate", bitrate))
    entry.bitRate = bitrate > 0x7fffffffu ? 0x7fffffff : static_cast<int>(bitrate);
  ReadInt(element, L"Level", entry.level);
  ReadBool(element, L"UserModified", entry.userModified);
  ReadBool(element, L"DeadStation", entry.inactive);
  ReadText(element, L"ID_2", entry.id2);
  ReadText(element, L"URL_ID", entry.urlId);
  ReadText(element, L"DateCreate", entry.dateCreate);
  ReadText(element, L"DateUpdate", entry.dateUpdate);
  ReadBool(element, L"HasIDTags", entry.hasIdTags);
  ReadInt(element, L"Reliability", entry.reliability);
  ReadInt(element, L"UsageCounter", entry.usageCounter);
  ReadInt(element, L"SuccessRevc", entry.successRevc);
  ReadBool(element, L"UserCreated", entry.userCreated);
  ReadInt(element, L"PinFlag", entry.pinFlag);
  ReadInt(element, L"StationUsage", entry.stationUsage);
  ReadBool(element, L"IsNewStation", entry.isNewStation);
  // The links of the station that was there before are no part of the
  // station read: unbind them.
  const std::vector<CRadioDef*> bound = entry.GetLinks();
  for (CRadioDef* link : bound)
    if (auto* virt = dynamic_cast<CVirtRadioDef*>(link)) virt->SetLink(nullptr);
  return true;
}

// Builds the path from the top down by recursion. Trailing slashes of the parent's path are
// dropped first, so a root without a name, whose path is "/", gives "/Rock" for its child and not
// "//Rock". A name with a slash is put in quotes to keep it apart from the separators: "Rock/Pop"
// below that root gives /"Rock/Pop".
std::wstring GetPath(const CRadioDef& entry) {
  std::wstring path = entry.parentFolder != nullptr ? GetPath(*entry.parentFolder) : std::wstring();
  std::wstring title = entry.name;
  if (title.find(L'/') != std::wstring::npos) title = L"\"" + title + L"\"";
  while (!path.empty() && path.back() == L'/') path.pop_back();
  return path + L"/" + title;
}

// Returns null when the chain has not ended after 4096 steps, and also when its top is no folder,
// as for a station without a parent. An entry that is itself a parentless folder is its own root.
CRadioDef* GetRootFolder(CRadioDef& entry) {
  CRadioDef* current = &entry;
  // Bounded, so a damaged parent chain cannot loop.
  for (int step = 0; step < 4096 && current->parentFolder != nullptr; ++step) current = current->parentFolder;
  if (current->parentFolder != nullptr) return nullptr;
  return current->IsFolder() ? current : nullptr;
}

CVirtRadioDef::CVirtRadioDef(CRadioDef* target) {
  guid = NewRadioGuid();
  SetLink(target);
}

// Signs off from the station, which would otherwise keep a pointer to a deleted link.
CVirtRadioDef::~CVirtRadioDef() {
  if (m_target != nullptr) m_target->RemoveLink(this);
  m_target = nullptr;
}

// The copy starts unbound and is bound last, through SetLink, so that the station registers it as
// a link of its own. The identifier is copied separately because SetLink does not set it when
// there is no target. The caller owns the new object.
CRadioDef* CVirtRadioDef::Clone() const {
  auto* copy = new CVirtRadioDef(nullptr);
  static_cast<CRadioDef&>(*copy) = static_cast<const CRadioDef&>(*this);
  copy->m_linkGuid = m_linkGuid;
  copy->SetLink(m_target);
  return copy;
}

// Only the pointer is dropped; the identifier stays, so the link can still be saved and bound
// again. RemoveLink is not called back here, and a notice from a station the link no longer points
// to changes nothing.
void CVirtRadioDef::OnLinkTargetGone(CRadioDef* target) {
  if (m_target == target) m_target = nullptr;
}

// Leaves the old station before joining the new one, so a link is registered with one station at
// most. Null or a refused target leaves the link unbound with its last identifier; a successful
// binding takes over the identifier of the new station.
void CVirtRadioDef::SetLink(CRadioDef* target) {
  if (m_target != nullptr) m_target->RemoveLink(this);
  // Only a station keeps its links: a link bound to a folder or to another
  // link would outlive what it stands for unnoticed.
  if (target != nullptr && (target->IsFolder() || target->IsLink())) target = nullptr;
  m_target = target;
  if (m_target != nullptr) {
    m_target->AddLink(this);
    m_linkGuid = m_target->guid;
  }
}

// Compares identifiers and not pointers, so two separate objects of the same station match. An
// unbound link matches nothing, not even another unbound one with the same stored identifier.
bool CVirtRadioDef::IsSameTarget(const CVirtRadioDef& other) const {
  if (m_target == nullptr || other.m_target == nullptr) return false;
  return SameRadioGuid(m_target->guid, other.m_target->guid);
}
