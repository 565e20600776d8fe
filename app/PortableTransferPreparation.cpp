#include "app/PortableTransferPreparation.h"

#include <atomic>
#include <string>

#include "config/SettingsLibrary.h"
#include "conversion/BatchConverter.h"
#include "conversion/EncFileInfo.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/process/Processes.h"

bool PreparePortableTransfer(CFileInfoArray& in, CFileInfoArray& out) {
  if (in.GetCount() == 0) return false;
  g_regPORTABLE_RENAME_UseRenameMask.Load();
  g_regPORTABLE_RENAMEMASK_RenameMask.Load();
  // A folder of its own per transfer: files of earlier transfers (whose
  // copies may still be queued) are never overwritten.
  static std::atomic<unsigned> s_transfer{0};
  const std::wstring name = L"Sonvera Portable\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++s_transfer);
  const OvOSAL::OvPath folder(OvOSAL::OvPath::eTemp, name.c_str());
  if (folder.ToString().IsEmpty()) return false;

  CBatchConverterParams params;
  params.convertAudio = 1;
  params.queueDirect = 0;  // converted now: the copies follow at once
  params.options.words[EncoderDialogOptions::eSkipDialog] = 1;
  if (g_regPORTABLE_RENAME_UseRenameMask != 0) {
    // The built-in masks 0 to 7 are the converter's naming modes; any
    // other index stands for the original name.
    int mask = g_regPORTABLE_RENAMEMASK_RenameMask;
    if (mask < 0 || mask > 7) mask = 0;
    params.SetNamingMode(mask);
  }
  CBatchConverter converter;
  CFileInfoArray made;
  if (converter.Convert(folder.ToString(), in, made, params, nullptr) != 1) return false;
  out.Append(made);
  return out.GetCount() > 0;
}
