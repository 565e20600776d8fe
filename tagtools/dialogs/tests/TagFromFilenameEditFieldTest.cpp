// The pattern field's cut of a path, its word-snapped selection and the
// splits a selection makes in the analysis: a drag across delimiters joins
// the parts, a selected word inside a part cuts it at the blanks or
// punctuation around it; the list item then gets the values of the new
// pattern.
#include "tagtools/dialogs/TagFromFilenameEditField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "platform/crt/Strings.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/user/Paint.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The analysis of files in one folder, the first file drawn.
struct SFixture {
  std::vector<CFileInfo*> files;
  CTagsFromFilenameAnalysis analysis;
  CTagFromFilenameEditField field{analysis};
  explicit SFixture(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
      auto* record = new CFileInfo();
      record->AddRef();
      record->SetPathText(path.c_str());
      record->SetFileType(CFileInfo::eTypeMp3);
      files.push_back(record);
    }
    analysis.Build(files, true, false);
    analysis.SetSample(files.front());
    field.SetPath(paths.front());
  }
  ~SFixture() {
    for (CFileInfo* record : files) record->Release();
  }
  SFixture(const SFixture&) = delete;
  SFixture& operator=(const SFixture&) = delete;
  // The level-0 parts, "|" between them.
  std::string Parts() const {
    std::string out;
    for (const auto& s : field.GetSegments())
      if (s.type == CTagFromFilenameEditField::eSegPart && s.level == 0) out += (out.empty() ? "" : "|") + Narrow(s.text);
    return out;
  }
  // A hit on a character of level 0 (its offset in the name).
  CTagFromFilenameEditField::SHit Hit(int character) const {
    const auto& segments = field.GetSegments();
    for (size_t i = 0; i < segments.size(); ++i)
      if (segments[i].level == 0 && segments[i].start <= character && character < segments[i].end)
        return {int(i), character};
    return {};
  }
  int At(const wchar_t* word) const { return int(field.GetLevelName(0).find(word)); }
};

struct SDragCase {
  const char* name;
  std::vector<std::wstring> paths;
  std::wstring from, to;  // words the drag starts and ends on
  int fromOffset = 0, toOffset = 0;  // characters into those words
  std::string before, after;
  bool changed;
};

TEST(TagFromFilenameEditField, DragsJoinAndCutParts) {
  const std::vector<std::wstring> twoWords = {L"C:\\Musik\\Anna Berg\\01 - Anna Berg - Erster Schein.mp3",
                                               L"C:\\Musik\\Anna Berg\\02 - Bo - Weg.mp3"};
  const std::vector<SDragCase> cases = {
      {"a word at the end of a part is cut off at the blank", twoWords, L"Berg", L"Berg", 1, 2,
       "01|Anna Berg|Erster Schein", "01|Anna|Berg|Erster Schein", true},
      {"a word at the start of a part is cut off at the blank", twoWords, L"Erster", L"Erster", 0, 0,
       "01|Anna Berg|Erster Schein", "01|Anna Berg|Erster|Schein", true},
      {"a whole one-word part changes nothing", twoWords, L"01", L"01", 1, 1, "01|Anna Berg|Erster Schein",
       "01|Anna Berg|Erster Schein", false},
      {"from the first word of a part to the last of the next: joined", twoWords, L"Anna", L"Schein", 0, 5,
       "01|Anna Berg|Erster Schein", "01|Anna Berg - Erster Schein", true},
      {"backwards the same", twoWords, L"Schein", L"Anna", 2, 1, "01|Anna Berg|Erster Schein",
       "01|Anna Berg - Erster Schein", true},
      {"umlauts stay inside their words",
       {L"C:\\Musik\\J\u00f6rg\\03 - J\u00f6rg \u00d6st - \u00dcbermut Gr\u00fc\u00dfe.mp3",
        L"C:\\Musik\\J\u00f6rg\\04 - Ka - Lied.mp3"},
       L"\u00d6st", L"\u00d6st", 0, 2, "03|J\u00f6rg \u00d6st|\u00dcbermut Gr\u00fc\u00dfe",
       "03|J\u00f6rg|\u00d6st|\u00dcbermut Gr\u00fc\u00dfe", true},
      {"underscores separate the parts, a blank cuts inside one",
       {L"C:\\Musik\\X\\01_Anna Berg_Song.mp3", L"C:\\Musik\\X\\02_Bo_Lied.mp3"}, L"Anna", L"Anna", 2, 2,
       "01|Anna Berg|Song", "01|Anna|Berg|Song", true},
  };
  for (const SDragCase& c : cases) {
    SFixture f(c.paths);
    ASSERT_EQ(f.Parts(), c.before) << c.name;
    ASSERT_TRUE(f.field.BeginSelection(f.Hit(f.At(c.from.c_str()) + c.fromOffset))) << c.name;
    f.field.ExtendSelection(f.Hit(f.At(c.to.c_str()) + c.toOffset));
    int undos = 0;
    EXPECT_EQ(f.field.SplitBySelection([&undos] { ++undos; }), c.changed) << c.name;
    EXPECT_EQ(undos, c.changed ? 1 : 0) << c.name << ": the undo push runs once before the first change";
    EXPECT_EQ(f.Parts(), c.after) << c.name;
  }
}

TEST(TagFromFilenameEditField, TheListItemFollowsACutAndItsKinds) {
  SFixture f({L"C:\\Musik\\Anna Berg\\01 - Anna Berg - Erster Schein.mp3", L"C:\\Musik\\Anna Berg\\02 - Bo - Weg.mp3"});
  f.field.BeginSelection(f.Hit(f.At(L"Berg") + 1));
  ASSERT_TRUE(f.field.SplitBySelection([] {}));
  // Kinds for the four parts: track, first name as artist, "Berg" as
  // album, title.
  const auto& segments = f.field.GetSegments();
  auto part = [&](const char* text) {
    for (const auto& s : segments)
      if (s.type == 0 && s.level == 0 && Narrow(s.text) == text) return s;
    ADD_FAILURE() << "no part " << text;
    return segments.front();
  };
  const auto track = part("01"), artist = part("Anna"), album = part("Berg"), title = part("Erster Schein");
  f.field.AssignColumn(track, ec_Track);
  f.field.AssignColumn(artist, ec_Artist);
  f.field.AssignColumn(album, ec_Album);
  f.field.AssignColumn(title, ec_Titel);
  CID3FromFileListboxItem row(*f.files.front());
  row.ApplyPattern(&f.analysis);
  EXPECT_EQ(row.GetValue(ec_Track), L"01");
  EXPECT_EQ(row.GetValue(ec_Artist), L"Anna");
  EXPECT_EQ(row.GetValue(ec_Album), L"Berg");
  EXPECT_EQ(row.GetValue(ec_Titel), L"Erster Schein");
  EXPECT_FALSE(row.IsIncomplete());
  // The other name has a part fewer: the new blank cuts "Bo" off, the
  // second " - " is not found after it, so no title is left for it.
  CID3FromFileListboxItem shorter(*f.files[1]);
  shorter.ApplyPattern(&f.analysis);
  EXPECT_EQ(shorter.GetValue(ec_Track), L"02");
  EXPECT_EQ(shorter.GetValue(ec_Artist), L"Bo");
  EXPECT_FALSE(shorter.HasValue(ec_Titel));
  EXPECT_TRUE(shorter.IsIncomplete()) << "a kind of the pattern without a value marks the row";
  f.field.SetPath(f.field.GetPath());
  EXPECT_EQ(f.field.CollectColumns(), (std::vector<int>{ec_Track, ec_Artist, ec_Album, ec_Titel}));
  // The album's kind moves to the comment; a kind no part has changes the
  // assignments directly.
  f.field.ReplaceColumn(ec_Album, ec_Comment);
  EXPECT_EQ(f.field.CollectColumns(), (std::vector<int>{ec_Track, ec_Artist, ec_Comment, ec_Titel}));
  f.field.ReplaceColumn(ec_Comment, 0);
  EXPECT_EQ(f.field.CollectColumns(), (std::vector<int>{ec_Track, ec_Artist, ec_Titel}));
}

TEST(TagFromFilenameEditField, SelectionEndsOnDelimitersGoToTheirParts) {
  SFixture f({L"C:\\Musik\\Anna Berg\\01 - Anna Berg - Erster Schein.mp3", L"C:\\Musik\\Anna Berg\\02 - Bo - Weg.mp3"});
  const std::wstring& name = f.field.GetLevelName(0);
  ASSERT_EQ(name, L"01 - Anna Berg - Erster Schein");
  // A press on the first character of " - " after "Berg": the part before.
  const int delimiter = int(name.find(L" - ", 5));
  ASSERT_TRUE(f.field.BeginSelection(f.Hit(delimiter)));
  EXPECT_EQ(f.field.GetSelectionStart(), f.At(L"Berg"));
  EXPECT_EQ(f.field.GetSelectionEnd(), f.At(L"Berg") + 3);
  // On its last character: the part after.
  ASSERT_TRUE(f.field.BeginSelection(f.Hit(delimiter + 2)));
  EXPECT_EQ(f.field.GetSelectionStart(), f.At(L"Erster"));
  EXPECT_EQ(f.field.GetSelectionEnd(), f.At(L"Erster") + 5);
  EXPECT_EQ(f.field.SelectedParts().size(), 1u);
  // Fixed text takes no selection.
  EXPECT_FALSE(f.field.BeginSelection({0, -1}));
}

TEST(TagFromFilenameEditField, ALongPathShowsItsEndAndScrollsWithinItsContent) {
  SFixture f({L"C:\\Musik\\Eine sehr lange Sammlung von Liedern\\Noch ein langer Ordner\\01 - Anna Berg - Erster Schein.mp3",
              L"C:\\Musik\\Eine sehr lange Sammlung von Liedern\\Noch ein langer Ordner\\02 - Bo - Weg.mp3"});
  HDC dc = ::GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  const RECT field{10, 10, 210, 40};
  f.field.Layout(dc, field);
  ::ReleaseDC(nullptr, dc);
  ASSERT_TRUE(f.field.NeedsScrollBar());
  const int client = 200 - 8;
  EXPECT_EQ(f.field.GetOffset(), client - f.field.GetTotalWidth()) << "the file name at the end is visible";
  EXPECT_EQ(f.field.GetSegments().back().rect.right, field.right - 4);
  EXPECT_FALSE(f.field.ScrollBy(50)) << "no gap at the right end";
  EXPECT_TRUE(f.field.ScrollBy(-100000));
  EXPECT_EQ(f.field.GetOffset(), 0) << "not past the start";
  // A hit in the middle of the drawn "Anna" finds a character of it.
  f.field.ScrollBy(100000);
  for (const auto& s : f.field.GetSegments()) {
    if (s.text != L"Anna Berg") continue;
    const auto hit = f.field.HitTest(POINT{s.rect.left + 4, 25});
    EXPECT_EQ(f.field.GetSegments()[size_t(hit.segment)].text, L"Anna Berg");
    EXPECT_EQ(hit.character, s.start);
  }
}

// Painting lays the field out again only when its blocks, its place or the
// font changed; a scrolled field stays where it was.
TEST(TagFromFilenameEditField, TheBlocksAreMeasuredOnlyWhenTheyOrThePlaceOrTheFontChange) {
  SFixture f({L"C:\\Musik\\Eine sehr lange Sammlung von Liedern\\01 - Anna Berg - Erster Schein.mp3",
              L"C:\\Musik\\Eine sehr lange Sammlung von Liedern\\02 - Bo - Weg.mp3"});
  HDC dc = ::GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  const RECT field{10, 10, 210, 40};
  EXPECT_TRUE(f.field.Layout(dc, field));
  const int width = f.field.GetTotalWidth();
  EXPECT_TRUE(f.field.ScrollBy(-40));
  const int scrolled = f.field.GetOffset();
  EXPECT_FALSE(f.field.Layout(dc, field)) << "nothing changed, yet the blocks were measured again";
  EXPECT_EQ(f.field.GetOffset(), scrolled);
  EXPECT_TRUE(f.field.Layout(dc, RECT{10, 10, 260, 40})) << "a new place";
  EXPECT_EQ(f.field.GetTotalWidth(), width);
  LOGFONTW big{};
  big.lfHeight = 40;
  wcsncpy_s(big.lfFaceName, LF_FACESIZE, L"DejaVu Sans", _TRUNCATE);
  HFONT font = ::CreateFontIndirectW(&big);
  ASSERT_NE(font, nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  EXPECT_TRUE(f.field.Layout(dc, RECT{10, 10, 260, 40})) << "another font";
  EXPECT_GT(f.field.GetTotalWidth(), width);
  EXPECT_FALSE(f.field.Layout(dc, RECT{10, 10, 260, 40}));
  ::SelectObject(dc, old);
  ::DeleteObject(font);
  EXPECT_TRUE(f.field.Layout(dc, RECT{10, 10, 260, 40})) << "the first font again";
  EXPECT_EQ(f.field.GetTotalWidth(), width);
  // The blocks of a new path are measured before use.
  f.field.SetPath(L"C:\\Musik\\Eine sehr lange Sammlung von Liedern\\02 - Bo - Weg.mp3");
  EXPECT_TRUE(f.field.Layout(dc, RECT{10, 10, 260, 40}));
  for (const auto& s : f.field.GetSegments())
    EXPECT_GT(s.rect.right, s.rect.left) << Narrow(s.text) << " has no width";
  ::ReleaseDC(nullptr, dc);
}

// The path's rows in path order: fixed text of its own (drive, backslashes)
// between the levels, the extension on the file name's row; every text
// measured (its characters' extents grow, its height is the font's), and a
// hit names its row.
TEST(TagFromFilenameEditField, TheRowsFollowThePathAndTheirTextsAreMeasured) {
  SFixture f({L"C:\\Musik\\Anna Berg\\01 - Erster.mp3", L"C:\\Musik\\Anna Berg\\02 - Weg.mp3"});
  HDC dc = ::GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  f.field.Layout(dc, RECT{10, 10, 610, 40});
  ::ReleaseDC(nullptr, dc);
  const auto& rows = f.field.GetRows();
  const auto& segments = f.field.GetSegments();
  std::vector<std::string> shown;
  for (const auto& row : rows) {
    std::string text = std::to_string(row.level) + ":";
    for (int i = row.first; i < row.first + row.count; ++i) text += "[" + Narrow(segments[size_t(i)].text) + "]";
    shown.push_back(text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"-1:[C:\\]", "2:[Musik]", "-1:[\\]", "1:[Anna][ ][Berg]", "-1:[\\]",
                                             "0:[01][ - ][Erster][.mp3]"}));
  size_t covered = 0;
  for (const auto& row : rows) covered += size_t(row.count);
  EXPECT_EQ(covered, segments.size()) << "every segment belongs to one row";
  for (const auto& s : segments) {
    ASSERT_EQ(s.text.extents.size(), s.text.size()) << Narrow(s.text);
    for (size_t i = 1; i < s.text.extents.size(); ++i) EXPECT_GT(s.text.extents[i], s.text.extents[i - 1]);
    EXPECT_GT(s.text.height, 0) << Narrow(s.text);
    EXPECT_EQ(s.text.Width(), s.text.extents.back());
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& first = segments[size_t(rows[r].first)];
    const auto hit = f.field.HitTest(POINT{(first.rect.left + first.rect.right) / 2, 25});
    EXPECT_EQ(hit.row, int(r)) << shown[r];
    EXPECT_EQ(hit.segment, rows[r].first) << shown[r];
  }
}

}  // namespace
