// The video monitor's commands in the main window: the shown list steps to
// its next or previous item, the selection goes onto the playlist loaded
// last, and the recording pages turn the same button into a new timer
// recording.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwindow/VideoMonitorCommands.h"
#include "media/FileInfoArray.h"
#include "views/ContentViewFiles.h"

namespace {

// A list of five items whose stepping is recorded (its position moves as a
// list's does: not past either end).
class FakeNavigator : public CContentViewFiles::IListboxNavigatorEngine {
 public:
  bool CanNavigate() override { return ready; }
  int GetSelectedCount() override { return 1; }
  void* GetCurrentItem() override { return &items[static_cast<size_t>(current)]; }
  bool IsListLarge() override { return false; }
  void* FindItemByFileId(int) override { return nullptr; }
  void* GetAdjacentItem(int backwards, int flag1, int flag2) override {
    calls.push_back({backwards, flag1, flag2});
    const int next = current + (backwards != 0 ? -1 : 1);
    if (next < 0 || next >= static_cast<int>(items.size())) return nullptr;
    current = next;
    return &items[static_cast<size_t>(current)];
  }
  void SelectItem(void*, int, int) override { ++selects; }
  void SelectAll(int) override {}
  struct Call {
    int backwards, flag1, flag2;
    bool operator==(const Call& o) const { return backwards == o.backwards && flag1 == o.flag1 && flag2 == o.flag2; }
  };
  bool ready = true;
  int current = 2;
  int selects = 0;
  std::vector<int> items = std::vector<int>(5);
  std::vector<Call> calls;
};

class FakeFilesView : public CContentViewFiles {
 public:
  int CollectSelectedFiles(CFileInfoArray&, void*, int, int, int) override { return 0; }
  IListboxNavigatorEngine* GetNavigator() override { return withNavigator ? &navigator : nullptr; }
  int OnCommand(UINT id) override {
    commands.push_back(id);
    return 1;
  }
  bool withNavigator = true;
  FakeNavigator navigator;
  std::vector<UINT> commands;
};

// A view that is not a files view: it cannot step.
class OtherView : public CContentView {
 public:
  int OnCommand(UINT id) override {
    commands.push_back(id);
    return 1;
  }
  std::vector<UINT> commands;
};

}  // namespace

TEST(VideoMonitorCommands, NextAndPreviousStepTheShownListByOneItem) {
  FakeFilesView view;
  std::vector<UINT> sent;
  auto send = [&](UINT id) { sent.push_back(id); };
  EXPECT_TRUE(RunVideoMonitorCommand(kCmdMonitorSelectNext, &view, false, send));
  EXPECT_EQ(view.navigator.current, 3);
  EXPECT_TRUE(RunVideoMonitorCommand(kCmdMonitorSelectNext, &view, false, send));
  EXPECT_TRUE(RunVideoMonitorCommand(kCmdMonitorSelectNext, &view, false, send));  // at the end: stays
  EXPECT_EQ(view.navigator.current, 4);
  EXPECT_TRUE(RunVideoMonitorCommand(kCmdMonitorSelectPrevious, &view, false, send));
  EXPECT_EQ(view.navigator.current, 3);
  // The list's own stepping, one item, no extended selection: forward is 0.
  const std::vector<FakeNavigator::Call> expected = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(view.navigator.calls, expected);
  EXPECT_TRUE(view.commands.empty());
  EXPECT_TRUE(sent.empty());
}

TEST(VideoMonitorCommands, AListThatCannotStepAndAMissingViewAreLeftAlone) {
  FakeFilesView notReady;
  notReady.navigator.ready = false;
  FakeFilesView noNavigator;
  noNavigator.withNavigator = false;
  OtherView other;
  for (UINT id : {kCmdMonitorSelectNext, kCmdMonitorSelectPrevious}) {
    EXPECT_TRUE(RunVideoMonitorCommand(id, &notReady, false, nullptr));
    EXPECT_TRUE(RunVideoMonitorCommand(id, &noNavigator, false, nullptr));
    EXPECT_TRUE(RunVideoMonitorCommand(id, &other, false, nullptr));
    EXPECT_TRUE(RunVideoMonitorCommand(id, nullptr, false, nullptr));
  }
  EXPECT_TRUE(notReady.navigator.calls.empty());
  EXPECT_TRUE(other.commands.empty());
}

TEST(VideoMonitorCommands, TheSelectionGoesToTheLastPlaylistOrANewTimerRecording) {
  const struct {
    UINT id;
    bool recordingLists;
    std::vector<UINT> viewGets, windowGets;
  } cases[] = {
      {kCmdMonitorCopyToPlaylist, false, {3238}, {}},
      {kCmdListAddToPlaylist, false, {3238}, {}},
      {kCmdMonitorCopyToPlaylist, true, {}, {35206}},
      {kCmdListAddToPlaylist, true, {}, {35206}},
  };
  for (const auto& c : cases) {
    FakeFilesView view;
    std::vector<UINT> sent;
    EXPECT_TRUE(RunVideoMonitorCommand(c.id, &view, c.recordingLists, [&](UINT id) { sent.push_back(id); }));
    EXPECT_EQ(view.commands, c.viewGets) << c.id << " " << c.recordingLists;
    EXPECT_EQ(sent, c.windowGets) << c.id << " " << c.recordingLists;
  }
  // Without a view nothing is added; other ids are not these commands.
  EXPECT_TRUE(RunVideoMonitorCommand(kCmdMonitorCopyToPlaylist, nullptr, false, nullptr));
  FakeFilesView view;
  EXPECT_FALSE(RunVideoMonitorCommand(3237, &view, false, nullptr));
  EXPECT_FALSE(RunVideoMonitorCommand(3225, &view, true, nullptr));
  EXPECT_TRUE(view.commands.empty());
}
