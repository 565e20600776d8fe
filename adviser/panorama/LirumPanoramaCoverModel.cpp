/*
 * Turns cover pictures into square 32-bit bitmaps and puts them on scene nodes as textures. An
 * update resolves a song to a cover id, LoadCover fetches the packed bitmap from the cover cache,
 * the subclass's ConvertCover fills the shared buffer as a disc or as a padded square, and
 * ApplyTexture hands it to the device. The cover id and side describe what the buffer holds; the
 * textured node and id describe what was last shown, so asking again for the same cover on the
 * same node does no work. The cursor pictures are also loaded here, with drawn substitutes when no
 * file can be read.
 */
#include "adviser/panorama/LirumPanoramaCoverModel.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "adviser/panorama/LirumPanoramaPlayingProgress.h"
#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"
#include "platform/win32/files/ExistingFile.h"
#include "platform/win32/files/FileSystem.h"
#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "images/CoverCache.h"
#include "views/lists/FVFileItem.h"

namespace {

struct DibHeader {
  std::int32_t width = 0, height = 0;
  int bits = 0;
};

// Copied bytewise because a position inside a byte buffer need not be aligned for a 32-bit read.
std::int32_t Int32At(const BYTE* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void PutInt32(BYTE* p, std::int32_t v) { std::memcpy(p, &v, 4); }

// A bottom-up 24-bit DIB whose pixels follow its 40-byte header and fit
// in `size`; false for anything else.
bool ReadHeader(const BYTE* dib, size_t size, DibHeader& h) {
  if (dib == nullptr || size < 40 || Int32At(dib) != 40) return false;
  h.width = Int32At(dib + 4);
  h.height = Int32At(dib + 8);
  h.bits = dib[14] | (dib[15] << 8);
  // A negative height marks a top-down bitmap and is refused here. The 8192 limit keeps the size
  // below in range: at most 24576 x 8192 bytes.
  if (h.width <= 0 || h.height <= 0 || h.width > 8192 || h.height > 8192 || h.bits != 24) return false;
  // Rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels and a
  // stride of 16.
  const size_t stride = (static_cast<size_t>(h.width) * 3 + 3) & ~size_t{3};
  return size >= 40 + stride * static_cast<size_t>(h.height);
}

size_t Stride24(std::int32_t width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

// Nearest-neighbour scaling of a 24-bit DIB into a packed 256 x 256 one.
std::vector<BYTE> Scale24To256(const BYTE* dib, const DibHeader& h) {
  const size_t stride = Stride24(256);
  std::vector<BYTE> out(40 + stride * 256, 0);
  PutInt32(out.data(), 40);
  PutInt32(out.data() + 4, 256);
  PutInt32(out.data() + 8, 256);
  out[12] = 1;
  out[14] = 24;
  PutInt32(out.data() + 20, static_cast<std::int32_t>(stride * 256));
  const BYTE* src = dib + 40;
  const size_t srcStride = Stride24(h.width);
  for (int y = 0; y < 256; ++y) {
    // The integer division keeps the index inside the source: for a height of 100, row 0 reads 0
    // and row 255 reads 99. Columns work the same way.
    const BYTE* row = src + srcStride * static_cast<size_t>(y * h.height / 256);
    BYTE* dst = out.data() + 40 + stride * static_cast<size_t>(y);
    for (int x = 0; x < 256; ++x) std::memcpy(dst + x * 3, row + static_cast<size_t>(x * h.width / 256) * 3, 3);
  }
  return out;
}

}  // namespace

// Sets the side and writes the header, but leaves the pixels to the caller. The buffer only grows,
// so it can be larger than the current picture and still hold older pixels; its readers must work
// out the size from m_nSide.
void CLirumPanoramaCoverModelBase::PrepareSquare(int side) {
  m_nSide = side;
  const size_t bytes = static_cast<size_t>(side) * static_cast<size_t>(side) * 4 + 40;
  if (m_buffer.size() < bytes) m_buffer.resize(bytes);
  std::fill(m_buffer.begin(), m_buffer.begin() + 40, BYTE{0});
  PutInt32(m_buffer.data(), 40);
  PutInt32(m_buffer.data() + 4, side);
  PutInt32(m_buffer.data() + 8, side);
  m_buffer[12] = 1;
  m_buffer[14] = 32;
  PutInt32(m_buffer.data() + 20, side * side * 4);
}

bool CLirumPanoramaCoverModelSel::ConvertCover(const BYTE* dib, size_t size) {
  DibHeader h;
  if (!ReadHeader(dib, size, h)) return false;
  std::vector<BYTE> scaled;
  if (h.width < 128 && h.height < 128) {
    // Scaled up first; when that fails the picture as it is.
    if (ResampleDib(scaled, dib, size, 0)) {
      // From here the source pointer looks into `scaled`, which is therefore declared outside this
      // block and lives until the copy is done.
      dib = scaled.data();
      h.width = h.height = 256;
    }
  }
  const int side = std::min(h.width, h.height);
  PrepareSquare(side);
  const size_t stride = Stride24(h.width);
  const int d = (h.width - h.height) / 2;
  // Skips half the surplus of the longer side, to crop around the centre. A 300 x 200 picture
  // gives d = 50 and skips 50 columns (150 bytes) in each row; a 200 x 300 one gives d = -50 and
  // skips 50 rows.
  const BYTE* src = dib + 40 + (d < 0 ? stride * static_cast<size_t>(-d) : 0) + (d > 0 ? static_cast<size_t>(d) * 3 : 0);
  const long r = side / 2;
  BYTE* dst = m_buffer.data() + 40;
  for (int i = 0; i < side; ++i) {
    const BYTE* row = src + stride * static_cast<size_t>(i);
    for (int j = 0; j < side; ++j, dst += 4) {
      const long dx = j - r, dy = i - r;
      // With a side of 256, r is 128: the pixel at j = 0, i = 128 lies exactly on the circle and
      // stays opaque, while the corner at 0, 0 gives 32768 against 16384 and becomes transparent.
      if (dx * dx + dy * dy <= r * r) {
        std::memcpy(dst, row + static_cast<size_t>(j) * 3, 3);
        dst[3] = 255;
      } else {
        // Written out because the reused buffer may hold an earlier cover here.
        dst[0] = dst[1] = dst[2] = 0;
        dst[3] = 0;
      }
    }
  }
  ++m_nConversions;
  return true;
}

bool CLirumPanoramaCoverSongInfoModel::ConvertCover(const BYTE* dib, size_t size) {
  DibHeader h;
  if (!ReadHeader(dib, size, h)) return false;
  const int side = std::max(h.width, h.height);
  // A square picture is converted like any other: the texture wants 32 bits.
  PrepareSquare(side);
  // The margins are never written below, so they have to be cleared to transparent first.
  std::fill(m_buffer.begin() + 40, m_buffer.end(), BYTE{0});
  // A 300 x 200 picture gets a side of 300 with 50 empty rows below it. Rows run bottom-up, so the
  // offset counts from the lower edge; an odd surplus leaves the extra row at the top or the extra
  // column at the right.
  const int rowsBelow = h.width > h.height ? (h.width - h.height) / 2 : 0;
  const int columnsLeft = h.height > h.width ? (h.height - h.width) / 2 : 0;
  const size_t stride = Stride24(h.width);
  for (int y = 0; y < h.height; ++y) {
    const BYTE* row = dib + 40 + stride * static_cast<size_t>(y);
    BYTE* dst = m_buffer.data() + 40 + (static_cast<size_t>(y + rowsBelow) * static_cast<size_t>(side) +
                                        static_cast<size_t>(columnsLeft)) * 4;
    for (int x = 0; x < h.width; ++x, dst += 4) {
      std::memcpy(dst, row + static_cast<size_t>(x) * 3, 3);
      dst[3] = 255;
    }
  }
  ++m_nConversions;
  return true;
}

bool CLirumPanoramaCoverModelBase::LoadCover(int coverId) {
  if (coverId <= 0 || !CCoverCache::IsInStore(static_cast<std::uint64_t>(coverId))) return false;
  CoverItemPtr item;
  if (!CCoverCache::GetInstance()->GetOrLoadItem(static_cast<std::uint64_t>(coverId), item) || !item) return false;
  // Started after the cache lookup, so the time measured covers unpacking and conversion but not
  // loading.
  CPerformanceMeterScope probe(&PerformanceProbe(ePerf_Lirum_Panorama_ConvertAndRoundCover));
  std::vector<BYTE> dib;
  if (!item->GetPackedDib(dib)) return false;
  return ConvertCover(dib.data(), dib.size());
}

bool CLirumPanoramaCoverModelBase::UpdateForCoverId(int coverId) {
  // The buffer already holds this cover. Ids of zero or less never take this way out; LoadCover
  // refuses them and the state is reset.
  if (coverId > 0 && coverId == m_nCoverId) return true;
  if (LoadCover(coverId)) {
    m_nCoverId = coverId;
    return true;
  }
  m_nCoverId = -1;
  // The old pixels stay in the buffer; a side of 0 is what makes ApplyTexture and MakeTexture256
  // refuse them.
  m_nSide = 0;
  return false;
}

bool CLirumPanoramaCoverModelBase::UpdateForItem(const CLirumPanoramaSongInfo* song) {
  // A missing song, or an item of another type, gives null and is treated as having no cover.
  auto* item = song != nullptr ? dynamic_cast<CFVFileItem*>(song->GetItem()) : nullptr;
  int coverId = 0;
  if (item != nullptr && item->GetCoverId(coverId)) return UpdateForCoverId(coverId);
  m_nCoverId = -1;
  m_nSide = 0;
  return false;
}

std::vector<BYTE> CLirumPanoramaCoverModelBase::MakeTexture256() const {
  std::vector<BYTE> texture;
  if (m_nSide <= 0 || m_buffer.size() < 40 + static_cast<size_t>(m_nSide) * static_cast<size_t>(m_nSide) * 4)
    return texture;
  texture.resize(256 * 256 * 4);
  for (int y = 0; y < 256; ++y) {
    // Top-down texture rows from bottom-up bitmap rows.
    const int sy = m_nSide - 1 - y * m_nSide / 256;
    for (int x = 0; x < 256; ++x) {
      const BYTE* p = m_buffer.data() + 40 + (static_cast<size_t>(sy) * static_cast<size_t>(m_nSide) +
                                               static_cast<size_t>(x * m_nSide / 256)) * 4;
      BYTE* q = texture.data() + (static_cast<size_t>(y) * 256 + static_cast<size_t>(x)) * 4;
      // Swaps blue and red: the bitmap stores B, G, R, A and the texture bytes come out as R, G,
      // B, A.
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
      q[3] = p[3];
    }
  }
  return texture;
}

// Width and height are each scaled to 256 on their own, whatever the source's proportions; the
// last argument is ignored.
bool CLirumPanoramaCoverModelSel::ResampleDib(std::vector<BYTE>& out, const BYTE* source, size_t size, int) {
  DibHeader h;
  if (!ReadHeader(source, size, h)) return false;
  out = Scale24To256(source, h);
  return true;
}

namespace {

// The bars' picture without a file: opaque white.
std::vector<BYTE> WhitePicture(int side) {
  // Filling everything with 0xFF makes each pixel white with full alpha; the 40 header bytes are
  // then overwritten.
  std::vector<BYTE> dib(40 + static_cast<size_t>(side) * side * 4, 0xFF);
  const int32_t header[3] = {40, side, side};
  std::memcpy(dib.data(), header, sizeof header);
  const uint16_t planes = 1, bits = 32;
  std::memcpy(dib.data() + 12, &planes, 2);
  std::memcpy(dib.data() + 14, &bits, 2);
  std::memset(dib.data() + 16, 0, 24);
  return dib;
}

}  // namespace

// Returns a texture the caller must release, or null when there is no device or picture name, or
// when the in-memory texture cannot be made either.
I3dTexture* LoadPanoramaPicture(I3dDevice* device, const std::wstring& folder, const wchar_t* picture, int side) {
  if (device == nullptr || picture == nullptr) return nullptr;
  I3dTexture* texture = nullptr;
  const std::wstring path = folder + picture;
  if (!folder.empty() && sonvera::win32::IsExistingFile(path) &&
      device->LoadTextureFile(side, side, &texture, nullptr, path.c_str()) == 0 && texture != nullptr)
    return texture;
  texture = nullptr;
  // The cursors drawn in memory are thin rings at their picture's edge, so
  // that a cursor the size of a cover disc leaves its song and the songs
  // around it in sight.
  const bool bar = std::wcscmp(picture, L"AxisColorSel.png") == 0;
  const std::vector<BYTE> dib = bar ? WhitePicture(side)
                                    : CLirumPanoramaPlayingProgress::MakeRingPicture(side, 0xFFFFFF, 0.85f);
  if (device->CreateTextureFromMemory(side, side, &texture, dib.data(), dib.size()) != 0) texture = nullptr;
  return texture;
}

void CLirumPanoramaCoverModelBase::ShowNoCover(I3dDevice*, I3dBase* node) {
  if (node != nullptr) node->RemoveTexture();
  m_pTextured = nullptr;
  m_nTexturedId = -1;
}

void CLirumPanoramaCoverModelSel::ShowNoCover(I3dDevice* device, I3dBase* node) {
  // Forgotten before the checks, so that a cover found later is applied again even if nothing
  // could be drawn this time.
  m_pTextured = nullptr;
  m_nTexturedId = -1;
  if (device == nullptr || node == nullptr) return;
  I3dTexture* texture = LoadPanoramaPicture(device, m_strModelFolder, L"CursorSelect.png", 512);
  if (texture == nullptr) {
    node->RemoveTexture();
    return;
  }
  node->ReplaceTexture(texture);
  texture->Release();
}

bool CLirumPanoramaCoverModelBase::ApplyTexture(I3dDevice* device, I3dBase* node) {
  if (device == nullptr || node == nullptr || m_nSide <= 0) return false;
  // Computed from the side, since the buffer may be longer than the picture it holds.
  const size_t bytes = 40 + static_cast<size_t>(m_nSide) * static_cast<size_t>(m_nSide) * 4;
  if (m_buffer.size() < bytes) return false;
  I3dTexture* texture = nullptr;
  if (device->CreateTextureFromMemory(m_nSide, m_nSide, &texture, m_buffer.data(), bytes) != 0 || texture == nullptr)
    return false;
  node->ReplaceTexture(texture);
  texture->Release();
  // Noted only after success, so a texture that could not be made is not taken as shown.
  m_pTextured = node;
  m_nTexturedId = m_nCoverId;
  return true;
}

bool CLirumPanoramaCoverModelBase::ShowFoundCover(I3dDevice* device, I3dBase* node, bool found) {
  if (found) {
    if (m_pTextured == node && m_nTexturedId == m_nCoverId) return true;
    if (ApplyTexture(device, node)) return true;
  }
  // Clears the id even when the cover was found but its texture failed; otherwise the next request
  // for the same id would be answered from the buffer instead of loading again.
  m_nCoverId = -1;
  ShowNoCover(device, node);
  return false;
}

bool CLirumPanoramaCoverModelBase::UpdateForCoverId(I3dDevice* device, I3dBase* node, int coverId) {
  // The inner call brings the buffer and cover id up to date before ShowFoundCover compares them
  // with what the node shows.
  return ShowFoundCover(device, node, UpdateForCoverId(coverId));
}

bool CLirumPanoramaCoverModelBase::UpdateForItem(I3dDevice* device, I3dBase* node,
                                                 const CLirumPanoramaSongInfo* song) {
  return ShowFoundCover(device, node, UpdateForItem(song));
}
