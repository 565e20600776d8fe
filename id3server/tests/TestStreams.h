/*
 * Test doubles and byte builders for the tag tests. MemoryStream is reference counted: it starts
 * with one reference and deletes itself at the last Release, while RecordingCallback ignores
 * counting and stays owned by the test. Both are steered by public fields set before a call and
 * leave counters or recorded arguments to check afterwards. The builders nest: Bytes and Cat make
 * raw pieces, Synchsafe and BigEndian make size fields, and Frame, Frame22 and Tag put these
 * together into what a parser reads.
 */
#pragma once
// Streams and callback of the caller's side, for the tag server's tests:
// a stream over a byte vector that serves both as read and write stream,
// and a recording callback.

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "id3server/OvID3v2Interfaces.h"

namespace id3test {

// Create it with new and drop it with Release, since the last Release deletes the object. One
// position serves both directions, so a test that writes and then reads back through Read must
// seek first; Data() gives the bytes without moving anything.
class MemoryStream : public OvDevEnv::IOvDevReadStream, public OvDevEnv::IOvDevWriteStream {
 public:
  explicit MemoryStream(std::vector<BYTE> data = {}) : data_(std::move(data)) {}
  virtual ~MemoryStream() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  // Origin 1 counts from the position, 2 from the end, and other values from the start: with 10
  // bytes, offset -3 and origin 2 give position 7. A target below zero is refused and the position
  // stays. A target past the end is accepted; Read then finds nothing there, and Write fills the
  // gap with zeros.
  HRESULT STDMETHODCALLTYPE Seek(LONGLONG offset, DWORD origin, ULONGLONG* newPosition) override {
    if (failSeek) return E_FAIL;
    LONGLONG base = origin == 1 ? LONGLONG(position_) : origin == 2 ? LONGLONG(data_.size()) : 0;
    if (base + offset < 0) return E_INVALIDARG;
    position_ = size_t(base + offset);
    if (newPosition) *newPosition = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSize(ULONGLONG* size) override {
    *size = data_.size();
    return S_OK;
  }
  // A short read still succeeds, with S_FALSE and the real count: 10 bytes, position 8 and a count
  // of 5 copy 2 bytes. The read pointer must not be null.
  HRESULT STDMETHODCALLTYPE Read(void* buffer, DWORD count, DWORD* read) override {
    ++reads;
    size_t left = position_ < data_.size() ? data_.size() - position_ : 0;
    size_t n = left < count ? left : count;
    if (n) memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    *read = DWORD(n);
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Peek(void*, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULONGLONG) override { return E_NOTIMPL; }
  // Overwrites in place and grows the vector only when needed: 4 bytes written at position 8 of 10
  // leave 12. With failWrite set the attempt is counted, but data and position stay as they were.
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, DWORD count, DWORD* written) override {
    ++writes;
    if (failWrite) return E_FAIL;
    if (position_ + count > data_.size()) data_.resize(position_ + count);
    if (count) memcpy(data_.data() + position_, buffer, count);
    position_ += count;
    *written = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Commit() override { return S_OK; }

  OvDevEnv::IOvDevReadStream* AsRead() { return this; }
  OvDevEnv::IOvDevWriteStream* AsWrite() { return this; }
  std::vector<BYTE>& Data() { return data_; }

  bool failSeek = false;
  bool failWrite = false;
  int reads = 0;
  int writes = 0;

 private:
  std::vector<BYTE> data_;
  size_t position_ = 0;
  std::atomic<ULONG> refs_{1};
};

// The reference counts are fixed numbers and Release destroys nothing, so the object can live on
// the test's stack.
class RecordingCallback : public IOvID3TagCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Returning 1 declines the frame, though its kind is recorded first. With convert set, the
  // payload is handed back unchanged under the id XRVA and *size keeps its value. The copy comes
  // from new[] and must return through FreeBuffer, whose counter shows whether that happened.
  HRESULT STDMETHODCALLTYPE ConvertObsoleteFrame(DWORD kind, const BYTE* payload, DWORD* size, BYTE** buffer,
                                                 DWORD* newFrameId) override {
    kinds.push_back(kind);
    if (!convert) return 1;
    BYTE* copy = new BYTE[*size];
    memcpy(copy, payload, *size);
    *buffer = copy;
    *newFrameId = OvID3FrameId("XRVA");
    return 0;
  }
  HRESULT STDMETHODCALLTYPE FreeBuffer(BYTE* buffer) override {
    ++freed;
    delete[] buffer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateOutputStream(OvDevEnv::IOvDevWriteStream** stream) override {
    ++outputs;
    if (!output) return E_FAIL;
    // The receiver gets a reference of its own; the test keeps and releases the one it already
    // had.
    output->AddRef();
    *stream = output;
    return S_OK;
  }
  // Both arguments are recorded before anything is changed, even when failPadding makes the call
  // fail. A chosenRoom of 0 leaves the proposed room as it is.
  HRESULT STDMETHODCALLTYPE ChoosePaddedSize(ULONGLONG tagSize, LONGLONG* roomSize) override {
    askedSize = tagSize;
    proposedRoom = *roomSize;
    if (chosenRoom) *roomSize = chosenRoom;
    return failPadding ? 1 : 0;
  }

  bool convert = false;
  bool failPadding = false;
  std::vector<DWORD> kinds;
  int freed = 0;
  int outputs = 0;
  MemoryStream* output = nullptr;
  ULONGLONG askedSize = 0;
  LONGLONG proposedRoom = 0;
  LONGLONG chosenRoom = 0;
};

// Byte helpers for building tags in tests.
inline std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(BYTE(v));
  return out;
}
// A literal passed here ends at its first zero byte, so tests write zeros as number lists instead.
inline std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }
inline std::vector<BYTE> Cat(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
// Puts 7 bits in each byte, highest first, so the top bit stays clear: 257 becomes 00 00 02 01.
// Bits above the 28th are lost.
inline std::vector<BYTE> Synchsafe(DWORD value) {
  return Bytes({int((value >> 21) & 0x7F), int((value >> 14) & 0x7F), int((value >> 7) & 0x7F), int(value & 0x7F)});
}
inline std::vector<BYTE> BigEndian(DWORD value) {
  return Bytes({int(value >> 24), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)});
}
// A frame of a 2.3 or 2.4 tag.
inline std::vector<BYTE> Frame(const std::string& id, const std::vector<BYTE>& payload, int version = 4,
                               int status = 0, int format = 0) {
  // The size counts the payload without the 10 header bytes. 200 bytes give 00 00 01 48 in version
  // 4 and 00 00 00 C8 otherwise.
  return Cat({Bytes(id), version == 4 ? Synchsafe(DWORD(payload.size())) : BigEndian(DWORD(payload.size())),
              Bytes({status, format}), payload});
}
// Version 2.2 frames have a three-character id, a three-byte plain size and no flag bytes, 6
// header bytes in total.
inline std::vector<BYTE> Frame22(const std::string& id, const std::vector<BYTE>& payload) {
  DWORD n = DWORD(payload.size());
  return Cat({Bytes(id), Bytes({int(n >> 16), int((n >> 8) & 0xFF), int(n & 0xFF)}), payload});
}
// The size covers the body only, not the 10 bytes of tag header.
inline std::vector<BYTE> Tag(int version, int flags, const std::vector<BYTE>& body) {
  return Cat({Bytes("ID3"), Bytes({version, 0, flags}), Synchsafe(DWORD(body.size())), body});
}
// Latin-1 text payload.
inline std::vector<BYTE> Text0(const std::string& text) { return Cat({Bytes({0}), Bytes(text)}); }
// An MPEG-1 layer III frame header and some audio bytes.
inline std::vector<BYTE> Audio(size_t bytes = 600) {
  std::vector<BYTE> out = Bytes({0xFF, 0xFB, 0x90, 0x00});
  // The filler follows from the index, so two calls give equal bytes. The four header bytes are
  // present even if fewer are asked for.
  for (size_t i = 4; i < bytes; ++i) out.push_back(BYTE(i * 7 + 1));
  return out;
}

}  // namespace id3test
