/*
 * Exports a selection of records or a playlist into a target folder. ExportSelection copies what
 * is not to be converted, walks into folders by calling itself, hands audio to ConvertSelection
 * and then renames and retitles the results. The stages share the out array, whose records follow
 * the files as they are copied, made or renamed. CBatchConverterAudio works through a template
 * that lives for one ConvertSelection call, and it either queues the files or converts them at
 * once. ExportPlaylist runs the same export, then ties entries to their new files before the
 * playlist is saved.
 */
#include "conversion/BatchConverter.h"
#include "conversion/ConversionProgram.h"

#include <algorithm>
#include <memory>

#include "conversion/EncFileInfo.h"
#include "conversion/FolderFunctions.h"
#include "conversion/detail/SettingsBytes.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/PlaylistSource.h"
#include "media/ProgressDialogHost.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "tagtools/RenameEx.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

OvString Joined(const OvString& folder, const OvString& name) {
  OvString path = folder;
  if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\') path += L"\\";
  path += name;
  return path;
}

CBatchConverter::PlaylistSaverFn g_playlistSaver = nullptr;
CBatchConverter::TagWriterFn g_tagWriter = nullptr;

constexpr const wchar_t* kEnterFileName = L"Bitte geben Sie den Dateinamen ein.";
constexpr const wchar_t* kRenameFailed = L"Das Umbenennen ist fehlgeschlagen.";

// A new name made one file name in the folder: separators, leading dots
// and what the file system does not take are removed from its stem and its
// extension; empty when nothing is left before the extension.
OvString InFolderName(const OvString& built) {
  const int dot = built.ReverseFind(L'.');
  OvString stem = dot >= 0 ? built.Left(dot) : built;
  OvString ext = dot >= 0 ? built.Mid(dot + 1) : OvString();
  stem = MakeSafePathComponent(stem, L"");
  if (stem.IsEmpty()) return OvString();
  // The extension is cleaned as well, because the last dot may stand before a separator: "a.b\c"
  // splits into "a" and "b\c".
  if (!ext.IsEmpty()) ext = MakeSafePathComponent(ext, L"");
  return ext.IsEmpty() ? stem : stem + L"." + ext;
}

// A name that is one file name in the folder: no separators, not "." or
// "..", not empty before its extension.
bool IsPlainFileName(const OvString& name) {
  if (name.IsEmpty() || name == L"." || name == L"..") return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const wchar_t c = name[i];
    if (c == L'\\' || c == L'/' || c == L':' || c < 32) return false;
  }
  return OvPath(name).GetFileName().GetLength() > 0;
}

}  // namespace

void CBatchConverter::SetPlaylistSaver(PlaylistSaverFn saver) { g_playlistSaver = saver; }
void CBatchConverter::SetTagWriter(TagWriterFn writer) { g_tagWriter = writer; }

int PrepareConvertOptions(CEncFileInfo& templ, const CFileInfoArray& selection, CBatchConverterParamsAudio& params) {
  CConversionManager* manager = conversion::GetConversionManager();
  if (manager == nullptr || !manager->CheckConvertible(templ, selection)) return 0;
  // A reference into the manager, not a copy: what the dialog changes here is what QueueEach and
  // ConvertAllNow later read through GetSettings.
  EncoderSettings& settings = manager->GetSettings();
  // The word at the end of the block depends on the type; a batch starts
  // without it.
  conversion_detail::Put(settings.params, int(sizeof settings.params) - 4, 0);
  // The default mask as it stands, without looking for the libraries.
  const CEncTypeRestriction restriction(CEncTypeRestriction::kDefaultMask, 0.0f);
  if (!manager->ShowConvertOptions(settings, templ, params.options, &restriction, L"Convert")) return 0;
  // Applied after the dialog, so a forced naming mode wins over the user's choice there.
  if (params.forceNamingMode != 0) templ.SetNamingMode(params.forcedNamingMode);
  return 1;
}

CBatchConverterAudio::~CBatchConverterAudio() { ReleaseTemplate(); }

void CBatchConverterAudio::ReleaseTemplate() {
  m_pTemplate.reset();
}

int CBatchConverterAudio::PrepareTemplate(const OvString& target, const CFileInfoArray& selection,
                                          CBatchConverterParams& params) {
  // The template is modelled on the first record that is not of class eMediaOther; null records
  // are passed over, and a selection without such a record ends the conversion with 0.
  const CFileInfo* first = nullptr;
  for (int i = 0; i < selection.GetCount() && first == nullptr; ++i) {
    const CFileInfo* record = selection.GetAt(i);
    if (record != nullptr && record->GetMediaClass() != CFileInfo::eMediaOther) first = record;
  }
  if (first == nullptr) return 0;
  // The rename engine over the selection names the files of a rename
  // preset.
  m_pTemplate = std::make_unique<CEncFileInfo>(*first, std::make_shared<CRenameEx>(selection));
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
  // Asked only after PrepareTemplate, since the template knows whether the conversion is direct.
  // The queued path adds nothing to out; just ConvertAllNow does.
  if (params.queueDirect != 0 && m_pTemplate->IsDirectConversion())
    result = QueueEach(selection, params, sink);
  else
    result = ConvertAllNow(selection, out, sink);
  // The options dialog may have changed the folder, so the caller gets the template's; it has to
  // be read before the template is released.
  if (result == 1) target = m_pTemplate->GetDestinationFolderText();
  ReleaseTemplate();
  return result;
}

int CBatchConverterAudio::QueueEach(const CFileInfoArray& selection, CBatchConverterParams& params,
                                    CProgressMessageUI* sink) {
  CConversionManager* manager = conversion::GetConversionManager();
  int result = 0;
  const int count = selection.GetCount();
  for (int i = 0; i < count; ++i) {
    CFileInfo* record = selection.GetAt(i);
    if (record == nullptr) continue;
    // Only audio is converted; the rest of the selection was copied.
    if (record->GetMediaClass() != CFileInfo::eMediaAudio) continue;
    // Positions count the whole selection, skipped records included: audio at places 2 and 4 of 5
    // is announced as 2 of 5 and 4 of 5.
    m_pTemplate->SetBatchPosition(static_cast<UINT>(i + 1), count);
    result = manager->ConvertItem(*record, manager->GetSettings(), *m_pTemplate, -1, true, sink);
    if (result == 0) break;
    // The queued source's library record gets the batch's mark.
    if (params.libraryMark != 0) {
      if (IConversionProgram* program = conversion::GetConversionProgram())
        program->MarkLibraryRecord(static_cast<const wchar_t*>(record->GetPath()), params.libraryMark);
    }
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
  // Collected apart from out, so a run that does not return 1 adds no records to it.
  CFileInfoArray converted;
  int result;
  {
    // The video engine and the main window rest while the files are made.
    const conversion::CExportPause pause;
    result = manager->ConvertArray(copy, manager->GetSettings(), *m_pTemplate, true, sink, &converted);
  }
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
    // Audio due for conversion is left to ConvertSelection below; with convertAudio 0 it is copied
    // like any other file.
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
      // Reached only after a successful copy, so a skipped file gets no record in out. The source
      // record's data is kept and only the path changes.
      auto* copied = new CFileInfo(*record);
      copied->SetPathText(destination);
      out.Add(copied);
    }
  }
  if (params.convertAudio != 0 && selection.ContainsMediaClass(CFileInfo::eMediaAudio)) {
    // The target is const, while ConvertSelection writes back the folder that was finally used, so
    // it gets a copy.
    OvString chosen = target;
    if (!ConvertSelection(chosen, selection, out, params, sink)) return 0;
  }
  // Renaming goes first, so the names are built before WriteDiscTitles changes the titles, and the
  // tags are written to the files at their new paths.
  if (params.rename != 0 && !RenameExported(out, params)) return 0;
  if (params.discTitles != 0) WriteDiscTitles(out, params);
  return 1;
}

// Works in three passes: build all names, check them all, then move the files. Names and records
// are paired by index, so out must not gain or lose records in between.
int CBatchConverter::RenameExported(CFileInfoArray& out, const CBatchConverterParams& params) {
  // The engine names the files in order, numbered from 1 when the mask
  // does not give every file a name of its own.
  CRenameEx engine(out);
  engine.SetMask(params.renameMask);
  const bool distinct = engine.PrepareNames();
  engine.ResetIteration();
  std::vector<OvString> names;
  OvString built;
  int code;
  while ((code = engine.NextName(nullptr, built, distinct ? 0 : static_cast<int>(names.size()) + 1)) ==
         CRenameEx::eNameBuilt)
    names.push_back(built);
  // The engine has to finish normally and give exactly one name per record, since names[i] belongs
  // to out[i]; 3 names for 4 records stop the rename before any file moves.
  bool ok = code == CRenameEx::eNoFurtherItem && names.size() == static_cast<size_t>(out.GetCount());
  OvString lastNew, lastOld;
  // Every name is checked before the first file moves; a name never leaves
  // the file's folder.
  for (size_t i = 0; i < names.size(); ++i) {
    const CFileInfo* record = out.GetAt(static_cast<int>(i));
    if (record == nullptr || record->IsFolder() || record->GetFileType() == CFileInfo::eTypePlaylist) continue;
    lastOld = record->GetPath().GetFileNameAndExt();
    // Keeps the name as built, before cleaning, because the message at the end is chosen from it.
    lastNew = names[i];
    names[i] = InFolderName(names[i]);
    if (!IsPlainFileName(names[i])) ok = false;
  }
  if (!ok && code != CRenameEx::eNoFurtherItem) lastNew = built;
  for (size_t i = 0; ok && i < names.size(); ++i) {
    CFileInfo* record = out.GetAt(static_cast<int>(i));
    if (record == nullptr || record->IsFolder() || record->GetFileType() == CFileInfo::eTypePlaylist) continue;
    const OvString from = record->GetPath().ToString();
    const OvString to = Joined(record->GetPath().GetRootAndDir(), names[i]);
    // Names that differ only in case count as equal: "song.mp3" is not renamed to "Song.mp3".
    if (from.CompareNoCase(to) == 0) continue;
    // Never over an existing file.
    if (!::MoveFileExW(from, to, 0)) {
      lastNew = names[i];
      lastOld = record->GetPath().GetFileNameAndExt();
      ok = false;
      break;
    }
    // Updated right after each move, so if a later file fails, the records still match the files
    // already renamed; earlier moves are not undone.
    record->SetPathText(to);
    record->SetName(names[i]);
  }
  if (ok) return 1;
  const int dot = lastNew.ReverseFind(L'.');
  // Asks for a file name when nothing usable precedes the extension, as with ".mp3", whose dot is
  // at 0. When no record was checked, lastOld is empty and the general message is shown.
  const bool nameless = !lastOld.IsEmpty() && (lastNew.IsEmpty() || dot == 0 || InFolderName(lastNew).IsEmpty());
  CConversionManager::ShowMessage(nameless ? kEnterFileName : kRenameFailed, MB_ICONEXCLAMATION);
  return 0;
}

void CBatchConverter::WriteDiscTitles(CFileInfoArray& out, const CBatchConverterParams& params) {
  CWriteContentInfo writer(out.GetCount() > 1, false);
  for (int i = 0; i < out.GetCount(); ++i) {
    CFileInfo* record = out.GetAt(i);
    if (record == nullptr || record->IsFolder()) continue;
    OvString title;
    // The number has at least two digits: disc 3 and title "Intro" give "Disc03 Intro", disc 12
    // gives "Disc12 Intro".
    title.Format(L"Disc%.2d %s", static_cast<int>(params.discNumber),
                 static_cast<const wchar_t*>(record->GetTitle()));
    record->SetTitle(title);
    if (g_tagWriter != nullptr)
      g_tagWriter(*record);
    else
      writer.WriteTags(record, true, true, true);
  }
}

int CBatchConverter::ExportPlaylist(const OvString& targetPath, ISetupPlaylist& playlist,
                                    ISetupPlaylist* targetPlaylist, CBatchConverterParams& params,
                                    CProgressMessageUI* sink) {
  // The extra reference keeps the caller's playlist alive during the export; the local struct
  // gives it back on every return path.
  if (targetPlaylist != nullptr) targetPlaylist->AddRef();
  struct Release {
    ISetupPlaylist* list;
    ~Release() {
      if (list != nullptr) list->Release();
    }
  } release{targetPlaylist};
  const int count = playlist.GetEntryCount();
  if (count <= 0) return 0;
  // The entries up to the first one without a record.
  CFileInfoArray records;
  for (int i = 0; i < count; ++i) {
    const CFileInfo* record = playlist.GetEntryFileInfo(i);
    if (record == nullptr) break;
    records.Add(new CFileInfo(*record));
  }
  if (records.GetCount() == 0) return 0;
  if (sink != nullptr) {
    OvString caption;
    caption.Format(L"%s exportiert %s!", L"Sonvera", static_cast<const wchar_t*>(GetSelectionCaption(records)));
    sink->ShowText(caption);
  }
  // The playlist file's name: the target's when it has an extension, else
  // the playlist's own.
  OvString folder = targetPath;
  OvString fileName = playlist.GetPath().GetFileNameAndExt();
  const OvPath target(targetPath);
  // "D:\Out\Mix.m3u" gives the file Mix.m3u in D:\Out, while "D:\Out" has no extension and is the
  // folder itself.
  if (target.GetExt() != nullptr && *target.GetExt() != 0) {
    fileName = target.GetFileNameAndExt();
    folder = target.GetRootAndDir();
  }
  if (fileName.IsEmpty()) fileName = MakeSafePathComponent(playlist.GetName()) + L".m3u";
  if (!IsPlainFileName(fileName)) return 0;
  // The files are exported first and renamed and titled once each entry
  // has found its file (by the source's name).
  CBatchConverterParams plain = params;
  plain.rename = 0;
  plain.discTitles = 0;
  CFileInfoArray out;
  if (!ExportSelection(folder, records, out, plain, sink)) return 0;
  // Holds indices into out, one per matched entry in playlist order. They stay valid through
  // RenameExported and WriteDiscTitles, which change records in place without adding or removing
  // any.
  std::vector<int> matched;
  for (int i = 0; i < records.GetCount(); ++i) {
    const OvString name = records.GetAt(i)->GetPath().GetFileName();
    int found = -1;
    // Compared without the extension, since conversion can change it. An index already matched is
    // skipped, so two entries both named "Intro" get two different files.
    for (int j = 0; j < out.GetCount() && found < 0; ++j) {
      const CFileInfo* made = out.GetAt(j);
      if (made != nullptr && !made->IsFolder() && made->GetPath().GetFileName().CompareNoCase(name) == 0 &&
          std::find(matched.begin(), matched.end(), j) == matched.end())
        found = j;
    }
    // The first entry without a file ends the list: if entry 3 of 5 has none, the playlist gets
    // entries 1 and 2.
    if (found < 0) break;
    matched.push_back(found);
  }
  if (params.rename != 0 && !RenameExported(out, params)) return 0;
  if (params.discTitles != 0) WriteDiscTitles(out, params);
  // Copied after renaming and retitling, so the playlist entries carry the final paths and titles.
  CFileInfoArray exported;
  for (int index : matched) exported.Add(new CFileInfo(*out.GetAt(index)));
  if (targetPlaylist != nullptr)
    for (int i = 0; i < exported.GetCount(); ++i)
      targetPlaylist->InsertRecord(targetPlaylist->GetEntryCount(), *exported.GetAt(i), 0x802, 0, 0);
  // By now the files are exported and a given target playlist is filled; returning 0 here does not
  // take that back.
  if (g_playlistSaver == nullptr || exported.GetCount() == 0) return 0;
  return g_playlistSaver(playlist, exported, Joined(folder, fileName), params.copyOption) ? 1 : 0;
}

OvString CBatchConverter::GetSelectionCaption(const CFileInfoArray& selection) {
  const int count = selection.GetCount();
  if (count == 0) return OvString(L"Files");
  int mediaClass = -1;
  for (int i = 0; i < count; ++i) {
    const CFileInfo* record = selection.GetAt(i);
    const int c = record != nullptr ? record->GetMediaClass() : CFileInfo::eMediaOther;
    // Here -1 stands for no record seen yet. Once two classes differ the result is eMediaOther and
    // stays so, as with one song and one photo.
    if (mediaClass == -1)
      mediaClass = c;
    else if (mediaClass != c)
      mediaClass = CFileInfo::eMediaOther;
  }
  struct Words {
    const wchar_t* one;
    const wchar_t* many;
  };
  // Indexed by the media class value, so the rows must keep the order of those values; values
  // outside 0 to 4 get "File".
  static const Words kWords[] = {{L"Datei", L"Dateien"}, {L"Audiodatei", L"Audiodateien"}, {L"Video", L"Videos"},
                                 {L"Foto", L"Fotos"},    {L"Playliste", L"Playlisten"}};
  if (mediaClass < 0 || mediaClass > 4) return OvString(L"File");
  return OvString(count == 1 ? kWords[mediaClass].one : kWords[mediaClass].many);
}
