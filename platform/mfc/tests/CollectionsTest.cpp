// Arrays (growth, SetAtGrow, InsertAt, RemoveAt, Append, Copy) and lists
// (POSITION iteration, insertion and removal while iterating, Find).

#include "platform/mfc/Collections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the MFC-style arrays and string and pointer lists by running short sequences of edits and
// comparing the full contents after them. The two Items overloads turn a container into a
// std::vector, so one comparison covers both order and values. ThrowsInvalidArg turns a refused
// call into a bool, which lets a test go on and check that the container still works. Steps within
// a test build on each other: an index or POSITION used late depends on the edits before it.
template <typename F>
bool ThrowsInvalidArg(F f) {
  try {
    f();
  } catch (CInvalidArgException* e) {
    // MFC throws exceptions by pointer, so the handler has to release the object through Delete.
    // Other exception types pass through and fail the test.
    e->Delete();
    return true;
  }
  return false;
}

// Reads the allocation the array keeps, which MFC's growth rules decide.
class InspectedArray : public CDWordArray {
 public:
  // m_nMaxSize is out of reach for the tests themselves, so the derived class hands it out.
  INT_PTR Allocated() const { return m_nMaxSize; }
};

std::vector<DWORD> Items(const CDWordArray& a) {
  std::vector<DWORD> v;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
  return v;
}

TEST(MfcArray, GrowthFollowsGrowBy) {
  struct Case {
    INT_PTR growBy;
    // Sizes are applied in turn to one array, and allocations holds the expected capacity after
    // each step, so the two vectors need equal lengths.
    std::vector<INT_PTR> sizes;
    std::vector<INT_PTR> allocations;
  };
  // Worked through for the first row: size 1 allocates exactly 1; size 2 adds the minimum of 4,
  // giving 5; size 6 gives 5 + 4 = 9; 40 exceeds 9 + 4, so it is taken exactly; 41 adds 40 / 8 =
  // 5, giving 45. With a step of 10, even the first allocation is 10.
  const Case cases[] = {
      // Default growth: an eighth of the size, at least 4, at most 1024.
      {-1, {1, 2, 5, 6, 40, 41}, {1, 5, 5, 9, 40, 45}},
      {10, {1, 11, 12, 30}, {10, 20, 20, 30}},
      {0, {100, 101}, {100, 112}},
  };
  for (const auto& c : cases) {
    InspectedArray a;
    // Sets only the growth step, as the array stays empty. The -1 row skips this to keep the
    // default.
    if (c.growBy >= 0) a.SetSize(0, c.growBy);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      a.SetSize(c.sizes[i]);
      EXPECT_EQ(a.GetSize(), c.sizes[i]);
      EXPECT_EQ(a.Allocated(), c.allocations[i]) << "grow " << c.growBy << " step " << i;
    }
  }
  InspectedArray a;
  a.SetSize(3);
  EXPECT_EQ(Items(a), (std::vector<DWORD>{0, 0, 0}));  // new elements are zero
  a.SetSize(10);
  // A smaller size keeps the allocation; FreeExtra is what cuts it down to the 2 elements in use.
  a.SetSize(2);
  a.FreeExtra();
  EXPECT_EQ(a.Allocated(), 2);
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetSize(-1); }));
}

TEST(MfcArray, AddSetAtGrowInsertRemove) {
  CDWordArray a;
  EXPECT_EQ(a.Add(1), 0);
  EXPECT_EQ(a.Add(2), 1);
  a.SetAtGrow(4, 5);  // the gap is zero-filled
  EXPECT_EQ(Items(a), (std::vector<DWORD>{1, 2, 0, 0, 5}));
  // The arguments are index, value, count: two nines go in before the 2.
  a.InsertAt(1, 9, 2);
  EXPECT_EQ(Items(a), (std::vector<DWORD>{1, 9, 9, 2, 0, 0, 5}));
  a.InsertAt(9, 7);  // past the end: grows to it
  EXPECT_EQ(Items(a), (std::vector<DWORD>{1, 9, 9, 2, 0, 0, 5, 0, 0, 7}));
  a.RemoveAt(1, 2);
  EXPECT_EQ(Items(a), (std::vector<DWORD>{1, 2, 0, 0, 5, 0, 0, 7}));
  a.RemoveAt(7);
  // Removing zero elements is allowed and changes nothing, whereas inserting zero elements is
  // refused further down.
  a.RemoveAt(0, 0);
  EXPECT_EQ(Items(a), (std::vector<DWORD>{1, 2, 0, 0, 5, 0, 0}));
  EXPECT_EQ(a.GetUpperBound(), 6);
  // Out of range is an invalid argument, never a write outside.
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(6, 2); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(-1); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.GetAt(7); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetAt(-1, 0); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.InsertAt(0, 1, 0); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetAtGrow(-1, 0); }));
  // None of the refused calls may have changed the array, so the size is still 7.
  EXPECT_EQ(a.GetSize(), 7);
}

TEST(MfcArray, AppendCopyAndInsertArray) {
  CByteArray a, b;
  a.Add(1);
  a.Add(2);
  b.Add(3);
  b.Add(4);
  // Append returns the index of the first element added, which is the old size.
  EXPECT_EQ(a.Append(b), 2);
  ASSERT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a[3], 4);
  CByteArray c;
  c.Copy(a);
  EXPECT_EQ(c.GetSize(), 4);
  // Writing to the copy must leave the source alone, which shows that the two share no storage.
  c[0] = 9;
  EXPECT_EQ(a[0], 1);
  a.InsertAt(1, &b);
  std::vector<BYTE> got(a.GetData(), a.GetData() + a.GetSize());
  EXPECT_EQ(got, (std::vector<BYTE>{1, 3, 4, 2, 3, 4}));
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.Append(a); }));
}

TEST(MfcArray, StringArrayKeepsItsStrings) {
  CStringArray a;
  a.Add(L"eins");
  a.Add(CString(L"zwei"));
  a.InsertAt(0, L"null");
  // Index 5 lies past the three strings present, so slots 3 and 4 become empty strings and the
  // size becomes 6. The 50 additions then give 56.
  a.SetAtGrow(5, L"f\u00fcnf");
  for (int i = 0; i < 50; ++i) a.Add(L"x");  // reallocations move the strings
  EXPECT_EQ(a.GetSize(), 56);
  EXPECT_TRUE(a[0] == L"null");
  EXPECT_TRUE(a[2] == L"zwei");
  EXPECT_TRUE(a[3].IsEmpty());
  EXPECT_TRUE(a[5] == L"f\u00fcnf");
  a.RemoveAt(0, 3);
  EXPECT_TRUE(a[2] == L"f\u00fcnf");
  CUIntArray u;
  u.Add(7u);
  CPtrArray p;
  p.Add(&u);
  EXPECT_EQ(p[0], &u);
}

std::vector<std::wstring> Items(const CStringList& list) {
  std::vector<std::wstring> v;
  // GetNext returns the current element and moves pos to the next one, with null after the tail.
  for (POSITION pos = list.GetHeadPosition(); pos;) v.push_back(list.GetNext(pos).GetString());
  return v;
}

TEST(MfcList, IterationInsertionAndFind) {
  CStringList list;
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  list.AddTail(L"b");
  POSITION d = list.AddTail(L"d");
  list.AddHead(L"a");
  list.InsertBefore(d, L"c");
  list.InsertAfter(d, L"e");
  // A null position means the head for InsertBefore and the tail for InsertAfter.
  list.InsertBefore(nullptr, L"^");
  list.InsertAfter(nullptr, L"$");
  EXPECT_EQ(Items(list), (std::vector<std::wstring>{L"^", L"a", L"b", L"c", L"d", L"e", L"$"}));
  EXPECT_EQ(list.GetCount(), 7);
  EXPECT_TRUE(list.GetHead() == L"^");
  EXPECT_TRUE(list.GetTail() == L"$");
  EXPECT_EQ(list.Find(L"d"), d);
  // The search starts after the given position, so the element at d itself is not found again.
  EXPECT_EQ(list.Find(L"d", d), nullptr);
  EXPECT_EQ(list.Find(L"zz"), nullptr);
  EXPECT_EQ(list.FindIndex(4), d);
  EXPECT_EQ(list.FindIndex(7), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);
  // Backwards.
  std::vector<std::wstring> back;
  for (POSITION pos = list.GetTailPosition(); pos;) back.push_back(list.GetPrev(pos).GetString());
  EXPECT_EQ(back, (std::vector<std::wstring>{L"$", L"e", L"d", L"c", L"b", L"a", L"^"}));
  list.SetAt(d, L"D");
  EXPECT_TRUE(list.GetAt(d) == L"D");
  EXPECT_TRUE(list.RemoveHead() == L"^");
  EXPECT_TRUE(list.RemoveTail() == L"$");
  EXPECT_EQ(list.GetCount(), 5);
}

TEST(MfcList, RemovalDuringIteration) {
  // The usual loop: keep the position of the current element, move on,
  // then remove the one kept.
  CStringList list;
  for (const wchar_t* s : {L"x1", L"keep", L"x2", L"x3", L"also", L"x4"}) list.AddTail(s);
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    POSITION current = pos;
    // Moving on comes before RemoveAt because removal frees the node that current names. The
    // reference points into that same node, so it must not be read after the removal.
    const CString& item = list.GetNext(pos);
    if (item[0] == L'x') list.RemoveAt(current);
  }
  EXPECT_EQ(Items(list), (std::vector<std::wstring>{L"keep", L"also"}));
  list.RemoveAt(list.GetHeadPosition());
  list.RemoveAt(list.GetTailPosition());
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  EXPECT_TRUE(ThrowsInvalidArg([&] { list.RemoveHead(); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { list.GetTail(); }));
  list.AddTail(L"again");
  EXPECT_EQ(Items(list), (std::vector<std::wstring>{L"again"}));
}

TEST(MfcList, PointerListsAndListAppend) {
  int a = 1, b = 2, c = 3;
  CPtrList list;
  list.AddTail(&a);
  list.AddTail(&b);
  CPtrList other;
  other.AddTail(&c);
  // Adding a whole list copies its elements and leaves the source intact, so other can be added
  // again at the tail.
  list.AddHead(&other);
  list.AddTail(&other);
  std::vector<void*> got;
  for (POSITION pos = list.GetHeadPosition(); pos;) got.push_back(list.GetNext(pos));
  EXPECT_EQ(got, (std::vector<void*>{&c, &a, &b, &c}));
  EXPECT_EQ(list.Find(&b), list.FindIndex(2));
  // The order goes from c, a, b, c to b, c, a, c, and the next move gives c, a, c, b. Nodes are
  // relinked, so the count stays 4.
  list.MoveToHead(list.FindIndex(2));
  EXPECT_EQ(list.GetHead(), &b);
  list.MoveToTail(list.GetHeadPosition());
  EXPECT_EQ(list.GetTail(), &b);
  EXPECT_EQ(list.GetCount(), 4);
}

}  // namespace
