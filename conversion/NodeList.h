#pragma once
// An intrusive doubly linked list with a tail pointer, over nodes the
// caller owns: the first two pointer-sized words of every node are `next`
// and `prev`, the caller's data follows. The list header holds `tail` and
// an embedded sentinel node whose `next` is the first real node (null when
// empty) and whose `prev` points back to the header. The last node's
// `next` is null. Nothing here allocates or frees.

struct SListNode {
  SListNode* next;
  SListNode* prev;
};

struct SNodeList {
  SListNode* tail;
  SListNode sentinel;
};

// An empty list: tail = the sentinel, sentinel next = null, prev = header.
void InitNodeList(SNodeList* list);
// The node goes after the tail and becomes the tail.
void AppendNode(SNodeList* list, SListNode* node);
// Takes out the node after `node` and returns it; null (nothing changed)
// when that node is the last one, which this cannot take out because it
// cannot reach the list's tail, or when there is none. The node's own
// words are left as they were.
SListNode* UnlinkNextNode(SListNode* node);
// Links the node's neighbours to each other; the node's own words are left
// as they were. For a node that is neither the sentinel nor the last node
// (the tail would be left behind); with no successor only the
// predecessor is relinked.
void UnlinkNode(SListNode* node);
