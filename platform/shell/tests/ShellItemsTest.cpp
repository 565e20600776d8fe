/*
 * Checks the shell's item functions against real folders and files made under the test root. A
 * test makes its own folder by host path, maps that to a Windows path, turns the path into an ID
 * list and the list into an IShellItem, then compares the names, attributes, parent and order the
 * item reports. ID lists, items and returned names are each released by the code that obtained
 * them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/shell/FileOperations.h"
#include "platform/shell/ShellItems.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/Uuid.h"

namespace {

// The counter is shared by all tags, so no two calls in one process return the same path: "names"
// may get items-names-0 and "iface" then items-iface-1.
std::string Fresh(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::string path = sonvera::testing::TestRoot() + "/items-" + tag + "-" + std::to_string(counter++);
  std::filesystem::create_directories(path);
  return path;
}

std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// The caller owns the returned reference and must Release it. Null means that either the path gave
// no ID list or no item could be made from it.
IShellItem* ItemOf(const std::wstring& path) {
  PIDLIST_ABSOLUTE list = ILCreateFromPathW(path.c_str());
  if (!list) return nullptr;
  void* item = nullptr;
  HRESULT hr = SHCreateItemFromIDList(list, IID_IShellItem, &item);
  ILFree(list);
  return hr == S_OK ? static_cast<IShellItem*>(item) : nullptr;
}

// A failed call yields the text "<failed>", so it shows up as a mismatch in the caller's
// comparison. The name is copied before its buffer is freed.
std::wstring Name(IShellItem* item, SIGDN form) {
  LPWSTR name = nullptr;
  if (FAILED(item->GetDisplayName(form, &name))) return L"<failed>";
  std::wstring out = name;
  CoTaskMemFree(name);
  return out;
}

}  // namespace

TEST(ShellItems, BoundByNameFromShell32) {
  HMODULE shell = LoadLibraryW(L"Shell32.dll");
  ASSERT_NE(shell, nullptr);
  for (const char* name : {"ILCreateFromPathW", "ILFree", "SHCreateItemFromIDList", "SHFileOperationW",
                           "SHGetKnownFolderPath"})
    EXPECT_NE(GetProcAddress(shell, name), nullptr) << name;
  FreeLibrary(shell);
}

TEST(ShellItems, DisplayNamesTable) {
  std::string dir = Fresh("names");
  std::filesystem::create_directories(dir + "/Rock Music");
  // The temporary stream closes at the end of this statement, so the file exists before any item
  // is made from it.
  std::ofstream(dir + "/Song.mp3") << "x";
  struct Case {
    std::wstring path;
    SIGDN form;
    std::wstring name;
  } cases[] = {
      {Win(dir + "/Song.mp3"), SIGDN_NORMALDISPLAY, L"Song.mp3"},
      {Win(dir + "/song.MP3"), SIGDN_FILESYSPATH, Win(dir + "/Song.mp3")},  // spelled as on disk
      {Win(dir + "/Rock Music") + L"\\", SIGDN_NORMALDISPLAY, L"Rock Music"},
      {Win(dir + "/Rock Music"), SIGDN_PARENTRELATIVEPARSING, L"Rock Music"},
      {Win(dir + "/Rock Music"), SIGDN_URL, L"file:///" + Win(dir + "/Rock Music").substr(0, 2) + L"/" +
                                                [&] {
                                                  std::wstring rest = Win(dir + "/Rock Music").substr(3);
                                                  std::wstring out;
                                                  for (wchar_t ch : rest)
                                                    out += ch == L'\\' ? std::wstring(L"/")
                                                           : ch == L' ' ? std::wstring(L"%20")
                                                                        : std::wstring(1, ch);
                                                  return out;
                                                }()},
  };
  for (const Case& c : cases) {
    IShellItem* item = ItemOf(c.path);
    ASSERT_NE(item, nullptr) << c.path;
    EXPECT_EQ(Name(item, c.form), c.name) << c.path;
    item->Release();
  }
  IShellItem* drive = ItemOf(L"C:\\");
  ASSERT_NE(drive, nullptr);
  std::wstring shown = Name(drive, SIGDN_NORMALDISPLAY);
  // The suffix " (C:)" is five characters, so a longer name proves that a label stands before it.
  // "<failed>" passes this check with eight characters but fails the next one.
  EXPECT_GT(shown.size(), 5u);
  EXPECT_EQ(shown.substr(shown.size() - 5), L" (C:)") << shown;
  LPWSTR unused = nullptr;
  EXPECT_EQ(drive->GetDisplayName(static_cast<SIGDN>(12345), &unused), E_INVALIDARG);
  IShellItem* parent = nullptr;
  EXPECT_EQ(drive->GetParent(&parent), E_FAIL);  // the computer is no folder here
  drive->Release();
}

TEST(ShellItems, MissingPathsAndInterfaces) {
  std::string dir = Fresh("iface");
  EXPECT_EQ(ILCreateFromPathW(Win(dir + "/missing").c_str()), nullptr);
  EXPECT_EQ(ILCreateFromPathW(nullptr), nullptr);
  PIDLIST_ABSOLUTE list = ILCreateFromPathW(Win(dir).c_str());
  ASSERT_NE(list, nullptr);
  // Starts as a non-null value so that the null check below proves the failing call cleared it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(SHCreateItemFromIDList(list, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(SHCreateItemFromIDList(nullptr, IID_IShellItem, &object), E_INVALIDARG);
  ASSERT_EQ(SHCreateItemFromIDList(list, IID_IShellItem, &object), S_OK);
  // Freed before the item is used, so the checks below also show that the item does not depend on
  // the caller's list.
  ILFree(list);
  auto* item = static_cast<IShellItem*>(object);
  SFGAOF attributes = 0;
  // S_OK here means that every requested attribute is set.
  EXPECT_EQ(item->GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM, &attributes), S_OK);
  EXPECT_EQ(attributes, SFGAO_FOLDER | SFGAO_FILESYSTEM);
  IShellItem* parent = nullptr;
  ASSERT_EQ(item->GetParent(&parent), S_OK);
  // Fresh creates its folder directly under the test root, so the parent must be that root.
  EXPECT_EQ(Name(parent, SIGDN_FILESYSPATH), Win(sonvera::testing::TestRoot()));
  int order = 0;
  // Differing items give S_FALSE and a non-zero order; an item compared with itself gives S_OK.
  EXPECT_EQ(item->Compare(parent, 0, &order), S_FALSE);
  EXPECT_NE(order, 0);
  EXPECT_EQ(item->Compare(item, 0, &order), S_OK);
  void* handler = nullptr;
  EXPECT_EQ(item->BindToHandler(nullptr, IID_IUnknown, IID_IUnknown, &handler), MK_E_NOOBJECT);
  parent->Release();
  item->Release();
}
