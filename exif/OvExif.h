/*
 * A context starts empty or is filled by a read, hands out tags by id or through an iterator, and
 * is then written to a file or a buffer. The tags handed out belong to the context's own data, so
 * a value set through one goes into the next write without any call to put it back. Texts and byte
 * blocks leave as counted objects, whereas the thumbnail leaves as a bare pointer with its size
 * asked for separately. Enumerator values and the order of virtual functions are compiled into
 * callers, so changing either breaks programs already built.
 */
#pragma once
// The EXIF library OvEXIF: reads, edits and writes the EXIF block (the APP1
// segment) of JPEG files. Its whole boundary is the class OvExifContext, the
// function SetLanguageID and the reference-counted interfaces below; every
// object handed out carries one reference for the caller, who drops it with
// Release. No operation throws; every failure is an EError.

#include "platform/win32/base/Types.h"

#if defined(OVEXIF_BUILDING)
#define OVEXIF_API __attribute__((visibility("default")))
#else
#define OVEXIF_API
#endif

namespace OvExif {

// Every failure has the top bit set and eOk is zero, so a caller can test for either. The unsigned
// underlying type is needed because 0x80000000 does not fit a signed 32-bit int.
enum EError : unsigned int {
  eOk = 0,
  eFailed = 0x80000000u,
  eCannotOpen = 0x80000001u,
  eBadExtension = 0x80000002u,
  eNoExif = 0x80000004u,
  eNothingToWrite = 0x80000005u,
  eTagNotFound = 0x80000006u,
  eTagRemoved = 0x80000008u,
  eTypeMismatch = 0x80000009u,
  eEndOfTags = 0x8000000Au,
  eOutOfMemory = 0x8000000Bu,
  eNoRoom = 0x8000000Cu,
  eReservedTag = 0x8000000Du,
  eNoValue = 0x8000000Eu,
};

// These are the library's own consecutive ids, not the tag numbers stored in the file: eTagMake is
// 5 here but 0x010F in IFD0. File numbers could not serve as ids, because they repeat between
// IFDs: GPSLatitudeRef and InteroperabilityIndex are both 1. Inserting an id in the middle shifts
// all later ones.
enum EExifTagId : int {
  eTagImageWidth, eTagImageLength, eTagCompression, eTagPhotometricInterpretation,
  eTagImageDescription, eTagMake, eTagModel, eTagOrientation, eTagSamplesPerPixel,
  eTagXResolution, eTagYResolution, eTagPlanarConfiguration, eTagResolutionUnit,
  eTagSoftware, eTagDateTime, eTagArtist, eTagCopyright, eTagJPEGInterchangeFormat,
  eTagJPEGInterchangeFormatLength, eTagYCbCrPositioning, eTagExifIFDPointer,
  eTagGPSInfoIFDPointer, eTagInteroperabilityIFDPointer, eTagExposureTime, eTagFNumber,
  eTagExposureProgram, eTagSpectralSensitivity, eTagISOSpeedRatings, eTagDateTimeOriginal,
  eTagDateTimeDigitized, eTagCompressedBitsPerPixel, eTagShutterSpeedValue,
  eTagApertureValue, eTagBrightnessValue, eTagExposureBiasValue, eTagMaxApertureValue,
  eTagMeteringMode, eTagLightSource, eTagFlash, eTagFocalLength, eTagUserComment,
  eTagSubSecTime, eTagSubSecTimeOriginal, eTagSubSecTimeDigitized, eTagColorSpace,
  eTagPixelXDimension, eTagPixelYDimension, eTagFlashEnergy, eTagFocalPlaneXResolution,
  eTagFocalPlaneYResolution, eTagFocalPlaneResolutionUnit, eTagExposureIndex,
  eTagSensingMethod, eTagFocalLengthIn35mmFilm, eTagGPSVersionID, eTagGPSLatitudeRef,
  eTagGPSLatitude, eTagGPSLongitudeRef, eTagGPSLongitude, eTagGPSAltitudeRef,
  eTagGPSAltitude, eTagGPSTimeStamp, eTagGPSSatellites, eTagGPSStatus, eTagGPSMeasureMode,
  eTagGPSDOP, eTagGPSSpeedRef, eTagGPSSpeed, eTagGPSTrackRef, eTagGPSTrack,
  eTagGPSImgDirectionRef, eTagGPSImgDirection, eTagGPSMapDatum, eTagGPSDestLatitudeRef,
  eTagGPSDestLatitude, eTagGPSDestLongitudeRef, eTagGPSDestLongitude,
  eTagGPSDestBearingRef, eTagGPSDestBearing, eTagGPSDestDistanceRef, eTagGPSDestDistance,
  eTagGPSProcessingMethod, eTagGPSAreaInformation, eTagGPSDateStamp, eTagGPSDifferential,
  eTagInteroperabilityIndex, eTagOrientation2,
  eTagUnknown,  // 87: a tag the library does not know
};

// The protected destructor keeps callers from using delete, so Release is their way to let go.
// AddRef and Release are const so that a holder of a const pointer can manage its reference too.
class IOvExifString {
 public:
  virtual long AddRef() const = 0;
  virtual long Release() const = 0;
  virtual const wchar_t* GetString() const = 0;
  virtual long GetLength() const = 0;

 protected:
  virtual ~IOvExifString() = default;
};

class IOvExifBuffer {
 public:
  virtual long AddRef() const = 0;
  virtual long Release() const = 0;
  virtual ~IOvExifBuffer() = default;
  virtual const unsigned char* GetData() const = 0;
  virtual unsigned long GetSize() const = 0;
};

// The getters are typed and report failure through their result, so check it before using the
// output. GetValueText gives the display form instead.
class IOvExifTag {
 public:
  virtual long AddRef() const = 0;
  virtual long Release() const = 0;
  virtual ~IOvExifTag() = default;
  virtual EExifTagId GetTagId() const = 0;
  virtual unsigned short GetType() const = 0;
  virtual EError GetDisplayName(IOvExifString*& name) const = 0;
  virtual EError GetValueText(IOvExifString*& text) const = 0;
  // The 16 bits come back signed, so a stored 65535 arrives as -1; cast to an unsigned 16-bit type
  // to get the number back.
  virtual EError GetShort(short& value) const = 0;
  virtual EError GetLong(long& value) const = 0;
  virtual EError GetSLong(long& value) const = 0;
  virtual EError GetString(IOvExifString*& text) const = 0;
  virtual EError GetRationalAt(unsigned long& num, unsigned long& den, unsigned long index) const = 0;
  virtual EError GetRational(unsigned long& num, unsigned long& den) const = 0;
  virtual EError GetDateTime(SYSTEMTIME& time) const = 0;
  virtual EError GetUndefined(IOvExifBuffer*& data) const = 0;
  virtual EError SetByte(unsigned char value) = 0;
  virtual EError SetBytes(const unsigned char* values, unsigned long count) = 0;
  virtual EError SetString(const wchar_t* text) = 0;
  virtual EError SetShort(short value) = 0;
  virtual EError SetShorts(const short* values, unsigned long count) = 0;
  virtual EError SetLong(long value) = 0;
  virtual EError SetLongs(const long* values, unsigned long count) = 0;
  // count is the number of fractions, not of array elements: {48, 1, 8, 1, 3000, 100} goes with a
  // count of 3.
  virtual EError SetRationals(const unsigned long* pairs, unsigned long count) = 0;
  virtual EError SetUndefined(const unsigned char* data, unsigned long size) = 0;
  virtual EError SetSLong(long value) = 0;
  virtual EError SetSLongs(const long* values, unsigned long count) = 0;
  virtual EError SetSRationals(const long* pairs, unsigned long count) = 0;
};

class IOvExifTag_constIterator {
 public:
  virtual long AddRef() const = 0;
  virtual long Release() const = 0;
  virtual void Reset() = 0;
  // Each tag delivered carries a reference that the caller must release, even in the middle of a
  // loop.
  virtual EError Next(const IOvExifTag*& tag) = 0;

 protected:
  virtual ~IOvExifTag_constIterator() = default;
};

// Declaring Next here would hide the inherited overload for const tags; the using declaration
// keeps both callable.
class IOvExifTagIterator : public IOvExifTag_constIterator {
 public:
  using IOvExifTag_constIterator::Next;
  virtual EError Next(IOvExifTag*& tag) = 0;
};

class CExifContext;

class OVEXIF_API OvExifContext {
 public:
  OvExifContext();
  OvExifContext(const OvExifContext& other);
  virtual ~OvExifContext();
  OvExifContext& operator=(const OvExifContext& other);

  void Clear();
  EError CreateTag(EExifTagId id, IOvExifTag*& tag);
  long GetNumTags() const;
  EError GetTag(EExifTagId id, IOvExifTag*& tag);
  EError GetTag(EExifTagId id, const IOvExifTag*& tag) const;
  EError GetTagDisplayName(EExifTagId id, IOvExifString*& name) const;
  EError GetTagIterator(IOvExifTagIterator*& iterator) const;
  // This pointer is not a counted object, so there is nothing to release; GetThumbnailSize tells
  // how many bytes it covers.
  const unsigned char* GetThumbnail() const;
  EError GetThumbnailSize(unsigned long& size) const;
  static EError IsTaggedFile(const wchar_t* path);
  EError ReadFromBuffer(const unsigned char* data, unsigned long size);
  EError ReadFromFile(const wchar_t* path);
  EError RemoveTag(EExifTagId id);
  EError RemoveThumbnail();
  EError SetThumbnail(const unsigned char* data, unsigned long size, unsigned long* unused);
  EError WriteToFile(const wchar_t* path) const;
  EError WriteWholeApp1ToBuffer(IOvExifBuffer*& buffer) const;

 private:
  // Null when the allocation failed, since the constructors do not throw; the methods must test it
  // before use.
  CExifContext* m_context;
};

// Chooses the language of every text of the library for the whole process.
OVEXIF_API void SetLanguageID(unsigned short languageId);

}  // namespace OvExif
