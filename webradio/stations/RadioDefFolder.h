#pragma once
// Station folders. A store folder (no owner) holds the stations themselves
// and an index from identifier to station; a link folder (with the store as
// owner) holds links to the store's stations and sub-folders, and binds the
// links it reads to the owner's stations. CLimitedStationsFolder keeps at
// most a given number of entries (the recently and most played stations);
// CBrimsetRadioDef is the song scan's station list.
//
// Element: <RadioDefFolder UUID=".." (station attributes, Format="Folder")
//           IconIndex="0" IsLinkNode="1"> sub-folders and RadioDef </RadioDefFolder>
//
// A folder owns (destroys) each entry whose parent it is; entries added
// without taking them over (search results) are not owned. Every list and
// index change takes the folder's recursive lock; the finders take none (a
// caller that needs a steady answer holds the station manager's lock or
// the folder's Lock). Lock order: the station manager's lock before any
// folder's.

#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "webradio/stations/RadioDef.h"

class CRadioDefFolder : public CRadioDef {
 public:
  using Position = std::list<CRadioDef*>::iterator;

  // A store folder without owner, else a link folder of that owner.
  explicit CRadioDefFolder(CRadioDefFolder* owner = nullptr);
  ~CRadioDefFolder() override;
  CRadioDefFolder(const CRadioDefFolder&) = delete;
  CRadioDefFolder& operator=(const CRadioDefFolder&) = delete;

  bool IsFolder() const override { return true; }
  // A folder of the same kind and owner with copies of the entries.
  CRadioDef* Clone() const override;

  // Each gives the position of the entry. With `takeOver` the entry's
  // parent becomes this folder (which then owns it); a store folder
  // indexes it under its identifier.
  virtual Position AddHead(CRadioDef* entry, bool takeOver);
  Position AddHead(CRadioDef* entry) { return AddHead(entry, true); }
  virtual Position AddTail(CRadioDef* entry, bool takeOver);
  virtual Position AddTail(CRadioDef* entry) { return AddTail(entry, true); }
  // A null position: first / last.
  Position InsertBefore(const Position* position, CRadioDef* entry);
  Position InsertAfter(const Position* position, CRadioDef* entry);
  // Replaces the entry there (the replaced one is neither destroyed nor
  // taken out of the index).
  void SetAt(Position position, CRadioDef* entry);

  // Takes the entry out (not destroyed); a store folder also forgets its
  // identifier, even when the entry was not in the list.
  void Remove(CRadioDef* entry);
  // Destroys the entries it owns and empties the list and the index.
  void RemoveAll();
  void CopyFrom(const CRadioDefFolder& source);

  // A nil identifier finds nothing. A store folder answers from its index
  // (this folder only); a link folder looks through its entries, matching
  // a link by the station's identifier when `byLinkGuid`, and through its
  // sub-folders (by own identifiers) when `recursive`.
  CRadioDef* FindByGuid(const GUID& guid, bool recursive, bool byLinkGuid = false);
  // Title case aside, bit rates normalised (0 only matches 0); a sub-folder
  // is searched before it is compared itself.
  CRadioDef* FindByTitle(const std::wstring& title, int bitrate, bool recursive);
  // Stations whose address has the same scheme, port and (case aside)
  // server and path; bit rate 0 matches any. Addresses the URL parser
  // refuses never match.
  CRadioDef* FindByUrl(const std::wstring& url, int bitrate, bool recursive);
  // The first folder among the entries (not below) of that title, case aside.
  CRadioDefFolder* FindChildFolder(const std::wstring& name);
  // "a/b/c" from this folder, "/a/b" from the root folder; ".." and ".";
  // a station ends the walk.
  CRadioDef* FindByPath(const std::wstring& path);
  // Adds every entry here and below that matches the filter (wildcards
  // "*" and "?" over whole texts; empty filter texts, a format outside 0-3
  // and bit rate 0 do not restrict) to `result` without handing it over.
  void Search(const CRadioDef* filter, CRadioDefFolder* result, bool ignoreCase);

  bool Lock(unsigned long timeoutMs);
  void Unlock();

  int GetIconIndex() const { return m_iconIndex; }
  void SetIconIndex(int index) { m_iconIndex = index; }
  bool IsLinkFolder() const { return m_isLinkFolder; }
  CRadioDefFolder* GetOwner() const { return m_owner; }
  size_t GetCount();
  // The entries in list order (a snapshot taken under the lock).
  std::vector<CRadioDef*> GetChildren();

  // The folder's element (RadioDef.h's SaveDef / LoadDef come here).
  CSerializer::Node SaveFolderDef(CSerializer::Document& document, const CSerializer::Node& parent, bool linkOnly);
  bool LoadFolderDef(const CSerializer::Node& element);

 protected:
  void TakeIn(CRadioDef* entry, bool takeOver);  // under m_lock
  void DestroyIfOwned(CRadioDef* entry);

  std::list<CRadioDef*> m_children;
  std::recursive_timed_mutex m_lock;

 private:
  int m_iconIndex = 0;
  bool m_isLinkFolder = false;
  CRadioDefFolder* m_owner = nullptr;
  std::unordered_map<std::wstring, CRadioDef*> m_index;
};

// A link folder that keeps at most `limit` entries: AddTail (one argument)
// moves a station it lists already to the end and drops the oldest beyond
// the limit; the other operations do not apply the limit.
class CLimitedStationsFolder : public CRadioDefFolder {
 public:
  CLimitedStationsFolder(CRadioDefFolder* owner, int limit);
  int GetLimit() const { return m_limit; }
  void SetLimit(int limit) { m_limit = limit; }
  using CRadioDefFolder::AddTail;
  Position AddTail(CRadioDef* entry) override;

 private:
  int m_limit;
};

// The song scan's station list.
class CBrimsetRadioDef : public CRadioDefFolder {
 public:
  using CRadioDefFolder::CRadioDefFolder;
};

// Whole-text wildcard match: "*" any run, "?" any one character; case
// ignored (in every script) when asked (the platform's PathMatchSpec match).
bool RadioWildcardMatch(const std::wstring& pattern, const std::wstring& text, bool ignoreCase);
