#pragma once
// Album covers for the 3D collection view. A cover of the cover cache
// (a packed bottom-up 24-bit DIB) becomes a square 32-bit bitmap with an
// alpha channel: cut to a centred disc for the selection cursor
// (`CLirumPanoramaCoverModelSel`), padded to a square for the song-info
// panel (`CLirumPanoramaCoverSongInfoModel`). Every result is 32 bits per
// pixel, also for a source that is square already, so that the texture
// made from it never reads past a 24-bit picture. The models remember
// which cover they hold and convert only when it changes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

class CLirumPanoramaSongInfo;
class I3dBase;
class I3dDevice;
class I3dTexture;

// A picture of the skin's model folder as a side x side texture; without
// the file (or when it does not load) a stand-in: opaque white for
// "AxisColorSel.png" (the bars), a white ring for the rest (the cursors).
// Null without a device or picture, or when no texture can be made.
I3dTexture* LoadPanoramaPicture(I3dDevice* device, const std::wstring& folder, const wchar_t* picture, int side);

class CLirumPanoramaCoverModelBase {
 public:
  virtual ~CLirumPanoramaCoverModelBase() = default;
  // Builds the buffer (40-byte header, bottom-up rows of blue, green, red,
  // alpha) from a packed 24-bit DIB; true on success.
  virtual bool ConvertCover(const BYTE* dib, size_t size) = 0;

  // What a model shows without a cover: no texture.
  virtual void ShowNoCover(I3dDevice* device, I3dBase* node);

  // The cover of the song's file item; false (and no cover held) when it
  // has none or it cannot be had.
  bool UpdateForItem(const CLirumPanoramaSongInfo* song);
  bool UpdateForCoverId(int coverId);
  // The same, put on a node: the cover as its texture (made anew only when
  // the cover or the node changed), else ShowNoCover.
  bool UpdateForItem(I3dDevice* device, I3dBase* node, const CLirumPanoramaSongInfo* song);
  bool UpdateForCoverId(I3dDevice* device, I3dBase* node, int coverId);
  // The held bitmap as the node's texture (the bitmap's own size: the
  // library takes a bitmap as it is); false without a bitmap or device.
  bool ApplyTexture(I3dDevice* device, I3dBase* node);
  // The cover cache's picture of the id, converted.
  bool LoadCover(int coverId);

  int GetCoverId() const { return m_nCoverId; }
  const std::vector<BYTE>& GetBuffer() const { return m_buffer; }
  int GetSide() const { return m_nSide; }
  // Conversions made so far.
  int GetConversionCount() const { return m_nConversions; }
  // The held bitmap as 256 x 256 pixels, rows top-down, each as OpenGL's
  // RGBA bytes; empty without a bitmap.
  std::vector<BYTE> MakeTexture256() const;

 protected:
  // Puts the held cover on the node when found (made anew only when the
  // cover or the node changed), else ShowNoCover; true when it shows.
  bool ShowFoundCover(I3dDevice* device, I3dBase* node, bool found);
  // Grows the buffer and writes the header of a side x side 32-bit bitmap.
  void PrepareSquare(int side);
  std::vector<BYTE> m_buffer;
  int m_nSide = 0;
  int m_nCoverId = -1;
  int m_nConversions = 0;
  // The node and cover id the texture was last put on.
  I3dBase* m_pTextured = nullptr;
  int m_nTexturedId = -1;
};

// The cover models of the cursors.
class CLirumPanoramaCoverModelMOver : public CLirumPanoramaCoverModelBase {};

// A centred disc; pictures below 128 x 128 are first scaled to 256 x 256.
class CLirumPanoramaCoverModelSel : public CLirumPanoramaCoverModelMOver {
 public:
  bool ConvertCover(const BYTE* dib, size_t size) override;
  // The default picture "CursorSelect.png" of the folder (512 x 512); when
  // it cannot be read, a ring drawn in memory, so the cursor never keeps
  // the previous song's cover.
  void ShowNoCover(I3dDevice* device, I3dBase* node) override;
  void SetModelFolder(std::wstring folder) { m_strModelFolder = std::move(folder); }
  // A packed 24-bit DIB scaled to 256 x 256 (nearest pixel) into `out`;
  // false for a source that is not one.
  static bool ResampleDib(std::vector<BYTE>& out, const BYTE* source, size_t size, int flags);

 private:
  std::wstring m_strModelFolder;
};

// The picture in a transparent square: a landscape one with
// (width - height) / 2 transparent rows below it, a portrait one with
// (height - width) / 2 transparent columns to its left.
class CLirumPanoramaCoverSongInfoModel : public CLirumPanoramaCoverModelBase {
 public:
  bool ConvertCover(const BYTE* dib, size_t size) override;
};
