// OvEXIF against exiftool and exiv2: what the library reads in JPEGs that
// exiftool tagged, what the tools read after the library changed them, and
// files the library must refuse.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "exif/OvExif.h"
#include "exif/tests/ExifTestFiles.h"

using namespace OvExif;
using namespace exiftest;

namespace {

// Every type, both byte orders of the tests, the Exif, GPS and
// Interoperability IFDs and a thumbnail in IFD1.
const char kTags[] =
    "-EXIF:Make=Canon '-EXIF:Model=EOS 5D' -EXIF:Orientation#=6 -EXIF:XResolution=72 -EXIF:YResolution=300 "
    "-EXIF:ResolutionUnit#=2 '-EXIF:Artist=Jane Doe' '-EXIF:ModifyDate=2004:07:15 18:30:05' "
    "'-EXIF:DateTimeOriginal=2003:01:02 03:04:05' -EXIF:ExposureTime=1/250 -EXIF:FNumber=2.8 -EXIF:ISO=200 "
    "-EXIF:ExposureCompensation=-0.7 -EXIF:BrightnessValue=-1.25 -EXIF:ShutterSpeedValue=1/256 "
    "-EXIF:ApertureValue=2.8 -EXIF:Flash#=1 -EXIF:FocalLength=7.2 '-EXIF:UserComment=Hello wörld ☃' "
    "-EXIF:ExifImageWidth=64 -EXIF:ColorSpace#=1 -EXIF:InteropIndex=R98 -GPS:GPSVersionID=2.3.0.0 "
    "-GPS:GPSLatitude=51.5 -GPS:GPSLatitudeRef=N -GPS:GPSLongitude=7.25 -GPS:GPSLongitudeRef=W "
    "-GPS:GPSAltitude=123.4 -GPS:GPSAltitudeRef#=0 -GPS:GPSMapDatum=WGS-84 -GPS:GPSProcessingMethod=GPS";

// Takes over the caller's reference. The text is copied before Release, since the pointer from
// GetString may die with the object. A null string gives an empty text.
std::wstring Text(IOvExifString* string) {
  std::wstring text = string ? string->GetString() : L"";
  if (string) string->Release();
  return text;
}

// Uses EXPECT because ASSERT returns without a value and so works only in void functions. After a
// failure text is still null, and Text turns that into an empty string.
std::wstring ValueText(const IOvExifTag* tag) {
  IOvExifString* text = nullptr;
  EXPECT_EQ(eOk, tag->GetValueText(text)) << tag->GetTagId();
  return Text(text);
}

double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// If the getter fails, 0/0 gives NaN, which no EXPECT_NEAR accepts, so the comparison fails as
// well.
double Rational(const IOvExifTag* tag, unsigned long index = 0) {
  unsigned long num = 0, den = 0;
  EXPECT_EQ(eOk, tag->GetRationalAt(num, den, index)) << tag->GetTagId();
  return double(num) / double(den);
}

// How one tag's value is compared with exiftool's (-n) value.
using Compare = std::function<void(const IOvExifTag*, const std::string&)>;

// Goes through the typed getter, so a tag that is not readable as a string fails here even if its
// display text would match.
void Ascii(const IOvExifTag* tag, const std::string& value) {
  IOvExifString* text = nullptr;
  ASSERT_EQ(eOk, tag->GetString(text));
  EXPECT_EQ(Wide(value), Text(text)) << tag->GetTagId();
}
void Date(const IOvExifTag* tag, const std::string& value) {
  SYSTEMTIME t{};
  ASSERT_EQ(eOk, tag->GetDateTime(t));
  char text[64];
  // Rebuilds the EXIF form with colons and zero padding, such as 2004:07:15 18:30:05, so the two
  // sides can be compared as strings.
  std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  EXPECT_EQ(value, text) << tag->GetTagId();
}
void Short(const IOvExifTag* tag, const std::string& value) {
  short v = 0;
  ASSERT_EQ(eOk, tag->GetShort(v));
  // GetShort returns a signed value; the cast brings 40000 back from -25536 before it is compared.
  EXPECT_EQ(std::stol(value), long(uint16_t(v))) << tag->GetTagId();
}
// Also used for PixelXDimension, which exiftool stores as SHORT, so GetLong has to accept the
// narrower type.
void Long(const IOvExifTag* tag, const std::string& value) {
  long v = 0;
  ASSERT_EQ(eOk, tag->GetLong(v));
  EXPECT_EQ(std::stol(value), v) << tag->GetTagId();
}
void Ratio(const IOvExifTag* tag, const std::string& value) {
  EXPECT_NEAR(Number(value), Rational(tag), 1e-9) << tag->GetTagId();
}
// Adds degrees, minutes and seconds: 51.5 is stored as 51, 30 and 0, giving 51 + 30/60. The
// hemisphere is a separate tag with its own row, so a longitude of 7.25 W is compared as positive
// 7.25.
void Degrees(const IOvExifTag* tag, const std::string& value) {
  EXPECT_NEAR(Number(value), Rational(tag, 0) + Rational(tag, 1) / 60 + Rational(tag, 2) / 3600, 1e-9);
}
// APEX aperture: exiftool gives the F-number.
void Apex(const IOvExifTag* tag, const std::string& value) {
  // The F-number is 2 to the power of half the APEX value: about 2.97 gives 2.8. The tolerance is
  // wider than for plain ratios because the stored fraction only approximates a logarithm.
  EXPECT_NEAR(Number(value), std::pow(2.0, Rational(tag) / 2), 1e-6);
}
// Signed rationals have no raw getter: their text has two decimals.
void SRatio(const IOvExifTag* tag, const std::string& value) {
  // Rounding to two decimals moves a value by up to 0.005; the extra 1e-9 absorbs floating-point
  // error right at that limit.
  EXPECT_NEAR(Number(value), std::wcstod(ValueText(tag).c_str(), nullptr), 0.005 + 1e-9) << tag->GetTagId();
}
// APEX shutter speed: exiftool gives the exposure time.
void Shutter(const IOvExifTag* tag, const std::string& value) {
  // An exposure of 0.00390625 s has the reciprocal 256 and must read "1/256 sec". Rounding keeps a
  // reciprocal such as 255.9999 from being cut to 255. The form suits only exposures shorter than
  // a second.
  EXPECT_EQ(L"1/" + std::to_wstring(long(std::lround(1 / Number(value)))) + L" sec", ValueText(tag));
}
void Bytes(const IOvExifTag* tag, const std::string& value) {
  std::wstring text = ValueText(tag);
  for (auto& c : text)
    if (c == L'.') c = L' ';
  EXPECT_EQ(Wide(value), text) << tag->GetTagId();
}
// Serves the tags of type UNDEFINED that begin with a character code; the display text is the
// decoded form, without that code.
void Comment(const IOvExifTag* tag, const std::string& value) { EXPECT_EQ(Wide(value), ValueText(tag)); }

// Ties a library id to the place where exiftool reports the same tag. The group is part of the key
// because 0x0001 occurs in both GPS and InteropIFD.
struct Expected {
  EExifTagId id;
  const char* group;
  int number;
  Compare compare;
};

// The table has to match the tagged file in both directions: a tag read without a row fails the
// test, and so does a row whose tag was not read. Adding a tag to kTags therefore needs a row
// here. Some rows, such as YCbCrPositioning, are not set in kTags but still occur in the file.
const Expected kExpected[] = {
    {eTagMake, "IFD0", 0x010F, Ascii},
    {eTagModel, "IFD0", 0x0110, Ascii},
    {eTagOrientation, "IFD0", 0x0112, Short},
    {eTagXResolution, "IFD0", 0x011A, Ratio},
    {eTagYResolution, "IFD0", 0x011B, Ratio},
    {eTagResolutionUnit, "IFD0", 0x0128, Short},
    {eTagDateTime, "IFD0", 0x0132, Date},
    {eTagArtist, "IFD0", 0x013B, Ascii},
    {eTagYCbCrPositioning, "IFD0", 0x0213, Short},
    {eTagExposureTime, "ExifIFD", 0x829A, Ratio},
    {eTagFNumber, "ExifIFD", 0x829D, Ratio},
    {eTagISOSpeedRatings, "ExifIFD", 0x8827, Short},
    {eTagDateTimeOriginal, "ExifIFD", 0x9003, Date},
    {eTagShutterSpeedValue, "ExifIFD", 0x9201, Shutter},
    {eTagApertureValue, "ExifIFD", 0x9202, Apex},
    {eTagBrightnessValue, "ExifIFD", 0x9203, SRatio},
    {eTagExposureBiasValue, "ExifIFD", 0x9204, SRatio},
    {eTagFlash, "ExifIFD", 0x9209, Short},
    {eTagFocalLength, "ExifIFD", 0x920A, Ratio},
    {eTagUserComment, "ExifIFD", 0x9286, Comment},
    {eTagColorSpace, "ExifIFD", 0xA001, Short},
    {eTagPixelXDimension, "ExifIFD", 0xA002, Long},
    {eTagInteroperabilityIndex, "InteropIFD", 0x0001, Ascii},
    {eTagGPSVersionID, "GPS", 0x0000, Bytes},
    {eTagGPSLatitudeRef, "GPS", 0x0001, Ascii},
    {eTagGPSLatitude, "GPS", 0x0002, Degrees},
    {eTagGPSLongitudeRef, "GPS", 0x0003, Ascii},
    {eTagGPSLongitude, "GPS", 0x0004, Degrees},
    {eTagGPSAltitudeRef, "GPS", 0x0005, Bytes},
    {eTagGPSAltitude, "GPS", 0x0006, Ratio},
    {eTagGPSMapDatum, "GPS", 0x0012, Ascii},
    {eTagGPSProcessingMethod, "GPS", 0x001B, Comment},
    {eTagJPEGInterchangeFormatLength, "IFD1", 0x0202, Long},
};

const Expected* ExpectedOf(EExifTagId id) {
  for (const Expected& row : kExpected)
    if (row.id == id) return &row;
  return nullptr;
}

// The parameter is the byte order mark, "II" for little-endian or "MM" for big-endian, and the
// file is built in that order.
class ExifInterop : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The language is process-wide state, and the comparisons depend on it: Shutter expects the
    // text " sec", for example.
    SetLanguageID(0x0809);
    folder_ = TempFolder();
    std::string thumb = folder_ + "/thumb.jpg";
    ASSERT_EQ(0, exiftest::Run("convert -size 16x12 xc:green " + Quote(thumb)));
    // The "<=" makes exiftool take the thumbnail's value from the file just made, not from the
    // argument's text.
    path_ = MakeTaggedJpeg(folder_, "photo.jpg", GetParam(), std::string(kTags) + " '-ThumbnailImage<=" + thumb + "'");
    std::string order;
    exiftest::Run("exiftool -n -s3 -ExifByteOrder " + Quote(path_), &order);
    // Confirms that the file really has the requested order; otherwise both runs could test the
    // same one unnoticed.
    ASSERT_EQ(std::string(GetParam()) + "\n", order);
  }
  std::string folder_, path_;
};

TEST_P(ExifInterop, EveryTagReadEqualsExiftools) {
  auto tool = ExiftoolTags(path_);
  OvExifContext context;
  ASSERT_EQ(eOk, context.ReadFromFile(Wide(path_).c_str()));
  IOvExifTagIterator* iterator = nullptr;
  ASSERT_EQ(eOk, context.GetTagIterator(iterator));
  std::set<int> compared;
  IOvExifTag* tag = nullptr;
  // Any result other than eOk ends the loop, so an early error would show up below as rows that
  // were not read.
  while (iterator->Next(tag) == eOk) {
    EExifTagId id = tag->GetTagId();
    // Tags the library does not know, and the pointers and the thumbnail
    // offset it manages itself, have no value of exiftool to match.
    if (id != eTagUnknown && id != eTagInteroperabilityIFDPointer && id != eTagJPEGInterchangeFormat) {
      const Expected* row = ExpectedOf(id);
      EXPECT_TRUE(row) << "a tag of the file the test does not compare: " << id;
      if (row) {
        auto found = tool.find({row->group, row->number});
        EXPECT_NE(found, tool.end()) << "exiftool does not read " << row->group << " " << row->number;
        // A tag that exiftool does not report has no value to compare; the failure is already
        // recorded and the walk goes on to the remaining tags.
        if (found != tool.end()) row->compare(tag, found->second);
        compared.insert(id);
      }
    }
    tag->Release();
  }
  iterator->Release();
  // Catches tags the library dropped silently, which the loop above cannot notice because it sees
  // only what the iterator delivers.
  for (const Expected& row : kExpected) EXPECT_TRUE(compared.count(row.id)) << "not read: " << row.id;

  // The thumbnail is exiftool's thumbnail.
  std::string thumbnail;
  exiftest::Run("exiftool -b -ThumbnailImage " + Quote(path_), &thumbnail);
  unsigned long size = 0;
  ASSERT_EQ(eOk, context.GetThumbnailSize(size));
  // Stops the test on unequal sizes, since the memcmp below would otherwise run past the shorter
  // block.
  ASSERT_EQ(thumbnail.size(), size);
  ASSERT_TRUE(context.GetThumbnail());
  EXPECT_EQ(0, std::memcmp(thumbnail.data(), context.GetThumbnail(), size));
}

TEST_P(ExifInterop, AnEditIsReadByExiftoolAndExiv2AndLeavesThePictureAlone) {
  // A private picture stays private.
  ASSERT_EQ(0, chmod(path_.c_str(), 0600));
  std::vector<uint8_t> before = ReadBytes(path_);
  {
    // The context lives only in this block, so everything checked afterwards comes from the file
    // and not from memory.
    OvExifContext context;
    ASSERT_EQ(eOk, context.ReadFromFile(Wide(path_).c_str()));
    // CreateTag must succeed both for tags the file already has, such as Make, and for new ones,
    // such as Software. A failed ASSERT leaves only the lambda; the test continues with the next
    // change.
    auto set = [&](EExifTagId id, const std::function<EError(IOvExifTag*)>& change) {
      IOvExifTag* tag = nullptr;
      ASSERT_EQ(eOk, context.CreateTag(id, tag)) << id;
      EXPECT_EQ(eOk, change(tag)) << id;
      tag->Release();
    };
    set(eTagMake, [](IOvExifTag* t) { return t->SetString(L"Nikon Corporation"); });
    set(eTagSoftware, [](IOvExifTag* t) { return t->SetString(L"sonvera"); });
    set(eTagOrientation, [](IOvExifTag* t) { return t->SetShort(3); });
    set(eTagExposureTime, [](IOvExifTag* t) {
      unsigned long v[] = {1, 500};
      return t->SetRationals(v, 1);
    });
    set(eTagExposureBiasValue, [](IOvExifTag* t) {
      // -3/2 is read back as -1.5 by exiftool and as the raw fraction by exiv2.
      long v[] = {-3, 2};
      return t->SetSRationals(v, 1);
    });
    set(eTagUserComment, [](IOvExifTag* t) { return t->SetString(L"Grüße aus Köln ☃"); });
    set(eTagGPSLatitude, [](IOvExifTag* t) {
      // Three fractions for 48 degrees, 8 minutes and 3000/100 = 30 seconds. The last is
      // deliberately not in lowest terms, so the exiv2 check can show that the pair is stored as
      // given.
      unsigned long v[] = {48, 1, 8, 1, 3000, 100};
      return t->SetRationals(v, 3);
    });
    set(eTagPixelYDimension, [](IOvExifTag* t) { return t->SetLong(480); });
    ASSERT_EQ(eOk, context.WriteToFile(Wide(path_).c_str()));
  }
  std::vector<uint8_t> after = ReadBytes(path_);
  struct stat written {};
  ASSERT_EQ(0, stat(path_.c_str(), &written));
  // The mask drops the file type bits of st_mode and keeps the permissions. A file newly created
  // for the write would not have 0600 by itself.
  EXPECT_EQ(0600u, written.st_mode & 07777u);
  EXPECT_EQ(ScanData(before), ScanData(after)) << "the picture after the APP segments changed";
  // Two empty results would also compare equal, so the check above proves something only if there
  // is picture data.
  EXPECT_FALSE(ScanData(after).empty());

  auto tool = ExiftoolTags(path_);
  // The extra parentheses are needed because the preprocessor would split the macro's arguments at
  // the comma inside the braces. A missing tag yields an empty string here and fails the
  // comparison.
  EXPECT_EQ("Nikon Corporation", (tool[{"IFD0", 0x010F}]));
  EXPECT_EQ("sonvera", (tool[{"IFD0", 0x0131}]));
  EXPECT_EQ("3", (tool[{"IFD0", 0x0112}]));
  EXPECT_EQ("0.002", (tool[{"ExifIFD", 0x829A}]));
  EXPECT_EQ("-1.5", (tool[{"ExifIFD", 0x9204}]));
  EXPECT_EQ("Grüße aus Köln ☃", (tool[{"ExifIFD", 0x9286}]));
  EXPECT_NEAR(48 + 8 / 60.0 + 30 / 3600.0, Number(tool[{"GPS", 0x0002}]), 1e-9);
  EXPECT_EQ("480", (tool[{"ExifIFD", 0xA003}]));
  // exiftool stored the width as SHORT where the table declares LONG: the
  // untouched value is written back as it was stored.
  EXPECT_EQ("64", (tool[{"ExifIFD", 0xA002}]));
  // Untouched tags and the thumbnail are still there.
  EXPECT_EQ("Jane Doe", (tool[{"IFD0", 0x013B}]));
  EXPECT_EQ("R98", (tool[{"InteropIFD", 0x0001}]));
  EXPECT_EQ("WGS-84", (tool[{"GPS", 0x0012}]));
  std::string order;
  exiftest::Run("exiftool -n -s3 -ExifByteOrder " + Quote(path_), &order);
  // The edit must keep the byte order it found and not switch to a fixed one.
  EXPECT_EQ(std::string(GetParam()) + "\n", order);
  std::string warnings;
  exiftest::Run("exiftool -s3 -validate -warning -a " + Quote(path_) + " 2>&1", &warnings);
  // "rror" matches both "Error" and "error". Mere warnings are tolerated and errors are not; 2>&1
  // brings stderr into the searched text.
  EXPECT_EQ(std::string::npos, warnings.find("rror")) << warnings;

  EXPECT_EQ("Nikon Corporation", Exiv2Value(path_, "Exif.Image.Make"));
  EXPECT_EQ("3", Exiv2Value(path_, "Exif.Image.Orientation"));
  EXPECT_EQ("1/500", Exiv2Value(path_, "Exif.Photo.ExposureTime"));
  EXPECT_EQ("-3/2", Exiv2Value(path_, "Exif.Photo.ExposureBiasValue"));
  // The comment as stored ends in one zero unit, which exiv2 shows.
  std::string exiv2Comment = Exiv2Value(path_, "Exif.Photo.UserComment");
  while (!exiv2Comment.empty() && exiv2Comment.back() == 0) exiv2Comment.pop_back();
  EXPECT_EQ("charset=Unicode Grüße aus Köln ☃", exiv2Comment);
  EXPECT_EQ("48/1 8/1 3000/100", Exiv2Value(path_, "Exif.GPSInfo.GPSLatitude"));

  // And the library reads back what it wrote.
  OvExifContext again;
  // A fresh context is used, so the value must come from the file.
  ASSERT_EQ(eOk, again.ReadFromFile(Wide(path_).c_str()));
  const IOvExifTag* comment = nullptr;
  // The const pointer selects the const overload of GetTag, because a reference to a pointer to a
  // changeable tag cannot bind to it.
  ASSERT_EQ(eOk, again.GetTag(eTagUserComment, comment));
  EXPECT_EQ(L"Grüße aus Köln ☃", ValueText(comment));
  comment->Release();
}

// Each TEST_P above runs once per value, so reading and editing are covered in both orders.
INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifInterop, ::testing::Values("II", "MM"));

// A write that cannot finish (here: the file size limit is reached) fails
// and leaves the old file whole.
TEST(ExifWrite, AFailedWriteLeavesTheOldFileWhole) {
  std::string folder = TempFolder();
  std::string path = MakeTaggedJpeg(folder, "photo.jpg", "II", "-EXIF:Make=Canon");
  std::vector<uint8_t> before = ReadBytes(path);
  // The size limit applies to a whole process, so it is set in a child and cannot disturb the test
  // runner or later tests.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write return an
    // error, which is the case the library has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    OvExifContext context;
    // Exit code 2 tells a failed read from the 1 of a write that did not fail as expected.
    if (context.ReadFromFile(Wide(path).c_str()) != eOk) _exit(2);
    IOvExifTag* tag = nullptr;
    context.CreateTag(eTagImageDescription, tag);
    // The long text makes the new file larger than the old one, so the write is bound to meet the
    // limit.
    tag->SetString(std::wstring(3000, L'x').c_str());
    tag->Release();
    // The limit is 100 bytes below the old size, so a full new copy cannot be completed either.
    rlimit limit{before.size() - 100, before.size() - 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit skips the exit handlers and buffered output the child inherited from the test runner,
    // which must not run or appear twice.
    _exit(context.WriteToFile(Wide(path).c_str()) == eFailed ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // False if a signal ended the child, so a crash is not mistaken for an exit code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the write did not fail";
  EXPECT_EQ(before, ReadBytes(path)) << "the old file was changed";
  std::string left;
  exiftest::Run("ls " + Quote(folder), &left);
  EXPECT_EQ("photo.jpg\n", left) << "a temporary file was left behind";
}

// A JPEG without EXIF gets a new segment after its APP0; the picture
// stays, and the quick test sees the data.
TEST(ExifWrite, AFileWithoutExifGetsANewSegment) {
  std::string folder = TempFolder();
  std::string path = folder + "/plain.jpg";
  ASSERT_EQ(0, exiftest::Run("convert -size 64x48 gradient:red-blue " + Quote(path)));
  std::vector<uint8_t> before = ReadBytes(path);
  EXPECT_EQ(eNoExif, OvExifContext::IsTaggedFile(Wide(path).c_str()));
  OvExifContext context;
  // The failed read must leave the context usable, because the new tag is created in this same
  // object.
  EXPECT_EQ(eNoExif, context.ReadFromFile(Wide(path).c_str()));
  IOvExifTag* tag = nullptr;
  ASSERT_EQ(eOk, context.CreateTag(eTagArtist, tag));
  ASSERT_EQ(eOk, tag->SetString(L"Jane Doe"));
  tag->Release();
  ASSERT_EQ(eOk, context.WriteToFile(Wide(path).c_str()));
  std::vector<uint8_t> after = ReadBytes(path);
  EXPECT_EQ(ScanData(before), ScanData(after));
  ASSERT_GT(after.size(), 21u);
  // SOI takes 2 bytes and the JFIF APP0 18, so the new segment starts at offset 20 with 0xFF and
  // has its marker byte at 21.
  EXPECT_EQ(0xE1, after[21]) << "the segment follows the APP0";
  EXPECT_EQ("Jane Doe", (ExiftoolTags(path)[{"IFD0", 0x013B}]));
  EXPECT_EQ("Jane Doe", Exiv2Value(path, "Exif.Image.Artist"));
  EXPECT_EQ(eOk, OvExifContext::IsTaggedFile(Wide(path).c_str()));
  std::string png = folder + "/photo.png";
  exiftest::Run("cp " + Quote(path) + " " + Quote(png));
  // The copy still holds a tagged JPEG, so the refusal can come only from its name.
  EXPECT_EQ(eBadExtension, OvExifContext::IsTaggedFile(Wide(png).c_str()));
  EXPECT_EQ(eBadExtension, context.ReadFromFile(Wide(png).c_str()));
  // The .jpg name passes the extension check, so this reaches the attempt to open the file.
  EXPECT_EQ(eCannotOpen, context.ReadFromFile(Wide(folder + "/missing.jpg").c_str()));
}

// Segments built from a good one, each broken in one place: every read
// ends in an error, never in a crash or a read outside the data.
TEST(ExifRead, TruncatedAndHostileSegmentsAreRefused) {
  std::string folder = TempFolder();
  std::string path = MakeTaggedJpeg(folder, "photo.jpg", "II", "-EXIF:Make=Canon -EXIF:ExposureTime=1/250");
  std::vector<uint8_t> good = ReadBytes(path);
  OvExifContext probe;
  // Shows that the unspoiled data reads well, so each error below comes from the change made to
  // it.
  ASSERT_EQ(eOk, probe.ReadFromBuffer(good.data(), good.size()));
  size_t app1 = 20;  // after SOI and the JFIF APP0
  ASSERT_EQ(0xE1, good[app1 + 1]);
  // Ten bytes precede the TIFF header: the marker and the length with 2 each, and the 6 of the
  // Exif identifier.
  size_t tiff = app1 + 10;
  // Writes the low byte first, which is right only because the file was made with order "II".
  auto at16 = [&](std::vector<uint8_t>& b, size_t p, unsigned v) { b[p] = uint8_t(v), b[p + 1] = uint8_t(v >> 8); };
  auto at32 = [&](std::vector<uint8_t>& b, size_t p, uint32_t v) {
    at16(b, p, v & 0xFFFF), at16(b, p + 2, v >> 16);
  };
  // The TIFF header is 8 bytes long and IFD0 is taken to follow it directly. Its first 2 bytes
  // count the entries, and each entry has 12 bytes, with the value count at 4 and the value or its
  // offset at 8.
  size_t ifd0 = tiff + 8;
  size_t entry0 = ifd0 + 2;
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    // The result required of the file read, and also of the buffer read unless truncates is set. A
    // segment not recognised as Exif gives eNoExif; one that is recognised but cannot be followed
    // gives eFailed.
    EError expected;
    bool truncates = false;  // a buffer read fills the rest with zeros
  } cases[] = {
      {"cut inside the IFD", [&](auto& b) { b.resize(ifd0 + 20); }, eFailed, true},
      {"cut inside the header", [&](auto& b) { b.resize(tiff + 3); }, eFailed, true},
      {"no Exif identifier", [&](auto& b) { b[app1 + 4] = 'X'; }, eNoExif},
      {"bad byte order mark", [&](auto& b) { b[tiff] = 'X'; }, eFailed},
      {"IFD0 beyond the segment", [&](auto& b) { at32(b, tiff + 4, 0x7FFFFFF0); }, eFailed},
      {"IFD0 inside the header", [&](auto& b) { at32(b, tiff + 4, 4); }, eFailed},
      {"513 entries", [&](auto& b) { at16(b, ifd0, 513); }, eFailed},
      {"entries past the end", [&](auto& b) { at16(b, ifd0, 500); }, eFailed},
      {"a count that overflows", [&](auto& b) { at32(b, entry0 + 4, 0x40000001); }, eFailed},
      {"a value offset past the end", [&](auto& b) { at32(b, entry0 + 8, 0xFFFFFFF0); }, eFailed},
      {"segment length larger than the file", [&](auto& b) {
         b.resize(app1 + 200);
         // JPEG segment lengths are big-endian whatever the TIFF order, so this claims 0xFFF0 =
         // 65520 bytes where only about 200 remain.
         b[app1 + 2] = 0xFF, b[app1 + 3] = 0xF0;
       }, eFailed, true},
      {"segment length below its header", [&](auto& b) { b[app1 + 2] = 0, b[app1 + 3] = 4; }, eNoExif},
  };
  for (const Case& c : cases) {
    // Each case spoils its own copy, so the damage does not add up from one case to the next.
    std::vector<uint8_t> bad = good;
    c.spoil(bad);
    OvExifContext context;
    EError fromBuffer = context.ReadFromBuffer(bad.data(), bad.size());
    if (!c.truncates) {
      EXPECT_EQ(c.expected, fromBuffer) << c.name;
    }
    std::string badPath = folder + "/bad.jpg";
    WriteBytes(badPath, bad);
    // The same context is read into again, so the failed buffer read before it must not affect
    // this result.
    EXPECT_EQ(c.expected, context.ReadFromFile(Wide(badPath).c_str())) << c.name;
    // A refused read must not leave behind tags it had parsed before meeting the error.
    EXPECT_EQ(0, context.GetNumTags()) << c.name;
  }
}

}  // namespace
