#pragma once
// CConversionManager: the entry point of conversions. It holds the current
// encoder settings, the conversion folder setting and the options step
// before a batch conversion, checks selections, and converts items: queued
// to the conversion dialog and its thread, or at once on the caller's
// thread. The process has one manager (GetConversionManager).
//
// Threads and locks: the manager and its settings belong to the GUI thread
// (ConvertArray and ConvertFileNow also run on a worker of a caller's
// own). The program's conversion thread is made and handed jobs under one
// mutex (conversion::QueueConversion), which ShutdownConversion releases
// before it waits for the thread; the installed seams (job sink, dialogs,
// message and new-file handlers) are set at start-up, before any use.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/OvString.h"
#include "media/detail/AudioEncoder.h"
#include "platform/win32/base/Types.h"

class CConversionInfo;
class CEncFileInfo;
class CFileInfo;
class CFileInfoArray;
class CProgressMessageUI;
class CWnd;
class ISetupPlaylist;

// The twelve words the caller hands to the encoder options dialog (see
// EncoderOptionsNew.h for their meaning); carried back after OK.
struct EncoderDialogOptions {
  enum : int {
    eLayout = 0, eWriteNamingMode = 1, eShowAutoStart = 2, eShowFx = 3, eShowOneClick = 4, eShowBrowse = 5,
    eHideSubFolder = 6, eShowAutoLoudness = 9, eSkipDialog = 10, eWriteConversionPath = 11
  };
  int32_t words[12] = {};
};
static_assert(sizeof(EncoderDialogOptions) == 48, "the options record is twelve words");

// Which encoder types and bit rates a dialog offers.
class CEncTypeRestriction {
 public:
  static constexpr DWORD kDefaultMask = 961379;
  // The default mask with bits 5 (LAME) and 6 (GOGO) set by whether their
  // libraries load; `bitRate` 0.0 allows any rate.
  CEncTypeRestriction();
  CEncTypeRestriction(DWORD mask, float bitRate) : m_dwMask(mask), m_fBitRate(bitRate) {}
  virtual ~CEncTypeRestriction() = default;
  virtual bool IsTypeAllowed(int type) const;
  virtual bool IsAllowed(int bitRate, int type) const;
  DWORD GetMask() const { return m_dwMask; }

 private:
  DWORD m_dwMask;
  float m_fBitRate = 0.0f;
};

// Where queued conversions go: the conversion dialog.
class IConversionJobSink {
 public:
  virtual ~IConversionJobSink() = default;
  // Takes its own reference of the job when it keeps it.
  virtual bool AddJob(CConversionInfo* job, bool autoStart) = 0;
};

class CConversionManager {
 public:
  static constexpr int kDefaultEncoderType = eEncFraunhofer;
  static constexpr int kDefaultBitRate = 192000;
  // The type a conversion takes while none is stored ("Convert"/"EncSet"):
  // the product's default encoder set, which the start-up hands in from
  // the feature definition (kDefaultEncoderType until then). A type below 1
  // is refused (false).
  static bool SetDefaultEncoderType(int type);
  static int DefaultEncoderType();

  CConversionManager();
  CConversionManager(const CConversionManager&) = delete;
  CConversionManager& operator=(const CConversionManager&) = delete;

  virtual LONG AddRef();
  // The last release deletes the manager.
  virtual LONG Release();

  void LoadSettings();
  EncoderSettings& GetSettings() { return m_Settings; }

  static OvOSAL::OvString GetConversionPath();
  static void SetConversionPath(const wchar_t* text);

  // The options step before a batch conversion: 1 to go on, 0 cancelled or
  // failed.
  int ShowConvertOptions(EncoderSettings& settings, CEncFileInfo& templ, EncoderDialogOptions& options,
                         const CEncTypeRestriction* restriction, const wchar_t* section);
  // 1 when the selection holds audio (the template then takes its tags).
  int CheckConvertible(CEncFileInfo& templ, const CFileInfoArray& records);

  // One item of any kind; folders and playlist files are walked (a
  // playlist file through the program's playlist loader into a player
  // playlist). With `queue` the files go to the conversion dialog, else they
  // are converted here (`converted` collects the new records, may be null)
  // and, with a `target` playlist, the new files are inserted into it from
  // `position` on in the order they were made.
  int ConvertItem(CFileInfo& record, EncoderSettings& settings, CEncFileInfo& templ, int playlistId, bool queue,
                  CProgressMessageUI* sink, CFileInfoArray* converted = nullptr, ISetupPlaylist* target = nullptr,
                  int position = 0);
  // One audio file to the conversion dialog and its thread.
  int QueueConversion(const CFileInfo& record, const EncoderSettings& settings, CEncFileInfo& templ,
                      int playlistId);
  // Every audio or video entry of a player playlist to the conversion
  // dialog, in order, each with the playlist id. A failed entry ends the
  // walk with 0; so does a Windows Media video (after its message). 0 for
  // a playlist without such entries.
  int QueuePlaylist(ISetupPlaylist& playlist, const EncoderSettings& settings, CEncFileInfo& templ, int playlistId);
  // Every entry of a player playlist converted at once (direct conversions
  // straight from the decoder, the others through the player). A failed
  // entry or the sink's cancel ends the walk with 0. The new records go to
  // `converted` (may be null) in entry order and, together, to the
  // library's scan; the playlist itself is not changed. With the copy
  // encoder (type 12) files count as done without being written.
  int ConvertPlaylistNow(ISetupPlaylist& playlist, const EncoderSettings& settings, CEncFileInfo& templ,
                         CProgressMessageUI* sink, CFileInfoArray* converted = nullptr);
  // Direct conversion or the player's road by the template; `renderFlags`
  // are the eRender bits of ConversionInfo.h (the player's road adds
  // eRenderSwitchMode).
  int ConvertOne(const CFileInfo& record, const EncoderSettings& settings, CEncFileInfo& templ, CFileInfo* out,
                 int renderFlags, CProgressMessageUI* sink);
  // Conversion with effects or loudness through the player's deck 0
  // (conversion/PlayerRendering.h): 1 when the file was written, 0 without
  // the player, for folders, pictures, no destination name, a failed load
  // or render, or a written file that cannot be read back into `out`.
  int ConvertViaPlayer(const CFileInfo& record, const EncoderSettings& settings, CEncFileInfo& templ,
                       CFileInfo* out, int renderFlags, CProgressMessageUI* sink);
  // Every record of a selection at once; the new records go to
  // `converted` (may be null), with `replace` also into the array.
  int ConvertArray(CFileInfoArray& records, const EncoderSettings& settings, CEncFileInfo& templ, bool replace,
                   CProgressMessageUI* sink, CFileInfoArray* converted = nullptr);

  // Counts one finished conversion in the usage statistics by its kind.
  static void CountConversion(const CFileInfo& record);
  // Counts a finished conversion made with automatic loudness and one made
  // with the effects (the template's flags).
  static void CountRenderOptions(const CEncFileInfo& templ);

  // The conversion dialog (not owned; null: nothing can be queued).
  static void SetJobSink(IConversionJobSink* sink);
  // The encoder options dialog: 1 OK, 2 cancel, -1 not shown.
  using OptionsDialogFn = int (*)(EncoderSettings& settings, CEncFileInfo& templ,
                                  const CEncTypeRestriction* restriction, EncoderDialogOptions& options,
                                  const wchar_t* section, CWnd* parent, bool apply);
  static void SetOptionsDialog(OptionsDialogFn dialog);
  // Where the files converted at once go for the library's scan (null:
  // nowhere); the conversion dialog hands over its own.
  using NewFilesFn = void (*)(const std::vector<OvOSAL::OvString>& paths);
  static void SetNewFilesHandler(NewFilesFn handler);
  // Messages to the user (text, box style); the information box unless set.
  using MessageFn = int (*)(const wchar_t* text, UINT style);
  static void SetMessageHandler(MessageFn handler);
  static int ShowMessage(const wchar_t* text, UINT style);

 protected:
  virtual ~CConversionManager();

 private:
  // The walk of ConvertArray and ConvertPlaylistNow over `count` records
  // (null or folder records are passed over): each written file is counted,
  // collected, handed to `written` and, all together, to the library's
  // scan. A playlist's walk ends at its first failure and takes the copy
  // encoder's files as the caller's; a selection's ends at a failure only
  // when nothing was written yet.
  int ConvertRecords(int count, const std::function<const CFileInfo*(int)>& recordAt,
                     const EncoderSettings& settings, CEncFileInfo& templ, CProgressMessageUI* sink,
                     CFileInfoArray* converted, const std::function<void(int, const CFileInfo&)>* written,
                     bool playlist);

  EncoderSettings m_Settings{};
  std::atomic<LONG> m_nRefs{1};
};

// One file converted at once on the caller's thread; 1 when a destination
// name was made (the out record tells whether the file was written).
int ConvertFileNow(const CFileInfo& record, const EncoderSettings& settings, CEncFileInfo& templ, CFileInfo* out,
                   CProgressMessageUI* sink);

namespace conversion {
// The program's manager, made on first use (GUI thread).
CConversionManager* GetConversionManager();
// Queues a job to the program's conversion thread (started on first use);
// 1 without a job, 6 when the thread gave no number, else 0.
int QueueConversion(CConversionInfo* job, HANDLE stopEvent, int* jobNumber, int noticeMode, void* target);
// Stops the thread and lets go of the manager (at program end).
void ShutdownConversion();
// The main window's "convert the playlist" command: a missing or empty
// playlist gets the task hint; else the installed converter (the options
// step, then queued or converted at once) runs on it. Its result; 0
// without a converter.
int ConvertPlayerPlaylist(ISetupPlaylist* playlist);
using PlaylistConverterFn = int (*)(ISetupPlaylist& playlist);
void SetPlaylistConverter(PlaylistConverterFn converter);  // null for none
}  // namespace conversion
