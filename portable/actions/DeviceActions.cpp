#include "portable/actions/DeviceActions.h"

#include "platform/outside/IOvPU/OvPInterfaces.h"
#include "portable/plugins/OvPortableFileInfo.h"

namespace portable {

namespace {

std::wstring FolderError(const std::wstring& path) { return L"Der Ordner \"" + path + L"\" kann nicht geöffnet werden."; }

}  // namespace

bool CPDAScanDirectory::RunOnDevice(IOvPDevice* device) {
  m_objects.clear();
  if (EnterFolder(device, m_path) != kOvPSuccess) {
    SetError(FolderError(m_path));
    return false;
  }
  IOvPObjectEnum* objects = nullptr;
  if (device->EnumObjects(&objects) != kOvPSuccess || objects == nullptr) return false;
  IOvPObject* object = nullptr;
  while (objects->Next(&object) == kOvPSuccess && object != nullptr) {
    CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
    if (object->GetFileInfo(record.Get(), 0) == kOvPSuccess) {
      CDeviceObject entry;
      entry.name = static_cast<const wchar_t*>(record->CFileInfo::GetName());
      entry.path = static_cast<const wchar_t*>(record->CFileInfo::GetPath());
      entry.fileType = record->GetFileType();
      entry.size = record->CItemBase::GetFileSize();
      m_objects.push_back(std::move(entry));
    }
    object->Release();
    object = nullptr;
  }
  objects->Release();
  return true;
}

bool CPDACopyToDevice::RunOnDevice(IOvPDevice* device) {
  m_copied = 0;
  if (EnterFolder(device, m_target) != kOvPSuccess) {
    SetError(FolderError(m_target));
    return false;
  }
  bool all = true;
  for (const std::wstring& file : m_files) {
    CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
    record->SetPathText(file.c_str());
    record->CFileInfo::SetName(record->CFileInfo::GetPath().GetFileNameAndExt());
    if (device->UploadFile(record.Get(), 1) == kOvPSuccess)
      ++m_copied;
    else
      all = false;
  }
  if (!all) SetError(L"Nicht alle Dateien konnten auf das Gerät kopiert werden.");
  return all;
}

bool CPDACreateDirectory::RunOnDevice(IOvPDevice* device) {
  if (EnterFolder(device, m_parent) != kOvPSuccess) {
    SetError(FolderError(m_parent));
    return false;
  }
  return device->CreateDirectory(m_name.c_str()) == kOvPSuccess;
}

bool CPDADeleteObject::RunOnDevice(IOvPDevice* device) {
  if (EnterFolder(device, m_parent) != kOvPSuccess) {
    SetError(FolderError(m_parent));
    return false;
  }
  return device->DeleteObject(m_name.c_str()) == kOvPSuccess;
}

bool CPDAGetCapacity::RunOnDevice(IOvPDevice* device) {
  uint64_t total = 0, used = 0;
  if (device->GetCapacity(&total, &used) != kOvPSuccess) return false;
  m_total = total;
  m_used = used;
  return true;
}

}  // namespace portable
