#pragma once
// "Aktueller Titel": the cover of the cover panel's title enlarged, in a
// window the user can size; it opens at the picture's actual size, and its
// picture's menu offers the actual and half size. The title tells the zoom
// in percent. A click on the cover panel opens it modally. GUI thread only.

#include "appgui/JorvoDialog.h"
#include "images/CoverCache.h"
#include "media/EasyPicViewer.h"
#include "platform/mfc/AfxWin.h"

// The picture control of the window: the cover kept in its aspect and
// centred, shrunk to fit (never enlarged), or "Kein Album Cover verfügbar."
// without one. It remembers the rectangle it last drew the picture into.
class CStcCover : public CWnd {
 public:
  CStcCover(CoverItemPtr item, bool hasCover);
  ~CStcCover() override;
  // The title's tag picture beside the cover (decoded once); false when it
  // is no picture.
  bool SetTagPicture(const CEasyPicViewer& picture);
  bool IsTagAvailable() const { return !m_tag.IsEmpty(); }
  // Shows the tag picture (true) or the cover.
  void ShowTag(bool show);
  bool IsTagShown() const { return m_bShowTag && IsTagAvailable(); }
  bool Make(CWnd* parent, UINT id, const RECT& rect);
  const RECT& GetDrawnRect() const { return m_drawn; }
  // Where the picture goes in the control as it is now: kept in its
  // aspect, centred, shrunk to fit and never enlarged (empty without one).
  RECT GetPlacement() const;
  // The shown picture's own size; (0, 0) without one.
  SIZE GetPictureSize() const;

  static constexpr COLORREF kBackground = RGB(38, 43, 54);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc, const RECT& client);

  CoverItemPtr m_item;
  bool m_hasCover;
  COV_DIB m_tag;
  bool m_bShowTag = false;
  RECT m_drawn{};
};

class CCoverViewDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 2011,
    IDC_STC_PICTURE = 5801,
    IDC_CHK_FROM_MP3_TAG = 6850,
    // The picture's menu.
    ID_ZOOM_ACTUAL = 32805,
    ID_ZOOM_HALF = 32806
  };
  // The cover item of the panel's title; `hasCover` when it is the title's
  // own cover (not the default one).
  CCoverViewDlg(CoverItemPtr item, bool hasCover, CWnd* parent);
  // With the title's tag picture (null or empty for none): "Aus der
  // Titel-Info" chooses between it and the cover, ticked at the start when
  // the title has no cover of its own.
  CCoverViewDlg(CoverItemPtr item, const CEasyPicViewer* tagPicture, bool hasCover, CWnd* parent);

  CStcCover& GetPicture() { return m_picture; }
  // The zoom the title shows: the placed picture's width in percent of the
  // picture's own.
  int GetZoomPercent() const;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\CoverViewDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Check box 6850: with a tag picture, the tag picture when ticked, the
  // cover when not, the window sized to the picture shown.
  void OnFromTag();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Sizes the window so that the picture control is `wanted` large.
  void ShowAtSize(SIZE wanted);
  // Grows the window by (dx, dy): within the work area, at least 300 x
  // 200, centred on the owner.
  void ResizeBy(int dx, int dy);
  void Layout();
  void UpdateZoomTitle();
  void ShowMenu(POINT screen);

  CoverItemPtr m_item;
  bool m_bHasCover;
  RECT m_work{0, 0, 1024, 500};
  CStcCover m_picture;
  // The picture control's top in the client area (below the skin's
  // caption banner).
  int m_nPictureTop = 0;
};
