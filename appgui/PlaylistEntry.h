#pragma once
// CPlaylistEntry: one entry of a playlist, holding its media record and the
// entry's own metadata.
//
// Entries shared between threads are counted (AddRef / Release, deleted at
// 0; a new entry has the count 0) and changed by copy-on-write: a reader
// takes a reference and, under the entry's lock, one use; a writer takes a
// reference and the lock and, when the use count is not 0, works on a Clone
// that it puts in the container's slot instead. The sequence number, not
// the address, identifies an entry across such copies (a copy keeps it).
//
// The record constructor with an owner tag holds a clone of the record;
// the older constructor from a record pointer, used by the clipboard and
// the list views, holds a reference to the record itself (possibly null).

#include <memory>

#include "appgui/SongtempoParameter.h"
#include "foundation/OvCriticalSection.h"
#include "foundation/OvString.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

class CFileInfo;

class CPlaylistEntry {
 public:
  // Takes a reference to record (may be null). detailsLoaded: whether the
  // record's details (tags, stream values) are read already.
  explicit CPlaylistEntry(CFileInfo* record = nullptr, bool detailsLoaded = true);
  // Takes the other entry's record reference and copies its metadata.
  CPlaylistEntry(const CPlaylistEntry& other);
  CPlaylistEntry& operator=(const CPlaylistEntry& other);
  // Holds a clone of the record (null gives an empty record).
  CPlaylistEntry(const CFileInfo* record, int ownerTag);
  virtual ~CPlaylistEntry();

  // ---- counting, use and lock ----
  virtual LONG AddRef();
  // Deletes the entry when the count reaches 0.
  virtual LONG Release();
  LONG GetRefCount() const { return m_lRefCount; }
  LONG AddInUse();
  LONG DropInUse();
  LONG GetInUseCount() const { return m_lInUse; }
  void Lock() { m_lock.Lock(); }
  void Unlock() { m_lock.Unlock(); }

  // ---- copies ----
  // A new entry with a clone of the record and this entry's values and
  // sequence number (count 0); null when memory runs out.
  CPlaylistEntry* Clone() const;
  // Takes a clone of the other's record and its values; the sequence
  // number stays.
  void Assign(const CPlaylistEntry& other);
  // Holds a clone of the record, played 0, the owner tag as given.
  void Init(const CFileInfo* record, int ownerTag);

  // ---- values ----
  // The record's display name; empty without a record.
  OvOSAL::OvString GetName() const;
  // The record's tempo when it is valid, else 120 beats per minute.
  double GetTempo() const;
  LONG GetSequenceNumber() const { return m_nSequence; }
  int m_nPlayed = 0;
  int m_nOwnerTag = 0;
  int m_nListPosition = -1;
  int m_nChecked = 1;

  // The entry's media record. With noLoad false the record's details are
  // loaded first when they are not loaded yet (through the loader set with
  // SetDetailsLoader; without one they stay unloaded).
  CFileInfo* GetFileInfo(bool noLoad);
  bool AreDetailsLoaded() const { return m_bDetailsLoaded; }

  // The entry's song-tempo parameters: a fresh set with every new or
  // re-initialised entry, a copy of the other's with a copy (none when the
  // other has none).
  CSongtempoParameter* GetTempoParameters() const { return m_pTempoParameters.get(); }

  // Metadata of the entry itself (not of the record).
  CString m_sDisplayTitle;
  DWORD m_dwDurationMs = 0;

  // Loads the details of a record; returns whether it did. Process-wide,
  // set once by the media scanner when it starts.
  using DetailsLoader = bool (*)(CFileInfo* record);
  static void SetDetailsLoader(DetailsLoader loader);

 private:
  static LONG NextSequenceNumber();
  void HoldClone(const CFileInfo* record);

  void CopyTempoParameters(const CPlaylistEntry& other);

  CFileInfo* m_pFileInfo = nullptr;
  std::unique_ptr<CSongtempoParameter> m_pTempoParameters = std::make_unique<CSongtempoParameter>();
  bool m_bDetailsLoaded = true;
  LONG m_nSequence = 0;
  OvOSAL::OvCriticalSection m_lock;
  volatile LONG m_lInUse = 0;
  volatile LONG m_lRefCount = 0;
};
