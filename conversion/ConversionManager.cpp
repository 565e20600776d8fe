/*
 * Turns records, folders and playlists into converted files, at once or as jobs for the job sink.
 * ShowConvertOptions and CheckConvertible prepare settings and template; ConvertItem then sorts
 * one item by its kind, while ConvertArray and ConvertPlaylistNow share the walk in
 * ConvertRecords. Below them a file goes through ConvertFileNow or ConvertViaPlayer, as the
 * template's IsDirectConversion decides. An empty path in the record handed back marks a file that
 * was not written. The options dialog, job sink and new-file notices are installed handlers that
 * may be null. The conversion thread starts with the first queued job and ends in
 * ShutdownConversion.
 */
#include "conversion/ConversionManager.h"
#include "conversion/ConversionProgram.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "appgui/InformationDlg.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsEncoding.h"
#include "conversion/ConversionInfo.h"
#include "conversion/ConvertThread.h"
#include "conversion/EncFileInfo.h"
#include "conversion/EncsSetProc.h"
#include "conversion/FolderFunctions.h"
#include "conversion/LameMP3Encoder.h"
#include "conversion/PlayerRendering.h"
#include "foundation/OvPath.h"
#include "media/CRMIntMapFileExtensionTemplate.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileTypes.h"
#include "media/PlaylistSource.h"
#include "media/ProgressDialogHost.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/SpecialFolders.h"
#include "tagtools/RenamePresets.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Installed from outside through the setters below and not owned here; each use checks for null
// first.
IConversionJobSink* g_jobSink = nullptr;
CConversionManager::OptionsDialogFn g_optionsDialog = nullptr;
CConversionManager::MessageFn g_messageHandler = nullptr;
CConversionManager::NewFilesFn g_newFilesHandler = nullptr;

constexpr const wchar_t* kConvertSection = L"Convert";

OvString DefaultMediaFolder() {
  wchar_t buffer[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, buffer) == 0) return OvString(buffer);
  return OvString();
}

COVIniFile UserIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

// Whether an encoder of the type can be made here (the Fraunhofer kit is
// not part of every installation).
bool CanEncode(int type) {
  // The encoder is made only as a probe and dropped at once; a null result means the type cannot
  // be encoded on this installation.
  std::unique_ptr<CAudioEncoder> encoder(CAudioEncoder::Create(type));
  return encoder != nullptr;
}

// The file types a single item is converted from: those that carry sound.
bool IsAudioFileType(UINT type) {
  using scanning::EFileType;
  switch (static_cast<EFileType>(type)) {
    case EFileType::cdTrack: case EFileType::wav: case EFileType::mp3: case EFileType::otherMedia:
    case EFileType::avi: case EFileType::ownSound: case EFileType::mpeg: case EFileType::mpegAudio:
    case EFileType::mpegVideoAndAudio: case EFileType::ogg: case EFileType::wma:
    case EFileType::otherMediaVideoAndAudio: case EFileType::otherMediaAudio: case EFileType::aac:
    case EFileType::flac:
      return true;
    default:
      return false;
  }
}

// A record counted by its holder for the arrays.
CFileInfo* NewRecord(const CFileInfo& from) { return new CFileInfo(from); }

// A new job of the record with its own copy of the template, held by its
// maker's reference until the holder goes (the dialog and the thread's
// queue take references of their own).
class CHeldJob {
 public:
  CHeldJob(const CFileInfo& record, const EncoderSettings& settings, const CEncFileInfo& templ)
      : m_job(new CConversionInfo(record, settings)) {
    // The job is born with zero references. This one keeps it alive while the holder exists, and
    // the destructor gives it back.
    m_job->AddRef();
    // SetDestinationRecord copies what it is given, so the per-file copy can go at the end of the
    // constructor.
    const std::unique_ptr<CEncFileInfo> perFile(CEncFileInfo::CopyForFile(templ));
    m_job->SetDestinationRecord(perFile.get());
  }
  // A copied holder would release the same job twice.
  CHeldJob(const CHeldJob&) = delete;
  CHeldJob& operator=(const CHeldJob&) = delete;
  ~CHeldJob() { m_job->Release(); }
  CConversionInfo* operator->() const { return m_job; }
  CConversionInfo& operator*() const { return *m_job; }
  CConversionInfo* get() const { return m_job; }

 private:
  CConversionInfo* m_job;
};

}  // namespace

// ---- type restriction ----------------------------------------------------------------------

CEncTypeRestriction::CEncTypeRestriction() : m_dwMask(kDefaultMask) {
  // Whether LAME is there is decided at run time, so its bit is set or cleared whatever the
  // default mask says.
  if (CLameMP3Encoder::IsAvailable())
    m_dwMask |= 1u << eEncLame;
  else
    m_dwMask &= ~(1u << eEncLame);
  // No GOGO library is part of this program.
  m_dwMask &= ~(1u << eEncGogo);
  // AAC is offered only where its encoder can work (HE-AAC needs an SBR
  // encoder, which FFmpeg's own AAC encoder is not).
  for (int type : {eEncAacLc, eEncAacPlus})
    if (!CanEncode(type)) m_dwMask &= ~(1u << type);
}

bool CEncTypeRestriction::IsTypeAllowed(int type) const {
  // Types outside the mask's range are not restricted; the encrypted
  // format is never offered. Type 3 shares bit 2, type 14 the AAC bit.
  if (type < 0 || type > eEncFraunhofer) return true;
  // Tested before the mask, so a set bit cannot allow this type.
  if (type == eEncOvs) return false;
  // Two types have no bit of their own and borrow one: type 3 is allowed exactly when bit 2 is
  // set.
  int bit = type;
  if (type == 3) bit = 2;
  if (type == 14) bit = eEncAacLc;
  return (m_dwMask & (1u << bit)) != 0;
}

bool CEncTypeRestriction::IsAllowed(int bitRate, int type) const {
  // A bit rate of 0 in the restriction accepts every rate; otherwise the rate must match exactly,
  // so with 128 set a rate of 160 is refused.
  return IsTypeAllowed(type) && (m_fBitRate == 0.0f || static_cast<float>(bitRate) == m_fBitRate);
}

// ---- manager -------------------------------------------------------------------------------

namespace {
std::atomic<int> g_defaultEncoderType{CConversionManager::kDefaultEncoderType};
}  // namespace

// Types below 1 are refused and the old default stays. LoadSettings reads the value only when no
// choice is stored, so it must be set before the manager is made to affect its first settings.
bool CConversionManager::SetDefaultEncoderType(int type) {
  if (type < 1) return false;
  g_defaultEncoderType.store(type);
  return true;
}

int CConversionManager::DefaultEncoderType() { return g_defaultEncoderType.load(); }

CConversionManager::CConversionManager() {
  if (GetConversionPath().IsEmpty()) SetConversionPath(DefaultMediaFolder());
  LoadSettings();
}

// The settings are written back when the manager goes, with set 0 made current first, the same set
// LoadSettings selects.
CConversionManager::~CConversionManager() {
  CEncsSetProc::SetCurrentSet(0);
  CEncsSetProc::Save(&m_Settings);
}

LONG CConversionManager::AddRef() { return ++m_nRefs; }

LONG CConversionManager::Release() {
  const LONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

void CConversionManager::LoadSettings() {
  m_Settings = EncoderSettings{};
  COVIniFile ini = UserIni();
  // A missing entry becomes -1, which keeps it apart from a stored 0. A stored type is taken as it
  // is, even if it cannot be encoded here; the default type and the LAME fallback apply only to
  // negative values.
  const int stored = ini.HasEntry(kConvertSection, L"EncSet") ? ini.GetInt(kConvertSection, L"EncSet", 0) : -1;
  int type = stored >= 0 ? stored : DefaultEncoderType();
  // Without a stored choice, a default type this installation cannot
  // encode would fail every conversion: MP3 through LAME stands in.
  if (stored < 0 && !CanEncode(type) && CanEncode(eEncLame)) type = eEncLame;
  CEncsSetProc::SetCurrentSet(0);
  CAudioEncoder::InitDefaultSettings(type, &m_Settings);
  m_Settings.type = type;
  // The bit rate comes last because it adjusts settings that InitDefaultSettings has just filled
  // in; the other way round the defaults would replace it.
  CAudioEncoder::SetBitrate(ini.GetInt(kConvertSection, L"EncBitRate", kDefaultBitRate), &m_Settings);
}

// Reads the stored value anew at each call and falls back to the user's music folder when it is
// empty. It also hands the path to CEncFileInfo, so calling it has an effect beyond the returned
// text.
OvString CConversionManager::GetConversionPath() {
  g_regENCODE_AudioConversionPath.Load();
  if (g_regENCODE_AudioConversionPath.IsEmpty()) SetConversionPath(DefaultMediaFolder());
  CEncFileInfo::SetConversionPath(g_regENCODE_AudioConversionPath);
  return OvString(static_cast<const OvString&>(g_regENCODE_AudioConversionPath));
}

void CConversionManager::SetConversionPath(const wchar_t* text) {
  // Null or empty text is ignored, so a template without a folder cannot wipe the stored path.
  // QueueConversion relies on this when it passes on the template's folder unchecked.
  if (text == nullptr || *text == L'\0') return;
  g_regENCODE_AudioConversionPath = text;
  g_regENCODE_AudioConversionPath.Store();
  CEncFileInfo::SetConversionPath(text);
}

namespace {

// The mask of a rename preset of the presets file.
bool FindRenamePreset(const wchar_t* name, OvString& mask) {
  if (name == nullptr || *name == 0) return false;
  CRenamePresetList presets;
  // The list serves one lookup only and is kept from being saved.
  presets.SetNoSave(true);
  return presets.LookupPreset(name, mask);
}

}  // namespace

// Fills the template from the stored options, then either accepts them silently or shows the
// dialog and stores what the user chose. Returns 1 to go on and 0 to stop, also when no dialog is
// installed. The stored values change only after a dialog result of 1, or when the user agrees to
// give up a missing rename preset.
int CConversionManager::ShowConvertOptions(EncoderSettings& settings, CEncFileInfo& templ,
                                           EncoderDialogOptions& options, const CEncTypeRestriction* restriction,
                                           const wchar_t* section) {
  g_regENCODE_BypassFxEngine.Load();
  g_regENCODE_AutoLoudness.Load();
  g_regENCODE_FNRenamerMask.Load();
  g_regENCODE_AutoStartFirst.Load();
  g_regENCODE_FNameMask.Load();
  g_regENCODE_LastDlgMode.Load();
  templ.SetBypassFx(g_regENCODE_BypassFxEngine != 0);
  templ.SetAutoLoudness(g_regENCODE_AutoLoudness != 0);
  templ.SetPresetName(static_cast<const wchar_t*>(g_regENCODE_FNRenamerMask));
  templ.SetAutoStart(g_regENCODE_AutoStartFirst != 0);
  // A folder already set by the caller wins over the stored conversion path.
  if (templ.GetDestinationFolderText().IsEmpty()) templ.SetDestinationFolder(GetConversionPath());
  templ.SetNamingMode(g_regENCODE_FNameMask);

  // This points into the caller's options, so the write-back after the dialog sees any change the
  // dialog makes to them.
  const int32_t* w = options.words;
  // There are two ways past the dialog: the caller asks for it, or the stored dialog mode is 0 and
  // the caller offers the one-click form.
  if (w[EncoderDialogOptions::eSkipDialog] != 0 ||
      (g_regENCODE_LastDlgMode == 0 && w[EncoderDialogOptions::eShowOneClick] != 0)) {
    OvPath folder;
    templ.GetTargetFolder(folder);
    // Without a dialog the user cannot correct the folder, so it is created now and the step stops
    // here if that fails.
    if (!CreateFolderPath(folder.ToString())) {
      OvString text;
      text.Format(L"Ung\u00fcltiger Pfad!\n\"%s\"", static_cast<const wchar_t*>(folder.ToString()));
      ShowMessage(text, MB_ICONEXCLAMATION);
      return 0;
    }
    OvString mask;
    // The preset's name is turned into its mask here. A name that no longer leads to a preset
    // falls through to the question below.
    if (templ.GetNamingMode() == CEncFileInfo::eNameByRenamePreset && FindRenamePreset(templ.GetPresetName(), mask)) {
      templ.SetFileName(mask);
    } else if (templ.GetNamingMode() == CEncFileInfo::eNameByRenamePreset) {
      // The preset is gone.
      const int answer = ShowMessage(
          L"Der ausgew\u00e4hlte Umbenennungsfilter existiert nicht mehr oder wurde vor Kurzem gel\u00f6scht. "
          L"Wollen Sie die Umbenennungsmethode wieder auf Standardwert umstellen?",
          MB_YESNO | MB_ICONQUESTION);
      // Any answer but yes stops the conversion and leaves the stored naming mode alone, so the
      // question comes again next time. Yes resets both the template and the stored value.
      if (answer != IDYES) return 0;
      templ.SetNamingMode(CEncFileInfo::eNameBySource);
      g_regENCODE_FNameMask = 0;
      g_regENCODE_FNameMask.Store();
    }
    return 1;
  }

  CEncsSetProc::SetCurrentSet(0);
  const int result = g_optionsDialog != nullptr
                         ? g_optionsDialog(settings, templ, restriction, options, section, nullptr, true)
                         : -1;
  if (result != 1) return 0;
  // Only options the dialog was asked to show are stored; for the others the template still holds
  // values the user had no chance to change.
  if (w[EncoderDialogOptions::eShowAutoStart] != 0) {
    g_regENCODE_AutoStartFirst = templ.GetAutoStart() ? 1 : 0;
    g_regENCODE_AutoStartFirst.Store();
  }
  if (w[EncoderDialogOptions::eShowFx] != 0) {
    g_regENCODE_BypassFxEngine = (templ.GetFlags() & CEncFileInfo::eFlagBypassFx) != 0 ? 1 : 0;
    g_regENCODE_BypassFxEngine.Store();
  }
  if (w[EncoderDialogOptions::eShowAutoLoudness] != 0) {
    g_regENCODE_AutoLoudness = (templ.GetFlags() & CEncFileInfo::eFlagAutoLoudness) != 0 ? 1 : 0;
    g_regENCODE_AutoLoudness.Store();
  }
  if (w[EncoderDialogOptions::eWriteNamingMode] != 0) {
    g_regENCODE_FNameMask = templ.GetNamingMode();
    g_regENCODE_FNameMask.Store();
  }
  // Unlike the options above, the preset name is stored whatever the option words say.
  g_regENCODE_FNRenamerMask = templ.GetPresetName();
  g_regENCODE_FNRenamerMask.Store();
  if (w[EncoderDialogOptions::eWriteConversionPath] != 0) SetConversionPath(templ.GetDestinationFolderText());
  return 1;
}

// Decides whether a selection can be converted and fills the template from it. An empty selection
// passes and leaves the template untouched. Videos and pictures are tolerated beside audio, but
// one record of any other class refuses the whole selection.
int CConversionManager::CheckConvertible(CEncFileInfo& templ, const CFileInfoArray& records) {
  if (records.GetCount() == 0) return 1;
  const CFileInfo* audio = nullptr;
  for (int i = 0; i < records.GetCount(); ++i) {
    const CFileInfo* record = records.GetAt(i);
    if (record == nullptr) continue;
    switch (record->GetMediaClass()) {
      // The last audio record wins: of two tracks in a selection, the second is the one copied
      // into the template.
      case CFileInfo::eMediaAudio: audio = record; break;
      case CFileInfo::eMediaVideo:
      case CFileInfo::eMediaPicture: break;
      default:
        ShowMessage(L"Die markierten Dateien k\u00f6nnen nicht konvertiert werden!\n"
                    L"Bitte markieren Sie Fotos oder Audiodateien.",
                    MB_ICONINFORMATION);
        return 0;
    }
  }
  if (audio == nullptr) {
    ShowMessage(L"Keine Audiodateien!", MBX_OFFERDONTSHOW | MB_ICONEXCLAMATION);
    return 0;
  }
  // The base record comes first, then the tags are taken from the selection as a whole; reversed,
  // CopyFrom would run over a template already given those tags.
  templ.CopyFrom(audio);
  templ.TakeTagsFromSelection(records);
  return 1;
}

namespace {

constexpr const wchar_t* kNoWmvText = L"Das Konvertieren von *.wmv (Windows Media Video) ist nicht m\u00f6glich.";
constexpr UINT kTypeWindowsMediaVideo = static_cast<UINT>(scanning::EFileType::windowsMediaVideo);
// How new files go into a target playlist: checked, the list not marked
// as changed by the user.
constexpr DWORD kTargetInsertFlags = 0x802;

// The new records into the target playlist from `position` on, in order.
void InsertIntoTarget(ISetupPlaylist* target, int position, const CFileInfoArray& made) {
  if (target == nullptr) return;
  for (int i = 0; i < made.GetCount(); ++i) {
    const CFileInfo* record = made.GetAt(i);
    // Record i goes to position + i, so two new files inserted at position 4 land at 4 and 5 and
    // keep their order.
    if (record != nullptr) target->InsertRecord(position + i, *record, kTargetInsertFlags, 0, 0);
  }
}

// The target array gets records of its own, because the local array the originals sit in ends with
// the caller.
void AppendCopies(CFileInfoArray* to, const CFileInfoArray& from) {
  if (to == nullptr) return;
  for (int i = 0; i < from.GetCount(); ++i)
    if (const CFileInfo* record = from.GetAt(i)) to->Add(NewRecord(*record));
}

}  // namespace

// Handles one item by its kind: a playlist through the loader, a folder or other playlist by
// calling itself for each audio file, and a single file directly. With `queue` set nothing is
// written yet, so `converted` and `target` receive nothing. Returns 1 if something was converted
// or queued, though a single file handled directly can also give 1 with nothing in `converted`.
int CConversionManager::ConvertItem(CFileInfo& record, EncoderSettings& settings, CEncFileInfo& templ,
                                    int playlistId, bool queue, CProgressMessageUI* sink,
                                    CFileInfoArray* converted, ISetupPlaylist* target, int position) {
  const UINT type = record.GetFileType();
  // The entry for the parent folder is refused; following it would convert the folder above.
  if (record.IsFolder() && record.GetPath().GetFileName() == L"[..]") return 0;
  // A playlist file becomes a player playlist through the program's loader.
  if (type == CFileInfo::eTypePlaylist && GetPlaylistLoader() != nullptr) {
    ISetupPlaylist* list = GetPlaylistLoader()->LoadFromItem(record);
    if (list == nullptr) return 0;
    int result = 0;
    if (list->GetEntryCount() > 0) {
      if (queue) {
        result = QueuePlaylist(*list, settings, templ, playlistId);
      } else {
        CFileInfoArray made;
        result = ConvertPlaylistNow(*list, settings, templ, sink, &made);
        InsertIntoTarget(target, position, made);
        AppendCopies(converted, made);
      }
    }
    // The loader's list is released on both ways, queued or converted; `made` holds copies and
    // does not depend on it.
    list->Release();
    return result;
  }
  if (record.IsFolder() || type == CFileInfo::eTypePlaylist) {
    CFileInfoArray files;
    if (record.IsFolder())
      files.AddFolder(record.GetPath(), 0, sink);
    else
      files.AddPlaylistFile(&record);
    int result = 0;
    CFileInfoArray made;
    for (int i = 0; i < files.GetCount(); ++i) {
      CFileInfo* file = files.GetAt(i);
      if (file == nullptr || file->GetMediaClass() != CFileInfo::eMediaAudio) continue;
      // The position counts all entries, not just audio: in a folder of three files with a picture
      // in second place, the audio files get 1 of 3 and 3 of 3.
      templ.SetBatchPosition(static_cast<UINT>(i + 1), files.GetCount());
      // The inner call gets no target. The new records gather in `made` and are inserted together
      // below, which keeps their positions consecutive.
      const int one = ConvertItem(*file, settings, templ, playlistId, queue, sink, &made);
      // A failure ends the walk only while nothing has succeeded yet. If the first file fails, the
      // rest are not tried; if the second of three fails, the third still is and the result stays
      // 1.
      if (one == 0 && result == 0) break;
      if (one != 0) result = 1;
    }
    InsertIntoTarget(target, position, made);
    AppendCopies(converted, made);
    return result;
  }
  if (!IsAudioFileType(type)) return 0;
  if (queue) return QueueConversion(record, settings, templ, playlistId);
  CFileInfo created;
  const int result = ConvertOne(record, settings, templ, &created, eRenderUpdateLibrary, sink);
  // ConvertFileNow reports 1 even when no file was written, so the path decides whether there is a
  // record to pass on.
  if (result != 0 && !created.GetPath().IsEmpty()) {
    if (converted != nullptr) converted->Add(NewRecord(created));
    if (target != nullptr) target->InsertRecord(position, created, kTargetInsertFlags, 0, 0);
    if (g_newFilesHandler != nullptr) g_newFilesHandler({created.GetPath().ToString()});
  }
  return result;
}

// Queues the audio and video entries in playlist order and stops at the first one that cannot be
// queued. Jobs queued before that stay queued although the result is 0. A playlist without a
// suitable entry also gives 0.
int CConversionManager::QueuePlaylist(ISetupPlaylist& playlist, const EncoderSettings& settings,
                                      CEncFileInfo& templ, int playlistId) {
  int result = 0;
  const int count = playlist.GetEntryCount();
  for (int i = 0; i < count; ++i) {
    const CFileInfo* record = playlist.GetEntryFileInfo(i);
    // Entries that are neither audio nor video are passed over, also
    // before the first queued one.
    if (record == nullptr || record->IsFolder()) continue;
    const int mediaClass = record->GetMediaClass();
    if (mediaClass != CFileInfo::eMediaAudio && mediaClass != CFileInfo::eMediaVideo) continue;
    // One Windows Media Video ends the queueing here, whereas ConvertRecords shows the same
    // message and goes on.
    if (record->GetFileType() == kTypeWindowsMediaVideo) {
      ShowMessage(kNoWmvText, MB_ICONEXCLAMATION);
      return 0;
    }
    templ.SetBatchPosition(static_cast<UINT>(i + 1), count);
    result = QueueConversion(*record, settings, templ, playlistId);
    if (result == 0) return 0;
  }
  return result;
}

int CConversionManager::ConvertPlaylistNow(ISetupPlaylist& playlist, const EncoderSettings& settings,
                                           CEncFileInfo& templ, CProgressMessageUI* sink,
                                           CFileInfoArray* converted) {
  return ConvertRecords(
      playlist.GetEntryCount(), [&playlist](int i) { return playlist.GetEntryFileInfo(i); }, settings, templ, sink,
      converted, nullptr, true);
}

int CConversionManager::QueueConversion(const CFileInfo& record, const EncoderSettings& settings,
                                        CEncFileInfo& templ, int playlistId) {
  if (record.IsFolder()) return 0;
  // The holder keeps its reference until this method returns. The sink needs one of its own to
  // keep the job longer.
  const CHeldJob job(record, settings, templ);
  job->SetPlaylistId(playlistId);
  job->SetProgressSink(nullptr);
  // The template's folder becomes the stored conversion path before the destination is named.
  SetConversionPath(templ.GetDestinationFolderText());
  // Without a name or a job sink nothing is queued, and the holder's release deletes the job.
  if (!job->MakeDestinationPath(templ) || g_jobSink == nullptr) return 0;
  return g_jobSink->AddJob(job.get(), templ.GetAutoStart()) ? 1 : 0;
}

int CConversionManager::ConvertOne(const CFileInfo& record, const EncoderSettings& settings, CEncFileInfo& templ,
                                   CFileInfo* out, int renderFlags, CProgressMessageUI* sink) {
  if (templ.IsDirectConversion()) return ConvertFileNow(record, settings, templ, out, sink);
  // The switch flag is added for a single file. ConvertRecords calls ConvertViaPlayer without it,
  // as it holds CPreparedPlayers for the whole walk.
  return ConvertViaPlayer(record, settings, templ, out, renderFlags | eRenderSwitchMode, sink);
}

// Renders one file through the first deck: measure the loudness if wanted, name the destination,
// make its folder, load, render. Returns 0 as soon as one of the needed steps fails. With `out`
// given, it also returns 0 when the rendered file cannot be read back.
int CConversionManager::ConvertViaPlayer(const CFileInfo& record, const EncoderSettings& settings,
                                         CEncFileInfo& templ, CFileInfo* out, int renderFlags,
                                         CProgressMessageUI* sink) {
  IPlayerRendering* player = conversion::GetPlayerRendering();
  if (player == nullptr) return 0;
  player->ActivateFirstDeck();
  if (record.IsFolder()) return 0;
  const CHeldJob job(record, settings, templ);
  job->SetRenderFlags(renderFlags);
  job->SetProgressSink(sink);
  // Measuring and loading work on the job's own copy, so the caller's record stays as it is and
  // the deck loads the same object that was measured.
  CFileInfo& source = *job->GetSource();
  const bool autoLoudness = (templ.GetFlags() & CEncFileInfo::eFlagAutoLoudness) != 0;
  const bool bypassEffects = (templ.GetFlags() & CEncFileInfo::eFlagBypassFx) != 0;
  if (autoLoudness) {
    if (sink != nullptr) sink->ShowText(L"Lautst\u00e4rke scannen...");
    // Measured before the deck loads the source and rendering starts with autoLoudness.
    player->MeasureLoudness(source);
  }
  if (sink != nullptr) sink->ShowText(record.GetPath().ToString());
  int result = 0;
  // The destination folder is made when missing, as for a direct
  // conversion: the encoder would not open in a folder that is not there.
  const bool named = job->MakeDestinationPath(templ);
  if (named) {
    const OvString folder = OvPath(job->GetDestinationPathText()).GetRootAndDir();
    if (!folder.IsEmpty()) CreateFolderPath(folder);
  }
  // The order of the conditions matters: nothing is loaded without a destination or for a picture,
  // and nothing is rendered unless the load succeeded.
  if (named && record.GetFileType() != CFileInfo::eTypePicture &&
      player->LoadIntoFirstDeck(source, (renderFlags & eRenderStartModeZero) != 0) &&
      player->RenderFirstDeck(*job, bypassEffects, autoLoudness)) {
    result = 1;
    CountRenderOptions(templ);
    if (out != nullptr) {
      const OvPath path(job->GetDestinationPathText());
      if (!media_detail::COrvelFM::GetInstance().GetFileInfo(path, *out, 0, 0)) {
        result = 0;
      } else {
        // The new file's record is read from disk; these tags are then taken from the source
        // record, whatever the reading found.
        out->SetTitle(record.GetTitle());
        out->SetArtist(record.GetArtist());
        out->SetYear(record.GetYear());
        out->SetComment(record.GetComment());
        out->SetGenre(record.GetGenre());
        out->SetAlbum(record.GetAlbum());
      }
    }
  }
  return result;
}

int CConversionManager::ConvertArray(CFileInfoArray& records, const EncoderSettings& settings, CEncFileInfo& templ,
                                     bool replace, CProgressMessageUI* sink, CFileInfoArray* converted) {
  if (records.GetCount() == 0) return 0;
  // With `replace` a written file's record takes the source's place.
  const std::function<void(int, const CFileInfo&)> replaceSource = [&records](int i, const CFileInfo& created) {
    records.GetAt(i)->CopyFrom(&created);
  };
  return ConvertRecords(
      records.GetCount(), [&records](int i) -> const CFileInfo* { return records.GetAt(i); }, settings, templ, sink,
      converted, replace ? &replaceSource : nullptr, false);
}

// Walks the records for both selections and playlists; `playlist` picks the stricter rules.
// `written` is called with the index and new record of each written file. The result starts at 0,
// becomes 1 with a written or passed-over record, and falls back to 0 when a failure or the user
// ends the walk.
int CConversionManager::ConvertRecords(int count, const std::function<const CFileInfo*(int)>& recordAt,
                                       const EncoderSettings& settings, CEncFileInfo& templ,
                                       CProgressMessageUI* sink, CFileInfoArray* converted,
                                       const std::function<void(int, const CFileInfo&)>* written, bool playlist) {
  int result = 0;
  std::vector<OvString> newFiles;
  // The players stay prepared from the first record to the last.
  const conversion::CPreparedPlayers prepared((templ.GetFlags() & CEncFileInfo::eFlagBypassFx) != 0);
  for (int i = 0; i < count; ++i) {
    const CFileInfo* record = recordAt(i);
    if (record != nullptr && !record->IsFolder()) {
      // For a selection without an encoder the walk ends at its first file, since the result is
      // still 0 there.
      if (!playlist && settings.type == eEncNone && result == 0) break;
      const UINT type = record->GetFileType();
      const bool picture = type == CFileInfo::eTypePicture;
      if (playlist && settings.type == eEncReserved12 && !picture) {
        result = 1;  // a playlist's copies are made by the caller
      } else if (type == kTypeWindowsMediaVideo) {
        ShowMessage(kNoWmvText, MB_ICONEXCLAMATION);
        // Passing a record over counts as success. In a selection this also means that a later
        // failure no longer ends the walk: after a skipped video, a failing file is left out and
        // the next one is tried.
        result = 1;
      } else if (picture) {
        // The player renders no pictures: with the copy encoder that ends
        // a playlist's walk, else pictures are passed over.
        if (playlist && settings.type == eEncReserved12) {
          result = 0;
          break;
        }
        result = 1;
      } else {
        // Each file gets a fresh copy of the template, so its batch position and anything the
        // conversion sets do not carry over to the next file.
        std::unique_ptr<CEncFileInfo> perFile(CEncFileInfo::CopyForFile(templ));
        perFile->SetBatchPosition(static_cast<UINT>(i + 1), count);
        CFileInfo created;
        const int one = perFile->IsDirectConversion()
                            ? ConvertFileNow(*record, settings, *perFile, &created, sink)
                            : ConvertViaPlayer(*record, settings, *perFile, &created, eRenderUpdateLibrary, sink);
        // A file that was not written has no record of its own: it is left
        // out of the new files (and a selection keeps its source).
        if (one != 0 && !created.GetPath().IsEmpty()) {
          result = 1;
          CountConversion(created);
          newFiles.push_back(created.GetPath().ToString());
          if (converted != nullptr) converted->Add(NewRecord(created));
          if (written != nullptr) (*written)(i, created);
        } else if (playlist || result == 0) {
          // A playlist ends at its first failure, a selection only when
          // nothing was written before.
          result = 0;
          break;
        }
      }
    }
    if (sink != nullptr) {
      // Null records and folders advance the bar too: three records give 33, 66 and 100. The
      // division is sound because the loop body runs only for a count above 0.
      sink->SetPosition((i + 1) * 100 / count);
      if (!sink->GoOn()) {
        // A stop by the user gives 0, but files already written stay in `converted`, and the
        // handler below still hears of them.
        result = 0;
        break;
      }
    }
  }
  // The new files go to the library's scan in one go.
  if (!newFiles.empty() && g_newFilesHandler != nullptr) g_newFilesHandler(newFiles);
  return result;
}

void CConversionManager::CountConversion(const CFileInfo& record) { g_crmMapExportFormat.AddForFile(&record); }

void CConversionManager::CountRenderOptions(const CEncFileInfo& templ) {
  if ((templ.GetFlags() & CEncFileInfo::eFlagAutoLoudness) != 0) ++g_crmAUDIOFX_RenderAutoLoudness;
  // The effect counter rises when the bypass flag is clear, that is, when the effects were not
  // bypassed.
  if ((templ.GetFlags() & CEncFileInfo::eFlagBypassFx) == 0) ++g_crmAUDIOFX_RenderEffect;
}

void CConversionManager::SetJobSink(IConversionJobSink* sink) { g_jobSink = sink; }
void CConversionManager::SetOptionsDialog(OptionsDialogFn dialog) { g_optionsDialog = dialog; }
void CConversionManager::SetMessageHandler(MessageFn handler) { g_messageHandler = handler; }
void CConversionManager::SetNewFilesHandler(NewFilesFn handler) { g_newFilesHandler = handler; }

int CConversionManager::ShowMessage(const wchar_t* text, UINT style) {
  // An installed handler replaces the dialog entirely, and its return value counts as the user's
  // answer, such as IDYES in ShowConvertOptions.
  if (g_messageHandler != nullptr) return g_messageHandler(text, style);
  return CBaseInformationDlg<>::ShowFromAnyThread(text, 0, style, -1, nullptr, nullptr);
}

// ---- immediate conversion ------------------------------------------------------------------

int ConvertFileNow(const CFileInfo& record, const EncoderSettings& settings, CEncFileInfo& templ, CFileInfo* out,
                   CProgressMessageUI* sink) {
  if (record.IsFolder()) return 0;
  const CHeldJob job(record, settings, templ);
  job->SetProgressSink(sink);
  if (sink != nullptr) sink->ShowText(record.GetPath().ToString());
  if (!job->MakeDestinationPath(templ)) return 0;
  bool written = false;
  {
    CConvertThread::CEncoderSlots encoders;
    written = CConvertThread::ConvertFile(0, job.get(), nullptr, eNoticeNone, nullptr, encoders);
  }
  // A shortened file counts as written; the user is only told how much of it was converted.
  if (written && job->SourceEndedEarly()) {
    OvString text(L"Folgende Datei wurde nur zum Teil konvertiert:\n\n");
    text += job->FormatEndedEarlyWarning();
    CConversionManager::ShowMessage(text, MB_ICONEXCLAMATION);
  }
  if (out != nullptr && written) {
    const OvPath path(job->GetDestinationPathText());
    // If the file's details cannot be read, the path alone is set, because callers take an empty
    // path as "not written".
    if (!media_detail::COrvelFM::GetInstance().GetFileInfo(path, *out, 0, 0)) out->SetPathText(path.ToString());
  }
  return 1;
}

// ---- the program's manager and conversion thread -------------------------------------------

namespace conversion {

namespace {
std::atomic<PlaylistConverterFn> g_playlistConverter{nullptr};
}  // namespace

void SetPlaylistConverter(PlaylistConverterFn converter) { g_playlistConverter.store(converter); }

int ConvertPlayerPlaylist(ISetupPlaylist* playlist) {
  // A missing or empty playlist brings a message, while a converter that is not installed gives 0
  // silently.
  if (playlist == nullptr || playlist->GetEntryCount() <= 0) {
    CConversionManager::ShowMessage(L"F\u00fcr diese Aufgabe brauchen Sie zuerst eine Playliste!\nZiehen Sie Dateien "
                                    L"in die Playliste oder laden Sie eine fertige Playliste.",
                                    MB_ICONINFORMATION);
    return 0;
  }
  const PlaylistConverterFn converter = g_playlistConverter.load();
  return converter != nullptr ? converter(*playlist) : 0;
}

namespace {
// Guards the creation, use and handing over of g_thread, so two callers queueing at once cannot
// start two threads.
std::mutex g_threadLock;
std::unique_ptr<CConvertThread> g_thread;
CConversionManager* g_manager = nullptr;
}  // namespace

// Made at the first call, which also loads the settings, and made anew if called after
// ShutdownConversion has cleared the pointer.
CConversionManager* GetConversionManager() {
  if (g_manager == nullptr) g_manager = new CConversionManager();
  return g_manager;
}

// Returns 0 when the job was queued, 1 without a job and 6 when the thread could not start or gave
// no number. `jobNumber` may be null; otherwise it is set on every way out, with 0 for a job that
// was not queued.
int QueueConversion(CConversionInfo* job, HANDLE stopEvent, int* jobNumber, int noticeMode, void* target) {
  if (jobNumber != nullptr) *jobNumber = 0;
  if (job == nullptr) return 1;
  int number = 0;
  {
    std::lock_guard<std::mutex> lock(g_threadLock);
    if (g_thread == nullptr) {
      g_thread = std::make_unique<CConvertThread>();
      // A thread that does not start is dropped again, so the next call makes a new attempt
      // instead of queueing to a dead one.
      if (!g_thread->Start()) g_thread.reset();
    }
    if (g_thread != nullptr) number = g_thread->QueueJob(job, stopEvent, noticeMode, target);
  }
  if (jobNumber != nullptr) *jobNumber = number;
  return number != 0 ? 0 : 6;
}

void ShutdownConversion() {
  std::unique_ptr<CConvertThread> thread;
  {
    std::lock_guard<std::mutex> lock(g_threadLock);
    // The thread is only moved out under the lock and stopped after it, so callers of
    // QueueConversion need not wait for the stop. One that comes later finds no thread and starts
    // a new one.
    thread = std::move(g_thread);
  }
  if (thread != nullptr) {
    thread->Stop();
    thread.reset();
  }
  if (g_manager != nullptr) {
    // Comes after the thread has been stopped. If this is the last reference, the manager's
    // destructor saves the settings.
    g_manager->Release();
    g_manager = nullptr;
  }
}

}  // namespace conversion
