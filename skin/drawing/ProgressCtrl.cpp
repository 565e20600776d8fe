#include "skin/drawing/ProgressCtrl.h"

#include <algorithm>
#include <utility>

IMPLEMENT_DYNAMIC(COV_ProgressCtrl, COV_PeakMeterCtrl)

BEGIN_MESSAGE_MAP(COV_ProgressCtrl, COV_PeakMeterCtrl)
ON_MESSAGE(WM_PAINT, OnProgressPaint)
END_MESSAGE_MAP()

COV_ProgressCtrl::COV_ProgressCtrl() = default;
COV_ProgressCtrl::~COV_ProgressCtrl() = default;

void COV_ProgressCtrl::RefreshNow() {
  Refresh(true);
  if (m_hWnd != nullptr) UpdateWindow();
}

void COV_ProgressCtrl::SetRange(short lower, short upper) { SetRange32(lower, upper); }

void COV_ProgressCtrl::SetRange32(int lower, int upper) {
  m_nLower = lower;
  m_nUpper = upper > lower ? upper : lower + 1;
  SetLevelOffset(static_cast<float>(static_cast<long long>(m_nUpper) - m_nLower));
  RefreshNow();
}

int COV_ProgressCtrl::SetPos(int position) {
  const int previous = m_nPos;
  m_nPos = std::clamp(position, m_nLower, std::max(m_nLower, m_nUpper));
  RefreshNow();
  return previous;
}

int COV_ProgressCtrl::SetStep(int step) { return std::exchange(m_nStep, step); }

LRESULT COV_ProgressCtrl::OnProgressPaint(WPARAM wParam, LPARAM lParam) {
  SetLevel(static_cast<float>(static_cast<long long>(m_nPos) - m_nLower), false, 0, false);
  return OnPaintMsg(wParam, lParam);
}
