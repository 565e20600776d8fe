#pragma once
// The batch converter: exports a selection into a folder. Audio files are
// converted into the chosen format (queued to the conversion dialog or all
// at once), other files are copied, folders are recreated with their
// contents. PrepareConvertOptions is the options step before a batch.

#include <memory>
#include <vector>

#include "conversion/ConversionManager.h"
#include "foundation/OvString.h"

class CEncFileInfo;
class CFileInfoArray;
class CProgressMessageUI;
class ISetupPlaylist;

struct CEncoderOptionDlgParamsAudio {
  CEncoderOptionDlgParamsAudio() { options.words[EncoderDialogOptions::eShowBrowse] = 1; }
  EncoderDialogOptions options;
};

struct CBatchConverterParamsAudio : CEncoderOptionDlgParamsAudio {
  int32_t convertAudio = 0;      // audio is converted, else copied like any file
  int32_t queueDirect = 1;       // direct conversions go to the conversion dialog one by one
  int32_t forcedNamingMode = 0;  // given to the template after the options step ...
  int32_t forceNamingMode = 0;   // ... when this is set
  void SetNamingMode(int mode) {
    forcedNamingMode = mode;
    forceNamingMode = 1;
  }
};

struct CBatchConverterParams : CBatchConverterParamsAudio {
  int32_t baseFolderMode = 0;  // 5 the common path of the selection, 3 the longest common folder
  int32_t keepSourceFolders = 0;
  int32_t rename = 0;
  OvOSAL::OvString renameMask;
  int32_t copyOption = 1;
  int32_t discTitles = 0;
  int32_t discNumber = 0;
  int32_t reserved = 0;
  int32_t libraryMark = 0;
  void SetRenameMask(const wchar_t* mask) { renameMask = mask != nullptr ? mask : L""; }
};

// The options step: checks the selection, shows the encoder options with
// the manager's settings; 1 to go on.
int PrepareConvertOptions(CEncFileInfo& templ, const CFileInfoArray& selection, CBatchConverterParamsAudio& params);

class CBatchConverterAudio {
 public:
  CBatchConverterAudio() = default;
  CBatchConverterAudio(const CBatchConverterAudio&) = delete;
  CBatchConverterAudio& operator=(const CBatchConverterAudio&) = delete;
  virtual ~CBatchConverterAudio();

  // The audio part of an export; `target` becomes the folder the user
  // chose. 1 on success.
  int ConvertSelection(OvOSAL::OvString& target, const CFileInfoArray& selection, CFileInfoArray& out,
                       CBatchConverterParams& params, CProgressMessageUI* sink);

 protected:
  int PrepareTemplate(const OvOSAL::OvString& target, const CFileInfoArray& selection, CBatchConverterParams& params);
  int QueueEach(const CFileInfoArray& selection, CBatchConverterParams& params, CProgressMessageUI* sink);
  int ConvertAllNow(const CFileInfoArray& selection, CFileInfoArray& out, CProgressMessageUI* sink);
  void ReleaseTemplate();

  std::unique_ptr<CEncFileInfo> m_pTemplate;
};

class CBatchConverter : public CBatchConverterAudio {
 public:
  int Convert(const OvOSAL::OvString& target, const CFileInfoArray& selection, CFileInfoArray& out,
              CBatchConverterParams& params, CProgressMessageUI* sink) {
    return ExportSelection(target, selection, out, params, sink);
  }
  int ExportSelection(const OvOSAL::OvString& target, const CFileInfoArray& selection, CFileInfoArray& out,
                      CBatchConverterParams& params, CProgressMessageUI* sink);
  // Exports the playlist's entries into the target folder (a target path
  // with an extension also names the new playlist file, else the
  // playlist's own file name is kept) and saves a playlist of the exported
  // files there, in entry order, up to the first entry without an exported
  // file. With a target playlist the exported files are also inserted into
  // it. 1 when the new playlist was saved.
  int ExportPlaylist(const OvOSAL::OvString& targetPath, ISetupPlaylist& playlist, ISetupPlaylist* targetPlaylist,
                     CBatchConverterParams& params, CProgressMessageUI* sink);
  // The words of the progress caption ("Audiodateien", "Foto", ...).
  static OvOSAL::OvString GetSelectionCaption(const CFileInfoArray& selection);

  // Saves a new player playlist made like `source` of the records at the
  // path (the copy option as the export's params give it); installed by the
  // player side. Without one no playlist is exported.
  using PlaylistSaverFn = bool (*)(ISetupPlaylist& source, const CFileInfoArray& records, const wchar_t* path,
                                   int copyOption);
  static void SetPlaylistSaver(PlaylistSaverFn saver);
  // Where the tag writes of the disc titles go (tests): null for the media
  // model's writer.
  using TagWriterFn = bool (*)(CFileInfo& record);
  static void SetTagWriter(TagWriterFn writer);

 private:
  int RenameExported(CFileInfoArray& out, const CBatchConverterParams& params);
  void WriteDiscTitles(CFileInfoArray& out, const CBatchConverterParams& params);
};
