/*
 * Writes log blocks through UTLogScope and UTLogPrintf, then reads the log file back as UTF-16LE
 * text and compares it. Each test uses its own channel number, and the tests that write use their
 * own log name, so their output stays apart. Scopes sit in an inner brace pair because their
 * destruction writes the closing brace of the block; UTLogEndAll comes after that, and the file is
 * read last.
 */
#include "foundation/UTLog.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/detail/ConfigFolders.h"
#include "foundation/detail/IniText.h"
#include "platform/win32/base/Text.h"

namespace {

std::wstring ReadLog(const std::wstring& name) {
  std::string bytes;
  OvOSAL::detail::ReadWholeFile(OvOSAL::detail::CommonConfigDir() + name + L".log", bytes);
  return sonvera::win32::Utf16LeBytesToWide(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

// The header line's time varies; everything after it is fixed.
std::wstring AfterHeader(const std::wstring& text) {
  // Skips the two characters of CR LF. Text without a line end comes back whole, so a comparison
  // shows all of it on failure.
  size_t end = text.find(L"\r\n");
  return end == std::wstring::npos ? text : text.substr(end + 2);
}

TEST(UTLogScope, NestedBlocksAreIndentedAndTheChannelEnds) {
  {
    UTLogScope outer(0x20001, L"UT_NESTED", L"CRaradaDoApp::GuardedInitInstance()", nullptr);
    EXPECT_TRUE(outer.IsActive());
    UTLogPrintf(outer, L"value %d of %s", 7, L"seven");
    {
      UTLogScope inner(0x20001, L"UT_NESTED", L"Inner()", L"a=1");
      UTLogPrintf(inner, L"deep");
    }
    UTLogPrintf(outer, L"back");
  }
  UTLogEndAll();
  std::wstring text = ReadLog(L"UT_NESTED");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0], L'\xFEFF');
  EXPECT_EQ(text.substr(1, 19), L"Logging started at ");
  // The indent is four spaces per depth: "deep" sits two blocks down and gets eight. The outer
  // block has no PARAM line because its last argument is null.
  EXPECT_EQ(AfterHeader(text),
            std::wstring(48, L'=') + L"\r\n\r\n"
            L"FUNCTION:\"CRaradaDoApp::GuardedInitInstance()\"\r\n"
            L"{\r\n"
            L"    value 7 of seven\r\n"
            L"    FUNCTION:\"Inner()\"\r\n"
            L"    PARAM:\"a=1\"\r\n"
            L"    {\r\n"
            L"        deep\r\n"
            L"    }\r\n"
            L"    back\r\n"
            L"}\r\n"
            L"\r\n==============\r\nEnd of Logging\r\n");
}

TEST(UTLogScope, NullLogNameWritesNothing) {
  UTLogScope off(0x20002, nullptr, L"Off()", nullptr);
  EXPECT_FALSE(off.IsActive());
  UTLogPrintf(off, L"nothing %d", 1);
  // "(null)" is what printf-style formatting commonly makes of a null string, so this catches a
  // null name that was formatted into a path.
  EXPECT_FALSE(OvOSAL::detail::FileExists(OvOSAL::detail::CommonConfigDir() + L"(null).log"));
}

TEST(UTLogScope, LinesAreCutAtHundredCharactersPerFormatCharacter) {
  {
    UTLogScope a(0x20003, L"UT_CUT", L"A()", nullptr);
    // A format of 4 characters gives at most 400 characters.
    UTLogPrintf(a, L"%s!!", std::wstring(1000, L'x').c_str());
  }
  UTLogEndAll();
  std::wstring text = AfterHeader(ReadLog(L"UT_CUT"));
  size_t line = text.find(L"    x");
  ASSERT_NE(line, std::wstring::npos);
  size_t end = text.find(L"\r\n", line);
  // Uncut, the text would be 1002 characters; the 4 subtracted here is the indent before the first
  // x.
  EXPECT_EQ(end - line - 4, 400u) << "100 characters per character of the format";
  EXPECT_NE(text.find(L"\r\n}\r\n"), std::wstring::npos) << "the block closes at depth 0";
}

}  // namespace
