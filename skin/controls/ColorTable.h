#pragma once
// COV_FarbTafelCtrl: a small skinned picker over a two-dimensional value
// field. It shows a picture cut from the skin (typically a colour table)
// and a one-pixel black cross-hair at the picked point; the left button
// picks or drags the point, a double click returns it to the defaults. The
// point is kept in pixels and as two integer values mapped linearly from
// two ranges (x from left to right, y from bottom to top).
//
// The parent learns of a change through the posted message
// OVFTC_MSG_VALUECHANGED with wParam = the control's dialog identifier
// (never the object's address, which may be gone when the message
// arrives); FromNotification finds the control again.

#include "skin/controls/SimpleControl.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/TemplateClasses.h"

enum : unsigned {
  OVFTC_OPTION_NONE = 0,
  OVFTC_OPTION_CREATE = 0x1,
  OVFTC_OPTION_SUBCLASS = 0x2,
  OVFTC_OPTION_MOVEWINDOW = 0x4,
  OVFTC_OPTION_INIT = 0x8,
  OVFTC_FLAG_NONE = 0,
  OVFTC_FLAG_BITMAPSIZE = 0x1,
};

enum : UINT { OVFTC_MSG_VALUECHANGED = 0x9022 };

class COV_FarbTafelCtrl : public COV_SimpleControl, public IOVDesignerControl {
  DECLARE_DYNAMIC(COV_FarbTafelCtrl)

 public:
  COV_FarbTafelCtrl();
  ~COV_FarbTafelCtrl() override;

  static bool RegisterWithDesigner();
  // The control a value-changed message of parent names; null when gone.
  static COV_FarbTafelCtrl* FromNotification(CWnd* parent, WPARAM wParam);

  // rect, style and exStyle are the window's; the record gives the rest.
  bool CreateFromTemplate(CWnd* parent, int id, const COVColorTableTemplate* record, const RECT& rect, DWORD style,
                          DWORD exStyle);
  void Init(const COV_DIBBase* picture, const RECT* placement, unsigned flags);
  bool SetPicture(const COV_DIBBase* picture, const RECT* placement);
  void FitToPicture();

  // Ranges and defaults; until set, both ranges are 0..0 and map every point to 0.
  void SetRangeX(int minimum, int maximum, int defaultValue);
  void SetRangeY(int minimum, int maximum, int defaultValue);
  // Moves the cross-hair to the value; posts nothing.
  void SetValue(int x, int y);
  POINT GetValue() const { return POINT{m_valueX, m_valueY}; }
  POINT GetCursor() const { return POINT{m_cursorX, m_cursorY}; }
  bool IsDragging() const { return m_dragging != 0; }
  const COV_DIB& GetPicture() const { return m_picture; }

  // The picture and the cross-hair onto dc, as WM_PAINT paints them.
  void PaintInto(CDC* dc);

  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;

 protected:
  void UpdateValueFromCursor();
  void UpdateCursorFromValue();
  void PostValueChanged();

  afx_msg LRESULT OnTableLButtonDown(WPARAM, LPARAM);
  afx_msg LRESULT OnTableMouseMove(WPARAM, LPARAM);
  afx_msg LRESULT OnTableLButtonUp(WPARAM, LPARAM);
  afx_msg LRESULT OnTableLButtonDblClk(WPARAM, LPARAM);
  afx_msg LRESULT OnTablePaint(WPARAM, LPARAM);
  afx_msg LRESULT OnTableSize(WPARAM, LPARAM);
  afx_msg LRESULT OnTableDestroy(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  int m_minX = 0, m_maxX = 0, m_defX = 0;
  int m_minY = 0, m_maxY = 0, m_defY = 0;
  int m_valueX = 0, m_valueY = 0;
  int m_dragging = 0;
  HPEN m_pen = nullptr;
  RECT m_plot = {0, 0, 0, 0};
  int m_cursorX = 0, m_cursorY = 0;
  COV_DIB m_picture;
  unsigned m_tableFlags = 0;
};
