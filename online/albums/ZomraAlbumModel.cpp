/*
 * Wraps the album service's folder, album and media records as tree and list items, and connects
 * the list and tree windows to their owner through callbacks. An item copies its record and
 * derives names, column texts and sort keys from it on request. Thumbnails are set as a path and
 * decoded at the first draw. A media drag starts with the data made by makeDragData, and the drag
 * loop then recognises that data by its type; without it the base list's handling applies.
 */
#include "online/albums/ZomraAlbumModel.h"

#include <algorithm>
#include <cwchar>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/base/Text.h"
#include "skin/drawing/DIBLoaders.h"

namespace {

// The scan stops at N because a name that fills its whole field has no terminating zero.
template <size_t N>
std::wstring TextOf(const char16_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return sonvera::win32::Utf16ToWide(std::u16string_view(field, n));
}

// Text that is too long is cut to size - 1 characters and still gives true; false means only that
// there was no buffer to write to.
bool Out(const std::wstring& text, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return true;
}

}  // namespace

CMVZomraTreeItem::CMVZomraTreeItem(const wchar_t* name) { SetText(name); }

// m_bAlbum decides which record GetId and Name read, so it has to change together with the record.
void CMVZomraTreeItem::SetFolderRecord(const TZomraFolderRecord& folder) {
  m_record.folder = folder;
  m_bAlbum = false;
  m_bPhoto = m_bVideo = m_bAudio = false;
}

void CMVZomraTreeItem::SetAlbumRecord(const TZomraAlbumRecord& album) {
  m_record.album = album;
  m_bAlbum = true;
  m_bPhoto = m_bVideo = m_bAudio = false;
  // Several kinds can set the same flag, and numbers not tested here set none.
  for (int32_t kind : album.mediaKinds) {
    if (kind == 1) m_bPhoto = true;
    if (kind == 3) m_bAudio = true;
    if (kind == 2 || kind == 5 || kind == 6) m_bVideo = true;
  }
  // Album id 0 takes part in all three media groups, whatever kinds its record lists.
  if (album.albumId == 0) m_bPhoto = m_bVideo = m_bAudio = true;
}

int CMVZomraTreeItem::GetId() const { return m_bAlbum ? m_record.album.albumId : m_record.folder.folderId; }

std::wstring CMVZomraTreeItem::Name() const {
  return m_bAlbum ? TextOf(m_record.album.name) : TextOf(m_record.folder.name);
}

bool CMVZomraTreeItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  // Out runs first and empties the buffer; "&& false" then still reports that the column has no
  // text.
  if (kind != 0) return Out(std::wstring(), buffer, size) && false;
  return Out(Name(), buffer, size);
}

CMVZomraMediaItem::CMVZomraMediaItem(const TZomraMediaRecord& media) : m_record(media) {
  SetText(Name().c_str());
}

std::wstring CMVZomraMediaItem::Name() const { return TextOf(m_record.fileName); }

const wchar_t* CMVZomraMediaItem::KindExtension(int kind) {
  switch (kind) {
    case 1: return L".jpg";
    case 2: return L".mp3";
    case 4: return L".wmv";
    case 5: return L".iso";
    default: return L".dat";
  }
}

bool CMVZomraMediaItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  switch (kind) {
    case eColName: return Out(Name(), buffer, size);
    case eColKind: {
      const int k = m_record.kind;
      // These numbers are not those of an album's mediaKinds: 2 is audio here but sets the video
      // flag there.
      const wchar_t* text = k == 1 ? L"Foto" : k == 2 || k == 0 ? L"Audio" : k == 5 ? L"CD-Abbild" : L"Video";
      return Out(text, buffer, size);
    }
    case eColSize: {
      wchar_t text[64];
      // Rounds up to whole KB: 1 byte shows 1 KB, 1024 bytes 1 KB and 1025 bytes 2 KB.
      std::swprintf(text, 64, L"%lld KB", static_cast<long long>((m_record.fileSize + 1023) / 1024));
      return Out(text, buffer, size);
    }
    default: return Out(std::wstring(), buffer, size) && false;
  }
}

bool CMVZomraMediaItem::GetSortKey(int kind, wchar_t* buffer, int size) {
  if (kind == eColSize) {
    wchar_t text[32];
    // Leading zeros make a text comparison order sizes as numbers; unpadded, "1000" would sort
    // before "900".
    std::swprintf(text, 32, L"%020lld", static_cast<long long>(m_record.fileSize));
    return Out(text, buffer, size);
  }
  return GetColumnText(kind, buffer, size);
}

void CZomraListbox::OnSelectionChanged(int kind) {
  CJorvoBaseListbox::OnSelectionChanged(kind);
  if (onSelectionChanged) onSelectionChanged();
}

void CZomraListbox::OnItemDblClick(COV_OVTLCViewItem* item, POINT point) {
  CJorvoBaseListbox::OnItemDblClick(item, point);
  if (onDoubleClick) onDoubleClick();
}

bool CZomraListbox::OnContextMenu(POINT point) {
  // A callback that answers true has handled the menu, and the base list is not asked.
  if (onContextMenu && onContextMenu(point)) return true;
  return CJorvoBaseListbox::OnContextMenu(point);
}

// Setting the same path again keeps the decoded picture. After a failed load the path is empty, so
// setting it again causes a new attempt.
void CMVZomraMediaItem::SetThumbnail(const std::wstring& path) {
  if (path == m_strThumbnail) return;
  m_strThumbnail = path;
  m_pThumbnail.reset();
}

BOOL CMVZomraMediaItem::DrawIcon(HDC dc, int left, int top, int right, int bottom, UINT /*flags*/, RECT* out) {
  if (m_strThumbnail.empty()) return FALSE;
  // Made before the first Bitmap, since GDI+ objects need the library started; as a static it is
  // constructed once and kept.
  static ovlibs::graphics::COVGDIPlusToken token;
  if (!m_pThumbnail) {
    auto picture = std::make_shared<Gdiplus::Bitmap>(m_strThumbnail.c_str());
    if (picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0 || picture->GetHeight() == 0) {
      // Not a picture: drawn as none from now on.
      m_strThumbnail.clear();
      return FALSE;
    }
    m_pThumbnail = picture;
  }
  // The picture keeps its proportions inside the icon's square.
  const int side = std::max(1, std::min(right - left, bottom - top));
  const UINT w = m_pThumbnail->GetWidth(), h = m_pThumbnail->GetHeight();
  // The longer edge fills the square: 200 x 100 with side 48 gives 48 x 24. The minimum of 1 keeps
  // very narrow pictures visible, as 1000 x 10 would otherwise get height 0.
  const int dw = w >= h ? side : std::max(1, static_cast<int>(side * w / h));
  const int dh = h >= w ? side : std::max(1, static_cast<int>(side * h / w));
  const int x = left + (side - dw) / 2, y = top + (bottom - top - dh) / 2;
  Gdiplus::Graphics graphics(dc);
  graphics.DrawImage(m_pThumbnail.get(), x, y, dw, dh);
  // The reported area depends on the icon's square and not on the picture's proportions.
  if (out != nullptr) *out = RECT{left, top, left + side, bottom};
  return TRUE;
}

HRESULT CZomraTreeList::OnDropTargetDrop(IDataObject*, DROPEFFECT* effect, POINT pt) {
  // The drag's source is told that nothing was moved or copied, whatever m_target does with the
  // drop.
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  m_target.OnDrop(nullptr, nullptr, DROPEFFECT_NONE, CPoint(pt.x, pt.y));
  return S_OK;
}

HRESULT CZomraTreeList::OnDropTargetDragOver(IDataObject*, DWORD keyState, POINT pt, DROPEFFECT* effect) {
  if (effect != nullptr) *effect = m_target.OnDragOver(nullptr, nullptr, keyState, CPoint(pt.x, pt.y));
  return S_OK;
}

bool CZomraMediaList::GetDragDataObject(COvDataObject_Jorvo** data, int argument) {
  if (data == nullptr) return false;
  *data = makeDragData ? makeDragData() : nullptr;
  // Without a callback, or when it returns null, the base list supplies the data.
  if (*data != nullptr) return true;
  return CZomraListbox::GetDragDataObject(data, argument);
}

DROPEFFECT CZomraMediaList::RunDragLoop(COvDataObject_Jorvo* data, DWORD effects) {
  // The cast also gives null for a null pointer, so that case goes to the base list too.
  auto* source = dynamic_cast<CZomraMediaSource*>(data);
  if (source == nullptr) return CZomraListbox::RunDragLoop(data, effects);
  CZomraDropData drop(*source);
  const DROPEFFECT effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &drop);
  if (effect == DROPEFFECT_NONE) {
    // Nothing took the media: the base list's own drag handling runs.
    return CZomraListbox::RunDragLoop(data, effects);
  }
  // Reached only when a target accepted the media; the fallback above returns without this call.
  if (onDragEnded) onDragEnded(*source);
  return effect;
}
