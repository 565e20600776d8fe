// The intrusive node list: the free-node pool of 512 nodes of 32 bytes cut
// from one 16 KiB block, walked in order, and the two unlink operations
// with their limits.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "conversion/NodeList.h"

namespace {

struct SEventNode {
  SListNode link;
  unsigned char data[32 - sizeof(SListNode)];
};
static_assert(sizeof(void*) != 8 || sizeof(SEventNode) == 32, "the pool's nodes are 32 bytes");

std::vector<SListNode*> Walk(SNodeList& list) {
  std::vector<SListNode*> nodes;
  for (SListNode* n = list.sentinel.next; n != nullptr; n = n->next) {
    nodes.push_back(n);
    if (nodes.size() > 10000) break;
  }
  return nodes;
}

}  // namespace

TEST(NodeList, PoolOf512NodesWalksInOrder) {
  std::unique_ptr<unsigned char[]> block(new unsigned char[16384]());
  SNodeList list;
  InitNodeList(&list);
  EXPECT_EQ(&list.sentinel, list.tail);
  EXPECT_EQ(nullptr, list.sentinel.next);
  EXPECT_EQ(reinterpret_cast<SListNode*>(&list), list.sentinel.prev);
  for (int i = 0; i < 512; ++i) AppendNode(&list, reinterpret_cast<SListNode*>(block.get() + i * 32));
  const std::vector<SListNode*> nodes = Walk(list);
  ASSERT_EQ(512u, nodes.size());
  for (int i = 0; i < 512; ++i) {
    EXPECT_EQ(reinterpret_cast<SListNode*>(block.get() + i * 32), nodes[i]);
    EXPECT_EQ(i == 0 ? &list.sentinel : nodes[i - 1], nodes[i]->prev);
  }
  EXPECT_EQ(nodes.back(), list.tail);
  EXPECT_EQ(nullptr, list.tail->next);
}

TEST(NodeList, UnlinkKeepsTheLastNodeAndLeavesNodeWordsAlone) {
  SEventNode pool[4];
  std::memset(pool, 0, sizeof pool);
  SNodeList list;
  InitNodeList(&list);
  AppendNode(&list, &pool[0].link);
  // One real node: the sentinel's successor is the last node and stays.
  EXPECT_EQ(nullptr, UnlinkNextNode(&list.sentinel));
  EXPECT_EQ(&pool[0].link, list.sentinel.next);
  EXPECT_EQ(&pool[0].link, list.tail);

  AppendNode(&list, &pool[1].link);
  AppendNode(&list, &pool[2].link);
  AppendNode(&list, &pool[3].link);
  SListNode* taken = UnlinkNextNode(&list.sentinel);
  EXPECT_EQ(&pool[0].link, taken);
  EXPECT_EQ(&pool[1].link, list.sentinel.next);
  EXPECT_EQ(&list.sentinel, pool[1].link.prev);
  EXPECT_EQ(&pool[1].link, taken->next) << "the taken node's words stay";
  EXPECT_EQ(&list.sentinel, taken->prev);

  // The middle node out: its neighbours meet, the tail stays.
  UnlinkNode(&pool[2].link);
  EXPECT_EQ(&pool[3].link, pool[1].link.next);
  EXPECT_EQ(&pool[1].link, pool[3].link.prev);
  EXPECT_EQ(&pool[3].link, pool[2].link.next);
  EXPECT_EQ(&pool[3].link, list.tail);
  EXPECT_EQ((std::vector<SListNode*>{&pool[1].link, &pool[3].link}), Walk(list));
  // From the node before the last, the last one is not taken.
  EXPECT_EQ(nullptr, UnlinkNextNode(&pool[1].link));
  EXPECT_EQ(nullptr, UnlinkNextNode(&pool[3].link)) << "no successor at all";
  EXPECT_EQ((std::vector<SListNode*>{&pool[1].link, &pool[3].link}), Walk(list));
}
