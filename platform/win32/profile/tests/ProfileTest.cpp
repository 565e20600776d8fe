/*
 * Runs the profile calls on real files: a test writes exact bytes, calls through the Windows form
 * of the path, and compares the values returned or the bytes left behind. SetUp gives each test
 * its own file name, so no test meets the file or cached parse of another. Exact bytes matter
 * because line ends, blank lines and encoding are part of what is checked.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/profile/Profile.h"

namespace {

// host and win name the same file, once for the streams here and once for the calls under test.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, because the fixture is constructed anew for each test while the number has to go on
    // counting.
    static int n = 0;
    host = sonvera::testing::TestRoot() + "/profile" + std::to_string(++n) + ".ini";
    win = sonvera::win32::HostToMappedPath(host);
  }
  void WriteBytes(const std::string& bytes) {
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before the next call reads it.
    std::ofstream(host, std::ios::binary) << bytes;
  }
  std::string ReadBytes() {
    std::ifstream in(host, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The default "-" shows a missing entry, which an empty result could not be told from.
  std::wstring Get(const wchar_t* app, const wchar_t* key, const wchar_t* def = L"-") {
    wchar_t buf[256];
    DWORD n = GetPrivateProfileStringW(app, key, def, buf, 256, win.c_str());
    return std::wstring(buf, n);
  }
  std::string host;
  std::wstring win;
};

TEST_F(ProfileTest, ValuesAsWindowsReadsThem) {
  // The last literal is split because a hex escape takes in following hex digits, and the "e"
  // would otherwise become part of it.
  WriteBytes(
      "; comment\r\n"
      "[Main]\r\n"
      "  Name =  Value with blanks  \r\n"
      "Quoted=\"  kept  \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "Empty=\r\n"
      "name=second (the first wins)\r\n"
      ";Hidden=1\r\n"
      "[ main ]\n"
      "Other=in a repeated section\n"
      "[Colours]\n"
      "Text=255, 0, 0\n"
      "Umlaut=Gr\xfc\xdf" "e\n");
  struct Case {
    const wchar_t* app;
    const wchar_t* key;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"Main", L"Name", L"Value with blanks"},
      {L"MAIN", L"NAME", L"Value with blanks"},
      {L"Main", L"Quoted", L"  kept  "},
      {L"Main", L"Single", L"x"},
      {L"Main", L"Half", L"\"open"},
      {L"Main", L"Empty", L""},
      {L"Main", L"Hidden", L"-"},
      {L"Main", L"Other", L"-"},  // only the first [Main] counts
      {L"Colours", L"Text", L"255, 0, 0"},
      {L"Colours", L"Umlaut", L"Gr\u00fc\u00dfe"},  // ANSI file, code page 1252
      {L"Nowhere", L"Text", L"-"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.app, c.key), c.expected) << c.app << "/" << c.key;
  // Reading stops at the comma.
  EXPECT_EQ(GetPrivateProfileIntW(L"Colours", L"Text", 7, win.c_str()), 255u);
  EXPECT_EQ(GetPrivateProfileIntW(L"Main", L"Name", 7, win.c_str()), 0u);  // present, no number
  EXPECT_EQ(GetPrivateProfileIntW(L"Main", L"Missing", 7, win.c_str()), 7u);
}

TEST_F(ProfileTest, DefaultsAndMissingFiles) {
  wchar_t buf[32];
  // Cleared first, so that the code checked below must come from the call.
  SetLastError(0);
  DWORD n = GetPrivateProfileStringW(L"A", L"B", L"default  ", buf, 32, (win + L".absent").c_str());
  EXPECT_EQ(std::wstring(buf, n), L"default");  // trailing blanks of the default go
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  n = GetPrivateProfileStringW(L"A", L"B", nullptr, buf, 32, (win + L".absent").c_str());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buf[0], L'\0');
  // A size of 0 returns before the buffer is touched.
  EXPECT_EQ(GetPrivateProfileStringW(L"A", L"B", L"x", buf, 0, win.c_str()), 0u);
}

TEST_F(ProfileTest, BuffersTooSmall) {
  WriteBytes("[S1]\r\nkey1=0123456789\r\nkey2=x\r\n[S2]\r\n");
  // Too small by three for the ten digits of key1 and their NUL.
  wchar_t buf[8];
  // A cut value: nSize - 1 characters and a NUL.
  EXPECT_EQ(GetPrivateProfileStringW(L"S1", L"key1", L"", buf, 8, win.c_str()), 7u);
  EXPECT_EQ(std::wstring(buf), L"0123456");
  // Section names: "S1\0S2\0\0" fits exactly in 7.
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, L"", buf, 7, win.c_str()), 6u);
  // The explicit length is needed, since a string built from the bare literal would end at its
  // first NUL.
  EXPECT_EQ(std::wstring(buf, 6), std::wstring(L"S1\0S2\0", 6));
  // Key names cut: nSize - 2 and two NULs.
  EXPECT_EQ(GetPrivateProfileStringW(L"S1", nullptr, L"", buf, 8, win.c_str()), 6u);
  // Compares the whole buffer: "key1", its NUL, one letter of "key2" and the two closing NULs make
  // 8.
  EXPECT_EQ(std::wstring(buf, 8), std::wstring(L"key1\0k\0\0", 8));
  wchar_t section[64];
  DWORD n = GetPrivateProfileSectionW(L"S1", section, 64, win.c_str());
  // 15 characters and a NUL, then 6 and a NUL, make 23; the final NUL is not counted.
  EXPECT_EQ(std::wstring(section, n), std::wstring(L"key1=0123456789\0key2=x\0", 23));
}

TEST_F(ProfileTest, WritingKeepsTheRestOfTheFile) {
  WriteBytes("; header\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(L"a", L"X", L"10", win.c_str()));   // replaces, any case
  ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"z", L"3", win.c_str()));    // appended to A, before the blank
  ASSERT_TRUE(WritePrivateProfileStringW(L"C", L"k", L"v v", win.c_str()));  // new section at the end
  ASSERT_TRUE(WritePrivateProfileStringW(L"B", L"y", nullptr, win.c_str()));  // deletes the key
  // The blank line before [C] was added while y=2 still ended the file, so it remains after y is
  // deleted.
  EXPECT_EQ(ReadBytes(), "; header\r\n[A]\r\nX=10\r\nz=3\r\n\r\n[B]\r\n\r\n[C]\r\nk=v v\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(L"B", nullptr, nullptr, win.c_str()));  // deletes the section
  // That blank line counted as part of [B] and goes with it. The one after z=3 belongs to [A] and
  // stays.
  EXPECT_EQ(ReadBytes(), "; header\r\n[A]\r\nX=10\r\nz=3\r\n\r\n[C]\r\nk=v v\r\n");
  EXPECT_EQ(Get(L"C", L"k"), L"v v");
  // A key without a section is refused; only three nulls together are accepted.
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, L"k", L"v", win.c_str()));
}

TEST_F(ProfileTest, EncodingsAreKept) {
  // UTF-16 LE with its mark stays UTF-16; characters outside 1252 survive.
  std::string utf16 = "\xFF\xFE";
  // ASCII letters become UTF-16 LE by adding a zero high byte.
  for (char c : std::string("[S]\r\nk=a\r\n")) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  WriteBytes(utf16);
  // These Cyrillic letters have no place in code page 1252, so they come back intact only if the
  // file was not turned into ANSI.
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"k", L"\u041c\u0438\u0440", win.c_str()));
  std::string bytes = ReadBytes();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Get(L"S", L"k"), L"\u041c\u0438\u0440");
  // A new file is ANSI.
  std::wstring fresh = win + L".new.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"k", L"\u00e4", fresh.c_str()));
  std::ifstream in(host + ".new.ini", std::ios::binary);
  std::string ansi((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // One byte for the letter, no mark in front, and no blank line before the first section of an
  // empty file.
  EXPECT_EQ(ansi, "[S]\r\nk=\xe4\r\n");
}

TEST_F(ProfileTest, ReadsSeeWritesOfOtherWriters) {
  WriteBytes("[S]\r\nk=1\r\n");
  EXPECT_EQ(Get(L"S", L"k"), L"1");
  // The read above has filled the cache. This text is one byte longer, so the change shows even if
  // both writes carry the same time.
  WriteBytes("[S]\r\nk=22\r\n");  // the cache must notice the change of size
  EXPECT_EQ(Get(L"S", L"k"), L"22");
}

TEST_F(ProfileTest, SectionsReplaced) {
  WriteBytes("[S]\r\na=1\r\nb=2\r\n[T]\r\nc=3\r\n");
  // The literal's own terminator supplies the second NUL that ends the list.
  ASSERT_TRUE(WritePrivateProfileSectionW(L"S", L"x=9\0y=8\0", win.c_str()));
  EXPECT_EQ(ReadBytes(), "[S]\r\nx=9\r\ny=8\r\n[T]\r\nc=3\r\n");
}

}  // namespace
