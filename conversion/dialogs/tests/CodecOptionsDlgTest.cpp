// The AAC options dialog and the ACM codec dialog headless: what they show
// of a parameter block, what OK writes into it (and what cancelling keeps),
// the reset buttons, the stored block read by python's configparser, the
// settings dialog's options entry, and files encoded with the choices
// judged by ffprobe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/AACEncoder.h"
#include "conversion/ACMEncoder.h"
#include "conversion/AacAcmEncoders.h"
#include "conversion/EncsSetProc.h"
#include "conversion/Encoders.h"
#include "conversion/dialogs/AACEncOptionsDlg.h"
#include "conversion/dialogs/ACMCodecDlg.h"
#include "conversion/dialogs/EncoderOptionsNew.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"

namespace {

// Runs during static initialisation, so the variable is set before main and before a test makes a
// window. The last argument 0 keeps a value that the environment already has.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using A = CAACEncOptionsDlg;
using C = CACMCodecDlg;
using convtest::RunTool;

// The offset counts from the start of the record, not from params. Copying the four bytes avoids a
// misaligned read, since the block is a plain byte area.
int32_t Int(const EncoderSettings& s, int offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(&s) + offset, 4);
  return v;
}
// Points into the record itself: it is valid as long as the record is and shows later changes to
// it.
const WAVEFORMATEX* Format(const EncoderSettings& s, int offset) {
  return reinterpret_cast<const WAVEFORMATEX*>(reinterpret_cast<const BYTE*>(&s) + offset);
}

// The output options drop section wrappers and keys, so that one value is left per line. Without
// the trimmed line end no comparison with a plain string would hold.
std::string Probe(const std::string& path, const std::string& entry) {
  auto r = RunTool({"ffprobe", "-v", "error", "-show_entries", entry, "-of", "default=nw=1:nk=1", path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Encodes a sox tone with the record's settings, as the conversion does.
bool EncodeTone(const EncoderSettings& s, const std::string& path) {
  // Two seconds of headerless stereo samples on standard output: 2 * 44100 * 4 = 352800 bytes.
  // They must match the WAVEFORMATEX filled below, because raw data doesn't describe itself.
  auto tone = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", "-", "synth",
                       "2", "sine", "440", "vol", "0.5"});
  if (tone.exitCode != 0) return false;
  CAudioEncoder* encoder = CAudioEncoder::Create(s.type);
  if (encoder == nullptr) return false;
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = 1;
  pcm.nChannels = 2;
  pcm.nSamplesPerSec = 44100;
  pcm.wBitsPerSample = 16;
  // Two channels of two bytes make 4 bytes per frame, and 44100 frames of 4 bytes make the 176400
  // bytes per second.
  pcm.nBlockAlign = 4;
  pcm.nAvgBytesPerSec = 176400;
  bool ok = encoder->Open(convtest::WinPath(path).c_str(), nullptr, s.params, &pcm) != FALSE;
  // Feeds blocks of 16384 bytes, the way a reader would: 352800 bytes give 21 full blocks and a
  // last one of 8736. The first failing call ends the loop.
  for (size_t at = 0; ok && at < tone.out.size(); at += 16384)
    ok = encoder->Encode(reinterpret_cast<const BYTE*>(tone.out.data() + at),
                         DWORD(std::min<size_t>(16384, tone.out.size() - at))) != FALSE;
  // Close stands on the left of && so that it runs even when Open or Encode failed; ok on the
  // right keeps the earlier failure.
  ok = encoder->Close() != FALSE && ok;
  delete encoder;
  return ok;
}

// Fixture for both dialogs. The tests run them modeless on the hidden main window and drive them
// by window messages through box_, the dialog opened last. The dialogs work on settings_.params,
// so a test fills settings_ first, opens, presses, and then reads the result from settings_.
class CodecDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so that the address given to SetFactory stays valid after SetUp returns and one
    // factory serves all tests of the fixture.
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    RegisterSkinnedControlsWithDesigner();
    conversion::RegisterEncoders();
    InstallCodecOptionsDialogs();
    // The encoder sets outlive a test, and InitDefaultSettings returns what was stored in them.
    // Without these resets a choice saved by one test would be the next one's default.
    CEncsSetProc::SetCurrentSet(0);
    CEncsSetProc::Reset(eEncAacLc);
    CEncsSetProc::Reset(eEncAacPlus);
    // A pair of -1 differs from the 0, 0 that OK stores for uncompressed output, so a test can
    // tell that OK wrote it.
    const int32_t pair[2] = {-1, -1};
    CEncsSetProc::SetAcmPair(pair);
    ASSERT_TRUE(main_.Make());
    out_ = convtest::ScratchDir("codecdlg");
  }
  void TearDown() override {
    // The dialogs go before the main window that is their parent. Deleting a null pointer does
    // nothing, so tests that opened only one dialog, or none, need no special case.
    delete aac_;
    aac_ = nullptr;
    delete acm_;
    acm_ = nullptr;
    infodlg_test::Pump();
    // TearDown also runs when the assertion on Make in SetUp failed, and then there may be no
    // window to destroy.
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
    conversion::SetCodecOptionsDialogs(nullptr, nullptr);
    conversion::UnregisterEncoders();
  }
  // The AAC dialog of the record's type, modeless.
  A& OpenAac() {
    // The presets follow the record's type, so InitDefaultSettings must have run before: it is 21
    // entries for eEncAacLc and 18 for eEncAacPlus.
    std::vector<A::SPreset> presets;
    for (int i = 0; i < conversion::AacPresetCount(settings_.type); ++i) {
      A::SPreset p{};
      conversion::AacPresetAt(settings_.type, i, &p.bitRate, &p.channels);
      presets.push_back(p);
    }
    // The type reaches the dialog class through a static setter, apart from the constructor's
    // arguments, and is set before the dialog is made.
    A::SetCurrentType(settings_.type);
    // The dialog gets the record's own block, not a copy, which is how OK shows up in settings_.
    // The fourth argument is true for eEncAacLc alone, the type whose transport buttons are
    // enabled.
    aac_ = new A(settings_.params, presets.data(), int(presets.size()), settings_.type == eEncAacLc, &main_);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a reference can't do.
    EXPECT_TRUE(aac_->Create(A::IDD, &main_));
    box_ = aac_->GetSafeHwnd();
    return *aac_;
  }
  // Works like OpenAac on the ACM block. A test that opens the dialog again calls CloseAcm first,
  // as the pointer to the earlier dialog would otherwise be overwritten and never deleted.
  C& OpenAcm() {
    acm_ = new C(settings_.params, &main_);
    EXPECT_TRUE(acm_->Create(C::IDD, &main_));
    box_ = acm_->GetSafeHwnd();
    return *acm_;
  }
  void CloseAcm() {
    delete acm_;
    acm_ = nullptr;
  }
  HWND Item(UINT id) { return ::GetDlgItem(box_, int(id)); }
  // Reads the texts of a combo box, or of a list box when list is true, in display order. An error
  // count of -1 skips the loop and gives an empty vector.
  std::vector<std::wstring> Entries(UINT id, bool list = false) {
    std::vector<std::wstring> out;
    const LRESULT count = ::SendMessageW(Item(id), list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // Cleared on each pass, so a text that can't be read comes out empty and not as the previous
      // entry.
      wchar_t buffer[256] = {};
      ::SendMessageW(Item(id), list ? LB_GETTEXT : CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
      out.push_back(buffer);
    }
    return out;
  }
  // The index of the chosen entry; -1, the value of both CB_ERR and LB_ERR, means that nothing is
  // selected.
  int Selection(UINT id, bool list = false) {
    return int(::SendMessageW(Item(id), list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
  }
  std::wstring Selected(UINT id, bool list = false) {
    const int at = Selection(id, list);
    if (at < 0) return L"";
    return Entries(id, list)[size_t(at)];
  }
  // Selects the first entry with exactly this text. CB_SETCURSEL sends no notification by itself,
  // so CBN_SELCHANGE is sent to the dialog by hand, as a user's choice would cause it. A missing
  // entry fails the test but doesn't end it.
  void Choose(UINT id, const std::wstring& entry) {
    const std::vector<std::wstring> entries = Entries(id);
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i] == entry) {
        ::SendMessageW(Item(id), CB_SETCURSEL, i, 0);
        ::SendMessageW(box_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(id)));
        return;
      }
    ADD_FAILURE() << "no entry";
  }
  // BM_CLICK makes the button notify its dialog as a mouse click does. SendMessage returns after
  // the handler has run, so the result can be checked on the next line.
  void Press(UINT id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }
  bool Checked(UINT id) { return ::SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(UINT id) { return ::IsWindowEnabled(Item(id)) != FALSE; }
  // The ini file has a Windows path in the program; the reader outside it needs the path on the
  // host's file system.
  static std::string IniHostPath() {
    std::string host;
    sonvera::win32::MapToHostPath(
        static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetUserProgramIni()),
        sonvera::win32::MapPurpose::Existing, host);
    return host;
  }

  infodlg_test::MainWindow main_;
  A* aac_ = nullptr;
  C* acm_ = nullptr;
  HWND box_ = nullptr;
  EncoderSettings settings_{};
  std::string out_;
};

// ---- AAC ----------------------------------------------------------------------------------

TEST_F(CodecDialogTest, AacShowsTheBlockAndOkWritesTheChoicesThatReachTheFile) {
  CAudioEncoder::InitDefaultSettings(eEncAacLc, &settings_);
  ASSERT_EQ(CAudioEncoder::SetBitrate(128000, &settings_), 1);
  OpenAac();
  const std::vector<std::wstring> presets = Entries(A::IDC_ENC_SETUPS);
  // Fatal, because front(), back() and index 2 below need a filled list. The same rate can occur
  // twice, once for mono and once for stereo.
  ASSERT_EQ(presets.size(), 21u);
  EXPECT_EQ(presets.front(), L"24 kBit - mono");
  EXPECT_EQ(presets[2], L"32 kBit - stereo");
  EXPECT_EQ(presets.back(), L"256 kBit - stereo");
  EXPECT_EQ(Selected(A::IDC_ENC_SETUPS), L"128 kBit - stereo");
  EXPECT_TRUE(Checked(A::IDC_AAC_QUAL_HIGH));
  EXPECT_FALSE(Checked(A::IDC_AAC_QUAL_FAST));
  EXPECT_TRUE(Checked(A::IDC_AAC_TRANSPORT_MP4));
  EXPECT_TRUE(Enabled(A::IDC_AAC_TRANSPORT_ADTS));

  // Each choice differs from what the dialog showed: 128 kBit stereo, high and MP4 become 64 kBit
  // mono, fast and ADTS. A value that OK failed to write would therefore be noticed.
  Choose(A::IDC_ENC_SETUPS, L"64 kBit - mono");
  Press(A::IDC_AAC_QUAL_FAST);
  Press(A::IDC_AAC_TRANSPORT_ADTS);
  Press(IDOK);
  EXPECT_EQ(aac_->GetResult(), IDOK);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kBitRate), 64000);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kChannels), 1);
  // The block holds the quality as 0 for fast, 1 for medium and 2 for high, as this test and the
  // ones below check; ADTS is transport 1.
  EXPECT_EQ(Int(settings_, conversion::aac_block::kQuality), 0);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kTransport), 1);

  // Skipped only here, so the dialog checks above count on machines without the encoder too.
  if (!CAACEncoder::IsAvailable(eEncAacLc)) GTEST_SKIP() << "FFmpeg's AAC encoder is not installed";
  const std::string path = out_ + "/chosen.aac";
  ASSERT_TRUE(EncodeTone(settings_, path));
  // "aac" is ffprobe's name for a bare ADTS stream; an MP4 container would be reported under a
  // different name.
  EXPECT_EQ(Probe(path, "format=format_name"), "aac");
  EXPECT_EQ(Probe(path, "stream=channels"), "1");
  // The 20 percent leave room for the encoder's rate control: 51200 to 76800 bit/s pass.
  EXPECT_NEAR(std::atof(Probe(path, "format=bit_rate").c_str()), 64000, 64000 * 0.2);
}

TEST_F(CodecDialogTest, AacPlusHasNoTransportChoice) {
  CAudioEncoder::InitDefaultSettings(eEncAacPlus, &settings_);
  OpenAac();
  // This type has its own, shorter table of presets, starting from another default than AAC LC.
  EXPECT_EQ(Entries(A::IDC_ENC_SETUPS).size(), 18u);
  EXPECT_EQ(Selected(A::IDC_ENC_SETUPS), L"56 kBit - stereo");
  EXPECT_FALSE(Enabled(A::IDC_AAC_TRANSPORT_MP4));
  EXPECT_FALSE(Enabled(A::IDC_AAC_TRANSPORT_ADTS));
  EXPECT_FALSE(Enabled(A::IDC_STATIC_TRNSPRT_FMT));
  Choose(A::IDC_ENC_SETUPS, L"20 kBit - mono");
  Press(IDOK);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kBitRate), 20000);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kChannels), 1);
  // With both transport buttons disabled, OK leaves transport 0 in the block.
  EXPECT_EQ(Int(settings_, conversion::aac_block::kTransport), 0);
}

TEST_F(CodecDialogTest, AacResetBringsTheDefaultsAndKeepsTheShownTransport) {
  CAudioEncoder::InitDefaultSettings(eEncAacLc, &settings_);
  // Starts away from the defaults, so that the 96 kBit and the high quality seen after the reset
  // can only come from the button.
  CAudioEncoder::SetBitrate(192000, &settings_);
  OpenAac();
  Press(A::IDC_AAC_QUAL_MEDIUM);
  Press(A::IDC_AAC_TRANSPORT_ADTS);
  Press(A::IDC_RESET_ENCOPT);
  EXPECT_EQ(Selected(A::IDC_ENC_SETUPS), L"96 kBit - stereo");
  EXPECT_TRUE(Checked(A::IDC_AAC_QUAL_HIGH));
  // Reset takes back rate and quality but not the transport: ADTS was pressed before it, is still
  // checked, and OK writes it as 1.
  EXPECT_TRUE(Checked(A::IDC_AAC_TRANSPORT_ADTS));
  Press(IDOK);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kBitRate), 96000);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kQuality), 2);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kTransport), 1);
}

TEST_F(CodecDialogTest, AacRateOutsideThePresetsKeepsTheBlocksRate) {
  CAudioEncoder::InitDefaultSettings(eEncAacLc, &settings_);
  // 50000 matches no preset and is put into the block directly, so the dialog opens with a rate
  // that its list can't show.
  const int32_t odd = 50000;
  std::memcpy(reinterpret_cast<BYTE*>(&settings_) + conversion::aac_block::kBitRate, &odd, 4);
  OpenAac();
  EXPECT_EQ(Selection(A::IDC_ENC_SETUPS), -1);
  // With selection -1 there is no preset to take values from, so OK has to leave rate and channels
  // as they were.
  Press(IDOK);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kBitRate), 50000);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kChannels), 2);
}

TEST_F(CodecDialogTest, AacCancelChangesNothing) {
  CAudioEncoder::InitDefaultSettings(eEncAacLc, &settings_);
  // A copy of the whole record. The comparison at the end covers its full size, so a change in a
  // field that no other test reads would show as well.
  const EncoderSettings before = settings_;
  OpenAac();
  Choose(A::IDC_ENC_SETUPS, L"32 kBit - mono");
  Press(A::IDC_AAC_TRANSPORT_ADTS);
  Press(IDCANCEL);
  EXPECT_EQ(aac_->GetResult(), IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &settings_, sizeof before), 0);
}

// The settings dialog's options button runs CAudioEncoder::ShowOptionsDialog
// on its record: the AAC dialog, modal, and the stored block afterwards.
TEST_F(CodecDialogTest, OptionsOfTheAacTypeRunTheDialogAndTheChoiceIsStored) {
  CAudioEncoder::InitDefaultSettings(eEncAacLc, &settings_);
  ASSERT_TRUE(CEncsSetProc::IsToSave(eEncAacLc));
  std::vector<std::wstring> shown;
  // ShowOptionsDialog returns only when the modal dialog is closed, so the input is prepared
  // beforehand: the first step records the title and chooses, the second presses OK.
  main_.Script({[&](HWND d) {
                  wchar_t title[64] = {};
                  ::GetWindowTextW(d, title, 64);
                  shown.push_back(title);
                  // Only the selection is set here, without CBN_SELCHANGE. The 128000 checked
                  // below shows that OK takes the rate from the combo box itself.
                  HWND combo = ::GetDlgItem(d, int(A::IDC_ENC_SETUPS));
                  ::SendMessageW(combo, CB_SETCURSEL, 16, 0);  // 128 kBit - stereo
                  ::SendMessageW(::GetDlgItem(d, int(A::IDC_AAC_QUAL_MEDIUM)), BM_CLICK, 0, 0);
                },
                [](HWND d) { ::SendMessageW(::GetDlgItem(d, IDOK), BM_CLICK, 0, 0); }});
  EXPECT_TRUE(CAudioEncoder::ShowOptionsDialog(&main_, &settings_));
  EXPECT_FALSE(main_.Exhausted());
  EXPECT_EQ(shown, std::vector<std::wstring>{L"AAC-Optionen"});
  EXPECT_EQ(CAudioEncoder::GetBitrate(&settings_), 128000);
  EXPECT_EQ(Int(settings_, conversion::aac_block::kQuality), 1);

  // The set's store writes the block as the value "AAC": 16 bytes in hex.
  ASSERT_TRUE(CEncsSetProc::Save(&settings_));
  // The value is read from the file on disk by code outside the program's ini cache, so the cache
  // must be written out first.
  FlushIniCache(false);
  std::string expected;
  char hex[3];
  // Two lower-case digits per byte, with a leading zero where needed: a byte of value 10 becomes
  // "0a", and the 16 bytes make 32 characters. The third element of hex holds the terminator.
  for (int i = 0; i < 16; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", settings_.params[i]);
    expected += hex;
  }
  bool read = false;
  EXPECT_EQ(sonvera::testing::IniValue(IniHostPath(), "RipEncoderSettings", "AAC", &read), expected);
  EXPECT_TRUE(read);
  // And the type's defaults bring it back.
  EncoderSettings again{};
  CAudioEncoder::InitDefaultSettings(eEncAacLc, &again);
  // 128000 instead of 96000, and medium instead of high, prove that InitDefaultSettings reads the
  // stored block and not fixed values.
  EXPECT_EQ(CAudioEncoder::GetBitrate(&again), 128000);
  EXPECT_EQ(Int(again, conversion::aac_block::kQuality), 1);
}

// The program's road: the settings dialog with AAC and a bit rate from its
// list, the choice stored in "Convert", and the manager's conversion with
// the stored choice gives an MP4 file of that rate.
TEST_F(CodecDialogTest, SettingsDialogChoosesAacAndTheConversionWritesIt) {
  if (!CAACEncoder::IsAvailable(eEncAacLc)) GTEST_SKIP() << "FFmpeg's AAC encoder is not installed";
  // The record starts as FLAC, so the AAC type found after OK must come from the dialog.
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings_);
  settings_.type = eEncFlac;
  CEncFileInfo dest;
  dest.SetDestinationFolder(convtest::WinPath(out_).c_str());
  EncoderDialogOptions options;
  auto* dialog = new CEncoderOptionsNew(CEncoderOptionsNew::IDD_SIMPLEST, settings_, dest, nullptr, options,
                                        L"Convert", &main_, false);
  ASSERT_TRUE(dialog->Create(CEncoderOptionsNew::IDD_SIMPLEST, &main_));
  box_ = dialog->GetSafeHwnd();
  CString name;
  CAudioEncoder::GetTypeName(name, eEncAacLc);
  // The text comes from GetTypeName and so follows the encoder's display name. A real combo box
  // also sends CBN_SELENDOK when the user confirms an entry; Choose sends CBN_SELCHANGE alone, so
  // the other one follows here.
  Choose(CEncoderOptionsNew::IDC_ENCODERTYPE_COMBO, static_cast<const wchar_t*>(name));
  ::SendMessageW(box_, WM_COMMAND, MAKEWPARAM(CEncoderOptionsNew::IDC_ENCODERTYPE_COMBO, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(Item(CEncoderOptionsNew::IDC_ENCODERTYPE_COMBO)));
  const std::vector<std::wstring> rates = Entries(CEncoderOptionsNew::IDC_BITRATE_COMBO);
  // Fewer entries than the 21 of the options dialog, whose entries also name the channels: 32 kBit
  // stands there as mono and as stereo.
  ASSERT_EQ(rates.size(), 14u);
  EXPECT_EQ(rates.front(), L"24 kBit");
  EXPECT_EQ(Selected(CEncoderOptionsNew::IDC_BITRATE_COMBO), L"96 kBit");
  Choose(CEncoderOptionsNew::IDC_BITRATE_COMBO, L"160 kBit");
  ::SendMessageW(box_, WM_COMMAND, MAKEWPARAM(CEncoderOptionsNew::IDC_BITRATE_COMBO, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(Item(CEncoderOptionsNew::IDC_BITRATE_COMBO)));
  EXPECT_TRUE(Enabled(CEncoderOptionsNew::IDC_ENCODER_OPTIONS));
  Press(IDOK);
  EXPECT_EQ(dialog->GetResult(), IDOK);
  // Deleted before the checks: the result is in settings_, which the fixture owns, not in the
  // dialog.
  delete dialog;
  EXPECT_EQ(settings_.type, eEncAacLc);
  EXPECT_EQ(CAudioEncoder::GetBitrate(&settings_), 160000);
  FlushIniCache(false);
  bool read = false;
  EXPECT_EQ(sonvera::testing::IniValue(IniHostPath(), "Convert", "EncSet", &read), "15");
  EXPECT_TRUE(read);
  EXPECT_EQ(sonvera::testing::IniValue(IniHostPath(), "Convert", "EncBitRate", &read), "160000");

  // The manager starts with the stored choice and converts a WAV with it.
  ASSERT_TRUE(convtest::MakeWav(out_ + "/source.wav", 2.0));
  // Lives on the stack while a static pointer refers to it. It has to be installed before it is
  // used and taken out again before the test returns, or the pointer would dangle.
  media_detail::COrvelFM fm;
  media_detail::COrvelFM::SetInstance(&fm);
  auto* manager = new CConversionManager();
  // The manager was given no settings, so type and rate can only come from what the dialog stored.
  EXPECT_EQ(manager->GetSettings().type, eEncAacLc);
  EXPECT_EQ(CAudioEncoder::GetBitrate(&manager->GetSettings()), 160000);
  CFileInfo* source = new CFileInfo();
  fm.GetFileInfo(OvOSAL::OvPath(convtest::WinPath(out_ + "/source.wav").c_str()), *source, 0, 0);
  // The test's own reference keeps the source alive through the conversion; the Release after it
  // gives it back.
  source->AddRef();
  CEncFileInfo templ;
  // A folder of its own keeps the result apart from source.wav. The file takes the source's base
  // name and the extension of the encoder's output, hence source.mp4.
  templ.SetDestinationFolder(convtest::WinPath(out_ + "/new").c_str());
  templ.SetUseSubFolder(false);
  templ.SetBypassFx(true);
  templ.SetAutoLoudness(false);
  CFileInfo created;
  EXPECT_EQ(ConvertFileNow(*source, manager->GetSettings(), templ, &created, nullptr), 1);
  source->Release();
  manager->Release();
  media_detail::COrvelFM::SetInstance(nullptr);
  const std::string made = out_ + "/new/source.mp4";
  EXPECT_EQ(Probe(made, "stream=codec_name"), "aac");
  EXPECT_NEAR(std::atof(Probe(made, "format=bit_rate").c_str()), 160000, 160000 * 0.2);
  // An AAC frame has 1024 samples, so the length may be off by about one frame: 1024 * 1.05 /
  // 44100 is roughly 0.024 seconds.
  EXPECT_NEAR(std::atof(Probe(made, "format=duration").c_str()), 2.0, 1024.0 * 1.05 / 44100);
}

// ---- ACM ----------------------------------------------------------------------------------

std::wstring TagName(DWORD tag) {
  ACMFORMATTAGDETAILSW d{};
  d.cbStruct = sizeof d;
  d.dwFormatTag = tag;
  if (acmFormatTagDetailsW(nullptr, &d, ACM_FORMATTAGDETAILSF_FORMATTAG) != MMSYSERR_NOERROR) return L"";
  return d.szFormatTag;
}

TEST_F(CodecDialogTest, AcmListsTheReachableCodecsAndOkTakesTheFormat) {
  CAudioEncoder::InitDefaultSettings(eEncAcm, &settings_);
  OpenAcm();
  const std::vector<std::wstring> codecs = Entries(C::IDC_CODEC_COMBO);
  ASSERT_FALSE(codecs.empty());
  EXPECT_EQ(codecs.front(), L"Unkomprimiert");
  const std::wstring adpcm = TagName(WAVE_FORMAT_ADPCM), mp3 = TagName(WAVE_FORMAT_MPEGLAYER3);
  // Checked first because an empty name could not be chosen in the combo box further down.
  ASSERT_FALSE(adpcm.empty());
  EXPECT_NE(std::find(codecs.begin(), codecs.end(), adpcm), codecs.end());
  EXPECT_NE(std::find(codecs.begin(), codecs.end(), mp3), codecs.end());
  // Nothing chosen before: the uncompressed line with the source's format.
  EXPECT_EQ(Selected(C::IDC_CODEC_COMBO), L"Unkomprimiert");
  EXPECT_EQ(Entries(C::IDC_FORMAT_LIST, true), std::vector<std::wstring>{L"44100 Hz; 16 Bit; Stereo"});

  Choose(C::IDC_CODEC_COMBO, adpcm);
  const std::vector<std::wstring> formats = Entries(C::IDC_FORMAT_LIST, true);
  ASSERT_FALSE(formats.empty());
  // Choosing a codec already selects one of its formats. The index is kept to compare it with the
  // selection after reopening.
  const int line = Selection(C::IDC_FORMAT_LIST, true);
  ASSERT_GE(line, 0);
  wchar_t name[512] = {};
  ::GetWindowTextW(Item(C::IDC_NAME), name, 512);
  EXPECT_NE(std::wstring(name).find(L"\nVersion "), std::wstring::npos) << "driver name and version";
  Press(IDOK);
  EXPECT_EQ(acm_->GetResult(), IDOK);
  const WAVEFORMATEX* dst = Format(settings_, conversion::acm_block::kDestinationFormat);
  EXPECT_EQ(dst->wFormatTag, WAVE_FORMAT_ADPCM);
  // The selected format is one the source converts to directly.
  EXPECT_EQ(dst->nSamplesPerSec, 44100u);
  EXPECT_EQ(dst->nChannels, 2);
  // The call takes no record, so the rate it returns shows that OK also made the choice known
  // outside settings_. The format counts bytes per second, hence the factor 8.
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(eEncAcm, 0), int(dst->nAvgBytesPerSec * 8));
  EXPECT_NE(Int(settings_, conversion::acm_block::kDriver), 0);
  CloseAcm();

  // Reopened: the codec and format chosen last.
  OpenAcm();
  // The new dialog object knows the earlier choice only through the block it is given, so codec
  // and line must have been found again from there.
  EXPECT_EQ(Selected(C::IDC_CODEC_COMBO), adpcm);
  EXPECT_EQ(Selection(C::IDC_FORMAT_LIST, true), line);
  // Cancelled, so that the file below is encoded with the format written by the first OK.
  Press(IDCANCEL);
  CloseAcm();

  // The ACM encoder writes that format; ffprobe and sox read it.
  const std::string path = out_ + "/chosen.wav";
  ASSERT_TRUE(EncodeTone(settings_, path));
  EXPECT_EQ(Probe(path, "stream=codec_name"), "adpcm_ms");
  EXPECT_EQ(Probe(path, "stream=channels"), "2");
  // Writing to the null output makes sox decode the whole file, so damaged blocks would show and
  // not just a wrong header.
  EXPECT_EQ(RunTool({"sox", path, "-n", "stat"}).exitCode, 0);
}

TEST_F(CodecDialogTest, AcmUncompressedResetAndCancel) {
  CAudioEncoder::InitDefaultSettings(eEncAcm, &settings_);
  // A destination chosen earlier: MS ADPCM.
  std::vector<BYTE> adpcm(64, 0);
  // A WAVEFORMATEX is followed by cbSize further bytes. MS ADPCM has 32 of them, so 18 + 32 = 50
  // bytes fit into the buffer of 64.
  auto* wanted = reinterpret_cast<WAVEFORMATEX*>(adpcm.data());
  wanted->wFormatTag = WAVE_FORMAT_ADPCM;
  WAVEFORMATEX source = *Format(settings_, conversion::acm_block::kSourceFormat);
  // Only the tag is prescribed; ACM fills in the other fields with a format that it can convert
  // the source to.
  ASSERT_EQ(acmFormatSuggest(nullptr, &source, wanted, DWORD(adpcm.size()), ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
  BYTE* dst = reinterpret_cast<BYTE*>(&settings_) + conversion::acm_block::kDestinationFormat;
  // Copies the header together with its extra bytes. With sizeof(WAVEFORMATEX) alone the
  // coefficients that MS ADPCM needs would be missing.
  std::memcpy(dst, wanted, 18 + wanted->cbSize);
  const EncoderSettings before = settings_;

  // Browsing codecs and cancelling keeps the block's destination.
  OpenAcm();
  // Moves to another codec and then to the uncompressed line, so the dialog is left showing
  // something else than the stored MS ADPCM when it is cancelled.
  Choose(C::IDC_CODEC_COMBO, TagName(WAVE_FORMAT_MPEGLAYER3));
  Choose(C::IDC_CODEC_COMBO, L"Unkomprimiert");
  Press(IDCANCEL);
  CloseAcm();
  // Compares bytes 18 to 291 of the block; the first 18 bytes are left out.
  EXPECT_EQ(std::memcmp(before.params + 18, settings_.params + 18, 274), 0);

  // Reset: the uncompressed line, and OK makes the destination the source.
  OpenAcm();
  Choose(C::IDC_CODEC_COMBO, TagName(WAVE_FORMAT_MPEGLAYER3));
  Press(C::IDC_RESET_ENCOPT);
  EXPECT_EQ(Selected(C::IDC_CODEC_COMBO), L"Unkomprimiert");
  EXPECT_EQ(Selection(C::IDC_FORMAT_LIST, true), 0);
  Press(IDOK);
  CloseAcm();
  // 16 bytes are the fields of a WAVEFORMATEX up to wBitsPerSample, without cbSize. dst points
  // into settings_ and so is still valid after the dialog was deleted.
  EXPECT_EQ(std::memcmp(dst, Format(settings_, conversion::acm_block::kSourceFormat), 16), 0);
  int32_t pair[2];
  CEncsSetProc::GetAcmPair(pair);
  // SetUp stored -1 in both places, so the zeros were written by OK.
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 0);
  // Uncompressed output is a PCM WAV file.
  const std::string path = out_ + "/plain.wav";
  ASSERT_TRUE(EncodeTone(settings_, path));
  // ffprobe's name for signed 16-bit little-endian samples, the same as the tone that went in.
  EXPECT_EQ(Probe(path, "stream=codec_name"), "pcm_s16le");
}

TEST_F(CodecDialogTest, OptionsOfTheAcmTypeAlwaysConfirm) {
  CAudioEncoder::InitDefaultSettings(eEncAcm, &settings_);
  // ShowOptionsDialog has only the record to go by, so the type is set in it explicitly.
  settings_.type = eEncAcm;
  std::vector<std::wstring> shown;
  main_.Script({[&](HWND d) {
    wchar_t title[64] = {};
    ::GetWindowTextW(d, title, 64);
    shown.push_back(title);
    ::SendMessageW(::GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
  }});
  // True although the script pressed Cancel: for this type the result doesn't tell a caller
  // whether the user confirmed.
  EXPECT_TRUE(CAudioEncoder::ShowOptionsDialog(&main_, &settings_));
  EXPECT_EQ(shown, std::vector<std::wstring>{L"ACM-/Wave-Optionen"});
}

}  // namespace
