#pragma once
// The interface between the program and its device plug-in libraries
// ("IOvPU_*.dll" beside the program): the four exports, the interfaces in
// slot order and the result codes. The program and every plug-in are built
// by the same compiler, so the virtual tables of these classes are the
// binary interface. Operations the program never calls keep their place in
// the order; a plug-in answers them kOvPNotSupported.

#include <cstdint>

#include "platform/win32/base/Types.h"

// Result codes of plug-in operations.
enum : int {
  kOvPFailure = 0,
  kOvPSuccess = 1,
  kOvPNotSupported = 2,
  kOvPNotFound = 4,
  kOvPInvalidPath = 6,
  kOvPNoData = 8,
  kOvPPartialData = 9,
};

// The answer of QueryInterface to an interface an object does not offer.
constexpr HRESULT kOvPNoInterface = static_cast<HRESULT>(0x80004002u);

// The plug-in interface version of the program; a plug-in is accepted when
// its version has the same upper 16 bits.
constexpr int kOvPInterfaceVersion = 0x70000;

// The constants have internal linkage on purpose: an inline variable would
// be a unique symbol of every plug-in that uses it, and the loader never
// unloads a library that provides a unique symbol.

// {C5BADA51-B822-4F9A-A73B-32EB7B509070}
constexpr GUID IID_IOvPLocalPath = {0xC5BADA51, 0xB822, 0x4F9A, {0xA7, 0x3B, 0x32, 0xEB, 0x7B, 0x50, 0x90, 0x70}};
// {8A71BDDC-B56A-44B5-ACEC-D58FCA9C3271}: the device id.
constexpr GUID IID_IOvPDeviceId = {0x8A71BDDC, 0xB56A, 0x44B5, {0xAC, 0xEC, 0xD5, 0x8F, 0xCA, 0x9C, 0x32, 0x71}};
// {AB98A8C8-A859-4293-8482-1D7543ED0C31}: the three 16-bit ids.
constexpr GUID IID_IOvPDeviceIds = {0xAB98A8C8, 0xA859, 0x4293, {0x84, 0x82, 0x1D, 0x75, 0x43, 0xED, 0x0C, 0x31}};

// Reference counting of every plug-in object.
class IOvPInterface {
 public:
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
  virtual HRESULT QueryInterface(const GUID& id, void** out) = 0;

 protected:
  ~IOvPInterface() = default;
};

// The handshake's information: the counting base comes first.
class IOvPAppInfo : public IOvPInterface {
 public:
  virtual ~IOvPAppInfo() = default;
  virtual int GetVersion(int* version, const wchar_t** name) = 0;
};

class IOvPFileInfo;
class IOvPObject;
class IOvPDevice;

// The progress callback the program hands to a device.
class CUserInterfaceCallback {
 public:
  virtual void SetTitle(const wchar_t* text) = 0;
  virtual void SetItem(const wchar_t* text, int minimum, int maximum) = 0;
  virtual void SetPosition(int position) = 0;
  virtual int Reserved1() { return 0; }
  virtual int Reserved2() { return 0; }
  // Non-zero while the operation may go on.
  virtual int Continue() = 0;
  virtual void Error(const wchar_t* text) = 0;
  virtual void Reserved3() {}

 protected:
  ~CUserInterfaceCallback() = default;
};

class IOvPDeviceEnum : public virtual IOvPInterface {
 public:
  virtual ~IOvPDeviceEnum() = default;
  // kOvPSuccess while it delivered a device (one reference for the caller).
  virtual int Next(IOvPDevice** out) = 0;
  virtual int Reset() = 0;
};

class IOvPDeviceManager : public virtual IOvPInterface {
 public:
  virtual ~IOvPDeviceManager() = default;
  // One reference for the caller; null when there is nothing to report.
  virtual IOvPDeviceEnum* EnumDevices(int fast) = 0;
  virtual int Reserved1(int, int) = 0;
  virtual int Reserved2() = 0;
};

class IOvPObjectEnum : public virtual IOvPInterface {
 public:
  virtual ~IOvPObjectEnum() = default;
  virtual int First(IOvPObject** out) = 0;
  // kOvPSuccess while it delivered an object, kOvPFailure at the end.
  virtual int Next(IOvPObject** out) = 0;
  virtual int Reset() = 0;
};

// A file or folder on a device.
class IOvPObject : public virtual IOvPInterface {
 public:
  virtual ~IOvPObject() = default;
  virtual int GetFileInfo(IOvPFileInfo* target, int flags) = 0;
  virtual int CopyTo(IOvPFileInfo* destination, int, int) = 0;
  virtual int Rename(const wchar_t* newName, int) = 0;
  virtual int Reserved1() = 0;
};

class IOvPDeviceCap : public virtual IOvPInterface {
 public:
  virtual ~IOvPDeviceCap() = default;
  virtual int Reserved1() = 0;
  virtual int Reserved2() = 0;
  virtual int Reserved3() = 0;
  virtual int Reserved4() = 0;
  virtual int Reserved5() = 0;
  virtual int Reserved6() = 0;
};

class IOvPPlaylistRecorder;

class IOvPDevice : public virtual IOvPInterface {
 public:
  virtual ~IOvPDevice() = default;
  virtual int GetCurrentDirectory(const wchar_t** path) = 0;
  // One folder name relative to the current folder; "" is the root.
  virtual int ChangeDirectory(const wchar_t* path) = 0;
  virtual int SetRootDirectory(const wchar_t* path) = 0;
  virtual int EnumObjects(IOvPObjectEnum** out) = 0;
  virtual int GetObject(IOvPObject** out, const wchar_t* name) = 0;
  virtual int Reserved1() = 0;
  virtual int Reserved2() = 0;
  virtual int Reserved3() = 0;
  virtual int Reserved4() = 0;
  virtual int DeleteObject(const wchar_t* name) = 0;
  // Copies the local file the record names into the current folder.
  virtual int UploadFile(IOvPFileInfo* file, int flag) = 0;
  virtual int CreateDirectory(const wchar_t* name) = 0;
  virtual int GetDeviceCaps(IOvPDeviceCap** out) = 0;
  // The canonical name first, the display name second.
  virtual int GetNames(const wchar_t** first, const wchar_t** second) = 0;
  virtual int CanTransfer(IOvPFileInfo* file) = 0;
  virtual int GetCapacity(uint64_t* total, uint64_t* used) = 0;
  virtual int GetPlaylistRecorder(IOvPPlaylistRecorder** out) = 0;
  virtual int SetProgressCallback(CUserInterfaceCallback* callback) = 0;
};

// The drive view of a device (IID_IOvPLocalPath).
class IOvPLocalPath : public virtual IOvPInterface {
 public:
  virtual ~IOvPLocalPath() = default;
  virtual int GetDriveLetter(wchar_t* letter) = 0;
  virtual int Reserved1() = 0;
  virtual int GetRootPath(const wchar_t** path) = 0;
};

// The device id (IID_IOvPDeviceId): the fourth argument receives the text,
// valid while the device lives.
class IOvPDeviceId : public virtual IOvPInterface {
 public:
  virtual ~IOvPDeviceId() = default;
  virtual int GetDeviceId(int, int, int, const wchar_t** id) = 0;
};

// The three 16-bit ids (IID_IOvPDeviceIds).
class IOvPDeviceIds : public virtual IOvPInterface {
 public:
  virtual ~IOvPDeviceIds() = default;
  virtual int Reserved1() = 0;
  virtual int GetIds(int16_t* id1, int16_t* id2, int16_t* id3, int, int, int) = 0;
};

// A file record: implemented by the program, handed to plug-ins.
class IOvPFileInfo : public virtual IOvPInterface {
 public:
  virtual ~IOvPFileInfo() = default;
  virtual const wchar_t* GetName() = 0;
  virtual void SetName(const wchar_t* name) = 0;
  virtual const wchar_t* GetPath() = 0;
  virtual void SetPath(const wchar_t* path) = 0;
  virtual int GetFileSize(uint64_t* size) = 0;
  virtual void SetFileSize(uint64_t size) = 0;
  virtual int GetFileTimes() = 0;
  virtual void SetFileTimes(FILETIME created, FILETIME accessed, FILETIME written) = 0;
  virtual int GetType() = 0;
  virtual void SetType(int code) = 0;
  virtual int GetTags(const wchar_t** title, const wchar_t** artist, const wchar_t** album, int16_t* year,
                      const wchar_t** comment, const wchar_t** genre) = 0;
  virtual void SetTags(const wchar_t* title, const wchar_t* artist, const wchar_t* album, int year,
                       const wchar_t* comment, const wchar_t* genre) = 0;
  virtual int GetBitrate(double* bitRate, int* typeIsOne, uint64_t* third, int* fourth) = 0;
  virtual void SetBitrate(double bitRate, int typeIsOne, int, int, int) = 0;
  virtual int GetDuration(int64_t* samples) = 0;
  virtual int SetDuration(int64_t samples) = 0;
  virtual int GetPictureSize(int* width, int* height, int* third) = 0;
  virtual void SetPictureSize(int width, int height, int third) = 0;
};

// A device that keeps playlists of its own (MTP): the uploads between
// BeginPlaylist and SavePlaylist make up the playlist; SavePlaylist names
// its file through the record's path.
class IOvPPlaylistRecorder : public virtual IOvPInterface {
 public:
  virtual ~IOvPPlaylistRecorder() = default;
  virtual int BeginPlaylist() = 0;
  virtual int SavePlaylist(IOvPFileInfo* file) = 0;
};

// The exports of a plug-in library, looked up by name.
extern "C" {
using IOvPInitializeProc = int (*)(IOvPAppInfo** pluginInfo, IOvPAppInfo* hostInfo);
using GetDeviceManagerProc = int (*)(IOvPDeviceManager** manager);
using IOvPCanUnloadNowProc = int (*)();
using IOvPExitProc = void (*)();
}
