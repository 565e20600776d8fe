/*
 * Holds one process-wide callback for the register and unregister switches and copies three
 * configuration strings out of the application object.
 */
#include "app/MediaExchangeHook.h"

#include <atomic>

#include "app/Raradado.h"

namespace {
std::atomic<UseCaseRegistration> g_registration{nullptr};
}

void SetUseCaseRegistration(UseCaseRegistration registration) { g_registration.store(registration); }

void RunUseCaseRegistration(bool registering) {
  // Loaded once into a local, so a reset to null on another thread between test and call does no
  // harm.
  if (UseCaseRegistration registration = g_registration.load()) registration(registering);
}

bool ReadMediaExchangeConfiguration(std::wstring& appKey, std::wstring& senders, std::wstring& receivers) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return false;
  appKey = app->GetConfigString(L"install", L"regkey", L"").GetString();
  senders = app->GetConfigString(L"UseCases", L"Sender", L"").GetString();
  receivers = app->GetConfigString(L"UseCases", L"Receiver", L"").GetString();
  return true;
}
