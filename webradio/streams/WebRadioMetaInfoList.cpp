/*
 * Keeps a list of title entries, converts it to XML and back, and holds the text rules around it:
 * position texts, wildcard matching and region file names. SaveXml and LoadXml wrap Save and Load
 * in a document of their own, and those go entry by entry through SaveMetaInfo and LoadMetaInfo,
 * whose attribute names must stay the same on both sides. The methods here that touch the entries
 * take the list's recursive lock, so one may call another while holding it.
 */
#include "webradio/streams/WebRadioMetaInfoList.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <cwctype>

#include "foundation/TextCase.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"

namespace {

using sonvera::xml::Node;

// Meant for single numbers: a result of more than 63 characters is cut off.
std::wstring Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::wstring Format(const char* format, ...) {
  char buffer[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return sonvera::win32::Utf8ToWide(buffer);
}

bool Get(const Node& element, const wchar_t* name, std::wstring& value) { return element.GetAttribute(name, &value); }

// Like the getters after it, this leaves `out` as it was when the attribute is missing, so the
// caller's value serves as the default.
void GetText(const Node& element, const wchar_t* name, std::wstring& out) {
  std::wstring value;
  if (Get(element, name, value)) out = value;
}

// Text that does not start with a number gives 0, not the old value.
void GetInt64(const Node& element, const wchar_t* name, int64_t& out) {
  std::wstring value;
  if (Get(element, name, value)) out = std::wcstoll(value.c_str(), nullptr, 10);
}

// Any number but 0 is true; a word such as "true" reads as 0 and is therefore false.
void GetBool(const Node& element, const wchar_t* name, bool& out) {
  std::wstring value;
  if (Get(element, name, value)) out = std::wcstol(value.c_str(), nullptr, 10) != 0;
}

void GetDouble(const Node& element, const wchar_t* name, double& out) {
  std::wstring value;
  if (Get(element, name, value)) out = std::wcstod(value.c_str(), nullptr);
}

}  // namespace

// The local fields go through timegm because mktime would take the zone's offset off again. The
// result is 0 when the time cannot be converted.
double WebRadioNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  // Local time as if it were UTC, counted in days from 30 Dec 1899.
  const double seconds = double(timegm(&local));
  // 25569 days lie between 30 Dec 1899 and 1 Jan 1970. Noon on 2 Jan 1970 is 129600 seconds or 1.5
  // days, which gives 25570.5.
  return seconds / 86400.0 + 25569.0;
}

// Returns the null node when no element could be made. `index` is not written, since Load numbers
// the entries anew. An attribute added here is lost on the way back unless LoadMetaInfo reads it
// too.
Node SaveMetaInfo(const CWebRadioMetaInfo& info, sonvera::xml::Document& document, const Node& parent) {
  Node element = document.CreateElement(L"WebRadioMetaInfo");
  if (element.IsNull()) return element;
  parent.AppendChild(element);
  element.SetAttribute(L"Album", info.album);
  element.SetAttribute(L"Author", info.author);
  element.SetAttribute(L"Title", info.title);
  element.SetAttribute(L"FileLocation", info.fileLocation);
  element.SetAttribute(L"SkipFile", info.skipFile ? L"1" : L"0");
  element.SetAttribute(L"Year", Format("%i", info.year));
  element.SetAttribute(L"FilePos", Format("%" PRId64, info.filePos));
  element.SetAttribute(L"SampleFilePos", Format("%" PRId64, info.sampleFilePos));
  element.SetAttribute(L"Time", Format("%f", info.time));
  element.SetAttribute(L"Bitrate", Format("%u", unsigned(info.bitRate)));
  element.SetAttribute(L"Filelen", Format("%" PRId64, info.fileLen));
  element.SetAttribute(L"IsTimeShift", info.isTimeShift ? L"1" : L"0");
  element.SetAttribute(L"TimeSpan", Format("%f", info.timeSpan));
  element.SetAttribute(L"Genre", info.genre);
  return element;
}

void LoadMetaInfo(CWebRadioMetaInfo& info, const Node& element) {
  GetText(element, L"Album", info.album);
  GetText(element, L"Author", info.author);
  GetText(element, L"Title", info.title);
  GetText(element, L"FileLocation", info.fileLocation);
  GetBool(element, L"SkipFile", info.skipFile);
  // Year and bit rate pass through 64-bit locals to suit GetInt64. The locals start from the
  // present value, so a missing attribute changes nothing.
  int64_t year = info.year;
  GetInt64(element, L"Year", year);
  info.year = int(year);
  GetInt64(element, L"FilePos", info.filePos);
  GetInt64(element, L"SampleFilePos", info.sampleFilePos);
  GetDouble(element, L"Time", info.time);
  int64_t bitRate = info.bitRate;
  GetInt64(element, L"Bitrate", bitRate);
  info.bitRate = DWORD(bitRate);
  GetInt64(element, L"Filelen", info.fileLen);
  GetBool(element, L"IsTimeShift", info.isTimeShift);
  GetDouble(element, L"TimeSpan", info.timeSpan);
  GetText(element, L"Genre", info.genre);
}

void CWebRadioMetaInfoList::CopyFrom(const CWebRadioMetaInfoList& other) {
  std::lock_guard<std::recursive_mutex> own(m_Lock);
  std::lock_guard<std::recursive_mutex> theirs(other.m_Lock);
  m_Entries = other.m_Entries;
}

void CWebRadioMetaInfoList::RemoveAll() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_Entries.clear();
}

void CWebRadioMetaInfoList::Add(const CWebRadioMetaInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_Entries.push_back(info);
}

// A position beyond the end appends: 10 in a list of three entries becomes 3.
void CWebRadioMetaInfoList::Insert(size_t at, const CWebRadioMetaInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (at > m_Entries.size()) at = m_Entries.size();
  m_Entries.insert(m_Entries.begin() + std::ptrdiff_t(at), info);
}

size_t CWebRadioMetaInfoList::GetCount() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_Entries.size();
}

// Hands out a copy, so the caller can walk it without the lock; later changes to the list do not
// show in it.
std::vector<CWebRadioMetaInfo> CWebRadioMetaInfoList::GetEntries() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_Entries;
}

Node CWebRadioMetaInfoList::Save(sonvera::xml::Document& document, const Node& parent) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  Node element = document.CreateElement(GetElementName());
  if (element.IsNull()) return element;
  parent.AppendChild(element);
  for (const CWebRadioMetaInfo& info : m_Entries) SaveMetaInfo(info, document, element);
  return element;
}

// Replaces the old entries and skips children of other names. An element without entries is no
// failure: it gives an empty list and true.
bool CWebRadioMetaInfoList::Load(const Node& element) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_Entries.clear();
  int index = 0;
  for (Node child = element.GetFirstChild(); !child.IsNull(); child = child.GetNextSibling()) {
    if (!child.IsElement() || child.GetNodeName() != L"WebRadioMetaInfo") continue;
    CWebRadioMetaInfo info;
    // Makes a missing Year read as 0, whatever a new entry starts with; MakeTag then writes no
    // year.
    info.year = 0;
    LoadMetaInfo(info, child);
    // Counts only the entries taken, from 0, so skipped children leave no gaps.
    info.index = index++;
    m_Entries.push_back(info);
  }
  return true;
}

// Only Save needs the lock; the text is then made from the local document.
std::string CWebRadioMetaInfoList::SaveXml() const {
  sonvera::xml::Document document;
  Save(document, document.GetDocumentNode());
  return document.GetXML();
}

// The list is emptied on both failures, XML that does not parse and XML without the list's
// element, so old entries never outlast a failed load.
bool CWebRadioMetaInfoList::LoadXml(const std::string& xml) {
  sonvera::xml::Document document;
  if (!document.LoadXML(sonvera::win32::Utf8ToWide(xml))) {
    RemoveAll();
    return false;
  }
  for (Node node = document.GetFirstChild(); !node.IsNull(); node = node.GetNextSibling())
    if (node.IsElement() && node.GetNodeName() == GetElementName()) return Load(node);
  RemoveAll();
  return false;
}

// The plain form has all fields and milliseconds; the localized one drops the milliseconds and
// leading hours of zero. 5000000 samples give "00:01:53,378" or "01:53". A negative position is
// formatted by its magnitude with "- " in front.
std::wstring FormatSamplePosition(int64_t samples, bool localized) {
  const bool negative = samples < 0;
  const int64_t magnitude = negative ? -samples : samples;
  // Samples are taken as 44100 per second, that is 44.1 per millisecond, and the fraction is cut:
  // 5000000 / 44.1 gives 113378.
  const int64_t milliseconds = int64_t(double(magnitude) / 44.1);
  const int ms = int(milliseconds % 1000), seconds = int((milliseconds / 1000) % 60),
            minutes = int((milliseconds / 60000) % 60), hours = int(milliseconds / 3600000);
  wchar_t text[64];
  if (!localized) {
    std::swprintf(text, 64, L"%02i:%02i:%02i,%03i", hours, minutes, seconds, ms);
  } else if (hours != 0) {
    std::swprintf(text, 64, L"%02i:%02i:%02i", hours, minutes, seconds);
  } else if (minutes != 0) {
    std::swprintf(text, 64, L"%02i:%02i", minutes, seconds);
  } else {
    std::swprintf(text, 64, L"00:%02i", seconds);
  }
  return negative ? L"- " + std::wstring(text) : std::wstring(text);
}

std::wstring CWebRadioMetaInfo::FormatPosition(bool localized) const {
  return FormatSamplePosition(sampleFilePos, localized);
}

// " Foo Bar " becomes "*foo*bar*", so the words are found in this order anywhere in a text. Text
// of spaces alone gives an empty pattern, which Matches skips.
std::wstring MakeWildcardPattern(const std::wstring& text) {
  std::wstring p = sonvera::text::Lower(text);
  const size_t first = p.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  p = p.substr(first, p.find_last_not_of(L' ') - first + 1);
  // A pattern with its own wildcards gets no outer stars, so "foo*" matches only at the start of a
  // text.
  if (p.find_first_of(L"*?") != std::wstring::npos) return p;
  for (wchar_t& c : p)
    if (c == L' ') c = L'*';
  return L"*" + p + L"*";
}

// Compares case as it stands, so both sides must be lowered beforehand, as Matches does.
bool WildcardMatch(const std::wstring& pattern, const std::wstring& text) {
  // Greedy matching with one back-track point: the last "*".
  size_t p = 0, t = 0, star = std::wstring::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = t;
    } else if (star != std::wstring::npos) {
      // On a mismatch the last star swallows one more character and matching resumes behind it.
      // With "*ab" on "aab" the first try fails at the second "a"; the star then takes the first
      // "a" and "ab" fits.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

namespace {

using sonvera::text::Lower;

// The extension of a path's last component, with its dot ("" for none).
std::wstring ExtensionOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  const size_t dot = path.find_last_of(L'.');
  // A dot in front of the last separator belongs to a folder name and makes no extension.
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  return path.substr(dot);
}

}  // namespace

// The recording's own path serves as the folder: "show.mp3" and 7 give "show.mp3\region007.mp3".
// Numbers from 1000 on simply take more digits.
std::wstring MakeRegionFileName(const std::wstring& recording, int number) {
  wchar_t digits[16];
  std::swprintf(digits, 16, L"%.3d", number);
  return recording + L"\\region" + digits + ExtensionOf(recording);
}

// An existing folder is refused whatever its name; a path that does not exist is judged by its
// name alone.
bool IsRegionFileName(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::wstring extension = ExtensionOf(name);
  name.resize(name.size() - extension.size());
  if (name.size() < 6 || Lower(name.substr(0, 6)) != L"region") return false;
  const std::wstring rest = name.substr(6);
  size_t digits = 0;
  while (digits < rest.size() && std::iswdigit(rest[digits])) ++digits;
  if (digits == 0) return false;
  const std::wstring number = rest.substr(0, digits);
  const unsigned long long n = std::wcstoull(number.c_str(), nullptr, 10);
  // Follows the padding of MakeRegionFileName: 7 wants three places and 1000 wants four, so
  // "region07" and "region0012" are refused.
  const size_t wanted = n <= 999 ? 3 : std::to_wstring(n).size();
  return rest.size() == wanted;
}

// Mode 0 sorts by sample position, mode 1 by file position; other modes leave the list alone.
// `index` moves with its entry and is not renumbered.
void CWebRadioMetaInfoList::Sort(int mode) {
  if (mode != 0 && mode != 1) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  auto key = [mode](const CWebRadioMetaInfo& m) { return mode == 0 ? m.sampleFilePos : m.filePos; };
  // Passes repeat until one swaps nothing. Only a strictly smaller neighbour moves forward, so
  // entries with equal positions keep their order and the loop ends.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < m_Entries.size(); ++i)
      if (key(m_Entries[i + 1]) < key(m_Entries[i])) {
        std::swap(m_Entries[i], m_Entries[i + 1]);
        swapped = true;
      }
  }
}

// One matching field of one entry is enough: an entry titled "news" matches the title "Morning
// News" whatever its author and album.
bool CWebRadioMetaInfoList::Matches(const CWebRadioMetaInfo& info) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const std::wstring title = Lower(info.title), author = Lower(info.author), album = Lower(info.album);
  for (const CWebRadioMetaInfo& entry : m_Entries) {
    const std::wstring t = MakeWildcardPattern(entry.title), a = MakeWildcardPattern(entry.author),
                       b = MakeWildcardPattern(entry.album);
    // Empty patterns are left out because an empty pattern matches an empty text: an entry without
    // an album would otherwise match every title without one.
    if ((!t.empty() && WildcardMatch(t, title)) || (!a.empty() && WildcardMatch(a, author)) ||
        (!b.empty() && WildcardMatch(b, album)))
      return true;
  }
  return false;
}
