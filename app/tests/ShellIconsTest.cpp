// Shell icons: file-type icons from the platform's icon lookup, cached by
// extension without regard to case and per variant; folders get the stock
// folder icon; the pale rule of the disabled icons; and the Explorer
// extension's setting that the program end keeps at 1 (judged by Python's
// configparser).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "app/ShellIcons.h"
#include "appgui/SkinImages.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/registry/Registry.h"

namespace {

std::string Folder(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/shellicons/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

int IconWidth(HICON icon) {
  ICONINFO parts{};
  if (!GetIconInfo(icon, &parts)) return -1;
  BITMAP bitmap{};
  GetObjectW(parts.hbmColor ? parts.hbmColor : parts.hbmMask, sizeof bitmap, &bitmap);
  if (parts.hbmColor) DeleteObject(parts.hbmColor);
  if (parts.hbmMask) DeleteObject(parts.hbmMask);
  return bitmap.bmWidth;
}

// Pixel `index` (row by row from the top) of the icon's colour bitmap.
DWORD PixelOf(HICON icon, int index) {
  ICONINFO parts{};
  if (!GetIconInfo(icon, &parts)) return 0xFFFFFFFFu;
  BITMAP bitmap{};
  GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap);
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = bitmap.bmWidth;
  header.bmiHeader.biHeight = -bitmap.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight);
  HDC dc = CreateCompatibleDC(nullptr);
  GetDIBits(dc, parts.hbmColor, 0, bitmap.bmHeight, pixels.data(), &header, DIB_RGB_COLORS);
  DeleteDC(dc);
  DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  return index < static_cast<int>(pixels.size()) ? pixels[index] & 0x00FFFFFFu : 0xFFFFFFFFu;
}

class ShellIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No skin is loaded here: its lists stay empty without a message box.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  }
  void TearDown() override {
    CShellIcon::ReleaseCaches();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
};

TEST_F(ShellIconsTest, FileTypesHaveTheirShellIconCachedByExtensionWithoutRegardToCase) {
  const std::string folder = Folder("types");
  for (const char* name : {"song.mp3", "picture.jpg", "notes.txt"}) std::ofstream(folder + "/" + name) << "x";

  std::set<HICON> distinct;
  for (const char* name : {"song.mp3", "picture.jpg", "notes.txt"}) {
    for (bool large : {false, true}) {
      CShellIcon* icon = CShellIcon::GetForPath(Mapped(folder + "/" + name).c_str(), large, false, false);
      ASSERT_NE(icon, nullptr) << name;
      ASSERT_NE(icon->GetIcon(), nullptr) << name;
      EXPECT_EQ(icon->GetSize(), large ? 32 : 16) << name;
      EXPECT_EQ(IconWidth(icon->GetIcon()), icon->GetSize()) << name;
      distinct.insert(icon->GetIcon());
      icon->Release();
    }
  }
  EXPECT_EQ(distinct.size(), 6u);

  // Two files whose extensions differ in case share the cached object, and
  // need not exist.
  CShellIcon* first = CShellIcon::GetForPath(L"Q:\\nowhere\\a.MP3", false, false, false);
  CShellIcon* second = CShellIcon::GetForPath(Mapped(folder + "/song.mp3").c_str(), false, false, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->GetText(), L"0.mp3");  // the key of the entry "song.mp3" made above
  first->Release();
  second->Release();

  // Large, open and pale: eight separate entries of one extension.
  std::set<CShellIcon*> variants;
  for (int flags = 0; flags < 8; ++flags) {
    CShellIcon* icon = CShellIcon::GetForPath(L"Q:\\x\\b.flac", flags & 1, flags & 2, flags & 4);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetText(), CShellIcon::MakeCacheKey(L"b.flac", flags & 1, flags & 2, flags & 4));
    variants.insert(icon);
    icon->Release();
  }
  EXPECT_EQ(variants.size(), 8u);
  EXPECT_EQ(CShellIcon::GetForPath(L"", false, false, false), nullptr);
}

TEST_F(ShellIconsTest, AnOrdinaryFolderGetsTheStockFolderIcon) {
  const std::string folder = Folder("plain");
  struct Case {
    bool large, open;
    int stock;
  } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 1}};
  for (const Case& c : cases) {
    CShellIcon* icon = CShellIcon::GetForPath(Mapped(folder).c_str(), c.large, c.open, false);
    CShellIcon* stock = CShellIcon::GetStockIcon(c.stock, false);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, stock) << c.large << c.open;
    icon->Release();
    stock->Release();
  }
  // The drive list is the shell's, never the skin's.
  CShellIcon* drives = CShellIcon::GetForPath(L"DRIVELIST\\", false, false, false);
  CShellIcon* stock = CShellIcon::GetStockIcon(0, false);
  ASSERT_NE(drives, nullptr);
  EXPECT_NE(drives, stock);
  EXPECT_NE(drives->GetIcon(), nullptr);
  drives->Release();
  stock->Release();
  EXPECT_EQ(CShellIcon::GetStockIcon(69, false), nullptr);
  // The picture the lists draw is the cached stock icon's, and stays (the
  // shell's network drive picture: the skin's folder pictures need a skin).
  CShellIcon* network = CShellIcon::GetStockIcon(33, false);
  ASSERT_NE(network, nullptr);
  ASSERT_NE(network->GetIcon(), nullptr);
  EXPECT_EQ(GetStockIconPicture(33), network->GetIcon());
  network->Release();
  EXPECT_EQ(GetStockIconPicture(33), GetStockIconPicture(33));
  EXPECT_EQ(GetStockIconPicture(69), nullptr);
  EXPECT_EQ(GetStockIconPicture(-1), nullptr);
}

TEST_F(ShellIconsTest, StockIconsAreMadeOnceEachInTheirNormalAndPaleForm) {
  // The shell's network drive, computer and workgroup pictures, small.
  for (int index : {33, 34, 35, 63, 64, 65}) {
    CShellIcon* normal = CShellIcon::GetStockIcon(index, false);
    CShellIcon* again = CShellIcon::GetStockIcon(index, false);
    CShellIcon* pale = CShellIcon::GetStockIcon(index, true);
    ASSERT_NE(normal, nullptr) << index;
    ASSERT_NE(pale, nullptr) << index;
    EXPECT_EQ(normal, again) << index;
    EXPECT_NE(normal, pale) << index;
    ASSERT_NE(normal->GetIcon(), nullptr) << index;
    EXPECT_EQ(normal->GetSize(), 16) << index;
    EXPECT_EQ(IconWidth(normal->GetIcon()), 16) << index;
    ASSERT_NE(pale->GetIcon(), nullptr) << index;
    EXPECT_EQ(pale->GetSize(), 16) << index;
    normal->Release();
    again->Release();
    pale->Release();
  }
  // A caller's reference outlives the caches.
  CShellIcon* kept = CShellIcon::GetStockIcon(34, false);
  CShellIcon::ReleaseCaches();
  EXPECT_NE(kept->GetIcon(), nullptr);
  EXPECT_EQ(kept->Release(), 0);
  EXPECT_EQ(CShellIcon::GetStockIcon(-1, false), nullptr);
}

// A 16 x 16 icon file of one opaque colour (0x00RRGGBB).
void WriteIconFile(const std::string& path, DWORD colour) {
  std::string bytes;
  auto put16 = [&](unsigned v) { bytes.push_back(char(v & 0xFF)), bytes.push_back(char((v >> 8) & 0xFF)); };
  auto put32 = [&](unsigned v) { put16(v & 0xFFFF), put16(v >> 16); };
  const unsigned imageSize = 40 + 16 * 16 * 4 + 16 * 4;
  put16(0), put16(1), put16(1);                                     // icon directory, one image
  bytes.push_back(16), bytes.push_back(16), bytes.push_back(0), bytes.push_back(0);
  put16(1), put16(32), put32(imageSize), put32(6 + 16);             // planes, bits, size, offset
  put32(40), put32(16), put32(32), put16(1), put16(32), put32(0);  // header: twice the height (colour + mask)
  put32(0), put32(0), put32(0), put32(0), put32(0);
  for (int i = 0; i < 16 * 16; ++i) put32(colour | 0xFF000000u);
  for (int i = 0; i < 16; ++i) put32(0);                            // mask: all opaque
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(ShellIconsTest, TheShellIconsKeyReplacesAShellPicture) {
  const std::string folder = Folder("override");
  WriteIconFile(folder + "/network.ico", 0x00336699u);
  const std::wstring value = Mapped(folder + "/network.ico") + L",0";
  const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons";
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, L"10", REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  HICON replaced = LoadShellIcon(10, true);
  HICON plain = LoadShellIcon(9, true);
  ASSERT_NE(replaced, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(PixelOf(replaced, 0), 0x00336699u);
  EXPECT_NE(PixelOf(plain, 0), 0x00336699u);
  DestroyIcon(replaced);
  DestroyIcon(plain);

  // A broken entry falls back to the shell's own picture.
  const std::wstring broken = Mapped(folder + "/missing.ico") + L",0";
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, L"10", REG_SZ, broken.c_str(),
                  static_cast<DWORD>((broken.size() + 1) * sizeof(wchar_t)));
  HICON fallback = LoadShellIcon(10, true);
  EXPECT_NE(fallback, nullptr);
  DestroyIcon(fallback);
  HKEY icons = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &icons) == ERROR_SUCCESS) {
    RegDeleteValueW(icons, L"10");
    RegCloseKey(icons);
  }
}

TEST_F(ShellIconsTest, PaleIconsMoveOpaquePixelsHalfwayToWhite) {
  // Pixel 0 opaque (0, 100, 255), pixel 1 transparent (10, 20, 30), the
  // rest opaque black and white.
  const DWORD colour[4] = {0x000064FFu, 0x000A141Eu, 0x00000000u, 0x00FFFFFFu};
  const BYTE mask[4] = {0x40, 0, 0, 0};  // one bit per pixel, rows of 16 bits; set: transparent
  ICONINFO parts{};
  parts.fIcon = TRUE;
  parts.hbmColor = CreateBitmap(2, 2, 1, 32, colour);
  parts.hbmMask = CreateBitmap(2, 2, 1, 1, mask);
  HICON source = CreateIconIndirect(&parts);
  DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  ASSERT_NE(source, nullptr);

  HICON pale = MakePaleIcon(source);
  ASSERT_NE(pale, nullptr);
  EXPECT_EQ(PixelOf(pale, 0), 0x007FB1FEu);  // (127, 177, 254)
  EXPECT_EQ(PixelOf(pale, 1), 0x000A141Eu);  // transparent: unchanged
  EXPECT_EQ(PixelOf(pale, 2), 0x007F7F7Fu);
  EXPECT_EQ(PixelOf(pale, 3), 0x00FEFEFEu);
  EXPECT_EQ(PixelOf(source, 0), 0x000064FFu);  // the source is left alone
  DestroyIcon(pale);
  DestroyIcon(source);
  EXPECT_EQ(MakePaleIcon(nullptr), nullptr);
}

TEST_F(ShellIconsTest, TheExplorerExtensionSettingIsKeptAtOne) {
  const std::string folder = Folder("ini");
  const std::string ini = folder + "/IOvPShellExt.ini";
  struct Case {
    const char* mode;
    int expectedMode;
    const char* suppress;  // null: key absent
    const char* after;     // null: key absent
  } cases[] = {
      {"Audio", 1, "5", "1"}, {"image", 2, "0", "0"}, {"video", 0, "1", "1"}, {"", 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    {
      std::ofstream out(ini);
      out << "[MODE]\nAPPLICATION_MODE=" << c.mode << "\n";
      if (c.suppress) out << "SUPRESS_AUTOCONNECT=" << c.suppress << "\n";
    }
    CShellExtAddManually settings(Mapped(ini).c_str());
    EXPECT_EQ(settings.GetMode(), c.expectedMode) << c.mode;
    settings.LimitSuppressAutoConnect();
    const std::string script = "import configparser,sys\np=configparser.ConfigParser()\np.optionxform=str\n"
                               "p.read(sys.argv[1])\nprint(p.get('MODE','SUPRESS_AUTOCONNECT',fallback='-'))\n";
    const auto result = sonvera::testing::RunTool({"python3", "-c", script, ini});
    ASSERT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(result.out, std::string(c.after ? c.after : "-") + "\n") << c.mode;
  }
  // Without the file: mode 0, and nothing is written.
  const std::string missing = folder + "/none.ini";
  CShellExtAddManually absent(Mapped(missing).c_str());
  EXPECT_EQ(absent.GetMode(), 0);
  absent.LimitSuppressAutoConnect();
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
