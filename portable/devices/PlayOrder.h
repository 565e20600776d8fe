#pragma once
// CPlayOrderTable: what the content list remembers about files it sent to
// players that sort by file name. A key is either a prefix entry (a device
// folder ending with "\" and the first three characters of a file name)
// or a folder entry (the folder alone); keys compare without regard to
// case. Files sent one after another whose names start alike build up a
// prefix entry; from the third such file the folder gets a folder entry,
// which from then on counts every file sent into it: such files are
// numbered so that the player keeps their order.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace portable {

struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};

class CPlayOrderTable {
 public:
  using Entries = std::map<std::wstring, uint32_t, NoCaseLess>;

  // One file about to be sent as `folder` (ending with "\") + `name`
  // (without extension), with `remaining` files to go, this one included.
  void Step(const std::wstring& folder, const std::wstring& name, int remaining);
  // The same keys with the same counts.
  bool SameAs(const CPlayOrderTable& other) const;
  // Entries of `other` missing here are added; existing ones take the
  // larger count.
  void MergeFrom(const CPlayOrderTable& other);
  // The count of the folder entry of `folder`, 0 without one.
  uint32_t FolderCount(const std::wstring& folder) const;
  bool IsEmpty() const { return m_entries.empty(); }
  const Entries& GetEntries() const { return m_entries; }

  // The counter put before the `index`-th (0-based) of `names` sent names
  // into a folder whose entry counts `folderCount`: the files sent before
  // come first. At least two digits, else as many as `folderCount` has.
  static std::wstring Counter(int index, size_t names, uint32_t folderCount);

 private:
  Entries m_entries;
};

}  // namespace portable
