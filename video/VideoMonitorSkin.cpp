#include "video/VideoMonitorSkin.h"

#include <algorithm>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "config/IniFile.h"

namespace {

bool ReadInts(const std::wstring& folder, const wchar_t* section, const wchar_t* key, std::vector<int>& values) {
  values.clear();
  if (folder.empty()) return ReadSkinIntValues(section, key, values);
  COVIniFile ini((folder + L"Surface.ini").c_str());
  if (!ini.IsLoaded()) return false;
  const OvOSAL::OvString text = ini.GetString(section, key, L"");
  std::wstring s(static_cast<const wchar_t*>(text));
  if (s.empty()) return false;
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find(L',', at);
    if (end == std::wstring::npos) end = s.size();
    const std::wstring part = s.substr(at, end - at);
    wchar_t* stop = nullptr;
    const long v = wcstol(part.c_str(), &stop, 10);
    if (stop == part.c_str()) return false;
    values.push_back(static_cast<int>(v));
    at = end + 1;
  }
  return !values.empty();
}

bool ReadRect(const std::wstring& folder, const wchar_t* key, RECT* out) {
  std::vector<int> v;
  if (!ReadInts(folder, L"VIDEOMONITOR", key, v) || v.size() < 4) return false;
  *out = RECT{v[0], v[1], v[2], v[3]};
  return out->right > out->left && out->bottom > out->top;
}

// One axis of Place: a coordinate of the picture in a window of `size`.
int PlaceAxis(int value, int interiorStart, int interiorEnd, int picture, int size) {
  if (value <= interiorStart) return value;
  if (value >= interiorEnd) return size - (picture - value);
  const int inside = interiorEnd - interiorStart;
  const int windowInside = size - interiorStart - (picture - interiorEnd);
  return interiorStart + (value - interiorStart) * windowInside / std::max(inside, 1);
}

}  // namespace

RECT SVideoMonitorSkin::Place(const RECT& r, int width, int height) const {
  if (!valid) return r;
  const int pw = background.GetWidth(), ph = background.GetHeight();
  return RECT{PlaceAxis(r.left, interior.left, interior.right, pw, width),
              PlaceAxis(r.top, interior.top, interior.bottom, ph, height),
              PlaceAxis(r.right, interior.left, interior.right, pw, width),
              PlaceAxis(r.bottom, interior.top, interior.bottom, ph, height)};
}

void ReadVideoMonitorSkin(SVideoMonitorSkin* skin, const std::wstring& skinFolder) {
  if (skin == nullptr) return;
  skin->valid = false;
  skin->background.Free();
  const std::wstring folder =
      skinFolder.empty() ? std::wstring(static_cast<const wchar_t*>(GetSkinSubPath(nullptr))) : skinFolder;
  RECT interior{};
  if (!ReadRect(skinFolder, L"Interior", &interior)) return;
  if (!skin->background.LoadJPG((folder + L"videobg1.jpg").c_str()) || skin->background.IsEmpty()) return;
  const int pw = skin->background.GetWidth(), ph = skin->background.GetHeight();
  if (interior.left < 0 || interior.top < 0 || interior.right > pw || interior.bottom > ph) {
    skin->background.Free();
    return;
  }
  skin->interior = interior;
  skin->hasPresetInfo = ReadRect(skinFolder, L"PresetInfoPos", &skin->presetInfo) ||
                        ReadRect(skinFolder, L"PresetInfo", &skin->presetInfo);
  std::vector<int> v;
  skin->presetInfoHeight = ReadInts(skinFolder, L"VIDEOMONITOR", L"PresetInfoHeight", v) && v[0] > 0 ? v[0] : 14;
  skin->presetInfoColour = ReadInts(skinFolder, L"VIDEOMONITOR", L"PresetInfoColor", v) && v.size() >= 3
                               ? RGB(std::clamp(v[0], 0, 255), std::clamp(v[1], 0, 255), std::clamp(v[2], 0, 255))
                               : RGB(0, 0, 0);
  skin->cornerWidth = skin->cornerHeight = 0;
  if (ReadInts(skinFolder, L"VideoMonitor", L"RoundRectRgn", v) && v.size() >= 2) {
    skin->cornerWidth = std::max(v[0], 0);
    skin->cornerHeight = std::max(v[1], 0);
  }
  skin->pressed.Free();
  skin->mouseOver.Free();
  if (!skin->pressed.LoadJPG((folder + L"videobg2.jpg").c_str()) || skin->pressed.IsEmpty())
    skin->pressed.Free();
  if (!skin->mouseOver.LoadJPG((folder + L"videoMO.jpg").c_str()) || skin->mouseOver.IsEmpty())
    skin->mouseOver.Free();
  skin->ini.SetFiles((folder + L"Surface.ini").c_str(), nullptr);
  // "Exit" and the visual's buttons; the last three may be placed by Pos.
  static const struct {
    const wchar_t* key;
    UINT id;
    bool byPos;
  } kButtons[] = {{L"Exit", 3200, false}, {L"PresetUp", 3201, true}, {L"PresetDown", 3202, true},
                  {L"PresetMenu", 3245, true}};
  skin->buttons.clear();
  for (const auto& b : kButtons) {
    RECT place{};
    if (!ReadRect(skinFolder, b.key, &place)) continue;
    if (b.byPos) ReadRect(skinFolder, (std::wstring(b.key) + L"Pos").c_str(), &place);
    skin->buttons.push_back({b.key, b.id, place});
  }
  skin->valid = true;
}

void PaintVideoMonitorFrame(const SVideoMonitorSkin& skin, HDC dc, int width, int height) {
  if (!skin.valid || dc == nullptr || width <= 0 || height <= 0) return;
  COV_DIB& p = const_cast<COV_DIB&>(skin.background);
  const RECT& in = skin.interior;
  const int l = skin.Left(), t = skin.Top(), r = skin.Right(), b = skin.Bottom();
  const int iw = in.right - in.left, ih = in.bottom - in.top;
  const int ww = std::max(width - l - r, 0), wh = std::max(height - t - b, 0);
  auto piece = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
    if (w > 0 && h > 0 && sw > 0 && sh > 0) p.StretchDraw(dc, x, y, w, h, sx, sy, sw, sh, SRCCOPY, 255);
  };
  // Corners at their size, edges stretched along the screen.
  piece(0, 0, l, t, 0, 0, l, t);
  piece(l, 0, ww, t, l, 0, iw, t);
  piece(l + ww, 0, r, t, in.right, 0, r, t);
  piece(0, t, l, wh, 0, t, l, ih);
  piece(l + ww, t, r, wh, in.right, t, r, ih);
  piece(0, t + wh, l, b, 0, in.bottom, l, b);
  piece(l, t + wh, ww, b, l, in.bottom, iw, b);
  piece(l + ww, t + wh, r, b, in.right, in.bottom, r, b);
}
