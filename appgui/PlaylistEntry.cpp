#include "appgui/PlaylistEntry.h"

#include <atomic>

#include "media/FileInfo.h"

namespace {
std::atomic<CPlaylistEntry::DetailsLoader> g_detailsLoader{nullptr};
}

void CPlaylistEntry::SetDetailsLoader(DetailsLoader loader) { g_detailsLoader.store(loader); }

CPlaylistEntry::CPlaylistEntry(CFileInfo* record, bool detailsLoaded)
    : m_pFileInfo(record), m_bDetailsLoaded(detailsLoaded) {
  if (m_pFileInfo != nullptr) m_pFileInfo->AddRef();
}

CPlaylistEntry::CPlaylistEntry(const CPlaylistEntry& other)
    : m_sDisplayTitle(other.m_sDisplayTitle),
      m_dwDurationMs(other.m_dwDurationMs),
      m_pFileInfo(other.m_pFileInfo),
      m_bDetailsLoaded(other.m_bDetailsLoaded) {
  if (m_pFileInfo != nullptr) m_pFileInfo->AddRef();
}

CPlaylistEntry& CPlaylistEntry::operator=(const CPlaylistEntry& other) {
  if (this == &other) return *this;
  if (other.m_pFileInfo != nullptr) other.m_pFileInfo->AddRef();
  if (m_pFileInfo != nullptr) m_pFileInfo->Release();
  m_pFileInfo = other.m_pFileInfo;
  m_bDetailsLoaded = other.m_bDetailsLoaded;
  m_sDisplayTitle = other.m_sDisplayTitle;
  m_dwDurationMs = other.m_dwDurationMs;
  return *this;
}

CPlaylistEntry::~CPlaylistEntry() {
  if (m_pFileInfo != nullptr) m_pFileInfo->Release();
}

CFileInfo* CPlaylistEntry::GetFileInfo(bool noLoad) {
  if (!noLoad && !m_bDetailsLoaded && m_pFileInfo != nullptr) {
    const DetailsLoader loader = g_detailsLoader.load();
    if (loader != nullptr && loader(m_pFileInfo)) m_bDetailsLoaded = true;
  }
  return m_pFileInfo;
}
