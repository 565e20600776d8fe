/*
 * Tests COvID3Frame by parsing hand-built ID3v2.2, 2.3 and 2.4 frames and checking the resulting
 * id, flags, payload and sizes, then the bytes it writes back. Most parsing tests go through
 * Parsed, which keeps the source bytes alive next to the frame made from them. Writing follows a
 * fixed order: GetWriteSize gives the total and the insertion flag, and Write must be given both.
 * A frame can be invalid, or valid with an error, and the tests keep these two results apart.
 */
#include <gtest/gtest.h>

#include "id3server/ID3Frame.h"
#include "id3server/tests/TestStreams.h"

using namespace id3test;

namespace {

// Owns a copy of the bytes for as long as the frame lives, because the frame is built from
// pointers into them and the tests compare Next() with the start of data.
struct Parsed {
  COvID3Frame* frame;
  explicit Parsed(const std::vector<BYTE>& bytes, int version, IOvID3TagCallback* callback = nullptr)
      : data(bytes) {
    // data is already filled here, since member initialisers run before the constructor body. The
    // AddRef is balanced by the Release in the destructor.
    frame = new COvID3Frame(data.data(), data.data() + data.size(), DWORD(version), callback);
    frame->AddRef();
  }
  ~Parsed() { frame->Release(); }
  // Reads the id's four bytes in memory order, so they must lie there with the first character
  // first.
  std::string Id() const {
    DWORD id = frame->Id();
    return std::string(reinterpret_cast<const char*>(&id), 4);
  }
  std::vector<BYTE> Payload() const { return {frame->Payload(), frame->Payload() + frame->PayloadSize()}; }
  std::vector<BYTE> data;
};

struct IdCase {
  const char* id22;
  const char* id24;
};

// Covers ids with a 2.4 successor as well as the fallbacks: XAB and yab repeat their last letter,
// QQQ gets a Y in front, and CRM becomes ZZZZ.
TEST(Id3FrameHeader, Version22IdsBecomeFourCharacters) {
  const IdCase cases[] = {{"TT2", "TIT2"}, {"XAB", "XABB"}, {"yab", "yabb"}, {"QQQ", "YQQQ"}, {"CRM", "ZZZZ"},
                          {"PIC", "APIC"}, {"COM", "COMM"}, {"TCP", "TCMP"}, {"WXX", "WXXX"}, {"TP1", "TPE1"}};
  for (const IdCase& c : cases) {
    // The extra zero byte lies behind the frame and must not turn up in its payload.
    Parsed parsed(Cat({Frame22(c.id22, Text0("abc")), Bytes({0})}), 2);
    ASSERT_TRUE(parsed.frame->IsValid()) << c.id22;
    EXPECT_FALSE(parsed.frame->HasError()) << c.id22;
    EXPECT_EQ(parsed.Id(), c.id24) << c.id22;
    // A 2.2 header is three id bytes and three size bytes with no flags, so there is nothing to
    // carry over.
    EXPECT_EQ(parsed.frame->Flags(), 0) << c.id22;
    EXPECT_EQ(parsed.Payload(), Text0("abc")) << c.id22;
  }
}

struct LayoutCase {
  const char* name;
  std::vector<BYTE> bytes;
  int version;
  bool valid;
  bool error;
  size_t consumed;  // where the next frame begins
};

// A row with valid and error both true has a usable header but no usable content, and Next() must
// still step over it so that parsing can go on. The consumed values are header plus stored size:
// 10 + 3 = 13, 10 + 130 = 140, and 10 + 2 = 12 where the flag asks for four length bytes but only
// two are stored. Synchsafe 130 is 00 00 01 02, which read as a plain number would be 258.
TEST(Id3FrameHeader, SizesAndTruncation) {
  const LayoutCase cases[] = {
      {"v22 header needs a byte behind it", Bytes({'T', 'T', '2', 0, 0, 0}), 2, false, false, 0},
      {"v22 size 0 is dropped", Bytes({'T', 'T', '2', 0, 0, 0, 'X'}), 2, true, true, 6},
      {"v22 size past end", Bytes({'T', 'T', '2', 0, 0, 9, 0, 'a'}), 2, false, false, 0},
      {"v22 zero in id", Bytes({'T', 0, '2', 0, 0, 1, 0, 'a'}), 2, false, false, 0},
      {"v23 plain size", Frame("TIT2", Text0("ab"), 3), 3, true, false, 13},
      {"v23 size 0", Cat({Frame("TIT2", {}, 3), Bytes({1})}), 3, true, true, 10},
      {"v23 truncated header", Bytes({'T', 'I', 'T', '2', 0, 0, 0}), 3, false, false, 0},
      {"v23 size past end", Cat({Bytes("TIT2"), BigEndian(200), Bytes({0, 0, 0})}), 3, false, false, 0},
      // 0x80 0x00 0x00 0x00 is 2^31 as a plain number and 0 as a synchsafe one.
      {"v24 synchsafe size", Cat({Bytes("TIT2"), Synchsafe(130), Bytes({0, 0}), std::vector<BYTE>(130, 0x41)}), 4,
       true, false, 140},
      {"v24 size past end", Cat({Bytes("TIT2"), Synchsafe(300), Bytes({0, 0}), std::vector<BYTE>(130, 0x41)}), 4,
       false, false, 0},
      {"v24 missing data-length bytes", Cat({Frame("TIT2", Bytes({0, 1}), 4, 0, 0x01)}), 4, true, true, 12},
  };
  for (const LayoutCase& c : cases) {
    Parsed parsed(c.bytes, c.version);
    EXPECT_EQ(parsed.frame->IsValid(), c.valid) << c.name;
    // An invalid frame is checked no further, so error and consumed have no meaning in those rows.
    if (!c.valid) continue;
    EXPECT_EQ(parsed.frame->HasError(), c.error) << c.name;
    EXPECT_EQ(size_t(parsed.frame->Next() - parsed.data.data()), c.consumed) << c.name;
  }
}

TEST(Id3FrameHeader, Version23FlagsConvertToVersion24Layout) {
  // Status 0x80 (tag alter preservation) and format 0xE0 (compression,
  // encryption, grouping); 2.3 extra bytes: decompressed size, method, group.
  auto payload = Cat({BigEndian(77), Bytes({0x09, 0x05}), Bytes("zz")});
  // The method 0x09 stands before the group 0x05 here; the written 2.4 form below has them the
  // other way round.
  Parsed parsed(Frame("TXXX", payload, 3, 0x80, 0xE0), 3);
  ASSERT_TRUE(parsed.frame->IsValid());
  ASSERT_FALSE(parsed.frame->HasError());
  // 0x0040 + 0x4000 + 0x0800 + 0x0400, and the decompressed size becomes the
  // data-length indicator ID3v2.4 requires with compression.
  EXPECT_EQ(parsed.frame->Flags(), 0x4C40 | OVID3_FRAME_DATA_LENGTH);
  EXPECT_TRUE(parsed.frame->IsCompressed());
  EXPECT_TRUE(parsed.frame->IsEncrypted());
  EXPECT_EQ(parsed.frame->GetEncryptionMethod(), 0x09);
  EXPECT_EQ(parsed.frame->GetGroupID(), 0x05);
  EXPECT_EQ(parsed.frame->GetDataLength(), 77u);
  EXPECT_EQ(parsed.Payload(), Bytes("zz"));
  // Written as 2.4: group, method, data length (kept for compressed data).
  bool insertion = false;
  // Must come before Write, which takes both results: the total as buffer size and the insertion
  // flag for unsynchronisation.
  DWORD total = parsed.frame->GetWriteSize(false, &insertion);
  std::vector<BYTE> out(total);
  ASSERT_TRUE(parsed.frame->Write(false, out.data(), total, insertion));
  // Size 8 is group 1 + method 1 + data length 4 + payload 2. The second flag byte 0x4D is
  // grouping 0x40, compression 0x08, encryption 0x04 and data length 0x01.
  EXPECT_EQ(out, Cat({Bytes("TXXX"), Synchsafe(8), Bytes({0x40, 0x4D}), Bytes({0x05, 0x09}), Synchsafe(77),
                      Bytes("zz")}));
}

TEST(Id3FrameHeader, Version24ExtrasAndUnsynchronisation) {
  // Grouping + unsynchronisation + data length; FF 00 in the data is undone.
  auto raw = Cat({Bytes({0x07}), Synchsafe(3), Bytes({0x01, 0xFF, 0x00, 0xE2})});
  // 0x43 is grouping 0x40, unsynchronisation 0x02 and data length 0x01. The extras come first in
  // raw: one group byte, then the four length bytes.
  Parsed parsed(Frame("APIC", raw, 4, 0, 0x43), 4);
  ASSERT_TRUE(parsed.frame->IsValid());
  ASSERT_FALSE(parsed.frame->HasError());
  EXPECT_EQ(parsed.frame->GetGroupID(), 7);
  EXPECT_TRUE(parsed.frame->HasDataLengthIndicator());
  EXPECT_EQ(parsed.Payload(), Bytes({0x01, 0xFF, 0xE2}));
  EXPECT_EQ(parsed.frame->GetDataSize(), 3u);
  // The total counts the payload after the inserted zero is removed: 3 bytes, although 4 were
  // stored.
  EXPECT_EQ(parsed.frame->GetTotalSize(), 10u + 1 + 4 + 3);
}

struct UnsyncCase {
  std::vector<BYTE> payload;
  std::vector<BYTE> written;
  bool flag;
};

// Each row is written with unsynchronisation asked for, but the frame's flag may be set only when
// a zero was really inserted. In the last row the first FF precedes 00, the second precedes FF,
// and the third ends the data, so three zeros go in and 4 bytes become 7.
TEST(Id3FrameWrite, UnsynchronisationTable) {
  const UnsyncCase cases[] = {
      {Bytes({0xFF, 0xE0}), Bytes({0xFF, 0x00, 0xE0}), true},
      {Bytes({0xFF, 0x41}), Bytes({0xFF, 0x41}), false},
      {Bytes({0x41, 0xFF}), Bytes({0x41, 0xFF, 0x00}), true},
      {Bytes({0xFF, 0x00, 0xFF, 0xFF}), Bytes({0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}), true},
  };
  for (const UnsyncCase& c : cases) {
    COvID3Frame* frame = new COvID3Frame(OvID3FrameId("PRIV"));
    frame->AddRef();
    ASSERT_EQ(frame->SetData(c.payload.data(), DWORD(c.payload.size())), S_OK);
    bool insertion = false;
    DWORD total = frame->GetWriteSize(true, &insertion);
    EXPECT_EQ(insertion, c.flag);
    std::vector<BYTE> out(total);
    ASSERT_TRUE(frame->Write(true, out.data(), total, insertion));
    // The first 10 bytes are the frame header; the payload follows directly because this frame has
    // no group, method or length bytes.
    EXPECT_EQ(std::vector<BYTE>(out.begin() + 10, out.end()), c.written);
    // Byte 9 is the second flag byte, and 0x02 in it marks the frame as unsynchronised.
    EXPECT_EQ((out[9] & 0x02) != 0, c.flag);
    // A wrong expected size is refused.
    EXPECT_FALSE(frame->Write(true, out.data(), total + 1, insertion));
    // Read back, the unsynchronised frame gives the payload again.
    Parsed back(out, 4);
    ASSERT_TRUE(back.frame->IsValid());
    EXPECT_EQ(back.Payload(), c.payload);
    frame->Release();
  }
}

// The indicator must be worked out from the current payload when writing. The parsed frame says 2,
// and after SetData the written value has to be 7: one encoding byte plus the six letters of
// "longer".
TEST(Id3FrameWrite, DataLengthIndicatorFollowsPayload) {
  Parsed parsed(Frame("TIT2", Cat({Synchsafe(2), Text0("a")}), 4, 0, 0x01), 4);
  ASSERT_TRUE(parsed.frame->HasDataLengthIndicator());
  auto fresh = Text0("longer");
  ASSERT_EQ(parsed.frame->SetData(fresh.data(), DWORD(fresh.size())), S_OK);
  bool insertion = false;
  DWORD total = parsed.frame->GetWriteSize(false, &insertion);
  std::vector<BYTE> out(total);
  ASSERT_TRUE(parsed.frame->Write(false, out.data(), total, insertion));
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 10, out.begin() + 14), Synchsafe(7));
  // Switching the indicator off drops its four bytes and the flag.
  ASSERT_EQ(parsed.frame->SetDataLengthIndicator(FALSE), S_OK);
  EXPECT_FALSE(parsed.frame->HasDataLengthIndicator());
  EXPECT_EQ(parsed.frame->GetTotalSize(), 10u + 7);
  OvID3FrameHeader header;
  ASSERT_EQ(parsed.frame->GetFrameHeader(&header), S_OK);
  EXPECT_EQ(header.flags & OVID3_FRAME_DATA_LENGTH, 0);
  ASSERT_EQ(parsed.frame->SetGroupID(0x33), S_OK);
  // The group id adds one byte to the total but stays out of the payload, as the next check shows.
  EXPECT_EQ(parsed.frame->GetTotalSize(), 10u + 8);
  EXPECT_EQ(parsed.Payload(), fresh);
}

struct ConversionCase {
  const char* name;
  std::vector<BYTE> frame;
  int version;
  const char* id;
  std::vector<BYTE> body;  // empty: the conversion fails
};

// Parts that the old frame lacks are written as zeros: TDAT "3112" is day then month and becomes
// 0000-12-31, and TIME "1530" becomes 0000-00-00T15:30. TRDA gives all zeros whatever its text.
// The new date bodies are encoding 0 with a closing zero byte, even from UTF-16, while IPLS only
// changes its id and keeps its payload. A year of two characters is an error.
TEST(Id3FrameConversion, DateAndTimeFrames) {
  const ConversionCase cases[] = {
      {"TYER", Frame("TYER", Text0("2004"), 3), 3, "TDRC", Cat({Text0("2004"), Bytes({0})})},
      {"TDAT", Frame("TDAT", Text0("3112"), 3), 3, "TDRC", Cat({Text0("0000-12-31"), Bytes({0})})},
      {"TIME", Frame("TIME", Text0("1530"), 3), 3, "TDRC", Cat({Text0("0000-00-00T15:30"), Bytes({0})})},
      {"TRDA", Frame("TRDA", Text0("x"), 3), 3, "TDRC", Cat({Text0("0000-00-00T00:00:00"), Bytes({0})})},
      {"TORY", Frame("TORY", Text0("1999"), 3), 3, "TDOR", Cat({Text0("1999"), Bytes({0})})},
      {"TYER UTF-16", Frame("TYER", Bytes({1, 0xFE, 0xFF, 0, '2', 0, '0', 0, '0', 0, '5'}), 3), 3, "TDRC",
       Cat({Text0("2005"), Bytes({0})})},
      {"TYER too short", Frame("TYER", Text0("99"), 3), 3, "TYER", {}},
      {"v2.2 TYE", Frame22("TYE", Text0("1987")), 2, "TDRC", Cat({Text0("1987"), Bytes({0})})},
      {"v2.2 TDA", Frame22("TDA", Text0("0102")), 2, "TDRC", Cat({Text0("0000-02-01"), Bytes({0})})},
      {"v2.2 TIM", Frame22("TIM", Text0("0930")), 2, "TDRC", Cat({Text0("0000-00-00T09:30"), Bytes({0})})},
      {"IPLS", Frame("IPLS", Text0("a"), 3), 3, "TIPL", Text0("a")},
  };
  for (const ConversionCase& c : cases) {
    Parsed parsed(Cat({c.frame, Bytes({0})}), c.version);
    ASSERT_TRUE(parsed.frame->IsValid()) << c.name;
    // A failed conversion only has to report the error; its id and payload are not compared.
    if (c.body.empty()) {
      EXPECT_TRUE(parsed.frame->HasError()) << c.name;
      continue;
    }
    EXPECT_FALSE(parsed.frame->HasError()) << c.name;
    EXPECT_EQ(parsed.Id(), c.id) << c.name;
    EXPECT_EQ(parsed.Payload(), c.body) << c.name;
  }
}

// An obsolete frame is an error both without a callback and with one that declines, though the
// latter must have been asked exactly once. Only a callback that converts yields a frame without
// an error, here with the new id XRVA.
TEST(Id3FrameConversion, ObsoleteFramesGoToTheCallback) {
  auto bytes = Frame("RVAD", Bytes({1, 2, 3, 4}), 3);
  Parsed none(bytes, 3);
  EXPECT_TRUE(none.frame->HasError());
  RecordingCallback declines;
  Parsed declined(bytes, 3, &declines);
  EXPECT_TRUE(declined.frame->HasError());
  ASSERT_EQ(declines.kinds.size(), 1u);
  EXPECT_EQ(declines.kinds[0], DWORD(OVID3_OBSOLETE_RVAD));
  RecordingCallback converts;
  converts.convert = true;
  Parsed converted(Frame("TSIZ", Bytes({9, 8}), 3), 3, &converts);
  EXPECT_FALSE(converted.frame->HasError());
  EXPECT_EQ(converted.Id(), "XRVA");
  EXPECT_EQ(converted.Payload(), Bytes({9, 8}));
  EXPECT_EQ(converts.kinds[0], DWORD(OVID3_OBSOLETE_TSIZ));
  // Checked while the converted frame is still alive, so the one free must happen during parsing
  // and not on Release.
  EXPECT_EQ(converts.freed, 1);
}

TEST(Id3FrameObject, InterfaceRules) {
  COvID3Frame* frame = new COvID3Frame(OvID3FrameId("PRIV"));
  frame->AddRef();
  void* out = nullptr;
  EXPECT_EQ(frame->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(frame->QueryInterface(IID_IOvID3Frame, nullptr), E_INVALIDARG);
  void* busy = frame;
  // A pointer that is not null is refused even for a supported interface, so callers have to clear
  // it first.
  EXPECT_EQ(frame->QueryInterface(IID_IOvID3Frame, &busy), E_INVALIDARG);
  // Succeeds only if the refused calls above left out null.
  ASSERT_EQ(frame->QueryInterface(IID_IOvID3Frame, &out), S_OK);
  static_cast<IOvID3Frame*>(out)->Release();
  EXPECT_TRUE(frame->AllowsMultiple());
  IID iid;
  ASSERT_EQ(frame->GetFrameIID(&iid), S_OK);
  // PRIV has no typed class, so the general frame interface is reported.
  EXPECT_EQ(iid, IID_IOvID3Frame);
  auto payload = Bytes({1, 2, 3});
  frame->SetData(payload.data(), 3);
  IOvID3Frame* copy = nullptr;
  ASSERT_EQ(frame->Clone(&copy), S_OK);
  EXPECT_NE(copy, frame);
  EXPECT_EQ(copy->GetDataSize(), 3u);
  EXPECT_EQ(memcmp(copy->GetData(), payload.data(), 3), 0);
  EXPECT_EQ(copy->GetFrameID(nullptr), OvID3FrameId("PRIV"));
  EXPECT_TRUE(copy->IsModified());
  // The refused call must leave copy alone, since the Release below still needs the first clone.
  EXPECT_EQ(frame->Clone(&copy), E_INVALIDARG);  // out pointer not null
  copy->Release();
  frame->Release();

  COvID3Frame* single = new COvID3Frame(OvID3FrameId("TIT2"));
  single->AddRef();
  EXPECT_FALSE(single->AllowsMultiple());
  single->Release();
  // An invalid frame answers zeros and E_FAIL.
  std::vector<BYTE> junk = Bytes({'T', 'I'});
  // Two bytes are too short for a header. The object still exists and is reference counted, so it
  // needs its Release like a valid frame.
  COvID3Frame* invalid = new COvID3Frame(junk.data(), junk.data() + junk.size(), 4, nullptr);
  invalid->AddRef();
  EXPECT_EQ(invalid->GetFrameID(nullptr), 0u);
  EXPECT_EQ(invalid->GetTotalSize(), 0u);
  EXPECT_EQ(invalid->GetData(), nullptr);
  EXPECT_EQ(invalid->SetData(payload.data(), 3), E_FAIL);
  EXPECT_EQ(invalid->GetFrameIID(&iid), E_FAIL);
  EXPECT_EQ(invalid->SetGroupID(1), E_FAIL);
  // Starts as null so that E_FAIL can only come from the invalid frame, not from the check on the
  // out pointer.
  IOvID3Frame* none = nullptr;
  EXPECT_EQ(invalid->Clone(&none), E_FAIL);
  invalid->Release();
}

}  // namespace
