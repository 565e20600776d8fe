/*
 * Adds up every statistics call in one map, so that tests can compare totals. A test passes the
 * object's address to a container or to the manager, which call it through the interface, and then
 * reads the map.
 */
#pragma once
// Usage statistics of the cover store that keep what they are told, by
// event name.

#include <map>
#include <string>

#include "config/CRMTrackers.h"

struct CountingOvc3Statistics final : ICRM_OVC3 {
  // Looking up a missing name inserts it with 0, so check for an empty map before any lookup.
  std::map<std::string, int> counts;
  void CountAutoCleanSwitchOff() override { ++counts["autoClean off"]; }
  void CountAutoCleanSwitchOn() override { ++counts["autoClean on"]; }
  void CountAutoCleanSizeChange() override { ++counts["size changed"]; }
  // Sums the amounts instead of counting calls: 13 and then 10 give 23.
  void AddAutoCleanSizeValue(int amount) override { counts["size"] += amount; }
  void CountEnabledSwitchOff() override { ++counts["disabled"]; }
  void CountEnabledSwitchOn() override { ++counts["enabled"]; }
  void CountFilesCountCounter() override { ++counts["opened"]; }
  void AddFilesSum(int amount) override { counts["entries"] += amount; }
  void CountGlobalSwitchOff() override { ++counts["global off"]; }
  void CountGlobalSwitchOn() override { ++counts["global on"]; }
  void CountInternIncreaseIndexSize() override { ++counts["index grown"]; }
  void CountPathChanged() override { ++counts["folder changed"]; }
  void CountInternRewriteCacheFileUnused() override { ++counts["compaction due"]; }
  void CountStateOff() override { ++counts["state off"]; }
  void CountStateOn() override { ++counts["state on"]; }
};
