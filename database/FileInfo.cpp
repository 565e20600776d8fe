/*
 * Splits a path into the volume, directory and file name that the library stores, and writes the
 * volume part as an SQL condition. Both constructors run Init, which takes a UNC path apart by
 * itself and asks the volume manager about other paths. A mapped network drive is stored as its
 * share, so it matches the same place reached by UNC path.
 */
#include "database/FileInfo.h"

#include "foundation/OvPath.h"
#include "platform/shlwapi/Shlwapi.h"

namespace ovdba {

using OvOSAL::OvPath;

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

CDBFileInfo::CDBFileInfo(const wchar_t* path, bool isFile) : m_sPath(path), m_bIsFile(isFile) {
  Init(GetVolumeManager());
}

CDBFileInfo::CDBFileInfo(const wchar_t* path, bool isFile, CVolumeManager& volumes)
    : m_sPath(path), m_bIsFile(isFile) {
  Init(volumes);
}

void CDBFileInfo::Init(CVolumeManager& volumes) {
  OvPath path(m_sPath);
  OvString start;
  if (PathIsUNCW(m_sPath)) {
    m_sDrive = path.GetRoot();
    m_dwLocation = ovdbLocationNetwork;
    m_dwVolumeSerial = 0;
    m_bFound = true;
  } else {
    m_dwLocation = volumes.GetLocation(m_sPath);
    m_bFound = volumes.GetVolumeInformation(m_sPath, &m_sVolumeName, &m_dwVolumeSerial, nullptr, nullptr,
                                            &m_sFileSystemName);
    if (m_dwLocation == ovdbLocationNetwork) {
      // A mapped network drive: the share's UNC root stands for the volume,
      // and the folder of the share that the letter maps starts the
      // directory.
      volumes.GetUNCParts(m_sPath, m_sDrive, start);
    } else if (!m_sPath.IsEmpty()) {
      m_sDrive.Format(L"%c:", m_sPath[0]);
    }
  }

  OvString directory;
  // Joins the mapped folder and the path's own directory with exactly one separator: "Media\" and
  // "\Pop\" give "Media\Pop\", which the check below turns into "\Media\Pop\".
  if (m_bIsFile) {
    const OvString& own = path.GetDir();
    if (!own.IsEmpty() && IsSeparator(own[0])) start.TrimRight(L"\\/");
    directory = start + own;
  } else {
    OvString rest = path.GetPathWithoutRoot();
    if (!start.IsEmpty()) {
      // The root ends where the directory's leading separator begins.
      OvPath::VerifyTrailingPathSeparator(start);
      rest.TrimLeft(L"\\/");
    }
    directory = start + rest;
  }
  if (directory.IsEmpty() || directory[0] != L'\\') directory.Insert(0, L'\\');
  m_sDirectory = directory;

  if (m_bIsFile) {
    m_sFileName = path.GetFileNameAndExt();
    m_sFileName.MakeLower();
  }
}

// The trailing back slash makes "\\server\share" and "\\server\share\" the same bound value.
// Serials keep their bits as signed numbers, so 0xFFFFFFFF is bound as -1.
void CDBFileInfo::WriteVolumeCondition(CSqlStream& stream, DWORD location, DWORD serial, const OvString& drive) {
  if (location < ovdbLocationFixed || location > ovdbLocationNetwork)
    ThrowEngineError(L"CDBFileInfo::GetFileID", L"unexpected Locationtype!", OVDB_E_INVALIDARG);
  stream << L" C_Location=";
  WriteSqlParam(stream, static_cast<int32_t>(location), ESqlValueKind::location);
  if (location == ovdbLocationNetwork) {
    OvString root(drive);
    if (root.IsEmpty() || root[root.GetLength() - 1] != L'\\') root += L'\\';
    stream << L" AND C_Drive=";
    WriteSqlParam(stream, root, ESqlValueKind::drive);
  } else {
    stream << L" AND C_VolumeSerial=";
    WriteSqlParam(stream, static_cast<int32_t>(serial), ESqlValueKind::volumeSerial);
  }
}

}  // namespace ovdba
