// The dialog templates of the options pages and their German texts.
#include <iterator>
#include <mutex>

#include "app/OptionsPages.h"
#include "app/OptionsSheet.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

namespace {

// Ids and texts handed to RegisterMissingStrings at the end of RegisterOptionsResources. The sheet
// loads kStrCaption and kStrOptions from here by id, and the video page shows 59380 in a message
// box, so an id must stay equal to the one its user asks for. The invalid path text and the
// explanation each carry one %s; a new wording has to keep exactly that placeholder. Adjacent
// literals join without a space, so the space before a break belongs to the text.
const sonvera::win32::StringResource kStrings[] = {
    {COptiPropSheet::kStrCaption, L"Eigenschaftskartei"},
    {COptiPropSheet::kStrOptions, L"Optionen"},
    {CPropPage_DS::kStrNoDriver, L"Es ist kein Soundkartentreiber verf\u00fcgbar!!"},
    {CPropPage_DS::kStrBufferChangeFailed, L"SoundBufferChanging Failed"},
    {CPropPage_Path::kStrInvalidPath,
     L"Der Pfad '%s' kann nicht verifiziert werden!\nBitte geben Sie einen korrekten Pfad ein."},
    {CPropPage_Path::kStrPlaylists, L"Playlisten:"},
    {33310, L"Freier Festplattenplatz"},
    {CPropPage_NewFileTypes::kStrExplanation,
     L"\u00dcber den Button \"Dateitypenverkn\u00fcpfung \u00e4ndern\" k\u00f6nnen Sie festlegen, welche Dateitypen "
     L"oder Protokolle standardm\u00e4\u00dfig mit dem %s ge\u00f6ffnet werden."},
    {CPropPage_FileTypes::kStrPhotos, L"Fotodateitypen"},
    {CPropPage_FileTypes::kStrAudio, L"Audiodateitypen"},
    {CPropPage_FileTypes::kStrPlaylists, L"Playlistendateitypen"},
    {CPropPage_FileTypes::kStrVideo, L"Videodateitypen"},
    {CPropPage_Intel::kStrVideo, L"Video"},
    {CPropPage_Intel::kStrPhotoShow, L"Fotoshow"},
    {CPropPage_Intel::kStrAutomatic, L"<automatisch>"},
    {59380, L"Dieses Produkt unterst\u00fctzt keinen Video-Input."},
    {CPropPage_Database::kStrCaption, L"Datenbank"},
    {CPropPage_Database::kStrResetQuestion,
     L"Wollen Sie nun alle ermittelten \u00c4hnlichkeitsinformationen aus der Datenbank l\u00f6schen?"},
};

// A control made with this still exists as a window: GetDlgItem finds it and data exchange can
// read and write it, only the user does not see it.
constexpr DWORD kHidden = 0;  // ChildControl without WS_VISIBLE
// SS_NOPREFIX makes an ampersand appear as itself instead of underlining the next character.
constexpr DWORD kText = SS_LEFT | SS_NOPREFIX;

// The arguments follow the order id, class, text, while Check takes the text first. The style has
// to name the kind of control itself, for example BS_AUTOCHECKBOX for a "Button", because the
// class alone gives a plain push button.
res::DialogItem Hidden(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                       short cy) {
  return res::ChildControl(id, cls, text, kHidden | style, x, y, cx, cy);
}
// All check boxes are 10 units high. At x = 7 the default width ends at 277; an indented box
// passes a smaller width to end at the same edge, as the one at x = 19 does with 258.
res::DialogItem Check(const wchar_t* text, DWORD id, short x, short y, short cx = 270) {
  return res::AutoCheckBox(text, id, x, y, cx, 10);
}
// Spans the page between two margins of 7 units: 7 + 286 = 293 of 300. The height of 18 has room
// for two lines of text.
res::DialogItem Note(DWORD id, const wchar_t* text, short y) { return res::LText(text, id, 7, y, 286, 18); }

// Builds one page template and registers it under `id`, which must be the IDD the page class hands
// to its base constructor. The builders above supply the controls; size, style and font are set
// here, so the pages come out alike. Positions are dialog units that must fit into 300 x 214.
void Register(UINT id, const wchar_t* caption, std::vector<res::DialogItem> items) {
  res::Dialog d;
  // A property page lives inside the sheet's window and therefore has to be a child. The caption
  // is not drawn as a title bar there; its text becomes the tab's label. DS_SETFONT announces that
  // the template contains the font set below.
  d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  d.cx = 300;
  d.cy = 214;
  d.title = caption;
  // Dialog units are derived from this font, so another face or size rescales every position and
  // width of the pages.
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  // `items` is this function's own copy, so its contents can be moved out instead of copied again.
  d.items = std::move(items);
  // The id is passed as an integer resource name, the form in which a dialog is looked up by
  // number.
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
}

// The rows are 13 units apart, from 7 down to 111. Several boxes share a row: five lie at (7, 7),
// two at 20 and two at 33. Boxes in one place cover each other, so the page can present one of
// each group at a time. The title box at 98 is indented below the cover box it belongs to.
void RegisterCommon() {
  using P = CPropPage_Common;
  // The order of the list is the tab order. The online service button starts with WS_DISABLED, and
  // the label below it tells the user why. Its group box reaches from 154 to 206 and encloses the
  // button and three labels' worth of rows without passing the page height of 214.
  Register(P::IDD, L"Allgemeines",
           {Check(L"Visualizer immer zeigen", P::IDC_VISUALIZER, 7, 7),
            Check(L"Tooltips \u00fcber den Sample-Button zeigen", P::IDC_SAMPLE_TIPS, 7, 7),
            Check(L"BPM-Marker in der Wellenform (Remix Modus) zeigen", P::IDC_BPM_MARKER, 7, 7),
            Check(L"Zuletzt ge\u00f6ffnete Playliste beim Programmstart laden", P::IDC_RECENT_PLAYLIST, 7, 7),
            Check(L"Tooltips \u00fcber den Funktionstasten zeigen", P::IDC_FUNCTION_TIPS, 7, 7),
            Check(L"Windows Fotodruckassistent zum Ausdruck von Fotos benutzen", P::IDC_PRINT_WIZARD, 7, 20),
            Check(L"Vor dem Konvertieren den Dialog f\u00fcr die Encoder-Einstellungen \u00f6ffnen", P::IDC_ENCODER_DIALOG,
                  7, 20),
            Check(L"Animationen der Dialoge zulassen", P::IDC_ANIMATIONS, 7, 33),
            Check(L"Mehrbenutzerunterst\u00fctzung verwenden", P::IDC_MULTI_USER, 7, 33),
            Check(L"\"News Center\" anzeigen", P::IDC_NEWS_CENTER, 7, 46),
            Check(L"Automatisch nach neuen Programmversionen suchen", P::IDC_AUTO_UPDATE, 7, 59),
            Check(L"Autovervollst\u00e4ndigung verwenden", P::IDC_AUTO_COMPLETE, 7, 72),
            Check(L"Schnelle Coveranzeige erlauben", P::IDC_FAST_COVER, 7, 85),
            Check(L"Titel-Infos einblenden", P::IDC_COVER_TITLE, 19, 98, 258),
            Check(L"Tipp des Tages anzeigen", P::IDC_TIP_OF_THE_DAY, 7, 111),
            res::LText(L"Diese Funktion macht hier alle ausgeblendeten Informationen und R\u00fcckfragen wieder sichbar.",
                       P::IDC_RESET_TEXT, 7, 130, 210, 18),
            res::PushButton(L"Zur\u00fccksetzen", P::IDC_RESET_MESSAGES, 226, 130, 67, 14, WS_TABSTOP),
            res::GroupBox(L"Online Service", 4761, 7, 154, 286, 52),
            res::LText(L"Hier k\u00f6nnen Sie einen alternativen Online Service einstellen.", 4762, 14, 166, 200, 18),
            res::PushButton(L"Einstellen", P::IDC_ONLINE_SERVICE, 220, 166, 67, 14, WS_TABSTOP | WS_DISABLED),
            res::LText(L"Der Online Service ist in dieser Ausgabe nicht verf\u00fcgbar.", P::IDC_ONLINE_NOTE, 14, 188,
                       270, 10)});
}

// Three check boxes in rows of 13 units and a note below them: the last box ends at 33 + 10 = 43,
// the note starts at 50.
void RegisterExplorer() {
  using P = CPropPage_Explorer;
  Register(P::IDD, L"Explorer",
           {Check(L"Titel-Info als Namen im Explorer", P::IDC_TITLE_INFO, 7, 7),
            Check(L"Thumbnails von JEPGs ohne EXIF-Tag erzeugen", P::IDC_NON_EXIF, 7, 20),
            Check(L"\u00dcbergeordneten Ordner [..] im Explorer anzeigen", P::IDC_PARENT_ITEM, 7, 33),
            Note(P::IDC_CACHE_NOTE,
                 L"Der Cache f\u00fcr Cover und Fotovorschauen ist in dieser Ausgabe nicht verf\u00fcgbar.", 50)});
}

// Registers two templates with the same caption. A sheet gets only one of the two pages, chosen by
// the Windows version in the constructor of Pages, but that version is not known here, so both
// have to be available.
void RegisterFileTypes() {
  using N = CPropPage_NewFileTypes;
  // The explanation label starts empty: a template holds fixed text, while the string for it still
  // has a %s to be filled in.
  Register(N::IDD, L"Dateiformate",
           {res::LText(L"", N::IDC_EXPLANATION, 7, 7, 286, 40),
            res::PushButton(L"Dateitypenverkn\u00fcpfung \u00e4ndern", N::IDC_CHANGE, 7, 52, 140, 14, WS_TABSTOP)});
  using F = CPropPage_FileTypes;
  // The combo box height of 100 includes its opened list; closed, it takes one line. Between the
  // etched line at 26 and the check box at 198 the template places no control. The %s in the check
  // box text goes into the template as it stands, since nothing is formatted here.
  Register(F::IDD, L"Dateiformate",
           {res::ComboBox(F::IDC_CATEGORY, 7, 7, 150, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
            res::PushButton(L"Registrieren", F::IDC_REGISTER, 226, 7, 67, 14, WS_TABSTOP),
            res::Control(L"", F::IDC_LINE, L"Static", SS_ETCHEDHORZ, 7, 26, 286, 1),
            Check(L"%s Viewer nutzen", F::IDC_VIEWER, 7, 198)});
}

// Builds the page from a table instead of a written-out list. Each of the 11 rows yields a label,
// an edit field and a browse button, 33 controls in all.
void RegisterPaths() {
  using P = CPropPage_Path;
  // `x` and `y` are the upper left corner of the label; the edit field and the button are placed
  // relative to it, so moving a row means changing only these two numbers.
  struct Row {
    int label;
    const wchar_t* text;
    int edit, button;
    short x, y;
  };
  // Two columns; the rows a column hides close up.
  const Row rows[] = {
      {4699, L"Fotos:", P::IDC_PHOTOS, 1797, 7, 7},
      {4746, L"Videos:", P::IDC_VIDEOS, 1801, 7, 37},
      {4948, L"Audiodateien:", P::IDC_AUDIO, 1794, 7, 67},
      {4749, L"Synchronisationsordner", P::IDC_SYNC, 1807, 7, 97},
      {5135, L"Tempor\u00e4re Dateien:", P::IDC_TEMP, 1799, 7, 127},
      {4949, L"Playlisten:", P::IDC_PLAYLISTS, 1795, 155, 7},
      {4748, L"Fotoeditor:", P::IDC_PHOTO_EDITOR, 1803, 155, 37},
      {4745, L"Gekaufte Musik:", P::IDC_BOUGHT, 1805, 155, 67},
      {4750, L"Zielordner f\u00fcr Podcast-Downloads:", P::IDC_PODCASTS, 1811, 155, 97},
      {4747, L"Standardordner f\u00fcr Konvertierung:", P::IDC_CONVERSION, 1809, 155, 127},
      {4751, L"Zielordner f\u00fcr FaceID-Datenbank:", P::IDC_FACEID, 1813, 155, 157},
  };
  // Label, edit field and button are added in this order for each row, which makes Tab go from a
  // folder to its own button before the next folder.
  std::vector<res::DialogItem> items;
  // The row "Fotos:" at (7, 7) gives a label at y = 7, an edit field at (7, 18) and a button at
  // (128, 18). The button ends at 128 + 17 = 145, where the label of 138 units ends too, ten units
  // before the second column at 155. In that column the buttons end at 293, the right margin. The
  // lowest row ends at 157 + 11 + 13 = 181.
  for (const Row& row : rows) {
    items.push_back(res::LText(row.text, static_cast<DWORD>(row.label), row.x, row.y, 138, 9));
    // Adding an int to a short yields an int, hence the casts back to short for the positions.
    items.push_back(res::EditText(static_cast<DWORD>(row.edit), row.x, static_cast<short>(row.y + 11), 118, 13,
                                  ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER));
    items.push_back(res::PushButton(L"...", static_cast<DWORD>(row.button), static_cast<short>(row.x + 121),
                                    static_cast<short>(row.y + 11), 17, 13, WS_TABSTOP));
  }
  // The vector is empty or unspecified after the move, so this has to stay its last use.
  Register(P::IDD, L"Pfade", std::move(items));
}

// The two buffer sizes are read-only edit fields, each with a minus and a plus button, so the user
// cannot type a value. The latency slider is a common control; its window class must be registered
// before the page is created, or the dialog cannot be built.
void RegisterAudio() {
  using P = CPropPage_DS;
  // The MIDI box at 128 and the note at 130 overlap, which is harmless only while the box stays
  // hidden; showing it needs another place. The note and the latency text start empty because
  // their contents depend on the state at run time.
  Register(P::IDD, L"Audio",
           {res::LText(L"Ausgabeger\u00e4t:", 1890, 7, 9, 70, 9),
            res::ComboBox(P::IDC_MASTER, 80, 7, 150, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
            res::PushButton(L"Details", P::IDC_DETAILS_MASTER, 236, 7, 57, 13, WS_TABSTOP),
            res::GroupBox(L"Kopfh\u00f6rer", P::IDC_HEADPHONE_GROUP, 7, 24, 286, 34),
            Check(L"Kopfh\u00f6rer aktiv", P::IDC_HEADPHONES_ACTIVE, 14, 36, 64),
            res::ComboBox(P::IDC_HEADPHONE, 80, 35, 150, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
            res::PushButton(L"Details", P::IDC_DETAILS_HEADPHONE, 236, 35, 50, 13, WS_TABSTOP),
            res::LText(L"Audiopuffer (ms):", 1891, 7, 68, 80, 9),
            res::EditText(P::IDC_BUFFER_MS, 90, 66, 50, 13, ES_READONLY | WS_BORDER),
            res::PushButton(L"-", P::IDC_BUFFER_MINUS, 144, 66, 14, 13, WS_TABSTOP),
            res::PushButton(L"+", P::IDC_BUFFER_PLUS, 160, 66, 14, 13, WS_TABSTOP),
            res::PushButton(L"Standard", P::IDC_STANDARD, 236, 66, 57, 14, WS_TABSTOP),
            res::LText(L"Latenz:", 1892, 7, 88, 80, 9),
            res::Control(L"", P::IDC_LATENCY, L"msctls_trackbar32", TBS_HORZ | WS_TABSTOP, 88, 85, 140, 16),
            res::LText(L"", P::IDC_LATENCY_TEXT, 236, 88, 57, 9),
            res::LText(L"Harddiskpuffer (kB)", 1893, 7, 110, 80, 9),
            res::EditText(P::IDC_FILE_BUFFER, 90, 108, 50, 13, ES_READONLY | WS_BORDER),
            res::PushButton(L"-", P::IDC_FILE_MINUS, 144, 108, 14, 13, WS_TABSTOP),
            res::PushButton(L"+", P::IDC_FILE_PLUS, 160, 108, 14, 13, WS_TABSTOP),
            res::PushButton(L"Automatisch", P::IDC_AUTOMATIC, 236, 108, 57, 14, WS_TABSTOP),
            Hidden(P::IDC_SYNC_MIDI, L"Button", L"Sync MIDI to DirectSound", BS_AUTOCHECKBOX, 7, 128, 150, 10),
            Note(P::IDC_DEVICE_NOTE, L"", 130)});
}

// Of these controls 14 are hidden. CPropPage_Intel still exchanges data with most of them, so a
// hidden box carries its setting from the member to the window and back. Removing one here also
// requires removing its DDX line and its other uses in that class.
void RegisterVideo() {
  using P = CPropPage_Intel;
  // Hidden controls occupy the rows from 150 to 206, visible ones end with the note at 136 + 18 =
  // 154. The mode and monitor labels start empty and are filled by Refresh. The full-screen combo
  // box has no entries here; OnInitDialog adds the two it needs.
  Register(P::IDD, L"Video",
           {Hidden(P::IDC_PIII, L"Button", L"Pentium III", BS_AUTOCHECKBOX, 7, 150, 60, 10),
            Hidden(P::IDC_PIV, L"Button", L"Pentium 4", BS_AUTOCHECKBOX, 70, 150, 60, 10),
            Check(L"Automatische Optimierung der Videowiedergabe", P::IDC_OPTIMISE, 7, 7),
            Check(L"Seitenverh\u00e4ltnis korrigieren", P::IDC_ASPECT, 7, 20),
            Check(L"Deinterlacing wenn m\u00f6glich", P::IDC_DEINTERLACE, 7, 33),
            res::LText(L"DV-Video dekodieren in:", 4709, 7, 50, 100, 9),
            res::ComboBox(P::IDC_DV_SIZE, 110, 48, 120, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
            Hidden(P::IDC_FORCE_320, L"Button", L"320 x 240 erzwingen", BS_AUTOCHECKBOX, 140, 150, 80, 10),
            Hidden(P::IDC_MULTI_MONITOR, L"Button", L"Multimonitor", BS_AUTOCHECKBOX, 7, 162, 60, 10),
            Hidden(P::IDC_AUTO_RESOLUTION, L"Button", L"Aufl\u00f6sung", BS_AUTOCHECKBOX, 70, 162, 60, 10),
            Hidden(P::IDC_READ_BUFFER, L"Button", L"Lesepuffer", BS_AUTOCHECKBOX, 140, 162, 60, 10),
            Hidden(P::IDC_AVOID_SEEKING, L"Button", L"Kein Suchen", BS_AUTOCHECKBOX, 210, 162, 60, 10),
            Hidden(P::IDC_READ_BUFFER_SIZE, L"Edit", L"", WS_BORDER, 7, 174, 30, 12),
            Hidden(P::IDC_READ_BUFFER_MB, L"Static", L"", kText, 40, 174, 80, 9),
            Hidden(P::IDC_SPIN, L"msctls_updown32", L"", 0, 120, 174, 10, 12),
            Hidden(P::IDC_PRIORITY, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL, 140, 174, 80, 80),
            Hidden(P::IDC_CAPTURE_GROUP, L"Button", L"Video-Capture", BS_GROUPBOX, 7, 186, 100, 20),
            Hidden(P::IDC_CAPTURE_TEXT, L"Static", L"", kText, 110, 188, 120, 9),
            Hidden(P::IDC_SET_CAPTURE, L"Button", L"Einstellen", BS_PUSHBUTTON, 236, 186, 57, 14),
            res::GroupBox(L"Vollbild", 4710, 7, 68, 286, 64),
            res::ComboBox(P::IDC_FULLSCREEN, 14, 80, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP),
            Check(L"Aufl\u00f6sung des Desktops verwenden", P::IDC_USE_WINDOWS_RES, 100, 81, 140),
            res::LText(L"", P::IDC_MODE_TEXT, 14, 98, 200, 9),
            res::LText(L"", P::IDC_MONITOR_TEXT, 14, 110, 200, 9),
            res::PushButton(L"Einstellen", P::IDC_SET_MODE, 230, 96, 57, 14, WS_TABSTOP),
            Note(P::IDC_ENGINE_NOTE,
                 L"Der Vollbildmodus zeigt das Bild in dieser Gr\u00f6\u00dfe auf der gew\u00e4hlten Anzeige; deren eigener Modus bleibt.",
                 136)});
}

// Five settings are present only as hidden boxes and three are visible. The dialog manager skips
// hidden controls when the user presses Tab, so the mixed order of the list does not disturb the
// keyboard.
void RegisterDatabase() {
  using P = CPropPage_Database;
  // The hidden boxes stand in two columns that do not touch: the first ends at 7 + 140 = 147, the
  // second starts at 150.
  Register(P::IDD, L"Datenbank",
           {Hidden(P::IDC_SYNC_LIBRARY, L"Button", L"Datenbank automatisch abgleichen", BS_AUTOCHECKBOX, 7, 150, 140,
                   10),
            Hidden(P::IDC_KEEP_STATES, L"Button", L"Alte Datenbankst\u00e4nde behalten", BS_AUTOCHECKBOX, 150, 150, 140,
                   10),
            Check(L"90-sek\u00fcndigen Ausschnitt eines Titels zur Analyse verwenden", P::IDC_EXCERPT, 7, 7),
            Hidden(P::IDC_SIM_TOOLTIP, L"Button", L"\u00c4hnlichkeits-Tooltip", BS_AUTOCHECKBOX, 7, 162, 140, 10),
            Hidden(P::IDC_PROFILE_DOWNLOAD, L"Button", L"Profile laden", BS_AUTOCHECKBOX, 150, 162, 140, 10),
            Hidden(P::IDC_SORT_UNPLAYABLE, L"Button", L"Nicht abspielbare zuletzt", BS_AUTOCHECKBOX, 7, 174, 140, 10),
            Check(L"freeDB-Ergebnisse in einer separaten Ansicht darstellen", P::IDC_FREEDB_VIEW, 7, 20),
            Check(L"Titel direkt nach dem Import analysieren", P::IDC_ANALYSE_AFTER_IMPORT, 7, 33),
            Note(P::IDC_ANALYSIS_NOTE,
                 L"Die \u00c4hnlichkeitsanalyse ist in dieser Ausgabe nicht verf\u00fcgbar; ihre Einstellungen bleiben "
                 L"erhalten.",
                 50)});
}

}  // namespace

// Called by the constructor of the sheet, by RunOptionsSheet and by the constructor of the video
// page, so the texts and templates exist whichever of them comes first. Repeated calls do nothing.
void RegisterOptionsResources() {
  static std::once_flag once;
  // A second thread waits here until the first has registered everything. Should the registration
  // throw, the flag stays unset and the next call runs the whole list again.
  std::call_once(once, [] {
    RegisterCommon();
    RegisterExplorer();
    RegisterFileTypes();
    RegisterPaths();
    RegisterAudio();
    RegisterVideo();
    RegisterDatabase();
    // The table has static storage, so its texts outlive every dialog. The count comes from the
    // array itself and follows when a row is added.
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}
