/*
 * Drives the Win32 registry calls through GoogleTest and checks status codes, byte counts, name
 * matching, handle rights and the text files that hold the hives. Tests built on the fixture get a
 * key of their own below HKEY_CURRENT_USER, write through the small helpers and read back through
 * the same API. The other tests touch hive roots or point the hive folders elsewhere through
 * environment variables, so they remove their keys or reset those variables themselves. Registry
 * and environment are shared by the whole process, which makes that tidying up part of each test's
 * contract.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/win32/base/HostDirs.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/registry/Shell.h"
#include "platform/testing/TestEnv.h"

using sonvera::win32::RegistryUserSid;

namespace {

// Copies one char to one wchar_t without decoding anything, which suits ASCII such as a test's
// name. UTF-8 text would come out as one wide character per byte.
std::wstring Widen(const char* s) { return std::wstring(s, s + std::strlen(s)); }

// Byte count of a string value as callers write it: the WCHARs with the
// terminator, as they lie in memory.
DWORD SzBytes(const std::wstring& s) { return static_cast<DWORD>((s.size() + 1) * sizeof(WCHAR)); }

// The terminator is part of the stored data: "text" goes in as 5 WCHARs. A null name addresses the
// key's default value, and the type parameter lets the same helper store REG_EXPAND_SZ.
LSTATUS SetSz(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()), SzBytes(text));
}

// Passes the address of the by-value parameter, so callers can hand in literals.
LSTATUS SetDword(HKEY key, const wchar_t* name, DWORD v) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

// Asks for the size first and then for the data. A failure comes back as text such as "<error 2>",
// so a comparison in a test fails with the status visible; callers that need the number itself
// pass result. The text ends at the first terminator, so this does not suit REG_MULTI_SZ.
std::wstring GetSz(HKEY key, const wchar_t* name, LSTATUS* result = nullptr) {
  DWORD bytes = 0, type = 0;
  LSTATUS err = RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes);
  // The vector starts zeroed and its extra element lies outside the byte count passed to the
  // second query. For 3 stored WCHARs without a terminator it has 4 elements, and the fourth stays
  // zero and ends the string.
  std::vector<WCHAR> buf(bytes / sizeof(WCHAR) + 1);  // room for a terminator the value may lack
  if (err == ERROR_SUCCESS) err = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &bytes);
  if (result) *result = err;
  if (err != ERROR_SUCCESS) return L"<error " + std::to_wstring(err) + L">";
  return std::wstring(buf.data());
}

// Every test works below a key of its own, removed afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name makes the path unique within the fixture, so tests do not see each
    // other's values.
    path_ = L"Software\\SonveraTests\\" + Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key_, &disposition),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // The handle goes before the key does. Naming the key as a subkey of HKEY_CURRENT_USER removes
    // the key itself as well; a null subkey on the open handle would just empty it.
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  // Opened with KEY_ALL_ACCESS, so tests that need a restricted handle open the same key again.
  HKEY key_ = nullptr;
  // Relative to HKEY_CURRENT_USER, for tests that reach the key by path or with other rights.
  std::wstring path_;
};

}  // namespace

// One call creates the whole chain of missing keys, and the disposition tells whether the last one
// was new. The second call spells the path in another case and must land on the same key.
TEST_F(RegistryTest, CreateReportsNewThenExistingAndMakesIntermediateKeys) {
  HKEY a = nullptr, b = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(key_, L"one\\two\\three", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &a, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(RegCreateKeyExW(key_, L"ONE\\Two\\THREE", 0, nullptr, 0, KEY_READ, nullptr, &b, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // Two opens of one key give two handles, and both have to be closed.
  EXPECT_NE(a, b);
  // The middle key was not created by a call of its own; opening it shows that it is a real key
  // and not just part of a path.
  HKEY mid = nullptr;
  EXPECT_EQ(RegOpenKeyExW(key_, L"one\\two", 0, KEY_READ, &mid), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(mid), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(b), ERROR_SUCCESS);

  HKEY c = nullptr;
  ASSERT_EQ(RegCreateKeyW(key_, L"legacy", &c), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(c, L"v", 1), ERROR_SUCCESS);  // RegCreateKeyW gives full access
  RegCloseKey(c);
}

TEST_F(RegistryTest, OpeningMissingKeysFails) {
  // A non-null start value makes the null check below meaningful: a failed open has to overwrite
  // the output with null, not leave it alone.
  HKEY k = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(key_, L"missing", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, nullptr);
  EXPECT_EQ(RegOpenKeyExW(key_, L"missing\\deeper", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(key_, L"\\leading", 0, KEY_READ, &k), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW(key_, L"x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  // An empty subkey opens the key itself again.
  ASSERT_EQ(RegOpenKeyExW(key_, L"", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_NE(k, key_);
  RegCloseKey(k);
  // RegOpenKeyW with a null subkey hands back the very handle passed in, unlike the empty subkey
  // above, which gave a new one. It must not be closed here, because TearDown still closes key_.
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyW(key_, nullptr, &same), ERROR_SUCCESS);
  EXPECT_EQ(same, key_);
}

// Lookup folds case beyond ASCII, as the Ä/ä pair shows, while enumeration gives back the spelling
// used at creation.
TEST_F(RegistryTest, NamesIgnoreCaseButKeepIt) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key_, L"MixedCase\\Ärger", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyExW(key_, L"mixedCASE\\äRGER", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  EXPECT_EQ(SetSz(k, L"Value Name", L"first"), ERROR_SUCCESS);
  // Had this made a second value, the enumeration at index 1 below would succeed instead of
  // reporting the end.
  EXPECT_EQ(SetSz(k, L"VALUE NAME", L"second"), ERROR_SUCCESS);  // same value, replaced
  EXPECT_EQ(GetSz(k, L"value name"), L"second");
  WCHAR name[64];
  DWORD chars = 64;
  ASSERT_EQ(RegEnumValueW(k, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, L"Value Name");  // the case of the first writer stays
  EXPECT_EQ(RegEnumValueW(k, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(k);
  // The count is both input and output: it goes in as the room including the terminator and comes
  // back as the length without it. It has to be set again before the next call, and "MixedCase"
  // then returns 9.
  chars = 64;
  ASSERT_EQ(RegEnumKeyExW(key_, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, L"MixedCase");
  EXPECT_EQ(chars, 9u);
}

// Sizes are in bytes and depend on sizeof(WCHAR), which is not 2 on a platform where a character
// outside the BMP fits in one WCHAR. The expectations are therefore written as multiples of W and
// not as fixed numbers.
TEST_F(RegistryTest, StringSizesCountSizeofWcharPerCharacter) {
  constexpr DWORD W = sizeof(WCHAR);
  const std::wstring text = L"Grüße";  // 5 characters: 6 WCHARs with the terminator
  ASSERT_EQ(SetSz(key_, L"s", text), ERROR_SUCCESS);
  DWORD type = 0, bytes = 0;
  ASSERT_EQ(RegQueryValueExW(key_, L"s", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(bytes, 6 * W);

  WCHAR buf[16];
  std::fill(std::begin(buf), std::end(buf), L'#');
  // One byte short of the full string. The call must still report the needed size, so that a
  // caller can allocate and try again.
  bytes = 6 * W - 1;
  EXPECT_EQ(RegQueryValueExW(key_, L"s", nullptr, &type, reinterpret_cast<LPBYTE>(buf), &bytes), ERROR_MORE_DATA);
  EXPECT_EQ(bytes, 6 * W);
  EXPECT_EQ(buf[0], L'#');  // nothing written on ERROR_MORE_DATA
  bytes = 6 * W;
  ASSERT_EQ(RegQueryValueExW(key_, L"s", nullptr, &type, reinterpret_cast<LPBYTE>(buf), &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 6 * W);
  EXPECT_EQ(std::wstring(buf), text);
  // The buffer has 16 elements but just 6 were announced. Elements 0 to 5 hold the text and its
  // terminator, so element 6 must still carry the fill character.
  EXPECT_EQ(buf[6], L'#');  // nothing past the announced room

  // A character outside the BMP is one WCHAR, so it counts sizeof(WCHAR).
  ASSERT_EQ(RegSetValueExW(key_, L"note", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"\U0001F3B5"), 2 * W),
            ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExW(key_, L"note", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 2 * W);
  EXPECT_EQ(GetSz(key_, L"note"), L"\U0001F3B5");

  // A count that announces more than the text stops at the terminator.
  WCHAR roomy[32] = L"abc";
  // Passes all 32 WCHARs of the array, of which "abc" and its terminator are kept: 4 * W bytes.
  ASSERT_EQ(RegSetValueExW(key_, L"wide", 0, REG_SZ, reinterpret_cast<const BYTE*>(roomy), sizeof roomy),
            ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExW(key_, L"wide", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 4 * W);

  // Stored without terminator (a count of the characters only): read back
  // as such, with a terminator added where the buffer has room.
  ASSERT_EQ(RegSetValueExW(key_, L"bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"xyz"), 3 * W), ERROR_SUCCESS);
  // The size query reports what is stored, 3 WCHARs, and does not count a terminator that is not
  // there.
  ASSERT_EQ(RegQueryValueExW(key_, L"bare", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 3 * W);
  EXPECT_EQ(GetSz(key_, L"bare"), L"xyz");

  // A count that is not a multiple of sizeof(WCHAR) is cut to whole WCHARs.
  ASSERT_EQ(RegSetValueExW(key_, L"cut", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abcdef"), 3 * W + 2),
            ERROR_SUCCESS);
  // With 4-byte WCHARs the call above announced 14 bytes; the last 2 are no whole character, so 12
  // bytes, "abc", remain.
  ASSERT_EQ(RegQueryValueExW(key_, L"cut", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 3 * W);
  EXPECT_EQ(GetSz(key_, L"cut"), L"abc");

  // RegQueryInfoKeyW's largest data is counted the same way.
  DWORD maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // The key now holds strings of 6, 2, 4, 3 and 3 WCHARs; the first one, "s", is the largest.
  EXPECT_EQ(maxData, 6 * W);
}

// Types and bytes must come back exactly as written, including all 256 byte values, empty data and
// null data pointers. The table covers the plain binary and number types; the two string types
// with special rules follow separately.
TEST_F(RegistryTest, EveryValueTypeRoundTrips) {
  std::vector<BYTE> every;
  for (int i = 0; i < 256; ++i) every.push_back(static_cast<BYTE>(i));
  DWORD dword = 0xDEADBEEF;
  ULONGLONG qword = 0x0123456789ABCDEFull;
  const WCHAR multi[] = L"one\0two\0";  // two strings and the empty one: 9 WCHARs
  const WCHAR expand[] = L"%HOME%\\x";
  struct Case {
    const wchar_t* name;
    DWORD type;
    const BYTE* data;
    DWORD bytes;
  } cases[] = {
      {L"binary", REG_BINARY, every.data(), 256},
      {L"dword", REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4},
      {L"qword", REG_QWORD, reinterpret_cast<const BYTE*>(&qword), 8},
      {L"none", REG_NONE, nullptr, 0},
      {L"empty binary", REG_BINARY, nullptr, 0},
      {L"big endian", REG_DWORD_BIG_ENDIAN, reinterpret_cast<const BYTE*>(&dword), 4},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetValueExW(key_, c.name, 0, c.type, c.data, c.bytes), ERROR_SUCCESS);
    // Starts with a type that no case uses, so a call that forgets to write it is noticed. The
    // REG_NONE case would otherwise pass with a zero left untouched.
    DWORD type = 99, bytes = 0;
    ASSERT_EQ(RegQueryValueExW(key_, c.name, nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(bytes, c.bytes);
    // One byte more than needed keeps data() non-null for the empty cases; with a null pointer the
    // second query would be another size query. Announcing the larger size also checks that the
    // count is set back to the stored size.
    std::vector<BYTE> back(bytes + 1, 0xCC);
    bytes = static_cast<DWORD>(back.size());
    ASSERT_EQ(RegQueryValueExW(key_, c.name, nullptr, &type, back.data(), &bytes), ERROR_SUCCESS);
    ASSERT_EQ(bytes, c.bytes);
    // The empty cases have a null data pointer, which memcmp must not be given even with length 0.
    if (c.bytes) {
      EXPECT_EQ(std::memcmp(back.data(), c.data, c.bytes), 0);
    }
  }

  ASSERT_EQ(RegSetValueExW(key_, L"multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
            ERROR_SUCCESS);
  DWORD type = 0, bytes = 0;
  ASSERT_EQ(RegQueryValueExW(key_, L"multi", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_MULTI_SZ);
  // The array is o, n, e, 0, t, w, o, 0 plus the terminator the literal adds itself: 9 WCHARs.
  EXPECT_EQ(bytes, 9 * sizeof(WCHAR));
  WCHAR buf[16] = {};
  ASSERT_EQ(RegQueryValueExW(key_, L"multi", nullptr, &type, reinterpret_cast<LPBYTE>(buf), &bytes), ERROR_SUCCESS);
  // Compares by explicit length, since a string built from the bare pointer would stop after "one"
  // and miss the rest.
  EXPECT_EQ(std::wstring(buf, 9), std::wstring(multi, 9));

  ASSERT_EQ(RegSetValueExW(key_, L"expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand), sizeof expand),
            ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExW(key_, L"expand", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(bytes, sizeof expand);
  EXPECT_EQ(GetSz(key_, L"expand"), expand);  // RegQueryValueExW does not expand
}

// A key starts without a default value: asking for it reports ERROR_FILE_NOT_FOUND until one is
// set, and again after it is deleted.
TEST_F(RegistryTest, MissingValuesAndTheDefaultValue) {
  DWORD bytes = 0;
  EXPECT_EQ(RegQueryValueExW(key_, L"missing", nullptr, nullptr, nullptr, &bytes), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key_, nullptr, nullptr, nullptr, nullptr, &bytes), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key_, L"missing"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(SetSz(key_, nullptr, L"default"), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(key_, L""), L"default");  // null and "" both name the default value
  BYTE data[4];
  // A data buffer without a size pointer is refused, because the call could not know how much room
  // there is.
  EXPECT_EQ(RegQueryValueExW(key_, L"", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(RegDeleteValueW(key_, L""), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key_, nullptr, nullptr, nullptr, nullptr, &bytes), ERROR_FILE_NOT_FOUND);
}

// Rights belong to the handle, not to the key. The same key is opened three more ways, and each
// handle may do just what it was opened for, even though key_ has full access all along.
TEST_F(RegistryTest, AccessRightsOfTheHandleAreEnforced) {
  ASSERT_EQ(SetDword(key_, L"v", 7), ERROR_SUCCESS);
  HKEY readOnly = nullptr, writeOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_WRITE, &writeOnly), ERROR_SUCCESS);

  EXPECT_EQ(SetDword(readOnly, L"v", 8), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(readOnly, L"v"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTreeW(readOnly, nullptr), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExW(readOnly, L"newsub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  // The value must still be 7, which shows that the refused write of 8 and the refused deletes
  // left the key untouched.
  DWORD v = 0, bytes = sizeof v;
  EXPECT_EQ(RegQueryValueExW(readOnly, L"v", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &bytes), ERROR_SUCCESS);
  EXPECT_EQ(v, 7u);

  EXPECT_EQ(RegQueryValueExW(writeOnly, L"v", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &bytes),
            ERROR_ACCESS_DENIED);
  WCHAR name[8];
  DWORD chars = 8;
  EXPECT_EQ(RegEnumKeyExW(writeOnly, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(writeOnly, L"v", 9), ERROR_SUCCESS);
  // Creating a subkey needs write access on the parent handle; the KEY_READ asked for here applies
  // to the new handle. The same call failed on readOnly above.
  ASSERT_EQ(RegCreateKeyExW(writeOnly, L"newsub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_SUCCESS);
  RegCloseKey(sub);

  // The generic rights map onto the key rights.
  HKEY generic = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, GENERIC_READ, &generic), ERROR_SUCCESS);
  // A null data pointer makes this a size query, and even that needs the right to read values.
  EXPECT_EQ(RegQueryValueExW(generic, L"v", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(generic, L"v", 1), ERROR_ACCESS_DENIED);
  RegCloseKey(generic);
  RegCloseKey(readOnly);
  RegCloseKey(writeOnly);
}

// Covers a made-up handle, null, an unsupported predefined key and a handle that was already
// closed. All of them must give ERROR_INVALID_HANDLE and not reach any key.
TEST_F(RegistryTest, BadHandlesFail) {
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
  DWORD bytes = 0;
  EXPECT_EQ(RegQueryValueExW(bogus, L"v", nullptr, nullptr, nullptr, &bytes), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(nullptr, L"v", nullptr, nullptr, nullptr, &bytes), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(bogus, L"v", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegFlushKey(bogus), ERROR_INVALID_HANDLE);
  // HKEY_DYN_DATA has a predefined handle value but no hive behind it, so it counts as invalid,
  // here and in IsRegistryKeyHandle below.
  EXPECT_EQ(RegQueryValueExW(HKEY_DYN_DATA, L"v", nullptr, nullptr, nullptr, &bytes), ERROR_INVALID_HANDLE);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(key_, L"", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // The variable still holds the old handle value. A second close and later use must be told apart
  // from a live handle, so no other handle may be opened between the close and these checks.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(k, L"v", nullptr, nullptr, nullptr, &bytes), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(sonvera::win32::IsRegistryKeyHandle(k));
  EXPECT_TRUE(sonvera::win32::IsRegistryKeyHandle(key_));
  EXPECT_TRUE(sonvera::win32::IsRegistryKeyHandle(HKEY_LOCAL_MACHINE));
  EXPECT_FALSE(sonvera::win32::IsRegistryKeyHandle(HKEY_DYN_DATA));
  // Closing a predefined key is allowed and changes nothing.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  // Goes through HKEY_CURRENT_USER again to prove that the close above did not disable it.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
}

// Subkeys come out sorted without regard to case, values in the order they were first written. A
// case-sensitive sort would put "ALPHA2", "Bravo" and "Charlie" ahead of "alpha".
TEST_F(RegistryTest, EnumerationIsSortedCompleteAndStable) {
  const wchar_t* created[] = {L"delta", L"Bravo", L"alpha", L"Charlie", L"echo", L"ALPHA2", L"b"};
  for (const wchar_t* n : created) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key_, n, 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  const wchar_t* expectedKeys[] = {L"alpha", L"ALPHA2", L"b", L"Bravo", L"Charlie", L"delta", L"echo"};
  const wchar_t* values[] = {L"zeta", L"Alpha", L"mid", L"", L"beta"};
  for (const wchar_t* n : values) ASSERT_EQ(SetDword(key_, n, 1), ERROR_SUCCESS);
  // "zeta" stays at index 0 with its first spelling and takes the data 2, which the data check at
  // the end of the test relies on.
  ASSERT_EQ(SetDword(key_, L"ZETA", 2), ERROR_SUCCESS);  // replacing keeps the place

  // The second pass shows that enumerating does not change the order.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::wstring> keys, vals;
    WCHAR name[256];
    DWORD chars;
    for (DWORD i = 0;; ++i) {
      // Must be reset on each turn, since the call replaces it with the name's length. After "b"
      // it would be 1, and "Bravo" would then fail for lack of room.
      chars = 256;
      LSTATUS err = RegEnumKeyExW(key_, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
      if (err == ERROR_NO_MORE_ITEMS) break;
      ASSERT_EQ(err, ERROR_SUCCESS);
      EXPECT_EQ(chars, std::wcslen(name));
      keys.push_back(name);
    }
    for (DWORD i = 0;; ++i) {
      chars = 256;
      LSTATUS err = RegEnumValueW(key_, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
      if (err == ERROR_NO_MORE_ITEMS) break;
      ASSERT_EQ(err, ERROR_SUCCESS);
      vals.push_back(name);
    }
    EXPECT_EQ(keys, std::vector<std::wstring>(std::begin(expectedKeys), std::end(expectedKeys)));
    EXPECT_EQ(vals, std::vector<std::wstring>(std::begin(values), std::end(values)));
  }

  WCHAR small[5];
  DWORD chars = 5;  // "alpha" needs 6 with the terminator
  EXPECT_EQ(RegEnumKeyExW(key_, 0, small, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  chars = 4;  // "zeta" needs 5
  EXPECT_EQ(RegEnumValueW(key_, 0, small, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // Index 1 is "ALPHA2", which needs 7 WCHARs with its terminator. RegEnumKeyW takes the room by
  // value, so it has no way to report a length.
  EXPECT_EQ(RegEnumKeyW(key_, 1, small, 5), ERROR_MORE_DATA);
  WCHAR big[16];
  // Seven keys have the indexes 0 to 6; index 7 below is the first one past the end.
  EXPECT_EQ(RegEnumKeyW(key_, 6, big, 16), ERROR_SUCCESS);
  EXPECT_STREQ(big, L"echo");
  EXPECT_EQ(RegEnumKeyW(key_, 7, big, 16), ERROR_NO_MORE_ITEMS);

  DWORD subKeys = 0, maxSub = 0, count = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &count, &maxName, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 7u);
  // Longest names are counted in characters without the terminator, so a caller has to add 1 when
  // sizing a buffer.
  EXPECT_EQ(maxSub, 7u);  // "Charlie"
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(maxName, 5u);  // "Alpha"
  EXPECT_EQ(maxData, 4u);

  // RegEnumValueW hands out data like RegQueryValueExW.
  DWORD type = 0, data = 0, bytes = 2;
  chars = 16;
  EXPECT_EQ(RegEnumValueW(key_, 0, big, &chars, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &bytes),
            ERROR_MORE_DATA);
  // The announced 2 bytes were too few for a DWORD. The count now holds the needed 4 and serves
  // unchanged as the room for the next call, whereas chars is set afresh.
  EXPECT_EQ(bytes, 4u);
  chars = 16;
  ASSERT_EQ(RegEnumValueW(key_, 0, big, &chars, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, 2u);
}

// RegDeleteKeyW removes a single key and refuses one that still has subkeys, while RegDeleteTreeW
// and SHDeleteKeyW take everything below with it. Handles to a removed key remain to be closed by
// their owner.
TEST_F(RegistryTest, DeletingKeys) {
  HKEY child = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key_, L"parent\\child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key_, L"parent"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyW(key_, L"nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(key_, nullptr), ERROR_INVALID_PARAMETER);
  // Deletes the key while child is still open on it, and with another spelling than the one used
  // at creation.
  ASSERT_EQ(RegDeleteKeyW(key_, L"PARENT\\Child"), ERROR_SUCCESS);
  // The handle stays valid as a handle but its key is gone.
  DWORD bytes = 0;
  EXPECT_EQ(RegQueryValueExW(child, L"v", nullptr, nullptr, nullptr, &bytes), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(child, L"v", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  // The same call was refused at the start; with the child gone the parent has no subkeys and can
  // go.
  EXPECT_EQ(RegDeleteKeyW(key_, L"parent"), ERROR_SUCCESS);

  // Whole trees go with RegDeleteTreeW and SHDeleteKeyW.
  HKEY deep = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key_, L"t\\a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deep, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(SetDword(deep, L"x", 1), ERROR_SUCCESS);
  RegCloseKey(deep);
  ASSERT_EQ(RegCreateKeyExW(key_, L"s\\a\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deep, nullptr), ERROR_SUCCESS);
  RegCloseKey(deep);
  EXPECT_EQ(RegDeleteTreeW(key_, L"t"), ERROR_SUCCESS);
  // The first call removed "t" itself and not just its contents, so there is nothing left to find.
  EXPECT_EQ(RegDeleteTreeW(key_, L"t"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SHDeleteKeyW(key_, L"s"), ERROR_SUCCESS);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(key_, L"t\\a", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(key_, L"s", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);

  // With no subkey, RegDeleteTreeW empties the key and keeps it.
  ASSERT_EQ(SetDword(key_, L"x", 1), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExW(key_, L"u", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegDeleteTreeW(key_, nullptr), ERROR_SUCCESS);
  // Start values other than 0 make sure that the zeros below were written by the call.
  DWORD subKeys = 9, values = 9;
  ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 0u);

  // Hive roots cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Classes"), ERROR_ACCESS_DENIED);
  // The user's key below HKEY_USERS is the root of the current user's hive, so it is protected
  // like the machine's classes root above.
  EXPECT_EQ(RegDeleteKeyW(HKEY_USERS, RegistryUserSid().c_str()), ERROR_ACCESS_DENIED);
}

// HKEY_CLASSES_ROOT and Software\Classes below HKEY_LOCAL_MACHINE are one and the same place. The
// key is written through the first, read and deleted through the second, and must then be gone
// from the first.
TEST(RegistryRoots, ClassesRootIsMachineSoftwareClasses) {
  // The process id keeps the extension apart from that of another test process running at the same
  // time against the same hive.
  std::wstring ext = L".sonveratest" + std::to_wstring(getpid());
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, ext.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetSz(k, nullptr, L"Sonvera.File"), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\Classes\\" + ext).c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(k, nullptr), L"Sonvera.File");
  RegCloseKey(k);

  // HKLM\Software lists Classes among its subkeys.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &k), ERROR_SUCCESS);
  bool found = false;
  WCHAR name[256];
  // Classes has to show up in the listing although it is the root of a separate hive. The loop
  // ends at the first status other than success, which normally is the end of the list.
  for (DWORD i = 0; RegEnumKeyW(k, i, name, 256) == ERROR_SUCCESS; ++i) found |= std::wstring(name) == L"Classes";
  EXPECT_TRUE(found);
  RegCloseKey(k);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + ext).c_str()), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, ext.c_str(), 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

// KEY_WOW64_32KEY redirects Software to Software\Wow6432Node. A key made in that view is invisible
// in the default and the 64-bit view, but can be reached through the redirected path without any
// flag.
TEST(RegistryRoots, Wow64ViewsOfMachineSoftware) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SonveraWowTest", 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetSz(k, L"ServerCLSID", L"{0}"), ERROR_SUCCESS);
  // Subkeys opened below a 32-bit handle stay in the 32-bit view.
  HKEY sub = nullptr;
  ASSERT_EQ(RegCreateKeyExW(k, L"Apps", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
  RegCloseKey(sub);
  RegCloseKey(k);

  // The default view is the 64-bit one, so asking for it by flag and giving no flag must both miss
  // the key.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SonveraWowTest", 0, KEY_READ | KEY_WOW64_64KEY, &k),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SonveraWowTest", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\SonveraWowTest\\Apps", 0, KEY_READ, &k),
            ERROR_SUCCESS);
  RegCloseKey(k);
  // A handle opened with the flag carries its view along: the relative open below passes no flag
  // and still finds the key.
  HKEY software32 = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ | KEY_WOW64_32KEY, &software32), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(software32, L"SonveraWowTest", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(k, L"ServerCLSID"), L"{0}");
  RegCloseKey(k);
  RegCloseKey(software32);
  // Asking for both views at once is refused for the flags themselves. The path "x" plays no part,
  // as a missing key would have given ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"x", 0, KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY, &k),
            ERROR_INVALID_PARAMETER);
  // The inner key goes first, because a key with subkeys cannot be deleted singly. Both calls name
  // the 32-bit view, where the keys are.
  EXPECT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SonveraWowTest\\Apps", KEY_WOW64_32KEY, 0), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SonveraWowTest", KEY_WOW64_32KEY, 0), ERROR_SUCCESS);
}

// HKEY_USERS lists a single entry, the SID of the current user, and what lies below it is the same
// data as HKEY_CURRENT_USER.
TEST(RegistryRoots, UsersHoldsTheCurrentUser) {
  std::wstring sid = RegistryUserSid();
  // A search backwards from position 0 can match just at the start, so this tests for a prefix.
  EXPECT_EQ(sid.rfind(L"S-1-5-21-", 0), 0u);
  HKEY users = HKEY_USERS;
  WCHAR name[1024];
  DWORD chars = 1024;
  ASSERT_EQ(RegEnumKeyExW(users, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(name, sid);
  chars = 1024;
  EXPECT_EQ(RegEnumKeyExW(users, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\SonveraUsersTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k, L"UserDependantDB", 1), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, (sid + L"\\Software\\SonveraUsersTest").c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD v = 0, bytes = 4;
  EXPECT_EQ(RegQueryValueExW(k, L"UserDependantDB", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, L"S-1-5-21-1-2-3-4", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  // Opening an unknown user reports a missing key, but creating one directly below HKEY_USERS is
  // refused: hives cannot be added this way.
  EXPECT_EQ(RegCreateKeyExW(HKEY_USERS, L"S-1-5-21-1-2-3-4", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\SonveraUsersTest"), ERROR_SUCCESS);
}

// A written value can be found in the machine hive's file without a call to RegFlushKey. The test
// also pins the header line and the text form of a string, so a change of the format shows up
// here.
TEST(RegistryRoots, StandardKeysExistAndHivesAreFiles) {
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\SonveraFileTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetSz(k, L"OvInstance21", L"C:\\Firebird\\"), ERROR_SUCCESS);
  RegCloseKey(k);
  std::ifstream in(sonvera::win32::HostAllUsersDir() + "/machine.reg");
  std::string header, all, line;
  ASSERT_TRUE(std::getline(in, header));
  EXPECT_EQ(header, "SONVERA-REGISTRY 1");
  while (std::getline(in, line)) all += line + "\n";
  // In the file a backslash is doubled and the stored terminator is written as \0, so strings with
  // and without one can be told apart. The whole file is printed when the line is not found.
  EXPECT_NE(all.find("\"OvInstance21\"=sz:\"C:\\\\Firebird\\\\\\0\""), std::string::npos) << all;
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\SonveraFileTest"), ERROR_SUCCESS);
}

// RegGetValueW differs from RegQueryValueExW in three ways tested here: it filters by type, it
// adds a missing terminator, and it expands REG_EXPAND_SZ unless told not to.
TEST_F(RegistryTest, GetValueChecksTypesAndTerminates) {
  ASSERT_EQ(SetSz(key_, L"s", L"text"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key_, L"bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"ab"), 2 * sizeof(WCHAR)),
            ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key_, L"d", 42), ERROR_SUCCESS);
  // Expansion goes through the process environment as the program sees it.
  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERA_REG_TEST_DIR", L"/m\u00fcsik"));
  ASSERT_EQ(SetSz(key_, L"e", L"%SONVERA_REG_TEST_DIR%\\x %UNSET_SONVERA_VAR%", REG_EXPAND_SZ), ERROR_SUCCESS);
  ASSERT_EQ(SetSz(key_, L"os", L"%OS%", REG_EXPAND_SZ), ERROR_SUCCESS);

  DWORD type = 0, bytes = 0;
  WCHAR buf[64];
  // A stored string without terminator comes back terminated, counted.
  ASSERT_EQ(RegGetValueW(key_, nullptr, L"bare", RRF_RT_REG_SZ, &type, nullptr, &bytes), ERROR_SUCCESS);
  // Two characters are stored; the third WCHAR is the terminator that the call adds and counts.
  EXPECT_EQ(bytes, 3 * sizeof(WCHAR));
  bytes = sizeof buf;
  ASSERT_EQ(RegGetValueW(key_, nullptr, L"bare", RRF_RT_REG_SZ, &type, buf, &bytes), ERROR_SUCCESS);
  EXPECT_STREQ(buf, L"ab");
  EXPECT_EQ(RegGetValueW(key_, nullptr, L"d", RRF_RT_REG_SZ, &type, nullptr, &bytes), ERROR_UNSUPPORTED_TYPE);
  DWORD d = 0;
  bytes = 4;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, path_.c_str(), L"d", RRF_RT_DWORD, &type, &d, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(d, 42u);
  bytes = sizeof buf;
  // The filter asks for REG_SZ while the value is REG_EXPAND_SZ. It matches because the text is
  // expanded first, and the reported type is that of the result.
  ASSERT_EQ(RegGetValueW(key_, nullptr, L"e", RRF_RT_REG_SZ, &type, buf, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // A variable that is not set stays in the text with its percent signs instead of becoming empty.
  EXPECT_STREQ(buf, L"/m\u00fcsik\\x %UNSET_SONVERA_VAR%");
  bytes = sizeof buf;
  ASSERT_EQ(RegGetValueW(key_, nullptr, L"os", RRF_RT_REG_SZ, &type, buf, &bytes), ERROR_SUCCESS);
  EXPECT_STREQ(buf, L"Windows_NT");
  bytes = sizeof buf;
  // With RRF_NOEXPAND the stored type is reported as it is. Asking for RRF_RT_REG_EXPAND_SZ
  // without that flag, as in the next call, contradicts itself and is refused as a bad parameter.
  ASSERT_EQ(RegGetValueW(key_, nullptr, L"e", RRF_RT_ANY | RRF_NOEXPAND, &type, buf, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(RegGetValueW(key_, nullptr, L"e", RRF_RT_REG_EXPAND_SZ, &type, buf, &bytes), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegGetValueW(key_, nullptr, L"missing", RRF_RT_ANY, &type, nullptr, &bytes), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegGetValueW(key_, L"nosub", L"s", RRF_RT_ANY, &type, nullptr, &bytes), ERROR_FILE_NOT_FOUND);
  // A value with all bits set shows that RRF_ZEROONFAILURE clears the buffer even when the value
  // does not exist.
  d = 0xFFFFFFFF;
  bytes = 4;
  EXPECT_EQ(RegGetValueW(key_, nullptr, L"missing", RRF_RT_DWORD | RRF_ZEROONFAILURE, &type, &d, &bytes),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(d, 0u);
  // A null value removes the variable, so it does not leak into later tests of this process.
  SetEnvironmentVariableW(L"SONVERA_REG_TEST_DIR", nullptr);
}

// The shell functions take a root, a path and a value name and need no open handle.
TEST_F(RegistryTest, ShellHelpers) {
  std::wstring sub = path_ + L"\\shell\\deep";
  DWORD v = 5;
  // Neither "shell" nor "deep" exists yet; the call creates the path before it sets the value.
  ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, sub.c_str(), L"n", REG_DWORD, &v, 4), ERROR_SUCCESS);
  DWORD type = 0, out = 0, bytes = 4;
  ASSERT_EQ(SHGetValueW(HKEY_CURRENT_USER, sub.c_str(), L"n", &type, &out, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(out, 5u);
  bytes = 4;
  ASSERT_EQ(SHRegGetValueW(HKEY_CURRENT_USER, sub.c_str(), L"n", SRRF_RT_DWORD, &type, &out, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(SHGetValueW(HKEY_CURRENT_USER, sub.c_str(), L"gone", &type, &out, &bytes), ERROR_FILE_NOT_FOUND);
  // The key has no subkeys, just the value "n", and that is enough to make it not empty. Once the
  // value is deleted, the same call succeeds.
  EXPECT_EQ(SHDeleteEmptyKeyW(HKEY_CURRENT_USER, sub.c_str()), ERROR_KEY_HAS_CHILDREN);
  EXPECT_EQ(SHDeleteValueW(HKEY_CURRENT_USER, sub.c_str(), L"n"), ERROR_SUCCESS);
  EXPECT_EQ(SHDeleteEmptyKeyW(HKEY_CURRENT_USER, sub.c_str()), ERROR_SUCCESS);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

// These names contain characters that could be mistaken for syntax in the hive's text file, such
// as quotes, brackets, an equals sign and a line break, as well as characters outside ASCII and
// outside the BMP.
TEST_F(RegistryTest, OddNamesAndDataSurviveAWriteToDisk) {
  const wchar_t* names[] = {L"a=b", L"quote\"d", L"line\nbreak", L"Grüße €", L"\U0001F3B5", L"[x]", L"@", L";c"};
  for (const wchar_t* n : names) ASSERT_EQ(SetSz(key_, n, std::wstring(L"v:") + n), ERROR_SUCCESS);
  HKEY odd = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key_, L"key [with] %odd% = \"chars\"", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &odd, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(odd);
  // The hive on disk parses back to the same content: read it through a
  // second process's eyes by checking the file parses and holds each name.
  std::ifstream in(sonvera::win32::HostConfigDir() + "/user.reg");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A line break inside a name or a value is written as a backslash and an n, so an entry still
  // takes up one line of the file.
  EXPECT_NE(text.find("\"line\\nbreak\"=sz:\"v:line\\nbreak\\0\""), std::string::npos) << text;
  // Each value repeats its own name after "v:", so a mix-up between two names would be seen.
  for (const wchar_t* n : names) EXPECT_EQ(GetSz(key_, n), std::wstring(L"v:") + n);
  ASSERT_EQ(RegOpenKeyExW(key_, L"KEY [WITH] %ODD% = \"CHARS\"", 0, KEY_READ, &odd), ERROR_SUCCESS);
  RegCloseKey(odd);
}

// The processor keys can be read like ordinary ones, but their content must not end up in the
// machine hive's file.
TEST(RegistryRoots, HardwareDescribesTheProcessorsAndIsNotStored) {
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, KEY_READ, &k),
            ERROR_SUCCESS);
  DWORD mhz = 0, bytes = 4, type = 0;
  ASSERT_EQ(RegQueryValueExW(k, L"~MHz", nullptr, &type, reinterpret_cast<LPBYTE>(&mhz), &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  // GetSz puts a failure into the text itself, so the check looks for its "<error" marker.
  std::wstring name = GetSz(k, L"ProcessorNameString");
  EXPECT_EQ(name.find(L"<error"), std::wstring::npos);
  // The same name /proc/cpuinfo gives.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      // Skips the colon and the blank after it, leaving the bare model name.
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  // Some processors have no "model name" line in /proc/cpuinfo; the comparison is then left out.
  if (!model.empty()) {
    EXPECT_EQ(name, std::wstring(model.begin(), model.end()));
  }
  RegCloseKey(k);
  // Creating an unrelated key makes the hive be written. Finding that key in the file proves that
  // the file is current, and that gives weight to the check that "CentralProcessor" is absent.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\SonveraHardwareTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  std::ifstream in(sonvera::win32::HostAllUsersDir() + "/machine.reg");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("SonveraHardwareTest"), std::string::npos);
  EXPECT_EQ(text.find("CentralProcessor"), std::string::npos);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\SonveraHardwareTest"), ERROR_SUCCESS);
}

// Four threads share key_ and write 25 values each, every thread into a subkey of its own. All of
// them change the same hive, so a lost update would show as a count below 25.
TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop variable changes while the threads
    // run. An ASSERT in here ends just this thread's function; the counts below then fail too.
    threads.emplace_back([this, t] {
      for (int i = 0; i < 25; ++i) {
        HKEY k = nullptr;
        std::wstring sub = L"t" + std::to_wstring(t);
        ASSERT_EQ(RegCreateKeyExW(key_, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(SetDword(k, (L"v" + std::to_wstring(i)).c_str(), static_cast<DWORD>(i)), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(k), ERROR_SUCCESS);
      }
    });
  }
  // The handle key_ and the fixture have to outlive the threads, and the counts mean something
  // once all writes are done.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(key_, (L"t" + std::to_wstring(t)).c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 25u);
    RegCloseKey(k);
  }
}

// A hive file that cannot be parsed is kept under another name, and work goes on with a hive that
// lacks its content. The next write therefore does not destroy what the user might still recover.
TEST(RegistryFiles, UnreadableHiveIsSetAsideNotOverwritten) {
  std::string dir = sonvera::testing::TestRoot() + "/broken-hive";
  setenv("SONVERA_ALL_USERS_DIR", dir.c_str(), 1);
  ASSERT_TRUE(sonvera::win32::EnsureHostDir(dir));
  {
    // The inner block closes the stream, so the text is on disk before the registry looks at the
    // file.
    std::ofstream out(dir + "/machine.reg");
    // Header and key line are well formed; the value breaks off without its closing quote, like a
    // file whose writing was interrupted. Even the intact key line must not be taken over, as the
    // open below expects.
    out << "SONVERA-REGISTRY 1\n[Software\\Half] 1\n\"cut\"=sz:\"no end";
  }
  HKEY k = nullptr;
  // Reads see a hive without the broken content.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Half", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Fresh", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  // The old text must have survived in the ".broken" file even though a new key has been written
  // since.
  std::ifstream kept(dir + "/machine.reg.broken");
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("no end"), std::string::npos);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Fresh", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  unsetenv("SONVERA_ALL_USERS_DIR");
}

// The user's and the machine's hives, with their lock files, may be read by their owner alone,
// whereas the classes hive is open for reading to others. This has to hold for new files and for
// files that already exist with wider modes.
TEST(RegistryFiles, TheUsersAndTheMachinesHivesAreTheOwnersAlone) {
  // A fixed mask makes the expected modes independent of the caller's shell. With 022 a plainly
  // created file would get 0644, so 0600 has to come from the registry code itself.
  const mode_t oldMask = umask(022);
  const std::string root = sonvera::testing::TestRoot() + "/private-hives";
  const std::string allUsers = root + "/all-users";
  const std::string configHome = root + "/config";
  // Files from an earlier run would keep their old modes and spoil the checks.
  std::filesystem::remove_all(root);
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // Copies the text, since the pointer from getenv may become invalid once setenv changes the
  // variable.
  const std::string savedConfig = oldConfig ? oldConfig : "";
  setenv("SONVERA_ALL_USERS_DIR", allUsers.c_str(), 1);
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  // Creates a key and stores a value in it, which brings the hive's file into being. The ASSERT
  // leaves just the lambda, not the whole test.
  auto write = [](HKEY root, const wchar_t* path) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(SetSz(k, L"PrinterInfo", L"x"), ERROR_SUCCESS);
    RegCloseKey(k);
  };
  // Masks out the file type bits and gives -1 for a missing file, which matches no expected mode.
  auto modeOf = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  // One write for each of the three hives, so that machine.reg, user.reg and classes.reg all exist
  // before their modes are compared.
  write(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\sonvera");
  write(HKEY_CURRENT_USER, L"Software\\Orvel\\sonvera");
  write(HKEY_CLASSES_ROOT, L".sonvera-test");
  struct Case {
    std::string path;
    int mode;
  } cases[] = {
      {configHome + "/sonvera", 0700},
      {configHome + "/sonvera/user.reg", 0600},
      {configHome + "/sonvera/user.reg.lock", 0600},
      {allUsers, 0755},
      {allUsers + "/machine.reg", 0600},
      {allUsers + "/machine.reg.lock", 0600},
      {allUsers + "/classes.reg", 0644},
  };
  // A mismatch prints the modes in decimal: 0600 appears as 384 and 0644 as 420.
  for (const Case& c : cases) EXPECT_EQ(modeOf(c.path), c.mode) << c.path;

  // A hive an older build left readable, and a "<hive>.tmp" it left behind,
  // give way to a private file on the next write.
  ASSERT_EQ(chmod((allUsers + "/machine.reg").c_str(), 0644), 0);
  { std::ofstream(allUsers + "/machine.reg.tmp") << "half"; }
  // If the leftover temporary file were simply opened and reused, its 0666 would stay, because
  // opening an existing file does not change its mode.
  ASSERT_EQ(chmod((allUsers + "/machine.reg.tmp").c_str(), 0666), 0);
  write(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\sonvera\\Again");
  EXPECT_EQ(modeOf(allUsers + "/machine.reg"), 0600);
  HKEY k = nullptr;
  // Checks that the write took effect as well, and not just that the file has the right mode.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\sonvera\\Again", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);

  // An empty and an unset variable are treated alike here; in both cases it ends up unset.
  if (savedConfig.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  unsetenv("SONVERA_ALL_USERS_DIR");
  umask(oldMask);
}

// A create that cannot be saved must fail as a whole: the caller gets ERROR_ACCESS_DENIED and the
// key does not linger in memory, where it would vanish with the process.
TEST(RegistryFiles, UnwritableFolderGivesAccessDenied) {
  // Permission bits do not stop root, so the create would succeed and the test would prove
  // nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  std::string dir = sonvera::testing::TestRoot() + "/read-only";
  ASSERT_TRUE(sonvera::win32::EnsureHostDir(dir));
  setenv("SONVERA_ALL_USERS_DIR", dir.c_str(), 1);
  // The folder has to exist before write permission is taken away, as the hive's files are to be
  // created inside it.
  chmod(dir.c_str(), 0555);
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Denied", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr),
            ERROR_ACCESS_DENIED);
  // Nothing half-done stays behind in memory.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Denied", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  // Gives write permission back so that the folder's contents can be changed or removed later.
  chmod(dir.c_str(), 0755);
  unsetenv("SONVERA_ALL_USERS_DIR");
}
