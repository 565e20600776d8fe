#pragma once
// A volume of the library (one row of T_Volume): a local disk, a removable
// medium or CD (recognised by its serial number) or a network share
// (recognised by its UNC root). The volume interface is also implemented by
// the directory object, whose row carries the same volume values.

#include "database/OVDBABase.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

using OvOSAL::OvPath;
using OvOSAL::OvString;

class CDBAccess;

class IOVDBVolume : public IOVDBABase {
 public:
  // Each returns the object's status (0 for a filled object) unless noted.
  virtual HRESULT GetLocation(DWORD& location) = 0;         // 3
  virtual HRESULT GetVolumeSerial(DWORD& serial) = 0;       // 4
  virtual HRESULT GetVolumeName(CString& name) = 0;         // 5
  virtual HRESULT GetFileSystemName(CString& name) = 0;     // 6
  // The volume's current root as the volume manager knows it now (assigned
  // only on success); 0x80000014 when the volume is not present.
  virtual HRESULT GetDrive(OvPath& root) = 0;               // 7
  virtual HRESULT GetDrive(CString& root) = 0;              // 8
  // The stored share root of a network volume; 0x80000015 for others.
  virtual HRESULT GetUNCPath(CString& unc) = 0;             // 9
  virtual HRESULT GetVolumeID(int& id) = 0;                 // 10

  // One T_Volume row through the calling thread's connection; 0x80000006
  // (and out empty) when no row matches. ConstructVolume: location 1 to 3
  // by serial, 4 by drive text (a trailing separator is made sure);
  // another location gives 0x8000000B without a query.
  static HRESULT Construct(IOVDBVolume** out, int volumeId);
  static HRESULT ConstructVolume(IOVDBVolume** out, DWORD location, DWORD serial, const wchar_t* drive);
};

class CDBVolume : public TOVDBRefCounted<IOVDBVolume> {
 public:
  explicit CDBVolume(CDBAccess* access);
  ~CDBVolume() override;

  // The same look-ups on a given connection (under the repetition frame).
  static HRESULT Construct(CDBAccess& access, IOVDBVolume** out, int volumeId);
  static HRESULT ConstructVolume(CDBAccess& access, IOVDBVolume** out, DWORD location, DWORD serial,
                                 const wchar_t* drive);

  // Fills the object from a row of C_Drive, C_VolumeName, C_VolumeSerial,
  // C_FilesystemName, C_Location, C_VolumeID; a null among the first five
  // raises 0x8000000B (context "CDBVolume::Init").
  void Init(IBPP::Statement& row);

  HRESULT GetLocation(DWORD& location) override;
  HRESULT GetVolumeSerial(DWORD& serial) override;
  HRESULT GetVolumeName(CString& name) override;
  HRESULT GetFileSystemName(CString& name) override;
  HRESULT GetDrive(OvPath& root) override;
  HRESULT GetDrive(CString& root) override;
  HRESULT GetUNCPath(CString& unc) override;
  HRESULT GetVolumeID(int& id) override;

 private:
  HRESULT CurrentRoot(OvString& root);

  OvString m_sDrive;
  OvString m_sVolumeName;
  OvString m_sFileSystemName;
  DWORD m_dwSerial = 0;
  HRESULT m_status;
  DWORD m_dwLocation = 0;
  int m_nVolumeID = -1;
  CDBAccess* m_pAccess;  // counted
};

// The current root of a stored volume: by serial and location for 1 to 3,
// by the share root for 4 (0x80000014 when absent); another location is
// logged and gives 0x80000000.
HRESULT CurrentVolumeRoot(DWORD location, DWORD serial, const OvString& drive, OvString& root);

// Removes the volume with all its folders, their files and backup records
// (SP_REMOVE_VOLUME), on the calling thread's connection.
HRESULT RemoveVolumeById(int volumeId);
HRESULT RemoveVolume(CDBAccess& access, int volumeId);

}  // namespace ovdba
