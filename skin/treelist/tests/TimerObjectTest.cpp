// The single timer-registry object: a second instance is refused, and the
// last one kills every registered timer and deletes the registry.
#include "skin/treelist/TimerObject.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/win32/user/Timers.h"
#include "skin/drawing/UILanguage.h"

namespace {

TEST(SkinTimerObject, SecondInstanceIsRefusedAndLeavesTheFirstAlone) {
  ASSERT_EQ(COVTimerObject::GetInstanceCount(), 0);
  ASSERT_EQ(COVTimerObject::GetRegistry(), nullptr);
  auto first = std::make_unique<COVTimerObject>();
  EXPECT_EQ(COVTimerObject::GetInstanceCount(), 1);
  COVTimerObject::Registry* registry = COVTimerObject::GetRegistry();
  ASSERT_NE(registry, nullptr);
  (*registry)[42];
  bool thrown = false;
  try {
    COVTimerObject second;
  } catch (const COVTextException& e) {
    thrown = true;
    EXPECT_EQ(e.GetMessage(), L"COVTimerObject::COVTimerObject (): More than one instance requested. \n");
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(COVTimerObject::GetInstanceCount(), 1);
  EXPECT_EQ(COVTimerObject::GetRegistry(), registry);
  EXPECT_EQ(registry->count(42), 1u);
  first.reset();
  EXPECT_EQ(COVTimerObject::GetInstanceCount(), 0);
  EXPECT_EQ(COVTimerObject::GetRegistry(), nullptr);
}

TEST(SkinTimerObject, LastInstanceKillsTheRegisteredTimersOnly) {
  auto object = std::make_unique<COVTimerObject>();
  const UINT_PTR registered1 = SetTimer(nullptr, 0, 60000, nullptr);
  const UINT_PTR registered2 = SetTimer(nullptr, 0, 60000, nullptr);
  const UINT_PTR other = SetTimer(nullptr, 0, 60000, nullptr);
  ASSERT_NE(registered1, 0u);
  ASSERT_NE(registered2, 0u);
  ASSERT_NE(other, 0u);
  (*COVTimerObject::GetRegistry())[registered1];
  (*COVTimerObject::GetRegistry())[registered2];
  object.reset();
  // Killed already: a second kill fails. The unregistered one still runs.
  EXPECT_FALSE(KillTimer(nullptr, registered1));
  EXPECT_FALSE(KillTimer(nullptr, registered2));
  EXPECT_TRUE(KillTimer(nullptr, other));
  // A new instance starts a new, empty registry.
  COVTimerObject again;
  ASSERT_NE(COVTimerObject::GetRegistry(), nullptr);
  EXPECT_TRUE(COVTimerObject::GetRegistry()->empty());
}

}  // namespace
