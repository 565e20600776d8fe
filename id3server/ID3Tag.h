#pragma once
// COvID3Tag: one ID3v2 tag of an audio file with the file's ID3v1 block.
// Reads ID3v2.2 to 2.4 from a caller's stream, keeps the frames grouped by
// id, finds where the audio begins and writes itself as an ID3v2.4 tag.

#include <atomic>
#include <vector>

#include "id3server/OvID3v2Interfaces.h"

class COvID3Frame;

// The frames of one id, in insertion order, with a browsing cursor.
struct CFrameList {
  std::vector<IOvID3Frame*> frames;  // one reference each
  size_t cursor = 0;
  bool atEnd = true;
};

class COvID3Tag : public IOvID3Tag {
 public:
  // Reads a tag; `v1Mode` is OVID3_V1_NEVER, _ALWAYS or _IF_NO_V2.
  COvID3Tag(OvDevEnv::IOvDevReadStream* stream, DWORD v1Mode, IOvID3TagCallback* callback);
  // An empty tag: valid, no frames, ID3v2 present clear.
  COvID3Tag();
  virtual ~COvID3Tag();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE CheckValid() override;
  BOOL STDMETHODCALLTYPE HasFrames() override;
  DWORD STDMETHODCALLTYPE GetTagSize() override;
  DWORD STDMETHODCALLTYPE GetFrameCount() override;
  HRESULT STDMETHODCALLTYPE HasExtendedHeader() override;
  HRESULT STDMETHODCALLTYPE HasFooter() override;
  HRESULT STDMETHODCALLTYPE GetHeader(OvID3TagHeader* header) override;
  HRESULT STDMETHODCALLTYPE GetExtendedHeaderSize(BYTE* buffer, DWORD* size) override;
  HRESULT STDMETHODCALLTYPE GetExtendedHeaderItem(BYTE flag, DWORD* value) override;
  HRESULT STDMETHODCALLTYPE GetFrameAt(DWORD index, IOvID3Frame** frame) override;
  HRESULT STDMETHODCALLTYPE GetFrameCountById(DWORD id, DWORD* count) override;
  HRESULT STDMETHODCALLTYPE GetFirstFrame(DWORD id, IOvID3Frame** frame) override;
  HRESULT STDMETHODCALLTYPE GetNextFrame(DWORD id, IOvID3Frame** frame) override;
  HRESULT STDMETHODCALLTYPE GetCurrentFrame(DWORD id, IOvID3Frame** frame) override;
  HRESULT STDMETHODCALLTYPE GetTypedFrame(IOvID3Frame* frame, REFIID iid, void** typedFrame, BOOL replace) override;
  HRESULT STDMETHODCALLTYPE RemoveFrames(DWORD id) override;
  HRESULT STDMETHODCALLTYPE RemoveFrame(IOvID3Frame* frame) override;
  HRESULT STDMETHODCALLTYPE AddFrame(IOvID3Frame* frame) override;
  HRESULT STDMETHODCALLTYPE ReplaceFrame(IOvID3Frame* oldFrame, IOvID3Frame* newFrame) override;
  HRESULT STDMETHODCALLTYPE EnableV2(BOOL enable) override;
  HRESULT STDMETHODCALLTYPE ClearModified() override;
  BOOL STDMETHODCALLTYPE HasV1Tag() override;
  HRESULT STDMETHODCALLTYPE GetV1Title(WCHAR* buffer) override;
  HRESULT STDMETHODCALLTYPE GetV1Artist(WCHAR* buffer) override;
  HRESULT STDMETHODCALLTYPE GetV1Album(WCHAR* buffer) override;
  HRESULT STDMETHODCALLTYPE GetV1Comment(WCHAR* buffer) override;
  HRESULT STDMETHODCALLTYPE GetV1Year(DWORD* year) override;
  HRESULT STDMETHODCALLTYPE GetV1Track(BYTE* track) override;
  HRESULT STDMETHODCALLTYPE GetV1Genre(BYTE* genre) override;
  HRESULT STDMETHODCALLTYPE SetV1Title(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE SetV1Artist(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE SetV1Album(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE SetV1Comment(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE SetV1Year(DWORD year) override;
  HRESULT STDMETHODCALLTYPE SetV1Track(BYTE track) override;
  HRESULT STDMETHODCALLTYPE SetV1Genre(BYTE genre) override;
  HRESULT STDMETHODCALLTYPE BuildV1FromV2() override;
  HRESULT STDMETHODCALLTYPE GetV1Block(BYTE* block) override;

  // For the tag manager.
  bool IsValid() const { return valid_; }
  bool IsModified() const;
  bool IsEqual(const COvID3Tag& other) const;
  bool V2Present() const { return v2Present_; }
  ULONGLONG AudioStart() const { return audioStart_; }
  void SetUnsynchroniseOnWrite(bool on) { unsynchroniseOnWrite_ = on; }
  // Computes the write size (and whether unsynchronisation inserts bytes).
  ULONGLONG GetWriteSize();
  // Writes the tag with one stream call; `room` < 0 means no room: the tag
  // then has a footer and no padding.
  bool Serialise(OvDevEnv::IOvDevWriteStream* stream, LONGLONG room);
  DWORD MajorVersion() const { return majorVersion_; }

 private:
  struct Entry {
    DWORD id;
    CFrameList list;
  };
  static size_t Bucket(DWORD id);
  CFrameList* Find(DWORD id);
  const CFrameList* Find(DWORD id) const;
  CFrameList& FindOrAdd(DWORD id);
  size_t IdCount() const;
  template <class F>
  void ForEachFrame(F&& visit) const;

  void ReadV2(OvDevEnv::IOvDevReadStream* stream, const BYTE* header, IOvID3TagCallback* callback);
  void ReadFrames(std::vector<BYTE>& body, size_t start, IOvID3TagCallback* callback);
  void ScanForAudio(OvDevEnv::IOvDevReadStream* stream, bool tagRead);
  DWORD ExtendedHeaderSize() const;
  void LayOutExtendedHeader(BYTE* out, DWORD crc) const;
  HRESULT GetV1Text(size_t offset, size_t width, WCHAR* buffer) const;
  HRESULT SetV1Text(size_t offset, size_t width, LPCWSTR text);
  size_t CommentWidth() const { return v1_[125] ? 30 : 28; }

  std::atomic<LONG> refs_{0};
  std::vector<Entry> buckets_[17];
  BYTE v1_[128] = {};
  bool hasV1_ = false;
  bool valid_ = false;
  ULONGLONG audioStart_ = 0;
  DWORD tagSize_ = 0;
  DWORD bodySize_ = 0;
  bool hasFooter_ = false;
  DWORD majorVersion_ = 4;
  bool hasCrc_ = false;
  DWORD crc_ = 0;
  bool hasRestrictions_ = false;
  BYTE restrictions_ = 0;
  bool unsynchronised_ = false;
  bool update_ = false;
  bool v2Present_ = false;
  bool modified_ = false;
  ULONGLONG writeSize_ = 0;
  bool unsynchronisationNeeded_ = false;
  bool unsynchroniseOnWrite_ = true;
};
