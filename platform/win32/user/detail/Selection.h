#pragma once
// The seam between the clipboard and a backend that shares it with other
// programs (the X11 CLIPBOARD selection). The clipboard decides which
// targets it offers and converts formats to and from target bytes; the
// backend only moves bytes and owns the selection.
//
// The backend calls the Export* functions from its event thread without
// any of its locks held; they may send WM_RENDERFORMAT to the owner.

#include <string>
#include <vector>

#include "platform/win32/user/UserTypes.h"

namespace sonvera::win32::user {

class SelectionBridge {
 public:
  virtual ~SelectionBridge() = default;
  // The program's clipboard has new content: take the selection.
  virtual void Claim() = 0;
  // True while another program owns the selection.
  virtual bool ForeignOwner() = 0;
  // The target names the other program offers (waits a bounded time;
  // empty when it does not answer).
  virtual std::vector<std::string> ForeignTargets() = 0;
  // The other program's data for one target (bounded wait; INCR transfers
  // are reassembled). False when it refuses or does not answer.
  virtual bool ReadForeign(const std::string& target, std::string& bytes) = 0;
};

// The backend's bridge; null when the clipboard is this process's only.
SelectionBridge* CurrentSelectionBridge();
// Installed by tests or a backend; null removes it.
void SetSelectionBridge(SelectionBridge* bridge);

// Called by the bridge: the targets the clipboard's content can be read
// as, best first, and one target's bytes (false: not offered).
std::vector<std::string> ExportTargets();
bool ExportTarget(const std::string& target, std::string& bytes);
// Called by the bridge when another program took the selection: the
// owner gets WM_DESTROYCLIPBOARD and the content reads from the other
// program from now on.
void SelectionLost();

// Conversions shared with drag and drop: file lists to and from
// text/uri-list (file:// URIs of the host paths; Windows paths are
// mapped through the file layer, host paths come back in their mapped form).
std::string PathsToUriList(const std::vector<std::wstring>& paths);
std::vector<std::wstring> UriListToPaths(const std::string& uriList);

}  // namespace sonvera::win32::user
