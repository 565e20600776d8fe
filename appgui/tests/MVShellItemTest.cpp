// Shell items: entries of a shell folder in the file system carry a record
// named by the folder; virtual entries carry none.
#include <gtest/gtest.h>

#include <string>

#include "appgui/MVJorvoItem.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "media/FileInfo.h"
#include "platform/crt/Strings.h"
#include "platform/shell/ShellFolder.h"

namespace {

// Holds one reference on the parent and owns the child id list. The destructor frees whatever is
// still set, so an entry filled halfway, with a parent but no cloned child, is cleaned up too.
struct Entry {
  IShellFolder* parent = nullptr;
  ITEMIDLIST* child = nullptr;
  ~Entry() {
    if (child != nullptr) ILFree(child);
    if (parent != nullptr) parent->Release();
  }
};

// The entry of `list` in its parent folder; takes over the list.
bool EntryOf(ITEMIDLIST* list, Entry& entry) {
  PCUITEMID_CHILD last = nullptr;
  const HRESULT hr = SHBindToParent(list, IID_IShellFolder, reinterpret_cast<void**>(&entry.parent), &last);
  // `last` points into `list` and is no allocation of its own, so it has to be cloned before the
  // list is freed.
  if (SUCCEEDED(hr)) entry.child = ILClone(last);
  ILFree(list);
  return SUCCEEDED(hr) && entry.child != nullptr;
}

bool EntryOfPath(const std::wstring& path, Entry& entry) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return false;
  ITEMIDLIST* list = nullptr;
  // ParseDisplayName takes a writable string, hence the copy of the const path.
  std::wstring text = path;
  const HRESULT hr = desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr);
  desktop->Release();
  return SUCCEEDED(hr) && EntryOf(list, entry);
}

TEST(MVShellItem, FileSystemEntriesCarryARecordNamedByTheirFolder) {
  const std::string folder = appguitest::MakeFolder("shell");
  appguitest::WriteText(folder + "Lied.mp3", "not really audio");
  const std::wstring file = appguitest::Mapped(folder + "Lied.mp3");
  Entry entry;
  ASSERT_TRUE(EntryOfPath(file, entry));
  ITEMIDLIST* child = entry.child;
  // The item gets the address of the member and sets it to null, which keeps the destructor of
  // Entry from freeing the same list a second time. The parent pointer stays in the entry, which
  // still gives up its own reference at the end.
  auto* item = new CMVShellItem(entry.parent, &entry.child);
  EXPECT_EQ(entry.child, nullptr);  // taken over
  // The pointer saved beforehand shows that the item holds this very list and not a clone.
  EXPECT_EQ(item->GetIdList(), child);
  ASSERT_NE(item->GetFileInfo(), nullptr);
  EXPECT_EQ(_wcsicmp(item->GetParsingName(), file.c_str()), 0);
  EXPECT_EQ(_wcsicmp(item->GetFileInfo()->GetPath().ToString(), file.c_str()), 0);
  EXPECT_FALSE(item->IsFolder());
  EXPECT_EQ(std::wstring(item->GetText()), L"Lied.mp3");
  // Stale records are read again from the parsing name.
  item->GetFileInfo()->SetUpToDate(false);
  CFileInfo* again = item->GetFileInfo(FALSE);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::wstring(again->GetName()), L"Lied.mp3");
  item->Release();

  Entry dir;
  ASSERT_TRUE(EntryOfPath(appguitest::Mapped(folder), dir));
  auto* folderItem = new CMVShellItem(dir.parent, &dir.child);
  ASSERT_NE(folderItem->GetFileInfo(), nullptr);
  EXPECT_TRUE(folderItem->IsFolder());
  const std::wstring path = static_cast<const wchar_t*>(folderItem->GetFileInfo()->GetPath().ToString());
  // The record of a folder ends its path with a backslash, unlike the file's record above.
  EXPECT_EQ(path.back(), L'\\');
  folderItem->Release();
}

TEST(MVShellItem, VirtualFoldersHaveNoRecord) {
  // CSIDL_DRIVES is the computer folder, which has a place in the shell namespace but no path on
  // disk.
  ITEMIDLIST* computer = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer)));
  Entry entry;
  ASSERT_TRUE(EntryOf(computer, entry));
  auto* item = new CMVShellItem(entry.parent, &entry.child);
  EXPECT_EQ(item->GetFileInfo(), nullptr);
  EXPECT_EQ(std::wstring(item->GetText()), L"Arbeitsplatz");
  item->Release();
  // Without folder or id list the item stays empty.
  auto* empty = new CMVShellItem(nullptr, nullptr);
  EXPECT_EQ(empty->GetFileInfo(), nullptr);
  EXPECT_EQ(empty->GetFileInfo(FALSE), nullptr);
  empty->Release();
}

}  // namespace
