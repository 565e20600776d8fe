// The context's tag model and texts through the exported class: creating,
// finding, removing and walking tags, the size limit, copies, and the value
// texts in the chosen language.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exif/OvExif.h"

using namespace OvExif;

namespace {

// Takes over the caller's reference: the characters are copied before the Release, so the result
// outlives the library's string. Null gives an empty text.
std::wstring Text(IOvExifString* string) {
  std::wstring text = string ? string->GetString() : L"";
  if (string) string->Release();
  return text;
}

// The caller gets a reference and must Release it. A failure is only recorded, with the tag id,
// because ASSERT_EQ can't be used in a function that returns a value.
IOvExifTag* Make(OvExifContext& context, EExifTagId id) {
  IOvExifTag* tag = nullptr;
  EXPECT_EQ(eOk, context.CreateTag(id, tag)) << id;
  return tag;
}

std::wstring ValueText(IOvExifTag* tag) {
  IOvExifString* text = nullptr;
  EXPECT_EQ(eOk, tag->GetValueText(text));
  return Text(text);
}

TEST(ExifModel, ANewContextIsEmpty) {
  OvExifContext context;
  EXPECT_EQ(0, context.GetNumTags());
  EXPECT_EQ(nullptr, context.GetThumbnail());
  // The path couldn't be written anyway, so eNothingToWrite shows that an empty context is turned
  // away for being empty.
  EXPECT_EQ(eNothingToWrite, context.WriteToFile(L"/nonexistent/photo.jpg"));
  IOvExifTagIterator* iterator = nullptr;
  ASSERT_EQ(eOk, context.GetTagIterator(iterator));
  IOvExifTag* tag = nullptr;
  EXPECT_EQ(eEndOfTags, iterator->Next(tag));
  iterator->Release();
}

TEST(ExifModel, AGpsTagBringsItsTableAndPointerAndLeavesWithThem) {
  OvExifContext context;
  IOvExifTag* latitude = Make(context, eTagGPSLatitude);
  // One call made two entries: the latitude and the pointer to its GPS table.
  EXPECT_EQ(2, context.GetNumTags());
  IOvExifTag* changeable = nullptr;
  // For a changeable tag GetTag refuses the pointer with eReservedTag, but for a const tag it
  // hands it out. The cast below selects that const overload.
  EXPECT_EQ(eReservedTag, context.GetTag(eTagGPSInfoIFDPointer, changeable));
  const IOvExifTag* pointer = nullptr;
  ASSERT_EQ(eOk, static_cast<const OvExifContext&>(context).GetTag(eTagGPSInfoIFDPointer, pointer));
  pointer->Release();
  latitude->Release();
  // Latitude was the sole GPS tag, so the pointer goes with it and the count falls from 2 to 0.
  // Repeating the removal, with nothing left to remove, is eOk and no error.
  EXPECT_EQ(eTagRemoved, context.RemoveTag(eTagGPSLatitude));
  EXPECT_EQ(0, context.GetNumTags());
  EXPECT_EQ(eOk, context.RemoveTag(eTagGPSLatitude));  // no GPS table any more
}

TEST(ExifModel, TheWalkGoesIfd0GpsExifWithoutThePointers) {
  OvExifContext context;
  for (EExifTagId id : {eTagFNumber, eTagGPSAltitude, eTagMake, eTagOrientation}) {
    IOvExifTag* tag = Make(context, id);
    tag->Release();
  }
  // Four tags made here plus the pointers to the Exif and GPS tables. The iterator passes over
  // those two, so the walk yields four.
  EXPECT_EQ(6, context.GetNumTags());
  IOvExifTagIterator* iterator = nullptr;
  ASSERT_EQ(eOk, context.GetTagIterator(iterator));
  std::vector<EExifTagId> walked;
  IOvExifTag* tag = nullptr;
  while (iterator->Next(tag) == eOk) {
    walked.push_back(tag->GetTagId());
    tag->Release();
  }
  iterator->Release();
  EXPECT_EQ((std::vector<EExifTagId>{eTagMake, eTagOrientation, eTagGPSAltitude, eTagFNumber}), walked);
}

TEST(ExifModel, TypesAndValuesOfTags) {
  OvExifContext context;
  IOvExifTag* orientation = Make(context, eTagOrientation);
  short s = 0;
  EXPECT_EQ(eNoValue, orientation->GetShort(s));
  // Setters are strict, getters lenient: SetLong is refused although 3 would fit a short, while
  // GetLong below widens the stored short 4.
  EXPECT_EQ(eTypeMismatch, orientation->SetLong(3));
  EXPECT_EQ(eOk, orientation->SetShort(4));
  long l = 0;
  EXPECT_EQ(eOk, orientation->GetLong(l));
  EXPECT_EQ(4, l);
  orientation->Release();
  IOvExifTag* make = Make(context, eTagMake);
  EXPECT_EQ(eOk, make->SetString(L"\u00C4"));
  EXPECT_EQ(L"?", ValueText(make));
  make->Release();
  IOvExifTag* slong = Make(context, eTagImageWidth);
  EXPECT_EQ(eTypeMismatch, slong->SetSLong(5));
  slong->Release();
}

// Every tag of the table is an object of its row's class: it takes the
// setter of its declared type and refuses every other one, and what it
// stored reads back through the getter of that type.
TEST(ExifModel, EveryKnownTagTakesOnlyTheSetterOfItsClass) {
  // The order must match the initializer of `results` below, because one index serves both;
  // kSetters is their number and stays last.
  enum Setter { kBytes, kString, kShorts, kLongs, kRationals, kUndefined, kSRationals, kSLongs, kSetters };
  // Maps an Exif type number to the setters that must succeed. No case sets kSLongs, so every tag
  // has to refuse SetSLongs, and a type without a case has to refuse all eight.
  const auto expected = [](unsigned short type, EExifTagId id) {
    std::vector<bool> takes(kSetters, false);
    switch (type) {
      case 1: takes[kBytes] = true; break;
      case 2: takes[kString] = true; break;
      case 3: takes[kShorts] = true; break;
      case 4: takes[kLongs] = true; break;
      case 5: takes[kRationals] = true; break;
      case 7:
        takes[kUndefined] = true;
        takes[kString] = id == eTagUserComment;
        break;
      case 10: takes[kSRationals] = true; break;
      default: break;
    }
    return takes;
  };
  const unsigned char bytes[2] = {2, 3};
  const short shorts[1] = {7};
  const long longs[1] = {70000};
  const unsigned long rationals[2] = {10, 4};
  const long srationals[2] = {-10, 4};
  // Indexed by the type number itself: 11 places cover types 0 to 10, so a higher type would need
  // a longer array.
  int classes[11] = {};
  // Takes eTagOrientation2 as the last id; one added behind it would go untested.
  for (int id = 0; id <= eTagOrientation2; ++id) {
    const auto tagId = static_cast<EExifTagId>(id);
    OvExifContext context;
    IOvExifTag* tag = nullptr;
    if (context.CreateTag(tagId, tag) != eOk) continue;  // the tags the library keeps itself
    SCOPED_TRACE(id);
    EXPECT_EQ(tagId, tag->GetTagId());
    const unsigned short type = tag->GetType();
    ++classes[type];
    const std::vector<bool> takes = expected(type, tagId);
    // A braced initializer is evaluated from left to right, so the setters run in this order, and
    // the read-back depends on it. A user comment takes "abc" first and then the two raw bytes,
    // hence its size of 2. A short tag must still hold 7 after the five refused setters that
    // follow SetShorts.
    const EError results[kSetters] = {tag->SetBytes(bytes, 2),           tag->SetString(L"abc"),
                                      tag->SetShorts(shorts, 1),         tag->SetLongs(longs, 1),
                                      tag->SetRationals(rationals, 1),   tag->SetUndefined(bytes, 2),
                                      tag->SetSRationals(srationals, 1), tag->SetSLongs(longs, 1)};
    for (int setter = 0; setter < kSetters; ++setter)
      EXPECT_EQ(takes[setter] ? eOk : eTypeMismatch, results[setter]) << "setter " << setter;
    short s = 0;
    long l = 0;
    unsigned long num = 0, den = 0;
    switch (type) {
      case 3:
        EXPECT_EQ(eOk, tag->GetShort(s));
        EXPECT_EQ(7, s);
        break;
      case 4:
        EXPECT_EQ(eOk, tag->GetLong(l));
        EXPECT_EQ(70000, l);
        break;
      case 5:
        EXPECT_EQ(eOk, tag->GetRational(num, den));
        EXPECT_EQ(10u, num);
        EXPECT_EQ(4u, den);
        break;
      case 7: {
        IOvExifBuffer* data = nullptr;
        ASSERT_EQ(eOk, tag->GetUndefined(data));
        // The setters run in order: the two bytes came after the comment.
        EXPECT_EQ(2u, data->GetSize());
        data->Release();
        break;
      }
      default: break;
    }
    tag->Release();
  }
  // Bytes, texts, shorts, longs, rationals, undefined and signed rationals
  // all occur in the table.
  for (const int type : {1, 2, 3, 4, 5, 7, 10}) EXPECT_GT(classes[type], 0) << type;
}

TEST(ExifModel, AChangeBeyondTheBlockLimitIsRefusedAndKeepsTheOldValue) {
  OvExifContext context;
  IOvExifTag* description = Make(context, eTagImageDescription);
  ASSERT_EQ(eOk, description->SetString(L"old"));
  // An APP1 segment states its length in 16 bits and so can't exceed 65535 bytes; 70000 characters
  // overshoot that even at one byte each.
  std::wstring huge(70000, L'x');
  EXPECT_EQ(eNoRoom, description->SetString(huge.c_str()));
  EXPECT_EQ(L"old", ValueText(description));
  description->Release();
}

TEST(ExifModel, CopiesSurviveTheirSourceWithTheThumbnail) {
  const unsigned char thumb[] = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
  // Declared outside the block so that both outlive `source` and `copy`. One is filled through the
  // copy constructor and then assignment, the other by assignment alone; anything that still
  // belonged to the source would be gone by the checks below.
  OvExifContext copied, assigned;
  {
    OvExifContext source;
    IOvExifTag* make = Make(source, eTagMake);
    make->SetString(L"Camera");
    make->Release();
    ASSERT_EQ(eOk, source.SetThumbnail(thumb, sizeof thumb, nullptr));
    OvExifContext copy(source);
    copied = copy;
    assigned = source;
  }
  for (OvExifContext* context : {&copied, &assigned}) {
    unsigned long size = 0;
    ASSERT_EQ(eOk, context->GetThumbnailSize(size));
    // Must be fatal: memcmp reads `size` bytes from both sides and would run past `thumb` if it
    // were larger.
    ASSERT_EQ(sizeof thumb, size);
    ASSERT_TRUE(context->GetThumbnail());
    EXPECT_EQ(0, std::memcmp(thumb, context->GetThumbnail(), size));
    IOvExifTag* make = nullptr;
    ASSERT_EQ(eOk, context->GetTag(eTagMake, make));
    EXPECT_EQ(L"Camera", ValueText(make));
    make->Release();
  }
}

TEST(ExifModel, ThumbnailAndBufferRoundTrip) {
  const unsigned char thumb[] = {0xFF, 0xD8, 9, 8, 7, 0xFF, 0xD9};
  OvExifContext context;
  IOvExifTag* comment = Make(context, eTagUserComment);
  ASSERT_EQ(eOk, comment->SetString(L"Grüße"));
  comment->Release();
  ASSERT_EQ(eOk, context.SetThumbnail(thumb, sizeof thumb, nullptr));
  IOvExifBuffer* segment = nullptr;
  ASSERT_EQ(eOk, context.WriteWholeApp1ToBuffer(segment));
  // WriteWholeApp1ToBuffer gives the segment alone, so the SOI marker FF D8 goes in front to make
  // it the start of a JPEG. No picture data follows, and reading still has to give eOk.
  std::vector<unsigned char> jpeg = {0xFF, 0xD8};
  jpeg.insert(jpeg.end(), segment->GetData(), segment->GetData() + segment->GetSize());
  segment->Release();
  OvExifContext again;
  ASSERT_EQ(eOk, again.ReadFromBuffer(jpeg.data(), jpeg.size()));
  unsigned long size = 0;
  ASSERT_EQ(eOk, again.GetThumbnailSize(size));
  ASSERT_EQ(sizeof thumb, size);
  EXPECT_EQ(0, std::memcmp(thumb, again.GetThumbnail(), size));
  IOvExifTag* read = nullptr;
  ASSERT_EQ(eOk, again.GetTag(eTagUserComment, read));
  EXPECT_EQ(L"Grüße", ValueText(read));
  read->Release();
}

// Value texts in English: one row per rule and value.
TEST(ExifTexts, ValueTextsInEnglish) {
  // The language belongs to no context and stays set after the test, so each ExifTexts test
  // chooses its own.
  SetLanguageID(0x0409);
  // Rationals are listed flat, numerator then denominator; an empty list or a shortValue of -1
  // means that the setter isn't called. Aperture and shutter speed are stored as exponents: 3/1
  // gives sqrt(2)^3 = 2.83, shown as f/2.8, while 8/1 gives 2^-8 = 1/256 sec and -1/1 gives 2 sec.
  // The latitude's six numbers are three rationals, the last 1234/100 = 12.34.
  struct Row {
    EExifTagId id;
    std::vector<unsigned long> rationals;
    std::vector<long> srationals;
    int shortValue;
    const wchar_t* expected;
  } rows[] = {
      {eTagExposureTime, {1, 250}, {}, -1, L"1/250 sec"},
      {eTagExposureTime, {2, 1}, {}, -1, L"2 sec"},
      {eTagFNumber, {28, 10}, {}, -1, L"f/2.8"},
      {eTagApertureValue, {3, 1}, {}, -1, L"f/2.8"},
      {eTagShutterSpeedValue, {}, {8, 1}, -1, L"1/256 sec"},
      {eTagShutterSpeedValue, {}, {-1, 1}, -1, L"2 sec"},
      {eTagFocalLength, {72, 10}, {}, -1, L"7.2 mm"},
      {eTagGPSLatitude, {51, 1, 30, 1, 1234, 100}, {}, -1, L"51 30 12.34"},
      {eTagExposureBiasValue, {}, {-7, 10}, -1, L"-0.70"},
      {eTagOrientation, {}, {}, 4, L"Bottom-left"},
      {eTagOrientation, {}, {}, 3, L"Bottom-right"},
      {eTagOrientation, {}, {}, 9, L"Unknown"},
      {eTagFlash, {}, {}, 1, L"Flash fired."},
      {eTagFocalLengthIn35mmFilm, {}, {}, 28, L"28 mm (35 mm equiv)"},
  };
  for (const Row& row : rows) {
    OvExifContext context;
    IOvExifTag* tag = Make(context, row.id);
    if (!row.rationals.empty()) {
      ASSERT_EQ(eOk, tag->SetRationals(row.rationals.data(), row.rationals.size() / 2));
    }
    if (!row.srationals.empty()) {
      ASSERT_EQ(eOk, tag->SetSRationals(row.srationals.data(), row.srationals.size() / 2));
    }
    if (row.shortValue >= 0) {
      ASSERT_EQ(eOk, tag->SetShort(short(row.shortValue)));
    }
    EXPECT_EQ(row.expected, ValueText(tag)) << row.id;
    tag->Release();
  }
}

TEST(ExifTexts, MinoltaFocalLengthIsGivenIn35mm) {
  SetLanguageID(0x0809);
  OvExifContext context;
  // The text of a focal length depends on other tags of the context, so make and model come first.
  // 72/10 alone reads "7.2 mm" in the table above; with this camera it becomes 28 mm, about 3.9
  // times as much.
  IOvExifTag* make = Make(context, eTagMake);
  make->SetString(L"Minolta Co., Ltd.");
  make->Release();
  IOvExifTag* model = Make(context, eTagModel);
  model->SetString(L"DiMAGE 7Hi");
  model->Release();
  IOvExifTag* focal = Make(context, eTagFocalLength);
  unsigned long v[] = {72, 10};
  focal->SetRationals(v, 1);
  EXPECT_EQ(L"28 mm (35 mm equiv)", ValueText(focal));
  focal->Release();
}

TEST(ExifTexts, CommentCodesAndLanguages) {
  OvExifContext context;
  IOvExifTag* comment = Make(context, eTagUserComment);
  // An Exif user comment starts with an eight-byte character code, here JIS and five zeros. The
  // two bytes behind it aren't decoded; a message in the chosen language takes their place.
  const unsigned char jis[] = {'J', 'I', 'S', 0, 0, 0, 0, 0, 'x', 'y'};
  ASSERT_EQ(eOk, comment->SetUndefined(jis, sizeof jis));
  SetLanguageID(0x0409);
  EXPECT_EQ(L"Comment not readable", ValueText(comment));
  // The text is made at each call, so the same tag now answers in another language. The low ten
  // bits of the id name the language: 0x0807 gives 7, German, whatever the region.
  SetLanguageID(0x0807);  // Swiss German chooses German
  EXPECT_EQ(L"Kommentar nicht lesbar", ValueText(comment));
  comment->Release();
  IOvExifString* name = nullptr;
  // Display names don't need the tag to be present: this context never got a Flash tag.
  ASSERT_EQ(eOk, context.GetTagDisplayName(eTagFlash, name));
  EXPECT_EQ(L"Blitz", Text(name));
  // Texts German lacks fall back to English.
  ASSERT_EQ(eOk, context.GetTagDisplayName(eTagGPSDOP, name));
  EXPECT_EQ(L"DOP (resolution)", Text(name));
  EXPECT_EQ(eTagNotFound, context.GetTagDisplayName(EExifTagId(87), name));
  SetLanguageID(0x0C0C);  // French (Canada) chooses French
  ASSERT_EQ(eOk, context.GetTagDisplayName(eTagFocalLengthIn35mmFilm, name));
  EXPECT_EQ(L"Distance focale 35\u00A0mm équivalent (mm)", Text(name));
  SetLanguageID(0x0409);
}

}  // namespace
