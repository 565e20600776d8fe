#pragma once
// What the view-core tests share: message pumping with a bound, and a
// content view that records what a core does to it and on which thread.

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/Windows.h"
#include "views/core/FTFVCore.h"
#include "views/lists/FVFileItem.h"

namespace views_test {

inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  return true;
}

inline void PumpPending() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The attached list: records what the core does to it and on which thread.
class FakeView : public IFTFVContentView {
 public:
  void BeginUpdate(int kind, CFTFVCore*) override { Note(); begins.push_back(kind); }
  void EndUpdate(int kind, CFTFVCore*) override { Note(); ends.push_back(kind); }
  void InsertItem(CFTFVItem* item, CFTFVItem*, CFTFVItem* before) override {
    Note();
    ++inserts;
    auto at = before != nullptr ? std::find(rows.begin(), rows.end(), before) : rows.end();
    rows.insert(at, item);
  }
  void RemoveItem(CFTFVItem* item, bool) override {
    Note();
    ++removals;
    rows.erase(std::remove(rows.begin(), rows.end(), item), rows.end());
  }
  void ReplaceItem(CFTFVItem*, CFTFVItem*) override {
    Note();
    ++replacements;
  }
  void SelectItem(CFTFVItem* item, bool select, bool) override {
    Note();
    if (select) current = item;
    selected.push_back(item);
  }
  void RemoveAllItems(int) override {
    Note();
    rows.clear();
    hidden.clear();
  }
  void ShowItem(CFTFVItem* item, bool visible) override {
    Note();
    if (visible)
      hidden.erase(item);
    else
      hidden.insert(item);
  }
  bool IsItemShown(CFTFVItem* item) override {
    return std::find(rows.begin(), rows.end(), item) != rows.end() && hidden.count(item) == 0;
  }
  void EnsureVisible(CFTFVItem*) override { Note(); }
  CFTFVItem* NextItem(CFTFVItem*) override { return nullptr; }
  void MarkItem(CFTFVItem*) override {}
  void SetCore(CFTFVCore* c) override { core = c; }
  void ClearCore(CFTFVCore*) override { core = nullptr; }
  CFTFVItem* GetCurrentItem() override { return current; }
  COV_OVTLCBaseListbox* GetListbox() override { return listbox; }

  // The titles of the shown rows in list order.
  std::vector<std::wstring> Shown() const {
    std::vector<std::wstring> titles;
    for (CFTFVItem* item : rows)
      if (hidden.count(item) == 0) titles.emplace_back(static_cast<CFVFileItem*>(item)->GetName());
    return titles;
  }
  void Note() {
    ++calls;
    if (GetCurrentThreadId() != guiThread) ++foreignCalls;
  }

  DWORD guiThread = GetCurrentThreadId();
  std::vector<CFTFVItem*> rows;
  std::set<CFTFVItem*> hidden;
  std::vector<int> begins;
  std::vector<int> ends;
  std::vector<CFTFVItem*> selected;
  CFTFVItem* current = nullptr;
  CFTFVCore* core = nullptr;
  COV_OVTLCBaseListbox* listbox = nullptr;  // the list box behind the view, if any
  int calls = 0;
  int inserts = 0;
  int removals = 0;
  int replacements = 0;
  int foreignCalls = 0;
};


}  // namespace views_test
