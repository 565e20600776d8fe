#pragma once
// The library query a dynamic player playlist follows (the navigator's
// list filters of favourite, last played, last added, most played and last
// downloaded songs implement it over the library's read object).

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;

// One run of the query, row by row.
class IDynamicPlaylistRows {
 public:
  virtual ~IDynamicPlaylistRows() = default;
  // Runs the query for at most `maxRows` rows (0 or less: no limit); false
  // when it could not run.
  virtual bool Execute(int maxRows) = 0;
  // Moves to the next row; false after the last.
  virtual bool NextRow() = 0;
  // The row's library file id; false when it cannot be read.
  virtual bool GetFileID(int& id) = 0;
  // When the library last changed the row; false when it has no time.
  virtual bool GetChangeTime(SYSTEMTIME& time) = 0;
  // Fills the record from the row (the library's file columns).
  virtual bool FillFileInfo(CFileInfo& record) = 0;
};

class IDynamicPlaylistSource {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual OvOSAL::OvString GetTitle() = 0;
  virtual int GetMaxCount() = 0;
  // A new run of the query with its conditions (the caller deletes it);
  // null when it cannot be built.
  virtual IDynamicPlaylistRows* OpenQuery() = 0;

 protected:
  virtual ~IDynamicPlaylistSource() = default;
};
