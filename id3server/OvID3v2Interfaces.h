#pragma once
// The interfaces of the ID3v2 tag server library OvID3v2, shared by the
// server and its clients. The server is reached only through the library's
// exports DllGetClassObject and DllCanUnloadNow; everything else goes
// through these interfaces, whose slot order is fixed (new operations are
// never inserted). Text crosses them as zero-terminated wide strings; the
// server converts to and from the encodings of the file.
//
// Conventions of every operation: an HRESULT (or the documented plain value)
// and never an exception; out pointers for objects must be non-null and
// point to null on entry, and receive an object with one reference.

#include "platform/com/Unknown.h"

// {CB4F252B-6149-4BD7-B753-D3F528DBE20F}: the server's class id and the
// tag manager's interface id are the same.
SONVERA_GUID(CLSID_OvID3TagManager, 0xCB4F252B, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3TagManager, 0xCB4F252B, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame, 0xCB4F242B, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_Text, 0xCB4F242C, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_Time, 0xCB4F242D, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_URL, 0xCB4F242E, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_Numeric, 0xCB4F242F, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_FullText, 0xCB4F2431, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_Picture, 0xCB4F2432, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_Object, 0xCB4F2433, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_PlayCount, 0xCB4F2434, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_Popular, 0xCB4F2435, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_UserURL, 0xCB4F2438, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);
SONVERA_GUID(IID_IOvID3Frame_UserText, 0xCB4F2439, 0x6149, 0x4BD7, 0xB7, 0x53, 0xD3, 0xF5, 0x28, 0xDB, 0xE2, 0x0F);

// A frame id as one 32-bit value, first character in the lowest byte.
constexpr DWORD OvID3FrameId(const char (&id)[5]) {
  return DWORD(BYTE(id[0])) | DWORD(BYTE(id[1])) << 8 | DWORD(BYTE(id[2])) << 16 | DWORD(BYTE(id[3])) << 24;
}

// Frame flags as the server keeps them: ID3v2.4 header byte 8 in the low
// byte, byte 9 in the high byte.
#define OVID3_FRAME_TAG_ALTER_PRESERVATION 0x0040
#define OVID3_FRAME_FILE_ALTER_PRESERVATION 0x0020
#define OVID3_FRAME_READ_ONLY 0x0010
#define OVID3_FRAME_GROUPING 0x4000
#define OVID3_FRAME_COMPRESSION 0x0800
#define OVID3_FRAME_ENCRYPTION 0x0400
#define OVID3_FRAME_UNSYNCHRONISATION 0x0200
#define OVID3_FRAME_DATA_LENGTH 0x0100

// Extended-header items (GetExtendedHeaderItem).
#define OVID3_EXT_UPDATE 0x40
#define OVID3_EXT_CRC 0x20
#define OVID3_EXT_RESTRICTIONS 0x10

// ID3v1 modes of ReadTag.
#define OVID3_V1_NEVER 0
#define OVID3_V1_ALWAYS 1
#define OVID3_V1_IF_NO_V2 2

// Kinds of ConvertObsoleteFrame.
#define OVID3_OBSOLETE_EQUA 0
#define OVID3_OBSOLETE_RVAD 1
#define OVID3_OBSOLETE_TSIZ 2

#pragma pack(push, 1)
struct OvID3FrameHeader {
  BYTE id[4];
  DWORD size;  // data size, extra header bytes included
  WORD flags;
};
struct OvID3TagHeader {
  char id[3];  // "ID3"
  BYTE version;
  BYTE revision;
  BYTE flags;
  DWORD size;  // body size as read, a plain number
};
#pragma pack(pop)
static_assert(sizeof(OvID3TagHeader) == 10, "10-byte tag header record");

namespace OvDevEnv {

// Streams the caller implements; the server never opens a file itself.
struct IOvDevBaseStream : IUnknown {
  // origin: 0 begin, 1 current, 2 end.
  virtual HRESULT STDMETHODCALLTYPE Seek(LONGLONG offset, DWORD origin, ULONGLONG* newPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSize(ULONGLONG* size) = 0;

 protected:
  ~IOvDevBaseStream() = default;
};

struct IOvDevReadStream : IOvDevBaseStream {
  virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, DWORD count, DWORD* read) = 0;
  // Not called by the server; implementations may answer E_NOTIMPL.
  virtual HRESULT STDMETHODCALLTYPE Peek(void* buffer, DWORD count, DWORD* read) = 0;

 protected:
  ~IOvDevReadStream() = default;
};

struct IOvDevWriteStream : IOvDevBaseStream {
  // Not called by the server; implementations may answer E_NOTIMPL.
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULONGLONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* buffer, DWORD count, DWORD* written) = 0;
  // Not called by the server: the caller commits when it closes the file.
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;

 protected:
  ~IOvDevWriteStream() = default;
};

}  // namespace OvDevEnv

// The caller's help for reading and rewriting (optional in ReadTag/WriteTag).
struct IOvID3TagCallback : IUnknown {
  // An ID3v2.3 EQUA, RVAD or TSIZ frame, which ID3v2.4 dropped or replaced:
  // 0 and a buffer with the new body and id convert it; anything else drops
  // the frame. `size` holds the payload size in and the new body's size out.
  virtual HRESULT STDMETHODCALLTYPE ConvertObsoleteFrame(DWORD kind, const BYTE* payload, DWORD* size, BYTE** buffer,
                                                         DWORD* newFrameId) = 0;
  virtual HRESULT STDMETHODCALLTYPE FreeBuffer(BYTE* buffer) = 0;
  // A stream for the rewritten file when the tag does not fit in front of
  // the audio; 0 on success.
  virtual HRESULT STDMETHODCALLTYPE CreateOutputStream(OvDevEnv::IOvDevWriteStream** stream) = 0;
  // May change the proposed room (tag size plus padding); 0 on success.
  virtual HRESULT STDMETHODCALLTYPE ChoosePaddedSize(ULONGLONG tagSize, LONGLONG* roomSize) = 0;

 protected:
  ~IOvID3TagCallback() = default;
};

struct IOvID3Frame : IUnknown {
  virtual DWORD STDMETHODCALLTYPE GetFrameID(DWORD* id) = 0;
  virtual DWORD STDMETHODCALLTYPE GetTotalSize() = 0;
  virtual DWORD STDMETHODCALLTYPE GetDataSize() = 0;
  virtual const BYTE* STDMETHODCALLTYPE GetData() = 0;
  virtual BOOL STDMETHODCALLTYPE AllowsMultiple() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameIID(IID* iid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameHeader(OvID3FrameHeader* header) = 0;
  virtual BOOL STDMETHODCALLTYPE HasGroupID() = 0;
  virtual BOOL STDMETHODCALLTYPE IsEncrypted() = 0;
  virtual BOOL STDMETHODCALLTYPE IsCompressed() = 0;
  virtual BOOL STDMETHODCALLTYPE HasDataLengthIndicator() = 0;
  virtual BYTE STDMETHODCALLTYPE GetGroupID() = 0;
  virtual BYTE STDMETHODCALLTYPE GetEncryptionMethod() = 0;
  virtual DWORD STDMETHODCALLTYPE GetDataLength() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IOvID3Frame** frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetData(const BYTE* data, DWORD size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGroupID(BYTE group) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDataLengthIndicator(BOOL on) = 0;
  virtual BOOL STDMETHODCALLTYPE IsModified() = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearModified() = 0;

 protected:
  ~IOvID3Frame() = default;
};

struct IOvID3Frame_Text : IOvID3Frame {
  virtual DWORD STDMETHODCALLTYPE GetStringCount() = 0;
  virtual LPCWSTR STDMETHODCALLTYPE GetString(DWORD index) = 0;
  // `strings`: zero-terminated strings, the last one empty.
  virtual HRESULT STDMETHODCALLTYPE SetStrings(LPCWSTR strings, BOOL single) = 0;

 protected:
  ~IOvID3Frame_Text() = default;
};

struct IOvID3Frame_Time : IOvID3Frame {
  virtual HRESULT STDMETHODCALLTYPE GetTime(SYSTEMTIME* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTime(const SYSTEMTIME* time) = 0;

 protected:
  ~IOvID3Frame_Time() = default;
};

struct IOvID3Frame_URL : IOvID3Frame {
  virtual LPCWSTR STDMETHODCALLTYPE GetURL() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetURL(LPCWSTR url) = 0;

 protected:
  ~IOvID3Frame_URL() = default;
};

struct IOvID3Frame_Numeric : IOvID3Frame {
  virtual DWORD STDMETHODCALLTYPE GetMaxIndex() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) = 0;
  virtual ULONGLONG STDMETHODCALLTYPE GetValue(DWORD index) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetValue(ULONGLONG value, DWORD index) = 0;

 protected:
  ~IOvID3Frame_Numeric() = default;
};

struct IOvID3Frame_FullText : IOvID3Frame {
  virtual HRESULT STDMETHODCALLTYPE GetLanguage(LANGID* language) = 0;
  virtual LPCWSTR STDMETHODCALLTYPE GetDescription() = 0;
  virtual LPCWSTR STDMETHODCALLTYPE GetText() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLanguage(LANGID language) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR description) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetText(LPCWSTR text) = 0;

 protected:
  ~IOvID3Frame_FullText() = default;
};

struct IOvID3Frame_Picture : IOvID3Frame {
  virtual LPCSTR STDMETHODCALLTYPE GetMimeType() = 0;
  virtual BYTE STDMETHODCALLTYPE GetPictureType() = 0;
  virtual LPCWSTR STDMETHODCALLTYPE GetDescription() = 0;
  virtual const BYTE* STDMETHODCALLTYPE GetPictureData(DWORD* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMimeType(LPCSTR mimeType) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPictureType(BYTE type) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPictureData(const BYTE* data, DWORD size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR description) = 0;

 protected:
  ~IOvID3Frame_Picture() = default;
};

struct IOvID3Frame_Object : IOvID3Frame {
  virtual LPCSTR STDMETHODCALLTYPE GetMimeType() = 0;
  virtual LPCWSTR STDMETHODCALLTYPE GetFileName() = 0;
  virtual LPCWSTR STDMETHODCALLTYPE GetDescription() = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteObjectTo(OvDevEnv::IOvDevWriteStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMimeType(LPCSTR mimeType) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR fileName) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR description) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReadObjectFrom(OvDevEnv::IOvDevReadStream* stream) = 0;

 protected:
  ~IOvID3Frame_Object() = default;
};

struct IOvID3Frame_PlayCount : IOvID3Frame {
  virtual ULONGLONG STDMETHODCALLTYPE GetCounter() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCounter(ULONGLONG counter) = 0;

 protected:
  ~IOvID3Frame_PlayCount() = default;
};

struct IOvID3Frame_Popular : IOvID3Frame {
  virtual LPCWSTR STDMETHODCALLTYPE GetOwner() = 0;
  virtual BYTE STDMETHODCALLTYPE GetRating() = 0;
  virtual ULONGLONG STDMETHODCALLTYPE GetCounter() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCounter(ULONGLONG counter) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRating(BYTE rating) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOwner(LPCWSTR owner) = 0;

 protected:
  ~IOvID3Frame_Popular() = default;
};

struct IOvID3Frame_UserURL : IOvID3Frame {
  virtual LPCWSTR STDMETHODCALLTYPE GetDescription() = 0;
  virtual LPCWSTR STDMETHODCALLTYPE GetURL() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetURL(LPCWSTR url) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR description) = 0;

 protected:
  ~IOvID3Frame_UserURL() = default;
};

struct IOvID3Frame_UserText : IOvID3Frame {
  virtual LPCWSTR STDMETHODCALLTYPE GetDescription() = 0;
  virtual LPCWSTR STDMETHODCALLTYPE GetValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR description) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;

 protected:
  ~IOvID3Frame_UserText() = default;
};

struct IOvID3Tag : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CheckValid() = 0;
  virtual BOOL STDMETHODCALLTYPE HasFrames() = 0;
  virtual DWORD STDMETHODCALLTYPE GetTagSize() = 0;
  virtual DWORD STDMETHODCALLTYPE GetFrameCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE HasExtendedHeader() = 0;
  virtual HRESULT STDMETHODCALLTYPE HasFooter() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHeader(OvID3TagHeader* header) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExtendedHeaderSize(BYTE* buffer, DWORD* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExtendedHeaderItem(BYTE flag, DWORD* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameAt(DWORD index, IOvID3Frame** frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameCountById(DWORD id, DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFirstFrame(DWORD id, IOvID3Frame** frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNextFrame(DWORD id, IOvID3Frame** frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentFrame(DWORD id, IOvID3Frame** frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypedFrame(IOvID3Frame* frame, REFIID iid, void** typedFrame, BOOL replace) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFrames(DWORD id) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFrame(IOvID3Frame* frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddFrame(IOvID3Frame* frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReplaceFrame(IOvID3Frame* oldFrame, IOvID3Frame* newFrame) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableV2(BOOL enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearModified() = 0;
  virtual BOOL STDMETHODCALLTYPE HasV1Tag() = 0;
  // The text getters fill a buffer of 32 characters.
  virtual HRESULT STDMETHODCALLTYPE GetV1Title(WCHAR* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetV1Artist(WCHAR* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetV1Album(WCHAR* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetV1Comment(WCHAR* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetV1Year(DWORD* year) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetV1Track(BYTE* track) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetV1Genre(BYTE* genre) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetV1Title(LPCWSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetV1Artist(LPCWSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetV1Album(LPCWSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetV1Comment(LPCWSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetV1Year(DWORD year) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetV1Track(BYTE track) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetV1Genre(BYTE genre) = 0;
  virtual HRESULT STDMETHODCALLTYPE BuildV1FromV2() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetV1Block(BYTE* block) = 0;

 protected:
  ~IOvID3Tag() = default;
};

struct IOvID3TagManager : IClassFactory {
  virtual HRESULT STDMETHODCALLTYPE GetVersion(WORD* major, WORD* minor) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReadTag(OvDevEnv::IOvDevReadStream* stream, IOvID3Tag** tag, DWORD v1Mode,
                                            IOvID3TagCallback* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteTag(OvDevEnv::IOvDevReadStream* readStream,
                                             OvDevEnv::IOvDevWriteStream* writeStream, IOvID3Tag* tag,
                                             BOOL unsynchronise, IOvID3TagCallback* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTag(IOvID3Tag** tag) = 0;
  // `frameId`: four characters; `iid` GUID_NULL for the id's own interface.
  virtual HRESULT STDMETHODCALLTYPE CreateFrame(LPCSTR frameId, REFIID iid, void** frame) = 0;

 protected:
  ~IOvID3TagManager() = default;
};
