/*
 * Reads an ID3v2 tag and the 128-byte ID3v1 block from a stream, lets callers query and change
 * both, and lays the frames out again as an ID3v2.4 tag. The constructor drives the reading:
 * ReadV2 checks the headers, ReadFrames turns the body into frame objects, ScanForAudio finds
 * where the audio starts. Frames sit in lists grouped by id, and a list owns one reference per
 * entry. A list also carries one cursor, shared by whoever iterates that id. Serialise depends on
 * GetWriteSize, which settles the sizes and whether unsynchronisation is flagged. The V1 methods
 * work directly on the raw block.
 */
#include "id3server/ID3Tag.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <new>
#include <string>

#include "id3server/ID3Frame.h"
#include "id3server/ServerModule.h"
#include "id3server/TypedFrames.h"
#include "id3server/detail/Genres.h"
#include "id3server/detail/ID3Text.h"

using namespace OvID3Detail;

namespace {

// The largest size four synchsafe bytes can hold: 4 x 7 = 28 bits.
constexpr DWORD kMaxTagSize = 0x0FFFFFFF;

bool GoodIdByte(BYTE b) { return (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'); }

// An MPEG audio frame header at p (three bytes): sync, a layer, a sample
// rate, and a bitrate index of 1 to 14 or the padding bit.
bool IsMpegHeader(const BYTE* p) {
  // The sync is eleven set bits: all of the first byte and the top three of the second. Layer bits
  // 00 are reserved, so they rule a header out.
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || (p[1] & 0x06) == 0) return false;
  // Sample rate index 3 is reserved.
  if (((p[2] >> 2) & 3) == 3) return false;
  unsigned bitrate = p[2] >> 4;
  return (bitrate >= 1 && bitrate <= 14) || (p[2] & 0x02);
}

// Adds the caller's reference before the pointer is handed over; the list keeps its own, so the
// caller must release what it gets.
template <class T>
HRESULT HandOut(IOvID3Frame* frame, T** out) {
  frame->AddRef();
  *out = frame;
  return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and reading

COvID3Tag::COvID3Tag() : valid_(true) {}

// A null stream or a failing first seek leaves the object as its member defaults have it.
// Otherwise the order matters: the ID3v2 part decides whether the ID3v1 block is wanted, and the
// audio scan needs to know where the ID3v2 tag ended.
COvID3Tag::COvID3Tag(OvDevEnv::IOvDevReadStream* stream, DWORD v1Mode, IOvID3TagCallback* callback) {
  if (!stream) return;
  ULONGLONG position = 0;
  if (FAILED(stream->Seek(0, 0, &position))) return;
  bool tagRead = false;
  try {
    BYTE header[10];
    DWORD got = 0;
    HRESULT hr = stream->Read(header, 10, &got);
    // Beyond the "ID3" mark, the version must be 2 to 4, the revision not 0xFF, and the four size
    // bytes must have their top bit clear, as synchsafe numbers do. This keeps chance matches in
    // audio data from being taken for a tag.
    if (SUCCEEDED(hr) && got == 10 && memcmp(header, "ID3", 3) == 0 && header[3] >= 2 && header[3] <= 4 &&
        header[4] != 0xFF && !(header[6] & 0x80) && !(header[7] & 0x80) && !(header[8] & 0x80) &&
        !(header[9] & 0x80)) {
      ReadV2(stream, header, callback);
      // ReadV2 sets tagSize_ once the whole body has been read, together with audioStart_. A
      // nonzero size thus means the scan may start behind the tag, even if its frames turned out
      // unusable.
      tagRead = tagSize_ != 0;
    }
  } catch (const std::bad_alloc&) {
    // No memory for the body: the ID3v2 part is given up.
    valid_ = false;
  }
  // With OVID3_V1_IF_NO_V2 the block is looked at just when no usable ID3v2 frames came out, which
  // includes a tag that was present but damaged.
  if (v1Mode == OVID3_V1_ALWAYS || (v1Mode == OVID3_V1_IF_NO_V2 && !valid_)) {
    ULONGLONG end = 0, size = 0;
    // The block is the last 128 bytes of the stream; origin 2 counts from the end.
    if (SUCCEEDED(stream->GetSize(&size)) && size >= 128 && SUCCEEDED(stream->Seek(-128, 2, &end))) {
      BYTE block[128];
      DWORD got = 0;
      if (SUCCEEDED(stream->Read(block, 128, &got)) && got == 128 && memcmp(block, "TAG", 3) == 0) {
        memcpy(v1_, block, 128);
        hasV1_ = true;
        // An ID3v1 block alone is enough to make the tag valid, so valid_ does not imply that
        // there are frames.
        valid_ = true;
      }
    }
  }
  ScanForAudio(stream, tagRead);
  // A tag just read is not modified: its frames are as the file has them.
  for (auto& bucket : buckets_) {
    for (Entry& entry : bucket) {
      for (IOvID3Frame* frame : entry.list.frames) frame->ClearModified();
    }
  }
  modified_ = false;
}

// Returning early from here means no frames are read and valid_ is not set. The fields filled up
// to that point keep their values.
void COvID3Tag::ReadV2(OvDevEnv::IOvDevReadStream* stream, const BYTE* header, IOvID3TagCallback* callback) {
  majorVersion_ = header[3];
  BYTE flags = header[5];
  // Seven bits per byte, highest first: 00 00 02 01 is 2 x 128 + 1 = 257. The number leaves out
  // the ten header bytes and the footer.
  DWORD body = ReadSynchsafe(header + 6);
  bool footer = majorVersion_ == 4 && (flags & 0x10);
  size_t total = size_t(body) + (footer ? 10 : 0);
  // The sizes come from the file: nothing is allocated before they are
  // checked against what the stream really holds.
  ULONGLONG streamSize = 0;
  // The test for fewer than 10 bytes comes first, because streamSize - 10 is unsigned and would
  // wrap around.
  if (FAILED(stream->GetSize(&streamSize)) || streamSize < 10 || total > streamSize - 10) return;
  std::vector<BYTE> data(total);
  DWORD got = 0;
  if (total && (FAILED(stream->Read(data.data(), DWORD(total), &got)) || got < total)) return;
  ULONGLONG position = 0;
  // A seek by 0 from the current position just reports it: the first byte behind the tag, footer
  // included.
  if (FAILED(stream->Seek(0, 1, &position))) return;
  audioStart_ = position;
  v2Present_ = true;
  hasFooter_ = footer;
  bodySize_ = body;
  tagSize_ = body + 10 + (footer ? 10 : 0);
  if (footer) {
    const BYTE* f = data.data() + body;
    // The footer repeats version, revision, flags and size of the header behind the mark "3DI". If
    // they differ, the size cannot be relied on and the frames are not read.
    if (memcmp(f, "3DI", 3) != 0 || memcmp(f + 3, header + 3, 7) != 0) return;
    data.resize(body);
  }
  // Versions 2.2 and 2.3 apply unsynchronisation to the body as a whole, so it is undone here
  // before anything in it is measured. Both sizes then describe the shortened body: 1000 bytes
  // with 3 inserted ones give 997 and 1007. audioStart_ keeps the position in the file.
  if ((majorVersion_ == 2 || majorVersion_ == 3) && (flags & 0x80)) {
    unsynchronised_ = true;
    data.resize(RemoveUnsynchronisation(data.data(), data.size()));
    bodySize_ = DWORD(data.size());
    tagSize_ = bodySize_ + 10;
  }
  size_t start = 0;
  // The same bit means compression in version 2.2 and an extended header in 2.3 and 2.4.
  if (flags & 0x40) {
    if (majorVersion_ == 2) return;  // ID3v2.2 compression: not readable
    if (majorVersion_ == 3) {
      if (data.size() < 10) return;
      // In version 2.3 the size does not count its own four bytes. It is 6 without a CRC and 10
      // with one, so the frames start at 10 or 14. The check against the body size also covers the
      // CRC bytes read at offset 10.
      DWORD size = ReadBigEndian32(data.data());
      bool crc = (data[4] & 0x80) != 0;
      if (size != (crc ? 10u : 6u) || size + 4 > data.size()) return;
      if (crc) {
        hasCrc_ = true;
        crc_ = ReadBigEndian32(data.data() + 10);
      }
      start = size + 4;
    } else {
      if (data.size() < 6) return;
      // In version 2.4 the size is synchsafe and does count itself: four size bytes, the number of
      // flag bytes and one flag byte make the minimum of 6.
      DWORD size = ReadSynchsafe(data.data());
      if (size < 6 || size >= data.size()) return;
      const BYTE* p = data.data() + 4;
      const BYTE* end = data.data() + size;
      BYTE flagBytes = *p++;
      // At least one flag byte must exist, as it is read next. Further flag bytes are stepped over
      // unread.
      if (flagBytes < 1 || p + flagBytes > end) return;
      BYTE extFlags = *p;
      p += flagBytes;
      // Set flags have their data behind the flag bytes in the order update, CRC, restrictions,
      // each led by a length byte (0, 5 and 1). The order of these blocks must stay, since p moves
      // from one item to the next.
      if (extFlags & 0x40) {
        if (p >= end || *p != 0) return;
        ++p;
        update_ = true;
      }
      if (extFlags & 0x20) {
        if (end - p < 6 || *p != 5) return;
        ++p;
        // 35 bits in five synchsafe bytes; the low 32 are the CRC.
        ULONGLONG value = 0;
        for (int i = 0; i < 5; ++i) value = value << 7 | (p[i] & 0x7F);
        crc_ = DWORD(value);
        hasCrc_ = true;
        p += 5;
      }
      if (extFlags & 0x10) {
        if (end - p < 2 || *p != 1) return;
        restrictions_ = p[1];
        hasRestrictions_ = true;
        p += 2;
      }
      // Taken from the stated size, not from p, so that bytes behind the known items are skipped
      // too.
      start = size;
    }
  }
  ReadFrames(data, start, callback);
}

// Turns the body from `start` on into stored frames. The body is not const because damaged ids are
// repaired in place. Padding, an unreadable id or an invalid frame ends the loop; a frame that
// reports an error is skipped and reading goes on behind it.
void COvID3Tag::ReadFrames(std::vector<BYTE>& body, size_t start, IOvID3TagCallback* callback) {
  size_t idLength = majorVersion_ == 2 ? 3 : 4;
  BYTE* base = body.data();
  BYTE* end = base + body.size();
  BYTE* p = base + start;
  bool error = false;
  while (size_t(end - p) >= idLength) {
    bool padding = true;
    int good = 0;
    for (size_t i = 0; i < idLength; ++i) {
      if (p[i]) padding = false;
      if (GoodIdByte(p[i])) ++good;
    }
    if (padding) {
      if (hasFooter_) error = true;  // a tag with a footer has no padding
      break;
    }
    // One bad character is tolerated in a four-character id; a three-character id must be good
    // throughout.
    if (good < 3) {
      error = true;
      break;
    }
    // Exactly one of the four characters is bad here. "COM" plus a zero becomes "COMM"; a bad
    // character before "MP3" becomes a space. The change must come before the frame is built,
    // which reads its id from the same bytes.
    if (good == 3 && idLength == 4) {
      // Ids that writers cut to three characters.
      if (memcmp(p, "COM", 3) == 0) p[3] = 'M';
      else if (memcmp(p + 1, "MP3", 3) == 0) p[0] = ' ';
    }
    auto* frame = new COvID3Frame(p, end, majorVersion_, callback);
    frame->AddRef();
    if (!frame->IsValid()) {
      // Garbage behind frames already read ends the list without spoiling it. It counts as an
      // error if nothing was read before it or if the tag has a footer.
      bool keep = IdCount() > 0 && p < end && !hasFooter_;
      frame->Release();
      if (!keep) error = true;
      break;
    }
    BYTE* next = const_cast<BYTE*>(frame->Next());
    if (frame->HasError()) {
      frame->Release();
      p = next;
      continue;
    }
    // The list gets the typed object where the id has one, else the plain frame. Compressed and
    // encrypted frames stay plain, as their payload cannot be interpreted as it stands.
    IOvID3Frame* stored = frame;
    const IID* typed = TypedInterfaceForId(frame->Id());
    if (typed && !frame->IsCompressed() && !frame->IsEncrypted()) {
      if (IOvID3Frame* object = CreateTypedFrame(*typed, frame, 0)) stored = object;
    }
    // The order matters: when `stored` is `frame` itself, releasing first would drop the last
    // reference. The lines below still use `frame`, which now lives on through `stored`.
    stored->AddRef();
    frame->Release();
    CFrameList* existing = Find(frame->Id());
    // The first time frame stays in the list and takes in the later ones, which are then dropped.
    if (majorVersion_ < 4 && typed && *typed == IID_IOvID3Frame_Time && existing && !existing->frames.empty()) {
      // ID3v2.2/2.3 spread one date over TYER, TDAT and TIME: one TDRC.
      MergeTimeFrames(existing->frames.front(), stored);
      stored->Release();
    } else {
      FindOrAdd(frame->Id()).frames.push_back(stored);
    }
    p = next;
  }
  valid_ = !error && IdCount() > 0;
}

// Looks for the first MPEG header from the end of the tag on, or from the start of the stream if
// no tag was read. If none is found or reading fails, audioStart_ stays at that starting point.
void COvID3Tag::ScanForAudio(OvDevEnv::IOvDevReadStream* stream, bool tagRead) {
  ULONGLONG from = tagRead ? audioStart_ : 0;
  if (!tagRead) audioStart_ = 0;
  ULONGLONG position = 0;
  if (FAILED(stream->Seek(LONGLONG(from), 0, &position))) return;
  // Blocks of 1024 bytes; the last two bytes of a block are carried over so
  // that a header across the border is still seen.
  BYTE block[1024 + 2];
  size_t carried = 0;
  ULONGLONG blockStart = from;
  for (;;) {
    DWORD got = 0;
    HRESULT hr = stream->Read(block + carried, 1024, &got);
    if (FAILED(hr)) return;
    size_t have = carried + got;
    // A header test needs three bytes, so the last two of the block wait for the next round.
    for (size_t i = 0; i + 3 <= have; ++i) {
      if (IsMpegHeader(block + i)) {
        // The carried bytes lie before blockStart, hence the subtraction: with blockStart 1024, 2
        // bytes carried and i = 1, the header is at 1023.
        audioStart_ = blockStart - carried + i;
        return;
      }
    }
    // A short read is taken as the end of the stream.
    if (got < 1024) return;
    size_t keep = have < 2 ? have : 2;
    memmove(block, block + have - keep, keep);
    blockStart += got;
    carried = keep;
  }
}

COvID3Tag::~COvID3Tag() {
  for (auto& bucket : buckets_) {
    for (Entry& entry : bucket) {
      for (IOvID3Frame* frame : entry.list.frames) frame->Release();
    }
  }
}

// ---------------------------------------------------------------------------
// The frame map, in the order of MFC's CMap with 17 buckets.

size_t COvID3Tag::Bucket(DWORD id) { return size_t((16807ull * id) % 2147483647ull % 17); }

// Null means the id is not in the map. A list that was emptied by removal is still found, so
// callers must also check for frames.
CFrameList* COvID3Tag::Find(DWORD id) {
  for (Entry& entry : buckets_[Bucket(id)]) {
    if (entry.id == id) return &entry.list;
  }
  return nullptr;
}

const CFrameList* COvID3Tag::Find(DWORD id) const { return const_cast<COvID3Tag*>(this)->Find(id); }

CFrameList& COvID3Tag::FindOrAdd(DWORD id) {
  if (CFrameList* list = Find(id)) return *list;
  auto& bucket = buckets_[Bucket(id)];
  // Within a bucket the id added last comes first.
  bucket.insert(bucket.begin(), Entry{id, CFrameList()});
  return bucket.front().list;
}

// Counts ids, not frames. An id whose frames have all been removed keeps its entry and is still
// counted.
size_t COvID3Tag::IdCount() const {
  size_t count = 0;
  for (const auto& bucket : buckets_) count += bucket.size();
  return count;
}

// Visits the frames bucket by bucket, then by id, then in list order, until `visit` returns false.
// GetFrameAt numbers frames in this order and Serialise writes them in it. `visit` must not add or
// remove frames, as the loops run over the live containers.
template <class F>
void COvID3Tag::ForEachFrame(F&& visit) const {
  for (const auto& bucket : buckets_) {
    for (const Entry& entry : bucket) {
      for (IOvID3Frame* frame : entry.list.frames) {
        if (!visit(frame)) return;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// IUnknown

HRESULT COvID3Tag::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

// Each reference to the tag also counts as one on the server, so AddRef and Release must change
// both counts in step.
ULONG COvID3Tag::AddRef() {
  OvID3v2::ServerAddRef();
  return ULONG(++refs_);
}

ULONG COvID3Tag::Release() {
  // The new count is kept in a local because refs_ is gone once the object has been deleted.
  LONG left = --refs_;
  OvID3v2::ServerRelease();
  if (left == 0) delete this;
  return ULONG(left);
}

// ---------------------------------------------------------------------------
// IOvID3Tag: the ID3v2 part

HRESULT COvID3Tag::CheckValid() { return valid_ ? S_OK : S_FALSE; }
BOOL COvID3Tag::HasFrames() { return valid_ && IdCount() > 0; }
DWORD COvID3Tag::GetTagSize() { return valid_ ? tagSize_ : 0; }

DWORD COvID3Tag::GetFrameCount() {
  if (!valid_) return 0;
  DWORD count = 0;
  ForEachFrame([&](IOvID3Frame*) {
    ++count;
    return true;
  });
  return count;
}

HRESULT COvID3Tag::HasExtendedHeader() {
  if (!valid_) return E_FAIL;
  return v2Present_ && (update_ || hasCrc_ || hasRestrictions_) ? S_OK : S_FALSE;
}

HRESULT COvID3Tag::HasFooter() {
  if (!valid_) return E_FAIL;
  return v2Present_ && hasFooter_ ? S_OK : S_FALSE;
}

// Describes the tag in the form it is kept in, so the version is 4 even if 2.2 or 2.3 was read.
HRESULT COvID3Tag::GetHeader(OvID3TagHeader* header) {
  if (!valid_) return E_FAIL;
  if (!header) return E_INVALIDARG;
  if (!v2Present_ || !IdCount()) return S_FALSE;
  memcpy(header->id, "ID3", 3);
  header->version = 4;
  header->revision = 0;
  header->flags = BYTE(((update_ || hasCrc_ || hasRestrictions_) ? 0x40 : 0) | (hasFooter_ ? 0x10 : 0));
  header->size = bodySize_;
  return S_OK;
}

// Six bytes are fixed: four for the size, the number of flag bytes and the flags. An item adds its
// length byte and its data: 1 for update, 6 for CRC, 2 for restrictions, so 15 with all three. The
// result is 0 when there is no extended header.
DWORD COvID3Tag::ExtendedHeaderSize() const {
  if (!update_ && !hasCrc_ && !hasRestrictions_) return 0;
  return 6 + (update_ ? 1 : 0) + (hasCrc_ ? 6 : 0) + (hasRestrictions_ ? 2 : 0);
}

// Writes exactly ExtendedHeaderSize() bytes, which `out` must have room for. The items follow in
// the order in which ReadV2 expects them.
void COvID3Tag::LayOutExtendedHeader(BYTE* out, DWORD crc) const {
  DWORD size = ExtendedHeaderSize();
  WriteSynchsafe(out, size);
  out[4] = 1;
  out[5] = BYTE((update_ ? 0x40 : 0) | (hasCrc_ ? 0x20 : 0) | (hasRestrictions_ ? 0x10 : 0));
  BYTE* p = out + 6;
  if (update_) *p++ = 0;
  if (hasCrc_) {
    *p++ = 5;
    ULONGLONG value = crc;
    // Five bytes of seven bits, highest first: 0xFFFFFFFF becomes 0F 7F 7F 7F 7F.
    for (int i = 4; i >= 0; --i) *p++ = BYTE((value >> (7 * i)) & 0x7F);
  }
  if (hasRestrictions_) {
    *p++ = 1;
    *p++ = restrictions_;
  }
}

// `size` is output alone. A caller can pass a null buffer to learn the size, then call again with
// a buffer of at least that many bytes. The CRC laid out here is the stored one, not a fresh one.
HRESULT COvID3Tag::GetExtendedHeaderSize(BYTE* buffer, DWORD* size) {
  if (!valid_) return E_FAIL;
  if (!size) return E_INVALIDARG;
  *size = ExtendedHeaderSize();
  if (!*size) return S_FALSE;
  if (buffer) LayOutExtendedHeader(buffer, crc_);
  return S_OK;
}

HRESULT COvID3Tag::GetExtendedHeaderItem(BYTE flag, DWORD* value) {
  if (!valid_) return E_FAIL;
  if (!value) return E_INVALIDARG;
  *value = 0;
  if (!v2Present_ || !IdCount()) return S_FALSE;
  if (flag == OVID3_EXT_UPDATE && update_) {
    *value = 1;
    return S_OK;
  }
  if (flag == OVID3_EXT_CRC && hasCrc_) {
    *value = crc_;
    return S_OK;
  }
  if (flag == OVID3_EXT_RESTRICTIONS && hasRestrictions_) {
    *value = restrictions_;
    return S_OK;
  }
  return S_FALSE;
}

// The index follows the order of ForEachFrame, so adding or removing frames can shift it. As in
// the other getters, *frame must be null on entry, which keeps a reference the caller still holds
// from being overwritten.
HRESULT COvID3Tag::GetFrameAt(DWORD index, IOvID3Frame** frame) {
  if (!valid_) return E_FAIL;
  if (!frame || *frame) return E_INVALIDARG;
  IOvID3Frame* found = nullptr;
  DWORD at = 0;
  ForEachFrame([&](IOvID3Frame* each) {
    if (at++ == index) {
      found = each;
      return false;
    }
    return true;
  });
  if (!found) return S_FALSE;
  return HandOut(found, frame);
}

HRESULT COvID3Tag::GetFrameCountById(DWORD id, DWORD* count) {
  if (!valid_) return E_FAIL;
  if (!count) return E_INVALIDARG;
  const CFrameList* list = Find(id);
  *count = list ? DWORD(list->frames.size()) : 0;
  return *count ? S_OK : S_FALSE;
}

// Starts an iteration over one id. The cursor belongs to the list, so a second iteration over the
// same id restarts the first.
HRESULT COvID3Tag::GetFirstFrame(DWORD id, IOvID3Frame** frame) {
  if (!valid_) return E_FAIL;
  if (!frame || *frame) return E_INVALIDARG;
  CFrameList* list = Find(id);
  if (!list || list->frames.empty()) return S_FALSE;
  list->cursor = 0;
  list->atEnd = false;
  return HandOut(list->frames[0], frame);
}

// Moves the shared cursor, then hands out the frame there. With two frames, GetFirstFrame gives
// index 0, the first call here gives 1, and the second reaches 2 and sets atEnd. From then on the
// answer is S_FALSE until GetFirstFrame is called again; AddFrame, ReplaceFrame and the removing
// methods set atEnd too.
HRESULT COvID3Tag::GetNextFrame(DWORD id, IOvID3Frame** frame) {
  if (!valid_) return E_FAIL;
  if (!frame || *frame) return E_INVALIDARG;
  CFrameList* list = Find(id);
  if (!list || list->atEnd) return S_FALSE;
  if (++list->cursor >= list->frames.size()) {
    list->atEnd = true;
    return S_FALSE;
  }
  return HandOut(list->frames[list->cursor], frame);
}

HRESULT COvID3Tag::GetCurrentFrame(DWORD id, IOvID3Frame** frame) {
  if (!valid_) return E_FAIL;
  if (!frame || *frame) return E_INVALIDARG;
  CFrameList* list = Find(id);
  if (!list || list->atEnd || list->cursor >= list->frames.size()) return S_FALSE;
  return HandOut(list->frames[list->cursor], frame);
}

// Creates a typed object around the inner frame of `frame`, which may itself be typed already.
// With `replace` the new object also takes the place of `frame` in this tag.
HRESULT COvID3Tag::GetTypedFrame(IOvID3Frame* frame, REFIID iid, void** typedFrame, BOOL replace) {
  if (!typedFrame || *typedFrame || !valid_) return E_FAIL;
  if (!frame) return E_INVALIDARG;
  if (iid == IID_IOvID3Frame) return E_INVALIDARG;
  void* innerPointer = nullptr;
  if (FAILED(frame->QueryInterface(IID_IOvID3Frame, &innerPointer)) || !innerPointer) return E_INVALIDARG;
  auto* innerInterface = static_cast<IOvID3Frame*>(innerPointer);
  COvID3Frame* inner = InnerFrameOf(innerInterface);
  if (!inner) {
    innerInterface->Release();
    return E_INVALIDARG;
  }
  if (!IsTypedInterface(iid)) {
    innerInterface->Release();
    return E_INVALIDARG;
  }
  IOvID3Frame* typed = CreateTypedFrame(iid, inner, 0);
  innerInterface->Release();
  if (!typed) return E_OUTOFMEMORY;
  // This reference is the caller's; the one taken below for `replace` is the list's.
  typed->AddRef();
  if (replace) {
    CFrameList* list = Find(inner->Id());
    if (list) {
      for (IOvID3Frame*& entry : list->frames) {
        // Compared by pointer with what the caller passed. If the tag does not hold that very
        // object, nothing is replaced, yet the typed object is still returned.
        if (entry == frame) {
          typed->AddRef();
          entry->Release();
          entry = typed;
          modified_ = true;
          break;
        }
      }
    }
  }
  *typedFrame = typed;
  return S_OK;
}

HRESULT COvID3Tag::RemoveFrames(DWORD id) {
  if (!valid_) return E_FAIL;
  // All four characters of the id must be nonzero.
  if (!(id & 0xFF) || !(id & 0xFF00) || !(id & 0xFF0000) || !(id & 0xFF000000)) return E_INVALIDARG;
  CFrameList* list = Find(id);
  if (!list) return S_FALSE;
  for (IOvID3Frame* frame : list->frames) frame->Release();
  // The list is emptied but its entry stays in the map, so a second call for the same id also
  // returns S_OK.
  list->frames.clear();
  list->atEnd = true;
  modified_ = true;
  return S_OK;
}

HRESULT COvID3Tag::RemoveFrame(IOvID3Frame* frame) {
  if (!valid_) return E_FAIL;
  if (!frame) return E_INVALIDARG;
  if (!IdCount()) return S_FALSE;
  for (auto& bucket : buckets_) {
    for (Entry& entry : bucket) {
      auto& frames = entry.list.frames;
      for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] != frame) continue;
        // Taken out of the list before the release, which may destroy the frame.
        frames.erase(frames.begin() + std::ptrdiff_t(i));
        entry.list.atEnd = true;
        modified_ = true;
        frame->Release();
        return S_OK;
      }
    }
  }
  return S_FALSE;
}

HRESULT COvID3Tag::AddFrame(IOvID3Frame* frame) {
  if (!valid_) return E_FAIL;
  if (!frame) return E_INVALIDARG;
  COvID3Frame* inner = InnerFrameOf(frame);
  if (!inner || !inner->IsValid()) return E_INVALIDARG;
  DWORD id = inner->Id();
  CFrameList* existing = Find(id);
  // A second frame with the same id is accepted just for ids that may repeat. An emptied list does
  // not count as a first one.
  if (existing && !existing->frames.empty() && !frame->AllowsMultiple()) return E_INVALIDARG;
  try {
    CFrameList& list = FindOrAdd(id);
    list.frames.push_back(frame);
    list.atEnd = true;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The reference is taken after the frame is in the list, so running out of memory leaves the
  // caller's count unchanged.
  frame->AddRef();
  modified_ = true;
  return S_OK;
}

// Both frames must have the same id. The new frame goes to the end of the list, not to the old
// one's place: replacing A in A, B, C by D gives B, C, D.
HRESULT COvID3Tag::ReplaceFrame(IOvID3Frame* oldFrame, IOvID3Frame* newFrame) {
  if (!valid_) return E_FAIL;
  if (!oldFrame || !newFrame) return E_INVALIDARG;
  COvID3Frame* newInner = InnerFrameOf(newFrame);
  if (!newInner || oldFrame->GetFrameID(nullptr) != newFrame->GetFrameID(nullptr)) return E_INVALIDARG;
  if (!IdCount()) return S_FALSE;
  CFrameList* list = Find(oldFrame->GetFrameID(nullptr));
  if (!list) return S_FALSE;
  for (size_t i = 0; i < list->frames.size(); ++i) {
    if (list->frames[i] != oldFrame) continue;
    // Taken before the old frame is released, so that replacing a frame by itself does not destroy
    // it.
    newFrame->AddRef();
    list->frames.erase(list->frames.begin() + std::ptrdiff_t(i));
    list->frames.push_back(newFrame);
    list->atEnd = true;
    modified_ = true;
    oldFrame->Release();
    return S_OK;
  }
  return S_FALSE;
}

// Flips the flag alone: the frames stay, but GetHeader and the extended header and footer queries
// answer S_FALSE while it is off.
HRESULT COvID3Tag::EnableV2(BOOL enable) {
  if (!valid_) return E_FAIL;
  v2Present_ = enable != FALSE;
  return S_OK;
}

HRESULT COvID3Tag::ClearModified() {
  if (!valid_) return E_FAIL;
  modified_ = false;
  // The frames have flags of their own, which IsModified also asks for, so clearing the tag's flag
  // would not be enough.
  ForEachFrame([](IOvID3Frame* frame) {
    frame->ClearModified();
    return true;
  });
  return S_OK;
}

// ---------------------------------------------------------------------------
// The ID3v1 block

BOOL COvID3Tag::HasV1Tag() { return valid_ && hasV1_; }

// `buffer` must hold 32 characters: up to 31 of text and the terminating zero. A field ends at its
// first zero byte or at its full width, since a full field has no terminator.
HRESULT COvID3Tag::GetV1Text(size_t offset, size_t width, WCHAR* buffer) const {
  if (!valid_ || !hasV1_) return E_FAIL;
  if (!buffer) return E_INVALIDARG;
  const BYTE* field = v1_ + offset;
  size_t length = 0;
  while (length < width && field[length]) ++length;
  // Written as Windows-1252; text that is valid UTF-8 with non-ASCII bytes
  // came from a writer that used UTF-8.
  std::wstring text = IsUtf8WithHighBytes(field, length) ? DecodeCodePage(field, length, CP_UTF8)
                                                          : DecodeCodePage(field, length, 1252);
  // Bytes that decode to nothing mean the decoding failed; an empty field is fine and gives an
  // empty string.
  if (text.size() > 31 || (length && text.empty())) return E_INVALIDARG;
  wmemcpy(buffer, text.c_str(), text.size() + 1);
  return S_OK;
}

// Clears the whole field first, so no rest of a longer old text remains; null just clears. Longer
// text is cut to the width: of 35 bytes for the title, 30 are kept. A full field gets no
// terminating zero.
HRESULT COvID3Tag::SetV1Text(size_t offset, size_t width, LPCWSTR text) {
  if (!valid_) return E_FAIL;
  memset(v1_ + offset, 0, width);
  if (!text) return S_OK;
  std::string bytes = EncodeCp1252(text);
  memcpy(v1_ + offset, bytes.data(), bytes.size() < width ? bytes.size() : width);
  return S_OK;
}

// Offsets within the block: mark 0, title 3, artist 33, album 63, year 93, comment 97, track 126,
// genre 127.
HRESULT COvID3Tag::GetV1Title(WCHAR* buffer) { return GetV1Text(3, 30, buffer); }
HRESULT COvID3Tag::GetV1Artist(WCHAR* buffer) { return GetV1Text(33, 30, buffer); }
HRESULT COvID3Tag::GetV1Album(WCHAR* buffer) { return GetV1Text(63, 30, buffer); }
HRESULT COvID3Tag::GetV1Comment(WCHAR* buffer) { return GetV1Text(97, CommentWidth(), buffer); }

HRESULT COvID3Tag::GetV1Year(DWORD* year) {
  if (!valid_ || !hasV1_) return E_FAIL;
  if (!year) return E_INVALIDARG;
  *year = 0;
  // Four nonzero bytes are required, but not that they are digits: strtoul stops at the first
  // other character, so "19x5" gives 19.
  if (!v1_[93] || !v1_[94] || !v1_[95] || !v1_[96]) return S_FALSE;
  char digits[5] = {char(v1_[93]), char(v1_[94]), char(v1_[95]), char(v1_[96]), 0};
  *year = DWORD(strtoul(digits, nullptr, 10));
  return S_OK;
}

HRESULT COvID3Tag::GetV1Track(BYTE* track) {
  if (!valid_ || !hasV1_) return E_FAIL;
  if (!track) return E_INVALIDARG;
  *track = 0;
  // A nonzero byte here belongs to a 30-character comment, so byte 126 is text and not a track
  // number.
  if (v1_[125]) return S_FALSE;
  *track = v1_[126];
  return S_OK;
}

HRESULT COvID3Tag::GetV1Genre(BYTE* genre) {
  if (!valid_ || !hasV1_) return E_FAIL;
  if (!genre) return E_INVALIDARG;
  *genre = v1_[127];
  return S_OK;
}

HRESULT COvID3Tag::SetV1Title(LPCWSTR text) { return SetV1Text(3, 30, text); }
HRESULT COvID3Tag::SetV1Artist(LPCWSTR text) { return SetV1Text(33, 30, text); }
HRESULT COvID3Tag::SetV1Album(LPCWSTR text) { return SetV1Text(63, 30, text); }
// 28 and not 30 bytes, which leaves bytes 125 and 126 to the track number.
HRESULT COvID3Tag::SetV1Comment(LPCWSTR text) { return SetV1Text(97, 28, text); }

HRESULT COvID3Tag::SetV1Year(DWORD year) {
  if (!valid_) return E_FAIL;
  // The range guarantees exactly four digits, the width of the field.
  if (year < 1000 || year > 9999) return E_INVALIDARG;
  char digits[8];
  snprintf(digits, sizeof(digits), "%04u", unsigned(year));
  memcpy(v1_ + 93, digits, 4);
  return S_OK;
}

HRESULT COvID3Tag::SetV1Track(BYTE track) {
  if (!valid_) return E_FAIL;
  // ID3v1.1: a zero byte in front of the track number.
  v1_[125] = 0;
  v1_[126] = track;
  return S_OK;
}

HRESULT COvID3Tag::SetV1Genre(BYTE genre) {
  if (!valid_) return E_FAIL;
  v1_[127] = genre;
  return S_OK;
}

// Fills the block anew from the first frame of each matching id; what it held before is lost. Ids
// without a frame leave their text fields zero.
HRESULT COvID3Tag::BuildV1FromV2() {
  if (!valid_ || !IdCount()) return E_FAIL;
  memset(v1_, 0, sizeof(v1_));
  memcpy(v1_, "TAG", 3);
  auto first = [&](const char (&id)[5]) -> IOvID3Frame* {
    CFrameList* list = Find(OvID3FrameId(id));
    return list && !list->frames.empty() ? list->frames.front() : nullptr;
  };
  auto text = [&](const char (&id)[5]) -> LPCWSTR {
    // The cast gives null both for a missing frame and for one that is not stored as a text frame,
    // for example because it is compressed. The setters take null as an empty field.
    auto* frame = dynamic_cast<IOvID3Frame_Text*>(first(id));
    return frame ? frame->GetString(0) : nullptr;
  };
  SetV1Album(text("TALB"));
  SetV1Artist(text("TPE1"));
  SetV1Title(text("TIT2"));
  if (LPCWSTR genre = text("TCON")) {
    std::wstring name(genre);
    // "(17)" and "17" are references into the same list.
    const wchar_t* digits = name.c_str() + (name.size() > 2 && name[0] == L'(' ? 1 : 0);
    wchar_t* after = nullptr;
    unsigned long number = wcstoul(digits, &after, 10);
    // The number must be followed by the end or a closing bracket: "17" and "(17)" give 17, while
    // "80s" stops at the "s" and is looked up as a name.
    if (after != digits && number < 126 && (*after == 0 || *after == L')')) {
      v1_[127] = BYTE(number);
    } else {
      for (int i = 0; i < 126; ++i) {
        std::wstring known(kGenres[i], kGenres[i] + strlen(kGenres[i]));
        if (EqualNoCase(known, name)) {
          v1_[127] = BYTE(i);
          break;
        }
      }
    }
  }
  if (auto* comment = dynamic_cast<IOvID3Frame_FullText*>(first("COMM"))) SetV1Comment(comment->GetText());
  if (auto* date = dynamic_cast<IOvID3Frame_Time*>(first("TDRC"))) {
    SYSTEMTIME time;
    if (SUCCEEDED(date->GetTime(&time))) {
      // Checked here because a year outside four digits makes the whole conversion fail instead of
      // being left out.
      if (time.wYear < 1000 || time.wYear > 9999) return E_FAIL;
      SetV1Year(time.wYear);
    }
  }
  if (auto* track = dynamic_cast<IOvID3Frame_Numeric*>(first("TRCK"))) {
    DWORD count = 0;
    if (SUCCEEDED(track->GetCount(&count)) && count) {
      ULONGLONG value = track->GetValue(0);
      // Clamped, since a plain cast would turn track 300 into 44.
      SetV1Track(BYTE(value > 255 ? 255 : value));
    }
  }
  return S_OK;
}

HRESULT COvID3Tag::GetV1Block(BYTE* block) {
  if (!valid_) return E_FAIL;
  if (!block) return E_INVALIDARG;
  // The mark is set here because a block filled by the setters alone does not have it.
  memcpy(v1_, "TAG", 3);
  memcpy(block, v1_, 128);
  return S_OK;
}

// ---------------------------------------------------------------------------
// For the tag manager

bool COvID3Tag::IsModified() const {
  if (!valid_) return false;
  // The tag's own flag covers changes to the set of frames; changes inside a frame show in that
  // frame's flag.
  if (modified_) return true;
  bool any = false;
  ForEachFrame([&](IOvID3Frame* frame) {
    any = frame->IsModified() != FALSE;
    return !any;
  });
  return any;
}

// Two invalid tags are equal. Otherwise the ids, the number of frames per id and the raw frame
// data are compared; the order within an id, the frame flags and the ID3v1 block play no part.
// Equal id counts plus finding each own id in `other` prove that the ids are the same.
bool COvID3Tag::IsEqual(const COvID3Tag& other) const {
  if (!valid_ && !other.valid_) return true;
  if (!valid_ || !other.valid_) return false;
  if (IdCount() != other.IdCount()) return false;
  for (const auto& bucket : buckets_) {
    for (const Entry& entry : bucket) {
      const CFrameList* theirs = other.Find(entry.id);
      if (!theirs || theirs->frames.size() != entry.list.frames.size()) return false;
      for (IOvID3Frame* mine : entry.list.frames) {
        COvID3Frame* a = InnerFrameOf(mine);
        bool matched = false;
        for (IOvID3Frame* candidate : theirs->frames) {
          COvID3Frame* b = InnerFrameOf(candidate);
          if (a && b && a->RawData() == b->RawData()) {
            matched = true;
            break;
          }
        }
        if (!matched) return false;
      }
    }
  }
  return true;
}

// Computes the size without footer or padding and, on the way, sets unsynchronisationNeeded_ and
// writeSize_.
ULONGLONG COvID3Tag::GetWriteSize() {
  ULONGLONG size = 0;
  bool needed = false;
  ForEachFrame([&](IOvID3Frame* frame) {
    COvID3Frame* inner = InnerFrameOf(frame);
    // Invalid and empty frames are not written. Serialise has the same test, and the two must stay
    // alike or the frames will not fit the computed size.
    if (!inner || !inner->IsValid() || inner->PayloadSize() == 0) return true;
    bool insertion = false;
    size += inner->GetWriteSize(unsynchroniseOnWrite_, &insertion);
    needed = needed || insertion;
    return true;
  });
  unsynchronisationNeeded_ = needed;
  writeSize_ = size + 10 + ExtendedHeaderSize();
  return writeSize_;
}

// A negative `room` writes a tag with footer and no padding; otherwise the tag fills exactly
// `room` bytes. With a write size of 1000, -1 gives 1010 bytes and a size field of 990, while 2048
// gives a size field of 2038 with 1048 bytes of padding.
bool COvID3Tag::Serialise(OvDevEnv::IOvDevWriteStream* stream, LONGLONG room) {
  if (!stream) return false;
  // Must run before the header flags are set, as it refreshes unsynchronisationNeeded_.
  ULONGLONG writeSize = GetWriteSize();
  // No frames and no extended header: nothing is written, and that counts as success.
  if (writeSize <= 10) return true;
  if (writeSize > kMaxTagSize || room > LONGLONG(kMaxTagSize) || (room >= 0 && ULONGLONG(room) < writeSize)) {
    return false;
  }
  bool footer = room < 0;
  size_t bufferSize = footer ? size_t(writeSize + 10) : size_t(room);
  std::vector<BYTE> buffer;
  try {
    // The zero fill also serves as the padding behind the last frame.
    buffer.assign(bufferSize, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  BYTE* out = buffer.data();
  memcpy(out, "ID3", 3);
  out[3] = 4;
  out[4] = 0;
  DWORD extended = ExtendedHeaderSize();
  out[5] = BYTE((footer ? 0x10 : 0) | (unsynchroniseOnWrite_ && unsynchronisationNeeded_ ? 0x80 : 0) |
                (extended ? 0x40 : 0));
  WriteSynchsafe(out + 6, DWORD(bufferSize - 10 - (footer ? 10 : 0)));
  // The extended header is skipped for now: its CRC can be computed once the frames are in place.
  size_t at = 10 + extended;
  bool ok = true;
  ForEachFrame([&](IOvID3Frame* frame) {
    COvID3Frame* inner = InnerFrameOf(frame);
    if (!inner || !inner->IsValid() || inner->PayloadSize() == 0) return true;
    bool insertion = false;
    DWORD size = inner->GetWriteSize(unsynchroniseOnWrite_, &insertion);
    if (at + size > bufferSize || !inner->Write(unsynchroniseOnWrite_, out + at, size, insertion)) {
      ok = false;
      return false;
    }
    at += size;
    return true;
  });
  if (!ok) return false;
  size_t tagEnd = footer ? at : bufferSize;
  if (extended) {
    // The CRC covers frames and padding as they are written now; the value
    // read from the file would be stale.
    DWORD crc = hasCrc_ ? Crc32(out + 10 + extended, tagEnd - 10 - extended) : 0;
    LayOutExtendedHeader(out + 10, crc);
  }
  if (footer) {
    // No padding is allowed before a footer, so the frames must end exactly ten bytes before the
    // end.
    if (at + 10 != bufferSize) return false;
    memcpy(out + at, "3DI", 3);
    // Copies version, revision, flags and size, so the header must be complete by now.
    memcpy(out + at + 3, out + 3, 7);
  }
  DWORD written = 0;
  HRESULT hr = stream->Write(out, DWORD(bufferSize), &written);
  return hr == S_OK && written == bufferSize;
}
