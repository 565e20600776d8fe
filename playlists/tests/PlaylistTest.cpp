/*
 * Checks the playlist document itself, without a player playlist around it: where added items
 * land, what happens to refused ones and how items are read back. GetItem fills a single scratch
 * item inside the document, so a result is valid only until the next call, and the helpers copy
 * what they need at once. The debug format tests then save and load real files and compare bytes
 * and locations. An unknown format number counts as success and touches no file, whereas a missing
 * file or folder in a known format is a failure.
 */
#include <gtest/gtest.h>

#include "playlists/FormatDebug.h"
#include "playlists/Playlist.h"
#include "playlists/tests/PlaylistTestUtil.h"

using OvPlaylist::CItem;
using OvPlaylist::CPlaylist;
using pltest::HostPath;
using pltest::ReadBytes;
using pltest::W;
using pltest::WinPath;
using pltest::WriteBytes;

namespace {

// An item with a location and nothing else; HasTitle is false for it, which Choosy relies on.
CItem At(const wchar_t* location) {
  CItem item;
  item.SetLocation(OvOSAL::OvURL(OvOSAL::OvString(location)));
  return item;
}

// Returns a copy, because the next GetItem call overwrites the item that the location belongs to.
std::wstring Loc(CPlaylist& doc, int i) { return static_cast<const wchar_t*>(doc.GetItem(i).GetLocation()); }

// Refuses items with a title, to show that AddItem asks this hook before it stores anything.
class Choosy : public CPlaylist {
 public:
  bool AcceptItem(const CItem& item) override { return !item.HasTitle(); }
};

}  // namespace

TEST(Playlist, AddItemPositions) {
  CPlaylist doc;
  EXPECT_FALSE(doc.AddItem(At(L"x"), 0));  // position 0 on an empty document
  EXPECT_EQ(doc.GetCount(), 0);
  // -1 appends and works on an empty document, where position 0 was refused just before.
  for (const wchar_t* l : {L"a", L"b", L"c"}) ASSERT_TRUE(doc.AddItem(At(l), -1));
  EXPECT_TRUE(doc.AddItem(At(L"front"), 0));
  // Inserts before the item that has this index: with front, a, b, c in the list, mid goes in
  // front of b.
  EXPECT_TRUE(doc.AddItem(At(L"mid"), 2));
  // The list has five items by now, so 5 is exactly its end. Positions beyond the end and other
  // negative ones append too.
  EXPECT_TRUE(doc.AddItem(At(L"end5"), 5));
  EXPECT_TRUE(doc.AddItem(At(L"end99"), 99));
  EXPECT_TRUE(doc.AddItem(At(L"neg"), -5));
  const wchar_t* expected[] = {L"front", L"a", L"mid", L"b", L"c", L"end5", L"end99", L"neg"};
  ASSERT_EQ(doc.GetCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Loc(doc, i), expected[i]) << i;
}

TEST(Playlist, RejectedItemsAreSkippedWithSuccess) {
  Choosy doc;
  CItem titled = At(L"t");
  titled.SetTitle(L"no");
  EXPECT_TRUE(doc.AddItem(At(L"a"), -1));
  // A refused item is no error for the caller; only the count shows that it was not added.
  EXPECT_TRUE(doc.AddItem(titled, -1));
  EXPECT_EQ(doc.GetCount(), 1);
}

TEST(Playlist, GetItemFillsOneScratchItem) {
  CPlaylist doc;
  CItem a = At(L"a");
  a.SetTitle(L"A");
  a.SetLength(10);
  doc.AddItem(a, -1);
  doc.AddItem(At(L"b"), -1);
  const CItem& first = doc.GetItem(0);
  const CItem& second = doc.GetItem(1);
  // Both references name the same item, so first now shows the second entry and has lost its
  // title.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(std::wstring(first.GetLocation()), L"b");
  EXPECT_FALSE(first.HasTitle());
  // Fills the item from entry 0 again, which puts the length of 10 in place that the next call
  // leaves behind.
  const CItem& past = doc.GetItem(0);
  EXPECT_TRUE(past.HasTitle());
  const CItem& beyond = doc.GetItem(2);  // cleared, but file part and length stay
  EXPECT_TRUE(beyond.GetLocation().IsEmpty());
  EXPECT_FALSE(beyond.HasTitle());
  EXPECT_EQ(beyond.GetLength(), 10);
}

TEST(Playlist, UnknownFormatLoadsEmptyAndSavesNothing) {
  CPlaylist doc;
  doc.AddItem(At(L"a"), -1);
  const std::wstring path = WinPath("unknown.any");
  // The file is not created, but the document still remembers the format number it was given.
  EXPECT_TRUE(doc.Save(path.c_str(), 9));
  EXPECT_FALSE(std::filesystem::exists(HostPath("unknown.any")));
  EXPECT_EQ(doc.GetFormat(), 9);
  // The file does not exist, and loading still succeeds: the item added above is dropped and no
  // file is needed.
  EXPECT_TRUE(doc.Load(path.c_str(), 7));
  EXPECT_EQ(doc.GetCount(), 0);
  EXPECT_EQ(doc.GetVersion(), 0);
}

TEST(FormatDebug, WritesSpaceThenLinesAndReadsThemBack) {
  CPlaylist doc;
  doc.AddItem(At(L"A"), -1);
  doc.AddItem(At(L"Z:\\m\u00fcsic\\#1 100%.mp3"), -1);
  doc.AddItem(At(L""), -1);
  // Number sign, percent sign and an accented letter would be changed if the path were treated as
  // a URL on the way, so they check that it is not.
  const std::string name = "dump #1 100% \xc3\xa9.pl_debug";
  const std::wstring path = WinPath(name);
  ASSERT_TRUE(doc.Save(path.c_str(), CPlaylist::eFormatDebug));
  // One space opens the file, then each location follows in UTF-8 with CR LF. The empty location
  // becomes an empty line and is read back as an item.
  EXPECT_EQ(ReadBytes(HostPath(name)), " A\r\nZ:\\m\xc3\xbcsic\\#1 100%.mp3\r\n\r\n");
  CPlaylist back;
  ASSERT_TRUE(back.Load(path.c_str(), CPlaylist::eFormatDebug));
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(Loc(back, 0), L"A");
  EXPECT_EQ(Loc(back, 1), L"Z:\\m\u00fcsic\\#1 100%.mp3");
  EXPECT_EQ(Loc(back, 2), L"");
  EXPECT_EQ(OvPlaylist::CFormatDebug::GetExtension(), std::wstring(L".pl_debug"));
}

TEST(FormatDebug, ReadingEdgeCases) {
  // The first character is dropped whatever it is, so "abc" gives "bc". Lines are read in pieces
  // of at most 1999 characters: 2500 give 1999 + 501. A line end split from its text, as after
  // 1998 or 1999 characters, adds no empty item, but an empty line of its own does.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::wstring> locations;
  } cases[] = {
      {"empty.pl_debug", "", {}},
      {"space.pl_debug", " ", {}},
      {"nospace.pl_debug", "abc\r\ndef", {L"bc", L"def"}},
      {"lf.pl_debug", " a\nb\n\n", {L"a", L"b", L""}},
      {"long.pl_debug", " " + std::string(2500, 'x') + "\r\n", {std::wstring(1999, L'x'), std::wstring(501, L'x')}},
      {"cut.pl_debug", " " + std::string(1998, 'y') + "\r\nz\r\n", {std::wstring(1998, L'y'), L"z"}},
      {"full.pl_debug", " " + std::string(1999, 'w') + "\r\nz\n", {std::wstring(1999, L'w'), L"z"}},
  };
  for (const Case& c : cases) {
    WriteBytes(HostPath(c.name), c.bytes);
    CPlaylist doc;
    ASSERT_TRUE(doc.Load(WinPath(c.name).c_str(), CPlaylist::eFormatDebug)) << c.name;
    ASSERT_EQ(doc.GetCount(), static_cast<int>(c.locations.size())) << c.name;
    for (int i = 0; i < doc.GetCount(); ++i) EXPECT_EQ(Loc(doc, i), c.locations[static_cast<size_t>(i)]) << c.name;
  }
}

TEST(FormatDebug, MissingFileAndMissingFolderFail) {
  CPlaylist doc;
  EXPECT_FALSE(doc.Load(WinPath("absent.pl_debug").c_str(), CPlaylist::eFormatDebug));
  doc.AddItem(At(L"a"), -1);
  EXPECT_FALSE(doc.Save(WinPath("no-such-folder/x.pl_debug").c_str(), CPlaylist::eFormatDebug));
  // Saving does not create folders, so the failed attempt leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists(HostPath("no-such-folder")));
}
