#pragma once
// The dynamic registry: every object built on CDynamicRegistryBase enters one
// process-wide list on construction (in construction order) and leaves it on
// destruction; LoadAll and StoreAll load or store every listed object. The
// settings objects are such objects. The list has no lock: objects register
// while the static objects are constructed and later on the GUI thread, and
// LoadAll/StoreAll run on the GUI thread.

#include "platform/win32/base/Types.h"

class IDynamicRegistry {
 public:
  virtual ~IDynamicRegistry() = default;
  virtual void Load() = 0;
  virtual void Store() = 0;
};

class CDynamicRegistryBase : public IDynamicRegistry {
 public:
  CDynamicRegistryBase();
  ~CDynamicRegistryBase() override;
  CDynamicRegistryBase(const CDynamicRegistryBase&) = delete;
  CDynamicRegistryBase& operator=(const CDynamicRegistryBase&) = delete;

  // Ascending index, the count read anew before each step, so objects made
  // by a Load or Store are visited too. Nothing without a list.
  static void LoadAll();
  static void StoreAll();
  // Objects registered now (0 while the list does not exist).
  static INT_PTR GetRegisteredCount();
  static bool ListExists();
};
