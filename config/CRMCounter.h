#pragma once
// The usage counters: counter objects that carry a section, a key and a
// value and load and store themselves in the statistics file (crm.ini), the
// process-wide list of live counters, and the section resolver through which
// a counter learns the name of its ini section.
//
// Counting only changes memory (atomically, so counts from several threads
// are never lost); the file is touched by Load/Save, one key at a time, and
// a value of 0 is never written.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/CRMBase.h"
#include "foundation/OvString.h"

namespace CRM {

// The section numbers of the statistics; the data manager names them.
enum ESections : int {
  AUDIOFX = 1, AUDIO_RECORDING, BACKUP, COVER, CPU, DATABASE, DJ, DRAG_DROP, EXPORT, FACEID,
  GUI, HELP, HELP_WIZARD, ID3, IMPORT, IMPORT_DEVICES, OV, MISC, MODULES, MULTIUSER,
  OVC3, NETWORK, NEWS, ONLINE, PHOTOFX, PLAY_CONTROL, PLAYED_TYPES, PLAYLIST, PODCAST, PORTABLE,
  PRINT, RegionFile, SEARCH, SESSIONS, SESSIONS2, KAVREL, STORAGE, SUMMARY, SYSTEM, SYSTEM2,
  VERSION, VISION, WEBRADIO
};

// The version of a counter's definition; recorded only.
enum EVersion : int { eVersion0 = 0, eVersion1 = 1, eVersion2 = 2 };

}  // namespace CRM

namespace OvCRM {

// The registration switch: on at process start; the data manager turns it
// off when it closes the statistics. While off, counters neither enter nor
// leave the list and stores write nothing.
inline void SetRegistrationActive(bool active) { SetCounterListAlive(active); }
inline bool IsRegistrationActive() { return IsCounterListAlive(); }

class OvList;

// Names the ini section of a section number. The data manager implements it
// and hands it to the list; a resolver that is destroyed takes itself out of
// the list, so the list never calls a deleted one.
class ICRM {
 public:
  virtual OvSection GetSection(int section) = 0;

 protected:
  virtual ~ICRM();
};

class OvBaseType : public OvBaseTypeWithoutTemplates {
 public:
  OvBaseType(CRM::ESections section, CRM::EVersion version, bool accumulate);
  void Load() override {}
  void Save() override {}
  virtual ~OvBaseType();

  // Writes one value to [section] key (nothing while registration is off,
  // for a value of 0, or while the section has no name yet). With
  // `accumulate` the value is added to the stored number (32-bit unsigned).
  void Store(const OvOSAL::OvString& key, uint32_t value, bool accumulate);
  // The section record from the list's resolver; empty without one.
  OvSection GetSection() const;
  // Adds the counter to the list while registration is on.
  void Register();

  CRM::ESections GetCrmSection() const { return crmSection; }
  CRM::EVersion GetVersion() const { return version; }
  bool IsAccumulating() const { return persistent; }  // the base's first flag
  bool IsWriteThrough() const { return secondFlag; }
  void SetWriteThrough(bool on) { secondFlag = on; }

 protected:
  // Reads [section] key as text (at most `limit` characters); empty when
  // the section has no name yet or the key is absent.
  OvOSAL::OvString ReadStored(const OvOSAL::OvString& key, const wchar_t* def, int limit) const;
  void WriteStored(const OvOSAL::OvString& key, const OvOSAL::OvString& value) const;

  // Leaves the list (also while registration is off, when a list still
  // alive holds the counter). Destructors call it first.
  void Unregister();

  CRM::ESections crmSection;
  CRM::EVersion version;

 private:
  friend class OvList;
  // The list this counter entered; only dereferenced under the list lock
  // while that list is still alive, so it is never a dangling pointer.
  OvList* list_ = nullptr;
};

class OvInteger : public OvBaseType {
 public:
  OvInteger(CRM::ESections section, const OvOSAL::OvString& name, const OvOSAL::OvString& description,
            CRM::EVersion version, bool accumulate, bool persistent);
  ~OvInteger() override;
  void Load() override;
  void Save() override;

  OvInteger& operator++();
  OvInteger& operator+=(int amount);  // only amounts > 0 count
  OvInteger& operator=(int amount);   // only amounts > 0 replace the value
  int GetValue() const { return value.load(); }
  operator int() const { return value.load(); }
  bool IsPersistentValue() const { return loadStored; }

 protected:
  void WriteThrough();
  std::atomic<int32_t> value{0};
  bool loadStored;
};

// The player's integer counter; the global counters are of this class.
class CJorvoCrmInt : public OvInteger {
 public:
  using OvInteger::OvInteger;
  using OvInteger::operator=;
};

// A text counter (times, versions); blanks of the value become "_". With
// keep-first, a text already stored is never replaced.
class OvString : public OvBaseType {
 public:
  OvString(CRM::ESections section, const OvOSAL::OvString& name, const OvOSAL::OvString& value, bool keepFirst,
           CRM::EVersion version);
  ~OvString() override;
  void Load() override;
  void Save() override;
  OvOSAL::OvString GetValue() const;
  void SetValue(const OvOSAL::OvString& value);
  // What the file holds under this counter's key now (blanks as "_").
  OvOSAL::OvString GetStoredValue() const { return ReadStored(name, L"", 260); }

 private:
  mutable std::mutex lock_;
  OvOSAL::OvString value_;
  bool keepFirst_;
};

// Counts an event under "<name>_Button" when the command came from a control
// (a button), else under "<name>_Other"; its own value is never counted.
class OvIntegerSource : public OvInteger {
 public:
  OvIntegerSource(CRM::ESections section, const OvOSAL::OvString& name, const OvOSAL::OvString& description,
                  CRM::EVersion version, bool accumulate, bool persistent);
  void Load() override {}
  void Save() override {}
  OvIntegerSource& operator++(int);
  const OvInteger& GetButton() const { return button_; }
  const OvInteger& GetOther() const { return other_; }

 private:
  // Declaration order gives the destruction order: "_Other" is stored
  // first, then "_Button", then the source itself.
  OvInteger button_;
  OvInteger other_;
};

// Amounts under texts: each entry is stored as prefix + key (the key keeps
// its blanks).
class OvIntegerMap : public OvBaseType {
 public:
  OvIntegerMap(CRM::ESections section, const OvOSAL::OvString& prefix, const OvOSAL::OvString& description,
               CRM::EVersion version, bool accumulate);
  ~OvIntegerMap() override;
  void Add(const OvOSAL::OvString& key, int amount);
  void Load() override;
  void Save() override;
  int GetAmount(const OvOSAL::OvString& key) const;  // key without the prefix
  size_t GetEntryCount() const;

 private:
  mutable std::mutex lock_;
  std::map<std::wstring, int32_t> entries_;
  OvOSAL::OvString prefix_;
};

// The process-wide list of registered counters, shared through a counted
// pointer: whoever holds the pointer keeps the list alive.
class OvList {
 public:
  ~OvList();
  OvList(const OvList&) = delete;
  OvList& operator=(const OvList&) = delete;

  // The list, created on first use.
  static std::shared_ptr<OvList> GetInstance();
  // The list if it exists, else null (never creates it).
  static std::shared_ptr<OvList> PeekInstance();
  // Drops the process-wide reference; the list ends with its last holder.
  static void DestroyInstance();

  void Add(OvBaseType* counter);
  void Remove(OvBaseType* counter);
  bool Contains(const OvBaseType* counter) const;
  size_t GetCount() const;
  std::vector<OvBaseType*> GetCounters() const;

  void SetResolver(ICRM* resolver);
  ICRM* GetResolver() const;

  // The data manager's walks: Save, then Load, on every counter in
  // registration order, under the list's lock.
  void SaveAll();
  void LoadAll();

 private:
  friend class ICRM;
  friend class OvBaseType;
  OvList() = default;
  static std::recursive_mutex& Lock();
  static bool IsAlive(const OvList* list);  // under Lock()

  std::vector<OvBaseType*> counters_;
  ICRM* resolver_ = nullptr;
};

}  // namespace OvCRM
