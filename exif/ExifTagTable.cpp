// The table of the 87 tags the library knows, and the per-IFD maps from tag
// number to row built from it once.

#include <array>
#include <map>

#include "exif/ExifModel.h"
#include "exif/ExifRules.h"

namespace OvExif {
namespace {

// The columns are the tag id, its number in the file, the IFD it belongs to, its TIFF type, its
// value class, the id of its name in the text table and its value rule. The first row thus reads
// as number 0x0100 in eIfd0, named by text 130, "Image width". Rows must stand in the order of the
// tag ids, because TagInfoById uses the id as an index. The rule must suit the class: a Short row
// needs a rule that reads with GetShort, a Rational row one that reads a rational.
const ExifTagInfo kTags[] = {
    {eTagImageWidth, 0x0100, eIfd0, eTiffLong, ETagClass::Long, 130, RuleUnsigned},
    {eTagImageLength, 0x0101, eIfd0, eTiffLong, ETagClass::Long, 131, RuleUnsigned},
    {eTagCompression, 0x0103, eIfd0, eTiffShort, ETagClass::Short, 132, RuleCompression},
    {eTagPhotometricInterpretation, 0x0106, eIfd0, eTiffShort, ETagClass::Short, 133, RulePhotometric},
    {eTagImageDescription, 0x010E, eIfd0, eTiffAscii, ETagClass::String, 110, RuleText},
    {eTagMake, 0x010F, eIfd0, eTiffAscii, ETagClass::String, 122, RuleText},
    {eTagModel, 0x0110, eIfd0, eTiffAscii, ETagClass::String, 116, RuleText},
    {eTagOrientation, 0x0112, eIfd0, eTiffShort, ETagClass::Short, 105, RuleOrientation},
    {eTagSamplesPerPixel, 0x0115, eIfd0, eTiffShort, ETagClass::Short, 134, RuleShort},
    {eTagXResolution, 0x011A, eIfd0, eTiffRational, ETagClass::Rational, 136, RuleRatio},
    {eTagYResolution, 0x011B, eIfd0, eTiffRational, ETagClass::Rational, 137, RuleRatio},
    {eTagPlanarConfiguration, 0x011C, eIfd0, eTiffShort, ETagClass::Short, 135, RulePlanar},
    {eTagResolutionUnit, 0x0128, eIfd0, eTiffShort, ETagClass::Short, 138, RuleResUnit},
    {eTagSoftware, 0x0131, eIfd0, eTiffAscii, ETagClass::String, 129, RuleText},
    {eTagDateTime, 0x0132, eIfd0, eTiffAscii, ETagClass::String, 106, RuleDate},
    {eTagArtist, 0x013B, eIfd0, eTiffAscii, ETagClass::String, 109, RuleText},
    {eTagCopyright, 0x8298, eIfd0, eTiffAscii, ETagClass::String, 140, RuleText},
    {eTagJPEGInterchangeFormat, 0x0201, eIfd1, eTiffLong, ETagClass::Long, 111, RuleUnsigned},
    {eTagJPEGInterchangeFormatLength, 0x0202, eIfd1, eTiffLong, ETagClass::Long, 112, RuleUnsigned},
    {eTagYCbCrPositioning, 0x0213, eIfd0, eTiffShort, ETagClass::Short, 139, RuleYCbCrPos},
    {eTagExifIFDPointer, 0x8769, eIfd0, eTiffLong, ETagClass::Long, 113, RuleUnsigned},
    {eTagGPSInfoIFDPointer, 0x8825, eIfd0, eTiffLong, ETagClass::Long, 114, RuleUnsigned},
    {eTagInteroperabilityIFDPointer, 0xA005, eIfdExif, eTiffLong, ETagClass::Long, 115, RuleUnsigned},
    {eTagExposureTime, 0x829A, eIfdExif, eTiffRational, ETagClass::Rational, 119, RuleExposure},
    {eTagFNumber, 0x829D, eIfdExif, eTiffRational, ETagClass::Rational, 118, RuleFnumber},
    {eTagExposureProgram, 0x8822, eIfdExif, eTiffShort, ETagClass::Short, 147, RuleExpProgram},
    {eTagSpectralSensitivity, 0x8824, eIfdExif, eTiffAscii, ETagClass::String, 152, RuleText},
    {eTagISOSpeedRatings, 0x8827, eIfdExif, eTiffShort, ETagClass::Short, 120, RuleShort},
    {eTagDateTimeOriginal, 0x9003, eIfdExif, eTiffAscii, ETagClass::String, 107, RuleDate},
    {eTagDateTimeDigitized, 0x9004, eIfdExif, eTiffAscii, ETagClass::String, 141, RuleDate},
    {eTagCompressedBitsPerPixel, 0x9102, eIfdExif, eTiffRational, ETagClass::Rational, 143, RuleRatio},
    {eTagShutterSpeedValue, 0x9201, eIfdExif, eTiffSRational, ETagClass::SRational, 159, RuleShutter},
    {eTagApertureValue, 0x9202, eIfdExif, eTiffRational, ETagClass::Rational, 117, RuleAperture},
    {eTagBrightnessValue, 0x9203, eIfdExif, eTiffSRational, ETagClass::SRational, 160, RuleSratio},
    {eTagExposureBiasValue, 0x9204, eIfdExif, eTiffSRational, ETagClass::SRational, 161, RuleSratio},
    {eTagMaxApertureValue, 0x9205, eIfdExif, eTiffRational, ETagClass::Rational, 148, RuleAperture},
    {eTagMeteringMode, 0x9207, eIfdExif, eTiffShort, ETagClass::Short, 149, RuleMetering},
    {eTagLightSource, 0x9208, eIfdExif, eTiffShort, ETagClass::Short, 150, RuleLightSource},
    {eTagFlash, 0x9209, eIfdExif, eTiffShort, ETagClass::Short, 151, RuleFlash},
    {eTagFocalLength, 0x920A, eIfdExif, eTiffRational, ETagClass::Rational, 121, RuleFocal},
    {eTagUserComment, 0x9286, eIfdExif, eTiffUndefined, ETagClass::Undefined, 108, RuleComment},
    {eTagSubSecTime, 0x9290, eIfdExif, eTiffAscii, ETagClass::String, 144, RuleText},
    {eTagSubSecTimeOriginal, 0x9291, eIfdExif, eTiffAscii, ETagClass::String, 145, RuleText},
    {eTagSubSecTimeDigitized, 0x9292, eIfdExif, eTiffAscii, ETagClass::String, 146, RuleText},
    {eTagColorSpace, 0xA001, eIfdExif, eTiffShort, ETagClass::Short, 142, RuleColorSpace},
    {eTagPixelXDimension, 0xA002, eIfdExif, eTiffLong, ETagClass::Long, 103, RuleUnsigned},
    {eTagPixelYDimension, 0xA003, eIfdExif, eTiffLong, ETagClass::Long, 104, RuleUnsigned},
    {eTagFlashEnergy, 0xA20B, eIfdExif, eTiffRational, ETagClass::Rational, 153, RuleRatio},
    {eTagFocalPlaneXResolution, 0xA20E, eIfdExif, eTiffRational, ETagClass::Rational, 154, RuleRatio},
    {eTagFocalPlaneYResolution, 0xA20F, eIfdExif, eTiffRational, ETagClass::Rational, 155, RuleRatio},
    {eTagFocalPlaneResolutionUnit, 0xA210, eIfdExif, eTiffShort, ETagClass::Short, 156, RuleResUnit},
    {eTagExposureIndex, 0xA215, eIfdExif, eTiffRational, ETagClass::Rational, 157, RuleRatio},
    {eTagSensingMethod, 0xA217, eIfdExif, eTiffShort, ETagClass::Short, 158, RuleSensing},
    {eTagFocalLengthIn35mmFilm, 0xA405, eIfdExif, eTiffShort, ETagClass::Short, 125, RuleFocal35},
    {eTagGPSVersionID, 0x0000, eIfdGps, eTiffByte, ETagClass::Byte, 162, RuleVersion},
    {eTagGPSLatitudeRef, 0x0001, eIfdGps, eTiffAscii, ETagClass::String, 163, RuleNS},
    {eTagGPSLatitude, 0x0002, eIfdGps, eTiffRational, ETagClass::Rational, 164, RuleDms},
    {eTagGPSLongitudeRef, 0x0003, eIfdGps, eTiffAscii, ETagClass::String, 165, RuleEW},
    {eTagGPSLongitude, 0x0004, eIfdGps, eTiffRational, ETagClass::Rational, 166, RuleDms},
    {eTagGPSAltitudeRef, 0x0005, eIfdGps, eTiffByte, ETagClass::Byte, 167, RuleByte},
    {eTagGPSAltitude, 0x0006, eIfdGps, eTiffRational, ETagClass::Rational, 168, RuleRatio},
    {eTagGPSTimeStamp, 0x0007, eIfdGps, eTiffRational, ETagClass::Rational, 169, RuleRatio},
    {eTagGPSSatellites, 0x0008, eIfdGps, eTiffAscii, ETagClass::String, 170, RuleText},
    {eTagGPSStatus, 0x0009, eIfdGps, eTiffAscii, ETagClass::String, 171, RuleText},
    {eTagGPSMeasureMode, 0x000A, eIfdGps, eTiffAscii, ETagClass::String, 172, RuleText},
    {eTagGPSDOP, 0x000B, eIfdGps, eTiffRational, ETagClass::Rational, 173, RuleRatio},
    {eTagGPSSpeedRef, 0x000C, eIfdGps, eTiffAscii, ETagClass::String, 174, RuleText},
    {eTagGPSSpeed, 0x000D, eIfdGps, eTiffRational, ETagClass::Rational, 175, RuleRatio},
    {eTagGPSTrackRef, 0x000E, eIfdGps, eTiffAscii, ETagClass::String, 176, RuleText},
    {eTagGPSTrack, 0x000F, eIfdGps, eTiffRational, ETagClass::Rational, 177, RuleRatio},
    {eTagGPSImgDirectionRef, 0x0010, eIfdGps, eTiffAscii, ETagClass::String, 178, RuleText},
    {eTagGPSImgDirection, 0x0011, eIfdGps, eTiffRational, ETagClass::Rational, 179, RuleRatio},
    {eTagGPSMapDatum, 0x0012, eIfdGps, eTiffAscii, ETagClass::String, 180, RuleText},
    {eTagGPSDestLatitudeRef, 0x0013, eIfdGps, eTiffAscii, ETagClass::String, 181, RuleText},
    {eTagGPSDestLatitude, 0x0014, eIfdGps, eTiffRational, ETagClass::Rational, 182, RuleRatio},
    {eTagGPSDestLongitudeRef, 0x0015, eIfdGps, eTiffAscii, ETagClass::String, 183, RuleText},
    {eTagGPSDestLongitude, 0x0016, eIfdGps, eTiffRational, ETagClass::Rational, 184, RuleRatio},
    {eTagGPSDestBearingRef, 0x0017, eIfdGps, eTiffAscii, ETagClass::String, 185, RuleText},
    {eTagGPSDestBearing, 0x0018, eIfdGps, eTiffRational, ETagClass::Rational, 186, RuleRatio},
    {eTagGPSDestDistanceRef, 0x0019, eIfdGps, eTiffAscii, ETagClass::String, 187, RuleText},
    {eTagGPSDestDistance, 0x001A, eIfdGps, eTiffRational, ETagClass::Rational, 188, RuleRatio},
    {eTagGPSProcessingMethod, 0x001B, eIfdGps, eTiffUndefined, ETagClass::Undefined, 189, RuleComment},
    {eTagGPSAreaInformation, 0x001C, eIfdGps, eTiffUndefined, ETagClass::Undefined, 190, RuleComment},
    {eTagGPSDateStamp, 0x001D, eIfdGps, eTiffAscii, ETagClass::String, 191, RuleText},
    {eTagGPSDifferential, 0x001E, eIfdGps, eTiffShort, ETagClass::Short, 192, RuleShort},
    {eTagInteroperabilityIndex, 0x0001, eIfdInterop, eTiffAscii, ETagClass::String, 193, RuleText},
    {eTagOrientation2, 0x0112, eIfd0, eTiffShort, ETagClass::Short, 105, RuleOrientation},
};
// Adding an id without a row, or a row without an id, stops the build here, which keeps every id
// below eTagUnknown a valid index into the table. Only the count is compared, so the order of the
// rows has to be kept by hand.
static_assert(sizeof(kTags) / sizeof(kTags[0]) == eTagUnknown);

// Of two rows with one tag number and IFD the first is kept (the second
// orientation row never stands for a tag found in a file).
const std::array<std::map<uint16_t, const ExifTagInfo*>, eIfdCount>& Maps() {
  // Built on the first call and only read afterwards. The language guarantees that the
  // initialisation of a local static runs once even if several threads arrive together, so lookups
  // need no lock.
  static const auto maps = [] {
    std::array<std::map<uint16_t, const ExifTagInfo*>, eIfdCount> result;
    // One map per IFD is needed because numbers repeat between them: 0x0001 is the latitude
    // reference in eIfdGps and the interoperability index in eIfdInterop. emplace leaves an
    // existing key alone, so for 0x0112 in eIfd0 the eTagOrientation row stays and the last row is
    // passed over. The stored pointers lead into kTags and stay valid for the whole run.
    for (const ExifTagInfo& row : kTags) result[row.ifd].emplace(row.number, &row);
    return result;
  }();
  return maps;
}

}  // namespace

// Bytes taken by one element of a TIFF type; a rational counts 8 because it is a pair of 32-bit
// numbers. Three rationals, as in a GPS latitude, therefore take 24 bytes. Types without a case of
// their own, among them eTiffByte, eTiffAscii and eTiffUndefined, count as one byte, so the result
// is never zero.
unsigned TypeSize(unsigned type) {
  switch (type) {
    case eTiffShort:
      return 2;
    case eTiffLong:
    case eTiffSLong:
      return 4;
    case eTiffRational:
    case eTiffSRational:
      return 8;
    default:
      return 1;
  }
}

// Takes an int so that numbers outside the enumeration can be tested: negative ones, eTagUnknown
// itself and everything above it give null. The id is the row's position in kTags. This is also
// the way to reach the eTagOrientation2 row, which the number maps do not hold.
const ExifTagInfo* TagInfoById(int id) {
  if (id < 0 || id >= eTagUnknown) return nullptr;
  return &kTags[id];
}

// Finds the row for a number read from a given IFD, or null if the table has none there. The IFD
// is part of the question: 0x0201 is found under eIfd1 but not under eIfd0, and 0x0100 the other
// way round. The value of ifd indexes the array without a check, so it must lie below eIfdCount.
const ExifTagInfo* TagInfoByNumber(EIfd ifd, uint16_t number) {
  const auto& map = Maps()[ifd];
  auto found = map.find(number);
  return found == map.end() ? nullptr : found->second;
}

// Picks out the tags whose values describe the layout of the block and not the picture: the offset
// and length of the thumbnail and the offsets of the three sub-IFDs. Ids are compared, not tag
// numbers, so the IFD plays no part in the answer.
bool IsReservedTag(EExifTagId id) {
  return id == eTagJPEGInterchangeFormat || id == eTagJPEGInterchangeFormatLength ||
         id == eTagExifIFDPointer || id == eTagGPSInfoIFDPointer || id == eTagInteroperabilityIFDPointer;
}

}  // namespace OvExif
