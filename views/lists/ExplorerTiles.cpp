/*
 * Decides which picture a list row shows, works out where it goes, paints it, and loads the
 * pictures on a background thread. The GUI thread calls Find, which answers from the map or queues
 * a request; Run takes the request, calls the installed source without holding the lock, stores
 * the result and posts one notice to the window. The window calls NoticeTaken before painting
 * again, or no further notice is posted. The map, the queue and the flags are shared by both
 * threads under m_lock. The drawing functions keep no state and work only from their arguments.
 */
#include "views/lists/ExplorerTiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>

#include "appgui/MVJorvoItem.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "platform/crt/Strings.h"

namespace explorer_tiles {

EExplorerTileKind TileKindOf(CMVJorvoItem* item) {
  if (item == nullptr) return EExplorerTileKind::eNone;
  CFileInfo* record = item->CMVJorvoItem::GetFileInfo();
  if (record == nullptr) return EExplorerTileKind::eNone;
  // Folders are settled before the name test, so a folder called "trip.jpg" stays a folder.
  if (item->IsFolder()) {
    if (item->IsParentEntry() || item->IsDriveRoot() || item->IsDesktop()) return EExplorerTileKind::eNone;
    return EExplorerTileKind::eFolder;
  }
  // A picture by its name: the file types give some pictures no class.
  if (IsTilePictureName(static_cast<const wchar_t*>(record->GetPath().ToString()))) return EExplorerTileKind::ePicture;
  switch (record->GetMediaClass()) {
    case CFileInfo::eMediaAudio: return EExplorerTileKind::eAudio;
    case CFileInfo::eMediaVideo: return EExplorerTileKind::eVideo;
    case CFileInfo::eMediaPicture: return EExplorerTileKind::ePicture;
    default: return EExplorerTileKind::eNone;
  }
}

bool IsTilePictureName(const wchar_t* name) {
  if (name == nullptr) return false;
  // The whole rest after the last dot is compared, so "a.tar.JPG" matches, while "C:\x.jpg\readme"
  // leaves ".jpg\readme" and does not.
  const wchar_t* dot = std::wcsrchr(name, L'.');
  if (dot == nullptr) return false;
  static const wchar_t* const kinds[] = {L".jpg", L".jpeg", L".jpe", L".jfif", L".png", L".bmp", L".gif"};
  for (const wchar_t* kind : kinds)
    if (sonvera::text::EqualsNoCase(dot, kind)) return true;
  return false;
}

RECT TileRect(const RECT& row, int side) {
  const int height = row.bottom - row.top;
  // At least one pixel stays free above and below. A row of 70 gives a side of 64 and a top offset
  // of 3; a row of 20 gives 18 and 1; a row under 2 gives an empty square.
  const int s = std::max(0, std::min(side, height - 2));
  const int top = row.top + (height - s) / 2;
  const int left = row.left + kTileMargin;
  return RECT{left, top, left + s, top + s};
}

RECT FitInto(int width, int height, const RECT& box) {
  const int bw = box.right - box.left, bh = box.bottom - box.top;
  if (width <= 0 || height <= 0 || bw <= 0 || bh <= 0) return RECT{box.left, box.top, box.left, box.top};
  // The full box width is tried first, and the height decides only if it overflows. In a 64 x 64
  // box, 200 x 100 becomes 64 x 32, placed 16 down; 100 x 200 would be 128 high, so it becomes 32
  // x 64, placed 16 in. The products are 64-bit so that large sides do not overflow.
  int w = bw, h = static_cast<int>(static_cast<long long>(height) * bw / width);
  if (h > bh) {
    h = bh;
    w = static_cast<int>(static_cast<long long>(width) * bh / height);
  }
  // A very long, thin picture would round to 0 in one direction; it keeps one pixel.
  w = std::max(1, w);
  h = std::max(1, h);
  const int left = box.left + (bw - w) / 2, top = box.top + (bh - h) / 2;
  return RECT{left, top, left + w, top + h};
}

// With the side 64 a row is at least 68 high, enough for TileRect to use the full side.
int CoverRowHeight(int measured, int side) { return std::max(measured, side + 4); }

bool SharesThePictureAbove(EExplorerTileKind kind, const std::wstring& identity, EExplorerTileKind aboveKind,
                           const std::wstring& aboveIdentity) {
  // An empty identity means the picture is not shared, so two empty ones must not count as equal.
  return kind == EExplorerTileKind::eAudio && aboveKind == EExplorerTileKind::eAudio && !identity.empty() &&
         identity == aboveIdentity;
}

bool DrawTilePicture(HDC dc, const RECT& tile, const std::vector<BYTE>& dib) {
  // The size is checked before the header is read through the cast pointer.
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return false;
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  if (header->biSize != sizeof(BITMAPINFOHEADER) || header->biBitCount != 24 || header->biCompression != BI_RGB ||
      header->biWidth <= 0 || header->biHeight <= 0 || header->biWidth > 32768 || header->biHeight > 32768)
    return false;
  // DIB rows are padded to 4 bytes: a width of 5 takes 15 bytes of colour and a stride of 16. With
  // both sides limited to 32768, stride times height stays below 2^32, so the size test holds with
  // a 32-bit size_t too.
  const std::size_t stride = (static_cast<std::size_t>(header->biWidth) * 3 + 3) & ~static_cast<std::size_t>(3);
  if (dib.size() < sizeof(BITMAPINFOHEADER) + stride * static_cast<std::size_t>(header->biHeight)) return false;
  const RECT at = FitInto(header->biWidth, header->biHeight, tile);
  const int old = ::SetStretchBltMode(dc, HALFTONE);
  const int lines = ::StretchDIBits(dc, at.left, at.top, at.right - at.left, at.bottom - at.top, 0, 0,
                                    header->biWidth, header->biHeight, dib.data() + sizeof(BITMAPINFOHEADER),
                                    reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
  ::SetStretchBltMode(dc, old);
  return lines > 0;
}

namespace {

// Averages each channel on its own: black and white give 127, 127, 127.
COLORREF Between(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

}  // namespace

void DrawTilePlaceholder(HDC dc, const RECT& tile, COLORREF text, COLORREF ground) {
  if (tile.right - tile.left < 3 || tile.bottom - tile.top < 3) return;
  HPEN pen = ::CreatePen(PS_SOLID, 1, Between(text & 0xFFFFFF, ground & 0xFFFFFF));
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  // The null brush leaves the inside of the frame unpainted. The old objects go back into the DC
  // before the pen is deleted, as a selected pen must not be deleted.
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  ::Rectangle(dc, tile.left, tile.top, tile.right, tile.bottom);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
}

void DrawFolderFace(HDC dc, const RECT& tile, COLORREF text, COLORREF ground) {
  const int w = tile.right - tile.left, h = tile.bottom - tile.top;
  // From 12 pixels up, w / 8 and h / 10 are at least 1, so the tab still stands out from the body.
  if (w < 12 || h < 12) return;
  // A folder: its body over the lower four fifths, a tab on its top left.
  const int left = tile.left + w / 8, right = tile.right - w / 8;
  const int top = tile.top + h / 4, bottom = tile.bottom - h / 8;
  const int tab = top - h / 10;
  // The last point repeats the first to close the line. For a 64 x 64 tile at the origin the body
  // spans 8 to 56 across and 16 to 56 down, the tab's top lies at 10, and its slope runs from x 24
  // to 30.
  const POINT outline[] = {{left, bottom}, {left, tab},    {left + w / 4, tab}, {left + w / 4 + h / 10, top},
                           {right, top},   {right, bottom}, {left, bottom}};
  HPEN pen = ::CreatePen(PS_SOLID, 1, Between(text & 0xFFFFFF, ground & 0xFFFFFF));
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  ::Polyline(dc, outline, static_cast<int>(std::size(outline)));
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
}

}  // namespace explorer_tiles

namespace {

// Atomic because the GUI thread and the loading threads read it without a common lock.
std::atomic<IExplorerTileSource*> g_source{nullptr};

}  // namespace

IExplorerTileSource* GetExplorerTileSource() { return g_source.load(); }

// Returns the source installed before. A load that has already read the old pointer goes on using
// it, so that source must outlive such a load.
IExplorerTileSource* SetExplorerTileSource(IExplorerTileSource* source) { return g_source.exchange(source); }

// ---- the loader ----

CExplorerTileLoader::CExplorerTileLoader() = default;

CExplorerTileLoader::~CExplorerTileLoader() {
  {
    // The lock is released before the join: Run needs it to see m_stop and to finish a load under
    // way.
    std::lock_guard<std::mutex> hold(m_lock);
    m_stop = true;
    m_queue.clear();
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CExplorerTileLoader::SetNotify(HWND window, UINT message) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_window = window;
  m_message = message;
}

CExplorerTileLoader::EState CExplorerTileLoader::Find(const std::wstring& path, EExplorerTileKind kind, int side,
                                                      std::vector<BYTE>* dib, std::wstring* identity) {
  if (path.empty() || kind == EExplorerTileKind::eNone || side <= 0 || GetExplorerTileSource() == nullptr)
    return EState::eNone;
  std::wstring key = KeyOf(path, kind, side);
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_tiles.find(key);
  // A failed load stays in the map as eNone, so painting the row again does not ask the source
  // again until the entry is dropped.
  if (found != m_tiles.end()) {
    if (found->second.state == EState::eReady) {
      if (dib != nullptr) *dib = found->second.dib;
      if (identity != nullptr) *identity = found->second.identity;
    }
    return found->second.state;
  }
  if (m_tiles.size() >= kMaxTiles) m_tiles.clear();
  // The key is copied into the map here, before the next statement moves it into the request.
  m_tiles.emplace(key, SEntry{});
  // The newest request first: the rows painted last are the ones in view.
  m_queue.push_front(SRequest{std::move(key), path, kind, side});
  // The thread starts with the first request, so a loader that is never asked has none. Run blocks
  // on m_lock until this call returns.
  if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
  m_wake.notify_one();
  return EState::eLoading;
}

CExplorerTileLoader::EState CExplorerTileLoader::Peek(const std::wstring& path, EExplorerTileKind kind, int side,
                                                      std::wstring* identity) {
  if (path.empty() || kind == EExplorerTileKind::eNone || side <= 0 || GetExplorerTileSource() == nullptr)
    return EState::eNone;
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_tiles.find(KeyOf(path, kind, side));
  if (found == m_tiles.end()) return EState::eLoading;
  if (found->second.state == EState::eReady && identity != nullptr) *identity = found->second.identity;
  return found->second.state;
}

std::wstring CExplorerTileLoader::KeyOf(const std::wstring& path, EExplorerTileKind kind, int side) {
  // An audio file with side 64 gives "2:64:C:\a.mp3". The path comes last, so its own colons do
  // not disturb the split in Forget.
  return std::to_wstring(static_cast<int>(kind)) + L":" + std::to_wstring(side) + L":" + path;
}

void CExplorerTileLoader::Forget(const std::wstring& path) {
  if (path.empty()) return;
  std::lock_guard<std::mutex> hold(m_lock);
  bool any = false;
  for (auto it = m_tiles.begin(); it != m_tiles.end();) {
    const std::wstring& key = it->first;
    // The key's path follows its second colon.
    const std::size_t at = key.find(L':', key.find(L':') + 1);
    // In "2:64:C:\a" the second colon is at 4, so the path starts at 5. Trailing backslashes are
    // cut from both sides before comparing, so "C:\a\" drops the tiles of "C:\a".
    std::wstring own = key.substr(at + 1);
    std::wstring asked = path;
    while (!own.empty() && own.back() == L'\\') own.pop_back();
    while (!asked.empty() && asked.back() == L'\\') asked.pop_back();
    if (sonvera::text::EqualsNoCase(own, asked)) {
      it = m_tiles.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  // Its queued requests go too (a load under way finds no entry to fill).
  if (any)
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [&](const SRequest& r) { return sonvera::text::EqualsNoCase(r.path, path); }),
                  m_queue.end());
}

void CExplorerTileLoader::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_queue.clear();
  m_tiles.clear();
  // Run compares this number with the one it took before loading; a load from before the clear is
  // then neither stored nor announced.
  ++m_generation;
}

void CExplorerTileLoader::NoticeTaken() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_noticePosted = false;
}

bool CExplorerTileLoader::WaitIdle(DWORD milliseconds) {
  std::unique_lock<std::mutex> hold(m_lock);
  // Run pops a request and sets m_busy under one hold of the lock, so there is no moment at which
  // a taken request looks idle.
  return m_idle.wait_for(hold, std::chrono::milliseconds(milliseconds),
                         [this] { return m_queue.empty() && !m_busy; });
}

std::uint64_t CExplorerTileLoader::GetLoadCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_loads;
}

void CExplorerTileLoader::Run() {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    m_wake.wait(hold, [this] { return m_stop || !m_queue.empty(); });
    if (m_stop) break;
    SRequest request = std::move(m_queue.front());
    m_queue.pop_front();
    // Read before the lock is released, so that a Clear during the load shows as a difference.
    const std::uint64_t generation = m_generation;
    m_busy = true;
    ++m_loads;
    hold.unlock();
    std::vector<BYTE> dib;
    std::wstring identity;
    IExplorerTileSource* source = GetExplorerTileSource();
    bool loaded = false;
    // An exception leaving the thread function would end the process, so a source that throws
    // counts as having no tile.
    try {
      loaded = source != nullptr && source->LoadTile(request.path, request.kind, request.side, dib, identity);
    } catch (...) {
      loaded = false;
    }
    hold.lock();
    m_busy = false;
    if (generation == m_generation) {
      // The entry is looked up again, as Forget or a full map may have removed it during the load.
      auto found = m_tiles.find(request.key);
      if (found != m_tiles.end()) {
        found->second.state = loaded ? EState::eReady : EState::eNone;
        found->second.dib = std::move(dib);
        found->second.identity = loaded ? std::move(identity) : std::wstring();
      }
      // Loads finishing before the window has handled the notice add no further messages to its
      // queue.
      if (m_window != nullptr && !m_noticePosted) {
        m_noticePosted = true;
        ::PostMessageW(m_window, m_message, 0, 0);
      }
    }
    if (m_queue.empty()) m_idle.notify_all();
  }
  m_idle.notify_all();
}
