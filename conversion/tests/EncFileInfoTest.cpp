/*
 * Tests how a CEncFileInfo record turns a source file, its tags and the encoder settings into a
 * destination path. Plain tests drive one record directly, while the fixture adds a scratch folder
 * on disk, because the naming reacts to files that already exist there. A template record is set
 * up first, copied with CopyForFile for a single source, and the copy's BuildDestinationPath then
 * gives the path. The conversion path and the CD memory file are static state shared between
 * records, so the tests that set them also put them back. Tags with separators or dots must not
 * lead out of the destination folder.
 */
#include "conversion/EncFileInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "conversion/tests/ConversionTestUtil.h"
#include "media/FileInfoArray.h"
#include "media/FileMonitor.h"
#include "media/detail/AudioEncoder.h"
#include "tagtools/RenameEx.h"

using namespace convtest;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Makes a std::wstring, so that EXPECT_EQ compares characters instead of pointers and accepts a
// wide literal on the other side.
std::wstring W(const OvString& s) { return static_cast<const wchar_t*>(s); }

// `first` is the field the naming reads: the first word of the block, or
// for the AAC types the transport (behind bit rate, channels, quality).
EncoderSettings Settings(int type, int32_t first = 0) {
  // The braces zero the whole structure, so parameters that a test doesn't write are 0.
  EncoderSettings s{};
  s.type = type;
  const bool aac = type >= 15 && type <= 17;
  // Settings(15, 1) puts the 1 at bytes 12 to 15, behind the three words written below;
  // Settings(18) puts its 0 at byte 0.
  std::memcpy(s.params + (aac ? 12 : 0), &first, sizeof first);
  if (aac) {
    const int32_t block[3] = {128000, 2, 2};  // bit rate, channels, quality
    std::memcpy(s.params, block, sizeof block);
  }
  return s;
}

CFileInfo Source(const std::wstring& path) {
  CFileInfo record;
  record.SetPathText(path.c_str());
  return record;
}

TEST(EncFileInfoTest, FreshRecordHasResetDefaults) {
  // Must come before the record is made: the destination expected below is this static path, with
  // a closing backslash added.
  CEncFileInfo::SetConversionPath(L"C:\\Conv");
  CEncFileInfo record;
  // 0x9A is 0x02 + 0x08 + 0x10 + 0x80, that is bits 1, 3, 4 and 7.
  EXPECT_EQ(record.GetFlags(), 0x9Au);
  EXPECT_TRUE(record.IsDirectConversion());
  EXPECT_EQ(record.GetNamingMode(), 0);
  EXPECT_EQ(record.GetRunningNumber(), 0xFFFF);
  EXPECT_TRUE(record.GetSubFolderText().IsEmpty());
  EXPECT_EQ(W(record.GetDestinationFolderText()), L"C:\\Conv\\");
  // Direct conversion isn't a setting of its own here: switching on the loudness step is enough to
  // end it.
  record.SetAutoLoudness(true);
  EXPECT_FALSE(record.IsDirectConversion());
  // The reset clears bits 0, 2, 5, 8, 10, 11, 12, 14 and sets 1, 3, 4, 7.
  record.SetAutoStart(true);
  record.SetUseSubFolder(false);
  record.Reset();
  EXPECT_EQ(record.GetFlags(), 0x9Au);
  // The path outlives the record, so it is emptied for the tests that follow in the same process.
  CEncFileInfo::SetConversionPath(L"");
}

TEST(EncFileInfoTest, TargetFolderLeavesOutUnusedSubFolder) {
  CEncFileInfo record;
  record.SetDestinationFolder(L"D:\\Out");
  record.SetSubFolder(L"Sub");
  OvPath folder;
  ASSERT_TRUE(record.GetTargetFolder(folder));
  EXPECT_EQ(W(folder.ToString()), L"D:\\Out\\Sub\\");
  // The flag alone takes "Sub" out of the path; the text itself isn't touched here.
  record.SetUseSubFolder(false);
  // The same OvPath is filled a second time, so the call has to replace the old folder and not
  // append to it.
  record.GetTargetFolder(folder);
  EXPECT_EQ(W(folder.ToString()), L"D:\\Out\\");
}

TEST(EncFileInfoTest, SubFolderFromTags) {
  // Artist and album are joined by " - "; if one is missing the other stands alone, and if they
  // differ only in case the artist's spelling is used once. Separators become hyphens, a colon
  // becomes a space, and ".." alone becomes "_".
  struct Case {
    const wchar_t* artist;
    const wchar_t* album;
    const wchar_t* expected;
  } cases[] = {
      {L"Razo", L"Gold", L"Razo - Gold\\"},
      {nullptr, L"Gold", L"Gold\\"},
      {L"Razo", nullptr, L"Razo\\"},
      {nullptr, nullptr, L"Before\\"},
      {L"razo", L"Razo", L"razo\\"},
      // Hostile tags: each piece stays one name below the destination.
      {L"../../etc", L"x", L"-..-etc - x\\"},
      {L"..", nullptr, L"_\\"},
      {L"a/b\\c", L"C:evil", L"a-b-c - C evil\\"},
  };
  for (const Case& c : cases) {
    CEncFileInfo record;
    // Shows whether the call wrote anything: with neither artist nor album, "Before" has to
    // survive.
    record.SetSubFolder(L"Before");
    if (c.artist) record.SetArtist(c.artist);
    if (c.album) record.SetAlbum(c.album);
    record.SetSubFolderFromTags();
    EXPECT_EQ(W(record.GetSubFolderText()), c.expected) << (c.artist ? c.artist : L"-");
  }
}

TEST(EncFileInfoTest, HostileSubFolderStaysUnderDestination) {
  for (const wchar_t* artist : {L"../..", L"/", L"..\\..\\x", L" . ", L"C:\\Windows"}) {
    CEncFileInfo record;
    record.SetDestinationFolder(L"D:\\Out");
    record.SetArtist(artist);
    record.SetAlbum(L"..");
    record.SetSubFolderFromTags();
    OvPath folder;
    record.GetTargetFolder(folder);
    OvPath root(L"D:\\Out\\");
    // The ".." parts are resolved on a copy before the comparison, since a path that still
    // contains them can begin with the root and yet point outside it. The untouched folder is kept
    // for the failure message.
    OvPath canonical(folder);
    canonical.Canonicalize();
    EXPECT_TRUE(canonical.IsDirectSubDir(root)) << W(folder.ToString());
  }
}

TEST(EncFileInfoTest, CopiesCarryWhatTheyShould) {
  CEncFileInfo templ;
  templ.SetPresetName(L"Mask");
  templ.SetFileName(L"Party");
  templ.SetNamingMode(1);
  templ.SetBatchPosition(7, 12);
  templ.SetText(L"note");
  // The caller owns the returned record. This copy carries the file name, naming mode and batch
  // position but drops the preset name and the text, whereas the copy constructor below keeps
  // both.
  std::unique_ptr<CEncFileInfo> perFile(CEncFileInfo::CopyForFile(templ));
  EXPECT_STREQ(perFile->GetPresetName(), L"");
  EXPECT_FALSE(perFile->IsPresetLoaded());
  EXPECT_EQ(W(perFile->GetFileNameText()), L"Party");
  EXPECT_EQ(perFile->GetNamingMode(), 1);
  EXPECT_EQ(perFile->GetRunningNumber(), 7);
  EXPECT_EQ(perFile->GetBatchSize(), 12);
  EXPECT_TRUE(perFile->GetText().IsEmpty());
  CEncFileInfo full(templ);
  EXPECT_STREQ(full.GetPresetName(), L"Mask");
  EXPECT_EQ(W(full.GetText()), L"note");
}

TEST(EncFileInfoTest, OverridesOnlyWhatIsSet) {
  CEncFileInfo overrides;
  overrides.SetAlbum(L"New");
  CFileInfo target;
  target.SetAlbum(L"Old");
  target.SetArtist(L"Artist");
  target.SetTitle(L"Title");
  target.SetGenre(L"Rock");
  // Only the album is set in the overrides, so unset fields must not blank the target's artist,
  // title and genre.
  overrides.ApplyTagOverrides(target);
  EXPECT_EQ(W(target.GetAlbum()), L"New");
  EXPECT_EQ(W(target.GetArtist()), L"Artist");
  EXPECT_EQ(W(target.GetTitle()), L"Title");
  EXPECT_EQ(W(target.GetGenre()), L"Rock");
  // A title is not passed on even when it is set, while the artist set beside it is.
  overrides.SetTitle(L"Never");
  overrides.SetArtist(L"A2");
  overrides.ApplyTagOverrides(target);
  EXPECT_EQ(W(target.GetTitle()), L"Title");
  EXPECT_EQ(W(target.GetArtist()), L"A2");
}

TEST(EncFileInfoTest, ExtensionByEncoderType) {
  // For type 15 the transport word decides: 0 gives mp4 and 1 gives aac. A null result means that
  // the type has no extension of its own; the path tests below show "wav" taking its place for
  // type 13 and for type 15 with transport 2.
  struct Case {
    int type;
    int32_t first;
    const wchar_t* ext;
  } cases[] = {{1, 0, L"wav"}, {2, 0, L"mpg"},  {5, 0, L"mp3"},  {19, 0, L"mp3"}, {8, 0, L"wma"},
               {9, 0, L"ogg"}, {11, 0, L"ovs"}, {15, 0, L"mp4"}, {15, 1, L"aac"}, {16, 2, nullptr},
               {18, 0, L"flac"}, {13, 0, nullptr}, {12, 0, nullptr}, {0, 0, nullptr}};
  for (const Case& c : cases) {
    const wchar_t* ext = GetEncoderExtension(Settings(c.type, c.first));
    if (c.ext == nullptr) {
      EXPECT_EQ(ext, nullptr) << c.type;
    } else {
      ASSERT_NE(ext, nullptr) << c.type;
      EXPECT_STREQ(ext, c.ext) << c.type;
    }
  }
}

// gtest builds a new fixture for each test, so record_ starts from its defaults every time. dir_
// is the host's form of the folder, for the file helpers; the record gets the WinPath form.
class EncNamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ScratchDir("encnaming");
    record_.SetDestinationFolder(WinPath(dir_).c_str());
  }
  // Returns the text of the path even when no name could be built, so a test that cares about
  // failure has to pass `ok`.
  std::wstring Build(const CFileInfo& source, const EncoderSettings& settings, bool* ok = nullptr) {
    OvPath out;
    const bool made = record_.BuildDestinationPath(out, source, settings);
    if (ok) *ok = made;
    return W(out.ToString());
  }
  std::wstring Dest(const std::wstring& name) { return WinPath(dir_) + L"\\" + name; }
  std::string dir_;
  CEncFileInfo record_;
};

TEST_F(EncNamingTest, SourceNameWithEncoderExtensionAndUniqueName) {
  CFileInfo source = Source(L"C:\\Music\\Song.mp3");
  bool ok = false;
  EXPECT_EQ(Build(source, Settings(18), &ok), Dest(L"Song.flac"));
  EXPECT_TRUE(ok);
  EXPECT_EQ(Build(source, Settings(13)), Dest(L"Song.wav"));
  // A bare MPEG Layer-3 stream from the ACM encoder is named as MP3.
  EncoderSettings acmMp3{};
  // Same type 13 as above, but the filled settings block changes the extension from wav to mp3:
  // the naming reads the parameters as well as the type.
  CAudioEncoder::InitDefaultSettings(13, &acmMp3, TRUE);
  EXPECT_EQ(Build(source, acmMp3), Dest(L"Song.mp3"));
  EXPECT_EQ(Build(Source(L"C:\\Music\\Other.flac"), Settings(13)), Dest(L"Other.wav"));
  EXPECT_EQ(Build(source, Settings(15, 1)), Dest(L"Song.aac"));
  EXPECT_EQ(Build(source, Settings(15, 2)), Dest(L"Song.wav"));
  // Building a path doesn't create the file, so the calls so far could return plain names again
  // and again. From here Song.flac exists and the next call has to avoid it.
  ASSERT_TRUE(WriteBytes(dir_ + "/Song.flac", "x"));
  const std::wstring unique = Build(source, Settings(18));
  EXPECT_NE(unique, Dest(L"Song.flac"));
  // rfind with position 0 tests for a prefix. Together with the last six characters, ").flac",
  // this fixes the form "Song (...).flac" and leaves the number open.
  EXPECT_EQ(unique.rfind(Dest(L"Song ("), 0), 0u) << unique;
  EXPECT_EQ(unique.substr(unique.size() - 6), L").flac");
}

TEST_F(EncNamingTest, FixedNameIsNumberedInABatch) {
  record_.SetNamingMode(1);
  record_.SetFileName(L"Party");
  CFileInfo source = Source(L"C:\\Music\\Song.mp3");
  source.SetTrackNumber(7);
  // Position 7 of 12 gives "_07", padded to the two digits of the batch size; a batch of one gets
  // no number at all.
  record_.SetBatchPosition(7, 12);
  EXPECT_EQ(Build(source, Settings(1)), Dest(L"Party_07.wav"));
  record_.SetBatchPosition(7, 1);
  EXPECT_EQ(Build(source, Settings(1)), Dest(L"Party.wav"));
}

TEST_F(EncNamingTest, KeepNameCopyNeverRenames) {
  CFileInfo source = Source(L"C:\\Music\\Song.mp3");
  ASSERT_TRUE(WriteBytes(dir_ + "/Song.mp3", "x"));
  EncoderSettings copy = Settings(12);
  int32_t keep = 1;
  // A non-zero word at byte 8 makes a type 12 copy keep its name although Song.mp3 is already
  // there. With 0 the same settings get a new, unused name.
  std::memcpy(copy.params + 8, &keep, sizeof keep);
  EXPECT_EQ(Build(source, copy), Dest(L"Song.mp3"));
  std::memset(copy.params + 8, 0, 4);
  EXPECT_NE(Build(source, copy), Dest(L"Song.mp3"));
}

TEST_F(EncNamingTest, HostileTagsStayInTheTargetFolder) {
  CFileInfo source = Source(L"C:\\Music\\Song.mp3");
  source.SetArtist(L"../../..");
  source.SetTitle(L"a/b:c\\..\\d");
  source.SetAlbum(L"..");
  source.SetTrackNumber(3);
  // Each of these modes must give a name in spite of the tags. Had a ".." survived as a path part,
  // canonicalising would change the folder compared below; the dots in the title must not displace
  // the .wav extension either.
  for (int mode : {2, 3, 4, 5, 6, 7}) {
    record_.SetNamingMode(mode);
    bool ok = false;
    const std::wstring path = Build(source, Settings(1), &ok);
    EXPECT_TRUE(ok) << mode;
    OvPath result(path.c_str());
    OvPath canonical(result);
    canonical.Canonicalize();
    EXPECT_EQ(W(canonical.GetRootAndDir()), WinPath(dir_) + L"\\") << mode << " " << path;
    EXPECT_EQ(W(result.GetExt()), L".wav") << mode;
  }
}

TEST_F(EncNamingTest, ModeWithoutNameFails) {
  record_.SetNamingMode(99);
  // Starts as true, so the false below can only come from the call.
  bool ok = true;
  Build(Source(L"C:\\Music\\Song.mp3"), Settings(1), &ok);
  EXPECT_FALSE(ok);
}

TEST_F(EncNamingTest, UntitledCDsGetNumberedAlbumsRememberedPerDisc) {
  const std::string ini = dir_ + "/Files.ini";
  // The memory file is static too; it is detached again before Python reads it.
  CEncFileInfo::SetCDMemoryFile(WinPath(ini).c_str());
  // The track has a title and a volume number but no album, so the album has to come from the
  // memory, with the volume number as its key.
  auto track = [](DWORD volume) {
    CFileInfo record;
    record.SetPathText(L"D:\\Track05.cda");
    record.SetFileType(CFileInfo::eTypeCDTrack);
    record.SetSerialNumber(volume);
    record.SetTitle(L"Track 05");
    return record;
  };
  CFileInfo first = track(1111);
  CEncFileInfo::FillCDAlbum(first);
  EXPECT_EQ(W(first.GetAlbum()), L"Neue Playliste_1");
  CFileInfo second = track(2222);
  CEncFileInfo::FillCDAlbum(second);
  EXPECT_EQ(W(second.GetAlbum()), L"Neue Playliste_2");
  // A new record with the first disc's number gets "_1" back instead of a third name, so the
  // lookup goes by disc and not by call.
  CFileInfo again = track(1111);
  CEncFileInfo::FillCDAlbum(again);
  EXPECT_EQ(W(again.GetAlbum()), L"Neue Playliste_1");
  CEncFileInfo::FillCDArtist(again);
  EXPECT_EQ(W(again.GetArtist()), L"Diverse");
  // A track of another type takes its folder's name.
  CFileInfo file = Source(L"C:\\Music\\Gold\\Song.mp3");
  CEncFileInfo::FillCDAlbum(file);
  EXPECT_EQ(W(file.GetAlbum()), L"Gold");
  CEncFileInfo::SetCDMemoryFile(nullptr);
  if (HaveTool("python3")) {
    // optionxform=str keeps the case of the keys, and utf-8-sig skips a byte order mark if there
    // is one. NumCD is 3 after two discs: it holds the next number to give out. Reading the file
    // again does not consume a number.
    ToolResult r = RunTool({"python3", "-c",
                            "import configparser,sys\n"
                            "c=configparser.ConfigParser(); c.optionxform=str\n"
                            "c.read(sys.argv[1], encoding='utf-8-sig')\n"
                            "print(c['AlbumName']['1111'], c['AlbumName']['2222'], c['AudioCD']['NumCD'],"
                            " c['ArtistName']['1111'])",
                            ini});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Neue Playliste_1 Neue Playliste_2 3 Diverse\n");
  }
}

TEST_F(EncNamingTest, CDTrackTitleLosesItsTrailingDigits) {
  // Record and source are both marked as CD tracks. In the default mode "Intro 05" then loses its
  // digits and the space before them.
  record_.SetFileType(CFileInfo::eTypeCDTrack);
  CFileInfo source;
  source.SetPathText(L"D:\\Track05.cda");
  source.SetFileType(CFileInfo::eTypeCDTrack);
  source.SetTitle(L"Intro 05");
  source.SetAlbum(L"Gold");
  source.SetArtist(L"Razo");
  EXPECT_EQ(Build(source, Settings(1)), Dest(L"Intro.wav"));
  record_.SetNamingMode(3);  // album and title keep the digits
  EXPECT_EQ(Build(source, Settings(1)), Dest(L"Gold-Intro 05.wav"));
}

// Reports its own destruction through a flag that belongs to the test, so the flag must outlive
// the hook.
class CountedHook : public IFilePostProcess {
 public:
  explicit CountedHook(bool* gone) : gone_(gone) {}
  ~CountedHook() override { *gone_ = true; }
  void Process(const wchar_t*, CFileInfo*) override {}

 private:
  bool* gone_;
};

TEST(EncFileInfoHookTest, HookLivesAsLongAsTheLastCopy) {
  bool gone = false;
  auto* templ = new CEncFileInfo();
  // The record takes over the hook; the test never deletes it.
  templ->SetPostProcess(new CountedHook(&gone));
  std::unique_ptr<CEncFileInfo> perFile(CEncFileInfo::CopyForFile(*templ));
  auto* full = new CEncFileInfo(*perFile);
  EXPECT_EQ(full->GetPostProcess(), templ->GetPostProcess());
  // The template goes first, then the copy, then the copy of the copy. The hook has to survive the
  // first two deletions and go with the third.
  delete templ;
  perFile.reset();
  EXPECT_FALSE(gone);
  delete full;
  EXPECT_TRUE(gone);
}

TEST_F(EncNamingTest, MirroredSourceFoldersAreRepeatedAndMade) {
  record_.SetCommonRoot(L"C:\\Music\\");
  record_.SetKeepSourceFolders(true);
  CFileInfo source = Source(L"C:\\Music\\Rock\\Live\\Song.mp3");
  EXPECT_EQ(Build(source, Settings(18)), Dest(L"Rock\\Live\\Song.flac"));
  // Building the path has already made the folders, before any encoder runs.
  EXPECT_EQ(ListDir(dir_ + "/Rock"), std::vector<std::string>{"Live"});
  record_.SetKeepSourceFolders(false);
  EXPECT_EQ(Build(source, Settings(18)), Dest(L"Song.flac"));
}

}  // namespace

namespace {

// Records for a rename engine: path, title, artist, track.
CFileInfo* Tagged(const wchar_t* path, const wchar_t* title, const wchar_t* artist, int track) {
  auto* record = new CFileInfo();
  record->SetPathText(path);
  // A null title or artist, or a negative track, leaves that tag unset instead of writing an empty
  // value.
  if (title) record->SetTitle(title);
  if (artist) record->SetArtist(artist);
  if (track >= 0) record->SetTrackNumber(static_cast<SHORT>(track));
  return record;
}

}  // namespace

TEST(EncRenamePresetNaming, TheEngineNamesEachFileByTheMaskInTheTargetFolder) {
  const std::string dir = ScratchDir("encnaming_preset");
  CFileInfoArray records;
  records.Add(Tagged(L"C:\\Music\\a.mp3", L"Erster", L"Anna", 1));
  records.Add(Tagged(L"C:\\Music\\b.mp3", L"..\\..\\Weg", L"x/y", 2));
  records.Add(Tagged(L"C:\\Music\\c.mp3", L"Erster", L"Anna", 3));
  // The engine is built over the whole array, since it has to compare the names of different
  // files. The template and its copies refer to this one engine.
  auto engine = std::make_shared<CRenameEx>(records);
  CEncFileInfo templ(*records.GetAt(0), engine);
  templ.SetDestinationFolder(WinPath(dir).c_str());
  templ.SetSubFolder(L"");
  templ.SetNamingMode(CEncFileInfo::eNameByRenamePreset);
  // In this mode the file name text serves as the mask: [A] stands for the artist and [T] for the
  // title.
  templ.SetFileName(L"[A] - [T]");
  const std::wstring folder = WinPath(dir) + L"\\";
  // Records 0 and 2 both come out as "Anna - Erster", so their track numbers 1 and 3 are appended.
  struct Case {
    int index;
    const wchar_t* name;
  } cases[] = {
      // Names that are not distinct are numbered by the track number (one
      // digit for fewer than ten files).
      {0, L"Anna - Erster_1.flac"},
      // Separators and dots of the tags never lead out of the folder.
      {1, L"Weg_2.flac"},
      {2, L"Anna - Erster_3.flac"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CEncFileInfo> perFile(CEncFileInfo::CopyForFile(templ));
    perFile->SetBatchPosition(static_cast<UINT>(c.index + 1), 3);
    OvPath out;
    ASSERT_TRUE(perFile->BuildDestinationPath(out, *records.GetAt(c.index), Settings(18))) << c.index;
    OvPath canonical(out);
    canonical.Canonicalize();
    EXPECT_EQ(W(canonical.GetRootAndDir()), folder) << c.index;
    const std::wstring name = W(out.GetFileNameAndExt());
    // Only the end is compared for every case, because the cleaned form of the artist "x/y" is
    // left open. The names of the other two are checked in full below.
    EXPECT_EQ(name.substr(name.size() - std::wcslen(c.name)), c.name) << c.index;
    EXPECT_EQ(name.find(L'\\'), std::wstring::npos);
    if (c.index != 1) {
      EXPECT_EQ(name, c.name);
    }
  }
  // Distinct names carry no number.
  templ.SetFileName(L"[R0] [T]");
  // A new copy is needed because the mask was changed in the template. Records 0 and 2 share a
  // title, but [R0] puts the track in front, so the names differ without a suffix.
  std::unique_ptr<CEncFileInfo> perFile(CEncFileInfo::CopyForFile(templ));
  perFile->SetBatchPosition(1, 3);
  OvPath out;
  ASSERT_TRUE(perFile->BuildDestinationPath(out, *records.GetAt(0), Settings(18)));
  EXPECT_EQ(W(out.GetFileNameAndExt()), L"01 Erster.flac");
  EXPECT_TRUE(engine->HasDistinctNames());
  // A source the engine does not hold, a mask that builds nothing and a
  // record without an engine are named after the source.
  CFileInfo stranger = Source(L"C:\\Music\\fremd.mp3");
  ASSERT_TRUE(perFile->BuildDestinationPath(out, stranger, Settings(18)));
  EXPECT_EQ(W(out.GetFileNameAndExt()), L"fremd.flac");
  templ.SetFileName(L"[X]");
  std::unique_ptr<CEncFileInfo> broken(CEncFileInfo::CopyForFile(templ));
  ASSERT_TRUE(broken->BuildDestinationPath(out, *records.GetAt(1), Settings(18)));
  EXPECT_EQ(W(out.GetFileNameAndExt()), L"b.flac");
  CEncFileInfo alone(*records.GetAt(0));
  alone.SetDestinationFolder(WinPath(dir).c_str());
  alone.SetSubFolder(L"");
  alone.SetNamingMode(CEncFileInfo::eNameByRenamePreset);
  alone.SetFileName(L"[A] - [T]");
  ASSERT_TRUE(alone.BuildDestinationPath(out, *records.GetAt(0), Settings(18)));
  EXPECT_EQ(W(out.GetFileNameAndExt()), L"a.flac");
}
