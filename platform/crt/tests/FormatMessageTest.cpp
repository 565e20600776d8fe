// FormatMessageW/A: system texts as a German Windows gives them, inserts,
// escapes, argument arrays and va_lists, line widths and buffers.

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "platform/win32/base/Errors.h"

namespace {

constexpr DWORD kUserDefault = 0x0400;

std::wstring SystemText(DWORD code, DWORD language = 0, DWORD extraFlags = FORMAT_MESSAGE_IGNORE_INSERTS) {
  wchar_t buffer[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | extraFlags, nullptr, code, language, buffer, 512, nullptr);
  if (n == 0) return L"<error " + std::to_wstring(GetLastError()) + L">";
  EXPECT_EQ(wcslen(buffer), n);
  return buffer;
}

std::wstring FromArray(const wchar_t* message, const DWORD_PTR* args, DWORD flags = 0) {
  wchar_t buffer[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | flags, message, 0, 0,
                           buffer, 512, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
  if (n == 0) return L"<error " + std::to_wstring(GetLastError()) + L">";
  EXPECT_EQ(wcslen(buffer), n);
  return buffer;
}

std::wstring FromVaList(DWORD flags, const wchar_t* message, ...) {
  va_list args;
  va_start(args, message);
  wchar_t buffer[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | flags, message, 0, 0, buffer, 512, &args);
  va_end(args);
  if (n == 0) return L"<error " + std::to_wstring(GetLastError()) + L">";
  return buffer;
}

// As the program's string class uses it: allocated buffer, va_list inserts.
std::wstring Allocated(const wchar_t* message, ...) {
  va_list args;
  va_start(args, message);
  LPWSTR text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, message, 0, 0,
                           reinterpret_cast<LPWSTR>(&text), 0, &args);
  va_end(args);
  if (n == 0 || text == nullptr) return L"<error " + std::to_wstring(GetLastError()) + L">";
  std::wstring out(text, n);
  EXPECT_EQ(nullptr, LocalFree(text));
  return out;
}

}  // namespace

TEST(CrtFormatMessage, GermanSystemTexts) {
  struct Case {
    DWORD code;
    const wchar_t* text;
  } cases[] = {
      {ERROR_SUCCESS, L"Der Vorgang wurde erfolgreich beendet.\r\n"},
      {ERROR_FILE_NOT_FOUND, L"Das System kann die angegebene Datei nicht finden.\r\n"},
      {ERROR_PATH_NOT_FOUND, L"Das System kann den angegebenen Pfad nicht finden.\r\n"},
      {ERROR_ACCESS_DENIED, L"Zugriff verweigert\r\n"},
      {ERROR_SHARING_VIOLATION,
       L"Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen Prozess verwendet wird.\r\n"},
      {ERROR_INVALID_PARAMETER, L"Falscher Parameter.\r\n"},
      {ERROR_INVALID_FUNCTION, L"Unzulässige Funktion.\r\n"},
      {ERROR_ALREADY_EXISTS, L"Eine Datei kann nicht erstellt werden, wenn sie bereits vorhanden ist.\r\n"},
      // A Win32 error wrapped in an HRESULT has the error's text.
      {static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), L"Zugriff verweigert\r\n"},
      {static_cast<DWORD>(E_FAIL), L"Unbekannter Fehler\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, SystemText(c.code)) << c.code;
    EXPECT_EQ(c.text, SystemText(c.code, kUserDefault)) << c.code;
    EXPECT_EQ(c.text, SystemText(c.code, 0x0407)) << c.code;
  }
}

TEST(CrtFormatMessage, EnglishOnRequestAndMissingLanguages) {
  EXPECT_EQ(L"The system cannot find the file specified.\r\n", SystemText(ERROR_FILE_NOT_FOUND, 0x0409));
  EXPECT_EQ(L"Access is denied.\r\n", SystemText(ERROR_ACCESS_DENIED, 0x0409));
  EXPECT_EQ(L"<error 1815>", SystemText(ERROR_FILE_NOT_FOUND, 0x040C));  // ERROR_RESOURCE_LANG_NOT_FOUND
}

TEST(CrtFormatMessage, UnknownCodesAndSources) {
  EXPECT_EQ(L"<error 317>", SystemText(54321));  // ERROR_MR_MID_NOT_FOUND
  wchar_t buffer[64];
  // No module carries a message table.
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE, nullptr, 2, 0, buffer, 64, nullptr));
  EXPECT_EQ(ERROR_RESOURCE_TYPE_NOT_FOUND, GetLastError());
  // ... so with FROM_SYSTEM too the system table answers.
  EXPECT_EQ(L"Zugriff verweigert\r\n",
            SystemText(ERROR_ACCESS_DENIED, 0, FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS));
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_SYSTEM, L"x", 2, 0, buffer, 64,
                               nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_EQ(0u, FormatMessageW(0, L"x", 0, 0, buffer, 64, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(CrtFormatMessage, SystemTextsWithInserts) {
  EXPECT_EQ(L"%1 ist keine zulässige Win32-Anwendung.\r\n", SystemText(ERROR_BAD_EXE_FORMAT));
  // Without IGNORE_INSERTS the insert needs an argument.
  EXPECT_EQ(L"<error 87>", SystemText(ERROR_BAD_EXE_FORMAT, 0, 0));
  const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(L"C:\\x.exe")};
  wchar_t buffer[128];
  ASSERT_NE(0u, FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr,
                               ERROR_BAD_EXE_FORMAT, 0, buffer, 128,
                               reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args))));
  EXPECT_STREQ(L"C:\\x.exe ist keine zulässige Win32-Anwendung.\r\n", buffer);
}

TEST(CrtFormatMessage, InsertsWithFormats) {
  const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(L"Bill"), reinterpret_cast<DWORD_PTR>(L"Bob"), 42,
                            static_cast<DWORD_PTR>(-7), reinterpret_cast<DWORD_PTR>("schmal")};
  struct Case {
    const wchar_t* message;
    const wchar_t* expected;
  } cases[] = {
      {L"%1 %2 %1", L"Bill Bob Bill"},
      {L"%1!s! und %2!-5s!|", L"Bill und Bob  |"},
      {L"%3!d! Dateien, %3!04X!, %3!#x!", L"42 Dateien, 002A, 0x2a"},
      {L"%4!d! %4!u!", L"-7 4294967289"},  // a slot read as a 32-bit int
      {L"%5!S! %5!hs!", L"schmal schmal"},
      {L"%1!.2s!", L"Bi"},
      {L"%1%2", L"BillBob"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, FromArray(c.message, args)) << c.message;
}

TEST(CrtFormatMessage, Escapes) {
  const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(L"x")};
  EXPECT_EQ(L"100% \r\n\t|\r|.! x", FromArray(L"100%% %n%t|%r|%.%!% %1", args));
  EXPECT_EQ(L"abc", FromArray(L"abc%0def", args));  // %0 ends the message
  EXPECT_EQ(L"qz", FromArray(L"%qz", args));           // any other character is itself
  // Line breaks of the definition are kept without a width limit.
  EXPECT_EQ(L"a\r\nb\r\nc", FromArray(L"a\r\nb\nc", args));
  // IGNORE_INSERTS passes inserts through, formats included.
  EXPECT_EQ(L"%1 %2!d! 50%", FromArray(L"%1 %2!d! 50%%", nullptr, FORMAT_MESSAGE_IGNORE_INSERTS));
}

TEST(CrtFormatMessage, BadInsertsFail) {
  const DWORD_PTR args[] = {1, 2};
  EXPECT_EQ(L"<error 87>", FromArray(L"%1!d", args));   // no closing '!'
  EXPECT_EQ(L"<error 87>", FromArray(L"%1!q!", args));  // not a conversion
  EXPECT_EQ(L"<error 87>", FromArray(L"%1!n!", args));
  wchar_t buffer[16];
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"%1", 0, 0, buffer, 16, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(CrtFormatMessage, WidthAndPrecisionFromArguments) {
  // The documented example: with an array, '*' takes the following slots.
  const DWORD_PTR args[] = {4, 2, reinterpret_cast<DWORD_PTR>(L"Bill"), reinterpret_cast<DWORD_PTR>(L"Bob"), 6,
                            reinterpret_cast<DWORD_PTR>(L"Bill")};
  EXPECT_EQ(L"  Bi Bob   Bill", FromArray(L"%1!*.*s! %4 %5!*s!", args));
  // With a va_list the numbering differs.
  EXPECT_EQ(L"  Bi Bob   Bill", FromVaList(0, L"%1!*.*s! %3 %4!*s!", 4, 2, L"Bill", L"Bob", 6, L"Bill"));
}

TEST(CrtFormatMessage, VaListInserts) {
  EXPECT_EQ(L"-5000000000 / 7 / Zeichen / schmal",
            FromVaList(0, L"%1!I64d! / %2!u! / %3 / %4!S!", -5000000000ll, 7u, L"Zeichen", "schmal"));
  EXPECT_EQ(L"b a b", FromVaList(0, L"%2 %1 %2", L"a", L"b"));
  EXPECT_EQ(L"Datei C:\\a.txt: 3 Fehler", Allocated(L"Datei %1: %2!d! Fehler", L"C:\\a.txt", 3));
}

TEST(CrtFormatMessage, LineWidths) {
  const DWORD_PTR args[] = {0};
  // The mask ignores regular line breaks (each becomes a blank) and keeps %n.
  EXPECT_EQ(L"Das System kann die angegebene Datei nicht finden. ",
            SystemText(ERROR_FILE_NOT_FOUND, 0, FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK));
  EXPECT_EQ(L"a b\r\nc", FromArray(L"a\r\nb%nc", args, FORMAT_MESSAGE_MAX_WIDTH_MASK));
  // A width wraps at blanks; a longer word keeps its line.
  EXPECT_EQ(L"aaa bbb\r\nccc ddd", FromArray(L"aaa bbb ccc ddd", args, 7));
  EXPECT_EQ(L"aaa\r\nbbb\r\nccc", FromArray(L"aaa bbb ccc", args, 5));
  EXPECT_EQ(L"abcdefghij\r\nxy", FromArray(L"abcdefghij xy", args, 4));
  EXPECT_EQ(L"ab\r\ncd ef", FromArray(L"ab%ncd ef", args, 6));
}

TEST(CrtFormatMessage, BufferSizes) {
  wchar_t buffer[8];
  EXPECT_EQ(7u, FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"1234567", 0, 0, buffer, 8, nullptr));
  EXPECT_STREQ(L"1234567", buffer);
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"12345678", 0, 0, buffer, 8, nullptr));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"1", 0, 0, nullptr, 8, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(CrtFormatMessage, AllocateBuffer) {
  LPWSTR text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                               FORMAT_MESSAGE_ALLOCATE_BUFFER,
                           nullptr, ERROR_ACCESS_DENIED, kUserDefault, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_EQ(20u, n);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ(L"Zugriff verweigert\r\n", text);
  LocalFree(text);
  // A minimum size larger than the text is honoured (the text still fits).
  text = nullptr;
  n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, L"kurz", 0, 0,
                     reinterpret_cast<LPWSTR>(&text), 1000, nullptr);
  ASSERT_EQ(4u, n);
  EXPECT_STREQ(L"kurz", text);
  LocalFree(text);
  // Above 128 KiB Windows refuses.
  std::wstring big(70000, L'x');
  text = nullptr;
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, big.c_str(), 0, 0,
                               reinterpret_cast<LPWSTR>(&text), 0, nullptr));
  EXPECT_EQ(ERROR_MORE_DATA, GetLastError());
  EXPECT_EQ(nullptr, text);
}

TEST(CrtFormatMessage, NarrowForm) {
  char buffer[128];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_INVALID_FUNCTION, 0, buffer, 128, nullptr);
  ASSERT_EQ(23u, n);
  EXPECT_STREQ("Unzul\xE4ssige Funktion.\r\n", buffer);  // code page 1252
  const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("eng"), reinterpret_cast<DWORD_PTR>(L"breit"), 5};
  n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%1 %2!S! %3!03d!", 0, 0, buffer,
                     128, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
  ASSERT_EQ(13u, n);
  EXPECT_STREQ("eng breit 005", buffer);
}
