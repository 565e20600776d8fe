#pragma once
// The menu resources of the main window's menus (menu bar, console buttons)
// and the strings their builders show. Registered once, on first use, under
// the program's own module; a resource or string already registered under
// the same id is left as it is.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

namespace mainmenus {

// Menu resources (each one pop-up whose items are the menu).
enum : UINT {
  IDR_MENU_FILE = 343,
  IDR_MENU_LIBRARY = 855,
  IDR_MENU_PLAYLIST = 700,
  IDR_MENU_WINDOW = 940,
  IDR_MENU_HELP = 972,
  IDR_MENU_INTERNET = 1011,
  IDR_MENU_ALBUM = 981,
  IDR_MENU_BURNER = 965,
  IDR_MENU_SKINS = 741,
  IDR_MENU_CROSSFADE_TIME = 717,
  IDR_MENU_CROSSFADE_MODE = 786,
  IDR_MENU_VIDEO_CONTEXT = 1120,
  IDR_MENU_WEBRADIO = 5882,
};

// Strings.
enum : UINT {
  IDS_EFFECTS = 1103,               // "Klangeffekte..."
  IDS_PLAYLIST_TERM = 12175,        // "Playliste"
  IDS_ONLINE_ALBUM = 12223,         // "Online Foto Album"
  IDS_ANALYSE_COLLECTION = 32840,   // "Musiksammlung analysieren"
  IDS_CTRL_PLUS = 35137,            // "Strg+"
  IDS_INTRO_TOPICS = 60057,         // "Einführungsthemen aufrufen..."
  IDS_TOUR_OPEN = 60162,            // "Wegweiser öffnen..."
  IDS_TOUR_CLOSE = 60163,           // "Wegweiser schließen"
  IDS_TIP_OF_THE_DAY = 60222,       // "\"Tipp des Tages\"-Dialog anzeigen"
  IDS_GUIDE_OPEN = 60237,           // "Programm-Guide öffnen"
  IDS_GUIDE_CLOSE = 60238,          // "Programm-Guide schließen"
  IDS_ONLINE_INIT_WAIT = 59834,
  IDS_ONLINE_INIT_DONE = 59835,
  IDS_ANALYSE_STOP = 64945,         // "Analyse anhalten"
};

void EnsureMainMenuResources();
// A string of the table above (registered first); empty when missing.
OvOSAL::OvString LoadMainMenuString(UINT id);

}  // namespace mainmenus
