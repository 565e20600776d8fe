#include "appgui/ActiveKeyboardTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records what its aggregator told it, in one log shared by all targets.
class Target : public CActiveKeyboardTarget {
 public:
  Target(std::string n, std::vector<std::string>* l, bool keys = true) : name(std::move(n)), log(l), takesKeys(keys) {}
  bool OnTargetAction(UINT, UINT, UINT, BOOL, int) override { return false; }
  bool CanTakeKeys() override { return takesKeys; }
  void SetActive(bool active) override { log->push_back(name + (active ? "+" : "-")); }
  std::string name;
  std::vector<std::string>* log;
  bool takesKeys;
};

std::vector<std::string> Names(const CActiveKeyTragetAggregator& a) {
  std::vector<std::string> out;
  for (int i = 0; i < a.GetTargetCount(); ++i) out.push_back(static_cast<Target*>(a.GetTarget(i))->name);
  return out;
}

using Log = std::vector<std::string>;

TEST(ActiveKeyboardTarget, ListedByPriorityNewestFirstAmongEqualsAndTheFirstAddedStaysActive) {
  Log log;
  Target t1("T1", &log), t2("T2", &log), t3("T3", &log);
  CActiveKeyTragetAggregator a;
  a.AddTarget(&t1, 1);
  a.AddTarget(&t2, 2);
  a.AddTarget(&t3, 1);
  EXPECT_EQ(Names(a), (Log{"T3", "T1", "T2"}));
  EXPECT_EQ(a.GetActiveTarget(), &t1);
  EXPECT_EQ(log, (Log{"T1+", "T2-", "T3-"}));
  EXPECT_TRUE(t1.IsActiveTarget());
  EXPECT_FALSE(t3.IsActiveTarget());
  // Listed already: nothing changes, whatever the priority.
  a.AddTarget(&t2, -5);
  a.AddTarget(nullptr, 0);
  EXPECT_EQ(Names(a), (Log{"T3", "T1", "T2"}));
  EXPECT_EQ(log.size(), 3u);
}

TEST(ActiveKeyboardTarget, NextAndPreviousWalkPastTargetsThatTakeNoKeys) {
  struct Case {
    std::vector<bool> takes;  // of A, B, C, D (listed in that order)
    int active;
    bool forward;
    int expected;
  };
  const Case cases[] = {
      {{true, true, true, true}, 0, true, 1},   {{true, true, true, true}, 3, true, 0},
      {{true, false, false, true}, 0, true, 3}, {{true, true, true, true}, 0, false, 3},
      {{true, true, false, false}, 0, false, 1}, {{false, true, true, false}, 1, true, 2},
      // Only the active one takes keys: the walk finds none and takes the first (last).
      {{false, true, false, false}, 1, true, 0}, {{false, true, false, false}, 1, false, 3},
  };
  for (const Case& c : cases) {
    Log log;
    std::vector<std::unique_ptr<Target>> targets;
    CActiveKeyTragetAggregator a;
    for (size_t i = 0; i < c.takes.size(); ++i) {
      targets.push_back(std::make_unique<Target>(std::string(1, static_cast<char>('A' + i)), &log, c.takes[i]));
      a.AddTarget(targets.back().get(), static_cast<int>(i));
    }
    a.SetActiveTarget(targets[static_cast<size_t>(c.active)].get());
    log.clear();
    if (c.forward)
      a.ActivateNextTarget();
    else
      a.ActivatePrevTarget();
    const std::string from = targets[static_cast<size_t>(c.active)]->name;
    const std::string to = targets[static_cast<size_t>(c.expected)]->name;
    EXPECT_EQ(a.GetActiveTarget(), targets[static_cast<size_t>(c.expected)].get()) << from << (c.forward ? " next" : " prev");
    EXPECT_EQ(log, (Log{from + "-", to + "+"}));
    for (auto& t : targets) a.RemoveTarget(t.get());
  }
}

TEST(ActiveKeyboardTarget, WhenOnlyTheActiveTakesKeysNextActivatesTheFirstAgain) {
  Log log;
  Target t1("T1", &log, true), t2("T2", &log, false), t3("T3", &log, false);
  CActiveKeyTragetAggregator a;
  a.AddTarget(&t1, 1);
  a.AddTarget(&t2, 2);
  a.AddTarget(&t3, 3);
  log.clear();
  a.ActivateNextTarget();
  EXPECT_EQ(a.GetActiveTarget(), &t1);
  EXPECT_EQ(log, (Log{"T1-", "T1+"}));
  // EnsureUsableTarget keeps a target that takes keys, moves off one that doesn't.
  log.clear();
  a.EnsureUsableTarget();
  EXPECT_TRUE(log.empty());
  a.SetActiveTarget(&t3);
  a.EnsureUsableTarget();
  EXPECT_EQ(a.GetActiveTarget(), &t1);
}

TEST(ActiveKeyboardTarget, RemovingTheActiveOfTwoActivatesTheOtherAndTheLastLeavesNone) {
  Log log;
  Target t1("T1", &log), t2("T2", &log);
  CActiveKeyTragetAggregator a;
  a.AddTarget(&t1, 0);
  a.AddTarget(&t2, 0);
  ASSERT_EQ(a.GetActiveTarget(), &t1);
  a.RemoveTarget(&t1);
  EXPECT_EQ(a.GetActiveTarget(), &t2);
  EXPECT_EQ(t1.GetAggregator(), nullptr);
  a.RemoveTarget(&t1);  // not listed: ignored
  a.RemoveTarget(&t2);
  EXPECT_EQ(a.GetActiveTarget(), nullptr);
  EXPECT_EQ(a.GetTargetCount(), 0);
  // With no active target, next takes the first listed one even if it takes no keys.
  Target t3("T3", &log, false);
  a.AddTarget(&t3, 0);
  a.RemoveTarget(&t3);
  a.AddTarget(&t3, 0);
  EXPECT_EQ(a.GetActiveTarget(), &t3);
}

TEST(ActiveKeyboardTarget, TargetsAndAggregatorsForgetEachOtherWhenDestroyed) {
  Log log;
  Target kept("kept", &log);
  {
    CActiveKeyTragetAggregator a;
    a.AddTarget(&kept, 0);
    {
      Target gone("gone", &log);
      a.AddTarget(&gone, 1);
      a.SetActiveTarget(&gone);
    }
    EXPECT_EQ(a.GetTargetCount(), 1);
    EXPECT_EQ(a.GetActiveTarget(), &kept) << "the destroyed target handed the activity on";
  }
  EXPECT_EQ(kept.GetAggregator(), nullptr);
  EXPECT_FALSE(kept.IsActiveTarget());
}

struct Shown {
  std::wstring text;
  UINT id;
  UINT flags;
  int value;
};
std::vector<Shown>* g_shown = nullptr;
int RecordBox(const wchar_t* text, UINT id, UINT flags, int value) {
  g_shown->push_back({text, id, flags, value});
  return 1;
}

TEST(ActiveKeyboardTarget, EditNotPossibleShowsTheActionsMessageWithTheSelectionsName) {
  std::vector<Shown> shown;
  g_shown = &shown;
  SetKeyTargetMessageBox(&RecordBox);
  struct Case {
    int action;
    UINT id;
    const wchar_t* text;
  };
  const Case cases[] = {
      {1, 64872, L"Die Auswahl (Titel) kann nicht in die Zwischenablage verschoben werden."},
      {2, 64873, L"Die Auswahl (Titel) kann nicht in die Zwischenablage kopiert werden."},
      {3, 64874, L"Zur Auswahl (Titel) kann nichts aus der Zwischenablage hinzugef\u00fcgt werden."},
      {4, 64875, L"Die Auswahl (Titel) kann nicht gel\u00f6scht werden."},
      {5, 64875, L"Die Auswahl (Titel) kann nicht gel\u00f6scht werden."},
      {6, 64876, L"Es k\u00f6nnen nicht alle Elemente gleichzeitg ausgew\u00e4hlt werden."},
  };
  for (const Case& c : cases) {
    shown.clear();
    CActiveKeyboardTarget::ReportEditNotPossible(L"Titel", c.action);
    ASSERT_EQ(shown.size(), 1u) << c.action;
    EXPECT_EQ(shown[0].text, c.text);
    EXPECT_EQ(shown[0].id, c.id);
    EXPECT_EQ(shown[0].flags, 0x20000000u);
    EXPECT_EQ(shown[0].value, -1);
  }
  shown.clear();
  for (int action : {0, 7, -1, 8}) CActiveKeyboardTarget::ReportEditNotPossible(L"Titel", action);
  CActiveKeyboardTarget::ReportEditNotPossible(4711u, 7);
  EXPECT_TRUE(shown.empty());
  // A name with format characters is shown as it stands.
  CActiveKeyboardTarget::ReportEditNotPossible(L"100%s %d", 4);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, L"Die Auswahl (100%s %d) kann nicht gel\u00f6scht werden.");
  SetKeyTargetMessageBox(nullptr);
  g_shown = nullptr;
}

}  // namespace
