/*
 * Checks where the list's cursor stands after walking, nested walks, removal and replacement. The
 * lists hold addresses of local ints, and results are compared as pointers.
 */
#include "effects/MRList.h"

#include <gtest/gtest.h>

namespace {

TEST(MRList, InnerWalkLeavesTheOuterPlace) {
  int a = 1, b = 2, c = 3;
  CMRList<int> list;
  list.AddTail(&a);
  list.AddTail(&b);
  list.AddTail(&c);
  list.BeginEnum();
  EXPECT_EQ(list.GetFirst(), &a);
  EXPECT_EQ(list.GetNext(), &b);
  // This saves the place at b; the inner walk ends on c, and EndEnum brings b back.
  list.BeginEnum();
  EXPECT_EQ(list.GetFirst(), &a);
  EXPECT_EQ(list.GetLast(), &c);
  list.EndEnum();
  EXPECT_EQ(list.GetCurrent(), &b);
  EXPECT_EQ(list.GetNext(), &c);
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.GetCurrent(), &c);  // the cursor stays at the end
  list.EndEnum();
}

TEST(MRList, RemovingTheSavedNodeKeepsTheNewCursor) {
  int a = 1, b = 2, c = 3;
  CMRList<int> list;
  list.AddTail(&a);
  list.AddTail(&b);
  list.AddTail(&c);
  list.GetFirst();
  list.GetNext();  // at b
  list.BeginEnum();
  EXPECT_EQ(list.RemoveAtCursor(), &b);
  EXPECT_EQ(list.GetCurrent(), &a);  // the previous node
  list.EndEnum();                    // b is gone: the cursor stays on a
  EXPECT_EQ(list.GetCurrent(), &a);
  // With no node before a, the cursor moves forward instead.
  EXPECT_EQ(list.RemoveAtCursor(), &a);
  EXPECT_EQ(list.GetCurrent(), &c);  // the new first node
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(MRList, SecondCursorIsIndependent) {
  int a = 1, b = 2;
  CMRList<int> list;
  list.AddHead(&b);
  list.AddHead(&a);
  EXPECT_EQ(list.GetFirst(), &a);
  // Passing true moves the second cursor: it goes to b and back to a while the first stays on a.
  EXPECT_EQ(list.GetLast(true), &b);
  EXPECT_EQ(list.GetCurrent(), &a);
  EXPECT_EQ(list.GetPrev(true), &a);
  int x = 9;
  EXPECT_EQ(list.ReplaceAtCursor(&x), &a);
  EXPECT_EQ(list.GetFirst(), &x);
  // The list becomes x, a, b with the cursor still on x.
  list.InsertAfterCursor(&a);
  EXPECT_EQ(list.GetNext(), &a);
  EXPECT_EQ(list.GetNext(), &b);
}

}  // namespace
