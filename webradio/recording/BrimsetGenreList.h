#pragma once
// The song scan's genre list: the genre folders of the station manager's
// song-scan folder as tiles, one per row of an owner-drawn list box that
// the scan dialog owns (several may be chosen). Each tile shows the image
// of its state: mouse-over while the list is enabled and the tile is under
// the mouse, else selected or normal; in a disabled list selected-inactive
// or normal-inactive. The image of a state is looked up under the genre's
// key and, failing that, under "Default"; the skins bring no genre images,
// so the list draws the "Default" image of each state itself (its ground,
// frame and text colours) with the genre's title on it. GUI thread only.

#include <map>
#include <string>
#include <vector>

#include "conversion/WebRadioStream.h"
#include "platform/mfc/AfxWin.h"

// One tile of the genre list: a genre folder of the song-scan folder and
// its title as the folder had it when the tile was made.
struct CBrimsetGenreItem {
  CRadioDef folder;
  std::wstring title;
};

class CBrimsetListbox {
 public:
  // The five image maps, in the station manager's order.
  enum EImage : int { eNormal = 0, eSelected = 1, eMouseOver = 2, eNormalInactive = 3, eSelectedInactive = 4 };
  // The height of a tile (pixels).
  static constexpr int kTileHeight = 34;

  // Which image a tile shows.
  static int ImageIndex(bool enabled, bool hot, bool selected);

  // The colours of a state's drawn "Default" image.
  struct Look {
    COLORREF ground;
    COLORREF frame;
    COLORREF text;
  };
  static Look DefaultLook(int image);
  // The look of `image` for the genre's key: a look given for that key,
  // else the state's "Default".
  Look LookFor(int image, const std::wstring& key) const;
  void SetLook(int image, const std::wstring& key, const Look& look) { m_Looks[{image, key}] = look; }

  CBrimsetListbox() = default;
  ~CBrimsetListbox();
  CBrimsetListbox(const CBrimsetListbox&) = delete;
  CBrimsetListbox& operator=(const CBrimsetListbox&) = delete;

  // Takes the dialog's list box (owner-drawn, fixed height): its rows get
  // the tile height, its mouse moves light the tile under the mouse.
  void Attach(HWND list);
  void Detach();
  HWND GetHwnd() const { return m_hList; }
  // The row under the mouse, -1 for none.
  int GetHotItem() const { return m_nHot; }
  // Enables or disables the list; every tile follows.
  void Enable(bool enable);
  // Draws one tile (the owner's WM_DRAWITEM), with the genre's key for its
  // image.
  void Draw(const DRAWITEMSTRUCT& item, const std::wstring& key);

  // Makes the tiles again from the song-scan folder's entries: one per
  // entry that is a folder, in the folder's order, the stations left out.
  // A genre that was chosen before (by its identifier) stays chosen.
  void Fill(const std::vector<CRadioDef>& entries);
  // The tiles, in list order.
  const std::vector<CBrimsetGenreItem>& GetItems() const { return m_Items; }
  // The genre folders of the chosen tiles, in list order.
  std::vector<CRadioDef> GetChosenGenres() const;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void SetHot(int item);

  HWND m_hList = nullptr;
  WNDPROC m_pPrevious = nullptr;
  int m_nHot = -1;
  bool m_bTracking = false;
  std::map<std::pair<int, std::wstring>, Look> m_Looks;
  std::vector<CBrimsetGenreItem> m_Items;
};
