/*
 * Checks the Base64 encoder and decoder against fixed texts, size tables and Python's decoder. Two
 * helpers wrap the coder: Encode measures, encodes and verifies that the result fits the measured
 * size, while Decode puts guard bytes behind the buffer to catch writes past the capacity. Most
 * tests go through these helpers, so the bounds are checked along with the contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Base64Coder.h"
#include "platform/testing/Tool.h"

namespace {

// The count the coder returns includes the terminating zero, which is cut off here. For "abc" the
// buffer measures 6, the coder returns 5 and the helper returns the 4 characters "YWJj".
std::string Encode(const std::string& in, bool breaks = true) {
  CBase64Coder coder;
  coder.SetLineBreaks(breaks);
  std::string out(static_cast<size_t>(coder.GetEncodedSize(static_cast<int>(in.size()))), '#');
  const int n = coder.Encode(reinterpret_cast<const BYTE*>(in.data()), out.data(), static_cast<int>(in.size()));
  EXPECT_GE(n, 1);
  EXPECT_LE(static_cast<size_t>(n), out.size()) << "more written than measured for " << in.size() << " bytes";
  EXPECT_EQ(out[static_cast<size_t>(n) - 1], '\0');
  return out.substr(0, static_cast<size_t>(n) - 1);
}

// The buffer is 8 bytes longer than the capacity told to the coder, and those bytes must still
// hold 0xAA afterwards. The returned string has the length the coder reports.
std::string Decode(const char* text, int capacity = 64) {
  CBase64Coder coder;
  std::vector<BYTE> out(static_cast<size_t>(capacity) + 8, 0xAA);
  const int n = coder.Decode(text, out.data(), capacity);
  for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i)
    EXPECT_EQ(out[i], 0xAA) << "written past the capacity";
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

}  // namespace

TEST(Base64Coder, GroupsAndPadding) {
  EXPECT_EQ(Encode("abc"), "YWJj");
  EXPECT_EQ(Encode("ab"), "YWI=");
  EXPECT_EQ(Encode("a"), "YQ==");
  EXPECT_EQ(Encode(std::string("\xff\x00\x80", 3)), "/wCA");
}

TEST(Base64Coder, LineBreakIsLineFeedThenCarriageReturnAfterEvery45Bytes) {
  const std::string b45 = Encode(std::string(45, 'x'));
  // 45 bytes are 15 groups of 3, so 60 characters and the two of the break. The break follows a
  // full line even when no data comes after it.
  ASSERT_EQ(b45.size(), 62u);
  EXPECT_EQ(b45.substr(60), "\n\r");
  const std::string b44 = Encode(std::string(44, 'x'));
  // 14 whole groups and a padded one also make 60 characters, but 44 bytes do not fill the line,
  // so no break is written.
  EXPECT_EQ(b44.size(), 60u);
  EXPECT_EQ(b44.find_first_of("\r\n"), std::string::npos);
  const std::string b91 = Encode(std::string(91, 'x'));
  EXPECT_EQ(b91.substr(60, 2), "\n\r");
  EXPECT_EQ(b91.substr(122, 2), "\n\r");
  EXPECT_EQ(b91.size(), 128u);  // 30 groups, 2 breaks, one byte with "=="
  EXPECT_EQ(Encode(std::string(45, 'x'), false).size(), 60u);
}

TEST(Base64Coder, EncodedSizeTable) {
  CBase64Coder coder;
  // The measured size is an upper bound and not the exact length: 0 bytes measure 6 although only
  // the terminating zero is written, and 45 bytes measure 64 while 62 characters and the zero are
  // used.
  const int cases[][2] = {{0, 6}, {1, 6}, {3, 6}, {4, 10}, {44, 62}, {45, 64}, {90, 126}};
  for (auto& c : cases) EXPECT_EQ(coder.GetEncodedSize(c[0]), c[1]) << c[0];
  EXPECT_EQ(Encode(""), "");
  // Every length fits the measured buffer (Encode checks it).
  for (int n = 0; n < 200; ++n) Encode(std::string(static_cast<size_t>(n), 'q'));
}

TEST(Base64Coder, DecodedSizeTable) {
  // White space is skipped between groups but makes the text invalid inside one, as in "a bc".
  // Padding may stand only in the last two places of a group. In "abcdab=x" the first '=' ends the
  // data, so the x after it is not looked at: 3 + 1 = 4.
  CBase64Coder coder;
  const struct {
    const char* text;
    int size;
  } cases[] = {
      {"abcd", 3},  {"abc=", 2},       {"ab==", 1},      {"ab", -1},     {"a bc", -1},
      {"abcdabcd", 6}, {"abcd\n\rabcd", 6}, {" \tabcd\r\n", 3}, {"", 0},       {"=abc", -1},
      {"a=bc", -1}, {"ab!d", -1},      {"abc!", -1},     {"abcda", -1},  {"abcdab=x", 4},
  };
  for (auto& c : cases) EXPECT_EQ(coder.GetDecodedSize(c.text), c.size) << '"' << c.text << '"';
}

TEST(Base64Coder, DecodeStopsAtStrangersPaddingAndCapacity) {
  // Unlike GetDecodedSize, which answers -1 for a malformed text, Decode keeps the whole groups
  // before the point where it stops. A group broken by a space or begun by '=' yields nothing.
  EXPECT_EQ(Decode("YWJj!YWJj"), "abc");
  EXPECT_EQ(Decode("YWJjYQ==YWJj"), "abca");
  EXPECT_EQ(Decode("YWJj\n\rYWI="), "abcab");
  EXPECT_EQ(Decode("YW Jj"), "");
  EXPECT_EQ(Decode("YWJjYWJj", 4), "abca");  // the second group is cut, nothing past 4
  EXPECT_EQ(Decode("YWJjYWJj", 3), "abc");
  EXPECT_EQ(Decode("=YWJj"), "");
}

TEST(Base64Coder, PythonDecodesWhatWeEncode) {
  std::string data;
  // 37 is odd, so the first 256 values of i produce every byte value once. 300 bytes also span
  // several lines, which puts breaks into the text.
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  const std::string text = Encode(data);
  // b64decode drops the line breaks (characters outside the alphabet).
  auto r = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import sys,base64; sys.stdout.write(base64.b64decode(sys.stdin.read()).hex())"},
      text);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string hex;
  // The bytes are read as unsigned: a negative char would be sign-extended and print as ffffffff
  // instead of ff. Comparing in hex keeps zero and control bytes out of the tool's output.
  for (unsigned char c : data) {
    char b[3];
    snprintf(b, sizeof b, "%02x", c);
    hex += b;
  }
  EXPECT_EQ(r.out, hex);
  // And our decoder reads the text with its breaks back.
  CBase64Coder coder;
  // 300 bytes are exactly 100 groups, so there is no padding, and the line breaks must not count
  // towards the size.
  ASSERT_EQ(coder.GetDecodedSize(text.c_str()), 300);
  std::vector<BYTE> back(300);
  ASSERT_EQ(coder.Decode(text.c_str(), back.data(), 300), 300);
  EXPECT_EQ(std::string(back.begin(), back.end()), data);
}
