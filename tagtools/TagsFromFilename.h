#pragma once
// Tags from file names: the punctuation that the names of one path level
// share becomes the level's pattern, the parts between its delimiters are
// assigned to tag kinds, and each file's path is split by the pattern into
// tag values that can be written into the file. The engine works on the
// interface thread only (the format types and character sets are shared
// process-wide); tags are written through the media model's writer.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "media/MusicTagDelimiters.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CFileInfoArray;
class CWriteContentInfo;

// The tag kinds a part of a name can be assigned to (0 is the file name
// column and receives nothing).
enum TColumn {
  ec_Name = 0,
  ec_Titel = 1,
  ec_Artist = 2,
  ec_Album = 3,
  ec_Track = 4,
  ec_Comment = 5,
  ec_Year = 6,
  ec_Genre = 7,
  ec_Komponist = 8,
  ec_OriginalArtist = 9,
  ec_Orchester = 10,
  ec_Texter = 11,
  ec_Count = 12
};

struct STagKindInfo {
  const wchar_t* key;   // skin key of the kind's colours
  UINT stringId;        // the text's string-table number
  const wchar_t* text;  // the column and menu text
  int width;            // default column width in pixels
  const wchar_t* frame; // extra tag field written (kinds 8 to 11), else null
};
// The kind's row of the table; kinds outside 0..11 give the file-name row.
const STagKindInfo& TagKindInfo(int kind);

// Format types of the parts (per kind 1 to 11, default 1).
enum FormatType {
  eFormatNone = 0,
  eFormatCapitalizeWords = 1,
  eFormatLower = 2,
  eFormatUpper = 3,
  eFormatFirstCapital = 4,
  eFormatSpacesOnly = 5
};
int GetTagFormatType(int kind);
void SetTagFormatType(int kind, int type);

// The process-wide characters that become blanks in the parts (never
// empty: an empty set becomes one blank) and those that stay and start a
// word after them.
const std::wstring& GetExtraSpaceSet();
void SetExtraSpaceSet(const std::wstring& set);
const std::wstring& GetExtraPunctuationSet();
void SetExtraPunctuationSet(const std::wstring& set);

// Formats one part in place. `formatType` -1: no format type (only blanks
// are normalised, and with `clean` the text is lower-cased and words are
// capitalised); format type 0 leaves the text unchanged.
void FormatName(std::wstring& text, bool clean, const wchar_t* extraSpaces, const wchar_t* extraPunctuation,
                int formatType);
// Punctuation, symbols and white space of every script: what delimits the
// parts of a name (an en dash as a hyphen, a no-break space as a blank).
bool IsNameDelimiter(wchar_t c);
// True when the path begins with "X:\" or "\\" and holds one more
// backslash after that; then its last component is removed.
bool IsRootedPathWithParent(std::wstring& path);
// The number from the first decimal digit on; 0 without digits.
long ParseLeadingNumber(const wchar_t* text);
// True when an entry at least as long as `text` holds it at word
// boundaries (case ignored).
bool InKnownValueList(const std::vector<std::wstring>& list, const std::wstring& text);

// A part id: (level << 16) | delimiter index for the part after that
// delimiter, (level << 16) | 0xFFFF for the first part of the level.
inline DWORD TagPartId(int level, int delimiter) {
  return (static_cast<DWORD>(level) << 16) | static_cast<DWORD>(delimiter < 0 ? 0xFFFF : delimiter & 0xFFFF);
}

// One piece of a level's name as its delimiters cut it: a part (`index`
// the delimiter before it, -1 for the first part; `kind` its kind) or a
// delimiter (`index` its place in the list; `kind` the kind of the part
// after it). Character offsets, end exclusive.
struct STagNameCut {
  bool delimiter = false;
  size_t start = 0, end = 0;
  int index = -1;
  int kind = -1;
};
// Cuts a level's name by its delimiters in order: a merged delimiter is
// passed over (its text does not cut), the first delimiter whose text is
// not found ends the cutting, and the rest of the name is the last part;
// empty parts are left out. `unused` gets the index of the first delimiter
// that did not cut (the list's count when all did). The list items' values
// and the pattern field's segments both come from this cut.
std::vector<STagNameCut> CutLevelName(const std::wstring& name, const CMusicTagDelimiters& delimiters,
                                      int* unused = nullptr);

class CTagsFromFilenameAnalysis;

// The pattern of one path level (0: the file name without extension, 1:
// the folder that holds the file, 2: the folder above ...).
class CTagsFromFilenameLevel {
 public:
  explicit CTagsFromFilenameLevel(int level = 0) : m_nLevel(level) {}

  // Takes the names (one per pair, in order) and detects the delimiters;
  // the index of the sample pair, or -1 when no name scores.
  int CollectNames(const CTagsFromFilenameAnalysis& analysis, const std::vector<std::wstring>& names);

  int GetLevel() const { return m_nLevel; }
  const std::wstring& GetVaryingCharacters() const { return m_sVarying; }
  const std::wstring& GetCommonCharacters() const { return m_sCommon; }
  const std::vector<std::wstring>& GetNames() const { return m_Names; }
  CMusicTagDelimiters& GetDelimiters() { return m_Delimiters; }
  const CMusicTagDelimiters& GetDelimiters() const { return m_Delimiters; }

 private:
  int DetectDelimiters(bool detectBrackets);

  int m_nLevel = 0;
  std::wstring m_sVarying;
  std::wstring m_sCommon;
  std::wstring m_sVarying2;
  std::vector<std::wstring> m_Names;
  CMusicTagDelimiters m_Delimiters;
};

// The analysis of one file set.
class CTagsFromFilenameAnalysis {
 public:
  CTagsFromFilenameAnalysis() = default;
  CTagsFromFilenameAnalysis(const CTagsFromFilenameAnalysis& other);
  CTagsFromFilenameAnalysis& operator=(const CTagsFromFilenameAnalysis& other);
  ~CTagsFromFilenameAnalysis();

  // Replaces the analysis by one of the audio records of the set (paths
  // taken once, in the set's order).
  void Build(const std::vector<CFileInfo*>& files, bool removeDoubleSpaces, bool detectBrackets);
  void Build(const CFileInfoArray& files, bool removeDoubleSpaces, bool detectBrackets);

  bool GetRemoveDoubleSpaces() const { return m_bRemoveDoubleSpaces; }
  bool GetDetectBrackets() const { return m_bDetectBrackets; }
  // The flag for the next build (the levels stay as they are).
  void SetDetectBrackets(bool detect) { m_bDetectBrackets = detect; }
  int GetLevelCount() const { return static_cast<int>(m_Levels.size()); }
  CTagsFromFilenameLevel& GetLevel(int level) { return m_Levels[static_cast<size_t>(level)]; }
  const CTagsFromFilenameLevel& GetLevel(int level) const { return m_Levels[static_cast<size_t>(level)]; }
  // The level's delimiters, the default (empty) list beyond the last level.
  CMusicTagDelimiters& GetDelimiters(int level);
  const CMusicTagDelimiters& GetDelimiters(int level) const;
  // Clears every kind assignment of every level.
  void ClearColumns();

  // The sample file (counted); null when no audio file scored.
  CFileInfo* GetSample() const { return m_pSample; }
  void SetSample(CFileInfo* record);

 private:
  bool m_bRemoveDoubleSpaces = true;
  bool m_bDetectBrackets = false;
  std::vector<CTagsFromFilenameLevel> m_Levels;
  CFileInfo* m_pSample = nullptr;
  CMusicTagDelimiters m_Default;
};

// A row of the result list: the values one file gets from the pattern, the
// user's corrections (they win over the pattern) and the copy marks; holds
// a copy of the record. The row's display text is the file name with its
// extension; column kind 0 gives the full path, the kinds their values.
class CID3FromFileListboxItem : public CMVJorvoItem {
 public:
  explicit CID3FromFileListboxItem(const CFileInfo& record);
  ~CID3FromFileListboxItem() override;
  CID3FromFileListboxItem(const CID3FromFileListboxItem&) = delete;
  CID3FromFileListboxItem& operator=(const CID3FromFileListboxItem&) = delete;

  // Computes the values; with `raw` every part's text is stored there under
  // its part id instead.
  void ApplyPattern(const CTagsFromFilenameAnalysis* analysis, std::map<DWORD, std::wstring>* raw = nullptr);
  // Writes the values that differ from the file's into it through the
  // writer (a new one for this file when null); true when something was
  // written.
  bool WriteTags(CWriteContentInfo* writer);

  CFileInfo& GetRecord() { return *m_pRecord; }
  const CFileInfo& GetRecord() const { return *m_pRecord; }
  std::wstring GetPathText() const;
  std::map<int, std::wstring>& GetValues() { return m_Values; }
  const std::map<int, std::wstring>& GetValues() const { return m_Values; }
  std::map<int, std::wstring>& GetCorrections() { return m_Corrections; }
  std::map<int, bool>& GetCopyMarks() { return m_CopyMarks; }
  bool HasValue(int kind) const { return m_Values.count(kind) != 0; }
  std::wstring GetValue(int kind) const;
  bool IsIncomplete() const { return m_bIncomplete; }
  // The cell text the list shows: the value, or one blank without one.
  std::wstring GetCellText(int kind) const;
  bool HasCopyMark(int kind) const;
  bool HasCorrection(int kind) const { return m_Corrections.count(kind) != 0; }

  // ---- the list item ----
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  // Track number and year centred, other texts cut with an ellipsis.
  UINT GetColumnFormat(int kind) override;

 private:
  CFileInfo* m_pRecord = nullptr;
  std::map<int, std::wstring> m_Values;
  std::map<int, std::wstring> m_Corrections;
  std::map<int, bool> m_CopyMarks;
  bool m_bIncomplete = false;
};

// The library's known values for guessing artists: list 1 the artist
// names, lists 0 and 2 values that rule a name out.
struct STagKnownValues {
  std::vector<std::wstring> lists[3];
};

// Proposes kinds for the parts of the analysis from the rows: track
// numbers, years and (with known values) artists found in every row.
// True when anything was proposed. `currentYear` 0: the system clock's.
bool GuessTagColumns(CTagsFromFilenameAnalysis& analysis, const std::vector<CID3FromFileListboxItem*>& rows,
                     const STagKnownValues* known, int currentYear = 0);
