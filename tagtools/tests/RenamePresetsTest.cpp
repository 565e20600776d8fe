/*
 * Checks a list of rename presets, kept as alternating name and mask lines in a UTF-16LE text
 * file, by writing raw bytes, loading them through a map object and comparing the bytes that come
 * back. The map reads its file when it is constructed and writes it when it is destroyed, unless
 * SetNoSave(true) was called; the inner blocks therefore mark the moment of saving. Helpers keep
 * the files under the test root and turn their host paths into mapped Windows paths.
 */
#include "tagtools/RenamePresets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

using OvOSAL::OvString;

namespace {

std::string Host(const std::string& name) {
  const std::string dir = sonvera::testing::TestRoot() + "/presets";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// UTF-16LE bytes of an ASCII text.
std::string Utf16(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}
// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// map opens it.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
std::string Narrow(const OvString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
  return out;
}

TEST(RenamePresetsTest, AnEditorsFileReadsLikeTheProgramsOwn) {
  const std::string own = Host("own.svd"), edited = Host("edited.svd");
  WriteFile(own, Utf16("Kurz\r\n[A]-[T]\r\nLang\r\n[A]-[B]-[R0]-[T]\r\n"));
  // Blank lines, a lone LF, a lone CR and a last line without an end must all read as the same two
  // pairs.
  WriteFile(edited, Utf16("\n\nKurz\n\n[A]-[T]\n\r\nLang\r[A]-[B]-[R0]-[T]"));
  CRenamePresetMap a(Win(own).c_str()), b(Win(edited).c_str());
  a.SetNoSave(true);
  b.SetNoSave(true);
  ASSERT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a.Entries(), b.Entries());
  OvString mask = L"untouched";
  EXPECT_TRUE(b.LookupPreset(L"Lang", mask));
  EXPECT_EQ(Narrow(mask), "[A]-[B]-[R0]-[T]");
  mask = L"untouched";
  // Names are compared with their case, and a miss leaves the caller's mask as it was.
  EXPECT_FALSE(b.LookupPreset(L"lang", mask));
  EXPECT_EQ(Narrow(mask), "untouched");
  // The walk gives both, in the map's order, then stops.
  OvString name;
  ASSERT_TRUE(a.GetFirst(name, mask));
  OvString second;
  ASSERT_TRUE(a.GetNext(second, mask));
  EXPECT_NE(Narrow(name), Narrow(second));
  EXPECT_FALSE(a.GetNext(name, mask));
  ASSERT_TRUE(a.GetFirst(name, mask));
}

TEST(RenamePresetsTest, ANameWithoutMaskIsDroppedAndTheLaterMaskWins) {
  const std::string path = Host("twice.svd");
  // "Allein" has no mask line after it, so only "Eins" counts, with the second of its two masks.
  WriteFile(path, Utf16("Eins\r\n[N]\r\nEins\r\n[T]\r\nAllein") + "x");  // and an odd last byte
  {
    CRenamePresetMap map(Win(path).c_str());
    ASSERT_EQ(map.GetCount(), 1);
    OvString mask;
    ASSERT_TRUE(map.LookupPreset(L"Eins", mask));
    EXPECT_EQ(Narrow(mask), "[T]");
  }
  // Written back at the end: the name once, CR LF after every line, no BOM.
  EXPECT_EQ(ReadFile(path), Utf16("Eins\r\n[T]\r\n"));
}

TEST(RenamePresetsTest, TheFileRoundTripsInTheMapsOrderAndNoSaveKeepsIt) {
  const std::string path = Host("round.svd");
  std::filesystem::remove(path);
  {
    CRenamePresetMap map(Win(path).c_str());
    EXPECT_EQ(map.GetCount(), 0);
    for (int i = 0; i < 8; ++i) map.SetAt(OvString(std::to_wstring(i).c_str()), OvString((L"[N]-" + std::to_wstring(i)).c_str()));
  }
  CRenamePresetMap again(Win(path).c_str());
  again.SetNoSave(true);
  ASSERT_EQ(again.GetCount(), 8);
  // The file lists the presets in the map's iteration order.
  std::string expected;
  // Filled in the same sequence as the first map, this one supplies the iteration order the file
  // must show.
  CRenamePresetMap order(L"");
  order.SetNoSave(true);
  for (int i = 0; i < 8; ++i) order.SetAt(OvString(std::to_wstring(i).c_str()), OvString((L"[N]-" + std::to_wstring(i)).c_str()));
  for (const auto& e : order.Entries()) expected += Utf16(Narrow(e.first) + "\r\n" + Narrow(e.second) + "\r\n");
  EXPECT_EQ(ReadFile(path), expected);
  {
    CRenamePresetMap cancelled(Win(path).c_str());
    cancelled.RemoveAll();
    // Without this call the destructor would write the emptied list, as the next block shows.
    cancelled.SetNoSave(true);
  }
  EXPECT_EQ(ReadFile(path), expected);
  {
    CRenamePresetMap emptied(Win(path).c_str());
    emptied.RemoveAll();
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ReadFile(path), "");
}

TEST(RenamePresetsTest, AMissingOrUnwritableFileIsAnEmptyList) {
  // Host creates the presets folder but not "none" below it, so there is nothing to read and Save
  // has no folder to write to.
  CRenamePresetMap missing(Win(Host("none/there.svd")).c_str());
  EXPECT_EQ(missing.GetCount(), 0);
  missing.SetAt(L"x", L"[N]");
  EXPECT_FALSE(missing.Save());
  missing.SetNoSave(true);
  EXPECT_FALSE(std::filesystem::exists(Host("none")));
}

TEST(RenamePresetsTest, TheDefaultFileLivesInTheUsersConfiguration) {
  const OvString path = CRenamePresetMap::DefaultPath();
  // The expected ending, backslash included, is 15 characters long.
  EXPECT_EQ(Narrow(path).substr(Narrow(path).size() - 15), "\\RenPresets.svd");
}

}  // namespace
