/*
 * Checks the typed ID3 frame classes against exact payload bytes. Typed wraps a parsed frame built
 * with the helpers of TestStreams.h, and Fresh makes a typed frame with no frame behind it. The
 * tests read values through the typed interface, or call setters and compare the bytes that
 * PayloadOf copies out. Both helpers hand over one reference, which the test must release. Several
 * setters on fresh frames return E_INVALIDARG while a required part is missing, yet keep the value
 * and write it once that part arrives.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "id3server/ID3Frame.h"
#include "id3server/TypedFrames.h"
#include "id3server/tests/TestStreams.h"

using namespace id3test;

namespace {

// A typed frame around a frame with the given payload (one reference).
template <class T>
T* Typed(REFIID iid, const char* id, const std::vector<BYTE>& payload, DWORD version = 4) {
  // One zero byte follows the frame, so the range given to COvID3Frame is longer than the frame.
  // Its end has to come from the size field, or the extra byte would show up in values such as the
  // picture size.
  std::vector<BYTE> bytes = version == 2 ? Cat({Frame22(std::string(id, 3), payload), Bytes({0})})
                                         : Cat({Frame(id, payload), Bytes({0})});
  auto* frame = new COvID3Frame(bytes.data(), bytes.data() + bytes.size(), version, nullptr);
  // This reference holds the frame while CreateTypedFrame takes over. After the Release below, the
  // typed frame is what keeps it alive.
  frame->AddRef();
  IOvID3Frame* typed = CreateTypedFrame(iid, frame, 0);
  frame->Release();
  typed->AddRef();
  // A T that does not fit iid gives null here.
  return dynamic_cast<T*>(typed);
}

// The cast presents id as an array of five characters, so it must point to four characters and
// their terminator. A three-letter 2.2 id does not fit.
template <class T>
T* Fresh(REFIID iid, const char* id) {
  IOvID3Frame* typed = CreateTypedFrame(iid, nullptr, OvID3FrameId(*reinterpret_cast<const char(*)[5]>(id)));
  typed->AddRef();
  return dynamic_cast<T*>(typed);
}

// Copies the bytes at once, so the result stays usable after a later setter changes the frame.
std::vector<BYTE> PayloadOf(IOvID3Frame* frame) {
  return std::vector<BYTE>(frame->GetData(), frame->GetData() + frame->GetDataSize());
}

// Builds one string as the setters are expected to write it: little-endian mark, two bytes per
// character, two zero bytes. "A" becomes FF FE 41 00 00 00. Only the low 16 bits of a character
// are kept, so text passed here must stay below U+10000.
std::vector<BYTE> U16(const std::wstring& text) {
  std::vector<BYTE> out = Bytes({0xFF, 0xFE});
  for (wchar_t c : text) {
    out.push_back(BYTE(c));
    out.push_back(BYTE(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// A null iid marks an id that has no typed interface. TXXX and WXXX have interfaces of their own,
// apart from the general text and URL ones that TIT2 and WOAR get.
TEST(Id3TypedTable, IdsMapToTheirInterfaces) {
  struct Row {
    const char* id;
    const IID* iid;
  } rows[] = {{"COMM", &IID_IOvID3Frame_FullText}, {"USLT", &IID_IOvID3Frame_FullText},
              {"APIC", &IID_IOvID3Frame_Picture},  {"GEOB", &IID_IOvID3Frame_Object},
              {"PCNT", &IID_IOvID3Frame_PlayCount}, {"POPM", &IID_IOvID3Frame_Popular},
              {"TXXX", &IID_IOvID3Frame_UserText}, {"WXXX", &IID_IOvID3Frame_UserURL},
              {"TDRC", &IID_IOvID3Frame_Time},     {"TDTG", &IID_IOvID3Frame_Time},
              {"TRCK", &IID_IOvID3Frame_Numeric},  {"TBPM", &IID_IOvID3Frame_Numeric},
              {"TIT2", &IID_IOvID3Frame_Text},     {"TCON", &IID_IOvID3Frame_Text},
              {"WOAR", &IID_IOvID3Frame_URL},      {"PRIV", nullptr},
              {"UFID", nullptr}};
  for (const Row& row : rows) {
    const IID* found = TypedInterfaceForId(OvID3FrameId(*reinterpret_cast<const char(*)[5]>(row.id)));
    if (!row.iid) {
      EXPECT_EQ(found, nullptr) << row.id;
    } else {
      ASSERT_NE(found, nullptr) << row.id;
      EXPECT_EQ(*found, *row.iid) << row.id;
    }
  }
}

// The first payload byte is the encoding; strings lists what GetString must return, in order.
struct TextCase {
  const char* name;
  std::vector<BYTE> payload;
  std::vector<std::wstring> strings;
};

TEST(Id3TypedText, StringListTable) {
  // Each UTF-16 string may carry its own mark, and the last string needs no terminator. Empty
  // strings without a mark vanish, so x 0 0 y gives two strings, while an empty string with a mark
  // counts. Byte 0x80 in encoding 0 reads as the euro sign, as in code page 1252. The pair D83D
  // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
  const TextCase cases[] = {
      {"utf16 with mark", Bytes({1, 0xFF, 0xFE, 0x41, 0, 0, 0}), {L"A"}},
      {"latin1 nothing", Bytes({0, 0, 0}), {}},
      {"two strings big endian marks", Bytes({1, 0xFE, 0xFF, 0, 0x41, 0, 0, 0xFE, 0xFF, 0, 0x42, 0, 0}), {L"A", L"B"}},
      {"encoding 2 without mark", Bytes({2, 0, 0x41, 0, 0}), {L"A"}},
      {"latin1 as 1252", Cat({Bytes({0}), Bytes({0x80, 'x', 0, 0, 'y'})}), {L"\u20ACx", L"y"}},
      {"utf8", Cat({Bytes({3}), Bytes({0xC3, 0xA4, 0})}), {L"\u00E4"}},
      {"empty marked string kept", Bytes({1, 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'b', 0}), {L"", L"b"}},
      {"odd last byte dropped", Bytes({1, 0xFF, 0xFE, 'a', 0, 'b'}), {L"a"}},
      {"surrogate pair", Bytes({1, 0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}), {L"\U0001F600"}},
      {"unknown encoding read as 0", Bytes({9, 'h', 'i'}), {L"hi"}},
  };
  for (const TextCase& c : cases) {
    auto* text = Typed<IOvID3Frame_Text>(IID_IOvID3Frame_Text, "TPE1", c.payload);
    ASSERT_EQ(text->GetStringCount(), c.strings.size()) << c.name;
    for (size_t i = 0; i < c.strings.size(); ++i) EXPECT_EQ(text->GetString(DWORD(i)), c.strings[i]) << c.name;
    // The index just past the last string must answer null, also when the list is empty.
    EXPECT_EQ(text->GetString(DWORD(c.strings.size())), nullptr) << c.name;
    text->Release();
  }
}

TEST(Id3TypedText, SetStringsWritesUtf16) {
  auto* text = Fresh<IOvID3Frame_Text>(IID_IOvID3Frame_Text, "TIT2");
  // A null list is no error, but S_FALSE reports that nothing was set.
  EXPECT_EQ(text->SetStrings(nullptr, FALSE), S_FALSE);
  // The list ends at an empty string. The literal adds its own zero after the written one, which
  // makes the two zeros in a row that close the list.
  ASSERT_EQ(text->SetStrings(L"Ab\0C\0", FALSE), S_OK);
  EXPECT_EQ(PayloadOf(text), Cat({Bytes({1}), U16(L"Ab"), U16(L"C")}));
  EXPECT_EQ(text->GetStringCount(), 2u);
  // With TRUE only the first string is kept, so "C" is gone and the count drops to 1.
  ASSERT_EQ(text->SetStrings(L"Ab\0C\0", TRUE), S_OK);
  EXPECT_EQ(text->GetStringCount(), 1u);
  EXPECT_TRUE(text->IsModified());
  IID iid;
  ASSERT_EQ(text->GetFrameIID(&iid), S_OK);
  EXPECT_EQ(iid, IID_IOvID3Frame_Text);
  // QueryInterface: own id gives the object, the frame id the wrapped frame.
  void* out = nullptr;
  ASSERT_EQ(text->QueryInterface(IID_IOvID3Frame_Text, &out), S_OK);
  EXPECT_EQ(out, static_cast<IOvID3Frame_Text*>(text));
  // A successful QueryInterface adds a reference, so it is given back at once.
  static_cast<IUnknown*>(out)->Release();
  out = nullptr;
  ASSERT_EQ(text->QueryInterface(IID_IOvID3Frame, &out), S_OK);
  EXPECT_NE(out, static_cast<IOvID3Frame*>(text));
  EXPECT_NE(dynamic_cast<COvID3Frame*>(static_cast<IOvID3Frame*>(out)), nullptr);
  static_cast<IUnknown*>(out)->Release();
  out = nullptr;
  EXPECT_EQ(text->QueryInterface(IID_IOvID3Frame_URL, &out), E_NOINTERFACE);
  IOvID3Frame* copy = nullptr;
  // The clone must be a typed frame of the same kind, not a bare frame, and it has its own
  // reference to release.
  ASSERT_EQ(text->Clone(&copy), S_OK);
  auto* copied = dynamic_cast<IOvID3Frame_Text*>(copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_STREQ(copied->GetString(0), L"Ab");
  copy->Release();
  text->Release();
}

// The expected fields include the defaults for parts that the text lacks: month 1, day 1 and time
// 0.
struct TimeCase {
  const char* name;
  std::vector<BYTE> payload;
  WORD year, month, day, hour, minute, second;
};

// Reading stops at the first part that is malformed or cut short and leaves the rest at the
// defaults. In "2004-x2-31" the bad month also hides the 31, so the day is 1. A bad year gives 0
// and hides a good month. Only the digits are checked, not the range, so month 13 passes.
TEST(Id3TypedTime, ParseTable) {
  const TimeCase cases[] = {
      {"year only", Text0("2005"), 2005, 1, 1, 0, 0, 0},
      {"month not range-checked", Text0("2005-13"), 2005, 13, 1, 0, 0, 0},
      {"short month ignored", Text0("2005-1"), 2005, 1, 1, 0, 0, 0},
      {"full", Text0("2004-12-31T15:30:59"), 2004, 12, 31, 15, 30, 59},
      {"bad month", Text0("2004-x2-31"), 2004, 1, 1, 0, 0, 0},
      {"bad hour", Text0("2004-12-31Tab:30"), 2004, 12, 31, 0, 0, 0},
      {"bad year", Text0("20x4-12"), 0, 1, 1, 0, 0, 0},
      {"too short", Text0("200"), 0, 1, 1, 0, 0, 0},
      {"utf16", Cat({Bytes({1}), U16(L"1999-02-03")}), 1999, 2, 3, 0, 0, 0},
  };
  for (const TimeCase& c : cases) {
    auto* time = Typed<IOvID3Frame_Time>(IID_IOvID3Frame_Time, "TDRC", c.payload);
    SYSTEMTIME st;
    // Even unreadable text answers S_OK; a caller can tell it only by the year 0.
    ASSERT_EQ(time->GetTime(&st), S_OK) << c.name;
    EXPECT_EQ(st.wYear, c.year) << c.name;
    EXPECT_EQ(st.wMonth, c.month) << c.name;
    EXPECT_EQ(st.wDay, c.day) << c.name;
    EXPECT_EQ(st.wHour, c.hour) << c.name;
    EXPECT_EQ(st.wMinute, c.minute) << c.name;
    EXPECT_EQ(st.wSecond, c.second) << c.name;
    time->Release();
  }
}

TEST(Id3TypedTime, SetTimeWritesIsoText) {
  auto* time = Fresh<IOvID3Frame_Time>(IID_IOvID3Frame_Time, "TDRC");
  SYSTEMTIME st{};
  st.wYear = 2021;
  st.wMonth = 7;
  st.wDay = 4;
  st.wHour = 9;
  st.wMinute = 8;
  st.wSecond = 7;
  // 4 July 2021 was a Sunday, day 0. Getting 3 back below shows that the weekday is stored as
  // given, not worked out from the date.
  st.wDayOfWeek = 3;
  ASSERT_EQ(time->SetTime(&st), S_OK);
  EXPECT_EQ(PayloadOf(time), Cat({Text0("2021-07-04T09:08:07"), Bytes({0})}));
  SYSTEMTIME back;
  time->GetTime(&back);
  EXPECT_EQ(back.wDayOfWeek, 3);  // kept as given
  time->Release();
}

// Month 0 cuts the text after the year, so the day of 1 set here does not reach the payload
// either.
TEST(Id3TypedTime, YearOnlyDateIsWrittenAsTheYear) {
  auto* time = Fresh<IOvID3Frame_Time>(IID_IOvID3Frame_Time, "TDRC");
  SYSTEMTIME st{};
  st.wYear = 2019;
  st.wMonth = 0;  // no month: the year is all there is
  st.wDay = 1;
  ASSERT_EQ(time->SetTime(&st), S_OK);
  EXPECT_EQ(PayloadOf(time), Cat({Text0("2019"), Bytes({0})}));
  SYSTEMTIME back;
  time->GetTime(&back);
  EXPECT_EQ(back.wYear, 2019);
  time->Release();
}

// URL frames have no encoding byte and hold one byte per character. Reading stops at the first
// zero, so the "x" behind it is ignored. In writing, U+00FC fits into one byte, while U+4E00 does
// not and becomes a question mark.
TEST(Id3TypedUrl, ReadAndWrite) {
  auto* url = Typed<IOvID3Frame_URL>(IID_IOvID3Frame_URL, "WOAR", Cat({Bytes("http://a.b/\xE9"), Bytes({0, 'x'})}));
  EXPECT_STREQ(url->GetURL(), L"http://a.b/\u00E9");
  ASSERT_EQ(url->SetURL(L"http://x.y/\u00FC\u4E00"), S_OK);
  EXPECT_EQ(PayloadOf(url), Cat({Bytes("http://x.y/\xFC?"), Bytes({0})}));
  url->Release();
}

TEST(Id3TypedNumeric, ValuesAndSetValue) {
  auto* track = Typed<IOvID3Frame_Numeric>(IID_IOvID3Frame_Numeric, "TRCK", Text0("3/12"));
  DWORD count = 0;
  ASSERT_EQ(track->GetCount(&count), S_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(track->GetValue(0), 3u);
  EXPECT_EQ(track->GetValue(1), 12u);
  // An index without a value reads as 0, so the value alone does not tell a missing number from a
  // zero; GetCount does.
  EXPECT_EQ(track->GetValue(2), 0u);
  EXPECT_EQ(track->GetMaxIndex(), 15u);
  // SetValue takes the value first and the index second. The numbers that are not addressed stay,
  // so 3/12 becomes 7/12.
  ASSERT_EQ(track->SetValue(7, 0), S_OK);
  EXPECT_EQ(PayloadOf(track), Cat({Text0("7/12"), Bytes({0})}));
  // Index 15 is the highest allowed, so 16 is refused before anything is written.
  EXPECT_EQ(track->SetValue(1, 16), E_INVALIDARG);
  // Writing index 3 when only 0 and 1 exist fills the gap at index 2 with a zero.
  ASSERT_EQ(track->SetValue(5, 3), S_OK);
  EXPECT_EQ(PayloadOf(track), Cat({Text0("7/12/0/5"), Bytes({0})}));
  track->ClearModified();
  ASSERT_EQ(track->SetValue(12, 1), S_OK);  // unchanged: nothing written
  EXPECT_FALSE(track->IsModified());
  track->Release();
  // This is the largest 64-bit value, which must come through exactly.
  auto* big = Typed<IOvID3Frame_Numeric>(IID_IOvID3Frame_Numeric, "TLEN", Text0("18446744073709551615"));
  EXPECT_EQ(big->GetValue(0), 18446744073709551615ull);
  big->Release();
  // The first number is ten times 2 to the 64th, so it is held at the 64-bit maximum instead of
  // wrapping round. Its surplus digits must not spill into the next value, and " x " separates
  // numbers just as a slash does.
  auto* huge = Typed<IOvID3Frame_Numeric>(IID_IOvID3Frame_Numeric, "TBPM", Text0("184467440737095516160 x 12"));
  EXPECT_EQ(huge->GetValue(0), 18446744073709551615ull);
  EXPECT_EQ(huge->GetValue(1), 12u);
  huge->Release();
}

TEST(Id3TypedFullText, LanguagesAndStrings) {
  // Encoding 0 with language rus reads with code page 1251.
  auto* comment = Typed<IOvID3Frame_FullText>(IID_IOvID3Frame_FullText, "COMM",
                                              Cat({Bytes({0}), Bytes("rus"), Bytes({'d', 0, 0xCF, 0xF0, 0xE8})}));
  LANGID language = 0;
  ASSERT_EQ(comment->GetLanguage(&language), S_OK);
  // The language selects the code page: CF F0 E8 are three Cyrillic letters in 1251 but would be
  // accented Latin ones in 1252.
  EXPECT_EQ(language, 1049);
  EXPECT_STREQ(comment->GetDescription(), L"d");
  EXPECT_STREQ(comment->GetText(), L"\u041F\u0440\u0438");
  // Swiss German has no row: the primary language finds "ger".
  ASSERT_EQ(comment->SetLanguage(2055), S_OK);
  // 2055 is 0x0807, whose low ten bits give primary language 7, German. The three letters after
  // the encoding byte change to "ger", which reads back as 1031, or 0x0407.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(comment->GetData()) + 1, 3), "ger");
  ASSERT_EQ(comment->GetLanguage(&language), S_OK);
  EXPECT_EQ(language, 1031);
  // The text must survive the change of language, although the code page now belonging to it is
  // another one.
  EXPECT_STREQ(comment->GetText(), L"\u041F\u0440\u0438");
  ASSERT_EQ(comment->SetText(L"neu"), S_OK);
  // Setting the text rewrites the payload in encoding 1, with a mark on both strings, and carries
  // over the language and the description.
  EXPECT_EQ(PayloadOf(comment), Cat({Bytes({1}), Bytes("ger"), U16(L"d"), U16(L"neu")}));
  comment->Release();

  // An empty description without a mark: the first string is the text.
  auto* lyrics = Typed<IOvID3Frame_FullText>(IID_IOvID3Frame_FullText, "USLT",
                                             Cat({Bytes({0}), Bytes("eng"), Bytes({0}), Bytes("words")}));
  EXPECT_STREQ(lyrics->GetDescription(), L"");
  EXPECT_STREQ(lyrics->GetText(), L"words");
  lyrics->Release();
  auto* marked = Typed<IOvID3Frame_FullText>(IID_IOvID3Frame_FullText, "COMM",
                                             Cat({Bytes({1}), Bytes("xyz"), U16(L""), U16(L"t")}));
  ASSERT_EQ(marked->GetLanguage(&language), S_OK);
  // Language letters that are not in the table give 0, and the call still succeeds.
  EXPECT_EQ(language, 0);
  // Here the empty description carries a mark and so remains a string of its own; the text is the
  // second string.
  EXPECT_STREQ(marked->GetDescription(), L"");
  EXPECT_STREQ(marked->GetText(), L"t");
  marked->Release();
  // Four bytes hold just the encoding and the language, so there is no text, and null tells this
  // from an empty one.
  auto* tooShort = Typed<IOvID3Frame_FullText>(IID_IOvID3Frame_FullText, "COMM", Bytes({0, 'e', 'n', 'g'}));
  EXPECT_EQ(tooShort->GetText(), nullptr);
  tooShort->Release();
}

// The payload is encoding, MIME type with a zero, picture type, description with a zero, then the
// image up to the end of the frame. In the pair 0, 3 the first byte ends the MIME type and the
// second is the picture type.
TEST(Id3TypedPicture, ParseAndBuild) {
  auto* picture = Typed<IOvID3Frame_Picture>(
      IID_IOvID3Frame_Picture, "APIC",
      Cat({Bytes({0}), Bytes("image/png"), Bytes({0, 3}), Bytes("cover"), Bytes({0, 0x89, 'P', 'N', 'G'})}));
  EXPECT_STREQ(picture->GetMimeType(), "image/png");
  EXPECT_EQ(picture->GetPictureType(), 3);
  EXPECT_STREQ(picture->GetDescription(), L"cover");
  DWORD size = 0;
  const BYTE* data = picture->GetPictureData(&size);
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(memcmp(data, "\x89PNG", 4), 0);
  picture->Release();

  // The 2.2 layout has a fixed three-letter format without a terminator. The next zero is thus the
  // picture type, the one after it ends an empty description, and 3 image bytes remain. The format
  // is read out with "image/" in front.
  auto* old = Typed<IOvID3Frame_Picture>(IID_IOvID3Frame_Picture, "PIC",
                                         Cat({Bytes({0}), Bytes("JPG"), Bytes({0}), Bytes({0, 0xFF, 0xD8, 0xFF})}), 2);
  EXPECT_STREQ(old->GetMimeType(), "image/JPG");
  old->GetPictureData(&size);
  EXPECT_EQ(size, 3u);
  old->Release();

  auto* fresh = Fresh<IOvID3Frame_Picture>(IID_IOvID3Frame_Picture, "APIC");
  // Without image data no payload can be built, so these setters fail and the size stays 0. Their
  // values are kept, and SetPictureData writes them together with the image and a picture type of
  // 0.
  EXPECT_EQ(fresh->SetMimeType("image/jpeg"), E_INVALIDARG);
  EXPECT_EQ(fresh->SetDescription(L"d"), E_INVALIDARG);
  EXPECT_EQ(fresh->GetDataSize(), 0u);
  const BYTE jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
  ASSERT_EQ(fresh->SetPictureData(jpeg, 4), S_OK);
  EXPECT_EQ(PayloadOf(fresh), Cat({Bytes({1}), Bytes("image/jpeg"), Bytes({0, 0}), U16(L"d"), Bytes({0xFF, 0xD8, 0xFF, 0xE0})}));
  ASSERT_EQ(fresh->SetPictureType(3), S_OK);
  EXPECT_EQ(fresh->GetPictureType(), 3);
  fresh->ClearModified();
  EXPECT_EQ(fresh->SetMimeType("IMAGE/JPEG"), S_OK);  // equal ignoring case: nothing written
  EXPECT_FALSE(fresh->IsModified());
  fresh->Release();
}

// GEOB is laid out like a picture frame, with a file name in place of the picture type.
// WriteObjectTo passes on only the object bytes, and ReadObjectFrom replaces them while the MIME
// type and both names stay.
TEST(Id3TypedObject, ParseBuildAndStreams) {
  auto* object = Typed<IOvID3Frame_Object>(
      IID_IOvID3Frame_Object, "GEOB",
      Cat({Bytes({0}), Bytes("text/plain"), Bytes({0}), Bytes("a.txt"), Bytes({0}), Bytes("desc"), Bytes({0}),
           Bytes("hello")}));
  EXPECT_STREQ(object->GetMimeType(), "text/plain");
  EXPECT_STREQ(object->GetFileName(), L"a.txt");
  EXPECT_STREQ(object->GetDescription(), L"desc");
  auto* out = new MemoryStream();
  ASSERT_EQ(object->WriteObjectTo(out), S_OK);
  EXPECT_EQ(out->Data(), Bytes("hello"));
  auto* in = new MemoryStream(Bytes("other bytes"));
  ASSERT_EQ(object->ReadObjectFrom(in), S_OK);
  EXPECT_EQ(PayloadOf(object), Cat({Bytes({1}), Bytes("text/plain"), Bytes({0}), U16(L"a.txt"), U16(L"desc"),
                                    Bytes("other bytes")}));
  // ReadObjectFrom seeks in its source and must pass on the error when that fails.
  in->failSeek = true;
  EXPECT_EQ(object->ReadObjectFrom(in), E_FAIL);
  out->Release();
  in->Release();
  object->Release();

  auto* fresh = Fresh<IOvID3Frame_Object>(IID_IOvID3Frame_Object, "GEOB");
  // As with pictures, the refused values wait for the object data.
  EXPECT_EQ(fresh->SetMimeType("a/b"), E_INVALIDARG);
  EXPECT_EQ(fresh->SetFileName(L"f"), E_INVALIDARG);
  EXPECT_EQ(fresh->SetDescription(L"d"), E_INVALIDARG);
  auto* empty = new MemoryStream();
  // With no object there is nothing to write, which is S_FALSE and not an error.
  EXPECT_EQ(fresh->WriteObjectTo(empty), S_FALSE);
  // An empty stream is a valid object of zero bytes; reading it is enough to get the waiting
  // values written.
  ASSERT_EQ(fresh->ReadObjectFrom(empty), S_OK);
  EXPECT_EQ(PayloadOf(fresh), Cat({Bytes({1}), Bytes("a/b"), Bytes({0}), U16(L"f"), U16(L"d")}));
  empty->Release();
  fresh->Release();
}

// A counter takes 4 bytes while it fits and 8 as soon as it does not: 0x0102030405 needs 5 bytes
// but is stored as 00 00 00 01 02 03 04 05.
TEST(Id3TypedCounters, PlayCountAndPopularimeterMostSignificantFirst) {
  auto* count = Typed<IOvID3Frame_PlayCount>(IID_IOvID3Frame_PlayCount, "PCNT", Bytes({0, 0, 0, 5}));
  EXPECT_EQ(count->GetCounter(), 5u);
  ASSERT_EQ(count->SetCounter(0x01020304), S_OK);
  EXPECT_EQ(PayloadOf(count), Bytes({1, 2, 3, 4}));
  ASSERT_EQ(count->SetCounter(0x0102030405ull), S_OK);
  EXPECT_EQ(PayloadOf(count), Bytes({0, 0, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(count->GetCounter(), 0x0102030405ull);
  count->Release();
  // Fewer than 4 bytes do not make a counter, so the leading 5 is ignored and the value is 0.
  auto* tiny = Typed<IOvID3Frame_PlayCount>(IID_IOvID3Frame_PlayCount, "PCNT", Bytes({5, 0, 0}));
  EXPECT_EQ(tiny->GetCounter(), 0u);
  tiny->Release();

  // After the owner's terminator come the rating, 196, and the counter 00 00 01 00, which is 256.
  // Changing the rating must leave owner and counter alone.
  auto* popular = Typed<IOvID3Frame_Popular>(IID_IOvID3Frame_Popular, "POPM",
                                             Cat({Bytes("me@x"), Bytes({0, 196, 0, 0, 1, 0})}));
  EXPECT_STREQ(popular->GetOwner(), L"me@x");
  EXPECT_EQ(popular->GetRating(), 196);
  EXPECT_EQ(popular->GetCounter(), 256u);
  ASSERT_EQ(popular->SetRating(255), S_OK);
  EXPECT_EQ(PayloadOf(popular), Cat({Bytes("me@x"), Bytes({0, 255, 0, 0, 1, 0})}));
  popular->Release();
  auto* ownerless = Fresh<IOvID3Frame_Popular>(IID_IOvID3Frame_Popular, "POPM");
  // The owner is the required part here. The refused rating of 3 is kept and appears in the
  // payload as soon as SetOwner succeeds, followed by a counter of 0.
  EXPECT_EQ(ownerless->SetRating(3), E_INVALIDARG);
  ASSERT_EQ(ownerless->SetOwner(L"o"), S_OK);
  EXPECT_EQ(PayloadOf(ownerless), Cat({Bytes("o"), Bytes({0, 3, 0, 0, 0, 0})}));
  ownerless->Release();
}

TEST(Id3TypedUser, UrlAndText) {
  auto* link = Typed<IOvID3Frame_UserURL>(IID_IOvID3Frame_UserURL, "WXXX",
                                          Cat({Bytes({0}), Bytes("home"), Bytes({0}), Bytes("http://h/")}));
  EXPECT_STREQ(link->GetDescription(), L"home");
  EXPECT_STREQ(link->GetURL(), L"http://h/");
  ASSERT_EQ(link->SetDescription(L""), S_OK);
  // An empty description is written as two zero bytes without a mark, unlike the strings from U16.
  // The URL keeps one byte per character even though the encoding byte is now 1.
  EXPECT_EQ(PayloadOf(link), Cat({Bytes({1, 0, 0}), Bytes("http://h/"), Bytes({0})}));
  link->Release();
  auto* blank = Fresh<IOvID3Frame_UserURL>(IID_IOvID3Frame_UserURL, "WXXX");
  // A user URL needs a description first; the refused URL is kept and takes effect with it.
  EXPECT_EQ(blank->SetURL(L"http://u/"), E_INVALIDARG);
  ASSERT_EQ(blank->SetDescription(L"d"), S_OK);
  EXPECT_STREQ(blank->GetURL(), L"http://u/");
  blank->Release();

  auto* user = Typed<IOvID3Frame_UserText>(IID_IOvID3Frame_UserText, "TXXX",
                                           Cat({Bytes({0}), Bytes("key"), Bytes({0}), Bytes("value")}));
  EXPECT_STREQ(user->GetDescription(), L"key");
  EXPECT_STREQ(user->GetValue(), L"value");
  ASSERT_EQ(user->SetValue(L"v2"), S_OK);
  EXPECT_EQ(PayloadOf(user), Cat({Bytes({1}), U16(L"key"), U16(L"v2")}));
  // TXXX refuses an empty description, which WXXX accepts above, and the test fixes the exact
  // error code.
  EXPECT_EQ(user->SetDescription(L""), E_OUTOFMEMORY);
  user->Release();
  auto* fresh = Fresh<IOvID3Frame_UserText>(IID_IOvID3Frame_UserText, "TXXX");
  EXPECT_EQ(fresh->SetValue(L"x"), E_INVALIDARG);
  ASSERT_EQ(fresh->SetDescription(L"only"), S_OK);
  // Unlike the URL above, the value refused before the description existed is not kept. Null means
  // no value, while the empty string set next is a real one.
  EXPECT_EQ(fresh->GetValue(), nullptr);
  ASSERT_EQ(fresh->SetValue(L""), S_OK);
  EXPECT_STREQ(fresh->GetValue(), L"");
  fresh->Release();
}

// Three bytes cannot hold a frame header, so the wrapped frame is invalid. It is built by hand
// because Typed puts a complete header in front of its payload. The typed object still exists and
// can be released, but its calls must answer failure, zero or null; even asking for its own
// interface fails.
TEST(Id3TypedFrames, InvalidWrappedFrameAnswersFailures) {
  std::vector<BYTE> junk = Bytes({'T', 'I', 'T'});
  auto* frame = new COvID3Frame(junk.data(), junk.data() + junk.size(), 4, nullptr);
  frame->AddRef();
  IOvID3Frame* typed = CreateTypedFrame(IID_IOvID3Frame_Text, frame, 0);
  frame->Release();
  typed->AddRef();
  auto* text = dynamic_cast<IOvID3Frame_Text*>(typed);
  void* out = nullptr;
  EXPECT_EQ(text->QueryInterface(IID_IOvID3Frame_Text, &out), E_FAIL);
  EXPECT_EQ(text->GetStringCount(), 0u);
  EXPECT_EQ(text->GetData(), nullptr);
  EXPECT_EQ(text->SetStrings(L"a\0", FALSE), E_FAIL);
  OvID3FrameHeader header;
  EXPECT_EQ(text->GetFrameHeader(&header), E_FAIL);
  EXPECT_EQ(text->ClearModified(), E_FAIL);
  EXPECT_EQ(text->SetDataLengthIndicator(TRUE), E_FAIL);
  typed->Release();
}

}  // namespace
