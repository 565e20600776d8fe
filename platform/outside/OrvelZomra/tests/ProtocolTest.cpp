// The protocol pieces without a connection: replies read or refused, form
// encoding, and names from the service turned into one path component.

#include <gtest/gtest.h>

#include <string>

#include "platform/outside/OrvelZomra/Protocol.h"

using namespace orvelzomra;

// Each row gives a reply body and whether ParseReply must accept it. Accepted rows also give the
// code and the number of item blocks. Most refused rows differ from a good reply in one detail, so
// a wrong verdict points at one rule.
TEST(ZomraProtocol, RepliesAreReadOrRefusedWhole) {
  struct Case {
    const char* body;
    bool ok;
    long code;
    size_t items;
  } cases[] = {
      {"ZOMRA/1 0\nsession=a%20b\n--\nid=1\n--\nid=2\nname=%C3%A4\n", true, 0, 2},
      {"ZOMRA/1 10006\r\nmessage=nein\r\n", true, 10006, 0},
      {"ZOMRA/1 0\n\n--\n\n", true, 0, 1},
      {"ZOMRA/2 0\n", false, 0, 0},
      {"zomra/1 0\n", false, 0, 0},
      {"ZOMRA/1 \n", false, 0, 0},
      {"ZOMRA/1 -1\n", false, 0, 0},
      {"ZOMRA/1 1234567890\n", false, 0, 0},
      {"ZOMRA/1 0\nnovalue\n", false, 0, 0},
      {"ZOMRA/1 0\n=x\n", false, 0, 0},
      {"ZOMRA/1 0\nk ey=x\n", false, 0, 0},
      {"ZOMRA/1 0\nk=%4\n", false, 0, 0},
      {"ZOMRA/1 0\nk=%zz\n", false, 0, 0},
      {"ZOMRA/1 0\nk=%C3%28\n", false, 0, 0},      // not UTF-8
      {"ZOMRA/1 0\nk=%ED%A0%80\n", false, 0, 0},   // a surrogate
      {"ZOMRA/1 0\nk=%C0%AF\n", false, 0, 0},      // overlong
      {"ZOMRA/1 0\nk=1\nk=2\n", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Reply reply;
    ASSERT_EQ(c.ok, ParseReply(c.body, reply));
    // The code and item count of a refused row are fillers and are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(c.code, reply.code);
    EXPECT_EQ(c.items, reply.items.size());
  }
  Reply reply;
  ASSERT_TRUE(ParseReply("ZOMRA/1 0\nsession=a%20b\n--\nid=1\n--\nid=2\nname=%C3%A4\n", reply));
  EXPECT_EQ("a b", FieldText(reply.head, "session"));
  // items counts the blocks after each "--" from 0, so items[1] is the block with id=2.
  EXPECT_EQ("\xC3\xA4", FieldText(reply.items[1], "name"));
  long long id = 0;
  EXPECT_TRUE(FieldNumber(reply.items[1], "id", id));
  EXPECT_EQ(2, id);
  // The field is there but holds text, which must not pass as a number.
  EXPECT_FALSE(FieldNumber(reply.items[1], "name", id));
}

TEST(ZomraProtocol, OversizedRepliesAreRefused) {
  std::string body = "ZOMRA/1 0\n";
  // The status line adds 10 bytes to kMaxReplyBytes newlines, so the body is over the limit. Blank
  // lines alone are no ground for refusal, as the third row of the table above shows.
  body.append(kMaxReplyBytes, '\n');
  Reply reply;
  EXPECT_FALSE(ParseReply(body, reply));
}

TEST(ZomraProtocol, FormsEscapeEverythingButTheUnreservedCharacters) {
  // A blank becomes %20 and a real plus sign %2B, so the two stay apart. The two UTF-8 bytes of
  // one character are escaped one by one.
  EXPECT_EQ("login=a%40b.de&password=p%26w%3D%20%2B%C3%A4~", FormEncode({{"login", "a@b.de"}, {"password", "p&w= +\xC3\xA4~"}}));
  std::string back;
  ASSERT_TRUE(PercentDecode("p%26w%3D%20%2B%C3%A4~", back));
  EXPECT_EQ("p&w= +\xC3\xA4~", back);
}

// In "../../.bashrc" the slashes become underscores and the leading dots go, which leaves
// "_.._.bashrc". COM10 stays as it is because Windows reserves only single-digit COM names.
TEST(ZomraProtocol, NamesBecomeOneSafeComponent) {
  struct Case {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"Urlaub.jpg", u"Urlaub.jpg"},
      {u"../../.bashrc", u"_.._.bashrc"},
      {u"..", u"media"},
      {u"a\\b/c:d*e?f\"g<h>i|j", u"a_b_c_d_e_f_g_h_i_j"},
      {u"  .versteckt. ", u"versteckt"},
      {u"NUL.txt", u"_NUL.txt"},
      {u"com1", u"_com1"},
      {u"COM10", u"COM10"},
      {u"zeile\nzwei\t", u"zeile_zwei_"},
      {u"", u"media"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    EXPECT_EQ(std::u16string(c.expected), SanitizeComponent(c.name, u"media"));
  }
  EXPECT_EQ(std::u16string(99, u'x'), SanitizeComponent(std::u16string(300, u'x'), u"media"));
}
