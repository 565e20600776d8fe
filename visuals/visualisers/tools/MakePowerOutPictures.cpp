// Writes the power meter's pictures into the "Palette" folder:
// "PowerOut1024.jpg" (1024 x 768), "PowerOut800.jpg" (800 x 600) and
// "PowerOut320.jpg" (320 x 240), each a dark dial with its scale (an arc
// with a tick at each point of the level curve, the loud end red), and their
// layout "PowerOutLayout.ini" (the sections the meter reads from the
// folder's "Surface.ini"): the needle's pivot below the middle, its start
// tip 50 degrees left of upright, the visible needle from a fifth of its
// height, a light needle, double width on the two large pictures, and the
// level curve of the scale. "Surface.ini" gets the sections when it has
// none of them.
// Usage: make_powerout_pictures <folder>.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "skin/drawing/DIB.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfSweep = 50.0 * kPi / 180.0;
// Scale position in percent and level in dB below full scale.
constexpr int kCurve[][2] = {{0, 40}, {25, 20}, {50, 10}, {70, 5}, {85, 2}, {100, 0}};

struct SLayout {
  int width, height, cx, cy, x0, y0, x1, y1, border, lineType;
};

SLayout LayoutOf(int width, int height) {
  SLayout l{};
  l.width = width;
  l.height = height;
  l.cx = width / 2;
  l.cy = height * 9 / 10;
  const int needle = height * 7 / 10;
  l.x1 = l.cx;
  l.y1 = l.cy - needle;
  l.x0 = l.cx - static_cast<int>(std::lround(std::sin(kHalfSweep) * needle));
  l.y0 = l.cy - static_cast<int>(std::lround(std::cos(kHalfSweep) * needle));
  l.border = needle / 5;
  l.lineType = width >= 800 ? 1 : 0;
  return l;
}

// Blue, green, red of the dial at (x, y) from the top.
void Shade(const SLayout& l, int x, int y, BYTE* bgr) {
  const double dx = x - l.cx, dy = l.cy - y;
  const double radius = std::sqrt(dx * dx + dy * dy);
  const double needle = l.cy - l.y1;
  const double angle = std::atan2(dx, dy);  // 0 upright, positive to the right
  // The background: a dark blue-grey, lighter towards the middle.
  const double light = 1.0 - std::min(1.0, radius / (1.3 * needle));
  int b = 40 + static_cast<int>(30 * light), g = 30 + static_cast<int>(22 * light), r = 24 + static_cast<int>(18 * light);
  const double line = std::max(1.0, l.height / 240.0);
  // The scale's arc just inside the needle's tip.
  const bool onArc = std::fabs(radius - 0.92 * needle) <= line && std::fabs(angle) <= kHalfSweep;
  bool onTick = false;
  double tickAt = 0.0;
  for (const auto& point : kCurve) {
    const double a = (2.0 * point[0] / 100.0 - 1.0) * kHalfSweep;
    const double across = std::fabs(dx * std::cos(a) - dy * std::sin(a));  // distance from the tick's ray
    if (across <= line && radius >= 0.8 * needle && radius <= 0.92 * needle && dx * std::sin(a) + dy * std::cos(a) > 0) {
      onTick = true;
      tickAt = point[0];
    }
  }
  if (onArc || onTick) {
    const double percent = (angle / kHalfSweep + 1.0) * 50.0;
    const bool loud = (onTick ? tickAt : percent) >= 85.0;
    b = loud ? 40 : 200;
    g = loud ? 40 : 200;
    r = loud ? 230 : 200;
  }
  bgr[0] = static_cast<BYTE>(b);
  bgr[1] = static_cast<BYTE>(g);
  bgr[2] = static_cast<BYTE>(r);
}

bool WritePicture(const std::string& path, const SLayout& l) {
  COV_DIB picture;
  if (!picture.Create(l.width, l.height, 24, 0)) return false;
  const BITMAPINFO* header = picture.GetHeader();
  for (int y = 0; y < l.height; ++y) {
    BYTE* row = ovdib::GetDIBRow(header, picture.GetBits(), y, header->bmiHeader.biHeight);
    for (int x = 0; x < l.width; ++x) Shade(l, x, y, row + 3 * x);
  }
  std::wstring wide(path.begin(), path.end());
  return picture.SaveJPG(wide.c_str(), 92.0f);
}

std::string Section(const std::string& name, const SLayout& l) {
  std::ostringstream out;
  out << "[" << name << "]\r\n"
      << "Mittelpunkt=" << l.cx << "," << l.cy << "\r\n"
      << "X0Koord=" << l.x0 << "," << l.y0 << "\r\n"
      << "X1Koord=" << l.x1 << "," << l.y1 << "\r\n"
      << "LowerBorder=" << l.border << "\r\n"
      << "Color=240,236,220\r\n"
      << "LineType=" << l.lineType << "\r\n"
      << "DBKurve=";
  for (size_t i = 0; i < std::size(kCurve); ++i) out << (i > 0 ? "," : "") << kCurve[i][0] << "," << kCurve[i][1];
  out << "\r\n\r\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_powerout_pictures <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (size_t at = 1; at <= folder.size(); ++at) {
    if ((at == folder.size() || folder[at] == '/') && mkdir(folder.substr(0, at).c_str(), 0755) != 0 &&
        errno != EEXIST) {
      std::perror(folder.c_str());
      return 1;
    }
  }
  const struct {
    const char* name;
    int width, height;
  } pictures[] = {{"PowerOut1024.jpg", 1024, 768}, {"PowerOut800.jpg", 800, 600}, {"PowerOut320.jpg", 320, 240}};
  std::string layout;
  for (const auto& p : pictures) {
    const SLayout l = LayoutOf(p.width, p.height);
    if (!WritePicture(folder + "/" + p.name, l)) {
      std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), p.name);
      return 1;
    }
    layout += Section(p.name, l);
  }
  std::ofstream(folder + "/PowerOutLayout.ini", std::ios::binary) << layout;
  // "Surface.ini" of the folder: the sections added unless it has them.
  const std::string surface = folder + "/Surface.ini";
  std::string existing;
  {
    std::ifstream in(surface, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    existing = all.str();
  }
  if (existing.find("[PowerOut320.jpg]") == std::string::npos) {
    std::ofstream out(surface, std::ios::binary | std::ios::app);
    if (!existing.empty() && existing.back() != '\n') out << "\r\n";
    out << layout;
  }
  return 0;
}
