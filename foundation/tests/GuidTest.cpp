/*
 * Checks that a CGuid starts out nil, that Create yields distinct random values and that value and
 * text convert into each other without loss.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/Guid.h"

TEST(CGuid, NilCreateAndText) {
  CGuid nil;
  EXPECT_TRUE(nil.IsNil());
  EXPECT_STREQ(nil.ToString().GetString(), L"00000000-0000-0000-0000-000000000000");
  std::set<std::wstring> seen;
  for (int i = 0; i < 100; ++i) {
    CGuid g = CGuid::Create();
    EXPECT_FALSE(g.IsNil());
    std::wstring text = g.ToString().GetString();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 is the first digit of the third group, after 8 + 1 + 4 + 1 characters.
    EXPECT_EQ(text[14], L'4');  // a random (version 4) UUID
    // insert reports false for a text already in the set, that is, for a duplicate.
    EXPECT_TRUE(seen.insert(text).second);
    CGuid back;
    ASSERT_TRUE(back.FromString(text.c_str()));
    EXPECT_TRUE(back == g);
  }
}

TEST(CGuid, FromStringRejectsTextThatIsNoUuid) {
  CGuid g = CGuid::Create();
  CGuid before = g;
  // Braces and a missing last digit are refused too, and the old value stays.
  for (const wchar_t* bad : {L"", L"xyz", L"{425B6AFE-F4B0-4184-BC6E-1C3057EF7263}", L"425B6AFE-F4B0-4184-BC6E-1C3057EF726"}) {
    EXPECT_FALSE(g.FromString(bad)) << bad;
    EXPECT_TRUE(g == before);
  }
  EXPECT_FALSE(g.FromString(nullptr));
  CGuid parsed;
  ASSERT_TRUE(parsed.FromString(L"425b6afe-f4b0-4184-bc6e-1c3057ef7263"));
  EXPECT_EQ(parsed.GetUUID().Data1, 0x425B6AFEu);
  EXPECT_STREQ(parsed.ToString().GetString(), L"425b6afe-f4b0-4184-bc6e-1c3057ef7263");
}
