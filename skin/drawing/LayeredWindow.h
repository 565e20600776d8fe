#pragma once
// COV_LayeredWindow: the base of the framework's top-level layered windows
// (shadows, darkening decorations, drop-down containers). It creates a 1 x 1
// visible tool popup with WS_EX_LAYERED, looks up the layering entry points
// of user32 by name, keeps itself right behind its owner in the z-order and
// hands painting to its listeners. The alpha handling itself belongs to the
// derived windows (one alpha for the window, or a per-pixel picture).

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/OVGeometry.h"

class IOV_LayeredWindowListener {
 public:
  virtual ~IOV_LayeredWindowListener() = default;
  // Called on WM_PAINT with the paint DC and the client rectangle.
  virtual void OnLayeredWindowPaint(CDC* dc, const RECT& client) = 0;
};

class COV_LayeredWindow : public CWnd, public CListenerAccu<IOV_LayeredWindowListener> {
 public:
  using SetLayeredWindowAttributesProc = BOOL (*)(HWND, COLORREF, BYTE, DWORD);
  using UpdateLayeredWindowProc = BOOL (*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                           DWORD);
  template <class T, int access>
  using Prop = conceptual::Property<COV_LayeredWindow, T, access>;

  explicit COV_LayeredWindow(CWnd* owner);
  ~COV_LayeredWindow() override;
  COV_LayeredWindow(const COV_LayeredWindow&) = delete;
  COV_LayeredWindow& operator=(const COV_LayeredWindow&) = delete;

  // SetWindowPos right behind the owner window (insert-after the owner; at
  // the top without one), no activation. The stored values stay as they are.
  virtual void SetPosition(int x, int y);
  virtual COVPoint<int> GetPosition() const { return m_position; }
  virtual void SetSize(int cx, int cy);
  virtual COVSize<int> GetSize() const { return m_size; }
  virtual void SetAlpha(short) {}
  virtual short GetAlpha() const { return 255; }
  virtual void SetValue(DWORD) {}
  virtual DWORD GetValue() const { return 0; }

  // Takes over the window region of source; this window's region stays
  // when source has none (or no window).
  void CopyWindowRegion(CWnd* source);

  bool IsLayeringAvailable() const { return m_bLayeringAvailable; }
  CWnd* GetOwnerWindow() const { return m_pOwnerWindow; }
  SetLayeredWindowAttributesProc GetSetAttributesEntry() const { return m_pfnSetAttributes; }
  UpdateLayeredWindowProc GetUpdateEntry() const { return m_pfnUpdate; }

  // Process-wide: how many layered windows hold user32, and the module they hold.
  static int GetLayeredWindowCount();
  static HMODULE GetUser32Module();

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  COV_LayeredWindow* m_owner;  // the cell the properties read their owner through

 public:
  Prop<bool, conceptual::PROPERTY_READ> LayeringAvailable;
  Prop<COVPoint<int>, conceptual::PROPERTY_READWRITE> Position;
  Prop<COVSize<int>, conceptual::PROPERTY_READWRITE> Size;
  Prop<short, conceptual::PROPERTY_READWRITE> Alpha;
  Prop<DWORD, conceptual::PROPERTY_READWRITE> Value;

 protected:
  SetLayeredWindowAttributesProc m_pfnSetAttributes = nullptr;
  UpdateLayeredWindowProc m_pfnUpdate = nullptr;
  bool m_bLayeringAvailable = false;
  // Derived windows keep these in step with what they do to the window.
  COVPoint<int> m_position;
  COVSize<int> m_size;
  CWnd* m_pOwnerWindow;

 private:
  bool m_bCounted = false;  // this window raised the process-wide count
};
