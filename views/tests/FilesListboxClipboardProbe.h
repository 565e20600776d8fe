#pragma once
// What the clipboard holds, read the way a receiver in this process reads
// it (kept apart from the list headers, see FilesListboxClipboard.h).
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace fileslist_test {
struct ClipboardContents {
  bool offered = false;
  bool fromThisProcess = false;
  bool hasSource = false;
  std::vector<std::wstring> paths;
  DWORD effect = 0;
  // The records the source's elements carry (their paths).
  std::vector<std::wstring> recordPaths;
};
ClipboardContents ReadClipboard();
}  // namespace fileslist_test
