/*
 * Exercises ID3v2 and ID3v1 parsing, editing and writing on file images built in memory. A test
 * joins raw tag, audio and trailer bytes, wraps them in Read, and queries the tag that results;
 * Serialised goes the other way and turns a tag back into bytes, which some tests parse again to
 * prove a round trip. Objects are reference counted by hand: a frame obtained from a getter
 * carries a reference that the test releases. Frame getters also want their out pointer null on
 * entry, which is why the pointer is reset between calls.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "id3server/ID3Frame.h"
#include "id3server/ID3Tag.h"
#include "id3server/TypedFrames.h"
#include "id3server/detail/ID3Text.h"
#include "id3server/tests/TestStreams.h"

using namespace id3test;

namespace {

// Owns one parsed file for the length of a test. The default mode ignores any ID3v1 block, so
// tests about that block must pass another mode.
struct Read {
  COvID3Tag* tag;
  MemoryStream* stream;
  explicit Read(const std::vector<BYTE>& file, DWORD mode = OVID3_V1_NEVER, IOvID3TagCallback* callback = nullptr) {
    stream = new MemoryStream(file);
    tag = new COvID3Tag(stream, mode, callback);
    // The tag needs an explicit AddRef after new, while the stream already holds its creator's
    // reference; one Release for each in the destructor then balances both.
    tag->AddRef();
  }
  ~Read() {
    tag->Release();
    stream->Release();
  }
  std::wstring Text(const char (&id)[5]) {
    IOvID3Frame* frame = nullptr;
    if (tag->GetFirstFrame(OvID3FrameId(id), &frame) != S_OK) return L"<none>";
    auto* text = dynamic_cast<IOvID3Frame_Text*>(frame);
    std::wstring value = text && text->GetString(0) ? text->GetString(0) : L"<untyped>";
    frame->Release();
    return value;
  }
};

// Builds a 128-byte ID3v1.1 block: title at 3, artist at 33, album at 63, year at 93, comment at
// 97, track at 126, genre at 127. Byte 125 stays zero, which marks byte 126 as a track number.
// Titles must fit in 30 bytes, since nothing clips them before the artist field.
std::vector<BYTE> V1Block(const std::string& title, int track = 7, int genre = 17) {
  std::vector<BYTE> block(128, 0);
  memcpy(block.data(), "TAG", 3);
  memcpy(block.data() + 3, title.data(), title.size());
  memcpy(block.data() + 93, "1999", 4);
  block[126] = BYTE(track);
  block[127] = BYTE(genre);
  return block;
}

// Returns an empty vector when Serialise fails. A non-negative room is the exact total size,
// filled up with padding; -1 asks for a tag without padding but with a footer.
std::vector<BYTE> Serialised(COvID3Tag* tag, LONGLONG room) {
  auto* out = new MemoryStream();
  bool ok = tag->Serialise(out, room);
  std::vector<BYTE> bytes = ok ? out->Data() : std::vector<BYTE>{};
  out->Release();
  return bytes;
}

// One row of the read table. The frame count and title are compared only for rows expected to be
// valid.
struct LayoutCase {
  const char* name;
  std::vector<BYTE> file;
  bool valid;
  DWORD frames;
  const char* title;  // TIT2, or null
};

// Separates damage that voids a tag from damage that merely ends it. A TPE1 claiming 100 bytes
// with one present stops the parse but keeps the TIT2 before it, whereas bytes that form no frame
// id void everything. A footer must repeat the header's flags, and padding may not be combined
// with a footer. The v2.2 frames are looked up under their four-character ids, so TT2 is found as
// TIT2.
TEST(Id3TagLayout, ReadTable) {
  auto tit2v4 = Frame("TIT2", Text0("Song"));
  auto tit2v3 = Frame("TIT2", Text0("Song"), 3);
  auto tpe1v3 = Frame("TPE1", Text0("Band"), 3);
  const LayoutCase cases[] = {
      {"v2.4 plain", Tag(4, 0, Cat({tit2v4, std::vector<BYTE>(20, 0)})), true, 1, "Song"},
      {"v2.3 plain", Tag(3, 0, Cat({tit2v3, tpe1v3})), true, 2, "Song"},
      {"v2.2", Tag(2, 0, Cat({Frame22("TT2", Text0("Song")), Frame22("TP1", Text0("B"))})), true, 2, "Song"},
      {"v2.2 compression flag", Tag(2, 0x40, Frame22("TT2", Text0("Song"))), false, 0, nullptr},
      {"padding only", Tag(4, 0, std::vector<BYTE>(64, 0)), false, 0, nullptr},
      {"v2.4 footer", Cat({Tag(4, 0x10, tit2v4), Bytes("3DI"), Bytes({4, 0, 0x10}), Synchsafe(DWORD(tit2v4.size()))}),
       true, 1, "Song"},
      {"v2.4 bad footer", Cat({Tag(4, 0x10, tit2v4), Bytes("3DI"), Bytes({4, 0, 0x00}), Synchsafe(DWORD(tit2v4.size()))}),
       false, 0, nullptr},
      {"padding in a tag with footer",
       Cat({Tag(4, 0x10, Cat({tit2v4, Bytes({0, 0, 0, 0})})), Bytes("3DI"), Bytes({4, 0, 0x10}),
            Synchsafe(DWORD(tit2v4.size() + 4))}),
       false, 0, nullptr},
      {"junk after frames", Tag(4, 0, Cat({tit2v4, Bytes({'a', '!', '#', 1, 0, 0, 0, 0, 0, 0})})), false, 0, nullptr},
      {"unparsable frame after a good one", Tag(4, 0, Cat({tit2v4, Bytes("TPE1"), Synchsafe(100), Bytes({0, 0, 'x'})})),
       true, 1, "Song"},
      {"bad version", Cat({Bytes("ID3"), Bytes({5, 0, 0}), Synchsafe(10), tit2v4}), false, 0, nullptr},
      {"size byte with top bit", Cat({Bytes("ID3"), Bytes({4, 0, 0, 0x80, 0, 0, 10}), tit2v4}), false, 0, nullptr},
      {"size beyond the stream", Cat({Bytes("ID3"), Bytes({4, 0, 0}), Synchsafe(100000), tit2v4}), false, 0, nullptr},
      {"v2.3 COM cut to three characters",
       Tag(3, 0, Cat({tit2v3, Bytes({'C', 'O', 'M', 0}), BigEndian(8), Bytes({0, 0}),
                      Bytes({0, 'e', 'n', 'g', 0, 'h', 'i', 0})})),
       true, 2, "Song"},
      {"empty frame skipped", Tag(3, 0, Cat({Frame("TPE1", {}, 3), tit2v3})), true, 1, "Song"},
  };
  for (const LayoutCase& c : cases) {
    Read read(c.file);
    EXPECT_EQ(read.tag->IsValid(), c.valid) << c.name;
    // An invalid tag has no meaningful count or title to compare.
    if (!c.valid) continue;
    EXPECT_EQ(read.tag->GetFrameCount(), c.frames) << c.name;
    if (c.title) {
      // Widens character by character, which is enough because the table's titles are ASCII.
      std::wstring expected(c.title, c.title + strlen(c.title));
      EXPECT_EQ(read.Text("TIT2"), expected) << c.name;
    }
  }
}

TEST(Id3TagLayout, Version23UnsynchronisedAndExtendedHeader) {
  // The whole v2.3 body was unsynchronised: FF 00 E0 in the text.
  auto text = Cat({Bytes({0}), Bytes({'a', 0xFF, 0xE0, 'b'})});
  auto frame = Frame("TIT2", text, 3);
  // Twice the size covers the worst case of a frame made up of FF bytes. Here the 15-byte frame
  // has one FF, so n ends at 16.
  std::vector<BYTE> body(frame.size() * 2);
  size_t n = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    body[n++] = frame[i];
    if (frame[i] == 0xFF) body[n++] = 0x00;
  }
  body.resize(n);
  // In v2.3 the size field leaves itself out: 2 flag bytes, 4 of padding size and 4 of CRC make
  // 10. None of these bytes is FF, so unsynchronisation would leave them unchanged and they need
  // no stuffing.
  auto ext = Cat({BigEndian(10), Bytes({0x80, 0}), BigEndian(0), BigEndian(0xDEADBEEF)});
  Read read(Tag(3, 0xC0, Cat({ext, body})));
  ASSERT_TRUE(read.tag->IsValid());
  EXPECT_EQ(read.Text("TIT2"), std::wstring(L"a\u00FF\u00E0b"));
  EXPECT_EQ(read.tag->HasExtendedHeader(), S_OK);
  DWORD crc = 0;
  ASSERT_EQ(read.tag->GetExtendedHeaderItem(OVID3_EXT_CRC, &crc), S_OK);
  EXPECT_EQ(crc, 0xDEADBEEFu);
  DWORD size = 0;
  ASSERT_EQ(read.tag->GetExtendedHeaderSize(nullptr, &size), S_OK);
  // The size reported is that of the v2.4 form, not of the 14 bytes read: 4 for the size, 1 for
  // the flag count, 1 for the flags, then a length byte and 5 CRC bytes.
  EXPECT_EQ(size, 12u);
  // Written back, the CRC is computed over frames and padding anew.
  auto written = Serialised(read.tag, 256);
  ASSERT_EQ(written.size(), 256u);
  // Masked so that only the extended header bit counts, whatever other flags the writer sets.
  EXPECT_EQ(written[5] & 0x40, 0x40);
  ASSERT_EQ(written[15], 0x20);
  ASSERT_EQ(written[16], 5);
  ULONGLONG value = 0;
  // The CRC is stored as five 7-bit groups, high group first, in bytes 17 to 21. The data it
  // covers therefore starts at 22 and, with a room of 256, runs for 234 bytes.
  for (int i = 0; i < 5; ++i) value = value << 7 | written[17 + i];
  EXPECT_EQ(DWORD(value), OvID3Detail::Crc32(written.data() + 22, 256 - 22));
  EXPECT_NE(DWORD(value), 0xDEADBEEFu);
}

TEST(Id3TagLayout, Version24ExtendedHeaderItems) {
  // In v2.4 the size includes itself: 4 + 2 + 1 + 6 + 2 = 15. Flags 0x70 announce update, CRC and
  // restrictions, whose data follow in that order, each led by a length byte. The CRC groups 0F 7F
  // 7F 7F 7F hold 4 + 28 one bits, hence 0xFFFFFFFF.
  auto ext = Cat({Synchsafe(15), Bytes({1, 0x70}), Bytes({0}), Bytes({5, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F}), Bytes({1, 0x42})});
  auto frames = Frame("TIT2", Text0("x"));
  Read read(Tag(4, 0x40, Cat({ext, frames})));
  ASSERT_TRUE(read.tag->IsValid());
  DWORD value = 0;
  EXPECT_EQ(read.tag->GetExtendedHeaderItem(OVID3_EXT_UPDATE, &value), S_OK);
  EXPECT_EQ(read.tag->GetExtendedHeaderItem(OVID3_EXT_CRC, &value), S_OK);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  EXPECT_EQ(read.tag->GetExtendedHeaderItem(OVID3_EXT_RESTRICTIONS, &value), S_OK);
  EXPECT_EQ(value, 0x42u);
  DWORD size = 0;
  BYTE buffer[32];
  // With a buffer given, the call also copies out the extended header, here identical to the bytes
  // read.
  ASSERT_EQ(read.tag->GetExtendedHeaderSize(buffer, &size), S_OK);
  EXPECT_EQ(size, 15u);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 15), ext);
  // A wrong length byte makes the tag invalid.
  auto bad = Cat({Synchsafe(7), Bytes({1, 0x40}), Bytes({1})});
  Read broken(Tag(4, 0x40, Cat({bad, frames})));
  EXPECT_FALSE(broken.tag->IsValid());
  OvID3TagHeader header;
  ASSERT_EQ(read.tag->GetHeader(&header), S_OK);
  EXPECT_EQ(header.version, 4);
  EXPECT_EQ(header.flags, 0x40);
  // The size in the header leaves out the 10-byte header itself.
  EXPECT_EQ(header.size, DWORD(ext.size() + frames.size()));
}

// The v2.3 date frames are folded into a single v2.4 TDRC. TDAT is day then month, so 3112 becomes
// 12-31, and TIME 1530 becomes T15:30:00.
TEST(Id3TagLayout, Version23DateFramesMergeIntoOneTdrc) {
  Read read(Tag(3, 0, Cat({Frame("TYER", Text0("2004"), 3), Frame("TDAT", Text0("3112"), 3),
                           Frame("TIME", Text0("1530"), 3)})));
  ASSERT_TRUE(read.tag->IsValid());
  EXPECT_EQ(read.tag->GetFrameCount(), 1u);
  IOvID3Frame* frame = nullptr;
  ASSERT_EQ(read.tag->GetFirstFrame(OvID3FrameId("TDRC"), &frame), S_OK);
  // Skips the text encoding byte at the front of the frame data.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame->GetData()) + 1), "2004-12-31T15:30:00");
  frame->Release();
  frame = nullptr;
  // In the other order the year still joins the date.
  Read reversed(Tag(3, 0, Cat({Frame("TDAT", Text0("0102"), 3), Frame("TYER", Text0("1990"), 3)})));
  ASSERT_EQ(reversed.tag->GetFirstFrame(OvID3FrameId("TDRC"), &frame), S_OK);
  // 0102 is the first of February, so a swap of day and month would show here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame->GetData()) + 1), "1990-02-01");
  frame->Release();
  // A v2.4 tag keeps both frames as they are.
  Read v4(Tag(4, 0, Cat({Frame("TDRC", Text0("2004")), Frame("TDRC", Text0("2005"))})));
  DWORD count = 0;
  v4.tag->GetFrameCountById(OvID3FrameId("TDRC"), &count);
  EXPECT_EQ(count, 2u);
}

// Offsets count from the end of the tag. In the second row FF F1 has the reserved layer and FF FB
// F0 the forbidden bitrate index 15, so two 4-byte candidates are rejected and the audio is found
// at 8. The last row starts the header at 1023, so its four bytes straddle the 1024 mark.
TEST(Id3TagAudio, ScanFindsTheFirstMpegHeader) {
  auto tag = Tag(4, 0, Frame("TIT2", Text0("x")));
  struct Case {
    const char* name;
    std::vector<BYTE> gap;
    size_t offset;
  } cases[] = {
      {"300 zero bytes", std::vector<BYTE>(300, 0), 300},
      {"layer bits 0 and bitrate 15 passed over", Bytes({0xFF, 0xF1, 0x90, 0, 0xFF, 0xFB, 0xF0, 0}), 8},
      {"padding bit with free bitrate", Bytes({0xFF, 0xFB, 0x02, 0}), 0},
      {"header across a block border", std::vector<BYTE>(1023, 0x11), 1023},
  };
  for (const Case& c : cases) {
    Read read(Cat({tag, c.gap, Audio()}));
    EXPECT_EQ(read.tag->AudioStart(), tag.size() + c.offset) << c.name;
  }
  // With no header in 3000 bytes the start falls back to the end of the tag.
  Read none(Cat({tag, std::vector<BYTE>(3000, 0)}));
  EXPECT_EQ(none.tag->AudioStart(), tag.size());
  // Without a v2 tag the scan begins at the start of the file.
  Read bare(Cat({std::vector<BYTE>(10, 0), Audio()}), OVID3_V1_IF_NO_V2);
  EXPECT_EQ(bare.tag->AudioStart(), 10u);
}

TEST(Id3TagV1, ModesAndFields) {
  auto tag = Tag(4, 0, Frame("TIT2", Text0("x")));
  auto block = V1Block("Caf\xE9 title");
  {
    Read never(Cat({tag, Audio(), block}));
    EXPECT_FALSE(never.tag->HasV1Tag());
    Read always(Cat({tag, Audio(), block}), OVID3_V1_ALWAYS);
    ASSERT_TRUE(always.tag->HasV1Tag());
    Read ifNoV2(Cat({tag, Audio(), block}), OVID3_V1_IF_NO_V2);
    EXPECT_FALSE(ifNoV2.tag->HasV1Tag());
  }
  // A tag of nothing but padding is invalid by itself, as the read table shows. Here it counts as
  // having no v2 data, so the ID3v1 block is loaded and makes the tag valid with zero frames.
  Read padded(Cat({Tag(4, 0, std::vector<BYTE>(32, 0)), Audio(), block}), OVID3_V1_IF_NO_V2);
  ASSERT_TRUE(padded.tag->IsValid());
  EXPECT_EQ(padded.tag->GetFrameCount(), 0u);
  ASSERT_TRUE(padded.tag->HasV1Tag());
  WCHAR text[32];
  ASSERT_EQ(padded.tag->GetV1Title(text), S_OK);
  EXPECT_STREQ(text, L"Caf\u00E9 title");
  DWORD year = 0;
  ASSERT_EQ(padded.tag->GetV1Year(&year), S_OK);
  EXPECT_EQ(year, 1999u);
  BYTE track = 0, genre = 0;
  ASSERT_EQ(padded.tag->GetV1Track(&track), S_OK);
  EXPECT_EQ(track, 7);
  ASSERT_EQ(padded.tag->GetV1Genre(&genre), S_OK);
  EXPECT_EQ(genre, 17);
  // An empty field is still S_OK, with an empty string.
  ASSERT_EQ(padded.tag->GetV1Artist(text), S_OK);
  EXPECT_STREQ(text, L"");

  // UTF-8 from other writers is recognised.
  Read utf8(Cat({Audio(), V1Block("Caf\xC3\xA9")}), OVID3_V1_ALWAYS);
  ASSERT_EQ(utf8.tag->GetV1Title(text), S_OK);
  EXPECT_STREQ(text, L"Caf\u00E9");

  // A 30-byte comment has no track.
  auto longComment = V1Block("t");
  // Fills bytes 97 to 126, overwriting the zero at 125 that would mark a track.
  memset(longComment.data() + 97, 'c', 30);
  Read comment(longComment, OVID3_V1_ALWAYS);
  EXPECT_EQ(comment.tag->GetV1Track(&track), S_FALSE);
  // The track held 7 from the earlier call, so this proves the getter clears it even when it
  // returns S_FALSE.
  EXPECT_EQ(track, 0);
  ASSERT_EQ(comment.tag->GetV1Comment(text), S_OK);
  EXPECT_EQ(wcslen(text), 30u);

  // Only four-digit years fit the field; both neighbours of the range 1000 to 9999 are refused.
  EXPECT_EQ(padded.tag->SetV1Year(999), E_INVALIDARG);
  EXPECT_EQ(padded.tag->SetV1Year(10000), E_INVALIDARG);
  ASSERT_EQ(padded.tag->SetV1Title(L"\u0160koda \u4E00 a very long title beyond thirty"), S_OK);
  BYTE out[128];
  ASSERT_EQ(padded.tag->GetV1Block(out), S_OK);
  // The title is stored in Windows-1252: U+0160 becomes 8A, U+4E00 has no equivalent and becomes a
  // question mark, and the text is cut at 30 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + 3, 30), "\x8Akoda ? a very long title beyo");
}

// Maps v2 frames onto the fixed fields: the year is taken from the front of "2001-05", the track
// from before the slash in "4/9", and "rock" matches genre 17 despite its lower case.
TEST(Id3TagV1, BuildFromV2) {
  auto comm = Cat({Bytes({0}), Bytes("eng"), Bytes({0}), Bytes("nice")});
  Read read(Tag(4, 0, Cat({Frame("TIT2", Text0("Title")), Frame("TPE1", Text0("Artist")),
                           Frame("TALB", Text0("Album")), Frame("TCON", Text0("rock")),
                           Frame("COMM", comm), Frame("TDRC", Text0("2001-05")), Frame("TRCK", Text0("4/9"))})));
  ASSERT_TRUE(read.tag->IsValid());
  ASSERT_EQ(read.tag->BuildV1FromV2(), S_OK);
  BYTE block[128];
  ASSERT_EQ(read.tag->GetV1Block(block), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 3), "Title");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 33), "Artist");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 63), "Album");
  // The year fills its four bytes with no terminator, so the length must be given or the comment
  // would be read along with it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 93, 4), "2001");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 97), "nice");
  EXPECT_EQ(block[125], 0);
  EXPECT_EQ(block[126], 4);
  EXPECT_EQ(block[127], 17);
  Read badYear(Tag(4, 0, Frame("TDRC", Text0("0999"))));
  EXPECT_EQ(badYear.tag->BuildV1FromV2(), E_FAIL);
}

// Walks the frame cursor, then edits the tag. The two COMM frames have equal content, so they can
// be told apart only by their pointers.
TEST(Id3TagFrames, BrowsingAndEditing) {
  auto comm = Cat({Bytes({0}), Bytes("eng"), Bytes({0}), Bytes("a")});
  Read read(Tag(4, 0, Cat({Frame("TIT2", Text0("T")), Frame("COMM", comm), Frame("COMM", comm)})));
  ASSERT_TRUE(read.tag->IsValid());
  EXPECT_FALSE(read.tag->IsModified());
  DWORD comment = OvID3FrameId("COMM");
  IOvID3Frame* frame = nullptr;
  ASSERT_EQ(read.tag->GetNextFrame(comment, &frame), S_FALSE);  // cursor starts at end
  ASSERT_EQ(read.tag->GetFirstFrame(comment, &frame), S_OK);
  // Keeps the reference from GetFirstFrame; it is released at the end of the test.
  IOvID3Frame* first = frame;
  frame = nullptr;
  ASSERT_EQ(read.tag->GetCurrentFrame(comment, &frame), S_OK);
  EXPECT_EQ(frame, first);
  frame->Release();
  frame = nullptr;
  ASSERT_EQ(read.tag->GetNextFrame(comment, &frame), S_OK);
  EXPECT_NE(frame, first);
  frame->Release();
  frame = nullptr;
  EXPECT_EQ(read.tag->GetNextFrame(comment, &frame), S_FALSE);
  EXPECT_EQ(read.tag->GetCurrentFrame(comment, &frame), S_FALSE);
  EXPECT_EQ(read.tag->GetFirstFrame(comment, &first), E_INVALIDARG);  // out not null

  // A second TIT2 is refused, a third COMM taken.
  auto* title = new COvID3Frame(OvID3FrameId("TIT2"));
  title->AddRef();
  EXPECT_EQ(read.tag->AddFrame(title), E_INVALIDARG);
  IOvID3Frame* extra = nullptr;
  ASSERT_EQ(first->Clone(&extra), S_OK);
  ASSERT_EQ(read.tag->AddFrame(extra), S_OK);
  EXPECT_TRUE(read.tag->IsModified());
  EXPECT_EQ(read.tag->GetFrameCount(), 4u);
  EXPECT_EQ(read.tag->ReplaceFrame(first, title), E_INVALIDARG);  // ids differ
  ASSERT_EQ(read.tag->RemoveFrame(extra), S_OK);
  // Two COMM frames with the same content are still in the tag, so S_FALSE shows that removal
  // matches the object, not its data.
  EXPECT_EQ(read.tag->RemoveFrame(extra), S_FALSE);
  // Ids hold their first character in the low byte, so the mask drops the final "2" and leaves a
  // three-character id, which is refused.
  EXPECT_EQ(read.tag->RemoveFrames(OvID3FrameId("TIT2") & 0x00FFFFFF), E_INVALIDARG);
  ASSERT_EQ(read.tag->RemoveFrames(OvID3FrameId("TIT2")), S_OK);
  EXPECT_EQ(read.tag->RemoveFrames(OvID3FrameId("TPE1")), S_FALSE);
  // Starts at a nonzero value to show that the count is written even when no frame matches.
  DWORD count = 9;
  EXPECT_EQ(read.tag->GetFrameCountById(OvID3FrameId("TIT2"), &count), S_FALSE);
  EXPECT_EQ(count, 0u);
  // A generic frame can be turned into its typed form in place.
  IOvID3Frame* plain = new COvID3Frame(OvID3FrameId("TPE1"));
  plain->AddRef();
  auto payload = Text0("Me");
  plain->SetData(payload.data(), DWORD(payload.size()));
  ASSERT_EQ(read.tag->AddFrame(plain), S_OK);
  void* typed = nullptr;
  // The base interface is no typed form, so asking for it is an error.
  EXPECT_EQ(read.tag->GetTypedFrame(plain, IID_IOvID3Frame, &typed, TRUE), E_INVALIDARG);
  ASSERT_EQ(read.tag->GetTypedFrame(plain, IID_IOvID3Frame_Text, &typed, TRUE), S_OK);
  EXPECT_STREQ(static_cast<IOvID3Frame_Text*>(typed)->GetString(0), L"Me");
  // The lookup goes through the tag, so it shows that TRUE put the typed frame in the generic
  // one's place; otherwise Text would return "<untyped>".
  EXPECT_EQ(read.Text("TPE1"), L"Me");
  static_cast<IOvID3Frame_Text*>(typed)->Release();
  plain->Release();
  extra->Release();
  title->Release();
  first->Release();
  ASSERT_EQ(read.tag->ClearModified(), S_OK);
  EXPECT_FALSE(read.tag->IsModified());
}

TEST(Id3TagWrite, RoomFooterAndUnsynchronisation) {
  auto* tag = new COvID3Tag();
  tag->AddRef();
  auto* empty = new MemoryStream();
  EXPECT_TRUE(tag->Serialise(empty, 4096));  // nothing to write: success, no bytes
  EXPECT_EQ(empty->writes, 0);
  empty->Release();
  auto* frame = new COvID3Frame(OvID3FrameId("PRIV"));
  frame->AddRef();
  // 980 bytes plus a 10-byte frame header and a 10-byte tag header give the write size of 1000.
  // The FF E1 pair looks like an MPEG sync and costs one extra zero byte once unsynchronisation is
  // on, hence 1001 later.
  std::vector<BYTE> payload(980, 0x41);
  payload[10] = 0xFF;
  payload[11] = 0xE1;
  frame->SetData(payload.data(), DWORD(payload.size()));
  ASSERT_EQ(tag->AddFrame(frame), S_OK);
  tag->SetUnsynchroniseOnWrite(false);
  EXPECT_EQ(tag->GetWriteSize(), 1000u);
  auto inRoom = Serialised(tag, 4096);
  ASSERT_EQ(inRoom.size(), 4096u);
  EXPECT_EQ(inRoom[5], 0x00);
  // The stored size counts the padding but not the header: 4096 - 10 = 4086.
  EXPECT_EQ(std::vector<BYTE>(inRoom.begin() + 6, inRoom.begin() + 10), Synchsafe(4086));
  EXPECT_EQ(std::vector<BYTE>(inRoom.begin() + 1000, inRoom.end()), std::vector<BYTE>(3096, 0));
  auto withFooter = Serialised(tag, -1);
  ASSERT_EQ(withFooter.size(), 1010u);
  EXPECT_EQ(withFooter[5], 0x10);
  EXPECT_EQ(std::string(withFooter.begin() + 1000, withFooter.begin() + 1003), "3DI");
  // After its reversed "3DI" mark, the footer repeats the header's version, flags and size.
  EXPECT_EQ(std::vector<BYTE>(withFooter.begin() + 1003, withFooter.end()),
            std::vector<BYTE>(withFooter.begin() + 3, withFooter.begin() + 10));
  // One byte less than the 1000 needed; the tag is refused rather than cut short.
  EXPECT_TRUE(Serialised(tag, 999).empty());  // room too small
  tag->SetUnsynchroniseOnWrite(true);
  EXPECT_EQ(tag->GetWriteSize(), 1001u);
  auto unsync = Serialised(tag, -1);
  // 0x80 for unsynchronisation plus 0x10 for the footer.
  EXPECT_EQ(unsync[5], 0x90);
  // The written tag reads back with the same frame.
  Read back(unsync);
  ASSERT_TRUE(back.tag->IsValid());
  EXPECT_EQ(back.tag->HasFooter(), S_OK);
  IOvID3Frame* again = nullptr;
  ASSERT_EQ(back.tag->GetFirstFrame(OvID3FrameId("PRIV"), &again), S_OK);
  EXPECT_EQ(std::vector<BYTE>(again->GetData(), again->GetData() + again->GetDataSize()), payload);
  again->Release();
  frame->Release();
  tag->Release();
}

TEST(Id3TagLayout, CompressedAndGroupedFramesStayRaw) {
  // A compressed frame (with its data-length indicator) is not parsed into
  // its typed form; a grouped one is, and both go out as they came.
  auto compressed = Frame("TIT2", Cat({Synchsafe(40), Bytes({0x78, 0x9C, 1, 2, 3})}), 4, 0, 0x09);
  // Flag 0x40 puts one group byte, here 5, before the text. It has to be split off first, or it
  // would be taken for the text encoding.
  auto grouped = Frame("TPE1", Cat({Bytes({0x05}), Text0("Band")}), 4, 0, 0x40);
  Read read(Tag(4, 0, Cat({compressed, grouped})));
  ASSERT_TRUE(read.tag->IsValid());
  IOvID3Frame* frame = nullptr;
  ASSERT_EQ(read.tag->GetFirstFrame(OvID3FrameId("TIT2"), &frame), S_OK);
  IID iid;
  frame->GetFrameIID(&iid);
  EXPECT_EQ(iid, IID_IOvID3Frame);
  EXPECT_TRUE(frame->IsCompressed());
  EXPECT_EQ(frame->GetDataLength(), 40u);
  frame->Release();
  frame = nullptr;
  EXPECT_EQ(read.Text("TPE1"), L"Band");
  read.tag->SetUnsynchroniseOnWrite(false);
  auto written = Serialised(read.tag, -1);
  Read back(written);
  ASSERT_TRUE(back.tag->IsValid());
  ASSERT_EQ(back.tag->GetFirstFrame(OvID3FrameId("TIT2"), &frame), S_OK);
  EXPECT_EQ(std::vector<BYTE>(frame->GetData(), frame->GetData() + frame->GetDataSize()), Bytes({0x78, 0x9C, 1, 2, 3}));
  EXPECT_EQ(frame->GetDataLength(), 40u);
  frame->Release();
  frame = nullptr;
  ASSERT_EQ(back.tag->GetFirstFrame(OvID3FrameId("TPE1"), &frame), S_OK);
  EXPECT_EQ(frame->GetGroupID(), 5);
  frame->Release();
}

// Frame order after parsing follows the hash of the id, not the order in the file. For TIT2 the id
// is 0x32544954, the first step gives 999965596, and modulo 17 that is bucket 11.
TEST(Id3TagOrder, FramesFollowTheMapBuckets) {
  // Ids land in buckets ((16807 * id) mod (2^31 - 1)) mod 17, low bucket first.
  std::vector<std::string> ids = {"TIT2", "TPE1", "TALB", "TCON", "TRCK", "TYER"};
  auto bucket = [](const std::string& id) {
    DWORD value = DWORD(BYTE(id[0])) | DWORD(BYTE(id[1])) << 8 | DWORD(BYTE(id[2])) << 16 | DWORD(BYTE(id[3])) << 24;
    // The product needs 64 bits; in 32 bits it would wrap and give another bucket.
    return (16807ull * value) % 2147483647ull % 17;
  };
  std::vector<BYTE> body;
  // TYER goes in as TPE2 but keeps its own name as text; the check below uses the ids actually
  // stored.
  for (const std::string& id : ids) body = Cat({body, Frame(id == "TYER" ? "TPE2" : id, Text0(id))});
  Read read(Tag(4, 0, body));
  ASSERT_TRUE(read.tag->IsValid());
  unsigned long long last = 0;
  for (DWORD i = 0; i < read.tag->GetFrameCount(); ++i) {
    IOvID3Frame* frame = nullptr;
    ASSERT_EQ(read.tag->GetFrameAt(i, &frame), S_OK);
    DWORD id = frame->GetFrameID(nullptr);
    auto b = bucket(std::string(reinterpret_cast<const char*>(&id), 4));
    // Equal buckets are allowed because ids can collide; the order within a bucket is not checked.
    EXPECT_GE(b, last);
    last = b;
    frame->Release();
  }
  IOvID3Frame* none = nullptr;
  // An index past the end gives S_FALSE, not an error code.
  EXPECT_EQ(read.tag->GetFrameAt(99, &none), S_FALSE);
}

}  // namespace
