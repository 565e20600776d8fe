// Tags, IFD tables and the context's tag operations.

#include "exif/ExifModel.h"

#include <cstring>
#include <new>
#include <string>

#include "foundation/OvString.h"

namespace OvExif {
namespace {

// A text handed to the caller. The count starts at zero and the first AddRef comes from
// MakeString, so one Release by the caller frees it. A null text is held as an empty one, so
// GetString returns a valid pointer either way.
class CExifString : public IOvExifString {
 public:
  explicit CExifString(const wchar_t* text) : m_text(text ? text : L"") {}
  long AddRef() const override { return ++m_refs; }
  long Release() const override {
    // The result of the atomic decrement is kept in a local. Once the count has dropped, another
    // thread may delete the object, so m_refs must not be read again.
    long left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  const wchar_t* GetString() const override { return m_text.c_str(); }
  long GetLength() const override { return static_cast<long>(m_text.size()); }

 private:
  std::wstring m_text;
  mutable std::atomic<long> m_refs{0};
};

// Holds its own copy of the bytes, so the buffer stays valid after the tag it came from is changed
// or released. It is counted in the same way as CExifString.
class CExifBuffer : public IOvExifBuffer {
 public:
  CExifBuffer(const uint8_t* data, size_t size) : m_data(data, data + size) {}
  long AddRef() const override { return ++m_refs; }
  long Release() const override {
    long left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  const unsigned char* GetData() const override { return m_data.data(); }
  unsigned long GetSize() const override { return static_cast<unsigned long>(m_data.size()); }

 private:
  std::vector<uint8_t> m_data;
  mutable std::atomic<long> m_refs{0};
};

// Writes the two bytes in the block's order: 0x1234 becomes 12 34 when big is set and 34 12 when
// it is not. It is the inverse of CExifTag::Read16.
void Put16(uint8_t* p, uint16_t v, bool big) {
  if (big) {
    p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
  } else {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
  }
}

void Put32(uint8_t* p, uint32_t v, bool big) {
  if (big) {
    // Big-endian puts the high half first, and each half is then written in the same order, so 300
    // becomes 00 00 01 2C.
    Put16(p, uint16_t(v >> 16), true), Put16(p + 2, uint16_t(v), true);
  } else {
    Put16(p, uint16_t(v), false), Put16(p + 2, uint16_t(v >> 16), false);
  }
}

// A datum of the EXIF date form "YYYY:MM:DD HH:MM:SS": the decimal number
// that starts at `at` and stops at the first non-digit or the value's end.
WORD DateField(const uint8_t* value, uint32_t size, uint32_t at, uint32_t width) {
  WORD result = 0;
  // Both limits are needed: the width keeps one field from running into the next, and the size
  // keeps a short value from being read past its end. With a value of the seven characters
  // "2023:07", the month at 5 gives 7 and the day at 8 gives 0.
  for (uint32_t i = at; i < at + width && i < size; ++i) {
    if (value[i] < '0' || value[i] > '9') break;
    result = WORD(result * 10 + (value[i] - '0'));
  }
  return result;
}

}  // namespace

// On success the caller owns one reference and must release it. On failure out is left untouched.
EError MakeString(const wchar_t* text, IOvExifString*& out) {
  auto* made = new (std::nothrow) CExifString(text);
  if (!made) return eOutOfMemory;
  made->AddRef();
  out = made;
  return eOk;
}

EError MakeBuffer(const uint8_t* data, size_t size, IOvExifBuffer*& out) {
  auto* made = new (std::nothrow) CExifBuffer(data, size);
  if (!made) return eOutOfMemory;
  made->AddRef();
  out = made;
  return eOk;
}

// --- tags ---------------------------------------------------------------

CExifTag::CExifTag(CExifContext* context, EIfd ifd, uint16_t number, uint16_t storedType, uint32_t count,
                   const uint8_t* value, const ExifTagInfo* info)
    : m_context(context),
      m_ifd(ifd),
      m_number(number),
      m_declaredType(info ? uint16_t(info->type) : storedType),
      m_storedType(storedType),
      m_count(count),
      m_value(value),
      m_info(info) {}

long CExifTag::AddRef() const { return ++m_refs; }

long CExifTag::Release() const {
  long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

EExifTagId CExifTag::GetTagId() const { return m_info ? m_info->id : eTagUnknown; }

// The order is asked of the context on each read, since the value bytes stay in the block's order
// and are never converted in place. A tag without a context reads as little-endian.
uint16_t CExifTag::Read16(const uint8_t* p) const {
  return m_context && m_context->BigEndian() ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t CExifTag::Read32(const uint8_t* p) const {
  return m_context && m_context->BigEndian() ? uint32_t(Read16(p)) << 16 | Read16(p + 2)
                                             : uint32_t(Read16(p + 2)) << 16 | Read16(p);
}

// Needs a row for the text id, so a tag outside the table answers eFailed.
EError CExifTag::GetDisplayName(IOvExifString*& name) const {
  if (!m_info) return eFailed;
  OvString text;
  LoadExifText(m_info->nameId, text);
  return MakeString(text, name);
}

// The row's rule does the formatting. Its error is passed on and no string is made then.
EError CExifTag::GetValueText(IOvExifString*& out) const {
  if (!m_info) return eFailed;
  OvString text;
  EError result = m_info->rule(*this, text);
  if (result != eOk) return result;
  return MakeString(text, out);
}

EError CExifTag::GetShort(short& value) const {
  if (!m_value || m_count == 0) return eNoValue;
  if (m_declaredType != eTiffShort) return eTypeMismatch;
  // The 16 bits are taken as signed here, so a stored 0xFFFF gives -1, while GetLong gives 65535
  // for the same tag.
  value = static_cast<short>(Read16(m_value));
  return eOk;
}

// Also reads short tags, widened without sign. A tag whose row says long may have been stored as a
// short, and then only two bytes belong to the value, so the stored type decides how many are
// read.
EError CExifTag::GetLong(long& value) const {
  if (!m_value || m_count == 0) return eNoValue;
  if (m_declaredType == eTiffLong && m_storedType == eTiffLong) {
    value = static_cast<long>(Read32(m_value));
  } else if ((m_declaredType == eTiffLong && m_storedType == eTiffShort) || m_declaredType == eTiffShort) {
    value = static_cast<long>(Read16(m_value));
  } else {
    return eTypeMismatch;
  }
  return eOk;
}

EError CExifTag::GetSLong(long& value) const {
  if (!m_value || m_count == 0) return eNoValue;
  if (m_declaredType != eTiffSLong) return eTypeMismatch;
  // The cast through int32_t carries the sign over where long is 64 bits wide: 0xFFFFFFFF becomes
  // -1 and not 4294967295.
  value = static_cast<int32_t>(Read32(m_value));
  return eOk;
}

// Takes the bytes up to the first zero, or all of them when there is no zero, so a value without a
// terminator is not read past its count. A wrong type answers eFailed here, unlike the getters of
// the interface.
EError CExifTag::AsciiText(OvString& text) const {
  if (!m_value) return eNoValue;
  if (m_declaredType != eTiffAscii) return eFailed;
  uint32_t length = 0;
  while (length < m_count && m_value[length] != 0) ++length;
  std::string bytes(reinterpret_cast<const char*>(m_value), length);
  text = bytes.c_str();
  return eOk;
}

EError CExifTag::GetString(IOvExifString*& out) const {
  if (!m_info) return eFailed;
  if (!m_value) return eNoValue;
  if (m_declaredType != eTiffAscii) return eTypeMismatch;
  // The type is checked first, then the text comes from the row's rule, so the result is the
  // formatted text and not necessarily the raw characters.
  return GetValueText(out);
}

EError CExifTag::GetRationalAt(unsigned long& num, unsigned long& den, unsigned long index) const {
  if (!m_value) return eNoValue;
  if (m_declaredType != eTiffRational) return eTypeMismatch;
  if (index >= m_count) return eFailed;
  // Each pair takes 8 bytes, the numerator first: index 2 reads the numerator at offset 16 and the
  // denominator at 20. A denominator of zero is handed out as it is, so callers must test it
  // before dividing.
  num = Read32(m_value + 8 * index);
  den = Read32(m_value + 8 * index + 4);
  return eOk;
}

EError CExifTag::GetRational(unsigned long& num, unsigned long& den) const {
  if (!m_value || m_count == 0) return eNoValue;
  return GetRationalAt(num, den, 0);
}

EError CExifTag::FirstSRational(long& num, long& den) const {
  if (!m_value || m_count == 0) return eNoValue;
  if (m_declaredType != eTiffSRational) return eTypeMismatch;
  num = static_cast<int32_t>(Read32(m_value));
  den = static_cast<int32_t>(Read32(m_value + 4));
  return eOk;
}

EError CExifTag::ByteAt(unsigned index, unsigned char& value) const {
  if (!m_value) return eNoValue;
  if (m_declaredType != eTiffByte) return eTypeMismatch;
  // The limit is in bytes of the declared type. A value with a count of zero therefore fails for
  // every index.
  if (index >= DataSize()) return eFailed;
  value = m_value[index];
  return eOk;
}

// Offered for two tag numbers only; another ASCII tag answers eTypeMismatch even if its text has
// the date form. Fields are not checked for their range, and those missing from the value are 0,
// as are the weekday and the milliseconds.
EError CExifTag::GetDateTime(SYSTEMTIME& time) const {
  if (!m_value) return eNoValue;
  if (m_declaredType != eTiffAscii || (m_number != 0x0132 && m_number != 0x9003)) return eTypeMismatch;
  SYSTEMTIME parsed{};
  parsed.wYear = DateField(m_value, m_count, 0, 4);
  parsed.wMonth = DateField(m_value, m_count, 5, 2);
  parsed.wDay = DateField(m_value, m_count, 8, 2);
  parsed.wHour = DateField(m_value, m_count, 11, 2);
  parsed.wMinute = DateField(m_value, m_count, 14, 2);
  parsed.wSecond = DateField(m_value, m_count, 17, 2);
  time = parsed;
  return eOk;
}

EError CExifTag::GetUndefined(IOvExifBuffer*& data) const {
  if (!m_value) return eNoValue;
  if (m_declaredType != eTiffUndefined) return eTypeMismatch;
  // A value of no bytes is reported as eNoValue, so the caller never gets an empty buffer from
  // here.
  if (DataSize() == 0) return eNoValue;
  return MakeBuffer(m_value, DataSize(), data);
}

// Expects the values already in the block's byte order; the type and room checks come before any
// change, so a refused call leaves the old value in place.
EError CExifTag::SetData(const void* values, uint32_t count, uint16_t type) {
  if (type != m_declaredType) return eTypeMismatch;
  uint64_t newSize = uint64_t(TypeSize(type)) * count;
  uint64_t oldSize = m_value ? StoredSize() : 0;
  // A value of up to 4 bytes fits inside the tag's 12-byte entry and adds nothing to the block, so
  // only larger ones count. This must agree with CExifIfd::ByteSize.
  uint64_t grows = (newSize > 4 ? newSize : 0);
  uint64_t shrinks = (oldSize > 4 ? oldSize : 0);
  // The old value's bytes are already in the total, so they are credited to the limit, which
  // avoids a subtraction that could wrap. With a total of 65000 and an old value of 100 bytes, a
  // new one of 600 passes (65600 against 65635) and one of 700 gives eNoRoom.
  if (m_context && uint64_t(m_context->TotalSize()) + grows > 65535 + shrinks) return eNoRoom;
  // A value read from the file stays in the APP1 copy as it was read; a
  // change always goes to the tag's own buffer.
  bool owned = m_value && m_value == m_own.data();
  // A value still in the APP1 copy, or one that grows, needs a new buffer. It is filled before the
  // swap, so a failed allocation keeps the old value, and the source may even lie in the old
  // buffer.
  if (!owned || newSize > oldSize) {
    std::vector<uint8_t> buffer;
    try {
      buffer.assign(static_cast<const uint8_t*>(values), static_cast<const uint8_t*>(values) + newSize);
      buffer.reserve(1);  // a value of no bytes still counts as a value
    } catch (const std::bad_alloc&) {
      return eOutOfMemory;
    }
    m_own.swap(buffer);
    m_value = m_own.data();
  } else if (newSize) {
    // The new value fits in the present buffer, which is not shrunk; m_count and the type tell how
    // much of it is valid. memmove allows the source to overlap the buffer.
    std::memmove(m_own.data(), values, newSize);
  }
  m_count = count;
  m_storedType = type;
  return eOk;
}

// The single-value setters go through the virtual array setters. A derived class overrides only
// the array form and gets the single form with it, while the base answers eTypeMismatch for both.
EError CExifTag::SetByte(unsigned char value) { return SetBytes(&value, 1); }
EError CExifTag::SetBytes(const unsigned char*, unsigned long) { return eTypeMismatch; }
EError CExifTag::SetString(const wchar_t*) { return eTypeMismatch; }
EError CExifTag::SetShort(short value) { return SetShorts(&value, 1); }
EError CExifTag::SetShorts(const short*, unsigned long) { return eTypeMismatch; }
EError CExifTag::SetLong(long value) { return SetLongs(&value, 1); }
EError CExifTag::SetLongs(const long*, unsigned long) { return eTypeMismatch; }
EError CExifTag::SetRationals(const unsigned long*, unsigned long) { return eTypeMismatch; }
EError CExifTag::SetUndefined(const unsigned char*, unsigned long) { return eTypeMismatch; }
EError CExifTag::SetSLong(long value) { return SetSLongs(&value, 1); }
// No class takes signed longs.
EError CExifTag::SetSLongs(const long*, unsigned long) { return eTypeMismatch; }
EError CExifTag::SetSRationals(const long*, unsigned long) { return eTypeMismatch; }

// Swaps into a temporary, so the caller's array is not changed and SetData gets bytes ready to
// store.
EError CExifTag::SetSwapped16(const short* values, unsigned long count, uint16_t type) {
  if (!values && count) return eFailed;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size_t(count) * 2);
  } catch (const std::bad_alloc&) {
    return eOutOfMemory;
  }
  for (unsigned long i = 0; i < count; ++i) Put16(&bytes[2 * i], uint16_t(values[i]), m_context->BigEndian());
  return SetData(bytes.data(), static_cast<uint32_t>(count), type);
}

// Here words is the number of 32-bit units and count is the TIFF count. For two rationals that is
// 4 words, 16 bytes and a count of 2. SetData works out the size from type and count, so the two
// must describe the same number of bytes.
EError CExifTag::SetSwapped32(const uint32_t* values, unsigned long words, unsigned long count, uint16_t type) {
  if (!values && words) return eFailed;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size_t(words) * 4);
  } catch (const std::bad_alloc&) {
    return eOutOfMemory;
  }
  for (unsigned long i = 0; i < words; ++i) Put32(&bytes[4 * i], values[i], m_context->BigEndian());
  return SetData(bytes.data(), static_cast<uint32_t>(count), type);
}

namespace {

// Longs of the interface (which may be 64 bits wide) as the 32-bit words
// the block stores (signed or unsigned).
template <typename Long>
std::vector<uint32_t> Words(const Long* values, unsigned long words) {
  std::vector<uint32_t> out(words);
  // Keeps the low 32 bits, so -1 becomes 0xFFFFFFFF, which FirstSRational and GetSLong read back
  // as -1. The vector can throw bad_alloc, which the setters catch.
  for (unsigned long i = 0; i < words; ++i) out[i] = uint32_t(values[i]);
  return out;
}

}  // namespace

// Single bytes have no order, so they go to SetData without a swap.
EError CExifTagByte::SetBytes(const unsigned char* values, unsigned long count) {
  if (!values && count) return eFailed;
  return SetData(values, static_cast<uint32_t>(count), eTiffByte);
}

EError CExifTagString::SetString(const wchar_t* text) {
  if (!text) return eFailed;
  std::string ascii;
  // One character is written per wchar_t, so the length stays the same and a character made of two
  // units becomes two question marks.
  for (const wchar_t* p = text; *p; ++p) ascii += *p < 128 ? char(*p) : '?';
  // The count includes the terminating zero: "Hi" is stored with a count of 3, and an empty text
  // with a count of 1.
  return SetData(ascii.c_str(), static_cast<uint32_t>(ascii.size() + 1), eTiffAscii);
}

EError CExifTagShort::SetShorts(const short* values, unsigned long count) {
  return SetSwapped16(values, count, eTiffShort);
}

EError CExifTagLong::SetLongs(const long* values, unsigned long count) {
  if (!values && count) return eFailed;
  std::vector<uint32_t> words;
  try {
    words = Words(values, count);
  } catch (const std::bad_alloc&) {
    return eOutOfMemory;
  }
  return SetSwapped32(words.data(), count, count, eTiffLong);
}

// The count is in pairs, so the array must hold 2 * count numbers, numerator and denominator in
// turn.
EError CExifTagRational::SetRationals(const unsigned long* pairs, unsigned long count) {
  if (!pairs && count) return eFailed;
  std::vector<uint32_t> words;
  try {
    words = Words(pairs, 2 * count);
  } catch (const std::bad_alloc&) {
    return eOutOfMemory;
  }
  return SetSwapped32(words.data(), 2 * count, count, eTiffRational);
}

EError CExifTagUndefined::SetUndefined(const unsigned char* data, unsigned long size) {
  if (!data && size) return eFailed;
  return SetData(data, static_cast<uint32_t>(size), eTiffUndefined);
}

// Overrides the string setter for one tag number; every other undefined tag keeps the base's
// eTypeMismatch.
EError CExifTagUndefined::SetString(const wchar_t* text) {
  if (m_number != 0x9286) return eTypeMismatch;
  if (!text) return eFailed;
  // The comment's UTF-16 units stand in the block's own byte order, the
  // order the comment rule reads them in.
  bool big = m_context && m_context->BigEndian();
  std::vector<uint8_t> bytes{'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
  size_t length = std::wcslen(text);
  // The loop runs one step past the text to add a zero unit. "Hi" takes 8 bytes of prefix and 3
  // units of 2 bytes, so the count is 14.
  for (size_t i = 0; i <= length; ++i) {
    uint8_t unit[2];
    Put16(unit, i < length ? uint16_t(text[i]) : 0, big);
    bytes.insert(bytes.end(), unit, unit + 2);
  }
  return SetData(bytes.data(), static_cast<uint32_t>(bytes.size()), eTiffUndefined);
}

EError CExifTagSRational::SetSRationals(const long* pairs, unsigned long count) {
  if (!pairs && count) return eFailed;
  std::vector<uint32_t> words;
  try {
    words = Words(pairs, 2 * count);
  } catch (const std::bad_alloc&) {
    return eOutOfMemory;
  }
  return SetSwapped32(words.data(), 2 * count, count, eTiffSRational);
}

CExifTag* CExifTag::Make(CExifContext* context, EIfd ifd, uint16_t number, uint16_t storedType, uint32_t count,
                         const uint8_t* value, const ExifTagInfo* info) {
  // A tag without a row is treated as Plain and gets no setters, but it can still be read and is
  // carried along in its table.
  switch (info != nullptr ? info->tagClass : ETagClass::Plain) {
    case ETagClass::Byte:
      return new (std::nothrow) CExifTagByte(context, ifd, number, storedType, count, value, info);
    case ETagClass::String:
      return new (std::nothrow) CExifTagString(context, ifd, number, storedType, count, value, info);
    case ETagClass::Short:
      return new (std::nothrow) CExifTagShort(context, ifd, number, storedType, count, value, info);
    case ETagClass::Long:
      return new (std::nothrow) CExifTagLong(context, ifd, number, storedType, count, value, info);
    case ETagClass::Rational:
      return new (std::nothrow) CExifTagRational(context, ifd, number, storedType, count, value, info);
    case ETagClass::Undefined:
      return new (std::nothrow) CExifTagUndefined(context, ifd, number, storedType, count, value, info);
    case ETagClass::SRational:
      return new (std::nothrow) CExifTagSRational(context, ifd, number, storedType, count, value, info);
    case ETagClass::Plain:
      break;
  }
  return new (std::nothrow) CExifTag(context, ifd, number, storedType, count, value, info);
}

// The copy has no references yet; the caller adds the one for its table. The new base must hold
// the same bytes as the old one, since only the offset is carried over.
CExifTag* CExifTag::CloneFor(CExifContext* context, const uint8_t* oldBase, size_t oldSize,
                             const uint8_t* newBase) const {
  CExifTag* copy = Make(context, m_ifd, m_number, m_storedType, m_count, nullptr, m_info);
  if (copy == nullptr) return nullptr;
  // The constructor derives the declared type from the row or the stored type, so it is set again
  // to match the source exactly.
  copy->m_declaredType = m_declaredType;
  // A value in the old APP1 copy at offset 120 points to offset 120 of the new one. Without this
  // the copy would still point into the other context's memory.
  if (m_value && oldBase && m_value >= oldBase && m_value < oldBase + oldSize) {
    copy->m_value = newBase + (m_value - oldBase);
  } else if (m_value) {
    copy->m_own = m_own;
    // Copying a vector does not carry its capacity over. For a value of no bytes, data() could
    // then be null and the tag would look as if it had no value.
    copy->m_own.reserve(1);
    copy->m_value = copy->m_own.data();
  }
  return copy;
}

// --- tables -------------------------------------------------------------

CExifIfd::~CExifIfd() {
  // Releases and does not delete: a caller may still hold a reference to the tag, which then lives
  // on outside the table.
  for (auto& entry : tags) entry.second->Release();
}

uint32_t CExifIfd::ByteSize() const {
  uint32_t size = 6;
  for (const auto& entry : tags) {
    // A tag that has no value yet still counts for its 12 bytes. A table with one short and one
    // rational takes 6 + 12 + 12 + 8 = 38 bytes.
    uint32_t data = entry.second->Value() ? entry.second->StoredSize() : 0;
    size += 12 + (data > 4 ? data : 0);
  }
  return size;
}

// --- the context's tags -------------------------------------------------

long CExifContext::AddRef() { return ++m_refs; }

long CExifContext::Release() {
  long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

CExifContext::~CExifContext() { Clear(); }

// Puts the context back to its empty state but leaves the reference count alone, so it can be used
// on a live context before it is filled again.
void CExifContext::Clear() {
  for (auto& table : m_ifd) table.reset();
  m_app1.clear();
  m_app1.shrink_to_fit();
  m_bigEndian = false;
  m_thumbnail = nullptr;
  m_thumbnailBuffer.clear();
}

// The other context must not be this one, as Clear runs before anything is copied. On failure the
// context is left empty and not half filled.
bool CExifContext::CopyFrom(const CExifContext& other) {
  try {
    Clear();
    // Must come before the tags are cloned: they take pointers into this vector, which may not be
    // reallocated while they use it.
    m_app1 = other.m_app1;
    m_bigEndian = other.m_bigEndian;
    for (int i = 0; i < eIfdCount; ++i) {
      if (!other.m_ifd[i]) continue;
      m_ifd[i] = std::make_unique<CExifIfd>();
      m_ifd[i]->index = EIfd(i);
      for (const auto& entry : other.m_ifd[i]->tags) {
        CExifTag* copy = entry.second->CloneFor(this, other.m_app1.data(), other.m_app1.size(), m_app1.data());
        if (copy == nullptr) {
          Clear();
          return false;
        }
        // This is the table's reference, given back by ~CExifIfd or RemoveTag.
        copy->AddRef();
        m_ifd[i]->tags.emplace(entry.first, copy);
      }
    }
    m_thumbnailBuffer = other.m_thumbnailBuffer;
    // The thumbnail lies either inside the APP1 copy, where the offset is carried over as for tag
    // values, or in the separate buffer copied just above.
    if (other.m_thumbnail && !other.m_app1.empty() && other.m_thumbnail >= other.m_app1.data() &&
        other.m_thumbnail < other.m_app1.data() + other.m_app1.size()) {
      m_thumbnail = m_app1.data() + (other.m_thumbnail - other.m_app1.data());
    } else if (other.m_thumbnail) {
      m_thumbnail = m_thumbnailBuffer.data();
    }
    return true;
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
}

// Returns the table, making it when it is absent. Any other table brings IFD0 with it, and GPS,
// Exif and Interop also get a pointer tag through CreateTag, which makes the table that tag
// belongs to.
CExifIfd* CExifContext::GetOrCreateTable(EIfd index) {
  if (m_ifd[index]) return m_ifd[index].get();
  if (index != eIfd0) GetOrCreateTable(eIfd0);
  // The table is stored before the pointer tag is made, so a nested call for the same index finds
  // it and the recursion ends.
  m_ifd[index] = std::make_unique<CExifIfd>();
  m_ifd[index]->index = index;
  int pointer = index == eIfdGps ? eTagGPSInfoIFDPointer
                : index == eIfdExif ? eTagExifIFDPointer
                : index == eIfdInterop ? eTagInteroperabilityIFDPointer
                                       : -1;
  if (pointer >= 0) {
    CExifTag* tag = nullptr;
    if (CreateTag(pointer, tag) == eOk) {
      // A pointer is written with the place of its IFD; it holds a value
      // so that it is written at all.
      if (!tag->Value()) tag->SetLong(0);
      // Gives back only the reference CreateTag handed out; the table keeps its own.
      tag->Release();
    }
  }
  return m_ifd[index].get();
}

// Finds or makes the tag and returns it with a reference for the caller, besides the one the table
// holds. An existing tag comes back with its value; a new one has a null value and a count of 0,
// so its getters answer eNoValue until it is set.
EError CExifContext::CreateTag(int id, CExifTag*& out) {
  const ExifTagInfo* info = TagInfoById(id);
  if (!info) return eFailed;
  CExifIfd* table = GetOrCreateTable(info->ifd);
  auto found = table->tags.find(info->number);
  CExifTag* tag;
  if (found == table->tags.end()) {
    tag = CExifTag::Make(this, info->ifd, info->number, info->type, 0, nullptr, info);
    if (!tag) return eOutOfMemory;
    tag->AddRef();
    table->tags.emplace(info->number, tag);
  } else {
    tag = found->second;
  }
  tag->AddRef();
  out = tag;
  return eOk;
}

// The tag is returned without a new reference. A caller that keeps it beyond the table's hold must
// call AddRef.
CExifTag* CExifContext::FindTagByNumber(EIfd ifd, uint16_t number) const {
  if (!m_ifd[ifd]) return nullptr;
  auto found = m_ifd[ifd]->tags.find(number);
  return found == m_ifd[ifd]->tags.end() ? nullptr : found->second;
}

CExifTag* CExifContext::FindTag(int id) const {
  const ExifTagInfo* info = TagInfoById(id);
  return info ? FindTagByNumber(info->ifd, info->number) : nullptr;
}

void CExifContext::DropTable(EIfd index) {
  if (index == eIfd1) DropThumbnail();
  m_ifd[index].reset();
}

// Answers eOk when the table does not exist and eTagRemoved otherwise, even if the tag itself was
// not in it.
EError CExifContext::RemoveTag(int id) {
  const ExifTagInfo* info = TagInfoById(id);
  if (!info) return eFailed;
  CExifIfd* table = m_ifd[info->ifd].get();
  if (!table) return eOk;
  auto found = table->tags.find(info->number);
  if (found != table->tags.end()) {
    found->second->Release();
    table->tags.erase(found);
  }
  // An empty table is dropped with the pointer to it. If that pointer was the last tag of its own
  // table, the recursive call drops that table as well. Dropping Interop can thus go on upwards.
  if (table->tags.empty()) {
    int pointer = info->ifd == eIfdGps ? eTagGPSInfoIFDPointer
                  : info->ifd == eIfdExif ? eTagExifIFDPointer
                  : info->ifd == eIfdInterop ? eTagInteroperabilityIFDPointer
                                             : -1;
    // IFD0 stays, even without tags, as long as IFD1 exists. This keeps the rule of
    // GetOrCreateTable that no other table is made without it.
    if (!(info->ifd == eIfd0 && m_ifd[eIfd1])) DropTable(info->ifd);
    if (pointer >= 0) RemoveTag(pointer);
  }
  return eTagRemoved;
}

// Counts the pointer tags too, so the result can be larger than the number of tags NextInWalk
// yields.
long CExifContext::TagCount() const {
  long count = 0;
  for (const auto& table : m_ifd)
    if (table) count += static_cast<long>(table->tags.size());
  return count;
}

// The size that SetData and FreeRoom measure against the limit: a fixed 16 bytes, each table, and
// the length given by the thumbnail's length tag.
uint32_t CExifContext::TotalSize() const {
  uint64_t size = 16;
  for (const auto& table : m_ifd)
    if (table) size += table->ByteSize();
  if (CExifTag* length = FindTag(eTagJPEGInterchangeFormatLength)) {
    long value = 0;
    // The cast undoes the sign a 32-bit long gives to lengths from 2^31 on, so such a length adds
    // to the size and does not reduce it.
    if (length->GetLong(value) == eOk) size += uint32_t(value);
  }
  // The sum is held at the largest 32-bit number, since a wrapped one would look like a small
  // block with room left.
  return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
}

uint32_t CExifContext::FreeRoom() const {
  uint32_t size = TotalSize();
  return size > 65535 ? 0 : 65535 - size;
}

// Goes through the tables in a fixed order and through each by rising tag number, returning the
// tag without a new reference.
CExifTag* CExifContext::NextInWalk(const CExifTag* current) const {
  static const EIfd kOrder[] = {eIfd0, eIfdGps, eIfdExif, eIfdInterop, eIfd1};
  int start = 0;
  if (current) {
    while (kOrder[start] != current->Ifd()) ++start;
  }
  for (int i = start; i < eIfdCount; ++i) {
    const CExifIfd* table = m_ifd[kOrder[i]].get();
    if (!table) continue;
    // Looks for the first number above the current one, so the walk goes on correctly even if the
    // current tag was removed from its table meanwhile, as long as the caller holds a reference to
    // it. Later tables start at their first tag.
    auto it = current && i == start ? table->tags.upper_bound(current->Number()) : table->tags.begin();
    for (; it != table->tags.end(); ++it) {
      // These two numbers are passed over in IFD0 only; the same numbers in another table would be
      // returned.
      if (kOrder[i] == eIfd0 && (it->first == 0x8769 || it->first == 0x8825)) continue;
      return it->second;
    }
  }
  return nullptr;
}

}  // namespace OvExif
