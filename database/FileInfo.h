#pragma once
// The path description of a library file: a path turned once into what the
// library stores (location kind and volume serial, or the UNC root of a
// share; the directory below the volume root; the file name), so that the
// conditions, the update object and the file-system changes write it into
// their statements in one way.
//
// The values are kept as they are: statements take them as bound
// parameters, so no apostrophe doubling or quoting is needed.

#include "database/Errors.h"
#include "database/VolumeManager.h"
#include "foundation/OvString.h"

namespace ovdba {

class CDBFileInfo {
 public:
  // isFile: the path names a file (directory and file name are split);
  // otherwise it names a folder (the whole path after the root is the
  // directory). The volume manager is the process-wide one unless given.
  CDBFileInfo(const wchar_t* path, bool isFile);
  CDBFileInfo(const wchar_t* path, bool isFile, CVolumeManager& volumes);
  virtual ~CDBFileInfo() = default;

  // Appends " C_Location=?" and, for location types 1 to 3,
  // " AND C_VolumeSerial=?", for type 4 " AND C_Drive=?" with the drive
  // text given a trailing back slash; the values go into the stream's
  // parameters. Another type raises "unexpected Locationtype!"
  // (0x8000000B, context "CDBFileInfo::GetFileID").
  static void WriteVolumeCondition(CSqlStream& stream, DWORD location, DWORD serial, const OvString& drive);
  void WriteVolumeCondition(CSqlStream& stream) const {
    WriteVolumeCondition(stream, m_dwLocation, m_dwVolumeSerial, m_sDrive);
  }

  bool IsFile() const { return m_bIsFile; }
  bool IsFound() const { return m_bFound; }
  DWORD GetLocation() const { return m_dwLocation; }
  DWORD GetVolumeSerial() const { return m_dwVolumeSerial; }
  // "C:" for a drive letter, the UNC root ("\\server\share\" from the volume
  // manager, "\\server\share" from a UNC path) for network places.
  const OvString& GetDrive() const { return m_sDrive; }
  const OvString& GetVolumeName() const { return m_sVolumeName; }
  const OvString& GetFileSystemName() const { return m_sFileSystemName; }
  // Below the volume root, always beginning with a back slash; for a file
  // its folder with a trailing separator.
  const OvString& GetDirectory() const { return m_sDirectory; }
  // File form: the name with its extension, lower-cased.
  const OvString& GetFileName() const { return m_sFileName; }
  const OvString& GetPath() const { return m_sPath; }

 private:
  void Init(CVolumeManager& volumes);

  OvString m_sDrive;
  OvString m_sVolumeName;
  OvString m_sFileSystemName;
  DWORD m_dwVolumeSerial = 0;
  DWORD m_dwLocation = ovdbLocationNone;
  bool m_bFound = false;
  OvString m_sDirectory;
  OvString m_sFileName;
  OvString m_sPath;
  bool m_bIsFile;
};

}  // namespace ovdba
