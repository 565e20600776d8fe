/*
 * Shows a peak value as text; a higher value replaces it at once, a lower one only after the hold
 * time. SetPeak starts the timer and updates the text, OnPeakTimer sets m_bAcceptNext once the
 * last accepted value is more than a second old, and the next SetPeak then takes whatever it is
 * given.
 */
#include "appgui/LevelMeterStatic.h"

#include <cwchar>

BEGIN_MESSAGE_MAP(CPeakmeterStatic, COV_Static)
ON_MESSAGE(WM_TIMER, OnPeakTimer)
ON_MESSAGE(WM_DESTROY, OnPeakDestroy)
END_MESSAGE_MAP()

CPeakmeterStatic::CPeakmeterStatic()
    : m_fPeak(-100.0f),
      m_nTimerId(-1),
      m_dwLastUpdate(Now()),
      m_bAcceptNext(false),
      m_bClipping(false),
      m_crSavedText(GetTextColorForState(1)) {}

void CPeakmeterStatic::SetPeak(float db) {
  // Without a window yet the timer is started by the first value after
  // the window exists.
  if (m_nTimerId == -1 && m_hWnd && SetTimer(kHoldTimer, kHoldTimerMs, nullptr))
    m_nTimerId = static_cast<INT_PTR>(kHoldTimer);
  if (!(db > m_fPeak) && !m_bAcceptNext) return;
  m_fPeak = db;
  if (m_fPeak > 0.0f && !m_bClipping) {
    // Saved only on entering the clipping state; saving again while the text is red would lose the
    // normal colour.
    m_crSavedText = GetTextColorForState(1);
    SetTextColors(kClipColor, 1);
    m_bClipping = true;
  } else if (m_fPeak <= 0.0f && m_bClipping) {
    SetTextColors(m_crSavedText, 1);
    m_bClipping = false;
  }
  wchar_t text[32];
  std::swprintf(text, 32, L"%.1f dB", static_cast<double>(m_fPeak));
  SetText(CString(text), true);
  Refresh(FALSE);
  m_bAcceptNext = false;
  m_dwLastUpdate = Now();
}

LRESULT CPeakmeterStatic::OnPeakTimer(WPARAM w, LPARAM l) {
  if (w == kHoldTimer && Now() - m_dwLastUpdate > kHoldMs) m_bAcceptNext = true;
  return OnStaticTimer(w, l);
}

LRESULT CPeakmeterStatic::OnPeakDestroy(WPARAM w, LPARAM l) {
  if (m_nTimerId != -1 && m_hWnd) KillTimer(kHoldTimer);
  // With -1 back in place, SetPeak starts a new timer if the control gets another window.
  m_nTimerId = -1;
  return OnStaticDestroy(w, l);
}
