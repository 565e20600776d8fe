// The firing rules the dialogs and the menu bar rely on in the skinned
// button's listener list and the drop-down opener's list.
#include <gtest/gtest.h>

#include <vector>

#include "skin/controls/UniButton.h"
#include "skin/drawing/DropDownContainerOpener.h"

namespace {

class Clicks : public COV_UniButtonListener {
 public:
  explicit Clicks(COV_UniButtonListenerAccu* list = nullptr) : m_list(list) {}
  void OnClicked(COV_Sender& sender, UINT, POINT) override {
    ++clicks;
    // A click raised from inside a click listener of the same list is dropped.
    if (m_list != nullptr && clicks == 1)
      m_list->Fire(OVB_EV_CLICKED, [&](COV_UniButtonListener* l) { l->OnClicked(sender, 0, POINT{0, 0}); });
  }
  bool OnPreTranslateKey(COV_Sender&, MSG*) override {
    ++keys;
    return false;
  }
  bool OnQueryButtonDown(COV_Sender&, UINT, POINT) override {
    ++queries;
    return answer;
  }
  int clicks = 0, keys = 0, queries = 0;
  bool answer = true;

 private:
  COV_UniButtonListenerAccu* m_list;
};

TEST(ButtonListenerList, MasksReentryAndTheUnlessRule) {
  COV_UniButtonListenerAccu list;
  COV_Sender sender(nullptr, 5);
  // No listener: the "unless" query answers true, the "any" one false.
  EXPECT_TRUE(list.FireAll(OVB_EV_QUERYBUTTONDOWN,
                           [&](COV_UniButtonListener* l) { return l->OnQueryButtonDown(sender, 0, POINT{}); }));
  EXPECT_FALSE(
      list.FireAny(OVB_EV_PRETRANSLATEKEY, [&](COV_UniButtonListener* l) { return l->OnPreTranslateKey(sender, nullptr); }));

  Clicks reentrant(&list), clicksOnly, refusing, late;
  refusing.answer = false;
  list.AddListener(&reentrant, 0);
  list.AddListener(&clicksOnly, OVB_EV_CLICKED);
  list.Fire(OVB_EV_CLICKED, [&](COV_UniButtonListener* l) { l->OnClicked(sender, 0, POINT{0, 0}); });
  EXPECT_EQ(reentrant.clicks, 1);
  EXPECT_EQ(clicksOnly.clicks, 1);
  list.FireAny(OVB_EV_PRETRANSLATEKEY, [&](COV_UniButtonListener* l) { return l->OnPreTranslateKey(sender, nullptr); });
  EXPECT_EQ(reentrant.keys, 1);
  EXPECT_EQ(clicksOnly.keys, 0);  // mask 0x40 takes clicks only

  list.AddListener(&refusing, 0);
  list.AddListener(&late, 0);
  EXPECT_FALSE(list.FireAll(OVB_EV_QUERYBUTTONDOWN,
                            [&](COV_UniButtonListener* l) { return l->OnQueryButtonDown(sender, 0, POINT{}); }));
  EXPECT_EQ(refusing.queries, 1);
  EXPECT_EQ(late.queries, 0);  // not asked after the refusal
}

class OpenerListener : public IOV_DropDownContainerOpenerListener {
 public:
  explicit OpenerListener(COV_DropDownContainerOpener* opener) : m_opener(opener) {}
  void OnOpenerMouseEvent(COV_Sender&, int) override {
    ++events;
    // Another event of the same kind from inside is dropped, a move is not.
    m_opener->NotifyMouseEvent(1, WM_LBUTTONDOWN);
    m_opener->NotifyMouseMove(1);
  }
  void OnOpenerMouseMove(COV_Sender&, int) override { ++moves; }
  int events = 0, moves = 0;

 private:
  COV_DropDownContainerOpener* m_opener;
};

TEST(DropDownOpenerList, EachEventHasItsOwnBusyBit) {
  COV_DropDownContainerOpener opener;
  OpenerListener listener(&opener);
  opener.AddListener(&listener, 0);
  opener.NotifyMouseEvent(1, WM_LBUTTONDOWN);
  EXPECT_EQ(listener.events, 1);
  EXPECT_EQ(listener.moves, 1);
}

}  // namespace
