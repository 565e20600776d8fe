// A playlist burnt as an audio CD through the burn mode dialog (headless):
// two WAV tones made by sox become a cue/bin image in the image recorder's
// folder. cd-info reads its two tracks with their CD-TEXT titles, the bin
// holds the tones byte for byte, and the final notice names the cue sheet.
// A closed dialog, a data disc without the CD-writing program, an empty
// playlist and an unreadable file write nothing; a second burn of the same
// playlist keeps the first image. A data CD becomes an ISO image of the
// files, written by the CD-writing program, whose end is reported: the
// image written, or no image and the file it could not read.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/CRMCounterTable.h"
#include "disc/AudioBurnPlayer.h"
#include "disc/AudioCdWrite.h"
#include "disc/BurnManager.h"
#include "disc/CDWriterLauncher.h"
#include "disc/MsgBar.h"
#include "disc/ResultWnd.h"
#include "foundation/BkgActivityController.h"
#include "media/BurnFilesArray.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/ProgressDialogHost.h"
#include "media/StreamInfo.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class BurnManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    dir = HostPath(std::string("burn-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir + "/burndata");
    first = Tone("2", "440");
    second = Tone("3", "660");
    manager.SetBurnDataFolder(sonvera::win32::HostToMappedPath(dir + "/burndata"));
    manager.SetImageFolder(sonvera::win32::HostToMappedPath(dir + "/images"));
    manager.SetParent(&main);
    COVCDRManager::SetProgramPath(OVCDR_PROGRAM);
    // The recording options are taken as they start (the dialog's own
    // tests click it).
    CBurnManager::SetRecordOptionsChooser([](AudioBurnOptions&) { return true; });
    // The CD-writing program's end is told on a thread of its own.
    previousNotice = SetAudioBurnNotice([this](const std::wstring& text) {
      std::lock_guard<std::mutex> hold(noticeLock);
      notices.push_back(text);
      noticeCame.notify_all();
    });
  }
  void TearDown() override {
    COVCDRManager::WaitForPrograms();
    // The test's window does not answer the program's end (505): a data
    // disc's hold would outlast the test and leave the activities
    // suspended for the next one.
    CBurnManager::ReleaseBackgroundHold();
    COVCDRManager::SetProgramPath(std::string());
    CBurnManager::SetRecordOptionsChooser(nullptr);
    SetAudioBurnNotice(previousNotice);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }

  // A WAV file of the tone and its PCM as the disc must hold it (read out
  // of the WAV file by sox: a second synthesis would dither anew).
  std::string Tone(const char* seconds, const char* frequency) {
    const std::string wav = dir + "/tone-" + frequency + ".wav";
    const std::string raw = dir + "/tone-" + frequency + ".raw";
    auto r = RunTool({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", "-e", "signed-integer", wav, "synth",
                      seconds, "sine", frequency, "vol", "0.5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = RunTool({"sox", wav, "-L", "-t", "raw", raw});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Slurp(raw);
  }

  void Add(const std::string& file, const wchar_t* title, const wchar_t* artist) {
    auto* record = new CFileInfo();
    record->SetPathText(sonvera::win32::HostToMappedPath(dir + "/" + file).c_str());
    record->SetFileType(CFileInfo::eTypeWav);
    record->SetTitle(title);
    record->SetArtist(artist);
    records.Add(record);
  }
  void TwoTones() {
    Add("tone-440.wav", L"Erster Ton", L"Anna");
    Add("tone-660.wav", L"Zweiter Ton", L"Bernd");
  }

  // The burn command with the dialog answered by a click on `button`.
  void BurnChoosing(int button, const std::wstring& name = L"Sommerliste", int flags = 4) {
    CBurnFilesArray files(records);
    main.Script({[button](HWND dialog) { ClickItem(dialog, button); }});
    manager.Burn(files, name, flags, true);
    EXPECT_FALSE(main.Exhausted());
  }

  // True once `count` notices were shown (the program's end included).
  bool WaitForNotices(std::size_t count) {
    std::unique_lock<std::mutex> hold(noticeLock);
    return noticeCame.wait_for(hold, std::chrono::seconds(60), [&] { return notices.size() >= count; });
  }

  std::vector<std::string> ImageFiles() const {
    std::vector<std::string> names;
    if (fs::exists(dir + "/images")) {
      for (const auto& e : fs::directory_iterator(dir + "/images")) {
        names.push_back(e.path().filename().string());
      }
    }
    return names;
  }

  COVGUIUtils utils;
  MainWindow main;
  std::string dir, first, second;
  CFileInfoArray records;
  CBurnManager manager;
  std::mutex noticeLock;
  std::condition_variable noticeCame;
  std::vector<std::wstring> notices;
  AudioBurnNotice previousNotice;
};

TEST_F(BurnManagerTest, AudioCdChosenInTheDialogWritesThePlaylistIntoAnImage) {
  TwoTones();
  BurnChoosing(CBurnModeDlg::IDC_CD_AUDIO);
  EXPECT_EQ(manager.GetBurnMode(), eBurnAudioCD);
  const std::string cue = dir + "/images/Sommerliste.cue";
  ASSERT_TRUE(fs::exists(cue)) << (notices.empty() ? std::string("no notice") : std::string());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], std::wstring(kAudioBurnEndedText) + L"\n\nDas CD-Abbild wurde geschrieben: " +
                            sonvera::win32::HostToMappedPath(cue));
  EXPECT_EQ(manager.GetLastImage(), sonvera::win32::HostToMappedPath(cue));

  // The tones one after the other, the last sector filled with silence.
  const std::string audio = first + second;
  const std::string bin = Slurp(dir + "/images/Sommerliste.bin");
  ASSERT_EQ(bin.size(), (audio.size() + 2351) / 2352 * 2352);
  EXPECT_TRUE(bin.compare(0, audio.size(), audio) == 0) << "the bin holds the playlist's audio";
  EXPECT_EQ(bin.find_first_not_of('\0', audio.size()), std::string::npos);

  const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
  EXPECT_NE(info.out.find("  1: 00:02:00  000000 audio"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("  2: 00:04:00  000150 audio"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("  3: "), std::string::npos) << info.out;
  for (const char* text : {"TITLE: Sommerliste", "TITLE: Erster Ton", "PERFORMER: Anna", "TITLE: Zweiter Ton",
                           "PERFORMER: Bernd"}) {
    EXPECT_NE(info.out.find(text), std::string::npos) << text << "\n" << info.out;
  }
}

TEST_F(BurnManagerTest, ABurnOfTheSameNameKeepsTheEarlierImage) {
  TwoTones();
  BurnChoosing(CBurnModeDlg::IDC_CD_AUDIO);
  const std::string earlier = Slurp(dir + "/images/Sommerliste.bin");
  records.RemoveAll();
  Add("tone-660.wav", L"Zweiter Ton", L"Bernd");
  BurnChoosing(CBurnModeDlg::IDC_CD_AUDIO);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[1].find(L"Sommerliste (2).cue"), std::wstring::npos) << notices[1].size();
  EXPECT_TRUE(Slurp(dir + "/images/Sommerliste.bin") == earlier);
  EXPECT_TRUE(Slurp(dir + "/images/Sommerliste (2).bin").compare(0, second.size(), second) == 0);
}

// Burns that write no image, and what they say.
TEST_F(BurnManagerTest, BurnsThatWriteNothing) {
  struct Case {
    const char* what;
    int button;           // the dialog's answer
    int entries;          // 0 none, 2 the tones, -1 a file that is not there
    const wchar_t* says;  // part of the only notice; null: none
  };
  // No CD-writing program.
  COVCDRManager::SetProgramPath(dir + "/no-such-ovcdr");
  const Case cases[] = {
      {"closed dialog", IDCANCEL, 2, nullptr},
      {"data CD", CBurnModeDlg::IDC_CD_DATA, 2, L"Ein Programmteil wurde nicht gefunden."},
      {"data DVD", CBurnModeDlg::IDC_DVD_DATA, 2, L"Ein Programmteil wurde nicht gefunden."},
      {"empty playlist", CBurnModeDlg::IDC_CD_AUDIO, 0, CBurnManager::kEmptyPlaylistText},
      {"missing file", CBurnModeDlg::IDC_CD_AUDIO, -1, L"gone.wav\" ist nicht lesbar."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    records.RemoveAll();
    notices.clear();
    if (c.entries == 2) {
      TwoTones();
    } else if (c.entries < 0) {
      Add("tone-440.wav", L"Erster Ton", L"Anna");
      Add("gone.wav", L"Fort", L"Niemand");
    }
    BurnChoosing(c.button);
    EXPECT_TRUE(ImageFiles().empty());
    EXPECT_TRUE(manager.GetLastImage().empty());
    if (c.says == nullptr) {
      EXPECT_TRUE(notices.empty());
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_NE(notices[0].find(c.says), std::wstring::npos);
    }
  }
  // The closed dialog left the mode for a burn that does not ask.
  records.RemoveAll();
  notices.clear();
  TwoTones();
  main.Script({[](HWND dialog) { ClickItem(dialog, IDCANCEL); }});
  {
    CBurnFilesArray files(records);
    manager.SetBurnMode(eBurnAudioCD);
    manager.Burn(files, L"Sommerliste", 4, true);
  }
  CBurnFilesArray files(records);
  manager.Burn(files, L"Sommerliste", 4, false);
  EXPECT_EQ(ImageFiles().size(), 3u) << "bin, cue and pack file";
}

// A data CD of the two tones and a file whose name holds the exchange
// file's separator: the CD-writing program writes "Sommerliste.iso" with
// the files numbered in the disc title's folder; iso-info lists them and
// iso-read gives back each file byte for byte.
TEST_F(BurnManagerTest, DataCdChosenInTheDialogBecomesAnIsoImageOfTheFiles) {
  TwoTones();
  fs::copy_file(dir + "/tone-660.wav", dir + "/b;c%.wav");
  Add("b;c%.wav", L"Dritter", L"Clara");
  const int started = g_crmEXPORT_BurnOVCDR;
  BurnChoosing(CBurnModeDlg::IDC_CD_DATA, L"Sommerliste", 4 | 8);
  EXPECT_EQ(manager.GetBurnMode(), eBurnDataCD);
  EXPECT_EQ(g_crmEXPORT_BurnOVCDR - started, 1) << "the start of the CD-writing program is counted";
  const std::string iso = dir + "/images/Sommerliste.iso";
  ASSERT_TRUE(WaitForNotices(2)) << "the end of the CD-writing program is not told";
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[0].find(sonvera::win32::HostToMappedPath(iso)), std::wstring::npos);
  EXPECT_EQ(notices[1], std::wstring(kAudioBurnEndedText) + L"\n\nDas Abbild wurde geschrieben: " +
                            sonvera::win32::HostToMappedPath(iso));
  ASSERT_TRUE(fs::exists(iso)) << "the CD-writing program wrote no image";
  EXPECT_FALSE(fs::exists(dir + "/burndata/OVCDRExchange.txt")) << "the exchange file stays";
  const auto listing = RunTool({"iso-info", "-l", "-i", iso});
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  EXPECT_NE(listing.out.find("/Sommerliste/:"), std::string::npos) << listing.out;
  struct File {
    const char* source;
    const char* onDisc;
  };
  const File files[] = {{"tone-440.wav", "/Sommerliste/01 tone-440.wav"},
                        {"tone-660.wav", "/Sommerliste/02 tone-660.wav"},
                        {"b;c%.wav", "/Sommerliste/03 b;c%.wav"}};
  for (const File& f : files) {
    SCOPED_TRACE(f.onDisc);
    const std::string back = dir + "/back.wav";
    fs::remove(back);
    const auto read = RunTool({"iso-read", "-i", iso, "-e", f.onDisc, "-o", back});
    ASSERT_EQ(read.exitCode, 0) << read.err << read.out << listing.out;
    EXPECT_EQ(RunTool({"cmp", dir + "/" + f.source, back}).exitCode, 0);
  }
  // xorriso reads the image's Rock Ridge tree: the same files under their
  // names, byte for byte.
  const std::string extracted = dir + "/extracted";
  fs::remove_all(extracted);
  const auto extract =
      RunTool({"xorriso", "-osirrox", "on", "-indev", iso, "-extract", "/Sommerliste", extracted});
  ASSERT_EQ(extract.exitCode, 0) << extract.err;
  size_t found = 0;
  for (const auto& entry : fs::directory_iterator(extracted)) {
    (void)entry;
    ++found;
  }
  EXPECT_EQ(found, std::size(files));
  for (const File& f : files) {
    SCOPED_TRACE(f.onDisc);
    const std::string name = fs::path(f.onDisc).filename().string();
    EXPECT_EQ(RunTool({"cmp", dir + "/" + f.source, extracted + "/" + name}).exitCode, 0);
  }
  // A second data disc of the name keeps the first image.
  {
    std::lock_guard<std::mutex> hold(noticeLock);
    notices.clear();
  }
  BurnChoosing(CBurnModeDlg::IDC_CD_DATA, L"Sommerliste", 4 | 8);
  ASSERT_TRUE(WaitForNotices(2));
  EXPECT_NE(notices[0].find(L"Sommerliste (2).iso"), std::wstring::npos);
  EXPECT_NE(notices[1].find(L"geschrieben: "), std::wstring::npos) << notices[1].size();
  EXPECT_TRUE(fs::exists(dir + "/images/Sommerliste (2).iso"));
}

// A data CD whose file list cannot be written (its temporary folder is
// gone): the CD-writing program is not started without it, and the notice
// says which list could not be written.
TEST_F(BurnManagerTest, DataCdWhoseFileListCannotBeWrittenStartsNoProgram) {
  TwoTones();
  const std::wstring missing = sonvera::win32::HostToMappedPath(dir + "/gone");
  manager.SetTempFolder(missing);
  const int started = g_crmEXPORT_BurnOVCDR;
  BurnChoosing(CBurnModeDlg::IDC_CD_DATA, L"Sommerliste", 4 | 8);
  COVCDRManager::WaitForPrograms();
  ASSERT_TRUE(WaitForNotices(1));
  EXPECT_EQ(notices.back(), L"Die Dateiliste f\u00fcr das Brennprogramm konnte nicht geschrieben werden: " + missing +
                                L"\\OVCDRExchange.txt");
  EXPECT_EQ(g_crmEXPORT_BurnOVCDR - started, 1);
  EXPECT_TRUE(manager.GetLastImage().empty());
  EXPECT_TRUE(ImageFiles().empty());
}

// A file of a data CD that does not open: the CD-writing program writes no
// image (not even a partial one), and its end says so, naming the file. The program runs without the capabilities that
// let the super-user read any file, so that a file of mode 000 is unreadable
// to it as it is to a user.
TEST_F(BurnManagerTest, DataCdWithAnUnreadableFileIsReportedAsNotWritten) {
  TwoTones();
  const std::string locked = dir + "/tone-660.wav";
  fs::permissions(locked, fs::perms::none);
  const std::string wrapper = dir + "/ovcdr-as-user";
  std::ofstream(wrapper) << "#!/bin/sh\n"
                         << (geteuid() == 0
                                 ? "exec setpriv --bounding-set=-dac_override,-dac_read_search "
                                   "--inh-caps=-dac_override,-dac_read_search "
                                 : "exec ")
                         << "'" << OVCDR_PROGRAM << "' \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  COVCDRManager::SetProgramPath(wrapper);
  BurnChoosing(CBurnModeDlg::IDC_CD_DATA, L"Sommerliste", 4 | 8);
  const std::wstring iso = sonvera::win32::HostToMappedPath(dir + "/images/Sommerliste.iso");
  ASSERT_TRUE(WaitForNotices(2)) << "the end of the CD-writing program is not told";
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1], std::wstring(kAudioBurnEndedText) + L"\n\nDas Abbild \"" + iso +
                            L"\" wurde nicht geschrieben.\n\nDie Datei \"" +
                            sonvera::win32::HostToMappedPath(locked) + L"\" ist nicht lesbar.");
  EXPECT_TRUE(ImageFiles().empty()) << ImageFiles().front();
  EXPECT_FALSE(fs::exists(dir + "/burndata/OVCDRExchange.txt")) << "the exchange file stays";
}

TEST_F(BurnManagerTest, AnUnreadableTableOfContentsWritesNoImageAndSaysSo) {
  const std::string toc = dir + "/burndata/Kaputt.TCX";
  std::ofstream(toc) << "kein Inhaltsverzeichnis\n";
  AudioCdImageTarget target{sonvera::win32::HostToMappedPath(dir + "/images"), L"Kaputt"};
  bool asked = false;
  // The player's pass (its writing state) is not begun for it.
  bool begun = false, ended = false;
  AudioBurnPass pass;
  pass.start = [&begun](bool) { return begun = true; };
  pass.end = [&ended](bool) { ended = true; };
  std::wstring written;
  EXPECT_FALSE(WriteAudioCdFromToc(
      sonvera::win32::HostToMappedPath(toc),
      [&asked](std::uint8_t*, std::size_t) {
        asked = true;
        return std::size_t{0};
      },
      nullptr, "", "", {}, target, &written, &pass));
  EXPECT_FALSE(asked);
  EXPECT_FALSE(begun) << "the engine would go into its writing state";
  EXPECT_FALSE(ended);
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(ImageFiles().empty());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(L"nicht lesbar"), std::wstring::npos);
}

}  // namespace

namespace {

// An activity that confirms every level, or (stuck) none.
struct Activity : IBkgActivityControlListener {
  explicit Activity(bool stuck) : stuck(stuck) {}
  BOOL ApplyActivityLevel(int level, DWORD milliseconds) override {
    if (stuck) {
      Sleep(milliseconds);
      return FALSE;
    }
    current = level;
    return TRUE;
  }
  bool stuck;
  std::atomic<int> current{2};
};

}  // namespace

// While the CD-writing program writes a data disc the background activities
// stay suspended; its end lets them go and empties the burn data folder.
// The playlist's own file goes onto the disc in a folder of its folder's
// name.
TEST_F(BurnManagerTest, ADataDiscHoldsTheBackgroundWhileItIsWrittenAndTakesThePlaylistFile) {
  TwoTones();
  CBkgActivityController* controller = CBkgActivityController::GetInstance();
  Activity activity(false);
  controller->AddListener(&activity);
  const LONG before = controller->GetSuspendCount();
  fs::create_directories(dir + "/Listen");
  std::ofstream(dir + "/Listen/Sommer.ovpl") << "playlist bytes";
  std::ofstream(dir + "/burndata/ListName.tcx") << "left by an audio burn";
  manager.SetPlaylistFile(sonvera::win32::HostToMappedPath(dir + "/Listen/Sommer.ovpl"));
  // The program waits for the test before it writes; its end is not told
  // to a window here, so the hold is let go when it ends.
  manager.SetParent(nullptr);
  const std::string go = dir + "/go";
  const std::string wrapper = dir + "/ovcdr-waiting";
  std::ofstream(wrapper) << "#!/bin/sh\nn=0\nwhile [ ! -e '" << go
                         << "' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\nexec '" << OVCDR_PROGRAM
                         << "' \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  COVCDRManager::SetProgramPath(wrapper);
  BurnChoosing(CBurnModeDlg::IDC_CD_DATA, L"Sommerliste", 4 | 8);
  EXPECT_TRUE(CBurnManager::HasBackgroundHold());
  EXPECT_EQ(controller->GetSuspendCount(), before + 1) << "the road's own suspension is resumed, the hold stays";
  EXPECT_EQ(activity.current.load(), 0);
  std::ofstream(go) << "";
  ASSERT_TRUE(WaitForNotices(2));
  for (int i = 0; i < 200 && CBurnManager::HasBackgroundHold(); ++i) ::Sleep(10);
  EXPECT_FALSE(CBurnManager::HasBackgroundHold());
  EXPECT_EQ(controller->GetSuspendCount(), before);
  EXPECT_NE(activity.current.load(), 0) << "the activities run again";
  EXPECT_FALSE(fs::exists(dir + "/burndata/ListName.tcx")) << "the burn data folder is emptied";
  const std::string iso = dir + "/images/Sommerliste.iso";
  ASSERT_TRUE(fs::exists(iso));
  const std::string back = dir + "/back.ovpl";
  const auto read = RunTool({"iso-read", "-i", iso, "-e", "/Listen/Sommer.ovpl", "-o", back});
  ASSERT_EQ(read.exitCode, 0) << read.err << RunTool({"iso-info", "-l", "-i", iso}).out;
  EXPECT_EQ(Slurp(back), "playlist bytes");
  controller->RemoveListener(&activity);
}

// Background activities that do not stop: nothing is burnt, nothing held.
TEST_F(BurnManagerTest, ADataDiscBurnsNothingWhenTheBackgroundDoesNotStop) {
  TwoTones();
  CBkgActivityController* controller = CBkgActivityController::GetInstance();
  CBkgActivityController::SetTimeoutsForTesting(40, 60, 60);
  Activity stuck(true);
  controller->AddListener(&stuck);
  const LONG before = controller->GetSuspendCount();
  const int started = g_crmEXPORT_BurnOVCDR;
  BurnChoosing(CBurnModeDlg::IDC_CD_DATA, L"Sommerliste", 4 | 8);
  controller->RemoveListener(&stuck);
  CBkgActivityController::SetTimeoutsForTesting(0, 0, 0);
  EXPECT_EQ(g_crmEXPORT_BurnOVCDR, started) << "the CD-writing program was started";
  EXPECT_FALSE(CBurnManager::HasBackgroundHold());
  EXPECT_EQ(controller->GetSuspendCount(), before);
  EXPECT_TRUE(ImageFiles().empty());
}

namespace {

// The program's progress dialogs as a data disc's preparation meets them:
// what was shown, the positions, whether it went again, and a cancel
// button pressed from the start when asked.
class RecordingProgress final : public IProgressDialogHost, public IProgressDlg {
 public:
  explicit RecordingProgress(bool cancel) : cancel(cancel) { SetProgressDialogHost(this); }
  ~RecordingProgress() override { SetProgressDialogHost(nullptr); }
  bool ShowProgressDlgIn(IProgressDlg** dialog, UINT templateId, UINT textId, DWORD, HWND) override {
    *dialog = this;
    shown.push_back(textId);
    templ = templateId;
    return true;
  }
  void DestroyProgressDlg(IProgressDlg* dialog) override {
    EXPECT_EQ(dialog, this);
    ++destroyed;
  }
  void SetPos(int percent) override { positions.push_back(percent); }
  void PumpMessages() override {}
  bool IsCancelled() override { return cancel; }
  void SetTextId(UINT) override {}

  bool cancel;
  std::vector<UINT> shown;
  UINT templ = 0;
  std::vector<int> positions;
  int destroyed = 0;
};

}  // namespace

// A region of a recording on a data disc: the disc holds a WAV file of the
// region's stretch (sox's trim of the recording, sample for sample) in its
// place, beside a plain file; the preparation shows its progress (62471)
// rising to its end, and the dialog is gone before the program writes.
TEST_F(BurnManagerTest, ADataDiscTakesARegionAsAFileOfItsAudioAndShowsItsProgress) {
  RecordingProgress progress(false);
  auto* region = new CFileInfo();
  region->SetPathText(sonvera::win32::HostToMappedPath(dir + "/tone-440.wav/region001.wav").c_str());
  region->SetFileType(CFileInfo::eTypeWav);
  region->SetKindFlags(static_cast<BYTE>(region->GetKindFlags() | CFileInfo::eKindRegion));
  region->SetTitle(L"Mitte");
  region->SetInMarker(CStreamInfo::SamplesToTime(22050));
  region->SetOutMarker(CStreamInfo::SamplesToTime(66150));
  records.Add(region);
  Add("tone-660.wav", L"Zweiter Ton", L"Bernd");
  BurnChoosing(CBurnModeDlg::IDC_CD_DATA, L"Bereiche", 4 | 8);
  ASSERT_TRUE(WaitForNotices(2)) << "the end of the CD-writing program is not told";
  const std::string iso = dir + "/images/Bereiche.iso";
  ASSERT_TRUE(fs::exists(iso)) << notices.back().size();
  const auto listing = RunTool({"iso-info", "-l", "-i", iso});
  const std::string back = dir + "/back.wav";
  const auto read = RunTool({"iso-read", "-i", iso, "-e", "/Bereiche/01 tone-440.Mitte.wav", "-o", back});
  ASSERT_EQ(read.exitCode, 0) << read.err << listing.out;
  const auto trimmed = RunTool({"sox", dir + "/tone-440.wav", "-t", "raw", "-", "trim", "22050s", "44100s"});
  const auto onDisc = RunTool({"sox", back, "-t", "raw", "-"});
  ASSERT_EQ(trimmed.exitCode, 0) << trimmed.err;
  ASSERT_EQ(onDisc.exitCode, 0) << onDisc.err;
  EXPECT_EQ(onDisc.out.size(), 44100u * 4);
  EXPECT_TRUE(onDisc.out == trimmed.out) << "the region's file is not its stretch of the recording";
  const std::string other = dir + "/back-660.wav";
  ASSERT_EQ(RunTool({"iso-read", "-i", iso, "-e", "/Bereiche/02 tone-660.wav", "-o", other}).exitCode, 0);
  EXPECT_EQ(RunTool({"cmp", dir + "/tone-660.wav", other}).exitCode, 0);
  ASSERT_EQ(progress.shown, std::vector<UINT>{62471u});
  EXPECT_EQ(progress.templ, 3101u);
  EXPECT_EQ(progress.destroyed, 1);
  ASSERT_FALSE(progress.positions.empty());
  EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
  EXPECT_EQ(progress.positions.front(), 0);
  EXPECT_EQ(progress.positions.back(), 60);
}

// The preparation's cancel button ends the burn: no program, no image, no
// hold of the background.
TEST_F(BurnManagerTest, ACancelledDataDiscPreparationWritesNothing) {
  RecordingProgress progress(true);
  TwoTones();
  const int started = g_crmEXPORT_BurnOVCDR;
  BurnChoosing(CBurnModeDlg::IDC_CD_DATA, L"Abgebrochen", 4 | 8);
  EXPECT_EQ(g_crmEXPORT_BurnOVCDR, started) << "the CD-writing program was started";
  EXPECT_FALSE(CBurnManager::HasBackgroundHold());
  EXPECT_TRUE(ImageFiles().empty());
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(progress.destroyed, 1);
}

namespace {

// Players that cannot play: the output does not open, or the pass does not
// start. What the burn asked of them is kept.
class FailingPlayers final : public IAudioBurnPlayer {
 public:
  FailingPlayers(bool output, bool pass) : output(output), pass(pass) { previous = SetAudioBurnPlayer(this); }
  ~FailingPlayers() override { SetAudioBurnPlayer(previous); }
  void StopAllPlayers() override { calls.push_back("stop all"); }
  void StopPlayingSetups() override { calls.push_back("stop playing"); }
  int GetCrossfadeMs() override { return 0; }
  bool IsAutoLoudness() override { return false; }
  bool RaiseStartFlag() override {
    calls.push_back("raise");
    return output;
  }
  void ClearStartFlag() override { calls.push_back("clear"); }
  bool StartPass(IBurnFilesIface&, bool, bool, bool) override {
    calls.push_back("start");
    return pass;
  }
  int RenderForBurn(std::uint8_t*, int bytes) override {
    calls.push_back("render");
    return bytes;
  }
  void EndPass(bool success) override { calls.push_back(success ? "end written" : "end failed"); }

  bool output, pass;
  IAudioBurnPlayer* previous = nullptr;
  std::vector<std::string> calls;
};

}  // namespace

// A player that cannot start writes no image and says so; the pass is
// ended and the start flag cleared all the same. An output that does not
// open starts nothing.
TEST_F(BurnManagerTest, AnAudioCdWhosePlayerCannotStartWritesNothing) {
  TwoTones();
  {
    FailingPlayers players(true, false);
    CBurnFilesArray files(records);
    EXPECT_FALSE(manager.BurnAudioCD(files, L"Stumm", false));
    EXPECT_EQ(players.calls, (std::vector<std::string>{"raise", "stop playing", "start", "end failed", "clear"}));
    EXPECT_TRUE(ImageFiles().empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(L"nicht abspielen"), std::wstring::npos);
  }
  {
    FailingPlayers players(false, true);
    CBurnFilesArray files(records);
    EXPECT_FALSE(manager.BurnAudioCD(files, L"Stumm", false));
    EXPECT_EQ(players.calls, std::vector<std::string>{"raise"});
    EXPECT_TRUE(ImageFiles().empty());
    ASSERT_EQ(notices.size(), 2u);
  }
}


namespace {

// Players that render the two tones one after the other, as the decoder
// would, and keep what each pass was asked.
class TonePlayers final : public IAudioBurnPlayer {
 public:
  explicit TonePlayers(std::string audio) : audio(std::move(audio)) { previous = SetAudioBurnPlayer(this); }
  ~TonePlayers() override { SetAudioBurnPlayer(previous); }
  void StopAllPlayers() override {}
  void StopPlayingSetups() override {}
  int GetCrossfadeMs() override { return 0; }
  bool IsAutoLoudness() override { return false; }
  bool RaiseStartFlag() override { return true; }
  void ClearStartFlag() override {}
  bool StartPass(IBurnFilesIface&, bool simulate, bool normalize, bool withEffects) override {
    passes.push_back(std::string(simulate ? "simulate" : "write") + (normalize ? " normalized" : "") +
                     (withEffects ? " effects" : ""));
    at = 0;
    return true;
  }
  int RenderForBurn(std::uint8_t* buffer, int bytes) override {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(bytes), audio.size() - at);
    std::memcpy(buffer, audio.data() + at, n);
    at += n;
    return bytes - static_cast<int>(n);
  }
  void EndPass(bool success) override { passes.push_back(success ? "end written" : "end"); }

  std::string audio;
  std::size_t at = 0;
  IAudioBurnPlayer* previous = nullptr;
  std::vector<std::string> passes;
};

}  // namespace

// The recording options are honoured: n copies are n images of the whole
// disc, each one a pass of its own (cmp and cd-info judge every image);
// the master effects and the normalisation go into each pass and a copy
// with effects is counted.
TEST_F(BurnManagerTest, EveryCopyOfTheRecordingOptionsIsAnImageOfItsOwn) {
  TwoTones();
  TonePlayers players(first + second);
  bool offered = false;
  CBurnManager::SetRecordOptionsChooser([&offered](AudioBurnOptions& options) {
    offered = options.copies == 1 && !options.simulate && !options.withEffects;
    options.copies = 3;
    options.withEffects = true;
    options.normalize = true;
    return true;
  });
  const int withFx = g_crmEXPORT_BurnWithFX;
  CBurnFilesArray files(records);
  EXPECT_TRUE(manager.BurnAudioCD(files, L"Kopien", false));
  EXPECT_TRUE(offered) << "the options did not start as one copy without simulation and effects";
  EXPECT_EQ(players.passes, (std::vector<std::string>{"write normalized effects", "end written",
                                                      "write normalized effects", "end written",
                                                      "write normalized effects", "end written"}));
  EXPECT_EQ(g_crmEXPORT_BurnWithFX - withFx, 3);
  const std::string audio = first + second;
  const char* const names[] = {"Kopien", "Kopien (2)", "Kopien (3)"};
  ASSERT_EQ(manager.GetLastImages().size(), 3u);
  ASSERT_EQ(notices.size(), 1u);
  const std::string raw = dir + "/audio.raw";
  std::ofstream(raw, std::ios::binary) << audio;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const std::string cue = dir + "/images/" + names[i] + ".cue";
    EXPECT_EQ(manager.GetLastImages()[static_cast<std::size_t>(i)], sonvera::win32::HostToMappedPath(cue));
    EXPECT_NE(notices[0].find(sonvera::win32::HostToMappedPath(cue)), std::wstring::npos);
    const auto same = RunTool({"cmp", "-n", std::to_string(audio.size()), raw, dir + "/images/" + names[i] + ".bin"});
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
    const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
    ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
    EXPECT_NE(info.out.find("  2: 00:04:00  000150 audio"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("TITLE: Zweiter Ton"), std::string::npos) << info.out;
  }
  EXPECT_NE(notices[0].find(L"Die CD-Abbilder wurden geschrieben:"), std::wstring::npos);
}

// A simulation renders the disc and writes nothing; the question after it
// (33511) writes the disc on Yes and nothing on No, and the notice says so.
TEST_F(BurnManagerTest, ASimulationWritesNothingAndAsksBeforeTheDiscIsWritten) {
  TwoTones();
  struct Case {
    bool yes;
    std::vector<std::string> passes;
    std::size_t images;
    const wchar_t* says;
  } const cases[] = {
      {false, {"simulate", "end"}, 0, L"Die Schreibsimulation verlief erfolgreich. Es wurde kein CD-Abbild geschrieben."},
      {true, {"simulate", "end", "write", "end written", "write", "end written"}, 2, L"Die CD-Abbilder wurden geschrieben:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yes ? "Yes" : "No");
    fs::remove_all(dir + "/images");
    notices.clear();
    TonePlayers players(first + second);
    CBurnManager::SetRecordOptionsChooser([](AudioBurnOptions& options) {
      options.simulate = true;
      options.copies = 2;
      return true;
    });
    bool asked = false;
    main.Script({[&](HWND box) {
      for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        if (sonvera::controls::tests::raw::TextOf(child).find(L"Der simulierte Brennvorgang verlief erfolgreich!") !=
            std::wstring::npos)
          asked = true;
      ClickItem(box, c.yes ? IDYES : IDNO);
    }});
    CBurnFilesArray files(records);
    EXPECT_EQ(manager.BurnAudioCD(files, L"Probe", false), c.yes);
    EXPECT_FALSE(main.Exhausted());
    EXPECT_TRUE(asked) << "no question after the simulation";
    EXPECT_EQ(players.passes, c.passes);
    EXPECT_EQ(ImageFiles().size(), c.images * 3) << "cue, bin and CD-TEXT of each copy";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(c.says), std::wstring::npos) << notices[0].size();
    EXPECT_EQ(notices[0].find(kAudioBurnEndedText), 0u);
  }
}

// Cancelled recording options write nothing, and the player is never
// started for them.
TEST_F(BurnManagerTest, CancelledRecordingOptionsWriteNothing) {
  TwoTones();
  TonePlayers players(first + second);
  CBurnManager::SetRecordOptionsChooser([](AudioBurnOptions&) { return false; });
  CBurnFilesArray files(records);
  EXPECT_FALSE(manager.BurnAudioCD(files, L"Abbruch", false));
  EXPECT_TRUE(players.passes.empty());
  EXPECT_TRUE(ImageFiles().empty());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(L"abgebrochen"), std::wstring::npos);
}

// The write shows its progress bar over the main window: each copy under
// its title "Writing CD" (8748) and the track being written, the bar
// rising to the disc's sectors, the bar gone and the main window enabled
// again before the notice; the result window holds the log (hidden: no
// error) until the notice is read. A cancel in the first of two copies leaves no image at
// all and says so.
TEST_F(BurnManagerTest, TheWriteShowsItsProgressAndACancelWritesNoImage) {
  TwoTones();
  CBurnManager::SetRecordOptionsChooser([](AudioBurnOptions& options) {
    options.copies = 2;
    return true;
  });
  // The main window's progress dialog is not the write's.
  RecordingProgress dialogs(false);
  struct Seen {
    std::vector<std::wstring> titles, texts;
    std::vector<std::uint32_t> positions, ranges;
    std::vector<HWND> windows;
  } seen;
  bool cancel = false;
  const MsgBarObserver previous = SetMsgBarObserver([&](const MsgBarEvent& e) {
    if (std::find(seen.windows.begin(), seen.windows.end(), e.window) == seen.windows.end())
      seen.windows.push_back(e.window);
    EXPECT_FALSE(::IsWindowEnabled(main.GetSafeHwnd())) << "the bar disables the main window";
    switch (e.kind) {
      case MsgBarEvent::eTitle: seen.titles.push_back(e.text); break;
      case MsgBarEvent::eText: seen.texts.push_back(e.text); break;
      case MsgBarEvent::eRange: seen.ranges.push_back(e.value); break;
      case MsgBarEvent::ePosition:
        seen.positions.push_back(e.value);
        // The user presses the bar's Cancel.
        if (cancel) ::SendMessageW(e.window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        break;
    }
  });
  std::vector<std::wstring> resultLines;
  SetAudioBurnNotice([&](const std::wstring& text) {
    notices.push_back(text);
    EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
    for (HWND w : seen.windows) EXPECT_FALSE(::IsWindow(w)) << "the bar is gone before the notice";
    HWND result = ::FindWindowW(nullptr, L"Resultat Fenster");
    EXPECT_NE(result, nullptr) << "the result window holds the log";
    if (result != nullptr && !cancel) {
      EXPECT_FALSE(::IsWindowVisible(result)) << "a log without errors";
    }
  });
  {
    CBurnFilesArray files(records);
    EXPECT_TRUE(manager.BurnAudioCD(files, L"Fortschritt", false));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(std::count(seen.titles.begin(), seen.titles.end(), L"Writing CD"), 2) << "one title per copy";
    EXPECT_EQ(std::count(seen.texts.begin(), seen.texts.end(), L"Writing track 2"), 2);
    // Two tones of 2 and 3 seconds: 375 sectors a copy.
    EXPECT_EQ(std::count(seen.ranges.begin(), seen.ranges.end(), 375u), 2);
    ASSERT_FALSE(seen.positions.empty());
    EXPECT_EQ(seen.positions.back(), 375u);
    const auto restart = std::adjacent_find(seen.positions.begin(), seen.positions.end(),
                                            [](std::uint32_t a, std::uint32_t b) { return b < a; });
    ASSERT_NE(restart, seen.positions.end()) << "the second copy starts the bar again";
    EXPECT_EQ(*restart, 375u) << "the first copy's bar ends full";
    EXPECT_TRUE(std::is_sorted(seen.positions.begin(), restart + 1));
    EXPECT_TRUE(std::is_sorted(restart + 1, seen.positions.end()));
    EXPECT_EQ(manager.GetLastImages().size(), 2u);
    EXPECT_EQ(::FindWindowW(nullptr, L"Resultat Fenster"), nullptr) << "the result window lives for one burn";
  }
  fs::remove_all(dir + "/images");
  notices.clear();
  seen = Seen();
  cancel = true;
  {
    CBurnFilesArray files(records);
    EXPECT_FALSE(manager.BurnAudioCD(files, L"Abgebrochen", false));
    EXPECT_EQ(seen.positions.size(), 1u) << "the write went on after its cancel";
    EXPECT_EQ(std::count(seen.titles.begin(), seen.titles.end(), L"Writing CD"), 1);
    EXPECT_TRUE(ImageFiles().empty()) << ImageFiles().front();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(L"das Schreiben wurde abgebrochen."), std::wstring::npos);
  }
  SetMsgBarObserver(previous);
}

// An image the recorder cannot make is the kit's error: a box "Fehler" with
// the recorder's reason while the write runs, then the result window shows
// the log with the error until the notice is read; no image, and the
// notice says so.
TEST_F(BurnManagerTest, AnImageThatCannotBeMadeIsTheKitsErrorAndShowsTheLog) {
  TwoTones();
  std::ofstream(dir + "/blocked") << "a file, no folder";
  manager.SetImageFolder(sonvera::win32::HostToMappedPath(dir + "/blocked/images"));
  std::vector<std::pair<std::wstring, std::wstring>> boxes;
  bool barShown = false;
  const KitMessageHandler previous = SetKitMessageHandler([&](int, const std::wstring& caption, const std::wstring& text) {
    boxes.emplace_back(caption, text);
    // The box comes while the write's bar is up.
    barShown = !::IsWindowEnabled(main.GetSafeHwnd());
  });
  bool logShown = false;
  SetAudioBurnNotice([&](const std::wstring& text) {
    notices.push_back(text);
    HWND result = ::FindWindowW(nullptr, L"Resultat Fenster");
    logShown = result != nullptr && ::IsWindowVisible(result);
  });
  CBurnFilesArray files(records);
  EXPECT_FALSE(manager.BurnAudioCD(files, L"Gesperrt", false));
  SetKitMessageHandler(previous);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, L"Fehler");
  EXPECT_FALSE(boxes[0].second.empty());
  EXPECT_TRUE(barShown);
  EXPECT_TRUE(logShown) << "the log with the error is shown with the notice";
  EXPECT_EQ(::FindWindowW(nullptr, L"Resultat Fenster"), nullptr);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(L"Das CD-Abbild wurde nicht geschrieben: " + boxes[0].second), std::wstring::npos) << notices[0];
  EXPECT_FALSE(fs::exists(dir + "/blocked/images"));
}

namespace {

// The cover print: a stand-in cover editor (a script that keeps its
// arguments and a copy of the table of contents it was given) started on
// "coverprint.toc" of the temporary folder with the playlist's title and
// each entry's title (else its name) and length; a picture of the first
// cover is named in it, an earlier print's picture is not. An empty
// playlist and a missing editor start nothing and say so. "Extern" counts
// every print, and once more each written table of contents.
class CoverEditorPrintTest : public BurnManagerTest {
 protected:
  void SetUp() override {
    BurnManagerTest::SetUp();
    fs::create_directories(dir + "/temp");
    manager.SetTempFolder(sonvera::win32::HostToMappedPath(dir + "/temp"));
    editor = dir + "/editor.sh";
    std::ofstream(editor) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args.part\"\ncp \"$1\" \"$0.toc\"\n"
                             "mv \"$0.args.part\" \"$0.args\"\n";
    fs::permissions(editor, fs::perms::owner_all);
    manager.SetCoverEditor(sonvera::win32::HostToMappedPath(editor));
  }
  void TearDown() override {
    CBurnManager::SetCoverPictureWriter(nullptr);
    BurnManagerTest::TearDown();
  }
  void Length(int index, int ms) { records.GetAt(index)->SetStreamLength(static_cast<LONGLONG>(ms) * 10000); }
  // The editor's arguments once it ran (empty after ten seconds).
  std::string EditorArguments() {
    for (int i = 0; i < 200 && !fs::exists(editor + ".args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Slurp(editor + ".args");
  }
  int Print() {
    CBurnFilesArray files(records);
    return manager.PrintCover(files, L"Sommerliste");
  }
  std::string editor;
};

TEST_F(CoverEditorPrintTest, TheCoverEditorGetsTheTableOfContentsOfThePlaylist) {
  Add("tone-440.wav", L"Erster \"Ton\"", L"Anna");
  Add("tone-660.wav", L"", L"Bernd");
  Length(0, 2000);
  Length(1, 183500);
  std::ofstream(dir + "/temp/Cover.jpg") << "an earlier print's cover";
  const int printed = g_crmPRINT_Extern_2, written = g_crmPRINT_Extern;
  ASSERT_TRUE(manager.HasCoverEditor());
  EXPECT_EQ(Print(), 1);
  const std::string toc = dir + "/temp/coverprint.toc";
  EXPECT_EQ(EditorArguments(), "1\n" + toc + "\n") << "one argument: the table of contents' own path";
  EXPECT_EQ(Slurp(editor + ".toc"),
            "TITLE \"Sommerliste\"\r\nINDEX AT 00:02:00 \"Erster \"\"Ton\"\"\"\r\nINDEX AT 03:03:37 \"tone-660.wav\"\r\n");
  EXPECT_FALSE(fs::exists(dir + "/temp/Cover.jpg")) << "an earlier print's picture stays for a playlist without one";
  EXPECT_EQ(g_crmPRINT_Extern_2 - printed, 1);
  EXPECT_EQ(g_crmPRINT_Extern - written, 1);
  EXPECT_TRUE(notices.empty());

  // With a cover: the picture the writer gave is named.
  fs::remove(editor + ".args");
  int asked = 0;
  CBurnManager::SetCoverPictureWriter([&](IBurnFilesIface& playlist, const std::wstring& path) {
    ++asked;
    EXPECT_EQ(playlist.GetCount(), 2);
    std::string host;
    EXPECT_TRUE(sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Create, host));
    std::ofstream(host) << "JPEG";
    return true;
  });
  EXPECT_EQ(Print(), 1);
  EXPECT_EQ(EditorArguments(), "1\n" + toc + "\n");
  EXPECT_EQ(asked, 1);
  const std::string withCover = Slurp(editor + ".toc");
  EXPECT_EQ(withCover.substr(0, withCover.find("INDEX")),
            "TITLE \"Sommerliste\"\r\nCOVERBMP " + sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(dir + "/temp/Cover.jpg")) +
                "\n");
  EXPECT_EQ(Slurp(dir + "/temp/Cover.jpg"), "JPEG");
  EXPECT_EQ(g_crmPRINT_Extern_2 - printed, 2);
}

TEST_F(CoverEditorPrintTest, AnEmptyPlaylistOrAMissingEditorStartsNothing) {
  const int printed = g_crmPRINT_Extern_2, written = g_crmPRINT_Extern;
  EXPECT_EQ(Print(), 0);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], CBurnManager::kEmptyPlaylistText);
  TwoTones();
  for (const std::string& named : {dir + "/no-such-editor", dir + "/temp"}) {
    manager.SetCoverEditor(sonvera::win32::HostToMappedPath(named));
    EXPECT_FALSE(manager.HasCoverEditor()) << named;
    EXPECT_EQ(Print(), 0) << named;
    EXPECT_EQ(notices.back(), CBurnManager::kProgramMissingText) << named;
  }
  manager.SetCoverEditor(L"");
  EXPECT_FALSE(manager.HasCoverEditor());
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(notices.size(), 4u);
  std::ofstream(dir + "/not-a-program") << "#!/bin/sh\n";
  fs::permissions(dir + "/not-a-program", fs::perms::owner_read | fs::perms::owner_write);
  manager.SetCoverEditor(sonvera::win32::HostToMappedPath(dir + "/not-a-program"));
  EXPECT_FALSE(manager.HasCoverEditor()) << "a file that cannot run";
  EXPECT_FALSE(fs::exists(dir + "/temp/coverprint.toc"));
  EXPECT_FALSE(fs::exists(editor + ".args"));
  EXPECT_EQ(g_crmPRINT_Extern_2 - printed, 4) << "every print is counted";
  EXPECT_EQ(g_crmPRINT_Extern - written, 0) << "no table of contents was written";
}

}  // namespace
