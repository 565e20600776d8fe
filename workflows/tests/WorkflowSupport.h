#pragma once
// What the workflows share: a run of the built program in a fresh home, as
// a person starts it, driven only through the X server's input (XTest) and
// judged only from outside: the X server's windows, pictures of the screen,
// the sound the WAV-file device wrote, the files, and the library as
// isql-fb reads it once the program's database server has ended.

#include "platform/win32/base/Types.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/Ocr.h"
#include "platform/testing/ScreenPicture.h"

namespace workflow {

struct Point {
  int x = 0, y = 0;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
};

// A top-level window of the X server as a person sees it.
struct Window {
  unsigned long id = 0;
  std::string title;  // _NET_WM_NAME, else WM_NAME
  Rect rect;
};

// The shown (mapped) top-level windows, topmost last.
std::vector<Window> ShownWindows();
// The shown top-level window whose title matches the regular expression
// (ECMAScript, whole title), once it is there; none after `milliseconds`.
std::optional<Window> WaitForWindow(const std::string& titleRegex, int milliseconds = 20000);
// True once no shown top-level window's title matches.
bool WaitForWindowGone(const std::string& titleRegex, int milliseconds = 20000);
// A shown untitled top-level window of that size (a pop-up, the start
// screen, a marker of the guided tour) that was not among `before`.
std::optional<Window> WaitForNewUntitled(const std::vector<Window>& before, int minWidth, int minHeight,
                                         int milliseconds = 10000);
// The window's rectangle now (empty once it is gone).
Rect WindowRect(unsigned long id);

// A picture of the whole screen, kept as build/screenshots/workflow-<name>.png;
// its pixels for judging.
sonvera::testing::ScreenPicture Screenshot(const std::string& name);
// The picture's share (0..1) of pixels in the rectangle that differ from
// the other picture's.
double ChangedShare(const sonvera::testing::ScreenPicture& a, const sonvera::testing::ScreenPicture& b,
                    const Rect& where);
// Whether the rectangle of the picture shows text (strokes of ink on
// its ground; borders and lines do not count).
bool ShowsText(const sonvera::testing::ScreenPicture& picture, const Rect& where);
// The middle row of the highlighted (selected) row of a list or tree
// whose column x runs from top to bottom on screen: the first band of at
// least ten rows of one colour that is not the column's ground; -1 when
// there is none.
int SelectedRowMiddle(const sonvera::testing::ScreenPicture& picture, int x, int top, int bottom);

// The share (0..1) of the rectangle's pixels within `tolerance` of the
// colour in each channel; 0 for an empty rectangle.
double ColourShare(const sonvera::testing::ScreenPicture& picture, const Rect& where, int r, int g, int b,
                   int tolerance = 20);
// tesseract's reading of the window's rectangle on the screenshot kept as
// `name` (taken with Screenshot).
sonvera::testing::OcrText ReadWindowText(const std::string& name, const Window& window);
// The middle of the position bar's thumb (its blue pixels, along the bar's
// middle line) in a picture of the screen; -1 when the bar shows none.
int ThumbOf(const sonvera::testing::ScreenPicture& picture, const Rect& bar);

// The line of text tesseract reads (German) in the rectangle of the
// screenshot saved under `name` (light text on a dark list: grey, inverted,
// four times as large); empty when a tool fails.
std::string ReadTextLine(const std::string& name, const Rect& where);
// Whether each of `texts` stands in `line` as whole words, in this order:
// a row whose texts were drawn over each other reads as neither.
bool ReadsInOrder(const std::string& line, const std::vector<std::string>& texts);

// Input as a person gives it: the pointer is moved there first and rests
// a moment (controls track the pointer), then the buttons or keys.
void MoveTo(int x, int y);
void Click(int x, int y);
// A click with the modifier key held ("shift", "ctrl").
void Click(int x, int y, const std::string& modifier);
void DoubleClick(int x, int y);
void RightClick(int x, int y);
// Presses the left button at (x0, y0), moves in steps to (x1, y1), releases.
void Drag(int x0, int y0, int x1, int y1);
// Turns the wheel at (x, y): `notches` towards the user (down) when
// positive, away from them when negative.
void Wheel(int x, int y, int notches);
// Another program's file drop (XDND, the copy action) of the host paths
// onto the top-level `window` at the screen point; true when the program
// took it (its XdndFinished said so) within 15 seconds.
bool DropFilesFromOutside(unsigned long window, int x, int y, const std::vector<std::string>& paths);
// A key or a combination of keysyms joined by '+' ("Return", "alt+d").
void Key(const std::string& combo, int times = 1);
// Types the printable ASCII text.
void Type(const std::string& text);
// Waits that long (for what a person waits for by sight: a sound to play).
void Pause(int milliseconds);

// True when the shown dialog has the system's frame and caption (a
// property sheet, a dialog of the system's own); false for a skinned
// dialog, which draws its caption bar and frame in its client area.
bool HasSystemCaption(const Window& dialog);

// The point of a dialog template's item centre (dialog units) in a dialog
// window shown on the screen: the template's `width` x `height` dialog
// units scaled to the window's client area: below the system's caption
// inside a thin frame where the dialog has them (`captioned` and
// HasSystemCaption), else the whole window.
// The skin's caption bar in its dialogs (the default skin's 24 pixels).
constexpr int kCaptionBar = 24;
struct DialogLayout {
  int width, height;
  bool captioned = true;
  // A skinned dialog drawn on a picture of its skin: the pixels its
  // template fills from the window's top left corner (0: the client area).
  int filledWidth = 0, filledHeight = 0;
  // A skinned dialog whose template controls moved below the skin's
  // caption bar: the bar's height above them (the template then fills the
  // client area below it).
  int captionBar = 0;
  Point At(const Window& dialog, double x, double y) const;
  // The centre of the item at (x, y) of size (cx, cy).
  Point Centre(const Window& dialog, int x, int y, int cx, int cy) const {
    return At(dialog, x + cx / 2.0, y + cy / 2.0);
  }
};
void ClickItem(const Window& dialog, const DialogLayout& layout, int x, int y, int cx, int cy);
// A layout in pixels of the dialog's client area (its window less the
// system's frame and caption where it has them).
DialogLayout ClientPixels(const Window& dialog);

// The main window's fixed places in the default skin at its first size
// (1000 x 680), from its top left corner: the menu bar's titles, the first
// row of the library list and a row's height, the search field, the
// console's buttons and its title field, the cover pane.
namespace mainwin {
constexpr Point kMenuFile{62, 19}, kMenuEdit{137, 19}, kMenuMyMusic{224, 19}, kMenuWindow{397, 19},
    kMenuProvide{480, 19}, kMenuHelp{575, 19};
constexpr int kListX = 330, kFirstRowY = 89, kRowHeight = 17;
constexpr Point kSearch{380, 47};
constexpr Point kPrevious{281, 583}, kPlay{315, 583}, kStop{355, 583}, kNext{393, 583};
constexpr Rect kTitleField{522, 572, 305, 22};
constexpr Rect kSeekBar{522, 601, 305, 14};
constexpr Rect kCover{13, 484, 248, 180};
constexpr Rect kStatus{186, 416, 300, 12};
// The adviser pane below the library's list: its header line and its strip.
constexpr Rect kAdviserHeader{258, 441, 720, 18};
constexpr Rect kAdviserStrip{280, 466, 680, 88};
// "Lieblingstitel" in the lower tree's playlists.
constexpr Point kFavouriteSongsNode{100, 443};
}  // namespace mainwin

// One run of the program in a fresh home named after the test, with the
// fixture library (twelve tagged titles in artist/album folders, see
// make_library.py) in <home>/Musiksammlung, playing into the WAV-file
// device <home>/out.wav. The run is stopped, with its database server, when
// the session goes, also after a failed assertion.
class Session {
 public:
  explicit Session(const std::string& name);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts the program as a person starts it (no switch, no skipped
  // window) and waits for its main window; false when it did not show.
  bool Start();
  // A further "NAME=value" of the program's environment from the next
  // start on (what the machine's set-up would give it).
  void AddEnvironment(const std::string& entry) { m_environment.push_back(entry); }
  // The shown main window of the run.
  const Window& Main() const { return m_main; }
  // A point of the main window, from its top left corner.
  Point InMain(Point p) const { return {m_main.rect.x + p.x, m_main.rect.y + p.y}; }
  void ClickInMain(Point p) const;
  // Closes the main window as a person does with the window's close box
  // (the close request of the window manager) and waits for the run to
  // end; its exit code, 999 when it had to be ended.
  DWORD Close(int milliseconds = 60000);
  // Waits for the run to end by itself (a person closed it inside the
  // window); its exit code, 999 when it had to be ended.
  DWORD WaitForEnd(int milliseconds = 60000);
  // The run ends by itself and starts the program again: waits for its end
  // and for the new run's main window, which the session then goes on with
  // (its exit code cannot be read: the session did not start it). False
  // when the run did not end or no new run showed its window.
  bool TakeRestarted(int milliseconds = 90000);
  bool Running() const;

  const std::string& Home() const { return m_home; }
  std::string Library() const { return m_home + "/Musiksammlung"; }
  // The folder as the program's fields show and take it ("Z:\...").
  static std::string Mapped(const std::string& hostPath);
  std::string SoundFile() const { return m_home + "/out.wav"; }

  // The program's menu: a click on the menu bar's title, then `downs`
  // presses of Down (the first goes to the first item; separators are
  // passed over) and Return.
  bool Menu(Point title, int downs);

  // A query on the library once the run has ended (isql-fb on the home's
  // database with the private server's configuration): isql's output.
  std::string Query(const std::string& sql) const;
  // The number a query "SELECT 'N=' || COUNT(*) ..." gives, -1 on failure.
  int Count(const std::string& sql) const;

 private:
  std::string m_home;
  HANDLE m_process = nullptr;
  Window m_main;
  std::vector<std::string> m_environment;
};

// The fixture library's titles.
constexpr int kTitles = 12;

// A list of the main window: the centre of its first row's text and its
// rows' height, from the window's top left corner.
struct ListPlace {
  int x, firstY, rowHeight;
};
constexpr ListPlace kLibraryList{mainwin::kListX, mainwin::kFirstRowY, mainwin::kRowHeight};

// The row `row` (0 the first) of a list of the main window, and the centre
// of its text.
Rect ListRow(const Session& session, int row, const ListPlace& list = kLibraryList);
Point ListRowPoint(const Session& session, int row, const ListPlace& list = kLibraryList);

// True once the list shows exactly `rows` rows with text (the next row
// empty), looked at for at most `seconds`; the last look is kept as the
// screenshot `name`.
bool ListShows(const Session& session, int rows, const std::string& name, int seconds = 30,
               const ListPlace& list = kLibraryList);

// A fresh start through the wizard with no music, then the fixture library
// imported from the menu with its folder typed: the list shows its titles.
void StartWithTheLibrary(Session& session, const std::string& name);

// Appends `text` to the installation's configuration ("Installation.ini",
// made by the first start below the session's home) for the next start.
void AppendToInstallationIni(const Session& session, const std::string& text);

// A dialog that a step opened: the first new titled window (wider than
// 100 pixels) besides the session's main window and those of `before`;
// none after `milliseconds`.
std::optional<Window> WaitForNewDialog(const Session& session, const std::vector<Window>& before,
                                       int milliseconds = 10000);
// True once the window is gone (its rectangle empty), looked at every
// tenth of a second for `milliseconds`.
bool WaitForClosed(const Window& window, int milliseconds = 5000);

// The explorer's ("Meine Laufwerke") folder tree: the screen point of the
// row `rows` below (above, when negative) its highlighted folder, found on
// a screenshot named shotName. The tree scrolls by as much as the folders
// round the home allow, so rows are counted from the highlight, never from
// the tree's top. {-1, -1} when nothing is highlighted.
Point ExplorerTreeRow(const Session& session, int rows, const std::string& shotName);

// From the library page to the explorer on the first album's folder:
// "Meine Laufwerke", the folder tree's "Musiksammlung" (the row below the
// highlighted home's "Music", found on the screenshot <name>-drives), then
// the list's first folder twice (artist, album).
void OpenTheFirstAlbumsFolder(Session& session, const std::string& name);

// The item menu of the list row at (x, y) of the screen (a click on the row,
// then a right click), its item chosen as Session::Menu does.
bool ItemMenu(int x, int y, int downs);

// The first start as a person meets it: the start screen ("Los geht´s!"),
// the first-start wizard (its music folder typed into its field, or
// chosen with its "..." folder chooser, or no music at all), its ready page
// (OK), and the guided tour that OK starts, ended from the help menu.
enum class FirstStartMusic { Typed, Chosen, NoMusic };
void GoThroughFirstStart(Session& session, FirstStartMusic music);

// "Meine Musik -> Musik importieren..." with the folder typed into the
// page's field, or chosen with its "..." chooser; Start.
void ImportFromMenu(Session& session, const std::string& folder, bool withChooser);

// In the folder chooser "Ordner suchen" (a tree on the folder the field
// named, or the music folder): walks the tree with the keyboard to the
// `name`d folder beside the one it starts on and confirms with Return.
void ChooseSiblingFolder(const std::string& shotName);

// Sound the WAV-file device wrote, as sox measures it: its length in
// seconds and the RMS amplitude of the part [from, from + length).
double SoundSeconds(const std::string& wav);
double SoundRms(const std::string& wav, double from, double length);
// Whether the session's WAV-file device is sounding: after `milliseconds`
// more, the last 0.8 s it wrote carry a tone (the device writes silence
// while the decks stand or pause). The engine fills the device ahead of
// time: the file's end shows a change of state two seconds late.
bool Sounding(const Session& session, int milliseconds = 3000);
// The pitch of the last 0.8 s the device wrote, sox's rough frequency (the
// fixture's titles are tones of a pitch of their own, 55 Hz apart); -1
// when sox gives none.
double LastPitch(const Session& session);

}  // namespace workflow
