/*
 * Checks the type names, display names, attributes and icons that SHGetFileInfoW reports, and the
 * icons that ExtractIconExW and ExtractIconW return. Items are real files in fresh folders, paths
 * that do not exist and are described by attributes alone, or item lists. Expected names are
 * German; for common types they come from the installed MIME package, so the desktop acts as
 * referee. A global environment writes a small user MIME database and triggers a lookup before the
 * first test, and the last case depends on it. Checks that need desktop tools or the Adwaita theme
 * are left out where those are absent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/shell/FileInfo.h"
#include "platform/shell/tests/ShellTestUtil.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/system/Uuid.h"

using shelltest::Fresh;
using shelltest::Win;
using shelltest::Write;

namespace {

// Bytes that no content sniffer takes for text or for any format, so that
// the desktop's own lookup, like the Windows shell, goes by the name.
std::string Binary() {
  // Every seventh byte is zero and the others run from 0x81 to 0xBE: i = 1 gives 0x81, i = 7 gives
  // 0. Bytes in that range cannot begin a UTF-8 character, so the result is not valid text.
  std::string bytes;
  for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<char>(i % 7 == 0 ? 0 : 0x80 + i));
  return bytes;
}

// Returns a marker instead of an empty string on failure, so that a failed call and an empty type
// name look different in a test message. The attributes matter when extra contains
// SHGFI_USEFILEATTRIBUTES.
std::wstring TypeName(const std::wstring& path, UINT extra = 0, DWORD attributes = 0) {
  SHFILEINFOW info = {};
  if (!SHGetFileInfoW(path.c_str(), attributes, &info, sizeof info, SHGFI_TYPENAME | extra)) return L"<failed>";
  return info.szTypeName;
}

// The German comment of a type in the shared-mime-info source XML (the
// package's freedesktop.org.xml, not the per-type files the layer reads).
std::wstring GermanCommentFromPackageXml(const std::string& type) {
  // Works by plain text search rather than an XML parser. The result is empty if the file cannot
  // be read, the type is not listed or it has no German comment; the caller then skips the name.
  std::ifstream in("/usr/share/mime/packages/freedesktop.org.xml");
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string xml = buffer.str();
  // The closing quote is part of the pattern, so a type does not match a longer one that begins
  // the same way.
  size_t start = xml.find("<mime-type type=\"" + type + "\"");
  if (start == std::string::npos) return {};
  size_t end = xml.find("</mime-type>", start);
  size_t comment = xml.find("<comment xml:lang=\"de\">", start);
  // A hit behind the end of this element belongs to a later type and must not be taken.
  if (comment == std::string::npos || comment > end) return {};
  comment += std::strlen("<comment xml:lang=\"de\">");
  std::string text = xml.substr(comment, xml.find("</comment>", comment) - comment);
  for (size_t amp; (amp = text.find("&amp;")) != std::string::npos;) text.replace(amp, 5, "&");
  return sonvera::win32::Utf8ToWide(text);
}

// Gives the width in pixels, or -1 if the icon cannot be read. GetIconInfo hands out bitmaps that
// the caller must delete. An icon without a colour bitmap is measured by its mask, which has the
// same width.
int IconSize(HICON icon) {
  ICONINFO parts = {};
  if (!GetIconInfo(icon, &parts)) return -1;
  BITMAP bitmap = {};
  GetObjectW(parts.hbmColor ? parts.hbmColor : parts.hbmMask, sizeof bitmap, &bitmap);
  if (parts.hbmColor) DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  return bitmap.bmWidth;
}

}  // namespace

// The desktop's MIME lookup (xdg-mime through gio) judges our glob matching,
// and the package's XML our comments.
TEST(ShellFileInfo, TypeNamesAgreeWithTheDesktop) {
  if (!shelltest::OnPath("xdg-mime") || !shelltest::OnPath("gio"))
    GTEST_SKIP() << "xdg-mime or gio is not installed";
  std::string dir = Fresh("types");
  const char* names[] = {"song.mp3",   "Song.MP3",     "track.flac", "clip.ogg",  "cover.jpg", "photo.JPEG",
                         "pic.png",    "movie.avi",    "film.mkv",   "list.m3u",  "page.html", "notes.txt",
                         "backup.zip", "archive.tar.gz", "sound.wav", "music.wma", "audio.m4a", "book.pdf",
                         "letter.doc", "setup.exe",    "Makefile",   "image.iso"};
  int compared = 0;
  for (const char* name : names) {
    std::string host = dir + "/" + name;
    // All files get the same meaningless content, so the desktop's answer can depend only on the
    // name.
    Write(host, Binary());
    // The desktop variable makes xdg-mime ask gio, which is why both tools are required above.
    std::string type =
        shelltest::Capture({"xdg-mime", "query", "filetype", host}, {"XDG_CURRENT_DESKTOP=GNOME"});
    ASSERT_FALSE(type.empty()) << name;
    std::wstring german = GermanCommentFromPackageXml(type);
    // Without a German comment there is nothing to compare. The generic type is left out because
    // the shell builds a name from the extension there, as in "QQZX-Datei".
    if (german.empty() || type == "application/octet-stream") continue;
    EXPECT_EQ(TypeName(Win(host)), german) << name << " " << type;
    // The name alone is enough.
    EXPECT_EQ(TypeName(sonvera::win32::Utf8ToWide(std::string("Q:\\nowhere\\") + name), SHGFI_USEFILEATTRIBUTES,
                       FILE_ATTRIBUTE_NORMAL),
              german)
        << name;
    ++compared;
  }
  // Guards against a run that skips nearly everything and still passes. Of the 22 names at least
  // 16 must have been compared, so up to six may be skipped.
  EXPECT_GT(compared, 15);  // the database knows these common types
}

TEST(ShellFileInfo, TypeNamesWindowsGivesItself) {
  std::string dir = Fresh("wintypes");
  std::filesystem::create_directories(dir + "/Ordner.mp3");
  Write(dir + "/data.qqzx", "x");
  Write(dir + "/README", "x");  // a literal glob of the database; nothing special for us
  Write(dir + "/noext", "x");
  // The flags and attributes go straight to TypeName. Entries without flags need the item on disk;
  // those with SHGFI_USEFILEATTRIBUTES name paths that need not exist.
  struct Case {
    std::wstring path;
    UINT flags;
    DWORD attributes;
    std::wstring type;
  } cases[] = {
      {Win(dir + "/Ordner.mp3"), 0, 0, L"Dateiordner"},  // a folder, whatever its name says
      {Win(dir + "/data.qqzx"), 0, 0, L"QQZX-Datei"},
      {Win(dir + "/noext"), 0, 0, L"Datei"},
      {L"X:\\gone\\thing.ZZQ9", SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_NORMAL, L"ZZQ9-Datei"},
      {L"X:\\gone\\Neuer Ordner", SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_DIRECTORY, L"Dateiordner"},
      {L"C:\\", 0, 0, L"Lokaler Datenträger"},
  };
  for (const Case& c : cases) EXPECT_EQ(TypeName(c.path, c.flags, c.attributes), c.type) << c.path;

  // Programs often ask for a type by its extension alone.
  Write(dir + "/song.mp3", "x");
  std::wstring mp3 = TypeName(Win(dir + "/song.mp3"));
  EXPECT_NE(mp3, L"MP3-Datei");  // the database knows it
  // A bare extension, a wildcard and a full name must give the same type, in either case of
  // letters.
  for (const wchar_t* name : {L".mp3", L"*.MP3", L"x.mp3"})
    EXPECT_EQ(TypeName(name, SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_NORMAL), mp3) << name;
  EXPECT_EQ(TypeName(L".qqzx", SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_NORMAL), L"QQZX-Datei");

  PIDLIST_ABSOLUTE computer = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
  SHFILEINFOW info = {};
  // With SHGFI_PIDL the first argument is an item list and not a string, hence the cast. The list
  // belongs to the caller and is freed below.
  ASSERT_EQ(SHGetFileInfoW(reinterpret_cast<LPCWSTR>(computer), 0, &info, sizeof info,
                           SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_TYPENAME),
            1u);
  EXPECT_STREQ(info.szDisplayName, L"Arbeitsplatz");
  EXPECT_STREQ(info.szTypeName, L"Systemordner");
  ILFree(computer);
}

TEST(ShellFileInfo, DisplayNamesAttributesAndFailures) {
  std::string dir = Fresh("disp");
  Write(dir + "/Mein Lied.Mp3", "x");
  SHFILEINFOW info = {};
  // The spelling on disk, with the extension.
  ASSERT_EQ(SHGetFileInfoW(Win(dir + "/MEIN LIED.MP3").c_str(), 0, &info, sizeof info,
                           SHGFI_DISPLAYNAME | SHGFI_ATTRIBUTES),
            1u);
  EXPECT_STREQ(info.szDisplayName, L"Mein Lied.Mp3");
  // The mask keeps two bits, so this checks that the file system bit is set and the folder bit is
  // clear.
  EXPECT_EQ(info.dwAttributes & (SFGAO_FILESYSTEM | SFGAO_FOLDER), SFGAO_FILESYSTEM);
  // With SHGFI_ATTR_SPECIFIED this field is input as well as output: it names the attributes asked
  // for and is overwritten by the answer. It therefore has to be filled again before each such
  // call.
  info.dwAttributes = SFGAO_FOLDER | SFGAO_CANRENAME;
  ASSERT_EQ(SHGetFileInfoW(Win(dir).c_str(), 0, &info, sizeof info, SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED), 1u);
  EXPECT_EQ(info.dwAttributes, SFGAO_FOLDER | SFGAO_CANRENAME);

  // Through an item list it is the same item.
  PIDLIST_ABSOLUTE list = ILCreateFromPathW(Win(dir + "/Mein Lied.Mp3").c_str());
  ASSERT_NE(list, nullptr);
  SHFILEINFOW byList = {};
  ASSERT_EQ(SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &byList, sizeof byList,
                           SHGFI_PIDL | SHGFI_DISPLAYNAME),
            1u);
  EXPECT_STREQ(byList.szDisplayName, L"Mein Lied.Mp3");
  ILFree(list);

  // Missing items, without SHGFI_USEFILEATTRIBUTES, are failures.
  SetLastError(0);
  EXPECT_EQ(SHGetFileInfoW(Win(dir + "/weg.mp3").c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
  // Has to be read before any other call can change the thread's last error.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The same missing file succeeds once attributes are supplied, and its name is taken from the
  // path.
  ASSERT_EQ(SHGetFileInfoW(Win(dir + "/weg.mp3").c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                           SHGFI_DISPLAYNAME | SHGFI_USEFILEATTRIBUTES),
            1u);
  EXPECT_STREQ(info.szDisplayName, L"weg.mp3");
  // The disk is not asked: a folder "seen" through attributes has no known subfolders.
  info.dwAttributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM;
  // The folder really has a subfolder, so the two calls below differ only in whether the disk is
  // read: the first drops SFGAO_HASSUBFOLDER, the second reports it.
  std::filesystem::create_directories(dir + "/Voll/Unter");
  ASSERT_EQ(SHGetFileInfoW(Win(dir + "/Voll").c_str(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                           SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED | SHGFI_USEFILEATTRIBUTES),
            1u);
  EXPECT_EQ(info.dwAttributes, SFGAO_FOLDER | SFGAO_FILESYSTEM);
  info.dwAttributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM;
  ASSERT_EQ(SHGetFileInfoW(Win(dir + "/Voll").c_str(), 0, &info, sizeof info,
                           SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED),
            1u);
  EXPECT_EQ(info.dwAttributes, SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM);
  // Zero is the failure answer for a missing structure, for a structure size that is one byte
  // short and, with SHGFI_EXETYPE, for a file that is no program.
  EXPECT_EQ(SHGetFileInfoW(Win(dir).c_str(), 0, nullptr, 0, SHGFI_DISPLAYNAME), 0u);
  EXPECT_EQ(SHGetFileInfoW(Win(dir).c_str(), 0, &info, sizeof info - 1, SHGFI_DISPLAYNAME), 0u);
  EXPECT_EQ(SHGetFileInfoW(Win(dir + "/Mein Lied.Mp3").c_str(), 0, nullptr, 0, SHGFI_EXETYPE), 0u);
}

TEST(ShellFileInfo, IconsComeFromOneSystemList) {
  std::string dir = Fresh("sysicons");
  Write(dir + "/a.mp3", "x");
  Write(dir + "/b.MP3", "x");
  Write(dir + "/c.txt", "x");
  std::filesystem::create_directories(dir + "/Ordner");
  // Returns the image list and the index together. The index starts at -1 because 0 is a real
  // answer, the picture for unknown types. The lists belong to the system and are not freed here,
  // unlike the icons further down.
  auto index = [](const std::wstring& path, UINT flags, DWORD attributes = 0) {
    SHFILEINFOW info = {};
    info.iIcon = -1;
    DWORD_PTR list = SHGetFileInfoW(path.c_str(), attributes, &info, sizeof info, SHGFI_SYSICONINDEX | flags);
    return std::make_pair(reinterpret_cast<HIMAGELIST>(list), info.iIcon);
  };
  // The two files differ in the case of their extension, and each is asked for in another size.
  auto [large, mp3] = index(Win(dir + "/a.mp3"), 0);
  auto [small, mp3Small] = index(Win(dir + "/b.MP3"), SHGFI_SMALLICON);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_NE(large, small);
  EXPECT_EQ(mp3, mp3Small);  // one index for both sizes, one per type
  int cx = 0, cy = 0;
  ImageList_GetIconSize(small, &cx, &cy);
  EXPECT_EQ(cx, 16);
  ImageList_GetIconSize(large, &cx, &cy);
  EXPECT_EQ(cx, 32);
  // No such file exists; the extension alone must lead to the same index.
  EXPECT_EQ(index(L"Q:\\x\\y.mp3", SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_NORMAL).second, mp3);

  // Windows' fixed places: 3 folder, 4 open folder.
  EXPECT_EQ(index(Win(dir + "/Ordner"), 0).second, 3);
  EXPECT_EQ(index(Win(dir + "/Ordner"), SHGFI_OPENICON).second, 4);
  int text = index(Win(dir + "/c.txt"), 0).second;
  EXPECT_NE(text, mp3);
  EXPECT_NE(mp3, 3);
  // An unknown extension falls back to the first picture of the list.
  EXPECT_EQ(index(L"Q:\\x\\unknown.qqzx", SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_NORMAL).second, 0);
  // Drives and the computer have pictures of their own.
  int drive = index(L"C:\\", 0).second;
  // Places up to 4 include the unknown, folder and open folder pictures checked above, so a
  // picture of its own must lie beyond them.
  EXPECT_GT(drive, 4);
  PIDLIST_ABSOLUTE computerList = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computerList), S_OK);
  SHFILEINFOW computer = {};
  SHGetFileInfoW(reinterpret_cast<LPCWSTR>(computerList), 0, &computer, sizeof computer,
                 SHGFI_PIDL | SHGFI_SYSICONINDEX);
  ILFree(computerList);
  EXPECT_GT(computer.iIcon, 4);
  EXPECT_NE(computer.iIcon, drive);

  // SHGFI_ICON: an icon of the asked size that the caller owns.
  for (UINT size : {SHGFI_SMALLICON, SHGFI_LARGEICON}) {
    SHFILEINFOW info = {};
    ASSERT_EQ(SHGetFileInfoW(Win(dir + "/a.mp3").c_str(), 0, &info, sizeof info, SHGFI_ICON | size), 1u);
    ASSERT_NE(info.hIcon, nullptr);
    // SHGFI_ICON fills in the index as well, and it is the same for both sizes.
    EXPECT_EQ(info.iIcon, mp3);
    EXPECT_EQ(IconSize(info.hIcon), size == SHGFI_SMALLICON ? 16 : 32);
    EXPECT_TRUE(DestroyIcon(info.hIcon));
  }
}

TEST(ShellFileInfo, ThemeIconIsDrawn) {
  if (!std::filesystem::exists("/usr/share/icons/Adwaita/16x16/mimetypes/audio-x-generic.png"))
    GTEST_SKIP() << "no Adwaita icon theme";
  // The theme's icon reaches the list: drawn on white, some pixels are not white.
  SHFILEINFOW info = {};
  // With SHGFI_SYSICONINDEX the return value is the image list itself, here the one with small
  // icons.
  HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
      L"Q:\\a.mp3", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
      SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  ASSERT_NE(list, nullptr);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen and not from the memory context, which starts with a monochrome bitmap
  // and would give a bitmap without colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 16, 16};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  ASSERT_TRUE(ImageList_Draw(list, info.iIcon, dc, 0, 0, ILD_TRANSPARENT));
  // The square has 16 x 16 = 256 pixels. The mask keeps the three colour bytes, and each pixel
  // that is no longer white is counted.
  int coloured = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) coloured += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(coloured, 20);
  EXPECT_LT(coloured, 256);  // and it is not a filled square
  // The bitmap must be out of the device context before it can be deleted, so the old one is put
  // back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteObject(white);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST(ShellFileInfo, SameAnswersFromManyThreads) {
  const wchar_t* names[] = {L"Q:\\a.flac", L"Q:\\b.ogg", L"Q:\\c.png", L"Q:\\d.avi", L"Q:\\e.zip", L"Q:\\f.wav"};
  // Holds the answers of a single thread. Each name is entered before the threads start, so their
  // lookups find the key and insert nothing.
  std::map<std::wstring, int> first;
  for (const wchar_t* name : names) {
    SHFILEINFOW info = {};
    SHGetFileInfoW(name, FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
    first[name] = info.iIcon;
  }
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // Threads start at different names and walk through all six: thread 0 begins with the
        // first, thread 7 with the second, since 7 % 6 = 1. Different types are thus asked for at
        // the same time.
        const wchar_t* name = names[(t + round) % 6];
        SHFILEINFOW info = {};
        SHGetFileInfoW(name, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES);
        // Threads only count; the assertion is made after all of them have been joined.
        if (info.iIcon != first[name]) ++mismatches;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(ShellFileInfo, UserFoldersHaveTheirOwnIcons) {
  if (!std::filesystem::exists("/usr/share/icons/Adwaita/16x16/places/folder-music.png"))
    GTEST_SKIP() << "no Adwaita icon theme";
  auto iconOf = [](const std::wstring& path) {
    SHFILEINFOW info = {};
    // Stays -1 if the call writes no index, which the check for at least 0 below then reports.
    info.iIcon = -1;
    SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX);
    return info.iIcon;
  };
  std::set<int> seen;
  for (int csidl : {CSIDL_MYMUSIC, CSIDL_MYPICTURES, CSIDL_MYVIDEO, CSIDL_PERSONAL}) {
    WCHAR path[MAX_PATH] = {};
    // The folder is created if needed, because the icon lookup works without
    // SHGFI_USEFILEATTRIBUTES and has to find it on disk.
    ASSERT_EQ(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    int icon = iconOf(path);
    EXPECT_GE(icon, 0) << csidl;
    EXPECT_NE(icon, 3) << csidl;  // not the plain folder
    seen.insert(icon);
  }
  // A set drops duplicates, so two folders sharing a picture would make it smaller than four.
  EXPECT_EQ(seen.size(), 4u);  // each its own
  std::string plain = Fresh("plainfolder");
  EXPECT_EQ(iconOf(Win(plain)), 3);
}

TEST(ShellFileInfo, ExtractIconsByIndex) {
  const wchar_t* shell32 = L"C:\\WINDOWS\\system32\\SHELL32.DLL";
  // Index -1 without output arrays asks for the number of icons instead of extracting any.
  UINT available = ExtractIconExW(shell32, -1, nullptr, nullptr, 0);
  EXPECT_GE(available, 19u);
  struct Case {
    int index;
    // Indices count from 0, so the number of icons is itself the first index past the end: with 19
    // icons the last valid one is 18. A negative index other than -1 is expected to find nothing
    // here.
    UINT extracted;
  } cases[] = {{3, 1}, {8, 1}, {15, 1}, {static_cast<int>(available), 0}, {-5, 0}};
  for (const Case& c : cases) {
    // Neither handle is null beforehand, so the checks in the else branch prove that a failed
    // extraction clears both.
    HICON large = reinterpret_cast<HICON>(1), small = reinterpret_cast<HICON>(1);
    EXPECT_EQ(ExtractIconExW(shell32, c.index, &large, &small, 1), c.extracted) << c.index;
    if (c.extracted) {
      EXPECT_EQ(IconSize(large), 32) << c.index;
      EXPECT_EQ(IconSize(small), 16) << c.index;
      DestroyIcon(large);
      DestroyIcon(small);
    } else {
      EXPECT_EQ(large, nullptr);
      EXPECT_EQ(small, nullptr);
    }
  }
  // Index 3 is the folder picture of the system list.
  HICON folder = nullptr;
  // The library is given without a folder and in small letters this time. Asking for just one of
  // the two sizes is allowed.
  ASSERT_EQ(ExtractIconExW(L"shell32.dll", 3, nullptr, &folder, 1), 1u);
  SHFILEINFOW info = {};
  ASSERT_EQ(SHGetFileInfoW(L"Q:\\Ordner", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                           SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES),
            1u);
  EXPECT_EQ(info.iIcon, 3);
  DestroyIcon(folder);
  DestroyIcon(info.hIcon);

  // An .ico file has one icon; other files none.
  std::string dir = Fresh("ico");
  const char* png = "/usr/share/icons/Adwaita/16x16/places/folder.png";
  if (std::filesystem::exists(png)) {
    std::ifstream in(png, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The literals contain zero bytes, so each length is given explicitly; otherwise the string
    // would end at the first zero.
    std::string ico("\0\0\1\0\1\0", 6);
    unsigned size = static_cast<unsigned>(bytes.size());
    ico += std::string("\x10\x10\0\0\1\0\x20\0", 8);
    // Writes the PNG's size as four bytes, lowest first: 1000, or 0x3E8, becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) ico.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    // The pieces before the picture add up to 6 + 8 + 4 + 4 = 22 bytes, which is the 0x16 written
    // here. A change in their length has to be matched in this number.
    ico += std::string("\x16\0\0\0", 4);
    Write(dir + "/bild.ico", ico + bytes);
    std::wstring file = Win(dir + "/bild.ico");
    EXPECT_EQ(ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0), 1u);
    HICON large = nullptr;
    ASSERT_EQ(ExtractIconExW(file.c_str(), 0, &large, nullptr, 1), 1u);
    // The source picture has 16 pixels, so the large icon must have been scaled up.
    EXPECT_EQ(IconSize(large), 32);
    DestroyIcon(large);
    EXPECT_EQ(ExtractIconExW(file.c_str(), 1, &large, nullptr, 1), 0u);
  }
  // Two bytes are no complete program, so there is no icon to find. Such a file and a missing one
  // both give a null handle.
  Write(dir + "/prog.exe", "MZ");
  EXPECT_EQ(ExtractIconW(nullptr, Win(dir + "/prog.exe").c_str(), 0), nullptr);
  EXPECT_EQ(ExtractIconW(nullptr, Win(dir + "/missing.ico").c_str(), 0), nullptr);
}

namespace {

// The user's own MIME database and icons ($XDG_DATA_HOME) come before the
// system's. Written before any test runs and read at once, as the process
// reads the database once and keeps what it read: other cases (the
// association registration's) clear the user's MIME folder for themselves,
// and the first lookup must not come after one of those.
class UserMimeDatabase : public ::testing::Environment {
 public:
  // XDG_DATA_HOME must be set. The database has to be complete before the lookups at the end of
  // this method, since later changes would not be noticed.
  void SetUp() override {
    std::string data = std::getenv("XDG_DATA_HOME");
    // The two types differ in the trailing "cs", which makes the second pattern sensitive to case.
    // UserDatabaseComesFirst tests both kinds.
    Write(data + "/mime/globs2",
          "# user types\n"
          "90:application/x-shelltest-list:*.shtlist\n"
          "90:application/x-shelltest-case:*.SHTCASE:cs\n");
    Write(data + "/mime/application/x-shelltest-list.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
          "<mime-type xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\" "
          "type=\"application/x-shelltest-list\">\n"
          "  <comment>Test list</comment>\n"
          "  <comment xml:lang=\"de\">Testliste &amp; Ähnliches</comment>\n"
          "</mime-type>\n");
    // Has no XML declaration or namespace and puts the language in single quotes, so the reader is
    // tested on a second way of writing the same thing.
    Write(data + "/mime/application/x-shelltest-case.xml",
          "<mime-type type=\"application/x-shelltest-case\">\n"
          "  <comment xml:lang='de'>Großgeschrieben</comment>\n"
          "</mime-type>\n");
    const char* png = "/usr/share/icons/Adwaita/16x16/places/folder-music.png";
    if (std::filesystem::exists(png)) {
      std::filesystem::create_directories(data + "/icons/hicolor/16x16/mimetypes");
      // The icon's name is the type with its slash replaced by a hyphen. Overwriting lets the copy
      // succeed when an earlier run left the file in place.
      std::filesystem::copy_file(png, data + "/icons/hicolor/16x16/mimetypes/application-x-shelltest-list.png",
                                 std::filesystem::copy_options::overwrite_existing);
    }
    // The user's types with their comments, read now.
    for (const wchar_t* name : {L"Q:\\a.shtlist", L"Q:\\b.SHTCASE"})
      TypeName(name, SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_NORMAL);
  }
};

// Initialising this variable registers the environment before the tests are run. Googletest takes
// ownership of the object, so it must not be deleted here; nothing reads the pointer.
[[maybe_unused]] ::testing::Environment* const kUserMime = ::testing::AddGlobalTestEnvironment(new UserMimeDatabase);

}  // namespace

TEST(ShellFileInfo, UserDatabaseComesFirst) {
  // The first type's comment is stored with "&amp;" in the XML, so its expected name also shows
  // that entities are decoded.
  struct Case {
    const wchar_t* name;
    std::wstring type;
  } cases[] = {
      {L"Q:\\a.shtlist", L"Testliste & Ähnliches"},
      {L"Q:\\A.SHTLIST", L"Testliste & Ähnliches"},  // globs ignore case ...
      {L"Q:\\b.SHTCASE", L"Großgeschrieben"},
      {L"Q:\\b.shtcase", L"SHTCASE-Datei"},  // ... unless marked case-sensitive
  };
  for (const Case& c : cases) EXPECT_EQ(TypeName(c.name, SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_NORMAL), c.type) << c.name;
  // Returns instead of skipping, because the type names have already been checked and only the
  // icon part depends on the theme.
  if (!std::filesystem::exists("/usr/share/icons/Adwaita/16x16/places/folder-music.png")) return;
  // The user's icon for the type: 16 pixels only, scaled for the large list.
  SHFILEINFOW info = {};
  ASSERT_NE(SHGetFileInfoW(L"Q:\\a.shtlist", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                           SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES),
            0u);
  SHFILEINFOW unknown = {};
  SHGetFileInfoW(L"Q:\\a.qqzx", FILE_ATTRIBUTE_NORMAL, &unknown, sizeof unknown,
                 SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
  // The icon must be neither the one for unknown types nor one of the fixed places up to 4, so it
  // was added for this type.
  EXPECT_NE(info.iIcon, unknown.iIcon);
  EXPECT_GT(info.iIcon, 4);
}
