// Property notices of the skinned controls: whichever code a control fires
// (its size, its text, its visibility, a fader's value range), a property
// listener receives one sender address for it, the control base's, and the
// control's dialog identifier, so that it can cast the sender back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "skin/controls/Fader.h"
#include "skin/controls/UniButton.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

using skintest::PumpAll;

const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);

struct Notice {
  int code;
  void* sender;
  UINT id;
};

struct Recorder : COVPropertyChangedListener {
  std::vector<Notice> notices;
  void OnPropertyChanged(COV_Sender& sender, int code) override {
    notices.push_back(Notice{code, sender.GetSender(), sender.GetId()});
  }
  bool Saw(int code) const {
    for (const Notice& n : notices)
      if (n.code == code) return true;
    return false;
  }
};

constexpr int kId = 731;

class SkinSender : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_headless;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr));
  }
  void TearDown() override {
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  // Runs the change on the control and checks every notice it raised.
  void Check(COV_SimpleControl& control, const std::function<void()>& change, std::vector<int> codes,
             const char* what) {
    SCOPED_TRACE(what);
    Recorder r;
    COV_ControlBase& base = control;
    base.AddListener(&r);
    change();
    PumpAll();
    base.RemoveListener(&r);
    void* const expected = static_cast<void*>(&base);
    // The test tells the two addresses apart only when they differ.
    ASSERT_NE(expected, static_cast<void*>(&control));
    for (int code : codes) EXPECT_TRUE(r.Saw(code)) << "code " << code;
    for (const Notice& n : r.notices) {
      EXPECT_EQ(n.sender, expected) << "code " << n.code;
      // The control's own notices name it; the base's (visibility, caption)
      // carry identifier 0.
      if (n.code != OVPC_VISIBILITY && std::find(codes.begin(), codes.end(), n.code) != codes.end()) {
        EXPECT_EQ(n.id, static_cast<UINT>(kId)) << "code " << n.code;
      }
      // What a look does with the sender: it is a control base again.
      EXPECT_EQ(static_cast<COV_ControlBase*>(n.sender), &base);
    }
  }
  CWnd parent;
};

TEST_F(SkinSender, FaderNoticesCarryTheControlBase) {
  COV_Fader f;
  ASSERT_TRUE(f.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 120, 30), &parent, kId));
  f.Init(kId, 100, 50, 0, &parent, OVF_HORIZONTAL, 0, true);
  PumpAll();
  ASSERT_EQ(f.GetDlgCtrlID(), kId);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<int> codes;
  } cases[] = {
      {"value", [&] { f.PutValue(40); }, {OVPC_FADER_VALUE}},
      {"mark", [&] { f.PutMarkValue(20); }, {OVPC_FADER_MARK}},
      {"minimum", [&] { f.PutMinimum(5); }, {OVPC_FADER_MINIMUM}},
      {"maximum", [&] { f.PutMaximum(90); }, {OVPC_FADER_MAXIMUM}},
      {"size", [&] { f.MoveWindow(10, 10, 150, 24, TRUE); }, {OVPC_SIZE}},
      {"text", [&] { f.SetText(L"Pegel"); }, {OVPC_SIMPLE_TEXT}},
      {"hidden", [&] { f.ShowWindow(SW_HIDE); }, {OVPC_VISIBILITY}},
  };
  for (const Case& c : cases) Check(f, c.change, c.codes, c.what);
  f.DestroyWindow();
}

TEST_F(SkinSender, ButtonNoticesCarryTheControlBase) {
  COV_UniButton b;
  ASSERT_TRUE(b.Create(L"OK", WS_CHILD | WS_VISIBLE, CRect(10, 40, 90, 64), &parent, kId));
  PumpAll();
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<int> codes;
  } cases[] = {
      {"size", [&] { b.MoveWindow(10, 40, 100, 30, TRUE); }, {OVPC_SIZE}},
      {"text", [&] { b.SetText(L"Abbrechen"); }, {OVPC_SIMPLE_TEXT}},
      {"hidden", [&] { b.ShowWindow(SW_HIDE); }, {OVPC_VISIBILITY}},
  };
  for (const Case& c : cases) Check(b, c.change, c.codes, c.what);
  b.DestroyWindow();
}

}  // namespace
