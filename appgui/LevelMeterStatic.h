#pragma once
// CPeakmeterStatic: the numeric peak readout of the effects page. It holds
// the highest value for at least one second, shows it as "%.1f dB" and
// turns red above 0 dB. Fed by SetPeak on every tick of the meter's timer;
// GUI thread only.

#include "skin/controls/Static.h"

class CPeakmeterStatic : public COV_Static {
 public:
  static constexpr UINT_PTR kHoldTimer = 1;
  static constexpr UINT kHoldTimerMs = 50;
  static constexpr DWORD kHoldMs = 1000;
  static constexpr COLORREF kClipColor = RGB(255, 0, 0);

  CPeakmeterStatic();

  void SetPeak(float db);

  float GetHeldPeak() const { return m_fPeak; }
  bool IsClipping() const { return m_bClipping; }
  INT_PTR GetTimerId() const { return m_nTimerId; }

 protected:
  afx_msg LRESULT OnPeakTimer(WPARAM, LPARAM);
  afx_msg LRESULT OnPeakDestroy(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  float m_fPeak;
  INT_PTR m_nTimerId;  // -1 until the first value arrives
  DWORD m_dwLastUpdate;
  bool m_bAcceptNext;
  bool m_bClipping;
  COLORREF m_crSavedText;
};
