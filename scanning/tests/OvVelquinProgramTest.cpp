// The program's "register" and "unregister" switches reach the media
// hand-over: the use cases of the installation configuration are entered
// into the registry and removed again.
#include <gtest/gtest.h>

#include "app/MediaExchangeHook.h"
#include "app/Raradado.h"
#include "config/UseCaseRegistry.h"
#include "platform/win32/registry/Registry.h"
#include "scanning/OvVelquin.h"

namespace {

// Runs the install and removal switches through two application objects and looks into
// HKEY_LOCAL_MACHINE after each. The two hooks are process-wide, so they are set before the first
// object exists and cleared at the end. Finding a value takes both an existing key for the use
// case and a value named after the application in it; a missing key simply counts as not
// registered.
bool Registered(const wchar_t* useCase, const wchar_t* appKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, OvUseCases::BuildUseCaseAppsKey(useCase), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  const bool found = RegQueryValueExW(key, appKey, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

TEST(OvVelquinProgram, RegisterAndUnregisterSwitches) {
  SetUseCaseRegistration(&RegisterMediaExchangeReceiver);
  SetMediaExchangeConfigurationSource(&ReadMediaExchangeConfiguration);
  CRaradaDoApp app;
  ASSERT_TRUE(app.ApplyConfigEntry(L"install regkey SonveraSwitchTest"));
  ASSERT_TRUE(app.ApplyConfigEntry(L"UseCases Receiver PhotoAddToCollection"));
  app.ParseCommandLine(L"-register");
  EXPECT_EQ(app.ExecuteCommandLineActions(), 1);
  EXPECT_TRUE(Registered(L"PhotoAddToCollection", L"SonveraSwitchTest"));
  EXPECT_FALSE(Registered(L"SongAddToCollection", L"SonveraSwitchTest"));

  // This object gets no configuration entries of its own, so the removal has to work as in a later
  // run of the program.
  CRaradaDoApp again;
  again.ParseCommandLine(L"-unregister");
  EXPECT_EQ(again.ExecuteCommandLineActions(), 1);
  EXPECT_FALSE(Registered(L"PhotoAddToCollection", L"SonveraSwitchTest"));
  SetUseCaseRegistration(nullptr);
  SetMediaExchangeConfigurationSource(nullptr);
}

}  // namespace
