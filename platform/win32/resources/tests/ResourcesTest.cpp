/*
 * Checks how resources are registered, found, enumerated, replaced and removed, and how string
 * tables and version records show up as resources. The registry is shared by the whole process, so
 * the tests on invented modules each use handle values of their own and do not meet each other's
 * entries. The last tests go through a real library loaded as a data file and through the program
 * itself, whose tables are picked up without an explicit registration call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/VersionInfo.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

using namespace sonvera::win32;

// The program's own version record; ProgramsVersionResourceIsItsFileVersionBlock expects these
// four numbers, 2.7 in the high part and 1.8 in the low one.
SONVERA_DECLARE_VERSION_INFO(2, 7, 1, 8, "Resources tests", "Tests of the resources layer");

namespace {

// Makes a module handle from a plain number, so a test gets a module of its own without loading a
// library.
HMODULE FakeModule(uintptr_t v) { return reinterpret_cast<HMODULE>(v); }

// Reads a resource the way a program does: load, lock, then copy exactly SizeofResource bytes. The
// size has to be passed on because resource bytes carry no terminator and may contain zeros.
std::string Bytes(HMODULE module, HRSRC found) {
  HGLOBAL loaded = LoadResource(module, found);
  EXPECT_NE(loaded, nullptr);
  auto* p = static_cast<const char*>(LockResource(loaded));
  return std::string(p, SizeofResource(module, found));
}

}  // namespace

TEST(ResourcesFind, RoundTripsPerModuleByOrdinalAndName) {
  HMODULE a = FakeModule(0x5000), b = FakeModule(0x6000);
  // The same type and id in two modules must stay two separate entries.
  RegisterResource(a, RT_RCDATA, 7, 0, "alpha", 5);
  RegisterResource(b, RT_RCDATA, 7, 0, "beta", 4);
  RegisterResource(a, L"SKIN", L"Default", 0, "xyz", 3);

  HRSRC fa = FindResourceW(a, MAKEINTRESOURCEW(7), RT_RCDATA);
  ASSERT_NE(fa, nullptr);
  EXPECT_EQ(Bytes(a, fa), "alpha");
  HRSRC fb = FindResourceW(b, MAKEINTRESOURCEW(7), RT_RCDATA);
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(Bytes(b, fb), "beta");
  // String names and types ignore case; "#7" is the ordinal 7.
  HRSRC named = FindResourceW(a, L"dEfAuLt", L"skin");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(Bytes(a, named), "xyz");
  EXPECT_EQ(FindResourceW(a, L"#7", RT_RCDATA), fa);
  // FALSE is the success answer of FreeResource; there is nothing to release.
  EXPECT_EQ(FreeResource(LoadResource(a, fa)), FALSE);
}

// A reader given only an address inside a loaded resource learns where its
// bytes end; other addresses are not taken for resource bytes.
TEST(ResourcesFind, BytesFromAnAddressInsideALoadedResource) {
  HMODULE m = FakeModule(0x7D00);
  RegisterResource(m, RT_MENU, 20, 0, "abcdefgh", 8);
  RegisterResource(m, RT_MENU, 21, 0, "", 0);
  HRSRC found = FindResourceW(m, MAKEINTRESOURCEW(20), RT_MENU);
  ASSERT_NE(found, nullptr);
  const auto* p = static_cast<const BYTE*>(LockResource(LoadResource(m, found)));
  // Starts at a value no check expects, so a call that leaves it untouched is noticed.
  size_t bytes = 99;
  ASSERT_TRUE(ResourceBytesFrom(p, bytes));
  EXPECT_EQ(bytes, 8u);
  // Five bytes into eight leaves three.
  ASSERT_TRUE(ResourceBytesFrom(p + 5, bytes));
  EXPECT_EQ(bytes, 3u);
  EXPECT_FALSE(ResourceBytesFrom(p + 8, bytes));  // one past the end
  // A replacement keeps the old bytes where they were, with their size.
  RegisterResource(m, RT_MENU, 20, 0, "xy", 2);
  ASSERT_TRUE(ResourceBytesFrom(p + 1, bytes));
  EXPECT_EQ(bytes, 7u);
  HRSRC empty = FindResourceW(m, MAKEINTRESOURCEW(21), RT_MENU);
  ASSERT_NE(empty, nullptr);
  // An empty resource still has an address that is recognised, with nothing left to read from it.
  ASSERT_TRUE(ResourceBytesFrom(LockResource(LoadResource(m, empty)), bytes));
  EXPECT_EQ(bytes, 0u);
  const BYTE elsewhere[8] = {};
  EXPECT_FALSE(ResourceBytesFrom(elsewhere, bytes));
}

// The error names the first level at which the search fails: module, then type, then name, then
// language. Only a German menu 1 is registered, so each case misses at a different point; the case
// with a null type is rejected as a bad argument.
TEST(ResourcesFind, ErrorsSayWhatIsMissing) {
  HMODULE m = FakeModule(0x7000);
  RegisterResource(m, RT_MENU, 1, 0x0407, "m", 1);
  struct Case {
    HMODULE module;
    LPCWSTR type;
    LPCWSTR name;
    DWORD error;
  } cases[] = {
      {FakeModule(0x7100), RT_MENU, MAKEINTRESOURCEW(1), ERROR_RESOURCE_DATA_NOT_FOUND},
      {m, RT_DIALOG, MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {m, RT_MENU, MAKEINTRESOURCEW(2), ERROR_RESOURCE_NAME_NOT_FOUND},
      {m, RT_MENU, L"#2", ERROR_RESOURCE_NAME_NOT_FOUND},
      {m, nullptr, MAKEINTRESOURCEW(1), ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared before each case, otherwise the code left by the previous one could satisfy the
    // check.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  // The menu exists, but only in language 0x0407; asking for 0x0409 gets as far as the language
  // level.
  EXPECT_EQ(FindResourceExW(m, RT_MENU, MAKEINTRESOURCEW(1), 0x0409), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
  EXPECT_EQ(LoadResource(m, nullptr), nullptr);
  // A valid address that was never handed out as a resource handle must give size 0 and an error.
  EXPECT_EQ(SizeofResource(m, reinterpret_cast<HRSRC>(&cases)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST(ResourcesFind, LanguagesPickedAsWindowsDoes) {
  HMODULE m = FakeModule(0x8000);
  RegisterResource(m, RT_DIALOG, 100, 0x0409, "en", 2);
  RegisterResource(m, RT_DIALOG, 100, 0x0407, "de", 2);
  // Without a neutral entry the plain lookup answers with the German one, although the English one
  // was registered first.
  EXPECT_EQ(Bytes(m, FindResourceW(m, MAKEINTRESOURCEW(100), RT_DIALOG)), "de");
  EXPECT_EQ(Bytes(m, FindResourceExW(m, RT_DIALOG, MAKEINTRESOURCEW(100), 0x0409)), "en");
  // Once a neutral entry exists, the plain lookup prefers it to both languages.
  RegisterResource(m, RT_DIALOG, 100, 0, "nt", 2);
  EXPECT_EQ(Bytes(m, FindResourceW(m, MAKEINTRESOURCEW(100), RT_DIALOG)), "nt");
  // Swiss German falls back to the neutral resource, not to German.
  EXPECT_EQ(Bytes(m, FindResourceExW(m, RT_DIALOG, MAKEINTRESOURCEW(100), 0x0807)), "nt");
}

TEST(ResourcesFind, ReplacingKeepsOldHandlesReadableAndUnregisterRemoves) {
  HMODULE m = FakeModule(0x9000);
  RegisterResource(m, RT_RCDATA, 1, 0, "old", 3);
  HRSRC first = FindResourceW(m, MAKEINTRESOURCEW(1), RT_RCDATA);
  RegisterResource(m, RT_RCDATA, 1, 0, "newer", 5);
  EXPECT_EQ(Bytes(m, FindResourceW(m, MAKEINTRESOURCEW(1), RT_RCDATA)), "newer");
  // The handle from before the replacement still reads its old bytes, so a caller may keep using a
  // resource while it is replaced.
  EXPECT_EQ(Bytes(m, first), "old");
  UnregisterResources(m);
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
  // With all its resources gone the module itself is unknown, hence the data error and not a
  // missing type or name.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST(ResourcesFind, NullModuleIsTheProgramAndRegistrarUsesItsOwnModule) {
  // The registrar finds its module from the address it is given. The object is static so that this
  // address lies inside the program's image; a local one would be on the stack, which belongs to
  // no module.
  static const ResourceRegistrar registrar(&registrar, {{RT_RCDATA, 4242, 0, {'o', 'k'}}});
  EXPECT_EQ(ModuleOfAddress(&registrar), GetModuleHandleW(nullptr));
  HRSRC viaNull = FindResourceW(nullptr, MAKEINTRESOURCEW(4242), RT_RCDATA);
  ASSERT_NE(viaNull, nullptr);
  EXPECT_EQ(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(4242), RT_RCDATA), viaNull);
  EXPECT_EQ(Bytes(nullptr, viaNull), "ok");
}

namespace {

// What an enumeration has seen so far, passed to the callbacks through their LONG_PTR parameter.
// The default stopAfter lies above the number of names these tests register, so a walk runs to its
// end unless a test lowers it.
struct Walk {
  std::vector<std::wstring> seen;
  size_t stopAfter = 100;
};

// Writes a key as text so that both kinds compare as strings: ordinal 30 becomes "#30", a name
// stays as it is.
std::wstring KeyText(LPCWSTR key) {
  return IS_INTRESOURCE(key) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(key)) : std::wstring(key);
}

// Returning FALSE ends the enumeration. With stopAfter 2 the first name gives 1 < 2 and goes on,
// the second gives 2 < 2 and stops.
BOOL OnName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto* walk = reinterpret_cast<Walk*>(param);
  walk->seen.push_back(KeyText(name));
  return walk->seen.size() < walk->stopAfter;
}

BOOL OnType(HMODULE, LPWSTR type, LONG_PTR param) {
  reinterpret_cast<Walk*>(param)->seen.push_back(KeyText(type));
  return TRUE;
}

}  // namespace

TEST(ResourcesEnum, NamesStringsFirstThenOrdinalsAndStopFails) {
  HMODULE m = FakeModule(0xA000);
  // Registered in mixed order on purpose: the walk has to give names first, upper-cased and
  // sorted, then ordinals by value, 2 before 30.
  RegisterResource(m, RT_BITMAP, 30, 0, "a", 1);
  RegisterResource(m, RT_BITMAP, L"zeta", 0, "a", 1);
  RegisterResource(m, RT_BITMAP, 2, 0, "a", 1);
  RegisterResource(m, RT_BITMAP, L"Alpha", 0, "a", 1);
  RegisterResource(m, RT_MENU, 1, 0, "a", 1);
  Walk walk;
  ASSERT_TRUE(EnumResourceNamesW(m, RT_BITMAP, OnName, reinterpret_cast<LONG_PTR>(&walk)));
  EXPECT_EQ(walk.seen, (std::vector<std::wstring>{L"ALPHA", L"ZETA", L"#2", L"#30"}));
  Walk types;
  ASSERT_TRUE(EnumResourceTypesW(m, OnType, reinterpret_cast<LONG_PTR>(&types)));
  // Type 2 is RT_BITMAP and 4 is RT_MENU; four bitmaps still make one type.
  EXPECT_EQ(types.seen, (std::vector<std::wstring>{L"#2", L"#4"}));
  Walk stopping;
  stopping.stopAfter = 2;
  EXPECT_FALSE(EnumResourceNamesW(m, RT_BITMAP, OnName, reinterpret_cast<LONG_PTR>(&stopping)));
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_ENUM_USER_STOP);
  EXPECT_EQ(stopping.seen.size(), 2u);
  // A type without entries is a failure with its own error, so a caller can tell it from a walk
  // its callback stopped.
  EXPECT_FALSE(EnumResourceNamesW(m, RT_DIALOG, OnName, reinterpret_cast<LONG_PTR>(&walk)));
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST(ResourcesStrings, StringTableAndRtStringBlocksAreOneTable) {
  HMODULE m = FakeModule(0xB000);
  // Ids 17 and 18 live in block 2 (ids 16..31).
  RegisterStringTable(m, {{17, L"Titel"}, {18, L"K\u00fcnstler"}});
  // A string's block is id / 16 + 1, so 17 / 16 + 1 gives block 2.
  HRSRC block = FindResourceW(m, MAKEINTRESOURCEW(2), RT_STRING);
  ASSERT_NE(block, nullptr);
  std::string bytes = Bytes(m, block);
  // 16 counted strings: empty id 16, "Titel", "Künstler", 13 more empty ones.
  std::string expected("\0\0", 2);
  // Each string is a 16-bit count followed by its UTF-16 characters without a terminator: 2 + 5 *
  // 2 = 12 bytes here and 2 + 8 * 2 = 18 for the next. The lengths are passed along because the
  // literals contain zeros.
  expected += std::string("\x05\0T\0i\0t\0e\0l\0", 12);
  expected += std::string("\x08\0K\0\xfc\0n\0s\0t\0l\0e\0r\0", 18);
  expected += std::string(26, '\0');
  EXPECT_EQ(bytes, expected);

  // A block registered as bytes is what LoadStringW reads.
  std::string raw(32, '\0');
  // Sixteen zero counts make an empty block of 32 bytes. The count of index 3 is at byte 6, and
  // its characters go in right behind it at byte 8.
  raw[2 * 3] = 2;  // id 3 (block 1, index 3) has two characters
  raw.insert(8, std::string("O\0K\0", 4));
  RegisterResource(m, RT_STRING, 1, 0, raw.data(), raw.size());
  wchar_t buffer[8];
  EXPECT_EQ(LoadStringW(m, 3, buffer, 8), 2);
  EXPECT_STREQ(buffer, L"OK");
  // Id 2 lies in the same block with a count of zero, which reads as no string.
  EXPECT_EQ(LoadStringW(m, 2, buffer, 8), 0);
}

TEST(ResourcesModules, LibraryTableIsReadOnFirstLookup) {
  // Loaded as a data file: no code of it runs, its table is read all the same.
  HMODULE lib = LoadLibraryExW(L"resources_test_module.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(lib, nullptr) << GetLastError();
  HRSRC found = FindResourceW(lib, MAKEINTRESOURCEW(7), RT_RCDATA);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Bytes(lib, found), "lib");
  // Found although the library spells the name LIBMENU, since names ignore case.
  EXPECT_NE(FindResourceW(lib, L"LibMenu", RT_MENU), nullptr);
  wchar_t buffer[16];
  EXPECT_EQ(LoadStringW(lib, 5, buffer, 16), 5);
  EXPECT_STREQ(buffer, L"Hallo");
  Walk types;
  ASSERT_TRUE(EnumResourceTypesW(lib, OnType, reinterpret_cast<LONG_PTR>(&types)));
  // Menu, string table, raw data and version. The first three come from the library's exported
  // table, the version from its version declaration.
  EXPECT_EQ(types.seen, (std::vector<std::wstring>{L"#4", L"#6", L"#10", L"#16"}));
  // Its version record is its VS_VERSION_INFO resource.
  HRSRC version = FindResourceW(lib, MAKEINTRESOURCEW(1), RT_VERSION);
  ASSERT_NE(version, nullptr);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(LockResource(LoadResource(lib, version)), L"\\", reinterpret_cast<LPVOID*>(&fixed),
                             &fixedSize));
  EXPECT_EQ(fixed->dwFileVersionMS, (3u << 16) | 1u);
  EXPECT_EQ(fixed->dwFileVersionLS, (4u << 16) | 15u);
  // They are the library's, not the program's.
  SetLastError(0);
  EXPECT_EQ(FindResourceW(GetModuleHandleW(nullptr), L"LibMenu", RT_MENU), nullptr);
  EXPECT_TRUE(FreeLibrary(lib));
}

TEST(ResourcesModules, ProgramsVersionResourceIsItsFileVersionBlock) {
  // The program's own record, read from its file as the loader opened it.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_VERSION);
  ASSERT_NE(found, nullptr) << GetLastError();
  const void* block = LockResource(LoadResource(nullptr, found));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block, L"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 7u);
  EXPECT_EQ(fixed->dwFileVersionLS, (1u << 16) | 8u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  // The same bytes as the block read through the program's Windows path.
  WCHAR path[0x8000];
  // 0x8000 characters hold the longest path Windows allows.
  ASSERT_GT(GetModuleFileNameW(nullptr, path, 0x8000), 0u);
  std::vector<BYTE> byPath(GetFileVersionInfoSizeW(path, nullptr));
  ASSERT_FALSE(byPath.empty()) << GetLastError();
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, static_cast<DWORD>(byPath.size()), byPath.data()));
  // The sizes must agree before the comparison, which would otherwise read past the shorter block.
  ASSERT_EQ(SizeofResource(nullptr, found), byPath.size());
  EXPECT_EQ(std::memcmp(block, byPath.data(), byPath.size()), 0);
}
