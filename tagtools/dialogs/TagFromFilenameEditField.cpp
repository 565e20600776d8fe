/*
 * Turns one path into a line of part, delimiter and fixed-text blocks, and turns selections on
 * that line into changes of the analysis it was cut by. Rebuild derives names, segments and rows
 * from the path and the analysis; Layout measures them, and SetOffset gives them the rectangles
 * that HitTest and SelectionRect read. A hit goes to BeginSelection or ExtendSelection, then
 * through SnapSelection to SetSelection. SplitBySelection and ReplaceColumn change the analysis
 * and call Rebuild, so segment indexes and references to level names hold only until then.
 */
#include "tagtools/dialogs/TagFromFilenameEditField.h"

#include <algorithm>
#include <cwctype>

#include "foundation/TextCase.h"
#include "platform/crt/Strings.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/GdiText.h"

namespace {
// Pixels around the text of a part block and of the other blocks.
constexpr int kPartPad = 3, kOtherPad = 1;
// The padding is added on both sides: a text 20 pixels wide makes a part block of 26 pixels and a
// delimiter block of 22.
int PadOf(int type) { return type == CTagFromFilenameEditField::eSegPart ? kPartPad : kOtherPad; }
}  // namespace

// Fills extents with running widths, so the last entry is the width of the whole text. The huge
// width limit keeps the call from stopping before the last character. An empty text keeps no
// extents and has width 0.
void CTagFromFilenameEditField::TMeasuredText::Measure(HDC dc) {
  extents.assign(text.size(), 0);
  height = 0;
  if (text.empty()) return;
  SIZE extent{};
  int fit = 0;
  ::GetTextExtentExPointW(dc, text.c_str(), int(text.size()), 1 << 30, &fit, extents.data(), &extent);
  // The highest character: the tallest of the single characters' extents.
  for (wchar_t c : text) {
    SIZE one{};
    if (::GetTextExtentPoint32W(dc, &c, 1, &one) != FALSE) height = std::max(height, int(one.cy));
  }
}

bool CTagFromFilenameEditField::IsWordBoundary(wchar_t c) { return IsNameDelimiter(c); }

// A level out of range gives a shared empty string, so callers can hold the reference without
// checking the level first.
const std::wstring& CTagFromFilenameEditField::GetLevelName(int level) const {
  static const std::wstring none;
  return level >= 0 && level < int(m_LevelNames.size()) ? m_LevelNames[size_t(level)] : none;
}

// The same path in another case keeps the selection. Rebuild runs either way, so calling this with
// the current path also shows changes made to the analysis elsewhere.
void CTagFromFilenameEditField::SetPath(const std::wstring& path) {
  const bool same = sonvera::text::EqualsNoCase(path, m_sPath);
  if (!same) {
    m_bNewPath = true;
    ClearSelection();
  }
  m_sPath = path;
  Rebuild();
}

// Recreates everything that is shown; the new segments have width 0 until Layout measures them.
void CTagFromFilenameEditField::Rebuild() {
  // New segments are measured at the next layout.
  m_bMeasured = false;
  m_Segments.clear();
  m_Rows.clear();
  m_LevelNames.clear();
  if (m_sPath.empty()) return;
  std::wstring path = m_sPath;
  std::wstring extension;
  for (bool more = true; more;) {
    const size_t slash = path.find_last_of(L'\\');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Only the first name taken, the file's, loses its extension. It is cut at the last dot, so
    // "a.b.mp3" gives "a.b" and ".mp3", while a folder "Vol.1" stays whole.
    if (m_LevelNames.empty()) {
      const size_t dot = name.find_last_of(L'.');
      if (dot != std::wstring::npos) {
        extension = name.substr(dot);
        name.erase(dot);
      }
    }
    m_LevelNames.push_back(name);
    // The loop depends on this call shortening the path to its parent whenever it returns true;
    // otherwise the same name would be added again.
    more = IsRootedPathWithParent(path);
  }
  // What is left in front of the topmost level's name becomes fixed text: if the walk stops at
  // "C:\Music", that is "C:\".
  const size_t slash = path.find_last_of(L'\\');
  const std::wstring prefix = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  // A row of fixed text of its own (level -1).
  auto fixed = [this](const std::wstring& text) {
    if (text.empty()) return;
    TSegment s;
    s.type = eSegFixed;
    s.text = text;
    s.end = int(text.size());
    // The row is added before its segment, so the current segment count is the index the segment
    // will get.
    m_Rows.push_back(TSegmentRow{-1, int(m_Segments.size()), 1});
    m_Segments.push_back(s);
  };
  fixed(prefix);
  // Levels count upwards from the file name (0), so going down from the highest one gives path
  // order.
  for (int level = int(m_LevelNames.size()) - 1; level >= 0; --level) {
    TSegmentRow row{level, int(m_Segments.size()), 0};
    const std::wstring& name = m_LevelNames[size_t(level)];
    const CMusicTagDelimiters& delimiters = m_analysis.GetDelimiters(level);
    // The list item's cut: the same parts and delimiters.
    for (const STagNameCut& piece : CutLevelName(name, delimiters)) {
      TSegment s;
      s.type = piece.delimiter ? eSegDelimiter : eSegPart;
      s.text = name.substr(piece.start, piece.end - piece.start);
      s.level = level;
      s.delimiter = piece.index;
      // An unassigned part may carry -1 in the analysis; the segments use 0 for it.
      if (!piece.delimiter) s.column = piece.kind > 0 ? piece.kind : 0;
      s.start = int(piece.start);
      s.end = int(piece.end);
      m_Segments.push_back(s);
    }
    if (level == 0 && !extension.empty()) {
      // The extension follows the file name's parts on its row.
      TSegment s;
      // The level stays -1 although the block is on level 0's row, which keeps the extension out
      // of selections.
      s.type = eSegFixed;
      s.text = extension;
      s.end = int(extension.size());
      m_Segments.push_back(s);
    }
    row.count = int(m_Segments.size()) - row.first;
    m_Rows.push_back(row);
    if (level > 0) fixed(L"\\");
  }
  // The selection survives a new cut because it is held as character offsets in the level's name,
  // not as segment indexes.
  if (m_nSelLevel >= 0) {
    SetSelection(m_nSelLevel, m_nSelStart, m_nSelEnd);
  } else {
    for (TSegment& s : m_Segments) s.highlight = s.type == eSegPart && (s.column > 0 || m_bShowAssignable);
  }
  if (m_field.right > m_field.left) PlaceSegments();
}

// Returns early when segments, font handle and rectangle are all unchanged, so it can be called on
// every paint. Otherwise it measures all segments and places them.
bool CTagFromFilenameEditField::Layout(HDC dc, const RECT& field) {
  HGDIOBJ font = ::GetCurrentObject(dc, OBJ_FONT);
  if (m_bMeasured && font == m_hFont && ::EqualRect(&field, &m_field)) return false;
  m_field = field;
  m_hFont = font;
  m_bMeasured = true;
  long characters = 0, width = 0;
  for (TSegment& s : m_Segments) {
    s.text.Measure(dc);
    characters += long(s.text.size());
    width += s.text.Width();
  }
  // The average leaves out the padding, is at least 1, and is 6 when there are no characters.
  m_nAverageChar = characters > 0 ? std::max(1, int(width / characters)) : 6;
  PlaceSegments();
  return true;
}

void CTagFromFilenameEditField::PlaceSegments() {
  int total = 0;
  for (const TSegment& s : m_Segments) total += s.text.Width() + 2 * PadOf(s.type);
  m_nTotalWidth = total;
  const int client = FieldWidth();
  // A new path shows its end (the file name) unless the field was scrolled.
  if (m_bNewPath && m_nOffset == 0) m_nOffset = client - total;
  m_bNewPath = false;
  SetOffset(m_nOffset);
}

void CTagFromFilenameEditField::SetOffset(int offset) {
  const int client = FieldWidth();
  // With 200 pixels of room and 350 of content the offset may run from -150 to 0; content that
  // fits allows only 0. The minimum with 0 also keeps the bounds of the clamp in order.
  const int least = std::min(0, client - m_nTotalWidth);
  m_nOffset = std::clamp(offset, least, 0);
  int x = m_field.left + 4 + m_nOffset;
  for (TSegment& s : m_Segments) {
    const int w = s.text.Width() + 2 * PadOf(s.type);
    s.rect = RECT{x, m_field.top + 3, x + w, m_field.bottom - 3};
    x += w;
  }
}

// Compares the offset after clamping: at a limit of -150, scrolling by 10 asks for -160, stays at
// -150 and returns false.
bool CTagFromFilenameEditField::ScrollBy(int dx) {
  const int before = m_nOffset;
  SetOffset(m_nOffset - dx);
  return before != m_nOffset;
}

// Fixed and empty blocks report their segment and row but leave the character at -1, which
// BeginSelection and ExtendSelection refuse.
CTagFromFilenameEditField::SHit CTagFromFilenameEditField::HitTest(POINT point) const {
  SHit hit;
  if (point.y < m_field.top || point.y >= m_field.bottom) return hit;
  for (size_t i = 0; i < m_Segments.size(); ++i) {
    const TSegment& s = m_Segments[i];
    if (point.x < s.rect.left || point.x >= s.rect.right) continue;
    hit.segment = int(i);
    for (size_t r = 0; r < m_Rows.size(); ++r)
      if (int(i) >= m_Rows[r].first && int(i) < m_Rows[r].first + m_Rows[r].count) hit.row = int(r);
    if (s.type == eSegFixed || s.text.empty()) return hit;
    // Extents are right edges: with 5, 11 and 18, an x of 7 lies past the first and hits character
    // 1. A point in the left padding gives the first character, one in the right padding the last.
    const int x = point.x - s.rect.left - PadOf(s.type);
    int index = 0;
    const std::vector<int>& extents = s.text.extents;
    while (index < int(extents.size()) - 1 && extents[size_t(index)] <= x) ++index;
    hit.character = s.start + index;
    return hit;
  }
  return hit;
}

void CTagFromFilenameEditField::ClearSelection() {
  m_nSelLevel = m_nSelAnchor = m_nSelStart = m_nSelEnd = -1;
  for (TSegment& s : m_Segments) s.highlight = s.type == eSegPart && (s.column > 0 || m_bShowAssignable);
}

// The anchor keeps the character that was hit, while start and end snap outwards, so a single
// click already selects a whole word.
bool CTagFromFilenameEditField::BeginSelection(const SHit& hit) {
  if (hit.segment < 0 || hit.character < 0) return false;
  const TSegment& s = m_Segments[size_t(hit.segment)];
  if (s.type == eSegFixed || s.level < 0) return false;
  m_nSelLevel = s.level;
  m_nSelAnchor = m_nSelStart = m_nSelEnd = hit.character;
  SnapSelection();
  return true;
}

void CTagFromFilenameEditField::ExtendSelection(const SHit& hit) {
  if (m_nSelLevel < 0 || hit.segment < 0 || hit.character < 0) return;
  const TSegment& s = m_Segments[size_t(hit.segment)];
  if (s.type == eSegFixed || s.level != m_nSelLevel) return;
  // Starting again from the anchor, not from the snapped range, lets the selection shrink when the
  // pointer moves back.
  m_nSelStart = m_nSelAnchor;
  m_nSelEnd = hit.character;
  SnapSelection();
}

void CTagFromFilenameEditField::SnapSelection() {
  if (m_nSelLevel < 0) return;
  const std::wstring& name = GetLevelName(m_nSelLevel);
  if (name.empty()) return;
  int first = std::min(m_nSelStart, m_nSelEnd), last = std::max(m_nSelStart, m_nSelEnd);
  first = std::clamp(first, 0, int(name.size()) - 1);
  last = std::clamp(last, 0, int(name.size()) - 1);
  // Ends on a delimiter's first or last character go to the part beside it.
  for (const TSegment& s : m_Segments) {
    if (s.type != eSegDelimiter || s.level != m_nSelLevel) continue;
    // In "Abba - Waterloo" the delimiter " - " covers 4 to 6: an end on 4 moves to 3 and one on 6
    // moves to 7, while one on 5 stays. A delimiter of one character takes the first branch and
    // goes to the part before it, unless it starts the name.
    if (first == s.start && s.start > 0) first = s.start - 1;
    else if (first == s.end - 1 && s.end < int(name.size())) first = s.end;
    if (last == s.start && s.start > 0) last = s.start - 1;
    else if (last == s.end - 1 && s.end < int(name.size())) last = s.end;
  }
  if (first > last) std::swap(first, last);
  // Whole words.
  if (!IsWordBoundary(name[size_t(first)]))
    while (first > 0 && !IsWordBoundary(name[size_t(first - 1)])) --first;
  // Both ends are inclusive, so the test looks at the next character. In "Abba - Waterloo" a drag
  // from 1 to 9 ends as 0 to 14.
  if (!IsWordBoundary(name[size_t(last)]))
    while (last + 1 < int(name.size()) && !IsWordBoundary(name[size_t(last + 1)])) ++last;
  SetSelection(m_nSelLevel, first, last);
}

void CTagFromFilenameEditField::SetSelection(int level, int first, int last) {
  m_nSelLevel = level;
  m_nSelStart = first;
  m_nSelEnd = last;
  // An anchor set by BeginSelection is kept, since ExtendSelection still needs it; only a
  // selection set directly gets its anchor here.
  if (m_nSelAnchor < 0) m_nSelAnchor = first;
  for (TSegment& s : m_Segments) {
    if (s.type != eSegPart) continue;
    // One shared character is enough. The segment's end is exclusive and the selection's
    // inclusive, hence the -1: a part from 7 to 15 lies outside a selection of 0 to 3.
    const bool inside = s.level == level && s.start <= last && s.end - 1 >= first;
    s.highlight = inside || s.column > 0 || m_bShowAssignable;
  }
}

// Returns indexes into m_Segments, which the next Rebuild makes stale.
std::vector<int> CTagFromFilenameEditField::SelectedParts() const {
  std::vector<int> parts;
  if (m_nSelLevel < 0) return parts;
  for (size_t i = 0; i < m_Segments.size(); ++i) {
    const TSegment& s = m_Segments[i];
    if (s.type == eSegPart && s.level == m_nSelLevel && s.start <= m_nSelEnd && s.end - 1 >= m_nSelStart)
      parts.push_back(int(i));
  }
  return parts;
}

RECT CTagFromFilenameEditField::SelectionRect() const {
  RECT r{};
  if (m_nSelLevel < 0) return r;
  bool any = false;
  for (const TSegment& s : m_Segments) {
    if (s.type == eSegFixed || s.level != m_nSelLevel || s.start > m_nSelEnd || s.end - 1 < m_nSelStart) continue;
    const int pad = PadOf(s.type);
    const int from = std::max(m_nSelStart, s.start) - s.start, to = std::min(m_nSelEnd, s.end - 1) - s.start;
    const std::vector<int>& extents = s.text.extents;
    if (extents.empty()) continue;
    // The padding belongs to the selection only where it reaches the block's edge. With the block
    // at 100, padding 3 and extents 5, 11, 18, selecting characters 1 to 2 gives left 108 and
    // right 124.
    const int left = s.rect.left + pad + (from > 0 ? extents[size_t(from - 1)] : 0) - (from == 0 ? pad : 0);
    const int right = s.rect.left + pad + extents[size_t(to)] + (to == int(extents.size()) - 1 ? pad : 0);
    // The first block sets the rectangle; merging it into the initial zeros would pull the left
    // edge to 0.
    if (!any) r = RECT{left, s.rect.top, right, s.rect.bottom};
    r.left = std::min<LONG>(r.left, left);
    r.right = std::max<LONG>(r.right, right);
    any = true;
  }
  return r;
}

// Joins first, then cuts what the join produced, since CutPart works on a single part. Both steps
// share one guard, so a join followed by a cut is a single undo step.
bool CTagFromFilenameEditField::SplitBySelection(const std::function<void()>& pushUndo) {
  if (!HasSelection()) return false;
  bool pushed = false;
  const std::function<void()> once = [&] {
    if (!pushed) pushUndo();
    pushed = true;
  };
  const int level = m_nSelLevel, first = m_nSelStart, last = m_nSelEnd;
  const bool joined = JoinAcross(once);
  if (joined) {
    Rebuild();
    SetSelection(level, first, last);
    // A selection of whole parts ends with the join.
    const std::vector<int> parts = SelectedParts();
    // If the joined part is exactly the selection, nothing is left to cut off. Otherwise, the
    // selected words still have to be separated from the rest of the part.
    if (parts.size() == 1 && m_Segments[size_t(parts.front())].start == first &&
        m_Segments[size_t(parts.front())].end == last + 1)
      return true;
  }
  const bool cut = CutPart(once);
  if (cut) {
    Rebuild();
    SetSelection(level, first, last);
  }
  return joined || cut;
}

// Works on every delimiter the selection touches, even with one character, and leaves the new cut
// to the caller.
bool CTagFromFilenameEditField::JoinAcross(const std::function<void()>& once) {
  bool merged = false;
  for (const TSegment& s : m_Segments) {
    if (s.type != eSegDelimiter || s.level != m_nSelLevel) continue;
    if (s.start > m_nSelEnd || s.end - 1 < m_nSelStart) continue;
    once();
    // The delimiter is marked, not removed, so the indexes held by the remaining segments stay
    // valid during the loop.
    m_analysis.GetDelimiters(s.level).GetAt(s.delimiter).SetIgnored(true);
    merged = true;
  }
  return merged;
}

// In "One (Two) Three" with "Two" selected, the runs beside it are " (" and ") ", which become
// delimiters at 3 and 8. It changes only the analysis; SplitBySelection rebuilds the segments
// afterwards.
bool CTagFromFilenameEditField::CutPart(const std::function<void()>& once) {
  const std::vector<int> parts = SelectedParts();
  if (parts.size() != 1) return false;
  const TSegment part = m_Segments[size_t(parts.front())];
  const std::wstring& name = GetLevelName(part.level);
  const int ss = m_nSelStart, se = m_nSelEnd + 1;  // the selection, end exclusive
  if (ss < part.start || se > part.end) return false;
  // The punctuation and blanks inside the part just before and just after
  // the selection.
  int rs = ss;
  while (rs > part.start && IsWordBoundary(name[size_t(rs - 1)])) --rs;
  int re = se;
  while (re < part.end && IsWordBoundary(name[size_t(re)])) ++re;
  const std::wstring left = name.substr(size_t(rs), size_t(ss - rs));
  const std::wstring right = name.substr(size_t(se), size_t(re - se));
  // Where each new delimiter stands: every occurrence of the left text from
  // the part's start up to the selection, then of the right text from the
  // selection start (the part's start without a left cut) up to its run.
  struct SCut {
    size_t at;
    std::wstring text;
  };
  std::vector<SCut> cuts;
  // Matches do not overlap and must end by the limit. In "a-b-c" with "c" selected, the left text
  // "-" is found at 1 and 3, so two delimiters are added.
  auto collect = [&](const std::wstring& text, size_t from, size_t to) {
    if (text.empty()) return;
    for (size_t p = name.find(text, from); p != std::wstring::npos && p + text.size() <= to;
         p = name.find(text, p + text.size()))
      cuts.push_back({p, text});
  };
  collect(left, size_t(part.start), size_t(ss));
  // Starting at the selection once there is a left cut keeps the cuts in ascending order, which
  // the insertion order and restStart below rely on.
  collect(right, left.empty() ? size_t(part.start) : size_t(ss), size_t(re));
  // A selection with no punctuation or blanks beside it inside the part has nothing to cut at;
  // leaving before once() avoids an undo step without a change.
  if (cuts.empty()) return false;
  once();
  CMusicTagDelimiters& delimiters = m_analysis.GetDelimiters(part.level);
  // The merged delimiters inside the part go; the new ones stand where the
  // part's following delimiter stood.
  int next = part.delimiter + 1;
  while (next < delimiters.GetCount() && delimiters[next].IsIgnored()) ++next;
  delimiters.RemoveRange(part.delimiter, next);
  // A first part has delimiter -1, so its cuts go in from index 0. After two cuts, insert is 2 and
  // points at the delimiter that follows the part, if there is one.
  int insert = part.delimiter + 1;
  for (const SCut& cut : cuts) delimiters.InsertAt(insert++, CMusicTagDelimiter(cut.text.c_str(), 1));
  // Further occurrences of the following delimiter's text in the rest of
  // the part must not cut: merged copies in front of it.
  if (insert < delimiters.GetCount() && delimiters[insert].GetText() != nullptr) {
    // Taken as a copy, because the InsertAt calls below shift the list.
    CMusicTagDelimiter follower = delimiters[insert];
    const std::wstring text = follower.GetText();
    const size_t restStart = cuts.back().at + cuts.back().text.size();
    // The limit at the part's end leaves out the following delimiter's own occurrence, which
    // starts there.
    for (size_t p = name.find(text, restStart); p != std::wstring::npos && p + text.size() <= size_t(part.end);
         p = name.find(text, p + text.size())) {
      CMusicTagDelimiter copy(text.c_str(), follower.GetUnderscoreFlag());
      copy.SetIgnored(true);
      delimiters.InsertAt(insert++, copy);
    }
  }
  return true;
}

// A part's kind is stored with the delimiter in front of it, or as the level's first field when
// there is none. The segments show the old kind until the next Rebuild.
void CTagFromFilenameEditField::AssignColumn(const TSegment& part, int kind) {
  if (part.type != eSegPart || part.level < 0) return;
  CMusicTagDelimiters& delimiters = m_analysis.GetDelimiters(part.level);
  const int stored = kind > 0 ? kind : -1;
  if (part.delimiter < 0)
    delimiters.SetFirstFieldId(stored);
  else
    delimiters.GetAt(part.delimiter).SetFieldId(stored);
}

std::vector<int> CTagFromFilenameEditField::CollectColumns() const {
  std::vector<int> kinds;
  for (const TSegment& s : m_Segments) {
    if (s.type != eSegPart || !s.highlight || s.column <= 0) continue;
    // Keeps the order of first appearance, so two parts of the same kind give one entry.
    if (std::find(kinds.begin(), kinds.end(), s.column) == kinds.end()) kinds.push_back(s.column);
    if (kinds.size() == 12) break;
  }
  return kinds;
}

void CTagFromFilenameEditField::ReplaceColumn(int kind, int newKind) {
  bool found = false;
  const std::vector<TSegment> segments = m_Segments;
  for (const TSegment& s : segments) {
    if (s.type != eSegPart || s.column != kind) continue;
    AssignColumn(s, newKind > 0 ? newKind : 0);
    found = true;
  }
  // The kind may be assigned where the current path shows no part for it, so all levels of the
  // analysis are searched, including those this path does not have.
  if (!found) {
    const int stored = newKind > 0 ? newKind : -1;
    for (int level = 0; level < m_analysis.GetLevelCount(); ++level) {
      CMusicTagDelimiters& d = m_analysis.GetDelimiters(level);
      if (d.GetFirstFieldId() == kind) d.SetFirstFieldId(stored);
      for (int i = 0; i < d.GetCount(); ++i)
        if (d[i].GetFieldId() == kind) d.GetAt(i).SetFieldId(stored);
    }
  }
  Rebuild();
}

// Both branches only work out the highlights again: the selection is set to its own values, or
// cleared when there was none.
void CTagFromFilenameEditField::ShowAssignable(bool show) {
  m_bShowAssignable = show;
  if (m_nSelLevel >= 0)
    SetSelection(m_nSelLevel, m_nSelStart, m_nSelEnd);
  else
    ClearSelection();
}
