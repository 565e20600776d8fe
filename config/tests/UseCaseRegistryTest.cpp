/*
 * Tests the block that carries a list of names, the program ids with a registry view in front, and
 * the registration of programs per use case in the machine hive. Registering writes a value under
 * the use case's Apps key and the class id under the program's own key; the listing joins these
 * with the titles that the tests write themselves. The ids it returns, such as "256_OvAudio", have
 * the form that SplitAppId takes apart and InvokeUseCase expects. The registry tests share one
 * hive, so their fixture clears it before each of them.
 */
#include "config/UseCaseRegistry.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "platform/com/ComApi.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/system/Uuid.h"

using namespace OvUseCases;
using OvOSAL::OvString;
using OvOSAL::OvStringList;

namespace {

// The bytes are chosen to be easy to tell apart in the text form that the registration test
// compares. InvokingAProgramFailsWithoutItsLocalServer needs this class to have no COM
// registration.
SONVERA_GUID(kTestClsid, 0x12345678, 0x9ABC, 0xDEF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88);

// Creates the key when it is missing. The view goes into the access mask: 0 takes the default
// view, KEY_WOW64_32KEY the 32-bit one. A failed ASSERT leaves only this helper; the calling test
// goes on, already marked as failed.
void SetString(REGSAM view, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // A REG_SZ size counts bytes and includes the terminator: "Audio Editor" has 12 characters and
  // is stored as 13 units.
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The title belongs to the program's own key, beside ServerCLSID, and not to the Apps key.
// RegisterUseCaseApp writes none, so a test sets it when the program is to be listed.
void SetTitle(REGSAM view, const wchar_t* app, const std::wstring& title) {
  SetString(view, std::wstring(L"SOFTWARE\\ORVEL\\") + app, L"ProgramTitle", title);
}

// Gives 0xFFFFFFFF when the key cannot be opened, so a missing key differs from an existing one
// without values, which gives 0.
DWORD ValueCount(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xFFFFFFFF;
  DWORD values = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return values;
}

class UseCaseRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a machine hive without the maker's keys.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVEL");
    // The 32-bit view of SOFTWARE keeps its keys under Wow6432Node, and one test writes there. The
    // results of both deletions are ignored because the keys need not exist yet.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\ORVEL");
  }
};

// "a" and "bc" with a terminator each make 2 + 3 = 5 units of two bytes, so 10 bytes. No further
// empty text closes the list: the size alone tells where it ends.
TEST(UseCaseNameBlock, PacksTwoTextsIntoTenBytes) {
  OvStringList names;
  names.push_back(L"a");
  names.push_back(L"bc");
  UseCaseNameList block{};
  EXPECT_EQ(PackNameList(names, block), 0);
  EXPECT_EQ(block.kind, 16u);
  EXPECT_EQ(block.reserved, 0u);
  ASSERT_EQ(block.size, 10u);
  ASSERT_NE(block.names, nullptr);
  const WORD expected[5] = {'a', 0, 'b', 'c', 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(block.names[i], expected[i]) << i;

  OvStringList back;
  EXPECT_EQ(UnpackNameList(block, back), 0);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_STREQ(back.front(), L"a");
  EXPECT_STREQ(back.back(), L"bc");

  FreeNameList(block);
  EXPECT_EQ(block.kind, 0u);
  EXPECT_EQ(block.size, 0u);
  EXPECT_EQ(block.names, nullptr);
}

// The path has 15 UTF-16 units: nine up to the second backslash, two for the clef and four for
// ".mp3". With the terminator that is 32 bytes. Where wchar_t has four bytes the clef is a single
// unit, and counting those would come out one short.
TEST(UseCaseNameBlock, CountsUtf16UnitsForCharactersOutsideTheBmp) {
  OvStringList names;
  names.push_back(L"Z:\\M\u00fcsik\\\U0001D11E.mp3");  // the clef is a surrogate pair in UTF-16
  UseCaseNameList block{};
  PackNameList(names, block);
  EXPECT_EQ(block.size, (15u + 1u) * 2u);
  OvStringList back;
  ASSERT_EQ(UnpackNameList(block, back), 0);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_STREQ(back.front(), L"Z:\\M\u00fcsik\\\U0001D11E.mp3");
  FreeNameList(block);
}

// The fields are kind, reserved, size and names. Each block breaks one rule: reserved is not zero,
// the size is zero, or the pointer is null. A refusal must add nothing to the list.
TEST(UseCaseNameBlock, UnpackRefusesForeignEmptyOrMissingNames) {
  WORD text[3] = {'x', 0, 0};
  OvStringList out;
  UseCaseNameList foreign{16, 1, 4, text};
  UseCaseNameList empty{16, 0, 0, text};
  UseCaseNameList missing{16, 0, 4, nullptr};
  EXPECT_EQ(UnpackNameList(foreign, out), E_INVALIDARG);
  EXPECT_EQ(UnpackNameList(empty, out), E_INVALIDARG);
  EXPECT_EQ(UnpackNameList(missing, out), E_INVALIDARG);
  EXPECT_TRUE(out.empty());
}

// Six bytes cover the three units 'a', 0 and 'b'. The rest after the last terminator still counts
// as a text, and 'c' must not be read.
TEST(UseCaseNameBlock, UnpackStopsAtTheEndOfAnUnterminatedBlock) {
  WORD text[4] = {'a', 0, 'b', 'c'};  // the size ends before any terminator of "bc..."
  UseCaseNameList block{16, 0, 6, text};
  OvStringList out;
  ASSERT_EQ(UnpackNameList(block, out), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_STREQ(out.back(), L"b");
}

// The 7 in reserved marks memory that PackNameList did not allocate, since it leaves 0 there.
// FreeNameList then only clears the fields.
TEST(UseCaseNameBlock, FreeLeavesNamesItDidNotPack) {
  WORD text[2] = {'a', 0};  // not heap memory: freeing it would abort
  UseCaseNameList block{16, 7, 4, text};
  FreeNameList(block);
  EXPECT_EQ(block.reserved, 0u);
  EXPECT_EQ(block.names, nullptr);
  EXPECT_EQ(text[0], 'a');
}

// Numbers on either side of the table, -1 and 18, give a null pointer, so a caller has to check
// before using the name.
TEST(UseCaseTable, NamesAndNumbers) {
  EXPECT_STREQ(UseCaseName(SongAsBackground), L"SongAsBackground");
  EXPECT_STREQ(UseCaseName(4), L"SongBurnAudioCD");
  EXPECT_STREQ(UseCaseName(15), L"PhotoMakeDiashow");
  EXPECT_STREQ(UseCaseName(BurnBackup), L"BurnBackup");
  EXPECT_EQ(UseCaseName(18), nullptr);
  EXPECT_EQ(UseCaseName(-1), nullptr);
  EXPECT_STREQ(BuildUseCaseAppsKey(L"PhotoEdit"), L"SOFTWARE\\ORVEL\\_OVUseCases\\PhotoEdit\\Apps");
}

// The cut is at the first underscore only, so "256_Ov_Video" keeps the one in its name. The
// numbers are the access flags of the registry views: 256 is KEY_WOW64_64KEY, 512 is
// KEY_WOW64_32KEY. A prefix that is no number is dropped and gives view 0.
TEST(UseCaseTable, SplitsApplicationIds) {
  struct Case {
    const wchar_t* id;
    REGSAM view;
    const wchar_t* key;
  } cases[] = {{L"512_OvFoto", 512, L"OvFoto"},   {L"256_Ov_Video", 256, L"Ov_Video"},
               {L"OvFoto", 0, L"OvFoto"},         {L"x_OvFoto", 0, L"OvFoto"},
               {L"256_", 256, L""},               {L"", 0, L""}};
  for (const Case& c : cases) {
    // The 99 is no expected result, so a view left unwritten shows up in the rows that expect 0.
    REGSAM view = 99;
    OvString key;
    SplitAppId(c.id, view, key);
    EXPECT_EQ(view, c.view) << c.id;
    EXPECT_STREQ(key, c.key) << c.id;
  }
}

TEST_F(UseCaseRegistry, UnknownUseCaseFailsEveryOperation) {
  AppList apps;
  EXPECT_EQ(GetAppsForUseCase(18, L"OvSelf", apps), E_FAIL);
  EXPECT_EQ(RegisterUseCaseApp(18, L"OvSelf", kTestClsid), E_FAIL);
  EXPECT_EQ(UnregisterUseCaseApp(99, L"OvSelf", kTestClsid), E_FAIL);
  EXPECT_TRUE(apps.empty());
}

// The value in the Apps key is named after the program, so registering again overwrites it and the
// count stays at 1.
TEST_F(UseCaseRegistry, RegisterWritesAppsValueAndServerClsidOnce) {
  ASSERT_EQ(RegisterUseCaseApp(PhotoEdit, L"OvFoto", kTestClsid), S_OK);
  ASSERT_EQ(RegisterUseCaseApp(PhotoEdit, L"OvFoto", kTestClsid), S_OK);
  EXPECT_EQ(ValueCount(L"SOFTWARE\\ORVEL\\_OVUseCases\\PhotoEdit\\Apps"), 1u);

  WCHAR text[64] = {};
  // RegGetValueW reads the capacity in bytes from here and writes back the size it used.
  DWORD bytes = sizeof(text);
  DWORD type = 0;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVEL\\OvFoto", L"ServerCLSID", RRF_RT_REG_SZ, &type,
                         text, &bytes),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, L"{12345678-9ABC-DEF0-1122-334455667788}");
  CLSID read{};
  ASSERT_TRUE(ReadServerCLSID(L"OvFoto", 0, read));
  EXPECT_TRUE(read == kTestClsid);
  EXPECT_FALSE(ReadServerCLSID(L"OvNobody", 0, read));
}

TEST_F(UseCaseRegistry, ListsOtherProgramsWithTitlesAndSkipsTheCaller) {
  ASSERT_EQ(RegisterUseCaseApp(SongEdit, L"OvSelf", kTestClsid), S_OK);
  ASSERT_EQ(RegisterUseCaseApp(SongEdit, L"OvAudio", kTestClsid), S_OK);
  ASSERT_EQ(RegisterUseCaseApp(SongEdit, L"OvUntitled", kTestClsid), S_OK);
  SetTitle(0, L"OvSelf", L"Myself");
  SetTitle(0, L"OvAudio", L"Audio Editor");

  AppList apps;
  ASSERT_EQ(GetAppsForUseCase(SongEdit, L"OvSelf", apps), S_OK);
  ASSERT_EQ(apps.size(), 1u);  // the caller and the program without a title are left out
  EXPECT_STREQ(apps[0].first, L"256_OvAudio");
  EXPECT_STREQ(apps[0].second, L"Audio Editor");

  // The caller's own name is compared exactly.
  AppList other;
  // "ovself" does not match the entry OvSelf, so that program is listed too and joins OvAudio.
  ASSERT_EQ(GetAppsForUseCase(SongEdit, L"ovself", other), S_OK);
  EXPECT_EQ(other.size(), 2u);
}

// An Apps key that holds just the caller and a missing Apps key give the same result, so E_FAIL
// also means that there is no other program to offer.
TEST_F(UseCaseRegistry, OnlyTheCallerRegisteredGivesFailAndNothing) {
  ASSERT_EQ(RegisterUseCaseApp(BurnBackup, L"OvSelf", kTestClsid), S_OK);
  SetTitle(0, L"OvSelf", L"Myself");
  AppList apps;
  EXPECT_EQ(GetAppsForUseCase(BurnBackup, L"OvSelf", apps), E_FAIL);
  EXPECT_TRUE(apps.empty());
  EXPECT_EQ(GetAppsForUseCase(TitleEdit, L"OvSelf", apps), E_FAIL);  // no Apps key at all
}

TEST_F(UseCaseRegistry, ProgramInBothViewsIsListedTwiceThirtyTwoBitFirst) {
  ASSERT_EQ(RegisterUseCaseApp(VideoEdit, L"OvVideo", kTestClsid), S_OK);
  SetTitle(0, L"OvVideo", L"Video 64");
  // RegisterUseCaseApp writes to the default view, so the 32-bit entry is made by hand. Its text
  // may be empty: the name of the value identifies the program. Each entry must then take its
  // title from its own view.
  SetString(KEY_WOW64_32KEY, L"SOFTWARE\\ORVEL\\_OVUseCases\\VideoEdit\\Apps", L"OvVideo", L"");
  SetTitle(KEY_WOW64_32KEY, L"OvVideo", L"Video 32");

  AppList apps;
  ASSERT_EQ(GetAppsForUseCase(VideoEdit, L"OvSelf", apps), S_OK);
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_STREQ(apps[0].first, L"512_OvVideo");
  EXPECT_STREQ(apps[0].second, L"Video 32");
  EXPECT_STREQ(apps[1].first, L"256_OvVideo");
  EXPECT_STREQ(apps[1].second, L"Video 64");
}

// 511 characters and the terminator make 512 units and are still read whole. A title of 600 is
// refused and not cut.
TEST_F(UseCaseRegistry, OverlongTitleCountsAsMissing) {
  ASSERT_EQ(RegisterUseCaseApp(PhotoIntoVideo, L"OvLong", kTestClsid), S_OK);
  SetTitle(0, L"OvLong", std::wstring(511, L't'));
  OvString title;
  EXPECT_TRUE(ReadProgramTitle(L"OvLong", 0, title));
  EXPECT_EQ(title.GetLength(), 511);
  SetTitle(0, L"OvLong", std::wstring(600, L't'));
  EXPECT_FALSE(ReadProgramTitle(L"OvLong", 0, title));
}

// GUID_NULL differs from the registered class id, and the removal still works: the id is not
// compared. The count of 0 also shows that the emptied Apps key itself remains. A second removal
// finds no value and fails.
TEST_F(UseCaseRegistry, UnregisterRemovesOnlyTheAppsValue) {
  ASSERT_EQ(RegisterUseCaseApp(PhotoOrderPrints, L"OvPrint", kTestClsid), S_OK);
  ASSERT_EQ(UnregisterUseCaseApp(PhotoOrderPrints, L"OvPrint", GUID_NULL), S_OK);
  EXPECT_EQ(ValueCount(L"SOFTWARE\\ORVEL\\_OVUseCases\\PhotoOrderPrints\\Apps"), 0u);
  CLSID read{};
  EXPECT_TRUE(ReadServerCLSID(L"OvPrint", 0, read));  // the application's own key stays
  EXPECT_EQ(UnregisterUseCaseApp(PhotoOrderPrints, L"OvPrint", GUID_NULL), E_FAIL);
  EXPECT_EQ(UnregisterUseCaseApp(PhotoOrderPhotobook, L"OvPrint", GUID_NULL), E_FAIL);  // no Apps key
}

// COM must be running on this thread, otherwise the first call would fail for that reason. OvFoto
// has a class id in the registry but no server behind it; OvNobody has no key at all, so any
// failure code will do there.
TEST_F(UseCaseRegistry, InvokingAProgramFailsWithoutItsLocalServer) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  ASSERT_EQ(RegisterUseCaseApp(PhotoEdit, L"OvFoto", kTestClsid), S_OK);
  OvStringList names;
  names.push_back(L"Z:\\pictures\\a.jpg");
  UseCaseNameList block{};
  PackNameList(names, block);
  EXPECT_EQ(InvokeUseCase(PhotoEdit, &block, L"256_OvFoto"), REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(FAILED(InvokeUseCase(PhotoEdit, &block, L"512_OvNobody")));
  // The block still belongs to the test after both calls, also when they fail.
  FreeNameList(block);
  CoUninitialize();
}

}  // namespace
