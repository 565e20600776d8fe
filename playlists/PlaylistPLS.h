#pragma once
// CPlaylistPLS: reads a ".pls" playlist (an ini-like list of numbered
// "fileN=" keys after a "[playlist]" header, both in any letter case) into
// a player playlist. Entries are taken in ascending order of their numbers;
// a number may be left out, and an entry whose file is missing drops only
// itself. The program writes no PLS files.

#include "playlists/TextPlaylistDocument.h"

class CPlaylistPLS : public CPlaylistenDocument {
 public:
  CPlaylistPLS() = default;
  CPlaylistPLS(ISetupPlaylist* target, int insertPosition, DWORD insertFlags, DWORD insertContext)
      : CPlaylistenDocument(target, insertPosition, insertFlags, insertContext) {}

  bool Load(const CFileInfo& source, UINT openFlags, CProgressMessageUI* progress, bool showProgress) override;
  // False when the file has no header.
  bool Read() override;

  // Number of "fileN=" entries taken (whether their files were accepted).
  int GetMatchedCount() const { return m_nMatched; }

 private:
  const std::wstring m_sHeader = L"[playlist]";
  const std::wstring m_sKeyFormat = L"file%d=";
  int m_nMatched = 0;
};
