/*
 * Loads the monitor's look from a skin (its Surface.ini and JPG pictures) and fits that look to a
 * window of another size. ReadVideoMonitorSkin has to succeed first: it fills the structure and
 * sets its valid flag last, and Place and PaintVideoMonitorFrame do nothing to their input or the
 * screen without that flag. Both stretch the picture around the same interior rectangle, so
 * controls positioned by Place stay on the parts of the frame they belong to. The Find methods
 * look up the buttons and fields that the read collected.
 */
#include "video/VideoMonitorSkin.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "config/IniFile.h"

namespace {

// Reads a comma-separated list of ints. An empty folder asks ReadSkinIntValues; otherwise
// Surface.ini is opened in that folder, whose path must end with a separator because the file name
// is appended directly. Use the values only after true, since a failed parse can leave the first
// numbers in the list.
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
    // A part without a number rejects the whole list, so "10,,30" cannot pass as two values with
    // 30 in the wrong place. A trailing comma is accepted, as the loop ends there.
    if (stop == part.c_str()) return false;
    values.push_back(static_cast<int>(v));
    at = end + 1;
  }
  return !values.empty();
}

// The four numbers are edges, not a position and a size: "10,20,110,40" is 100 wide and 20 high. A
// missing or too short key leaves the target untouched, which the button loop depends on.
bool ReadRect(const std::wstring& folder, const wchar_t* key, RECT* out) {
  std::vector<int> v;
  if (!ReadInts(folder, L"VIDEOMONITOR", key, v) || v.size() < 4) return false;
  *out = RECT{v[0], v[1], v[2], v[3]};
  return out->right > out->left && out->bottom > out->top;
}

// One axis of Place: a coordinate of the picture in a window of `size`.
int PlaceAxis(int value, int interiorStart, int interiorEnd, int picture, int size) {
  // Borders keep their distance to the nearer window edge and only the inside scales. With an
  // interior of 20 to 120 in a picture 150 wide and a window of 300, 140 becomes 290, and 70
  // becomes 20 + 50 * 250 / 100 = 145. Multiplying before dividing keeps the precision.
  if (value <= interiorStart) return value;
  if (value >= interiorEnd) return size - (picture - value);
  const int inside = interiorEnd - interiorStart;
  const int windowInside = size - interiorStart - (picture - interiorEnd);
  return interiorStart + (value - interiorStart) * windowInside / std::max(inside, 1);
}

}  // namespace

// The four edges move independently, so a rectangle within one border keeps its size there, while
// one spanning the interior grows with the window.
RECT SVideoMonitorSkin::Place(const RECT& r, int width, int height) const {
  if (!valid) return r;
  const int pw = background.GetWidth(), ph = background.GetHeight();
  return RECT{PlaceAxis(r.left, interior.left, interior.right, pw, width),
              PlaceAxis(r.top, interior.top, interior.bottom, ph, height),
              PlaceAxis(r.right, interior.left, interior.right, pw, width),
              PlaceAxis(r.bottom, interior.top, interior.bottom, ph, height)};
}

// Only "Interior" and videobg1.jpg are required; the other entries fall back to defaults or are
// left out. Since valid is cleared first, an early return leaves a skin that must not be used,
// even if older values remain in it.
void ReadVideoMonitorSkin(SVideoMonitorSkin* skin, const std::wstring& skinFolder) {
  if (skin == nullptr) return;
  skin->valid = false;
  skin->background.Free();
  // The resolved path is needed for the pictures. The rectangle reads still get skinFolder,
  // because its being empty is what selects ReadSkinIntValues.
  const std::wstring folder =
      skinFolder.empty() ? std::wstring(static_cast<const wchar_t*>(GetSkinSubPath(nullptr))) : skinFolder;
  RECT interior{};
  if (!ReadRect(skinFolder, L"Interior", &interior)) return;
  if (!skin->background.LoadJPG((folder + L"videobg1.jpg").c_str()) || skin->background.IsEmpty()) return;
  const int pw = skin->background.GetWidth(), ph = skin->background.GetHeight();
  // An interior outside the picture would give negative border sizes and source areas beyond the
  // bitmap, so the skin is refused.
  if (interior.left < 0 || interior.top < 0 || interior.right > pw || interior.bottom > ph) {
    skin->background.Free();
    return;
  }
  skin->interior = interior;
  // "PresetInfoPos" wins; "PresetInfo" is read only when the first gives no usable rectangle.
  skin->hasPresetInfo = ReadRect(skinFolder, L"PresetInfoPos", &skin->presetInfo) ||
                        ReadRect(skinFolder, L"PresetInfo", &skin->presetInfo);
  std::vector<int> v;
  skin->presetInfoHeight = ReadInts(skinFolder, L"VIDEOMONITOR", L"PresetInfoHeight", v) && v[0] > 0 ? v[0] : 14;
  // Clamping comes before RGB, which keeps only the low byte: 300 becomes 255 here instead of 44.
  skin->presetInfoColour = ReadInts(skinFolder, L"VIDEOMONITOR", L"PresetInfoColor", v) && v.size() >= 3
                               ? RGB(std::clamp(v[0], 0, 255), std::clamp(v[1], 0, 255), std::clamp(v[2], 0, 255))
                               : RGB(0, 0, 0);
  skin->cornerWidth = skin->cornerHeight = 0;
  if (ReadInts(skinFolder, L"VideoMonitor", L"RoundRectRgn", v) && v.size() >= 2) {
    skin->cornerWidth = std::max(v[0], 0);
    skin->cornerHeight = std::max(v[1], 0);
  }
  // Both pictures are optional. They are emptied first so that a reload does not keep those of the
  // previous skin.
  skin->pressed.Free();
  skin->mouseOver.Free();
  if (!skin->pressed.LoadJPG((folder + L"videobg2.jpg").c_str()) || skin->pressed.IsEmpty())
    skin->pressed.Free();
  if (!skin->mouseOver.LoadJPG((folder + L"videoMO.jpg").c_str()) || skin->mouseOver.IsEmpty())
    skin->mouseOver.Free();
  skin->ini.SetFiles((folder + L"Surface.ini").c_str(), nullptr);
  // The buttons in the order the window makes them; a key the section
  // lacks makes none. "SignalLinkToAudio" shares its id with "PresetInfo"
  // (it has no action); the last ones take the ids after "PresetType".
  static const struct {
    // The ids are written as numbers and must stay equal to the kCmd constants of
    // CVideoMonitorDlg, where the commands are defined.
    const wchar_t* key;
    UINT id;
    bool byPos;
    bool twoState;
    const wchar_t* text;
    const wchar_t* look;
  } kButtons[] = {{L"Zoom", 3225, false, false, nullptr, nullptr},
                  {L"Exit", 3200, false, false, nullptr, nullptr},
                  {L"PresetUp", 3201, true, false, nullptr, nullptr},
                  {L"PresetDown", 3202, true, false, nullptr, nullptr},
                  {L"PresetMenu", 3245, true, false, nullptr, nullptr},
                  {L"ShowID3", 3218, false, true, L"ID3-Info", L"VidMonBtn"},
                  {L"SignalLinkToAudio", 3306, true, false, nullptr, nullptr},
                  {L"LinkToAudio", 3229, true, false, L"Zum Titel", L"VidMonBtn"},
                  {L"PresetTypeMenuBtn", 3231, true, false, nullptr, nullptr},
                  {L"FileMenu", 3267, true, false, L"Datei", L"VidMonBtn"},
                  {L"ChangeSize", 3230, true, false, L"Ansicht", L"VidMonBtn"},
                  {L"Maximize", 3244, false, true, nullptr, nullptr},
                  {L"Help", 57670, false, false, nullptr, nullptr},
                  {L"SELECTNEXT", 3236, false, false, nullptr, nullptr},
                  {L"SELECTPREV", 3235, false, false, nullptr, nullptr},
                  {L"COPYCLIPBOARD", 3237, false, false, nullptr, nullptr},
                  {L"COPYPLAYLIST", 3238, false, false, nullptr, nullptr},
                  {L"SETRECTANGLE", 3308, false, true, nullptr, nullptr},
                  {L"RESETRECTANGLE", 3309, false, false, nullptr, nullptr}};
  skin->buttons.clear();
  for (const auto& b : kButtons) {
    RECT place{};
    // The plain key decides whether the button exists. For byPos entries the "Pos" key may then
    // replace the rectangle: "PresetUpPos" overrides "PresetUp", but makes no button alone.
    if (!ReadRect(skinFolder, b.key, &place)) continue;
    if (b.byPos) ReadRect(skinFolder, (std::wstring(b.key) + L"Pos").c_str(), &place);
    skin->buttons.push_back({b.key, b.id, place, b.twoState, b.text, b.look});
  }
  static const struct {
    const wchar_t* key;
    UINT id;
    const wchar_t* colourKey;
  } kFields[] = {{L"PresetType", 3307, L"PresetTypeColor"},
                 {L"FOTOFILENAME", 3310, L"FOTOFILENAMEClr"},
                 {L"FotoInfos", 3311, L"FotoInfosClr"},
                 {L"DisplayLoading", 3312, L"DisplayLoadingClr"}};
  skin->fields.clear();
  for (const auto& f : kFields) {
    RECT place{};
    if (!ReadRect(skinFolder, f.key, &place)) continue;
    // Light grey stays when the colour key is missing or has fewer than three numbers.
    COLORREF colour = RGB(200, 200, 200);
    if (ReadInts(skinFolder, L"VIDEOMONITOR", f.colourKey, v) && v.size() >= 3)
      colour = RGB(std::clamp(v[0], 0, 255), std::clamp(v[1], 0, 255), std::clamp(v[2], 0, 255));
    skin->fields.push_back({f.key, f.id, place, colour});
  }
  skin->region.clear();
  if (ReadInts(folder, L"VideoMonitor", L"RegionNoEdit", v)) {
    // Numbers are taken as x, y pairs and an odd last one is dropped: "1,2,3,4,5" gives (1,2) and
    // (3,4).
    for (size_t i = 0; i + 1 < v.size(); i += 2) skin->region.push_back(POINT{v[i], v[i + 1]});
  }
  skin->valid = true;
}

// The pointer refers into the buttons vector, so it must not be kept across another
// ReadVideoMonitorSkin, which clears and refills it.
const SVideoMonitorSkin::SButton* SVideoMonitorSkin::FindButton(UINT id) const {
  for (const SButton& b : buttons)
    if (b.id == id) return &b;
  return nullptr;
}

// The comparison is case-sensitive, so "FOTOFILENAME" must be spelled exactly as in the table. A
// null key finds nothing.
const SVideoMonitorSkin::SField* SVideoMonitorSkin::FindField(const wchar_t* key) const {
  for (const SField& f : fields)
    if (key != nullptr && std::wcscmp(f.key, key) == 0) return &f;
  return nullptr;
}

// Draws eight pieces around the interior and leaves the middle unpainted for the screen.
void PaintVideoMonitorFrame(const SVideoMonitorSkin& skin, HDC dc, int width, int height) {
  if (!skin.valid || dc == nullptr || width <= 0 || height <= 0) return;
  COV_DIB& p = const_cast<COV_DIB&>(skin.background);
  const RECT& in = skin.interior;
  const int l = skin.Left(), t = skin.Top(), r = skin.Right(), b = skin.Bottom();
  const int iw = in.right - in.left, ih = in.bottom - in.top;
  // Sizes of the stretched middle. With side borders of 20 and 30, a window 300 wide gives ww =
  // 250 and the right column starts at 270. In a window narrower than both borders ww is 0, so the
  // top and bottom edges are skipped.
  const int ww = std::max(width - l - r, 0), wh = std::max(height - t - b, 0);
  auto piece = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
    if (w > 0 && h > 0 && sw > 0 && sh > 0) p.StretchDraw(dc, x, y, w, h, sx, sy, sw, sh, SRCCOPY, 255);
  };
  // Corners at their size, edges stretched along the screen.
  piece(0, 0, l, t, 0, 0, l, t);
  piece(l, 0, ww, t, l, 0, iw, t);
  piece(l + ww, 0, r, t, in.right, 0, r, t);
  // The side edges keep their width and stretch only in height, from ih to wh.
  piece(0, t, l, wh, 0, t, l, ih);
  piece(l + ww, t, r, wh, in.right, t, r, ih);
  piece(0, t + wh, l, b, 0, in.bottom, l, b);
  piece(l, t + wh, ww, b, l, in.bottom, iw, b);
  piece(l + ww, t + wh, r, b, in.right, in.bottom, r, b);
}
