// The busy set of the album manager on plain windows: the listed controls
// that exist and are enabled go off in their order, the tree list only when
// asked, the owner hears 1 and then 0, and at the end exactly the controls
// that were switched off come back (one already off stays off).
#include "online/albums/SurfaceDisable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/win32/user/Messages.h"

namespace {

// An owner that records the busy messages it gets.
struct Owner {
  static std::vector<WPARAM>& Heard() {
    static std::vector<WPARAM> heard;
    return heard;
  }
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CSurfaceDisable::kOwnerBusyMessage) Heard().push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

class SurfaceDisableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog_, nullptr);
    // Every listed control but 6592 and 6087 exists; 6630 is off already;
    // 4000 is not in the set.
    for (UINT id : CSurfaceDisable::Controls()) {
      if (id == 6592 || id == 6087) continue;
      controls_.push_back(id);
    }
    controls_.push_back(4000);
    for (UINT id : controls_) {
      HWND child = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, dialog_,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
      ASSERT_NE(child, nullptr);
    }
    ::EnableWindow(Item(6630), FALSE);
    WNDCLASSW cls{};
    cls.lpfnWndProc = &Owner::Proc;
    cls.lpszClassName = L"SurfaceDisableTestOwner";
    RegisterClassW(&cls);
    owner_ = CreateWindowExW(0, L"SurfaceDisableTestOwner", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(owner_, nullptr);
    Owner::Heard().clear();
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    DestroyWindow(owner_);
  }
  HWND Item(UINT id) const { return ::GetDlgItem(dialog_, static_cast<int>(id)); }

  HWND dialog_ = nullptr, owner_ = nullptr;
  std::vector<UINT> controls_;
};

TEST_F(SurfaceDisableTest, AnOperationSwitchesOffTheEnabledControlsInOrderAndBringsBackOnlyThose) {
  for (const bool includeTree : {true, false}) {
    SCOPED_TRACE(includeTree ? "upload or download" : "album listing");
    Owner::Heard().clear();
    {
      CSurfaceDisable busy(dialog_, owner_, includeTree);
      std::vector<HWND> expected;
      for (UINT id : CSurfaceDisable::Controls()) {
        if (id == 6592 || id == 6087 || id == 6630 || (id == 6090 && !includeTree)) continue;
        expected.push_back(Item(id));
      }
      EXPECT_EQ(busy.GetDisabled(), expected);
      for (UINT id : controls_) {
        const bool off = std::find(expected.begin(), expected.end(), Item(id)) != expected.end();
        if (off) {
          EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
        }
      }
      EXPECT_EQ(::IsWindowEnabled(Item(6090)) != FALSE, !includeTree) << "the tree list";
      EXPECT_TRUE(::IsWindowEnabled(Item(4000))) << "a control outside the set";
      EXPECT_EQ(Owner::Heard(), std::vector<WPARAM>{1});
    }
    for (UINT id : controls_)
      EXPECT_EQ(::IsWindowEnabled(Item(id)) != FALSE, id != 6630) << id << " after the operation";
    EXPECT_EQ(Owner::Heard(), (std::vector<WPARAM>{1, 0}));
  }
}

TEST_F(SurfaceDisableTest, WithoutAnOwnerNothingIsSentAndAControlGoneMeanwhileIsSkipped) {
  {
    CSurfaceDisable busy(dialog_, nullptr, true);
    ASSERT_FALSE(::IsWindowEnabled(Item(6613)));
    DestroyWindow(Item(6613));
  }
  EXPECT_TRUE(Owner::Heard().empty());
  EXPECT_EQ(Item(6613), nullptr);
  EXPECT_TRUE(::IsWindowEnabled(Item(6091)));
}

}  // namespace
