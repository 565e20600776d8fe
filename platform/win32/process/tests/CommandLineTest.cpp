#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"

using namespace sonvera::win32;

namespace {

std::vector<std::wstring> Split(const wchar_t* line) {
  int count = -1;
  LPWSTR* argv = CommandLineToArgvW(line, &count);
  std::vector<std::wstring> out;
  if (!argv) return out;
  for (int i = 0; i < count; ++i) out.push_back(argv[i]);
  EXPECT_EQ(argv[count], nullptr);
  LocalFree(argv);
  return out;
}

}  // namespace

// The examples of the Microsoft C start-up code's documented rules, and the
// special rules of the first token.
TEST(ProcessCommandLine, DocumentedSplitting) {
  struct Case {
    const wchar_t* line;
    std::vector<std::wstring> argv;
  } cases[] = {
      {LR"(prog "a b c" d e)", {L"prog", L"a b c", L"d", L"e"}},
      {LR"(prog "ab\"c" "\\" d)", {L"prog", L"ab\"c", L"\\", L"d"}},
      {LR"(prog a\\\b d"e f"g h)", {L"prog", L"a\\\\\\b", L"de fg", L"h"}},
      {LR"(prog a\\\"b c d)", {L"prog", L"a\\\"b", L"c", L"d"}},
      {LR"(prog a\\\\"b c" d e)", {L"prog", L"a\\\\b c", L"d", L"e"}},
      // Inside quotes a doubled quote is a literal one and ends the quoted part.
      {LR"(prog a"b"" c d)", {L"prog", L"ab\"", L"c", L"d"}},
      // Backslashes not followed by a quote stay as they are, trailing ones too.
      {LR"(prog C:\dir\ x\\)", {L"prog", L"C:\\dir\\", L"x\\\\"}},
      // Tabs separate as spaces do; runs of blanks are one separator.
      {L"prog\ta \t  b", {L"prog", L"a", L"b"}},
      // Empty quoted argument, and an unclosed quote running to the end.
      {LR"(prog "" "open end)", {L"prog", L"", L"open end"}},
      // The program token: quoted as a whole, backslashes literal.
      {LR"("C:\Program Files\x\\" a)", {L"C:\\Program Files\\x\\\\", L"a"}},
      {LR"(C:\a\\b\x.exe -v)", {L"C:\\a\\\\b\\x.exe", L"-v"}},
      // Leading white space makes the first argument empty.
      {L"  a b", {L"", L"a", L"b"}},
      // Trailing blanks add nothing.
      {L"prog a   ", {L"prog", L"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.argv) << "line: " << WideToUtf8(c.line);
}

TEST(ProcessCommandLine, EmptyLineGivesTheProgramPath) {
  std::vector<std::wstring> argv = Split(L"");
  ASSERT_EQ(argv.size(), 1u);
  EXPECT_EQ(argv[0], HostToMappedPath(HostProgramPath()));
}

TEST(ProcessCommandLine, InvalidArguments) {
  SetLastError(0);
  EXPECT_EQ(CommandLineToArgvW(L"a", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProcessCommandLine, QuotedArgumentsComeBackUnchanged) {
  std::vector<std::wstring> argv = {
      L"C:\\Program Files\\sonvera\\sonvera.exe",
      L"plain",
      L"",
      L"with space",
      L"tab\there",
      L"quote\"inside",
      L"\"",
      L"trailing\\",
      L"trailing space\\",
      L"\\\\server\\share\\",
      L"many\\\\\\\"mixed\\\" \\",
      L"Gr\u00FC\u00DFe \U0001F3B5",
  };
  std::wstring line = JoinCommandLine(argv);
  EXPECT_EQ(Split(line.c_str()), argv) << WideToUtf8(line.c_str());
  EXPECT_EQ(QuoteArgument(L"plain"), L"plain");
  EXPECT_EQ(QuoteArgument(L"a b"), L"\"a b\"");
  EXPECT_EQ(QuoteArgument(L"a\\ b\\"), L"\"a\\ b\\\\\"");
}

TEST(ProcessCommandLine, OwnCommandLineNamesTheProgramByItsMappedPath) {
  LPWSTR line = GetCommandLineW();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(GetCommandLineW(), line);  // one stable buffer
  std::vector<std::wstring> argv = Split(line);
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(argv[0], HostToMappedPath(HostProgramPath()));
  // The arguments are the host arguments of this process, each one intact.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::wstring> host;
  for (size_t start = 0; start < raw.size();) {
    size_t end = raw.find('\0', start);
    host.push_back(Utf8ToWide(raw.substr(start, end - start)));
    start = end + 1;
  }
  ASSERT_EQ(argv.size(), host.size());
  EXPECT_EQ(std::vector<std::wstring>(argv.begin() + 1, argv.end()),
            std::vector<std::wstring>(host.begin() + 1, host.end()));
}
