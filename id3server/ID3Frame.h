#pragma once
// COvID3Frame: one frame of an ID3v2.2, 2.3 or 2.4 tag, kept in ID3v2.4
// form (four-character id, 2.4 flags, 2.4 extra header bytes) and written
// back as an ID3v2.4 frame.

#include <atomic>
#include <vector>

#include "id3server/OvID3v2Interfaces.h"

class COvID3Frame : public IOvID3Frame {
 public:
  // Parses one frame at `position` of a tag body that ends at `end`.
  // Afterwards IsValid/HasError tell what came of it, Next where the next
  // frame begins. Starts with no reference (the holder adds the first).
  COvID3Frame(const BYTE* position, const BYTE* end, DWORD version, IOvID3TagCallback* callback);
  // A valid, empty, modified frame of version 4 with the id (0 for none).
  explicit COvID3Frame(DWORD frameId = 0);
  virtual ~COvID3Frame();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IOvID3Frame
  DWORD STDMETHODCALLTYPE GetFrameID(DWORD* id) override;
  DWORD STDMETHODCALLTYPE GetTotalSize() override;
  DWORD STDMETHODCALLTYPE GetDataSize() override;
  const BYTE* STDMETHODCALLTYPE GetData() override;
  BOOL STDMETHODCALLTYPE AllowsMultiple() override;
  HRESULT STDMETHODCALLTYPE GetFrameIID(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetFrameHeader(OvID3FrameHeader* header) override;
  BOOL STDMETHODCALLTYPE HasGroupID() override;
  BOOL STDMETHODCALLTYPE IsEncrypted() override;
  BOOL STDMETHODCALLTYPE IsCompressed() override;
  BOOL STDMETHODCALLTYPE HasDataLengthIndicator() override;
  BYTE STDMETHODCALLTYPE GetGroupID() override;
  BYTE STDMETHODCALLTYPE GetEncryptionMethod() override;
  DWORD STDMETHODCALLTYPE GetDataLength() override;
  HRESULT STDMETHODCALLTYPE Clone(IOvID3Frame** frame) override;
  HRESULT STDMETHODCALLTYPE SetData(const BYTE* data, DWORD size) override;
  HRESULT STDMETHODCALLTYPE SetGroupID(BYTE group) override;
  HRESULT STDMETHODCALLTYPE SetDataLengthIndicator(BOOL on) override;
  BOOL STDMETHODCALLTYPE IsModified() override;
  HRESULT STDMETHODCALLTYPE ClearModified() override;

  bool IsValid() const { return valid_; }
  bool HasError() const { return error_; }
  const BYTE* Next() const { return next_; }
  DWORD Version() const { return version_; }
  DWORD Id() const { return id_; }
  WORD Flags() const { return flags_; }
  // The 2.2 id a frame was read with (0 otherwise); the time conversion of
  // version 2.2 frames needs it.
  DWORD OriginalId() const { return originalId_; }
  // Payload bytes (behind the extra header bytes).
  const BYTE* Payload() const { return data_.data() + extraBytes_; }
  DWORD PayloadSize() const { return DWORD(data_.size()) - extraBytes_; }
  const std::vector<BYTE>& RawData() const { return data_; }

  // Bytes the frame takes when written; `insertion` tells whether
  // unsynchronisation changes anything.
  DWORD GetWriteSize(bool unsynchronise, bool* insertion) const;
  // Writes header and data into `destination` (exactly `expectedTotal`
  // bytes); false when the sizes disagree.
  bool Write(bool unsynchronise, BYTE* destination, DWORD expectedTotal, bool insertion) const;

  // For the table of ids that may occur more than once.
  static bool IdAllowsMultiple(DWORD id);

 private:
  void ParseVersion22(const BYTE* position, const BYTE* end);
  void ParseVersion23Or24(const BYTE* position, const BYTE* end, DWORD version);
  void TakeExtraBytes(DWORD version);
  void ConvertVersion23(IOvID3TagCallback* callback);
  void ConvertVersion22Time();
  bool ReplaceBody(DWORD newId, const std::vector<BYTE>& body);
  bool RebuildExtras();

  std::atomic<LONG> refs_{0};
  bool valid_ = false;
  bool error_ = false;
  DWORD id_ = 0;
  DWORD originalId_ = 0;
  WORD flags_ = 0;
  std::vector<BYTE> data_;  // extra header bytes, then the payload
  DWORD version_ = 4;
  DWORD extraBytes_ = 0;
  bool hasGroup_ = false;
  BYTE group_ = 0;
  bool encrypted_ = false;
  BYTE encryption_ = 0;
  bool unsynchronised_ = false;
  bool hasDataLength_ = false;
  DWORD dataLength_ = 0;
  bool compressed_ = false;
  bool modified_ = true;
  const BYTE* next_ = nullptr;
};

// The frame object behind a frame interface of this server (a typed frame
// hands out the frame it wraps); null for anything else.
COvID3Frame* InnerFrameOf(IOvID3Frame* frame);
