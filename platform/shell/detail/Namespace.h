#pragma once
// What the item ids of this layer hold, and how a list of them is walked
// from the desktop down to a node of the namespace.
//
// An id is [cb:2][kind:1][payload]:
//   kind 0x1F  the computer; payload the 16 bytes of CLSID_MyComputer
//   kind 0x2F  a drive; payload "X:\" in ASCII and a 0 byte
//   kind 0x41  a network share; payload "\\server\share" in UTF-16LE, 0 0
//   kind 0x31  a folder, 0x32 a file; payload its name on disk, UTF-16LE, 0 0

#include <string>
#include <vector>

#include "platform/shell/ItemIdList.h"
#include "platform/shell/ShellFolder.h"
#include "platform/win32/base/Errors.h"

namespace sonvera::shell::detail {

enum class ItemKind : BYTE { Computer = 0x1F, Drive = 0x2F, Folder = 0x31, File = 0x32, Share = 0x41 };

struct Item {
  ItemKind kind;
  std::wstring name;  // "C:\" for a drive, "\\server\share" for a share, empty for the computer
};

// False for an id this layer did not make.
bool DecodeId(LPCSHITEMID id, Item& out);
bool DecodeList(PCUIDLIST_RELATIVE list, std::vector<Item>& out);
// A new list from CoTaskMemAlloc (null when memory runs out).
PIDLIST_RELATIVE MakeList(const std::vector<Item>& items);

enum class NodeKind { Desktop, Computer, FileSystem };

struct Node {
  NodeKind kind = NodeKind::Desktop;
  std::wstring path;  // FileSystem: the full Windows path ("C:\", "\\srv\share", "C:\a\b.txt")
  bool folder = true;
  bool drive = false;
  bool share = false;
};

// The desktop folder of the file system (CSIDL_DESKTOPDIRECTORY).
std::wstring DesktopDirectory();
// Walks `items` from `start`; false for a list that does not fit (a drive
// below a folder, a file with children ...).
bool Walk(const Node& start, const std::vector<Item>& items, Node& out);
Node DesktopNode();

// Items for a path relative to the folder `folderPath` (components split at
// '\' or '/'), with the names spelled as on disk. Every component must exist.
HRESULT ItemsUnder(const std::wstring& folderPath, const std::wstring& relative, std::vector<Item>& out);
// The absolute items of a full Windows path ("C:\..." or "\\server\share\...").
HRESULT ItemsForPath(const std::wstring& path, std::vector<Item>& out);

// Order of two item chains as the shell sorts them (the computer and shares
// first, then drives, folders, files; names without regard to case).
int CompareItems(const std::vector<Item>& a, const std::vector<Item>& b);
// The name Explorer shows for a drive root "X:\": "<label> (X:)", or the
// drive type's name when it has no label.
std::wstring DriveDisplayName(const std::wstring& root);
// The drive type's name ("Lokaler Datenträger", "CD-Laufwerk" ...).
std::wstring DriveTypeName(const std::wstring& root);
std::wstring LastComponent(const std::wstring& path);
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
bool IsValidFileName(const std::wstring& name);

// The icon index of a node in the system image list (FileInfo.cpp).
int SystemIconIndexOf(const Node& node, bool open);
// The SFGAO_* attributes of a node that are in `wanted` (ShellFolder.cpp).
// fileAttributes: the node's FILE_ATTRIBUTE_* when known, else
// INVALID_FILE_ATTRIBUTES to read them (a missing item then has only the
// attributes its kind implies).
SFGAOF NodeAttributes(const Node& node, DWORD fileAttributes, SFGAOF wanted);

}  // namespace sonvera::shell::detail
