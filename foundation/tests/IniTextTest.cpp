// The foundation's own ini reader and writer: encodings kept on write-back,
// the profile functions' reading rules, safe replacement and the hand-over
// to the configuration library's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/detail/IniText.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using OvOSAL::detail::IniSections;
using OvOSAL::detail::IniText;

// Each test, and each encoding case, passes its own name, so no test reads or overwrites another's
// file.
std::string HostFile(const std::string& name) { return sonvera::testing::TestRoot() + "/initext-" + name; }
std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// Binary mode keeps the \r\n pairs and the zero bytes of the UTF-16 cases as given. The temporary
// stream closes at the end of the statement, so the bytes are in the file before the caller loads
// it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
// A file that can't be opened gives an empty string, which then shows up as a failed comparison in
// the caller.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct EncodingCase {
  const char* name;
  std::string bytes;   // "[s]\r\nk=Größe\r\n" in the case's encoding
  std::string prefix;  // what the saved file starts with
};

// Writes each code unit low byte first: ö (U+00F6) becomes F6 00. The mark FF FE is the same order
// applied to U+FEFF.
std::string Utf16(const std::u16string& text, bool mark) {
  std::string out = mark ? "\xFF\xFE" : "";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST(IniText, ReadsEachEncodingAndWritesItBackTheSame) {
  // The literals are split before the "e" of Größe because a hex escape takes every hex digit that
  // follows; unsplit, \x9F and e would merge into one escape.
  const EncodingCase cases[] = {
      {"utf16", Utf16(u"[s]\r\nk=Größe\r\n", true), "\xFF\xFE[\0s\0]\0"},
      {"utf16-nomark", Utf16(u"[s]\r\nk=Größe\r\n", false), "[\0s\0]\0"},
      {"utf8-mark", "\xEF\xBB\xBF[s]\r\nk=Gr\xC3\xB6\xC3\x9F" "e\r\n", "\xEF\xBB\xBF[s]"},
      {"utf8", "[s]\r\nk=Gr\xC3\xB6\xC3\x9F" "e\r\n", "[s]\r\nk=Gr\xC3\xB6"},
      {"ansi", "[s]\r\nk=Gr\xF6\xDF" "e\r\n", "[s]\r\nk=Gr\xF6\xDF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = HostFile(c.name);
    WriteBytes(file, c.bytes);
    IniText ini;
    ASSERT_TRUE(ini.Load(Mapped(file)));
    // The file has s and k in lower case, so this lookup also needs names to match regardless of
    // case.
    EXPECT_EQ(ini.GetString(L"S", L"K", L""), L"Größe");
    ini.SetString(L"s", L"neu", L"ä");
    ASSERT_TRUE(ini.Save(Mapped(file)));
    std::string saved = ReadBytes(file);
    // Without a mark the UTF-16 text is written with one (ours are new files).
    std::string prefix = std::string(c.name) == "utf16-nomark" ? "\xFF\xFE" : c.prefix;
    EXPECT_EQ(saved.substr(0, prefix.size()), prefix);
    // A fresh object, so both values must come from the saved file and not from what the first one
    // still holds.
    IniText again;
    ASSERT_TRUE(again.Load(Mapped(file)));
    EXPECT_EQ(again.GetString(L"s", L"k", L""), L"Größe");
    EXPECT_EQ(again.GetString(L"s", L"neu", L""), L"ä");
  }
}

TEST(IniText, ReadsAsTheProfileFunctionsDo) {
  const std::string file = HostFile("rules");
  WriteBytes(file,
             "; comment\r\nvorher=1\r\n[Eins]\r\n  Key = first \r\nkey=second\r\nquoted=\"  a b \"\r\n"
             "nummer= -42abc\r\nbig=99999999999\r\nrect=1,2,3,4\r\nbadrect=1,2,x,4\r\n[eins]\r\nmore=x\r\n");
  IniText ini;
  ASSERT_TRUE(ini.Load(Mapped(file)));
  // Key and key are the same name, and the first entry wins over "second". The blanks around name
  // and value are dropped, while quotes keep theirs, as the next check shows.
  EXPECT_EQ(ini.GetString(L"EINS", L"KEY", L""), L"first");
  EXPECT_EQ(ini.GetString(L"eins", L"quoted", L""), L"  a b ");
  EXPECT_EQ(ini.GetString(L"eins", L"more", L""), L"x") << "a repeated section continues the first";
  EXPECT_FALSE(ini.HasKey(L"eins", L"vorher")) << "entries before any section belong to none";
  // Reading stops at the first character that is no digit, so -42abc gives -42 and not the default
  // 7.
  EXPECT_EQ(ini.GetInt(L"eins", L"nummer", 7), -42);
  // 99999999999 becomes 0xFFFFFFFF, which is -1 as a signed int; merely cutting off the upper bits
  // would give 1215752191.
  EXPECT_EQ(ini.GetInt(L"eins", L"big", 7), -1) << "clamped to 32 bits as GetPrivateProfileInt does";
  EXPECT_EQ(ini.GetInt(L"eins", L"fehlt", 7), 7);
  RECT r{};
  ASSERT_TRUE(ini.GetRect(L"eins", L"rect", &r));
  // The weights give each field its own decimal digit: 1 + 20 + 300 + 4000 = 4321, so swapped
  // fields would change the sum.
  EXPECT_EQ(r.left + r.top * 10 + r.right * 100 + r.bottom * 1000, 4321);
  EXPECT_FALSE(ini.GetRect(L"eins", L"badrect", &r));
  ASSERT_EQ(ini.SectionNames().size(), 1u);
  // Must remove both Key and key; if only the first went, HasKey would still find "second".
  ini.RemoveKey(L"EINS", L"key");
  EXPECT_FALSE(ini.HasKey(L"eins", L"key"));
  ini.RemoveSection(L"Eins");
  EXPECT_TRUE(ini.SectionNames().empty());
}

TEST(IniText, MissingFileIsAnErrorAndCreatesNothing) {
  const std::string file = HostFile("missing");
  IniText ini;
  EXPECT_FALSE(ini.Load(Mapped(file)));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(IniText, AFailedSaveLeavesTheOriginalAndNoLeftovers) {
  const std::string folder = HostFile("failing");
  // The folder blocks the target name while its parent stays usable, so a temporary file left by
  // the failed save would be found there.
  std::filesystem::create_directories(folder + "/target.ini");  // a folder where the file should go
  IniText ini;
  ini.SetString(L"a", L"b", L"c");
  EXPECT_FALSE(ini.Save(Mapped(folder + "/target.ini")));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/target.ini"));
  // The one entry allowed is target.ini itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  EXPECT_FALSE(ini.Save(Mapped(folder + "/no/such/folder.ini")));
}

TEST(IniText, OwnerOnlyFilesAreTheOwnersAlone) {
  const std::string file = HostFile("secret");
  WriteBytes(file, "[a]\r\nb=c\r\n");
  // Starts out readable by everyone, so the 0600 checked below has to come from Save and not from
  // the umask.
  chmod(file.c_str(), 0644);
  IniText ini;
  ASSERT_TRUE(ini.Load(Mapped(file)));
  ini.SetString(L"a", L"pass", L"x");
  ASSERT_TRUE(ini.Save(Mapped(file), true));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A stand-in for the configuration library: records what reaches it.
IniSections g_stored;
std::wstring g_lastPath;
bool g_lastOwnerOnly = false;
// Always succeeds and never looks at the disk, so a load of a path that doesn't exist can only
// succeed through this function.
bool FakeLoad(const std::wstring& path, IniSections& sections) {
  g_lastPath = path;
  sections = g_stored;
  return true;
}
// Overwrites what FakeLoad hands out, so the test can inspect the saved sections in g_stored.
bool FakeSave(const std::wstring& path, const IniSections& sections, bool ownerOnly) {
  g_lastPath = path;
  g_stored = sections;
  g_lastOwnerOnly = ownerOnly;
  return true;
}

TEST(IniText, GoesThroughAnInstalledSource) {
  // Static, so the struct outlives the time its address is installed.
  static const OvOSAL::detail::IniFileSource source{&FakeLoad, &FakeSave};
  g_stored = {{L"Dumps", {{L"type", L"2"}}}};
  OvOSAL::detail::SetIniFileSource(&source);
  IniText ini;
  EXPECT_TRUE(ini.Load(L"Z:\\nowhere\\debug.ini"));
  EXPECT_EQ(g_lastPath, L"Z:\\nowhere\\debug.ini");
  EXPECT_EQ(ini.GetInt(L"dumps", L"TYPE", 0), 2);
  // Has to find the stored Dumps section and its type entry despite the different case; a second
  // section would break the size check below.
  ini.SetInt(L"dumps", L"type", 3);
  EXPECT_TRUE(ini.Save(L"Z:\\nowhere\\debug.ini", true));
  EXPECT_TRUE(g_lastOwnerOnly);
  ASSERT_EQ(g_stored.size(), 1u);
  EXPECT_EQ(g_stored[0].entries[0].second, L"3");
  // The source applies beyond this one object, so it is taken out again before other tests load
  // real files.
  OvOSAL::detail::SetIniFileSource(nullptr);
  EXPECT_FALSE(ini.Load(L"Z:\\nowhere\\debug.ini")) << "back to the built-in reader";
}

}  // namespace
