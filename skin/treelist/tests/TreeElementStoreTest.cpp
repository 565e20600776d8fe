#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "skin/treelist/TreeElementPool.h"
#include "skin/treelist/TreeElementStore.h"

namespace {

// A capacity no other test uses, so the pool's block counts are this test's own.
TreeElementPoolRef FreshPool(int capacity) { return GetTreeElementPool(capacity); }

std::vector<std::wstring> Texts(CTreeElementStore& s, TreeElement* parent) {
  std::vector<std::wstring> out;
  for (TreeElement* e = s.FirstChild(parent); e != nullptr; e = e->NextSibling()) out.emplace_back(e->text);
  return out;
}

TEST(TreeElementPoolTest, TheElementAfterABlockOpensASecondOneAndTheLastFreeGivesAllBack) {
  TreeElementPoolRef pool = FreshPool(77);
  EXPECT_EQ(pool->GetBlockCount(), 0);
  std::vector<TreeElement*> elements;
  for (int i = 0; i < 1024; ++i) elements.push_back(pool->CreateTreeElement(1));
  EXPECT_EQ(pool->GetBlockCount(), 1);
  EXPECT_EQ(pool->GetFreeCount(), 0);
  elements.push_back(pool->CreateTreeElement(1));  // the 1025th
  EXPECT_EQ(pool->GetBlockCount(), 2);
  EXPECT_EQ(pool->GetFreeCount(), 1023);
  for (size_t i = 0; i + 1 < elements.size(); ++i) pool->FreeTreeElement(elements[i]);
  EXPECT_EQ(pool->GetBlockCount(), 2);  // one still in use
  pool->FreeTreeElement(elements.back());
  EXPECT_EQ(pool->GetBlockCount(), 0);
  EXPECT_EQ(pool->GetFreeCount(), 0);
  TreeElement* again = pool->CreateTreeElement(1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(pool->GetBlockCount(), 1);
  pool->FreeTreeElement(again);
}

TEST(TreeElementPoolTest, NewElementsAreInitialised) {
  TreeElementPoolRef pool = FreshPool(78);
  TreeElement* e = pool->CreateTreeElement(0x23);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->state, 0x23u);
  EXPECT_EQ(e->pool, pool.get());
  EXPECT_EQ(e->parent, nullptr);
  EXPECT_EQ(e->data, 0);
  EXPECT_EQ(e->image, -1);
  EXPECT_EQ(e->selectedImage, -1);
  EXPECT_EQ(e->cachedWidth, -1);
  EXPECT_EQ(e->cachedHeight, -1);
  EXPECT_EQ(e->text[0], 0);
  EXPECT_EQ(e->children.count, 0);
  EXPECT_TRUE(e->children.IsEmpty());
  pool->FreeTreeElement(e);
}

TEST(TreeElementPoolTest, CapacityZeroIsOneAndPoolsAreShared) {
  TreeElementPoolRef a = GetTreeElementPool(0), b = GetTreeElementPool(1), c = GetTreeElementPool(260);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->GetCapacity(), 1);
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(GetTreeElementPool(260).get(), c.get());
}

TEST(TreeElementPoolTest, ElementSizeHoldsTheTextRoom) {
  EXPECT_GE(TreeElementSize(260), offsetof(TreeElement, text) + 261 * sizeof(WCHAR));
  EXPECT_EQ(TreeElementSize(260) % alignof(TreeElement), 0u);
}

TEST(TreeElementPoolTest, FailedGrowthAnswersNullAndIsReported) {
  TreeElementPoolRef pool = FreshPool(79);
  TreeElementPool::FailNextAllocations(1);
  EXPECT_EQ(pool->CreateTreeElement(1), nullptr);
  EXPECT_NE(std::wstring(GetLastInternalErrorReport()).find(L"No memory for poolinfo"), std::wstring::npos);
  // Block record allocated, element memory refused: nothing is kept.
  TreeElementPool::FailNextAllocations(1, 1);
  EXPECT_EQ(pool->CreateTreeElement(1), nullptr);
  EXPECT_NE(std::wstring(GetLastInternalErrorReport()).find(L"No memory for poolmemory\nFile: Source\\OVTreeListManager\nLine: 194"),
            std::wstring::npos);
  EXPECT_EQ(pool->GetBlockCount(), 0);
  EXPECT_EQ(pool->GetFreeCount(), 0);
  TreeElement* e = pool->CreateTreeElement(1);
  ASSERT_NE(e, nullptr);
  pool->FreeTreeElement(e);
  pool->FreeTreeElement(nullptr);
  EXPECT_EQ(std::wstring(GetLastInternalErrorReport()),
            L"Sorry, Internal Error!\n No TreeElement in FreeTreeElement\nFile: Source\\OVTreeListManager\nLine: 285\n");
}

TEST(TreeElementPoolTest, ReleasingAPoolInUseKeepsItsMemory) {
  auto* pool = new TreeElementPool(5);
  TreeElement* e = nullptr;
  {
    TreeElementPoolRef ref(pool);
    e = pool->CreateTreeElement(1);
    ref.reset();
  }
  EXPECT_NE(std::wstring(GetLastInternalErrorReport()).find(L"Used TreeElements in FreeAllPools (count=1)"),
            std::wstring::npos);
  EXPECT_EQ(pool->GetBlockCount(), 1);
  // The element stays readable and writable.
  e->data = 42;
  EXPECT_EQ(e->data, 42);
  pool->FreeTreeElement(e);
  EXPECT_EQ(pool->GetBlockCount(), 0);
  delete pool;
}

TEST(TreeElementListTest, SentinelsLinkWithoutEndTests) {
  TreeElementList list;
  TreeElementList::Init(&list);
  TreeElementNode a{}, b{}, c{};
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(TreeElementList::RemHead(&list), nullptr);
  TreeElementList::AddTail(&list, &b);
  TreeElementList::AddHead(&list, &a);
  TreeElementList::Insert(&list, &c, list.TailSentinel());  // behind the tail sentinel: last
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.head, &a);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(list.tailPred, &c);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_TRUE(TreeElementList::IsFirst(&a));
  EXPECT_TRUE(TreeElementList::IsLast(&c));
  EXPECT_FALSE(TreeElementList::IsLast(&b));
  TreeElementList::Remove(&b, &list.count);
  EXPECT_EQ(a.next, &c);
  EXPECT_EQ(c.prev, &a);
  EXPECT_EQ(TreeElementList::RemHead(&list), &a);
  EXPECT_EQ(TreeElementList::RemHead(&list), &c);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.count, 0);
}

TEST(TreeElementStoreTest, TextIsCappedOneBelowTheCapacity) {
  CTreeElementStore store;
  std::wstring longText(300, L'x');
  for (int i = 0; i < 300; ++i) longText[static_cast<size_t>(i)] = static_cast<wchar_t>(L'a' + i % 26);
  TreeElement* e = store.InsertItem(longText.c_str(), 0, TLI_ROOT, TLI_LAST);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::wstring(e->text), longText.substr(0, 259));
  const std::wstring exact(259, L'q');
  store.SetText(e, exact.c_str());
  EXPECT_EQ(std::wstring(e->text), exact);
  store.SetText(e, std::wstring(260, L'r').c_str());
  EXPECT_EQ(std::wstring(e->text), std::wstring(259, L'r'));
}

TEST(TreeElementStoreTest, InsertPlacesByPseudoHandles) {
  CTreeElementStore store;
  store.InsertItem(L"b", 0, TLI_ROOT, TLI_LAST);
  store.InsertItem(L"c", 0, nullptr, nullptr);
  store.InsertItem(L"a", 0, TLI_ROOT, TLI_FIRST);
  TreeElement* b = store.FirstChild(TLI_ROOT)->NextSibling();
  store.InsertItem(L"b2", 0, TLI_ROOT, b);
  EXPECT_EQ(Texts(store, TLI_ROOT), (std::vector<std::wstring>{L"a", L"b", L"b2", L"c"}));
  EXPECT_EQ(store.GetCount(), 4);
  TreeElement* child = store.InsertItem(L"child", 7, b, TLI_LAST);
  EXPECT_EQ(store.Parent(child), b);
  EXPECT_EQ(store.Parent(b), nullptr);  // top level
  EXPECT_EQ(child->data, 7);
  EXPECT_EQ(store.Level(child), 1);
  EXPECT_EQ(store.GetCount(), 5);
}

TEST(TreeElementStoreTest, ALinkedElementIsRefused) {
  CTreeElementStore store;
  TreeElement* a = store.InsertItem(L"a", 0, TLI_ROOT, TLI_LAST);
  TreeElement* b = store.InsertItem(L"b", 0, TLI_ROOT, TLI_LAST);
  EXPECT_EQ(store.InsertElement(a, b, TLI_LAST), nullptr);
  EXPECT_EQ(store.GetCount(), 2);
  EXPECT_EQ(b->children.count, 0);
  // Detached it can move.
  store.Detach(a);
  EXPECT_EQ(store.GetCount(), 1);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(store.InsertElement(a, b, TLI_LAST), a);
  EXPECT_EQ(store.GetCount(), 2);
  EXPECT_EQ(store.Parent(a), b);
  EXPECT_EQ(store.InsertElement(nullptr, b, TLI_LAST), nullptr);
  EXPECT_EQ(store.Errors().Get(0), TLC_E_POINTER);
}

TEST(TreeElementStoreTest, DeleteReturnsTheSubtreeToThePool) {
  CTreeElementStore store;
  store.SetTextCapacity(81);
  TreeElementPoolRef pool = GetTreeElementPool(81);
  TreeElement* top = store.InsertItem(L"top", 0, TLI_ROOT, TLI_LAST);
  TreeElement* l1 = store.InsertItem(L"l1", 0, top, TLI_LAST);
  TreeElement* l2 = store.InsertItem(L"l2", 0, l1, TLI_LAST);
  store.InsertItem(L"l3", 0, l2, TLI_LAST);
  store.InsertItem(L"l3b", 0, l2, TLI_LAST);
  TreeElement* other = store.InsertItem(L"other", 0, TLI_ROOT, TLI_LAST);
  EXPECT_EQ(pool->GetUsedCount(), 6);
  store.Delete(top);
  EXPECT_EQ(pool->GetUsedCount(), 1);
  EXPECT_EQ(store.GetCount(), 1);
  EXPECT_EQ(store.FirstChild(TLI_ROOT), other);
  store.Delete(TLI_ROOT);
  EXPECT_EQ(store.GetCount(), 0);
  EXPECT_EQ(pool->GetBlockCount(), 0);
  ASSERT_NE(store.Root(), nullptr);
  EXPECT_EQ(store.Root()->state, TLIS_VISIBLE | TLIS_EXPANDED);
  EXPECT_NE(store.InsertItem(L"again", 0, TLI_ROOT, TLI_LAST), nullptr);
}

TEST(TreeElementStoreTest, SetTextCapacityKeepsExistingElements) {
  CTreeElementStore store;
  TreeElement* old = store.InsertItem(L"old", 0, TLI_ROOT, TLI_LAST);
  store.SetTextCapacity(4);
  TreeElement* small = store.InsertItem(L"abcdef", 0, TLI_ROOT, TLI_LAST);
  EXPECT_EQ(std::wstring(small->text), L"abc");
  EXPECT_EQ(old->pool->GetCapacity(), 260);
  store.SetText(old, L"still long enough");
  EXPECT_EQ(std::wstring(old->text), L"still long enough");
}

TEST(TreeElementStoreTest, WalksIndexesAndStateSearch) {
  CTreeElementStore store;
  TreeElement* a = store.InsertItem(L"a", 0, TLI_ROOT, TLI_LAST);
  TreeElement* a1 = store.InsertItem(L"a1", 0, a, TLI_LAST);
  TreeElement* b = store.InsertItem(L"b", 0, TLI_ROOT, TLI_LAST);
  TreeElement* b1 = store.InsertItem(L"b1", 0, b, TLI_LAST);
  b->state |= TLIS_EXPANDED;
  b1->state |= TLIS_SELECTED;
  a1->state |= TLIS_SELECTED;
  // Display order: a, b, b1 (a is collapsed).
  EXPECT_EQ(store.IndexOf(a), 0);
  EXPECT_EQ(store.IndexOf(b), 1);
  EXPECT_EQ(store.IndexOf(b1), 2);
  EXPECT_EQ(store.IndexOf(a1), -1);
  EXPECT_EQ(store.AtIndex(2, true), b1);
  EXPECT_EQ(store.AtIndex(1, false), a1);
  EXPECT_EQ(store.AtIndex(9, true), nullptr);
  EXPECT_EQ(store.FindByState(TLI_ROOT, TLIS_SELECTED, 1, true), b1);
  EXPECT_EQ(store.FindByState(TLI_ROOT, TLIS_SELECTED, 1, false), a1);
  EXPECT_EQ(store.FindByState(TLI_ROOT, TLIS_EXPANDED, 0, false), a);
  EXPECT_EQ(store.FindByState(b, TLIS_SELECTED, 0, false), nullptr);
}

TEST(TreeElementStoreTest, SortChildrenByTextRecursive) {
  CTreeElementStore store;
  for (const wchar_t* t : {L"delta", L"Bravo", L"alpha", L"charlie"}) store.InsertItem(t, 0, TLI_ROOT, TLI_LAST);
  TreeElement* c = store.FirstChild(TLI_ROOT)->NextSibling()->NextSibling()->NextSibling();
  for (const wchar_t* t : {L"z", L"Y", L"x"}) store.InsertItem(t, 0, c, TLI_LAST);
  store.SortChildren(nullptr, TRUE, FALSE);
  EXPECT_EQ(Texts(store, TLI_ROOT), (std::vector<std::wstring>{L"alpha", L"Bravo", L"charlie", L"delta"}));
  EXPECT_EQ(Texts(store, c), (std::vector<std::wstring>{L"z", L"Y", L"x"}));
  store.SortChildren(TLI_ROOT, FALSE, TRUE);
  EXPECT_EQ(Texts(store, TLI_ROOT), (std::vector<std::wstring>{L"delta", L"charlie", L"Bravo", L"alpha"}));
  EXPECT_EQ(Texts(store, c), (std::vector<std::wstring>{L"z", L"Y", L"x"}));
  store.SortChildren(c, TRUE, FALSE);
  EXPECT_EQ(Texts(store, c), (std::vector<std::wstring>{L"x", L"Y", L"z"}));
  EXPECT_EQ(store.GetCount(), 7);
  TreeElement* leaf = store.FirstChild(c);
  store.SortChildren(leaf, TRUE, FALSE);  // no children: nothing changes
  EXPECT_EQ(Texts(store, c), (std::vector<std::wstring>{L"x", L"Y", L"z"}));
}

int ByDataDescendingNumbers(LPARAM a, LPARAM b, int column) { return static_cast<int>(a - b) * (column == 3 ? 1 : 0); }

int ColumnText(LPARAM data, char* buffer, int size, const char* column, UINT* format) {
  EXPECT_EQ(std::string(column), "2");
  EXPECT_EQ(*format, 2048u);
  const char* names[] = {"", "pear", "Apple", "fig"};
  std::snprintf(buffer, static_cast<size_t>(size), "%s", names[data]);
  return 1;
}

TEST(TreeElementStoreTest, SortByCallbackOrCompareFunction) {
  CTreeElementStore store;
  store.InsertItem(L"", 1, TLI_ROOT, TLI_LAST);
  store.InsertItem(L"", 2, TLI_ROOT, TLI_LAST);
  store.InsertItem(L"", 3, TLI_ROOT, TLI_LAST);
  auto datas = [&] {
    std::vector<LPARAM> out;
    for (TreeElement* e = store.FirstChild(TLI_ROOT); e; e = e->NextSibling()) out.push_back(e->data);
    return out;
  };
  EXPECT_EQ(store.SortChildrenCB(nullptr, 2, TRUE, FALSE, nullptr, nullptr), 0);
  EXPECT_EQ(store.SortChildrenCB(nullptr, 2, TRUE, FALSE, ColumnText, nullptr), 1);
  EXPECT_EQ(datas(), (std::vector<LPARAM>{2, 3, 1}));  // Apple, fig, pear
  EXPECT_EQ(store.SortChildrenCB(nullptr, 3, FALSE, FALSE, nullptr, ByDataDescendingNumbers), 1);
  EXPECT_EQ(datas(), (std::vector<LPARAM>{3, 2, 1}));
}

TEST(TreeElementStoreTest, HundredThousandRowsFillAndEmptyInLinearTime) {
  CTreeElementStore store;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100000; ++i) ASSERT_NE(store.InsertItem(L"row", i + 1, TLI_ROOT, TLI_LAST), nullptr);
  EXPECT_EQ(store.GetCount(), 100000);
  TreeElement* last = store.Root()->LastChild();
  EXPECT_EQ(last->data, 100000);
  store.Delete(TLI_ROOT);
  EXPECT_EQ(store.GetCount(), 0);
  // Quadratic insertion would take minutes; the bound is generous for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
