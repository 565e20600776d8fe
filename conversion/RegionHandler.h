#pragma once
// The songs inside one long recording as records of their own: the
// recording keeps a list of regions (title, artist, album, start frame...)
// in its tag; a region record is named "<recording>\region<nnn><ext>".
// CAudioFileRegionHandler loads that list for one recording, fills region
// records from it and writes edited region records back into it.

#include <atomic>
#include <mutex>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;

// One region of a recording.
struct SRegionEntry {
  OvOSAL::OvString title;
  OvOSAL::OvString artist;
  OvOSAL::OvString album;
  OvOSAL::OvString genre;
  bool skip = false;
  WORD year = 0;
  // 44.1 kHz frames from the start of the recording; -1 for none.
  LONGLONG startFrame = -1;
};

// Reads and writes the region list kept in a recording's tag (the tag
// format belongs to the web-radio recorder, which registers it).
class IRegionListStore {
 public:
  virtual bool Load(const wchar_t* recordingPath, std::vector<SRegionEntry>& regions) = 0;
  virtual bool Save(const wchar_t* recordingPath, const std::vector<SRegionEntry>& regions) = 0;

 protected:
  ~IRegionListStore() = default;
};

class CAudioFileRegionHandler {
 public:
  // A new handler of the recording (one reference, the caller releases).
  static CAudioFileRegionHandler* GetRegionHandler(const wchar_t* recordingPath);
  CAudioFileRegionHandler(const CAudioFileRegionHandler&) = delete;
  CAudioFileRegionHandler& operator=(const CAudioFileRegionHandler&) = delete;

  virtual LONG AddRef();
  // The last release saves a changed list.
  virtual LONG Release();

  // The region's entry takes the record's tags; false for a record that
  // names no region of this recording.
  bool ApplyRecordToRegion(const CFileInfo& record);
  // Makes `record` describe region `number`; false outside the list.
  bool FillRegionRecord(int number, CFileInfo& record);
  // For a region record: its recording's entry takes the record's tags.
  static bool UpdateRegionFromRecord(const CFileInfo& record);

  int GetRegionCount() const;
  const std::vector<SRegionEntry>& GetRegions() const { return m_regions; }
  bool IsChanged() const { return m_bChanged; }

  // "<recording>\region<nnn><ext>" (three digits, from 0).
  static OvOSAL::OvString MakeRegionPath(const wchar_t* recordingPath, int number);
  // The region number of a region record's path (the last three characters
  // of its name); -1 when they are not digits.
  static int GetRegionNumber(const wchar_t* regionPath);
  // The recording a region record's path belongs to.
  static OvOSAL::OvString GetRecordingPath(const wchar_t* regionPath);

  // Conversions between 44.1 kHz frames and 100-ns units.
  static LONGLONG FramesToTime(LONGLONG frames) { return frames * 100000 / 441; }
  static LONGLONG TimeToFrames(LONGLONG time) { return static_cast<LONGLONG>(static_cast<double>(time) * 0.00441); }

  // The process-wide store of the lists (not owned; null: recordings have
  // no regions and nothing is saved).
  static void SetStore(IRegionListStore* store);
  static bool HasStore();
  // Handlers that exist now (a list may be waiting to be saved).
  static int GetOpenCount();

 protected:
  explicit CAudioFileRegionHandler(const wchar_t* recordingPath);
  virtual ~CAudioFileRegionHandler();

 private:
  std::atomic<LONG> m_nRefs{1};
  OvOSAL::OvString m_sPath;
  bool m_bChanged = false;  // under m_lock
  // Guards the list and its changed mark; taken alone, with no call out
  // under it (the store is called by the constructor and the destructor,
  // which no other thread can reach).
  mutable std::mutex m_lock;
  std::vector<SRegionEntry> m_regions;
};
