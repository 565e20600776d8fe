/*
 * Plays the part of the person at the screen: it sends pointer and key input to X, finds windows
 * by title, size or being new, and judges pictures of the screen pixel by pixel. Almost nothing is
 * signalled back by the program, so the waits poll the window list or a fresh picture until a
 * deadline. A Session owns one home folder and the process running in it; its main window, found
 * by Start or TakeRestarted, is the origin for clicks given in main window coordinates. A usual
 * run is Start, GoThroughFirstStart, the steps of the test, then Close, whose exit code is judged.
 * The database and sound helpers read the files the program leaves in that home.
 */
#include "workflows/tests/WorkflowSupport.h"

#include <map>
#include <tuple>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "app/tests/ProgramProcess.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/files/PathMapping.h"

// Xlib last: its macros (None, Status, Bool...) would rename names above.
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace workflow {

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

void Rest(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Polls `done` every 100 ms for at most `milliseconds`.
template <typename F>
bool Within(int milliseconds, F done) {
  // The condition is asked before the clock is looked at, so it runs at least once, even with 0
  // milliseconds. The deadline does not interrupt a running condition: a slow one makes the wait
  // longer than asked.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    Rest(100);
  }
}

// A window may vanish between being listed and being asked for its attributes or title. Xlib's
// default handler would end the whole test program on that error.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

std::string TitleOf(Display* d, ::Window w) {
  // The UTF-8 title is asked for first because the windows have umlauts in their titles; the older
  // WM_NAME is the fallback when the first is absent, empty or of another type.
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The call reports Success for an absent property too, so the type and the format decide whether
  // there is text. The length 1024 counts units of four bytes, which gives room for 4096 bytes of
  // title.
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data != nullptr && type == utf8 && format == 8)
    title.assign(reinterpret_cast<char*>(data), count);
  if (data != nullptr) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// The expression has to match the whole title: "Import" does not find "Lokale Musik importieren".
// A window without a title never matches, not even ".*".
bool TitleMatches(const Window& w, const std::string& regex) {
  return !w.title.empty() && std::regex_match(w.title, std::regex(regex));
}

}  // namespace

// Acts as another program that drags files over the window at screen position (x, y) and drops
// them, speaking the XDND protocol on a connection of its own. It blocks until the target has
// finished or refused, at most about 15 seconds, and returns true only when the target's
// XdndFinished says it accepted the drop.
bool DropFilesFromOutside(unsigned long window, int x, int y, const std::vector<std::string>& paths) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
  // The source window is never mapped. It exists to own the selection and to be the address the
  // target answers to.
  const ::Window to = window, source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // The paths as a uri-list, bytes outside the plain ones escaped.
  std::string uris;
  for (const std::string& path : paths) {
    uris += "file://";
    // The byte is taken unsigned so that those above 127 come out as two hex digits: a blank
    // becomes %20, and an "ü" in UTF-8 becomes %C3%BC.
    for (unsigned char c : path) {
      if (std::isalnum(c) || std::strchr("/-_.~", c) != nullptr) {
        uris += static_cast<char>(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        uris += escaped;
      }
    }
    uris += "\r\n";
  }
  // The selection has to be owned before the target hears of the drag, since it may ask for the
  // data as soon as it knows the types.
  XSetSelectionOwner(d, atom("XdndSelection"), source, CurrentTime);
  // Each message carries the source window in its first field. The field l[3], the time stamp of
  // XdndPosition, is not passed in and stays 0.
  auto send = [&](const char* message, long l1, long l2, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = atom(message);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, to, False, NoEventMask, &e);
    XFlush(d);
  };
  // The position travels as one number, x in the upper 16 bits and y in the lower: (300, 200)
  // becomes 300 * 65536 + 200 = 19661000.
  const long where = (static_cast<long>(x) << 16) | y, copy = static_cast<long>(atom("XdndActionCopy"));
  // The top byte of the first value is the protocol version, 5. Its lowest bit stays clear, which
  // says that the types offered fit into the message itself; here it is a single one.
  send("XdndEnter", 5L << 24, static_cast<long>(atom("text/uri-list")), 0);
  send("XdndPosition", 0, where, copy);
  bool dropped = false, finished = false, taken = false;
  int positions = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!finished && std::chrono::steady_clock::now() < end) {
    while (!finished && XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest) {
        XSelectionRequestEvent& r = e.xselectionrequest;
        // The data must lie in the requestor's property before the SelectionNotify below is sent,
        // because the target reads it on that event.
        XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
        XEvent n{};
        n.xselection.type = SelectionNotify;
        n.xselection.requestor = r.requestor;
        n.xselection.selection = r.selection;
        n.xselection.target = r.target;
        n.xselection.property = r.property;
        n.xselection.time = r.time;
        XSendEvent(d, r.requestor, False, NoEventMask, &n);
        XFlush(d);
      } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus")) {
        // The lowest bit of XdndStatus means the target would take the drop here. Further answers
        // may still arrive after that, and `dropped` keeps them from sending a second XdndDrop.
        if ((e.xclient.data.l[1] & 1) && !dropped) {
          dropped = true;
          send("XdndDrop", 0, CurrentTime, 0);
        } else if (!dropped && ++positions < 40) {
          Rest(50);
          send("XdndPosition", 0, where, copy);
        } else if (!dropped) {
          // Refused throughout: the drag leaves.
          send("XdndLeave", 0, 0, 0);
          finished = true;
        }
      } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
        taken = (e.xclient.data.l[1] & 1) != 0;
        finished = true;
      }
    }
    // XPending does not block, so without this rest the loop would spin at full load while the
    // target works.
    Rest(5);
  }
  // The source window has to live until here: destroying it earlier would give up the selection
  // while the target may still be fetching the paths.
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  return taken;
}

// Lists the viewable children of the root window with their titles. Their positions are relative
// to the root and so are screen coordinates. X gives the children from the bottom of the stack to
// the top, and the list keeps that order.
std::vector<Window> ShownWindows() {
  std::vector<Window> out;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return out;
  // The handler is one for the whole process, so the previous one is kept and put back below.
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
      out.push_back({children[i], TitleOf(d, children[i]), {a.x, a.y, a.width, a.height}});
    }
    if (children != nullptr) XFree(children);
  }
  // Errors arrive late. The round trip brings in those still on their way while the ignoring
  // handler is set; without it they could reach the restored one.
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return out;
}

// The loop does not stop at the first match, so of several matching windows the topmost is
// returned. Nothing is returned when the time runs out.
std::optional<Window> WaitForWindow(const std::string& titleRegex, int milliseconds) {
  std::optional<Window> found;
  Within(milliseconds, [&] {
    for (const Window& w : ShownWindows())
      if (TitleMatches(w, titleRegex)) found = w;
    return found.has_value();
  });
  return found;
}

// Also true at once when no such window was ever shown, so a test should have seen the window
// before it waits for its end.
bool WaitForWindowGone(const std::string& titleRegex, int milliseconds) {
  return Within(milliseconds, [&] {
    for (const Window& w : ShownWindows())
      if (TitleMatches(w, titleRegex)) return false;
    return true;
  });
}

// Finds menus and pop-ups, which carry no title. `before` has to be taken ahead of the click that
// opens the window, or the new one counts as old; an empty list lets windows already shown match
// too. The least size keeps out small pop-ups.
std::optional<Window> WaitForNewUntitled(const std::vector<Window>& before, int minWidth, int minHeight,
                                         int milliseconds) {
  std::optional<Window> found;
  Within(milliseconds, [&] {
    for (const Window& w : ShownWindows()) {
      bool old = false;
      for (const Window& b : before) old |= b.id == w.id;
      if (!old && w.title.empty() && w.rect.width >= minWidth && w.rect.height >= minHeight) found = w;
    }
    return found.has_value();
  });
  return found;
}

// An empty rectangle means the window is not shown now. Callers take a width of 0 as the sign that
// it has closed.
Rect WindowRect(unsigned long id) {
  for (const Window& w : ShownWindows())
    if (w.id == id) return w.rect;
  return {};
}

// Saves the picture under a name that ReadTextLine and ReadWindowText build again from the same
// `name`, so it has to be called before them. A failed picture marks the test as failed but does
// not stop it.
sonvera::testing::ScreenPicture Screenshot(const std::string& name) {
  sonvera::testing::ScreenPicture picture;
  const std::string path = sonvera::testing::ScreenshotPath("workflow-" + name + ".png");
  EXPECT_TRUE(picture.Take(path)) << path;
  return picture;
}

// Reads the saved picture called `name`, not the present screen. The small strip is enlarged
// fourfold for the reading. An empty result stands both for a failed reading and for a strip
// without text.
std::string ReadTextLine(const std::string& name, const Rect& where) {
  const auto read =
      sonvera::testing::ReadPictureText(sonvera::testing::ScreenshotPath("workflow-" + name + ".png"), where.x, where.y,
                                        where.width, where.height, {/*segmentation=*/7, /*scalePercent=*/400});
  if (!read.ok) return {};
  std::string line = read.text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\f' || line.back() == ' ')) line.pop_back();
  return line;
}

// Looks for the texts as whole words, each behind the end of the one before. In "12 Titel 3" the
// text "2" is not found, as a digit stands before it, while "Titel" (at 3, ending at 8) and then
// "3" (at 9) are. An empty list of texts is true.
bool ReadsInOrder(const std::string& line, const std::vector<std::string>& texts) {
  auto boundary = [&](size_t at) { return at >= line.size() || !std::isalnum(static_cast<unsigned char>(line[at])); };
  size_t from = 0;
  for (const std::string& text : texts) {
    size_t at = line.find(text, from);
    while (at != std::string::npos && !((at == 0 || boundary(at - 1)) && boundary(at + text.size())))
      at = line.find(text, at + 1);
    if (at == std::string::npos) return false;
    from = at + text.size();
  }
  return true;
}

// Compares exact colours: a difference of one step in one channel counts as a change. Both
// pictures are read at the same screen place, so the window must not have moved between them.
double ChangedShare(const sonvera::testing::ScreenPicture& a, const sonvera::testing::ScreenPicture& b,
                    const Rect& where) {
  long changed = 0, all = 0;
  for (int y = where.y; y < where.Bottom(); ++y)
    for (int x = where.x; x < where.Right(); ++x) {
      ++all;
      changed += a.At(x, y) != b.At(x, y);
    }
  return all == 0 ? 0.0 : static_cast<double>(changed) / static_cast<double>(all);
}

// Walks down one pixel column and returns the middle of the first band of a single colour, at
// least 10 pixels high, that is not the column's commonest colour. A band from 100 up to but not
// including 117 gives (100 + 117) / 2 = 108. Shorter runs, such as strokes of letters, are passed
// over; -1 means no band.
int SelectedRowMiddle(const sonvera::testing::ScreenPicture& picture, int x, int top, int bottom) {
  std::map<long, int> counts;
  for (int y = top; y < bottom; ++y) ++counts[picture.At(x, y)];
  long ground = 0;
  int most = -1;
  for (const auto& [colour, n] : counts)
    if (n > most) most = n, ground = colour;
  for (int y = top; y < bottom;) {
    const long colour = picture.At(x, y);
    int end = y;
    while (end < bottom && picture.At(x, end) == colour) ++end;
    if (colour != ground && end - y >= 10) return (y + end) / 2;
    y = end;
  }
  return -1;
}

// The strip in which a row's text is looked for, in screen coordinates, with rows counted from 0.
// `firstY` is the middle of the first row: with 85 there and rows of 17 pixels, row 2 begins at 85
// - 7 + 2 * 17 = 112 and ends after 14 pixels.
Rect ListRow(const Session& s, int row, const ListPlace& list) {
  return {s.Main().rect.x + list.x - 66, s.Main().rect.y + list.firstY - 7 + row * list.rowHeight, 160, 14};
}

Point ListRowPoint(const Session& s, int row, const ListPlace& list) {
  return s.InMain({list.x, list.firstY + row * list.rowHeight});
}

// Checks the number of rows by two strips only: row `rows` - 1 has to show text and the one after
// it none. With 0 rows just the first strip is looked at, which must be empty. It looks twice a
// second, and each look overwrites the picture `name`.
bool ListShows(const Session& s, int rows, const std::string& name, int seconds, const ListPlace& list) {
  for (int i = 0; i < seconds * 2; ++i) {
    const sonvera::testing::ScreenPicture picture = Screenshot(name);
    const bool last = rows == 0 || ShowsText(picture, ListRow(s, rows - 1, list));
    if (last && !ShowsText(picture, ListRow(s, rows, list))) return true;
    Pause(500);
  }
  return false;
}

// A fatal assertion leaves only the function it stands in, hence the wrapping of each step.
// Callers have to wrap this function the same way, or their test goes on without a library.
void StartWithTheLibrary(Session& s, const std::string& name) {
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(ListShows(s, kTitles, name + "-library")) << "the list does not show the imported titles";
}

// Needs a first start to have made the file. The text is added as it stands, so it has to bring
// its own line ends.
void AppendToInstallationIni(const Session& s, const std::string& text) {
  std::string installation;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(s.Home()))
    if (entry.path().filename() == "Installation.ini") installation = entry.path().string();
  ASSERT_FALSE(installation.empty()) << "the first start made no Installation.ini";
  std::ofstream(installation, std::ios::app) << text;
}

// In contrast to WaitForNewUntitled this wants a title and a width above 100. The main window is
// left out even if `before` does not hold it. The time is counted in tries of 100 ms, so below 100
// it does not look at all.
std::optional<Window> WaitForNewDialog(const Session& session, const std::vector<Window>& before, int milliseconds) {
  for (int i = 0; i < milliseconds / 100; ++i) {
    for (const Window& w : ShownWindows()) {
      bool old = w.id == session.Main().id;
      for (const Window& b : before) old |= b.id == w.id;
      if (!old && !w.title.empty() && w.rect.width > 100) return w;
    }
    Pause(100);
  }
  return std::nullopt;
}

bool WaitForClosed(const Window& window, int milliseconds) {
  for (int i = 0; i < milliseconds / 100; ++i, Pause(100))
    if (WindowRect(window.id).width == 0) return true;
  return false;
}

// Finds the highlighted folder by its colour and counts from there, `rows` down or, if negative,
// up, at 17 pixels a row. A highlight centred at 208 and 1 row give 225. The result is a screen
// point to click; {-1, -1} means that no row is highlighted.
Point ExplorerTreeRow(const Session& session, int rows, const std::string& shotName) {
  const Point top = session.InMain({263, 64}), bottom = session.InMain({263, 398});
  const int selected = SelectedRowMiddle(Screenshot(shotName), top.x, top.y, bottom.y);
  if (selected < 0) return {-1, -1};
  return {session.InMain({406, 0}).x, selected + rows * 17};
}

bool ShowsText(const sonvera::testing::ScreenPicture& picture, const Rect& where) {
  // The ground is the rectangle's commonest colour; ink is what stands off
  // it by a third of the scale. Rows and columns that are ink over four
  // fifths of their length are lines, not text. Text crosses two strokes
  // or more on at least three pixel rows.
  auto level = [](long p) { return ((p >> 16 & 0xFF) * 3 + (p >> 8 & 0xFF) * 6 + (p & 0xFF)) / 10; };
  // The colours are brought down to 256 grey levels before counting. Slightly different tints thus
  // fall together, and the commonest level is the ground.
  std::vector<int> counts(256);
  for (int y = where.y; y < where.Bottom(); ++y)
    for (int x = where.x; x < where.Right(); ++x) ++counts[static_cast<size_t>(level(picture.At(x, y)) & 0xFF)];
  int ground = 0;
  for (int i = 1; i < 256; ++i)
    if (counts[size_t(i)] > counts[size_t(ground)]) ground = i;
  auto ink = [&](int x, int y) { return std::abs(static_cast<int>(level(picture.At(x, y))) - ground) > 85; };
  std::vector<bool> lineColumn(static_cast<size_t>(std::max(where.width, 0)));
  for (int x = 0; x < where.width; ++x) {
    int n = 0;
    for (int y = where.y; y < where.Bottom(); ++y) n += ink(where.x + x, y);
    // In a strip 14 pixels high a column is a line from 12 ink pixels on: 12 * 5 = 60 reaches 14 *
    // 4 = 56, while 11 * 5 = 55 does not.
    lineColumn[size_t(x)] = n * 5 >= where.height * 4;
  }
  int textRows = 0;
  for (int y = where.y; y < where.Bottom(); ++y) {
    int n = 0, strokes = 0;
    bool in = false;
    for (int x = 0; x < where.width; ++x) {
      // Columns that are lines do not count as strokes, so the borders of a grid are not taken for
      // letters. The ink sum below still includes them, as it serves to recognise horizontal
      // lines.
      const bool on = ink(where.x + x, y) && !lineColumn[size_t(x)];
      n += ink(where.x + x, y);
      if (on && !in) ++strokes;
      in = on;
    }
    // In a strip 160 pixels wide a row with 128 or more ink pixels is a line and is not counted,
    // whatever its strokes.
    if (n * 5 < where.width * 4 && strokes >= 2) ++textRows;
  }
  return textRows >= 3;
}

void MoveTo(int x, int y) {
  sonvera::testing::XMoveTo(x, y);
  Rest(150);
}

void Click(int x, int y) {
  MoveTo(x, y);
  sonvera::testing::XButton(1, true);
  Rest(60);
  sonvera::testing::XButton(1, false);
  Rest(200);
}

// The key is pressed before the button and let go after it, so the program sees the modifier
// during the whole click.
void Click(int x, int y, const std::string& modifier) {
  MoveTo(x, y);
  sonvera::testing::XHoldKey(modifier, true);
  Rest(60);
  Click(x, y);
  sonvera::testing::XHoldKey(modifier, false);
  Rest(100);
}

// The two presses are 30 + 80 = 110 ms apart. Two calls of Click would put 60 + 200 + 150 = 410 ms
// between them, which risks being taken as two single clicks.
void DoubleClick(int x, int y) {
  MoveTo(x, y);
  for (int i = 0; i < 2; ++i) {
    sonvera::testing::XButton(1, true);
    Rest(30);
    sonvera::testing::XButton(1, false);
    Rest(80);
  }
  Rest(200);
}

void RightClick(int x, int y) {
  MoveTo(x, y);
  sonvera::testing::XButton(3, true);
  Rest(60);
  sonvera::testing::XButton(3, false);
  Rest(300);
}

void Drag(int x0, int y0, int x1, int y1) {
  MoveTo(x0, y0);
  sonvera::testing::XButton(1, true);
  Rest(150);
  constexpr int kSteps = 12;
  // The pointer travels in steps because a drag is recognised by movement with the button held; a
  // single jump could be missed. Each step is worked out from the start, so rounding does not add
  // up and step 12 lands exactly on (x1, y1).
  for (int i = 1; i <= kSteps; ++i) {
    sonvera::testing::XMoveTo(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
    Rest(50);
  }
  // Rests on the target before letting go, so that the program has handled the last movement when
  // the button comes up.
  Rest(250);
  sonvera::testing::XButton(1, false);
  Rest(300);
}

void Wheel(int x, int y, int notches) {
  MoveTo(x, y);
  // X reports the wheel as buttons: 5 turns down, 4 turns up. Positive `notches` therefore scroll
  // towards the end of a list.
  const int button = notches > 0 ? 5 : 4;
  for (int i = 0; i < std::abs(notches); ++i) {
    sonvera::testing::XButton(button, true);
    sonvera::testing::XButton(button, false);
    Rest(80);
  }
  Rest(200);
}

void Key(const std::string& combo, int times) {
  for (int i = 0; i < times; ++i) {
    EXPECT_TRUE(sonvera::testing::XPressCombo(combo)) << combo;
    Rest(120);
  }
  Rest(150);
}

void Type(const std::string& text) {
  // Sends one byte at a time with a rest after it, so the program keeps up. A path of 40 bytes
  // takes at least 40 * 25 + 200 = 1200 ms.
  for (const char c : text) {
    EXPECT_TRUE(sonvera::testing::XTypeText(std::string(1, c))) << text;
    Rest(25);
  }
  Rest(200);
}

void Pause(int milliseconds) { Rest(milliseconds); }

bool HasSystemCaption(const Window& dialog) {
  // What a person sees at once: the system's frame starts with two light
  // rows (its raised edge), a skinned dialog with its own dark caption bar. Asked again until the window shows one of them (it may not be
  // painted yet), and remembered for the window at its place.
  static std::map<std::tuple<unsigned long, int, int, int, int>, bool> known;
  // The place and size belong to the key, so a window that was moved or resized is looked at
  // afresh, as is an id that X gives out again for a window elsewhere.
  const auto key = std::make_tuple(dialog.id, dialog.rect.x, dialog.rect.y, dialog.rect.width, dialog.rect.height);
  if (const auto found = known.find(key); found != known.end()) return found->second;
  const int x = dialog.rect.x + dialog.rect.width / 2;
  auto light = [](long pixel) {
    return pixel >= 0 && ((pixel >> 16) & 0xFF) >= 200 && ((pixel >> 8) & 0xFF) >= 200 && (pixel & 0xFF) >= 200;
  };
  // Between light and dark lies a gap on purpose of the retry: a pixel in neither range, or a
  // negative one, leaves the question open for another look. Blue may go up to 179, which lets
  // bluish dark captions pass.
  auto dark = [](long pixel) {
    return pixel >= 0 && ((pixel >> 16) & 0xFF) < 160 && ((pixel >> 8) & 0xFF) < 160 && (pixel & 0xFF) < 180;
  };
  bool system = false;
  for (int attempt = 0; attempt < 10; ++attempt) {
    sonvera::testing::ScreenPicture picture;
    if (!picture.Take(sonvera::testing::TestRoot() + "/caption-probe.png")) break;
    const long a = picture.At(x, dialog.rect.y), b = picture.At(x, dialog.rect.y + 1);
    if (light(a) && light(b)) {
      system = true;
      break;
    }
    if (dark(a) && dark(b)) break;
    Rest(100);
  }
  // A window that showed neither sign in ten looks is taken as skinned, and that answer is
  // remembered as well.
  known[key] = system;
  return system;
}

// Turns a place in the layout's units into a screen point by scaling it to the client area. Take a
// captioned layout of 470 x 284 and a system-framed window of 944 x 592 at (100, 50): the client
// area is 940 x 568, so (230, 7) becomes (100 + 2 + 460, 50 + 2 + 20 + 14) = (562, 86).
Point DialogLayout::At(const Window& dialog, double x, double y) const {
  // A dialog with the system's frame has its caption (20 pixels) and a
  // frame of two pixels about the client area; a skinned dialog draws its
  // caption bar in its client area, which is the whole window, as is a
  // pop-up dialog's.
  const bool system = captioned && HasSystemCaption(dialog);
  // The layout's own caption bar is added only for a window without the system's look; otherwise
  // the bar would be counted on top of a frame that is already there.
  const int frame = system ? 2 : 0, caption = system ? 20 : HasSystemCaption(dialog) ? 0 : captionBar;
  // A filled size, when given, replaces the measured one. It serves windows that are larger than
  // the area their items are laid out in.
  const double clientWidth = filledWidth > 0 ? filledWidth : dialog.rect.width - 2 * frame;
  const double clientHeight = filledHeight > 0 ? filledHeight : dialog.rect.height - caption - 2 * frame;
  return {dialog.rect.x + frame + static_cast<int>(std::lround(x * clientWidth / width)),
          dialog.rect.y + frame + caption + static_cast<int>(std::lround(y * clientHeight / height))};
}

// A layout whose units are pixels of the client area. The 4 is the frame on both sides and the 24
// adds the caption of 20, the same amounts At takes off.
DialogLayout ClientPixels(const Window& dialog) {
  const bool system = HasSystemCaption(dialog);
  return DialogLayout{dialog.rect.width - (system ? 4 : 0), dialog.rect.height - (system ? 24 : 0)};
}

void ClickItem(const Window& dialog, const DialogLayout& layout, int x, int y, int cx, int cy) {
  const Point p = layout.Centre(dialog, x, y, cx, cy);
  Click(p.x, p.y);
}

Session::Session(const std::string& name) {
  m_home = sonvera::testing::TestRoot() + "/" + name;
  // The home is emptied so that the program meets its first start again. Sessions running at the
  // same time therefore need different names, or one would wipe the other's home.
  fs::remove_all(m_home);
  fs::create_directories(m_home);
  const std::string maker = std::string(SONVERA_WORKFLOWS_DIR) + "/tests/make_library.py";
  const auto made = RunTool({"/usr/bin/python3", maker, Library()});
  // A constructor cannot use the fatal assertions of GoogleTest, so a failed library only marks
  // the test as failed.
  EXPECT_EQ(0, made.exitCode) << made.err;
}

Session::~Session() {
  // A handle still held means the test ended before Close or WaitForEnd. The picture has to be
  // taken before the program is killed, as it shows what stood in the way.
  if (m_process != nullptr) {
    if (Running()) Screenshot(fs::path(m_home).filename().string() + "-left-running");
    apptest::KillProgram(m_process);
  }
  apptest::StopLeftServer(m_home);
}

// A wait of 0 milliseconds only asks whether the process has ended. After Close the handle is null
// and the answer is false.
bool Session::Running() const { return m_process != nullptr && WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0; }

bool Session::Start() {
  if (m_process != nullptr) apptest::ReleaseProgram(m_process, true);
  // Noted before the program starts, so that a main window of another run with the same title is
  // not taken for this one.
  std::vector<Window> before = ShownWindows();
  // Sends the program's sound into a file, which Sounding, SoundRms and LastPitch measure.
  // Whatever the test added to the environment follows it.
  std::vector<std::string> environment{"SONVERA_AUDIO=file:" + SoundFile()};
  environment.insert(environment.end(), m_environment.begin(), m_environment.end());
  m_process = apptest::StartProgram(apptest::ProgramEnvironment(
      m_home, fs::path(m_home).filename().string() + std::to_string(GetCurrentProcessId()), environment,
      /*asAPersonStarts=*/true));
  if (m_process == nullptr) return false;
  // The main window: the program's widest titled window, once shown.
  return Within(90000, [&] {
    for (const Window& w : ShownWindows())
      if (w.title == "sonvera" && w.rect.width >= 700) {
        bool old = false;
        for (const Window& b : before) old |= b.id == w.id;
        if (!old) {
          m_main = w;
          return true;
        }
      }
    // A program that has ended will show no window, so the wait stops early. The check of
    // m_main.id behind it then tells this case from success.
    return !Running();
  }) && m_main.id != 0;
}

void Session::ClickInMain(Point p) const {
  const Point at = InMain(p);
  Click(at.x, at.y);
}

DWORD Session::Close(int milliseconds) {
  if (m_process == nullptr) return 999;
  // Asks the window to close, as its close button does, instead of ending the process, so the
  // program can save its options. The result is the exit code, or 999 when no program is held.
  sonvera::testing::XRequestClose(m_main.id);
  const DWORD code = apptest::FinishProgram(m_process, static_cast<DWORD>(milliseconds));
  m_process = nullptr;
  m_main = {};
  return code;
}

// For a program that ends by its own doing: it waits like Close but sends no request.
DWORD Session::WaitForEnd(int milliseconds) {
  if (m_process == nullptr) return 999;
  const DWORD code = apptest::FinishProgram(m_process, static_cast<DWORD>(milliseconds));
  m_process = nullptr;
  m_main = {};
  return code;
}

bool Session::TakeRestarted(int milliseconds) {
  if (m_process == nullptr) return false;
  // The process id and the windows have to be noted first, because WaitForEnd clears the handle
  // and the main window.
  const std::string ended = std::to_string(GetProcessId(m_process));
  std::vector<Window> before = ShownWindows();
  if (WaitForEnd(60000) != 0) return false;
  // The new run: a program of this home other than the one that ended.
  return Within(milliseconds, [&] {
    if (m_process == nullptr) {
      for (const std::string& pid : apptest::ProcessesOfHome(m_home).programs) {
        if (pid == ended) continue;
        // SYNCHRONIZE is what Running needs to wait on the handle, and the query right is what
        // GetProcessId needs. The handle is then entered with its home, as the new run was not
        // started from here.
        m_process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(std::stoul(pid)));
        if (m_process != nullptr) apptest::Started().homes[m_process] = m_home;
        break;
      }
      // Has to stand before the question to Running: with no handle yet Running is false, and the
      // wait would end before the new run appears.
      if (m_process == nullptr) return false;
    }
    for (const Window& w : ShownWindows())
      if (w.title == "sonvera" && w.rect.width >= 700) {
        bool old = false;
        for (const Window& b : before) old |= b.id == w.id;
        if (!old) {
          m_main = w;
          return true;
        }
      }
    return !Running();
  }) && m_main.id != 0;
}

// Gives the path in the form the program's own file fields take, which is what the tests type into
// them.
std::string Session::Mapped(const std::string& hostPath) {
  return sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(hostPath));
}

// Opens the menu at `title` and walks down `downs` entries by key. True means that the keys were
// sent, not that the entry did anything, so the caller has to wait for its effect.
bool Session::Menu(Point title, int downs) {
  const std::vector<Window> before = ShownWindows();
  ClickInMain(title);
  if (!WaitForNewUntitled(before, 60, 40, 5000)) return false;
  Key("Down", downs);
  Key("Return");
  return true;
}

// Goes from the drives' entry to the folder one row below the highlighted one, then two levels
// deeper. The same point serves both double clicks, because after the first the list's top row
// belongs to the opened folder.
void OpenTheFirstAlbumsFolder(Session& s, const std::string& name) {
  const Point drives = s.InMain({78, 106}), row = s.InMain({520, 82});
  Click(drives.x, drives.y);
  Pause(1500);
  const Point tree = ExplorerTreeRow(s, 1, name + "-drives");
  ASSERT_GT(tree.y, 0) << "the folder tree shows no highlighted folder";
  Click(tree.x, tree.y);
  Pause(1500);
  for (int i = 0; i < 2; ++i) {
    DoubleClick(row.x, row.y);
    Pause(1500);
  }
}

// The left click selects the item before its menu is opened. Unlike Session::Menu it takes screen
// coordinates.
bool ItemMenu(int x, int y, int downs) {
  const std::vector<Window> before = ShownWindows();
  Click(x, y);
  RightClick(x, y);
  if (!WaitForNewUntitled(before, 60, 40, 5000)) return false;
  Key("Down", downs);
  Key("Return");
  return true;
}

std::string Session::Query(const std::string& sql) const {
  std::string database, serverFolder;
  for (const auto& entry : fs::recursive_directory_iterator(m_home)) {
    if (entry.path().filename() == "orvel.fdb") database = entry.path().string();
    if (entry.path().filename() == "firebird.conf") serverFolder = entry.path().parent_path().string();
  }
  if (database.empty() || serverFolder.empty()) return {};
  const std::string script = m_home + "/query.sql";
  // The unnamed stream is closed at the end of the statement, so the script is complete on disk
  // before the tool reads it.
  std::ofstream(script) << sql << "\n";
  // The private server may take its stop time to end after the run.
  std::string out;
  Within(30000, [&] {
    const auto isql =
        RunTool({"isql-fb", "-q", "-user", "SYSDBA", "-i", script, database}, "", {"FIREBIRD=" + serverFolder});
    // Kept on every try, so when none succeeds in 30 seconds the result is the output of the last
    // one, not an empty text.
    out = isql.out;
    return isql.exitCode == 0;
  });
  return out;
}

// The statement has to print its number behind "N=", such as "N=12", which gives 12. -1 means the
// mark was not printed, so a failed query is not mistaken for a count of 0.
int Session::Count(const std::string& sql) const {
  const std::string out = Query(sql);
  const size_t at = out.find("N=");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 2);
}

// Leads a fresh home from the start screen through the wizard and out of the guided tour, leaving
// the main window free for the test. Its assertions return only from here, so callers wrap the
// call in ASSERT_NO_FATAL_FAILURE.
void GoThroughFirstStart(Session& session, FirstStartMusic music) {
  // The start screen: an untitled pop-up over the main window.
  std::optional<Window> promo = WaitForNewUntitled({session.Main()}, 500, 300, 30000);
  ASSERT_TRUE(promo) << "no start screen";
  Screenshot(fs::path(session.Home()).filename().string() + "-start-screen");
  // "Los geht´s!", clicked again while the busy start-up has not taken
  // the click yet.
  std::optional<Window> wizard;
  // Up to 15 clicks, each followed by a wait of 3 seconds. The size without the shadow matters:
  // unit 440 of 548 lies at pixel 599 of 746, but would come out at 610 with the picture's 760.
  for (int attempt = 0; attempt < 15 && !wizard; ++attempt) {
    // The skin's picture (760 x 470) adds a shadow to the 746 x 451
    // pixels of the template.
    ClickItem(*promo, {548, 355, false, 746, 451}, 440, 325, 96, 20);
    wizard = WaitForWindow("Lokale Musik importieren", 3000);
  }
  ASSERT_TRUE(wizard) << "no first-start wizard";
  // The wizard's frame (380 x 262) holds its pages in a box at (7, 24).
  const DialogLayout frame{380, 262};
  // The items of a page are given from the page's corner and need this offset; the buttons below,
  // at (228, 240), belong to the frame and do not.
  constexpr int kBoxX = 7, kBoxY = 24;
  Screenshot(fs::path(session.Home()).filename().string() + "-wizard-import");
  if (music == FirstStartMusic::NoMusic) {
    ClickItem(*wizard, frame, kBoxX + 18, kBoxY + 102, 100, 12);  // "Keine Musik importieren"
  } else {
    ClickItem(*wizard, frame, kBoxX + 30, kBoxY + 66, 290, 13);  // the folder field
    if (music == FirstStartMusic::Typed) {
      // End and then shift+Home select the whole field, so the typed path replaces the one
      // offered.
      Key("End");
      Key("shift+Home");
      Type(Session::Mapped(session.Library()));
    } else {
      ClickItem(*wizard, frame, kBoxX + 324, kBoxY + 66, 24, 13);  // "..."
      ASSERT_NO_FATAL_FAILURE(ChooseSiblingFolder(fs::path(session.Home()).filename().string() + "-wizard-chooser"));
    }
  }
  Screenshot(fs::path(session.Home()).filename().string() + "-wizard-import-filled");
  ClickItem(*wizard, frame, 228, 240, 66, 14);  // "Weiter"
  std::optional<Window> ready = WaitForWindow("Geschafft!", 10000);
  ASSERT_TRUE(ready) << "Weiter did not lead to the ready page";
  Screenshot(fs::path(session.Home()).filename().string() + "-wizard-ready");
  ClickItem(*ready, frame, 228, 240, 66, 14);  // "OK"
  ASSERT_TRUE(WaitForWindowGone("Geschafft!|Lokale Musik importieren", 10000)) << "OK did not end the wizard";
  // The guided tour: its ribbon on the main window's top right corner and
  // its markers, ended with "Hilfe -> Wegweiser schließen".
  const std::optional<Window> ribbon = WaitForNewUntitled({}, 150, 150, 15000);
  ASSERT_TRUE(ribbon) << "no guided tour";
  Screenshot(fs::path(session.Home()).filename().string() + "-guided-tour");
  ASSERT_TRUE(session.Menu(mainwin::kMenuHelp, 3));
  // Waits until no untitled window of at least 28 x 36 pixels is left, which covers the ribbon,
  // the markers and the menu just used. Anything left on top would catch the clicks of the test.
  const bool tourEnded = [&] {
    for (int i = 0; i < 50; ++i) {
      bool shown = false;
      for (const Window& w : ShownWindows()) shown |= w.title.empty() && w.rect.width >= 28 && w.rect.height >= 36;
      if (!shown) return true;
      Pause(100);
    }
    return false;
  }();
  // Taken before the assertion, so a tour that stays open can be seen in the picture.
  Screenshot(fs::path(session.Home()).filename().string() + "-after-first-start");
  ASSERT_TRUE(tourEnded) << "Wegweiser schließen did not end the tour";
}

// Chooses by keys alone and so depends on the order of the home's folders: one sorted between the
// music folder and "Musiksammlung" would be chosen instead.
void ChooseSiblingFolder(const std::string& shotName) {
  std::optional<Window> chooser = WaitForWindow("Ordner suchen", 10000);
  ASSERT_TRUE(chooser) << "no folder chooser";
  Screenshot(shotName + "-opened");
  // The tree stands on the music folder: down into its "Playlisten", back
  // up, folded, and down to the next folder, "Musiksammlung".
  Key("Down");
  Key("Left");
  Key("Left");
  Key("Down");
  Screenshot(shotName + "-chosen");
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Ordner suchen", 10000)) << "Return did not close the chooser";
}

// With the chooser `folder` is not used; the choice is then the folder beside "Music". The end of
// the page does not show that the titles are in the list, so callers wait for them with ListShows.
void ImportFromMenu(Session& session, const std::string& folder, bool withChooser) {
  ASSERT_TRUE(session.Menu(mainwin::kMenuMyMusic, 1));  // "Musik importieren..."
  std::optional<Window> page = WaitForWindow("Import", 10000);
  ASSERT_TRUE(page) << "no import page";
  // The frame (685 x 404) holds the page (its sheet at 2, 22) and its
  // "Schließen" below it.
  const DialogLayout layout{685, 404};
  ClickItem(*page, layout, 2 + 10, 22 + 56, 296, 14);  // the folder field
  if (withChooser) {
    // The chooser opens on the field's folder: the music folder, beside
    // which the collection lies.
    Key("End");
    Key("shift+Home");
    Type(Session::Mapped(session.Home() + "/Music"));
    ClickItem(*page, layout, 2 + 310, 22 + 56, 20, 14);  // "..."
    ASSERT_NO_FATAL_FAILURE(ChooseSiblingFolder(fs::path(session.Home()).filename().string() + "-import-chooser"));
  } else {
    Key("End");
    Key("shift+Home");
    Type(Session::Mapped(folder));
  }
  Screenshot(fs::path(session.Home()).filename().string() + "-import-page");
  ClickItem(*page, layout, 2 + 230, 22 + 274, 50, 14);  // "Start"
  ASSERT_TRUE(WaitForWindowGone("Import", 20000)) << "Start did not end the import page";
}

// The length in seconds, or -1 when soxi cannot read the file.
double SoundSeconds(const std::string& wav) {
  const auto sox = RunTool({"soxi", "-D", wav});
  return sox.exitCode == 0 ? std::atof(sox.out.c_str()) : -1;
}

double SoundRms(const std::string& wav, double from, double length) {
  const auto sox = RunTool({"sox", wav, "-n", "trim", std::to_string(from), std::to_string(length), "stat"});
  // The figures of sox's stat come on the error stream, not the output. The 18 skips the label
  // itself, which is 18 characters long.
  const size_t at = sox.err.find("RMS     amplitude:");
  return at == std::string::npos ? -1 : std::atof(sox.err.c_str() + at + 18);
}

bool Sounding(const Session& session, int milliseconds) {
  const double before = SoundSeconds(session.SoundFile());
  Pause(milliseconds);
  const double end = SoundSeconds(session.SoundFile());
  // Both halves are needed: a growing file may hold silence, and a loud end may be old sound. With
  // 12.0 seconds before and 13.0 after, the file has grown by more than 0.2, and the loudness is
  // taken from 12.2 to 13.0.
  return end > before + 0.2 && SoundRms(session.SoundFile(), std::max(0.0, end - 0.8), 0.8) > 0.05;
}

// The pitch in hertz that sox estimates for the last 0.8 seconds; a rough figure, to be compared
// with a wide margin. -1 means sox gave none.
double LastPitch(const Session& session) {
  const double end = SoundSeconds(session.SoundFile());
  const auto sox = sonvera::testing::RunTool(
      {"sox", session.SoundFile(), "-n", "trim", std::to_string(std::max(0.0, end - 0.8)), "0.8", "stat"});
  const size_t at = sox.err.find("Rough   frequency:");
  return at == std::string::npos ? -1 : std::atof(sox.err.c_str() + at + 18);
}

int ThumbOf(const sonvera::testing::ScreenPicture& picture, const Rect& bar) {
  int from = -1, to = -1;
  for (int x = bar.x; x < bar.Right(); ++x) {
    const long c = picture.At(x, bar.y + bar.height / 2);
    // The thumb is told by its blue, which exceeds the red by more than 60. The result is the
    // middle between the first and the last such pixel on the bar's middle row: 210 and 220 give
    // 215.
    if (static_cast<int>(c & 0xFF) - static_cast<int>((c >> 16) & 0xFF) > 60) {
      if (from < 0) from = x;
      to = x;
    }
  }
  return from < 0 ? -1 : (from + to) / 2;
}

double ColourShare(const sonvera::testing::ScreenPicture& picture, const Rect& where, int r, int g, int b,
                   int tolerance) {
  int hits = 0;
  for (int y = where.y; y < where.Bottom(); ++y)
    for (int x = where.x; x < where.Right(); ++x) {
      const long c = picture.At(x, y);
      // The tolerance itself is excluded: around 100 a tolerance of 10 takes 91 to 109, and a
      // tolerance of 0 takes nothing.
      hits += std::abs(static_cast<int>((c >> 16) & 0xFF) - r) < tolerance &&
                      std::abs(static_cast<int>((c >> 8) & 0xFF) - g) < tolerance &&
                      std::abs(static_cast<int>(c & 0xFF) - b) < tolerance
                  ? 1
                  : 0;
    }
  return where.width * where.height > 0 ? static_cast<double>(hits) / (where.width * where.height) : 0;
}

// Needs Screenshot with the same `name` first, taken while the window stood at the place held in
// `window`.
sonvera::testing::OcrText ReadWindowText(const std::string& name, const Window& window) {
  return sonvera::testing::ReadPictureText(sonvera::testing::ScreenshotPath("workflow-" + name + ".png"), window.rect.x,
                                           window.rect.y, window.rect.width, window.rect.height);
}

}  // namespace workflow
