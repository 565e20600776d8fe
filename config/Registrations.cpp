#include "config/Registrations.h"

#include "platform/win32/user/Messages.h"

namespace OvRegistrations {

// Made before the program's entry point, on the first thread; only read afterwards.
const UINT g_msgQueryCancelAutoPlay = RegisterWindowMessageW(L"QueryCancelAutoPlay");
const UINT g_msgTaskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
const UINT g_msgListBoxQueryDrop = RegisterWindowMessageW(L"MyListBox.QueryDrop");
const UINT g_msgListBoxDoDrop = RegisterWindowMessageW(L"MyListBox.DoDrop");

const UINT g_cfFMFileInfo = RegisterClipboardFormatW(L"jorvo FMFileInfo");
const UINT g_cfPlaylistEntry = RegisterClipboardFormatW(L"jorvo PLAYLISTENTRY");
const UINT g_cfWebRadio = RegisterClipboardFormatW(L"jorvo WebRadio");
const UINT g_cfFileName = RegisterClipboardFormatW(L"FileName");
const UINT g_cfFileNameW = RegisterClipboardFormatW(L"FileNameW");
const UINT g_cfOvDataElement = RegisterClipboardFormatW(L"OvDataElement");
const UINT g_cfOvSourceDesc = RegisterClipboardFormatW(L"OvSourceDesc");
const UINT g_cfPreferredDropEffect = RegisterClipboardFormatW(L"Preferred DropEffect");

const Registration kWindowMessages[4] = {
    {L"QueryCancelAutoPlay", &g_msgQueryCancelAutoPlay},
    {L"TaskbarCreated", &g_msgTaskbarCreated},
    {L"MyListBox.QueryDrop", &g_msgListBoxQueryDrop},
    {L"MyListBox.DoDrop", &g_msgListBoxDoDrop},
};

const Registration kClipboardFormats[8] = {
    {L"jorvo FMFileInfo", &g_cfFMFileInfo},     {L"jorvo PLAYLISTENTRY", &g_cfPlaylistEntry},
    {L"jorvo WebRadio", &g_cfWebRadio},         {L"FileName", &g_cfFileName},
    {L"FileNameW", &g_cfFileNameW},             {L"OvDataElement", &g_cfOvDataElement},
    {L"OvSourceDesc", &g_cfOvSourceDesc},       {L"Preferred DropEffect", &g_cfPreferredDropEffect},
};

}  // namespace OvRegistrations
