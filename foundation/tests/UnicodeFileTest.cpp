#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/UnicodeFile.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/PathMapping.h"

using OvOSAL::OvString;

namespace {

// Writes the bytes to a fresh file of the test folder; returns its Windows path.
std::wstring Fixture(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string host = sonvera::testing::TestRoot() + "/unicodefile-" + name;
  std::ofstream(host, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return sonvera::win32::HostToMappedPath(host);
}

struct Line {
  std::wstring text;
  BOOL result;
};

std::vector<Line> ReadAll(const std::wstring& path, bool* unicode = nullptr) {
  CUnicodeFile file;
  EXPECT_TRUE(file.Open(path.c_str(), CUnicodeFile::modeRead | CUnicodeFile::shareDenyWrite));
  if (unicode) *unicode = file.IsUnicode();
  std::vector<Line> lines;
  for (int guard = 0; guard < 20; ++guard) {
    OvString line;
    BOOL r = file.ReadString(line);
    lines.push_back({std::wstring(static_cast<const wchar_t*>(line)), r});
    if (!r) break;
  }
  return lines;
}

}  // namespace

TEST(UnicodeFile, ReadsLinesOfEveryEncoding) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    bool unicode;
    std::vector<std::wstring> lines;  // each returned with TRUE, then one FALSE
  } cases[] = {
      // UTF-16LE with a mark, CR LF, and a last line without a line end.
      {"le-crlf", {0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0, 'b', 0}, true, {L"a", L"b"}},
      // Big-endian with a mark.
      {"be", {0xFE, 0xFF, 0, 'a', 0, 0x0A}, true, {L"a"}},
      // x CR LF CR LF y: an empty line in between.
      {"le-empty", {0xFF, 0xFE, 'x', 0, 13, 0, 10, 0, 13, 0, 10, 0, 'y', 0}, true, {L"x", L"", L"y"}},
      // A mark in the middle of a line does not show.
      {"le-inner-mark", {0xFF, 0xFE, 'p', 0, 0xFF, 0xFE, 'q', 0, 10, 0}, true, {L"pq"}},
      // LF alone ends a line as well; a surrogate pair becomes one character.
      {"le-lf-pair", {0xFF, 0xFE, 'c', 0, 10, 0, 0x3D, 0xD8, 0x00, 0xDE, 10, 0}, true, {L"c", L"\U0001F600"}},
      // A lone last byte of a UTF-16 file is no character.
      {"le-odd", {0xFF, 0xFE, 'z', 0, 'q'}, true, {L"z"}},
      // 8-bit text from its first byte, CR LF and LF, Windows-1252.
      {"ansi", {'a', 'b', 13, 10, 0xE4, 'x', 10, 'l', 'a', 's', 't'}, false, {L"ab", L"\u00E4x", L"last"}},
      // Fewer than two bytes: no mark, read as 8-bit text.
      {"one-byte", {'k'}, false, {L"k"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool unicode = false;
    auto lines = ReadAll(Fixture(c.name, c.bytes), &unicode);
    EXPECT_EQ(unicode, c.unicode);
    ASSERT_EQ(lines.size(), c.lines.size() + 1);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i]) << i;
      EXPECT_TRUE(lines[i].result) << i;
    }
    EXPECT_FALSE(lines.back().result);
    EXPECT_EQ(lines.back().text, L"");
  }
}

TEST(UnicodeFile, EmptyFileGivesNoLine) {
  auto lines = ReadAll(Fixture("empty", {}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].result);
}

TEST(UnicodeFile, FlagsFollowOpenAndClose) {
  CUnicodeFile file;
  EXPECT_FALSE(file.IsUnicode());
  ASSERT_TRUE(file.Open(Fixture("flags", {0xFF, 0xFE, 'a', 0}).c_str(), CUnicodeFile::modeRead));
  EXPECT_TRUE(file.IsUnicode());
  EXPECT_TRUE(file.IsLittleEndian());
  EXPECT_EQ(file.GetPosition(), 2u);  // just after the mark
  file.Close();
  EXPECT_FALSE(file.IsUnicode());
  EXPECT_FALSE(file.IsLittleEndian());
  OvString line;
  EXPECT_FALSE(file.ReadString(line));

  ASSERT_TRUE(file.Open(Fixture("flags-be", {0xFE, 0xFF, 0, 'a'}).c_str(), CUnicodeFile::modeRead));
  EXPECT_TRUE(file.IsUnicode());
  EXPECT_FALSE(file.IsLittleEndian());
}

TEST(UnicodeFile, OpenFailuresGiveTheSystemError) {
  CUnicodeFile file;
  DWORD error = 0;
  std::wstring missing = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot()) + L"\\no-such-file.txt";
  EXPECT_FALSE(file.Open(missing.c_str(), CUnicodeFile::modeRead, &error));
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(file.Open(L"", CUnicodeFile::modeRead, &error));
  EXPECT_EQ(error, ERROR_INVALID_NAME);
  EXPECT_FALSE(file.IsOpen());
}

TEST(UnicodeFile, WriteStringInTextModeWritesCrLfAndReadsBack) {
  std::wstring path = Fixture("written", {});
  {
    CUnicodeFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CUnicodeFile::modeCreate | CUnicodeFile::modeWrite));
    ASSERT_TRUE(file.WriteString(L"eins\nzw\u00F6lf\n"));
  }
  std::ifstream in(sonvera::testing::TestRoot() + "/unicodefile-written", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("eins\r\nzw\xF6lf\r\n"));
  auto lines = ReadAll(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, L"eins");
  EXPECT_EQ(lines[1].text, L"zw\u00F6lf");
  EXPECT_FALSE(lines[2].result);
}

TEST(UnicodeFile, ReadAndSeekAgreeWithLines) {
  CUnicodeFile file;
  ASSERT_TRUE(file.Open(Fixture("seek", {'o', 'n', 'e', 10, 't', 'w', 'o', 10}).c_str(), CUnicodeFile::modeRead));
  OvString line;
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(file.GetPosition(), 4u);
  char bytes[3] = {};
  EXPECT_EQ(file.Read(bytes, 3), 3u);
  EXPECT_EQ(std::string(bytes, 3), "two");
  file.SeekToBegin();
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_STREQ(static_cast<const wchar_t*>(line), L"one");
  EXPECT_EQ(file.GetLength(), 8u);
}
