#include "adviser/panorama/LirumPanoramaTour.h"

#include <atomic>

namespace {
std::atomic<ILirumPanoramaTour*> g_tour{nullptr};
}  // namespace

ILirumPanoramaTour* SetLirumPanoramaTour(ILirumPanoramaTour* tour) { return g_tour.exchange(tour); }

ILirumPanoramaTour* GetLirumPanoramaTour() { return g_tour.load(); }

void JoinLirumPanoramaTour(ILirumPanoramaTourTargets* targets) {
  if (ILirumPanoramaTour* tour = g_tour.load(); tour != nullptr && targets != nullptr) tour->AddTourTargets(targets);
}

void LeaveLirumPanoramaTour(ILirumPanoramaTourTargets* targets) {
  if (ILirumPanoramaTour* tour = g_tour.load(); tour != nullptr && targets != nullptr) tour->RemoveTourTargets(targets);
}
