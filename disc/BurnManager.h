#pragma once
// CBurnManager: a playlist's burn command. It asks for the kind of disc
// when the caller wants it (the burn mode dialog) and writes an audio CD
// itself: the table of contents of the playlist, its CD-TEXT, and the
// audio rendered into the image recorder's folder as a cue/bin image.
// Data discs are handed to the separate CD-writing program (CDWriterLauncher.h)
// with the place of every file on the disc; it writes them as an ISO image
// into the image recorder's folder.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disc/AudioBurnOptions.h"
#include "disc/BurnModeDlg.h"

class CWnd;
class IBurnFilesIface;

class CBurnManager {
 public:
  // "Ein Programmteil wurde nicht gefunden. ..."
  static const wchar_t kProgramMissingText[];
  // The notice of an empty playlist.
  static const wchar_t kEmptyPlaylistText[];
  // "Kein freier Speicher mehr": the burn data folder cannot be made.
  static const wchar_t kNoRoomText[];

  CBurnManager() = default;
  CBurnManager(const CBurnManager&) = delete;
  CBurnManager& operator=(const CBurnManager&) = delete;
  virtual ~CBurnManager() = default;

  // Where a burn puts its files: the table of contents ("ListName.tcx") in
  // the burn data folder, the image into the image recorder's folder
  // (Windows paths), and the program's word for playlist (default titles).
  void SetBurnDataFolder(const std::wstring& folder) { m_burnDataFolder = folder; }
  void SetImageFolder(const std::wstring& folder) { m_imageFolder = folder; }
  void SetPlaylistTerm(const std::wstring& term) { m_playlistTerm = term; }
  // What the CD-writing program is told: the folder of its exchange file
  // (none: the burn data folder), the program's name and settings key.
  void SetTempFolder(const std::wstring& folder) { m_tempFolder = folder; }
  void SetProgramTitle(const std::wstring& title) { m_programTitle = title; }
  void SetAppKey(const std::wstring& key) { m_appKey = key; }
  // The window the dialogs belong to (none: the application's); it is told
  // the CD-writing program's end (its sync message "CmSyncMessage", 505).
  void SetParent(CWnd* parent) { m_pParent = parent; }
  // The playlist's own file (Windows path, empty for none): a data disc
  // takes it along beside the files when it exists.
  void SetPlaylistFile(const std::wstring& path) { m_playlistFile = path; }

  // The background activities stay suspended while the CD-writing program
  // writes a data disc (the hold); its end releases them and empties the
  // burn data folder. A later data disc's hold replaces an earlier one.
  // One hold for the process; any thread. Holding suspends the activities
  // once more (the new hold first, then an earlier one let go).
  static void HoldBackgroundActivities(const std::wstring& burnDataFolder);
  static void ReleaseBackgroundHold();
  static bool HasBackgroundHold();

  // The burn of a playlist: `name` is its display name, `flags` the data
  // disc's folder layout; `ask` shows the burn mode dialog first.
  void Burn(IBurnFilesIface& playlist, const std::wstring& name, int flags, bool ask);
  // Runs the burn mode dialog; 1 when a mode was chosen (stored in *mode).
  int AskBurnMode(TAryOfBurnArrays& arrays, int* mode);
  // The audio-CD road; true when the image was written. A copy of a disc
  // (`copyMode`) is decoded track by track, never through the players.
  // With the players
  // installed (AudioBurnPlayer.h) the player renders the playlist, with
  // its cross-fade (the table of contents follows it) and, with
  // "AutoLoudness", its loudness; without them each entry is decoded in
  // turn.
  bool BurnAudioCD(IBurnFilesIface& playlist, const std::wstring& title, bool copyMode);
  // The hooks around each write pass of an audio CD: the players stopped,
  // with `normalize` the loudness prepared ("BurnNormalized"), and the
  // player started on the playlist in the engine's writing state (a real
  // pass unless `simulate`); 0 for no playlist or a player that cannot
  // start. FinishAudioBurn stops the players, leaves the writing state and
  // gives both decks the "AutoLoudness" setting again.
  int PrepareAudioBurn(bool simulate, bool normalize, IBurnFilesIface* playlist);
  void FinishAudioBurn(bool success, IBurnFilesIface* playlist);
  // The data-disc road, with the background activities suspended: the disc
  // path of every file (layout flags & 3, numbered with bit 2, the title as
  // the folder of layout 0 with bit 3) and of the playlist's own file, then
  // the CD-writing program started on "<title>.iso" in the image
  // recorder's folder under the background hold; 1 when it was started.
  // Activities that do not stop burn nothing.
  int BurnDataDisc(IBurnFilesIface& playlist, int mode, const std::wstring& title, int flags);

  // Copies an audio CD: the tracks of the first CD drive that holds an
  // audio CD ("Track01.cda" ...) are written as an audio CD, decoded track
  // by track as they are on the disc (neither cross-fade nor effects), with
  // their CD-TEXT; the disc's album (else its label) is the image's name. False with message 59336 when no
  // drive holds one. Counts "BurnCD_Copy".
  bool CopyAudioCD();
  // "Bitte eine Audio-CD ins CD-Laufwerk einlegen"
  static const wchar_t kInsertAudioCdText[];

  // The cover editor's program (the installation names it; empty: none).
  void SetCoverEditor(const std::wstring& path) { m_coverEditor = path; }
  // Whether the cover editor is named and its file is there.
  bool HasCoverEditor() const;
  // The cover print of a playlist (`name` its display name): any old
  // "Cover.jpg" of the temporary folder is deleted and the first cover of
  // the entries written there (SetCoverPictureWriter), then
  // "coverprint.toc" with the title, that picture and each entry's title
  // and length is written into the temporary folder and the cover editor
  // started on it (an argument vector). 1 when it was started; 0 after the
  // empty-playlist notice, or the missing-program notice when there is no
  // cover editor or it cannot be started. Counts "Extern" of "PRINT" once
  // whatever happens, and once more as the table of contents is written.
  int PrintCover(IBurnFilesIface& playlist, const std::wstring& name);
  // Writes the cover of the first entry that has one as a JPEG file at
  // the path; false when none has one. Installed by the program (the
  // cover cache); without it no picture is written.
  using CoverPictureWriter = std::function<bool(IBurnFilesIface& playlist, const std::wstring& jpegPath)>;
  static CoverPictureWriter SetCoverPictureWriter(CoverPictureWriter writer);

  // "%s_%d-%d-%d" of the word and the date, "%d-%d-%d" without a word.
  static std::wstring MakeDefaultDiscTitle(const std::wstring& word, int year, int month, int day);

  int GetBurnMode() const { return m_nBurnMode; }
  void SetBurnMode(int mode) { m_nBurnMode = mode; }
  // The cue sheet the last audio burn wrote, or the ISO image the last
  // data disc is written into (empty when none).
  const std::wstring& GetLastImage() const { return m_lastImage; }

  // The recording options of an audio CD ("CD-R Schreibeinstellungen"),
  // asked once its table of contents is written: false when cancelled.
  // `options` holds the starting choices.
  bool AskRecordOptions(AudioBurnOptions& options);
  // The options the last audio burn was written with, and its cue sheets.
  const AudioBurnOptions& GetLastOptions() const { return m_lastOptions; }
  const std::vector<std::wstring>& GetLastImages() const { return m_lastImages; }
  // Replaces the recording options dialog (tests): answers like
  // AskRecordOptions.
  using RecordOptionsChooser = std::function<bool(AudioBurnOptions& options)>;
  static RecordOptionsChooser SetRecordOptionsChooser(RecordOptionsChooser chooser);

  // Replaces the burn mode dialog (tests): answers like AskBurnMode.
  using ModeChooser = std::function<int(TAryOfBurnArrays& arrays, int* mode)>;
  static ModeChooser SetModeChooser(ModeChooser chooser);

 private:
  // The image's name in the folder (empty: the image recorder's): an
  // earlier image of the name (any of the extensions) stays.
  std::wstring ImageName(const std::wstring& title, const std::vector<std::wstring>& extensions,
                         const std::wstring& folder = {}) const;

  int m_nBurnMode = eBurnAudioCD;
  std::wstring m_burnDataFolder;
  std::wstring m_imageFolder;
  std::wstring m_playlistTerm;
  std::wstring m_tempFolder;
  std::wstring m_programTitle;
  std::wstring m_appKey;
  std::wstring m_lastImage;
  std::wstring m_playlistFile;
  std::wstring m_coverEditor;
  std::vector<std::wstring> m_lastImages;
  AudioBurnOptions m_lastOptions;
  bool m_bWithEffects = false;
  CWnd* m_pParent = nullptr;
};


// The program's copy of an audio CD, for the main window's command
// "Audio-CD kopieren..." (app/BurnHost.cpp installs it); false without one.
using AudioCdCopyCommand = bool (*)();
void SetAudioCdCopyCommand(AudioCdCopyCommand command);
bool RunAudioCdCopyCommand();

// The main window's "Booklets und Cover kreativ gestalten..." (the print
// designer): whether it is there, and its start with the main playlist
// (app/BurnHost.cpp installs both); false without them.
class ISetupPlaylist;
struct PrintDesignerCommand {
  bool (*available)() = nullptr;
  bool (*launch)(ISetupPlaylist& playlist) = nullptr;
};
void SetPrintDesignerCommand(PrintDesignerCommand command);
bool IsPrintDesignerAvailable();
bool RunPrintDesignerCommand(ISetupPlaylist& playlist);
