#pragma once
// The pictures of the explorer list's cover form (details with thumbnails):
// every row shows a square tile at its left - a picture file its own
// thumbnail, a video its frame, an audio file its cover, a folder its folder
// picture - and the row's columns to its right. The tiles are loaded off
// the GUI thread by CExplorerTileLoader through the installed
// IExplorerTileSource; a row whose tile is not there yet draws a
// placeholder and is painted again when it arrives.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Windows.h"

class CMVJorvoItem;

// What a row's tile shows.
enum class EExplorerTileKind { eNone = 0, eFolder, eAudio, eVideo, ePicture };

namespace explorer_tiles {

// The tile's side: the room the lists keep for a cover.
constexpr int kTileSide = 64;
// Room left of and around the tile.
constexpr int kTileMargin = 3;
// The room the row's content moves right by.
constexpr int kTileRoom = kTileSide + 2 * kTileMargin;

// The kind of the item's tile: folders (not the parent entry, drives or the
// desktop) their folder picture, audio, video and picture files theirs;
// everything else (and an item without record) none.
EExplorerTileKind TileKindOf(CMVJorvoItem* item);
// Whether the file name is one of a picture the cover form lists with its
// thumbnail (JPEG, PNG, BMP, GIF).
bool IsTilePictureName(const wchar_t* name);
// The tile's square in a row: at the row's left after the margin, centred
// vertically, its side the tile side or less in a lower row.
RECT TileRect(const RECT& row, int side = kTileSide);
// A width x height picture fitted into `box` keeping its aspect, centred;
// empty for an empty picture or box.
RECT FitInto(int width, int height, const RECT& box);
// The height of a row in the cover form from its measured height.
int CoverRowHeight(int measured, int side = kTileSide);
// Whether a row shows no tile of its own: an audio file right below another
// whose picture is the same (their identities equal and not empty), so
// that the tracks of an album show its cover once.
bool SharesThePictureAbove(EExplorerTileKind kind, const std::wstring& identity, EExplorerTileKind aboveKind,
                           const std::wstring& aboveIdentity);
// Draws a packed DIB (40-byte header, bottom-up 24-bit rows) fitted into the
// tile; false when the DIB is not one.
bool DrawTilePicture(HDC dc, const RECT& tile, const std::vector<BYTE>& dib);
// The placeholder: a frame in the colour half-way between text and ground.
void DrawTilePlaceholder(HDC dc, const RECT& tile, COLORREF text, COLORREF ground);
// A folder face: a folder outline drawn in the tile.
void DrawFolderFace(HDC dc, const RECT& tile, COLORREF text, COLORREF ground);

}  // namespace explorer_tiles

// Makes the tiles. Called on the loader's thread: it must not touch
// windows.
class IExplorerTileSource {
 public:
  virtual ~IExplorerTileSource() = default;
  // The tile of the file or folder as a packed 24-bit DIB no larger than
  // side x side; false when it has none. `identity` names the picture where
  // files share one (an album's cover: its cover id or its picture file),
  // else stays empty.
  virtual bool LoadTile(const std::wstring& path, EExplorerTileKind kind, int side, std::vector<BYTE>& dib,
                        std::wstring& identity) = 0;
};

// The installed source (null: no tile has a picture); the program's is
// installed with the explorer page.
IExplorerTileSource* GetExplorerTileSource();
IExplorerTileSource* SetExplorerTileSource(IExplorerTileSource* source);

// The tiles of one list: a map from file to its picture and one loading
// thread that takes the newest request first. The GUI thread asks with
// Find; a finished load posts `message` to the window (once until the
// window asks again).
class CExplorerTileLoader {
 public:
  enum class EState { eLoading, eReady, eNone };

  CExplorerTileLoader();
  ~CExplorerTileLoader();
  CExplorerTileLoader(const CExplorerTileLoader&) = delete;
  CExplorerTileLoader& operator=(const CExplorerTileLoader&) = delete;

  void SetNotify(HWND window, UINT message);
  // The tile's state; with eReady `dib` is its picture. A tile not asked for
  // yet is queued and answers eLoading. Without a source every tile is
  // eNone.
  EState Find(const std::wstring& path, EExplorerTileKind kind, int side, std::vector<BYTE>* dib,
             std::wstring* identity = nullptr);
  // As Find, but a tile not asked for yet is not queued (eLoading).
  EState Peek(const std::wstring& path, EExplorerTileKind kind, int side, std::wstring* identity);
  // The list shows another place: the queue is dropped, and so are the
  // pictures (a load under way is not kept).
  void Clear();
  // The file's tiles are dropped (it changed on disk), its queued requests
  // too; the next Find asks for it again.
  void Forget(const std::wstring& path);
  // The notice was taken: the next finished load posts again.
  void NoticeTaken();
  // Waits until the queue is empty and no load runs (tests); false after
  // `milliseconds`.
  bool WaitIdle(DWORD milliseconds);
  // How many loads the source was asked for.
  std::uint64_t GetLoadCount() const;
  // At most this many tiles are kept; beyond, the kept ones are dropped.
  static constexpr std::size_t kMaxTiles = 4096;

 private:
  struct SEntry {
    EState state = EState::eLoading;
    std::vector<BYTE> dib;
    std::wstring identity;
  };
  static std::wstring KeyOf(const std::wstring& path, EExplorerTileKind kind, int side);
  struct SRequest {
    std::wstring key;
    std::wstring path;
    EExplorerTileKind kind;
    int side;
  };
  void Run();

  mutable std::mutex m_lock;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::map<std::wstring, SEntry> m_tiles;
  std::deque<SRequest> m_queue;
  std::thread m_thread;
  HWND m_window = nullptr;
  UINT m_message = 0;
  std::uint64_t m_generation = 0;
  std::uint64_t m_loads = 0;
  bool m_busy = false;
  bool m_noticePosted = false;
  bool m_stop = false;
};
