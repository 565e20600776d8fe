/*
 * Registers the context menus and message texts of the views at run time, so that they can be
 * loaded by id like resources linked into the program. Menus() and kStrings hold the data, and
 * EnsureContextMenuResources turns both into resources once per process. Code that loads one of
 * these ids directly must call that function first; LoadViewString does so itself. A menu the
 * program already has under the same id is left alone, which makes the table here a fallback.
 */
#include "views/ContextMenuResources.h"

#include <iterator>
#include <mutex>
#include <vector>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/WinUser.h"

namespace views {

namespace {

namespace res = sonvera::win32::res;
using res::Item;
using res::Separator;

// One menu before it becomes a template: the resource id, the caption of its single top-level
// pop-up, and the entries below that pop-up in display order.
struct MenuResource {
  UINT id;
  const wchar_t* title;
  std::vector<res::MenuItem> items;
};

// Items that the menu always takes out again (placeholders of sub-menus
// the file lists do not offer, commands of other lists) still carry a
// text of their own so that the resource reads like any other.
std::vector<MenuResource> Menus() {
  return {
      {IDR_MENU_FILES,
       L"Files",
       {Item(L"Titel online identifizieren", 35277),
        Item(L"Album online abfragen / senden (freeDB)", 32600),
        Item(L"Cover suchen...", 32901),
        Item(L"&\u00c4hnliche Titel", 32826),
        Separator(),
        Item(L"Titel schneiden", 35221),
        Item(L"Titel im externen Editor bearbeiten", 32859),
        Item(L"Brennen", 35171),
        Separator(),
        Item(L"K\u00fcnstlernamen korrigieren...", 32667),
        Item(L"Mehrfach umbenennen...", 32579),
        Item(L"Doppelte Titel suchen...", 32802),
        Item(L"Titel-Info aufr\u00e4umen", 6532),
        Separator(),
        Item(L"Senden an", 32634),
        Item(L"&Playliste", 32668),
        Item(L"iTunes", 35302),
        Item(L"Bearbeiten", 32633),
        Separator(),
        Item(L"Konvertieren", 32637),
        Item(L"Umbenennen", 35022),
        Item(L"L\u00f6schen", 57632),
        Item(L"Ausblenden", 32735),
        Item(L"Einblenden", 32594),
        Separator(),
        Item(L"Alles markieren", 57642),
        Item(L"Kopieren", 57634),
        Item(L"Ausschneiden", 57635),
        Item(L"Einf\u00fcgen", 57637),
        Item(L"In Ordner kopieren...", 35228),
        Separator(),
        Item(L"Neu", 32645),
        Item(L"%s in Explorer anzeigen...", 35136),
        Item(L"Dateispeicherort \u00f6ffnen...", 32599),
        Item(L"Im Dateimanager \u00f6ffnen", 34238),
        Separator(),
        Item(L"Datenbank", 35295),
        Separator(),
        Item(L"&Eigenschaften (Titel-Info) bearbeiten...", 32889),
        Separator(),
        Item(L"In Bibliothek aufnehmen", 35244),
        Item(L"Online", 35168),
        Separator(),
        Item(L"Netzwerk aktualisieren", 40321),
        Item(L"Ansicht", 34288),
        Item(L"Ordnerbild festlegen", 32622),
        Item(L"Vorschaubilder neu bilden", 32631),
        Item(L"Im Editor bearbeiten", 32611),
        Separator(),
        Item(L"Netzwerkpfad hinzuf\u00fcgen...", 40318),
        Item(L"Netzwerkpfad entfernen...", 40319),
        Item(L"Netzwerkpfad bearbeiten...", 40320),
        Separator(),
        Item(L"Extras", 32639),
        Separator(),
        Item(L"Video schneiden...", 32621)}},
      {IDR_MENU_CONVERT,
       L"Konvertieren",
       {Item(L"Markierte konvertieren...", 35023), Item(L"Alle konvertieren...", 35024)}},
      {IDR_MENU_PHOTOSHOW,
       L"Fotoshow",
       {Item(L"Als Fotoshow anzeigen", 34085), Item(L"Fotoshow-Optionen", 34179)}},
      {IDR_MENU_SEND,
       L"Senden",
       {Item(L"Brenner", 32792), Item(L"Portablen Player", 32825), Item(L"E-Mail-Empf\u00e4nger...", 32905),
        Item(L"Online Komponenten initialisieren...", 32719), Item(L"Als ZIP zum E-Mail-Empf\u00e4nger...", 32686),
        Separator(), Item(L"Auf mobiles Ger\u00e4t exportieren...", 35250),
        Item(L"%s auf mobiles Ger\u00e4t exportieren...", 35251), Item(L"Meine Freunde...", 32810),
        Item(L"Twitter", 32812), Item(L"Facebook", 32813)}},
      {IDR_MENU_NEW, L"Neu", {Item(L"Neuer Ordner", 35039)}},
      {IDR_MENU_TAGTOOLS,
       L"Titel-Info Supertagging",
       {Item(L"Titel-Info aus Dateinamen erstellen...", 32707), Item(L"Titel-Info abgleichen", 32582),
        Item(L"Titel-Info suchen und ersetzen...", 32720), Item(L"Titel automatisch durchnummerieren...", 6531)}},
      {IDR_MENU_SIMILAR,
       L"&\u00c4hnliche Titel",
       {Item(L"Titel nach \u00c4hnlichkeit sortieren", 32785), Separator(),
        Item(L"Aktuelle Titelauswahl analysieren", 32832), Item(L"Musiksammlung analysieren", 32840), Separator(),
        Item(L"\u00c4hnliche Titel im Web suchen", 32784),
        Item(L"Titel von \u00c4hnlichkeitsanalyse ausschlie\u00dfen", 32831)}},
      {IDR_MENU_ITUNES,
       L"iTunes Compagnion",
       {Item(L"Markierte Titel an iTunes senden...", 32799),
        Item(L"Markierte Titel als Klingelton an iTunes senden...", 32800)}},
      {IDR_MENU_PLAYLIST,
       L"Playliste",
       {Item(L"Automatische Playliste erzeugen...", 7037), Item(L"Titel auf Playliste setzen", 32811)}},
      {IDR_MENU_FREEDB,
       L"CD-Titel online abfragen / senden (freeDB)",
       {Item(L"Album- oder CD-Titel-Info online suchen (freeDB)...", 32602),
        Item(L"CD-Titel-Info an freeDB \u00fcbermitteln...", 34057)}},
      {IDR_MENU_DATABASE,
       L"Datenbank",
       {Item(L"In Datenbank \u00fcbernehmen", 34075), Item(L"CD-Inhalt in Datenbank \u00fcbernehmen", 34091),
        Item(L"Ordner aus Datenbank ausschlie\u00dfen", 32635), Separator(),
        Item(L"F\u00fcr andere Nutzer sperren", 32669), Item(L"F\u00fcr alle Nutzer freigeben", 32670)}},
  };
}

// LoadViewString hands these texts out as they stand, so placeholders and line breaks are part of
// the contract with the callers. IDS_MANY_FILES and IDS_MANY_FILES_EDITOR each hold one %i and
// need a single int when formatted; a changed text must keep it. IDS_NEW_FILE_NAME begins with two
// line breaks, which set it off from any text placed before it. Neighbouring literals without a
// comma between them form one string.
const sonvera::win32::StringResource kStrings[] = {
    {IDS_PLAYLIST_WORD, L"Playliste"},
    {IDS_ANALYSE_STOP, L"Analyse anhalten"},
    {IDS_ANALYSE_COLLECTION, L"Musiksammlung analysieren"},
    {IDS_MANY_FILES, L"Diese Aktion betrifft %i Dateien. Fortfahren?"},
    {IDS_MANY_FILES_EDITOR,
     L"Wollen Sie wirklich %i Dateien auf einmal an ein externes Programm senden?\nEs ist m\u00f6glich, dass der "
     L"Vorgang auf langsamen Computern sehr lange dauert."},
    {IDS_NEED_AUDIO_IN_LIBRARY,
     L"F\u00fcr diese Aufgabe m\u00fcssen Sie zuerst eine Audiodatei in der Musiksammlung markieren!"},
    {IDS_NEED_TITLES, L"F\u00fcr diese Aufgabe m\u00fcssen Sie zuerst Titel markieren!"},
    {IDS_RINGTONES_DONE, L"Die Klingelt\u00f6ne wurden erfolgreich erstellt und an iTunes \u00fcbergeben."},
    {IDS_NO_BACKSLASH_IN_FOLDER,
     L"Ordner k\u00f6nnen so nicht bewegt werden. Bitte verwenden Sie keine '\\'-Zeichen (backslash) beim "
     L"Umbenennen."},
    {IDS_NEW_FILE_NAME, L"\n\nNeuer Dateiname:"},
    {IDS_NEW_FILE_NAMES,
     L"Achtung! Alle markierten Dateien werden durch diese Aktion umbenannt.\nNeue Dateinamen (Nummer wird "
     L"angef\u00fcgt):"},
    {IDS_PART_OF_RECORDING,
     L"Der Titel, den Sie l\u00f6schen m\u00f6chten, ist Teil einer gr\u00f6\u00dferen Webradioaufnahme. Der Titel "
     L"wird ausgeblendet, aber nicht gel\u00f6scht. Es ist nur m\u00f6glich, die gesamte Aufnahme zu l\u00f6schen."},
    {IDS_SYNC_HINT,
     L"Hinweis: Ihre MP3 Dateien k\u00f6nnen zwei unterschiedliche Metadatens\u00e4tze enthalten. Mit dem Abgleich "
     L"der Titel-Info werden diese Daten vereinheitlicht bzw. erg\u00e4nzt."},
    {IDS_SYNC_TITLE, L"ID3-TAGs werden abgeglichen:"},
    {IDS_SYNC_FAILED, L"Einige Dateien konnten nicht abgeglichen werden:\n"},
    {IDS_MORE_COVERS, L"M\u00f6chten Sie f\u00fcr die verbleibenden Alben die Cover abrufen?"},
    {IDS_NO_INTERNET, L"Keine Verbindung zum Internet."},
    {IDS_TOO_FEW_ALBUM_TITLES, L"Es wurde nicht genug Audiotitel f\u00fcr die freeDB-Abfrage ermittelt."},
    {IDS_CD_WITHOUT_AUDIO_TRACKS, L"Die eingelegte CD hat keine Audiotracks."},
};

}  // namespace

// Cheap to call repeatedly: after the first successful run call_once returns at once, and threads
// that arrive during that run wait until it has finished. Code inside the lambda must not call
// this function or LoadViewString, as it would then wait on the same flag it is holding. If the
// lambda throws, the flag stays unset and the next call tries again.
void EnsureContextMenuResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const MenuResource& menu : Menus()) {
      // A null module means the executable itself. Registering only after a failed lookup lets a
      // menu linked into the program under this id take precedence, and the remaining menus are
      // still examined.
      if (::FindResourceW(nullptr, MAKEINTRESOURCEW(menu.id), RT_MENU) != nullptr) continue;
      // The template gets exactly one top-level entry, the pop-up with the title, and the items
      // hang below it. Code that wants the commands therefore has to go one level down from the
      // loaded menu.
      sonvera::win32::RegisterResource(nullptr, RT_MENU, MAKEINTRESOURCEW(menu.id), 0,
                                       res::BuildMenuTemplate({res::Popup(menu.title, menu.items)}));
    }
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

// Yields an empty string for an id without text, so callers cannot tell a missing text from an
// empty one.
OvOSAL::OvString LoadViewString(UINT id) {
  EnsureContextMenuResources();
  wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW copies nothing: it stores a pointer to the read-only
  // resource text in the variable whose address it is given, hence the cast, and returns the
  // length. That text need not end in a null character, so the string must be built with the
  // length; for IDS_PLAYLIST_WORD ("Playliste") that is 9. On failure the result is 0 and the
  // pointer is not used.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? OvOSAL::OvString(text, length) : OvOSAL::OvString();
}

}  // namespace views
