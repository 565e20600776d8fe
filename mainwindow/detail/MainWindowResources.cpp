#include "mainwindow/detail/MainWindowResources.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "appgui/ContainerDlg.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

void Put16(std::vector<BYTE>& out, unsigned v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A 32 x 32 .ico (cursor: .cur with its hotspot) of 32-bit pixels; `inside`
// says which pixels are drawn (in the program's accent colour, with a light
// rim), the others are transparent.
template <class Inside>
std::vector<BYTE> MakeIconFile(bool cursor, int hotX, int hotY, Inside inside) {
  constexpr int kSize = 32;
  std::vector<BYTE> image;
  Put32(image, 40);
  Put32(image, kSize);
  Put32(image, kSize * 2);
  Put16(image, 1);
  Put16(image, 32);
  Put32(image, 0);
  Put32(image, kSize * kSize * 4 + kSize * 4);
  for (int i = 0; i < 4; ++i) Put32(image, 0);
  for (int row = kSize - 1; row >= 0; --row)
    for (int x = 0; x < kSize; ++x) {
      const int level = inside(x, row);
      if (level == 0) {
        for (int i = 0; i < 4; ++i) image.push_back(0);
      } else if (level == 1) {
        image.insert(image.end(), {0xE8, 0xE0, 0xDC, 0xFF});  // rim: light grey-blue (BGRA)
      } else {
        image.insert(image.end(), {0xB4, 0x64, 0x28, 0xFF});  // accent blue
      }
    }
  for (int row = 0; row < kSize; ++row) Put32(image, 0);  // AND mask: alpha decides

  std::vector<BYTE> file;
  Put16(file, 0);
  Put16(file, cursor ? 2 : 1);
  Put16(file, 1);
  file.push_back(kSize);
  file.push_back(kSize);
  file.push_back(0);
  file.push_back(0);
  Put16(file, cursor ? hotX : 1);
  Put16(file, cursor ? hotY : 32);
  Put32(file, static_cast<uint32_t>(image.size()));
  Put32(file, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

// The program icon: a record (disc) with its label.
int IconPixel(int x, int y) {
  const int dx = x - 16, dy = y - 16, d2 = dx * dx + dy * dy;
  if (d2 > 15 * 15) return 0;
  if (d2 > 13 * 13) return 1;
  if (d2 < 2 * 2) return 0;
  if (d2 < 6 * 6) return 1;
  return 2;
}

// The drag cursor: an arrow with a small document below it.
int CursorPixel(int x, int y) {
  if (y < 16 && x <= y / 2 + 1 && x >= 0) return x == y / 2 + 1 || x == 0 ? 1 : 2;
  if (x >= 10 && x < 24 && y >= 16 && y < 30) return x == 10 || x == 23 || y == 16 || y == 29 ? 1 : 2;
  return 0;
}

}  // namespace

namespace mainwindow_detail {

void RegisterMainWindowResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE module = ::GetModuleHandleW(nullptr);
    const std::vector<BYTE> icon = MakeIconFile(false, 0, 0, IconPixel);
    sonvera::gdi::RegisterIconResource(module, MAKEINTRESOURCEW(110), false, icon.data(), icon.size());
    const std::vector<BYTE> cursor = MakeIconFile(true, 0, 0, CursorPixel);
    sonvera::gdi::RegisterIconResource(module, MAKEINTRESOURCEW(1003), true, cursor.data(), cursor.size());

    // The main window: a sizable popup whose caption, frame and buttons the
    // skin draws.
    res::Dialog d;
    d.style = WS_POPUP | WS_CLIPCHILDREN | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    d.cx = 640;
    d.cy = 440;
    d.title = L"sonvera";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(32620), 0, res::BuildDialogTemplate(d));
    CContainerDlg::RegisterEmptyTemplate(1619);
    CContainerDlg::RegisterEmptyTemplate(1620);
  });
}

}  // namespace mainwindow_detail
