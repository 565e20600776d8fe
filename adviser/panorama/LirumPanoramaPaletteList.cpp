#include "adviser/panorama/LirumPanoramaPaletteList.h"

#include "config/ProgramPath.h"
#include "platform/win32/files/FileSystem.h"
#include "visuals/effects/EffPal.h"

CLirumPanoramaPaletteList::CLirumPanoramaPaletteList() {
  const OvOSAL::OvString folder = GetFilePathInProgramFolder(L"Palette\\");
  m_strFolder = static_cast<const wchar_t*>(folder);
}

void CLirumPanoramaPaletteList::Build() {
  if (m_bLoaded) return;
  m_paths.clear();
  m_names.clear();
  m_loadedPaths.clear();
  m_loadedNames.clear();
  const size_t star = m_strMask.find(L'*');
  const std::wstring prefix = m_strMask.substr(0, star);
  const std::wstring suffix = star == std::wstring::npos ? std::wstring() : m_strMask.substr(star + 1);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((m_strFolder + m_strMask).c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::wstring name = found.cFileName;
      // The name is what the star stands for.
      if (name.size() >= prefix.size() + suffix.size()) name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
      const std::wstring path = m_strFolder + found.cFileName;
      m_paths.push_back(path);
      m_names.push_back(name);
      CEffPal probe(path, 1);
      if (probe.IsLoaded() != 0) {
        m_loadedPaths.push_back(path);
        m_loadedNames.push_back(name);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  m_bLoaded = !m_paths.empty();
}

CEffPal* CLirumPanoramaPaletteList::LoadPalette(int index) const {
  if (!m_bLoaded || index < 0 || static_cast<size_t>(index) >= m_loadedPaths.size()) return nullptr;
  auto* palette = new CEffPal(m_loadedPaths[static_cast<size_t>(index)], 1);
  palette->AddRef();
  return palette;
}
