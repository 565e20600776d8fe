#pragma once
// CConversionInfo: one conversion job (a source, the encoder settings, the
// destination path and record, where the notices go), and the delivery of
// the job's notices to a window, an event or a message queue.

#include <atomic>
#include <memory>

#include "foundation/OvString.h"
#include "media/detail/AudioEncoder.h"
#include "platform/win32/base/Types.h"

class CEncFileInfo;
class CFileInfo;
class CProgressMessageUI;

// Window messages of the notices (notice mode 2).
enum : UINT {
  WM_CONVERSION_FINISHED = 1335,
  WM_CONVERSION_FAILED = 1336,
  WM_CONVERSION_STARTED = 1337,
  WM_CONVERSION_PROGRESS = 1338,
  WM_CONVERSION_NAME_CHANGED = 1339,
};

// The notices; in mode 3 the kind of the queued element.
enum EConversionNotice : int {
  eNoticeFinished = 1,
  eNoticeFailed = 2,
  eNoticeStarted = 3,
  eNoticeProgress = 4,
  eNoticeNameChanged = 5,
};

// Notice modes: 0 none, 1 an event (finished and failed only), 2 a window
// (posted; the name change is sent), 3 a CMsgQueue of ConversionQueueNotice.
enum EConversionNoticeMode : int { eNoticeNone = 0, eNoticeEvent = 1, eNoticeWindow = 2, eNoticeQueue = 3 };

#pragma pack(push, 4)
struct ConversionQueueNotice {
  int32_t jobNumber;
  int32_t kind;
  int32_t value;
};
#pragma pack(pop)
static_assert(sizeof(ConversionQueueNotice) == 12, "queued notices are 12 bytes");

// The render flags of a job converted through the player (bits).
enum : int {
  eRenderSwitchMode = 0x1,     // the deck is switched to rendering (every conversion by the player)
  eRenderUpdateLibrary = 0x2,  // the written file's tags also go into the library
  eRenderStartModeZero = 0x8,  // the deck loads the file with start mode 0 (else 5)
};

// Failure reasons carried by the failed notice.
enum : int { eFailNothingToReport = 0, eFailEncoding = 1 };
// What the finished notice carries: 0, or a warning about the written file.
enum : int { eFinishedComplete = 0, eFinishedSourceEndedEarly = 1 };

class CConversionInfo {
 public:
  // Copies the source record and the settings; no reference is held yet.
  CConversionInfo(const CFileInfo& source, const EncoderSettings& settings);
  CConversionInfo(const CConversionInfo&) = delete;
  CConversionInfo& operator=(const CConversionInfo&) = delete;

  virtual LONG AddRef();
  // The last release deletes the job.
  virtual LONG Release();
  LONG GetRefCount() const { return m_nRefs.load(); }

  // Keeps a full copy of the record (null drops it).
  void SetDestinationRecord(const CEncFileInfo* record);
  CEncFileInfo* GetDestinationRecord() const { return m_pDestination.get(); }
  // Names the destination from the template, the source copy and the
  // settings; false (the path untouched) when no name results.
  bool MakeDestinationPath(CEncFileInfo& templ);
  const OvOSAL::OvString& GetDestinationPathText() const { return m_sDestination; }
  void SetDestinationPath(const wchar_t* text) { m_sDestination = text ? text : L""; }

  CFileInfo* GetSource() const { return m_pSource; }
  int GetEncoderType() const { return m_Settings.type; }
  const EncoderSettings& GetSettings() const { return m_Settings; }
  const BYTE* GetSettingsParams() const { return m_Settings.params; }
  int GetPlaylistId() const { return m_nPlaylistId; }
  void SetPlaylistId(int id) { m_nPlaylistId = id; }
  int GetRenderFlags() const { return m_nRenderFlags; }
  void SetRenderFlags(int flags) { m_nRenderFlags = flags; }
  CProgressMessageUI* GetProgressSink() const { return m_pProgressSink; }
  void SetProgressSink(CProgressMessageUI* sink) { m_pProgressSink = sink; }

  // A source that ended before its header said: the frames (44.1 kHz)
  // that were converted and those the source announced.
  void SetSourceEndedEarly(ULONGLONG convertedFrames, ULONGLONG announcedFrames) {
    m_bEndedEarly = true;
    m_nConvertedFrames = convertedFrames;
    m_nAnnouncedFrames = announcedFrames;
  }
  bool SourceEndedEarly() const { return m_bEndedEarly; }
  ULONGLONG GetConvertedFrames() const { return m_nConvertedFrames; }
  ULONGLONG GetAnnouncedFrames() const { return m_nAnnouncedFrames; }
  // The line the user is shown for a source that ended early:
  // "<name> - Die Quelldatei endet vorzeitig: 0:02,9 von 0:05,0 konvertiert";
  // empty when it did not.
  OvOSAL::OvString FormatEndedEarlyWarning() const;

 protected:
  virtual ~CConversionInfo();

 private:
  std::atomic<LONG> m_nRefs{0};
  CFileInfo* m_pSource = nullptr;
  OvOSAL::OvString m_sDestination;
  EncoderSettings m_Settings{};
  int m_nPlaylistId = 0;
  std::unique_ptr<CEncFileInfo> m_pDestination;
  int m_nRenderFlags = eRenderUpdateLibrary;
  CProgressMessageUI* m_pProgressSink = nullptr;
  bool m_bEndedEarly = false;
  ULONGLONG m_nConvertedFrames = 0;
  ULONGLONG m_nAnnouncedFrames = 0;
};

// Delivers one notice; returns what the delivery returned (0 for mode 0 and
// unknown modes). `value` of the name change is the new path's text.
LONG_PTR SendConversionNotice(int mode, void* target, int notice, int jobNumber, LONG_PTR value);
