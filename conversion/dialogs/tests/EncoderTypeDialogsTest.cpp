// The encoder types' option dialogs headless: what they show of a block,
// the rules of their lists, what OK and cancel leave in the caller's
// block, the reset of the stored block (the ini judged by python's
// configparser), and a LAME choice reaching a file that ffprobe measures.
#include "conversion/dialogs/EncoderTypeDialogs.h"
#include "conversion/dialogs/WmaFormatList.h"
#include "conversion/dialogs/EncoderOptionsNew.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "conversion/EncsSetProc.h"
#include "conversion/Encoders.h"
#include "conversion/FlacEncoder.h"
#include "conversion/GogoMP3Encoder.h"
#include "conversion/LameMP3Encoder.h"
#include "conversion/OggVorbisEncoder.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "platform/testing/Tool.h"
#include "platform/win32/commctrl/Trackbar.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

// Drives the encoder option dialogs from inside the process: the fixture opens a modeless dialog
// over a main window, sends it the messages a user's choices would cause, and reads back its
// controls and the caller's parameter block. Open replaces the fixture's current dialog, and
// Choose, Press, Selected and Enabled then act on the new one. Blocks are raw bytes, read and
// written as 32-bit values at the offsets the encoders name. Two tests go on to the ini file and
// two to an encoded MP3. The stored blocks outlive a dialog, so SetUp resets them and TearDown
// forgets them. The assignment here runs before main and leaves a SONVERA_HEADLESS that is already
// set as it is.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using infodlg_test::App;
using infodlg_test::Pump;

// Reads four bytes in the machine's own byte order. The copy makes any offset legal, where a cast
// pointer would need an aligned one. Nothing checks the range: offset + 4 must lie within the
// block.
int32_t At(const BYTE* p, int offset) {
  int32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}
void Set(BYTE* p, int offset, int32_t v) { std::memcpy(p + offset, &v, 4); }

class EncoderTypeDialogsTest : public ::testing::Test {
 protected:
  // The configuration factory goes in before the code that may ask for a setting, and the skinned
  // controls and encoders are registered before a dialog is built from them. ClearMarks follows
  // the resets, so a mark that a reset leaves is cleared as well.
  void SetUp() override {
    // Static, because the configuration manager is handed its address and this function returns
    // before the test body runs.
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    conversion::RegisterEncoders();
    CEncsSetProc::SetCurrentSet(0);
    for (int type : {5, 8, 9, 18}) CEncsSetProc::Reset(type);
    CEncsSetProc::ClearMarks();
    ASSERT_TRUE(main_.Make());
  }
  // The dialog goes first, while its parent window still exists; the pump then handles what its
  // end left in the queue, and the main window follows. googletest calls this even after the
  // assertion in SetUp has failed, hence the test for a null handle.
  void TearDown() override {
    dialog_.reset();
    Pump();
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
    conversion::UnregisterEncoders();
    // Neither the blocks the dialogs stored nor the marks they left reach
    // the next case.
    convtest::ForgetStoredEncoderBlocks();
  }
  // Takes ownership of the dialog. The previous one is deleted here, so a reference from an
  // earlier Open must not be used after the next. A failed Create is only recorded, and the test
  // runs on.
  template <class D>
  D& Open(D* dialog) {
    dialog_.reset(dialog);
    EXPECT_TRUE(dialog->Create(dialog->GetDialogId(), &main_));
    return *dialog;
  }
  HWND Item(UINT id) { return ::GetDlgItem(dialog_->GetSafeHwnd(), static_cast<int>(id)); }
  std::wstring Text(UINT id) {
    wchar_t buffer[512] = {};
    ::GetWindowTextW(Item(id), buffer, 512);
    return buffer;
  }
  std::wstring Selected(UINT id) {
    const LRESULT index = ::SendMessageW(Item(id), CB_GETCURSEL, 0, 0);
    if (index < 0) return L"<none>";
    wchar_t buffer[256] = {};
    ::SendMessageW(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  // A choice in a list, as the user makes it.
  void Choose(UINT id, const std::wstring& entry) {
    // Starting at -1 searches the whole list, and the exact search compares whole entries: "8
    // kBit" does not find "48 kBit". CB_SETCURSEL tells the parent nothing, so the CBN_SELENDOK
    // below is sent by hand; without it the dialog's rules for the new choice would not run.
    const LRESULT index =
        ::SendMessageW(Item(id), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str()));
    // The assertion leaves Choose only. The test that called it continues, with the old selection
    // still in the list.
    ASSERT_GE(index, 0) << "no entry";
    ::SendMessageW(Item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(dialog_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(Item(id)));
  }
  // The click is sent, not posted, so the dialog's handler has finished when this returns and the
  // result can be checked on the next line.
  void Press(UINT id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }
  bool Enabled(UINT id) { return ::IsWindowEnabled(Item(id)) != FALSE; }
  int Slider(UINT id) { return static_cast<int>(::SendMessageW(Item(id), TBM_GETPOS, 0, 0)); }
  // The configuration gives a Windows path, but python opens the file outside the Win32 layer and
  // needs the host's own. Callers flush the ini cache first, so that the file on disk holds the
  // latest values.
  static std::string IniHostPath() {
    std::string host;
    sonvera::win32::MapToHostPath(
        static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetUserProgramIni()),
        sonvera::win32::MapPurpose::Existing, host);
    return host;
  }

  COVGUIUtils utils_;
  infodlg_test::MainWindow main_;
  // Declared after main_, so it is destroyed before the window that owns it.
  std::unique_ptr<CEncoderTypeDlg> dialog_;
};

// The record starts zeroed, and the type is set last, so it is right whatever InitDefaultSettings
// puts there.
EncoderSettings Defaults(int type) {
  EncoderSettings s{};
  CAudioEncoder::InitDefaultSettings(type, &s);
  s.type = type;
  return s;
}

// ---- LAME ----------------------------------------------------------------------------------

TEST_F(EncoderTypeDialogsTest, LameShowsTheBlockAndTheLibrarysVersion) {
  EncoderSettings s = Defaults(eEncLame);
  // The default mode is 1, so "Mono" in the list can only come from this block and not from a
  // preset of the dialog.
  Set(s.params, lame_block::kMode, 0);
  Set(s.params, lame_block::kOriginal, 1);
  using D = CLameOptionsDlg;
  Open(new D(s.params, &main_));
  EXPECT_EQ(Selected(D::IDC_BITRATE), L"192 kBit");
  EXPECT_EQ(Selected(D::IDC_SAMPLERATE), L"44100 Hz");
  EXPECT_EQ(Selected(D::IDC_MODE), L"Mono");
  EXPECT_EQ(::SendMessageW(Item(D::IDC_ORIGINAL), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(Item(D::IDC_CBR), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(Item(D::IDC_BITRATE), CB_GETCOUNT, 0, 0), 18);
  EXPECT_EQ(::SendMessageW(Item(D::IDC_SAMPLERATE), CB_GETCOUNT, 0, 0), 9);
  const std::wstring version = Text(D::IDC_VERSION);
  // Searching backwards from position 0 can match only at position 0, so this checks that the text
  // begins with the label.
  EXPECT_EQ(version.rfind(L"L.A.M.E. DLL-Version: ", 0), 0u);
  EXPECT_EQ(version.find(L"DLL-Version: 0.0"), std::wstring::npos) << "the library beside the tests was not read";
  EXPECT_NE(version.find(L"\t\tEngine-Version: "), std::wstring::npos);
  // Constant rate: the variable-rate controls are off.
  EXPECT_FALSE(Enabled(D::IDC_MAXRATE));
  EXPECT_FALSE(Enabled(D::IDC_AVERAGE));
  EXPECT_FALSE(Enabled(D::IDC_QUALITY));
}

// The start rate is chosen first, then the bit rate; the two wanted values are what the lists show
// after both steps.
struct LameRateCase {
  const wchar_t* startRate;
  const wchar_t* chosen;
  const wchar_t* wantRate;
  const wchar_t* wantSampleRate;
};

TEST_F(EncoderTypeDialogsTest, LameBitRateChoicesAdaptTheSampleRate) {
  using D = CLameOptionsDlg;
  // A clash is settled in one of two ways. Mostly the sample rate gives way: 8 kBit at 44100 Hz
  // ends at 22050 Hz. But 128 kBit at 22050 Hz keeps the sample rate, and the bit rate moves up to
  // 160 kBit.
  const LameRateCase cases[] = {
      {L"44100 Hz", L"8 kBit", L"8 kBit", L"22050 Hz"},
      {L"22050 Hz", L"192 kBit", L"192 kBit", L"44100 Hz"},
      {L"11025 Hz", L"320 kBit", L"320 kBit", L"44100 Hz"},
      {L"22050 Hz", L"128 kBit", L"160 kBit", L"22050 Hz"},  // not in the low family: the next larger
      {L"44100 Hz", L"144 kBit", L"144 kBit", L"44100 Hz"},
      {L"8000 Hz", L"24 kBit", L"24 kBit", L"16000 Hz"},
  };
  for (const LameRateCase& c : cases) {
    SCOPED_TRACE(std::string(c.chosen, c.chosen + std::wcslen(c.chosen)));
    EncoderSettings s = Defaults(eEncLame);
    // A new dialog on a new default block for every row, so no row starts from the lists the one
    // before it left.
    Open(new D(s.params, &main_));
    Choose(D::IDC_SAMPLERATE, c.startRate);
    Choose(D::IDC_BITRATE, c.chosen);
    EXPECT_EQ(Selected(D::IDC_BITRATE), c.wantRate);
    EXPECT_EQ(Selected(D::IDC_SAMPLERATE), c.wantSampleRate);
  }
}

// The rule is bit rate < average < maximum, and a value that is pushed lands one entry beyond its
// neighbour. In kBit the three go from 128/160/256 to 80/96/256, then 48/56/64, then 224/256/320.
// The steps build on each other, so their order matters.
TEST_F(EncoderTypeDialogsTest, LameAverageAndMaximumKeepTheirOrder) {
  using D = CLameOptionsDlg;
  EncoderSettings s = Defaults(eEncLame);
  // Mode 2 is the one with an average: average and maximum are enabled, the quality slider is not.
  Set(s.params, lame_block::kRateMode, 2);
  Set(s.params, lame_block::kBitRate, 128000);
  Set(s.params, lame_block::kAverageBitRate, 160000);
  Set(s.params, lame_block::kMaxBitRate, 256000);
  Open(new D(s.params, &main_));
  EXPECT_TRUE(Enabled(D::IDC_AVERAGE));
  EXPECT_TRUE(Enabled(D::IDC_MAXRATE));
  EXPECT_FALSE(Enabled(D::IDC_QUALITY));
  // An average below the bit rate moves the bit rate one entry below it.
  Choose(D::IDC_AVERAGE, L"96 kBit");
  EXPECT_EQ(Selected(D::IDC_BITRATE), L"80 kBit");
  EXPECT_EQ(Selected(D::IDC_AVERAGE), L"96 kBit");
  EXPECT_EQ(Selected(D::IDC_MAXRATE), L"256 kBit");
  // A maximum below the average pulls the average (and the bit rate) down.
  Choose(D::IDC_MAXRATE, L"64 kBit");
  EXPECT_EQ(Selected(D::IDC_MAXRATE), L"64 kBit");
  EXPECT_EQ(Selected(D::IDC_AVERAGE), L"56 kBit");
  EXPECT_EQ(Selected(D::IDC_BITRATE), L"48 kBit");
  // A bit rate above the average pushes average and maximum up.
  Choose(D::IDC_BITRATE, L"224 kBit");
  EXPECT_EQ(Selected(D::IDC_AVERAGE), L"256 kBit");
  EXPECT_EQ(Selected(D::IDC_MAXRATE), L"320 kBit");
  // Variable rate: the quality slider instead of the average.
  Press(D::IDC_VBR);
  EXPECT_TRUE(Enabled(D::IDC_QUALITY));
  EXPECT_FALSE(Enabled(D::IDC_AVERAGE));
}

TEST_F(EncoderTypeDialogsTest, LameCancelKeepsTheBlockAndResetForgetsTheStoredOne) {
  using D = CLameOptionsDlg;
  EncoderSettings s = Defaults(eEncLame);
  // A rate other than the default 192000, so that the list visibly changes when the reset brings
  // the defaults back.
  Set(s.params, lame_block::kBitRate, 64000);
  ASSERT_TRUE(CEncsSetProc::Write(eEncLame, s.params, lame_block::kSize));
  FlushIniCache(false);
  const wchar_t* key = nullptr;
  unsigned size = 0;
  ASSERT_TRUE(CEncsSetProc::GetKey(eEncLame, &size, &key));
  const std::string section = [] {
    const wchar_t* w = CEncsSetProc::SectionOf(0);
    return std::string(w, w + std::wcslen(w));
  }();
  const std::string keyName(key, key + std::wcslen(key));
  bool read = false;
  // The flag is checked beside the value, so that a file that could not be read does not pass for
  // one without the key. That matters most after the reset, where "<missing>" is the wanted
  // answer.
  EXPECT_NE(sonvera::testing::IniValue(IniHostPath(), section, keyName, &read), "<missing>");
  EXPECT_TRUE(read);

  const EncoderSettings before = s;
  Open(new D(s.params, &main_));
  EXPECT_EQ(Selected(D::IDC_BITRATE), L"64 kBit");
  // Reset works at once on the controls and on the stored block: the key is gone from the ini
  // while the dialog is still open. The caller's block is not part of it, so after the cancel it
  // still holds 64000.
  Press(D::IDC_RESET);
  EXPECT_EQ(Selected(D::IDC_BITRATE), L"192 kBit");
  FlushIniCache(false);
  EXPECT_EQ(sonvera::testing::IniValue(IniHostPath(), section, keyName, &read), "<missing>");
  EXPECT_TRUE(read);
  Press(IDCANCEL);
  EXPECT_EQ(dialog_->GetResult(), IDCANCEL);
  EXPECT_EQ(0, std::memcmp(s.params, before.params, lame_block::kSize));
}

// Encodes a sox tone with the block and measures the file.
struct Probe {
  // Kept as the text ffprobe prints, so tests compare with "24000" and not with a number.
  std::string channels, sampleRate, bitRate;
};
// The tone is always stereo at 44100 Hz. One channel or another sample rate in the result
// therefore comes from the block and not from the input.
Probe EncodeWithLame(const BYTE* params, const std::string& out) {
  const std::string dir = convtest::ScratchDir("lamedlg");
  const std::string wav = dir + "/tone.raw";
  auto made = convtest::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-t", "raw",
                                 wav, "synth", "2", "sine", "440", "sine", "660", "vol", "0.5"});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  const std::string pcm = convtest::ReadBytes(wav);
  // The raw file has no header, so this must describe what sox was told to write: 2 channels of 2
  // bytes make a block of 4, and 44100 blocks make 176400 bytes a second.
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 44100 * 4;
  CLameMP3Encoder encoder;
  CContentInfo tags;
  EXPECT_TRUE(encoder.Open(convtest::WinPath(out).c_str(), &tags, params, &format));
  // 16384 bytes are 4096 whole sample frames of 4 bytes. The last piece is whatever remains.
  for (size_t at = 0; at < pcm.size(); at += 16384)
    EXPECT_TRUE(encoder.Encode(reinterpret_cast<const BYTE*>(pcm.data() + at),
                               static_cast<DWORD>(std::min<size_t>(16384, pcm.size() - at))));
  // The encoder must be closed before ffprobe runs, so that the finished file is measured.
  EXPECT_TRUE(encoder.Close());
  // The output options drop section names and keys, so only the bare value and its line end
  // arrive; the line end is cut off.
  auto probe = [&out](const char* entry) {
    auto r = convtest::RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", entry, "-of",
                                "default=nw=1:nk=1", out});
    std::string text = r.out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  };
  return {probe("stream=channels"), probe("stream=sample_rate"), probe("stream=bit_rate")};
}

TEST_F(EncoderTypeDialogsTest, LameChoicesReachTheEncodedFile) {
  using D = CLameOptionsDlg;
  EncoderSettings s = Defaults(eEncLame);
  Open(new D(s.params, &main_));
  Choose(D::IDC_MODE, L"Mono");
  Choose(D::IDC_BITRATE, L"24 kBit");  // 44100 Hz becomes 22050
  Press(IDOK);
  EXPECT_EQ(dialog_->GetResult(), IDOK);
  // The block holds bits per second, so "24 kBit" is stored as 24000. The sample rate was never
  // chosen by hand: 22050 is what the bit rate rule put in the list, and OK stores it like a
  // choice.
  EXPECT_EQ(At(s.params, lame_block::kMode), 0);
  EXPECT_EQ(At(s.params, lame_block::kBitRate), 24000);
  EXPECT_EQ(At(s.params, lame_block::kSampleRate), 22050);
  const std::string out = convtest::ScratchDir("lamedlg-out") + "/mono.mp3";
  const Probe p = EncodeWithLame(s.params, out);
  EXPECT_EQ(p.channels, "1");
  EXPECT_EQ(p.sampleRate, "22050");
  EXPECT_EQ(p.bitRate, "24000");
}

// ---- gogo ----------------------------------------------------------------------------------

struct GogoCase {
  const wchar_t* sampleRate;
  const wchar_t* chosen;
  const wchar_t* wantRate;
  const wchar_t* wantSampleRate;
};

TEST_F(EncoderTypeDialogsTest, GogoRatesFollowTheirFamilies) {
  using D = CGogoOptionsDlg;
  // The families are not those of the LAME dialog. Here 128 kBit stays at 22050 Hz and 144 kBit
  // becomes 160 at 44100 Hz; there it is the other way round.
  const GogoCase cases[] = {
      {L"22050 Hz", L"128 kBit", L"128 kBit", L"22050 Hz"},
      {L"22050 Hz", L"192 kBit", L"192 kBit", L"44100 Hz"},
      {L"44100 Hz", L"24 kBit", L"24 kBit", L"22050 Hz"},
      {L"44100 Hz", L"144 kBit", L"160 kBit", L"44100 Hz"},  // not in the high family: the next larger
  };
  for (const GogoCase& c : cases) {
    SCOPED_TRACE(std::string(c.chosen, c.chosen + std::wcslen(c.chosen)));
    EncoderSettings s = Defaults(eEncGogo);
    Open(new D(s.params, &main_));
    Choose(D::IDC_SAMPLERATE, c.sampleRate);
    Choose(D::IDC_BITRATE, c.chosen);
    EXPECT_EQ(Selected(D::IDC_BITRATE), c.wantRate);
    EXPECT_EQ(Selected(D::IDC_SAMPLERATE), c.wantSampleRate);
  }
}

TEST_F(EncoderTypeDialogsTest, GogoOkWritesTheBlockAndCancelKeepsIt) {
  using D = CGogoOptionsDlg;
  EncoderSettings s = Defaults(eEncGogo);
  const EncoderSettings before = s;
  Open(new D(s.params, &main_));
  EXPECT_EQ(Selected(D::IDC_MODE), L"Stereo");
  EXPECT_EQ(Selected(D::IDC_EMPHASIS), L"Keine");
  EXPECT_FALSE(Enabled(D::IDC_QUALITY));
  Choose(D::IDC_MODE, L"Joint Stereo");
  Press(IDCANCEL);
  EXPECT_EQ(0, std::memcmp(s.params, before.params, gogo_block::kSize));

  // The cancelled "Joint Stereo" left the block alone, so this second dialog starts from the
  // defaults again.
  Open(new D(s.params, &main_));
  Choose(D::IDC_MODE, L"Dual Channel");
  Choose(D::IDC_EMPHASIS, L"CCITT");
  Press(D::IDC_LOWPASS);
  Press(D::IDC_VBR);
  EXPECT_TRUE(Enabled(D::IDC_QUALITY));
  ::SendMessageW(Item(D::IDC_QUALITY), TBM_SETPOS, TRUE, 7);
  // TBM_SETPOS sends the dialog no scroll message, so the 7 reaches the block because the slider's
  // position is read by the time of OK.
  Press(IDOK);
  EXPECT_EQ(At(s.params, gogo_block::kMode), 4);
  EXPECT_EQ(At(s.params, gogo_block::kEmphasis), 2);
  EXPECT_EQ(At(s.params, gogo_block::kLowPass), 0);
  EXPECT_EQ(At(s.params, gogo_block::kVbr), 1);
  EXPECT_EQ(At(s.params, gogo_block::kVbrQuality), 7);  // the byte, three zero bytes after it
  EXPECT_EQ(At(s.params, gogo_block::kReserved), 2);
}

// ---- Fraunhofer, FLAC ----------------------------------------------------------------------

TEST_F(EncoderTypeDialogsTest, FraunhoferModeByItsValue) {
  using D = CFraunhofer2009EncOptionsDlg;
  // This dialog takes and returns a mode number instead of editing a block. Its mode must be read
  // before the second Open below, which deletes it.
  D& dialog = Open(new D(3, &main_));
  EXPECT_EQ(::SendMessageW(Item(D::IDC_ENC_MODE), CB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(Selected(D::IDC_ENC_MODE), L"Variable Bitrate, mittlere Qualit\u00e4t");
  Choose(D::IDC_ENC_MODE, L"Variable Bitrate, niedrige Bitrate");
  Press(IDOK);
  EXPECT_EQ(dialog.GetMode(), 5);
  // A stored mode outside the list selects nothing; OK then gives -1.
  D& other = Open(new D(9, &main_));
  EXPECT_EQ(Selected(D::IDC_ENC_MODE), L"<none>");
  Press(IDOK);
  EXPECT_EQ(other.GetMode(), -1);
}

TEST_F(EncoderTypeDialogsTest, FlacLevelResetAndOk) {
  using D = CFlacEncoderDlg;
  EncoderSettings s = Defaults(eEncFlac);
  Set(s.params, flac_block::kCompression, 2);
  Open(new D(s.params, &main_));
  EXPECT_EQ(Slider(D::IDC_SLIDER_QUALITY), 2);
  EXPECT_EQ(::SendMessageW(Item(D::IDC_SLIDER_QUALITY), TBM_GETRANGEMAX, 0, 0), 8);
  // The reset moves the slider to the default level 5, and the block keeps its 2 until OK.
  Press(D::IDRESET);
  EXPECT_EQ(Slider(D::IDC_SLIDER_QUALITY), 5);
  EXPECT_EQ(At(s.params, flac_block::kCompression), 2);  // nothing written before OK
  ::SendMessageW(Item(D::IDC_SLIDER_QUALITY), TBM_SETPOS, TRUE, 8);
  Press(IDOK);
  EXPECT_EQ(At(s.params, flac_block::kCompression), 8);
  // The other fields stay.
  EXPECT_EQ(At(s.params, flac_block::kSampleRate), 44100);
}

// ---- Ogg Vorbis ----------------------------------------------------------------------------

TEST_F(EncoderTypeDialogsTest, OggOpensInTheModeTheBlockHolds) {
  using D = COggVorbisOptionsDlg;
  EncoderSettings s{};
  s.type = eEncOggVorbis;
  // The block counts in bits per second and the lists in kilobits, so 128000 shows as "128". A
  // limit of -1 means no limit and shows as "Keine"; OK turns that entry back into -1.
  Set(s.params, ogg_block::kNominalBitRate, 128000);
  Set(s.params, ogg_block::kMinBitRate, -1);
  Set(s.params, ogg_block::kMaxBitRate, -1);
  D& dialog = Open(new D(s.params, &main_));
  EXPECT_EQ(dialog.GetMode(), 1);
  EXPECT_EQ(Selected(D::IDC_MIN_BITRATE), L"Keine");
  EXPECT_EQ(Selected(D::IDC_MAX_BITRATE), L"Keine");
  EXPECT_EQ(Selected(D::IDC_LEAD_BITRATE), L"128");
  EXPECT_TRUE(Enabled(D::IDC_MIN_BITRATE));
  EXPECT_FALSE(Enabled(D::IDC_OGG_VBR_QUALITY));
  Press(IDOK);
  EXPECT_EQ(At(s.params, ogg_block::kNominalBitRate), 128000);
  EXPECT_EQ(At(s.params, ogg_block::kMinBitRate), -1);
  EXPECT_EQ(At(s.params, ogg_block::kMaxBitRate), -1);
  EXPECT_EQ(At(s.params, ogg_block::kVbrFlag), 0);

  // A nominal rate that is not listed opens as the last entry.
  Set(s.params, ogg_block::kNominalBitRate, 100000);
  Open(new D(s.params, &main_));
  EXPECT_EQ(Selected(D::IDC_LEAD_BITRATE), L"360");
}

// A limit that contradicts the nominal rate is dropped, not moved to a neighbouring entry as in
// the LAME dialog. A nominal 256 lies above the maximum of 192, so the maximum becomes "Keine",
// while the minimum of 64 still fits. A minimum of 360 lies above 256 and is dropped in turn.
TEST_F(EncoderTypeDialogsTest, OggRangeLimitsGiveWayToTheNominalRate) {
  using D = COggVorbisOptionsDlg;
  EncoderSettings s{};
  Set(s.params, ogg_block::kNominalBitRate, 128000);
  Set(s.params, ogg_block::kMinBitRate, 64000);
  Set(s.params, ogg_block::kMaxBitRate, 192000);
  Open(new D(s.params, &main_));
  Choose(D::IDC_LEAD_BITRATE, L"256");
  EXPECT_EQ(Selected(D::IDC_MAX_BITRATE), L"Keine");
  EXPECT_EQ(Selected(D::IDC_MIN_BITRATE), L"64");
  Choose(D::IDC_MIN_BITRATE, L"360");
  EXPECT_EQ(Selected(D::IDC_MIN_BITRATE), L"Keine");
  Choose(D::IDC_MIN_BITRATE, L"64");
  Press(IDOK);
  EXPECT_EQ(At(s.params, ogg_block::kNominalBitRate), 256000);
  EXPECT_EQ(At(s.params, ogg_block::kMinBitRate), 64000);
  EXPECT_EQ(At(s.params, ogg_block::kMaxBitRate), -1);
}

TEST_F(EncoderTypeDialogsTest, OggConstantAndVariableModes) {
  using D = COggVorbisOptionsDlg;
  EncoderSettings s{};
  Set(s.params, ogg_block::kNominalBitRate, 160000);
  Set(s.params, ogg_block::kMinBitRate, 64000);
  Set(s.params, ogg_block::kMaxBitRate, 256000);
  Open(new D(s.params, &main_));
  // Constant rate ties both limits to the nominal rate, so they show 160 in place of the stored 64
  // and 256, and can't be changed.
  Press(D::IDC_OGG_CBR);
  EXPECT_EQ(Selected(D::IDC_MIN_BITRATE), L"160");
  EXPECT_EQ(Selected(D::IDC_MAX_BITRATE), L"160");
  EXPECT_FALSE(Enabled(D::IDC_MIN_BITRATE));
  Press(D::IDC_OGG_VBR);
  EXPECT_TRUE(Enabled(D::IDC_OGG_VBR_QUALITY));
  EXPECT_FALSE(Enabled(D::IDC_LEAD_BITRATE));
  ::SendMessageW(Item(D::IDC_OGG_VBR_QUALITY), TBM_SETPOS, TRUE, 40);
  ::SendMessageW(dialog_->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 40),
                 reinterpret_cast<LPARAM>(Item(D::IDC_OGG_VBR_QUALITY)));
  // The number beside the slider is updated by the scroll message, which TBM_SETPOS does not send;
  // that is why the test sends WM_HSCROLL itself.
  EXPECT_EQ(Text(D::IDC_OGG_QUALITY_VALUE), L"40");
  Press(IDOK);
  EXPECT_EQ(At(s.params, ogg_block::kVbrFlag), 1);
  float quality = 0;
  // The quality is stored as a float, a hundredth of the slider's position (40 gives 0.4), so At,
  // which reads an integer, does not fit here.
  std::memcpy(&quality, s.params + ogg_block::kQuality, 4);
  EXPECT_FLOAT_EQ(quality, 0.4f);
}

// ---- Windows Media -------------------------------------------------------------------------

TEST_F(EncoderTypeDialogsTest, WindowsMediaMatchesByWholeKbitAndKeepsSettingsWithoutFormats) {
  using D = CMSAudioOptionsDlg;
  // An entry is bit rate, sample rate, channels. The block has another order: sample rate at 0,
  // bit rate at 4, channels at 8.
  const std::vector<WmaFormatEntry> formats = {{64000, 44100, 2}, {127500, 44100, 2}, {128000, 48000, 1}};
  EncoderSettings s{};
  s.type = eEncWma;
  Set(s.params, 0, 44100);
  Set(s.params, 4, 127000);
  Set(s.params, 8, 2);
  Open(new D(s.params, formats, &main_));
  EXPECT_EQ(Selected(D::IDC_MSAUDIO_RATES), L"127 kBit, 44100 Hz, stereo");
  // 127000 and 127500 are both 127 whole kilobits, so the entry matches. Opening the dialog
  // already puts the exact rate of that entry into the caller's block, before OK is pressed.
  EXPECT_EQ(At(s.params, 4), 127500);
  Choose(D::IDC_MSAUDIO_RATES, L"128 kBit, 48000 Hz, mono");
  Press(IDOK);
  EXPECT_EQ(At(s.params, 0), 48000);
  EXPECT_EQ(At(s.params, 8), 1);

  EncoderSettings none{};
  Set(none.params, 4, 96000);
  // With an empty list there is no entry to take values from, so OK must leave the 96000 as it
  // was.
  Open(new D(none.params, {}, &main_));
  Press(IDOK);
  EXPECT_EQ(dialog_->GetResult(), IDOK);
  EXPECT_EQ(At(none.params, 4), 96000);
}

TEST_F(EncoderTypeDialogsTest, WindowsMediaListsTheInstalledCodecsFormats) {
  using D = CMSAudioOptionsDlg;
  const std::vector<WmaFormatEntry> formats = WmaCodecFormatEntries();
  ASSERT_FALSE(formats.empty());
  EncoderSettings s = Defaults(eEncWma);
  Open(new D(s.params, formats, &main_));
  EXPECT_EQ(::SendMessageW(Item(D::IDC_MSAUDIO_RATES), CB_GETCOUNT, 0, 0), LRESULT(formats.size()));
  // The defaults: the codec's first format of 128 kbit/s.
  EXPECT_EQ(Selected(D::IDC_MSAUDIO_RATES), L"128 kBit, 44100 Hz, stereo");
  Choose(D::IDC_MSAUDIO_RATES, L"32 kBit, 22050 Hz, mono");
  Press(IDOK);
  EXPECT_EQ(At(s.params, 0), 22050);
  EXPECT_EQ(At(s.params, 4), 32000);
  EXPECT_EQ(At(s.params, 8), 1);
}

// ---- the dispatch --------------------------------------------------------------------------

// What the modal LAME dialog does while it runs: a timer of the thread (its
// modal loop dispatches it) finds the dialog by its caption and acts.
HWND g_typeDialog = nullptr;
void CALLBACK ChooseMonoAndConfirm(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = ::FindWindowW(nullptr, L"Encoder-Optionen...");
  // The dialog is not up yet: the timer keeps running and the next tick looks again. Once the box
  // is found the timer is stopped first, so a tick during the messages below can't act twice.
  if (box == nullptr) return;
  ::KillTimer(nullptr, id);
  g_typeDialog = box;
  HWND mode = ::GetDlgItem(box, static_cast<int>(CLameOptionsDlg::IDC_MODE));
  ::SendMessageW(mode, CB_SETCURSEL, 0, 0);  // "Mono"
  ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CLameOptionsDlg::IDC_MODE, CBN_SELENDOK), reinterpret_cast<LPARAM>(mode));
  ::SendMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

TEST_F(EncoderTypeDialogsTest, TheEncoderSettingsOptionsButtonOpensTheTypesDialog) {
  using E = CEncoderOptionsNew;
  EncoderSettings settings = Defaults(eEncLame);
  CEncFileInfo dest;
  const std::string out = convtest::ScratchDir("optionsbutton");
  dest.SetDestinationFolder(convtest::WinPath(out).c_str());
  EncoderDialogOptions options;
  // Not a CEncoderTypeDlg that the fixture's pointer could hold, so the test destroys and deletes
  // it itself.
  auto* dialog = new E(E::IDD_SIMPLE, settings, dest, nullptr, options, L"Convert", &main_, true);
  dialog_.reset();
  ASSERT_TRUE(dialog->Create(E::IDD_SIMPLE, &main_));
  g_typeDialog = nullptr;
  // Must be started before the click, because that call returns only when the modal dialog has
  // closed, and nothing else would close it.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &ChooseMonoAndConfirm);
  ASSERT_NE(timer, 0u);
  ::SendMessageW(::GetDlgItem(dialog->GetSafeHwnd(), E::IDC_ENCODER_OPTIONS), BM_CLICK, 0, 0);
  // If no dialog came up, the callback never stopped its timer, so it is stopped here and can't
  // fire into a later test.
  if (g_typeDialog == nullptr) ::KillTimer(nullptr, timer);
  EXPECT_NE(g_typeDialog, nullptr) << "no LAME dialog came up";
  // The working copy has the choice; the caller's record gets it with OK.
  EXPECT_EQ(At(dialog->GetWorkingSettings().params, lame_block::kMode), 0);
  EXPECT_EQ(At(settings.params, lame_block::kMode), 1);
  ::SendMessageW(::GetDlgItem(dialog->GetSafeHwnd(), IDOK), BM_CLICK, 0, 0);
  EXPECT_EQ(dialog->GetResult(), IDOK);
  EXPECT_EQ(settings.type, eEncLame);
  EXPECT_EQ(At(settings.params, lame_block::kMode), 0);
  if (dialog->GetSafeHwnd() != nullptr) dialog->DestroyWindow();
  delete dialog;
  // The file made with the record is mono.
  const Probe p = EncodeWithLame(settings.params, out + "/button.mp3");
  EXPECT_EQ(p.channels, "1");
  // Stored with the settings set (as the conversion manager stores its
  // record), the block in the ini holds the choice: python's configparser
  // reads the value, whose bytes are hex pairs.
  ASSERT_TRUE(CEncsSetProc::Save(&settings));
  FlushIniCache(false);
  const wchar_t* section = CEncsSetProc::SectionOf(0);
  bool read = false;
  std::string value =
      sonvera::testing::IniValue(IniHostPath(), std::string(section, section + std::wcslen(section)), "MP3 Lame", &read);
  // Lower case on both sides, so the comparison does not depend on how the hex digits were
  // written.
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(read);
  // Two digits for a byte: the field at byte n starts at character 2n, and its four bytes fill
  // eight characters. 192000 is 0x0002EE00, stored lowest byte first as 00 ee 02 00.
  ASSERT_GE(value.size(), 2u * lame_block::kSize) << value;
  EXPECT_EQ(value.substr(2 * lame_block::kMode, 8), "00000000") << value;     // mono
  EXPECT_EQ(value.substr(2 * lame_block::kBitRate, 8), "00ee0200") << value;  // 192000, little endian
}

TEST_F(EncoderTypeDialogsTest, TheOptionsButtonFindsTheDialogOfEachType) {
  BYTE params[320] = {};
  struct {
    int type;
    UINT id;
  } const table[] = {{eEncLame, CLameOptionsDlg::IDD},
                     {eEncGogo, CGogoOptionsDlg::IDD},
                     {eEncFlac, CFlacEncoderDlg::IDD},
                     {eEncOggVorbis, COggVorbisOptionsDlg::IDD},
                     {eEncFraunhofer, CFraunhofer2009EncOptionsDlg::IDD},
                     {eEncWma, CMSAudioOptionsDlg::IDD},
                     {eEncWave, 0},
                     {eEncOvs, 0}};
  for (const auto& row : table) {
    // The dialogs are only constructed, never created as windows; the template id alone tells
    // which class came back. A type without options gives a null pointer, which counts as id 0.
    std::unique_ptr<CEncoderTypeDlg> dialog(CreateEncoderTypeDialog(row.type, params, &main_));
    EXPECT_EQ(dialog != nullptr ? dialog->GetDialogId() : 0u, row.id) << "type " << row.type;
  }
  EncoderSettings wave{};
  wave.type = eEncWave;
  EXPECT_FALSE(ShowEncoderTypeOptions(&main_, wave));
}

}  // namespace
