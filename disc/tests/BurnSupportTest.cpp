// The burning support over this machine's recorder list: the recorders'
// names, letters and places, the recorder object's states, speeds and
// disc, the error texts and the burn log (read back from its file).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/AudioCdWrite.h"
#include "disc/BurnSupport.h"
#include "disc/TocFile.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

// Evaluated before main, so the setting is in place before the dialog test at the end creates its
// window.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Gives each test a folder named after it and a burn log inside. The log's path is process-wide:
// SetUp points it at the test's own file and TearDown takes it back, so lines of one test do not
// reach another's log.
class BurnSupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = infodlg_test::HostPath(std::string("burnsupport-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes what an earlier run left, including the folder that one test puts in the log's
    // place.
    fs::remove_all(dir);
    fs::create_directories(dir);
    log = dir + "/sonvera_burn.log";
    // The log takes a Windows path, so the host path is translated first; Log() reads the same
    // file by its host path.
    SetBurnLogPath(sonvera::win32::HostToMappedPath(log));
  }
  void TearDown() override { SetBurnLogPath(L""); }
  // Reads the file anew on each call, so lines written since the last look are included. A missing
  // file gives an empty text.
  std::string Log() const {
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string dir, log;
};

TEST(BurnSupportTexts, ErrorTextsAndSpeedTexts) {
  const struct {
    int code;
    const char* text;
  } errors[] = {{0, "operation succeeded"},       {7, "cancelled by user"},          {102, "no disc in drive"},
                {203, "not enough space on disc"}, {508, "access to F/D is denied"},   {9, "INVALID ERROR CODE"},
                {-1, "INVALID ERROR CODE"},        {209, "INVALID ERROR CODE"}};
  // Codes between the known ones, such as 209, get the same fallback text as negative ones, so the
  // result can always be printed.
  for (const auto& e : errors) EXPECT_STREQ(GetKitErrorText(e.code), e.text) << e.code;
  const struct {
    int medium;
    std::uint32_t kBps;
    const wchar_t* text;
  } speeds[] = {{eKitMediumCdR, 706, L"4x"},         {eKitMediumCdR, 1412, L"8x"},      {eKitMediumCdRw, 264, L"2x"},
                {eKitMediumCdR, 176 * 16, L"16x"},    {eKitMediumDvdPlusR, 3324, L"2.4x"}, {eKitMediumDvdR, 5540, L"4x"},
                {eKitMediumDvdPlusRw, 5540, L"4.0x"}, {eKitMediumUnknown, 706, L""},       {7, 706, L""}};
  // The CD texts fit 176 kB/s for 1x: 706 gives 4x, and 264 is 1.5 times that and shown as 2x. The
  // DVD texts fit 1385 kB/s: 3324 is 2.4 times and 5540 is 4 times. The number of decimals depends
  // on the medium, as 5540 is "4x" for DVD-R but "4.0x" for DVD+RW. An unknown medium gives an
  // empty text.
  for (const auto& s : speeds) EXPECT_EQ(FormatRecorderSpeed(s.medium, s.kBps), s.text) << s.medium << " " << s.kBps;
}

// The support lists the image recorders; names, letters and places as the
// recorder list gives them; an empty list is error 12 and logged.
TEST_F(BurnSupportTest, TheSupportListsTheImageRecorders) {
  CdRecorderRecord second = ListCdRecorders().front();
  second.product = "CD-Abbild 2";
  second.driveLetter = 'J';
  second.targetId = 1;
  // The support gets its recorders from this function, which lets a test stand in its own list. It
  // captures the second record by reference, so that record has to outlive the support.
  CBurnDvdSupport support([&] { return std::vector<CdRecorderRecord>{ListCdRecorders().front(), second}; });
  ASSERT_EQ(support.LoadSupport(), 0);
  EXPECT_EQ(support.GetRecorderCount(), 2);
  EXPECT_EQ(support.GetRecorderName(0), L"Sonvera - CD-Abbild");
  EXPECT_EQ(support.GetRecorderName(1), L"Sonvera - CD-Abbild 2");
  EXPECT_EQ(support.GetRecorderName(2), L"wrong recorder number");
  EXPECT_EQ(support.GetRecorderName(-1), L"wrong recorder number");
  // Letters come back in lower case, though the second record was given 'J'.
  EXPECT_EQ(support.GetRecorderDriveLetter(0), 'i');
  EXPECT_EQ(support.GetRecorderDriveLetter(1), 'j');
  EXPECT_FALSE(support.IsDvdCapable(0)) << "an image recorder writes CDs";
  EXPECT_TRUE(support.HasRecorderNamed("Sonvera", "CD-Abbild 2"));
  // The product exists but the vendor does not match; both must belong to the same recorder.
  EXPECT_FALSE(support.HasRecorderNamed("Plextor", "CD-Abbild"));
  // The middle number is matched against the targetId of 1 set above; no record has 2.
  EXPECT_TRUE(support.HasRecorderAt(0, 1, 0));
  EXPECT_FALSE(support.HasRecorderAt(0, 2, 0));
  support.OpenRecorderTray(0);
  support.OpenRecorderTray(5);  // outside the list: nothing
  support.CloseRecorderTray(1);
  // After the list is freed, even index 0 is outside it and gives the fallback name instead of
  // stale data.
  support.FreeRecorderList();
  EXPECT_EQ(support.GetRecorderCount(), 0);
  EXPECT_EQ(support.GetRecorderName(0), L"wrong recorder number");
  const std::string text = Log();
  // rfind with position 0 only matches at the very start, so this checks that the line is the
  // log's first.
  EXPECT_EQ(text.rfind("loading avsdk support ...\n", 0), 0u) << text;
  // Two failing control calls for the tray that would not open (the first
  // and its retry), one for the one that would not close.
  std::size_t trays = 0;
  // The first search includes the error text, the later ones only the call's name, so a second
  // failure is counted whatever its error. Starting one character further on keeps a hit from
  // being found twice.
  for (std::size_t at = text.find("OpenRecorderTray(): AvDevControl() failed with error 5 - request not allowed");
       at != std::string::npos; at = text.find("OpenRecorderTray(): AvDevControl()", at + 1))
    ++trays;
  EXPECT_EQ(trays, 2u) << text;
  EXPECT_NE(text.find("\tCloseRecorderTray(): AvDevControl() failed with error 5 - request not allowed\n"), std::string::npos);
  EXPECT_NE(text.find("!!! AVSDK error at: "), std::string::npos);

  CBurnDvdSupport none([] { return std::vector<CdRecorderRecord>{}; });
  EXPECT_EQ(none.LoadSupport(), 12);
  EXPECT_EQ(none.GetRecorderCount(), 0);
  // Error 12 has no text of its own, so the log shows its number with the fallback text.
  EXPECT_NE(Log().find("\tLoadSupport(): ? failed with error 12 - INVALID ERROR CODE\n"), std::string::npos) << Log();
}

// The recorder object over the image recorder: states in their order, the
// speeds of 1x to 16x, the empty CD-R, no erase; the disc's description
// is in the log once it is opened. A new run's first line starts the log
// anew.
TEST_F(BurnSupportTest, TheRecorderOpensTheImageRecordersDiscInItsStates) {
  // The old content is written before the support logs anything. Only the first line of the run
  // may replace it, since the end of this test still finds lines from several steps.
  std::ofstream(log) << "an earlier run\n";
  SetBurnLogPath(sonvera::win32::HostToMappedPath(log));
  CBurnDvdSupport support;
  ASSERT_EQ(support.LoadSupport(), 0);
  // Declared after the support and therefore destroyed before it.
  std::unique_ptr<CBurnRecorder> recorder = support.CreateRecorder();
  ASSERT_NE(recorder, nullptr);
  // State 0 has no disc open, 1 an open disc and 2 a locked one. Without a disc the queries answer
  // with empty values instead of failing.
  EXPECT_EQ(recorder->State(), 0);
  EXPECT_FALSE(recorder->LockDisc(0, 0)) << "no disc open";
  EXPECT_EQ(recorder->GetSpeedCount(), 0);
  EXPECT_EQ(recorder->FindSpeedIndex(706), -1);
  EXPECT_EQ(recorder->GetDiscDescription(), L"");
  EXPECT_EQ(recorder->GetFreeBytes(), 0u);
  // The count is the first index past the end of the list.
  EXPECT_FALSE(recorder->OpenDisc(support.GetRecorderCount())) << "outside the list";
  ASSERT_TRUE(recorder->OpenDisc(0));
  EXPECT_FALSE(recorder->OpenDisc(0)) << "only with no disc open";
  EXPECT_EQ(recorder->State(), 1);
  ASSERT_EQ(recorder->GetSpeedCount(), 5);
  std::vector<std::wstring> texts;
  for (int i = 0; i < recorder->GetSpeedCount(); ++i) {
    BurnSpeed speed;
    ASSERT_TRUE(recorder->GetSpeed(i, speed));
    texts.push_back(speed.text);
  }
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"1x", L"2x", L"4x", L"8x", L"16x"}));
  BurnSpeed past;
  EXPECT_FALSE(recorder->GetSpeed(5, past));
  // 1000 is 296 away from 704 but 408 away from the 1408 of 8x.
  EXPECT_EQ(recorder->FindSpeedIndex(1000), 2) << "4x (704 kB/s) is nearest to 1000";
  // 528 lies 176 from both 352 and 704; the lower index wins.
  EXPECT_EQ(recorder->FindSpeedIndex(528), 1) << "2x and 4x are equally near: the first";
  // A rate above the list gives the fastest speed, so -1 is left to the case without a list.
  EXPECT_EQ(recorder->FindSpeedIndex(100000), 4);
  BurnDiscInfo disc;
  ASSERT_TRUE(recorder->GetDiscInfo(disc));
  EXPECT_EQ(disc.mediumType, 2u);
  EXPECT_EQ(disc.discType, 1u) << "an empty disc";
  EXPECT_EQ(disc.capacitySectors, 80u * 60 * 75);
  // 360000 sectors of 2048 bytes are 737280000 bytes. Divided by 1024 squared that is 703.125, the
  // 703.1 MB in the description below.
  EXPECT_EQ(recorder->GetCapacityBytes(), 80ull * 60 * 75 * 2048);
  EXPECT_EQ(recorder->GetFreeBytes(), recorder->GetCapacityBytes());
  EXPECT_EQ(recorder->GetDiscDescription(), L"CD-R: 703.1 MB frei");
  EXPECT_TRUE(recorder->IsWritableMedium());
  EXPECT_TRUE(recorder->CanWrite());
  EXPECT_FALSE(recorder->IsRewritable());
  EXPECT_FALSE(recorder->IsDVDPlusRW());
  BurnRecorderInfo info;
  ASSERT_TRUE(recorder->FillRecorderInfo(info));
  EXPECT_EQ(info.vendor, L"Sonvera");
  EXPECT_EQ(info.driveLetter, 'i');
  EXPECT_FALSE(recorder->EraseDisc(true)) << "a CD-R is not erased";
  // LockedSpeed is asked of the derived class, so the cast also checks which kind of recorder
  // CreateRecorder makes.
  auto* dvd = dynamic_cast<CDVDRecorder*>(recorder.get());
  ASSERT_NE(dvd, nullptr);
  // A speed index past the five entries is accepted and lowered to 4 rather than refused.
  ASSERT_TRUE(recorder->LockDisc(99, 0));
  EXPECT_EQ(dvd->LockedSpeed(), 4) << "past the list: the last speed";
  EXPECT_EQ(recorder->State(), 2);
  // Closing in state 2 has no effect, so UnlockDisc has to come first; it leads back to state 1,
  // from which CloseDisc reaches 0.
  recorder->CloseDisc();
  EXPECT_EQ(recorder->State(), 2) << "a locked disc is not closed";
  recorder->UnlockDisc();
  recorder->CloseDisc();
  EXPECT_EQ(recorder->State(), 0);
  EXPECT_FALSE(recorder->GetDiscInfo(disc));
  // The structure still held 360000 from the earlier reading, so the zero shows that a failed call
  // clears it.
  EXPECT_EQ(disc.capacitySectors, 0u) << "zeroed with no disc open";
  const std::string text = Log();
  EXPECT_EQ(text.find("an earlier run"), std::string::npos) << "the run's first line starts the log anew";
  // These lines come from different steps: the disc's description from opening it, the last one
  // from the refused erase.
  for (const char* line : {"***** discInfo ******\n\n", "\tMEDIA:\tCD-R\n\n", "\tTYPE:\tdisc is empty\n\n",
                           "\tfree sectors:\t 360000\n", "\tcapacity in sectors\t360000\n",
                           "\tEraseDisc(): AvDevErase() failed with error 202 - disc is not writable\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

  // A finalised disc is not locked.
  CdRecorderRecord closed = ListCdRecorders().front();
  // An image recorder's record turned into a finished disc with tracks 1 to 3.
  closed.config.closed = true;
  closed.config.discType = 1;
  closed.config.lastTrack = 3;
  closed.config.firstTrack = 1;
  CBurnDvdSupport full([&] { return std::vector<CdRecorderRecord>{closed}; });
  ASSERT_EQ(full.LoadSupport(), 0);
  CDVDRecorder onClosed(full);
  ASSERT_TRUE(onClosed.OpenDisc(0));
  // Opening works, since a finished disc can still be read; only locking for a write is refused,
  // and the state stays 1.
  EXPECT_FALSE(onClosed.CanWrite());
  EXPECT_FALSE(onClosed.LockDisc(0, 0));
  EXPECT_EQ(onClosed.State(), 1);
  EXPECT_NE(Log().find("!!! LockDisc() : kann auf dieser Disc nicht schreiben !!!\n"), std::string::npos);
}

// A log that cannot be opened drops its lines.
TEST_F(BurnSupportTest, ALogThatCannotBeOpenedDropsTheLine) {
  // A folder under the log's name makes opening the file fail. The message must then be lost
  // quietly, without removing the folder.
  fs::create_directories(log);  // a folder in the log's place
  LogBurnMessage(L"verloren");
  EXPECT_TRUE(fs::is_directory(log));
  // A new path is enough to make logging work again after the failure.
  SetBurnLogPath(sonvera::win32::HostToMappedPath(dir + "/other.log"));
  LogBurnMessage(L"Zeile \u00e4");
  LogBurnMessage(L"zwei");
  std::ifstream in(dir + "/other.log", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The log is UTF-8, so the umlaut takes two bytes, and each message ends in one line feed. The
  // lost message is not written later.
  EXPECT_EQ(text.str(), "Zeile \xC3\xA4\nzwei\n");
}

// The audio-CD burning support describes a recorder's disc from its
// configuration: a table of configurations and the record each gives.
TEST_F(BurnSupportTest, TheAudioSupportDescribesTheDiscFromTheConfiguration) {
  // The fields up to lastSession are put into the recorder's record, the expected ones are
  // compared with the description made from it.
  struct Case {
    const char* what;
    std::uint8_t discType, control;
    bool trackList, closed, lastTrackInLastSession;
    std::uint8_t firstSession, lastSession;
    std::uint32_t expectedType, expectedSessions, expectedFree;
  };
  // The sectors of an 80 minute disc at 75 a second, 360000.
  const std::uint32_t room = 80 * 60 * 75;
  // With a track list, control bit 4 of the first track separates data (type 2) from audio (type
  // 7); the pre-emphasis bit in 0x13 changes nothing. A single session without tracks counts as
  // empty. Sessions 1 to 3 with the last one open give 2, as the open one is not counted. Free
  // sectors are the whole room while the disc is open and 0 once it is closed.
  const Case cases[] = {
      {"empty", 0, 0, false, false, false, 1, 1, 1, 0, room},
      {"a finished audio CD", 1, 0x10, true, true, true, 1, 1, 7, 1, 0},
      {"an audio CD with pre-emphasis", 1, 0x13, true, true, true, 1, 1, 7, 1, 0},
      {"a data CD", 1, 0x14, true, true, true, 1, 1, 2, 1, 0},
      {"a single session without tracks", 1, 0x10, false, false, false, 1, 1, 1, 0, room},
      {"multi session, the last open", 2, 0x14, true, false, false, 1, 3, 4, 2, room},
      {"bridge", 3, 0, false, true, false, 1, 1, 5, 0, 0},
      {"CD-I", 4, 0, false, true, false, 1, 1, 6, 0, 0},
      {"multi track", 5, 0, false, true, false, 1, 1, 3, 0, 0},
      {"XA", 6, 0, false, true, false, 1, 1, 9, 0, 0},
      {"unknown", 7, 0, false, true, false, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that no setting carries over from the row before.
    CdRecorderRecord r = ListCdRecorders().front();
    r.config.discType = c.discType;
    r.firstTrackControl = c.control;
    r.hasTrackList = c.trackList;
    r.config.closed = c.closed;
    r.config.lastTrackInLastSession = c.lastTrackInLastSession;
    r.config.firstSession = c.firstSession;
    r.config.lastSession = c.lastSession;
    r.config.firstTrack = 1;
    r.config.lastTrack = c.trackList ? 4 : 0;
    // LoadSupport is not called here; the audio support describes the recorder without that step.
    CBurnDvdSupport support([&] { return std::vector<CdRecorderRecord>{r}; });
    BurnDiscInfo info;
    ASSERT_TRUE(CAudioBurnSupport(&support).GetDiscInfo(0, &info));
    EXPECT_EQ(info.discType, c.expectedType);
    EXPECT_EQ(info.sessions, c.expectedSessions);
    EXPECT_EQ(info.freeSectors, c.expectedFree);
    // Free bytes follow from the sectors at 2048 each; widening first keeps the product out of 32
    // bits.
    EXPECT_EQ(info.freeBytes, std::uint64_t(c.expectedFree) * 2048);
    EXPECT_EQ(info.capacitySectors, room);
    // Left at 0 here, so that the recorder object's own answer is the one that names the medium.
    EXPECT_EQ(info.mediumType, 0u) << "the medium is the recorder's to say";
    EXPECT_EQ(info.lastTrack, c.trackList ? 4 : 0);
  }
  CBurnDvdSupport none([] { return std::vector<CdRecorderRecord>{}; });
  BurnDiscInfo info;
  // A missing target is refused instead of being written to.
  EXPECT_FALSE(CAudioBurnSupport(&none).GetDiscInfo(0, nullptr));
  // Without the support's list the recorder ChooseCdRecorder takes first
  // (the machine's image recorder) is read.
  EXPECT_TRUE(CAudioBurnSupport(&none).GetDiscInfo(0, &info));
  EXPECT_EQ(info.discType, 1u);
  CdRecorderRecord lettered = ListCdRecorders().front();
  // The recorder is named by its drive letter, so a record without one cannot be looked up
  // although it is in the list.
  lettered.driveLetter = 0;
  CBurnDvdSupport noLetter([&] { return std::vector<CdRecorderRecord>{lettered}; });
  EXPECT_FALSE(CAudioBurnSupport(&noLetter).GetDiscInfo(0, &info)) << "a record without a letter names no recorder";
}

TEST_F(BurnSupportTest, TheAudioSupportsRecorderDescriptionCompletesTheRecorders) {
  CBurnDvdSupport support;
  BurnRecorderInfo audio;
  ASSERT_TRUE(CAudioBurnSupport(&support).GetRecorderInfo(0, &audio));
  EXPECT_EQ(audio.vendor, L"Sonvera");
  EXPECT_EQ(audio.product, L"CD-Abbild");
  EXPECT_EQ(audio.driveLetter, 'i');
  EXPECT_EQ(audio.capabilities, std::uint32_t(kRecorderSimulation | kRecorderDiscAtOnce | kRecorderCdText))
      << "the media bits are the recorder's to say";
  // Partly filled on purpose: product, cache size and two capability bits are set, the vendor and
  // letter are not.
  BurnRecorderInfo record;
  record.product = L"Eigen";
  record.cacheBytes = 4096;
  record.capabilities = kRecorderCdR | (1u << 25);
  // Fills gaps in the first argument from the second. Texts and numbers already there win, while
  // the capability bits of both are combined.
  ASSERT_TRUE(MergeRecorderInfo(&record, &audio));
  EXPECT_EQ(record.vendor, L"Sonvera") << "an empty text is taken over";
  EXPECT_EQ(record.product, L"Eigen") << "a text is kept";
  EXPECT_EQ(record.cacheBytes, 4096u);
  EXPECT_EQ(record.driveLetter, 'i');
  // Bit 25 survives because the merge only adds bits; the limit to the low twenty applies to what
  // is taken over.
  EXPECT_EQ(record.capabilities,
            std::uint32_t(kRecorderCdR | (1u << 25) | kRecorderSimulation | kRecorderDiscAtOnce | kRecorderCdText));
  BurnRecorderInfo high;
  high.capabilities = 0xFFFFFFFFu;
  BurnRecorderInfo empty;
  ASSERT_TRUE(MergeRecorderInfo(&empty, &high));
  // 0xFFFFF is twenty set bits, so bits 20 to 31 of the source are left out.
  EXPECT_EQ(empty.capabilities, 0xFFFFFu) << "only bits 0 to 19 are added";
  EXPECT_FALSE(MergeRecorderInfo(nullptr, &high));
  EXPECT_FALSE(MergeRecorderInfo(&empty, nullptr));
}

// The disc information dialog completes the recorder's reading with the
// audio support's: an XA disc the recorder cannot name is named "XA".
class BurnSupportDialogTest : public BurnSupportTest {
 protected:
  void SetUp() override {
    BurnSupportTest::SetUp();
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main.Make());
    infodlg_test::App().m_pMainWnd = &main;
  }
  void TearDown() override {
    infodlg_test::App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    infodlg_test::Pump();
    BurnSupportTest::TearDown();
  }
  infodlg_test::MainWindow main;
};

TEST_F(BurnSupportDialogTest, TheDiscInformationTakesWhatTheAudioSupportAdds) {
  CdRecorderRecord xa = ListCdRecorders().front();
  // The recorder object has no name for configuration type 6, while the audio support maps it to
  // 9. The dialog can therefore only show "XA" if it merges both readings.
  xa.config.discType = 6;
  xa.config.closed = true;
  xa.config.firstTrack = 1;
  xa.config.lastTrack = 2;
  CBurnDiscInfoDlg dialog(&main, {xa});
  std::wstring type, finalisation;
  // The script runs while the dialog is open. Both fields are copied before OK is clicked, because
  // the controls go away with the box.
  main.Script({[&](HWND box) {
    wchar_t text[64] = {};
    ::GetDlgItemTextW(box, CBurnDiscInfoDlg::IDC_DISCTYPE, text, 64);
    type = text;
    ::GetDlgItemTextW(box, CBurnDiscInfoDlg::IDC_FINALISATION, text, 64);
    finalisation = text;
    infodlg_test::ClickItem(box, IDOK);
  }});
  dialog.DoModal();
  EXPECT_EQ(type, L"XA");
  EXPECT_EQ(finalisation, L"Finalisiert");
  // Shows that the recorder was asked as well and failed, so the displayed name must come from the
  // audio support.
  EXPECT_NE(Log().find("\tTYPE:\t**** INVALID DISC TYPE ****\n"), std::string::npos) << "the recorder could not name it";
}

// The image recorder's answer to a track table: the session's sectors
// (each track with its pause) against the room of its disc.
TEST(ImageRecorderSession, TheSessionCountsTheTracksAndTheirPausesAgainstTheDisc) {
  const CdRecorderRecord image = ListCdRecorders().front();
  EXPECT_EQ(RecorderConfigFlags(image), std::uint32_t(eConfigPartialSessions | eConfigMoreSessions))
      << "no ISRC, catalogue number, sub-indexes or copy marks in an image";
  CdDataList disc;
  // The file's 58800 samples are 100 sectors at 588 samples each. The first track takes sectors 0
  // to 34, the pause 35 to 39 and the second track 40 to 99.
  TocLineList lines = ReadTocLines("FILE a AT 0 TO 58800\r\nINDEX AT 0\r\nINDEX AT 40\r\nPAUSE AT 35\r\n");
  ASSERT_TRUE(disc.ReadToc(lines, false, [](const TocMessage&) {}));
  CdTrackTableChoices choices;
  // The table is built with the flags of the same recorder that then answers it.
  choices.recorderFlags = RecorderConfigFlags(image);
  std::vector<std::uint8_t> table;
  ASSERT_TRUE(disc.BuildTrackTable(choices, table));
  // The answer is a new table of the same size; the one passed in stays unchanged and is used
  // again below.
  const std::vector<std::uint8_t> session = SetCdSession(image, table);
  ASSERT_EQ(session.size(), kCdTrackTableBytes);
  EXPECT_EQ(CdTrackTableWord(session, 28), 100u) << "35 + 5 + 60 sectors";
  // The room is the full 360000 sectors, of which the session needs only the 100 above.
  EXPECT_EQ(CdTrackTableWord(session, 32), 80u * 60 * 75);
  EXPECT_EQ(CdTrackTableWord(session, 20), 0u);
  EXPECT_EQ(CdTrackTableWord(session, 24), 0u);
  EXPECT_EQ(session[kCdTrackRecordsAt + 429], 1);
  // The same byte one record further on, so the two tracks carry 1 and 2 in their order.
  EXPECT_EQ(session[kCdTrackRecordsAt + kCdTrackRecordBytes + 429], 2);
  CdRecorderRecord closed = image;
  closed.config.closed = true;
  EXPECT_EQ(CdTrackTableWord(SetCdSession(closed, table), 32), 0u) << "a closed disc has no room";
  // A block of 100 bytes has not the size of a track table and is refused with an empty answer, so
  // a caller must check for that before reading words from it.
  EXPECT_TRUE(SetCdSession(image, std::vector<std::uint8_t>(100)).empty()) << "no track table";
}

}  // namespace
