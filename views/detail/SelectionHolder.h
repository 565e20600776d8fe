#pragma once
// The selection a content-view operation holds while it runs, and a record
// taken from it; each releases its reference when it goes.

#include "media/FileInfo.h"
#include "media/FilesAccumulation.h"

namespace views_detail {

struct SelectionHolder {
  CFileInfoArrayEx* array = nullptr;
  SelectionHolder() = default;
  SelectionHolder(const SelectionHolder&) = delete;
  SelectionHolder& operator=(const SelectionHolder&) = delete;
  ~SelectionHolder() {
    if (array != nullptr) array->Release();
  }
};

struct RecordHolder {
  CFileInfo* record = nullptr;
  RecordHolder() = default;
  RecordHolder(const RecordHolder&) = delete;
  RecordHolder& operator=(const RecordHolder&) = delete;
  ~RecordHolder() {
    if (record != nullptr) record->Release();
  }
};

}  // namespace views_detail
