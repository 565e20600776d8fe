// The video-effect shortcut manager: what the photo controls ask reaches
// the engine as its requests, each change is confirmed in the right words,
// and what needs an editable picture does nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/VideoFXShortcuts.h"
#include "app/tests/VideoEngineTestHost.h"
#include "appgui/CommandTable.h"
#include "platform/win32/files/PathMapping.h"
#include "config/CRMCounterTable.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"

namespace {

// The manager fetches its engine through a function, so a test can take the engine away in mid-run
// by clearing this pointer.
CVideoEngine* g_engine = nullptr;
CVideoEngine* TestEngine() { return g_engine; }

class CManager : public CVideoFXShortcutManager {
 public:
  CManager() : CVideoFXShortcutManager(&TestEngine) {}
  std::vector<std::wstring> shown;

 protected:
  // The text is recorded and then passed on, so the base class still brings the message to the
  // engine.
  void Display(const std::wstring& text) override {
    shown.push_back(text);
    CVideoFXShortcutManager::Display(text);
  }
};

bool g_slide = false;
// False stands for no running slide show and leaves the info untouched. Otherwise the eight values
// are 10, 20 and so on up to 80, so each value tells its place: index 6 holds 70.
bool PictureInfo(CVideoEngine*, SPhotoFXPictureInfo* info) {
  if (!g_slide) return false;
  for (int i = 0; i < 8; ++i) info->gamma[static_cast<size_t>(i)] = 10 * (i + 1);
  return true;
}

class VideoFXShortcuts : public videotest::EngineWithHost {
 protected:
  VideoFXShortcuts() : EngineWithHost(&PictureInfo) {}
  void SetUp() override {
    EngineWithHost::SetUp();
    // The base class has to run first, because it makes the engine that this pointer is taken
    // from.
    g_engine = engine.get();
    g_slide = false;
  }
  void TearDown() override {
    // Cleared before the base class destroys the engine, so the pointer does not outlive it.
    g_engine = nullptr;
    EngineWithHost::TearDown();
  }
  std::vector<int> Requested(int id, int count) {
    // The -1 stays where no request was waiting, so a missing request cannot pass for a requested
    // zero. The size goes over in bytes, four for each int.
    std::vector<int> v(static_cast<size_t>(count), -1);
    engine->GetParameters().TakeBytes(id, v.data(), count * 4, 1);
    return v;
  }
};

}  // namespace

TEST(VideoFXShortcutTexts, ValuesShowAsPercentOfTheirRange) {
  const struct {
    UINT id;
    int value;
    const wchar_t* text;
  } cases[] = {{10023, 32767, L"Farbton (100%)"},   {10023, -32768, L"Farbton (-100%)"},
               {10023, 0, L"Farbton (0%)"},         {10024, 16384, L"S\u00e4ttigung (50%)"},
               {10027, -16384, L"Kontrast (-50%)"}, {64231, 327, L"Helle Bereiche (0%)"},
               {64231, 328, L"Helle Bereiche (1%)"}};
  // The percentage is taken of 32767 and cut towards zero. 327 * 100 / 32767 is 0.998 and shows
  // 0%, 328 gives 1.001 and shows 1%; -32768 gives -100.003 and shows -100%.
  for (const auto& c : cases) EXPECT_EQ(CVideoFXShortcutManager::PercentText(c.id, c.value), c.text) << c.value;
  EXPECT_EQ(CVideoFXShortcutManager::SwitchText(10060, false), L"Farbe ersetzen (aus)");
  EXPECT_EQ(CVideoFXShortcutManager::SwitchText(10060, true), L"Farbe ersetzen (ein)");
}

TEST_F(VideoFXShortcuts, AZeroDisplayTimeLastsFiveSecondsAndIsKept) {
  // A stored zero is replaced in the profile too, so the next reading finds 5000 there. Any other
  // value, such as 1200 below, is answered as it stands.
  host.values[L"Fullscreen/OnScreenDisplayTime"] = 0;
  EXPECT_EQ(CVideoFXShortcutManager::DisplayTime(), 5000);
  EXPECT_EQ(host.values[L"Fullscreen/OnScreenDisplayTime"], 5000);
  host.values[L"Fullscreen/OnScreenDisplayTime"] = 1200;
  EXPECT_EQ(CVideoFXShortcutManager::DisplayTime(), 1200);
}

TEST_F(VideoFXShortcuts, TheColourValuesChangeOneAtATimeOverTheAppliedOnes) {
  const int applied[4] = {1, 2, 3, 4};
  // The four ints under id 16 are what each request starts from. Hue replaces the first,
  // saturation the second and the colour replacement the fourth.
  engine->GetParameters().SetAppliedBytes(16, applied, sizeof applied);
  CManager manager;
  const struct {
    void (CVideoFXShortcutManager::*call)(int);
    int value;
    std::vector<int> request;
    const wchar_t* shown;
  } cases[] = {{&CVideoFXShortcutManager::SetHue, 32767, {32767, 2, 3, 4}, L"Farbton (100%)"},
               {&CVideoFXShortcutManager::SetSaturation, -32768, {1, -32768, 3, 4}, L"S\u00e4ttigung (-100%)"},
               {&CVideoFXShortcutManager::SetColourReplace, 0, {1, 2, 3, 0}, L"Farbe ersetzen (aus)"}};
  // The applied values stay 1, 2, 3, 4 throughout, since nothing here applies a request. That is
  // why the saturation case expects hue 1 again and not the 32767 requested just before.
  for (const auto& c : cases) {
    manager.shown.clear();
    (manager.*c.call)(c.value);
    EXPECT_EQ(Requested(16, 4), c.request) << static_cast<const void*>(c.shown);
    ASSERT_EQ(manager.shown.size(), 1u);
    EXPECT_EQ(manager.shown[0], c.shown);
  }
  // The engine shows a message because the recording Display also calls the base class.
  EXPECT_EQ(engine->IsMessageShowing(), 1);
}

TEST_F(VideoFXShortcuts, AToneValueKeepsThePicturesOtherValuesOnlyInASlideShow) {
  CManager manager;
  manager.SetContrast(900);
  const int* values = engine->GetSlideColourValues();
  // Without a slide show there is no picture to take the other tone values from, so they go out as
  // zero.
  for (int i : {0, 1, 5, 6, 7}) EXPECT_EQ(values[i], 0) << i;
  EXPECT_EQ(values[2], 900);
  g_slide = true;
  manager.SetShadows(-700);
  values = engine->GetSlideColourValues();
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(values[1], 20);
  // Contrast is back at the picture's own 30: the 900 set before is not carried over, because the
  // values are filled from the picture anew on each change.
  EXPECT_EQ(values[2], 30);
  EXPECT_EQ(values[5], -700);
  EXPECT_EQ(values[6], 70);
  EXPECT_EQ(values[7], 80);
  // 900 of 32767 is 2.7 percent and -700 is -2.1 percent; both are cut to 2.
  EXPECT_EQ(manager.shown, (std::vector<std::wstring>{L"Kontrast (2%)", L"Schatten (-2%)"}));
}

TEST_F(VideoFXShortcuts, SharpnessIsRequestedWithItsSwitch) {
  CManager manager;
  manager.SetSharpness(0);
  // The request is a pair, first the switch and then the strength. Zero strength switches
  // sharpening off, and 12000 switches it on.
  EXPECT_EQ(Requested(10, 2), (std::vector<int>{0, 0}));
  manager.SetSharpness(12000);
  EXPECT_EQ(Requested(10, 2), (std::vector<int>{1, 12000}));
  const int applied[2] = {0, 500};
  engine->GetParameters().SetAppliedBytes(10, applied, sizeof applied);
  // Restoring keeps the applied strength of 500 and turns the applied switch from 0 to 1.
  manager.RestoreSharpen();
  EXPECT_EQ(Requested(10, 2), (std::vector<int>{1, 500}));
}

TEST_F(VideoFXShortcuts, AssistantsAndSwitchesCountTheirUse) {
  CManager manager;
  // The counters are global and may already hold uses from other tests, so their first values are
  // kept and the differences compared.
  const int edit = g_crmPHOTOFX_FC_EditDetail.GetValue(), last = g_crmPHOTOFX_FC_Default.GetValue();
  manager.StartAssistant(0);
  // 0 and 8 are the two ends of the accepted range; 9 and -1 lie just outside it.
  manager.StartAssistant(8);
  manager.StartAssistant(9);  // no such assistant: nothing
  manager.StartAssistant(-1);
  EXPECT_EQ(g_crmPHOTOFX_FC_EditDetail.GetValue(), edit + 1);
  EXPECT_EQ(g_crmPHOTOFX_FC_Default.GetValue(), last + 1);
  // The destructive switch is written only when it changes; each use counts.
  const int switches = g_crmPHOTOFX_DestructiveSwitch.GetValue();
  manager.SetDestructive(1);
  // The profile has no entry yet, so the manager works with its default. Setting 1 writes nothing,
  // which shows that the default counts as 1.
  EXPECT_EQ(host.writes, 0);
  manager.SetDestructive(0);
  EXPECT_EQ(host.values[L"Setup/DestructiveFotoFX"], 0);
  EXPECT_EQ(host.writes, 1);
  EXPECT_EQ(g_crmPHOTOFX_DestructiveSwitch.GetValue(), switches + 2);
  // What needs an editable picture changes nothing.
  manager.ToggleSepia();
  manager.SetColourTemperature(3000);
  // The fixture's engine has no editable picture, so both questions answer 0 and the two calls
  // above are dropped without a message.
  EXPECT_EQ(manager.CanApply(0, 0), 0);
  EXPECT_EQ(manager.IsExposureReady(), 0);
  int pending = 0;
  // TakeInt answers 0 when nothing waits under the id, so the dropped calls left no request here.
  EXPECT_EQ(engine->GetParameters().TakeInt(18, &pending, 0), 0);
  EXPECT_TRUE(manager.shown.empty());
}

namespace {

// The main window as the keyboard's toggle reaches it.
class CWindowHost : public IMainWindowCommandHost {
 public:
  void CloseVideoWindow() override {}
  void StartStopActiveDeck() override {}
  // The count is all the keyboard test needs; the other commands are stubs that the interface
  // demands.
  void ToggleVideoWindow() override { ++toggles; }
  void GotoLibrarySearchResult(int) override {}
  void NaviOpenNext() override {}
  void NaviOpenPrev() override {}
  void ToggleVideoDescription() override {}
  bool GoBackInHistory(CWnd*) override { return false; }
  bool GoForwardInHistory(CWnd*) override { return false; }
  bool TogglePane(CWnd*, int) override { return false; }
  bool ActivateSearchOnFirstTab(CWnd*) override { return false; }
  int toggles = 0;
};

// A 40 x 30 picture: red on the left half, blue on the right, with a green
// band of eight rows on top (a JPEG block high), bottom-up as the screens
// keep it.
std::vector<BYTE> TestPicture() {
  // Rows of a DIB are padded to a multiple of four bytes. 40 pixels make 120 bytes, which already
  // fits, so no padding is added here.
  const int width = 40, height = 30, row = (width * 3 + 3) & ~3;
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(row) * height, 0);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  // A positive height marks the picture as bottom-up, which the row arithmetic below has to match.
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  std::memcpy(dib.data(), &header, sizeof header);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // y counts from the top while the rows are stored from the bottom: y = 0 goes to row 29,
      // 3480 bytes behind the header.
      BYTE* p = dib.data() + sizeof header + static_cast<size_t>(height - 1 - y) * row + x * 3;
      // The bytes of a pixel stand in the order blue, green, red. The buffer starts at zero, so
      // setting one byte gives a pure colour.
      if (y < 8) p[1] = 255;
      else if (x < width / 2) p[2] = 255;
      else p[0] = 255;
    }
  return dib;
}

// The export with its picture, dialog and failure notice recorded.
class CExportingManager : public CVideoFXShortcutManager {
 public:
  bool hasPicture = true;
  bool cancel = false;
  std::wstring answer;
  int asked = 0;
  std::vector<std::wstring> failures;

 protected:
  // Stands in for the engine's picture; false is the answer when nothing shows, and the buffer
  // then stays as it was.
  bool CopyShownPicture(std::vector<BYTE>* dib) override {
    if (!hasPicture) return false;
    *dib = TestPicture();
    return true;
  }
  bool AskExportPath(std::wstring* path) override {
    // Counted before the cancel check, so a cancelled dialog still counts as asked.
    ++asked;
    if (cancel) return false;
    *path = answer;
    return true;
  }
  void ReportExportFailure(const std::wstring& path) override { failures.push_back(path); }
};

// Returns what the command prints, without the newlines and spaces at its end. If the command
// cannot be started the result is empty, which makes the comparisons fail.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::filesystem::path ExportFolder() {
  // The process id keeps test programs that run at the same time out of each other's folder.
  auto folder = std::filesystem::temp_directory_path() / ("mo66-export-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

TEST(VideoFXShortcutKeys, TheToggleAsksTheMainWindowWhenThereIsOne) {
  CExportingManager manager;
  manager.OnToggleVideoMonitor();  // no main window: nothing, no crash
  CWindowHost window;
  SetMainWindowCommandHost(&window);
  manager.OnToggleVideoMonitor();
  manager.OnToggleVideoMonitor();
  EXPECT_EQ(window.toggles, 2);
  // The window is a local object, so it is taken back before it goes out of scope.
  SetMainWindowCommandHost(nullptr);
}

TEST(VideoFXShortcutKeys, TheProgramsManagerTakesTheKeyboardRowsWhileItLives) {
  InstallVideoFXShortcutManager(true);
  ASSERT_NE(GetVideoFXShortcutManager(), nullptr);
  // Setting a new receiver returns the one before. Swapping in null is how the test reads which
  // one is installed.
  IVideoFXShortcutCommands* installed = SetVideoFXShortcutCommands(nullptr);
  EXPECT_EQ(installed, static_cast<IVideoFXShortcutCommands*>(GetVideoFXShortcutManager()));
  // It has to go back in before the manager is removed. Otherwise the slot would be empty anyway
  // and the last check would prove nothing.
  SetVideoFXShortcutCommands(installed);
  InstallVideoFXShortcutManager(false);
  EXPECT_EQ(GetVideoFXShortcutManager(), nullptr);
  // Gone, it is no longer what the rows call.
  EXPECT_EQ(SetVideoFXShortcutCommands(nullptr), nullptr);
}

TEST(VideoFXShortcutExport, TheShownPictureIsWrittenInTheFormatOfItsName) {
  const auto folder = ExportFolder();
  const struct {
    const char* name;
    const char* format;
    // The cases also cover an ending in capitals and a name without one, which is written as PNG.
    bool exact;  // JPEG's colours are near, not equal
  } cases[] = {{"bild.png", "PNG", true}, {"bild.JPG", "JPEG", false}, {"bild.jpeg", "JPEG", false},
               {"bild.bmp", "BMP3", true}, {"bild", "PNG", true}};
  for (const auto& c : cases) {
    const auto file = folder / c.name;
    // A file from an earlier run would satisfy the existence check without any export.
    std::filesystem::remove(file);
    CExportingManager manager;
    // The manager expects a Windows path, so the host path is translated first.
    manager.answer = sonvera::win32::HostToMappedPath(file.string());
    manager.OnExportBitmap();
    EXPECT_TRUE(manager.failures.empty()) << c.name;
    ASSERT_TRUE(std::filesystem::exists(file)) << c.name;
    // ImageMagick reads the file independently of the exporter, so the true format is checked and
    // not just the name. BMP3 is its name for the common Windows bitmap.
    EXPECT_EQ(Shell("identify -format '%m %w %h' '" + file.string() + "'"), std::string(c.format) + " 40 30") << c.name;
    // The picture stands upright: green on top, red left, blue right.
    const std::string probe = "convert '" + file.string() + "' -format '%[fx:int(255*p{X}.r)],%[fx:int(255*p{X}.g)],%[fx:int(255*p{X}.b)]' info:";
    auto at = [&](const char* point) {
      std::string command = probe;
      // The pattern holds the placeholder three times, once for each channel. The loop ends
      // because a point such as {20,1} does not contain the placeholder itself.
      for (size_t i; (i = command.find("{X}")) != std::string::npos;) command.replace(i, 3, point);
      return Shell(command);
    };
    // Splits the three channel values, so "0,255,0" becomes 0, 255 and 0. Empty output gives a
    // single 0, which the size check below catches.
    auto channels = [](const std::string& text) {
      std::vector<int> v;
      size_t start = 0;
      while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        v.push_back(std::atoi(text.substr(start, comma - start).c_str()));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      return v;
    };
    const struct {
      const char* point;
      int r, g, b;
    } pixels[] = {{"{20,1}", 0, 255, 0}, {"{5,20}", 255, 0, 0}, {"{35,20}", 0, 0, 255}};
    // The points lie inside the green band, the red half and the blue half, away from the borders
    // where JPEG blends colours. An upside-down export would fail at the first point, which would
    // then be red or blue.
    for (const auto& p : pixels) {
      const std::vector<int> got = channels(at(p.point));
      ASSERT_EQ(got.size(), 3u) << c.name << " " << p.point;
      // The lossless formats must match exactly; JPEG may miss each channel by up to 40.
      const int tolerance = c.exact ? 0 : 40;
      EXPECT_NEAR(got[0], p.r, tolerance) << c.name << " " << p.point;
      EXPECT_NEAR(got[1], p.g, tolerance) << c.name << " " << p.point;
      EXPECT_NEAR(got[2], p.b, tolerance) << c.name << " " << p.point;
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(VideoFXShortcutExport, NothingIsAskedWithoutAPictureAndNothingWrittenOnCancel) {
  const auto folder = ExportFolder();
  const auto file = folder / "leer.png";
  CExportingManager none;
  none.hasPicture = false;
  none.answer = sonvera::win32::HostToMappedPath(file.string());
  none.OnExportBitmap();
  // The picture is fetched before the dialog opens, so without one the user is not asked for a
  // path.
  EXPECT_EQ(none.asked, 0);
  CExportingManager cancelled;
  cancelled.cancel = true;
  cancelled.answer = none.answer;
  cancelled.OnExportBitmap();
  EXPECT_EQ(cancelled.asked, 1);
  EXPECT_FALSE(std::filesystem::exists(file));
  // Neither a missing picture nor a cancelled dialog counts as a failure to write.
  EXPECT_TRUE(none.failures.empty());
  EXPECT_TRUE(cancelled.failures.empty());
  std::filesystem::remove_all(folder);
}

TEST(VideoFXShortcutExport, AFileThatCannotBeWrittenIsReported) {
  const auto folder = ExportFolder();
  CExportingManager manager;
  // The folder "fehlt" is not created, so the file cannot be opened. The report carries the path
  // as the dialog gave it.
  manager.answer = sonvera::win32::HostToMappedPath((folder / "fehlt" / "bild.png").string());
  manager.OnExportBitmap();
  EXPECT_EQ(manager.failures, std::vector<std::wstring>{manager.answer});
  // A picture that is not a 24-bit DIB is refused before any file exists.
  std::vector<BYTE> broken = TestPicture();
  // Just the header is changed, so the bit depth alone is the reason for the refusal.
  reinterpret_cast<BITMAPINFOHEADER*>(broken.data())->biBitCount = 8;
  const auto file = folder / "kaputt.png";
  EXPECT_FALSE(CVideoFXShortcutManager::WritePictureFile(broken, sonvera::win32::HostToMappedPath(file.string())));
  broken = TestPicture();
  // The whole picture has 30 rows of 120 bytes, 3600 in all. Now 3590 remain, and the last stored
  // row is incomplete.
  broken.resize(broken.size() - 10);
  // Cut short: the rows the header promises are not all there.
  EXPECT_FALSE(CVideoFXShortcutManager::WritePictureFile(broken, sonvera::win32::HostToMappedPath(file.string())));
  // Both refused attempts used this name, so one check covers them.
  EXPECT_FALSE(std::filesystem::exists(file));
  std::filesystem::remove_all(folder);
}

// ---- the video windows' questions ----

namespace {

class CDeckManager : public CManager {
 public:
  // Each test sets this to the video that the active deck is to report; the manager asks for it
  // again on every call.
  SDeckVideo deck;
  std::vector<std::wstring> told;

 protected:
  SDeckVideo ActiveDeckVideo() override { return deck; }
  void Tell(const wchar_t* text) override { told.emplace_back(text); }
};

}  // namespace

TEST_F(VideoFXShortcuts, TheDirectVideoModeIsToldOnlyWhenAsked) {
  CDeckManager manager;
  const struct {
    bool directVideo;
    int tell;
    int answer;
    size_t told;
  } cases[] = {{false, 1, 0, 0}, {false, 0, 0, 0}, {true, 0, 1, 0}, {true, 1, 1, 1}};
  // The answer follows the mode alone, while the note needs both the mode and the request. The
  // case that tells must stay last, because the checks after the loop read the text it leaves.
  for (const auto& c : cases) {
    manager.told.clear();
    manager.deck.directVideo = c.directVideo;
    EXPECT_EQ(manager.IsDirectVideoActive(c.tell), c.answer);
    ASSERT_EQ(manager.told.size(), c.told);
  }
  EXPECT_NE(manager.told[0].find(L"speziellen DirectVideo Modus"), std::wstring::npos);
  EXPECT_NE(manager.told[0].find(L"Video-Optionen"), std::wstring::npos);
}

TEST_F(VideoFXShortcuts, TheVideoTextsFollowWhatShows) {
  CDeckManager manager;
  // The direct video: its file and its player's size; a size it does not
  // report keeps the text before.
  manager.deck = {true, L"C:\\Filme\\Urlaub.avi", 720, 576};
  // Just the part behind the last backslash is shown.
  EXPECT_EQ(manager.GetVideoFileName(), L"Urlaub.avi");
  EXPECT_EQ(manager.GetVideoSizeText(), L"720 x 576");
  manager.deck = {true, L"C:\\Filme\\Zwei.mpg", 0, 0};
  EXPECT_EQ(manager.GetVideoFileName(), L"Zwei.mpg");
  // The name has already moved on to the second film, so the two texts are kept separately: an
  // unreported size of 0 x 0 does not clear the old one.
  EXPECT_EQ(manager.GetVideoSizeText(), L"720 x 576");
  // The player's song while the engine follows the player.
  ASSERT_EQ(engine->UsesOwnSetup(), 0);
  manager.deck = {false, L"C:\\Musik\\Lied.mp4", 0, 0};
  // The deck's file gives the name here even though the direct video is off.
  EXPECT_EQ(manager.GetVideoFileName(), L"Lied.mp4");
  // No song: the texts stay.
  manager.deck = {false, L"", 0, 0};
  EXPECT_EQ(manager.GetVideoFileName(), L"Lied.mp4");
  // Without an engine nothing is refreshed.
  g_engine = nullptr;
  manager.deck = {true, L"C:\\Filme\\Drei.avi", 320, 240};
  // The deck already reports another film, but the text last built is returned.
  EXPECT_EQ(manager.GetVideoFileName(), L"Lied.mp4");
}

// The write-protection handler's prompts are the manager's own: the note on
// pictures of a write-protected medium shows in the information box and
// answers 0.
TEST_F(VideoFXShortcuts, TheWriteProtectedPicturesNoteShowsAsInformation) {
  class CInforming : public CManager {
   public:
    std::vector<std::wstring> informed;

   protected:
    // Overridden to keep the text, so the test opens no box that would wait for an answer.
    void Inform(const wchar_t* text) override { informed.emplace_back(text); }
  } manager;
  EXPECT_EQ(manager.GetProtUI().ShowWriteProtectedPicturesNote(), 0);
  ASSERT_EQ(manager.informed.size(), 1u);
  EXPECT_EQ(manager.informed[0].rfind(L"Achtung! Solange sich Bilder auf einem schreibgesch\u00fctzten Medium", 0), 0u);
  EXPECT_NE(manager.informed[0].find(L"kopieren Sie diese zuerst auf Ihre Festplatte."), std::wstring::npos);
  IWriteProtHandlerUI* prompts = &manager.GetProtUI();
  // The cast succeeds only if the object behind the interface really is of the program's own
  // prompt class.
  EXPECT_NE(dynamic_cast<CWriteProtHandlerJorvoUI*>(prompts), nullptr) << "the program's questions";
  // The handler asks through them: handing it others gives them back.
  EXPECT_EQ(manager.GetWriteProtHandler().SetUI(nullptr), prompts);
  // The check above left the handler without prompts, so they are handed back before the manager
  // is destroyed.
  manager.GetWriteProtHandler().SetUI(prompts);
}
