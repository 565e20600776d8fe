/*
 * Holds the installed tour in one atomic pointer; joined targets keep their own copy, so leaving
 * reaches the tour they joined even after an exchange, while window registration goes to whichever
 * tour is installed at that moment.
 */
#include "adviser/panorama/LirumPanoramaTour.h"

#include <atomic>

namespace {
std::atomic<ILirumPanoramaTour*> g_tour{nullptr};
}  // namespace

ILirumPanoramaTour* SetLirumPanoramaTour(ILirumPanoramaTour* tour) { return g_tour.exchange(tour); }

ILirumPanoramaTour* GetLirumPanoramaTour() { return g_tour.load(); }

void ILirumPanoramaTourTargets::JoinTour() {
  if (m_joinedTour != nullptr) return;
  m_joinedTour = g_tour.load();
  if (m_joinedTour != nullptr) m_joinedTour->AddTourTargets(this);
}

void ILirumPanoramaTourTargets::LeaveTour() {
  if (m_joinedTour != nullptr) m_joinedTour->RemoveTourTargets(this);
  m_joinedTour = nullptr;
}

void ILirumPanoramaTourTargets::RegisterTourWindow(HWND window, const wchar_t* name) {
  if (ILirumPanoramaTour* tour = g_tour.load()) tour->RegisterWindow(window, name, -1, 0, 0, 15);
}
