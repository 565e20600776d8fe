#include "conversion/NodeList.h"

void InitNodeList(SNodeList* list) {
  list->tail = &list->sentinel;
  list->sentinel.next = nullptr;
  // The header stands in as the sentinel's predecessor (its first word is
  // the tail); it is a marker only and never followed.
  list->sentinel.prev = reinterpret_cast<SListNode*>(list);
}

void AppendNode(SNodeList* list, SListNode* node) {
  node->prev = list->tail;
  node->next = list->tail->next;
  list->tail->next = node;
  list->tail = node;
}

SListNode* UnlinkNextNode(SListNode* node) {
  SListNode* next = node->next;
  if (next == nullptr || next->next == nullptr) return nullptr;
  node->next = next->next;
  next->next->prev = node;
  return next;
}

void UnlinkNode(SListNode* node) {
  if (node->prev != nullptr) node->prev->next = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
}
