// The CD import: the album tags of the convert dialog, and ripping the
// tracks of a disc image made with sox into WAV and MP3 files through the
// conversion. The files are judged by soxi and ffprobe (length to the
// sample), their PCM against the bin's bytes and their tags by mutagen.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/ConversionManager.h"
#include "conversion/Encoders.h"
#include "conversion/LameMP3Encoder.h"
#include "disc/AudioCDConvertDlg.h"
#include "disc/AudioCDFile.h"
#include "disc/AudioCdWrite.h"
#include "disc/BurnManager.h"
#include "config/CRMCounterTable.h"
#include "disc/CDDriveManager.h"
#include "disc/CDTrackReader.h"
#include "disc/PropPageDAC.h"
#include "foundation/Singleton.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/OvID3v2Core.h"
#include "media/ProgressDialogHost.h"
#include "media/WriteContentInfo.h"
#include "media/detail/AudioEncoder.h"
#include "media/detail/OrvelFM.h"
#include "platform/testing/CueImage.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

// Zero-based drive number counted from A, so K is 10 and the d: path in the cases below gives 3.
// It has to name the same letter as the drives.ini entry and the track paths of the ripping tests.
constexpr int kK = 10;

// A null pointer reads as empty text, so cases with a missing artist can still be traced and
// compared.
std::string Narrow(const wchar_t* text) { return sonvera::win32::WideToUtf8(text != nullptr ? text : L""); }

// ---- the album tags ----

CFileInfo* Track(const wchar_t* title, const wchar_t* artist) {
  // The caller gets a raw pointer from new; the tests pass it straight to CFileInfoArray::Add and
  // never delete it. A null argument leaves the field unset, which is not the same case as setting
  // it to empty text.
  auto* record = new CFileInfo();
  if (title != nullptr) record->SetTitle(title);
  if (artist != nullptr) record->SetArtist(artist);
  return record;
}

// "A" and "a" count as the same artist and the first track's spelling is kept. A second track
// without an artist counts as different, so the album gets the German text for various artists.
TEST(CDImportTags, TheAlbumArtistIsVariousOnlyWhenTheFirstTwoArtistsDiffer) {
  const struct {
    const wchar_t* first;
    const wchar_t* second;
    const char* album;
  } cases[] = {
      {L"A", L"a", "A"},
      {L"A", L"B", "Verschiedene K\u00fcnstler"},
      {L"A", nullptr, "Verschiedene K\u00fcnstler"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.first) + "/" + Narrow(c.second));
    CFileInfoArray tracks;
    tracks.Add(Track(L"Eins", c.first));
    tracks.Add(Track(L"Zwei", c.second));
    CFileInfo album;
    cdimport::TakeAlbumTags(tracks, album);
    EXPECT_EQ(c.album, Narrow(album.GetArtist()));
  }
  // One track: its artist.
  CFileInfoArray one;
  one.Add(Track(L"Eins", L"B"));
  one.GetAt(0)->SetAlbum(L"Platte");
  CFileInfo album;
  cdimport::TakeAlbumTags(one, album);
  EXPECT_EQ("B", Narrow(album.GetArtist()));
  EXPECT_EQ("Platte", Narrow(album.GetAlbum()));
  // Each label is followed by a colon and two tabs. One line feed separates the two lines, and
  // none follows the last.
  EXPECT_EQ("K\u00fcnstler:\t\tB\nAlbum:\t\tPlatte", Narrow(cdimport::AlbumText(album)));
}

// A title that was never set and an empty one are treated alike: both become "Track" and the
// number padded to two digits, so 3 gives Track03 and 12 gives Track12. The audiobook flag chooses
// only the default genre. The year is passed in, which keeps the expected value independent of the
// clock.
TEST(CDImportTags, MissingTagsAreCompletedAndUntitledTracksNumbered) {
  const struct {
    const wchar_t* title;
    int number;
    bool audiobook;
    const char* wantTitle;
    const char* wantGenre;
  } cases[] = {
      {nullptr, 3, false, "Track03", "Andere"},
      {L"", 12, true, "Track12", "H\u00f6rbuch"},
      {L"Mein Titel", 3, true, "Mein Titel", "H\u00f6rbuch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wantTitle);
    CFileInfo record;
    if (c.title != nullptr) record.SetTitle(c.title);
    cdimport::CompleteTrackTags(record, c.number, c.audiobook, 2026);
    EXPECT_EQ(c.wantTitle, Narrow(record.GetTitle()));
    EXPECT_EQ(c.wantGenre, Narrow(record.GetGenre()));
    EXPECT_EQ("Diverse", Narrow(record.GetArtist()));
    EXPECT_EQ("unbekanntes Album", Narrow(record.GetAlbum()));
    EXPECT_EQ(2026, record.GetYear());
  }
  // Set tags stay as they are.
  CFileInfo tagged;
  tagged.SetArtist(L"Chor");
  tagged.SetAlbum(L"Die Platte");
  tagged.SetGenre(L"Klassik");
  tagged.SetYear(1999);
  // The audiobook flag is on here on purpose: it would supply its own genre, yet the genre already
  // set has to survive.
  cdimport::CompleteTrackTags(tagged, 1, true, 2026);
  EXPECT_EQ("Chor", Narrow(tagged.GetArtist()));
  EXPECT_EQ("Die Platte", Narrow(tagged.GetAlbum()));
  EXPECT_EQ("Klassik", Narrow(tagged.GetGenre()));
  EXPECT_EQ(1999, tagged.GetYear());
}

// The album record has only its album name set. Its unset artist and title must not blank those of
// the track.
TEST(CDImportTags, AlbumTagsCopyOnlyWhatIsSet) {
  CFileInfo album;
  album.SetAlbum(L"Neu");
  CFileInfo track;
  track.SetArtist(L"Alt");
  track.SetAlbum(L"Alt");
  track.SetTitle(L"Titel");
  cdimport::CopySetAlbumTags(album, track);
  EXPECT_EQ("Neu", Narrow(track.GetAlbum()));
  EXPECT_EQ("Alt", Narrow(track.GetArtist()));
  EXPECT_EQ("Titel", Narrow(track.GetTitle()));
}

// Letter case matters neither in the drive nor in the extension. Refused are track 0, another
// extension, a file in a folder and a path without a drive.
TEST(CDImportTags, TrackPathsNameDriveAndTrack) {
  const struct {
    const wchar_t* path;
    bool ok;
    int drive, track;
  } cases[] = {{L"K:\\Track01.cda", true, kK, 1},   {L"d:\\track12.CDA", true, 3, 12},
               {L"K:\\Track00.cda", false, 0, 0},   {L"K:\\Track1.wav", false, 0, 0},
               {L"K:\\Music\\a.cda", false, 0, 0},  {L"Track01.cda", false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    // Both start at -1, which no accepted case expects, so a parser that returned true without
    // filling them would fail. For refused paths the outputs are not checked.
    int drive = -1, track = -1;
    EXPECT_EQ(c.ok, cdimport::ParseTrackPath(c.path, drive, track));
    if (c.ok) {
      EXPECT_EQ(c.drive, drive);
      EXPECT_EQ(c.track, track);
    }
  }
}

// ---- ripping an image ----

void WriteDrives(const std::string& lines) {
  // Replaces the whole list of drives. The text goes to a second file that is then renamed over
  // the real one, so a reader finds either the old list or the new one. The stream is a temporary:
  // it is flushed and closed at the end of its statement, before the rename. Empty lines leave a
  // section without drives, which the tests use for "no disc".
  fs::create_directories(sonvera::win32::HostConfigDir());
  const std::string path = sonvera::win32::HostConfigDir() + "/drives.ini";
  std::ofstream(path + ".new") << "[Drives]\n" << lines;
  std::rename((path + ".new").c_str(), path.c_str());
}


// Tools end their output with a line break; without it the text can be compared with an exact
// string. Only the end is touched.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Records carry drive-letter paths, while std::filesystem and the command line tools need the
// host's path.
std::string HostOf(const CFileInfo& record) {
  std::string host;
  const OvOSAL::OvString path = record.GetPath().ToString();
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(path), sonvera::win32::MapPurpose::Existing, host);
  return host;
}

// mutagen's easy tags of a file: "title|artist|album".
std::string TagsOf(const std::string& file) {
  // A missing tag prints as an empty field, so both bars are there in any case: a title alone
  // gives "T||". Of a tag with several values the first is taken.
  const char* script =
      "import sys, mutagen\n"
      "f = mutagen.File(sys.argv[1], easy=True)\n"
      "print('|'.join((f.get(k) or [''])[0] for k in ('title', 'artist', 'album')))\n";
  return Trimmed(RunTool({"/usr/bin/python3", "-c", script, file}).out);
}

// If ffprobe prints no number, atof returns 0, and the length comparison then fails for a track of
// real length.
double Duration(const std::string& file) {
  return std::atof(
      RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file}).out.c_str());
}

// The PCM data of a WAV file as sox reads it.
std::string PcmOf(const std::string& wav) {
  // Headerless signed 16-bit little-endian stereo is the layout of the audio in the bin, so the
  // result can be compared with TrackBytes directly.
  return RunTool({"sox", wav, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-c", "2", "-"}).out;
}

// The drive manager with the CD drives, as the application makes it.
class CdDriveManagerHost : public CObject, public ISingletonFactory<CDriveManager> {
 public:
  BOOL Create(CDriveManager*& object) override {
    // The singleton is declared with the base type but built as the derived class, which is why
    // the fixture can fetch it through CDriveManager_Jorvo::GetInstance once this factory is
    // installed.
    object = new CDriveManager_Jorvo();
    return TRUE;
  }
  void Destroy(CDriveManager*& object) override {
    delete object;
    object = nullptr;
  }
};

// A progress sink that plays a user who cancels: the first allowed_ questions are answered with
// true, all later ones with false.
class CancelAfter : public CProgressMessageUI {
 public:
  explicit CancelAfter(int allowed) : CProgressMessageUI(nullptr), allowed_(allowed) {}
  // The count rises with refused calls too. With allowed_ = 1 the first call compares 0 < 1 and
  // goes on, the second compares 1 < 1 and stops.
  bool GoOn() override { return asked_++ < allowed_; }
  int asked_ = 0;

 private:
  int allowed_;
};

// Gives each test a three-track disc in drive K and the process-wide objects a rip needs. Several
// of those are registered as pointers to members of this fixture, so TearDown has to unregister
// them before the members are destroyed.
class CDImportRip : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drives' settings slots are the process's: what a case applies
    // there is put back when it ends.
    for (int slot = 0; slot < 4; ++slot) slots_[slot] = *CDriveManager_Jorvo::SettingsSlot(slot);
    // GoogleTest runs TearDown even when SetUp skips. The slots are therefore copied before the
    // first possible skip; otherwise TearDown would write default values over the process's
    // settings.
    for (const char* tool : {"sox", "soxi", "ffprobe"})
      if (RunTool({"which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
    if (RunTool({"/usr/bin/python3", "-c", "import mutagen"}).exitCode != 0) GTEST_SKIP() << "python3-mutagen is needed";
    root_ = sonvera::testing::TestRoot() + "/cdimport";
    // Files left by an earlier test would spoil the checks that count what is in the destination.
    fs::remove_all(root_);
    fs::create_directories(root_ + "/out");
    image_ = sonvera::testing::MakeCueImage(root_, "disc", sonvera::testing::ThreeTrackDisc(), "Die Platte", "Chor");
    ASSERT_TRUE(image_.ok) << image_.error;
    // Puts the image into drive K, before the drive manager is created further down.
    WriteDrives("K=" + image_.cue + "\n");
    conversion::RegisterEncoders();
    // Static, so it is built on the first pass and outlives every fixture; TearDown only takes the
    // registered pointer back.
    static COvID3v2Core id3{sonvera::win32::HostToMappedPath(std::string(CDIMPORT_PROGRAM_DIR) + "/OvID3v2.dll").c_str()};
    CWriteContentInfo::SetId3Core(&id3);
    media_detail::COrvelFM::SetInstance(&fm_);
    // The order matters: a manager made earlier in the process is closed first, then the factory
    // is installed, and only then is the instance requested, so that it comes from host_.
    if (CDriveManager* plain = CDriveManager::PeekInstance()) plain->OnApplicationClosing();
    SetSingletonFactoryHost(&host_);
    drives_ = CDriveManager_Jorvo::GetInstance();
    ASSERT_NE(nullptr, drives_);
    cdimport::InstallTrackReader();
  }
  void TearDown() override {
    cdimport::RemoveTrackReader();
    // The manager is closed while host_ is still installed, because host_ made it and its Destroy
    // is the counterpart.
    if (CDriveManager* made = CDriveManager::PeekInstance()) made->OnApplicationClosing();
    SetSingletonFactoryHost(nullptr);
    conversion::ShutdownConversion();
    media_detail::COrvelFM::SetInstance(nullptr);
    CWriteContentInfo::SetId3Core(nullptr);
    conversion::UnregisterEncoders();
    WriteDrives("");
    for (int slot = 0; slot < 4; ++slot) *CDriveManager_Jorvo::SettingsSlot(slot) = slots_[slot];
  }
  // The disc's tracks as the convert dialog hands them over: the track
  // files with their CD-TEXT tags, completed.
  void Tracks(CFileInfoArray& out) {
    // A fatal assertion leaves only this function, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    CCDInfo info;
    ASSERT_TRUE(drives_->GetCDInfo(kK, info));
    for (int t = 1; t <= 3; ++t) {
      wchar_t path[32];
      // The precision pads the number to two digits, giving K:\Track01.cda to K:\Track03.cda, the
      // form ParseTrackPath accepts.
      std::swprintf(path, 32, L"K:\\Track%.2d.cda", t);
      auto* record = new CFileInfo();
      fm_.GetFileInfo(OvOSAL::OvPath(path), *record, 0, 0);
      record->SetPathText(path);
      CAudioCDFile reader(kK, t, info);
      // Open reports success as 0.
      ASSERT_EQ(0, reader.Open(0, FALSE, 0));
      reader.ReadTags(record);
      reader.Close();
      // Runs after ReadTags so that CD-TEXT wins and only the gaps are filled with defaults.
      cdimport::CompleteTrackTags(*record, t, false, 2026);
      out.Add(record);
    }
    // Makes sure the records are recognised as CD tracks, since the tests would otherwise not be
    // exercising a rip.
    ASSERT_EQ(CFileInfo::eTypeCDTrack, out.GetAt(0)->GetFileType());
  }
  EncoderSettings Settings(int type, int bitRate = 0) {
    // Starts from the encoder's own defaults. A bit rate of 0 keeps the default rate; other values
    // are in bits per second, such as 192000.
    EncoderSettings s{};
    CAudioEncoder::InitDefaultSettings(type, &s);
    s.type = type;
    if (bitRate != 0) CAudioEncoder::SetBitrate(bitRate, &s);
    return s;
  }
  std::wstring Out() const { return sonvera::win32::HostToMappedPath(root_ + "/out"); }
  std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> names;
    // Counts regular files at any depth but no empty folders. The folder must exist, as the
    // iterator throws otherwise.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) names.push_back(entry.path().string());
    return names;
  }

  std::string root_;
  sonvera::testing::CueImage image_;
  media_detail::COrvelFM fm_;
  CdDriveManagerHost host_;
  // Borrowed from the singleton, which is closed through OnApplicationClosing; never deleted here.
  // It is no longer valid once the manager has been closed.
  CDriveManager_Jorvo* drives_ = nullptr;
  // The process's settings as SetUp found them, written back by TearDown.
  CDacSettingsSlot slots_[4];
};

}  // namespace

TEST_F(CDImportRip, TracksRipToWavWithTheBinsPcmAndToMp3WithTheirLengthAndCdText) {
  CFileInfoArray tracks;
  ASSERT_NO_FATAL_FAILURE(Tracks(tracks));
  const EncoderSettings wave = Settings(eEncWave);
  // WAV: the file's PCM is the track's bytes of the bin, to the byte.
  CFileInfoArray wavs;
  // The fourth argument receives one record for each file made, in the order of the tracks. The
  // null sink means that nobody can cancel.
  ASSERT_TRUE(cdimport::ConvertTracks(tracks, Out().c_str(), nullptr, wavs, nullptr, &wave));
  ASSERT_EQ(3, wavs.GetCount());
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t + 1);
    const std::string file = HostOf(*wavs.GetAt(t));
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string want = image_.TrackBytes(static_cast<size_t>(t));
    // One sample of both channels takes 4 bytes, two channels of 16 bits, and soxi -s counts
    // samples per channel. A track of 176400 bytes would thus have to show 44100.
    EXPECT_EQ(std::to_string(want.size() / 4), Trimmed(RunTool({"soxi", "-s", file}).out));
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the whole
    // audio data of both sides.
    EXPECT_TRUE(PcmOf(file) == want) << "the ripped PCM differs from the bin's";
  }
  // The files are named by their titles, in the destination itself.
  EXPECT_EQ("Erster Titel.wav", fs::path(HostOf(*wavs.GetAt(0))).filename().string());
  EXPECT_EQ(fs::path(root_ + "/out"), fs::path(HostOf(*wavs.GetAt(2))).parent_path());

  // MP3 through LAME: ffprobe's length within two frames, CD-TEXT as tags.
  ASSERT_TRUE(CLameMP3Encoder::IsAvailable()) << "lame_enc.dll beside the tests";
  // Clears the WAV files, so the count at the end sees the MP3 files alone. The conversion has to
  // create the folder again.
  fs::remove_all(root_ + "/out");
  const EncoderSettings lame = Settings(eEncLame, 192000);
  CFileInfoArray mp3s;
  ASSERT_TRUE(
      cdimport::ConvertTracks(tracks, Out().c_str(), nullptr, mp3s, nullptr, &lame));
  ASSERT_EQ(3, mp3s.GetCount());
  // The second track carries "Chor", the performer given for the whole disc in SetUp, while the
  // other two have artists of their own.
  const char* tags[] = {"Erster Titel|Anna|Die Platte", "Zweiter Titel|Chor|Die Platte",
                        "Dritter Titel|Bert|Die Platte"};
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t + 1);
    const std::string file = HostOf(*mp3s.GetAt(t));
    EXPECT_EQ("mp3", Trimmed(RunTool({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                      "stream=codec_name", "-of", "csv=p=0", file})
                                 .out));
    // CD audio runs at 44100 samples of 4 bytes, which is 176400 bytes a second. An MP3 frame
    // holds 1152 samples, so the tolerance of two frames is about 0.052 seconds for the encoder's
    // padding.
    const double seconds = image_.TrackBytes(static_cast<size_t>(t)).size() / 176400.0;
    EXPECT_NEAR(seconds, Duration(file), 1152.0 * 2 / 44100);
    EXPECT_EQ(tags[t], TagsOf(file));
  }
  // Nothing but the new files is left in the destination.
  EXPECT_EQ(3u, FilesBelow(root_ + "/out").size());
}

// The track lines of cd-info for a cue sheet ("  1: 00:02:00  000000 audio ...").
std::vector<std::string> TrackLines(const std::string& cue) {
  const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  EXPECT_EQ(info.exitCode, 0) << info.err << info.out;
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < info.out.size()) {
    std::size_t end = info.out.find('\n', from);
    // The last line may lack its line feed; it then ends with the text.
    if (end == std::string::npos) end = info.out.size();
    const std::string line = info.out.substr(from, end - from);
    // A track line has two spaces and then a digit, which fits the one-digit numbers of this disc.
    // The length test comes first and keeps the access to the third character in range. The line
    // is cut right after " audio", so later columns do not enter the comparison.
    if (line.size() > 5 && line.compare(0, 2, "  ") == 0 && std::isdigit(static_cast<unsigned char>(line[2])) &&
        line.find(" audio") != std::string::npos)
      lines.push_back(line.substr(0, line.find(" audio") + 6));
    from = end + 1;
  }
  return lines;
}

// "Audio-CD kopieren...": the disc of drive K: becomes a new image whose
// bin holds the disc's audio byte for byte (cmp) and whose tracks cd-info
// lists at the disc's places, with the disc's CD-TEXT titles; without a
// disc nothing is written and 59336 is shown.
TEST_F(CDImportRip, CopyingTheDiscWritesANewImageOfItsAudio) {
  std::vector<std::wstring> notices;
  // Collects the messages in the local vector, so the test can compare their text.
  const AudioBurnNotice previous =
      SetAudioBurnNotice([&notices](const std::wstring& text) { notices.push_back(text); });
  // Accepts the record options unchanged, so the copy runs without a user's answer.
  const auto previousChooser = CBurnManager::SetRecordOptionsChooser([](AudioBurnOptions&) { return true; });
  CBurnManager manager;
  fs::create_directories(root_ + "/burndata");
  manager.SetBurnDataFolder(sonvera::win32::HostToMappedPath(root_ + "/burndata"));
  manager.SetImageFolder(sonvera::win32::HostToMappedPath(root_ + "/copies"));
  // The counter is global and may already have been raised in this process, so only the difference
  // is checked.
  const int copies = g_crmEXPORT_BurnCD_Copy;
  EXPECT_TRUE(manager.CopyAudioCD());
  EXPECT_EQ(g_crmEXPORT_BurnCD_Copy - copies, 1);
  ASSERT_EQ(manager.GetLastImages().size(), 1u) << (notices.empty() ? std::string() : Narrow(notices.back().c_str()));
  std::string cue;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(manager.GetLastImage().c_str(), sonvera::win32::MapPurpose::Existing, cue));
  EXPECT_EQ(fs::path(cue).parent_path(), fs::path(root_ + "/copies"));
  // Swaps the four characters of ".cue" for ".bin"; the two files share folder and name.
  const std::string bin = cue.substr(0, cue.size() - 4) + ".bin";
  // cmp returns 0 only if both files have the same bytes and the same length.
  const auto same = RunTool({"cmp", image_.bin, bin});
  EXPECT_EQ(same.exitCode, 0) << "the copy's audio differs from the disc's: " << same.out << same.err;
  const std::vector<std::string> disc = TrackLines(image_.cue), copy = TrackLines(cue);
  // Without this count two empty lists would compare as equal and the next check would prove
  // nothing.
  EXPECT_EQ(disc.size(), 3u);
  EXPECT_EQ(copy, disc);
  const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  for (const char* text : {"TITLE: Erster Titel", "TITLE: Zweiter Titel", "TITLE: Dritter Titel", "PERFORMER: Anna"})
    EXPECT_NE(info.out.find(text), std::string::npos) << text << "\n" << info.out;

  // No disc in any drive.
  WriteDrives("");
  // The manager still stands for the drives of the old list. Once it is closed, the next use has
  // to make a new one, which finds the list empty.
  if (CDriveManager* made = CDriveManager::PeekInstance()) made->OnApplicationClosing();
  notices.clear();
  // Removed so that the check below can show that a copy without a disc does not even create the
  // folder.
  fs::remove_all(root_ + "/copies");
  EXPECT_FALSE(manager.CopyAudioCD());
  EXPECT_EQ(notices, std::vector<std::wstring>{CBurnManager::kInsertAudioCdText});
  EXPECT_FALSE(fs::exists(root_ + "/copies"));
  CBurnManager::SetRecordOptionsChooser(previousChooser);
  SetAudioBurnNotice(previous);
}

TEST_F(CDImportRip, ACancelledRipLeavesNoPartialFile) {
  CFileInfoArray tracks;
  ASSERT_NO_FATAL_FAILURE(Tracks(tracks));
  const EncoderSettings wave = Settings(eEncWave);
  // One question is answered with "go on", so the rip is stopped after it has started and not
  // before.
  CancelAfter sink(1);
  CFileInfoArray made;
  EXPECT_FALSE(cdimport::ConvertTracks(tracks, Out().c_str(), nullptr, made, &sink, &wave));
  // More than one question means that the sink really answered false at least once; the failure
  // thus comes with a cancel.
  EXPECT_GT(sink.asked_, 1);
  EXPECT_EQ(0, made.GetCount());
  EXPECT_TRUE(FilesBelow(root_ + "/out").empty());
}

TEST_F(CDImportRip, ADestinationThatCannotBeWrittenRipsNothing) {
  CFileInfoArray tracks;
  ASSERT_NO_FATAL_FAILURE(Tracks(tracks));
  const EncoderSettings wave = Settings(eEncWave);
  // A file where the folder would be, and a folder in a file system that
  // takes no new folders (also for root).
  std::ofstream(root_ + "/blocked") << "x";
  // Two ways for creating the folder to fail: a parent that is a regular file, and /proc.
  for (const std::string& target : {root_ + "/blocked/sub", std::string("/proc/sonvera-cdimport")}) {
    SCOPED_TRACE(target);
    CFileInfoArray made;
    EXPECT_FALSE(cdimport::ConvertTracks(tracks, sonvera::win32::HostToMappedPath(target).c_str(), nullptr, made,
                                         nullptr, &wave));
    EXPECT_EQ(0, made.GetCount());
  }
  EXPECT_FALSE(fs::exists("/proc/sonvera-cdimport"));
}

// ---- the extraction settings page ----

TEST(CDSettingsPageValues, LoadAndStoreFollowTheDrivesSettings) {
  TDriveInfo info{};
  info.mode = 3;  // no entry of the read-mode list
  info.daTest = 1;
  info.spinUpMode = 2;
  info.cdText = 1;
  info.maxParanoid = 20;
  info.minParanoid = 5;
  CDacPageValues values;
  // Read mode 3 has no list entry and shows as -1, meaning no selection. The CD-TEXT value is
  // turned round, because the page asks whether to ignore it: 1 in the drive becomes 0 here. The
  // second argument supplies lazyCheck.
  values.Load(info, TRUE);
  EXPECT_EQ(-1, values.readMode);
  EXPECT_EQ(1, values.audioTest);
  EXPECT_EQ(2, values.spinUpMode);
  EXPECT_EQ(0, values.ignoreCDText);
  EXPECT_EQ(1, values.lazyCheck);
  // Stored: the unknown read mode stays as it was, the attempts are put
  // in order, "CD-Text ignorieren" switches CD-TEXT off.
  const struct {
    int minimum, maximum, storedMaximum;
  } attempts[] = {{10, 5, 11}, {10, 10, 10}, {3, 40, 40}};
  // A maximum below the minimum is raised to the minimum plus one, so 10 and 5 are stored as 10
  // and 11. Equal values stay, as does a maximum that is already larger.
  for (const auto& a : attempts) {
    SCOPED_TRACE(a.minimum * 100 + a.maximum);
    TDriveInfo out = info;
    CDacPageValues edited = values;
    edited.minParanoid = a.minimum;
    edited.maxParanoid = a.maximum;
    edited.ignoreCDText = 1;
    edited.Store(out);
    EXPECT_EQ(3, out.mode);
    EXPECT_EQ(a.minimum, out.minParanoid);
    EXPECT_EQ(a.storedMaximum, out.maxParanoid);
    EXPECT_EQ(0, out.cdText);
  }
  CDacPageValues burst = values;
  // With a real selection the mode is written, in contrast to the -1 above that left 3 in place.
  burst.readMode = 2;
  TDriveInfo out = info;
  burst.Store(out);
  EXPECT_EQ(2, out.mode);
}

TEST_F(CDImportRip, TheSettingsPageAppliesTheShownDrivesValuesIntoItsSlot) {
  // Starts from default slots, so the values checked below can only come from this page. TearDown
  // restores the earlier contents.
  for (int slot = 0; slot < 4; ++slot) *CDriveManager_Jorvo::SettingsSlot(slot) = CDacSettingsSlot();
  EXPECT_TRUE(CPropPage_DAC::HasCDDrives());
  CPropPage_DAC page;
  // Index 0 is the position in the list of CD drives, not the drive number; K is the only drive
  // set up, so it comes first.
  page.LoadDriveSettings(0);
  EXPECT_EQ(kK, page.GetShownDrive());
  CDacPageValues values = page.GetValues();
  EXPECT_EQ(0, values.ignoreCDText);
  values.minParanoid = 10;
  values.maxParanoid = 5;
  values.ignoreCDText = 1;
  values.lazyCheck = 1;
  page.SetValues(values);
  ASSERT_TRUE(page.ApplyDriveSettings(0));
  // A reference to the process's own slot, so the checks see what ApplyDriveSettings stored and
  // not the page's copy. The attempts 10 and 5 arrive as 10 and 11, and ignoring CD-TEXT arrives
  // as cdText 0.
  const CDacSettingsSlot& slot = *CDriveManager_Jorvo::SettingsSlot(0);
  EXPECT_EQ(kK, slot.driveNumber);
  EXPECT_EQ(10, slot.minParanoid);
  EXPECT_EQ(11, slot.maxParanoid);
  EXPECT_EQ(0, slot.cdText);
  EXPECT_EQ(1, slot.lazyCheck);
  // Loaded again, the drive shows what was applied.
  CPropPage_DAC again;
  again.LoadDriveSettings(0);
  EXPECT_EQ(1, again.GetValues().ignoreCDText);
  EXPECT_EQ(11, again.GetValues().maxParanoid);
  EXPECT_EQ(1, again.GetValues().lazyCheck);
}
