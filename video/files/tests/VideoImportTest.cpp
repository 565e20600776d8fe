// The video import check over ffmpeg-made files: a valid MPEG and the same
// cut short, a ".vob" program stream, a video with sound, a sound file and
// a text file; and the Windows Media proxies' refusals.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/com/OleAuto.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/files/VideoImport.h"

namespace {

using sonvera::testing::RunTool;

// The name goes last, so its extension and case survive: "disc.VOB" becomes import-disc.VOB under
// the test root. Tools and streams take this path, while the code under test gets the same path
// through Win().
std::string Host(const std::string& name) { return sonvera::testing::TestRoot() + "/import-" + name; }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// The -y lets a rerun overwrite files left from before instead of asking. ASSERT_EQ needs a void
// function and ends only this helper, so SetUpTestSuite goes on to the next file after a failure.
void Make(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = RunTool(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

class VideoImport : public ::testing::Test {
 protected:
  // Runs once for the suite; both VideoImport tests share these files and only read them.
  static void SetUpTestSuite() {
    Make({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=1", "-c:v", "mpeg1video", Host("valid.mpg")});
    Make({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=1", "-c:v", "mpeg2video", "-f", "vob",
          Host("disc.VOB")});
    Make({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=1", "-f", "lavfi", "-i",
          "sine=frequency=440:duration=1", "-c:v", "mpeg4", "-c:a", "aac", "-shortest", Host("sound.mp4")});
    Make({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", Host("tone.wav")});
    std::ifstream in(Host("valid.mpg"), std::ios::binary);
    // Forty bytes keep the start of a real MPEG but almost none of its data. Writing the
    // std::string puts out its full length, zero bytes included.
    std::string head(40, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(Host("cut.mpg"), std::ios::binary) << head;
    std::ofstream(Host("notes.mpg")) << "kein Video, nur Text\n";
    std::ofstream(Host("cut.vob"), std::ios::binary) << head;
  }
};

}  // namespace

TEST_F(VideoImport, FilesAreCheckedAsFfmpegReadsThem) {
  struct {
    const char* name;
    bool importable;
    // Separate from importable because the two checks can disagree: tone.wav passes IsValidMpeg,
    // yet is refused for import.
    bool mpeg;
  } const cases[] = {
      {"valid.mpg", true, true},  {"disc.VOB", true, true},   {"sound.mp4", true, true},
      {"cut.mpg", false, false},  {"notes.mpg", false, false}, {"cut.vob", false, false},
      {"tone.wav", false, true},  {"missing.mpg", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int importable = 1;
    std::wstring reason;
    EXPECT_EQ(CheckVideoImport(Win(Host(c.name)).c_str(), &importable, &reason), c.importable);
    EXPECT_EQ(IsValidMpeg(Win(Host(c.name)).c_str()), c.mpeg);
  }
  int importable = 1;
  std::wstring reason;
  EXPECT_FALSE(CheckVideoImport(L"", &importable, &reason));
  // A refusal of the controller comes with its reason.
  EXPECT_FALSE(CheckVideoImport(Win(Host("tone.wav")).c_str(), &importable, &reason));
  EXPECT_EQ(importable, 0);
  EXPECT_FALSE(reason.empty());
}

TEST_F(VideoImport, TheControllerTellsVideoFromVideoWithSound) {
  // The cast gives null if another controller type is installed, and the assert then stops before
  // the pointer is used.
  auto* controller = dynamic_cast<CFFmpegVideoImportController*>(InstallVideoImportController());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(GetVideoImportController(), controller);
  // Narrows each wide character to one char, which keeps the path intact only while it is plain
  // ASCII.
  auto ansi = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
  GUID id{};
  CFileImportCtrlError error;
  EXPECT_EQ(controller->FindImporter(ansi(Win(Host("valid.mpg"))).c_str(), &id, 0, &error), kVideoImporterVideo);
  EXPECT_EQ(controller->FindImporter(ansi(Win(Host("sound.mp4"))).c_str(), &id, 0, &error),
            kVideoImporterVideoWithSound);
  EXPECT_EQ(controller->Identify(ansi(Win(Host("valid.mpg"))).c_str(), &id), kVideoImporterVideo);
  // Starts null, so the check after the refused call shows that no object was handed out.
  IVideoImporter* importer = nullptr;
  EXPECT_EQ(controller->CreateImporter(id, 1, &importer), E_NOTIMPL);
  EXPECT_EQ(importer, nullptr);
  // This has to be the last search before the text is read, since error is shared by all the
  // FindImporter calls here.
  EXPECT_EQ(controller->FindImporter(ansi(Win(Host("notes.mpg"))).c_str(), &id, 0, &error), 0);
  BSTR text = nullptr;
  ASSERT_EQ(error.GetTextBSTR(&text), S_OK);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::wstring(text), error.GetText());
  EXPECT_FALSE(error.GetText().empty());
  // The caller owns the string from GetTextBSTR and frees it.
  SysFreeString(text);
  ReleaseVideoImportController();
  EXPECT_EQ(GetVideoImportController(), nullptr);
  int importable = 1;
  std::wstring reason;
  EXPECT_TRUE(CheckVideoImport(Win(Host("valid.mpg")).c_str(), &importable, &reason)) << "installed again on use";
  // After the release the old pointer is only compared, not dereferenced; the controller installed
  // on use must have the same address.
  EXPECT_EQ(GetVideoImportController(), controller);
}

TEST(WindowsMediaProxy, RefusesWithoutTheFormatLibrary) {
  EXPECT_EQ(GetWMProxyLibrary(), nullptr);
  EXPECT_EQ(IndexWindowsMediaFile(L"Z:\\a.wma"), E_FAIL);
  // A zero duration or a null path gives E_POINTER even with no library; only valid arguments get
  // as far as E_FAIL.
  EXPECT_EQ(SetWindowsMediaDuration(L"Z:\\a.wma", 0), E_POINTER);
  EXPECT_EQ(SetWindowsMediaDuration(nullptr, 10000000), E_POINTER);
  EXPECT_EQ(SetWindowsMediaDuration(L"Z:\\a.wma", 10000000), E_FAIL);
  // Releasing must also work when nothing was loaded.
  ReleaseWMProxyLibrary();
  EXPECT_EQ(GetWMProxyLibrary(), nullptr);
}
