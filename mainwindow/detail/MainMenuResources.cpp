/*
 * Builds the menus and strings in memory and registers them under the program's own module, so
 * that the ordinary Win32 resource calls find them. Menus yields the table of menus,
 * EnsureMainMenuResources turns each entry into a menu template once per process, and kStrings
 * goes in with the same pass. LoadMainMenuString runs that registration itself before it reads,
 * while code that loads a menu by its id has to call EnsureMainMenuResources first.
 */
#include "mainwindow/detail/MainMenuResources.h"

#include <iterator>
#include <mutex>
#include <vector>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/WinUser.h"

namespace mainmenus {

namespace {

namespace res = sonvera::win32::res;
using res::Item;
using res::Popup;
using res::Separator;

// One menu before it becomes a template. The title is a pointer to a literal and is not owned; the
// items are held by value, nested pop-ups included.
struct MenuResource {
  UINT id;
  const wchar_t* title;
  std::vector<res::MenuItem> items;
};

// Items that a builder always takes out again still carry a text of their
// own, so that each resource reads like any other.
std::vector<MenuResource> Menus() {
  // The numbers are the command ids that WM_COMMAND delivers, so a changed number cuts the item
  // off from its handler. An id may stand in more than one menu for the same command: 34070 is in
  // the file and the library menu, 32800 in the file and the playlist menu. The crossfade times do
  // not follow their ids: 1s is 33994 and 5s is 33995, but 2s is 35179, so a time cannot be
  // computed from an id. A %s in a text goes into the template unfilled, and && shows as one
  // ampersand.
  return {
      {IDR_MENU_FILE,
       L"&File",
       {Item(L"Datei \u00f6ffnen...", 32791), Item(L"Ordner importieren...", 34070),
        Item(L"CD importieren...", 6827), Item(L"Dateien von MP3-Player importieren", 64768, MF_GRAYED), Separator(),
        Item(L"&Neue Playliste...", 35235), Item(L"Playliste importieren...", 32800), Separator(),
        Item(L"Audio-CD kopieren...", 2305), Item(L"Musik brennen (auf CD/DVD)...", 35007),
        Item(L"CD-/DVD-Brenner", 35021), Item(L"&Sicherheitskopie...", 32609), Separator(),
        Item(L"Aufnahmeeinstellungen...", 32799), Item(L"Aktiviere RemoteControl", 35189),
        Item(L"&Optionen", 35184), Separator(), Item(L"&Internet", 32915), Separator(),
        Popup(L"&Cover und Liste drucken",
              {Item(L"Cover und Liste drucken...", 35289), Item(L"Booklets und Cover kreativ gestalten...", 32858)}),
        Separator(), Item(L"B&eenden", 1469), Separator(), Item(L"Importiere Radioliste (csv)", 35169),
        Item(L"Musik teilen && tauschen (UPnP)", 32671)}},
      {IDR_MENU_LIBRARY,
       L"&Datenbank",
       {Item(L"Alles schlie\u00dfen", 34088), Item(L"Alles \u00f6ffnen", 34089), Separator(),
        Item(L"Musik importieren...", 34070), Item(L"Ordner \u00fcberwachen...", 35227),
        Item(L"Datenbank optimieren...", 34090), Item(L"Statistik", 34121), Separator(),
        Item(L"Datenbank laden...", 34123), Item(L"Datenbank speichern...", 34117),
        Item(L"Datenbank drucken / f\u00fcr Web exportieren...", 34231), Item(L"Datenbank wiederherstellen", 35135),
        Item(L"Datenbank komplett l\u00f6schen...", 35293), Separator(),
        Item(L"iTunes-Datenbank importieren...", 32684), Item(L"Mit iTunes-Datenbank abgleichen...", 32680),
        Separator(), Item(L"Doppelte Titel suchen", 32798), Item(L"Musiksammlung analysieren", 32840)}},
      {IDR_MENU_PLAYLIST,
       L"Playlist",
       {Item(L"Neue %s...", 4106), Item(L"%s \u00f6ffnen...", 34213), Item(L"%s speichern...", 34214),
        Item(L"%s speichern als...", 34234), Item(L"Playliste komplett speichern nach...", 32685), Separator(),
        Item(L"Playliste importieren...", 32800), Item(L"M3U-Playliste erzeugen...", 32801),
        Item(L"Playliste konvertieren...", 34093), Item(L"Playliste im Audio-Editor bearbeiten...", 35043), Separator(),
        Item(L"Auto DJ", 35171)}},
      {IDR_MENU_WINDOW,
       L"Window",
       {Item(L"Explorer", 34221), Item(L"Playliste", 34220), Item(L"&Videomonitor", 34223), Item(L"Videospur bearbeiten...", 35283), Item(L"Internet Video Streaming...", 35284), Item(L"&Mixer", 34224),
        Item(L"E&qualizer", 34222), Item(L"Fun FX (3D Audio)", 35042), Item(L"&DJ Konsole", 35282), Separator(),
        Item(L"&Empfehlungen", 6654), Item(L"&Navigator", 32817), Item(L"&Zweite Ansicht", 32818),
        Item(L"&Coveranzeige", 6971), Item(L"&Filter", 5233), Separator(), Item(L"&Immer im Vordergrund", 34228),
        Separator(), Item(L"&Mini-Modus", 1399), Item(L"Media Center", 35122), Item(L"&Link Windows", 34226)}},
      {IDR_MENU_HELP,
       L"Hilfe",
       {Item(L"&Hilfe aufrufen...", 57670), Item(L"&PDF Handbuch", 32759), Item(L"Wegweiser \u00f6ffnen...", 32842),
        Item(L"Einf\u00fchrungsvideos abspielen", 35047), Item(L"Einf\u00fchrungsvideo ansehen", 32838),
        Item(L"Tipp des Tages", 32850), Separator(), Item(L"Online aktualisieren...", 34245),
        Item(L"Online-Workshops...", 32655), Item(L"Kreativ-Logo", 35276), Item(L"Link Dummy", 35046),
        Popup(L"Wissens-Community", {Item(L"Frage Online stellen", 32696), Item(L"Workshops suchen", 32698),
                                     Separator(), Item(L"Community-Startseite \u00f6ffnen", 32697)}),
        Popup(L"Bildschirm\u00fcbertragung", {Item(L"Gastgeber...", 32699), Item(L"Gast...", 32700)}), Separator(),
        Item(L"Programmeinstellungen auf Standard zur\u00fccksetzen...", 32678), Separator(),
        Item(L"&\u00dcber %s...", 57664), Item(L"Speicher-Protokoll starten", 32723),
        Item(L"Speicher-Protokoll beenden", 32721), Item(L"Speicher-Protokoll ausgeben", 32722)}},
      {IDR_MENU_INTERNET,
       L"Service",
       {Item(L"Mehr \u00fcber Orvel Online Welt erfahren", 35095), Item(L"Online Foto Album Service", 35063),
        Item(L"Online Druck Service", 35062), Item(L"Fotobuch bestellen", 32692), Item(L"LINKS1...", 32714)}},
      {IDR_MENU_ALBUM,
       L"Orvel Online Album",
       {Item(L"Markierte senden...", 35060), Item(L"Alle senden...", 35061),
        Item(L"Aktuelle Playliste senden...", 35059), Separator(), Item(L"Zu meinem Online Album gehen...", 32615),
        Item(L"Medien verwalten...", 32623), Item(L"Online Medien Manager \u00f6ffnen...", 32747), Separator(),
        Item(L"Links", 35175)}},
      {IDR_MENU_BURNER, L"CD-Brenner", {Item(L"Brennerinfo...", 32857), Item(L"&Disc-Infos...", 32856)}},
      {IDR_MENU_SKINS, L"Skins", {Item(L"Skins", 35299)}},
      {IDR_MENU_CROSSFADE_TIME,
       L"Crossfader",
       {Item(L"Kein", 33993), Item(L"1s", 33994), Item(L"2s", 35179), Item(L"5s", 33995), Item(L"10s", 33996),
        Item(L"15s", 33997), Item(L"20s", 35180), Item(L"30s", 35181)}},
      {IDR_MENU_CROSSFADE_MODE,
       L"Crossfader",
       {Item(L"Auto DJ Modus", 35176), Item(L"Crossfade Video", 32910, MF_CHECKED)}},
      {IDR_MENU_WEBRADIO,
       L"Webradio",
       {Item(L"Eigenschaften...", 35194), Item(L"Zu Favoriten hinzuf\u00fcgen", 35203), Item(L"Webseite aufrufen", 32606),
        Separator(), Item(L"Neue Station...", 35195), Item(L"Neuer Ordner...", 35197), Item(L"L\u00f6schen...", 35196),
        Separator(), Item(L"Senderliste laden...", 35199), Item(L"Senderliste speichern...", 35198),
        Item(L"Senderliste speichern als...", 35200), Separator(), Item(L"Update Senderliste...", 5774),
        Item(L"Suche...", 35201)}},
      {IDR_MENU_VIDEO_CONTEXT, L"Fullscreen_Kontext_Menu", {Item(L"Videomonitor schlie\u00dfen", 35230), Separator()}},
  };
}

const sonvera::win32::StringResource kStrings[] = {
    {IDS_EFFECTS, L"Klangeffekte..."},
    {IDS_PLAYLIST_TERM, L"Playliste"},
    {IDS_ONLINE_ALBUM, L"Online Foto Album"},
    {IDS_ANALYSE_COLLECTION, L"Musiksammlung analysieren"},
    {IDS_CTRL_PLUS, L"Strg+"},
    {IDS_INTRO_TOPICS, L"Einf\u00fchrungsthemen aufrufen..."},
    {IDS_TOUR_OPEN, L"Wegweiser \u00f6ffnen..."},
    {IDS_TOUR_CLOSE, L"Wegweiser schlie\u00dfen"},
    {IDS_TIP_OF_THE_DAY, L"\"Tipp des Tages\"-Dialog anzeigen"},
    {IDS_GUIDE_OPEN, L"Programm-Guide \u00f6ffnen"},
    {IDS_GUIDE_CLOSE, L"Programm-Guide schlie\u00dfen"},
    {IDS_ONLINE_INIT_WAIT, L"Bitte warten Sie.\nDie Online Komponenten werden initialisiert..."},
    {IDS_ONLINE_INIT_DONE,
     L"Die Online Komponenten wurden erfolgreich inizialisiert. Sie k\u00f6nnen jetzt alle zur Verf\u00fcgung "
     L"gestellten Online Services verwenden."},
    {IDS_ANALYSE_STOP, L"Analyse anhalten"},
};

}  // namespace

// May be called again at no real cost. Threads that come in during the first call wait until it is
// done, and if that call throws, the flag stays open and the next caller tries again.
void EnsureMainMenuResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The table is a temporary that the loop keeps alive to its end; it is gone afterwards, so
    // each template has to be built within the loop.
    for (const MenuResource& menu : Menus()) {
      // The null module stands for the program's executable. A menu found there under the same id
      // wins, which lets a real resource replace the one built here.
      if (::FindResourceW(nullptr, MAKEINTRESOURCEW(menu.id), RT_MENU) != nullptr) continue;
      // Each template has a single top-level entry, the pop-up with the title. Code that wants the
      // items themselves takes GetSubMenu(menu, 0).
      sonvera::win32::RegisterResource(nullptr, RT_MENU, MAKEINTRESOURCEW(menu.id), 0,
                                       res::BuildMenuTemplate({res::Popup(menu.title, menu.items)}));
    }
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

// Gives back a string of its own, so the caller does not depend on the resource memory.
OvOSAL::OvString LoadMainMenuString(UINT id) {
  EnsureMainMenuResources();
  wchar_t* text = nullptr;
  // With a buffer size of 0 LoadStringW copies nothing: it writes a pointer to the resource's own
  // characters into text, hence the cast, and returns their count. Those characters need not end
  // with a zero, so the length must go along into the OvString; reading up to a terminator could
  // run into the next string. A result of 0 means that nothing was found and gives the empty
  // string.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? OvOSAL::OvString(text, length) : OvOSAL::OvString();
}

}  // namespace mainmenus
