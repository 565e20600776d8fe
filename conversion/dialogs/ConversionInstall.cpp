/*
 * Wires the conversion code to the rest of the program with function pointers and one static host
 * object, and carries out the two convert commands. InstallConversion registers the connections
 * and RemoveConversion takes them back at program end. The host passes the conversion dialog's
 * calls on to g_hooks, which is filled separately through SetConversionProgramHooks, so a call
 * that comes before that gets a neutral answer. Both commands start from the options of
 * SetCommandOptions; the playlist command then chooses between queueing and converting at once,
 * while a file selection goes through CBatchConverter.
 */
#include "conversion/dialogs/ConversionInstall.h"

#include "conversion/AacAcmEncoders.h"
#include "conversion/BatchConverter.h"
#include "conversion/ConversionManager.h"
#include "conversion/MSAudioEncoder.h"
#include "conversion/PlayerRendering.h"
#include "conversion/dialogs/AACEncOptionsDlg.h"
#include "conversion/dialogs/ConvertDlg.h"
#include "conversion/dialogs/EncoderOptionsNew.h"
#include "conversion/dialogs/EncoderTypeDialogs.h"
#include "conversion/dialogs/WmaFormatList.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Fraunhofer2009Encoder.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "media/FileInfoArray.h"
#include "scanning/MediaScanEngine.h"
#include "views/ContentViewFiles.h"
#include "tagtools/RenameEx.h"

namespace {

// The new files join the library through the media scan engine.
void LoadIntoLibrary(const std::vector<OvOSAL::OvString>& paths) { CMediaScanEngine2::LoadFiles(paths); }

// The pointers are null until the hooks are set. The host looks here at each call, so hooks set
// after InstallConversion take effect without registering the host again.
ConversionProgramHooks g_hooks;

class CProgramConvertHost : public IConvertDlgHost {
 public:
  void OnFileCreated(const wchar_t* path) override {
    if (g_hooks.fileCreated != nullptr) g_hooks.fileCreated(path);
  }
  bool AppendToPlaylist(int playlistId, const wchar_t* path) override {
    // An id of zero or below stands for no playlist and does not reach the hook.
    return playlistId > 0 && g_hooks.appendToPlaylist != nullptr && g_hooks.appendToPlaylist(playlistId, path);
  }
  int GetPlaylistEntryCount(int playlistId) override {
    // A missing hook and an id without a playlist both give -1, which keeps them apart from an
    // empty playlist with its 0 entries.
    return playlistId > 0 && g_hooks.playlistEntryCount != nullptr ? g_hooks.playlistEntryCount(playlistId) : -1;
  }
  bool StartPlayback(int playlistId, int index) override {
    return g_hooks.startPlayback != nullptr && g_hooks.startPlayback(playlistId, index);
  }
  void QueueLoadFiles(const std::vector<OvOSAL::OvString>& paths) override { LoadIntoLibrary(paths); }
};
CProgramConvertHost g_host;

// The dialog belongs to this function, which deletes it after Run. False means either that no
// dialog could be made or that Run returned false.
bool ShowWmaOptions(CWnd* parent, BYTE* settings) {
  CEncoderTypeDlg* dialog = CreateEncoderTypeDialog(eEncWma, settings, parent);
  if (dialog == nullptr) return false;
  const bool ok = dialog->Run();
  delete dialog;
  return ok;
}

// The Fraunhofer type's rate modes, for CAudioEncoder::ShowOptionsDialog.
bool ShowFraunhoferOptions(CWnd* parent, int* rateMode) {
  if (rateMode == nullptr) return false;
  CFraunhofer2009EncOptionsDlg dialog(*rateMode, parent);
  // The caller's rate mode is written only after Run succeeded, so a dialog that was left without
  // success changes nothing.
  if (!dialog.Run()) return false;
  *rateMode = dialog.GetMode();
  return true;
}

}  // namespace

// Copies the whole structure: the caller's need not stay alive, and a later call replaces every
// hook, also with null where a member was left unset.
void SetConversionProgramHooks(const ConversionProgramHooks& hooks) { g_hooks = hooks; }

namespace {

// The options of the file lists' and the playlist's convert commands.
void SetCommandOptions(CBatchConverterParamsAudio& params) {
  params.convertAudio = 1;
  params.queueDirect = 1;
  int32_t* w = params.options.words;
  w[EncoderDialogOptions::eLayout] = 0;            // the layout used last
  w[EncoderDialogOptions::eWriteNamingMode] = 1;   // the chosen mask is remembered
  w[EncoderDialogOptions::eShowAutoStart] = 1;
  w[EncoderDialogOptions::eShowOneClick] = 1;
  w[EncoderDialogOptions::eShowBrowse] = 1;
  w[EncoderDialogOptions::eWriteConversionPath] = 1;  // the chosen folder becomes the default
  // Effects and loudness need the player's deck 0 to render the files:
  // offered while the player runs.
  const bool player = conversion::GetPlayerRendering() != nullptr;
  w[EncoderDialogOptions::eShowFx] = player ? 1 : 0;
  w[EncoderDialogOptions::eShowAutoLoudness] = player ? 1 : 0;
}

}  // namespace

int ConvertPlaylistEntries(ISetupPlaylist& playlist) {
  CFileInfoArray entries;
  const CFileInfo* first = nullptr;
  // Entries without a record are skipped, so the array can be shorter than the playlist. It gets
  // copies of entries of any media class, while `first` remembers only the first audio one: a
  // picture followed by two songs gives three entries, with `first` at the first song.
  for (int i = 0; i < playlist.GetEntryCount(); ++i) {
    const CFileInfo* record = playlist.GetEntryFileInfo(i);
    if (record == nullptr) continue;
    entries.Add(new CFileInfo(*record));
    if (first == nullptr && record->GetMediaClass() == CFileInfo::eMediaAudio) first = record;
  }
  // The template below is built from an audio record, so a playlist without one ends here, before
  // the options are shown.
  if (first == nullptr) {
    CConversionManager::ShowMessage(L"Keine Audiodateien!", MB_ICONINFORMATION);
    return 0;
  }
  // The rename engine over the entries names the files of a rename preset.
  CEncFileInfo templ(*first, std::make_shared<CRenameEx>(entries));
  templ.SetDestinationFolder(CConversionManager::GetConversionPath());
  templ.SetSubFolder(L"");
  templ.Prepare(entries, 5);
  CBatchConverterParamsAudio params;
  SetCommandOptions(params);
  // Nothing has been queued or converted yet, so leaving the options step here needs no undoing.
  if (!PrepareConvertOptions(templ, entries, params)) return 0;
  CConversionManager* manager = conversion::GetConversionManager();
  // Asked only after the options step, which was given `templ` and with it the settings that
  // decide between the two ways.
  if (templ.IsDirectConversion()) return manager->QueuePlaylist(playlist, manager->GetSettings(), templ, -1);
  return manager->ConvertPlaylistNow(playlist, manager->GetSettings(), templ, nullptr);
}

bool ConvertSelectedFiles(CFileInfoArray& files) {
  // An empty selection returns before any options are set up.
  if (files.GetCount() == 0) return false;
  CBatchConverterParams params;
  SetCommandOptions(params);
  params.baseFolderMode = 5;
  CBatchConverter converter;
  CFileInfoArray out;
  // `out` lives only for this call; the caller learns just whether Convert returned something
  // other than 0.
  return converter.Convert(CConversionManager::GetConversionPath(), files, out, params, nullptr) != 0;
}

void InstallConversion() {
  // The host goes in before the job sink, because a new dialog asks it for the main playlist's
  // entry count while opening.
  CConvertDlg::SetHost(&g_host);
  CConversionManager::SetNewFilesHandler(&LoadIntoLibrary);
  InstallConvertDialog();
  InstallEncoderOptionsDialog();
  InstallCodecOptionsDialogs();
  SetWmaFormatSource(&WmaCodecFormatEntries);
  conversion::SetWmaOptionsDialog(&ShowWmaOptions);
  CFraunhofer2009Encoder::SetOptionsDialog(&ShowFraunhoferOptions);
  CContentViewFiles::SetSelectionConverter(&ConvertSelectedFiles);
  conversion::SetPlaylistConverter(&ConvertPlaylistEntries);
}

// The commands and option dialogs are disconnected first, so that no new conversion starts from
// them. The dialog goes before the conversion is shut down, and the new-files handler and the host
// stay set until both steps are over, so that calls made during them still find their targets.
void RemoveConversion() {
  CContentViewFiles::SetSelectionConverter(nullptr);
  conversion::SetPlaylistConverter(nullptr);
  CConversionManager::SetOptionsDialog(nullptr);
  conversion::SetCodecOptionsDialogs(nullptr, nullptr);
  SetWmaFormatSource(nullptr);
  conversion::SetWmaOptionsDialog(nullptr);
  CFraunhofer2009Encoder::SetOptionsDialog(nullptr);
  RemoveConvertDialog();
  conversion::ShutdownConversion();
  CConversionManager::SetNewFilesHandler(nullptr);
  CConvertDlg::SetHost(nullptr);
}
