#pragma once
// The menu resources of the file lists' context menu "Files" and its
// sub-menus, and the strings the context menu and the commands on the
// selected files show. Registered once, on first use, under the program's
// own module; a resource or string already registered under the same id
// is left as it is.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

namespace views {

// Menu resources (each one pop-up whose items are the menu).
enum : UINT {
  IDR_MENU_FILES = 745,
  IDR_MENU_CONVERT = 5885,
  IDR_MENU_PHOTOSHOW = 5888,
  IDR_MENU_SEND = 5889,
  IDR_MENU_NEW = 5892,
  IDR_MENU_TAGTOOLS = 5897,
  IDR_MENU_SIMILAR = 5898,
  IDR_MENU_ITUNES = 6798,
  IDR_MENU_PLAYLIST = 6799,
  IDR_MENU_FREEDB = 1220,
  IDR_MENU_DATABASE = 1432,
};

// Strings.
enum : UINT {
  IDS_PLAYLIST_WORD = 12175,          // "Playliste"
  IDS_ANALYSE_STOP = 64945,           // "Analyse anhalten"
  IDS_ANALYSE_COLLECTION = 32840,     // "Musiksammlung analysieren"
  IDS_MANY_FILES = 62377,             // "Diese Aktion betrifft %i Dateien. Fortfahren?"
  IDS_MANY_FILES_EDITOR = 62393,
  IDS_NEED_AUDIO_IN_LIBRARY = 17108,
  IDS_NEED_TITLES = 17103,
  IDS_RINGTONES_DONE = 10276,
  IDS_NO_BACKSLASH_IN_FOLDER = 62168,
  IDS_NEW_FILE_NAME = 1100,
  IDS_NEW_FILE_NAMES = 1108,
  IDS_PART_OF_RECORDING = 64152,
  IDS_SYNC_HINT = 59828,
  IDS_SYNC_TITLE = 59747,
  IDS_SYNC_FAILED = 60159,
  IDS_MORE_COVERS = 10318,
  IDS_NO_INTERNET = 62142,              // the album lookup's three messages
  IDS_TOO_FEW_ALBUM_TITLES = 60183,
  IDS_CD_WITHOUT_AUDIO_TRACKS = 64399,
};

void EnsureContextMenuResources();
// A string of the table above (registered first); empty when unknown.
OvOSAL::OvString LoadViewString(UINT id);

}  // namespace views
