#pragma once
// The pictures of the explorer page's cover form: a picture file's
// thumbnail and a video's frame from the thumbnail maker, an audio file's
// cover (its tag picture or its folder's picture) from the cover cache, a
// folder's picture chosen among its pictures as the cover cache chooses.
// Runs on the list's tile loader thread.

#include "views/lists/ExplorerTiles.h"

class CExplorerTilePictures : public IExplorerTileSource {
 public:
  // An audio file's identity is its cover's: the cover id, else the file
  // the picture came from (its own tag or its folder's picture).
  bool LoadTile(const std::wstring& path, EExplorerTileKind kind, int side, std::vector<BYTE>& dib,
                std::wstring& identity) override;

  // The picture that stands for a folder: among the pictures directly in
  // it, the one the cover cache would take; empty without pictures.
  static std::wstring FolderPictureOf(const std::wstring& folder);
  // Installs the one source of the process (again: nothing).
  static void Install();
};
