// String data is counted at sizeof(WCHAR) per WCHAR at the API: buffers
// sized the natural way (sizeof of a WCHAR array, or a queried size divided
// by sizeof(WCHAR)) must never be written past, while the hive file keeps
// UTF-16LE.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/registry/Shell.h"
#include "platform/win32/registry/detail/Hive.h"

namespace {

// W is the unit in which the API counts string data. The expected lengths in these tests take
// U+1F3B5 as one WCHAR, which holds where WCHAR has four bytes; the numbers in the comments below
// use W = 4.
constexpr DWORD W = sizeof(WCHAR);
constexpr size_t kN = 8;           // the caller's buffer, in WCHARs
constexpr size_t kGuardCount = 8;  // WCHARs of guard pattern right after it
const WCHAR kGuard = static_cast<WCHAR>(0x5A5A5A5A);

// A caller's "WCHAR buf[kN]" with a guard directly behind it.
struct Guarded {
  WCHAR buf[kN];
  WCHAR guard[kGuardCount];
  // The buffer starts out as '#' and not as zeros, so a terminator that was never written cannot
  // be mistaken for one that was.
  Guarded() {
    std::fill(std::begin(buf), std::end(buf), L'#');
    std::fill(std::begin(guard), std::end(guard), kGuard);
  }
  bool GuardIntact() const {
    for (WCHAR c : guard)
      if (c != kGuard) return false;
    return true;
  }
};
// Padding between the two arrays would take in a small overrun unseen.
static_assert(offsetof(Guarded, guard) == sizeof(Guarded::buf), "the guard must follow the buffer directly");

// Turns each char into one WCHAR, which is right only for ASCII such as test names.
std::wstring Widen(const char* s) { return std::wstring(s, s + std::strlen(s)); }

// Gives each test a key named after it. The functions under test reach that key in two ways,
// through the open handle key_ or by path_ below HKEY_CURRENT_USER, so both must stand for the
// same key.
class RegistryStringSize : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = L"Software\\SonveraTests\\" + Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // The handle is closed first, then the key is deleted with its values, so that nothing carries
    // over into a later run.
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  HKEY key_ = nullptr;
  std::wstring path_;
};

// Every function that hands string data out, reading the value "v" (the
// only value of the test's key).
struct Reader {
  const char* name;
  bool terminates;  // RegGetValueW and SHRegGetValueW add a missing terminator
  std::function<LSTATUS(HKEY key, const std::wstring& path, LPBYTE data, LPDWORD bytes)> read;
};

// Brings five functions with different parameters into the one signature of Reader; those working
// by handle ignore the path, the others ignore the handle. RegGetValueW and SHRegGetValueW are
// told not to expand, so that REG_EXPAND_SZ data comes back as stored.
std::vector<Reader> Readers() {
  return {
      {"RegQueryValueExW", false,
       [](HKEY key, const std::wstring&, LPBYTE data, LPDWORD bytes) {
         return RegQueryValueExW(key, L"v", nullptr, nullptr, data, bytes);
       }},
      {"RegEnumValueW", false,
       [](HKEY key, const std::wstring&, LPBYTE data, LPDWORD bytes) {
         // Room for the name "v" and its terminator. Index 0 finds the right value only because
         // the key holds no other.
         WCHAR name[8];
         DWORD chars = 8;
         return RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, data, bytes);
       }},
      {"RegGetValueW", true,
       [](HKEY, const std::wstring& path, LPBYTE data, LPDWORD bytes) {
         return RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"v", RRF_RT_ANY | RRF_NOEXPAND, nullptr, data, bytes);
       }},
      {"SHGetValueW", false,
       [](HKEY, const std::wstring& path, LPBYTE data, LPDWORD bytes) {
         return SHGetValueW(HKEY_CURRENT_USER, path.c_str(), L"v", nullptr, data, bytes);
       }},
      {"SHRegGetValueW", true,
       [](HKEY, const std::wstring& path, LPBYTE data, LPDWORD bytes) {
         return SHRegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"v", SRRF_RT_ANY | SRRF_NOEXPAND, nullptr, data,
                               bytes);
       }},
  };
}

struct Case {
  const char* what;
  DWORD type;
  std::wstring stored;      // the WCHARs written, terminators included
  std::wstring terminated;  // what RegGetValueW hands out
};

// The lengths lie around the eight-WCHAR buffer of 32 bytes. "abcdefg" and its terminator fill it
// exactly, while "abcdefgh" needs 36. The 2N-1 case is 16 WCHARs: 32 bytes as UTF-16 but 64 in
// memory, so a size counted in the file's units would seem to fit and overrun the buffer.
std::vector<Case> Cases() {
  // One WCHAR in memory but a surrogate pair in the hive, so it takes four bytes in both, while a
  // plain letter takes four against two. This is why sizes cannot be converted by a fixed factor.
  const std::wstring note = L"\U0001F3B5";
  auto sz = [](const std::wstring& s) { return s + L'\0'; };
  // For data that already ends as its type demands, where both kinds of reader hand out the same
  // WCHARs.
  auto same = [](DWORD type, const char* what, const std::wstring& s) { return Case{what, type, s, s}; };
  // Multi strings need an explicit length because of the zeros inside them. For the N case
  // substr(1) drops the first letter, which leaves 9 - 1 = 8 WCHARs.
  return {
      same(REG_SZ, "N-1 characters fill the buffer", sz(L"abcdefg")),
      same(REG_SZ, "N characters need one more", sz(L"abcdefgh")),
      same(REG_SZ, "N+5 characters", sz(L"abcdefghijklm")),
      // Fits 2N UTF-16 bytes: what the caller's sizeof(buf) announces.
      same(REG_SZ, "2N-1 characters", sz(L"abcdefghijklmno")),
      same(REG_SZ, "empty", sz(L"")),
      same(REG_SZ, "supplementary characters, N-1 code points", sz(L"ab" + note + note + L"cd" + note)),
      same(REG_SZ, "only supplementary characters, N-1", sz(std::wstring(kN - 1, note[0]))),
      same(REG_SZ, "only supplementary characters, N", sz(std::wstring(kN, note[0]))),
      // SHGetValueW expands: names of no variable stay as written.
      same(REG_EXPAND_SZ, "expand_sz, N-1", sz(L"%SVNX%\\")),
      same(REG_EXPAND_SZ, "expand_sz, N+5", sz(L"%SVNX%\\Musik\\")),
      {"stored without terminator, N characters", REG_SZ, L"abcdefgh", sz(L"abcdefgh")},
      {"stored without terminator, N-1 characters", REG_SZ, L"abcdefg", sz(L"abcdefg")},
      same(REG_MULTI_SZ, "multi, N-1 WCHARs", std::wstring(L"ab\0cd\0\0", 7)),
      same(REG_MULTI_SZ, "multi, N WCHARs", std::wstring(L"abc\0def\0\0", 9).substr(1)),
      same(REG_MULTI_SZ, "multi, N+1 WCHARs", std::wstring(L"abc\0def\0\0", 9)),
      same(REG_MULTI_SZ, "multi, under 2N WCHARs", std::wstring(L"abcdef\0ghijk\0\0", 14)),
      same(REG_MULTI_SZ, "multi with supplementary characters", std::wstring(L"a\0", 2) + note + note + L'\0' + L'\0'),
  };
}

}  // namespace

// Stores each case and has each reader fetch it twice: into the fixed buffer, which may be too
// small, and then into one sized by the reader's own answer.
TEST_F(RegistryStringSize, BufferSizedWithSizeofIsNeverOverrun) {
  for (const Case& c : Cases()) {
    // The size covers just the WCHARs in stored, so the cases without a terminator really are
    // written without one.
    ASSERT_EQ(RegSetValueExW(key_, L"v", 0, c.type, reinterpret_cast<const BYTE*>(c.stored.data()),
                             static_cast<DWORD>(c.stored.size() * W)),
              ERROR_SUCCESS)
        << c.what;
    for (const Reader& r : Readers()) {
      SCOPED_TRACE(std::string(r.name) + ": " + c.what);
      // The kind of reader decides what fits: "abcdefgh" stored without a terminator is 32 bytes
      // from RegQueryValueExW and fits, but 36 from RegGetValueW, which does not.
      const std::wstring& expected = r.terminates ? c.terminated : c.stored;
      const DWORD needed = static_cast<DWORD>(expected.size() * W);

      Guarded g;
      DWORD bytes = sizeof g.buf;
      LSTATUS err = r.read(key_, path_, reinterpret_cast<LPBYTE>(g.buf), &bytes);
      EXPECT_TRUE(g.GuardIntact());
      // The full size has to be reported in both outcomes, so that a caller told ERROR_MORE_DATA
      // knows how much to allocate.
      EXPECT_EQ(bytes, needed);
      if (needed <= sizeof g.buf) {
        ASSERT_EQ(err, ERROR_SUCCESS);
        // Built from a length and not from the pointer alone, since the data may hold zeros inside
        // or lack a final one.
        EXPECT_EQ(std::wstring(g.buf, expected.size()), expected);
      } else {
        EXPECT_EQ(err, ERROR_MORE_DATA);
      }

      // Size query, then exactly size / sizeof(WCHAR) WCHARs.
      DWORD size = 0;
      ASSERT_EQ(r.read(key_, path_, nullptr, &size), ERROR_SUCCESS);
      EXPECT_EQ(size, needed);
      // Only the first size bytes are announced to the reader; the guard WCHARs behind them must
      // be unchanged afterwards.
      std::vector<WCHAR> mem(size / W + kGuardCount, kGuard);
      bytes = size;
      ASSERT_EQ(r.read(key_, path_, reinterpret_cast<LPBYTE>(mem.data()), &bytes), ERROR_SUCCESS);
      EXPECT_EQ(bytes, size);
      EXPECT_EQ(std::wstring(mem.data(), size / W), expected);
      for (size_t i = size / W; i < mem.size(); ++i) ASSERT_EQ(mem[i], kGuard) << "guard WCHAR " << i - size / W;
    }
  }
}

// Sends the same writes through three functions and checks them with RegQueryValueExW, which adds
// no terminator of its own and so shows exactly what was stored.
TEST_F(RegistryStringSize, WritersCountSizeofWcharAndStopAtTheEnd) {
  struct Writer {
    const char* name;
    std::function<LSTATUS(HKEY key, const std::wstring& path, DWORD type, const void* data, DWORD bytes)> write;
  };
  const Writer writers[] = {
      {"RegSetValueExW",
       [](HKEY key, const std::wstring&, DWORD type, const void* data, DWORD bytes) {
         return RegSetValueExW(key, L"v", 0, type, static_cast<const BYTE*>(data), bytes);
       }},
      {"RegSetKeyValueW",
       [](HKEY, const std::wstring& path, DWORD type, const void* data, DWORD bytes) {
         return RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), L"v", type, data, bytes);
       }},
      {"SHSetValueW",
       [](HKEY, const std::wstring& path, DWORD type, const void* data, DWORD bytes) {
         return SHSetValueW(HKEY_CURRENT_USER, path.c_str(), L"v", type, data, bytes);
       }},
  };
  // The rest of the array is zero. sizeof text is 64 bytes, but only the 4 WCHARs up to and
  // including the first terminator may be stored.
  WCHAR text[16] = L"a\U0001F3B5c";
  WCHAR multi[16] = L"a\0\U0001F3B5";  // "a", "🎵" and the empty last string; zeros after
  // A byte count is cut down to whole WCHARs: 2 * W + 3 = 11 bytes keep two, and W - 1 = 3 bytes
  // keep none, yet the write succeeds. Given 3 * W, the data ends just before the terminator and
  // none is added.
  struct Write {
    const char* what;
    DWORD type;
    const WCHAR* data;
    DWORD bytes;
    std::wstring stored;
  } cases[] = {
      {"sizeof a roomy buffer stops at the terminator", REG_SZ, text, sizeof text, std::wstring(L"a\U0001F3B5c\0", 4)},
      {"the characters only: no terminator", REG_SZ, text, 3 * W, L"a\U0001F3B5c"},
      {"a count cut to whole WCHARs", REG_SZ, text, 2 * W + 3, L"a\U0001F3B5"},
      {"a count below one WCHAR stores nothing", REG_SZ, text, W - 1, L""},
      {"multi from a roomy buffer stops at its empty string", REG_MULTI_SZ, multi, sizeof multi,
       std::wstring(L"a\0\U0001F3B5\0\0", 5)},
  };
  for (const Writer& w : writers) {
    for (const Write& c : cases) {
      SCOPED_TRACE(std::string(w.name) + ": " + c.what);
      ASSERT_EQ(w.write(key_, path_, c.type, c.data, c.bytes), ERROR_SUCCESS);
      DWORD type = 0, size = 0;
      ASSERT_EQ(RegQueryValueExW(key_, L"v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(size, c.stored.size() * W);
      // The one extra WCHAR keeps the buffer from being empty when nothing is stored; a null
      // pointer would turn the read into a size query.
      std::vector<WCHAR> back(c.stored.size() + 1, L'#');
      size = static_cast<DWORD>(back.size() * W);
      ASSERT_EQ(RegQueryValueExW(key_, L"v", nullptr, nullptr, reinterpret_cast<LPBYTE>(back.data()), &size),
                ERROR_SUCCESS);
      EXPECT_EQ(std::wstring(back.data(), c.stored.size()), c.stored);
    }
  }
}

// Follows the usual way to enumerate: ask once for the longest name and the largest data, then
// read all values through a single buffer of that size.
TEST_F(RegistryStringSize, LargestDataOfQueryInfoKeySizesAnEnumerationBuffer) {
  const std::wstring values[] = {L"short", L"Grüße \U0001F3B5\U0001F3B5 und mehr Text", std::wstring(L"x\0yz\0\0", 6)};
  const DWORD types[] = {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ};
  for (int i = 0; i < 3; ++i) {
    // The multi string brings its closing zeros along; the other two get their terminator here.
    std::wstring data = values[i] + (types[i] == REG_MULTI_SZ ? L"" : std::wstring(1, L'\0'));
    ASSERT_EQ(RegSetValueExW(key_, (L"v" + std::to_wstring(i)).c_str(), 0, types[i],
                             reinterpret_cast<const BYTE*>(data.c_str()), static_cast<DWORD>(data.size() * W)),
              ERROR_SUCCESS);
  }
  DWORD d = 7;
  ASSERT_EQ(RegSetValueExW(key_, L"d", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), sizeof d), ERROR_SUCCESS);

  DWORD count = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(count, 4u);
  // The second string is the largest: 22 WCHARs and a terminator make 23 * 4 = 92 bytes. Counted
  // in UTF-16 it would be 25 units or 50 bytes, and a buffer of that size would be too small.
  EXPECT_EQ(maxData, (values[1].size() + 1) * W);
  std::vector<WCHAR> buf(maxData / W + kGuardCount, kGuard);
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[16];
    // maxName leaves out the terminator, hence the + 1. The sizes are set anew in each round
    // because the call replaces them with the actual lengths.
    DWORD chars = maxName + 1, type = 0, bytes = maxData;
    ASSERT_EQ(RegEnumValueW(key_, i, name, &chars, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &bytes),
              ERROR_SUCCESS)
        << i;
    // Values are enumerated in the order they were first set, so i also indexes the arrays above;
    // index 3 is the DWORD.
    if (i < 3) {
      EXPECT_EQ(type, types[i]);
      // Reading from the pointer stops at the first zero, so for the multi string only "x" is
      // compared. For the others find returns npos and substr gives the whole text.
      EXPECT_EQ(std::wstring(buf.data()), values[i].substr(0, values[i].find(L'\0')));
    }
  }
  for (size_t i = maxData / W; i < buf.size(); ++i) ASSERT_EQ(buf[i], kGuard);
}

// Loads a hive written by hand, checks the sizes the API reports for it, then stores a value
// through the API and looks at its bytes in the file. Together the two directions show that only
// the API counts in WCHARs while the file stays with UTF-16LE.
TEST(RegistryStringSizeFiles, HiveKeepsUtf16AndOldFilesReadInTheNewUnit) {
  std::string dir = sonvera::testing::TestRoot() + "/utf16-hive";
  ASSERT_TRUE(sonvera::win32::EnsureHostDir(dir));
  {
    // A hive as written before sizes counted sizeof(WCHAR): the format is the same.
    std::ofstream out(dir + "/machine.reg");
    // In the file each \\0 is a backslash and a 0, which is read as a zero unit. The value "odd"
    // is given as three raw bytes, one and a half UTF-16 units.
    out << "SONVERA-REGISTRY 1\n[] 1\n[Software] 1\n[Software\\Old] 1\n"
           "\"s\"=sz:\"Grüße \xF0\x9F\x8E\xB5\\0\"\n"
           "\"m\"=multi_sz:\"a\\0bc\\0\\0\"\n"
           "\"odd\"=hex(1):41,00,42\n"
           ".end\n";
  }
  // Points HKEY_LOCAL_MACHINE at the folder just filled, so it has to come before the key is
  // opened.
  setenv("SONVERA_ALL_USERS_DIR", dir.c_str(), 1);
  // The destructor also runs when a failed ASSERT leaves the test early; otherwise later tests
  // would go on using this folder.
  struct Restore {
    ~Restore() { unsetenv("SONVERA_ALL_USERS_DIR"); }
  } restore;

  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Old", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  struct Expect {
    const wchar_t* name;
    std::wstring text;
  } expects[] = {
      {L"s", std::wstring(L"Grüße \U0001F3B5\0", 8)},
      {L"m", std::wstring(L"a\0bc\0\0", 6)},
      {L"odd", L"A"},  // the odd last byte is no WCHAR
  };
  for (const Expect& e : expects) {
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(k, e.name, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // For "s" this is 8 WCHARs or 32 bytes, although the hive keeps the same text in 18.
    EXPECT_EQ(size, e.text.size() * W);
    std::vector<WCHAR> buf(size / W);
    ASSERT_EQ(RegQueryValueExW(k, e.name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buf.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(buf.begin(), buf.end()), e.text);
  }

  // A value written now is stored as UTF-16LE units, the pair included.
  const WCHAR note[] = L"a\U0001F3B5";
  ASSERT_EQ(RegSetValueExW(k, L"new", 0, REG_SZ, reinterpret_cast<const BYTE*>(note), sizeof note), ERROR_SUCCESS);
  RegCloseKey(k);
  // Parsed straight from the file, since a read through the registry would give the data back in
  // WCHARs and hide how it is stored.
  std::ifstream in(dir + "/machine.reg");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  sonvera::win32::registry::RegKey root;
  std::string error;
  ASSERT_TRUE(sonvera::win32::registry::ParseHive(text, root, &error)) << error;
  const sonvera::win32::registry::RegKey* old = root.FindSubkey(L"Software");
  ASSERT_NE(old, nullptr);
  old = old->FindSubkey(L"Old");
  ASSERT_NE(old, nullptr);
  const sonvera::win32::registry::RegValue* v = old->FindValue(L"new");
  ASSERT_NE(v, nullptr);
  // 61 00 is the letter a, then U+1F3B5 follows as the pair D83C DFB5 with the low byte first,
  // then the terminator: 8 bytes in the file for the 12 passed in.
  EXPECT_EQ(v->data, (std::vector<BYTE>{0x61, 0x00, 0x3C, 0xD8, 0xB5, 0xDF, 0x00, 0x00}));
  const sonvera::win32::registry::RegValue* s = old->FindValue(L"s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->data.size(), 18u);  // 6 BMP units, a surrogate pair and the terminator
}
