// The shell's folder items over host names ending in dots or spaces, beside
// names without them: each item has its own name and path, and binding or
// resolving it reaches that item and no other.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/shell/ItemIdList.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/tests/ShellTestUtil.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/system/Uuid.h"

using shelltest::Fresh;
using shelltest::Win;
using shelltest::Write;

namespace {

// Binds the whole absolute list from the desktop in one step. The caller owns the returned
// reference and must release it; null means that the path gave no list or that the binding failed.
IShellFolder* FolderOf(const std::wstring& path) {
  PIDLIST_ABSOLUTE list = ILCreateFromPathW(path.c_str());
  if (!list) return nullptr;
  IShellFolder* desktop = nullptr;
  SHGetDesktopFolder(&desktop);
  void* folder = nullptr;
  HRESULT hr = desktop->BindToObject(list, nullptr, IID_IShellFolder, &folder);
  desktop->Release();
  ILFree(list);
  return SUCCEEDED(hr) ? static_cast<IShellFolder*>(folder) : nullptr;
}

// Failures come back as marker texts that no expected name equals, so they show up in the
// comparison.
std::wstring NameOf(IShellFolder* folder, PCUITEMID_CHILD id, SHGDNF flags) {
  STRRET strret;
  if (FAILED(folder->GetDisplayNameOf(id, flags, &strret))) return L"<failed>";
  WCHAR text[MAX_PATH];
  if (FAILED(StrRetToBufW(&strret, id, text, MAX_PATH))) return L"<bad strret>";
  return text;
}

// Names are kept in the order the enumerator gives them, so comparing vectors checks the order as
// well. Each fetched id belongs to the caller and is freed after use.
std::vector<std::wstring> Enumerate(IShellFolder* folder) {
  std::vector<std::wstring> names;
  IEnumIDList* items = nullptr;
  if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items) != S_OK) return {L"<failed>"};
  PITEMID_CHILD id = nullptr;
  ULONG fetched = 0;
  while (items->Next(1, &id, &fetched) == S_OK) {
    names.push_back(NameOf(folder, id, SHGDN_INFOLDER | SHGDN_FORPARSING));
    CoTaskMemFree(id);
  }
  items->Release();
  return names;
}

// Only the last dot or space is mapped, to 0xF000 plus its code: "R.E.M." becomes R.E.M followed
// by U+F02E, its inner dots unchanged. Each such name has a plain twin or holds its own file, so a
// mix-up is visible.
TEST(ShellHostNames, FolderItemsKeepTrailingDotsAndSpaces) {
  std::string dir = Fresh("tricky");
  Write(dir + "/R.E.M./inside.txt", "dotted");
  Write(dir + "/R.E.M/plain.txt", "plain");
  Write(dir + "/Trailing /spaced.txt", "spaced");
  Write(dir + "/song.", "a");
  Write(dir + "/song", "b");
  IShellFolder* folder = FolderOf(Win(dir));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(Enumerate(folder), (std::vector<std::wstring>{L"R.E.M", L"R.E.M\uF02E", L"Trailing\uF020", L"song",
                                                          L"song\uF02E"}));
  struct {
    const wchar_t* name;
    const char* host;
    const wchar_t* content;  // the one file inside a folder
  } cases[] = {
      {L"R.E.M\uF02E", "/R.E.M.", L"inside.txt"},
      {L"R.E.M", "/R.E.M", L"plain.txt"},
      {L"Trailing\uF020", "/Trailing ", L"spaced.txt"},
      {L"song\uF02E", "/song.", nullptr},
      {L"song", "/song", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const std::wstring path = Win(dir) + L"\\" + c.name;
    // The name as enumerated and the mapped host path must agree before the list is built from it.
    EXPECT_EQ(path, Win(dir + c.host));
    PIDLIST_ABSOLUTE list = ILCreateFromPathW(path.c_str());
    ASSERT_NE(list, nullptr);
    WCHAR back[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListW(list, back));
    // The trip from path to list and back must not drop the mapped character, or the item would
    // turn into its twin.
    EXPECT_EQ(std::wstring(back), path);
    ILFree(list);
    // Null marks the plain files, which are not bound. For folders, the one file inside tells
    // which of two similar names was reached.
    if (c.content) {
      IShellFolder* inner = FolderOf(path);
      ASSERT_NE(inner, nullptr);
      EXPECT_EQ(Enumerate(inner), std::vector<std::wstring>{c.content});
      inner->Release();
    }
  }
  folder->Release();
}

}  // namespace
