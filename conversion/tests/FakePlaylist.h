/*
 * Serves owned records by index through the playlist interface, while InsertRecord logs its
 * arguments in two parallel vectors and answers 1. An insertion leaves the entry list alone, so
 * GetEntryCount changes only when a test adds a record.
 */
#pragma once
// A player playlist for the conversion tests: its entries are records the
// test gives; insertions are recorded (position and path) and kept.

#include <string>
#include <utility>
#include <vector>

#include "media/FileInfo.h"
#include "media/PlaylistSource.h"

namespace convtest {

class CListPlaylist : public ISetupPlaylist {
 public:
  CListPlaylist() = default;
  ~CListPlaylist() override {
    for (CFileInfo* r : records) delete r;
  }
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  int GetEntryCount() override { return static_cast<int>(records.size()); }
  // An index outside 0..count-1 gives null, so an empty list answers null to everything.
  CFileInfo* GetEntryFileInfo(int index) override {
    return index >= 0 && index < GetEntryCount() ? records[static_cast<size_t>(index)] : nullptr;
  }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(path.c_str()); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(L"Liste"); }
  int InsertRecord(int position, const CFileInfo& record, DWORD flags, WPARAM, LPARAM) override {
    inserted.emplace_back(position, std::wstring(record.GetPath().ToString()));
    insertFlags.push_back(flags);
    return 1;
  }
  // Takes ownership: the destructor deletes each record, so hand over a heap object, and only
  // once.
  void Add(CFileInfo* record) { records.push_back(record); }

  std::vector<CFileInfo*> records;
  std::vector<std::pair<int, std::wstring>> inserted;
  std::vector<DWORD> insertFlags;
  std::wstring path = L"C:\\Listen\\Liste.m3u";
  // The creator's own reference; Release only counts down and never deletes.
  int refs = 1;
};

}  // namespace convtest
