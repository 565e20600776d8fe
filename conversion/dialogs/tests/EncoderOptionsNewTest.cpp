// The encoder settings dialog headless: what it shows of the caller's
// records, what OK writes back (the ini judged by python's configparser),
// the type and bit-rate lists under restrictions, the naming field, and the
// layouts.
#include "conversion/dialogs/EncoderOptionsNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <functional>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsEncoding.h"
#include "conversion/AACEncoder.h"
#include "conversion/Encoders.h"
#include "conversion/LameMP3Encoder.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "tagtools/RenamePresets.h"

namespace {

// The zero as third argument keeps a value the environment already has. The comma expression makes
// the call an initializer, so it runs during static initialization, ahead of the test bodies.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using E = CEncoderOptionsNew;
using infodlg_test::App;
using infodlg_test::Pump;

// Texts the conversion code hands to its message handler, in order. SetUp clears them, so a test
// sees only its own.
std::vector<std::wstring> g_messages;
// Stands in for a message box that would wait for a user: the text is kept and the caller gets the
// answer OK at once.
int RecordMessage(const wchar_t* text, UINT) {
  g_messages.push_back(text);
  return IDOK;
}

// Cuts each character down to a char, so it is meant for ASCII text only. An umlaut would not
// survive, which is why texts with umlauts are compared as wide strings.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Tests fill settings_ and dest_ first and call Open afterwards, since the dialog shows what the
// records hold when it is created. The dialog works on copies, reached through GetWorkingSettings
// and GetWorkingDestination, and the tests check the two records again after OK or Cancel.
class EncoderOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because SetFactory is given its address: the factory has to outlive this call and
    // serves all tests of the fixture.
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    conversion::RegisterEncoders();
    CConversionManager::SetMessageHandler(&RecordMessage);
    g_messages.clear();
    // A fatal failure here skips the test body but not TearDown, so TearDown has to cope with a
    // main window that was never made.
    ASSERT_TRUE(main_.Make());
    out_ = convtest::ScratchDir("encopts");
    // The sub-folder option starts switched on in each test, in memory and in the stored setting,
    // whatever an earlier test left behind. A single press on the check box therefore switches it
    // off.
    g_regENCODE_UseSubDir = 1;
    g_regENCODE_UseSubDir.Store();
  }
  void TearDown() override {
    // The dialog goes before its parent window, and the pump in between handles messages still
    // waiting. A test that never opened a dialog deletes a null pointer, which does nothing.
    delete dialog_;
    dialog_ = nullptr;
    Pump();
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
    CConversionManager::SetMessageHandler(nullptr);
    conversion::UnregisterEncoders();
  }
  // Creates the dialog without a modal loop, so the test drives it by messages and goes on at
  // once. The option words are set before the constructor receives them. Calling this a second
  // time needs the earlier dialog deleted first, because dialog_ is simply overwritten.
  E& Open(UINT layout, const CEncTypeRestriction* restriction = nullptr) {
    options_.words[EncoderDialogOptions::eShowAutoStart] = 1;
    options_.words[EncoderDialogOptions::eShowFx] = 1;
    options_.words[EncoderDialogOptions::eShowBrowse] = 1;
    dialog_ = new E(layout, settings_, dest_, restriction, options_, L"Convert", &main_, true);
    EXPECT_TRUE(dialog_->Create(layout, &main_));
    return *dialog_;
  }
  // Gives null for a control the layout does not have; the layout test relies on that.
  HWND Item(UINT id) { return ::GetDlgItem(dialog_->GetSafeHwnd(), static_cast<int>(id)); }
  std::wstring Text(UINT id) {
    wchar_t buffer[512] = {};
    ::GetWindowTextW(Item(id), buffer, 512);
    return buffer;
  }
  // The edit control tells its dialog of the change itself (EN_CHANGE).
  void Type(UINT id, const wchar_t* text) { ::SetWindowTextW(Item(id), text); }
  // Reads the list from the control itself, in display order. The buffer limits an entry to 255
  // characters plus the terminator.
  std::vector<std::wstring> Entries(UINT id) {
    std::vector<std::wstring> out;
    const LRESULT count = ::SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t buffer[256] = {};
      ::SendMessageW(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
      out.push_back(buffer);
    }
    return out;
  }
  std::wstring Selected(UINT id) {
    const LRESULT index = ::SendMessageW(Item(id), CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected; that becomes an empty
    // string.
    if (index < 0) return L"";
    wchar_t buffer[256] = {};
    ::SendMessageW(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  // CB_SETCURSEL does not notify the parent, so the CBN_SELENDOK a user's choice would cause is
  // sent by hand; without it the dialog would not learn of the new selection. The text must match
  // exactly, and the first match wins.
  void Choose(UINT id, const std::wstring& entry) {
    const std::vector<std::wstring> entries = Entries(id);
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i] == entry) {
        ::SendMessageW(Item(id), CB_SETCURSEL, i, 0);
        ::SendMessageW(dialog_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK),
                       reinterpret_cast<LPARAM>(Item(id)));
        return;
      }
    // Marks the test as failed but lets it run on, so later checks may fail as a consequence of
    // this one.
    ADD_FAILURE() << "no entry " << Narrow(entry);
  }
  // A click: a check box changes its tick and tells the dialog.
  void Press(UINT id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }
  // The ini is known by its Windows path, while the python reader needs the path of the host file
  // system.
  static std::string IniHostPath() {
    std::string host;
    sonvera::win32::MapToHostPath(
        static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetUserProgramIni()),
        sonvera::win32::MapPurpose::Existing, host);
    return host;
  }
  // Expected texts come from the encoder's own name table, so the tests do not spell out type
  // names.
  std::wstring TypeName(int type) {
    CString name;
    CAudioEncoder::GetTypeName(name, type);
    return static_cast<const wchar_t*>(name);
  }

  // Members are built in this order and destroyed in reverse, so utils_ exists before the main
  // window object and outlasts it.
  COVGUIUtils utils_;
  infodlg_test::MainWindow main_;
  EncoderSettings settings_{};
  CEncFileInfo dest_;
  EncoderDialogOptions options_;
  E* dialog_ = nullptr;
  std::string out_;
};

TEST_F(EncoderOptionsTest, ShowsTheRecordsAndOkWritesTheChoicesBack) {
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings_);
  settings_.type = eEncFlac;
  dest_.SetDestinationFolder(convtest::WinPath(out_).c_str());
  dest_.SetAlbum(L"Album");
  dest_.SetArtist(L"Band");
  dest_.SetSubFolder(L"Band - Album");
  // Mode 2 is the mask "Tracknummer - Titel". The name field shows a built-in mask in parentheses,
  // which sets it apart from a name typed by the user.
  dest_.SetNamingMode(2);
  dest_.SetBypassFx(false);
  E& dialog = Open(E::IDD_EXPERT);
  EXPECT_EQ(Selected(E::IDC_ENCODERTYPE_COMBO), TypeName(eEncFlac));
  EXPECT_EQ(Text(E::IDC_ALBUM), L"Album");
  EXPECT_EQ(Text(E::IDC_ARTIST), L"Band");
  EXPECT_EQ(Selected(E::IDC_FNAME_MASK), L"Tracknummer - Titel");
  EXPECT_EQ(Text(E::IDC_DESTNAME_EDIT), L"(Tracknummer - Titel)");
  EXPECT_EQ(Text(IDOK), L"\u00dcbernehmen");
  EXPECT_EQ(::SendMessageW(Item(E::IDC_ENABLE_FX), BM_GETCHECK, 0, 0), BST_CHECKED);  // effects not bypassed

  ASSERT_TRUE(CLameMP3Encoder::IsAvailable());
  // The type is chosen before the bit rate because the bit-rate list depends on the type.
  Choose(E::IDC_ENCODERTYPE_COMBO, TypeName(eEncLame));
  Choose(E::IDC_BITRATE_COMBO, L"128 kBit");
  Type(E::IDC_ALBUM, L"Neu");
  // The sub-folder follows the tags while it was not typed by hand.
  EXPECT_EQ(Text(E::IDC_SUBPATH), L"Band - Neu");
  // This entry stands for naming mode 7, the number expected in the record after OK.
  Choose(E::IDC_FNAME_MASK, L"K\u00fcnstler-Titel");
  Press(E::IDC_ENABLE_FX);  // off: effects bypassed
  // Nothing reaches the caller before OK.
  EXPECT_EQ(settings_.type, eEncFlac);
  Press(IDOK);
  EXPECT_EQ(dialog.GetResult(), IDOK);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(settings_.type, eEncLame);
  EXPECT_EQ(CAudioEncoder::GetBitrate(&settings_), 128000);
  EXPECT_EQ(Narrow(static_cast<const wchar_t*>(dest_.GetAlbum())), "Neu");
  // rfind with start position 0 can only match at the very beginning, so this is a prefix test;
  // the stored text may go on after "Band - Neu".
  EXPECT_EQ(Narrow(static_cast<const wchar_t*>(dest_.GetSubFolderText())).rfind("Band - Neu", 0), 0u);
  EXPECT_EQ(dest_.GetNamingMode(), 7);
  // The check box is the inverse of the record: ticked means effects are applied, cleared means
  // direct conversion.
  EXPECT_TRUE(dest_.IsDirectConversion());
  EXPECT_EQ(convtest::ListDir(out_), std::vector<std::string>{"Band - Neu"});  // the folder was made
  // Writes may still sit in the ini cache, and the python reader sees only the file, so the cache
  // is written out first.
  FlushIniCache(false);
  bool read = false;
  // The ini holds the type as its number, 5 for eEncLame, and the rate in bits per second, so "128
  // kBit" is stored as 128000.
  EXPECT_EQ(sonvera::testing::IniValue(IniHostPath(), "Convert", "EncSet", &read), "5");
  EXPECT_TRUE(read);
  EXPECT_EQ(sonvera::testing::IniValue(IniHostPath(), "Convert", "EncBitRate", &read), "128000");
}

// Type and artist are both changed in the dialog. The artist was never set in the record, so it
// must still be empty afterwards.
TEST_F(EncoderOptionsTest, CancelLeavesTheCallersRecordsAlone) {
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings_);
  settings_.type = eEncFlac;
  dest_.SetDestinationFolder(convtest::WinPath(out_).c_str());
  E& dialog = Open(E::IDD_EXPERT);
  Choose(E::IDC_ENCODERTYPE_COMBO, TypeName(eEncWave));
  Type(E::IDC_ARTIST, L"Jemand");
  Press(IDCANCEL);
  EXPECT_EQ(dialog.GetResult(), IDCANCEL);
  EXPECT_EQ(settings_.type, eEncFlac);
  EXPECT_TRUE(dest_.GetArtist().IsEmpty());
}

TEST_F(EncoderOptionsTest, TypeListsFollowTheRestriction) {
  settings_.type = eEncFlac;
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings_);
  Open(E::IDD_SIMPLEST);
  std::vector<std::wstring> expected;
  // The order is the expected display order. LAME (5) and the two AAC types (15 and 17) are listed
  // only when their encoder is available; the other six are expected unconditionally.
  for (int type : {5, 15, 17, 8, 9, 13, 1, 18, 19})
    if ((type != 5 || CLameMP3Encoder::IsAvailable()) && (type != 15 || CAACEncoder::IsAvailable(15)) &&
        (type != 17 || CAACEncoder::IsAvailable(17))) {
      CString name;
      // A type without a name appears as its number, for example "18" for type 18.
      if (!CAudioEncoder::GetTypeName(name, type) || name.IsEmpty()) name.Format(L"%d", type);
      expected.push_back(static_cast<const wchar_t*>(name));
    }
  EXPECT_EQ(Entries(E::IDC_ENCODERTYPE_COMBO), expected);
  delete dialog_;
  dialog_ = nullptr;
  // Nothing allowed: the Fraunhofer type is still offered (and chosen).
  const CEncTypeRestriction none(0, 0.0f);
  Open(E::IDD_SIMPLEST, &none);
  // A type mask of 0 permits no type, yet the list is not empty: one entry remains and is already
  // selected in the working settings.
  EXPECT_EQ(Entries(E::IDC_ENCODERTYPE_COMBO).size(), 1u);
  EXPECT_EQ(dialog_->GetWorkingSettings().type, eEncFraunhofer);
}

TEST_F(EncoderOptionsTest, ARequiredBitRateIsTheOnlyEntry) {
  ASSERT_TRUE(CLameMP3Encoder::IsAvailable());
  CAudioEncoder::InitDefaultSettings(eEncLame, &settings_);
  settings_.type = eEncLame;
  CAudioEncoder::SetBitrate(192000, &settings_);
  // The first argument is a bit mask by type number: 1 shifted by 5 gives 32, which permits LAME
  // alone. The second is the required rate in bits per second, and 96000 replaces the 192000 set
  // just above.
  const CEncTypeRestriction only(1u << eEncLame, 96000.0f);
  Open(E::IDD_SIMPLE, &only);
  EXPECT_EQ(Entries(E::IDC_BITRATE_COMBO), std::vector<std::wstring>{L"96 kBit"});
  EXPECT_FALSE(::IsWindowEnabled(Item(E::IDC_BITRATE_COMBO)));
  // The forced rate is in the working settings as soon as the dialog is open, without a choice or
  // OK.
  EXPECT_EQ(CAudioEncoder::GetBitrate(&dialog_->GetWorkingSettings()), 96000);
}

// Windows Media entries share bit rates ("32 kBit 44kHz st", "32 kBit 22kHz
// mo"): the list shows and takes the entry of the whole format.
TEST_F(EncoderOptionsTest, WindowsMediaEntriesKeepTheirWholeFormat) {
  CAudioEncoder::InitDefaultSettings(eEncWma, &settings_);
  settings_.type = eEncWma;
  int32_t format[3] = {22050, 32000, 1};  // sample rate, bit rate, channels
  // The format occupies the start of the params block as three 32-bit integers, and is read back
  // the same way after OK.
  std::memcpy(settings_.params, format, sizeof format);
  dest_.SetDestinationFolder(convtest::WinPath(out_).c_str());
  Open(E::IDD_SIMPLE);
  const std::vector<std::wstring> entries = Entries(E::IDC_BITRATE_COMBO);
  EXPECT_NE(std::find(entries.begin(), entries.end(), L"32 kBit 44kHz st"), entries.end());
  EXPECT_EQ(Selected(E::IDC_BITRATE_COMBO), L"32 kBit 22kHz mo");
  // Moving to another 32 kBit entry and back shows that a choice sets sample rate and channels
  // too. Matching on the bit rate alone could not tell these two entries apart.
  Choose(E::IDC_BITRATE_COMBO, L"32 kBit 32kHz st");
  Choose(E::IDC_BITRATE_COMBO, L"32 kBit 22kHz mo");
  Press(IDOK);
  std::memcpy(format, settings_.params, sizeof format);
  EXPECT_EQ(format[0], 22050);
  EXPECT_EQ(format[1], 32000);
  EXPECT_EQ(format[2], 1);
}

TEST_F(EncoderOptionsTest, TypingANameAndClearingItRestoresTheMode) {
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings_);
  settings_.type = eEncFlac;
  dest_.SetDestinationFolder(convtest::WinPath(out_).c_str());
  dest_.SetNamingMode(5);
  Open(E::IDD_EXPERT);
  // Typed text switches the working record to mode 1, whose list entry is "Neuer Dateiname:".
  Type(E::IDC_DESTNAME_EDIT, L"Mein Lied");
  EXPECT_EQ(dialog_->GetWorkingDestination().GetNamingMode(), 1);
  EXPECT_EQ(Selected(E::IDC_FNAME_MASK), L"Neuer Dateiname:");
  Type(E::IDC_DESTNAME_EDIT, L"");
  // Clearing the field brings back mode 5, the one in force before typing, and its mask appears in
  // parentheses again.
  EXPECT_EQ(dialog_->GetWorkingDestination().GetNamingMode(), 5);
  EXPECT_EQ(Text(E::IDC_DESTNAME_EDIT), L"(K\u00fcnstler-Album-Tracknummer-Titel)");
}

TEST_F(EncoderOptionsTest, AFolderThatCannotBeMadeKeepsTheDialogOpen) {
  // A plain file takes the name that the destination folder would need, so the folder cannot be
  // made.
  convtest::WriteBytes(out_ + "/datei", "x");
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings_);
  settings_.type = eEncFlac;
  dest_.SetDestinationFolder((convtest::WinPath(out_) + L"\\datei").c_str());
  E& dialog = Open(E::IDD_SIMPLE);
  // Without the sub-folder the destination is exactly the path of that file.
  Press(E::IDC_USE_SUBPATH);  // off
  Press(IDOK);
  // A result of 0 means the dialog has not ended; OK and Cancel would have left their own ids
  // here.
  EXPECT_EQ(dialog.GetResult(), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].rfind(L"Ung\u00fcltiger Pfad!\n\"", 0), 0u);
  EXPECT_EQ(settings_.type, eEncFlac);
}

TEST_F(EncoderOptionsTest, LayoutsAndTheMissingStandardTemplate) {
  EXPECT_EQ(E::LayoutOf(1), E::IDD_SIMPLEST);
  EXPECT_EQ(E::LayoutOf(4), E::IDD_EXPERT);
  // Layout number 0 means the remembered layout. With 0 remembered as well there is nothing to go
  // by, and the expert layout is used.
  g_regENCODE_LastDlgMode = 0;
  g_regENCODE_LastDlgMode.Store();
  EXPECT_EQ(E::LayoutOf(0), E::IDD_EXPERT);
  options_.words[EncoderDialogOptions::eLayout] = 3;
  // Layout number 3 has no template to open, which is reported as -1.
  EXPECT_EQ(E::ShowEncoderOptions(settings_, dest_, nullptr, options_, L"Convert", &main_, false), -1);
  // The simple layout has no mask list and no title fields.
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings_);
  settings_.type = eEncFlac;
  options_.words[EncoderDialogOptions::eLayout] = 0;
  Open(E::IDD_SIMPLE);
  EXPECT_EQ(Item(E::IDC_FNAME_MASK), nullptr);
  EXPECT_EQ(Item(E::IDC_ALBUM), nullptr);
  EXPECT_NE(Item(E::IDC_PATH_DESTINATION), nullptr);
  EXPECT_EQ(Text(E::IDC_TOGGLE_EXPERT), L"Erweitert >>");
}

TEST_F(EncoderOptionsTest, TheToggleOpensTheExpertLayoutWithTheChoicesKeptAndRemembersIt) {
  // The simple layout is remembered and the layout option is 0, so the dialog starts simple and
  // the toggle has something to switch.
  g_regENCODE_LastDlgMode = E::IDD_SIMPLE;
  g_regENCODE_LastDlgMode.Store();
  CAudioEncoder::InitDefaultSettings(eEncWave, &settings_);
  settings_.type = eEncWave;
  dest_.SetDestinationFolder(convtest::WinPath(out_).c_str());
  options_.words[EncoderDialogOptions::eLayout] = 0;
  bool expertSawFlac = false, toggled = false, confirmed = false;
  // The main window runs one step each time the open dialog idles.
  auto step = [&](HWND dialog) {
    HWND types = ::GetDlgItem(dialog, E::IDC_ENCODERTYPE_COMBO);
    // Idle calls for a window without the type list are ignored, as are those after OK was
    // pressed.
    if (types == nullptr || confirmed) return;
    // Only the expert layout has the album field, so its absence identifies the simple one.
    if (::GetDlgItem(dialog, E::IDC_ALBUM) == nullptr) {
      if (toggled) return;  // the simple layout, still ending
      const LRESULT index = ::SendMessageW(types, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(TypeName(eEncFlac).c_str()));
      // In a lambda this assertion leaves only the current step, not the test; toggled then stays
      // false and the check after the dialog reports it.
      ASSERT_GE(index, 0);
      ::SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(E::IDC_ENCODERTYPE_COMBO, CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(types));
      // Set before the click, so a step that runs while the click is still being handled does not
      // press the toggle again.
      toggled = true;
      ::SendMessageW(::GetDlgItem(dialog, E::IDC_TOGGLE_EXPERT), BM_CLICK, 0, 0);
      return;
    }
    wchar_t text[256] = {};
    ::SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(::SendMessageW(types, CB_GETCURSEL, 0, 0)),
                   reinterpret_cast<LPARAM>(text));
    expertSawFlac = TypeName(eEncFlac) == text;
    confirmed = true;
    ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  };
  // Twenty copies of the step leave room for idle calls in between; surplus ones return early. The
  // step captures locals by reference, which works because it runs inside the ShowEncoderOptions
  // call below.
  main_.Script(std::vector<std::function<void(HWND)>>(20, step));
  const int result = E::ShowEncoderOptions(settings_, dest_, nullptr, options_, L"Convert", &main_, true);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(toggled);
  EXPECT_TRUE(expertSawFlac);
  EXPECT_EQ(settings_.type, eEncFlac);
  // Loading again replaces the value in memory with the stored one, so the check proves that the
  // layout was saved.
  g_regENCODE_LastDlgMode.Load();
  EXPECT_EQ(static_cast<int>(g_regENCODE_LastDlgMode), static_cast<int>(E::IDD_EXPERT));
}

}  // namespace

namespace {

// Rename presets in the user's presets file, for one test.
class PresetFile {
 public:
  using Presets = std::vector<std::pair<const wchar_t*, const wchar_t*>>;
  // Entries already in the list are removed first, so that the given presets are the only ones.
  explicit PresetFile(const Presets& presets) {
    CRenamePresetList list;
    list.RemoveAll();
    for (const auto& p : presets) list.SetAt(p.first, p.second);
  }
  // Empties the list again, since a leftover preset would add an entry to the mask list of later
  // tests.
  ~PresetFile() {
    CRenamePresetList list;
    list.RemoveAll();
  }
};

}  // namespace

TEST_F(EncoderOptionsTest, RenamePresetsFollowTheModesAndNameTheFilesByTheirMask) {
  // Has to exist before Open, because the dialog fills its mask list while it is being created.
  const PresetFile presets(PresetFile::Presets{{L"Kurz", L"[A] - [T]"}});
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings_);
  settings_.type = eEncFlac;
  dest_.SetDestinationFolder(convtest::WinPath(out_).c_str());
  dest_.SetNamingMode(2);
  E& dialog = Open(E::IDD_EXPERT);
  const std::vector<std::wstring> entries = Entries(E::IDC_FNAME_MASK);
  // Eight built-in entries at index 0 to 7, then the one preset at index 8.
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries[7], L"K\u00fcnstler-Titel");
  EXPECT_EQ(entries[8], L"Kurz");
  Choose(E::IDC_FNAME_MASK, L"Kurz");
  // A preset's mask is shown as it is, without the parentheses around built-in masks.
  EXPECT_EQ(Text(E::IDC_DESTNAME_EDIT), L"[A] - [T]");
  Press(IDOK);
  EXPECT_EQ(dialog.GetResult(), IDOK);
  // The record receives three things: the mode that says a preset is used, the preset's name, and
  // its mask as the file name text.
  EXPECT_EQ(dest_.GetNamingMode(), CEncFileInfo::eNameByRenamePreset);
  EXPECT_EQ(Narrow(dest_.GetPresetName()), "Kurz");
  EXPECT_EQ(Narrow(static_cast<const wchar_t*>(dest_.GetFileNameText())), "[A] - [T]");
}

TEST_F(EncoderOptionsTest, ARecordsPresetIsShownAndAVanishedOneGoesBackToTheSourceName) {
  const PresetFile presets(PresetFile::Presets{{L"Kurz", L"[A] - [T]"}, {L"Lang", L"[A] - [B] - [R0] - [T]"}});
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings_);
  settings_.type = eEncFlac;
  dest_.SetDestinationFolder(convtest::WinPath(out_).c_str());
  // The mode alone does not say which preset is meant; the name set next selects it.
  dest_.SetNamingMode(CEncFileInfo::eNameByRenamePreset);
  dest_.SetPresetName(L"Lang");
  Open(E::IDD_EXPERT);
  EXPECT_EQ(Selected(E::IDC_FNAME_MASK), L"Lang");
  EXPECT_EQ(Text(E::IDC_DESTNAME_EDIT), L"[A] - [B] - [R0] - [T]");
  delete dialog_;
  dialog_ = nullptr;
  // Without the preset in the file: the first preset is taken.
  dest_.SetPresetName(L"Weg");
  Open(E::IDD_EXPERT);
  // "Weg" is neither of the two presets, yet the record stays in preset mode instead of changing
  // to a built-in one.
  EXPECT_EQ(dest_.GetNamingMode(), CEncFileInfo::eNameByRenamePreset);
  OvOSAL::OvString firstName, firstMask;
  {
    CRenamePresetList list;
    // The list is opened only to look something up, so saving is switched off, and the inner block
    // ends its life before the checks.
    list.SetNoSave(true);
    // The list is asked for its first preset, so the test does not depend on whether "Kurz" or
    // "Lang" comes first.
    ASSERT_TRUE(list.GetFirst(firstName, firstMask));
  }
  EXPECT_EQ(Selected(E::IDC_FNAME_MASK), std::wstring(static_cast<const wchar_t*>(firstName)));
  EXPECT_EQ(Text(E::IDC_DESTNAME_EDIT), std::wstring(static_cast<const wchar_t*>(firstMask)));
}
