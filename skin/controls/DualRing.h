#pragma once
// COV_DualRingCtrl: a two-dimensional picker on a picture. A small cross
// marks a point; its horizontal position stands for value A, its vertical
// position for value B (larger towards the top). The picture under the cross
// is mixed from two source pictures: A blends the first into the second, B
// scales the red channel (0.5 leaves it, 0 removes it, 1 doubles it). The
// user drags the cross with the left button; a double click restores both
// defaults. Changes are posted to the parent as OV_MSG_DUALRING_CHANGED.
#include "platform/mfc/Gdi.h"
#include "skin/controls/SimpleControl.h"
#include "skin/drawing/DIB.h"

enum : UINT {
  // Posted to the parent: wParam the control's id (not its address, which
  // may be gone when the message arrives), lParam 0 when A changed, 1 when B.
  OV_MSG_DUALRING_CHANGED = 0x9018,
};

class COV_DualRingCtrl : public COV_SimpleControl {
  DECLARE_DYNAMIC(COV_DualRingCtrl)

 public:
  COV_DualRingCtrl();
  ~COV_DualRingCtrl() override;

  // Both pictures stay the caller's; the output is the rectangle of the
  // first picture, then mixed from the values. reserved is kept, not used.
  void SetPictures(const COV_DIBBase* first, const COV_DIBBase* second, int left, int top, int right, int bottom,
                   COLORREF crossColour, int reserved);
  void SetRangeA(int minimum, int maximum, int def);
  void SetRangeB(int minimum, int maximum, int def);
  void SetValueA(int value);
  void SetValueB(int value);

  int GetValueA() const { return m_a.value; }
  int GetValueB() const { return m_b.value; }
  POINT GetCross() const { return POINT{m_nCrossX, m_nCrossY}; }
  bool IsTracking() const { return m_bTracking != 0; }
  const COV_DIB& GetOutput() const { return m_output; }
  float GetLastBlend() const { return m_fLastA; }
  float GetLastRed() const { return m_fLastB; }
  int GetReserved() const { return m_nReserved; }

  // The mix of the two pictures into the output for blend fa and red factor fb.
  void Mix(float fa, float fb);

 protected:
  struct Range {
    int minimum = 0, maximum = 1, def = 0, value = 0;
    int Span() const { return maximum - minimum; }
  };
  void RenderFromValues();
  void ValuesFromPosition();
  void PostChange(int which);
  void PaintInto(CDC* dc);

  void PreSubclassWindow() override;
  afx_msg LRESULT OnRingCreate(WPARAM, LPARAM);
  afx_msg LRESULT OnLButtonDownMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnMouseMoveMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnLButtonUpMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnLButtonDblClkMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnPaintMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnRingSize(WPARAM, LPARAM);
  afx_msg LRESULT OnDestroyMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  RECT m_rcSource{0, 0, 0, 0};
  const COV_DIBBase* m_pSecond = nullptr;
  const COV_DIBBase* m_pFirst = nullptr;
  COV_DIB m_output;
  float m_fLastA = 0.0f, m_fLastB = 0.0f;
  Range m_a, m_b;
  RECT m_rcClient{0, 0, 0, 0};
  int m_nCrossX = 0, m_nCrossY = 0;
  int m_bTracking = 0;
  CPen m_pen;
  int m_nReserved = 0;
};
