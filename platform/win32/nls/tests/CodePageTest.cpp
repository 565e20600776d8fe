/*
 * Tests the conversions between code pages and wide text, the settings that choose the default
 * pages, and the queries about a page. Most conversions go through two helpers that first ask for
 * the size and then convert into a buffer of exactly that size, so the two calls are checked
 * against each other. The 1252 table is also compared with two outside converters, Python's and
 * the C library's. The fixture clears the page settings around each test, and rows that use CP_ACP
 * or CP_OEMCP depend on the defaults this leaves.
 */
#include <gtest/gtest.h>

#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/nls/Locale.h"

// POSIX leaves the declaration of environ to the program; passing it on lets the spawned program
// inherit this process's environment.
extern char** environ;

namespace {

// Sizes the result with a null buffer, then converts into exactly that many characters. The length
// is passed explicitly, so no terminator is counted. Any refusal, including that of an empty
// input, comes back as "<fail>", which keeps it apart from a real result.
std::wstring ToWide(UINT cp, const std::string& bytes, DWORD flags = 0, DWORD* error = nullptr) {
  SetLastError(0);
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // Taken right after the size query, because that call already has to report invalid input; on
  // failure the second call is never made.
  if (error) *error = GetLastError();
  if (n <= 0) return L"<fail>";
  std::wstring out(static_cast<size_t>(n), L'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  return out;
}

// The counterpart of ToWide with the same two steps. usedDefault goes to both calls, so on success
// the caller sees the value left by the real conversion.
std::string ToBytes(UINT cp, const std::wstring& wide, DWORD flags = 0, LPCSTR defaultChar = nullptr,
                    BOOL* usedDefault = nullptr) {
  int n = WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, defaultChar,
                              usedDefault);
  if (n <= 0) return "<fail>";
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, defaultChar,
                                usedDefault),
            n);
  return out;
}

// Runs a program and returns its standard output ("" when it cannot run).
std::string RunForOutput(std::vector<std::string> args) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  // The child has no use for the read end; only the parent reads from the pipe.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which is a by-value parameter and so outlives the
  // spawn call. The null pointer added afterwards ends the list.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own write end before reading: read reports end of file only when
  // no write end is open, so the loop below would otherwise never finish.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    // Waiting comes after the pipe is drained. The other way round, a child with more output than
    // the pipe holds would block on writing while the parent blocks here.
    int status;
    waitpid(pid, &status, 0);
    // Output of a program that failed or was killed is dropped, so the caller treats it just like
    // a program that could not be started.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  }
  close(fds[0]);
  return out;
}

// Keeps each test's changes to the code-page settings to itself.
class NlsCodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment variables and the explicit settings both influence the default pages, so
    // both are cleared; 0 withdraws an explicit setting.
    unsetenv("SONVERA_ACP");
    unsetenv("SONVERA_OEMCP");
    unsetenv("SONVERA_LANGID");
    sonvera::win32::SetAnsiCodePage(0);
    sonvera::win32::SetOemCodePage(0);
    sonvera::win32::SetDefaultLangId(0);
  }
  void TearDown() override { SetUp(); }
};

}  // namespace

TEST_F(NlsCodePageTest, RoundTripsThroughTheCommonPages) {
  // Some literals are split because a hex escape swallows all hex digits that follow: "\xDF" "e"
  // is two characters, while "\xDFe" would be one escape too large for a char.
  struct Case {
    UINT cp;
    std::string bytes;
    std::wstring wide;
  } cases[] = {
      {1252, "Gr\xFC\xDF" "e \x80 \x84" "a\x93", L"Grüße € „a“"},
      {850, "Gr\x81\xE1" "e \x8E\x99\x9A", L"Grüße ÄÖÜ"},
      {437, "\x84\x94\x81\xE1", L"äöüß"},
      {1250, "\x8A\x9A\xE8", L"Ššč"},
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", L"Привет"},
      {CP_UTF8, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8E\xB5", L"Grüße € \U0001F3B5"},
      {932, "\x93\xFA\x96\x7B", L"日本"},
      {936, "\xD6\xD0\xCE\xC4", L"中文"},
      {949, "\xC7\xD1\xB1\xB9", L"한국"},
      {950, "\xA4\xA4\xA4\xE5", L"中文"},
      {CP_UTF7, "A+ImIDkQ.", L"A\u2262\u0391."},
      {CP_ACP, "\xE4", L"ä"},
      {CP_OEMCP, "\x84", L"ä"},
  };
  // The CP_ACP and CP_OEMCP rows expect the fixture's defaults, 1252 and 850: ä is 0xE4 in the
  // first and 0x84 in the second.
  for (const Case& c : cases) {
    EXPECT_EQ(ToWide(c.cp, c.bytes), c.wide) << c.cp;
    EXPECT_EQ(ToBytes(c.cp, c.wide), c.bytes) << c.cp;
  }
}

// Windows' 1252 fills 0x80-0x9F with its typographic characters, not the C1
// controls, and maps the five bytes the page leaves open to the C1 control of
// the same value. Python's cp1252 codec is the independent judge for the rest.
TEST_F(NlsCodePageTest, Windows1252UpperControlRowMatchesPython) {
  // Entry i belongs to byte 0x80 + i. The five open bytes stand for themselves, such as 0x81 at
  // index 1.
  const uint32_t checked[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string row;
  for (int b = 0x80; b < 0xA0; ++b) row += static_cast<char>(b);
  std::wstring wide = ToWide(1252, row);
  ASSERT_EQ(wide.size(), 32u);
  // errors='replace' yields U+FFFD for an undefined byte instead of raising an error, so Python
  // still prints 32 hex numbers and the positions stay aligned.
  std::string python = RunForOutput(
      {"python3", "-c",
       "print(' '.join('%x' % ord(c) for c in bytes(range(128,160)).decode('cp1252', errors='replace')))"});
  std::vector<uint32_t> judge;
  if (!python.empty()) {
    // Each round parses one hex number, "20ac" first. The newline from print ends the last number;
    // after it find_first_not_of returns npos, which is beyond the size and ends the loop.
    for (size_t pos = 0; pos < python.size();) {
      size_t end = python.find_first_of(" \n", pos);
      judge.push_back(static_cast<uint32_t>(std::stoul(python.substr(pos, end - pos), nullptr, 16)));
      pos = python.find_first_not_of(" \n", end);
    }
    ASSERT_EQ(judge.size(), 32u);
  }
  for (int i = 0; i < 32; ++i) {
    // These indexes are the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D. Here the two judges differ on
    // purpose: the built-in row expects the C1 control, Python gives U+FFFD.
    bool hole = i == 1 || i == 0xD || i == 0xF || i == 0x10 || i == 0x1D;
    EXPECT_EQ(static_cast<uint32_t>(wide[i]), checked[i]) << std::hex << 0x80 + i;
    if (judge.empty()) continue;
    if (hole)
      EXPECT_EQ(judge[i], 0xFFFDu) << "python leaves the hole open";
    else
      EXPECT_EQ(static_cast<uint32_t>(wide[i]), judge[i]) << std::hex << 0x80 + i;
  }
  // The skip comes last so that the comparison with the built-in row has already run; a failure
  // recorded there still fails the test.
  if (judge.empty()) GTEST_SKIP() << "python3 not available; checked against the built-in row only";
}

// 1252's table is the program's own (it is needed before the C library's
// converter would be loaded); every byte the C library's CP1252 converter
// knows must come out as it gives it, the others as their C1 control.
TEST_F(NlsCodePageTest, Windows1252AgreesWithTheCLibraryConverterOnEveryByte) {
  // Naming the byte order keeps iconv from writing a byte order mark, which would upset the
  // four-byte check below.
  iconv_t cd = iconv_open("UTF-32LE", "CP1252");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int holes = 0;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8];
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    // Returns the converter to its initial state, so a byte it rejected cannot affect the next
    // one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool known = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && sizeof out - ol == 4;
    // Puts the little-endian bytes together: 0x80 gives AC 20 00 00, hence 0x20AC. The cast keeps
    // the top byte from being shifted into the sign bit of an int. An unknown byte is expected as
    // its own value.
    const uint32_t expected =
        known ? (out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24)) : b;
    if (!known) ++holes;
    wchar_t wide[2] = {};
    ASSERT_EQ(MultiByteToWideChar(1252, 0, &in, 1, wide, 2), 1) << b;
    EXPECT_EQ(static_cast<uint32_t>(wide[0]), expected) << std::hex << b;
  }
  iconv_close(cd);
  EXPECT_EQ(holes, 5);
}

TEST_F(NlsCodePageTest, EveryByteOfTheSingleBytePagesRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  for (UINT cp : {1252u, 850u, 437u, 1250u, 1251u, 1254u, 28591u}) {
    DWORD error = 0;
    // The strict flags in both directions rule out a lucky round trip: a byte without a mapping
    // fails instead of being replaced, and the way back may not use a similar character. Byte 0 is
    // left out, hence 255.
    std::wstring wide = ToWide(cp, all, MB_ERR_INVALID_CHARS, &error);
    ASSERT_EQ(wide.size(), 255u) << cp << " error " << error;
    EXPECT_EQ(ToBytes(cp, wide, WC_NO_BEST_FIT_CHARS), all) << cp;
  }
}

TEST_F(NlsCodePageTest, LengthsSizeQueriesAndSmallBuffers) {
  // -1 converts through the terminator and counts it.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  WCHAR wbuf[8];
  ASSERT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wbuf, 8), 4);
  EXPECT_STREQ(wbuf, L"abc");
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 2, nullptr, 0), 2);
  // The euro sign takes three bytes in UTF-8; -1 adds the terminator, while an explicit length of
  // 1 does not.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20AC", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20AC", 1, nullptr, 0, nullptr, nullptr), 3);

  SetLastError(0);
  // Seven characters are needed, terminator included. A buffer that is too small gives 0, not the
  // number of characters that would fit.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcdef", -1, wbuf, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char buf[8];
  SetLastError(0);
  // Two euro signs need six bytes, so five would cut the second one apart; exactly six is enough,
  // as no terminator is added for an explicit length.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20AC\u20AC", 2, buf, 5, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20AC\u20AC", 2, buf, 6, nullptr, nullptr), 6);
}

TEST_F(NlsCodePageTest, BadArgumentsAreRefused) {
  WCHAR w[8];
  char b[8];
  BOOL used;
  struct Case {
    const char* what;
    std::function<int()> call;
    DWORD error;
  } cases[] = {
      {"null input", [&] { return MultiByteToWideChar(1252, 0, nullptr, 3, w, 8); }, ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(1252, 0, "a", 0, w, 8); }, ERROR_INVALID_PARAMETER},
      {"length -2", [&] { return MultiByteToWideChar(1252, 0, "a", -2, w, 8); }, ERROR_INVALID_PARAMETER},
      {"no output buffer", [&] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 8); }, ERROR_INVALID_PARAMETER},
      {"unknown page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, w, 8); }, ERROR_INVALID_PARAMETER},
      {"7-bit pseudo page", [&] { return MultiByteToWideChar(65002, 0, "a", 1, w, 8); }, ERROR_INVALID_PARAMETER},
      {"flags on UTF-8", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, w, 8); },
       ERROR_INVALID_FLAGS},
      {"unknown flag", [&] { return MultiByteToWideChar(1252, 0x100, "a", 1, w, 8); }, ERROR_INVALID_FLAGS},
      {"wide null input", [&] { return WideCharToMultiByte(1252, 0, nullptr, 1, b, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide zero length", [&] { return WideCharToMultiByte(1252, 0, L"a", 0, b, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide unknown page", [&] { return WideCharToMultiByte(65002, 0, L"a", 1, b, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"default char with UTF-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, b, 8, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"used flag with UTF-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, b, 8, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"no-best-fit with UTF-8",
       [&] { return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, L"a", 1, b, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"invalid-chars with 1252",
       [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, L"a", 1, b, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    // Many rows expect the same error code, so without the reset a call that sets no error could
    // pass on the value left by the row before.
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST_F(NlsCodePageTest, InvalidUtf8) {
  struct Case {
    std::string bytes;
    std::wstring lenient;
  } cases[] = {
      {"a\xFF" "b", L"a\uFFFDb"},
      {"\xC3", L"\uFFFD"},
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong: each byte on its own
      {"\xE2\x82", L"\uFFFD"},                  // truncated: one maximal subpart
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  // The number of U+FFFD depends on how far the bytes are a valid beginning. E2 82 starts a
  // three-byte sequence and is replaced once; after F4 only 80 to 8F may follow, so F4 90 80 80 is
  // replaced byte by byte. The strict flag refuses every one of these inputs.
  for (const Case& c : cases) {
    EXPECT_EQ(ToWide(CP_UTF8, c.bytes), c.lenient);
    DWORD error = 0;
    EXPECT_EQ(ToWide(CP_UTF8, c.bytes, MB_ERR_INVALID_CHARS, &error), L"<fail>");
    EXPECT_EQ(error, ERROR_NO_UNICODE_TRANSLATION);
  }
  // Wide text that is no Unicode: replaced, or refused with WC_ERR_INVALID_CHARS.
  std::wstring lone(1, static_cast<wchar_t>(0xD800));
  EXPECT_EQ(ToBytes(CP_UTF8, lone), "\xEF\xBF\xBD");
  SetLastError(0);
  // The size query alone must already refuse the text, since no output buffer is given.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // A surrogate pair that reached a WCHAR string unit by unit combines.
  std::wstring pair = {static_cast<wchar_t>(0xD83C), static_cast<wchar_t>(0xDFB5)};
  // 0x10000 + (0x3C << 10) + 0x3B5 is U+1F3B5, written as one four-byte sequence rather than two
  // three-byte ones.
  EXPECT_EQ(ToBytes(CP_UTF8, pair), "\xF0\x9F\x8E\xB5");
  // A double-byte page with a lead byte and no trail.
  DWORD error = 0;
  EXPECT_EQ(ToWide(932, "\x93", MB_ERR_INVALID_CHARS, &error), L"<fail>");
  EXPECT_EQ(error, ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(NlsCodePageTest, DefaultCharacterAndBestFit) {
  struct Case {
    UINT cp;
    DWORD flags;
    const wchar_t* wide;
    const char* defaultChar;
    std::string bytes;
    BOOL used;
  } cases[] = {
      {1252, 0, L"abc äöü €", nullptr, "abc \xE4\xF6\xFC \x80", FALSE},
      {1252, WC_NO_BEST_FIT_CHARS, L"a\u0100b\u4E2D", nullptr, "a?b?", TRUE},
      {1252, 0, L"a\u0100b\u4E2D", nullptr, "aAb?", TRUE},       // best fit for Ā, default for 中
      {1252, 0, L"\u0100\u0107\uFF21", nullptr, "AcA", FALSE},  // best fit only: no default used
      {1252, WC_NO_BEST_FIT_CHARS, L"x\u4E2Dy", "*", "x*y", TRUE},
      {850, 0, L"\u20AC\u00E4", nullptr, "?\x84", TRUE},         // 850 has no euro sign
      {850, WC_NO_BEST_FIT_CHARS, L"\u0101", nullptr, "?", TRUE},
      {437, 0, L"\u00C0", nullptr, "A", FALSE},                  // no À in 437: its base letter
      {932, WC_NO_BEST_FIT_CHARS, L"\u00E4", nullptr, "?", TRUE},
  };
  for (const Case& c : cases) {
    // 2 is neither TRUE nor FALSE, so the comparison below also proves that the conversion wrote
    // the flag.
    BOOL used = 2;
    // A null default character stands for '?' on these pages. Ā shows the effect of the flag: "A"
    // by best fit, which does not count as using the default, but "?" with WC_NO_BEST_FIT_CHARS,
    // which does.
    EXPECT_EQ(ToBytes(c.cp, c.wide, c.flags, c.defaultChar, &used), c.bytes) << c.cp << " " << c.flags;
    EXPECT_EQ(used, c.used) << c.cp << " " << c.flags;
  }
}

TEST_F(NlsCodePageTest, AnsiAndOemPagesAreSettable) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 850u);
  ASSERT_TRUE(sonvera::win32::SetAnsiCodePage(1251));
  EXPECT_EQ(GetACP(), 1251u);
  EXPECT_EQ(ToWide(CP_ACP, "\xCF"), L"П");
  EXPECT_FALSE(sonvera::win32::SetAnsiCodePage(65002));
  EXPECT_FALSE(sonvera::win32::SetAnsiCodePage(CP_UTF7));
  // Withdraws the explicit page again, so that the environment variables below are what decides.
  ASSERT_TRUE(sonvera::win32::SetAnsiCodePage(0));

  setenv("SONVERA_ACP", "1250", 1);
  setenv("SONVERA_OEMCP", "852", 1);
  // GetACP was already called above, so this also shows that the variable is consulted later on
  // and not fixed at the first call.
  EXPECT_EQ(GetACP(), 1250u);
  EXPECT_EQ(GetOEMCP(), 852u);
  setenv("SONVERA_ACP", "bogus", 1);
  EXPECT_EQ(GetACP(), 1252u);  // an unusable setting is ignored
  unsetenv("SONVERA_ACP");
  unsetenv("SONVERA_OEMCP");

  // CP_THREAD_ACP is the ANSI page of the thread's locale.
  ASSERT_TRUE(SetThreadLocale(0x0419));
  // The same byte 0xCF tells the pages apart: П in 1251 for the Russian locale 0x0419, Ï in 1252
  // for the German 0x0407 below.
  EXPECT_EQ(ToWide(CP_THREAD_ACP, "\xCF"), L"П");
  ASSERT_TRUE(SetThreadLocale(0x0407));
  EXPECT_EQ(ToWide(CP_THREAD_ACP, "\xCF"), L"Ï");

  // Without a page of their own the pages follow the system language.
  ASSERT_TRUE(sonvera::win32::SetDefaultLangId(0x0411));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
  // IsDBCSLeadByte takes no page and answers for the current ANSI page, so the same byte 0x81
  // gives the opposite answer once the language changes below.
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  ASSERT_TRUE(sonvera::win32::SetDefaultLangId(0x0409));
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_FALSE(IsDBCSLeadByte(0x81));
}

TEST_F(NlsCodePageTest, CodePageInformation) {
  for (UINT cp : {1252u, 850u, 437u, 65001u, 65000u, 932u, 936u, 949u, 950u, 1250u, 1253u, 1254u, 28591u})
    EXPECT_TRUE(IsValidCodePage(cp)) << cp;
  // 0 and 1 are CP_ACP and CP_OEMCP: the conversions accept them as placeholders, but they do not
  // count as pages themselves. 1200, UTF-16, is refused too.
  for (UINT cp : {0u, 1u, 65002u, 12345u, 1200u}) EXPECT_FALSE(IsValidCodePage(cp)) << cp;

  CPINFO info;
  ASSERT_TRUE(GetCPInfo(1252, &info));
  EXPECT_EQ(info.MaxCharSize, 1u);
  EXPECT_EQ(info.DefaultChar[0], '?');
  EXPECT_EQ(info.LeadByte[0], 0);
  ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
  EXPECT_EQ(info.MaxCharSize, 4u);
  ASSERT_TRUE(GetCPInfo(932, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  // The lead bytes are listed as inclusive pairs, 0x81-0x9F and 0xE0-0xFC, closed by two zeros. A
  // page without lead bytes, like 1252 above, starts with the zeros.
  const BYTE lead932[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(info.LeadByte[i], lead932[i]) << i;
  CPINFOEXW ex;
  ASSERT_TRUE(GetCPInfoExW(CP_ACP, 0, &ex));
  // The placeholder CP_ACP is resolved, so the structure names the real page.
  EXPECT_EQ(ex.CodePage, 1252u);
  EXPECT_STREQ(ex.CodePageName, L"1252  (ANSI - Latin I)");
  SetLastError(0);
  EXPECT_FALSE(GetCPInfo(65002, &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA1));  // half-width katakana: single byte
  EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xB0));
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x81));
}

TEST_F(NlsCodePageTest, SymbolPageAndCompositeForm) {
  // UTF-7 reads the optional direct characters as they are (RFC 2152).
  EXPECT_EQ(ToWide(CP_UTF7, "Hi Mom -+Jjo--!"), L"Hi Mom -\u263A-!");
  // The symbol page maps these bytes to 0xF000 plus their value, in the private use area, and the
  // way back removes the offset.
  EXPECT_EQ(ToWide(CP_SYMBOL, "\x41\xB7"), L"\uF041\uF0B7");
  EXPECT_EQ(ToBytes(CP_SYMBOL, L"\uF041\uF0B7"), "\x41\xB7");
  // One byte becomes two characters here, the letter and its combining accent, so a buffer sized
  // by the input length would be too small.
  EXPECT_EQ(ToWide(1252, "\xE9", MB_COMPOSITE), L"e\u0301");
  WCHAR w[4];
  SetLastError(0);
  // The two flags ask for opposite forms, so together they are refused as a flag error.
  EXPECT_EQ(MultiByteToWideChar(1252, MB_COMPOSITE | MB_PRECOMPOSED, "a", 1, w, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}
