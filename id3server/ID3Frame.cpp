/*
 * Reads one ID3v2.2, 2.3 or 2.4 frame into an object kept in ID3v2.4 form, lets callers change it
 * and writes it out as a 2.4 frame. The parsing constructor picks a parser by version, and old
 * date frames and ids are converted right after. data_ holds extraBytes_ bytes of group id,
 * encryption method and data length, then the payload; RebuildExtras keeps them in step with the
 * fields and flags_. valid_ tells that a whole frame was found, error_ that its content could not
 * be used. To write, call GetWriteSize first and pass its results to Write.
 */
#include "id3server/ID3Frame.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "id3server/ServerModule.h"
#include "id3server/detail/ID3Text.h"

using namespace OvID3Detail;

namespace {

// Puts the first character in the lowest byte, so "TIT2" becomes 0x32544954. Reads exactly four
// bytes and needs no terminator. GetFrameHeader and Write undo this by shifting out the low byte
// first.
DWORD MakeId(const char* text) {
  return DWORD(BYTE(text[0])) | DWORD(BYTE(text[1])) << 8 | DWORD(BYTE(text[2])) << 16 | DWORD(BYTE(text[3])) << 24;
}
DWORD MakeId(const BYTE* bytes) { return MakeId(reinterpret_cast<const char*>(bytes)); }

// ID3v2.2 ids and the ids their frames take.
const char* const kVersion22Ids[][2] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"CRM", "ZZZZ"}, {"ETC", "ETCO"},
    {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"LNK", "LINK"}, {"MCI", "MCDI"}, {"MLL", "MLLT"},
    {"PIC", "APIC"}, {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"},
    {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDRC"},
    {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TDRC"}, {"TKE", "TKEY"}, {"TLA", "TLAN"},
    {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TDOR"},
    {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"},
    {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TDRC"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"},
    {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TDRC"},
    {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"},
    {"WCP", "WCOP"}, {"WPB", "WPUB"}, {"WXX", "WXXX"}, {"TCP", "TCMP"},
};

// Ids for which AllowsMultiple answers TRUE; any other id, such as TIT2, gets FALSE.
const char* const kMultipleIds[] = {"UFID", "TXXX", "WCOM", "WOAR", "WXXX", "USLT", "SYLT",
                                    "COMM", "RVA2", "EQU2", "APIC", "GEOB", "POPM", "AENC",
                                    "USER", "COMR", "ENCR", "GRID", "PRIV", "SIGN"};

// The date and time conversions shared by ID3v2.3 frames and their ID3v2.2
// forerunners.
enum class TimeRule { None, Date, Time, Year, RecordingDates };

// Up to `count` single-byte characters of a text payload: for UTF-16 the low
// eight bits of every unit, in the order the byte-order mark gives.
bool TakeSingleByteText(const BYTE* payload, size_t size, size_t count, std::string& text) {
  if (size < 1) return false;
  BYTE encoding = payload[0];
  const BYTE* p = payload + 1;
  size_t left = size - 1;
  text.clear();
  if (encoding == kUtf16Bom || encoding == kUtf16Be) {
    // Without a mark, kUtf16Bom text is read as little-endian and kUtf16Be text as big-endian. A
    // mark in the data overrides both.
    bool bigEndian = encoding == kUtf16Be;
    if (left >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
      bigEndian = false;
      p += 2;
      left -= 2;
    } else if (left >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
      bigEndian = true;
      p += 2;
      left -= 2;
    }
    // The bound i + 1 < left drops an odd last byte, which is only half a unit.
    for (size_t i = 0; i + 1 < left && text.size() < count; i += 2) {
      text.push_back(char(bigEndian ? p[i + 1] : p[i]));
    }
  } else {
    for (size_t i = 0; i < left && text.size() < count; ++i) text.push_back(char(p[i]));
  }
  // Longer text was cut at count; shorter text is refused. For a count of 4, "99" fails here, and
  // "99" followed by two zero bytes fails on the next line.
  if (text.size() < count) return false;
  return text.find('\0') == std::string::npos;
}

// The new TDRC/TDOR body of a date or time frame: encoding 0, the text and
// one terminator. (No padding behind the terminator: other readers take
// trailing zero bytes as further, empty time stamps.)
bool ConvertTimeBody(TimeRule rule, const BYTE* payload, size_t size, std::vector<BYTE>& body) {
  std::string text, source;
  switch (rule) {
    case TimeRule::RecordingDates:
      // The payload is not looked at for this rule; the result is a fixed time stamp of zeros.
      text = "0000-00-00T00:00:00";
      break;
    case TimeRule::Date:
      if (!TakeSingleByteText(payload, size, 4, source)) return false;
      // The source is day then month: "2512" becomes "0000-12-25". The characters are not checked
      // for being digits.
      text = "0000-" + source.substr(2, 2) + "-" + source.substr(0, 2);
      break;
    case TimeRule::Time:
      if (!TakeSingleByteText(payload, size, 4, source)) return false;
      // "1430" becomes "0000-00-00T14:30".
      text = "0000-00-00T" + source.substr(0, 2) + ":" + source.substr(2, 2);
      break;
    case TimeRule::Year:
      if (!TakeSingleByteText(payload, size, 4, source)) return false;
      text = source;
      break;
    case TimeRule::None:
      return false;
  }
  body.assign(1, 0);
  body.insert(body.end(), text.begin(), text.end());
  body.push_back(0);
  return true;
}

}  // namespace

// Makes an empty frame in ID3v2.4 layout that counts as modified from the start. Clone starts from
// it too and then overwrites the fields.
COvID3Frame::COvID3Frame(DWORD frameId) : valid_(true), id_(frameId), version_(4), modified_(true) {}

COvID3Frame::COvID3Frame(const BYTE* position, const BYTE* end, DWORD version, IOvID3TagCallback* callback)
    : version_(version) {
  // Set before any parsing, so a frame that cannot be read leaves nothing behind it to walk to.
  // The parsers move it back to the real frame end once the size is known to fit.
  next_ = end;
  if (!position || !end || position >= end) return;
  try {
    if (version == 2) {
      ParseVersion22(position, end);
    } else {
      ParseVersion23Or24(position, end, version);
      // A compressed or encrypted payload cannot be read as text here, so such a frame keeps its
      // ID3v2.3 id and body.
      if (valid_ && version == 3 && !error_ && !compressed_ && !encrypted_) ConvertVersion23(callback);
    }
  } catch (const std::bad_alloc&) {
    valid_ = false;
  }
}

COvID3Frame::~COvID3Frame() = default;

void COvID3Frame::ParseVersion22(const BYTE* position, const BYTE* end) {
  if (end - position <= 6) return;
  // A zero byte in the id means padding, not a frame.
  if (!position[0] || !position[1] || !position[2]) return;
  // Three bytes, highest first: 00 01 02 is 258.
  DWORD size = DWORD(position[3]) << 16 | DWORD(position[4]) << 8 | position[5];
  const BYTE* body = position + 6;
  // Compares against the bytes left instead of forming body + size, which could point past the
  // buffer.
  if (size > size_t(end - body)) return;
  // The space pads the id to the four bytes MakeId reads; ConvertVersion22Time compares with "TYE
  // " and the like for that reason.
  char shortId[4] = {char(position[0]), char(position[1]), char(position[2]), ' '};
  originalId_ = MakeId(shortId);
  char lower = char(std::tolower(static_cast<unsigned char>(shortId[0])));
  if (lower == 'x' || lower == 'y' || lower == 'z') {
    // Ids starting with X, Y or Z in either case skip the table and double their last character:
    // "XAB" becomes "XABB".
    char longId[4] = {shortId[0], shortId[1], shortId[2], shortId[2]};
    id_ = MakeId(longId);
  } else {
    id_ = 0;
    for (const auto& row : kVersion22Ids) {
      if (memcmp(row[0], shortId, 3) == 0) {
        id_ = MakeId(row[1]);
        break;
      }
    }
    if (!id_) {
      // An id missing from the table is kept recognisable behind a Y: "ABC" becomes "YABC".
      char longId[4] = {'Y', shortId[0], shortId[1], shortId[2]};
      id_ = MakeId(longId);
    }
  }
  valid_ = true;
  next_ = body + size;
  // An empty frame is marked as an error but stays valid, and next_ already points behind it, so
  // reading can go on with the following frame.
  if (size == 0) {
    error_ = true;
    return;
  }
  data_.assign(body, body + size);
  ConvertVersion22Time();
}

void COvID3Frame::ParseVersion23Or24(const BYTE* position, const BYTE* end, DWORD version) {
  if (end - position < 10) return;
  id_ = MakeId(position);
  // The size coding differs by version: 00 00 02 01 is 257 as a synchsafe number with 7 bits per
  // byte, but 513 as a plain one.
  DWORD size = version == 4 ? ReadSynchsafe(position + 4) : ReadBigEndian32(position + 4);
  BYTE status = position[8], format = position[9];
  if (version == 4) {
    flags_ = WORD(status | WORD(format) << 8);
  } else {
    // The three ID3v2.3 status bits sit one place higher than in ID3v2.4, so 0x80 becomes 0x40.
    // The format bits have no such common shift and are mapped one by one.
    flags_ = WORD((status & 0xE0) >> 1);
    if (format & 0x80) flags_ |= OVID3_FRAME_COMPRESSION;
    if (format & 0x40) flags_ |= OVID3_FRAME_ENCRYPTION;
    if (format & 0x20) flags_ |= OVID3_FRAME_GROUPING;
  }
  const BYTE* body = position + 10;
  if (size > size_t(end - body)) return;
  valid_ = true;
  next_ = body + size;
  if (size == 0) {
    error_ = true;
    return;
  }
  data_.assign(body, body + size);
  // Compression is taken from the flag alone, while encrypted_ is set later, once the method byte
  // has really been read.
  compressed_ = (flags_ & OVID3_FRAME_COMPRESSION) != 0;
  unsynchronised_ = (flags_ & OVID3_FRAME_UNSYNCHRONISATION) != 0;
  // The frame's own unsynchronisation covers its extra bytes too, so it is
  // undone before they are taken apart.
  if (unsynchronised_) data_.resize(RemoveUnsynchronisation(data_.data(), data_.size()));
  TakeExtraBytes(version);
}

void COvID3Frame::TakeExtraBytes(DWORD version) {
  size_t at = 0;
  auto take = [&](size_t count) -> const BYTE* {
    // at never passes the size, so the subtraction cannot wrap. A shortage sets error_, which
    // stops the later reads.
    if (data_.size() - at < count) {
      error_ = true;
      return nullptr;
    }
    const BYTE* p = data_.data() + at;
    at += count;
    return p;
  };
  if (version == 3) {
    // ID3v2.3 order: decompressed size, encryption method, group id. The
    // decompressed size becomes the data-length indicator that ID3v2.4
    // requires beside compression.
    if (flags_ & OVID3_FRAME_COMPRESSION) {
      if (const BYTE* p = take(4)) {
        hasDataLength_ = true;
        dataLength_ = ReadBigEndian32(p);
        flags_ |= OVID3_FRAME_DATA_LENGTH;
      }
    }
    if (!error_ && (flags_ & OVID3_FRAME_ENCRYPTION)) {
      if (const BYTE* p = take(1)) {
        encrypted_ = true;
        encryption_ = *p;
      }
    }
    if (!error_ && (flags_ & OVID3_FRAME_GROUPING)) {
      if (const BYTE* p = take(1)) {
        hasGroup_ = true;
        group_ = *p;
      }
    }
  } else {
    // ID3v2.4 order: group id, encryption method, data length. Each read moves the position, so
    // the blocks must not be swapped.
    if (flags_ & OVID3_FRAME_GROUPING) {
      if (const BYTE* p = take(1)) {
        hasGroup_ = true;
        group_ = *p;
      }
    }
    if (!error_ && (flags_ & OVID3_FRAME_ENCRYPTION)) {
      if (const BYTE* p = take(1)) {
        encrypted_ = true;
        encryption_ = *p;
      }
    }
    if (!error_ && (flags_ & OVID3_FRAME_DATA_LENGTH)) {
      if (const BYTE* p = take(4)) {
        hasDataLength_ = true;
        dataLength_ = ReadSynchsafe(p);
      }
    }
  }
  // On an error data_ stays as read, with the extra bytes still in front of the payload.
  if (error_) return;
  // Keep the extra bytes in ID3v2.4 order in front of the payload.
  std::vector<BYTE> payload(data_.begin() + std::ptrdiff_t(at), data_.end());
  data_.swap(payload);
  // data_ now holds the payload alone. With an older count left here, RebuildExtras would cut that
  // many payload bytes off.
  extraBytes_ = 0;
  RebuildExtras();
}

bool COvID3Frame::RebuildExtras() {
  std::vector<BYTE> rebuilt;
  rebuilt.reserve(data_.size() - extraBytes_ + 6);
  flags_ &= WORD(~(OVID3_FRAME_GROUPING | OVID3_FRAME_ENCRYPTION | OVID3_FRAME_DATA_LENGTH));
  if (hasGroup_) {
    rebuilt.push_back(group_);
    flags_ |= OVID3_FRAME_GROUPING;
  }
  if (encrypted_) {
    rebuilt.push_back(encryption_);
    flags_ |= OVID3_FRAME_ENCRYPTION;
  }
  if (hasDataLength_) {
    BYTE length[4];
    WriteSynchsafe(length, dataLength_);
    rebuilt.insert(rebuilt.end(), length, length + 4);
    flags_ |= OVID3_FRAME_DATA_LENGTH;
  }
  DWORD extras = DWORD(rebuilt.size());
  // Still uses the old extraBytes_ to find the payload; the new count may be stored only after
  // this copy.
  rebuilt.insert(rebuilt.end(), data_.begin() + extraBytes_, data_.end());
  data_.swap(rebuilt);
  extraBytes_ = extras;
  return true;
}

// Keeps the extra bytes and replaces all behind them. The data length follows the new body unless
// the frame is compressed or encrypted, where it describes the unpacked data. RebuildExtras then
// brings the stored length bytes up to date.
bool COvID3Frame::ReplaceBody(DWORD newId, const std::vector<BYTE>& body) {
  id_ = newId;
  data_.resize(extraBytes_);
  data_.insert(data_.end(), body.begin(), body.end());
  if (hasDataLength_ && !compressed_ && !encrypted_) dataLength_ = DWORD(body.size());
  return RebuildExtras();
}

void COvID3Frame::ConvertVersion22Time() {
  TimeRule rule = TimeRule::None;
  // Looks at originalId_ because the table has already turned TYE, TDA, TIM and TRD into the same
  // TDRC, which no longer tells the rules apart.
  if (originalId_ == MakeId("TYE ") || originalId_ == MakeId("TOR ")) rule = TimeRule::Year;
  if (originalId_ == MakeId("TDA ")) rule = TimeRule::Date;
  if (originalId_ == MakeId("TIM ")) rule = TimeRule::Time;
  if (originalId_ == MakeId("TRD ")) rule = TimeRule::RecordingDates;
  if (rule == TimeRule::None) return;
  std::vector<BYTE> body;
  if (!ConvertTimeBody(rule, Payload(), PayloadSize(), body)) {
    error_ = true;
    return;
  }
  ReplaceBody(id_, body);
}

// Date and time frames get a new body and id, IPLS a new id alone, and EQUA, RVAD and TSIZ go to
// the callback. Other ids are left as they are.
void COvID3Frame::ConvertVersion23(IOvID3TagCallback* callback) {
  TimeRule rule = TimeRule::None;
  DWORD target = 0;
  // The comma makes both assignments one statement under the if.
  if (id_ == MakeId("TDAT")) rule = TimeRule::Date, target = MakeId("TDRC");
  else if (id_ == MakeId("TIME")) rule = TimeRule::Time, target = MakeId("TDRC");
  else if (id_ == MakeId("TRDA")) rule = TimeRule::RecordingDates, target = MakeId("TDRC");
  else if (id_ == MakeId("TYER")) rule = TimeRule::Year, target = MakeId("TDRC");
  else if (id_ == MakeId("TORY")) rule = TimeRule::Year, target = MakeId("TDOR");
  if (rule != TimeRule::None) {
    std::vector<BYTE> body;
    if (!ConvertTimeBody(rule, Payload(), PayloadSize(), body)) {
      error_ = true;
      return;
    }
    ReplaceBody(target, body);
    return;
  }
  if (id_ == MakeId("IPLS")) {
    id_ = MakeId("TIPL");
    return;
  }
  DWORD kind;
  if (id_ == MakeId("EQUA")) kind = OVID3_OBSOLETE_EQUA;
  else if (id_ == MakeId("RVAD")) kind = OVID3_OBSOLETE_RVAD;
  else if (id_ == MakeId("TSIZ")) kind = OVID3_OBSOLETE_TSIZ;
  else return;
  // Without a callback the frame keeps its old id and body and is marked as an error.
  if (!callback) {
    error_ = true;
    return;
  }
  DWORD size = PayloadSize();
  BYTE* buffer = nullptr;
  DWORD newId = 0;
  // size goes in as the payload size and comes back as the size of the returned buffer. A null
  // buffer is accepted only with size 0, which gives an empty body.
  HRESULT result = callback->ConvertObsoleteFrame(kind, Payload(), &size, &buffer, &newId);
  if (result != 0 || (!buffer && size)) {
    if (buffer) callback->FreeBuffer(buffer);
    error_ = true;
    return;
  }
  // The bytes are copied first, because the buffer then goes back to the callback that supplied
  // it.
  std::vector<BYTE> body(buffer, buffer + size);
  if (buffer) callback->FreeBuffer(buffer);
  ReplaceBody(newId, body);
}

HRESULT COvID3Frame::QueryInterface(REFIID riid, void** object) {
  // The caller must clear the pointer beforehand; one that already holds a value is refused, not
  // overwritten. Clone has the same rule.
  if (!object || *object) return E_INVALIDARG;
  if (riid == IID_IOvID3Frame) {
    *object = static_cast<IOvID3Frame*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG COvID3Frame::AddRef() {
  // Every reference to a frame also counts for the server as a whole, and Release takes both back.
  OvID3v2::ServerAddRef();
  return ULONG(++refs_);
}

ULONG COvID3Frame::Release() {
  // The count is kept in a local because refs_ is gone once the object has deleted itself.
  LONG left = --refs_;
  OvID3v2::ServerRelease();
  if (left == 0) delete this;
  return ULONG(left);
}

DWORD COvID3Frame::GetFrameID(DWORD* id) {
  DWORD value = valid_ ? id_ : 0;
  if (id) *id = value;
  return value;
}

// Counts the 10 header bytes and the extra bytes but not what unsynchronisation would add. With a
// group id and 5 payload bytes this gives 16, while GetDataSize gives 5.
DWORD COvID3Frame::GetTotalSize() { return valid_ ? DWORD(data_.size()) + 10 : 0; }
DWORD COvID3Frame::GetDataSize() { return valid_ ? PayloadSize() : 0; }
const BYTE* COvID3Frame::GetData() { return valid_ ? Payload() : nullptr; }
BOOL COvID3Frame::AllowsMultiple() { return valid_ && IdAllowsMultiple(id_); }

bool COvID3Frame::IdAllowsMultiple(DWORD id) {
  for (const char* multiple : kMultipleIds) {
    if (MakeId(multiple) == id) return true;
  }
  return false;
}

HRESULT COvID3Frame::GetFrameIID(IID* iid) {
  if (!valid_) return E_FAIL;
  if (!iid) return E_INVALIDARG;
  *iid = IID_IOvID3Frame;
  return S_OK;
}

HRESULT COvID3Frame::GetFrameHeader(OvID3FrameHeader* header) {
  if (!valid_) return E_FAIL;
  if (!header) return E_INVALIDARG;
  for (int i = 0; i < 4; ++i) header->id[i] = BYTE(id_ >> (8 * i));
  // This size includes the extra bytes, unlike GetDataSize.
  header->size = DWORD(data_.size());
  header->flags = flags_;
  return S_OK;
}

BOOL COvID3Frame::HasGroupID() { return valid_ && hasGroup_; }
BOOL COvID3Frame::IsEncrypted() { return valid_ && encrypted_; }
BOOL COvID3Frame::IsCompressed() { return valid_ && compressed_; }
BOOL COvID3Frame::HasDataLengthIndicator() { return valid_ && hasDataLength_; }
// 0 can also be a stored group id, so HasGroupID is needed to tell the two apart. The same goes
// for the next two getters and their questions.
BYTE COvID3Frame::GetGroupID() { return valid_ && hasGroup_ ? group_ : 0; }
BYTE COvID3Frame::GetEncryptionMethod() { return valid_ && encrypted_ ? encryption_ : 0; }
DWORD COvID3Frame::GetDataLength() { return valid_ && hasDataLength_ ? dataLength_ : 0; }

HRESULT COvID3Frame::Clone(IOvID3Frame** frame) {
  if (!frame || *frame) return E_INVALIDARG;
  if (!valid_) return E_FAIL;
  COvID3Frame* copy = new (std::nothrow) COvID3Frame(id_);
  if (!copy) return E_OUTOFMEMORY;
  try {
    // The step that can run out of memory comes first, while the copy can still simply be deleted.
    copy->data_ = data_;
  } catch (const std::bad_alloc&) {
    delete copy;
    return E_OUTOFMEMORY;
  }
  copy->valid_ = valid_;
  copy->error_ = error_;
  copy->originalId_ = originalId_;
  copy->flags_ = flags_;
  copy->version_ = version_;
  copy->extraBytes_ = extraBytes_;
  copy->hasGroup_ = hasGroup_;
  copy->group_ = group_;
  copy->encrypted_ = encrypted_;
  copy->encryption_ = encryption_;
  copy->unsynchronised_ = unsynchronised_;
  copy->hasDataLength_ = hasDataLength_;
  copy->dataLength_ = dataLength_;
  copy->compressed_ = compressed_;
  copy->modified_ = modified_;
  // Gives the caller one reference, to be returned with Release.
  copy->AddRef();
  *frame = copy;
  return S_OK;
}

HRESULT COvID3Frame::SetData(const BYTE* data, DWORD size) {
  if (!valid_) return E_FAIL;
  if (!data && size) return E_INVALIDARG;
  try {
    // The new contents are built aside and swapped in, so a failed allocation here leaves data_ as
    // it was, and data may even point into this frame's own payload.
    std::vector<BYTE> fresh;
    fresh.reserve(size_t(extraBytes_) + size);
    fresh.assign(data_.begin(), data_.begin() + extraBytes_);
    fresh.insert(fresh.end(), data, data + size);
    data_.swap(fresh);
    if (hasDataLength_ && !compressed_ && !encrypted_) dataLength_ = size;
    RebuildExtras();
    // The new payload is laid out as ID3v2.4 has it, whatever the frame was
    // read from (an ID3v2.2 picture names its format differently).
    version_ = 4;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  modified_ = true;
  return S_OK;
}

HRESULT COvID3Frame::SetGroupID(BYTE group) {
  if (!valid_) return E_FAIL;
  try {
    // Adds the group byte or replaces the one there. On a frame without extra bytes the payload
    // moves back by one byte.
    hasGroup_ = true;
    group_ = group;
    RebuildExtras();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  modified_ = true;
  return S_OK;
}

HRESULT COvID3Frame::SetDataLengthIndicator(BOOL on) {
  if (!valid_) return E_FAIL;
  try {
    hasDataLength_ = on != FALSE;
    // Switching on records the present payload size; switching off makes RebuildExtras drop the
    // four length bytes.
    if (hasDataLength_) dataLength_ = PayloadSize();
    RebuildExtras();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  modified_ = true;
  return S_OK;
}

BOOL COvID3Frame::IsModified() { return modified_; }

HRESULT COvID3Frame::ClearModified() {
  if (!valid_) return E_FAIL;
  modified_ = false;
  return S_OK;
}

namespace {
// The data as it goes out: the data-length indicator holds the payload
// size, except for compressed or encrypted frames, whose real length the
// server cannot know and keeps as read.
std::vector<BYTE> WireData(const std::vector<BYTE>& data, DWORD extraBytes, bool hasGroup, bool encrypted,
                           bool hasDataLength, bool keepLength) {
  std::vector<BYTE> wire(data);
  if (hasDataLength && !keepLength) {
    // The length stands behind the one-byte group id and method, if present: with a group id alone
    // it starts at offset 1.
    size_t at = (hasGroup ? 1 : 0) + (encrypted ? 1 : 0);
    if (at + 4 <= extraBytes) WriteSynchsafe(wire.data() + at, DWORD(data.size()) - extraBytes);
  }
  return wire;
}
}  // namespace

// Gives the full size on the wire, header included: 20 data bytes with two insertions make 32.
// insertion reports whether any byte has to be added, and Write needs the same answer to reach the
// same size.
DWORD COvID3Frame::GetWriteSize(bool unsynchronise, bool* insertion) const {
  size_t count = 0;
  if (unsynchronise) {
    std::vector<BYTE> wire =
        WireData(data_, extraBytes_, hasGroup_, encrypted_, hasDataLength_, compressed_ || encrypted_);
    count = CountUnsynchronisation(wire.data(), wire.size());
  }
  if (insertion) *insertion = count > 0;
  return DWORD(data_.size() + count + 10);
}

bool COvID3Frame::Write(bool unsynchronise, BYTE* destination, DWORD expectedTotal, bool insertion) const {
  if (!valid_ || !destination || expectedTotal < 10) return false;
  std::vector<BYTE> wire =
      WireData(data_, extraBytes_, hasGroup_, encrypted_, hasDataLength_, compressed_ || encrypted_);
  bool apply = unsynchronise && insertion;
  size_t length = wire.size() + (apply ? CountUnsynchronisation(wire.data(), wire.size()) : 0);
  // The size is worked out again and must match before anything is written, so on a mismatch the
  // destination stays untouched. Its room for expectedTotal bytes is the caller's duty.
  if (length != size_t(expectedTotal) - 10) return false;
  for (int i = 0; i < 4; ++i) destination[i] = BYTE(id_ >> (8 * i));
  WriteSynchsafe(destination + 4, expectedTotal - 10);
  // The flag as read is dropped, since data_ was stored with unsynchronisation undone. It is set
  // again only if this call really inserts bytes.
  WORD flags = WORD(flags_ & ~OVID3_FRAME_UNSYNCHRONISATION);
  if (apply) flags |= OVID3_FRAME_UNSYNCHRONISATION;
  // Status in the low byte, format in the high one, as ParseVersion23Or24 put them together.
  destination[8] = BYTE(flags & 0xFF);
  destination[9] = BYTE(flags >> 8);
  if (apply) {
    ApplyUnsynchronisation(wire.data(), wire.size(), destination + 10);
  } else if (!wire.empty()) {
    memcpy(destination + 10, wire.data(), wire.size());
  }
  return true;
}
