// Typed message texts: the declaration in front of "%z" formats the
// arguments that the visible text inserts with "%n"; invalid declarations
// leave the whole entry visible. Kit messages become one wide text, and the
// registration stack of the kit's call-backs holds ten.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disc/BurnMessages.h"
#include "disc/KitMessages.h"

namespace {

// One row of the table below. The arguments stand in declaration order, so "%0" in the visible
// text inserts args[0] and "%1" inserts args[1].
struct RenderCase {
  const wchar_t* entry;
  std::vector<TypedArg> args;
  const wchar_t* expected;
};

TEST(BurnMessagesTest, EntriesRenderTheirDeclaredArguments) {
  // A reference is one digit, so in the rejected "%123456789012u" the "%1" inserts nothing and
  // "23456789012u" stays. A "%" before a letter is dropped, which turns "%lc%z%0" into "lcz". "%7"
  // with one argument declared gives nothing, "%%" gives one percent sign, and the "%N" argument
  // leaves no text. The 4000 wide number is the exception in its group: its declaration is still
  // consumed, since only "<%0>" is visible, but its argument renders empty.
  const RenderCase cases[] = {
      {L"%lu%2.2u%2.2u%2.2u%z%0 audio frames\n%1:%2:%3 MSF", {4520, 1, 0, 20}, L"4520 audio frames\n01:00:20 MSF"},
      {L"%c%zInformation about compact disc in drive '%0:'", {unsigned('I')}, L"Information about compact disc in drive 'I:'"},
      {L"%.20p%zCannot create file %0", {L"C:\\Music\\Album\\Disc 1\\track01.wav"},
       L"Cannot create file C:\\...\\track01.wav"},
      {L"%.6p%z[%0]", {L"C:\\Music\\Album\\Disc 1\\track01.wav"}, L"[]"},
      {L"%u%z50%% of %0", {7}, L"50% of 7"},
      {L"%u%zone %0, none %7", {1}, L"one 1, none "},
      {L"%u%u%u%zWriting CD", {2, 3, 0}, L"Writing CD"},
      {L"%x%X%-4d%z%0|%1|%2|", {255, 255, 5}, L"ff|FF|5   |"},
      {L"%s%N%z%0%1.", {L"Text", L"Sonvera"}, L"Text."},
      // Invalid declarations: the whole entry is visible text.
      {L"%lc%z%0", {65}, L"lcz"},
      {L"%llu%z%0", {1}, L"lluz"},
      {L"%q%z%0", {1}, L"qz"},
      {L"a%u%z%0", {1}, L"auz"},
      {L"%123456789012u%z%0", {1}, L"23456789012uz"},
      {L"%4000u%z<%0>", {1}, L"<>"},
      {L"%u%u%u%u%u%u%u%u%u%u%u%z%0", {1}, L"uuuuuuuuuuuz"},
      {L"Kein Argument%", {}, L"Kein Argument"},
      {L"%zWaiting for CD-R drive...", {}, L"Waiting for CD-R drive..."},
  };
  for (const RenderCase& c : cases) {
    EXPECT_EQ(RenderTypedMessage(c.entry, c.args), c.expected) << c.entry;
  }
}

TEST(BurnMessagesTest, DeclarationsKeepTheirConversionsWithPathsAndNamesAsTexts) {
  // A path conversion is stored as a string conversion, "%.32p" as "%.32s", and its 32 is kept
  // apart in pathPrecision. The other conversions hold -1 there, so both vectors have one element
  // per conversion.
  const TypedDeclaration d = ParseTypedDeclaration(L"%.32p%u%N%zUnable to load (code %1) '%0'");
  ASSERT_TRUE(d.valid);
  EXPECT_EQ(d.conversions, (std::vector<std::wstring>{L"%.32s", L"%u", L"%s"}));
  EXPECT_EQ(d.pathPrecision, (std::vector<int>{32, -1, -1}));
  EXPECT_EQ(d.visible, L"Unable to load (code %1) '%0'");
  // Ten conversions are the most.
  EXPECT_TRUE(ParseTypedDeclaration(L"%u%u%u%u%u%u%u%u%u%u%z").valid);
  // Eleven conversions make the whole declaration invalid; the surplus one is not just ignored.
  EXPECT_FALSE(ParseTypedDeclaration(L"%u%u%u%u%u%u%u%u%u%u%u%z").valid);
  // Thirteen characters from "%" to the letter.
  EXPECT_TRUE(ParseTypedDeclaration(L"%1234567890lu%z").valid);
  // "%", eleven digits and "lu" make fourteen characters, one more than the accepted declaration
  // above.
  EXPECT_FALSE(ParseTypedDeclaration(L"%12345678901lu%z").valid);
  // Without a "%z" nothing ends the declaration, however well formed its conversions are.
  EXPECT_FALSE(ParseTypedDeclaration(L"%u no end").valid);
}

// Whole folders are dropped behind the root until the rest fits in precision - 1 characters. At 26
// "C:\...\Disc 1\track01.wav" has exactly 25 and stays; at 20 only 19 are allowed, so "Disc 1"
// goes too and 18 remain. At 6 not even the file name fits, and the result is empty rather than a
// cut name.
TEST(BurnMessagesTest, PathsAreShortenedFromTheirTail) {
  const struct {
    const wchar_t* path;
    int precision;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\Music\\Album\\Disc 1\\track01.wav", 20, L"C:\\...\\track01.wav"},
      {L"C:\\Music\\Album\\Disc 1\\track01.wav", 26, L"C:\\...\\Disc 1\\track01.wav"},
      {L"C:\\Music\\Album\\Disc 1\\track01.wav", 6, L""},
      {L"C:\\Music\\Album\\Disc 1\\track01.wav", 260, L"C:\\Music\\Album\\Disc 1\\track01.wav"},
      {L"C:\\short.wav", 13, L"C:\\short.wav"},
      {L"\\\\server\\share\\folder\\file.wav", 20, L"\\...\\file.wav"},
      {L"relative\\folder\\file.wav", 15, L"...\\file.wav"},
  };
  for (const auto& c : cases) {
    const std::wstring got = ShortenMessagePath(c.path, c.precision);
    EXPECT_EQ(got, c.expected) << c.path << " at " << c.precision;
    // The clamp matters for a precision of 0: -1 converted to size_t would be a huge bound that no
    // text could exceed.
    EXPECT_LE(got.size(), static_cast<std::size_t>(std::max(0, c.precision - 1)));
  }
}

TEST(BurnMessagesTest, LoadingAppendsFollowingEntriesAndCutsToTheBuffer) {
  // The third argument is the number of entries to load. With 0 the text is empty even though the
  // identifier exists.
  EXPECT_EQ(LoadTypedMessage(1024, kMsgWritingTrack, 0, {3}), L"");
  EXPECT_EQ(LoadTypedMessage(1024, kMsgWritingTrack, 1, {3}), L"Writing track 3");
  // 8733 follows 8732 as it stands.
  EXPECT_EQ(LoadTypedMessage(1024, kMsgWritingTrack, 2, {3}), L"Writing track 3%zWriting lead-out area");
  // A buffer of 8 leaves seven characters beside the terminator, exactly "Writing".
  EXPECT_EQ(LoadTypedMessage(8, kMsgWritingTrack, 1, {3}), L"Writing");
  EXPECT_EQ(FormatTypedMessage(kMsgLoadingDisc, {1}),
            L"------------------------------------------------------------\nLoading disc 1");
  // 4520 frames at 75 a second are 60 seconds (4500 frames) and 20 frames over.
  EXPECT_EQ(FormatCdFrames(4520), L"01:00:20");
}

// Wraps narrow texts in the kit's message structure and returns the converted text. The structure
// only points at the entries and the caller's strings, so the result has to be built before this
// function returns.
std::wstring KitText(std::vector<const char*> texts) {
  std::vector<KitMsgText> entries;
  for (const char* t : texts) entries.push_back(KitMsgText{0, t});
  MsgStruct m;
  m.kind = 1;
  m.count = static_cast<std::uint32_t>(entries.size());
  // Taken after the last push_back, because a growing vector moves its elements and would leave
  // this pointer dangling.
  m.texts = entries.data();
  return KitMessageText(m);
}

TEST(KitMessagesTest, KitTextsBecomeOneWideTextWithWindowsLineEnds) {
  // An existing CR LF is kept as it is; only a line feed without its CR gets one. The texts of one
  // message are joined with nothing between them.
  EXPECT_EQ(KitText({"zwei\r\nZeilen"}), L"zwei\r\nZeilen");
  EXPECT_EQ(KitText({"nur\nLF"}), L"nur\r\nLF");
  EXPECT_EQ(KitText({"\xE4nderung"}), L"\u00e4nderung");
  EXPECT_EQ(KitText({"eins ", "zwei"}), L"eins zwei");
  EXPECT_EQ(KitText({}), L"");
  // The buffer holds 2047 characters and its terminator; what does not
  // fit, and every text after it, is dropped.
  const std::string long1(2046, 'a');
  // After 2046 characters one place is left beside the terminator, too few for CR and LF. The "c"
  // would fit but is dropped as well, so the text never continues behind a gap.
  const std::wstring cut = KitText({long1.c_str(), "\nb", "c"});
  EXPECT_EQ(cut, std::wstring(2046, L'a')) << "a line end needs three places";
  // Here "b" takes the 2047th place and "c" is cut off, so an ordinary text can be kept in part.
  const std::wstring full = KitText({long1.c_str(), "bc", "d"});
  EXPECT_EQ(full, std::wstring(2046, L'a') + L"b");
}

// A call-back is a plain function without a context argument, so what it received is kept in
// globals. They are not reset, and the expected count of 1 relies on one test alone using them.
int g_calls = 0;
int g_lastKind = -1;
std::wstring g_lastText;
// Converts the text during the call, so nothing of the message has to stay valid after it returns.
int Count(const MsgStruct* m) {
  ++g_calls;
  g_lastKind = m->kind;
  g_lastText = KitMessageText(*m);
  return 0;
}
int Other(const MsgStruct*) { return 0; }

// The registrations are shared by the whole process, so the test starts by asserting that there
// are none and ends by removing its own.
TEST(KitMessagesTest, TheNewestOfTenRegistrationsTakesTheKitsMessages) {
  ASSERT_EQ(KitMessageRegistrations(), 0);
  EXPECT_FALSE(KitReportMessage(2, {"niemand"})) << "nobody registered";
  EXPECT_FALSE(RegisterKitMessageCallback(nullptr, nullptr)) << "nothing to unregister";
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(RegisterKitMessageCallback(&Other, "alt"));
  // The tenth and last place. The name is a temporary that ends with this statement, so reading it
  // back below needs a stored copy, cut to 63 characters.
  ASSERT_TRUE(RegisterKitMessageCallback(&Count, std::string(80, 'N').c_str()));
  EXPECT_EQ(KitMessageProgramName(), std::string(63, 'N'));
  EXPECT_FALSE(RegisterKitMessageCallback(&Count, "elf")) << "an eleventh registration";
  // The refused eleventh registration has not disturbed the stack: Count is still on top and is
  // called once.
  EXPECT_TRUE(KitReportMessage(2, {"Fehler\nim Brenner"}));
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_lastKind, 2);
  EXPECT_EQ(g_lastText, L"Fehler\r\nim Brenner");
  // A null call-back removes the newest registration, here Count, and uncovers the nine
  // registrations of Other.
  ASSERT_TRUE(RegisterKitMessageCallback(nullptr, nullptr));
  EXPECT_TRUE(KitReportMessage(0, {"an Other"}));
  EXPECT_EQ(g_calls, 1) << "the newest left is another call-back";
  // Nine removals succeed and the tenth call returns false, which ends the loop with 0. A lost or
  // doubled registration would give another number.
  int left = 9;
  while (RegisterKitMessageCallback(nullptr, nullptr)) --left;
  EXPECT_EQ(left, 0);
  EXPECT_EQ(KitMessageRegistrations(), 0);
}

}  // namespace
