#pragma once
// Tree elements and the pools they come from. Every row of a tree-list
// control is a TreeElement; elements are handed out in fixed sizes from
// blocks of 1024 by a TreeElementPool that all controls of the same text
// capacity share. An item handle is the address of its element; the four
// TLI_ values are pseudo handles and never elements.

#include <cstddef>
#include <cstdint>

#include "platform/win32/base/Types.h"

struct TreeElement;
class TreeElementPool;

#define TLI_ROOT (reinterpret_cast<TreeElement*>(static_cast<intptr_t>(-0x10000)))
#define TLI_FIRST (reinterpret_cast<TreeElement*>(static_cast<intptr_t>(-0xffff)))
#define TLI_LAST (reinterpret_cast<TreeElement*>(static_cast<intptr_t>(-0xfffe)))
#define TLI_SORT (reinterpret_cast<TreeElement*>(static_cast<intptr_t>(-0xfffd)))

// Whether a handle may be used to reach item data: not null and none of the
// pseudo handles.
inline bool IsTreeElementHandle(const TreeElement* e) {
  const intptr_t v = reinterpret_cast<intptr_t>(e);
  return e != nullptr && (v < -0x10000 || v > -0xfffd);
}

// The links every node begins with. The list header below doubles as two
// sentinel nodes, so nodes and headers are read through each other's type.
struct __attribute__((__may_alias__)) TreeElementNode {
  TreeElementNode* next;
  TreeElementNode* prev;
};

// Doubly linked list whose header is the head sentinel (head, tail) and the
// tail sentinel (tail, tailPred) at once: tail is always null.
struct __attribute__((__may_alias__)) TreeElementList {
  TreeElementNode* head;
  TreeElementNode* tail;
  TreeElementNode* tailPred;
  LONG count;

  TreeElementNode* HeadSentinel() { return reinterpret_cast<TreeElementNode*>(&head); }
  TreeElementNode* TailSentinel() { return reinterpret_cast<TreeElementNode*>(&tail); }
  bool IsEmpty() const { return tailPred == reinterpret_cast<const TreeElementNode*>(&head); }

  // Each operation takes an optional counter; by default the list's own count.
  static void Init(TreeElementList* list);
  static void AddHead(TreeElementList* list, TreeElementNode* node, LONG* counter = nullptr);
  static void AddTail(TreeElementList* list, TreeElementNode* node, LONG* counter = nullptr);
  // Links node directly behind after (after null: AddHead).
  static void Insert(TreeElementList* list, TreeElementNode* node, TreeElementNode* after, LONG* counter = nullptr);
  static TreeElementNode* RemHead(TreeElementList* list, LONG* counter = nullptr);
  // Unlinks the node from whatever list holds it and decrements the counter.
  static void Remove(TreeElementNode* node, LONG* counter);
  // A node is last when its next node's next is null, first when its prev
  // node's prev is null.
  static bool IsLast(const TreeElementNode* node) { return node->next == nullptr || node->next->next == nullptr; }
  static bool IsFirst(const TreeElementNode* node) { return node->prev == nullptr || node->prev->prev == nullptr; }
};

// One row of a tree-list control. The text is stored in the element; its
// room is the pool's capacity + 1 characters.
struct __attribute__((__may_alias__)) TreeElement {
  TreeElement* next;
  TreeElement* prev;
  TreeElementList children;
  TreeElement* parent;
  DWORD state;
  RECT rect;
  LPARAM data;
  int image;
  int selectedImage;
  int cachedWidth;
  int cachedHeight;
  RECT insets;
  TreeElementPool* pool;
  WCHAR text[2];

  TreeElementNode* AsNode() { return reinterpret_cast<TreeElementNode*>(this); }
  static TreeElement* FromNode(TreeElementNode* n) { return reinterpret_cast<TreeElement*>(n); }
  // Navigation over the sentinels: null at the ends.
  TreeElement* FirstChild() { return children.count > 0 ? FromNode(children.head) : nullptr; }
  TreeElement* LastChild() { return children.count > 0 ? FromNode(children.tailPred) : nullptr; }
  TreeElement* NextSibling() {
    return (parent == nullptr || next == nullptr || next->next == nullptr) ? nullptr : next;
  }
  TreeElement* PrevSibling() {
    return (parent == nullptr || prev == nullptr || prev->prev == nullptr) ? nullptr : prev;
  }
};

// Bytes of one element for a text capacity of n characters (n + 1 stored).
size_t TreeElementSize(int capacity);

class TreeElementPool {
 public:
  static constexpr int kBlockElements = 1024;

  explicit TreeElementPool(int capacity);
  ~TreeElementPool();
  TreeElementPool(const TreeElementPool&) = delete;
  TreeElementPool& operator=(const TreeElementPool&) = delete;

  // A fresh element with the given state, or null when memory ran out.
  TreeElement* CreateTreeElement(DWORD state);
  // Back to the free list; the last free element gives every block back.
  void FreeTreeElement(TreeElement* element);
  // At the end of the pool: releases the blocks unless elements are in use.
  void FreeAllPools();

  int GetCapacity() const { return capacity; }
  LONG GetBlockCount() const { return blocks.count; }
  LONG GetFreeCount() const { return free.count; }
  LONG GetUsedCount() const { return blocks.count * kBlockElements - free.count; }

  // Whether the address is the start of an element in one of this pool's blocks.
  bool Contains(const void* address) const;

  // Test hook: after skip allocations, the next n allocations of the pools fail.
  static void FailNextAllocations(int n, int skip = 0);

  TreeElementList blocks;
  TreeElementList free;
  int capacity;

 private:
  struct Block;
  Block* AllocBlock();
  void FreeBlock(Block* block);
};

// Shared reference to a pool: a pool pointer and a heap counter, copied and
// released like a counted pointer. The last release runs FreeAllPools.
class TreeElementPoolRef {
 public:
  TreeElementPoolRef() = default;
  explicit TreeElementPoolRef(TreeElementPool* pool);
  TreeElementPoolRef(const TreeElementPoolRef& other);
  TreeElementPoolRef& operator=(const TreeElementPoolRef& other);
  ~TreeElementPoolRef();
  TreeElementPool* get() const { return m_pool; }
  TreeElementPool* operator->() const { return m_pool; }
  explicit operator bool() const { return m_pool != nullptr; }
  long use_count() const { return m_count ? *m_count : 0; }
  void reset();

 private:
  TreeElementPool* m_pool = nullptr;
  long* m_count = nullptr;
};

// The shared pool of a capacity (0 counts as 1), made and registered on
// first use; the registry keeps every pool until the process ends.
TreeElementPoolRef GetTreeElementPool(int capacity);
// Whether the address is an element of any registered pool (readable memory).
bool IsPoolElement(const void* address);

// Formats an internal-error report of the pool ("Sorry, Internal Error!..."
// into 260 characters). Nothing shows it; the last one is kept for traces.
void ReportInternalError(const wchar_t* message, const wchar_t* file, long line);
const wchar_t* GetLastInternalErrorReport();
