#pragma once
// The regions of one recording, as the region editor and its two controls
// share them. Each region marks where a title begins and carries its tags;
// it reaches to the next region's start, the last one to the recording's
// end. The list owns its regions (kept in ascending start), holds the view
// state of both controls (detail range, overview range, play position) and
// the modified flag, and runs the wave-scan thread that reads the wave form
// of the detail range. Views hear of every change through
// IRegionMetaInfoList, on the thread that made it (OnWaveDataRead on the
// wave-scan thread). Positions are 64-bit sample counts at 44.1 kHz.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"
#include "recording/WaveFormReader.h"
#include "webradio/streams/WebRadioMetaInfoList.h"
#include "webradio/streams/WebRadioStreamBase.h"

class CFileInfo;
class COVJorvoThread;
class CRegionMetaInfo;

class IRegionMetaInfo {
 public:
  virtual void OnRegionSelected(CRegionMetaInfo* region, bool selected) = 0;
  virtual void OnRegionChanged(CRegionMetaInfo* region) = 0;

 protected:
  ~IRegionMetaInfo() = default;
};

class IRegionMetaInfoList : public IRegionMetaInfo {
 public:
  // Null after RemoveAll.
  virtual void OnRegionRemoved(CRegionMetaInfo* region) = 0;
  virtual void OnRegionAdded(CRegionMetaInfo* region) = 0;
  virtual void OnInsertModeChanged(int oldMode, int newMode) = 0;
  virtual void OnDetailRangeChanged(int64_t start, int64_t end) = 0;
  virtual void OnPlayPositionChanged(int64_t position) = 0;
  virtual void OnOverviewRangeChanged(int64_t start, int64_t end) = 0;
  // On the wave-scan thread: windows are not to be touched here.
  virtual void OnWaveDataRead(int64_t from, int64_t to) = 0;

 protected:
  ~IRegionMetaInfoList() = default;
};

// The region editor as the list needs it: its playback, and whether any
// player deck plays.
class IRegionEditorPlayback {
 public:
  virtual bool IsPlaying() = 0;
  virtual void Play(bool start) = 0;
  virtual bool IsNothingPlaying() = 0;

 protected:
  ~IRegionEditorPlayback() = default;
};

// One region: a title record of the recording with its start. The record's
// fields are its stored ones: skipFile (the stretch it starts is not played,
// not taken into the library and not exported), sampleFilePos (its start),
// filePos (the byte of its start) and index (its number when it was read,
// -1 for a new one).
class CDC;

// The look of the region frames of a control: the upper-left and the
// lower-right colour by colour index (GetColourIndex), and the least
// colour index that gets its left and its right side line.
struct CRegionFrameLook {
  const COLORREF* up = nullptr;
  const COLORREF* down = nullptr;
  int leftThreshold = 0;
  int rightThreshold = 0;
};

// The skin's colour `key` of section "TitelEditor" (three integers red,
// green, blue); false, and `colour` untouched, when the key is missing.
bool ReadTitelEditorColour(const wchar_t* key, COLORREF& colour);
// The skin's eight "ObjectBorder..." colours of the region frames into
// `up` and `down` by colour index; missing keys keep their colours.
void ReadRegionFrameColours(COLORREF* up, COLORREF* down);

// Where a frame's grip handles were drawn.
struct CRegionFrameHandles {
  RECT start{}, end{};
  bool hasStart = false, hasEnd = false;
};

// The control that draws the grip handles in the frames it asks for.
class IRegionFrameHandles {
 public:
  virtual bool ShowsHandles(int colourIndex) = 0;
  virtual SIZE GetHandleSize() = 0;
  virtual void DrawHandle(CDC* dc, int x, int y, int colourIndex) = 0;

 protected:
  ~IRegionFrameHandles() = default;
};

class CRegionMetaInfo : public CWebRadioMetaInfo, public CListenerAccu<IRegionMetaInfo> {
 public:
  CRegionMetaInfo() = default;
  // The stored fields of the other region; not selected, no listeners.
  CRegionMetaInfo(const CRegionMetaInfo& other);
  explicit CRegionMetaInfo(const CWebRadioMetaInfo& stored);
  CRegionMetaInfo& operator=(const CRegionMetaInfo&) = delete;

  // Tells the listeners only when the flag changes.
  void SetSelected(bool selected);
  bool IsSelected() const { return m_bSelected; }
  void NotifyChanged();
  // Album, title, artist, year and genre.
  void CopyTagsFrom(const CRegionMetaInfo& other);
  bool HasTags() const;
  // 0 skipped, 1 normal, 2 selected, 3 skipped and selected.
  int GetWaveState() const;
  // 0 skipped, 1 skipped and selected, 2 normal, 3 selected.
  int GetColourIndex() const;

  // The region's frame in the detail view over `rect` (clipped to 0 ...
  // `width`), with the handles `handles` shows; the rectangle becomes
  // detailRect. Answers where the handles went.
  CRegionFrameHandles DrawDetailFrame(CDC* dc, const RECT& rect, int width, const CRegionFrameLook& look,
                                      IRegionFrameHandles* handles);
  // The frame in the overview (no handles); the rectangle becomes
  // overviewRect.
  void DrawOverviewFrame(CDC* dc, const RECT& rect, int width, const CRegionFrameLook& look);

  // Where the region was last drawn (not stored).
  RECT detailRect{};
  RECT overviewRect{};

 private:
  CRegionFrameHandles DrawFrame(CDC* dc, const RECT& rect, int width, const CRegionFrameLook& look,
                                IRegionFrameHandles* handles) const;

  bool m_bSelected = false;
};

class CRegionMetaInfoList : public CListenerAccu<IRegionMetaInfoList>, public IRegionMetaInfo, public IAbortWaveScan {
 public:
  using Node = std::list<CRegionMetaInfo*>::iterator;
  static constexpr int64_t kMinDistance = 7500;   // closest distance of two regions
  static constexpr int64_t kSameDistance = 440;   // closer counts as the same region
  static constexpr int64_t kMinPlayback = 4410;   // shortest stretch that plays

  CRegionMetaInfoList();
  ~CRegionMetaInfoList() override;
  CRegionMetaInfoList(const CRegionMetaInfoList&) = delete;
  CRegionMetaInfoList& operator=(const CRegionMetaInfoList&) = delete;

  // ---- the regions ----
  // Null (the region not taken) when CanInsertAt refuses it.
  CRegionMetaInfo* AddHead(CRegionMetaInfo* region);
  CRegionMetaInfo* AddTail(CRegionMetaInfo* region);
  CRegionMetaInfo* InsertBefore(Node node, CRegionMetaInfo* region, bool force);
  bool InsertBeforeRegion(CRegionMetaInfo* existing, CRegionMetaInfo* region);
  // True when the region was taken; false when it counts as an existing one
  // (its tags copied into that one with updateTags) or lies too close to
  // one. The caller deletes a region that was not taken.
  bool InsertSorted(CRegionMetaInfo* region, bool updateTags);
  bool CanInsertAt(const CRegionMetaInfo* region);
  // The caller owns the removed region.
  CRegionMetaInfo* RemoveAt(Node node);
  CRegionMetaInfo* RemoveHead();
  void RemoveAll();

  // ---- the recording and the view ----
  // Holds the file; a recording without regions gets one at 0 with its tags.
  void SetFile(CFileInfo* file);
  CFileInfo* GetFile() const { return m_pFile; }
  void SetDetailRange(int64_t start, int64_t end);
  void SetOverviewRange(int64_t start, int64_t end);
  void SetPlayPosition(int64_t position);
  int64_t GetDetailStart() const { return m_nDetailStart; }
  int64_t GetDetailEnd() const { return m_nDetailEnd; }
  int64_t GetDetailSpan() const { return m_nDetailSpan; }
  int64_t GetOverviewStart() const { return m_nOverviewStart; }
  int64_t GetOverviewEnd() const { return m_nOverviewEnd; }
  int64_t GetPlayPosition() const { return m_nPlayPosition; }
  int64_t GetDuration() const;
  int GetPeaks(int64_t from, int64_t to, int16_t* min, int16_t* max);
  void EnsureVisible(int64_t position);
  // Takes the skipped one of two regions closer than the shortest distance
  // out of the list; false when a region lies outside the recording. A
  // caller may still hold a region taken out for the rest of its operation:
  // the list keeps such regions and frees them when it goes.
  bool RemoveCloseRegions();
  // The wave state in force at each of n columns of the detail range.
  void GetRegionStates(int* states, int n);
  bool GetPlaybackRange(int64_t& start, int64_t& end);
  void JumpToMarker(bool next, bool keep);
  void MergeSelected();
  void SetRegionStart(CRegionMetaInfo* region, int64_t position, bool exact);

  bool FindRegionAt(int64_t position, CRegionMetaInfo** region, Node* node);
  CRegionMetaInfo* GetFirstSelected();
  bool IsRegionVisible(const CRegionMetaInfo* region);
  void SelectIndex(int index, bool selected);
  void SelectOnly(CRegionMetaInfo* region);
  void SelectAll(bool selected);

  // Copies of all regions' records, in order.
  std::unique_ptr<CWebRadioMetaInfoList> ToWebRadioMetaInfoList();
  // One region (not selected) for each record, appended in the order of
  // their starts; a record closer than the shortest distance to one taken
  // before is left out.
  void FromWebRadioMetaInfoList(const CWebRadioMetaInfoList& list);

  // The regions stored with a recording: the meta trailer at its end.
  // ReadStored empties `list` and fills it from the trailer (a recording
  // without one gives none); false when the file does not open for reading.
  static bool ReadStored(const wchar_t* path, CWebRadioMetaInfoList& list);
  enum EStoreResult { eStored, eNotUpdated, eFileError };
  // Replaces the recording's trailer by one holding `list`, or appends one
  // when it has none. eNotUpdated when the trailer could not be written,
  // eFileError (with the system's error code) when the file did not open
  // for writing.
  static EStoreResult Store(const wchar_t* path, const CWebRadioMetaInfoList& list, DWORD* error);

  bool StartWaveScan();
  void StopWaveScan();
  void SetDialog(IRegionEditorPlayback* dialog) { m_pDialog = dialog; }
  bool IsModified() const { return m_bModified; }
  void SetModified(bool modified) { m_bModified = modified; }

  // The regions in order (read them under Lock on another thread than the GUI's).
  const std::list<CRegionMetaInfo*>& GetRegions() const { return m_Regions; }
  size_t GetCount() const { return m_Regions.size(); }
  bool Lock(DWORD ms = INFINITE);
  void Unlock();

  // IRegionMetaInfo: the regions' own notifications.
  void OnRegionSelected(CRegionMetaInfo* region, bool selected) override;
  void OnRegionChanged(CRegionMetaInfo* region) override;
  // IAbortWaveScan
  bool ShouldAbort() override;
  void OnDataRead(int64_t from, int64_t to) override;

 protected:
  // The reader of the wave form; a test may give its own.
  virtual CWaveFormFileInfo& GetReader() { return m_Reader; }

 private:
  static unsigned WaveScanThreadProc(void* parameter);
  CRegionMetaInfo* Link(Node where, CRegionMetaInfo* region, bool force);
  int64_t EndOf(std::list<CRegionMetaInfo*>::const_iterator it) const;
  void ResetInsertMode();
  template <typename F>
  void Notify(F&& call) {
    CGuardedWalk walk(*this);
    for (IRegionMetaInfoList* listener : walk) call(listener);
  }

  std::list<CRegionMetaInfo*> m_Regions;
  // Taken out by RemoveCloseRegions, freed with the list.
  std::vector<std::unique_ptr<CRegionMetaInfo>> m_Retired;
  HANDLE m_hMutex = nullptr;
  int64_t m_nDetailStart = 0;
  int64_t m_nDetailEnd = 0;
  int64_t m_nDetailSpan = 0;
  int64_t m_nOverviewStart = 0;
  int64_t m_nOverviewEnd = 0;
  int64_t m_nPlayPosition = 0;
  CRegionMetaInfo* m_pFirstSelected = nullptr;
  CFileInfo* m_pFile = nullptr;
  CWaveFormFileInfo m_Reader;
  COVJorvoThread* m_pThread = nullptr;
  HANDLE m_hEndEvent = nullptr;
  HANDLE m_hScanEvent = nullptr;
  bool m_bModified = false;
  IRegionEditorPlayback* m_pDialog = nullptr;
  int m_nInsertMode = 0;
};
