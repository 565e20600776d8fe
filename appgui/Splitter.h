#pragma once
// COvSplitter: two pane windows side by side or one above the other with a
// draggable bar between them, its look and limits from a skin section, its
// split stored in an ini file; one pane may be hidden so the other fills
// the window. Layouts are throttled (one per 50 ms) and, after a size
// change, run as a posted call of the GUI-thread call manager.
// CDeferredWindowPos moves several windows in one batch and skips those
// that would not change.

#include <memory>

#include "foundation/ListenerAccu.h"
#include "foundation/OvString.h"
#include "platform/mfc/AfxWin.h"

class COV_DIB;
class COvAPCInvokation;
class COVIniFile;
class COVIniFileReader;
class COvSplitter;

enum : DWORD {
  OVSP_NO_FLAGS = 0,
  OVSP_VERTICAL = 0x1,
  OVSP_AUTO_CLOSE_FIRST = 0x4,
  OVSP_AUTO_CLOSE_SECOND = 0x8,
  OVSP_LOCKED = 0x10,
  OVSP_UPDATE_WHILE_TRACKING = 0x20,
};

// "OVSP_VERTICAL | OVSP_LOCKED" and the like (spaces, tabs and case do
// not count; unknown names are ignored); `def` when no flag is named.
DWORD ParseSplitterFlags(const wchar_t* text, DWORD def);

class IOvSplitterListener {
 public:
  virtual ~IOvSplitterListener() = default;
  virtual void OnSplitterLayout(COvSplitter* splitter) = 0;
};

class IOvSplitterFrame {
 public:
  virtual ~IOvSplitterFrame() = default;
  // May take a message of the splitter's default procedure.
  virtual bool OnSplitterMessage(COvSplitter* splitter, LRESULT* result, UINT message, WPARAM wParam,
                                 LPARAM lParam) = 0;
};

struct COvSplitterPaneGeometry {
  float first = 80.0f;
  float second = 80.0f;
  int minFirst = 80;
  int minSecond = 80;
  int splitterWidth = 4;
};

class CDeferredWindowPos {
 public:
  explicit CDeferredWindowPos(int windows);
  ~CDeferredWindowPos();
  CDeferredWindowPos(const CDeferredWindowPos&) = delete;
  CDeferredWindowPos& operator=(const CDeferredWindowPos&) = delete;
  // True when the window was moved, shown or hidden (or queued for it).
  bool MoveWindow(HWND window, const RECT& rect, HWND insertAfter, UINT flags);
  bool MoveWindow(CWnd* window, const RECT& rect, HWND insertAfter, UINT flags) {
    return MoveWindow(window != nullptr ? window->GetSafeHwnd() : nullptr, rect, insertAfter, flags);
  }

 private:
  HDWP m_hdwp;
};

constexpr UINT_PTR kSplitterThrottleTimer = 1;

class COvSplitter : public CWnd, public CListenerAccu<IOvSplitterListener> {
 public:
  explicit COvSplitter(const wchar_t* name);
  ~COvSplitter() override;

  bool LoadSkinSettings(UINT id, CWnd* parent, const RECT& rect, const wchar_t* section, COVIniFileReader* skin);
  void SetPanes(CWnd* first, CWnd* second);
  void SetHiddenPane(int pane);
  int GetHiddenPane() const { return m_nHiddenPane; }
  void SetVertical(bool vertical);
  bool IsVertical() const { return (m_dwFlags & OVSP_VERTICAL) != 0; }
  void SetSplitPos(bool fromSecond, int position);
  int GetPaneSize(bool second) const;
  int GetMinSize(bool second) const;
  virtual bool LoadState(COVIniFile* ini, const wchar_t* section, int defaultHiddenPane);
  virtual bool SaveState(COVIniFile* ini, const wchar_t* section);
  bool LoadSplitterImage(const wchar_t* path);
  void SetFrameInterface(IOvSplitterFrame* frame) { m_pFrame = frame; }
  void Relayout();
  // The posted layout after a size change.
  void OnRelayoutCall(COvAPCInvokation* call);

  DWORD GetFlags() const { return m_dwFlags; }
  void SetFlags(DWORD flags) { m_dwFlags = flags; }
  float GetSizeGain() const { return m_fSizeGain; }
  void SetSizeGain(float gain) { m_fSizeGain = gain; }
  COvSplitterPaneGeometry& Geometry(int index) { return m_geometry[index & 1]; }
  COLORREF GetCenterColor() const { return m_centerColor; }
  void SetCenterColor(COLORREF colour) { m_centerColor = colour; }
  int GetHoverIndex() const { return m_nHover; }
  bool IsDragging() const { return m_bDragging; }
  int GetLayoutCount() const { return m_nLayouts; }
  // The rectangle of the bar in client coordinates.
  RECT GetBarRect() const;

 protected:
  virtual void OnPaint();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  COvSplitterPaneGeometry& Current() { return m_geometry[IsVertical() ? 1 : 0]; }
  const COvSplitterPaneGeometry& Current() const { return m_geometry[IsVertical() ? 1 : 0]; }
  void Attach(CWnd* pane, bool attach);
  void DrawTracker(const RECT& rect);
  void UpdateCursor(bool overBar);
  int Along(CPoint point) const { return IsVertical() ? point.y : point.x; }

 protected:
  // Paints the bar on `dc` (the paint handler's DC); without a DC the
  // window is only invalidated.
  void PaintBar(CDC* dc);

 private:
  OvOSAL::OvString m_strName;
  OvOSAL::OvString m_strSection;
  CWnd* m_pFirst = nullptr;
  CWnd* m_pSecond = nullptr;
  DWORD m_dwFlags = 0;
  float m_fSizeGain = -1.0f;
  int m_nHiddenPane = -1;
  COLORREF m_centerColor = 255;
  int m_nTopPos = -1;
  COLORREF m_hiddenColor = 255;
  bool m_bHiddenColor = false;
  std::unique_ptr<COV_DIB> m_pBarImage;
  OvOSAL::OvString m_strBarImage;
  std::unique_ptr<COV_DIB> m_pGrabImage;
  COvSplitterPaneGeometry m_geometry[2];
  DWORD m_dwLastLayout = 0;
  bool m_bLaidOut = false;
  UINT_PTR m_nThrottle = 0;
  int m_nHover = -1;
  int m_nDragOffset = 0;
  bool m_bDragging = false;
  RECT m_lastTracker = {0, 0, 0, 0};
  bool m_bTrackerDrawn = false;
  RECT m_trackerRelative = {0, 0, 0, 0};
  HCURSOR m_hPrevCursor = nullptr;
  IOvSplitterFrame* m_pFrame = nullptr;
  int m_nLayouts = 0;
};
