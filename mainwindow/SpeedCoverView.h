#pragma once
// CSpeedCoverView: the small layered pop-up with the album cover (and, when
// "TextInSpeedCoverTip" is on, a few facts) of the list item under the
// mouse. The list asks for it on its timer; the "CoverTip Thread" reads the
// record and the cover through the installed source so that the list stays
// responsive, and the list polls for the result on the GUI thread.
//
// Locks: the hand-over lock guards only the fields the worker and the GUI
// thread exchange; the worker calls the source outside it.

#include <memory>
#include <set>

#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/kernel/Sync.h"

class COV_DIB;
class COVJorvoThread;

// One item's facts as the tip shows them.
struct CSpeedCoverRecord {
  OvOSAL::OvString name;    // the display name
  OvOSAL::OvString date;    // locale date and time
  OvOSAL::OvString size;
  OvOSAL::OvString length;
};

// The library and the cover cache as the tip's worker thread asks them; the
// program installs one. Without one no tip shows.
class ISpeedCoverSource {
 public:
  enum ECover { eCoverFound = 0, eCoverFollows = 1, eNoCover = 2 };
  virtual ~ISpeedCoverSource() = default;
  // The item's record; false when the library has none.
  virtual bool ReadRecord(int itemId, CSpeedCoverRecord& record) = 0;
  // The cached cover of the item; when it is not cached, starts fetching
  // it and answers eCoverFollows. `cover` gets the cover or the default
  // picture.
  virtual ECover LookUpCover(int itemId, std::shared_ptr<COV_DIB>& cover) = 0;
  // The default picture only (an item known to have no cover).
  virtual void GetDefaultCover(std::shared_ptr<COV_DIB>& cover) = 0;
};
ISpeedCoverSource* SetSpeedCoverSource(ISpeedCoverSource* source);  // not owned
ISpeedCoverSource* GetSpeedCoverSource();

class CSpeedCoverView : public CWnd, public CSingleton<CSpeedCoverView> {
 public:
  enum EState { eIdle = 0, eRequested = 1, eHandedOver = 2 };
  static constexpr int kMinSide = 50;
  static constexpr int kMouseOffset = 16;
  static constexpr UINT kFadeTimer = 1;

  CSpeedCoverView();
  ~CSpeedCoverView() override;

  // --- what the list does ---
  void Request(int itemId, POINT screenPoint);
  // Starts the worker on first use; false when it cannot (the request is
  // then dropped).
  bool HandOver();
  // Takes a finished result and shows it; true when the list is to poll
  // again (the cover is still being fetched).
  bool Poll(HWND list);
  void Hide();
  // Hides unless the tip shows `itemId`; whether it shows it.
  bool HideUnlessShowing(int itemId);
  void Reset();
  // After library changes: every item may have a cover again.
  void ForgetItemsWithoutCover();
  // A file changed: the cover the tip holds may be stale.
  void DropCachedCover();
  bool HoldsCover();

  int GetState() const { return m_nState; }
  int GetShownItem() const { return m_nShownItem; }
  int GetCountdown() const { return m_nCountdown; }
  bool IsKnownWithoutCover(int itemId);
  bool IsTipVisible() const;
  int GetFrameWidth() const { return m_nFrameWidth; }
  int GetAlpha() const { return m_nAlpha; }

  // The inner size for a cover of `cover` and a text of `text` on a screen
  // of `screen`: at least 50 by 50, grown to the text, shrunk (keeping the
  // aspect) to a third of the screen's width and height.
  static SIZE TipSize(SIZE cover, SIZE text, SIZE screen);
  // The window rectangle for the inner size at the mouse point (16 pixels
  // plus the frame to the right, else to the left; the bottom at the point
  // when it would leave the screen), the frame added on all sides.
  static RECT TipRect(POINT point, SIZE inner, int frame, const RECT& screen);

  // Reads the skin's "OVGUI\JorvoTipWnd.ini" again at the next show.
  void ForgetSkin() { m_nSkinState = 0; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static unsigned int ThreadProc(void* self);
  void Run();
  void StopThread();
  bool ReadSkin();
  bool EnsureWindow(HWND list);
  void Show(const std::shared_ptr<COV_DIB>& cover, const CSpeedCoverRecord& record, bool coverFollows,
            bool noCover);
  void Paint(const SIZE& inner, const std::shared_ptr<COV_DIB>& cover, const OvOSAL::OvString& text,
             const RECT& window);
  void SubclassList(HWND list);
  void RestoreList();
  static LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // request
  int m_nState = eIdle;
  int m_nItem = -1;
  POINT m_point{0, 0};
  int m_nCountdown = 0;
  // thread and hand-over
  COVJorvoThread* m_pThread = nullptr;
  HANDLE m_hRequest = nullptr;
  HANDLE m_hStop = nullptr;
  CRITICAL_SECTION m_lock;
  int m_nHandedItem = -1;
  bool m_bNewRequest = false;
  bool m_bFirstTry = false;
  bool m_bResultReady = false;
  std::shared_ptr<COV_DIB> m_pResultCover;
  std::unique_ptr<CSpeedCoverRecord> m_pResultRecord;
  bool m_bCoverFollows = false;
  bool m_bNoCover = false;
  std::set<int> m_withoutCover;
  // display
  int m_nShownItem = -1;
  std::shared_ptr<COV_DIB> m_pShownCover;
  std::unique_ptr<COV_DIB> m_pFrame;
  int m_nFrameWidth = 0;
  COLORREF m_frameColor = RGB(0, 0, 0);
  BYTE m_frameAlpha = 180;
  LONG m_background = -1;
  BYTE m_backgroundAlpha = 255;
  COLORREF m_textColor = RGB(255, 255, 255);
  int m_nAlpha = 0;
  int m_nSkinState = 0;  // 0 not read, 1 read (with or without frame), 2 unusable image
  // the painted picture (premultiplied, top-down) and where it shows
  HDC m_hMemDC = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HGDIOBJ m_hOldBitmap = nullptr;
  SIZE m_windowSize{0, 0};
  POINT m_windowPos{0, 0};
  void UpdateLayer();
  void FreePicture();
  HWND m_hChainTop = nullptr;
  HWND m_hList = nullptr;
  WNDPROC m_oldListProc = nullptr;
};
