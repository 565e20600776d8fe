/*
 * Pins down the behaviour of the plain file record: path handling, reference and play counts, the
 * up-to-date check, flag mapping, time formatting and the lookup tables behind file types and
 * genres. A large part concerns the 1328-byte exchange record, which is exported, compared at
 * fixed offsets and imported again, with times turned from 100 ns units into samples at 44100 per
 * second. Tests that touch the disk create files in the test folder and hand the record their
 * mapped Windows paths. Play counts reach the library through a process-wide hook from the
 * record's destructor, so a library installed by a test must be taken out before it goes out of
 * scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utime.h>

#include "foundation/OvFileSystemItem.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/detail/ExchangeRecord.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

using namespace media_detail;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// A host file in the test's own folder and its mapped Windows path.
std::wstring MakeFile(const std::string& name, const std::string& content = "data") {
  std::string host = sonvera::testing::TestRoot() + "/" + name;
  std::ofstream(host, std::ios::binary) << content;
  return sonvera::win32::HostToMappedPath(host);
}

// Sets access and modification time of a file in the test folder, in whole Unix seconds. The file
// has to exist already, so MakeFile comes first.
void SetHostTime(const std::string& name, time_t when) {
  std::string host = sonvera::testing::TestRoot() + "/" + name;
  struct utimbuf times{when, when};
  utime(host.c_str(), &times);
}

FILETIME FileTimeOf(time_t unixTime) {
  // FILETIME counts 100 ns steps from 1601, which is 11644473600 seconds before the Unix epoch.
  // Unix time 0 therefore becomes 116444736000000000, split into a low and a high half.
  ULONGLONG v = (static_cast<ULONGLONG>(unixTime) + 11644473600ull) * 10000000ull;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Reports its own destruction through a flag owned by the test, which has to outlive the object.
// This lets the test observe a delete that happens inside Release.
struct Probe : CFileInfo {
  explicit Probe(bool* destroyed) : m_destroyed(destroyed) {}
  ~Probe() override { *m_destroyed = true; }
  bool* m_destroyed;
};

}  // namespace

TEST(FileInfo, NewRecordIsEmpty) {
  CFileInfo r;
  // The ID and the track number use -1 for not set, while the counters start at 0. The reference
  // count also starts at 0, not 1, so a new record belongs to nobody yet.
  EXPECT_EQ(r.GetFileID(), -1);
  EXPECT_EQ(r.GetPlayCount(), 0);
  EXPECT_EQ(r.GetPendingPlayCount(), 0);
  EXPECT_EQ(r.GetRefCount(), 0);
  EXPECT_EQ(r.GetFileType(), 0u);
  EXPECT_EQ(r.GetMediaClass(), 0);
  EXPECT_TRUE(r.GetPath().IsEmpty());
  EXPECT_EQ(r.GetTrackNumber(), -1);
}

TEST(FileInfo, PlayCountsAndCopy) {
  CFileInfo r;
  r.SetPlayCount(5);
  r.CountPlay();
  r.CountPlay();
  // The visible count is the stored 5 plus the 2 plays still pending.
  EXPECT_EQ(r.GetPlayCount(), 7);
  // Keeps the destructor from handing the two pending plays to a library.
  r.SetLibraryFlags(CFileInfo::eLibNoPlayCountFlush);
  CFileInfo other;
  other.CopyFrom(&r);
  // Copies take over the stored count but not the pending plays; otherwise the same two plays
  // could be flushed once per copy.
  EXPECT_EQ(other.GetPlayCount(), 5);
  EXPECT_EQ(other.GetPendingPlayCount(), 0);
  CFileInfo copied(&r);
  EXPECT_EQ(copied.GetPendingPlayCount(), 0);
  EXPECT_EQ(copied.GetStoredPlayCount(), 5);
}

TEST(FileInfo, ReleaseDeletesAtZero) {
  bool destroyed = false;
  // Must live on the heap, as the last Release deletes it. With the count starting at 0 the first
  // AddRef gives 1, and after the second Release the pointer may not be used again.
  CFileInfo* r = new Probe(&destroyed);
  EXPECT_EQ(r->AddRef(), 1);
  EXPECT_EQ(r->AddRef(), 2);
  EXPECT_EQ(r->Release(), 1);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(r->Release(), 0);
  EXPECT_TRUE(destroyed);
}

TEST(FileInfo, CloneIsIndependentAndUncounted) {
  CFileInfo r;
  r.SetPathText(L"C:\\a\\b.mp3");
  r.SetTitle(L"x");
  r.AddRef();
  CFileInfo* c = r.Clone();
  // The source holds one reference, but the clone starts at 0. Nobody has counted it, so it can be
  // deleted directly at the end.
  EXPECT_EQ(c->GetRefCount(), 0);
  c->SetTitle(L"y");
  EXPECT_STREQ(r.GetTitle(), L"x");
  EXPECT_STREQ(c->GetPath().ToString(), L"C:\\a\\b.mp3");
  delete c;
}

TEST(FileInfo, FolderPathsAndNames) {
  CFileInfo r;
  r.SetPathText(L"C:\\Music");
  // Type 25 marks a folder, whose path carries a trailing backslash. It is added when the type is
  // set after the path and also when a path is set on a record that already is a folder.
  r.SetFileType(25);
  EXPECT_STREQ(r.GetPath().ToString(), L"C:\\Music\\");
  r.SetPath(OvPath(L"C:\\Music\\Rock\\"));
  // The name of a folder is its last path part without the trailing separator.
  EXPECT_STREQ(r.GetName(), L"Rock");
  r.SetPathText(L"D:\\Pop");
  EXPECT_STREQ(r.GetPath().ToString(), L"D:\\Pop\\");
  CFileInfo f;
  f.SetPathText(L"C:\\Music\\song.mp3");
  EXPECT_STREQ(f.GetName(), L"song.mp3");
}

TEST(FileInfo, UncPathSetsVolumeRoot) {
  CFileInfo r;
  r.SetPathText(L"\\\\server\\share\\a.mp3");
  EXPECT_TRUE(r.IsNetwork());
  EXPECT_FALSE(r.GetUncPath().IsEmpty());
  // The volume root ends in a backslash, so a relative part can be appended directly.
  EXPECT_EQ(r.GetUncPath()[r.GetUncPath().GetLength() - 1], L'\\');
}

TEST(FileInfo, RegionPaths) {
  CFileInfo r;
  // The kind flag turns the last path part into a region of the file before it. The same text
  // without the flag, as in the second half of this test, is an ordinary name with region index 0.
  r.SetKindFlags(CFileInfo::eKindRegion);
  r.SetPathText(L"D:\\a\\song.wav\\Region 007");
  EXPECT_STREQ(r.GetItemPath(), L"D:\\a\\song.wav");
  EXPECT_EQ(r.GetRegionIndex(), 7);
  // Moving a region swaps the file part and keeps the region suffix; for a plain record the whole
  // path is replaced.
  r.MoveItemTo(OvPath(L"E:\\b\\new.wav"));
  EXPECT_STREQ(r.GetPath().ToString(), L"E:\\b\\new.wav\\Region 007");
  EXPECT_FALSE(r.IsLocalFile());
  CFileInfo plain;
  plain.SetPathText(L"D:\\a\\Region 007");
  EXPECT_EQ(plain.GetRegionIndex(), 0);
  plain.MoveItemTo(OvPath(L"E:\\x.mp3"));
  EXPECT_STREQ(plain.GetPath().ToString(), L"E:\\x.mp3");
}

// The name must be exactly two dots in brackets; bare dots or a third dot do not count.
TEST(FileInfo, ParentEntryNames) {
  struct Case {
    const wchar_t* name;
    bool parent;
  } cases[] = {{L"[..]", true}, {L"..", false}, {L"...", false}, {L"[...]", false}, {L"", false}};
  for (const Case& c : cases) {
    CFileInfo r;
    r.SetName(c.name);
    EXPECT_EQ(r.IsParentEntry(), c.parent) << sonvera::win32::WideToUtf8(c.name);
  }
}

// Locations that are not files on a disk are recognised by how the path begins. The drive list
// name is matched with its letter case, so the lower-case spelling passes as an ordinary path,
// while the upnp scheme is accepted in both cases.
TEST(FileInfo, PseudoPathsAndLocations) {
  struct Case {
    const wchar_t* path;
    bool fileSystem;
  } cases[] = {{L"DRIVELIST\\", false},     {L"upnp://dev/x", false}, {L"UPNP://dev/x", false},
               {L"wrkhistlist\\", false},   {L"unc_root\\", false},   {L"http://x.org/a.mp3", false},
               {L"C:\\Music\\a.mp3", true}, {L"drivelist\\", true}};
  for (const Case& c : cases) {
    CFileInfo r;
    r.SetPathText(c.path);
    EXPECT_EQ(r.IsFileSystemPath(), c.fileSystem) << sonvera::win32::WideToUtf8(c.path);
    EXPECT_EQ(r.IsSpecialLocation(), !c.fileSystem);
  }
  CFileInfo list;
  list.SetFileType(25);
  list.SetPathText(L"DRIVELIST\\");
  EXPECT_TRUE(list.IsDriveList());
  CFileInfo root;
  root.SetFileType(25);
  root.SetPathText(L"C:\\");
  EXPECT_TRUE(root.IsDriveRoot());
  // An empty path is the exception to the pairing above: it is not a special location either.
  CFileInfo empty;
  EXPECT_FALSE(empty.IsSpecialLocation());
}

// Both conditions have to hold, picture type 27 and a raw extension in either letter case.
// Changing one of them at a time shows that neither is enough.
TEST(FileInfo, RawPictures) {
  CFileInfo r;
  r.SetPathText(L"C:\\p\\img.NEF");
  r.SetFileType(27);
  EXPECT_TRUE(r.IsRawPicture());
  r.SetPathText(L"C:\\p\\img.jpg");
  EXPECT_FALSE(r.IsRawPicture());
  r.SetPathText(L"C:\\p\\img.nef");
  r.SetFileType(4);
  EXPECT_FALSE(r.IsRawPicture());
}

// No path is set, so the answer comes from the record alone. A CD track needs every bit of its
// field mask and a size that is either 44 or not set; 0x3804C lacks just the lowest bit of 0x3804D
// and fails.
TEST(FileInfo, CdTrackUpToDate) {
  CFileInfo r;
  r.SetFileType(2);
  r.SetFilledFieldMask(0x3804D);
  r.SetFileSize(44);
  EXPECT_TRUE(r.CheckUpToDate());
  CFileInfo other;
  other.SetFileType(2);
  other.SetFilledFieldMask(0x3804D);
  other.SetFileSize(45);
  EXPECT_FALSE(other.CheckUpToDate());
  CFileInfo noSize;
  noSize.SetFileType(2);
  noSize.SetFilledFieldMask(0x3804D);
  EXPECT_TRUE(noSize.CheckUpToDate());
  CFileInfo missingBits;
  missingBits.SetFileType(2);
  missingBits.SetFilledFieldMask(0x3804C);
  EXPECT_FALSE(missingBits.CheckUpToDate());
}

TEST(FileInfo, UpToDateComparesTimes) {
  CFileInfo r;
  r.SetFileType(4);
  r.SetFilledFieldMask(0x1B81EF);
  // The low half comes first in FILETIME, so the disk times 101 and 99 below differ from this one
  // by a single 100 ns step each way.
  r.SetModified(FILETIME{100, 1});
  EXPECT_FALSE(r.CheckUpToDateAgainst(FILETIME{101, 1}, 0));
  EXPECT_TRUE(r.CheckUpToDateAgainst(FILETIME{99, 1}, 0));  // newer than the disk still counts
  // Clearing the state empties the field mask, and setting it fills in the mask that the file type
  // requires, here that of type 4.
  r.SetUpToDate(false);
  EXPECT_EQ(r.GetFilledFieldMask(), 0u);
  r.SetUpToDate(true);
  EXPECT_EQ(r.GetFilledFieldMask(), 0x1B81EFu);
  EXPECT_TRUE(r.CheckUpToDate());
  CFileInfo folder;
  folder.SetFileType(25);
  EXPECT_FALSE(folder.CheckUpToDate());
  // For a folder neither mask nor time was set here; the answer turns from false to true as soon
  // as this flag is cleared.
  folder.SetFolderFlagA(false);
  EXPECT_TRUE(folder.CheckUpToDate());
}

TEST(FileInfo, MissingFileCountsAsUpToDate) {
  CFileInfo r;
  r.SetFileType(4);
  r.SetPathText(L"Z:\\no\\such\\file.mp3");
  // With no file on the disk there is nothing newer to read, so the record counts as current even
  // without its field mask. An empty path gets no such answer.
  EXPECT_TRUE(r.CheckUpToDate());
  CFileInfo empty;
  empty.SetFileType(4);
  EXPECT_FALSE(empty.CheckUpToDate());
}

TEST(FileInfo, PictureCompanionNewerIsNotUpToDate) {
  std::wstring picture = MakeFile("pic.jpg");
  // The companion shares the picture's base name and is found from that path, as the record is
  // never told about it.
  MakeFile("pic.jpx");
  SetHostTime("pic.jpg", 1000000000);
  SetHostTime("pic.jpx", 1000000500);
  CFileInfo r;
  r.SetPathText(picture.c_str());
  r.SetFileType(27);
  r.SetFilledFieldMask(0x1B075);
  r.SetModified(FileTimeOf(1000000000));
  // The picture's own time matches in both records, so the companion decides: 100 seconds stored
  // against 500 on the disk is out of date, while 500 against 500 is current.
  r.SetCompanionTime(FileTimeOf(1000000100));
  EXPECT_FALSE(r.CheckUpToDate());
  CFileInfo current;
  current.SetPathText(picture.c_str());
  current.SetFileType(27);
  current.SetFilledFieldMask(0x1B075);
  current.SetModified(FileTimeOf(1000000000));
  current.SetCompanionTime(FileTimeOf(1000000500));
  EXPECT_TRUE(current.CheckUpToDate());
}

TEST(FileInfo, ExistsIsCached) {
  std::wstring path = MakeFile("exists.mp3");
  CFileInfo r;
  r.SetPathText(path.c_str());
  EXPECT_TRUE(r.Exists());
  // Deletes the file behind the record's back to show that the first answer is kept. A new record
  // has to look again, finds nothing and also sets the missing flag.
  std::remove((sonvera::testing::TestRoot() + "/exists.mp3").c_str());
  EXPECT_TRUE(r.Exists());  // the cached answer
  CFileInfo missing;
  missing.SetPathText(path.c_str());
  EXPECT_FALSE(missing.Exists());
  EXPECT_TRUE(missing.GetLibraryFlags() & CFileInfo::eLibMissing);
  CFileInfo url;
  // An internet address is reported as existing although there is no file to look for.
  url.SetPathText(L"http://example.org/a.mp3");
  EXPECT_TRUE(url.Exists());
}

// Packs bits of the state, kind and status bytes into one word and back. The bits are not simply
// shifted: kind 0x40 becomes 0x400 but kind 0x20 becomes 0x800, so the pairs are listed one by
// one.
TEST(FileInfo, FlagsWordMapping) {
  const struct {
    int byteIndex;  // 0 state, 1 kind, 2 status
    BYTE bit;
    DWORD word;
  } cases[] = {{0, 0x04, 0x1},    {0, 0x10, 0x4},    {0, 0x20, 0x8},    {0, 0x40, 0x10},
               {1, 0x02, 0x80},   {1, 0x10, 0x200},  {1, 0x40, 0x400},  {1, 0x20, 0x800},
               {1, 0x80, 0x1000}, {2, 0x01, 0x2000}, {2, 0x02, 0x4000}, {2, 0x10, 0x8000}};
  for (const auto& c : cases) {
    CFileInfo r;
    r.SetUpToDate(true);
    // State bit 0x80 stands for up to date and appears inverted in the word, as 0x20 when it is
    // clear. It is set here so that the word holds just the bit under test.
    BYTE bytes[3] = {0x80, 0, 0};
    bytes[c.byteIndex] |= c.bit;
    r.SetStateFlags(bytes[0]);
    r.SetKindFlags(bytes[1]);
    r.SetStatusFlags(bytes[2]);
    EXPECT_EQ(r.GetFlagsWord(), c.word) << std::hex << c.word;
    CFileInfo back;
    back.SetFlagsWord(c.word);
    BYTE got[3] = {back.GetStateFlags(), back.GetKindFlags(), back.GetStatusFlags()};
    EXPECT_EQ(got[c.byteIndex] & c.bit, c.bit) << std::hex << c.word;
  }
  CFileInfo stale;
  EXPECT_EQ(stale.GetFlagsWord(), 0x20u);
  // Carried-only bits survive an import.
  CFileInfo kept;
  // These bits have no place in the word. Importing a word of 0 must leave them alone; the 0x80
  // that joins them comes from the inverted bit, which is clear in that word.
  kept.SetStateFlags(0x0B);
  kept.SetKindFlags(0x01);
  kept.SetStatusFlags(0xEC);
  kept.SetFlagsWord(0);
  EXPECT_EQ(kept.GetStateFlags(), 0x0B | 0x80);
  EXPECT_EQ(kept.GetKindFlags(), 0x01);
  EXPECT_EQ(kept.GetStatusFlags(), 0xEC);
  CFileInfo tempo;
  tempo.SetTempo(90);
  tempo.SetLoudness(1);
  // Tempo and loudness add 0x02 and 0x40 because they have values; no flag byte was set for them.
  EXPECT_EQ(tempo.GetFlagsWord() & 0x42u, 0x42u);
}

TEST(FileInfo, ExportGoldenLayout) {
  CFileInfo r;
  r.SetPathText(L"C:\\M\\s\u00fc.mp3");
  r.SetFileType(4);
  r.SetTitle(L"Tt");
  r.SetArtist(L"Ar");
  // Times are in 100 ns units: 100000000 is 10 s, exported as 10000 ms and as 441000 samples. The
  // start at 1 s gives 44100 samples, the end at 9 s gives 396900 and the marker at 2 s gives
  // 88200.
  r.SetStreamLength(100000000);  // 10 s
  r.SetStart(10000000);
  r.SetEnd(90000000);
  r.SetInMarker(20000000);
  r.SetBitrate(192.0f);
  r.SetBitrateType(1);
  r.SetLoudness(0.5f);
  // 383000 units are 0.0383 s, and times 44100 that is 1689.03, cut to 1689.
  r.SetExtraDuration(383000);  // 1689 samples
  r.SetVolumeName(L"Vol");
  r.SetSerialNumber(0x12345678);
  r.SetFileSystemName(L"NTFS");
  r.SetDriveType(2);
  r.SetUpToDate(true);
  BYTE out[1328];
  // Filled with a value that is not zero, so bytes the export leaves unwritten stand out against
  // the zeros expected in the gaps.
  std::memset(out, 0xCC, sizeof out);
  r.ExportRecord(out);

  // The expected record is put together by offset, independent of the export code. A change to one
  // of these positions breaks the exchange with whoever reads the record.
  BYTE e[1328] = {};
  auto text = [&e](size_t at, size_t size, const wchar_t* t) { WriteFieldText(e + at, size, t); };
  text(0, 260, L"s\u00fc.mp3");
  text(260, 260, L"C:\\M\\s\u00fc.mp3");
  text(520, 32, L"Vol");
  WriteU32(e + 552, 0x12345678);
  std::memcpy(e + 572, "NTFS", 4);
  WriteU32(e + 580, 4);
  // The display title joins artist and title; the separate title and artist fields follow further
  // down, 31 bytes each.
  text(584, 260, L"Ar - Tt");
  WriteU32(e + 844, 10000);
  text(848, 31, L"Tt");
  text(848 + 31, 31, L"Ar");
  WriteU16(e + 848 + 130, 0xFFFF);
  WriteF32(e + 984, 0.5f);
  WriteU32(e + 988, 0x40);
  // No tempo was set, so the export writes 120 as a default, and the flag word above lacks the
  // 0x02 that would mark a real one.
  WriteF64(e + 992, 120.0);
  WriteU32(e + 1000, 44100);
  WriteU32(e + 1004, 396900);
  text(1008, 260, L"C:\\M\\s\u00fc.mp3");
  WriteF32(e + 1280, 192.0f);
  WriteU32(e + 1284, 1);
  WriteU32(e + 1288, 1689);
  WriteU32(e + 1292, 1);
  WriteU64(e + 1304, 88200);
  // No out marker was set, so its field gets the full length, the same value as the length field
  // behind it.
  WriteU64(e + 1312, 441000);
  WriteU64(e + 1320, 441000);
  for (size_t i = 0; i < 1328; ++i) ASSERT_EQ(out[i], e[i]) << "offset " << i;
}

TEST(FileInfo, ExportStreamAndDisplayTitle) {
  CFileInfo radio;
  radio.SetFileType(35);
  radio.SetEndless(TRUE);
  // By the flag mapping, this bit on a record that is not up to date would give a word of 0x21.
  // The endless stream exports 0 instead and is marked by the 1 at offset 1300.
  radio.SetStateFlags(0x04);
  BYTE out[1328];
  radio.ExportRecord(out);
  EXPECT_EQ(ReadU32(out + 1300), 1u);
  EXPECT_EQ(ReadU32(out + 988), 0u);
  EXPECT_EQ(ReadF64(out + 992), 120.0);
  EXPECT_EQ(static_cast<LONGLONG>(ReadU64(out + 1320)),
            static_cast<LONGLONG>(static_cast<double>(0x7FFFFFFFFFFFLL) * 0.00441));
  CFileInfo noTitle;
  noTitle.SetPathText(L"C:\\x\\Some Song.mp3");
  noTitle.ExportRecord(out);
  // Without a title the file name serves as display title, minus its extension. With a title but
  // no artist, the title stands alone without the separator.
  EXPECT_EQ(ReadFieldText(out + 584, 260), L"Some Song");
  noTitle.SetTitle(L"Only");
  noTitle.ExportRecord(out);
  EXPECT_EQ(ReadFieldText(out + 584, 260), L"Only");
}

TEST(FileInfo, ExportCutsLongTexts) {
  CFileInfo r;
  // The path has 3 + 300 + 4 = 307 characters, but its field holds 260 bytes with the terminator.
  // It is cut to 259, the terminator lands at offset 260 + 259 = 519, and the volume name at 520
  // stays untouched.
  std::wstring longPath = L"C:\\" + std::wstring(300, L'p') + L".mp3";
  r.SetPathText(longPath.c_str());
  BYTE out[1328];
  r.ExportRecord(out);
  EXPECT_EQ(ReadFieldText(out + 260, 260).size(), 259u);
  EXPECT_NE(out[518], 0);
  EXPECT_EQ(out[519], 0);
  EXPECT_EQ(ReadFieldText(out + 520, 32), L"");
}

TEST(FileInfo, ExchangeRoundTrip) {
  CFileInfo r;
  // The path does not exist, so the import cannot fill values in from the disk, and what comes
  // back was carried by the buffer.
  r.SetPathText(L"Z:\\nowhere\\track.ogg");
  r.SetFileType(24);
  r.SetTitle(L"Title");
  r.SetArtist(L"Artist");
  r.SetAlbum(L"Album");
  r.SetComment(L"Comment");
  r.SetYear(1984);
  r.SetGenre(L"Rock");
  r.SetStreamLength(2000000000);
  r.SetStart(4410000);
  r.SetEnd(1900000000);
  r.SetInMarker(30000000);
  r.SetTempo(128);
  r.SetStateFlags(0x04 | 0x10 | 0x20 | 0x40);
  r.SetKindFlags(0x02 | 0x10 | 0x40 | 0x80);
  r.SetStatusFlags(0x01 | 0x02 | 0x10);
  BYTE buffer[1328];
  r.ExportRecord(buffer);
  CFileInfo back(static_cast<const void*>(buffer));
  EXPECT_EQ(back.GetFileType(), 24u);
  EXPECT_STREQ(back.GetName(), L"track.ogg");
  EXPECT_STREQ(back.GetPath().ToString(), L"Z:\\nowhere\\track.ogg");
  EXPECT_STREQ(back.GetTitle(), L"Title");
  EXPECT_STREQ(back.GetArtist(), L"Artist");
  EXPECT_STREQ(back.GetAlbum(), L"Album");
  EXPECT_STREQ(back.GetComment(), L"Comment");
  EXPECT_EQ(back.GetYear(), 1984);
  EXPECT_STREQ(back.GetGenre(), L"Rock");
  // Times travel as whole samples, and one sample lasts 10000000 / 44100, about 226.8 units. A
  // value can therefore come back off by up to that much, hence the tolerance of 227.
  EXPECT_NEAR(static_cast<double>(back.GetStart()), 4410000.0, 227.0);
  EXPECT_NEAR(static_cast<double>(back.GetEnd()), 1900000000.0, 227.0);
  EXPECT_NEAR(static_cast<double>(back.GetInMarker()), 30000000.0, 227.0);
  // The source had no out marker, but the export wrote the length in its place, so the imported
  // record has one at its end.
  EXPECT_TRUE(back.HasOutMarker());
  EXPECT_EQ(back.GetOutMarker(), back.GetStreamLength());
  EXPECT_TRUE(back.HasTempo());
  EXPECT_EQ(back.GetTempo(), 128.0f);
  // Just the four bits set above are compared, because the byte also holds the up-to-date bit.
  EXPECT_EQ(back.GetStateFlags() & 0x74, 0x74);
  EXPECT_EQ(back.GetKindFlags(), 0xD2);
  EXPECT_EQ(back.GetStatusFlags(), 0x13);
  EXPECT_EQ(back.GetStation(), nullptr);
}

TEST(FileInfo, RegionRoundTripKeepsRegionPath) {
  CFileInfo r;
  r.SetKindFlags(CFileInfo::eKindRegion);
  r.SetPathText(L"Z:\\nowhere\\song.wav\\Region 003");
  r.SetFileType(3);
  BYTE buffer[1328];
  r.ExportRecord(buffer);
  // This field carries the path of the sound file itself, without the region. The region suffix
  // has to be kept elsewhere in the record for the import to rebuild the full path and index 3.
  EXPECT_EQ(ReadFieldText(buffer + 1008, 260), L"Z:\\nowhere\\song.wav");
  CFileInfo back(static_cast<const void*>(buffer));
  EXPECT_STREQ(back.GetPath().ToString(), L"Z:\\nowhere\\song.wav\\Region 003");
  EXPECT_EQ(back.GetRegionIndex(), 3);
}

TEST(FileInfo, ImportTakesFileTimesFromDisk) {
  std::wstring path = MakeFile("import.mp3", "123456789");
  CFileInfo r;
  r.SetPathText(path.c_str());
  r.SetFileType(4);
  BYTE buffer[1328];
  r.ExportRecord(buffer);
  CFileInfo back(static_cast<const void*>(buffer));
  EXPECT_TRUE(back.HasFileSize());
  // The source record was never given a size or time, so the nine bytes are those of the file as
  // found during the import.
  EXPECT_EQ(back.GetFileSize(), 9u);
  EXPECT_NE(back.GetModified().dwHighDateTime, 0u);
  // The cast picks the constructor that reads an exchange record; a bare nullptr could also mean
  // the one that copies from another record. A null buffer leaves a new, empty record.
  CFileInfo empty(static_cast<const void*>(nullptr));
  EXPECT_EQ(empty.GetFileID(), -1);
}

// Changes the length at offset 1320 and keeps the end position at 1312 in step. An end equal to
// the old length follows the new one, so both become 1000. A shorter end of 500 stays under a
// length of 800, but is lowered to 400 when the length drops to that.
TEST(FileInfo, SetExchangeRecordLength) {
  BYTE r[1328] = {};
  EXPECT_EQ(CFileInfo::SetExchangeRecordLength(r, 1000), 0);
  EXPECT_EQ(ReadU64(r + 1320), 1000u);
  EXPECT_EQ(ReadU64(r + 1312), 1000u);
  WriteU64(r + 1312, 500);
  EXPECT_EQ(CFileInfo::SetExchangeRecordLength(r, 800), 1);
  EXPECT_EQ(ReadU64(r + 1312), 500u);
  EXPECT_EQ(CFileInfo::SetExchangeRecordLength(r, 400), 1);
  EXPECT_EQ(ReadU64(r + 1312), 400u);
}

// The style number picks the layout. Styles 2 and 3 start with a blank, and style 5 shows the hour
// just when it is not zero, with minutes and seconds at two digits.
TEST(FileInfo, FormatSystemTimeStyles) {
  SYSTEMTIME t{};
  t.wYear = 2007;
  t.wMonth = 3;
  t.wDay = 9;
  t.wHour = 0;
  t.wMinute = 3;
  t.wSecond = 7;
  struct Case {
    int style;
    WORD hour;
    const wchar_t* expected;
  } cases[] = {{1, 0, L"2007:03:09 00:03:07"}, {2, 0, L" 09.03.2007"},      {3, 14, L" 09.03.2007 14:03:07"},
               {4, 0, L"20070309000307"},      {5, 0, L"03:07"},           {5, 1, L"1:03:07"}};
  for (const Case& c : cases) {
    t.wHour = c.hour;
    OvString out;
    ASSERT_TRUE(CFileInfo::FormatSystemTime(t, out, c.style)) << c.style;
    EXPECT_STREQ(out, c.expected) << c.style;
  }
  OvString out = L"kept";
  // An unknown style returns false and leaves the output text as it was.
  EXPECT_FALSE(CFileInfo::FormatSystemTime(t, out, 6));
  EXPECT_FALSE(CFileInfo::FormatSystemTime(t, out, 0));
  EXPECT_STREQ(out, L"kept");
  SYSTEMTIME bad = t;
  bad.wMonth = 13;
  // An impossible date still returns true and puts an error text in the output, so the result
  // alone does not tell that the time was valid.
  ASSERT_TRUE(CFileInfo::FormatSystemTime(bad, out, 2));
  EXPECT_STREQ(out, L"Invalid DateTime");
  FILETIME ft = FileTimeOf(0);  // 1970-01-01 00:00:00
  ASSERT_TRUE(CFileInfo::FormatFileTime(ft, out, 4));
  EXPECT_STREQ(out, L"19700101000000");
}

namespace {

// Counts the flushes and notes how many plays were pending at that moment, since the record is
// gone by the time the test looks. Clearing open imitates a library that cannot be opened.
struct FakeLibrary : IFileInfoLibrary {
  bool open = true;
  int flushed = 0;
  int lastPending = 0;
  bool EnsureOpen() override { return open; }
  bool FlushFileInfo(CFileInfo& record) override {
    ++flushed;
    lastPending = record.GetPendingPlayCount();
    return true;
  }
};

}  // namespace

// The inner blocks end the life of the records, and the flush happens in their destructors. Two
// plays lead to one flush that reports both. Nothing pending, the suppressing flag and a library
// that will not open each leave the count at 1.
TEST(FileInfo, DestructorFlushesPendingPlays) {
  FakeLibrary library;
  SetFileInfoLibrary(&library);
  {
    CFileInfo r;
    r.CountPlay();
    r.CountPlay();
  }
  EXPECT_EQ(library.flushed, 1);
  EXPECT_EQ(library.lastPending, 2);
  {
    CFileInfo none;  // nothing pending
  }
  {
    CFileInfo suppressed;
    suppressed.CountPlay();
    suppressed.SetLibraryFlags(CFileInfo::eLibNoPlayCountFlush);
  }
  EXPECT_EQ(library.flushed, 1);
  library.open = false;
  {
    CFileInfo closed;
    closed.CountPlay();
  }
  EXPECT_EQ(library.flushed, 1);
  // The library is a local object, so later records must not find it after this test has ended.
  SetFileInfoLibrary(nullptr);
}

TEST(FileInfo, MergeLibraryState) {
  CFileInfo from;
  from.SetFileID(42);
  SYSTEMTIME t{};
  t.wYear = 2020;
  from.SetInsertionTime(t);
  from.SetHidden(true);
  from.SetFavourite(true);
  // Adds the bit to the present state, so the flags set by the calls before are kept.
  from.SetStateFlags(from.GetStateFlags() | 0x01);
  from.SetLibraryVolumeId(9);
  from.SetAnalysisState(3);
  CFileInfo into;
  into.MergeLibraryState(&from);
  EXPECT_EQ(into.GetFileID(), 42);
  // Validity travels along with the value: the insertion time was set and is marked valid, the
  // last use time was not and stays unmarked.
  EXPECT_TRUE(into.GetLibraryFlags() & CFileInfo::eLibInsertionTimeValid);
  EXPECT_FALSE(into.GetLibraryFlags() & CFileInfo::eLibLastUseTimeValid);
  EXPECT_TRUE(into.IsHidden());
  EXPECT_TRUE(into.IsFavourite());
  EXPECT_TRUE(into.GetStateFlags() & 0x01);
  EXPECT_EQ(into.GetLibraryVolumeId(), 9u);
  EXPECT_EQ(into.GetAnalysisState(), 3);
}

#include "media/detail/OrvelFM.h"

// The extension may come with or without its dot and in either case; an unknown one gives type 0.
// A known type can still have no media class and no required fields, as .jpx shows with type 28.
TEST(FileInfo, TypeTables) {
  using media_detail::COrvelFM;
  struct Case {
    const wchar_t* ext;
    UINT type;
    int mediaClass;
    DWORD mask;
  } cases[] = {{L".mp3", 4, 1, 0x1B81EF}, {L"MP3", 4, 1, 0x1B81EF}, {L".cda", 2, 1, 0x3804D},
               {L".xspf", 8, 4, 0x1807D}, {L".jpe", 27, 3, 0x1B075}, {L".m4a", 34, 1, 0x1383DF},
               {L".flac", 38, 1, 0x381EF}, {L".jpx", 28, 0, 0},      {L".asf", 5, 2, 0x58040},
               {L".xyz", 0, 0, 0},         {L"", 0, 0, 0}};
  for (const Case& c : cases) {
    UINT type = COrvelFM::LookupFileType(c.ext);
    EXPECT_EQ(type, c.type) << sonvera::win32::WideToUtf8(c.ext);
    EXPECT_EQ(COrvelFM::GetMediaClass(type), c.mediaClass);
    EXPECT_EQ(COrvelFM::GetRequiredFieldMask(type), c.mask);
  }
  EXPECT_EQ(COrvelFM::GetMediaClass(13), 3);
  EXPECT_EQ(COrvelFM::GetMediaClass(39), 0);
  EXPECT_EQ(COrvelFM::GetMediaClass(1), 0);
  EXPECT_EQ(COrvelFM::GetMediaClass(35), 1);
}

TEST(FileInfo, GenreLists) {
  using media_detail::COrvelFM;
  EXPECT_STREQ(COrvelFM::GetGenreName(17, 4), L"Rock");
  EXPECT_STREQ(COrvelFM::GetGenreName(125, 8), L"Dance Hall");
  // The list ends at index 125. A larger number is first reduced to its low byte, so 256 + 17
  // finds the same entry as 17.
  EXPECT_EQ(COrvelFM::GetGenreName(126, 4), nullptr);
  EXPECT_STREQ(COrvelFM::GetGenreName(256 + 17, 4), L"Rock");  // taken as a byte
  EXPECT_EQ(COrvelFM::GetGenreName(17, 27), nullptr);         // the picture list is empty
  EXPECT_EQ(COrvelFM::GetGenreNumber(L"rock", 4), 17u);
  EXPECT_EQ(COrvelFM::GetGenreNumber(L"Nope", 4), 0xFFFFu);
  // The file type selects the genre list. Rock is missing from the list for type 6, which gives
  // 0xFFFF, whereas type 0 answers 0, so comparing with 0xFFFF does not catch both.
  EXPECT_EQ(COrvelFM::GetGenreNumber(L"Rock", 6), 0xFFFFu);
  EXPECT_EQ(COrvelFM::GetGenreNumber(L"Rock", 0), 0u);
}

TEST(FileInfo, ListedFilesAndDeviceFormats) {
  using namespace media_detail;
  EXPECT_TRUE(IsListedMediaFile(OvPath(L"C:\\a.FLAC")));
  EXPECT_TRUE(IsListedMediaFile(OvPath(L"C:\\a.cue")));
  EXPECT_FALSE(IsListedMediaFile(OvPath(L"C:\\a.txt")));
  EXPECT_FALSE(IsListedMediaFile(OvPath(L"C:\\a.jpg")));
  CFileInfo list;
  list.SetPathText(L"C:\\a.M3U");
  list.SetFileType(8);
  EXPECT_TRUE(IsPlaylistFile(list));
  // The type stays 8, so the extension alone makes the difference here.
  list.SetPathText(L"C:\\a.xspf");
  EXPECT_FALSE(IsPlaylistFile(list));
  struct Case {
    UINT format, type;
  } cases[] = {{1, 1}, {8, 8}, {9, 0}, {10, 10}, {22, 0}, {35, 35}, {36, 38}, {41, 0},
               {42, 27}, {52, 27}, {53, 0}, {54, 8}, {61, 8}, {64, 22}, {65, 0}};
  for (const Case& c : cases) EXPECT_EQ(MapDeviceFormatToFileType(c.format), c.type) << c.format;
  // Gives the smallest prime not below the argument, so 13 stays 13 and 120 skips to 127. For 0
  // the answer is 1.
  EXPECT_EQ(NextPrime(0), 1u);
  EXPECT_EQ(NextPrime(4), 5u);
  EXPECT_EQ(NextPrime(13), 13u);
  EXPECT_EQ(NextPrime(120), 127u);
}

TEST(FileInfo, ExchangeTextIsAnsiCutWithinItsField) {
  // The first expected literal is split after its last hex escape, because the e behind it is a
  // hex digit too and would be read as part of the escape.
  const struct {
    const wchar_t* text;
    size_t field;
    std::string bytes;  // what the field holds up to its terminator
  } cases[] = {
      {L"Größe", 10, "Gr\xF6\xDF" "e"},           // Windows-1252
      {L"abcdef", 4, "abc"},                       // cut to the field minus one byte
      {L"x\u2605y", 8, "x?y"},                    // not in the code page
      {L"\u20AC", 4, "\x80"},                     // the euro sign of 1252
  };
  for (const auto& c : cases) {
    BYTE field[16];
    // The buffer is longer than the widest field, so the byte right behind the field keeps this
    // filler and reveals a write past the end.
    std::memset(field, 0xEE, sizeof field);
    WriteFieldText(field, c.field, c.text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(field)), c.bytes) << c.field;
    for (size_t i = c.bytes.size(); i < c.field; ++i) EXPECT_EQ(field[i], 0) << "zero-filled";
    EXPECT_EQ(field[c.field], 0xEE) << "nothing past the field";
  }
  BYTE field[10];
  WriteFieldText(field, 10, L"Größe");
  EXPECT_EQ(ReadFieldText(field, 10), L"Größe");
}

// The location of a library-kind row is its folder without the trailing
// separator; any other record answers its path as it is.
TEST(FileInfoLocation, LibraryKindRowsAnswerTheirFolder) {
  struct Case {
    const wchar_t* path;
    bool libraryKind;
    const wchar_t* location;
  } const cases[] = {
      {L"C:\\Musik\\Jazz\\So What.mp3", true, L"C:\\Musik\\Jazz"},
      {L"C:\\Musik\\Jazz\\So What.mp3", false, L"C:\\Musik\\Jazz\\So What.mp3"},
      {L"\\\\server\\share\\Lied.ogg", true, L"\\\\server\\share"},
      {L"http://radio.example/stream.mp3", false, L"http://radio.example/stream.mp3"},
      {L"", true, L""},
  };
  for (const Case& c : cases) {
    CFileInfo record;
    record.SetPathText(c.path);
    // Set after the path, so the location has to follow the flag as it is when asked for.
    if (c.libraryKind) record.SetKindFlags(record.GetKindFlags() | CFileInfo::eKindLibraryFlag16);
    EXPECT_EQ(std::wstring(c.location), static_cast<const wchar_t*>(record.GetLocationText())) << c.path;
  }
}

// One entry per path whatever its letter case, made on the first lookup
// and numbered in that order; the entry keeps the path as it first came.
TEST(FileInfoPathTable, OneEntryPerPathIgnoringCase) {
  CFileInfo a, b, c, none;
  a.SetPathText(L"C:\\Tabelle\\Erster Titel.mp3");
  b.SetPathText(L"c:\\TABELLE\\erster titel.MP3");
  c.SetPathText(L"C:\\Tabelle\\Zweiter Titel.mp3");
  // This lookup has to come first, since the entry keeps the spelling of the record that created
  // it. The record with other letter case then gets the same pointer, so the table is shared
  // between records.
  const CFileInfo::SPathEntry* first = a.LookupPathEntry();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, b.LookupPathEntry());
  EXPECT_EQ(std::wstring(L"C:\\Tabelle\\Erster Titel.mp3"), static_cast<const wchar_t*>(first->path));
  const CFileInfo::SPathEntry* second = c.LookupPathEntry();
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first, second);
  // Checks the order and not exact numbers, so the test does not depend on how many entries were
  // made before.
  EXPECT_GT(second->sequence, first->sequence);
  EXPECT_EQ(second, c.LookupPathEntry());
  // A record without a path gets no entry.
  EXPECT_EQ(nullptr, none.LookupPathEntry());
}
