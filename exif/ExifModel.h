#pragma once
// The in-memory model of one EXIF block: the table of known tags, the typed
// tag objects, the five IFD tables of a context and the context itself
// (with its copy of the APP1 segment, which the tags read from a file point
// into until they are changed).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "exif/OvExif.h"

namespace OvOSAL {
class OvString;
}

namespace OvExif {

using OvOSAL::OvString;

enum ETiffType : uint16_t {
  eTiffByte = 1,
  eTiffAscii = 2,
  eTiffShort = 3,
  eTiffLong = 4,
  eTiffRational = 5,
  eTiffUndefined = 7,
  eTiffSLong = 9,
  eTiffSRational = 10,
};

// The IFD indexes as the library numbers them.
enum EIfd { eIfd0 = 0, eIfdGps = 1, eIfdExif = 2, eIfdInterop = 3, eIfd1 = 4, eIfdCount = 5 };

enum class ETagClass { Plain, Byte, String, Short, Long, Rational, Undefined, SRational };

class CExifTag;
using ValueRule = EError (*)(const CExifTag& tag, OvString& text);

struct ExifTagInfo {
  EExifTagId id;
  uint16_t number;
  EIfd ifd;
  ETiffType type;
  ETagClass tagClass;
  unsigned nameId;
  ValueRule rule;
};

unsigned TypeSize(unsigned type);
// The row of an id (0 to 86), or null.
const ExifTagInfo* TagInfoById(int id);
// The first row of a tag number in an IFD, or null.
const ExifTagInfo* TagInfoByNumber(EIfd ifd, uint16_t number);
bool IsReservedTag(EExifTagId id);

class CExifContext;

class CExifTag : public IOvExifTag {
 public:
  CExifTag(CExifContext* context, EIfd ifd, uint16_t number, uint16_t storedType, uint32_t count,
           const uint8_t* value, const ExifTagInfo* info);

  long AddRef() const override;
  long Release() const override;
  ~CExifTag() override = default;
  EExifTagId GetTagId() const override;
  unsigned short GetType() const override { return m_declaredType; }
  EError GetDisplayName(IOvExifString*& name) const override;
  EError GetValueText(IOvExifString*& text) const override;
  EError GetShort(short& value) const override;
  EError GetLong(long& value) const override;
  EError GetSLong(long& value) const override;
  EError GetString(IOvExifString*& text) const override;
  EError GetRationalAt(unsigned long& num, unsigned long& den, unsigned long index) const override;
  EError GetRational(unsigned long& num, unsigned long& den) const override;
  EError GetDateTime(SYSTEMTIME& time) const override;
  EError GetUndefined(IOvExifBuffer*& data) const override;
  // The setters a tag's class offers; every other one (and every one of a
  // tag outside the table) answers eTypeMismatch.
  EError SetByte(unsigned char value) override;
  EError SetBytes(const unsigned char* values, unsigned long count) override;
  EError SetString(const wchar_t* text) override;
  EError SetShort(short value) override;
  EError SetShorts(const short* values, unsigned long count) override;
  EError SetLong(long value) override;
  EError SetLongs(const long* values, unsigned long count) override;
  EError SetRationals(const unsigned long* pairs, unsigned long count) override;
  EError SetUndefined(const unsigned char* data, unsigned long size) override;
  EError SetSLong(long value) override;
  EError SetSLongs(const long* values, unsigned long count) override;
  EError SetSRationals(const long* pairs, unsigned long count) override;

  // A new tag of the class its row gives (a plain CExifTag without a row),
  // with no references yet; null when it cannot be made.
  static CExifTag* Make(CExifContext* context, EIfd ifd, uint16_t number, uint16_t storedType, uint32_t count,
                        const uint8_t* value, const ExifTagInfo* info);

  // Used by the value rules.
  EError AsciiText(OvString& text) const;
  EError FirstSRational(long& num, long& den) const;
  EError ByteAt(unsigned index, unsigned char& value) const;
  // The raw value bytes (data size of the declared type) or null.
  const uint8_t* Value() const { return m_value; }
  uint32_t Count() const { return m_count; }
  uint32_t DataSize() const { return TypeSize(m_declaredType) * m_count; }
  // The bytes the value takes as it is stored (and written).
  uint32_t StoredSize() const { return TypeSize(m_storedType) * m_count; }
  uint16_t Number() const { return m_number; }
  uint16_t StoredType() const { return m_storedType; }
  EIfd Ifd() const { return m_ifd; }
  const ExifTagInfo* Info() const { return m_info; }
  CExifContext* Context() const { return m_context; }
  // A copy of this tag for another context; values inside the old APP1
  // copy point to the same offset of the new one.
  CExifTag* CloneFor(CExifContext* context, const uint8_t* oldBase, size_t oldSize,
                     const uint8_t* newBase) const;

  uint16_t Read16(const uint8_t* p) const;
  uint32_t Read32(const uint8_t* p) const;

 protected:
  // The common store of the setters: the type must be the declared one;
  // eNoRoom when the block would grow past its limit.
  EError SetData(const void* values, uint32_t count, uint16_t type);
  // Values of 2, 4 or 8 bytes (pairs of 4) swapped into the block's order.
  EError SetSwapped16(const short* values, unsigned long count, uint16_t type);
  EError SetSwapped32(const uint32_t* values, unsigned long words, unsigned long count, uint16_t type);

  CExifContext* m_context;
  EIfd m_ifd;
  uint16_t m_number;
  uint16_t m_declaredType;
  uint16_t m_storedType;
  uint32_t m_count;
  const uint8_t* m_value;
  std::vector<uint8_t> m_own;
  const ExifTagInfo* m_info;
  mutable std::atomic<long> m_refs{0};
};

// The typed tags: each known tag is an object of its row's class, which
// offers the setters of its type.
class CExifTagByte : public CExifTag {
 public:
  using CExifTag::CExifTag;
  EError SetBytes(const unsigned char* values, unsigned long count) override;
};

class CExifTagString : public CExifTag {
 public:
  using CExifTag::CExifTag;
  // 7-bit ASCII (characters from 128 on become "?") with its zero.
  EError SetString(const wchar_t* text) override;
};

class CExifTagShort : public CExifTag {
 public:
  using CExifTag::CExifTag;
  EError SetShorts(const short* values, unsigned long count) override;
};

class CExifTagLong : public CExifTag {
 public:
  using CExifTag::CExifTag;
  EError SetLongs(const long* values, unsigned long count) override;
};

class CExifTagRational : public CExifTag {
 public:
  using CExifTag::CExifTag;
  EError SetRationals(const unsigned long* pairs, unsigned long count) override;
};

class CExifTagUndefined : public CExifTag {
 public:
  using CExifTag::CExifTag;
  EError SetUndefined(const unsigned char* data, unsigned long size) override;
  // Only the user comment takes a text: "UNICODE", a zero, then UTF-16.
  EError SetString(const wchar_t* text) override;
};

class CExifTagSRational : public CExifTag {
 public:
  using CExifTag::CExifTag;
  EError SetSRationals(const long* pairs, unsigned long count) override;
};

// One IFD table: the tags by tag number, each holding one reference.
struct CExifIfd {
  std::map<uint16_t, CExifTag*> tags;
  EIfd index;
  ~CExifIfd();
  // 6 bytes of count and next offset, 12 per tag, and every value over 4 bytes.
  uint32_t ByteSize() const;
};

class CExifContext {
 public:
  CExifContext() = default;
  CExifContext(const CExifContext&) = delete;
  CExifContext& operator=(const CExifContext&) = delete;
  virtual long AddRef();
  virtual long Release();

  void Clear();
  bool CopyFrom(const CExifContext& other);
  bool BigEndian() const { return m_bigEndian; }

  // Tables and tags.
  CExifIfd* Table(EIfd index) const { return m_ifd[index].get(); }
  CExifIfd* GetOrCreateTable(EIfd index);
  EError CreateTag(int id, CExifTag*& tag);
  CExifTag* FindTag(int id) const;
  CExifTag* FindTagByNumber(EIfd ifd, uint16_t number) const;
  EError RemoveTag(int id);
  long TagCount() const;
  uint32_t TotalSize() const;
  uint32_t FreeRoom() const;
  // The next tag of the walk after `current` (null: the first), or null.
  CExifTag* NextInWalk(const CExifTag* current) const;

  // Files and buffers.
  EError ReadFromFile(const wchar_t* path);
  EError ReadFromBuffer(const uint8_t* data, size_t size);
  static EError IsTaggedFile(const wchar_t* path);
  EError WriteToFile(const wchar_t* path);
  EError BuildApp1(std::vector<uint8_t>& out) const;
  EError SetThumbnail(const uint8_t* data, unsigned long size);
  void RemoveThumbnail();
  const uint8_t* Thumbnail() const { return m_thumbnail; }
  EError ThumbnailSize(unsigned long& size) const;

  // The APP1 copy the tags of a read point into.
  const std::vector<uint8_t>& App1() const { return m_app1; }

 protected:
  virtual ~CExifContext();

 private:
  EError Parse();
  EError ReadIfd(CExifIfd& table, uint32_t offset, uint32_t* next);
  void DropTable(EIfd index);
  void DropThumbnail();

  std::atomic<long> m_refs{1};
  std::vector<uint8_t> m_app1;
  bool m_bigEndian = false;
  std::unique_ptr<CExifIfd> m_ifd[eIfdCount];
  const uint8_t* m_thumbnail = nullptr;
  std::vector<uint8_t> m_thumbnailBuffer;
};

// FindApp1 on the first bytes of a file or buffer: the segment's offset
// and size (marker and length included).
EError FindApp1(const uint8_t* data, size_t size, size_t& offset, size_t& segmentSize);
bool HasJpegExtension(const wchar_t* path);

// Objects handed to the caller.
EError MakeString(const wchar_t* text, IOvExifString*& out);
EError MakeBuffer(const uint8_t* data, size_t size, IOvExifBuffer*& out);

// Texts of the library (by text id, in the chosen language).
bool LoadExifText(unsigned id, OvString& text);
unsigned short ChosenLanguage();
void ChooseLanguage(unsigned short languageId);

}  // namespace OvExif
