/*
 * Fills the volume part of an item from an exchange record: names and serial number from its
 * volume block, then the drive type from item path, file type and flags. The UNC path depends on
 * that drive type, so it comes last.
 */
#include "media/VolumeInfo.h"

#include <cwctype>
#include <string>

#include "media/FileInfo.h"
#include "media/FileTypes.h"
#include "media/detail/ExchangeRecord.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/files/Volumes.h"

using namespace media_detail;

// A source without a valid id changes nothing: an id already held here stays valid.
void CVolumeInfo::CopyLibraryVolumeId(const CVolumeInfo& from) {
  if (!from.HasLibraryVolumeId()) return;
  m_dwLibraryVolumeId = from.m_dwLibraryVolumeId;
  m_wVolumeFlags |= eLibraryVolumeIdValid;
}

void CVolumeInfo::SetFromVolumeBlock(const BYTE* block) {
  if (!block) return;
  m_sVolumeName = ReadFieldText(block, 32).c_str();
  m_dwSerialNumber = ReadU32(block + 32);
  m_sFileSystemName = ReadFieldText(block + 52, 8).c_str();
}

namespace {

bool IsUrlItemPath(const std::wstring& path) {
  std::wstring lower;
  for (wchar_t c : path) lower.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
  return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"rtsp:", 0) == 0 || lower.rfind(L"mms:", 0) == 0;
}

}  // namespace

void CVolumeInfo::ReadExchangeRecord(const BYTE* record) {
  // Drops the offline bit and the library id's validity, even when the record is null.
  m_wVolumeFlags = 0;
  if (!record) return;
  using namespace exchange;
  SetFromVolumeBlock(record + kVolumeBlock);
  DWORD type = ReadU32(record + kFileType);
  DWORD flags = ReadU32(record + kFlags);
  std::wstring itemPath = ReadFieldText(record + kItemPath, kTextField);
  const bool isVirtual = (flags & CFileInfo::kFlagsWordVirtual) != 0;
  // Streams, virtual items and URL items lie on no drive, so their path is not used for a drive
  // lookup.
  if (scanning::IsStreamFileType(type) || isVirtual ||
      (type == scanning::FileTypeCode(scanning::EFileType::url) && IsUrlItemPath(itemPath)))
    m_dwDriveType = 0;
  else
    m_dwDriveType = COrvelFM::GetDriveTypeOfNumber(COrvelFM::GetDriveNumberOfPath(itemPath.c_str()));
  // Only a network drive has a UNC path; asking the drive manager for any
  // other type would look the drive up a second time for nothing.
  OvOSAL::OvString unc;
  if (m_dwDriveType == DRIVE_REMOTE) COrvelFM::GetUncPath(itemPath.c_str(), unc);
  // For other drive types `unc` is empty here, which replaces a UNC path left from an earlier
  // record.
  SetUncPath(unc);
}
