// The remote control: X10 button names and media keys become remote
// commands for every consumer of the process-wide list, which the manager
// shares with the keyboard handlers: it lives while consumers need it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/RemoteControlManager.h"
#include "app/detail/IntegrationLog.h"
#include "appgui/RemoteControl.h"
#include "platform/win32/user/Messages.h"

namespace {

class Recorder : public CRemoteControlConsumer {
 public:
  void OnRemoteControlButton(int button, int state) override { calls.emplace_back(button, state); }
  std::vector<std::pair<int, int>> calls;
};

LPARAM AppCommand(int command) { return static_cast<LPARAM>(static_cast<DWORD>(command) << 16); }

void Quiet(const char*, const wchar_t*) {}

class RemoteControlManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { previous = app_detail::SetIntegrationLogSink(&Quiet); }
  void TearDown() override {
    CRemoteControlManager::DestroyInstance();
    app_detail::SetIntegrationLogSink(previous);
  }
  app_detail::IntegrationLogSink previous = nullptr;
};

TEST_F(RemoteControlManagerTest, ButtonNamesMapWithoutRegardToCase) {
  struct Case {
    const wchar_t* name;
    int value;
    int command;
  } cases[] = {
      {L"play", 0, 39},       {L"PLAY", 5, 39},       {L"power", 0, 1},       {L"record", 0, 44},
      {L"rbuttonup", -1, 3},  {L"LButtonUp", -1, 3},  {L"rbuttonup", 0, 0},   {L"", 0, 0},
      {L"nosuchkey", -1, 0},  {L"lbuttondown", 0, 3}, {L"rbuttondown", 0, 4}, {L"VolumeUp", 1, 14},
  };
  for (const Case& c : cases) EXPECT_EQ(LookUpRemoteButton(c.name, c.value), c.command) << c.name << c.value;
  EXPECT_EQ(MapAppCommandToRemote(14), 42);
  EXPECT_EQ(MapAppCommandToRemote(8), 0);   // volume mute is ignored
  EXPECT_EQ(MapAppCommandToRemote(46), 39);
  EXPECT_EQ(MapAppCommandToRemote(52), 17);
  EXPECT_EQ(MapAppCommandToRemote(53), 0);
}

TEST_F(RemoteControlManagerTest, MediaKeysReachEveryConsumerPressedThenReleased) {
  CRemoteControlManager* manager = CRemoteControlManager::GetInstance();
  EXPECT_FALSE(manager->IsAvailable());  // no X10 bridge here
  Recorder one, two;
  EXPECT_TRUE(manager->AddConsumer(&one));
  EXPECT_TRUE(manager->AddConsumer(&two));
  EXPECT_FALSE(manager->AddConsumer(&one));  // listed once
  EXPECT_EQ(manager->GetConsumerCount(), 2);

  EXPECT_FALSE(manager->OnAppCommand(WM_APPCOMMAND, 0, AppCommand(14)));  // play/pause; never "handled"
  const std::vector<std::pair<int, int>> expected{{42, 0}, {42, -1}};
  EXPECT_EQ(one.calls, expected);
  EXPECT_EQ(two.calls, expected);
  manager->OnAppCommand(WM_APPCOMMAND, 0, AppCommand(8));  // mute: nothing
  manager->OnAppCommand(WM_KEYDOWN, 0, AppCommand(14));    // another message: nothing
  manager->OnAppCommand(WM_APPCOMMAND, 0, AppCommand(48) | 0x8000);  // record, with device bits
  EXPECT_EQ(one.calls.size(), 4u);
  EXPECT_EQ(one.calls[2], std::make_pair(44, 0));

  // X10 events of the bridge's kind only.
  CX10RemoteControl x10;
  EXPECT_FALSE(x10.IsAvailable());
  x10.OnBridgeEvent(L"RecvRF", L"Play", L"7");
  x10.OnBridgeEvent(L"sendrf", L"play", L"1");
  x10.OnBridgeEvent(L"recvrf", L"rbuttonup", L"0");
  x10.OnBridgeEvent(L"recvrf", L"rbuttonup", L"-1");
  x10.OnBridgeEvent(L"recvrf", nullptr, L"1");
  ASSERT_EQ(two.calls.size(), 6u);
  EXPECT_EQ(two.calls[4], std::make_pair(39, 7));
  EXPECT_EQ(two.calls[5], std::make_pair(3, -1));
  EXPECT_TRUE(manager->RemoveConsumer(&one));
  EXPECT_TRUE(manager->RemoveConsumer(&two));
  EXPECT_FALSE(manager->RemoveConsumer(&two));
}

TEST_F(RemoteControlManagerTest, TheListOutlivesTheManagerWhileConsumersNeedIt) {
  Recorder dialog, window;
  CRemoteControlManager::GetInstance()->AddConsumer(&window);
  CRemoteControlManager::GetInstance()->AddConsumer(&dialog);
  CRemoteControlManager::GetInstance()->RemoveConsumer(&dialog);
  CRemoteControlManager::DestroyInstance();
  EXPECT_FALSE(CRemoteControlManager::Exists());
  // The main window's handler keeps its buttons.
  CRemoteControlConsumerList* list = CRemoteControlConsumerList::GetExisting();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetConsumerCount(), 1);
  list->OnAppCommand(WM_APPCOMMAND, 0, AppCommand(13));
  EXPECT_EQ(window.calls, (std::vector<std::pair<int, int>>{{43, 0}, {43, -1}}));
  EXPECT_TRUE(dialog.calls.empty());

  // A new manager serves the same list; when the last consumer left, the
  // manager's end takes the list with it.
  CRemoteControlManager* again = CRemoteControlManager::GetInstance();
  EXPECT_EQ(again->GetConsumerCount(), 1);
  EXPECT_TRUE(again->RemoveConsumer(&window));
  CRemoteControlManager::DestroyInstance();
  EXPECT_EQ(CRemoteControlConsumerList::GetExisting(), nullptr);
}

}  // namespace
