#pragma once
// The colour palettes of the 3D collection view: the bitmaps matching the
// mask "LirVisPal_*.bmp" in the program's "Palette\" folder, each named by
// the part of its file name the mask's star stands for. `Build` searches
// the folder once (in the folder's order) and keeps the files that load as
// 768-colour palettes; the palette entry of the settings is an index into
// those.

#include <string>
#include <vector>

class CEffPal;

class CLirumPanoramaPaletteList {
 public:
  CLirumPanoramaPaletteList();

  // The folder searched instead of the program's "Palette\" (a Windows
  // path ending in a backslash); for tests and other layouts.
  void SetFolder(const std::wstring& folder) { m_strFolder = folder; }
  // Searches the folder; nothing when already loaded.
  void Build();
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

 private:
  std::wstring m_strMask = L"LirVisPal_*.bmp";
  std::wstring m_strFolder;
  bool m_bLoaded = false;
  std::vector<std::wstring> m_paths, m_names, m_loadedPaths, m_loadedNames;
};
