// A recording job made in its dialog in the running program under Xvfb: on
// the "Geplante Timer-Aufnahmen" page "Aufnahme" opens the job's dialog
// ("Konfiguration für Timer-Aufnahme") with empty station fields; the name
// and the address of a loopback station (a 440 Hz tone, its title changing
// every three seconds) are typed in and Return confirms. The job's schedule
// starts at the dialog's time, so the job list's worker starts it: the
// recording folder then holds one file per title, named
// "Lied Nummer - N.mp3", each tagged with its artist and the stream's album
// (mutagen), the ones between two changes three seconds long (ffprobe
// counting their frames); the job list's
// file keeps the job with its station, and once its row's "Stopp" stopped
// it, the library holds each file as a web-radio recording
// (`build/screenshots/webradio-job-made-dialog.png`, `...-page.png`).
// The cut at title changes comes from the "WebRadioOptions.xml" of an
// earlier run; the program writes the options back to it when it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/StationTone.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

namespace fs = std::filesystem;
using sonvera::inet::testing::LoopbackServer;
using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

std::string TitleBlock(const std::string& title) {
  std::string block = "StreamTitle='" + title + "';";
  block.resize((block.size() + 15) / 16 * 16, '\0');
  return std::string(1, char(block.size() / 16)) + block;
}

void Key(const std::string& key) {
  RunTool({"xdotool", "key", key});
  Sleep(200);
}

}  // namespace

TEST(WebradioJobProgram, ARecordingJobMadeInItsDialogRecords) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"xdotool", "import", "python3", "ffprobe", "sox", "lame"});
  const std::string home = apptest::FreshHome("program-webradiojob");
  std::string audio = apptest::ToneMp3(home);
  const size_t metaint = 16000, span = 48000;
  audio.resize(audio.size() / span * span);
  ASSERT_GT(audio.size(), 300000u);
  std::atomic<bool> done{false};
  LoopbackServer station([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "ICY 200 OK\r\nicy-name:Loopback FM\r\nicy-metaint:" + std::to_string(metaint) +
                                 "\r\n\r\n");
    // About real time, the audio over and over; titles "Lied Nummer - 1",
    // "Lied Nummer - 2" ... (long enough to name their files)
    for (size_t sent = 0; !done && sent < 120 * 16000; sent += metaint) {
      LoopbackServer::Send(fd, audio.substr(sent % audio.size(), metaint) +
                                   TitleBlock("Lied Nummer - " + std::to_string((sent + metaint) / span + 1)));
      Sleep(sent < 64000 ? 100 : 900);
    }
  });

  ASSERT_EQ(apptest::RunAndClose(apptest::StartWithoutSound(home, "WebradioJobProgramTest"), home), 0u);
  // A job already there gives the page a row, above which its buttons lie.
  const std::string jobs = apptest::FileBelow(home, "JobList.xml");
  ASSERT_FALSE(jobs.empty()) << "the first run wrote no job list";
  std::ofstream(jobs, std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"0\"><jobs>"
         "<Job JobType=\"0\" ID=\"2\" Name=\"Alt FM\" Repeat=\"0\" UseTimer=\"0\">"
         "<Station name=\"Alt FM\" address=\"http://127.0.0.1:1/none\" kind=\"1\"/></Job></jobs></document>\n";
  // The web-radio options of an earlier run, beside the job list: new jobs
  // cut their recordings at title changes.
  const std::string options = apptest::WriteWebRadioOptions(jobs, " IDTagCut=\"1\" MaximumRate=\"256\"");
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<WebradioJobsNode "));

  HANDLE process = apptest::StartWithoutSound(home, "WebradioJobProgramTest");
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string png = sonvera::testing::ScreenshotPath("webradio-job-made-page.png");
  // The old job's row comes chosen: the selection's blue across the list,
  // right above the list's empty part.
  apptest::ListArea list;
  sonvera::testing::ScreenPicture picture;
  int rowY = -1;
  for (int i = 0; i < 100 && rowY < 0; ++i) {
    if (i > 0) Sleep(200);
    if (picture.Take(png) && apptest::FindListArea(picture, window, &list) &&
        apptest::IsSelectionBlue(picture.At(list.left + 200, list.top - 9)))
      rowY = list.top - 9;
  }
  ASSERT_GE(rowY, 0) << "no job row on the page; see " << png;
  // "Aufnahme", the first button above the list.
  XTopLevel dialog;
  for (int attempt = 0; attempt < 3 && !apptest::FindTopLevel("Konfiguration für Timer-Aufnahme", 0, &dialog);
       ++attempt) {
    apptest::Click(list.left + 47, rowY - 44);
    apptest::WaitForTopLevel("Konfiguration für Timer-Aufnahme", true, 10, 0, &dialog);
  }
  ASSERT_TRUE(apptest::FindTopLevel("Konfiguration für Timer-Aufnahme", 0, &dialog))
      << "\"Aufnahme\" opened no job dialog; see " << png;
  Sleep(500);
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(dialog.id)});
  // The name field has the focus; Tab goes to the station chooser's "..."
  // beside it, then to the genre and then to the address.
  RunTool({"xdotool", "type", "--delay", "40", "Dialog FM"});
  Key("Tab");
  Key("Tab");
  RunTool({"xdotool", "type", "--delay", "40", "Pop"});
  Key("Tab");
  RunTool({"xdotool", "type", "--delay", "20", station.Url("/live")});
  Sleep(300);
  const std::string shot = sonvera::testing::ScreenshotPath("webradio-job-made-dialog.png");
  RunTool({"import", "-window", std::to_string(dialog.id), shot});
  Key("Return");
  EXPECT_TRUE(apptest::WaitForTopLevel("Konfiguration für Timer-Aufnahme", false, 15)) << "see " << shot;

  // The worker starts the job at its next step; ten seconds more are
  // recorded after its first file.
  auto recorded = [&] {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(home, ec))
      if (entry.is_regular_file() && entry.path().parent_path().filename() == "Webradio-Aufnahmen")
        names.push_back(entry.path().string());
    // In the order of the titles' numbers.
    auto number = [](const std::string& path) {
      const std::string name = fs::path(path).filename().string();
      return std::atoi(name.substr(name.find(" - ") + 3).c_str());
    };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return number(a) < number(b); });
    return names;
  };
  // The first title's file (the time shift's own file is there from the
  // start).
  auto titleFiles = [&] {
    size_t n = 0;
    for (const std::string& name : recorded())
      if (name.find("Lied Nummer - ") != std::string::npos) ++n;
    return n;
  };
  for (int i = 0; i < 240 && titleFiles() == 0; ++i) Sleep(250);
  Sleep(10000);
  RunTool({"import", "-window", "root", png});
  // The new job's row, below the old one, then "Stopp" (the fourth button).
  apptest::Click(list.left + 60, rowY + apptest::kRowHeight);
  Sleep(500);
  apptest::Click(list.left + 348, rowY - 44);
  Sleep(1500);
  done = true;
  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);

  const std::vector<std::string> files = recorded();
  ASSERT_GE(files.size(), 3u) << "the job recorded " << files.size() << " files; see " << shot << " and " << png
                              << "; the job list:\n"
                              << apptest::ReadWhole(jobs);
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    SCOPED_TRACE(path);
    const std::string name = fs::path(path).filename().string();
    ASSERT_EQ(name.rfind("Lied Nummer - ", 0), 0u);
    const auto tags = RunTool({"/usr/bin/python3", "-c",
                               "import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]); "
                               "print(t['TPE1'].text[0] + '|' + t['TALB'].text[0])",
                               path});
    EXPECT_EQ(tags.out.substr(0, tags.out.find('\n')), "Lied Nummer|Webradio - Lied Nummer") << tags.err;
    if (i == 0 || i + 1 == files.size()) continue;  // cut by the start and the end
    const auto probe = RunTool({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "a:0", "-show_entries",
                                "stream=nb_read_packets", "-of", "default=nw=1:nk=1", path});
    // Within a frame at either cut: the piece of a frame a cut leaves
    // counts as one.
    EXPECT_NEAR(std::atof(probe.out.c_str()) * 1152.0 / 44100.0, 3.0, 2 * 1152.0 / 44100.0 + 1e-6) << probe.err;
  }
  const auto xpath = RunTool({"xmllint", "--xpath", "string(//Job/Station[@name='Dialog FM']/@address)", jobs});
  EXPECT_EQ(xpath.out.substr(0, xpath.out.find_last_not_of('\n') + 1), station.Url("/live")) << xpath.err;
  // The program's shutdown kept its options for the next run: the ones
  // read at the start, and the folder the confirmed dialog handed back.
  const auto kept = RunTool({"xmllint", "--nonet", "--xpath",
                             "concat(/document/WebRadioOption/@IDTagCut, '|', /document/WebRadioOption/@MaximumRate, "
                             "'|', substring-after(/document/WebRadioOption/@RecordDir, 'Webradio-'))",
                             options});
  EXPECT_EQ(kept.out.substr(0, kept.out.find_last_not_of('\n') + 1), "1|256|Aufnahmen")
      << kept.err << apptest::ReadWhole(options);
  // The stopped job's files went into the library as web-radio recordings
  // (source type 104), which the "Webradio-Aufnahmen" page lists.
  std::string names;
  for (const std::string& path : files) names += (names.empty() ? "'" : ",'") + fs::path(path).filename().string() + "'";
  EXPECT_EQ(apptest::CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                                       "F.C_RefFilenameID JOIN T_SourceDesc S ON S.C_SourceID = F.C_RefSourceID "
                                       "WHERE S.C_SourceType = 104 AND N.C_Filename IN (" +
                                           names + ");\n"),
            int(files.size()));
}
