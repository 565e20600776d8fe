#pragma once
// The resource registry behind Resources.h and StringTable.h. One mutex
// guards everything; callbacks and window code are never called with it.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/resources/Resources.h"

namespace sonvera::win32::detail {

struct Entry {
  HMODULE module;
  ResourceKey type;
  ResourceKey name;
  WORD language;
  std::vector<BYTE> data;
};

struct Registry {
  std::mutex lock;
  // module → type → name → language → entry
  std::map<HMODULE, std::map<ResourceKey, std::map<ResourceKey, std::map<WORD, Entry*>>>> modules;
  // Every entry ever made: HRSRC values and the bytes LoadResource handed
  // out stay valid after a replacement or an unregistration.
  std::deque<std::unique_ptr<Entry>> all;
  std::set<const Entry*> known;
  // Modules whose exported table (ResourceModule.h) has been looked for.
  std::set<HMODULE> probed;
  // The string table LoadStringW reads; texts from RT_STRING blocks are
  // owned here, those of RegisterStringTable are the caller's literals.
  std::map<std::pair<HMODULE, UINT>, const wchar_t*> strings;
  std::deque<std::wstring> ownedStrings;
};

Registry& GetRegistry();
// Null is the program's module.
HMODULE NormalModule(HMODULE module);
void ProbeModule(HMODULE module);
void PutEntryLocked(Registry& r, HMODULE module, const ResourceKey& type, const ResourceKey& name, WORD language,
                    std::vector<BYTE> data);
void RebuildStringBlockLocked(Registry& r, HMODULE module, WORD block);
void AbsorbStringBlockLocked(Registry& r, HMODULE module, WORD block, const std::vector<BYTE>& data);

}  // namespace sonvera::win32::detail
