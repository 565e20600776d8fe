#pragma once
// COvPortableFileInfo: a media record that a device plug-in can read and
// fill through its file-information interface. Its count is the record's
// own, so it lives while either the program or a plug-in holds it.

#include <string>

#include "media/FileInfo.h"
#include "platform/outside/IOvPU/OvPInterfaces.h"

class COvPortableFileInfo : public CFileInfo, public IOvPFileInfo {
 public:
  COvPortableFileInfo() = default;
  explicit COvPortableFileInfo(const CFileInfo* other) : CFileInfo(other) {}
  ~COvPortableFileInfo() override = default;

  LONG AddRef() override { return CFileInfo::AddRef(); }
  LONG Release() override { return CFileInfo::Release(); }
  HRESULT QueryInterface(const GUID& id, void** out) override;

  const wchar_t* GetName() override { return CFileInfo::GetName(); }
  void SetName(const wchar_t* name) override { CFileInfo::SetName(name); }
  const wchar_t* GetPath() override { return CFileInfo::GetPath(); }
  void SetPath(const wchar_t* path) override;
  int GetFileSize(uint64_t* size) override;
  void SetFileSize(uint64_t size) override { CItemBase::SetFileSize(size); }
  int GetFileTimes() override { return kOvPNotSupported; }
  void SetFileTimes(FILETIME created, FILETIME accessed, FILETIME written) override;
  int GetType() override;
  void SetType(int code) override;
  int GetTags(const wchar_t** title, const wchar_t** artist, const wchar_t** album, int16_t* year,
              const wchar_t** comment, const wchar_t** genre) override;
  void SetTags(const wchar_t* title, const wchar_t* artist, const wchar_t* album, int year, const wchar_t* comment,
               const wchar_t* genre) override;
  int GetBitrate(double* bitRate, int* typeIsOne, uint64_t* third, int* fourth) override;
  void SetBitrate(double bitRate, int typeIsOne, int, int, int) override;
  int GetDuration(int64_t* samples) override;
  int SetDuration(int64_t samples) override;
  int GetPictureSize(int* width, int* height, int* third) override;
  void SetPictureSize(int width, int height, int) override { SetDimensions(width, height); }

  // The first three characters of the last path set through SetPath.
  const std::wstring& GetPathPrefix() const { return m_pathPrefix; }

  // The type codes between the program's numbering and the plug-ins'.
  // `extension` may start with ".".
  static int ToPluginFileType(UINT programType, const wchar_t* extension);
  static UINT FromPluginFileType(int pluginType);

 private:
  std::wstring m_pathPrefix;
};
