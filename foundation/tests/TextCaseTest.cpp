#include "foundation/TextCase.h"

#include <gtest/gtest.h>

namespace {

using sonvera::text::EndsWithNoCase;
using sonvera::text::EqualsNoCase;
using sonvera::text::Lower;
using sonvera::text::StartsWithNoCase;

TEST(TextCase, LowerMapsEveryScriptNotOnlyAscii) {
  EXPECT_EQ(Lower(L"ÄÖÜ Straße ÉCOLE ΣΟΦΙΑ Жук"), L"äöü straße école σοφια жук");
  EXPECT_EQ(Lower(std::wstring(L"MiXeD.MP3")), L"mixed.mp3");
  EXPECT_EQ(Lower(static_cast<const wchar_t*>(nullptr)), L"");
  EXPECT_EQ(Lower(L""), L"");
}

TEST(TextCase, ComparisonsIgnoreCaseAndKeepLengths) {
  struct Case {
    const wchar_t* text;
    const wchar_t* part;
    bool equals, starts, ends;
  } cases[] = {
      {L"Öl", L"öL", true, true, true},
      {L"Über Alles", L"über", false, true, false},
      {L"Lied.FLAC", L".flac", false, false, true},
      {L"ab", L"abc", false, false, false},
      {L"abc", L"", false, true, true},
      {L"Ärger", L"Arger", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << c.text << ", part " << c.part);
    EXPECT_EQ(EqualsNoCase(c.text, c.part), c.equals);
    EXPECT_EQ(StartsWithNoCase(c.text, c.part), c.starts);
    EXPECT_EQ(EndsWithNoCase(c.text, c.part), c.ends);
  }
}

}  // namespace
