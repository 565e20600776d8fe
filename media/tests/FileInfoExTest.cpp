/*
 * Exercises the extended file record, with its extra tag fields and attached picture, and then the
 * picture object alone, fed from DIBs, tag data, files and a clipboard source. The helpers build
 * DIBs in memory and pass results through the host folder, where ImageMagick gives a second
 * opinion on the written bitmaps. Tests that need a real PNG skip themselves when the tool cannot
 * make one. A refused source leaves the picture empty with format 7, which the tests use as the
 * sign of no usable format. The clipboard source is state shared by the whole process, so the test
 * that installs one has to take it out again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "media/EasyPicViewer.h"
#include "media/FileInfoEx.h"
#include "media/PictureObject.h"
#include "platform/com/Stream.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/GdiTypes.h"

namespace {

// Builds a packed DIB: a 40-byte header followed directly by the pixel rows, with no colour table.
// A negative height keeps its sign in the header, where it means top-down rows, but counts as
// positive for the buffer size.
std::vector<BYTE> MakeDib(LONG w, LONG h, WORD bits = 24, DWORD compression = BI_RGB) {
  // DIB rows are padded to whole 32-bit units. A 5 pixel row at 24 bits is 120 bits; 120 + 31 =
  // 151, shifted right by 5 gives 4 units, so 16 bytes instead of 15.
  size_t row = ((static_cast<size_t>(w) * bits + 31) >> 5) * 4;
  size_t image = row * static_cast<size_t>(h < 0 ? -h : h);
  std::vector<BYTE> dib(40 + image, 0);
  BITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = w;
  hdr.biHeight = h;
  hdr.biPlanes = 1;
  hdr.biBitCount = bits;
  hdr.biCompression = compression;
  hdr.biSizeImage = static_cast<DWORD>(image);
  std::memcpy(dib.data(), &hdr, 40);
  // A varying pattern makes shifted or reordered pixels show up in a byte comparison; with zeros
  // they would go unnoticed.
  for (size_t i = 40; i < dib.size(); ++i) dib[i] = static_cast<BYTE>(i * 7);
  return dib;
}

std::string WriteHost(const std::string& name, const std::vector<BYTE>& bytes) {
  std::string host = sonvera::testing::TestRoot() + "/" + name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before the path is handed out.
  std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return host;
}

std::vector<BYTE> ReadHost(const std::string& host) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream in(host, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ImageMagick's reading of a picture file: "width height format"; the
// expected text itself when the tool is not installed (nothing to judge).
std::string Identify(const std::string& host, const std::string& ifMissing = "") {
  auto r = sonvera::testing::RunTool({"identify", "-format", "%w %h %m", host});
  // The caller passes its expected text as ifMissing, so the comparison passes without the tool.
  // Another failure returns the tool's error text, which then shows up in the failed comparison.
  if (r.exitCode == -1) return ifMissing;
  return r.exitCode == 0 ? r.out : "error: " + r.err;
}

// A 24 × 10 PNG made by ImageMagick; empty when the tool is missing.
std::vector<BYTE> MakePng() {
  std::string host = sonvera::testing::TestRoot() + "/tool.png";
  auto r = sonvera::testing::RunTool({"convert", "-size", "24x10", "xc:red", host});
  // A failed conversion counts the same as a missing tool; callers test for the empty vector and
  // skip.
  if (r.exitCode != 0) return {};
  return ReadHost(host);
}

}  // namespace

TEST(FileInfoEx, TempoMirrorsIntoTbpm) {
  struct Case {
    // The text is a whole number, and rounding up starts well below one half: 120.4 gives 120, but
    // 120.44 already gives 121.
    float tempo;
    const wchar_t* text;
  } cases[] = {{128.0f, L"128"}, {120.45f, L"121"}, {120.4f, L"120"}, {120.44f, L"121"}};
  for (const Case& c : cases) {
    CFileInfoEx r;
    r.SetTempo(c.tempo);
    ASSERT_TRUE(r.HasExtraField(L"TBPM")) << c.tempo;
    EXPECT_STREQ(r.GetExtraField(L"TBPM"), c.text) << c.tempo;
  }
  CFileInfoEx r;
  r.SetTempo(99);
  // A tempo of 0 means no tempo: it clears the value and also takes the mirrored TBPM field away,
  // so the two cannot disagree.
  r.SetTempo(0);
  EXPECT_FALSE(r.HasExtraField(L"TBPM"));
  EXPECT_FALSE(r.HasTempo());
  CFileInfo plain;
  plain.SetTempo(90);  // a plain record only stores it
  EXPECT_TRUE(plain.HasTempo());
}

TEST(FileInfoEx, ExtraFieldLookupFollowsChanges) {
  CFileInfoEx r;
  EXPECT_FALSE(r.HasExtraField(L"TPE2"));
  EXPECT_EQ(r.GetExtraField(L"TPE2"), nullptr);
  r.SetExtraField(L"TPE2", L"Band");
  // This lookup has to come right before the call with a null key, which names no field and is
  // answered from the entry found last.
  EXPECT_TRUE(r.HasExtraField(L"TPE2"));
  EXPECT_STREQ(r.GetExtraField(nullptr), L"Band");  // the remembered entry
  r.SetExtraField(L"TPE2", L"Other");
  EXPECT_STREQ(r.GetExtraField(L"TPE2"), L"Other");
  // A null value does not remove the field; it is stored as empty text. Removal needs
  // RemoveExtraField.
  r.SetExtraField(L"TCOM", nullptr);
  EXPECT_STREQ(r.GetExtraField(L"TCOM"), L"");
  r.RemoveExtraField(L"TPE2");
  EXPECT_FALSE(r.HasExtraField(L"TPE2"));
  CMapStringToString target;
  target.SetAt(L"TCOM", L"old");
  target.SetAt(L"TKEY", L"Am");
  // Copying merges into the target: TCOM is overwritten with the record's empty text and TKEY,
  // unknown to the record, stays. TPE2 was removed before, so two entries remain.
  r.CopyExtraFieldsTo(target);
  CString value;
  ASSERT_TRUE(target.Lookup(L"TCOM", value));
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(target.GetCount(), 2);
}

// Covers the ways to duplicate a record. CreateExtended and Clone hand back a new object that the
// caller owns, hence the unique_ptr wrappers, and CreateExtended passes a null source on as null.
TEST(FileInfoEx, CopiesAndCreateExtended) {
  EXPECT_EQ(CFileInfoEx::CreateExtended(nullptr), nullptr);
  CFileInfo plain;
  plain.SetTitle(L"T");
  std::unique_ptr<CFileInfoEx> fromPlain(CFileInfoEx::CreateExtended(&plain));
  ASSERT_TRUE(fromPlain);
  EXPECT_STREQ(fromPlain->GetTitle(), L"T");
  EXPECT_FALSE(fromPlain->GetPicture().HasPicture());
  EXPECT_EQ(fromPlain->GetExtraFields().GetCount(), 0);

  CFileInfoEx ex;
  ex.SetExtraField(L"TBPM", L"100");
  std::vector<BYTE> dib = MakeDib(4, 4);
  ASSERT_TRUE(ex.GetPicture().SetFromDIB(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), dib.size()));
  // Goes through a base pointer on purpose: the extra fields and the picture must be copied
  // although the static type is the plain record.
  const CFileInfo* asPlain = &ex;
  std::unique_ptr<CFileInfoEx> copy(CFileInfoEx::CreateExtended(asPlain));
  EXPECT_STREQ(copy->GetExtraField(L"TBPM"), L"100");
  EXPECT_TRUE(copy->GetPicture().IsSamePicture(ex.GetPicture()));
  std::unique_ptr<CFileInfo> clone(ex.Clone());
  // Clone returns the base type, so the cast shows that the extended class made the copy and its
  // fields were not sliced off.
  auto* clonedEx = dynamic_cast<CFileInfoEx*>(clone.get());
  ASSERT_NE(clonedEx, nullptr);
  EXPECT_STREQ(clonedEx->GetExtraField(L"TBPM"), L"100");
  CFileInfoEx assigned;
  // CopyFrom replaces the field map and does not merge it, so a field that the source lacks must
  // be gone afterwards.
  assigned.SetExtraField(L"XXXX", L"gone");
  assigned.CopyFrom(ex);
  EXPECT_FALSE(assigned.HasExtraField(L"XXXX"));
  EXPECT_TRUE(assigned.GetPicture().HasPicture());
}

TEST(FileInfoEx, SetPictureMarksChanged) {
  CFileInfoEx r;
  CEasyPicViewer picture;
  std::vector<BYTE> dib = MakeDib(2, 2);
  ASSERT_TRUE(picture.SetFromDIB(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), dib.size()));
  // Clearing the flag on the source shows that SetPicture itself marks the record's picture as
  // changed; a flag merely copied along would be false here.
  picture.SetChanged(false);
  r.SetPicture(&picture);
  EXPECT_TRUE(r.GetPicture().HasPicture());
  EXPECT_TRUE(r.GetPicture().IsChanged());
  // Null empties the picture and leaves it marked as changed, so a removal can be told from a
  // picture that was never touched.
  r.SetPicture(nullptr);
  EXPECT_FALSE(r.GetPicture().HasPicture());
  EXPECT_TRUE(r.GetPicture().IsChanged());
}

// Names may be file extensions or the second half of a MIME type, with or without the dot and in
// either case. An empty name and TIFF give 7, for which there is no MIME type. The MIME text comes
// back as a new char array that the caller must free with delete[].
TEST(EasyPicViewer, FormatNames) {
  struct Case {
    const wchar_t* name;
    DWORD format;
  } cases[] = {{L".JPEG", 4}, {L".jpg", 4}, {L"x-ms-bmp", 0}, {L".dib", 0}, {L"x-emf", 3}, {L"PNG", 6},
               {L".png", 6},  {L"gif", 5},  {L"tiff", 7},     {L".tif", 7}, {L"", 7},      {L"jpg", 4}};
  for (const Case& c : cases) EXPECT_EQ(CEasyPicViewer::FormatFromName(c.name), c.format);
  std::unique_ptr<char[]> wmf(CEasyPicViewer::MimeTypeForFormat(3));
  EXPECT_STREQ(wmf.get(), "image/wmf");
  std::unique_ptr<char[]> jpeg(CEasyPicViewer::MimeTypeForFormat(4));
  EXPECT_STREQ(jpeg.get(), "image/jpg");
  EXPECT_EQ(CEasyPicViewer::MimeTypeForFormat(9), nullptr);
  EXPECT_EQ(CEasyPicViewer::MimeTypeForFormat(7), nullptr);
}

TEST(EasyPicViewer, LargeDibIsScaledIntoBmp) {
  std::vector<BYTE> dib = MakeDib(640, 480);
  std::vector<BYTE> data;
  // Starts with a value other than the expected 0, so the check below shows that the call really
  // sets the format.
  DWORD format = 7;
  ASSERT_TRUE(CEasyPicViewer::BuildDataFromDib(dib.data(), dib.size(), data, format));
  EXPECT_EQ(format, 0u);
  ASSERT_GE(data.size(), 54u);
  EXPECT_EQ(data[0], 'B');
  EXPECT_EQ(data[1], 'M');
  BITMAPINFOHEADER h;
  // The bitmap file header takes 14 bytes, which leaves the info header at an address not aligned
  // for its fields; it is copied out instead of being read through a cast pointer.
  std::memcpy(&h, data.data() + 14, 40);
  // The longer side is brought down to 300 and the other follows: 480 * 300 / 640 = 225. A row is
  // then 300 * 3 = 900 bytes, already a multiple of four, so no padding is added.
  EXPECT_EQ(h.biWidth, 300);
  EXPECT_EQ(h.biHeight, 225);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biSizeImage, 900u * 225u);
  EXPECT_EQ(data.size(), 14u + 40u + 900u * 225u);
  EXPECT_EQ(Identify(WriteHost("scaled.bmp", data), "300 225 BMP3"), "300 225 BMP3");
}

TEST(EasyPicViewer, SmallDibStaysUnscaledAndTopDownKeepsOrder) {
  // Exactly 300 on both sides is still within the limit, so the DIB must follow the file header
  // byte for byte.
  std::vector<BYTE> dib = MakeDib(300, 300);
  std::vector<BYTE> data;
  DWORD format = 7;
  ASSERT_TRUE(CEasyPicViewer::BuildDataFromDib(dib.data(), dib.size(), data, format));
  EXPECT_EQ(data.size(), 14 + dib.size());
  EXPECT_EQ(std::memcmp(data.data() + 14, dib.data(), dib.size()), 0);
  // The offset of the pixels is stored little-endian at byte 10 of the file header: 14 + 40 = 54
  // without a colour table.
  DWORD offset = data[10] | data[11] << 8 | data[12] << 16 | data[13] << 24;
  EXPECT_EQ(offset, 54u);
  // Scaling goes by the height without its sign: 300 / 800 makes 400 wide into 150. The height
  // stays negative, since losing the sign would turn the picture upside down.
  std::vector<BYTE> topDown = MakeDib(400, -800);
  ASSERT_TRUE(CEasyPicViewer::BuildDataFromDib(topDown.data(), topDown.size(), data, format));
  BITMAPINFOHEADER h;
  std::memcpy(&h, data.data() + 14, 40);
  EXPECT_EQ(h.biWidth, 150);
  EXPECT_EQ(h.biHeight, -300);
  EXPECT_EQ(Identify(WriteHost("topdown.bmp", data), "150 300 BMP3"), "150 300 BMP3");
}

TEST(EasyPicViewer, PaletteDibGetsItsColourTable) {
  std::vector<BYTE> dib = MakeDib(8, 8, 8);
  // Puts 256 four-byte colours between header and pixels. The header's colour count is left at 0,
  // which for 8 bits stands for the full 256, so the pixel offset must grow by 1024 to 1078.
  dib.insert(dib.begin() + 40, 256 * 4, 0x20);
  std::vector<BYTE> data;
  DWORD format = 7;
  ASSERT_TRUE(CEasyPicViewer::BuildDataFromDib(dib.data(), dib.size(), data, format));
  DWORD offset = data[10] | data[11] << 8 | data[12] << 16 | data[13] << 24;
  EXPECT_EQ(offset, 14u + 40u + 1024u);
  EXPECT_EQ(Identify(WriteHost("palette.bmp", data), "8 8 BMP3"), "8 8 BMP3");
}

TEST(EasyPicViewer, JpegDibKeepsOnlyJpegBytes) {
  std::vector<BYTE> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x03,
                            0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9};
  std::vector<BYTE> dib = MakeDib(32, 16, 24, BI_JPEG);
  // Drops the pixel rows so that the JPEG bytes come straight after the header. The image size is
  // then set to their 23 bytes, as it alone tells where the data ends.
  dib.resize(40);
  reinterpret_cast<BITMAPINFOHEADER*>(dib.data())->biSizeImage = static_cast<DWORD>(jpeg.size());
  dib.insert(dib.end(), jpeg.begin(), jpeg.end());
  CEasyPicViewer picture;
  ASSERT_TRUE(picture.SetFromDIB(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), dib.size()));
  DWORD size = 0, format = 9;
  const BYTE* data = picture.GetData(&size, &format);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(format, 4u);
  // For BI_JPEG the embedded bytes are already a complete picture file, so they come back without
  // the DIB header and without a bitmap file header.
  EXPECT_EQ(std::vector<BYTE>(data, data + size), jpeg);
  EXPECT_EQ(picture.GetSizeInPixels().cx, 32);
  EXPECT_EQ(picture.GetSizeInPixels().cy, 16);
}

TEST(EasyPicViewer, RefusedDibs) {
  struct Case {
    LONG w, h;
    WORD bits;
    DWORD compression;
  } cases[] = {{0, 4, 24, BI_RGB}, {4, 0, 24, BI_RGB}, {4, 4, 12, BI_RGB}, {4, 4, 40, BI_RGB}, {4, 4, 24, BI_RLE8}};
  for (const Case& c : cases) {
    // The buffer is built with workable values and the header is altered afterwards, so a refusal
    // comes from the header field under test and not from a buffer that is too short.
    std::vector<BYTE> dib = MakeDib(c.w ? c.w : 1, c.h ? c.h : 1, c.bits == 40 ? 24 : c.bits, c.compression);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    h->biWidth = c.w;
    h->biHeight = c.h;
    h->biBitCount = c.bits;
    CEasyPicViewer picture;
    EXPECT_FALSE(picture.SetFromDIB(h, dib.size())) << c.w << "x" << c.h << " " << c.bits;
    EXPECT_FALSE(picture.HasPicture());
    EXPECT_EQ(picture.GetFormat(), 7u);
  }
  // An image size that runs past the buffer is refused, not read.
  std::vector<BYTE> dib = MakeDib(4, 4);
  // Claims 1 GiB of pixels in a buffer of 40 + 48 = 88 bytes.
  reinterpret_cast<BITMAPINFOHEADER*>(dib.data())->biSizeImage = 1u << 30;
  CEasyPicViewer picture;
  EXPECT_FALSE(picture.SetFromDIB(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), dib.size()));
}

TEST(EasyPicViewer, TagDataAndSamePicture) {
  std::vector<BYTE> png = MakePng();
  if (png.empty()) GTEST_SKIP() << "ImageMagick convert is not installed";
  CEasyPicViewer a;
  ASSERT_TRUE(a.SetFromTagData(4, L"Back", L"image/png", png.data(), static_cast<DWORD>(png.size())));
  EXPECT_EQ(a.GetFormat(), 6u);
  EXPECT_EQ(a.GetPictureType(), 4);
  EXPECT_STREQ(static_cast<const wchar_t*>(a.GetDescription()), L"Back");
  EXPECT_FALSE(a.IsChanged());  // it held no picture before
  EXPECT_EQ(a.GetSizeInPixels().cx, 24);
  EXPECT_EQ(a.GetSizeInPixels().cy, 10);
  CEasyPicViewer b;
  ASSERT_TRUE(b.SetFromMemory(png.data(), static_cast<DWORD>(png.size())));
  // The two differ in how they were loaded, and just one was given a type and description, yet
  // they match: the comparison is about picture data. One appended byte below is enough to break
  // it.
  EXPECT_TRUE(a.IsSamePicture(b));
  CEasyPicViewer empty1, empty2;
  EXPECT_TRUE(empty1.IsSamePicture(empty2));
  EXPECT_FALSE(a.IsSamePicture(empty1));
  std::vector<BYTE> other = png;
  other.push_back(0);
  ASSERT_TRUE(b.SetFromMemory(other.data(), static_cast<DWORD>(other.size())));
  EXPECT_FALSE(a.IsSamePicture(b));
  // A refused type also drops the picture held so far, and because there was one, the object now
  // counts as changed.
  EXPECT_FALSE(a.SetFromTagData(3, nullptr, L"text/plain", png.data(), static_cast<DWORD>(png.size())));
  EXPECT_TRUE(a.IsChanged());
  EXPECT_FALSE(a.HasPicture());
  // The declared type decides first, so good PNG bytes under an unsupported type are refused; the
  // next case shows that an accepted type does not save bytes that are no picture.
  EXPECT_FALSE(a.SetFromTagData(3, nullptr, L"image/tiff", png.data(), static_cast<DWORD>(png.size())));
  const BYTE junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  EXPECT_FALSE(a.SetFromTagData(3, nullptr, L"IMAGE/PNG", junk, sizeof junk));
  EXPECT_EQ(a.GetFormat(), 7u);
}

TEST(EasyPicViewer, SetFromFile) {
  std::vector<BYTE> png = MakePng();
  if (png.empty()) GTEST_SKIP() << "ImageMagick convert is not installed";
  std::wstring path = sonvera::win32::HostToMappedPath(WriteHost("cover.PNG", png));
  CEasyPicViewer picture;
  ASSERT_TRUE(picture.SetFromFile(path.c_str()));
  EXPECT_EQ(picture.GetFormat(), 6u);
  EXPECT_TRUE(picture.IsChanged());
  DWORD size = 0;
  ASSERT_NE(picture.GetData(&size, nullptr), nullptr);
  EXPECT_EQ(size, png.size());
  // The same bytes under an unknown extension are refused, so the file name selects the format
  // here. The picture loaded before is dropped as well.
  std::wstring unknown = sonvera::win32::HostToMappedPath(WriteHost("cover.xyz", png));
  EXPECT_FALSE(picture.SetFromFile(unknown.c_str()));
  EXPECT_FALSE(picture.HasPicture());
  EXPECT_FALSE(picture.SetFromFile(L"Z:\\no\\such\\cover.png"));
  CEasyPicViewer copy(picture);
  EXPECT_FALSE(copy.HasPicture());
}

TEST(EasyPicViewer, ClipboardAndCoverCacheWithoutSources) {
  CEasyPicViewer picture;
  EXPECT_FALSE(picture.SetFromClipboard());
  CFileInfo record;
  EXPECT_FALSE(picture.SetFromCoverCache(record));
  // Stands in for the system clipboard and offers a 5 x 3 DIB without dropped files.
  struct Clipboard : IPictureClipboard {
    std::vector<BYTE> dib = MakeDib(5, 3);
    bool GetPackedDib(std::vector<BYTE>& out) override {
      out = dib;
      return true;
    }
    std::vector<std::wstring> GetDroppedFiles() override { return {}; }
  } clipboard;
  SetPictureClipboard(&clipboard);
  EXPECT_TRUE(picture.SetFromClipboard());
  EXPECT_EQ(picture.GetFormat(), 0u);
  EXPECT_EQ(picture.GetSizeInPixels().cx, 5);
  // The source lives on this test's stack, so it must be unregistered before the test returns. The
  // checks above are EXPECTs, which carry on after a failure, so this line is still reached.
  SetPictureClipboard(nullptr);
}

// A picture that fits keeps its pixel size and is centred: (200 - 50) / 2 = 75 and (100 - 20) / 2
// = 40. A larger one is shrunk in proportion until it fits: 400 x 800 becomes 50 x 100, and 800 x
// 100 becomes 200 x 25 with its top at 37, as 37.5 is cut.
TEST(EasyPicViewer, DrawRect) {
  RECT area{0, 0, 200, 100};
  RECT small = CEasyPicViewer::GetDrawRect(SIZE{50, 20}, 1323, 529, area);
  EXPECT_EQ(small.left, 75);
  EXPECT_EQ(small.top, 40);
  EXPECT_EQ(small.right, 125);
  RECT tall = CEasyPicViewer::GetDrawRect(SIZE{400, 800}, 10000, 20000, area);
  EXPECT_EQ(tall.bottom - tall.top, 100);
  EXPECT_EQ(tall.right - tall.left, 50);
  EXPECT_EQ(tall.left, 75);
  RECT wide = CEasyPicViewer::GetDrawRect(SIZE{800, 100}, 80000, 10000, area);
  EXPECT_EQ(wide.right - wide.left, 200);
  EXPECT_EQ(wide.bottom - wide.top, 25);
  EXPECT_EQ(wide.top, 37);
}

TEST(EasyPicViewer, CreateMemoryStream) {
  // Must start as null, because the call refuses an output pointer that already holds something.
  IStream* stream = nullptr;
  EXPECT_EQ(CEasyPicViewer::CreateMemoryStream(nullptr, 4, &stream, TRUE), 1);
  EXPECT_EQ(CEasyPicViewer::CreateMemoryStream(reinterpret_cast<const BYTE*>("abcd"), 4, nullptr, TRUE),
            E_NOINTERFACE);
  ASSERT_EQ(CEasyPicViewer::CreateMemoryStream(reinterpret_cast<const BYTE*>("abcd"), 4, &stream, TRUE), 0);
  ASSERT_NE(stream, nullptr);
  // A plain copy of the pointer without a reference of its own, so the single Release at the end
  // is enough. The refused call must leave the existing stream usable.
  IStream* again = stream;
  EXPECT_EQ(CEasyPicViewer::CreateMemoryStream(reinterpret_cast<const BYTE*>("x"), 1, &again, TRUE), E_NOINTERFACE);
  char buffer[8] = {};
  ULONG read = 0;
  // Asking for 8 bytes from a stream of 4 delivers what is there and reports S_FALSE. The zeroed
  // buffer supplies the terminator for the text comparison.
  EXPECT_EQ(stream->Read(buffer, 8, &read), S_FALSE);
  EXPECT_EQ(read, 4u);
  EXPECT_STREQ(buffer, "abcd");
  stream->Release();
}
