#include "skin/treelist/TreeElementPool.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/crt/Printf.h"

// ==== lists ===============================================================================

void TreeElementList::Init(TreeElementList* list) {
  list->head = list->TailSentinel();
  list->tail = nullptr;
  list->tailPred = list->HeadSentinel();
  list->count = 0;
}

void TreeElementList::AddHead(TreeElementList* list, TreeElementNode* node, LONG* counter) {
  Insert(list, node, nullptr, counter);
}

void TreeElementList::AddTail(TreeElementList* list, TreeElementNode* node, LONG* counter) {
  Insert(list, node, list->tailPred, counter);
}

void TreeElementList::Insert(TreeElementList* list, TreeElementNode* node, TreeElementNode* after, LONG* counter) {
  if (after == nullptr) after = list->HeadSentinel();
  // Behind the tail sentinel means: as the last node.
  if (after == list->TailSentinel()) after = list->tailPred;
  TreeElementNode* following = after->next;
  node->next = following;
  node->prev = after;
  following->prev = node;
  after->next = node;
  ++*(counter != nullptr ? counter : &list->count);
}

TreeElementNode* TreeElementList::RemHead(TreeElementList* list, LONG* counter) {
  if (list->IsEmpty()) return nullptr;
  TreeElementNode* node = list->head;
  Remove(node, counter != nullptr ? counter : &list->count);
  return node;
}

void TreeElementList::Remove(TreeElementNode* node, LONG* counter) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->next = nullptr;
  node->prev = nullptr;
  if (counter != nullptr) --*counter;
}

// ==== internal-error reports ============================================================

namespace {
constexpr const wchar_t* kPoolFile = L"Source\\OVTreeListManager";
wchar_t g_lastReport[260] = {0};
}  // namespace

void ReportInternalError(const wchar_t* message, const wchar_t* file, long line) {
  sonvera::crt::swprintf_win(g_lastReport, 260, L"Sorry, Internal Error!\n %s\nFile: %s\nLine: %ld\n", message,
                             file, line);
}

const wchar_t* GetLastInternalErrorReport() { return g_lastReport; }

// ==== elements and pools ================================================================

size_t TreeElementSize(int capacity) {
  const size_t bytes = offsetof(TreeElement, text) + (static_cast<size_t>(capacity) + 1) * sizeof(WCHAR);
  const size_t align = alignof(TreeElement);
  return (bytes + align - 1) / align * align;
}

struct TreeElementPool::Block {
  TreeElementNode link;
  BYTE* memory;
  BYTE* end;
};

namespace {
int g_failAllocations = 0;
int g_skipAllocations = 0;

void* PoolAlloc(size_t bytes) {
  if (g_skipAllocations > 0) {
    --g_skipAllocations;
  } else if (g_failAllocations > 0) {
    --g_failAllocations;
    return nullptr;
  }
  return std::malloc(bytes);
}
}  // namespace

void TreeElementPool::FailNextAllocations(int n, int skip) {
  g_failAllocations = n;
  g_skipAllocations = skip;
}

TreeElementPool::TreeElementPool(int cap) : capacity(cap) {
  TreeElementList::Init(&blocks);
  TreeElementList::Init(&free);
}

TreeElementPool::~TreeElementPool() = default;

TreeElementPool::Block* TreeElementPool::AllocBlock() {
  auto* block = static_cast<Block*>(PoolAlloc(sizeof(Block)));
  if (block == nullptr) {
    ReportInternalError(L"No memory for poolinfo", kPoolFile, 200);
    return nullptr;
  }
  const size_t size = TreeElementSize(capacity);
  block->memory = static_cast<BYTE*>(PoolAlloc(size * kBlockElements));
  if (block->memory == nullptr) {
    ReportInternalError(L"No memory for poolmemory", kPoolFile, 194);
    std::free(block);
    return nullptr;
  }
  block->end = block->memory + size * kBlockElements;
  TreeElementList::AddTail(&blocks, &block->link);
  for (int i = 0; i < kBlockElements; ++i) {
    auto* node = reinterpret_cast<TreeElementNode*>(block->memory + size * static_cast<size_t>(i));
    TreeElementList::AddTail(&free, node);
  }
  return block;
}

void TreeElementPool::FreeBlock(Block* block) {
  if (block == nullptr) {
    ReportInternalError(L"No Pool", kPoolFile, 221);
    return;
  }
  free.count -= kBlockElements;
  if (block->memory == nullptr)
    ReportInternalError(L"Pool has no memory", kPoolFile, 218);
  else
    std::free(block->memory);
  std::free(block);
}

TreeElement* TreeElementPool::CreateTreeElement(DWORD state) {
  if (free.IsEmpty() && AllocBlock() == nullptr) return nullptr;
  TreeElementNode* node = TreeElementList::RemHead(&free);
  if (node == nullptr) {
    ReportInternalError(L"List error CreateTreeElement", kPoolFile, 238);
    return nullptr;
  }
  TreeElement* e = TreeElement::FromNode(node);
  TreeElementList::Init(&e->children);
  e->state = state;
  e->text[0] = 0;
  e->text[1] = 0;
  e->parent = nullptr;
  e->pool = this;
  e->rect = RECT{0, 0, 0, 0};
  e->data = 0;
  e->image = -1;
  e->selectedImage = -1;
  e->cachedWidth = -1;
  e->cachedHeight = -1;
  e->insets = RECT{0, 0, 0, 0};
  return e;
}

void TreeElementPool::FreeTreeElement(TreeElement* element) {
  if (element == nullptr) {
    ReportInternalError(L"No TreeElement in FreeTreeElement", kPoolFile, 285);
    return;
  }
  if (element->pool == nullptr) return;  // the root
  TreeElementList::AddHead(&free, element->AsNode());
  if (static_cast<long>(blocks.count) * kBlockElements == free.count) {
    // Every element is free: give all memory back at once.
    while (TreeElementNode* b = TreeElementList::RemHead(&blocks)) FreeBlock(reinterpret_cast<Block*>(b));
    TreeElementList::Init(&free);
  }
}

void TreeElementPool::FreeAllPools() {
  const long used = static_cast<long>(blocks.count) * kBlockElements - free.count;
  if (used != 0) {
    wchar_t text[128];
    sonvera::crt::swprintf_win(text, 128, L"Used TreeElements in FreeAllPools (count=%ld)", used);
    ReportInternalError(text, kPoolFile, 56);
    return;
  }
  while (TreeElementNode* b = TreeElementList::RemHead(&blocks)) FreeBlock(reinterpret_cast<Block*>(b));
  TreeElementList::Init(&free);
}

bool TreeElementPool::Contains(const void* address) const {
  const auto* a = static_cast<const BYTE*>(address);
  const size_t size = TreeElementSize(capacity);
  for (const TreeElementNode* n = blocks.head; n != nullptr && n->next != nullptr; n = n->next) {
    const auto* b = reinterpret_cast<const Block*>(n);
    if (a >= b->memory && a < b->end) return static_cast<size_t>(a - b->memory) % size == 0;
  }
  return false;
}

// ==== shared references and the registry ===============================================

TreeElementPoolRef::TreeElementPoolRef(TreeElementPool* pool) : m_pool(pool) {
  if (pool != nullptr) m_count = new long(1);
}

TreeElementPoolRef::TreeElementPoolRef(const TreeElementPoolRef& other) : m_pool(other.m_pool), m_count(other.m_count) {
  if (m_count != nullptr) ++*m_count;
}

TreeElementPoolRef& TreeElementPoolRef::operator=(const TreeElementPoolRef& other) {
  if (this == &other) return *this;
  if (other.m_count != nullptr) ++*other.m_count;
  reset();
  m_pool = other.m_pool;
  m_count = other.m_count;
  return *this;
}

TreeElementPoolRef::~TreeElementPoolRef() { reset(); }

void TreeElementPoolRef::reset() {
  if (m_count != nullptr && --*m_count == 0) {
    // A pool whose elements are still in use keeps its memory, so they stay valid.
    m_pool->FreeAllPools();
    if (m_pool->GetBlockCount() == 0) delete m_pool;
    delete m_count;
  }
  m_pool = nullptr;
  m_count = nullptr;
}

namespace {
std::map<int, TreeElementPoolRef>& Registry() {
  static std::map<int, TreeElementPoolRef> registry;
  return registry;
}
}  // namespace

bool IsPoolElement(const void* address) {
  for (const auto& entry : Registry())
    if (entry.second && entry.second->Contains(address)) return true;
  return false;
}

TreeElementPoolRef GetTreeElementPool(int capacity) {
  if (capacity <= 0) capacity = 1;
  auto& registry = Registry();
  auto it = registry.find(capacity);
  if (it == registry.end()) it = registry.emplace(capacity, TreeElementPoolRef(new TreeElementPool(capacity))).first;
  return it->second;
}
