// A disc with music put in while the program runs under Xvfb: the drive
// letter M: of the program's drives.ini names a folder that the program's
// mount table (SONVERA_MOUNTS_FILE) gives a disc's file system; the folder
// appears with an MP3 in it, the volume broadcast reaches the program's
// volume worker and the program asks whether the library is to keep the
// disc (tesseract reads the question). "Nein" keeps the disc's root out of
// the library: isql-fb reads its directory row with the excluded flag.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

}  // namespace

TEST(VolumeArrivalProgram, ANewDiscWithMusicIsOfferedToTheLibrary) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import", "convert", "/usr/bin/tesseract", "isql-fb"}));
  const std::string home = fs::absolute(sonvera::testing::TestRoot() + "/program-volume-arrival").string();
  const std::string disc = home + "/discs/MEINECD";
  fs::remove_all(home);
  fs::create_directories(home + "/.config/sonvera");
  fs::create_directories(home + "/discs");
  std::ofstream(home + "/.config/sonvera/drives.ini") << "[Drives]\nM=" << disc << "\n";
  // The file layer's mount table: the disc's folder is an optical disc.
  const std::string mounts = home + "/mounts";
  std::ofstream(mounts) << "/dev/vda / ext4 rw 0 0\n/dev/sr0 " << disc << " iso9660 ro 0 0\n";

  HANDLE process = apptest::StartProgram(apptest::ProgramEnvironment(
      home, "VolumeArrivalProgram" + std::to_string(GetCurrentProcessId()), {"SONVERA_MOUNTS_FILE=" + mounts}));
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  EXPECT_FALSE(apptest::FindMessageBox(nullptr)) << "a question before the disc came";

  // The disc comes: its folder appears with music in it.
  fs::create_directories(disc + "/Album");
  std::ofstream(disc + "/Album/01 Intro.mp3", std::ios::binary) << std::string(4096, 'm');

  sonvera::testing::XTopLevel question;
  ASSERT_TRUE(apptest::WaitForMessageBox(true, &question, 30)) << "the disc was not offered";
  Sleep(500);  // painted for the picture
  const std::string shot = sonvera::testing::ScreenshotPath("volume-arrival-question.png");
  RunTool({"import", "-window", "root", shot});
  const auto read = sonvera::testing::ReadPictureText(shot, question.x, question.y, question.width, question.height);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Sie verwenden die CD/DVD", 2)) << read.text;
  EXPECT_TRUE(sonvera::testing::TextShows(read.text, "im Laufwerk \"M:\" zum ersten Mal", 2)) << read.text;

  // "Nein", the right one of the two buttons in the box's bottom right.
  apptest::Click(question.x + question.width - 60, question.y + question.height - 20);
  EXPECT_TRUE(apptest::WaitForMessageBox(false, nullptr, 20)) << "\"Nein\" did not end the question";

  // The declined disc's root is kept out of the library.
  int flags = -1;
  for (int i = 0; i < 50 && flags < 0; ++i) {
    flags = apptest::CountThroughServer(
        home,
        "SET HEADING OFF;\nSELECT 'N=' || d.C_DirectoryFlags FROM T_Directory d JOIN T_Volume v ON v.C_VolumeID ="
        " d.C_RefVolumeID WHERE d.C_Directory = '\\' AND v.C_Drive = 'M:';\n");
    if (flags < 0) Sleep(200);
  }
  EXPECT_GE(flags, 0) << "no row of the disc's root";
  EXPECT_EQ(flags & 0x20, 0x20) << "the disc is not kept out";

  EXPECT_EQ(apptest::RunAndClose(process, home), 0u);
}
