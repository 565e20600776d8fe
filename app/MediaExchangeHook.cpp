#include "app/MediaExchangeHook.h"

#include <atomic>

namespace {
std::atomic<UseCaseRegistration> g_registration{nullptr};
}

void SetUseCaseRegistration(UseCaseRegistration registration) { g_registration.store(registration); }

void RunUseCaseRegistration(bool registering) {
  if (UseCaseRegistration registration = g_registration.load()) registration(registering);
}
