#pragma once
// COV_ProgressCtrl: a skinned progress bar with the range and position
// operations of the standard progress control, drawn as a one-bar peak meter
// whose full scale is the range.
#include "skin/controls/PeakMeter.h"

class COV_ProgressCtrl : public COV_PeakMeterCtrl {
  DECLARE_DYNAMIC(COV_ProgressCtrl)

 public:
  COV_ProgressCtrl();
  ~COV_ProgressCtrl() override;

  // upper <= lower gives lower + 1; the meter's full scale becomes the span.
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const {
    lower = m_nLower;
    upper = m_nUpper;
  }
  // Clamped into the range; answers the previous position.
  int SetPos(int position);
  int GetPos() const { return m_nPos; }
  // Kept for the caller; the control does not step by itself.
  int SetStep(int step);
  int GetStep() const { return m_nStep; }

 protected:
  afx_msg LRESULT OnProgressPaint(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void RefreshNow();
  int m_nStep = 10;
  int m_nLower = 0;
  int m_nUpper = 0;
  int m_nPos = 0;
};
