/*
 * Cuts music file names into runs of delimiter characters and finds what several names have in
 * common. Parse turns one name into a list of weighted runs, and FindCommon aligns two such lists
 * into one shared sequence, guided by the weights from SetText. AnalyseNameDelimiters works on a
 * whole set of names instead: it sorts their delimiter characters into common and varying ones,
 * picks a sample name and looks for a bracket pair that only some names use. Parse reads the
 * global g_szNonCommonDelimiters, so its contents at the time of the call shape the runs.
 */
#include "media/MusicTagDelimiters.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/win32/nls/Characters.h"

// A zero-terminated set, so at most 255 characters fit. In Parse its characters end a run and are
// left out of it; an empty set excludes nothing.
wchar_t g_szNonCommonDelimiters[256] = {0};

namespace {

// Punctuation, symbols and white space of every script (an en dash cuts a
// name as a hyphen does); letters and digits of every script make words.
WORD TypeOf(wchar_t c) {
  WORD type = 0;
  return c && GetStringTypeW(CT_CTYPE1, &c, 1, &type) ? type : WORD(0);
}
bool IsDelimiterChar(wchar_t c) { return (TypeOf(c) & (C1_PUNCT | C1_SPACE)) != 0; }
bool IsWordChar(wchar_t c) { return IsCharAlphaNumericW(c) != FALSE && c != 0; }
bool InSet(const wchar_t* set, wchar_t c) { return c && set && std::wcschr(set, c) != nullptr; }
bool IsNonCommon(wchar_t c) { return InSet(g_szNonCommonDelimiters, c); }

const wchar_t* const kBracketPairs[4] = {L"()", L"[]", L"<>", L"{}"};
constexpr size_t kMaxChars = 259;

}  // namespace

// ---- CMusicTagDelimiter -----------------------------------------------------

CMusicTagDelimiter::CMusicTagDelimiter(const wchar_t* text, BYTE underscoreFlag) : m_bUnderscore(underscoreFlag) {
  SetText(text);
}

// The weight is (distinct characters + additions) * length: " - " has 2 distinct characters and 2
// added for the hyphen, giving (2 + 2) * 3 = 12. text must not point into this object's m_strText,
// which is cleared before text is read.
void CMusicTagDelimiter::SetText(const wchar_t* text) {
  m_strText.clear();
  m_dwWeight = 1;
  m_nLength = 0;
  if (!text || !*text) return;
  size_t length = std::wcslen(text);
  m_nLength = static_cast<int>(length);
  std::wstring distinct;
  for (size_t i = 0; i < length; ++i)
    if (distinct.find(text[i]) == std::wstring::npos) distinct.push_back(text[i]);
  DWORD additions = 0;
  for (wchar_t c : distinct) {
    if (c == L'(') additions += 1;
    else if (c == L'-') additions += 2;
    else if (c == L'_') additions += m_bUnderscore ? 3 : 0;
  }
  m_dwWeight = (additions + static_cast<DWORD>(distinct.size())) * static_cast<DWORD>(length);
  m_strText.assign(text, length);
}

// ---- CMusicTagDelimiters ----------------------------------------------------

void CMusicTagDelimiters::Parse(const wchar_t* name) {
  // The first pass decides whether underscores stand in for spaces, the second adds the runs to
  // those already in the list. Flag 0, for a name without white space that has an underscore
  // between words, takes the extra weight from underscores: in "Artist_Song" the "_" weighs 1, in
  // "The Artist_Song" 4.
  if (!name || !*name) return;
  size_t length = std::wcslen(name);
  int whiteSpace = 0, separating = 0;
  for (size_t i = 0; i < length; ++i) {
    wchar_t c = name[i];
    if ((TypeOf(c) & C1_SPACE) != 0) {
      ++whiteSpace;
      continue;
    }
    if (c != L'_') continue;
    wchar_t next = name[i + 1];
    if (next == L'_') {
      separating = 0;
      break;
    }
    bool before = i == 0 || IsWordChar(name[i - 1]) || IsNonCommon(name[i - 1]);
    bool after = next == 0 || IsWordChar(next) || IsNonCommon(next);
    if (before && after) ++separating;
  }
  BYTE flag = (whiteSpace == 0 && separating > 0) ? 0 : 1;
  std::wstring run;
  // i reaches the terminator on purpose, so that a run at the end of the name is stored as well.
  // With an empty global set "01 - Song (Live)" gives " - ", " (" and ")".
  for (size_t i = 0; i <= length; ++i) {
    wchar_t c = name[i];
    if (c && IsDelimiterChar(c) && !IsNonCommon(c)) {
      run.push_back(c);
    } else if (!run.empty()) {
      m_Delimiters.emplace_back(run.c_str(), flag);
      run.clear();
    }
  }
}

CMusicTagDelimiter& CMusicTagDelimiters::Append(const wchar_t* text) {
  BYTE flag = m_Delimiters.empty() ? 1 : m_Delimiters.front().GetUnderscoreFlag();
  m_Delimiters.emplace_back(text, flag);
  return m_Delimiters.back();
}

// Asking beyond the end grows the list with default delimiters: index 4 on two elements adds
// three.
CMusicTagDelimiter& CMusicTagDelimiters::GetAt(int index) {
  if (index < 0) index = 0;
  while (static_cast<int>(m_Delimiters.size()) <= index) m_Delimiters.emplace_back();
  return m_Delimiters[static_cast<size_t>(index)];
}

CMusicTagDelimiter& CMusicTagDelimiters::InsertAt(int index, const CMusicTagDelimiter& delimiter) {
  CMusicTagDelimiter copy(delimiter);  // the argument may be an element of this list
  if (index < 0) index = 0;
  if (index >= GetCount()) {
    m_Delimiters.push_back(copy);
    return m_Delimiters.back();
  }
  return *m_Delimiters.insert(m_Delimiters.begin() + index, copy);
}

// Both bounds are excluded: with five elements, (1, 4) removes 2 and 3 and returns 2. A first of
// -1 starts at the head of the list.
int CMusicTagDelimiters::RemoveBetween(int first, int last) {
  int count = GetCount();
  if (first + 1 >= count || last == 0) return 0;
  if (last > count) last = count;
  int begin = first + 1;
  if (begin < 0) begin = 0;
  if (last <= begin) return 0;
  m_Delimiters.erase(m_Delimiters.begin() + begin, m_Delimiters.begin() + last);
  return last - begin;
}

void CMusicTagDelimiters::ClearFieldAssignments() {
  m_nFirstFieldId = -1;
  for (CMusicTagDelimiter& d : m_Delimiters) d.SetFieldId(-1);
}

// ---- matching ---------------------------------------------------------------

void CMusicTagDelimiterMatcher::FindCommon(const CMusicTagDelimiters& a, const CMusicTagDelimiters& b,
                                           CMusicTagDelimiters** out) {
  // The caller owns the list stored in *out and must delete it; it is empty, not null, when
  // nothing matches.
  auto* result = new CMusicTagDelimiters();
  if (out) *out = result;
  size_t n = static_cast<size_t>(a.GetCount()), m = static_cast<size_t>(b.GetCount());
  if (n == 0 || m == 0) {
    if (!out) delete result;
    return;
  }
  auto same = [&](size_t i, size_t j) {
    const wchar_t* x = a[static_cast<int>(i - 1)].GetText();
    const wchar_t* y = b[static_cast<int>(j - 1)].GetText();
    return x && y && *x && std::wcscmp(x, y) == 0;
  };
  // Weights multiply along a matched chain, so the cells are 64-bit.
  std::vector<ULONGLONG> t((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) -> ULONGLONG& { return t[i * (m + 1) + j]; };
  // Row and column 0 stay 0. A match extends the diagonal, so weights 12 and then 4 give (0 + 1) *
  // 12 = 12 and (12 + 1) * 4 = 52; otherwise the larger neighbour is carried on.
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j)
      at(i, j) = same(i, j) ? (at(i - 1, j - 1) + 1) * a[static_cast<int>(i - 1)].GetWeight()
                            : std::max(at(i, j - 1), at(i - 1, j));
  std::vector<CMusicTagDelimiter> common;
  size_t i = n, j = m;
  while (i > 0 && j > 0) {
    // The walk back takes a match first, as the fill did, and otherwise moves to the larger
    // neighbour. On a tie it skips an element of the shorter list, or of b when both are equally
    // long.
    if (same(i, j)) {
      common.push_back(a[static_cast<int>(i - 1)]);
      --i;
      --j;
    } else if (at(i, j - 1) > at(i - 1, j)) {
      --j;
    } else if (at(i - 1, j) > at(i, j - 1)) {
      --i;
    } else if (m > n) {
      --i;
    } else {
      --j;
    }
  }
  // common was filled from back to front, so it is reversed here. Its elements are copies from a.
  for (auto it = common.rbegin(); it != common.rend(); ++it) result->InsertAt(result->GetCount(), *it);
  if (!out) delete result;
}

// ---- analysis ---------------------------------------------------------------

CString FindBracketToken(const wchar_t* bracket, const wchar_t* name, const wchar_t* delimiterSet,
                         const wchar_t* previousToken) {
  if (!bracket || !name || bracket < name) return CString();
  size_t length = std::wcslen(name);
  size_t pos = static_cast<size_t>(bracket - name);
  if (pos >= length) return CString();
  const wchar_t* pattern = nullptr;
  size_t patternPos = 0, patternLength = 0;
  if (previousToken && *previousToken) {
    const wchar_t* found = std::wcschr(previousToken, name[pos]);
    if (found) {
      pattern = previousToken;
      patternPos = static_cast<size_t>(found - previousToken);
      patternLength = std::wcslen(previousToken);
    }
  }
  auto joins = [&](size_t index, long distance) {
    wchar_t c = name[index];
    if (!IsDelimiterChar(c) || InSet(delimiterSet, c)) return false;
    if (!pattern) return true;
    long p = static_cast<long>(patternPos) + distance;
    return p >= 0 && static_cast<size_t>(p) < patternLength && pattern[p] == c;
  };
  size_t left = pos;
  while (left > 0 && joins(left - 1, static_cast<long>(left - 1) - static_cast<long>(pos))) --left;
  size_t right = pos;
  while (right + 1 < length && joins(right + 1, static_cast<long>(right + 1) - static_cast<long>(pos))) ++right;
  size_t count = right - left + 1;
  if (count > kMaxChars) count = kMaxChars;
  return CString(std::wstring(name + left, count).c_str());
}

// Results are appended to nonCommon, common and bracketPair, whose earlier contents stay; only
// mostStructured is reset.
void AnalyseNameDelimiters(const CStringList& names, CString& nonCommon, CString& common, POSITION& mostStructured,
                           CString& bracketPair) {
  mostStructured = nullptr;
  struct NameInfo {
    std::wstring text;
    int balance[4] = {0, 0, 0, 0};
  };
  std::vector<NameInfo> infos;
  std::wstring counted;        // every delimiter character, in order of first occurrence
  std::vector<int> nameCounts; // names containing counted[k]
  int pairNames[4] = {0, 0, 0, 0};
  DWORD best = 0;
  for (POSITION pos = names.GetHeadPosition(); pos;) {
    POSITION here = pos;
    const CString& name = names.GetNext(pos);
    NameInfo info;
    info.text = static_cast<const wchar_t*>(name);
    bool contains[4] = {false, false, false, false};
    std::wstring seen;
    for (wchar_t c : info.text) {
      for (int p = 0; p < 4; ++p) {
        if (c == kBracketPairs[p][0] || c == kBracketPairs[p][1]) {
          info.balance[p] += c == kBracketPairs[p][0] ? 1 : -1;
          contains[p] = true;
          break;
        }
      }
      if (IsDelimiterChar(c) && seen.find(c) == std::wstring::npos && seen.size() < kMaxChars) {
        seen.push_back(c);
        size_t k = counted.find(c);
        if (k == std::wstring::npos) {
          counted.push_back(c);
          nameCounts.push_back(1);
        } else {
          ++nameCounts[k];
        }
      }
    }
    for (int p = 0; p < 4; ++p)
      if (contains[p]) ++pairNames[p];
    // Length times one more than the distinct delimiters: "01 - Song" scores 9 * 3 = 27. The first
    // name wins a tie, and an empty name scores 0 and is never chosen.
    DWORD score = static_cast<DWORD>(info.text.size()) * static_cast<DWORD>(seen.size() + 1);
    if (score > best) {
      best = score;
      mostStructured = here;
    }
    infos.push_back(std::move(info));
  }
  int total = static_cast<int>(infos.size());
  std::wstring commonChars, nonCommonChars;
  for (size_t k = 0; k < counted.size(); ++k) (nameCounts[k] == total ? commonChars : nonCommonChars) += counted[k];
  common += commonChars.c_str();
  nonCommon += nonCommonChars.c_str();

  for (int p = 0; p < 4; ++p) {
    // Only a pair used by some names but not all is examined; the first one in kBracketPairs order
    // that yields both tokens ends the search.
    if (pairNames[p] == 0 || pairNames[p] == total) continue;
    wchar_t open = kBracketPairs[p][0], close = kBracketPairs[p][1];
    // With the other delimiters in the set, a token can grow only over this pair's own brackets:
    // "((Live))" alone gives "((" and "))", "Song (Live)" just "(" and ")".
    std::wstring set;
    for (wchar_t c : nonCommonChars + commonChars)
      if (c != open && c != close) set.push_back(c);
    CString openToken, closeToken;
    for (const NameInfo& info : infos) {
      if (info.balance[p] != 0) continue;
      const std::wstring& text = info.text;
      size_t closePos = text.rfind(close);
      if (closePos == std::wstring::npos) continue;
      int depth = 0;
      long openPos = -1;
      // Counting depth skips inner pairs: in "A (b (c))" the scan from the last bracket passes
      // "(c)" and stops at the outer opening one.
      for (long i = static_cast<long>(closePos) - 1; i >= 0; --i) {
        if (text[static_cast<size_t>(i)] == close) {
          ++depth;
        } else if (text[static_cast<size_t>(i)] == open) {
          if (depth == 0) {
            openPos = i;
            break;
          }
          --depth;
        }
      }
      // A balance of 0 does not prove the order: ")a(" has no opening bracket before its closing
      // one.
      if (openPos < 0) continue;
      openToken = FindBracketToken(text.c_str() + openPos, text.c_str(), set.c_str(), openToken);
      closeToken = FindBracketToken(text.c_str() + closePos, text.c_str(), set.c_str(), closeToken);
    }
    if (!openToken.IsEmpty() && !closeToken.IsEmpty()) {
      bracketPair += openToken;
      bracketPair += L"\\";
      bracketPair += closeToken;
      return;
    }
  }
}

// Takes over the list FindCommon allocates and returns a copy by value, so callers have nothing to
// delete.
CMusicTagDelimiters CommonDelimiterSequence(const CMusicTagDelimiters& a, const CMusicTagDelimiters& b) {
  CMusicTagDelimiters* common = nullptr;
  CMusicTagDelimiterMatcher::FindCommon(a, b, &common);
  CMusicTagDelimiters result(*common);
  delete common;
  return result;
}

SNameCharacters AnalyseNameCharacters(const std::vector<std::wstring>& names) {
  CStringList list;
  for (const std::wstring& name : names) list.AddTail(CString(name.c_str()));
  CString varying, common, brackets;
  POSITION sample = nullptr;
  AnalyseNameDelimiters(list, varying, common, sample, brackets);
  SNameCharacters result;
  result.varying = static_cast<const wchar_t*>(varying);
  result.common = static_cast<const wchar_t*>(common);
  result.brackets = static_cast<const wchar_t*>(brackets);
  int index = 0;
  // A POSITION means something only in the local list, so it is turned into an index, which fits
  // names because AddTail kept their order. Without a sample, result.sample keeps its default.
  for (POSITION pos = list.GetHeadPosition(); pos; ++index) {
    if (pos == sample) {
      result.sample = index;
      break;
    }
    list.GetNext(pos);
  }
  return result;
}
