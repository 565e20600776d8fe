/*
 * Checks LoadStringW against tables registered for invented modules: copying, truncating, handing
 * out the text itself, missing ids, and default texts that give way to existing ones. The table is
 * shared by the process, so tests stay apart by module handle and id.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "platform/win32/base/Errors.h"
#include "platform/win32/resources/StringTable.h"

using namespace sonvera::win32;

namespace {
HMODULE FakeModule(uintptr_t v) { return reinterpret_cast<HMODULE>(v); }
}  // namespace

TEST(ResourcesStringTable, LoadCopiesAndTruncatesAsWindows) {
  RegisterStringTable(FakeModule(0x100), {{1, L"Wiedergabe"}, {2, L""}});
  wchar_t buffer[32];
  EXPECT_EQ(LoadStringW(FakeModule(0x100), 1, buffer, 32), 10);
  EXPECT_STREQ(buffer, L"Wiedergabe");
  // Truncated to bufferMax - 1 characters plus the terminator.
  EXPECT_EQ(LoadStringW(FakeModule(0x100), 1, buffer, 5), 4);
  EXPECT_STREQ(buffer, L"Wied");
  // bufferMax 0 hands out the text itself.
  const wchar_t* direct = nullptr;
  // With size 0 the buffer argument is really the address of a pointer, hence the cast.
  EXPECT_EQ(LoadStringW(FakeModule(0x100), 1, reinterpret_cast<LPWSTR>(&direct), 0), 10);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::wcsncmp(direct, L"Wiedergabe", 10), 0);
}

TEST(ResourcesStringTable, MissingAndEmptyStringsAndOtherModules) {
  RegisterStringTable(FakeModule(0x200), {{7, L"sieben"}, {8, L""}});
  wchar_t buffer[16] = L"x";
  // Id 8 is registered with an empty text and 9 is not registered at all; both give 0, the same
  // error and an emptied buffer.
  for (UINT id : {8u, 9u}) {
    SetLastError(0);
    EXPECT_EQ(LoadStringW(FakeModule(0x200), id, buffer, 16), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  }
  // Another test registers ids 5 and 6 for module 0x300 but not 7, so this misses in either order
  // of the tests.
  EXPECT_EQ(LoadStringW(FakeModule(0x300), 7, buffer, 16), 0);
  UnregisterStringTable(FakeModule(0x200));
  EXPECT_EQ(LoadStringW(FakeModule(0x200), 7, buffer, 16), 0);
}

TEST(ResourcesStringTable, DefaultTextsNeverReplaceATextAlreadyThere) {
  RegisterStringTable(FakeModule(0x300), {{5, L"aus der Sprachbibliothek"}});
  // Id 5 already has a text and must keep it; only 6 is new.
  const StringResource defaults[] = {{5, L"Vorgabe"}, {6, L"neu"}};
  RegisterMissingStrings(FakeModule(0x300), defaults, 2);
  wchar_t buffer[64];
  ASSERT_GT(LoadStringW(FakeModule(0x300), 5, buffer, 64), 0);
  EXPECT_STREQ(buffer, L"aus der Sprachbibliothek");
  ASSERT_GT(LoadStringW(FakeModule(0x300), 6, buffer, 64), 0);
  EXPECT_STREQ(buffer, L"neu");
}
