#pragma once
// The delimiter model of the tags-from-file-names tool: the runs of
// punctuation and white space that separate the fields of a file name,
// each carrying the tag field that receives the text after it. Pure
// functions over names; not thread-safe (g_szNonCommonDelimiters is one
// shared buffer), used on the interface thread.

#include <string>
#include <vector>

#include "platform/mfc/Collections.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

// The delimiter characters that do not occur in every analysed name
// (written by the tool after the analysis; read by Parse).
extern wchar_t g_szNonCommonDelimiters[256];

class CMusicTagDelimiter {
 public:
  CMusicTagDelimiter() = default;
  CMusicTagDelimiter(const wchar_t* text, BYTE underscoreFlag);
  CMusicTagDelimiter(const CMusicTagDelimiter& other) = default;
  CMusicTagDelimiter& operator=(const CMusicTagDelimiter& other) = default;
  virtual ~CMusicTagDelimiter() = default;

  // Replaces the text; weight = (additions + distinct characters) ×
  // length, where "(" adds 1, "-" 2 and "_" 3 (with the underscore flag).
  void SetText(const wchar_t* text);
  // Null while there is no text.
  const wchar_t* GetText() const { return m_strText.empty() ? nullptr : m_strText.c_str(); }
  DWORD GetWeight() const { return m_dwWeight; }
  int GetLength() const { return m_nLength; }
  BYTE GetUnderscoreFlag() const { return m_bUnderscore; }
  int GetFieldId() const { return m_nFieldId; }
  void SetFieldId(int id) { m_nFieldId = id; }
  bool IsIgnored() const { return m_bIgnored != 0; }
  void SetIgnored(bool ignored) { m_bIgnored = ignored ? 1 : 0; }

 private:
  std::wstring m_strText;
  DWORD m_dwWeight = 1;
  int m_nLength = 0;
  BYTE m_bUnderscore = 1;
  int m_nFieldId = -1;
  BYTE m_bIgnored = 0;
};

class CMusicTagDelimiters {
 public:
  CMusicTagDelimiters() = default;
  CMusicTagDelimiters(const CMusicTagDelimiters& other) = default;
  CMusicTagDelimiters& operator=(const CMusicTagDelimiters& other) = default;
  virtual ~CMusicTagDelimiters() = default;

  // Appends the delimiter runs of a name (null or empty: nothing).
  void Parse(const wchar_t* name);
  // A new delimiter with the first element's underscore flag (1 when empty).
  CMusicTagDelimiter& Append(const wchar_t* text);
  // Grows the list with default delimiters until the index exists.
  CMusicTagDelimiter& GetAt(int index);
  // Inserts a copy before the index, or appends it past the end.
  CMusicTagDelimiter& InsertAt(int index, const CMusicTagDelimiter& delimiter);
  // Removes the elements after `first` up to, not including, `last`
  // (clamped); returns how many.
  int RemoveBetween(int first, int last);
  void ClearFieldAssignments();

  // The tag tools' names of the operations above.
  void ParseName(const wchar_t* name) { Parse(name); }
  CMusicTagDelimiter& AddText(const wchar_t* text) { return Append(text); }
  int RemoveRange(int first, int last) { return RemoveBetween(first, last); }
  void ClearColumns() { ClearFieldAssignments(); }
  void CopyFrom(const CMusicTagDelimiters& other) { *this = other; }

  int GetCount() const { return static_cast<int>(m_Delimiters.size()); }
  int GetFirstFieldId() const { return m_nFirstFieldId; }
  void SetFirstFieldId(int id) { m_nFirstFieldId = id; }
  const CMusicTagDelimiter& operator[](int index) const { return m_Delimiters[static_cast<size_t>(index)]; }

 private:
  int m_nFirstFieldId = -1;
  std::vector<CMusicTagDelimiter> m_Delimiters;
};

class CMusicTagDelimiterMatcher {
 public:
  // A new list (the caller deletes it) with the weighted longest common
  // subsequence of A and B: copies of A's delimiters whose texts B holds
  // in the same order (case-sensitive).
  static void FindCommon(const CMusicTagDelimiters& a, const CMusicTagDelimiters& b, CMusicTagDelimiters** out);
};

// Examines a set of names: the delimiter characters in every name
// (common) and in only some (non-common), the most structured name (its
// position in the list; null when none scores) and the bracket pair that
// only some names hold ("(\)" form). The out texts are appended to.
void AnalyseNameDelimiters(const CStringList& names, CString& nonCommon, CString& common,
                           POSITION& mostStructured, CString& bracketPair);
// The tag tools' view of the two analyses: the weighted common subsequence
// of two lists as a new list (empty when either is empty), and the
// characters of a set of names with its sample (the index of the most
// structured name, -1 when no name scores) and the bracket delimiters
// ("open\close", empty when no pair qualifies).
CMusicTagDelimiters CommonDelimiterSequence(const CMusicTagDelimiters& a, const CMusicTagDelimiters& b);
struct SNameCharacters {
  std::wstring varying;
  std::wstring common;
  int sample = -1;
  std::wstring brackets;
};
SNameCharacters AnalyseNameCharacters(const std::vector<std::wstring>& names);

// The token of delimiter characters around the bracket at `bracket` in
// `name` that are not in `delimiterSet`, following `previousToken` as a
// pattern where it holds the bracket character.
CString FindBracketToken(const wchar_t* bracket, const wchar_t* name, const wchar_t* delimiterSet,
                         const wchar_t* previousToken);
