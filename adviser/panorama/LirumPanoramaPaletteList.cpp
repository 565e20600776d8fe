/*
 * Finds the palette bitmaps in a folder, keeps those that load, and offers them as palettes,
 * preview strips and combo rows. Build has to run first: it fills the path and name lists, then
 * has the strips made from them once a usable width is given. Indexes refer to the lists of loaded
 * files, not to all files found. Palettes aren't cached; previews and LoadPalette read the file
 * again from its stored path.
 */
#include "adviser/panorama/LirumPanoramaPaletteList.h"

#include <algorithm>
#include <cstdint>

#include "config/ProgramPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/files/FileSystem.h"
#include "visuals/effects/EffPal.h"

CLirumPanoramaPaletteList::CLirumPanoramaPaletteList() {
  const OvOSAL::OvString folder = GetFilePathInProgramFolder(L"Palette\\");
  m_strFolder = static_cast<const wchar_t*>(folder);
}

// The image lists belong to this object, so handles got from the getters end with it; that is also
// why copying is disabled.
CLirumPanoramaPaletteList::~CLirumPanoramaPaletteList() {
  if (m_wide != nullptr) ImageList_Destroy(m_wide);
  if (m_narrow != nullptr) ImageList_Destroy(m_narrow);
}

void CLirumPanoramaPaletteList::Build(int comboWidth, int narrowInset) {
  // A later call with a width can still add the strips without searching the folder again.
  if (m_bLoaded) {
    BuildPreviews(comboWidth, narrowInset);
    return;
  }
  m_paths.clear();
  m_names.clear();
  m_loadedPaths.clear();
  m_loadedNames.clear();
  // Splits the mask into the fixed text before and after the star: "LirVisPal_" and ".bmp", so
  // "LirVisPal_Fire.bmp" is listed as "Fire".
  const size_t star = m_strMask.find(L'*');
  const std::wstring prefix = m_strMask.substr(0, star);
  const std::wstring suffix = star == std::wstring::npos ? std::wstring() : m_strMask.substr(star + 1);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((m_strFolder + m_strMask).c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // In a do-while loop, continue jumps to the condition, so the search still advances past the
      // folder.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::wstring name = found.cFileName;
      // The name is what the star stands for.
      if (name.size() >= prefix.size() + suffix.size()) name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
      const std::wstring path = m_strFolder + found.cFileName;
      m_paths.push_back(path);
      m_names.push_back(name);
      // Loaded only to find out whether the file is a usable palette; the object is dropped at the
      // end of the pass.
      CEffPal probe(path, 1);
      if (probe.IsLoaded() != 0) {
        m_loadedPaths.push_back(path);
        m_loadedNames.push_back(name);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // Depends on files found, not on files that loaded. After an empty search the flag stays false
  // and the next Build searches again.
  m_bLoaded = !m_paths.empty();
  BuildPreviews(comboWidth, narrowInset);
}

void CLirumPanoramaPaletteList::BuildPreviews(int comboWidth, int narrowInset) {
  // A default width of 0 ends here, so Build can be used for the lists alone. With a width of 200
  // and an inset of 30 the strips become 198 and 168 pixels wide.
  if (m_wide != nullptr || m_loadedPaths.empty() || comboWidth - 2 <= 0) return;
  m_wide = MakeStrips(comboWidth - 2);
  m_narrow = MakeStrips(std::max(1, comboWidth - narrowInset - 2));
}

std::vector<unsigned> CLirumPanoramaPaletteList::PreviewColours(int index, int width) const {
  std::vector<unsigned> colours;
  if (index < 0 || static_cast<size_t>(index) >= m_loadedPaths.size() || width <= 0) return colours;
  CEffPal palette(m_loadedPaths[static_cast<size_t>(index)], 1);
  colours.reserve(static_cast<size_t>(width));
  // With 256 columns, column 0 samples pixel 1, which is entry 766, and column 255 samples pixel
  // 766, which is entry 1.
  for (int x = 0; x < width; ++x) {
    // The picture's pixel under the column's middle; pixel p is entry 767 - p.
    const int pixel = std::min(CEffPal::kColours - 1, (2 * x + 1) * CEffPal::kColours / (2 * width));
    const uint8_t* bgr = palette.GetColor(CEffPal::kColours - 1 - pixel);
    // Entries are stored blue first; the result is packed as 0xRRGGBB, which is also the layout of
    // a 32-bit DIB pixel in MakeStrips.
    colours.push_back((static_cast<unsigned>(bgr[2]) << 16) | (static_cast<unsigned>(bgr[1]) << 8) | bgr[0]);
  }
  return colours;
}

HIMAGELIST CLirumPanoramaPaletteList::MakeStrips(int width) const {
  HIMAGELIST list = ImageList_Create(width, kStripHeight, ILC_COLOR24 | ILC_MASK, static_cast<int>(m_loadedPaths.size()), 1);
  if (list == nullptr) return nullptr;
  for (size_t i = 0; i < m_loadedPaths.size(); ++i) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row y starts at y * width; 32-bit rows need
    // no padding.
    info.bmiHeader.biHeight = -kStripHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (strip == nullptr || bits == nullptr) {
      if (strip != nullptr) DeleteObject(strip);
      continue;
    }
    const std::vector<unsigned> colours = PreviewColours(static_cast<int>(i), width);
    auto* row = static_cast<uint32_t*>(bits);
    for (int y = 0; y < kStripHeight; ++y)
      for (int x = 0; x < width; ++x) {
        unsigned c = colours[static_cast<size_t>(x)];
        // Magenta is the strips' transparent colour: a palette's magenta
        // stays visible one step off it.
        if (c == 0xFF00FFu) c = 0xFE00FFu;
        row[y * width + x] = c;
      }
    GdiFlush();
    ImageList_AddMasked(list, strip, RGB(255, 0, 255));
    // The image list keeps its own copy of the picture, so the strip can go at once.
    DeleteObject(strip);
  }
  return list;
}

void CLirumPanoramaPaletteList::DrawPreview(HDC dc, const RECT& rect, int index, bool selected, bool narrow) const {
  HIMAGELIST list = narrow ? m_narrow : m_wide;
  if (dc == nullptr) return;
  if (list != nullptr && index >= 0 && index < ImageList_GetImageCount(list)) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    // Centres the strip: in a rectangle 20 pixels high, the 12-pixel strip starts 4 below the top.
    const int top = rect.top + ((rect.bottom - rect.top) - cy) / 2;
    ImageList_Draw(list, index, dc, rect.left, top, ILD_TRANSPARENT);
  }
  // The frame doesn't depend on the strip, so a selected row is marked even when no image exists
  // for it.
  if (!selected) return;
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  RECT frame = rect;
  FrameRect(dc, &frame, white);
  InflateRect(&frame, -1, -1);
  FrameRect(dc, &frame, white);
  InflateRect(&frame, -1, -1);
  FrameRect(dc, &frame, black);
  DeleteObject(white);
  DeleteObject(black);
}

CEffPal* CLirumPanoramaPaletteList::LoadPalette(int index) const {
  if (!m_bLoaded || index < 0 || static_cast<size_t>(index) >= m_loadedPaths.size()) return nullptr;
  auto* palette = new CEffPal(m_loadedPaths[static_cast<size_t>(index)], 1);
  // The reference passes to the caller, who must release it; each call creates a separate object.
  palette->AddRef();
  return palette;
}

void CLirumPanoramaPaletteList::FillComboEx(CComboBox& combo, int selection) const {
  if (combo.GetSafeHwnd() == nullptr || m_wide == nullptr || ImageList_GetImageCount(m_wide) <= 0 || combo.GetCount() != 0)
    return;
  // The smaller count keeps each row backed by both a strip and a name. A selection outside the
  // rows is ignored.
  const int count = std::min(ImageList_GetImageCount(m_wide), static_cast<int>(m_loadedNames.size()));
  for (int i = 0; i < count; ++i) combo.AddString(m_loadedNames[static_cast<size_t>(i)].c_str());
  if (selection >= 0 && selection < count) combo.SetCurSel(selection);
}
