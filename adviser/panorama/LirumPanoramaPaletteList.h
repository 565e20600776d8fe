#pragma once
// The colour palettes of the 3D collection view: the bitmaps matching the
// mask "LirVisPal_*.bmp" in the program's "Palette\" folder, each named by
// the part of its file name the mask's star stands for. `Build` searches
// the folder once (in the folder's order) and keeps the files that load as
// 768-colour palettes; the palette entry of the settings is an index into
// those.

#include <string>
#include <vector>

#include "platform/win32/gdi/ImageList.h"

class CComboBox;

class CEffPal;

class CLirumPanoramaPaletteList {
 public:
  CLirumPanoramaPaletteList();
  ~CLirumPanoramaPaletteList();
  CLirumPanoramaPaletteList(const CLirumPanoramaPaletteList&) = delete;
  CLirumPanoramaPaletteList& operator=(const CLirumPanoramaPaletteList&) = delete;

  static constexpr int kStripHeight = 12;

  // The folder searched instead of the program's "Palette\" (a Windows
  // path ending in a backslash); for tests and other layouts.
  void SetFolder(const std::wstring& folder) { m_strFolder = folder; }
  // Searches the folder; nothing when already loaded. With a combo width
  // `comboWidth` above 2 it also makes the preview strips of every loaded
  // palette: the wide ones (comboWidth - 2) x 12 pixels, the narrow ones
  // (comboWidth - narrowInset - 2) x 12 (once: a later call with a width
  // keeps the strips made first).
  void Build(int comboWidth = 0, int narrowInset = 0);
  bool IsLoaded() const { return m_bLoaded; }

  // Every file found (path and name), in search order.
  const std::vector<std::wstring>& GetPaths() const { return m_paths; }
  const std::vector<std::wstring>& GetNames() const { return m_names; }
  // The files that loaded as palettes; the indexes of LoadPalette.
  const std::vector<std::wstring>& GetLoadedPaths() const { return m_loadedPaths; }
  const std::vector<std::wstring>& GetLoadedNames() const { return m_loadedNames; }

  // The palette of a loaded file with one reference for the caller; null
  // when the list is not loaded or the index lies beyond the last palette.
  CEffPal* LoadPalette(int index) const;

  // The strips, one image per loaded palette; null before a Build with a
  // width.
  HIMAGELIST GetWideImages() const { return m_wide; }
  HIMAGELIST GetNarrowImages() const { return m_narrow; }
  // Fills an empty palette combo once the strips exist: one row per strip
  // (the palette's name, its index the row's strip) and the row
  // `selection` chosen; an empty list or a filled combo is left alone.
  void FillComboEx(CComboBox& combo, int selection) const;
  // The colours (0xRRGGBB) of a strip `width` pixels wide of the palette
  // picture `index`: the picture's row from its left end to its right end
  // (entry 767 at the left, entry 0 at the right), sampled at each
  // column's middle; empty for an index past the last loaded palette.
  std::vector<unsigned> PreviewColours(int index, int width) const;
  // Draws the strip `index` of the narrow or wide list at the rectangle's
  // left edge, vertically centred; a selected one is framed in white,
  // white again one pixel in, and black one more pixel in.
  void DrawPreview(HDC dc, const RECT& rect, int index, bool selected, bool narrow) const;

 private:
  std::wstring m_strMask = L"LirVisPal_*.bmp";
  std::wstring m_strFolder;
  bool m_bLoaded = false;
  std::vector<std::wstring> m_paths, m_names, m_loadedPaths, m_loadedNames;
  HIMAGELIST m_wide = nullptr;
  HIMAGELIST m_narrow = nullptr;

  void BuildPreviews(int comboWidth, int narrowInset);
  HIMAGELIST MakeStrips(int width) const;
};
