// The file record plug-ins read and fill: type codes both ways, the path
// marker, tags, duration and picture size as the plug-ins see them.

#include <gtest/gtest.h>

#include "portable/devices/RCPtr.h"
#include "portable/plugins/OvPortableFileInfo.h"

namespace {

using portable::CRCPtr;

// Checks the file record from both of its sides: the program uses the COvPortableFileInfo methods,
// a plug-in the IOvPFileInfo interface of the same object. Most tests write through one side and
// read through the other, so they pin down the conversion between the two. The tables list type
// codes per direction, because the two mappings are not inverses of each other.
struct ToPluginCase {
  UINT type;
  const wchar_t* path;
  int plugin;
};

TEST(OvPortableFileInfo, GivesPluginTypeCodes) {
  // Types 5 and 27 depend on the file's extension, compared without regard to case: type 5 gives
  // 40 for "a.AIF" and 5 for "a.wav". An unlisted picture extension such as ".xyz" keeps the plain
  // 27, while types 9, 36 and 37 have no plug-in code and give 0.
  const ToPluginCase cases[] = {
      {4, L"C:\\m\\a.mp3", 4},    {5, L"C:\\m\\a.asf", 41},  {5, L"C:\\m\\a.AIF", 40},  {5, L"C:\\m\\a.wav", 5},
      {22, L"C:\\m\\s", 64},      {27, L"C:\\p\\a.Tif", 43}, {27, L"C:\\p\\a.png", 51}, {27, L"C:\\p\\a.JPEG", 42},
      {27, L"C:\\p\\a.xyz", 27},  {38, L"C:\\m\\a.flac", 36}, {9, L"C:\\m\\u", 0},       {36, L"C:\\m\\s", 0},
      {37, L"C:\\m\\s", 0},       {25, L"C:\\m\\f\\", 25},   {35, L"C:\\m\\r", 35},
  };
  for (const ToPluginCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << std::wstring(c.path).size());
    CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
    record->SetPathText(c.path);
    record->SetFileType(c.type);
    EXPECT_EQ(record->GetType(), c.plugin);
  }
}

struct FromPluginCase {
  int plugin;
  UINT type;
};

TEST(OvPortableFileInfo, TakesPluginTypeCodes) {
  // Codes 40 and 41 come back as 0 although type 5 hands them out, so a type 5 record does not
  // survive the round trip. Picture codes 42 and 52 both fold into 27, and 36 and 64 return to 38
  // and 22.
  const FromPluginCase cases[] = {{1, 1},   {7, 7},   {8, 8},   {54, 8},  {61, 8},  {9, 0},   {22, 0}, {40, 0},
                                  {41, 0},  {27, 27}, {42, 27}, {52, 27}, {53, 0},  {36, 38}, {64, 22}, {25, 25},
                                  {35, 35}, {0, 0},   {62, 0}};
  for (const FromPluginCase& c : cases) {
    SCOPED_TRACE(c.plugin);
    CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
    static_cast<IOvPFileInfo*>(record.Get())->SetType(c.plugin);
    EXPECT_EQ(record->GetFileType(), c.type);
  }
}

TEST(OvPortableFileInfo, SetPathDropsOnlyTheDeviceMarker) {
  const struct {
    // The marker is two underscores directly followed by a backslash. The underscores go and the
    // backslash stays as the start of the path; one underscore, or two before a letter, are stored
    // unchanged.
    const wchar_t* in;
    const wchar_t* stored;
  } cases[] = {{L"__\\Music\\a.mp3", L"\\Music\\a.mp3"}, {L"_\\x", L"_\\x"}, {L"__x\\y", L"__x\\y"}};
  for (const auto& c : cases) {
    CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
    // A borrowed pointer to the same object: the CRCPtr holds the reference, so the pointer is
    // good as long as record lives.
    IOvPFileInfo* face = record.Get();
    face->SetPath(c.in);
    EXPECT_EQ(std::wstring(face->GetPath()), c.stored);
    // The prefix is the first three characters as they came in, whether or not a marker was cut
    // off: "__\" for the first path, "__x" for the last.
    EXPECT_EQ(record->GetPathPrefix(), std::wstring(c.in).substr(0, 3));
  }
}

TEST(OvPortableFileInfo, FolderTypeGivesThePathItsSeparator) {
  CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
  IOvPFileInfo* face = record.Get();
  face->SetPath(L"\\Music\\Rock");
  // The path is already there when the folder type arrives, and setting the type appends the
  // backslash.
  face->SetType(25);
  EXPECT_EQ(std::wstring(face->GetPath()), L"\\Music\\Rock\\");
}

TEST(OvPortableFileInfo, TagsAnswerAllNoneOrPart) {
  CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
  IOvPFileInfo* face = record.Get();
  const wchar_t *title = nullptr, *artist = nullptr, *album = nullptr, *comment = nullptr, *genre = nullptr;
  int16_t year = 0;
  EXPECT_EQ(face->GetTags(&title, &artist, &album, &year, &comment, &genre), kOvPNoData);
  // Null texts and year 0 count as not given, so the artist alone makes the answer partial.
  face->SetTags(nullptr, L"Artist", nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(face->GetTags(&title, &artist, &album, &year, &comment, &genre), kOvPPartialData);
  EXPECT_EQ(title, nullptr);
  EXPECT_EQ(std::wstring(artist), L"Artist");
  // The artist is null here, yet the answer below is complete: a null leaves the artist from the
  // earlier call in place.
  face->SetTags(L"Title", nullptr, L"Album", 1999, L"Comment", L"Genre");
  EXPECT_EQ(face->GetTags(&title, &artist, &album, &year, &comment, &genre), kOvPSuccess);
  EXPECT_EQ(std::wstring(title), L"Title");
  EXPECT_EQ(year, 1999);
  EXPECT_EQ(std::wstring(genre), L"Genre");
}

TEST(OvPortableFileInfo, DurationInSamplesOf44100) {
  CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
  IOvPFileInfo* face = record.Get();
  int64_t samples = 0;
  EXPECT_EQ(face->GetDuration(&samples), kOvPNoData);
  // Lengths are in units of 100 ns, so 10000000 is one second or 44100 samples. Backwards, 88200
  // samples are two seconds or 20000000 units.
  record->SetStreamLength(10000000);
  EXPECT_EQ(face->GetDuration(&samples), kOvPSuccess);
  EXPECT_EQ(samples, 44100);
  EXPECT_EQ(face->SetDuration(88200), kOvPSuccess);
  EXPECT_EQ(record->GetStreamLength(), 20000000);
}

TEST(OvPortableFileInfo, PictureSizeOnlyForPictures) {
  CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
  IOvPFileInfo* face = record.Get();
  // Starting at -1 shows that the 0 found in third was really written.
  int w = -1, h = -1, third = -1;
  record->SetFileType(4);
  // The size is stored even while the type is no picture; the type decides only when it is read,
  // so the same 640 by 480 appears once the type is 27.
  face->SetPictureSize(640, 480, 0);
  EXPECT_EQ(face->GetPictureSize(&w, &h, &third), kOvPNotSupported);
  record->SetFileType(27);
  EXPECT_EQ(face->GetPictureSize(&w, &h, &third), kOvPPartialData);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(third, 0);
}

}  // namespace
