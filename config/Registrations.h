#pragma once
// The window messages and clipboard formats the program registers by name
// during static initialisation. Cooperating programs register the same
// names, so the numbers agree across processes that share the name table.
// A registration that fails leaves 0; nothing checks it.

#include "platform/win32/base/Types.h"

namespace OvRegistrations {

// Window messages; the program only receives them.
extern const UINT g_msgQueryCancelAutoPlay;  // "QueryCancelAutoPlay": a dialog answers 1 to cancel AutoPlay
extern const UINT g_msgTaskbarCreated;       // "TaskbarCreated": the tray icon is added again
extern const UINT g_msgListBoxQueryDrop;     // "MyListBox.QueryDrop"
extern const UINT g_msgListBoxDoDrop;        // "MyListBox.DoDrop"

// What a skinned button sends its owner for the two list-box drop messages.
inline constexpr UINT kOwnerQueryDropMessage = 0x9000;
inline constexpr UINT kOwnerDoDropMessage = 0x9001;

// Clipboard formats.
extern const UINT g_cfFMFileInfo;          // "jorvo FMFileInfo"
extern const UINT g_cfPlaylistEntry;       // "jorvo PLAYLISTENTRY"
extern const UINT g_cfWebRadio;            // "jorvo WebRadio"
extern const UINT g_cfFileName;            // "FileName"
extern const UINT g_cfFileNameW;           // "FileNameW"
extern const UINT g_cfOvDataElement;       // "OvDataElement"
extern const UINT g_cfOvSourceDesc;        // "OvSourceDesc"
extern const UINT g_cfPreferredDropEffect; // "Preferred DropEffect"

struct Registration {
  const wchar_t* name;
  const UINT* id;
};
// Every registration above with its name, messages first, in the order made.
extern const Registration kWindowMessages[4];
extern const Registration kClipboardFormats[8];

}  // namespace OvRegistrations
