// Preset display names against a factory folder made beside the test
// program ("AudioFX\<folder>\" with a translation.ini and its language
// variant), removed again afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "dsp/PresetNames.h"
#include "platform/win32/process/Modules.h"
#include "skin/drawing/UILanguage.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own factory folder beside the running binary, with the process id in its name
// so that test programs running at the same time do not share one.
class DspPresetNames : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = L"dsptest_" + std::to_wstring(getpid());
    host = fs::read_symlink("/proc/self/exe").parent_path() / "AudioFX" / fs::path(folder);
    fs::create_directories(host);
    // Two sections for two outcomes: Hall has a name key to be found, Room exists but lacks it,
    // which exercises the fallback to the file name.
    std::ofstream(host / "translation.ini") << "[Hall]\r\nname=Grosser Saal\r\n[Room]\r\nother=1\r\n";
    std::vector<wchar_t> buf(32768);
    // GetModuleFileNameW returns the number of characters copied, which becomes the string's
    // length and leaves out the rest of the buffer.
    program = std::wstring(buf.data(), GetModuleFileNameW(nullptr, buf.data(), 32768));
    // The + 1 keeps the trailing backslash, so tests can append "AudioFX\\" directly.
    programDir = program.substr(0, program.rfind(L'\\') + 1);
  }
  void TearDown() override {
    // The error_code overloads do not throw on file system errors. The shared AudioFX parent goes
    // only once it is empty, since another run may still have a folder in it.
    std::error_code ec;
    fs::remove_all(host, ec);
    if (fs::is_empty(host.parent_path(), ec)) fs::remove(host.parent_path(), ec);
  }
  std::wstring Name(const std::wstring& path, const wchar_t* sub) {
    // Starts from a junk value, so a call that leaves the result unwritten fails the comparison.
    std::wstring r = L"garbage";
    GetPresetDisplayName(&r, path, sub);
    return r;
  }
  std::wstring folder, program, programDir;
  fs::path host;
};

TEST_F(DspPresetNames, FactoryPresetsTakeTheirTranslation) {
  const std::wstring sub = folder + L"\\";
  EXPECT_EQ(Name(L"Hall.preset", sub.c_str()), L"Grosser Saal");
  EXPECT_EQ(Name(L"Hall.preset", (L"\\" + sub).c_str()), L"Grosser Saal");  // one leading backslash skipped
  // A section without the key, and no section: the file name.
  EXPECT_EQ(Name(L"Room.preset", sub.c_str()), L"Room");
  EXPECT_EQ(Name(L"Cave.preset", sub.c_str()), L"Cave");
  // A full path inside the program's tree is looked up too.
  EXPECT_EQ(Name(programDir + L"AudioFX\\" + sub + L"Hall.preset", nullptr), L"Grosser Saal");
}

TEST_F(DspPresetNames, LanguageVariantWins) {
  SetUILanguage(L"de");
  // The file name uses the code read back, not the "de" passed in, so it matches whatever form the
  // setter stores.
  const std::wstring code = GetUILanguage();
  ASSERT_FALSE(code.empty());
  std::ofstream(host / fs::path(L"translation_" + code + L".ini")) << "[Hall]\r\nname=Saal (de)\r\n";
  EXPECT_EQ(Name(L"Hall.preset", (folder + L"\\").c_str()), L"Saal (de)");
}

TEST_F(DspPresetNames, OutsideTheProgramTreeAndEmpty) {
  EXPECT_EQ(Name(L"Z:\\tmp\\elsewhere\\Bright Room.preset", nullptr), L"Bright Room");
  EXPECT_EQ(Name(L"", nullptr), L"User");
  EXPECT_EQ(Name(L"Z:\\tmp\\folder\\", nullptr), L"User");  // no file name
  std::wstring r;
  TranslatePresetName(&r, L"Z:\\tmp\\x\\Hall.preset", L"Kept", true);
  EXPECT_EQ(r, L"Kept");
}

TEST(DspPresetFolder, Appends) {
  wchar_t buf[64] = L"C:\\Prog\\";
  BuildPresetFolder(buf, L"\\Reverb\\");
  EXPECT_STREQ(buf, L"C:\\Prog\\AudioFX\\Reverb\\");
  wchar_t plain[64] = L"X\\";
  BuildPresetFolder(plain, nullptr);
  EXPECT_STREQ(plain, L"X\\AudioFX\\");
  wchar_t empty[64] = L"";
  BuildPresetFolder(empty, L"");
  EXPECT_STREQ(empty, L"AudioFX\\");
  // Nothing to compare here: a null buffer only has to return without crashing.
  BuildPresetFolder(nullptr, L"x");
}

}  // namespace
