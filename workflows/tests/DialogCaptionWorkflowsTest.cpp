// The skinned dialogs' caption as a person sees it: one band, the skin's
// own, and its close box, which closes the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/ScreenPicture.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;

int Channel(long pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
bool Light(long pixel) {
  return pixel >= 0 && std::min({Channel(pixel, 16), Channel(pixel, 8), Channel(pixel, 0)}) >= 200;
}
bool Dark(long pixel) {
  return pixel >= 0 && std::max({Channel(pixel, 16), Channel(pixel, 8), Channel(pixel, 0)}) < 150;
}

// The skin's close box: 18 x 16 pixels, 3 from the window's right edge and
// 4 below its top (the window is the skinned dialog's client area).
Rect CloseBox(const Window& w) { return Rect{w.rect.Right() - 21, w.rect.y + 4, 18, 16}; }

// What a person would find wrong with a dialog's top: a light band (the
// system's frame and caption) across its top rows above the skin's dark
// caption bar, or no close box of the skin's look at the bar's right end
// (a light cross on a dark face). Empty when the top is right.
std::string CaptionFaults(const sonvera::testing::ScreenPicture& picture, const Window& w) {
  std::string faults;
  for (int y = w.rect.y; y < w.rect.y + 24; ++y) {
    int light = 0, all = 0;
    for (int x = w.rect.x + 8; x < w.rect.Right() - 40; ++x, ++all) light += Light(picture.At(x, y));
    if (2 * light > all) faults += "row " + std::to_string(y - w.rect.y) + " is light; ";
  }
  const Rect box = CloseBox(w);
  int glyph = 0, face = 0;
  for (int y = box.y; y < box.Bottom(); ++y)
    for (int x = box.x; x < box.Right(); ++x) {
      glyph += Light(picture.At(x, y));
      face += Dark(picture.At(x, y));
    }
  // The cross covers about 36 of the box's 288 pixels.
  if (glyph < 20 || glyph > 80 || face < 120)
    faults += "no close box at the caption's right end (" + std::to_string(glyph) + " light, " +
              std::to_string(face) + " dark pixels); ";
  // Its middle is the cross's middle.
  if (!Light(picture.At(box.x + box.width / 2, box.y + box.height / 2))) faults += "the close box shows no cross; ";
  return faults;
}

struct CaptionCase {
  const char* name;
  // The import page is a property sheet of the system's, with its frame
  // and caption: the judge must see its light band.
  bool skinned;
  // Opens the dialog; the export dialog the search dialog opens from is
  // closed after it.
  std::function<std::optional<Window>(Session&, std::optional<Window>* behind)> open;
};

const CaptionCase kCaptionCases[] = {
    {"message-box", true,
     [](Session& s, std::optional<Window>*) {
       const std::vector<Window> before = ShownWindows();
       // "Datei -> CD importieren..." asks for a disc in a message box.
       return s.Menu(mainwin::kMenuFile, 3) ? WaitForNewDialog(s, before) : std::nullopt;
     }},
    {"tip-of-the-day", true,
     [](Session& s, std::optional<Window>*) {
       // "Hilfe -> "Tipp des Tages"-Dialog anzeigen"
       return s.Menu(mainwin::kMenuHelp, 4) ? WaitForWindow("Tipp des Tages", 10000) : std::nullopt;
     }},
    {"import-page", false,
     [](Session& s, std::optional<Window>*) {
       // "Meine Musik -> Musik importieren..."
       return s.Menu(mainwin::kMenuMyMusic, 1) ? WaitForWindow("Import", 10000) : std::nullopt;
     }},
    {"search-dialog", true,
     [](Session& s, std::optional<Window>* behind) -> std::optional<Window> {
       const std::vector<Window> before = ShownWindows();
       // "Meine Musik -> Datenbank ausdrucken / exportieren...", then its
       // "Benutzerdefiniert:" opens the search.
       if (!s.Menu(mainwin::kMenuMyMusic, 7)) return std::nullopt;
       *behind = WaitForNewDialog(s, before);
       if (!*behind) return std::nullopt;
       Pause(1500);
       ClickItem(**behind, DialogLayout{420, 318}, 252, 59, 80, 11);
       return WaitForWindow("^Suche in der Datenbank$", 10000);
     }},
};

// Each skinned dialog shows one caption band, the skin's: no light band of
// the system's frame above it, the skin's close box at its right end; a
// click on that box closes the dialog (as the system's close box closes the
// import page's property sheet at the same place).
TEST(Workflow, SkinnedDialogsShowOneCaptionBandAndTheirCloseBoxClosesThem) {
  Session s("dialog-caption");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  for (const CaptionCase& c : kCaptionCases) {
    SCOPED_TRACE(c.name);
    std::optional<Window> behind;
    const std::optional<Window> dialog = c.open(s, &behind);
    ASSERT_TRUE(dialog) << c.name << " did not open";
    Pause(800);
    const sonvera::testing::ScreenPicture picture = Screenshot(std::string("dialog-caption-") + c.name);
    if (c.skinned)
      EXPECT_EQ("", CaptionFaults(picture, *dialog)) << dialog->title;
    else
      EXPECT_NE(std::string::npos, CaptionFaults(picture, *dialog).find("row 1 is light")) << dialog->title;
    const Rect box = CloseBox(*dialog);
    Click(box.x + box.width / 2, box.y + box.height / 2);
    EXPECT_TRUE(WaitForClosed(*dialog)) << "the close box did not close " << dialog->title;
    if (behind) {
      Pause(500);
      const sonvera::testing::ScreenPicture under = Screenshot(std::string("dialog-caption-") + c.name + "-behind");
      EXPECT_EQ("", CaptionFaults(under, *behind)) << behind->title;
      const Rect other = CloseBox(*behind);
      Click(other.x + other.width / 2, other.y + other.height / 2);
      EXPECT_TRUE(WaitForClosed(*behind)) << "the close box did not close " << behind->title;
    }
    Pause(500);
  }
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
}

}  // namespace
