/*
 * Exercises folder objects through their COM interfaces: listing, names, attributes, order,
 * binding, renaming, icons and the shell's allocator. FolderOf goes from the desktop to the folder
 * of a directory, Child turns a name into an id below that folder, and NameOf and Enumerate turn
 * ids back into text to compare. An id has a meaning only together with the folder it is relative
 * to, so the helpers take both. The tests free the ids they receive and call Release on the
 * interfaces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/shell/FileInfo.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/tests/ShellTestUtil.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/system/Uuid.h"

using shelltest::Fresh;
using shelltest::Win;
using shelltest::Write;

namespace {

// A folder object for a Windows path, through the desktop as programs do.
IShellFolder* FolderOf(const std::wstring& path) {
  PIDLIST_ABSOLUTE list = ILCreateFromPathW(path.c_str());
  if (!list) return nullptr;
  IShellFolder* desktop = nullptr;
  SHGetDesktopFolder(&desktop);
  void* folder = nullptr;
  // An absolute list is relative to the desktop, so one bind reaches a directory at any depth. The
  // reference it yields passes to the caller, who has to release it.
  HRESULT hr = desktop->BindToObject(list, nullptr, IID_IShellFolder, &folder);
  desktop->Release();
  ILFree(list);
  return SUCCEEDED(hr) ? static_cast<IShellFolder*>(folder) : nullptr;
}

std::wstring NameOf(IShellFolder* folder, PCUITEMID_CHILD id, SHGDNF flags) {
  STRRET strret;
  if (FAILED(folder->GetDisplayNameOf(id, flags, &strret))) return L"<failed>";
  WCHAR text[MAX_PATH];
  // The conversion also frees wide text held by `strret`, so `strret` must not be used again
  // afterwards.
  if (FAILED(StrRetToBufW(&strret, id, text, MAX_PATH))) return L"<bad strret>";
  return text;
}

std::vector<std::wstring> Enumerate(IShellFolder* folder, SHCONTF flags) {
  std::vector<std::wstring> names;
  IEnumIDList* items = nullptr;
  // S_FALSE counts as a failure here too. A case that expects no names, such as flags of 0,
  // therefore needs S_OK and an enumerator with nothing in it.
  if (folder->EnumObjects(nullptr, flags, &items) != S_OK) return {L"<failed>"};
  PITEMID_CHILD id = nullptr;
  ULONG fetched = 0;
  while (items->Next(1, &id, &fetched) == S_OK) {
    EXPECT_EQ(fetched, 1u);
    names.push_back(NameOf(folder, id, SHGDN_INFOLDER | SHGDN_FORPARSING));
    CoTaskMemFree(id);
  }
  items->Release();
  return names;
}

// ParseDisplayName takes a writable string, so it gets a copy. The result is null when parsing
// fails and otherwise belongs to the caller. A name with a backslash, such as zeta\INNER.txt,
// gives a list of more than one id.
PITEMID_CHILD Child(IShellFolder* folder, const std::wstring& name) {
  std::wstring copy = name;
  PIDLIST_RELATIVE id = nullptr;
  return SUCCEEDED(folder->ParseDisplayName(nullptr, nullptr, copy.data(), nullptr, &id, nullptr)) ? id : nullptr;
}

}  // namespace

TEST(ShellFolders, EnumeratesATreeWithHiddenFiles) {
  std::string dir = Fresh("enum");
  Write(dir + "/b song.mp3", "x");
  Write(dir + "/A cover.jpg", "x");
  Write(dir + "/.hidden.txt", "x");
  std::filesystem::create_directories(dir + "/Zeta");
  std::filesystem::create_directories(dir + "/alpha");
  std::filesystem::create_directories(dir + "/.cache");
  IShellFolder* folder = FolderOf(Win(dir));
  ASSERT_NE(folder, nullptr);
  struct Case {
    SHCONTF flags;
    std::vector<std::wstring> names;  // folders first, then files, by name without case
  } cases[] = {
      {SHCONTF_FOLDERS, {L"alpha", L"Zeta"}},
      {SHCONTF_NONFOLDERS, {L"A cover.jpg", L"b song.mp3"}},
      {SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, {L"alpha", L"Zeta", L"A cover.jpg", L"b song.mp3"}},
      {SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, {L".cache", L"alpha", L"Zeta"}},
      {SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
       {L".cache", L"alpha", L"Zeta", L".hidden.txt", L"A cover.jpg", L"b song.mp3"}},
      {0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Enumerate(folder, c.flags), c.names) << c.flags;

  // Next with several at once, Skip, Reset and Clone.
  IEnumIDList* items = nullptr;
  ASSERT_EQ(folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items), S_OK);
  PITEMID_CHILD ids[8] = {};
  ULONG fetched = 0;
  // Fewer items than asked for is S_FALSE, yet the four ids were handed out and have to be freed.
  EXPECT_EQ(items->Next(8, ids, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 4u);
  for (ULONG i = 0; i < fetched; ++i) CoTaskMemFree(ids[i]);
  EXPECT_EQ(items->Next(1, ids, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(items->Reset(), S_OK);
  // Of alpha, Zeta, A cover.jpg and b song.mp3 only the last is left after this. The clone made
  // next starts from that position.
  EXPECT_EQ(items->Skip(3), S_OK);
  IEnumIDList* clone = nullptr;
  ASSERT_EQ(items->Clone(&clone), S_OK);
  // The count may be null only because a single item is asked for.
  ASSERT_EQ(clone->Next(1, ids, nullptr), S_OK);
  EXPECT_EQ(NameOf(folder, ids[0], SHGDN_INFOLDER), L"b song.mp3");
  CoTaskMemFree(ids[0]);
  // One item is left, so skipping five runs past the end.
  EXPECT_EQ(items->Skip(5), S_FALSE);
  clone->Release();
  items->Release();

  // A folder that went away cannot be listed.
  std::filesystem::remove_all(dir);
  IEnumIDList* gone = nullptr;
  // The folder was bound while the directory existed, so this failure has to come from looking at
  // the disk again when listing.
  EXPECT_TRUE(FAILED(folder->EnumObjects(nullptr, SHCONTF_FOLDERS, &gone)));
  EXPECT_EQ(gone, nullptr);
  folder->Release();
}

TEST(ShellFolders, DesktopAndComputer) {
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  std::vector<std::wstring> top = Enumerate(desktop, SHCONTF_FOLDERS);
  ASSERT_FALSE(top.empty());
  // The computer is listed first. Being virtual it has no path, so its parsing name is its class
  // id behind a double colon.
  EXPECT_EQ(top[0], L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");

  PIDLIST_ABSOLUTE computerList = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computerList), S_OK);
  // The computer lies directly below the desktop, so its absolute list has one id and also serves
  // as a child id of the desktop folder.
  EXPECT_EQ(NameOf(desktop, computerList, SHGDN_NORMAL), L"Arbeitsplatz");
  SFGAOF attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER;
  PCUITEMID_CHILD one[] = {computerList};
  // `attributes` works both ways: the bits set on entry are the question, and those still set on
  // return are the answer.
  ASSERT_EQ(desktop->GetAttributesOf(1, one, &attributes), S_OK);
  EXPECT_EQ(attributes, SFGAO_FOLDER | SFGAO_HASSUBFOLDER);  // a folder, but not of the file system

  void* object = nullptr;
  ASSERT_EQ(desktop->BindToObject(computerList, nullptr, IID_IShellFolder, &object), S_OK);
  auto* computer = static_cast<IShellFolder*>(object);
  std::vector<std::wstring> drives = Enumerate(computer, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
  // C: (the program's system drive) and Z: (the host's root) are always there.
  EXPECT_NE(std::find(drives.begin(), drives.end(), L"C:\\"), drives.end());
  EXPECT_NE(std::find(drives.begin(), drives.end(), L"Z:\\"), drives.end());
  // Drives count as folders, so asking for non-folders alone finds nothing.
  EXPECT_TRUE(Enumerate(computer, SHCONTF_NONFOLDERS).empty());

  PITEMID_CHILD c = Child(computer, L"C:\\");
  ASSERT_NE(c, nullptr);
  std::wstring shown = NameOf(computer, c, SHGDN_INFOLDER);
  // The label in front of the drive letter depends on the machine, so only the last five
  // characters are compared. This check proves that there is a label and keeps the subtraction
  // below from wrapping around.
  ASSERT_GT(shown.size(), 5u);
  EXPECT_EQ(shown.substr(shown.size() - 5), L" (C:)");
  EXPECT_EQ(NameOf(computer, c, SHGDN_FORPARSING), L"C:\\");
  CoTaskMemFree(c);

  // "::{computer}" parses on the desktop, and so does a path below it.
  PIDLIST_ABSOLUTE parsed = nullptr;
  // The class id is written in lower case here and must still lead to the same item.
  ASSERT_EQ(SHParseDisplayName(L"::{20d04fe0-3aea-1069-a2d8-08002b30309d}", nullptr, &parsed, 0, nullptr), S_OK);
  EXPECT_TRUE(ILIsEqual(parsed, computerList));
  ILFree(parsed);
  computer->Release();
  ILFree(computerList);

  // Files in the desktop folder are the desktop's own children.
  WCHAR desktopDir[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, nullptr, 0, desktopDir), S_OK);
  std::string host;
  // Write is given a host path, so the Windows path of the desktop folder has to be mapped first.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(desktopDir, sonvera::win32::MapPurpose::Existing, host));
  Write(host + "/Notiz.txt", "x");
  std::vector<std::wstring> withFiles = Enumerate(desktop, SHCONTF_NONFOLDERS);
  EXPECT_NE(std::find(withFiles.begin(), withFiles.end(), L"Notiz.txt"), withFiles.end());
  PITEMID_CHILD note = Child(desktop, L"Notiz.txt");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(NameOf(desktop, note, SHGDN_FORPARSING), std::wstring(desktopDir) + L"\\Notiz.txt");
  CoTaskMemFree(note);
  desktop->Release();
}

TEST(ShellFolders, DisplayNamesAndStrRet) {
  std::string dir = Fresh("names");
  Write(dir + "/Lied (Remix).MP3", "x");
  IShellFolder* folder = FolderOf(Win(dir));
  ASSERT_NE(folder, nullptr);
  // Looked up in lower case; the names expected below show that the id carries the spelling on
  // disk.
  PITEMID_CHILD song = Child(folder, L"lied (remix).mp3");
  ASSERT_NE(song, nullptr);
  // SHGDN_FORPARSING alone gives the full path, and with SHGDN_INFOLDER just the name. The
  // extension is kept in all of these forms.
  struct Case {
    SHGDNF flags;
    std::wstring name;
  } cases[] = {
      {SHGDN_NORMAL, L"Lied (Remix).MP3"},
      {SHGDN_INFOLDER, L"Lied (Remix).MP3"},
      {SHGDN_INFOLDER | SHGDN_FOREDITING, L"Lied (Remix).MP3"},
      {SHGDN_INFOLDER | SHGDN_FORPARSING, L"Lied (Remix).MP3"},
      {SHGDN_FORPARSING, Win(dir + "/Lied (Remix).MP3")},
      {SHGDN_FORADDRESSBAR | SHGDN_FORPARSING, Win(dir + "/Lied (Remix).MP3")},
  };
  for (const Case& c : cases) EXPECT_EQ(NameOf(folder, song, c.flags), c.name) << c.flags;

  // StrRetToStrW frees the wide text it was given and hands out its own copy.
  STRRET strret;
  ASSERT_EQ(folder->GetDisplayNameOf(song, SHGDN_INFOLDER, &strret), S_OK);
  // pOleStr shares its storage with the other forms, so it may be read only once the type is
  // known.
  ASSERT_EQ(strret.uType, STRRET_WSTR);
  LPWSTR text = nullptr;
  ASSERT_EQ(StrRetToStrW(&strret, song, &text), S_OK);
  EXPECT_STREQ(text, L"Lied (Remix).MP3");
  // With the pointer cleared, a second conversion cannot free the same text again.
  EXPECT_EQ(strret.pOleStr, nullptr);
  CoTaskMemFree(text);

  // 8-bit forms are in the system code page (Windows-1252 here).
  STRRET narrow;
  narrow.uType = STRRET_CSTR;
  // The literal is split before the e because \xDF would otherwise take it as one more hex digit.
  std::strcpy(narrow.cStr, "Gr\xFC\xDF" "e");
  WCHAR buffer[MAX_PATH];
  ASSERT_EQ(StrRetToBufW(&narrow, nullptr, buffer, MAX_PATH), S_OK);
  EXPECT_STREQ(buffer, L"Grüße");
  // A size of 3 leaves room for two characters and the terminator. Cutting the text is not an
  // error.
  ASSERT_EQ(StrRetToBufW(&narrow, nullptr, buffer, 3), S_OK);  // cut to cch - 1
  EXPECT_STREQ(buffer, L"Gr");
  // Size 8 covers two size bytes, the kind byte, four letters and their terminator; the last two
  // zeros end the list. The offset counts from the start of the id, so 3 lands on the a.
  BYTE id[] = {8, 0, 0x99, 'a', 'b', 'c', 'd', 0, 0, 0};
  STRRET offset;
  offset.uType = STRRET_OFFSET;
  offset.uOffset = 3;
  ASSERT_EQ(StrRetToBufW(&offset, reinterpret_cast<PCUITEMID_CHILD>(id), buffer, MAX_PATH), S_OK);
  EXPECT_STREQ(buffer, L"abcd");
  // An offset means nothing without the id it points into.
  EXPECT_EQ(StrRetToBufW(&offset, nullptr, buffer, MAX_PATH), E_INVALIDARG);
  STRRET bad;
  bad.uType = 7;
  EXPECT_TRUE(FAILED(StrRetToBufW(&bad, nullptr, buffer, MAX_PATH)));
  // The buffer must come back empty, not with text from an earlier conversion.
  EXPECT_EQ(buffer[0], 0);

  CoTaskMemFree(song);
  folder->Release();
}

TEST(ShellFolders, AttributesOfItems) {
  std::string dir = Fresh("attrs");
  Write(dir + "/song.mp3", "x");
  Write(dir + "/.secret", "x");
  Write(dir + "/Verknüpfung.lnk", "x");
  std::filesystem::create_directories(dir + "/Leer");
  std::filesystem::create_directories(dir + "/Voll/Unter");
  IShellFolder* folder = FolderOf(Win(dir));
  ASSERT_NE(folder, nullptr);
  // SFGAO_READONLY is asked for although no case expects it, so a bit that is merely left standing
  // makes the comparison fail.
  const SFGAOF asked = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER | SFGAO_HIDDEN | SFGAO_STREAM |
                       SFGAO_LINK | SFGAO_CANRENAME | SFGAO_READONLY;
  // A leading dot makes a file hidden and the ending .lnk makes it a link. Of the two directories
  // only Voll contains another one, hence its SFGAO_HASSUBFOLDER.
  struct Case {
    const wchar_t* name;
    SFGAOF expected;
  } cases[] = {
      {L"song.mp3", SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_CANRENAME},
      {L".secret", SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_CANRENAME | SFGAO_HIDDEN},
      {L"Verknüpfung.lnk", SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_CANRENAME | SFGAO_LINK},
      {L"Leer", SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_CANRENAME},
      {L"Voll", SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_CANRENAME | SFGAO_HASSUBFOLDER},
  };
  std::vector<PITEMID_CHILD> all;
  for (const Case& c : cases) {
    PITEMID_CHILD id = Child(folder, c.name);
    ASSERT_NE(id, nullptr) << c.name;
    // Set anew for each item, because the call replaces the question with its answer.
    SFGAOF attributes = asked;
    PCUITEMID_CHILD one[] = {id};
    ASSERT_EQ(folder->GetAttributesOf(1, one, &attributes), S_OK) << c.name;
    EXPECT_EQ(attributes, c.expected) << c.name;
    all.push_back(id);
  }
  // Several items: what they all have.
  SFGAOF common = asked;
  std::vector<PCUITEMID_CHILD> ids(all.begin(), all.end());
  // Only bits shared by all five items remain: the directories remove SFGAO_STREAM, the files
  // remove SFGAO_FOLDER, and hidden or link hold for single items.
  ASSERT_EQ(folder->GetAttributesOf(static_cast<UINT>(ids.size()), ids.data(), &common), S_OK);
  EXPECT_EQ(common, SFGAO_FILESYSTEM | SFGAO_CANRENAME);

  // SFGAO_VALIDATE notices an item that is gone.
  std::filesystem::remove(dir + "/song.mp3");
  SFGAOF validate = SFGAO_VALIDATE | SFGAO_FILESYSTEM;
  // all[0] is the id of song.mp3, made before the file was removed; an id does not keep its file
  // alive.
  PCUITEMID_CHILD gone[] = {all[0]};
  EXPECT_EQ(folder->GetAttributesOf(1, gone, &validate), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  for (PITEMID_CHILD id : all) CoTaskMemFree(id);
  folder->Release();
}

TEST(ShellFolders, CompareBindAndRename) {
  std::string dir = Fresh("cmp");
  Write(dir + "/b.txt", "x");
  Write(dir + "/A.txt", "x");
  Write(dir + "/Zeta/inner.txt", "inner");
  IShellFolder* folder = FolderOf(Win(dir));
  ASSERT_NE(folder, nullptr);
  PITEMID_CHILD a = Child(folder, L"A.txt");
  PITEMID_CHILD b = Child(folder, L"b.txt");
  PITEMID_CHILD zeta = Child(folder, L"Zeta");
  PIDLIST_RELATIVE inner = Child(folder, L"zeta\\INNER.txt");
  ASSERT_TRUE(a && b && zeta && inner);
  auto order = [&](PCUIDLIST_RELATIVE x, PCUIDLIST_RELATIVE y) {
    // CompareIDs returns its result as a signed 16-bit number in the low half of the HRESULT. The
    // cast brings the sign back: 0xFFFF becomes -1 and not 65535.
    return static_cast<short>(HRESULT_CODE(folder->CompareIDs(0, x, y)));
  };
  EXPECT_LT(order(a, b), 0);     // names without case
  EXPECT_GT(order(b, a), 0);
  EXPECT_EQ(order(a, a), 0);
  EXPECT_LT(order(zeta, a), 0);  // folders before files
  EXPECT_LT(order(zeta, inner), 0);  // a parent before what is in it
  EXPECT_EQ(NameOf(folder, inner, SHGDN_FORPARSING), Win(dir + "/Zeta/inner.txt"));

  // Binding: folders give folders, files do not; a file gives its stream.
  void* object = nullptr;
  EXPECT_EQ(folder->BindToObject(a, nullptr, IID_IShellFolder, &object), HRESULT_FROM_WIN32(ERROR_DIRECTORY));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(folder->BindToObject(zeta, nullptr, IID_IStream, &object), E_NOINTERFACE);
  ASSERT_EQ(folder->BindToObject(zeta, nullptr, IID_IShellFolder, &object), S_OK);
  auto* sub = static_cast<IShellFolder*>(object);
  EXPECT_EQ(Enumerate(sub, SHCONTF_NONFOLDERS), std::vector<std::wstring>{L"inner.txt"});
  sub->Release();
  // `inner` holds two ids, Zeta and the file, so the folder has to go through the subfolder to
  // reach the stream.
  ASSERT_EQ(folder->BindToStorage(inner, nullptr, IID_IStream, &object), S_OK);
  auto* stream = static_cast<IStream*>(object);
  char bytes[16] = {};
  ULONG read = 0;
  stream->Read(bytes, sizeof bytes, &read);
  EXPECT_EQ(std::string(bytes, read), "inner");
  stream->Release();

  // SHBindToParent hands back the parent folder and the last id.
  PIDLIST_ABSOLUTE full = ILCreateFromPathW(Win(dir + "/Zeta/inner.txt").c_str());
  PCUITEMID_CHILD last = nullptr;
  // `last` points into `full` and is not a copy. It is not freed by itself, and `full` has to live
  // until the last use of it.
  ASSERT_EQ(SHBindToParent(full, IID_IShellFolder, &object, &last), S_OK);
  auto* parent = static_cast<IShellFolder*>(object);
  EXPECT_EQ(NameOf(parent, last, SHGDN_FORPARSING), Win(dir + "/Zeta/inner.txt"));
  EXPECT_EQ(NameOf(parent, nullptr, SHGDN_NORMAL), L"<failed>");
  parent->Release();
  ILFree(full);

  // Renaming through the folder.
  PITEMID_CHILD renamed = nullptr;
  // The id `b` is not changed by this and goes on naming b.txt; `renamed` receives the id for the
  // new name.
  ASSERT_EQ(folder->SetNameOf(nullptr, b, L"c neu.txt", SHGDN_INFOLDER, &renamed), S_OK);
  EXPECT_TRUE(std::filesystem::exists(dir + "/c neu.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/b.txt"));
  EXPECT_EQ(NameOf(folder, renamed, SHGDN_FORPARSING), Win(dir + "/c neu.txt"));
  struct Bad {
    const wchar_t* name;
    HRESULT hr;
  } bad[] = {
      {L"a/b.txt", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
      {L"what?.txt", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
      {L"", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
      {L"A.txt", HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)},  // onto another item
  };
  // Each refusal has to leave the file as it was, since the next round tries to rename the same
  // item.
  for (const Bad& c : bad) EXPECT_EQ(folder->SetNameOf(nullptr, renamed, c.name, 0, nullptr), c.hr) << c.name;
  // `b` still names b.txt, which is gone since the rename, so the item to rename is not found.
  EXPECT_EQ(folder->SetNameOf(nullptr, b, L"x.txt", 0, nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  for (void* p : {static_cast<void*>(a), static_cast<void*>(b), static_cast<void*>(zeta), static_cast<void*>(inner),
                  static_cast<void*>(renamed)})
    CoTaskMemFree(p);
  folder->Release();
}

TEST(ShellFolders, IconExtractorUsesTheSystemList) {
  std::string dir = Fresh("icons");
  Write(dir + "/song.mp3", "x");
  IShellFolder* folder = FolderOf(Win(dir));
  ASSERT_NE(folder, nullptr);
  PITEMID_CHILD song = Child(folder, L"song.mp3");
  ASSERT_NE(song, nullptr);
  PCUITEMID_CHILD one[] = {song};
  void* object = nullptr;
  ASSERT_EQ(folder->GetUIObjectOf(nullptr, 1, one, IID_IExtractIconW, nullptr, &object), S_OK);
  auto* extractor = static_cast<IExtractIconW*>(object);
  WCHAR file[MAX_PATH];
  int index = -1;
  UINT flags = 0;
  ASSERT_EQ(extractor->GetIconLocation(GIL_FORSHELL, file, MAX_PATH, &index, &flags), S_OK);
  // An asterisk in place of a file name says that the index refers to the system image list, which
  // is why it can be compared with the one from SHGetFileInfoW.
  EXPECT_STREQ(file, L"*");
  SHFILEINFOW info = {};
  ASSERT_NE(SHGetFileInfoW(Win(dir + "/song.mp3").c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX), 0u);
  EXPECT_EQ(index, info.iIcon);
  HICON large = nullptr, small = nullptr;
  // The low word is the size of the large icon and the high word that of the small one, so `small`
  // has to be 16 pixels wide.
  ASSERT_EQ(extractor->Extract(file, static_cast<UINT>(index), &large, &small, MAKELONG(32, 16)), S_OK);
  ICONINFO parts = {};
  ASSERT_TRUE(GetIconInfo(small, &parts));
  BITMAP bitmap = {};
  GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, 16);
  // GetIconInfo makes new bitmaps for the caller, so they are deleted apart from the icon.
  DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  DestroyIcon(large);
  DestroyIcon(small);
  extractor->Release();
  EXPECT_EQ(folder->GetUIObjectOf(nullptr, 1, one, IID_IShellFolder, nullptr, &object), E_NOINTERFACE);
  // `object` still held the address of the released extractor, so null here proves that the failed
  // call cleared it.
  EXPECT_EQ(object, nullptr);
  CoTaskMemFree(song);
  folder->Release();
}

TEST(ShellFolders, MallocAndNotifications) {
  IMalloc* malloc = nullptr;
  ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
  void* block = malloc->Alloc(100);
  ASSERT_NE(block, nullptr);
  // An allocator may round a request up, so the size is checked only as a lower bound.
  EXPECT_GE(malloc->GetSize(block), 100u);
  // The block may move when it grows, so the old pointer is replaced by the result.
  block = malloc->Realloc(block, 1000);
  ASSERT_NE(block, nullptr);
  EXPECT_GE(malloc->GetSize(block), 1000u);
  malloc->Free(block);
  // Lists from the shell are freed with the same allocator.
  PIDLIST_ABSOLUTE list = ILCreateFromPathW(L"C:\\");
  ASSERT_NE(list, nullptr);
  malloc->Free(list);
  malloc->Release();
  // Accepted and nothing happens (nobody listens).
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  SHAddToRecentDocs(SHARD_PATHW, L"C:\\x.txt");
}
