#include "conversion/detail/AsfHeader.h"

#include <cctype>
#include <cstring>
#include <algorithm>
#include <initializer_list>

#include "platform/win32/files/FileSystem.h"

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"

namespace conversion_detail {

namespace {

// GUIDs as they lie in the file (the first three fields little-endian).
const BYTE kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const BYTE kContentEncryption[16] = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                     0xB4, 0xB7, 0x00, 0xC0, 0x4F, 0xB9, 0xC0, 0xD5};
const BYTE kExtendedContentEncryption[16] = {0x14, 0xE6, 0x8A, 0x29, 0x22, 0x26, 0x17, 0x4C,
                                             0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C};

const BYTE kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const BYTE kExtendedContentDescription[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

const BYTE kContentDescription[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const BYTE kHeaderExtension[16] = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                   0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const BYTE kMetadata[16] = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48,
                            0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA};
const BYTE kMetadataLibrary[16] = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                   0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};

void WriteLe(BYTE* p, ULONGLONG v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = BYTE(v >> (8 * i));
}
void PutLe(std::vector<BYTE>& out, ULONGLONG v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(BYTE(v >> (8 * i)));
}

ULONGLONG ReadLe64(const BYTE* p) {
  ULONGLONG v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint16_t Le16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Walks the objects that lie one after another from offset `at` up to
// `end` (each a GUID, its 64-bit size counting these 24 bytes, and its
// body), where `head(offset)` gives an object's first 24 bytes (null when
// they cannot be read): `visit(object, offset, size)` for each, until it
// returns false. Fewer than 24 bytes left end the walk; `at` is left behind
// the last object visited. False when a head cannot be read or an object's
// size is below 24 bytes or runs past `end` (`at` then names that object).
template <typename Head, typename Visit>
bool WalkObjectsBy(Head head, size_t& at, size_t end, Visit visit) {
  while (at <= end && end - at >= 24) {
    const BYTE* object = head(at);
    if (object == nullptr) return false;
    const ULONGLONG size = ReadLe64(object + 16);
    if (size < 24 || size > end - at) return false;
    const size_t offset = at;
    at += size_t(size);
    if (!visit(object, offset, size_t(size))) break;
  }
  return true;
}

// The same walk over objects in memory at `data`.
template <typename Visit>
bool WalkObjects(const BYTE* data, size_t& at, size_t end, Visit visit) {
  return WalkObjectsBy([data](size_t offset) { return data + offset; }, at, end, visit);
}

// Where a descriptor of the extended content description or a record of a
// metadata or metadata library object lies in its object's body.
struct Record {
  size_t at = 0, length = 0;          // the whole record
  size_t name = 0, nameBytes = 0;     // UTF-16LE, with its zero
  size_t value = 0, valueBytes = 0;
  uint16_t type = 0;
};

// Walks the records of an object's body (a 16-bit count, then the records)
// as `read` lays each out from its offset (false when it does not fit in
// the rest), until `visit` returns false; `end` is left behind the last
// record visited. False for a damaged body.
template <typename Read, typename Visit>
bool WalkRecords(const BYTE* body, size_t size, size_t& end, Read read, Visit visit) {
  if (size < 2) return false;
  const uint16_t count = Le16(body);
  end = 2;
  for (uint16_t i = 0; i < count; ++i) {
    Record record;
    record.at = end;
    if (!read(record)) return false;
    end += record.length;
    if (!visit(record)) break;
  }
  return true;
}

// The descriptors of an extended content description: name length, name,
// type, value length (16 bits), value.
template <typename Visit>
bool WalkDescriptors(const BYTE* body, size_t size, size_t& end, Visit visit) {
  return WalkRecords(
      body, size, end,
      [&](Record& r) {
        if (size - r.at < 2) return false;
        r.nameBytes = Le16(body + r.at);
        if (size - r.at < 2 + r.nameBytes + 4) return false;
        r.name = r.at + 2;
        r.type = Le16(body + r.name + r.nameBytes);
        r.valueBytes = Le16(body + r.name + r.nameBytes + 2);
        r.value = r.name + r.nameBytes + 4;
        r.length = 6 + r.nameBytes + r.valueBytes;
        return size - r.at >= r.length;
      },
      visit);
}

// The records of a metadata or metadata library object: language list
// index, stream number, name length, type, value length (32 bits), name,
// value.
template <typename Visit>
bool WalkMetadataRecords(const BYTE* body, size_t size, size_t& end, Visit visit) {
  return WalkRecords(
      body, size, end,
      [&](Record& r) {
        if (size - r.at < 12) return false;
        r.nameBytes = Le16(body + r.at + 4);
        r.type = Le16(body + r.at + 6);
        r.valueBytes = Le32(body + r.at + 8);
        if (size - r.at - 12 < r.nameBytes || size - r.at - 12 - r.nameBytes < r.valueBytes) return false;
        r.name = r.at + 12;
        r.value = r.name + r.nameBytes;
        r.length = 12 + r.nameBytes + r.valueBytes;
        return true;
      },
      visit);
}

// The content description's fields, in the order of the object.
const char* const kDescriptionFields[5] = {"Title", "Author", "Copyright", "Description", "Rating"};

struct TextAttribute {
  std::string name;
  std::string value;
  std::vector<BYTE> text;  // UTF-16LE with its zero
  bool written = false;
};

bool SameName(const BYTE* utf16, size_t bytes, const std::string& name) {
  size_t units = bytes / 2;
  while (units > 0 && Le16(utf16 + 2 * (units - 1)) == 0) --units;
  if (units != name.size()) return false;
  for (size_t i = 0; i < units; ++i) {
    uint16_t c = Le16(utf16 + 2 * i);
    char n = name[i];
    if (c >= 'A' && c <= 'Z') c = uint16_t(c - 'A' + 'a');
    if (n >= 'A' && n <= 'Z') n = char(n - 'A' + 'a');
    if (c != uint16_t(static_cast<unsigned char>(n))) return false;
  }
  return true;
}

TextAttribute* Find(std::vector<TextAttribute>& attributes, const BYTE* name, size_t bytes) {
  for (TextAttribute& a : attributes)
    if (SameName(name, bytes, a.name)) return &a;
  return nullptr;
}

// The header's attribute names are ASCII; the file format compares them so.
bool SameText(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsDescriptionField(const std::string& name) {
  for (const char* field : kDescriptionFields)
    if (SameText(name, field)) return true;
  return false;
}

// A descriptor's new type and value: a number type stays when the text is a
// number that fits it, anything else becomes text. `boolBytes` is the size
// of a BOOL in the object (4 in the extended content description, 2 in the
// metadata objects), which becomes text.
void EncodeValue(const TextAttribute& attribute, uint16_t oldType, uint16_t& type, std::vector<BYTE>& value) {
  int bytes = oldType == 3 ? 4 : oldType == 4 ? 8 : oldType == 5 ? 2 : 0;
  if (bytes != 0 && !attribute.value.empty() && attribute.value.size() <= 19) {
    ULONGLONG number = 0;
    bool digits = true;
    for (char c : attribute.value) {
      digits = digits && c >= '0' && c <= '9';
      if (digits) number = number * 10 + ULONGLONG(c - '0');
    }
    if (digits && (bytes == 8 || number < (1ull << (8 * bytes)))) {
      type = oldType;
      value.clear();
      PutLe(value, number, bytes);
      return;
    }
  }
  type = 0;
  value = attribute.text;
}

// The attribute a record names (marked written), with the record's new type
// and value; null when the record is none of the attributes.
TextAttribute* NewValue(std::vector<TextAttribute>& attributes, const BYTE* body, const Record& r, uint16_t& type,
                        std::vector<BYTE>& value) {
  TextAttribute* attribute = Find(attributes, body + r.name, r.nameBytes);
  if (attribute == nullptr) return nullptr;
  EncodeValue(*attribute, r.type, type, value);
  attribute->written = true;
  return attribute;
}

// The extended content description's body with the attributes set; new
// descriptors at the end.
DWORD RebuildExtendedDescription(const BYTE* body, size_t size, std::vector<TextAttribute>& attributes,
                                 std::vector<BYTE>& out, bool addMissing) {
  std::vector<BYTE> records;
  size_t at = 0;
  uint32_t written = 0;
  DWORD error = 0;
  const bool whole = WalkDescriptors(body, size, at, [&](const Record& r) {
    uint16_t newType = 0;
    std::vector<BYTE> value;
    if (NewValue(attributes, body, r, newType, value) == nullptr) {
      records.insert(records.end(), body + r.at, body + r.at + r.length);
    } else {
      if (value.size() > 0xFFFF) {
        error = ERROR_NOT_SUPPORTED;
        return false;
      }
      records.insert(records.end(), body + r.at, body + r.name + r.nameBytes);
      PutLe(records, newType, 2);
      PutLe(records, value.size(), 2);
      records.insert(records.end(), value.begin(), value.end());
    }
    ++written;
    return true;
  });
  if (error != 0) return error;
  if (!whole) return ERROR_BAD_FORMAT;
  if (addMissing) {
    for (TextAttribute& attribute : attributes) {
      if (attribute.written || IsDescriptionField(attribute.name)) continue;
      const std::vector<BYTE> name =
          sonvera::win32::WideToUtf16LeBytes(sonvera::win32::Utf8ToWide(attribute.name) + L'\0');
      if (attribute.text.size() > 0xFFFF || name.size() > 0xFFFF || written == 0xFFFF) return ERROR_NOT_SUPPORTED;
      PutLe(records, name.size(), 2);
      records.insert(records.end(), name.begin(), name.end());
      PutLe(records, 0, 2);
      PutLe(records, attribute.text.size(), 2);
      records.insert(records.end(), attribute.text.begin(), attribute.text.end());
      attribute.written = true;
      ++written;
    }
  }
  PutLe(out, written, 2);
  out.insert(out.end(), records.begin(), records.end());
  // Whatever followed the descriptors stays.
  out.insert(out.end(), body + at, body + size);
  return 0;
}

// The metadata or metadata library object's body with the attributes set
// (only where they are already).
bool RebuildMetadata(const BYTE* body, size_t size, std::vector<TextAttribute>& attributes, std::vector<BYTE>& out) {
  std::vector<BYTE> records;
  size_t at = 0;
  const bool whole = WalkMetadataRecords(body, size, at, [&](const Record& r) {
    uint16_t newType = 0;
    std::vector<BYTE> value;
    if (NewValue(attributes, body, r, newType, value) == nullptr) {
      records.insert(records.end(), body + r.at, body + r.at + r.length);
    } else {
      records.insert(records.end(), body + r.at, body + r.at + 6);
      PutLe(records, newType, 2);
      PutLe(records, value.size(), 4);
      records.insert(records.end(), body + r.name, body + r.name + r.nameBytes);
      records.insert(records.end(), value.begin(), value.end());
    }
    return true;
  });
  if (!whole) return false;
  PutLe(out, Le16(body), 2);
  out.insert(out.end(), records.begin(), records.end());
  out.insert(out.end(), body + at, body + size);
  return true;
}

bool RebuildHeaderExtension(const BYTE* body, size_t size, std::vector<TextAttribute>& attributes,
                            std::vector<BYTE>& out) {
  if (size < 22 || Le32(body + 18) > size - 22) return false;
  const size_t end = 22 + Le32(body + 18);
  std::vector<BYTE> objects;
  size_t at = 22;
  bool rebuiltAll = true;
  const bool whole = WalkObjects(body, at, end, [&](const BYTE* object, size_t, size_t length) {
    if (std::memcmp(object, kMetadata, 16) == 0 || std::memcmp(object, kMetadataLibrary, 16) == 0) {
      std::vector<BYTE> rebuilt;
      rebuiltAll = RebuildMetadata(object + 24, length - 24, attributes, rebuilt);
      if (!rebuiltAll) return false;
      objects.insert(objects.end(), object, object + 16);
      PutLe(objects, 24 + rebuilt.size(), 8);
      objects.insert(objects.end(), rebuilt.begin(), rebuilt.end());
    } else {
      objects.insert(objects.end(), object, object + length);
    }
    return true;
  });
  // Every byte of the objects' room belongs to an object.
  if (!whole || !rebuiltAll || at != end || objects.size() > 0xFFFFFFFFu) return false;
  out.insert(out.end(), body, body + 18);
  PutLe(out, objects.size(), 4);
  out.insert(out.end(), objects.begin(), objects.end());
  out.insert(out.end(), body + end, body + size);
  return true;
}

// The content description's body with its fields set.
DWORD RebuildDescription(const BYTE* body, size_t size, std::vector<TextAttribute>& attributes,
                         std::vector<BYTE>& out) {
  std::vector<BYTE> fields[5];
  if (body != nullptr) {
    if (size < 10) return ERROR_BAD_FORMAT;
    size_t at = 10;
    for (int i = 0; i < 5; ++i) {
      const size_t length = Le16(body + 2 * i);
      if (size - at < length) return ERROR_BAD_FORMAT;
      fields[i].assign(body + at, body + at + length);
      at += length;
    }
  }
  for (TextAttribute& attribute : attributes) {
    for (int i = 0; i < 5; ++i) {
      if (!SameText(attribute.name, kDescriptionFields[i])) continue;
      if (attribute.text.size() > 0xFFFF) return ERROR_NOT_SUPPORTED;
      fields[i] = attribute.text;
      attribute.written = true;
    }
  }
  for (const std::vector<BYTE>& field : fields) PutLe(out, field.size(), 2);
  for (const std::vector<BYTE>& field : fields) out.insert(out.end(), field.begin(), field.end());
  return 0;
}

}  // namespace

DWORD SetAsfTextAttributes(std::vector<BYTE>& header, ULONGLONG tailSize,
                           const std::vector<std::pair<std::string, std::string>>& values) {
  if (header.size() < 30 || std::memcmp(header.data(), kHeaderObject, 16) != 0 ||
      ReadLe64(&header[16]) != header.size())
    return ERROR_BAD_FORMAT;
  std::vector<TextAttribute> attributes;
  bool needDescription = false, needExtended = false;
  for (const auto& [name, value] : values) {
    TextAttribute attribute;
    attribute.name = name;
    attribute.value = value;
    attribute.text = sonvera::win32::WideToUtf16LeBytes(sonvera::win32::Utf8ToWide(value) + L'\0');
    (IsDescriptionField(name) ? needDescription : needExtended) = true;
    attributes.push_back(std::move(attribute));
  }
  std::vector<BYTE> out(header.begin(), header.begin() + 30);
  uint32_t objects = Le32(&header[24]);
  size_t properties = 0;
  bool haveDescription = false, haveExtended = false;
  auto putObject = [&out](const BYTE* guid, const std::vector<BYTE>& body) {
    out.insert(out.end(), guid, guid + 16);
    PutLe(out, 24 + body.size(), 8);
    out.insert(out.end(), body.begin(), body.end());
  };
  size_t at = 30;
  DWORD error = 0;
  const bool whole = WalkObjects(header.data(), at, header.size(), [&](const BYTE* object, size_t, size_t size) {
    const BYTE* body = object + 24;
    const size_t bodySize = size - 24;
    std::vector<BYTE> rebuilt;
    if (std::memcmp(object, kContentDescription, 16) == 0) {
      if ((error = RebuildDescription(body, bodySize, attributes, rebuilt)) != 0) return false;
      putObject(object, rebuilt);
      haveDescription = true;
    } else if (std::memcmp(object, kExtendedContentDescription, 16) == 0) {
      if ((error = RebuildExtendedDescription(body, bodySize, attributes, rebuilt, !haveExtended)) != 0) return false;
      putObject(object, rebuilt);
      haveExtended = true;
    } else if (std::memcmp(object, kHeaderExtension, 16) == 0) {
      if (!RebuildHeaderExtension(body, bodySize, attributes, rebuilt)) {
        error = ERROR_BAD_FORMAT;
        return false;
      }
      putObject(object, rebuilt);
    } else {
      if (std::memcmp(object, kFileProperties, 16) == 0 && size >= 104) properties = out.size();
      out.insert(out.end(), object, object + size);
    }
    return true;
  });
  if (error != 0) return error;
  if (!whole) return ERROR_BAD_FORMAT;
  out.insert(out.end(), header.begin() + std::ptrdiff_t(at), header.end());
  if (needDescription && !haveDescription) {
    std::vector<BYTE> body;
    if (DWORD error = RebuildDescription(nullptr, 0, attributes, body)) return error;
    putObject(kContentDescription, body);
    ++objects;
  }
  if (needExtended && !haveExtended) {
    std::vector<BYTE> body;
    const BYTE none[2] = {0, 0};
    if (DWORD error = RebuildExtendedDescription(none, 2, attributes, body, true)) return error;
    putObject(kExtendedContentDescription, body);
    ++objects;
  }
  for (const TextAttribute& attribute : attributes)
    if (!attribute.written) return ERROR_NOT_SUPPORTED;
  WriteLe(&out[16], out.size(), 8);
  WriteLe(&out[24], objects, 4);
  if (properties != 0) WriteLe(&out[properties + 40], out.size() + tailSize, 8);
  header.swap(out);
  return 0;
}

namespace {

// Walks the top-level objects of the file's header from the file: `visit`
// gets each object's first 24 bytes (GUID and size) with the file left just
// behind them, and ends the walk by returning something other than
// ERROR_MORE_DATA. ERROR_BAD_FORMAT for a file that is no ASF file or a
// header whose objects do not add up; ERROR_MORE_DATA when every object was
// visited.
template <typename Visit>
DWORD WalkAsfObjects(media_detail::CTagFile& file, Visit visit) {
  BYTE head[30];
  if (!file.Seek(0) || file.Read(head, sizeof head) != sizeof head || std::memcmp(head, kHeaderObject, 16) != 0)
    return ERROR_BAD_FORMAT;
  const ULONGLONG headerSize = ReadLe64(head + 16);
  const LONGLONG fileSize = file.Size();
  if (headerSize < 30 || fileSize < 0 || headerSize > ULONGLONG(fileSize)) return ERROR_BAD_FORMAT;
  BYTE object[24];
  auto readHead = [&](size_t offset) -> const BYTE* {
    return file.Seek(LONGLONG(offset)) && file.Read(object, sizeof object) == sizeof object ? object : nullptr;
  };
  DWORD result = ERROR_MORE_DATA;
  size_t at = 30;
  const bool whole = WalkObjectsBy(readHead, at, size_t(headerSize), [&](const BYTE* guid, size_t, size_t size) {
    result = visit(guid, ULONGLONG(size));
    return result == ERROR_MORE_DATA;
  });
  return whole ? result : ERROR_BAD_FORMAT;
}

}  // namespace

bool ReadAsfPlayLength(media_detail::CTagFile& file, ULONGLONG& length) {
  bool found = false;
  WalkAsfObjects(file, [&](const BYTE* guid, ULONGLONG size) -> DWORD {
    if (std::memcmp(guid, kFileProperties, 16) != 0) return ERROR_MORE_DATA;
    BYTE body[80];
    if (size < 104 || file.Read(body, sizeof body) != sizeof body) return ERROR_BAD_FORMAT;
    const ULONGLONG play = ReadLe64(body + 40), preroll = ReadLe64(body + 56);
    const uint32_t flags = Le32(body + 64);
    if ((flags & 1) != 0 || preroll > play / 10000) return ERROR_BAD_FORMAT;
    length = play - preroll * 10000;
    found = length > 0;
    return 0;
  });
  return found;
}

DWORD CheckAsfHeader(media_detail::CTagFile& file) {
  const DWORD result = WalkAsfObjects(file, [](const BYTE* guid, ULONGLONG) -> DWORD {
    if (std::memcmp(guid, kContentEncryption, 16) == 0 || std::memcmp(guid, kExtendedContentEncryption, 16) == 0)
      return ERROR_NOT_SUPPORTED;
    return ERROR_MORE_DATA;
  });
  if (result != ERROR_MORE_DATA) return result;
  return file.Seek(0) ? 0 : ERROR_READ_FAULT;
}

DWORD ReadAsfHeader(media_detail::CTagFile& file, ULONGLONG limit, std::vector<BYTE>& header, ULONGLONG& tailSize) {
  if (DWORD error = CheckAsfHeader(file)) return error;
  BYTE head[30];
  if (file.Read(head, sizeof head) != sizeof head) return ERROR_READ_FAULT;
  const ULONGLONG headerSize = ReadLe64(head + 16);
  if (headerSize > limit) return ERROR_NOT_SUPPORTED;
  header.resize(static_cast<size_t>(headerSize));
  if (!file.Seek(0) || file.Read(header.data(), DWORD(header.size())) != header.size()) return ERROR_READ_FAULT;
  tailSize = ULONGLONG(file.Size()) - headerSize;
  return 0;
}

bool WriteAsfCopy(media_detail::CTagFile& source, ULONGLONG oldHeaderSize, const std::vector<BYTE>& header,
                  ULONGLONG tailSize, const std::wstring& temporary) {
  media_detail::CTagFile out;
  return out.Open(temporary, media_detail::CTagFile::eCreate) &&
         out.Write(header.data(), DWORD(header.size())) == header.size() && source.Seek(LONGLONG(oldHeaderSize)) &&
         media_detail::CopyBytes(source, out, tailSize) && out.Flush();
}

namespace {

const BYTE kHeaderExtensionReserved[16] = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11,
                                           0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

// Offsets of the top-level objects the attribute writer changes; 0 when
// the header has none.
struct HeaderObjects {
  size_t description = 0, properties = 0, extension = 0;
};

HeaderObjects FindHeaderObjects(const std::vector<BYTE>& header) {
  HeaderObjects found;
  // A damaged object ends the search; what was found before it stays.
  size_t at = 30;
  WalkObjects(header.data(), at, header.size(), [&](const BYTE* object, size_t offset, size_t size) {
    if (std::memcmp(object, kExtendedContentDescription, 16) == 0 && found.description == 0)
      found.description = offset;
    if (std::memcmp(object, kFileProperties, 16) == 0 && size >= 48) found.properties = offset;
    if (std::memcmp(object, kHeaderExtension, 16) == 0 && size >= 46 && found.extension == 0)
      found.extension = offset;
    return true;
  });
  return found;
}

// Puts `bytes` into the header at `at`, adding their size to the sizes of
// the enclosing objects given by offset (each a 64-bit size behind its
// GUID, or for `dataSize` a 32-bit size at that offset).
void InsertInto(std::vector<BYTE>& header, size_t at, const std::vector<BYTE>& bytes,
                std::initializer_list<size_t> objects, size_t dataSize) {
  header.insert(header.begin() + std::ptrdiff_t(at), bytes.begin(), bytes.end());
  for (size_t object : objects) WriteLe(&header[object + 16], ReadLe64(&header[object + 16]) + bytes.size(), 8);
  if (dataSize != 0) WriteLe(&header[dataSize], Le32(&header[dataSize]) + bytes.size(), 4);
}

// Adds the descriptor as a record of the metadata library object (whose
// value length has 32 bits) inside the header extension object; both are
// made when missing. The number of bytes added; 0 when the objects are
// damaged or full.
size_t AddToMetadataLibrary(std::vector<BYTE>& header, size_t extension, const std::wstring& name,
                            const std::vector<BYTE>& value, size_t& insertedAt) {
  std::vector<BYTE> record;
  PutLe(record, 0, 2);                        // language list index
  PutLe(record, 0, 2);                        // stream number: the whole file
  PutLe(record, (name.size() + 1) * 2, 2);    // name length in bytes, with the zero
  PutLe(record, 1, 2);                        // byte array
  PutLe(record, value.size(), 4);
  for (wchar_t c : name) PutLe(record, uint16_t(c), 2);
  PutLe(record, 0, 2);
  record.insert(record.end(), value.begin(), value.end());

  std::vector<BYTE> library(kMetadataLibrary, kMetadataLibrary + 16);
  PutLe(library, 24 + 2 + record.size(), 8);
  PutLe(library, 1, 2);
  library.insert(library.end(), record.begin(), record.end());

  if (extension == 0) {
    std::vector<BYTE> object(kHeaderExtension, kHeaderExtension + 16);
    PutLe(object, 46 + library.size(), 8);
    object.insert(object.end(), kHeaderExtensionReserved, kHeaderExtensionReserved + 16);
    PutLe(object, 6, 2);
    PutLe(object, library.size(), 4);
    object.insert(object.end(), library.begin(), library.end());
    insertedAt = header.size();
    header.insert(header.end(), object.begin(), object.end());
    WriteLe(&header[24], Le32(&header[24]) + 1u, 4);
    return object.size();
  }
  const size_t size = size_t(ReadLe64(&header[extension + 16]));
  const size_t dataSize = extension + 24 + 18;
  const size_t data = extension + 46, end = data + Le32(&header[dataSize]);
  if (end > extension + size) return 0;
  size_t at = data, found = 0, foundLength = 0;
  const bool whole = WalkObjects(header.data(), at, end, [&](const BYTE* object, size_t offset, size_t length) {
    if (std::memcmp(object, kMetadataLibrary, 16) != 0) return true;
    found = offset;
    foundLength = length;
    return false;
  });
  if (!whole) return 0;
  if (found != 0) {
    if (foundLength < 26) return 0;
    const uint16_t count = Le16(&header[found + 24]);
    if (count == 0xFFFF) return 0;
    insertedAt = found + foundLength;
    InsertInto(header, insertedAt, record, {extension, found}, dataSize);
    WriteLe(&header[found + 24], count + 1u, 2);
    return record.size();
  }
  insertedAt = end;
  InsertInto(header, insertedAt, library, {extension}, dataSize);
  return library.size();
}

}  // namespace

DWORD AddAsfByteArrayAttribute(const std::wstring& path, const std::wstring& name, const std::vector<BYTE>& value) {
  if (value.size() > kMaxAsfByteArray || name.size() > 0x7FF0) return ERROR_NOT_SUPPORTED;
  media_detail::CTagFile file;
  if (!file.Open(path, media_detail::CTagFile::eRead)) return ERROR_OPEN_FAILED;
  std::vector<BYTE> header;
  ULONGLONG tail = 0;
  if (DWORD error = ReadAsfHeader(file, 64u << 20, header, tail)) return error;
  const ULONGLONG headerSize = header.size();
  const ULONGLONG fileSize = headerSize + tail;
  const HeaderObjects objects = FindHeaderObjects(header);

  size_t added = 0, insertedAt = 0;
  if (value.size() > 0xFFFF) {
    // Too long for the extended content description's 16-bit value length.
    added = AddToMetadataLibrary(header, objects.extension, name, value, insertedAt);
    if (added == 0) return ERROR_BAD_FORMAT;
  } else {
    // The descriptor: name length (bytes, with the zero), name, type 1
    // (byte array), value length, value.
    std::vector<BYTE> descriptor;
    PutLe(descriptor, (name.size() + 1) * 2, 2);
    for (wchar_t c : name) PutLe(descriptor, uint16_t(c), 2);
    PutLe(descriptor, 0, 2);
    PutLe(descriptor, 1, 2);
    PutLe(descriptor, value.size(), 2);
    descriptor.insert(descriptor.end(), value.begin(), value.end());
    if (objects.description != 0) {
      const size_t description = objects.description;
      const ULONGLONG size = ReadLe64(&header[description + 16]);
      const uint16_t count = uint16_t(header[description + 24] | header[description + 25] << 8);
      if (size < 26 || count == 0xFFFF) return ERROR_BAD_FORMAT;
      insertedAt = size_t(description + size);
      InsertInto(header, insertedAt, descriptor, {description}, 0);
      WriteLe(&header[description + 24], count + 1u, 2);
      added = descriptor.size();
    } else {
      std::vector<BYTE> object(kExtendedContentDescription, kExtendedContentDescription + 16);
      PutLe(object, 26 + descriptor.size(), 8);
      PutLe(object, 1, 2);
      object.insert(object.end(), descriptor.begin(), descriptor.end());
      insertedAt = header.size();
      header.insert(header.end(), object.begin(), object.end());
      const uint32_t count = Le32(&header[24]);
      WriteLe(&header[24], count + 1u, 4);
      added = object.size();
    }
  }
  WriteLe(&header[16], headerSize + added, 8);
  if (objects.properties != 0) {
    // The file properties' file size (behind the object's GUID, size and
    // file id); the object moves when the bytes went in before it.
    const size_t at = objects.properties + (objects.properties >= insertedAt ? added : 0) + 40;
    WriteLe(&header[at], fileSize + added, 8);
  }

  std::wstring temporary;
  if (!media_detail::MakeSiblingTempPath(path, temporary)) return ERROR_WRITE_FAULT;
  const bool ok = WriteAsfCopy(file, headerSize, header, tail, temporary);
  file.Close();
  if (!ok) {
    ::DeleteFileW(temporary.c_str());
    return ERROR_WRITE_FAULT;
  }
  return media_detail::ReplaceWithTemp(temporary, path) ? 0 : ERROR_WRITE_FAULT;
}

bool FindAsfByteArrayAttribute(const std::vector<BYTE>& header, const std::string& name, std::vector<BYTE>& value) {
  if (header.size() < 30 || std::memcmp(header.data(), kHeaderObject, 16) != 0) return false;
  bool found = false;
  // Takes the record's value when it is the byte array looked for.
  auto take = [&](const BYTE* body, const Record& r) {
    if (r.type != 1 || !SameName(body + r.name, r.nameBytes, name)) return true;
    value.assign(body + r.value, body + r.value + r.valueBytes);
    found = true;
    return false;
  };
  const size_t headerEnd = std::min<ULONGLONG>(header.size(), ReadLe64(&header[16]));
  size_t at = 30;
  const bool whole = WalkObjects(header.data(), at, headerEnd, [&](const BYTE* object, size_t, size_t size) {
    const BYTE* body = object + 24;
    const size_t bodySize = size - 24;
    size_t end = 0;
    if (std::memcmp(object, kExtendedContentDescription, 16) == 0)
      WalkDescriptors(body, bodySize, end, [&](const Record& r) { return take(body, r); });
    if (!found && std::memcmp(object, kHeaderExtension, 16) == 0 && bodySize >= 22 &&
        Le32(body + 18) <= bodySize - 22) {
      // A damaged object inside the extension ends the search there only.
      size_t inner = 22;
      WalkObjects(body, inner, 22 + Le32(body + 18), [&](const BYTE* child, size_t, size_t length) {
        if (std::memcmp(child, kMetadataLibrary, 16) == 0 || std::memcmp(child, kMetadata, 16) == 0)
          WalkMetadataRecords(child + 24, length - 24, end, [&](const Record& r) { return take(child + 24, r); });
        return !found;
      });
    }
    return !found;
  });
  return whole && found;
}

}  // namespace conversion_detail
