// The program's own default skin, as the build lays it out beside the test
// program (bin/Skins/Default/): its template files load with every bitmap
// they name, in the sizes their placements cut out of them; Surface.ini
// answers the keys the skinned windows read; the example dialog layout
// names templates that exist. A contact sheet of the pictures goes to the
// screenshot folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "config/IniFileReader.h"
#include "foundation/OvPath.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/profile/Profile.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DIBLoaders.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/SkinText.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/TemplateClasses.h"

namespace {

std::wstring SkinFolder() {
  std::wstring program = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  // The application folder may come with or without its trailing backslash; one is added when it
  // is missing, so the parts appended below join correctly. An empty folder gets none, which
  // leaves a relative path.
  if (!program.empty() && program.back() != L'\\') program += L'\\';
  return program + L"Skins\\Default\\";
}
std::wstring TemplateFolder() { return SkinFolder() + L"OVGUI\\Templates\\"; }

bool Exists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // A directory of the same name does not count as the file, and neither does a path whose
  // attributes cannot be read.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// What a placement needs of a picture: the rectangle must lie inside it,
// and a strip of `cells` states side by side must fit `cells` times.
struct Need {
  const char* what;
  // A borrowed pointer taken out of a template record, not owned here. The test keeps the template
  // file open for as long as it looks at the list. A null means the template names no such
  // picture, and the test reports it by `what`.
  const COV_DIB* bitmap;
  RECT placement;
  int cells = 1;
};

template <class R>
const R* Record(const COVTemplateFilePtr& file, const wchar_t* name) {
  // A file that did not open gives null just as a failed lookup does, so a caller needs one check
  // for both.
  return file ? file->FindRecord<R>(name) : nullptr;
}

// One row of the table: a template file, the class its default template must have, and a function
// listing the pictures to measure. The function may be null, as for the list box, rich edit and
// menu rows. Such a file still goes through the loading checks, but no placements are measured.
struct ClassCase {
  const wchar_t* file;
  const wchar_t* className;
  const wchar_t* defaultTemplate;
  // The bitmaps the default template uses and what its keys cut out of them.
  std::function<std::vector<Need>(const COVTemplateFilePtr&)> needs;
};

// Two tests walk this table, and the second compares it with its own list of class names, so a new
// control class needs an entry in both. The functions run after the file has been opened and read
// pointers straight from its records. An empty result is their way of saying that a record is
// missing, and the test fails on it.
const ClassCase kClasses[] = {
    {L"Dialog.ini", L"COV_BeautyDialog", L"DefaultDialog",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVDialogTemplate>(f, L"DefaultDialog");
       if (!r) return {};
       // The first background is listed twice because two different rectangles are cut from it,
       // the plain placement and the nine-grid source, and each must fit by itself.
       std::vector<Need> needs{{"background", r->backgrounds[0], r->placements[0]},
                               {"caption bar", r->backgrounds[1], r->placements[1]},
                               {"nine-grid source", r->backgrounds[0], r->background.source}};
       // The dialog's own close box, a template of the same file.
       const auto* close = Record<COVButtonTemplate>(f, L"DialogCloseButton");
       if (!close) return {};
       for (const COV_DIB* dib : {close->standard, close->pressed, close->disabled, close->hilite})
         needs.push_back({"close box state", dib, close->placement, 1});
       return needs;
     }},
    {L"Button.ini", L"COV_UniButton", L"DefaultButton",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       std::vector<Need> needs;
       const auto* button = Record<COVButtonTemplate>(f, L"DefaultButton");
       if (!button) return {};
       // Push buttons: the strip of the four states for the normal state,
       // one cell of its own for each other state.
       needs.push_back({"button state strip", button->standard, button->placement, 4});
       for (const COV_DIB* dib : {button->pressed, button->disabled, button->hilite})
         needs.push_back({"button state", dib, button->placement, 1});
       // Check box and radio button share the button record type, so the same rules hold for both.
       // If either is missing the whole list is dropped, so that a half-filled one cannot pass.
       for (const wchar_t* name : {L"DefaultCheckBox", L"DefaultRadio"}) {
         const auto* r = Record<COVButtonTemplate>(f, name);
         if (!r) return {};
         // Check marks: the strip (unchecked + checked per state) for the
         // normal state, one cell of its own for each other state.
         needs.push_back({"check mark strip", r->standard, r->placement, 8});
         for (const COV_DIB* dib : {r->pressed, r->disabled, r->hilite})
           needs.push_back({"check mark state", dib, r->placement, 1});
         needs.push_back({"check mark checked under the mouse", r->second, r->secondPlacement, 1});
         needs.push_back({"check mark checked and disabled", r->third, r->thirdPlacement, 1});
       }
       return needs;
     }},
    {L"Static.ini", L"COV_Static", L"DefaultStatic",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVStaticTemplate>(f, L"DefaultStatic");
       if (!r) return {};
       return {{"background", r->background, r->placement}, {"nine-grid", r->background, r->generic.source}};
     }},
    {L"ColorFrame.ini", L"COV_ColorFrame", L"DefaultColorFrame",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVColorFrameTemplate>(f, L"DefaultColorFrame");
       if (!r) return {};
       return {{"frame", r->frame, r->placement}, {"nine-grid", r->frame, r->generic.source}};
     }},
    {L"Edit.ini", L"COV_Edit", L"DefaultEdit",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVEditTemplate>(f, L"DefaultEdit");
       if (!r) return {};
       // The edit's picture is used through its nine-grid source, so that rectangle is what gets
       // measured here.
       return {{"frame", r->background, r->frame.source}};
     }},
    {L"Fader.ini", L"COV_Fader", L"DefaultFader",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVFaderTemplate>(f, L"DefaultFader");
       if (!r) return {};
       return {{"track", r->background, r->backgroundPlacement},
               {"default track", r->backgroundDefault, r->backgroundDefaultPlacement},
               {"thumb", r->thumb, r->thumbPlacement},
               {"default thumb", r->thumbDefault, r->thumbDefaultPlacement},
               {"disabled thumb", r->thumbDisabled, r->thumbDisabledPlacement},
               {"indicator", r->positionIndicator, r->indicatorPlacement}};
     }},
    {L"ComboBox.ini", L"COV_ComboBox", L"DefaultComboBox",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVComboBoxTemplate>(f, L"DefaultComboBox");
       if (!r) return {};
       // The combo box and its arrow button are two cuts from the same standard picture. The
       // pressed picture must be wide enough for four cells of the combo placement, while the
       // disabled and mouse-over pictures have placements of their own.
       return {{"combo", r->standard, r->comboPlacement},
               {"arrow button", r->standard, r->buttonPlacement},
               {"pressed", r->pressed, r->comboPlacement, 4},
               {"disabled", r->disabled, r->disabledPlacement},
               {"mouse over", r->hilite, r->mouseOverPlacement}};
     }},
    {L"ListBox.ini", L"COV_ListBox", L"DefaultListBox", nullptr},
    {L"PeakMeter.ini", L"COV_PeakMeterCtrl", L"DefaultPeakMeter",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVPeakMeterTemplate>(f, L"DefaultPeakMeter");
       if (!r) return {};
       // Lit and unlit pictures share one placement, so both must be large enough for it.
       // Shrinking one of them alone fails here.
       return {{"unlit", r->background, r->placement}, {"lit", r->led, r->placement}};
     }},
    {L"ScrollBar.ini", L"COV_ScrollBar", L"DefaultScrollBarV",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       std::vector<Need> needs;
       // Both bars, each with its arrows, track and thumb.
       for (const wchar_t* name : {L"DefaultScrollBarV", L"DefaultScrollBarH"}) {
         const auto* bar = Record<COVScrollBarTemplate>(f, name);
         if (!bar) return {};
         // A scroll bar does not hold its pictures itself; it refers to two button templates and a
         // fader template. The casts give null both for a reference that was not resolved and for
         // one that leads to a template of another class, and either case drops the list.
         const auto* less = dynamic_cast<const COVButtonTemplate*>(bar->buttonLess.ref.record);
         const auto* more = dynamic_cast<const COVButtonTemplate*>(bar->buttonMore.ref.record);
         const auto* fader = dynamic_cast<const COVFaderTemplate*>(bar->faderScroll.ref.record);
         if (!less || !more || !fader) return {};
         needs.insert(needs.end(), {{"arrow less", less->standard, less->placement, 4},
                                    {"arrow more", more->standard, more->placement, 4},
                                    {"track", fader->background, fader->backgroundPlacement},
                                    {"track nine-grid", fader->background, fader->genericBackground.source},
                                    {"thumb", fader->thumb, fader->thumbPlacement},
                                    {"thumb nine-grid", fader->thumb, fader->genericThumb.source}});
       }
       return needs;
     }},
    {L"SpinButton.ini", L"COV_SpinButtonCtrl", L"DefaultSpinButton",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVSpinButtonTemplate>(f, L"DefaultSpinButton");
       if (!r) return {};
       // Index 0 of the placements goes with the default pictures, which are strips of three
       // cells; index 1 goes with the pressed pictures and index 2 with the hover ones, a single
       // cell each.
       return {{"up", r->defaultUp, r->placementUp[0], 3},      {"down", r->defaultDown, r->placementDown[0], 3},
               {"up pressed", r->pressedUp, r->placementUp[1]}, {"down pressed", r->pressedDown, r->placementDown[1]},
               {"up hover", r->hiliteUp, r->placementUp[2]},    {"down hover", r->hiliteDown, r->placementDown[2]}};
     }},
    {L"RichEdit.ini", L"COV_RichEditCtrlEx", L"DefaultRichEdit", nullptr},
    {L"DateTime.ini", L"COV_DateTimeCtrl", L"DefaultDateTime",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVDateTimeTemplate>(f, L"DefaultDateTime");
       if (!r) return {};
       return {{"field", r->background, r->backgroundOptions.source}};
     }},
    {L"ColorTable.ini", L"COV_FarbTafelCtrl", L"DefaultColorTable",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVColorTableTemplate>(f, L"DefaultColorTable");
       if (!r) return {};
       return {{"table", r->background, r->placement}};
     }},
    {L"Knob.ini", L"COV_Knob", L"DefaultKnob",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVKnobTemplate>(f, L"DefaultKnob");
       if (!r) return {};
       // The plain look draws the knob picture and a needle; the
       // indicator and disabled pictures serve the other looks only.
       return {{"knob", r->background, r->placement}};
     }},
    {L"Menu.ini", L"COV_Menu", L"DefaultMenu", nullptr},
    {L"ColorWheel.ini", L"COV_ColorWheel", L"DefaultColorWheel",
     [](const COVTemplateFilePtr& f) -> std::vector<Need> {
       const auto* r = Record<COVColorWheelTemplate>(f, L"DefaultColorWheel");
       if (!r) return {};
       return {{"reticle", r->background, r->reticlePlacement}};
     }},
};

// Cuts each wide character down to a char. That is enough for the plain ASCII names used in
// failure messages, but it is no real conversion, so the result must not be used as a path.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class DefaultSkin : public ::testing::Test {
 protected:
  // The global instance points at a member of this fixture, so it has to be set before a test
  // opens a template file and unset before the fixture is destroyed.
  void SetUp() override { COVStringAndIntTable::SetInstance(&table); }
  void TearDown() override {
    // Runs after the test body, whose own file pointers have gone out of scope by then. Template
    // files go first because they work with ini readers, then the shared readers, and the string
    // table last.
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
    COVStringAndIntTable::SetInstance(nullptr);
  }
  static COVTemplateFilePtr Open(const wchar_t* file) {
    COVTemplateFilePtr entry;
    // The result comes back through the first argument. It stays null when the file does not load,
    // so callers assert on it before use.
    GetTemplateFileCache(&entry, TemplateFolder().c_str(), file, true, {});
    return entry;
  }
  // The summary of one of the skin's layout files; false when it does not read.
  static bool ReadLayout(const std::wstring& path, COVLayoutFileSummary* summary) {
    // The reader is released on return, so everything the tests need afterwards has to be in the
    // summary. A file that cannot be opened and one that cannot be parsed both give false.
    SharedIniReader reader = OpenSharedIniReader(path.c_str(), false);
    return reader && ParseDialogLayout(reader.get(), summary);
  }
  // Every [general] bitmap name of the file loads.
  static void ExpectAllNamedBitmapsLoad(const COVTemplateFilePtr& file, const std::string& label) {
    // The four named keys and dib0 to dib99 make 104 candidates, tried one by one.
    std::vector<std::wstring> keys = {L"dibStandard", L"dibPressed", L"dibHilite", L"dibDisabled"};
    for (int i = 0; i <= 99; ++i) keys.push_back(L"dib" + std::to_wstring(i));
    for (const std::wstring& key : keys) {
      std::wstring value;
      // A key the file does not have is skipped, since no file needs to use them all. Once a key
      // is present, its picture must load, and the message shows both key and value.
      if (!ReadIniText(file->GetReader(), L"general", key.c_str(), &value, 259)) continue;
      EXPECT_NE(file->GetNamedBitmap(key.c_str()), nullptr) << label << ": " << Narrow(key) << "=" << Narrow(value);
    }
  }

  COVStringAndIntTable table;
};

// Goes from the outside inwards: the file opens, each template in it is complete, the default
// template has the expected class, each named bitmap loads, and the placements fit their pictures.
// The asserts stop the test where later steps would use a null pointer or a negative index.
TEST_F(DefaultSkin, EveryTemplateFileLoadsCompleteWithItsBitmaps) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(Narrow(c.file));
    const COVTemplateFilePtr file = Open(c.file);
    ASSERT_TRUE(file) << "does not open";
    // Every template of the file is read completely (bases and references found).
    ASSERT_GT(file->GetTemplateCount(), 0u);
    for (size_t i = 0; i < file->GetTemplateCount(); ++i) {
      const COVTemplateEntry e = file->GetTemplateEntry(static_cast<int>(i));
      EXPECT_EQ(e.status, 1) << Narrow(e.name);
      EXPECT_NE(e.record, nullptr) << Narrow(e.name) << " has no known class";
    }
    // The lookup returns an index, negative when there is no such template. That index is passed
    // to GetTemplateEntry below, hence the assert.
    const int at = file->FindTemplate(c.defaultTemplate);
    ASSERT_GE(at, 0) << "no " << Narrow(c.defaultTemplate);
    EXPECT_EQ(file->GetTemplateEntry(at).className, c.className);
    ExpectAllNamedBitmapsLoad(file, Narrow(c.file));
    if (!c.needs) continue;
    const std::vector<Need> needs = c.needs(file);
    ASSERT_FALSE(needs.empty()) << "the default template's record is missing";
    for (const Need& n : needs) {
      ASSERT_NE(n.bitmap, nullptr) << n.what;
      const RECT& p = n.placement;
      EXPECT_FALSE(p.right <= p.left || p.bottom <= p.top) << n.what << ": empty placement";
      EXPECT_GE(p.left, 0) << n.what;
      EXPECT_GE(p.top, 0) << n.what;
      // Right and bottom lie one past the last pixel, so they may equal the picture's width and
      // height: a placement from 0 to 18 fits a picture exactly 18 wide.
      EXPECT_LE(p.right, n.bitmap->GetWidth()) << n.what;
      EXPECT_LE(p.bottom, n.bitmap->GetHeight()) << n.what;
      if (n.cells > 1) {
        // States lie side by side, so the strip is measured in whole cells. A cell 20 pixels wide
        // with four states needs a picture at least 80 wide.
        EXPECT_GE(n.bitmap->GetWidth(), (p.right - p.left) * n.cells) << n.what << ": state strip";
      }
    }
  }
}

TEST_F(DefaultSkin, EveryControlClassHasItsFileAndTheMergedFileHasEveryTemplate) {
  static const wchar_t* const kAllClasses[] = {
      L"COV_UniButton",      L"COV_Static",         L"COV_ColorFrame",   L"COV_Edit",       L"COV_Fader",
      L"COV_ComboBox",       L"COV_ListBox",        L"COV_PeakMeterCtrl", L"COV_ScrollBar", L"COV_SpinButtonCtrl",
      L"COV_RichEditCtrlEx", L"COV_DateTimeCtrl",   L"COV_FarbTafelCtrl", L"COV_Knob",      L"COV_Menu",
      L"COV_ColorWheel",     L"COV_BeautyDialog"};
  // Holds strings rather than the table's pointers, so the lookup below compares the names' text
  // and not the addresses of two literals.
  std::set<std::wstring> covered;
  for (const ClassCase& c : kClasses) covered.insert(c.className);
  for (const wchar_t* cls : kAllClasses) {
    EXPECT_NE(FindTemplateClass(cls), nullptr) << Narrow(cls);
    EXPECT_TRUE(covered.count(cls)) << Narrow(cls) << " has no template file";
  }

  const COVTemplateFilePtr merged = Open(L"Controls.ini");
  ASSERT_TRUE(merged);
  ExpectAllNamedBitmapsLoad(merged, "Controls.ini");
  for (const ClassCase& c : kClasses) {
    const COVTemplateFilePtr file = Open(c.file);
    ASSERT_TRUE(file) << Narrow(c.file);
    for (size_t i = 0; i < file->GetTemplateCount(); ++i) {
      const COVTemplateEntry e = file->GetTemplateEntry(static_cast<int>(i));
      // Looked up by name, because a template's index in the merged file need not match its index
      // in the file of its own.
      const int at = merged->FindTemplate(e.name.c_str());
      ASSERT_GE(at, 0) << Narrow(e.name) << " of " << Narrow(c.file) << " is not in Controls.ini";
      const COVTemplateEntry m = merged->GetTemplateEntry(at);
      EXPECT_EQ(m.className, e.className) << Narrow(e.name);
      EXPECT_EQ(m.status, 1) << Narrow(e.name);
    }
  }
  // Resolved the same way in both: the merged button reads the same pictures.
  const COVTemplateFilePtr buttons = Open(L"Button.ini");
  // The radio button is a good probe because it takes values from the check box it is based on, so
  // equal results show that inheritance works in both files. The two records may hold separate
  // bitmap objects, which is why widths are compared and not pointers.
  const auto* a = Record<COVButtonTemplate>(buttons, L"DefaultRadio");
  const auto* b = Record<COVButtonTemplate>(merged, L"DefaultRadio");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->standard && b->standard);
  EXPECT_EQ(a->standard->GetWidth(), b->standard->GetWidth());
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->textOffset.left, 20);  // from the check box it is based on
  EXPECT_NE(a->flags & 0x10u, 0u);    // OVB_RADIO
}

TEST_F(DefaultSkin, TemplateValuesComeThroughTheirNamesAndAliases) {
  const COVTemplateFilePtr dialog = Open(L"Dialog.ini");
  const auto* d = Record<COVDialogTemplate>(dialog, L"DefaultDialog");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->backgroundColor, RGB(30, 34, 42));  // the alias clrDialog
  EXPECT_EQ(d->captionBarHeight, 24);
  EXPECT_EQ(d->background.transparency, RGB(255, 0, 255));
  EXPECT_EQ(d->background.flags, 1);  // OVDIB_IMG_FLAG_TRANSPARENT
  EXPECT_EQ(d->dialogBorders.left, 3);
  // The skinned dialog draws its own caption and close box: the system's
  // frame goes (OVBDLG_FLG_NO_DLGFRAME), the close box comes
  // (OVBDLG_FLG_CLOSE_BUTTON) in its template's look.
  EXPECT_EQ(d->flags & 0x1020u, 0x1020u);
  const auto* close = Record<COVButtonTemplate>(dialog, L"DialogCloseButton");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->placement.right - close->placement.left, 18);
  EXPECT_EQ(close->placement.bottom - close->placement.top, 16);
  const COVTemplateFilePtr menu = Open(L"Menu.ini");
  const auto* m = Record<COVMenuTemplate>(menu, L"DefaultMenu");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->flags, 0x11u);  // OVM_DEFAULT_FLAGS
  EXPECT_EQ(m->selBkgColor, RGB(40, 100, 180));
  EXPECT_STREQ(m->fontHeadline.lfFaceName, L"Arial");
  // 700 is the bold weight of a LOGFONT.
  EXPECT_EQ(m->fontHeadline.lfWeight, 700);
  const COVTemplateFilePtr buttons = Open(L"Button.ini");
  const auto* button = Record<COVButtonTemplate>(buttons, L"DefaultButton");
  ASSERT_NE(button, nullptr);
  EXPECT_STREQ(button->font.lfFaceName, L"Arial");  // the [general] font
  // A negative lfHeight asks for a character height of 12 units, while a positive one would be
  // taken as the height of the whole cell.
  EXPECT_EQ(button->font.lfHeight, -12);
  EXPECT_EQ(button->disabledColor, RGB(120, 124, 132));
  EXPECT_NE(button->options & 0x800u, 0u);  // OVB_OPT_TEXTCOLOR, read by name
}

// The pictures: key colour where the templates draw transparently, alpha
// where a 32-bit picture has round edges, and readable by every loader.
TEST_F(DefaultSkin, PicturesCarryTheirKeyColourAndAlpha) {
  // One sample point in a picture. Points are chosen on both sides of the key colour, so a picture
  // filled entirely with magenta fails as surely as one without any.
  struct Pixel {
    const wchar_t* file;
    int x, y;
    bool key;  // magenta expected (else anything but magenta)
  } const pixels[] = {
      {L"Button.bmp", 0, 0, true},      {L"Button.bmp", 40, 12, false}, {L"Button.bmp", 80, 0, true},
      {L"DialogBack.bmp", 0, 0, true},  {L"DialogBack.bmp", 64, 64, false},
      {L"Frame.bmp", 0, 0, true},       {L"Frame.bmp", 47, 47, true},    {L"Frame.bmp", 24, 0, false},
      {L"ScrollArrows.bmp", 8, 8, false},
  };
  const std::wstring bitmaps = TemplateFolder() + L"Bitmaps\\";
  for (const Pixel& p : pixels) {
    SCOPED_TRACE(Narrow(p.file) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    COV_DIB dib;
    ASSERT_TRUE(dib.LoadFromFile((bitmaps + p.file).c_str(), 6));
    // The offset below takes three bytes per pixel, so another depth has to stop the test before a
    // wrong byte is read.
    ASSERT_EQ(dib.GetBitCount(), 24);
    const BYTE* row = dib.Row(p.y);
    ASSERT_NE(row, nullptr);
    const BYTE* px = row + p.x * 3;
    // DIB pixels are stored blue, green, red. Magenta is 255, 0, 255 and reads the same in either
    // order.
    const bool magenta = px[0] == 255 && px[1] == 0 && px[2] == 255;
    EXPECT_EQ(magenta, p.key);
  }
  // A 32-bit picture with alpha: transparent corner, opaque centre.
  COV_DIB knob;
  ASSERT_TRUE(knob.LoadFromFile((bitmaps + L"KnobBack.png").c_str(), 6));
  ASSERT_EQ(knob.GetBitCount(), 32);
  EXPECT_EQ(knob.Row(0)[3], 0);
  // Four bytes per pixel with alpha last: column 20 starts at byte 80, so its alpha is byte 83 of
  // row 20.
  EXPECT_EQ(knob.Row(20)[20 * 4 + 3], 255);
  // Check marks: transparent around the box, the box itself opaque.
  for (const wchar_t* name : {L"CheckBox.png", L"Radio.png"}) {
    COV_DIB mark;
    ASSERT_TRUE(mark.LoadFromFile((bitmaps + name).c_str(), 6)) << Narrow(name);
    ASSERT_EQ(mark.GetBitCount(), 32);
    EXPECT_EQ(mark.Row(0)[3], 0) << Narrow(name);
    // The sample is pixel (8, 8), whose alpha is byte 35 of its row.
    EXPECT_EQ(mark.Row(8)[8 * 4 + 3], 255) << Narrow(name);
  }
  // The colour wheel's reticle: transparent in the middle and the corners
  // (the wheel shows through), its ring opaque.
  COV_DIB reticle;
  ASSERT_TRUE(reticle.LoadFromFile((bitmaps + L"Reticle.png").c_str(), 6));
  ASSERT_EQ(reticle.GetBitCount(), 32);
  EXPECT_EQ(reticle.Row(0)[3], 0);
  EXPECT_EQ(reticle.Row(4)[4 * 4 + 3], 0);
  // Pixel (4, 1) lies on the ring, three rows above the transparent pixel (4, 4) tested just
  // before. The two together show that the middle is open and the ring is drawn.
  EXPECT_EQ(reticle.Row(1)[4 * 4 + 3], 255);
  // The 32-bit bitmap file goes through the bitmap-file reader.
  COV_DIB indicator;
  // LoadBMP is called directly here, where the pictures above went through LoadFromFile.
  ASSERT_TRUE(indicator.LoadBMP((bitmaps + L"FaderIndicator.bmp").c_str()));
  EXPECT_EQ(indicator.GetBitCount(), 32);
  EXPECT_EQ(indicator.GetWidth(), 4);
  EXPECT_EQ(indicator.GetHeight(), 8);
}

// A check mark's checked states draw other pixels than its unchecked ones,
// and the button takes them: the checked picture while checked, the second
// under the mouse, the third when disabled.
TEST_F(DefaultSkin, CheckMarksShowTheirCheckedStates) {
  const COVTemplateFilePtr file = Open(L"Button.ini");
  ASSERT_TRUE(file);
  // Counts the pixels of one cell whose four bytes differ in colour or alpha. Both pictures must
  // be 32-bit and contain the whole cell, because nothing is checked inside; the depth is asserted
  // below before the first call.
  auto differing = [](const COV_DIB* a, const COV_DIB* b, const RECT& cell) {
    int count = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x)
        if (std::memcmp(a->Row(y) + x * 4, b->Row(y) + x * 4, 4) != 0) ++count;
    return count;
  };
  for (const wchar_t* name : {L"DefaultCheckBox", L"DefaultRadio"}) {
    SCOPED_TRACE(Narrow(name));
    const auto* r = Record<COVButtonTemplate>(file, name);
    ASSERT_NE(r, nullptr);
    const COV_DIB* pictures[] = {r->standard, r->pressed, r->hilite, r->second, r->disabled, r->third};
    for (const COV_DIB* p : pictures) {
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(p->GetBitCount(), 32);
    }
    // For the normal state this is just the first cell of the strip, while the other pictures are
    // a single cell in size. The same rectangle can therefore be laid over all of them.
    const RECT cell = r->placement;
    // Unchecked against checked, in the normal, hover and disabled state.
    EXPECT_GT(differing(r->standard, r->pressed, cell), 8);
    // Each state is paired with its own checked picture: hilite with second, disabled with third.
    // More than eight differing pixels are required, so a few stray ones do not pass for a check
    // mark.
    EXPECT_GT(differing(r->hilite, r->second, cell), 8);
    EXPECT_GT(differing(r->disabled, r->third, cell), 8);
    // The options that make the button use the second and third pictures.
    EXPECT_NE(r->options & 0x4000u, 0u) << "second picture";
    EXPECT_NE(r->options & 0x8000u, 0u) << "third picture";
    EXPECT_NE(r->options & 0x80000000u, 0u) << "hover indexes";
    EXPECT_NE(r->options & 0x100000u, 0u) << "disabled indexes";
    EXPECT_EQ(r->hoverIndex, 7);
    EXPECT_EQ(r->hoverCheckedIndex, 1);
    EXPECT_EQ(r->disabledIndex, 6);
    EXPECT_EQ(r->disabledCheckedIndex, 2);
  }
}

TEST_F(DefaultSkin, SurfaceIniAnswersTheSkinnedWindowsKeys) {
  const std::wstring surface = SkinFolder() + L"Surface.ini";
  ASSERT_TRUE(Exists(surface));
  CIniFile ini;
  ini.SetFiles(surface.c_str(), nullptr);
  // The numbers expected for a key. Where the ini value has fewer than three, the rest are
  // expected as 0: Font_Height is 12, 0, 0.
  struct Numbers {
    const wchar_t* section;
    const wchar_t* key;
    int a, b, c;
  } const numbers[] = {
      {L"Default", L"Font_Height", 12, 0, 0},       {L"Default", L"BtnColor", 220, 224, 232},
      {L"Default", L"BtnColorP", 255, 255, 255},    {L"Default", L"BtnColorMO", 240, 244, 255},
      {L"Default", L"BtnTextEnable", 1, 0, 0},      {L"Default", L"STATHeight", 12, 0, 0},
      {L"Menu", L"TextHeights", 11, 12, 0},         {L"Menu", L"MenuColor", 30, 34, 42},
      {L"Menu", L"MenuColorSelected", 40, 100, 180}, {L"Menu", L"TextColor", 220, 224, 232},
      {L"Menu", L"TextColorSelected", 255, 255, 255}, {L"Menu", L"TextColorDisabled", 120, 124, 132},
      {L"TOOLTIPS", L"TT_SPACING", 6, 4, 6},        {L"TOOLTIPS", L"BKGColor_Body", 36, 40, 50},
      {L"TOOLTIPS", L"TT_DWSTYLE", 1, 0, 0},        {L"TOOLTIPS", L"TT_FORCEDWIDTH", -1, 0, 0},
  };
  for (const Numbers& n : numbers) {
    // Starting at -1 shows that the reader writes the numbers a value lacks. For Font_Height b and
    // c must come back as 0 and not keep their -1.
    int a = -1, b = -1, c = -1, d = -1;
    EXPECT_TRUE(ini.ReadNumbers(n.section, n.key, &a, &b, &c, &d)) << Narrow(n.key);
    EXPECT_EQ(a, n.a) << Narrow(n.key);
    EXPECT_EQ(b, n.b) << Narrow(n.key);
    EXPECT_EQ(c, n.c) << Narrow(n.key);
  }
  LOGFONTW font;
  ini.ReadFont(L"Default", &font);
  // The section's Font_Height of 12 arrives negated, as the character height a LOGFONT expects.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_STREQ(font.lfFaceName, L"Arial");

  // The prefixed chains: a window's own "Btn" key wins, else [Default].
  int a = 0, b = 0, c = 0, d = 0;
  EXPECT_TRUE(ini.ReadButtonValue(L"Dialog", L"OK", L"TextOffset", L"Btn", &a, &b, &c, &d));
  EXPECT_EQ(b, 1);  // [Dialog] BtnTextOffset=0,1
  // b still holds 1 from the call above, so reading 0 proves that the fallback section was really
  // read and the variable written.
  EXPECT_TRUE(ini.ReadButtonValue(L"NoSuchWindow", L"OK", L"TextOffset", L"Btn", &a, &b, &c, &d));
  EXPECT_EQ(b, 0);  // [Default] BtnTextOffset=0,0
  EXPECT_TRUE(ini.ReadStaticValue(L"NoSuchWindow", L"Label", L"Height", nullptr, &a, &b, &c, &d));
  EXPECT_EQ(a, 12);  // [Default] STATHeight
  // The same key again for a window with a value of its own: 11 replaces the 12 that an unknown
  // window gets.
  EXPECT_TRUE(ini.ReadStaticValue(L"Dialog", L"Label", L"Height", nullptr, &a, &b, &c, &d));
  EXPECT_EQ(a, 11);

  // The skin list reads [About] through the profile functions.
  EXPECT_EQ(GetPrivateProfileIntW(L"About", L"Hide_Menu", 7, surface.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(L"About", L"INSTALL_IDX", 7, surface.c_str()), 0u);
  wchar_t face[64] = {};
  // The default is empty, so the face name can have come from nowhere but the file.
  ini.ReadString(L"Menu", L"font.name", L"", face, 64);
  EXPECT_STREQ(face, L"Arial");
}

// Colour readers take three numbers of 0 to 255 and refuse anything else
// (the tooltip's reader keeps its default then), so every colour key of
// the skin must be exactly that.
TEST_F(DefaultSkin, EveryColourOfSurfaceIniIsThreeBytes) {
  SharedIniReader reader = OpenSharedIniReader((SkinFolder() + L"Surface.ini").c_str(), false);
  ASSERT_TRUE(reader);
  // Both buffers receive lists in the profile format: strings one after another, each ended by a
  // zero, and an empty string at the end. The loops below step over each string and its zero and
  // stop at the empty one.
  std::vector<wchar_t> names(8192, 0), lines(16384, 0);
  ASSERT_GT(reader->GetSectionNames(names.data(), static_cast<unsigned>(names.size())), 0);
  int colours = 0;
  for (const wchar_t* section = names.data(); *section; section += std::wcslen(section) + 1) {
    // The buffer is reused, so it is cleared for each section. Otherwise the lines of a longer
    // section could be read again after a shorter or empty one.
    std::fill(lines.begin(), lines.end(), 0);
    reader->GetSection(section, lines.data(), static_cast<unsigned>(lines.size()));
    for (const wchar_t* line = lines.data(); *line; line += std::wcslen(line) + 1) {
      const std::wstring text(line);
      const size_t eq = text.find(L'=');
      ASSERT_NE(eq, std::wstring::npos) << Narrow(text);
      const std::wstring key = text.substr(0, eq);
      std::wstring lower = key;
      for (wchar_t& ch : lower) ch = static_cast<wchar_t>(std::towlower(ch));
      // The name decides what counts as a colour. It is compared in lower case, so BtnColorMO and
      // BKGColor_Body both match through "color"; other keys are passed over.
      if (lower.find(L"color") == std::wstring::npos && lower.find(L"col_") == std::wstring::npos) continue;
      ++colours;
      std::vector<long> values;
      const wchar_t* p = text.c_str() + eq + 1;
      while (*p) {
        wchar_t* end = nullptr;
        const long v = std::wcstol(p, &end, 10);
        // wcstol leaves end at p when it finds no number. The loop stops there with p on the
        // offending character: "1,x" stops at the x, and the check for the end of the text fails.
        if (end == p) break;
        values.push_back(v);
        p = end;
        while (*p == L',' || *p == L' ') ++p;
      }
      EXPECT_EQ(*p, 0) << Narrow(section) << "/" << Narrow(text);
      // An empty value gets past the check above, because there is nothing left over, but it fails
      // here with no numbers.
      ASSERT_EQ(values.size(), 3u) << Narrow(section) << "/" << Narrow(text);
      for (long v : values) EXPECT_TRUE(v >= 0 && v <= 255) << Narrow(section) << "/" << Narrow(text);
    }
  }
  // Guards the loops themselves: if the sections came back empty or no key matched, the checks
  // above would pass without having looked at anything.
  EXPECT_GT(colours, 20);
}

// Follows the layout the way a dialog would: read the file, resolve the control template file it
// names, then find the template of the dialog and of each control. A renamed template fails here
// and not first when the dialog is opened.
TEST_F(DefaultSkin, TheGalleryLayoutNamesTemplatesThatExist) {
  const std::wstring dialogs = SkinFolder() + L"OVGUI\\Dialogs\\";
  COVLayoutFileSummary summary;
  ASSERT_TRUE(ReadLayout(dialogs + L"SkinGallery.ini", &summary));
  EXPECT_EQ(summary.dialog.templateName, L"DefaultDialog");
  EXPECT_EQ(summary.dialog.position.right, 780);
  ASSERT_EQ(summary.dialog.controlTemplateFile, L"Controls.ini");

  // Found through the designer's lookup with the templates folder searched.
  const OvOSAL::OvPath resolved =
      ResolveFilePath(dialogs.c_str(), summary.dialog.controlTemplateFile.c_str(), {TemplateFolder()});
  const std::wstring path = static_cast<const wchar_t*>(resolved);
  // The layout lies in the Dialogs folder and the template file in Templates, so resolving the
  // name depends on the extra search folder. Existence is checked separately from loading, which
  // gives a clearer message.
  ASSERT_TRUE(Exists(path)) << Narrow(path);
  const COVTemplateFilePtr merged = Open(L"Controls.ini");
  ASSERT_TRUE(merged);
  const int dlg = merged->FindTemplate(summary.dialog.templateName.c_str());
  ASSERT_GE(dlg, 0);
  EXPECT_EQ(merged->GetTemplateEntry(dlg).className, L"COV_BeautyDialog");

  // Collects the types met in the loop for the coverage check afterwards. Fifteen classes are
  // expected; the menu and the dialog itself are not among the layout's controls.
  std::set<std::wstring> types;
  for (const COVDesignerControlEntry& control : summary.controls) {
    SCOPED_TRACE(Narrow(control.name));
    EXPECT_EQ(control.valid, 1);
    EXPECT_EQ(control.create, 1);
    EXPECT_NE(control.style & WS_CHILD, 0u);
    EXPECT_LT(control.position.left, control.position.right);
    EXPECT_LT(control.position.top, control.position.bottom);
    const int at = merged->FindTemplate(control.templateName.c_str());
    ASSERT_GE(at, 0) << Narrow(control.templateName);
    // The type in the layout must be the class of the template it names. An edit that names a
    // button template exists twice over and is still wrong.
    EXPECT_EQ(merged->GetTemplateEntry(at).className, control.type);
    types.insert(control.type);
  }
  // One control of each class a layout can give a template.
  for (const wchar_t* type : {L"COV_UniButton", L"COV_Static", L"COV_ColorFrame", L"COV_Edit", L"COV_ComboBox",
                              L"COV_Fader", L"COV_ListBox", L"COV_FarbTafelCtrl", L"COV_Knob", L"COV_PeakMeterCtrl",
                              L"COV_RichEditCtrlEx", L"COV_ScrollBar", L"COV_SpinButtonCtrl", L"COV_DateTimeCtrl",
                              L"COV_ColorWheel"})
    EXPECT_TRUE(types.count(type)) << Narrow(type);
  // An assert, because the next line indexes the first alignment.
  ASSERT_EQ(summary.alignments.size(), 1u);
  EXPECT_EQ(summary.alignments[0].size(), 1u);
}

// The splash has a small template file of its own whose entries also exist in Controls.ini. The
// two are separate texts that must be kept in step, so the test reads both and compares what the
// records ended up with. A change made in one file alone fails here.
TEST_F(DefaultSkin, TheSplashReadsItsTemplatesAloneAsControlsIniHasThem) {
  COVLayoutFileSummary summary;
  ASSERT_TRUE(ReadLayout(SkinFolder() + L"OVGUI\\SplashScreen.ini", &summary));
  ASSERT_EQ(summary.dialog.controlTemplateFile, L"Splash.ini");
  const COVTemplateFilePtr splash = Open(L"Splash.ini");
  const COVTemplateFilePtr merged = Open(L"Controls.ini");
  ASSERT_TRUE(splash && merged);
  ExpectAllNamedBitmapsLoad(splash, "Splash.ini");
  // The splash's templates and nothing else.
  for (size_t i = 0; i < splash->GetTemplateCount(); ++i) {
    const COVTemplateEntry e = splash->GetTemplateEntry(static_cast<int>(i));
    EXPECT_TRUE(e.name.starts_with(L"Splash")) << Narrow(e.name);
    EXPECT_EQ(e.status, 1) << Narrow(e.name);
  }
  // The dialog's record as Controls.ini reads it: its picture and options.
  const auto* own = Record<COVDialogTemplate>(splash, summary.dialog.templateName.c_str());
  const auto* all = Record<COVDialogTemplate>(merged, summary.dialog.templateName.c_str());
  ASSERT_TRUE(own && all);
  EXPECT_EQ(own->options, all->options);
  EXPECT_EQ(own->flags, all->flags);
  EXPECT_EQ(own->backgroundColor, all->backgroundColor);
  // Both pictures must be there before their sizes are read. Sizes are compared because each file
  // may hold its own copy of the bitmap.
  ASSERT_TRUE(own->backgrounds[0] && all->backgrounds[0]);
  EXPECT_EQ(own->backgrounds[0]->GetWidth(), all->backgrounds[0]->GetWidth());
  EXPECT_EQ(own->backgrounds[0]->GetHeight(), all->backgrounds[0]->GetHeight());
  EXPECT_EQ(own->regionCorners.cx, all->regionCorners.cx);
  // Every control's template with its colours and font.
  ASSERT_EQ(summary.controls.size(), 3u);
  for (const COVDesignerControlEntry& control : summary.controls) {
    SCOPED_TRACE(Narrow(control.name));
    const auto* a = Record<COVStaticTemplate>(splash, control.templateName.c_str());
    const auto* b = Record<COVStaticTemplate>(merged, control.templateName.c_str());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->options, b->options);
    EXPECT_EQ(a->flags, b->flags);
    EXPECT_EQ(a->textColor, b->textColor);
    EXPECT_EQ(a->font.lfHeight, b->font.lfHeight);
    EXPECT_EQ(a->font.lfWeight, b->font.lfWeight);
    EXPECT_STREQ(a->font.lfFaceName, b->font.lfFaceName);
    // Two empty face names would be equal too, so this makes sure that a font was read at all.
    EXPECT_NE(a->font.lfFaceName[0], 0);
  }
}

// Every picture side by side on one sheet, for a person to look at; each
// must load through the skin's loaders.
TEST_F(DefaultSkin, ContactSheetOfAllPictures) {
  const std::wstring bitmaps = TemplateFolder() + L"Bitmaps\\";
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((bitmaps + L"*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // FindFirstFileW has already filled in the first entry, so the body runs before the next one is
  // fetched.
  do {
    // Pictures only: the caption font's description lies beside its strip.
    const std::wstring n = data.cFileName;
    // The length test keeps the subtraction from wrapping around for short names and asks for at
    // least one character before the extension. The comparison is case sensitive, so a name ending
    // in .BMP would not be collected.
    const bool picture = n.size() > 4 && (n.substr(n.size() - 4) == L".bmp" || n.substr(n.size() - 4) == L".png");
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && picture) names.push_back(n);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  ASSERT_GE(names.size(), 20u);
  // The order in which a folder is listed depends on the file system; sorting gives the same sheet
  // each time.
  std::sort(names.begin(), names.end());

  std::vector<std::unique_ptr<COV_DIB>> dibs;
  // x and y are where the next picture goes, rowH is the tallest picture of the current row, and 8
  // pixels are kept as margin and gap.
  int sheetW = 8, sheetH = 8, x = 8, rowH = 0, y = 8;
  struct Place {
    int x, y;
  };
  std::vector<Place> places;
  for (const std::wstring& name : names) {
    auto dib = std::make_unique<COV_DIB>();
    ASSERT_TRUE(dib->LoadFromFile((bitmaps + name).c_str(), 6)) << Narrow(name);
    ASSERT_GT(dib->GetWidth(), 0);
    // An independent reader sees the same format and size where installed.
    std::string host;
    // The tool runs outside the mapped Windows paths, so it is given the host's own path to the
    // file.
    ASSERT_TRUE(sonvera::win32::MapToHostPath(bitmaps + name, sonvera::win32::MapPurpose::Existing, host));
    const auto id = sonvera::testing::RunTool({"identify", "-format", "%m %w %h", host});
    // The tool is optional: when it cannot be started or reports an error, the comparison is
    // skipped and the picture still has to load through the skin's loader.
    if (id.started && id.exitCode == 0) {
      const bool png = name.size() > 4 && name.substr(name.size() - 4) == L".png";
      const std::string format = png ? "PNG" : "BMP3";
      // The output must match as one string. FaderIndicator.bmp, 4 by 8 pixels, is expected as
      // "BMP3 4 8".
      EXPECT_EQ(id.out, format + " " + std::to_string(dib->GetWidth()) + " " + std::to_string(dib->GetHeight()))
          << Narrow(name);
    }
    // Starts a new row when the picture would pass column 520. With x at 450 and a width of 80
    // that is 530, so x returns to 8 and y moves below the tallest picture of the row just ended.
    // rowH must be used before it is reset, which the order of the commas ensures.
    if (x + dib->GetWidth() > 520) x = 8, y += rowH + 8, rowH = 0;
    places.push_back({x, y});
    x += dib->GetWidth() + 8;
    rowH = std::max<int>(rowH, dib->GetHeight());
    // x already includes the gap after the picture, so the sheet gets its right margin from it. A
    // picture wider than a row simply widens the sheet.
    sheetW = std::max<int>(sheetW, x);
    sheetH = std::max<int>(sheetH, y + rowH + 8);
    dibs.push_back(std::move(dib));
  }
  // Grey sheet; 32-bit pictures are premultiplied and go over it.
  const int stride = (sheetW * 3 + 3) & ~3;  // rows of DIBs are whole DWORDs
  std::vector<BYTE> sheet(static_cast<size_t>(stride) * sheetH, 96);
  for (size_t i = 0; i < dibs.size(); ++i) {
    const COV_DIB& d = *dibs[i];
    const int bpp = d.GetBitCount() / 8;
    // The copy loop steps by this many bytes and reads three colours from each pixel, so palette
    // and 16-bit pictures are refused.
    ASSERT_TRUE(bpp == 3 || bpp == 4) << Narrow(names[i]);
    for (int j = 0; j < d.GetHeight(); ++j) {
      const BYTE* src = d.Row(j);
      BYTE* dst = &sheet[static_cast<size_t>(places[i].y + j) * stride + places[i].x * 3];
      for (int k = 0; k < d.GetWidth(); ++k, src += bpp, dst += 3) {
        // A picture without premultiplied alpha counts as opaque and simply replaces the grey.
        const int a = bpp == 4 && d.IsPremultiplied() ? src[3] : 255;
        // The source is already multiplied by its alpha, so only the background is scaled. With
        // alpha 128, a source byte of 64 and grey 96 this gives 64 + 96 * 127 / 255 = 64 + 47 =
        // 111.
        for (int ch = 0; ch < 3; ++ch) dst[ch] = static_cast<BYTE>(src[ch] + dst[ch] * (255 - a) / 255);
      }
    }
  }
  // GDI+ has to be running before the first Bitmap is constructed.
  ASSERT_TRUE(ovlibs::graphics::EnsureGdiPlus());
  // The bitmap works directly on the sheet's memory and makes no copy, so the vector must outlive
  // it and must not be resized. A positive stride means that the first row is the top one.
  Gdiplus::Bitmap bitmap(sheetW, sheetH, stride, Gdiplus::PixelFormat24bppRGB, sheet.data());
  ASSERT_EQ(bitmap.GetLastStatus(), Gdiplus::Ok);
  UINT count = 0, size = 0;
  ASSERT_EQ(Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size), Gdiplus::Ok);
  // The size is in bytes and covers more than count records, because the strings they point to are
  // stored behind them. The png pointer found below points into this buffer, so it has to live
  // until the picture is saved.
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  ASSERT_EQ(Gdiplus::DllExports::GdipGetImageEncoders(count, size, codecs), Gdiplus::Ok);
  const Gdiplus::ImageCodecInfo* png = nullptr;
  for (UINT i = 0; i < count; ++i)
    if (std::memcmp(&codecs[i].FormatID, &Gdiplus::ImageFormatPNG, sizeof(GUID)) == 0) png = &codecs[i];
  ASSERT_NE(png, nullptr);
  const std::string out = sonvera::testing::ScreenshotPath("default-skin-bitmaps.png");
  const std::wstring target = sonvera::win32::HostToMappedPath(out);
  ASSERT_EQ(bitmap.Save(target.c_str(), &png->Clsid), Gdiplus::Ok);
  COV_DIB back;
  // Reads the saved sheet back through the skin's own loader and compares its size; how it looks
  // is left to the person who opens it.
  ASSERT_TRUE(back.LoadFromFile(target.c_str(), 0));
  EXPECT_EQ(back.GetWidth(), sheetW);
  EXPECT_EQ(back.GetHeight(), sheetH);
}

}  // namespace
