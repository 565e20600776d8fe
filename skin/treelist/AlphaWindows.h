#pragma once
// Three layered top-level windows over COV_LayeredWindow:
// - COV_ConstantAlphaWindow: one alpha and a colour key for the whole
//   window (SetLayeredWindowAttributes); the layered window's Alpha
//   property and its Value property (the colour key) land here.
// - COV_PerPixelAlphaWindow: its listeners paint it into a 32-bit layer
//   that is pushed with UpdateLayeredWindow; the colour key becomes fully
//   transparent.
// - COV_DecorationWindow: a click-through constant-alpha window filled with
//   one colour, laid over a dialog's owner to darken it.
#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/LayeredWindow.h"
#include "skin/drawing/OVGeometry.h"

class COV_ConstantAlphaWindow : public COV_LayeredWindow {
 public:
  explicit COV_ConstantAlphaWindow(CWnd* owner);

  // Applies the alpha (0..255) together with the stored colour key.
  void SetAlpha(short alpha) override;
  short GetAlpha() const override { return static_cast<short>(m_alpha); }
  // Only stores the key: it takes effect at the next SetAlpha.
  virtual void SetColorKey(COLORREF key) { m_colorKey = key; }
  virtual COLORREF GetColorKey() const { return m_colorKey; }
  void SetValue(DWORD key) override { SetColorKey(key); }
  DWORD GetValue() const override { return GetColorKey(); }

  // SetLayeredWindowAttributes (window, key, alpha, LWA_COLORKEY | LWA_ALPHA)
  // when layering is available; then the values are stored and the answer
  // is true. Without layering nothing changes and the answer is false.
  bool ApplyLayeredAttributes(DWORD alpha, COLORREF key);

 protected:
  DWORD m_alpha = 255;
  COLORREF m_colorKey = 0;
};

class IOV_PerPixelAlphaWindowListener {
 public:
  virtual ~IOV_PerPixelAlphaWindowListener() = default;
  // Paint into dc (the window's 32-bit layer); set painted to have the
  // colour key turned transparent and the rest opaque.
  virtual void OnPaint(CDC* dc, const RECT& client, bool& painted) = 0;
  virtual void OnPaintDone(CDC* dc, const RECT& client) = 0;
};

class COV_PerPixelAlphaWindow : public COV_LayeredWindow, public CListenerAccu<IOV_PerPixelAlphaWindowListener> {
 public:
  using PaintListeners = CListenerAccu<IOV_PerPixelAlphaWindowListener>;
  using LayeredListeners = CListenerAccu<IOV_LayeredWindowListener>;
  using LayeredListeners::AddListener;
  using LayeredListeners::RemoveListener;
  using PaintListeners::AddListener;
  using PaintListeners::RemoveListener;

  explicit COV_PerPixelAlphaWindow(CWnd* owner);

  // Only store: the next redraw pushes them.
  void SetAlpha(short alpha) override { m_alpha = static_cast<DWORD>(alpha); }
  short GetAlpha() const override { return static_cast<short>(m_alpha); }
  virtual void SetColorKey(COLORREF key) { m_colorKey = key; }
  virtual COLORREF GetColorKey() const { return m_colorKey; }
  void SetValue(DWORD key) override { SetColorKey(key); }
  DWORD GetValue() const override { return GetColorKey(); }

  // Paints through the listeners into a layer of the client size and pushes it.
  void Redraw();
  // UpdateLayeredWindow of the layer at the window's top-left corner; false
  // when skipped (no entry point, no context) or refused.
  bool PushLayer(HDC screen, HDC layer, const RECT& window, const RECT& client);

 protected:
  afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
  DECLARE_MESSAGE_MAP()

  DWORD m_alpha = 255;
  COLORREF m_colorKey = 0;
};

class COV_DecorationWindow : public COV_ConstantAlphaWindow {
 public:
  using ColorS = RGBAColor<short>;

  // Click-through (WS_EX_TRANSPARENT) when layering is available.
  explicit COV_DecorationWindow(CWnd* owner);

  // Stores the colour and invalidates the whole window with erasing. The
  // colour's alpha is kept but not drawn.
  virtual void SetColor(short red, short green, short blue, short alpha);
  virtual ColorS GetColor() const { return m_color; }

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  ColorS m_color{20, 20, 20, 255};
  COV_DecorationWindow* m_self;

 public:
  conceptual::Property<COV_DecorationWindow, ColorS, conceptual::PROPERTY_READWRITE> Color;
};
