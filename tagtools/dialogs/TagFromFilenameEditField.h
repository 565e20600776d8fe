#pragma once
// CTagFromFilenameEditField: the pattern field of the tags-from-file-names
// dialog. It shows one file's path cut by the analysis into parts,
// delimiters and fixed text (drive, backslashes, extension), one row of
// segments per path level, left to right in path order. A selection runs
// over the characters of one level; it snaps to whole words, and a split
// by the selection joins the parts it crosses (their delimiters become
// merged) or cuts a part at the punctuation or blanks around the selected
// words. Every change goes straight into the analysis; the field keeps
// only what it shows.
//
// The field works in the dialog's client coordinates inside its rectangle
// and scrolls horizontally (offset 0 or negative). GUI thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "tagtools/TagsFromFilename.h"

class CTagFromFilenameEditField {
 public:
  enum ESegmentType { eSegPart = 0, eSegDelimiter = 1, eSegFixed = 2 };
  // A block's text with the pixel extent of every character (the right
  // edge of each, from the text's left) and the height of its highest
  // character, measured with the field's font.
  struct TMeasuredText {
    std::wstring text;
    std::vector<int> extents;
    int height = 0;

    TMeasuredText() = default;
    TMeasuredText(std::wstring t) : text(std::move(t)) {}  // NOLINT: a text is a measured text not yet measured
    operator const std::wstring&() const { return text; }  // NOLINT
    const wchar_t* c_str() const { return text.c_str(); }
    size_t size() const { return text.size(); }
    bool empty() const { return text.empty(); }
    std::wstring::const_iterator begin() const { return text.begin(); }
    std::wstring::const_iterator end() const { return text.end(); }
    // Measures every character with the DC's font.
    void Measure(HDC dc);
    // The text's width in pixels (0 before it was measured).
    int Width() const { return extents.empty() ? 0 : extents.back(); }
    friend bool operator==(const TMeasuredText& a, const std::wstring& b) { return a.text == b; }
    friend bool operator==(const TMeasuredText& a, const wchar_t* b) { return b != nullptr && a.text == b; }
  };
  struct TSegment {
    int type = eSegPart;
    TMeasuredText text;
    int level = -1;      // -1: fixed text outside the levels
    int delimiter = -1;  // delimiter: its index; part: the delimiter before it (-1 first part)
    int column = 0;      // the part's kind, 0 none
    int start = 0;       // character offsets in the level's name (end exclusive)
    int end = 0;
    bool highlight = false;
    RECT rect{};         // on the line, after layout (scrolled)
  };
  // One shown path level (level -1: a row of fixed text only, the drive,
  // a backslash or the extension), its segments the span `first`,
  // `first + count` of the line; the rows follow each other in path order.
  struct TSegmentRow {
    int level = -1;
    int first = 0;
    int count = 0;
  };

  explicit CTagFromFilenameEditField(CTagsFromFilenameAnalysis& analysis) : m_analysis(analysis) {}

  // Cuts the path by the analysis into segments (the sample's path); a new
  // path (ignoring case) scrolls to its end at the next layout.
  void SetPath(const std::wstring& path);
  const std::wstring& GetPath() const { return m_sPath; }
  // The name a level shows (level 0 without its extension).
  const std::wstring& GetLevelName(int level) const;
  const std::vector<TSegment>& GetSegments() const { return m_Segments; }
  const std::vector<TSegmentRow>& GetRows() const { return m_Rows; }

  // Measures the segments with the DC's font and places them on the line
  // in `field` (the text inset by 4 pixels), scrolled by the offset. Only
  // new segments, another rectangle or another font are measured again;
  // true when that happened.
  bool Layout(HDC dc, const RECT& field);
  const RECT& GetField() const { return m_field; }
  int GetOffset() const { return m_nOffset; }
  int GetTotalWidth() const { return m_nTotalWidth; }
  int GetAverageCharWidth() const { return m_nAverageChar; }
  // Scrolls by `dx` pixels (positive: to the right end), bounded by the
  // content; true when the offset changed.
  bool ScrollBy(int dx);
  void SetOffset(int offset);
  bool NeedsScrollBar() const { return m_nTotalWidth > FieldWidth(); }

  // The row, the segment and the character (offset in its level's name)
  // under a point; segment -1 for none.
  struct SHit {
    int segment = -1;
    int character = -1;
    int row = -1;  // the segment's row
  };
  SHit HitTest(POINT point) const;

  // ---- the selection (characters of one level) ----
  // Starts a selection at the character; false on fixed text or outside
  // the levels.
  bool BeginSelection(const SHit& hit);
  void ExtendSelection(const SHit& hit);
  // Orders the ends, moves an end on a delimiter run's first character
  // back to the part before and one on its last character forward to the
  // part after, then widens both ends to whole words; the parts inside are
  // highlighted, the other parts of the level without a kind lose theirs.
  void SnapSelection();
  bool HasSelection() const { return m_nSelLevel >= 0; }
  int GetSelectionLevel() const { return m_nSelLevel; }
  int GetSelectionStart() const { return m_nSelStart; }
  int GetSelectionEnd() const { return m_nSelEnd; }  // inclusive
  void ClearSelection();
  // Sets a snapped selection directly (tests, and the restore after a
  // change); characters inclusive.
  void SetSelection(int level, int first, int last);
  // The part segments that hold characters of the selection.
  std::vector<int> SelectedParts() const;
  // The selection's rectangle on the line (empty without selection).
  RECT SelectionRect() const;

  // Joins the parts the selection crosses, or cuts the part that holds
  // it at the punctuation and blanks around it. `pushUndo` runs once before
  // the first change of the analysis. True when the analysis changed (the
  // segments are then cut again).
  bool SplitBySelection(const std::function<void()>& pushUndo);

  // Writes the part's kind into the analysis (0 stored as -1).
  void AssignColumn(const TSegment& part, int kind);
  // Up to 12 distinct kinds of the highlighted parts with a kind, in order.
  std::vector<int> CollectColumns() const;
  // Every part of the kind gets the new kind (none for 0 or less); without
  // such a part the analysis' assignments of the kind change directly.
  void ReplaceColumn(int kind, int newKind);

  // Highlights every part (the right button held) or only those with a
  // kind again.
  void ShowAssignable(bool show);

  // True for the characters that bound words (punctuation and blanks).
  static bool IsWordBoundary(wchar_t c);

 private:
  bool JoinAcross(const std::function<void()>& once);
  bool CutPart(const std::function<void()>& once);
  void Rebuild();
  int FieldWidth() const { return (m_field.right - m_field.left) - 8; }
  void PlaceSegments();

  CTagsFromFilenameAnalysis& m_analysis;
  std::wstring m_sPath;
  bool m_bNewPath = true;
  std::vector<std::wstring> m_LevelNames;
  std::vector<TSegment> m_Segments;
  std::vector<TSegmentRow> m_Rows;
  RECT m_field{};
  bool m_bMeasured = false;  // the segments' extents are those of m_hFont
  HGDIOBJ m_hFont = nullptr;
  int m_nOffset = 0;
  int m_nTotalWidth = 0;
  int m_nAverageChar = 6;
  int m_nSelLevel = -1, m_nSelAnchor = -1, m_nSelStart = -1, m_nSelEnd = -1;
  bool m_bShowAssignable = false;
};

