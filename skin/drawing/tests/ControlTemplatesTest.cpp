/*
 * Feeds small INI texts to the control template reader and checks the records it builds. A test
 * writes a file into a test folder, opens it through the shared list of template files or directly
 * through a cache entry, and looks up records by name and record class. Option names, shared files
 * and INI readers are process-wide state, so the fixture installs the name table first and clears
 * the lists afterwards. The tests cover sharing and lifetime of files, inheritance between
 * templates, parsing of values, rules of single control classes, and the tree list view and
 * integer lookups that work on plain sections.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cwchar>

#include <cstdlib>
#include <string>

#include "config/IniFileReader.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

// Owns the option name table and the folder with the two bitmaps that General() refers to. Tests
// keep their file pointers in locals, which are gone before TearDown runs.
class Templates : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be in place before a file is loaded: the template readers refuse to work without the
    // table.
    COVStringAndIntTable::SetInstance(&table);
    folder = skintest::FreshFolder("templates");
    skintest::WriteFile(folder + "/std.bmp", skintest::TinyBmp());
    skintest::WriteFile(folder + "/pressed.bmp", skintest::TinyBmp());
  }
  void TearDown() override {
    // Releases the files no test holds any more, so the next test cannot be handed an old
    // controls.ini. The table is uninstalled last, but before the fixture and its table member are
    // destroyed.
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
    COVStringAndIntTable::SetInstance(nullptr);
  }

  // Writes the file and opens it through the shared list.
  COVTemplateFilePtr Load(const std::string& text, const std::string& name = "controls.ini") {
    skintest::WriteFile(folder + "/" + name, text);
    ForgetIniFileText(skintest::Win(folder + "/" + name).c_str());  // written anew: read it anew
    COVTemplateFilePtr file;
    // The result is not checked here: a failed open comes back to the test as an empty pointer.
    // Widening the name character by character is enough for the plain ASCII names used.
    GetTemplateFileCache(&file, skintest::WinFolder(folder).c_str(), std::wstring(name.begin(), name.end()).c_str(),
                         true, {});
    return file;
  }
  // Tests append their sections to this text, and some depend on what it holds: red serves as a
  // colour alias, dib7 points outside the template folder, and dibHilite is deliberately absent
  // from what can be found.
  static std::string General() {
    return "[general]\r\ndibStandard=std.bmp\r\ndibPressed=pressed.bmp\r\nred=255,0,0\r\n"
           "dib3=std.bmp\r\ndib7=..\\outside.bmp\r\n";
  }

  COVStringAndIntTable table;
  std::string folder;
};

TEST_F(Templates, FoundByNameWithTheirClassAndStatus) {
  auto file = Load(General() +
                   "[Zeta]\r\ncontrolClass=COV_Static\r\n"
                   "[alpha]\r\ncontrolClass=cov_static\r\n"
                   "[Mystery]\r\ncontrolClass=SomethingElse\r\n"
                   "[Unknown]\r\ncontrolClass=unknown\r\n"
                   "[NoClass]\r\nflags=WS_CHILD\r\n"
                   "[General2]\r\ncontrolClass=COV_Edit\r\n");
  ASSERT_TRUE(file);
  // Six sections follow [general], but NoClass has no controlClass and is not counted. General2
  // is, so only the exact section name is special.
  EXPECT_EQ(file->GetTemplateCount(), 5u);
  struct Case {
    const wchar_t* name;
    const wchar_t* className;
    bool hasRecord;
  };
  // Known class names match without regard to case and come back in their standard spelling:
  // cov_static gives COV_Static. An unknown class keeps its own text and has no record, yet its
  // status is still 1.
  const Case cases[] = {{L"Zeta", L"COV_Static", true},      {L"alpha", L"COV_Static", true},
                        {L"Mystery", L"SomethingElse", false}, {L"Unknown", L"unknown", false},
                        {L"General2", L"COV_Edit", true}};
  for (const Case& c : cases) {
    const int i = file->FindTemplate(c.name);
    ASSERT_GE(i, 0) << c.name;
    const COVTemplateEntry e = file->GetTemplateEntry(i);
    EXPECT_EQ(e.className, c.className) << c.name;
    EXPECT_EQ(e.record != nullptr, c.hasRecord) << c.name;
    EXPECT_EQ(e.status, 1) << c.name;
  }
  EXPECT_EQ(file->FindTemplate(L"zeta"), -1);  // names are case-sensitive
  EXPECT_EQ(file->FindTemplate(L"NoClass"), -1);
  // An index past the end yields an empty entry, not an error.
  EXPECT_TRUE(file->GetTemplateEntry(99).name.empty());
  EXPECT_NE(file->FindRecord<COVStaticTemplate>(L"alpha"), nullptr);
  // The lookup checks the record class as well as the name: alpha exists, but as a static
  // template.
  EXPECT_EQ(file->FindRecord<COVEditTemplate>(L"alpha"), nullptr);
}

TEST_F(Templates, TheCacheSharesAFileAndDropsItWhenUnused) {
  auto first = Load(General() + "[A]\r\ncontrolClass=COV_Static\r\n");
  ASSERT_TRUE(first);
  COVTemplateFilePtr again;
  std::wstring upperFolder = skintest::WinFolder(folder);
  for (wchar_t& c : upperFolder) c = static_cast<wchar_t>(std::towupper(c));
  // Folder and file name are compared without regard to case, so the upper-case spelling has to
  // find the file already open.
  ASSERT_TRUE(GetTemplateFileCache(&again, upperFolder.c_str(), L"CONTROLS.INI", false, {}));
  EXPECT_EQ(again.get(), first.get());
  // Taken as a starting point, so the checks below do not depend on how many files the list holds
  // in total.
  const size_t before = TemplateFileCacheCount();
  again.reset();
  ReleaseUnusedTemplateFiles();
  EXPECT_EQ(TemplateFileCacheCount(), before);  // still held by `first`
  // Dropping the last outside pointer does not remove the file by itself; the list keeps it until
  // ReleaseUnusedTemplateFiles is called.
  first.reset();
  ReleaseUnusedTemplateFiles();
  EXPECT_EQ(TemplateFileCacheCount(), before - 1);
  COVTemplateFilePtr none;
  EXPECT_FALSE(GetTemplateFileCache(&none, skintest::WinFolder(folder).c_str(), L"missing.ini", true, {}));
  EXPECT_FALSE(none);
  EXPECT_EQ(TemplateFileCacheCount(), before - 1);  // a failed open is not kept
}

// A template file still in the shared list when the program ends lets go
// of its pictures while the shared pictures' list is still there: the
// program ends without a crash.
TEST_F(Templates, AFileStillCachedAtTheEndLetsTheProgramEndCleanly) {
  // Runs in a child process. std::exit runs the destructors of static objects, which is the part
  // under test, but it does not destroy locals, so the file pointer is reset by hand to leave the
  // shared list as the only holder. A failed setup leaves through std::_Exit(3), which skips those
  // destructors and cannot be taken for success.
  EXPECT_EXIT(
      {
        auto file = Load(General() + "[A]\r\ncontrolClass=COV_Static\r\n", "kept.ini");
        if (!file || !LoadSharedDIB(skintest::Win(folder + "/std.bmp").c_str())) std::_Exit(3);
        file.reset();  // the shared list still holds it
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Templates, AMissingStandardBitmapFailsTheWholeFile) {
  auto file = Load("[general]\r\ndibStandard=nothere.bmp\r\n[A]\r\ncontrolClass=COV_Static\r\n", "broken.ini");
  EXPECT_FALSE(file);
  // The same file opened without the shared list, to show that the refusal comes from reading it
  // and that no half-read templates stay in the entry.
  COVControlTemplateCacheEntry entry;
  EXPECT_FALSE(entry.OpenTemplateFile(skintest::WinFolder(folder).c_str(), L"broken.ini"));
  EXPECT_EQ(entry.GetTemplateCount(), 0u);
}

TEST_F(Templates, BaseDefinedLaterIsResolvedAfterLoading) {
  auto file = Load(General() +
                   "[Child]\r\ncontrolClass=COV_Static\r\nbaseTemplate=Parent\r\ntextHeight=9\r\n"
                   "[Grandchild]\r\ncontrolClass=COV_Static\r\nbaseTemplate=Child\r\n"
                   "[Orphan]\r\ncontrolClass=COV_Static\r\nbaseTemplate=Nobody\r\n"
                   "[Parent]\r\ncontrolClass=COV_Static\r\ntextColor=1,2,3\r\ntextHeight=20\r\n");
  ASSERT_TRUE(file);
  // Child takes the colour from Parent but keeps its own height, 9 instead of 20. Grandchild gets
  // both through Child, so the chain must be resolved from its far end: Parent first, then Child,
  // then Grandchild.
  const auto* child = file->FindRecord<COVStaticTemplate>(L"Child");
  const auto* grand = file->FindRecord<COVStaticTemplate>(L"Grandchild");
  ASSERT_TRUE(child && grand);
  // A COLORREF holds red in the lowest byte, so 1,2,3 reads as 0x030201.
  EXPECT_EQ(child->textColor, 0x030201u);
  EXPECT_EQ(child->textHeight, 9);
  EXPECT_EQ(grand->textColor, 0x030201u);
  EXPECT_EQ(grand->textHeight, 9);
  EXPECT_EQ(file->GetTemplateEntry(file->FindTemplate(L"Child")).status, 1);
  EXPECT_EQ(file->GetTemplateEntry(file->FindTemplate(L"Grandchild")).status, 1);
  // A base that appears nowhere in the file leaves the status at 0; the entry itself is still
  // listed.
  EXPECT_EQ(file->GetTemplateEntry(file->FindTemplate(L"Orphan")).status, 0);
}

// A template asked for ahead is handed over before the rest of the file is
// read, with the pictures the file's own record of it names afterwards; the
// file's records are the ones a plain read makes. One that needs a template
// defined later comes incomplete; a file already open reads nothing again.
TEST_F(Templates, AnEarlyTemplateComesFirstWithTheFilesOwnPictures) {
  skintest::WriteFile(folder + "/back.bmp", skintest::TinyBmp());
  const std::string text = General() + "dib4=back.bmp\r\n"
                           "[Panel]\r\ncontrolClass=COV_Static\r\ntextHeight=11\r\n"
                           "[Splash]\r\ncontrolClass=COV_BeautyDialog\r\nbackgroundDialogDib=dib4\r\n"
                           "secondBackgroundDialogDib=dib3\r\noptions=OVBDLG_OPT_CAPTIONBARHEIGHT\r\ncaptionbar=21\r\n"
                           "[Late]\r\ncontrolClass=COV_BeautyDialog\r\nbaseTemplate=LateBase\r\n"
                           "[LateBase]\r\ncontrolClass=COV_BeautyDialog\r\noptions=OVBDLG_OPT_CAPTIONBARHEIGHT\r\ncaptionbar=25\r\n";
  skintest::WriteFile(folder + "/early.ini", text);
  // The initial values differ from those the checks expect, so a callback that never ran cannot
  // pass for a correct one.
  struct Seen {
    int calls = 0;
    BYTE status = 9;
    COV_DIB* backgrounds[2] = {nullptr, nullptr};
    int captionBar = -1;
    size_t templatesRead = 99;
  };
  // Opens early.ini and asks for one template ahead. The callback captures by reference, so it may
  // run only during the GetTemplateFileCache call; it copies the fields it needs and keeps no
  // pointer to the record.
  auto open = [&](const std::wstring& name, Seen* seen, COVTemplateFilePtr* out) {
    const COVEarlyTemplate early{name, [&](const COVTemplateEntry& entry) {
                                   ++seen->calls;
                                   seen->status = entry.status;
                                   // The entry holds a pointer to the general record type, so the
                                   // cast picks out dialog templates and skips an entry of another
                                   // class or without a record.
                                   if (const auto* d = dynamic_cast<const COVDialogTemplate*>(entry.record)) {
                                     seen->backgrounds[0] = d->backgrounds[0];
                                     seen->backgrounds[1] = d->backgrounds[1];
                                     seen->captionBar = d->captionBarHeight;
                                   }
                                 }};
    return GetTemplateFileCache(out, skintest::WinFolder(folder).c_str(), L"early.ini", true, {}, &early);
  };
  Seen splash;
  COVTemplateFilePtr file;
  ASSERT_TRUE(open(L"Splash", &splash, &file));
  ASSERT_TRUE(file);
  EXPECT_EQ(splash.calls, 1);
  EXPECT_EQ(splash.status, 1);
  const auto* own = file->FindRecord<COVDialogTemplate>(L"Splash");
  ASSERT_TRUE(own);
  // Checked for null first: two null pointers would also compare equal in the next line and prove
  // nothing.
  ASSERT_NE(own->backgrounds[0], nullptr);
  EXPECT_EQ(splash.backgrounds[0], own->backgrounds[0]);  // the same shared pictures
  EXPECT_EQ(splash.backgrounds[1], own->backgrounds[1]);
  EXPECT_EQ(splash.captionBar, own->captionBarHeight);
  EXPECT_EQ(own->captionBarHeight, 21);

  // The same records as a file read without one.
  COVControlTemplateCacheEntry plain;
  // Opened directly, past the shared list, which would only return the file that is already open.
  ASSERT_TRUE(plain.OpenTemplateFile(skintest::WinFolder(folder).c_str(), L"early.ini"));
  ASSERT_EQ(plain.GetTemplateCount(), file->GetTemplateCount());
  for (size_t i = 0; i < plain.GetTemplateCount(); ++i) {
    const COVTemplateEntry a = plain.GetTemplateEntry(static_cast<int>(i));
    const COVTemplateEntry b = file->GetTemplateEntry(static_cast<int>(i));
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.status, b.status) << a.name;
  }
  EXPECT_EQ(file->FindRecord<COVStaticTemplate>(L"Panel")->textHeight, 11);
  EXPECT_EQ(file->FindRecord<COVDialogTemplate>(L"Late")->captionBarHeight, 25);

  // Open already: nothing is read or handed over again.
  Seen again;
  COVTemplateFilePtr same;
  // The file is still held here, so the list returns the same object. No reading takes place, and
  // therefore no early hand-over.
  ASSERT_TRUE(open(L"Splash", &again, &same));
  EXPECT_EQ(same, file);
  EXPECT_EQ(again.calls, 0);

  // A base defined further down is not there yet when read ahead.
  file.reset();
  same.reset();
  // With both pointers gone the list lets go of the file. Without this the next open would find it
  // and the callback would not run.
  ReleaseUnusedTemplateFiles();
  Seen late;
  COVTemplateFilePtr reread;
  ASSERT_TRUE(open(L"Late", &late, &reread));
  EXPECT_EQ(late.calls, 1);
  // Late stands above LateBase in the file, so its base is unknown at the moment it is handed
  // over. Once the whole file is read, the same template has status 1.
  EXPECT_EQ(late.status, 0);
  EXPECT_EQ(reread->GetTemplateEntry(reread->FindTemplate(L"Late")).status, 1);
  // A name with no template of a known class is not handed over.
  reread.reset();
  ReleaseUnusedTemplateFiles();
  Seen none;
  ASSERT_TRUE(open(L"NoSuchTemplate", &none, &reread));
  EXPECT_EQ(none.calls, 0);
}

TEST_F(Templates, ValueKindsInAStaticTemplate) {
  struct Case {
    // May hold several INI lines joined by line breaks, for values that also need their option
    // bit.
    const char* line;
    std::function<bool(const COVStaticTemplate&)> check;
  };
  // Each case adds lines to one static template. Colours accept commas or blanks, and a component
  // keeps its low byte: 300 - 256 = 44. Flags are looked up by name, so the digit 5 gives 0.
  // Numbers skip leading blanks and stop at the first other character, so -12pt gives -12 and pt
  // gives 0. Missing trailing values of a rectangle are 0. Groups such as icon, font and animation
  // are read only when their option is set; otherwise defaults stay, for example 30 cycles.
  const std::vector<Case> cases = {
      {"textColor=255, 0 ,128", [](auto& r) { return r.textColor == 0x8000FF; }},
      {"textColor=255 0 128", [](auto& r) { return r.textColor == 0x8000FF; }},
      {"textColor=300,0,0", [](auto& r) { return r.textColor == 44; }},
      {"textColor=red", [](auto& r) { return r.textColor == 0xFF; }},  // [general] alias
      {"flags=WS_CHILD|WS_VISIBLE", [](auto& r) { return r.flags == 0x50000000; }},
      {"flags=5", [](auto& r) { return r.flags == 0; }},
      {"placement=1,2,3", [](auto& r) { return r.placement.left == 1 && r.placement.right == 3 && r.placement.bottom == 0; }},
      {"textHeight=  -12pt", [](auto& r) { return r.textHeight == -12; }},
      {"textHeight=pt", [](auto& r) { return r.textHeight == 0; }},
      {"options=OVS_OPT_SETICONDIB\r\niconCount=0", [](auto& r) { return r.iconCount == 0; }},
      {"options=OVS_OPT_SETICONDIB", [](auto& r) { return r.iconCount == 1 && r.iconFlags == 1; }},
      {"options=OVS_OPT_SETICONANIMATION\r\niconAnimation=1,2,3,4\r\niconAnimation.cycles=7",
       [](auto& r) {
         return r.iconAnimation.first.x == 1 && r.iconAnimation.second.y == 4 && r.iconAnimation.cycles == 7;
       }},
      {"iconAnimation=1,2,3,4", [](auto& r) { return r.iconAnimation.first.x == 0 && r.iconAnimation.cycles == 30; }},
      {"options=OVS_OPT_SETFONT\r\nfont.name=DejaVu Sans\r\nfont.height=-13\r\nfont.charset=0\r\nfont.quality=CLEARTYPE_QUALITY",
       [](auto& r) {
         return std::wstring(r.font.lfFaceName) == L"DejaVu Sans" && r.font.lfHeight == -13 && r.font.lfCharSet == 1 &&
                r.font.lfQuality == 5;
       }},
      {"font.name=DejaVu Sans", [](auto& r) { return r.font.lfFaceName[0] == 0; }},  // not asked for
      {"options=OVS_OPT_SETFONT\r\nfont=NoSuchFont", [](auto& r) { return r.font.lfFaceName[0] == 0; }},
      {"options=OVS_OPT_SETFONT\r\nfont=bigFont",
       [](auto& r) { return std::wstring(r.font.lfFaceName) == L"Liberation Serif" && r.font.lfHeight == 30; }},
      {"options=OVS_OPT_PREGENERICSTRUCT\r\ngenericStruct.borders=1,2,3,4\r\ngenericStruct.center=OVDIB_IMG_TILEX|"
       "OVDIB_IMG_TILEY\r\ngenericStruct.ROP=SRCCOPY\r\ngenericStruct.centerColor=1,2,3",
       [](auto& r) {
         return r.generic.borders.bottom == 4 && r.generic.center == 6 && r.generic.ROP == 0xCC0020 &&
                r.generic.centerColor == 0x030201 && r.generic.quality == 1 && r.generic.transparency == 0xFF00FF;
       }},
      {"backgroundStaticDib=dib3", [](auto& r) { return r.background != nullptr; }},
      {"backgroundStaticDib=dib99", [](auto& r) { return r.background == nullptr; }},
      {"backgroundStaticDib=dib7", [](auto& r) { return r.background == nullptr; }},  // outside the skin
  };
  for (const Case& c : cases) {
    // The bigFont lines directly follow General(), so they still belong to [general] and act as a
    // named font that the template can refer to.
    auto file = Load(General() + "bigFont.name=Liberation Serif\r\nbigFont.height=30\r\nbigFont=bigFont\r\n[T]\r\ncontrolClass=COV_Static\r\n" +
                         c.line + "\r\n",
                     "kinds.ini");
    ASSERT_TRUE(file) << c.line;
    const auto* r = file->FindRecord<COVStaticTemplate>(L"T");
    ASSERT_TRUE(r) << c.line;
    EXPECT_TRUE(c.check(*r)) << c.line;
    // All cases reuse kinds.ini. The pointer has to go first, because a file still held is not
    // released, and the next Load would then be given the records of the previous case.
    file.reset();
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
  }
}

TEST_F(Templates, BitmapsComeFromGeneralAndDefaultNames) {
  auto file = Load(General() + "[B]\r\ncontrolClass=COV_UniButton\r\npressedButtonDib=dib3\r\n");
  ASSERT_TRUE(file);
  const auto* b = file->FindRecord<COVButtonTemplate>(L"B");
  ASSERT_TRUE(b);
  // The section names no standard bitmap, so the one called dibStandard in [general] is used.
  ASSERT_NE(b->standard, nullptr);  // default name dibStandard
  EXPECT_EQ(b->standard->GetWidth(), 2);
  // The key in the section wins over the default name dibPressed, which is defined too. The record
  // points to the same bitmap object the file holds under dib3.
  EXPECT_EQ(b->pressed, file->GetNamedBitmap(L"dib3"));
  EXPECT_EQ(b->hilite, nullptr);  // dibHilite not defined
  EXPECT_EQ(file->GetStandardBitmapPath(0), skintest::Win(folder + "/std.bmp"));
}

// In numbers, INIT is 0x400, TEXTCOLOR 0x800 and SETFONT 0x40. The options key discards what the
// base had and leaves 0x40, optionsToAdd gives 0xC40, and optionsToRemove takes 0x400 away and
// leaves 0x800.
TEST_F(Templates, OptionsReplaceAddAndRemove) {
  auto file = Load(General() +
                   "[Base]\r\ncontrolClass=COV_UniButton\r\noptions=OVB_OPT_INIT|OVB_OPT_TEXTCOLOR\r\n"
                   "[Replace]\r\ncontrolClass=COV_UniButton\r\nbaseTemplate=Base\r\noptions=OVB_OPT_SETFONT\r\n"
                   "[Add]\r\ncontrolClass=COV_UniButton\r\nbaseTemplate=Base\r\noptionsToAdd=OVB_OPT_SETFONT\r\n"
                   "[Remove]\r\ncontrolClass=COV_UniButton\r\nbaseTemplate=Base\r\noptionsToRemove=OVB_OPT_INIT\r\n");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->FindRecord<COVButtonTemplate>(L"Replace")->options, 0x40u);
  EXPECT_EQ(file->FindRecord<COVButtonTemplate>(L"Add")->options, 0x400u | 0x800u | 0x40u);
  EXPECT_EQ(file->FindRecord<COVButtonTemplate>(L"Remove")->options, 0x800u);
}

TEST_F(Templates, ButtonGatesAndMultiFormat) {
  auto file = Load(General() +
                   "[B]\r\ncontrolClass=COV_UniButton\r\n"
                   "options=OVB_OPT_TEXTCOLOR|OVB_OPT_MARKUPTEXTFORMAT\r\n"
                   "textColor=red\r\nplacement=1,2,3,4\r\ntextOffset=5,5,5,5\r\n"
                   "multiFormat01.default.index=3\r\nmultiFormat01.default.color=0,0,9\r\n"
                   "multiFormat02.pressed.index=0\r\nmultiFormat07.disabled.index=5\r\n"
                   "multiFormat07.disabled.format=DT_CENTER\r\n");
  ASSERT_TRUE(file);
  const auto* b = file->FindRecord<COVButtonTemplate>(L"B");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->textColor, 0xFFu);
  EXPECT_EQ(b->hilitePlacement.right, 3);  // the placement is copied for the highlight bitmap
  EXPECT_EQ(b->textOffset.left, 0);        // OVB_OPT_TEXTOFFSET not set
  // Three numbered formats are in the file. Number 02 has index 0 and is dropped, while the gap up
  // to 07 does not end the search, so 01 and 07 remain.
  ASSERT_EQ(b->multiFormat.size(), 2u);
  EXPECT_EQ(b->multiFormat[0].index, 3);
  EXPECT_EQ(b->multiFormat[0].format.color, 0x090000u);
  // Position 1 in the list is number 07 of the file: the list is packed and does not keep the
  // numbers.
  EXPECT_EQ(b->multiFormat[1].state, L"disabled");
  EXPECT_EQ(b->multiFormat[1].format.format, 1);
}

TEST_F(Templates, DialogTemplateRules) {
  // Written before the template file, because the Points template reads it while loading. It
  // leaves out regionPoint1 to show that a missing number does not end the list.
  skintest::WriteFile(folder + "/points.ini", "[REGION1]\r\nregionPoint0=(0,0,0,0) (-1,5,8,0)\r\nregionPoint2=(3,3,3,3)\r\n");
  auto file = Load(General() +
                   "[Base]\r\ncontrolClass=COV_BeautyDialog\r\noptions=OVBDLG_OPT_INIT\r\nflags=OVBDLG_FLG_CUSTOMBKGND\r\n"
                   "backgroundColor=1,1,1\r\n"
                   "[NoInit]\r\ncontrolClass=COV_BeautyDialog\r\nbaseTemplate=Base\r\noptions=OVBDLG_OPT_CAPTIONBARHEIGHT\r\n"
                   "flags=OVBDLG_FLG_HANDLE_KEYS\r\nbackgroundColor=9,9,9\r\ncaptionbar=25\r\n"
                   "[Points]\r\ncontrolClass=COV_BeautyDialog\r\noptions=OVBDLG_OPT_REGIONPOINTS|OVBDLG_OPT_DIALOGBORDER\r\n"
                   "regionPoints=points.ini\r\ndialogBorders=1,2\r\n"
                   "[Inline]\r\ncontrolClass=COV_BeautyDialog\r\noptions=OVBDLG_OPT_REGIONPOINTS\r\n"
                   "regionPoints=(1,2,3,4)(5,6,7)\r\n"
                   "[Escape]\r\ncontrolClass=COV_BeautyDialog\r\noptions=OVBDLG_OPT_REGIONPOINTS|OVBDLG_OPT_CAPTIONFONT\r\n"
                   "regionPoints=..\\points.ini\r\ncaption.path=..\\..\\font\r\ncaption.height=17\r\n"
                   "[Dark]\r\ncontrolClass=COV_BeautyDialog\r\noptions=OVBDLG_OPT_DARKEN_SURFACE\r\n"
                   "darkensurface.targetAlpha=90\r\ndarkensurface.blendColor=red\r\n");
  ASSERT_TRUE(file);
  const auto* noInit = file->FindRecord<COVDialogTemplate>(L"NoInit");
  ASSERT_TRUE(noInit);
  EXPECT_EQ(noInit->flags, 0x1u);  // the base's flags stay without OVBDLG_OPT_INIT
  // The section asks for 9,9,9 but does not set OVBDLG_OPT_INIT, so the colour of the base stays.
  // The caption height has its own option and is taken.
  EXPECT_EQ(noInit->backgroundColor, 0x010101u);
  EXPECT_EQ(noInit->captionBarHeight, 25);

  const auto* points = file->FindRecord<COVDialogTemplate>(L"Points");
  ASSERT_TRUE(points);
  // Two groups from regionPoint0 and one from regionPoint2.
  ASSERT_EQ(points->regionPoints.size(), 3u);
  EXPECT_EQ(points->regionPoints[1].x, -1);
  EXPECT_EQ(points->regionPoints[2].right, 3);
  EXPECT_EQ(points->dialogBorders.left, 1);
  // Only two of the four border values are given; the others become 0.
  EXPECT_EQ(points->dialogBorders.right, 0);

  const auto* inlinePoints = file->FindRecord<COVDialogTemplate>(L"Inline");
  ASSERT_TRUE(inlinePoints);
  // The second group has three numbers instead of four and is left out; the complete one before it
  // is kept.
  EXPECT_EQ(inlinePoints->regionPoints.size(), 1u);
  EXPECT_EQ(inlinePoints->dialogBorders.left, 3);  // default borders

  // A point file or caption font outside the template folder is not opened.
  const auto* escape = file->FindRecord<COVDialogTemplate>(L"Escape");
  ASSERT_TRUE(escape);
  EXPECT_TRUE(escape->regionPoints.empty());
  EXPECT_EQ(escape->caption.bitmapFontPath[0], 0);
  // Refusing the font path does not discard the rest of the caption settings.
  EXPECT_EQ(escape->caption.height, 17);

  const auto* dark = file->FindRecord<COVDialogTemplate>(L"Dark");
  ASSERT_TRUE(dark);
  EXPECT_EQ(dark->targetAlpha, 90);
  // No duration is given in the section, so this is the default.
  EXPECT_EQ(dark->blendInDuration, 600);
  EXPECT_EQ(dark->blendColor, 0xFFu);
}

TEST_F(Templates, ClassSpecificRules) {
  auto file = Load(General() +
                   "[Frame]\r\ncontrolClass=COV_ColorFrame\r\noptions=OVCOLF_OPT_SETFLAGS\r\ngraphic.Placement=0,0,5,5\r\n"
                   "[FrameEmpty]\r\ncontrolClass=COV_ColorFrame\r\noptions=OVCOLF_OPT_SETFLAGS\r\nplacement=0,0,0,0\r\n"
                   "[FrameMargins]\r\ncontrolClass=COV_ColorFrame\r\noptions=OVCOLF_OPT_GRAPHICS\r\ngraphics.Margins=1,2,3,4\r\n"
                   "[KnobBase]\r\ncontrolClass=COV_Knob\r\n"
                   "[Knob]\r\ncontrolClass=COV_Knob\r\nbaseTemplate=KnobBase\r\n"
                   "[Peak]\r\ncontrolClass=COV_PeakMeterCtrl\r\nrange=0\r\n"
                   "[Peak2]\r\ncontrolClass=COV_PeakMeterCtrl\r\nrange=64\r\n"
                   "[HBar]\r\ncontrolClass=COV_ScrollBar\r\noptions=OVSB_OPT_INIT|OVSB_OPT_STATICLESS\r\n"
                   "flags=OVSB_FLAG_HORIZONTAL\r\nstaticMore.offset=1,1,1,1\r\nstaticLess.offset=2,2,2,2\r\n"
                   "[VBar]\r\ncontrolClass=COV_ScrollBar\r\noptions=OVSB_OPT_INIT\r\nflags=OVSB_FLAG_VERTICAL\r\n"
                   "[List]\r\ncontrolClass=COV_ListBox\r\noptions=OVL_OPT_OVSCROLLBARS\r\n"
                   "flags=OVL_FLG_OV_VSCROLLBAR|OVL_FLG_OV_HSCROLLBAR\r\nvScrollBar.template=HBar\r\nhScrollBar.template=HBar\r\n"
                   "[List2]\r\ncontrolClass=COV_ListBox\r\noptions=OVL_OPT_OVSCROLLBARS\r\n"
                   "flags=OVL_FLG_OV_VSCROLLBAR\r\nvScrollBar.template=VBar\r\n"
                   "[Wheel]\r\ncontrolClass=COV_ColorWheel\r\noptions=OVCW_OPT_SET_L_VALUE\r\nlValue=51\r\n"
                   "[Edit]\r\ncontrolClass=COV_Edit\r\noptions=OVE_OPT_LEVELDISPLAY\r\nlevelOffset=7\r\n"
                   "levelBarHeight=1,2,3\r\n"
                   "[Spin]\r\ncontrolClass=COV_SpinButtonCtrl\r\noptions=OVSP_OPT_SETDIBS\r\nplacementUp=1,2,3,4\r\n"
                   "optionsToAdd=OVSP_OPT_INIT\r\n"
                   "[Menu]\r\ncontrolClass=COV_Menu\r\nTextHeight=14\r\nTextColorDisabled=1,1,1\r\n"
                   "[Combo]\r\ncontrolClass=COV_ComboBox\r\noptions=OVCB_OPT_MENUPROPS\r\nmenuTemplate=Menu\r\n"
                   "comboBoxFlags=WS_CHILD\r\nflags=WS_VISIBLE\r\n"
                   "[Rich]\r\ncontrolClass=COV_RichEditCtrlEx\r\noptions=OVRE_OPT_OVSCROLLBARH\r\nscrollBarH.template=Nope\r\n"
                   "[Table]\r\ncontrolClass=COV_FarbTafelCtrl\r\nbaseTemplate=Nope\r\n");
  ASSERT_TRUE(file);
  // Neither section has a flags key: bit 0x40 comes from the placement. The rectangle 0,0,5,5 sets
  // it, an all-zero one does not.
  EXPECT_EQ(file->FindRecord<COVColorFrameTemplate>(L"Frame")->flags & 0x40u, 0x40u);
  EXPECT_EQ(file->FindRecord<COVColorFrameTemplate>(L"FrameEmpty")->flags & 0x40u, 0u);
  const auto* margins = file->FindRecord<COVColorFrameTemplate>(L"FrameMargins");
  EXPECT_EQ(margins->options & 0x1000u, 0x1000u);
  EXPECT_EQ(margins->frameMargins.bottom, 4);

  const auto* knob = file->FindRecord<COVKnobTemplate>(L"Knob");
  // Neither Knob nor its base gives a range, so these are the defaults, and they must survive the
  // copy from the base.
  EXPECT_EQ(knob->rangeMax, 100);
  EXPECT_EQ(knob->rangeDefault, 50);
  // A range of 0 is replaced by 100; 64 is taken as it is.
  EXPECT_FLOAT_EQ(file->FindRecord<COVPeakMeterTemplate>(L"Peak")->range, 100.0f);
  EXPECT_FLOAT_EQ(file->FindRecord<COVPeakMeterTemplate>(L"Peak2")->range, 64.0f);

  const auto* hbar = file->FindRecord<COVScrollBarTemplate>(L"HBar");
  EXPECT_EQ(hbar->staticMore.offset.left, 1);  // read together with staticLess (same bit)
  EXPECT_EQ(hbar->staticLess.offset.left, 2);

  const auto* list = file->FindRecord<COVListBoxTemplate>(L"List");
  EXPECT_EQ(list->vScrollBar.record, nullptr);  // a horizontal bar is not taken as vertical
  // Compared by address: the list box refers to the scroll bar record of the file and does not get
  // a copy.
  EXPECT_EQ(list->hScrollBar.record, hbar);
  EXPECT_EQ(file->FindRecord<COVListBoxTemplate>(L"List2")->vScrollBar.record,
            file->FindRecord<COVScrollBarTemplate>(L"VBar"));

  // The file gives lightness on a scale of 0 to 255, the record from 0 to 1: 51 / 255 = 0.2.
  EXPECT_DOUBLE_EQ(file->FindRecord<COVColorWheelTemplate>(L"Wheel")->lightness, 0.2);
  const auto* edit = file->FindRecord<COVEditTemplate>(L"Edit");
  EXPECT_EQ(edit->levelOffset, 7);
  // The three numbers are packed like a colour, 0x030201, and only the low 16 bits are kept:
  // 0x0201.
  EXPECT_EQ(edit->levelBarHeight, 0x0201);
  const auto* spin = file->FindRecord<COVSpinButtonTemplate>(L"Spin");
  EXPECT_EQ(spin->placementUp[2].right, 3);  // stored for all three states
  EXPECT_EQ(spin->options, 0x20u);           // the spin button reads no optionsToAdd
  const auto* combo = file->FindRecord<COVComboBoxTemplate>(L"Combo");
  // The height comes from the Menu template that the combo box names in menuTemplate.
  EXPECT_EQ(combo->menu.textHeight, 14);
  EXPECT_EQ(combo->comboFlags, 0x10000000u);  // flags wins over comboBoxFlags
  EXPECT_EQ(file->FindRecord<COVMenuTemplate>(L"Menu")->textColorDisabled, 0x808080u);  // option 0x2 not set

  // Naming a scroll bar template that does not exist leaves the rich edit template incomplete,
  // with status 0, whereas the class of Table makes no use of a base.
  EXPECT_EQ(file->GetTemplateEntry(file->FindTemplate(L"Rich")).status, 0);
  EXPECT_EQ(file->GetTemplateEntry(file->FindTemplate(L"Table")).status, 1);  // ignores its missing base
}

TEST_F(Templates, GeneralSectionBeyond4096CharactersLosesItsAliases) {
  // Puts one alias at the very start and one behind 5000 characters, on either side of the limit.
  // The running size in the key makes every filler name different.
  std::string general = "[general]\r\nearly=1,2,3\r\n";
  while (general.size() < 5000) general += "filler" + std::to_string(general.size()) + "=some text to fill the section\r\n";
  general += "late=4,5,6\r\n";
  auto file = Load(general + "[A]\r\ncontrolClass=COV_Static\r\ntextColor=early\r\n"
                             "[B]\r\ncontrolClass=COV_Static\r\ntextColor=late\r\n");
  // This [general] section names no standard bitmap, and the file opens all the same; only one
  // that is named but cannot be opened makes loading fail.
  ASSERT_TRUE(file);
  EXPECT_NE(file->GetAlias(L"early"), nullptr);
  EXPECT_EQ(file->GetAlias(L"late"), nullptr);
  EXPECT_EQ(file->FindRecord<COVStaticTemplate>(L"A")->textColor, 0x030201u);
  // With its alias lost, the word late is no colour, and the text colour ends up as 0.
  EXPECT_EQ(file->FindRecord<COVStaticTemplate>(L"B")->textColor, 0u);
}

TEST_F(Templates, ReadersRefuseWithoutTheOptionTable) {
  auto file = Load(General() + "[A]\r\ncontrolClass=COV_Static\r\n");
  ASSERT_TRUE(file);
  // Removed only after loading, since Load needs the table. TearDown sets the null pointer a
  // second time, which changes nothing.
  COVStringAndIntTable::SetInstance(nullptr);
  COVStaticTemplate record;
  // A value that no key in the section gives, so any write to the record during a refused read
  // would show.
  record.textHeight = 77;
  EXPECT_FALSE(ReadStaticTemplate(file->GetReader(), L"A", &record, file.get()));
  EXPECT_EQ(record.textHeight, 77);
  EXPECT_FALSE(ReadStaticTemplate(nullptr, L"A", &record, file.get()));
}

// Stands in for the view and copies both arguments, so the test can examine them after the call
// has returned. A later call overwrites the earlier copies.
struct ViewSpy : IOVTLCViewTemplateTarget {
  void ApplyTLCViewTemplate(const COVTLCViewTemplate& r, const tagsOVGUIGenericOptions& p) override {
    record = r;
    placement = p;
    ++calls;
  }
  COVTLCViewTemplate record;
  tagsOVGUIGenericOptions placement;
  int calls = 0;
};

TEST_F(Templates, TreeListViewTemplate) {
  // The view sections carry no controlClass and are therefore not among the templates of the file;
  // ApplyOVTLCViewTemplate reads them by section name when it is called.
  auto file = Load(General() +
                   "[HScroll]\r\ncontrolClass=COV_ScrollBar\r\n"
                   "[ViewBase]\r\nitemHeight=18\r\ntextColor=1,2,3\r\n"
                   "[View]\r\nbaseTemplate=ViewBase\r\ncolumnSeparatorColor=10,20,30,128\r\n"
                   "selectedBkgColor=10,20,30\r\nplacement=0,0,200,100\r\nborders=1,1,1,1\r\n"
                   "offset=10,10\r\nvscroll=180,10,190,90\r\n"
                   "[ViewHead]\r\nplacement=0,0,50,50\r\noffset=0,0\r\nheadctrl=0,0,0,0\r\n"
                   "[ViewDyn]\r\nDynamicHScroll.template=HScroll\r\noffset=0,0\r\nfaderleft=5,0,9,9\r\n"
                   "hscroll=0,90,200,100\r\nfaderright=0,0,195,9\r\n");
  ASSERT_TRUE(file);
  ViewSpy spy;
  ASSERT_TRUE(ApplyOVTLCViewTemplate(&spy, file.get(), L"View"));
  EXPECT_EQ(spy.calls, 1);
  // A reference into the spy, not a copy: everything about the first view has to be checked before
  // the template of the next one is applied.
  const COVTLCViewTemplate& v = spy.record;
  // Four numbers fill all four bytes, the last one on top: 10, 20, 30, 128 gives 0x801E140A. The
  // three numbers of selectedBkgColor below leave the top byte 0.
  EXPECT_EQ(v.colors[14], 0x801E140Au);
  EXPECT_EQ(v.colors[4], 0x001E140Au);
  EXPECT_EQ(v.colors[0], 0x030201u);  // from the base
  EXPECT_EQ(v.itemHeight, 18);
  // Set although the height comes from ViewBase: an inherited value counts as given.
  EXPECT_NE(v.optionBits & OVTLC_TPL_ITEMHEIGHT, 0u);
  EXPECT_NE(v.optionBits & OVTLC_TPL_COLORS, 0u);
  EXPECT_EQ(v.mainRect.right, 200);
  // The offset 10,10 is subtracted from the part rectangles, so the left edge 180 becomes 170. The
  // main rectangle above is not moved.
  EXPECT_EQ(v.parts[1].left, 170);  // moved by minus the offset
  EXPECT_EQ(v.parts[0].right, 0);   // no headctrl key: the header stays empty
  EXPECT_EQ(spy.placement.left, 4);
  EXPECT_EQ(spy.placement.top, 2);
  EXPECT_EQ(spy.placement.center, 1);
  EXPECT_EQ(spy.placement.borders.left, 1);
  // The section has no flags at all, so both this addition and the removal below are defaults.
  EXPECT_NE(v.flagsToAdd & static_cast<unsigned>(table.GetValue(L"OVTV_ENABLEKEYBOARD")), 0u);
  EXPECT_NE(v.flagsToRemove & static_cast<unsigned>(table.GetValue(L"OVTV_DYNAMIC_WINCONTROLS")), 0u);
  EXPECT_EQ(v.headerTextFlags, 0x8025u);

  ASSERT_TRUE(ApplyOVTLCViewTemplate(&spy, file.get(), L"ViewHead"));
  EXPECT_EQ(spy.record.parts[0].right, 100);  // a present all-zero header becomes (0, 0, 100, 0)

  ASSERT_TRUE(ApplyOVTLCViewTemplate(&spy, file.get(), L"ViewDyn"));
  const COVTLCViewTemplate& d = spy.record;
  EXPECT_NE(d.optionBits & OVTLC_TPL_DYNAMICSCROLL, 0u);
  // The bar stretches over both faders: its left edge comes from faderleft, 5, and its right edge
  // from faderright, 195, in place of the 0 and 200 given in hscroll.
  EXPECT_EQ(d.parts[4].left, 5);
  EXPECT_EQ(d.parts[4].right, 195);
  EXPECT_EQ(d.parts[5].right, 0);  // the fader rectangles are emptied
  // Naming a dynamic scroll bar template cancels the default removal seen with the first view.
  EXPECT_EQ(d.flagsToRemove & static_cast<unsigned>(table.GetValue(L"OVTV_DYNAMIC_WINCONTROLS")), 0u);

  // A missing target is refused with false.
  EXPECT_FALSE(ApplyOVTLCViewTemplate(nullptr, file.get(), L"View"));
}

}  // namespace

// Integers of a section, through the [general] names where a value is one.
TEST_F(Templates, MappedIntegersResolveGeneralNames) {
  // The blanks around -7 belong to the test: the alias value is trimmed just like the name that
  // refers to it.
  auto file = Load("[general]\r\nwide=120\r\nneg= -7 \r\nword=abc\r\n"
                   "[OV_DLG_VISION]\r\nplain=42\r\nnamed=wide\r\nspaced= neg \r\nsigned=-15px\r\n"
                   "noDigits=word\r\nhuge=99999999999\r\nempty=\r\n");
  ASSERT_TRUE(file);
  // A value that names a [general] entry is replaced by it: wide gives 120. Otherwise the leading
  // number counts, so -15px gives -15. Text without digits gives 0 even through an alias, and
  // 99999999999 is limited to INT_MAX. The default 5 appears only when the key or the whole
  // section is missing.
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    int expected;
  } const cases[] = {
      {L"OV_DLG_VISION", L"plain", 42},    {L"OV_DLG_VISION", L"named", 120},   {L"OV_DLG_VISION", L"spaced", -7},
      {L"OV_DLG_VISION", L"signed", -15},  {L"OV_DLG_VISION", L"noDigits", 0},  {L"OV_DLG_VISION", L"huge", INT_MAX},
      {L"OV_DLG_VISION", L"missing", 5},   {L"Nowhere", L"plain", 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(file->ReadMappedInt(c.section, c.key, 5), c.expected) << std::string(c.key, c.key + wcslen(c.key));
  // A null key is treated like a missing one and returns the default.
  EXPECT_EQ(file->ReadMappedInt(L"OV_DLG_VISION", nullptr, 3), 3);
}
