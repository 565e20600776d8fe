#include "foundation/DynamicRegistry.h"

#include <vector>

namespace {
// Constant-initialised, so registration from static constructors in any
// translation unit finds it ready. Exists while at least one object is
// registered.
std::vector<IDynamicRegistry*>* g_registry = nullptr;
constexpr size_t kGrowBy = 1000;
}  // namespace

CDynamicRegistryBase::CDynamicRegistryBase() {
  if (g_registry == nullptr) {
    g_registry = new std::vector<IDynamicRegistry*>();
    g_registry->reserve(kGrowBy);
  }
  if (g_registry->size() == g_registry->capacity()) g_registry->reserve(g_registry->size() + kGrowBy);
  g_registry->push_back(this);
}

CDynamicRegistryBase::~CDynamicRegistryBase() {
  if (g_registry == nullptr) return;
  for (auto it = g_registry->begin(); it != g_registry->end(); ++it) {
    if (*it == this) {
      g_registry->erase(it);
      break;
    }
  }
  if (g_registry->empty()) {
    delete g_registry;
    g_registry = nullptr;
  }
}

void CDynamicRegistryBase::LoadAll() {
  for (size_t i = 0; g_registry != nullptr && i < g_registry->size(); ++i) (*g_registry)[i]->Load();
}

void CDynamicRegistryBase::StoreAll() {
  for (size_t i = 0; g_registry != nullptr && i < g_registry->size(); ++i) (*g_registry)[i]->Store();
}

INT_PTR CDynamicRegistryBase::GetRegisteredCount() {
  return g_registry == nullptr ? 0 : static_cast<INT_PTR>(g_registry->size());
}

bool CDynamicRegistryBase::ListExists() { return g_registry != nullptr; }
