// The plug-in host against test plug-ins built for it (TestPlugin.cpp):
// the version handshake, the refusal message, a plug-in without device
// manager, and when the library is freed after the last reference.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "portable/plugins/OvPExtern.h"

namespace {

// Loads plug-in variants through COvPExtern and checks the result from outside: whether the
// library is still in the process, which messages reached the sink, and which events the plug-in
// reported. The fixture hands the plug-in the address of Observe through the environment, so SetUp
// has to run before a host is built. Events collect in g_events under this lock, because the retry
// of an unload runs while the test thread sleeps. A test then drops its last reference and follows
// the library until it is gone.
std::mutex g_eventLock;
std::vector<std::string> g_events;

void Observe(const char* event) {
  std::lock_guard<std::mutex> hold(g_eventLock);
  g_events.emplace_back(event);
}

std::vector<std::string> Events() {
  std::lock_guard<std::mutex> hold(g_eventLock);
  return g_events;
}

int Count(const std::vector<std::string>& events, const std::string& what) {
  int n = 0;
  for (const auto& e : events) n += e == what ? 1 : 0;
  return n;
}

std::wstring PluginPath(const std::string& variant) {
  return sonvera::win32::HostToMappedPath(std::string(PORTABLE_TEST_PLUGINS) + "/IOvPU_test_" + variant + ".so");
}

// GetModuleHandleW takes no reference on the library, so asking here cannot keep it loaded.
bool IsLoaded(const std::wstring& path) { return GetModuleHandleW(path.c_str()) != nullptr; }

struct Message {
  std::wstring text;
  UINT id = 0;
  UINT flags = 0;
};

class OvPExternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char address[32];
    std::snprintf(address, sizeof address, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&Observe)));
    // The plug-in is a library of its own and cannot link to Observe, so the address travels as
    // hexadecimal text.
    setenv("TEST_PLUGIN_OBSERVER", address, 1);
    // A refusal count set by an earlier test would otherwise carry over, since the environment
    // belongs to the whole process.
    unsetenv("TEST_PLUGIN_REFUSALS");
    // Device tests before these may leave a library waiting for its unload.
    COvPExtern::FreeAllWaiting();
    {
      // Emptied after FreeAllWaiting, so that events from leftover libraries do not enter this
      // test's counts.
      std::lock_guard<std::mutex> hold(g_eventLock);
      g_events.clear();
    }
    // The sink captures this fixture, so TearDown has to take it out before the fixture is
    // destroyed.
    COvPExtern::SetMessageSink([this](const wchar_t* text, UINT id, UINT flags) {
      std::lock_guard<std::mutex> hold(m_lock);
      m_messages.push_back(Message{text, id, flags});
    });
    m_period = COvPExtern::s_retryPeriodMs;
    // The period is static and shared by all hosts. 50 ms lets several retries fit well within the
    // test's deadline, and TearDown puts the old value back.
    COvPExtern::s_retryPeriodMs = 50;
  }
  void TearDown() override {
    COvPExtern::FreeAllWaiting();
    COvPExtern::SetMessageSink(nullptr);
    COvPExtern::s_retryPeriodMs = m_period;
  }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_messages;
  }

  std::mutex m_lock;
  std::vector<Message> m_messages;
  UINT m_period = 0;
};

struct LoadCase {
  const char* variant;
  bool loaded;
  bool manager;
  bool refused;
};

TEST_F(OvPExternTest, LoadsOnlyPluginsOfTheProgramsMajorVersion) {
  const LoadCase cases[] = {
      {"accepted", true, true, false},    // 0x70005: same major version
      {"foreign", false, false, true},    // 0x80000
      {"noinit", false, false, true},     // "IOvPInitialize" answers 1 without information
      {"nomanager", true, false, false},  // no "GetDeviceManager": loaded, no devices
      {"missing", false, false, false},   // no such file: no message
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.variant);
    m_messages.clear();
    std::wstring path = PluginPath(c.variant);
    auto* host = new COvPExtern(path.c_str());
    // The host is reference counted: Release below gives this reference back, so no delete
    // follows.
    host->AddRef();
    EXPECT_EQ(host->IsLoaded(), c.loaded);
    EXPECT_EQ(IsLoaded(path), c.loaded);
    EXPECT_EQ(host->HasDeviceManager(), c.manager);
    if (!c.manager) {
      EXPECT_EQ(host->EnumDevices(1), nullptr);
    }
    std::vector<Message> messages = Messages();
    if (c.refused) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].text, L"Versionskonflikt beim Laden von " + path + L". Vorgang abgebrochen.");
      EXPECT_EQ(messages[0].id, 62836u);
      EXPECT_EQ(messages[0].flags, 0x20000000u);
    } else {
      EXPECT_TRUE(messages.empty());
    }
    host->Release();
    // Frees the library even if the plug-in had put off its unload, so the next check does not
    // depend on the timer.
    COvPExtern::FreeAllWaiting();
    EXPECT_FALSE(IsLoaded(path));
  }
}

TEST_F(OvPExternTest, PluginWithoutUnloadQuestionIsFreedAtOnceWithoutExit) {
  std::wstring path = PluginPath("nounload");
  auto* host = new COvPExtern(path.c_str());
  host->AddRef();
  ASSERT_TRUE(IsLoaded(path));
  host->Release();
  EXPECT_FALSE(IsLoaded(path));
  // A count of zero tells a library freed inside Release from one queued for a later try.
  EXPECT_EQ(COvPExtern::GetWaitingCount(), 0u);
  EXPECT_EQ(Count(Events(), "exit"), 0);
}

TEST_F(OvPExternTest, RefusedUnloadIsRetriedOnTheTimerUntilThePluginAgrees) {
  // Three refusals make four questions: one from Release, two more refused on the timer, and the
  // fourth, which is agreed to.
  setenv("TEST_PLUGIN_REFUSALS", "3", 1);
  std::wstring path = PluginPath("accepted");
  auto* host = new COvPExtern(path.c_str());
  host->AddRef();
  host->Release();
  // The first refusal came with the last reference.
  EXPECT_TRUE(IsLoaded(path));
  EXPECT_EQ(COvPExtern::GetWaitingCount(), 1u);
  EXPECT_EQ(Count(Events(), "canunload"), 1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // This thread pumps no messages while it waits, so the retry has to come from another thread.
  // Three more questions at 50 ms take about 150 ms of the five seconds.
  while (IsLoaded(path) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(IsLoaded(path));
  EXPECT_EQ(COvPExtern::GetWaitingCount(), 0u);
  std::vector<std::string> events = Events();
  EXPECT_EQ(Count(events, "canunload"), 4);
  ASSERT_FALSE(events.empty());
  // The exit call follows the agreement and is the last thing heard from the plug-in before its
  // library goes.
  EXPECT_EQ(events.back(), "exit");
  EXPECT_EQ(Count(events, "exit"), 1);
}

TEST_F(OvPExternTest, ProgramEndFreesLibrariesThatNeverAgree) {
  // At 50 ms a try, a million refusals last almost 14 hours, so the timer cannot free the library
  // during the test.
  setenv("TEST_PLUGIN_REFUSALS", "1000000", 1);
  std::wstring path = PluginPath("accepted");
  auto* host = new COvPExtern(path.c_str());
  host->AddRef();
  host->Release();
  ASSERT_TRUE(IsLoaded(path));
  COvPExtern::FreeAllWaiting();
  EXPECT_FALSE(IsLoaded(path));
  // The forced release skips the exit call, because the plug-in has not agreed to unload.
  EXPECT_EQ(Count(Events(), "exit"), 0);
}

}  // namespace
