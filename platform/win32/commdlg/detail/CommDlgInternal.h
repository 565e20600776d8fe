#pragma once
// What the common dialogs share: the thread's extended error, path
// helpers over the layer's Windows paths, and drive names as the shell
// shows them.
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::win32::commdlg {

void SetExtendedError(DWORD code);
DWORD LastExtendedError();

// Folder paths are kept without a trailing '\' except for a root ("C:\").
std::wstring NormalFolder(const std::wstring& path);
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
// The parent folder; empty for a root.
std::wstring ParentFolder(const std::wstring& folder);
// "C:\a\b" -> {"C:\", "C:\a", "C:\a\b"}.
std::vector<std::wstring> FolderChain(const std::wstring& folder);
bool IsFolder(const std::wstring& path);
bool Exists(const std::wstring& path);

struct DriveEntry {
  std::wstring root;     // "C:\"
  std::wstring display;  // "<label> (C:)" or "Lokaler Datenträger (C:)"
};
std::vector<DriveEntry> Drives();
// What the shell shows for a folder: the drive's display name for a root,
// else the last component.
std::wstring FolderDisplayName(const std::wstring& folder);

// Windows' wildcard match of one name against one pattern, ignoring case;
// "*.*" matches every name, "*." the names without an extension.
bool MatchPattern(const std::wstring& name, const std::wstring& pattern);
// Patterns separated by ';' (spaces around them ignored).
bool MatchAny(const std::wstring& name, const std::vector<std::wstring>& patterns);
std::vector<std::wstring> SplitPatterns(const std::wstring& patterns);

// Prompts a dialog opens (message boxes) report their idle time to the
// dialog; it passes it on to its own owner, so the program sees idle time
// through the whole nesting.
void ForwardIdle(HWND dialog, WPARAM wParam, LPARAM lParam);

}  // namespace sonvera::win32::commdlg
