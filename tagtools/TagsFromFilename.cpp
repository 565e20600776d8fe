/*
 * Proposes tags from the names of files and their folders. Build turns the paths into levels, file
 * names at level 0 and one folder further out with each level, and keeps the delimiters a level's
 * names share. A field id on a delimiter says which tag the text after it fills; GuessTagColumns
 * can set such ids from the rows' pieces. A row's ApplyPattern then cuts its own path with
 * CutLevelName and joins and formats the pieces into values, which WriteTags writes. The format
 * types and the two extra character sets are shared by all rows.
 */
#include "tagtools/TagsFromFilename.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <ctime>
#include <unordered_set>

#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoEx.h"
#include "media/WriteContentInfo.h"
#include "platform/crt/Strings.h"
#include "platform/mfc/Collections.h"
#include "platform/win32/nls/Characters.h"
#include "platform/win32/user/Cursor.h"

namespace {

// Looked up with the kind as index, so the rows must keep the order of the ec_ constants. Only the
// last four have a frame id; WriteTags reaches those tags through it and the tags before them
// through setters.
const STagKindInfo kKinds[ec_Count] = {
    {L"ec_Name", 62410, L"Dateiname", 280, nullptr},
    {L"ec_Titel", 2006, L"Titel", 200, nullptr},
    {L"ec_Artist", 2007, L"K\u00fcnstler", 200, nullptr},
    {L"ec_Album", 2008, L"Album", 200, nullptr},
    {L"ec_Track", 1033, L"Tracknummer", 100, nullptr},
    {L"ec_Comment", 59558, L"Kommentar", 200, nullptr},
    {L"ec_Year", 59489, L"Jahr", 100, nullptr},
    {L"ec_Genre", 59490, L"Genre", 200, nullptr},
    {L"ec_Komponist", 60224, L"Komponist", 200, L"TCOM"},
    {L"ec_OriginalArtist", 60225, L"Originalk\u00fcnstler", 200, L"TOPE"},
    {L"ec_Orchester", 60226, L"Orchester", 200, L"TPE2"},
    {L"ec_Texter", 60227, L"Texter", 200, L"TEXT"},
};

int g_formatTypes[ec_Count - 1] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
std::wstring g_extraSpaces = L" ";
std::wstring g_extraPunctuation;

constexpr size_t kMaxNameChars = 259;

// CharUpperW takes a single character in place of a pointer when the upper bits are zero, and
// returns the result the same way; no buffer is involved.
wchar_t Upper(wchar_t c) { return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c))))); }
wchar_t Lower(wchar_t c) { return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c))))); }
std::wstring LowerText(std::wstring text) {
  for (wchar_t& c : text) c = Lower(c);
  return text;
}
// wcschr also finds the closing zero of the set, so a zero character has to be ruled out first.
bool InSet(const wchar_t* set, wchar_t c) { return c != 0 && set != nullptr && std::wcschr(set, c) != nullptr; }
bool IsSeparator(wchar_t c) { return IsNameDelimiter(c); }
bool IsWhiteSpace(wchar_t c) {
  WORD type = 0;
  return c != 0 && GetStringTypeW(CT_CTYPE1, &c, 1, &type) != FALSE && (type & C1_SPACE) != 0;
}
bool IsApostrophe(wchar_t c) { return c == L'\'' || c == L'\u00b4' || c == L'`'; }
bool IsDigitsOnly(const std::wstring& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::wstring LastComponent(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
// Only the last dot counts: "a.b.mp3" becomes "a.b". The callers use it for level 0 alone, as a
// folder name such as "Vol. 2" would lose its end.
std::wstring WithoutExtension(const std::wstring& name) {
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring PathOf(const CFileInfo& record) {
  return static_cast<const wchar_t*>(record.GetPath().ToString());
}

void AddExpected(std::vector<int>& expected, int kind) {
  if (kind >= 1 && expected.size() < 12 && std::find(expected.begin(), expected.end(), kind) == expected.end())
    expected.push_back(kind);
}

}  // namespace

bool IsNameDelimiter(wchar_t c) {
  WORD type = 0;
  return c != 0 && GetStringTypeW(CT_CTYPE1, &c, 1, &type) != FALSE && (type & (C1_PUNCT | C1_SPACE)) != 0;
}

const STagKindInfo& TagKindInfo(int kind) { return kKinds[kind >= 0 && kind < ec_Count ? kind : 0]; }

int GetTagFormatType(int kind) { return kind >= 1 && kind < ec_Count ? g_formatTypes[kind - 1] : eFormatNone; }
void SetTagFormatType(int kind, int type) {
  if (kind >= 1 && kind < ec_Count && type >= eFormatNone && type <= eFormatSpacesOnly) g_formatTypes[kind - 1] = type;
}

const std::wstring& GetExtraSpaceSet() { return g_extraSpaces; }
void SetExtraSpaceSet(const std::wstring& set) { g_extraSpaces = set.empty() ? std::wstring(L" ") : set; }
const std::wstring& GetExtraPunctuationSet() { return g_extraPunctuation; }
void SetExtraPunctuationSet(const std::wstring& set) { g_extraPunctuation = set; }

void FormatName(std::wstring& text, bool clean, const wchar_t* extraSpaces, const wchar_t* extraPunctuation,
                int formatType) {
  if (formatType == eFormatNone) return;
  if (clean) {
    for (wchar_t& c : text) {
      if (InSet(extraPunctuation, c)) continue;
      if (InSet(extraSpaces, c) || (c != L' ' && IsWhiteSpace(c))) c = L' ';
    }
  }
  if (formatType == eFormatUpper) {
    for (wchar_t& c : text) c = Upper(c);
  } else if (formatType == eFormatCapitalizeWords || formatType == eFormatLower || formatType == eFormatFirstCapital ||
             (formatType < 0 && clean)) {
    // Lower case is the base for capitals too: the loop below or the last step then raises single
    // letters. A negative type with `clean` off changes no case and only reduces blanks.
    for (wchar_t& c : text) c = Lower(c);
  }
  const bool capitalize = clean && (formatType == eFormatCapitalizeWords || formatType < 0);
  std::wstring out;
  out.reserve(text.size());
  bool upperNext = false;
  for (size_t i = 0; i < text.size();) {
    const wchar_t c = text[i];
    if (c == L' ') {
      size_t run = 0;
      while (i + run < text.size() && text[i + run] == L' ') ++run;
      const bool atStart = i == 0, atEnd = i + run == text.size();
      i += run;
      if (run == 1 && atStart) continue;
      if (run == 1 && atEnd) break;
      out.push_back(L' ');
      // Only a blank sets this, and the next character uses it up: in "song (live)" the bracket
      // takes it, so the "l" stays small unless "(" is in one of the sets.
      upperNext = capitalize;
      continue;
    }
    wchar_t put = c;
    // Letters and digits of every script (an umlaut starts a word too).
    if (capitalize && (upperNext || IsCharAlphaNumericW(c) != FALSE)) {
      const wchar_t before = i > 0 ? text[i - 1] : 0;
      bool afterSet = IsCharAlphaNumericW(c) != FALSE && (InSet(extraSpaces, before) || InSet(extraPunctuation, before));
      // With "-" in a set, "hip-hop" becomes "Hip-Hop". An apostrophe in a set starts a word too,
      // as in "O'Neil", but not before a single last letter: in "don't stop" the "t" is followed
      // by a blank and stays small.
      if (afterSet && IsApostrophe(before) && IsCharAlphaW(c) != FALSE) {
        const wchar_t after = i + 1 < text.size() ? text[i + 1] : 0;
        if (after == 0 || IsWhiteSpace(after)) afterSet = false;
      }
      if (upperNext || afterSet) put = Upper(c);
    }
    upperNext = false;
    out.push_back(put);
    ++i;
  }
  if (clean && !out.empty() &&
      (formatType == eFormatCapitalizeWords || formatType == eFormatFirstCapital || formatType < 0))
    out[0] = Upper(out[0]);
  text = out;
}

// Cuts the last component off in place; returns false, with the path unchanged, when nothing would
// be left behind the root. "C:\Music\x.mp3" becomes "C:\Music"; there the last backslash is at 2,
// inside the 3 characters of the root, and the walk ends. In "\\server\share" the server counts as
// a component of its own.
bool IsRootedPathWithParent(std::wstring& path) {
  size_t rest = 0;
  if (path.size() >= 3 && std::iswalpha(static_cast<wint_t>(path[0])) && path[1] == L':' && path[2] == L'\\')
    rest = 3;
  else if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\')
    rest = 2;
  else
    return false;
  const size_t last = path.find_last_of(L'\\');
  if (last == std::wstring::npos || last < rest) return false;
  path.erase(last);
  return true;
}

long ParseLeadingNumber(const wchar_t* text) {
  if (text == nullptr) return 0;
  while (*text && !(*text >= L'0' && *text <= L'9')) ++text;
  long value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    value = value * 10 + (*text - L'0');
    // Stopping here keeps a 32-bit long from overflowing: the largest value reached is 134217727 *
    // 10 + 9, below 2147483647. Text before the digits is skipped, so "Track 07" gives 7.
    if (value > 0x7FFFFFF) break;
  }
  return value;
}

// The text has to occur inside an entry as whole words, not the entry in the text: "queen" is
// found in "Queen, The" but not in "Queens".
bool InKnownValueList(const std::vector<std::wstring>& list, const std::wstring& text) {
  if (text.empty()) return false;
  const std::wstring needle = LowerText(text);
  auto boundary = [](wchar_t c) { return c == 0 || IsSeparator(c); };
  for (const std::wstring& entry : list) {
    if (entry.size() < needle.size()) continue;
    const std::wstring hay = LowerText(entry);
    for (size_t at = hay.find(needle); at != std::wstring::npos; at = hay.find(needle, at + 1)) {
      const wchar_t before = at > 0 ? hay[at - 1] : 0;
      const wchar_t after = at + needle.size() < hay.size() ? hay[at + needle.size()] : 0;
      if (boundary(before) && boundary(after)) return true;
    }
  }
  return false;
}

// ---- CTagsFromFilenameLevel -------------------------------------------------

int CTagsFromFilenameLevel::CollectNames(const CTagsFromFilenameAnalysis& analysis,
                                         const std::vector<std::wstring>& names) {
  m_Names.clear();
  for (const std::wstring& given : names) {
    std::wstring name = given.substr(0, kMaxNameChars);
    // With `clean` off and a type of -1 only the blanks are reduced; case and other characters
    // stay as they are.
    if (analysis.GetRemoveDoubleSpaces()) FormatName(name, false, L"", L"", -1);
    m_Names.push_back(name);
  }
  return DetectDelimiters(analysis.GetDetectBrackets());
}

int CTagsFromFilenameLevel::DetectDelimiters(bool detectBrackets) {
  m_sVarying.clear();
  m_sCommon.clear();
  m_sVarying2.clear();
  m_Delimiters = CMusicTagDelimiters();
  const SNameCharacters characters = AnalyseNameCharacters(m_Names);
  // At most 255 characters, so the copy into the 256 entries of g_szNonCommonDelimiters keeps a
  // closing zero. That array is shared, and each call fills it anew for its own level.
  m_sVarying = characters.varying.substr(0, 255);
  m_sCommon = characters.common;
  m_sVarying2 = m_sVarying;
  // The varying characters never cut a name.
  std::wmemset(g_szNonCommonDelimiters, 0, 256);
  std::wmemcpy(g_szNonCommonDelimiters, m_sVarying.c_str(), m_sVarying.size());
  std::vector<CMusicTagDelimiters> lists(m_Names.size());
  for (size_t i = 0; i < m_Names.size(); ++i) lists[i].ParseName(m_Names[i].c_str());
  // Reduced like a triangle: after the last pass list 0 holds what every
  // name shares, in order.
  for (size_t r = 1; r < lists.size(); ++r)
    for (size_t i = 0; i + r < lists.size(); ++i) lists[i] = CommonDelimiterSequence(lists[i], lists[i + 1]);
  if (!lists.empty()) m_Delimiters = lists[0];
  m_Delimiters.SetFirstFieldId(-1);
  if (detectBrackets && !characters.brackets.empty()) {
    // The bracket texts come as one string with a backslash between them, a character a Windows
    // file name can't contain. "ab\cd" adds "ab" and "cd"; empty stretches add nothing.
    const std::wstring& all = characters.brackets;
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(L'\\', start);
      if (end == std::wstring::npos) end = all.size();
      if (end > start) m_Delimiters.AddText(all.substr(start, end - start).c_str());
      start = end + 1;
    }
  }
  return characters.sample;
}

// ---- CTagsFromFilenameAnalysis ----------------------------------------------

CTagsFromFilenameAnalysis::CTagsFromFilenameAnalysis(const CTagsFromFilenameAnalysis& other)
    : m_bRemoveDoubleSpaces(other.m_bRemoveDoubleSpaces),
      m_bDetectBrackets(other.m_bDetectBrackets),
      m_Levels(other.m_Levels),
      m_Default(other.m_Default) {
  // The sample is counted, so it goes through SetSample rather than the initialiser list; copying
  // the bare pointer would release the record once too often.
  SetSample(other.m_pSample);
}

CTagsFromFilenameAnalysis& CTagsFromFilenameAnalysis::operator=(const CTagsFromFilenameAnalysis& other) {
  if (this == &other) return *this;
  m_bRemoveDoubleSpaces = other.m_bRemoveDoubleSpaces;
  m_bDetectBrackets = other.m_bDetectBrackets;
  m_Levels = other.m_Levels;
  m_Default = other.m_Default;
  SetSample(other.m_pSample);
  return *this;
}

CTagsFromFilenameAnalysis::~CTagsFromFilenameAnalysis() { SetSample(nullptr); }

void CTagsFromFilenameAnalysis::SetSample(CFileInfo* record) {
  if (record == m_pSample) return;
  if (record != nullptr) record->AddRef();
  if (m_pSample != nullptr) m_pSample->Release();
  m_pSample = record;
}

CMusicTagDelimiters& CTagsFromFilenameAnalysis::GetDelimiters(int level) {
  // A level outside the analysis gets the shared default, so a path deeper than the analysed ones
  // can still be walked. Ids set on it count for all such levels.
  return level >= 0 && level < GetLevelCount() ? m_Levels[static_cast<size_t>(level)].GetDelimiters() : m_Default;
}
const CMusicTagDelimiters& CTagsFromFilenameAnalysis::GetDelimiters(int level) const {
  return level >= 0 && level < GetLevelCount() ? m_Levels[static_cast<size_t>(level)].GetDelimiters() : m_Default;
}

void CTagsFromFilenameAnalysis::ClearColumns() {
  for (CTagsFromFilenameLevel& level : m_Levels) level.GetDelimiters().ClearColumns();
  m_Default.ClearColumns();
}

void CTagsFromFilenameAnalysis::Build(const CFileInfoArray& files, bool removeDoubleSpaces, bool detectBrackets) {
  std::vector<CFileInfo*> records;
  for (int i = 0; i < files.GetCount(); ++i) records.push_back(files.GetAt(i));
  Build(records, removeDoubleSpaces, detectBrackets);
}

void CTagsFromFilenameAnalysis::Build(const std::vector<CFileInfo*>& files, bool removeDoubleSpaces,
                                      bool detectBrackets) {
  // The wait cursor while the names are analysed.
  struct SWaitCursor {
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    ~SWaitCursor() { ::SetCursor(previous); }
  } wait;
  m_Levels.clear();
  SetSample(nullptr);
  m_Default = CMusicTagDelimiters();
  // Both options are set before the loop, because CollectNames reads them from this object.
  m_bRemoveDoubleSpaces = removeDoubleSpaces;
  m_bDetectBrackets = detectBrackets;
  struct SEntry {
    std::wstring path;
    CFileInfo* record;
  };
  std::vector<SEntry> entries;
  std::unordered_set<std::wstring> seen;
  for (CFileInfo* record : files) {
    if (record == nullptr || record->GetMediaClass() != CFileInfo::eMediaAudio) continue;
    std::wstring path = PathOf(*record);
    if (!seen.insert(path).second) continue;
    entries.push_back({path, record});
  }
  for (int n = 0;; ++n) {
    std::vector<std::wstring> names;
    bool last = entries.empty();
    for (SEntry& entry : entries) {
      std::wstring name = LastComponent(entry.path);
      if (n == 0) name = WithoutExtension(name);
      names.push_back(name);
      // The first path without a further parent makes this level the last, so each level has a
      // name from each file. With "C:\A\x.mp3" and "C:\A\B\y.mp3", level 0 has x and y, level 1
      // has A and B, and there the first path has run out.
      if (!IsRootedPathWithParent(entry.path)) last = true;
    }
    CTagsFromFilenameLevel level(n);
    const int sample = level.CollectNames(*this, names);
    if (n == 0 && sample >= 0) SetSample(entries[static_cast<size_t>(sample)].record);
    m_Levels.push_back(std::move(level));
    if (last) break;
  }
}

// Cuts the name from left to right. A text piece carries the index and field id of the delimiter
// before it, or -1 and the first field id at the start. "01 - Song" with the delimiter " - " gives
// text 0..2 with index -1, the delimiter 2..5 and text 5..9 with index 0. `unused` receives the
// index of the first delimiter not reached.
std::vector<STagNameCut> CutLevelName(const std::wstring& name, const CMusicTagDelimiters& delimiters, int* unused) {
  std::vector<STagNameCut> pieces;
  auto part = [&](size_t from, size_t to, int before, int kind) {
    if (to > from) pieces.push_back(STagNameCut{false, from, to, before, kind});
  };
  int before = -1, kind = delimiters.GetFirstFieldId();
  size_t position = 0, search = 0;
  int i = 0;
  for (; i < delimiters.GetCount() && position < name.size(); ++i) {
    const CMusicTagDelimiter& delimiter = delimiters[i];
    const wchar_t* text = delimiter.GetText();
    // An empty text would be found at once without moving on, so it counts as not found.
    const size_t found = text != nullptr && *text ? name.find(text, search) : std::wstring::npos;
    // The order is fixed: after a delimiter that isn't there the later ones are not tried, and the
    // rest of the name stays one piece.
    if (found == std::wstring::npos) break;
    const size_t after = found + static_cast<size_t>(delimiter.GetLength());
    if (delimiter.IsIgnored()) {
      // Only the search moves on, not the start of the piece, so the ignored delimiter stays
      // inside the text around it.
      search = after;
      continue;
    }
    part(position, found, before, kind);
    pieces.push_back(STagNameCut{true, found, after, i, delimiter.GetFieldId()});
    position = search = after;
    before = i;
    kind = delimiter.GetFieldId();
  }
  part(position, name.size(), before, kind);
  if (unused != nullptr) *unused = i;
  return pieces;
}

// ---- CID3FromFileListboxItem ------------------------------------------------

CID3FromFileListboxItem::CID3FromFileListboxItem(const CFileInfo& record) : m_pRecord(record.Clone()) {
  // The row works on a clone of its own; this reference is the one the destructor gives back.
  m_pRecord->AddRef();
  SetFileInfo(m_pRecord);
  // Without an analysis this sets just the file name, which the next line reads, so the order
  // matters.
  ApplyPattern(nullptr);
  SetText(GetValue(ec_Name).c_str());
}

std::wstring CID3FromFileListboxItem::GetCellText(int kind) const {
  std::wstring text = GetValue(kind);
  // The blank makes GetColumnText report true for an empty cell, given a buffer of two characters
  // or more.
  return text.empty() ? std::wstring(L" ") : text;
}

bool CID3FromFileListboxItem::HasCopyMark(int kind) const {
  auto it = m_CopyMarks.find(kind);
  return it != m_CopyMarks.end() && it->second;
}

bool CID3FromFileListboxItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  buffer[0] = 0;
  if (kind < 0 || kind >= ec_Count) return false;
  const std::wstring text = kind == ec_Name ? GetPathText() : GetCellText(kind);
  const size_t n = std::min(text.size(), size_t(size - 1));
  text.copy(buffer, n);
  buffer[n] = 0;
  return n != 0;
}

UINT CID3FromFileListboxItem::GetColumnFormat(int kind) {
  const UINT common = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  return kind == ec_Track || kind == ec_Year ? common | DT_CENTER : common | DT_LEFT | DT_END_ELLIPSIS;
}

CID3FromFileListboxItem::~CID3FromFileListboxItem() { m_pRecord->Release(); }

std::wstring CID3FromFileListboxItem::GetPathText() const { return PathOf(*m_pRecord); }

std::wstring CID3FromFileListboxItem::GetValue(int kind) const {
  auto it = m_Values.find(kind);
  return it == m_Values.end() ? std::wstring() : it->second;
}

// Walks the row's path outward, one level per component, and fills m_Values. With `raw` the pieces
// go there under their part id instead, unformatted, and m_Values keeps nothing but the
// corrections; the row then has to be applied again without `raw` to get its values.
void CID3FromFileListboxItem::ApplyPattern(const CTagsFromFilenameAnalysis* analysis,
                                           std::map<DWORD, std::wstring>* raw) {
  m_Values.clear();
  m_bIncomplete = false;
  std::wstring path = GetPathText();
  if (raw == nullptr) m_Values[ec_Name] = LastComponent(path);
  if (analysis == nullptr) return;
  std::vector<int> expected;
  int depth = 0;
  for (bool more = true; more; ++depth) {
    std::wstring name = LastComponent(path);
    if (depth == 0) name = WithoutExtension(name);
    // The name is taken before the path is shortened, so the outermost component is still handled
    // when no parent is left.
    more = IsRootedPathWithParent(path);
    const CMusicTagDelimiters& delimiters = analysis->GetDelimiters(depth);
    std::map<int, std::wstring> level;
    int kind = delimiters.GetFirstFieldId();
    DWORD id = TagPartId(depth, -1);
    AddExpected(expected, kind);
    auto put = [&](const std::wstring& part) {
      if (part.empty()) return;
      if (raw != nullptr) {
        (*raw)[id] = part;
      } else if (kind >= 1) {
        std::wstring& value = level[kind];
        if (!value.empty()) value += L' ';
        value += part;
      }
    };
    int unused = 0;
    for (const STagNameCut& piece : CutLevelName(name, delimiters, &unused)) {
      if (piece.delimiter) {
        AddExpected(expected, piece.kind);
        continue;
      }
      kind = piece.kind;
      id = TagPartId(depth, piece.index);
      put(name.substr(piece.start, piece.end - piece.start));
    }
    // Delimiters the name doesn't have still name tags that are expected, which can mark the row
    // incomplete further down.
    for (int i = unused; i < delimiters.GetCount(); ++i) AddExpected(expected, delimiters[i].GetFieldId());
    for (const auto& [k, text] : level) {
      // Depth grows outward, so the outer text goes in front: artist "Abba" in the folder and
      // "Live" in the file name give "Abba Live".
      auto it = m_Values.find(k);
      if (it == m_Values.end() || it->second.empty())
        m_Values[k] = text;
      else
        it->second = text + L" " + it->second;
    }
  }
  for (int beyond = depth; beyond < analysis->GetLevelCount(); ++beyond) {
    const CMusicTagDelimiters& delimiters = analysis->GetDelimiters(beyond);
    AddExpected(expected, delimiters.GetFirstFieldId());
    for (int i = 0; i < delimiters.GetCount(); ++i) AddExpected(expected, delimiters[i].GetFieldId());
  }
  for (auto& [k, value] : m_Values) {
    if (k < 1) continue;
    auto correction = m_Corrections.find(k);
    if (correction != m_Corrections.end())
      value = correction->second;
    else
      FormatName(value, true, GetExtraSpaceSet().c_str(), GetExtraPunctuationSet().c_str(), GetTagFormatType(k));
  }
  // Comes before the check below, so a correction also fills a kind the path didn't give.
  for (const auto& [k, text] : m_Corrections)
    if (m_Values.count(k) == 0) m_Values[k] = text;
  for (int k : expected) {
    auto it = m_Values.find(k);
    if (it == m_Values.end() || it->second.empty()) m_bIncomplete = true;
  }
}

// Compares each value with a copy of the record and writes only when at least one differs; with
// nothing changed the result is false as well. The row's own record takes the new values only
// after a successful write, so it doesn't run ahead of the file.
bool CID3FromFileListboxItem::WriteTags(CWriteContentInfo* writer) {
  std::unique_ptr<CFileInfoEx> record(CFileInfoEx::CreateExtended(m_pRecord));
  if (!record) return false;
  record->AddRef();
  bool changed = false;
  auto setText = [&](const OvOSAL::OvString& current, const std::wstring& value, void (CFileInfo::*set)(const wchar_t*)) {
    if (std::wstring(static_cast<const wchar_t*>(current)) == value) return;
    (record.get()->*set)(value.c_str());
    changed = true;
  };
  for (const auto& [kind, value] : m_Values) {
    switch (kind) {
      case ec_Titel: setText(record->GetTitle(), value, &CFileInfo::SetTitle); break;
      case ec_Artist: setText(record->GetArtist(), value, &CFileInfo::SetArtist); break;
      case ec_Album: setText(record->GetAlbum(), value, &CFileInfo::SetAlbum); break;
      case ec_Comment: setText(record->GetComment(), value, &CFileInfo::SetComment); break;
      case ec_Genre: setText(record->GetGenre(), value, &CFileInfo::SetGenre); break;
      case ec_Track: {
        const long number = ParseLeadingNumber(value.c_str());
        // A missing track counts as 0, so a value without digits leaves a record without track
        // unchanged.
        const long current = record->HasTrackNumber() ? record->GetTrackNumber() : 0;
        if (number != current) {
          record->SetTrackNumber(static_cast<SHORT>(number));
          changed = true;
        }
        break;
      }
      case ec_Year: {
        const long number = ParseLeadingNumber(value.c_str());
        const long current = record->HasDate() ? record->GetYear() : 0;
        if (number != current) {
          record->SetYear(static_cast<WORD>(number));
          changed = true;
        }
        break;
      }
      default:
        // The kinds kept in frames of their own; the file name has no frame and is passed over. A
        // missing frame compares as empty text.
        if (const wchar_t* frame = TagKindInfo(kind).frame; frame != nullptr && kind >= ec_Komponist) {
          const wchar_t* current = record->GetExtraField(frame);
          if (value != (current != nullptr ? current : L"")) {
            record->SetExtraField(frame, value.c_str());
            changed = true;
          }
        }
        break;
    }
  }
  bool written = false;
  if (changed) {
    if (writer != nullptr) {
      written = writer->WriteTags(record.get(), true, true, true);
    } else {
      CWriteContentInfo own(false, true);
      written = own.WriteTags(record.get(), true, true, true);
    }
    if (written) m_pRecord->CopyFrom(record.get());
  }
  // The count owns the record since AddRef; release keeps the unique_ptr from deleting it as well.
  record.release()->Release();
  return written;
}

// ---- guessing ---------------------------------------------------------------

bool GuessTagColumns(CTagsFromFilenameAnalysis& analysis, const std::vector<CID3FromFileListboxItem*>& rows,
                     const STagKnownValues* known, int currentYear) {
  if (rows.empty()) return false;
  std::vector<std::map<DWORD, std::wstring>> raw(rows.size());
  // The raw pieces are keyed by level and delimiter, so the same key names the same column in each
  // row.
  for (size_t r = 0; r < rows.size(); ++r) rows[r]->ApplyPattern(&analysis, &raw[r]);
  const bool artists = known != nullptr;
  if (currentYear <= 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    currentYear = local.tm_year + 1900;
  }
  bool trackTaken = false, yearTaken = false, proposed = false;
  // 0 stands for no artist yet, 1 for found, 2 for closed. Once one is found, a text that is no
  // artist or isn't confirmed by the other rows closes the search, and later columns are not taken
  // for artists.
  int artistState = 0;
  // 1..255 is a track, 1901 up to the current year a year: "07" and "1999" qualify, "300" doesn't.
  // More than nine digits are refused because they might not fit a 32-bit long.
  auto numberKind = [&](const std::wstring& text) {
    if (!IsDigitsOnly(text) || text.size() > 9) return 0;
    const long n = std::wcstol(text.c_str(), nullptr, 10);
    if (n >= 1 && n <= 255) return static_cast<int>(ec_Track);
    if (n >= 1901 && n <= currentYear) return static_cast<int>(ec_Year);
    return 0;
  };
  auto isArtist = [&](const std::wstring& text) {
    const std::wstring lower = LowerText(text);
    return InKnownValueList(known->lists[1], lower) && !InKnownValueList(known->lists[2], lower) &&
           !InKnownValueList(known->lists[0], lower);
  };
  for (int level = 0; level < analysis.GetLevelCount(); ++level) {
    CMusicTagDelimiters& delimiters = analysis.GetDelimiters(level);
    bool artistOnLevel = false;
    for (int d = -1; d < delimiters.GetCount(); ++d) {
      const DWORD id = TagPartId(level, d);
      auto first = raw[0].find(id);
      if (first == raw[0].end()) continue;
      const std::wstring& text = first->second;
      int candidate = 0;
      if ((!trackTaken || !yearTaken) && IsDigitsOnly(text)) {
        if (artistState >= 1) artistState = 2;
        candidate = numberKind(text);
      } else if (artists && artistState < 2) {
        if (isArtist(text))
          candidate = ec_Artist;
        else if (artistState >= 1)
          artistState = 2;
      }
      if (candidate == 0) continue;
      bool confirmed = true;
      // Row 0 proposes and each other row has to agree: the piece must exist there and be a number
      // of the same kind, or an equal or known artist.
      for (size_t r = 1; r < rows.size() && confirmed; ++r) {
        auto other = raw[r].find(id);
        if (other == raw[r].end()) {
          confirmed = false;
        } else if (candidate == ec_Artist) {
          confirmed = sonvera::text::EqualsNoCase(other->second, text) || isArtist(other->second);
        } else {
          confirmed = numberKind(other->second) == candidate;
        }
      }
      if (candidate == ec_Artist) {
        if (!confirmed && artistState >= 1) artistState = 2;
        if (confirmed) artistState = 1;
      }
      if (!confirmed) continue;
      bool take = candidate == ec_Artist || (candidate == ec_Track && !trackTaken) ||
                  (candidate == ec_Year && !yearTaken);
      if (candidate == ec_Track) trackTaken = true;
      if (candidate == ec_Year) yearTaken = true;
      if (take) {
        if (d < 0) {
          delimiters.SetFirstFieldId(candidate);
        } else {
          CMusicTagDelimiter& delimiter = delimiters.GetAt(d);
          delimiter.SetFieldId(candidate);
          // A second artist column on a level is joined to the first. With " & " as delimiter,
          // "Simon & Garfunkel" gives two artist pieces; ignoring the delimiter makes CutLevelName
          // return them as one text.
          if (candidate == ec_Artist && artistOnLevel) delimiter.SetIgnored(true);
        }
        if (candidate == ec_Artist) artistOnLevel = true;
        proposed = true;
      }
      if (trackTaken && yearTaken && artistState >= 2) return proposed;
    }
  }
  return proposed;
}
