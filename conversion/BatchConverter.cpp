#include "conversion/BatchConverter.h"

#include <memory>

#include "conversion/EncFileInfo.h"
#include "conversion/FolderFunctions.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/ProgressDialogHost.h"
#include "platform/win32/files/FileSystem.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

OvString Joined(const OvString& folder, const OvString& name) {
  OvString path = folder;
  if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\') path += L"\\";
  path += name;
  return path;
}

}  // namespace

int PrepareConvertOptions(CEncFileInfo& templ, const CFileInfoArray& selection, CBatchConverterParamsAudio& params) {
  CConversionManager* manager = conversion::GetConversionManager();
  if (manager == nullptr || !manager->CheckConvertible(templ, selection)) return 0;
  EncoderSettings& settings = manager->GetSettings();
  // The word at the end of the block depends on the type; a batch starts
  // without it.
  *reinterpret_cast<int32_t*>(settings.params + 316) = 0;
  const CEncTypeRestriction restriction(0xEAB63, 0.0f);
  if (!manager->ShowConvertOptions(settings, templ, params.options, &restriction, L"Convert")) return 0;
  if (params.forceNamingMode != 0) templ.SetNamingMode(params.forcedNamingMode);
  return 1;
}

CBatchConverterAudio::~CBatchConverterAudio() { ReleaseTemplate(); }

void CBatchConverterAudio::ReleaseTemplate() {
  delete m_pTemplate;
  m_pTemplate = nullptr;
}

int CBatchConverterAudio::PrepareTemplate(const OvString& target, const CFileInfoArray& selection,
                                          CBatchConverterParams& params) {
  const CFileInfo* first = nullptr;
  for (int i = 0; i < selection.GetCount() && first == nullptr; ++i) {
    const CFileInfo* record = selection.GetAt(i);
    if (record != nullptr && record->GetMediaClass() != CFileInfo::eMediaOther) first = record;
  }
  if (first == nullptr) return 0;
  m_pTemplate = new CEncFileInfo(*first);
  m_pTemplate->SetDestinationFolder(target);
  m_pTemplate->SetSubFolder(L"");
  m_pTemplate->Prepare(selection, params.baseFolderMode);
  m_pTemplate->SetKeepSourceFolders(params.keepSourceFolders != 0);
  return PrepareConvertOptions(*m_pTemplate, selection, params);
}

int CBatchConverterAudio::ConvertSelection(OvString& target, const CFileInfoArray& selection, CFileInfoArray& out,
                                           CBatchConverterParams& params, CProgressMessageUI* sink) {
  ReleaseTemplate();
  if (!PrepareTemplate(target, selection, params)) {
    ReleaseTemplate();
    return 0;
  }
  int result;
  if (params.queueDirect != 0 && m_pTemplate->IsDirectConversion())
    result = QueueEach(selection, params, sink);
  else
    result = ConvertAllNow(selection, out, sink);
  if (result == 1) target = m_pTemplate->GetDestinationFolderText();
  ReleaseTemplate();
  return result;
}

int CBatchConverterAudio::QueueEach(const CFileInfoArray& selection, CBatchConverterParams&,
                                    CProgressMessageUI* sink) {
  CConversionManager* manager = conversion::GetConversionManager();
  int result = 0;
  const int count = selection.GetCount();
  for (int i = 0; i < count; ++i) {
    CFileInfo* record = selection.GetAt(i);
    if (record == nullptr) continue;
    // Only audio is converted; the rest of the selection was copied.
    if (record->GetMediaClass() != CFileInfo::eMediaAudio) continue;
    m_pTemplate->SetBatchPosition(static_cast<UINT>(i + 1), count);
    result = manager->ConvertItem(*record, manager->GetSettings(), *m_pTemplate, -1, true, sink);
    if (result == 0) break;
  }
  return result;
}

int CBatchConverterAudio::ConvertAllNow(const CFileInfoArray& selection, CFileInfoArray& out,
                                        CProgressMessageUI* sink) {
  CConversionManager* manager = conversion::GetConversionManager();
  CFileInfoArray copy;
  for (int i = 0; i < selection.GetCount(); ++i) {
    CFileInfo* record = selection.GetAt(i);
    if (record != nullptr && record->GetMediaClass() == CFileInfo::eMediaAudio) copy.Add(new CFileInfo(*record));
  }
  if (sink != nullptr) {
    OvString caption;
    caption.Format(L"%s exportiert %s!", L"Sonvera", static_cast<const wchar_t*>(CBatchConverter::GetSelectionCaption(copy)));
    sink->ShowText(caption);
  }
  CFileInfoArray converted;
  const int result = manager->ConvertArray(copy, manager->GetSettings(), *m_pTemplate, true, sink, &converted);
  if (result == 1) out.Append(converted);
  return result;
}

int CBatchConverter::ExportSelection(const OvString& target, const CFileInfoArray& selection, CFileInfoArray& out,
                                     CBatchConverterParams& params, CProgressMessageUI* sink) {
  if (selection.GetCount() == 0) return 0;
  CFileInfoArray copies;
  for (int i = 0; i < selection.GetCount(); ++i) {
    CFileInfo* record = selection.GetAt(i);
    if (record == nullptr) continue;
    if (record->IsFolder()) {
      CFileInfoArray files;
      files.AddFolder(record->GetPath(), 1, sink);
      // A folder name from outside cannot lead out of the target.
      OvString name = record->GetPath().GetFileNameAndExt();
      if (name.IsEmpty()) name = record->GetPath().GetDirLastComponent();
      name = MakeSafePathComponent(name);
      ExportSelection(Joined(target, name), files, out, params, sink);
      continue;
    }
    if (record->GetMediaClass() == CFileInfo::eMediaAudio && params.convertAudio != 0) continue;
    copies.Add(new CFileInfo(*record));
  }
  if (copies.GetCount() != 0 && CreateFolderPath(target)) {
    for (int i = 0; i < copies.GetCount(); ++i) {
      CFileInfo* record = copies.GetAt(i);
      const OvPath& source = record->GetPath();
      const OvString destination = Joined(target, source.GetFileNameAndExt());
      // An existing file of that name is never overwritten.
      if (!::CopyFileW(source.ToString(), destination, TRUE)) continue;
      auto* copied = new CFileInfo(*record);
      copied->SetPathText(destination);
      out.Add(copied);
    }
  }
  if (params.convertAudio != 0 && selection.ContainsMediaClass(CFileInfo::eMediaAudio)) {
    OvString chosen = target;
    if (!ConvertSelection(chosen, selection, out, params, sink)) return 0;
  }
  return 1;
}

OvString CBatchConverter::GetSelectionCaption(const CFileInfoArray& selection) {
  const int count = selection.GetCount();
  if (count == 0) return OvString(L"Files");
  int mediaClass = -1;
  for (int i = 0; i < count; ++i) {
    const CFileInfo* record = selection.GetAt(i);
    const int c = record != nullptr ? record->GetMediaClass() : CFileInfo::eMediaOther;
    if (mediaClass == -1)
      mediaClass = c;
    else if (mediaClass != c)
      mediaClass = CFileInfo::eMediaOther;
  }
  struct Words {
    const wchar_t* one;
    const wchar_t* many;
  };
  static const Words kWords[] = {{L"Datei", L"Dateien"}, {L"Audiodatei", L"Audiodateien"}, {L"Video", L"Videos"},
                                 {L"Foto", L"Fotos"},    {L"Playliste", L"Playlisten"}};
  if (mediaClass < 0 || mediaClass > 4) return OvString(L"File");
  return OvString(count == 1 ? kWords[mediaClass].one : kWords[mediaClass].many);
}
