#pragma once
// The 3D collection view's songs, fed by a file view: the data set is one
// more content view of the file view's core. It keeps one counted song
// record per file item the core delivers, computes each song's
// coordinates from the axis types of a definition, and tells its listeners
// what changed.
//
// Threads: the core's calls and the notifications run on the GUI thread;
// the view reads the song vector on any thread under Lock/Unlock, and
// every change of the vector holds the same lock.

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "foundation/OvCriticalSection.h"
#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"
#include "views/core/FTFVCore.h"

class CFTFVItem;
class CLirumPanoramaDataDefinition;
class ILirumPanoramaSimilarity;

// One song of the 3D view: id, coordinates per axis slot (0 X, 1 Y, 2 Z,
// 3 size, 4 colour, 5 transparency), its file-view item and its flags.
class CLirumPanoramaSongInfo {
 public:
  // Takes a reference on the item.
  CLirumPanoramaSongInfo(std::uint64_t songId, CFTFVItem* item, size_t coordinates);
  CLirumPanoramaSongInfo(const CLirumPanoramaSongInfo&) = delete;
  CLirumPanoramaSongInfo& operator=(const CLirumPanoramaSongInfo&) = delete;
  ULONG AddRef() { return ++m_nRefs; }
  ULONG Release();

  std::uint64_t GetSongId() const { return m_nSongId; }
  ULONG GetSongIdLow() const { return static_cast<ULONG>(m_nSongId & 0xFFFFFFFFu); }
  ULONG GetSongIdHigh() const { return static_cast<ULONG>(m_nSongId >> 32); }
  CFTFVItem* GetItem() const { return m_pItem; }
  // Drops the link to the item (and its reference).
  void DetachItem();
  // The coordinate of an axis slot; -1 for a slot the record has not.
  float GetCoordinate(size_t slot) const { return slot < m_coordinates.size() ? m_coordinates[slot] : -1.0f; }
  void SetCoordinate(size_t slot, float value) {
    if (slot < m_coordinates.size()) m_coordinates[slot] = value;
  }
  size_t GetCoordinateCount() const { return m_coordinates.size(); }

  // Set while the file view shows the song (a filter hides the others).
  bool m_bMarked = true;
  bool m_bSelected = false;
  // 0 normal, 3 selected (a click on it deselects).
  int m_nVisualState = 0;
  // Where the view last projected the song (client pixels of the view) and
  // whether that point lay inside the view, in front of the camera.
  int m_nScreenX = 0, m_nScreenY = 0;
  bool m_bInView = false;
  // Set on the one song a shown relation starts from; its kind (4 similar
  // songs, 6 album; -1 none).
  bool m_bPath = false;
  int m_nPathKind = -1;
  // 3 once a refresh found the song still there (RefreshSongInfo).
  int m_nState = 0;
  // As a marker of the control renderer: 1 shown, 2 new, 3 kept, 4 to be
  // removed (0 for the data's own records).
  int m_nMarkerState = 0;

  // The song's node in the scene of the view's scene object (counted; null
  // before the scene object made one).
  I3dBase* GetNode() const { return m_pNode; }
  // Takes a reference on the node and drops the one on the earlier node.
  void SetNode(I3dBase* node);

  // Takes the values of another record of the same song: coordinates,
  // flags, screen point and item (counted).
  void CopyValuesFrom(const CLirumPanoramaSongInfo& other);

 private:
  ~CLirumPanoramaSongInfo();
  std::uint64_t m_nSongId;
  CFTFVItem* m_pItem;
  std::vector<float> m_coordinates;
  I3dBase* m_pNode = nullptr;  // counted
  std::atomic<ULONG> m_nRefs{1};
};

using TLirumPanoramaSongs = std::vector<CLirumPanoramaSongInfo*>;

class ILirumPanoramaDataNotify {
 public:
  virtual ~ILirumPanoramaDataNotify() = default;
  // An update added `count` songs.
  virtual void OnDataState(int count) = 0;
  virtual void OnDataCleared() = 0;
  virtual void OnDataUpdated() = 0;
  virtual void OnPlayingSongChanged(CLirumPanoramaSongInfo* /*song*/) {}
  // The songs of a relation in its order (kind 3 playlist, 4 similar songs,
  // 6 album; empty: that relation ends) or the chosen song (kind 2).
  virtual void OnMarkersChanged(const TLirumPanoramaSongs& /*songs*/, int /*kind*/) {}
};

class CLirumPanoramaDataBase : public CListenerAccu<ILirumPanoramaDataNotify> {
 public:
  CLirumPanoramaDataBase() = default;
  ULONG AddRef() { return ++m_nRefs; }
  ULONG Release();

  // The song vector in delivery order; callers hold Lock() while they use it.
  const TLirumPanoramaSongs& GetSongs() const { return m_songs; }
  void Lock() { m_lock.Lock(); }
  void Unlock() { m_lock.Unlock(); }
  // Counted copies of the songs taken under the lock (the caller releases each).
  TLirumPanoramaSongs CopySongs();
  // The songs let go of their scene nodes (under the lock): a scene that
  // goes, or is filled anew, takes its nodes with it.
  void ReleaseModels();

  static int FindSongIndex(const TLirumPanoramaSongs& songs, std::uint64_t songId);
  static int CountMarked(const TLirumPanoramaSongs& songs);

 protected:
  virtual ~CLirumPanoramaDataBase();
  TLirumPanoramaSongs m_songs;
  OvOSAL::OvCriticalSection m_lock;

 private:
  std::atomic<ULONG> m_nRefs{1};
};

class CLirumPanoramaDataFTFV : public CLirumPanoramaDataBase, public IFTFVContentView {
 public:
  // How the core orders its items: the relation the order shows.
  enum EOrderKind { eOrderNone = -1, eOrderPlaylist = 3, eOrderSimilar = 4, eOrderAlbum = 6 };
  // The file-view column of the album order.
  static constexpr int kAlbumSortColumn = 3;

  CLirumPanoramaDataFTFV() = default;

  // The order kind of a core: a playlist's core 3, a similarity order
  // with a reference song 4, the album order 6, any other -1.
  static int OrderKindOf(CFTFVCore* core);
  int GetOrderKind() const { return m_nOrderKind; }
  // The core's items in its order (only for order kinds 3, 4 and 6; not counted).
  const std::vector<CFTFVItem*>& GetOrderedItems() const { return m_ordered; }
  // Remembers where the song's item stands in the order (0 when it is not there).
  void SetPlayingItem(CLirumPanoramaSongInfo* song);
  int GetOrderIndex() const { return m_nOrderIndex; }
  // Forgets where the last relation started, so that the next begins afresh.
  void ClearCurrent() { m_pPathStart = nullptr; }
  // The next song to play after `item`. Without an order: the shown
  // library song nearest to the item's song in space whose record id is
  // not excluded; with an order of two or more: the first shown item after
  // it. `noneFound` stays true when nothing fits (with an order, the last
  // follower is answered then).
  CFTFVItem* FindNextSong(CFTFVItem* item, const std::set<int>& excluded, bool& noneFound);
  // When a song with the record's id exists: the record takes its values,
  // its state becomes 3, and the answer is whether that song is marked.
  bool RefreshSongInfo(CLirumPanoramaSongInfo& record);
  // The item of the first selected song, or null.
  CFTFVItem* GetFirstSelectedItem();
  // The song's mark as the file view sets it: shown (true) or hidden.
  void SetItemMark(CFTFVItem* item, bool marked);
  void UnmarkItem(CFTFVItem* item) { SetItemMark(item, false); }
  // The playing item: marked, and the listeners hear of it.
  void MarkPlayingItem(CFTFVItem* item);
  // Whether the item's song is drawn (it exists and the file view shows it).
  bool IsItemActive(CFTFVItem* item) const;
  // The file view chose the item (flag set): its song is the chosen one
  // (the listeners hear of it as markers of kind 2).
  void OnItemChosen(CFTFVItem* item, bool flag);
  // The relation path the last ordered update built (counted songs, at
  // most kMaxPathSongs) and its kind (-1 none).
  static constexpr size_t kMaxPathSongs = 11;
  const TLirumPanoramaSongs& GetPath() const { return m_path; }
  int GetPathKind() const { return m_nPathKind; }

  // Stores the definition (not counted: its owner outlives the data) and
  // the X factor (the view's aspect) without computing.
  void SetDefinition(CLirumPanoramaDataDefinition* definition, float xFactor);
  // Stores both and computes every song's coordinates: axis slot i is the
  // position on the definition's entry i (-10 for a slot without type),
  // slot 0 times the X factor. Returns 1.
  int BuildFromDefinition(CLirumPanoramaDataDefinition* definition, float xFactor);
  CLirumPanoramaDataDefinition* GetDefinition() const { return m_pDefinition; }
  // The song record of a file item, or null (not counted).
  CLirumPanoramaSongInfo* FindSong(CFTFVItem* item) const;
  // The item of the song after the item's song; the first song's item for null; null at the end.
  CFTFVItem* GetNextItem(CFTFVItem* item);
  // Releases every song (the items lose their links).
  void ReleaseAllSongs();
  int GetUpdateKind() const { return m_nUpdateKind; }

  // ---- IFTFVContentView ----
  void BeginUpdate(int kind, CFTFVCore* core) override;
  void EndUpdate(int kind, CFTFVCore* core) override;
  void InsertItem(CFTFVItem* item, CFTFVItem* parent, CFTFVItem* before) override;
  void RemoveItem(CFTFVItem* item, bool keepSelection) override;
  void ReplaceItem(CFTFVItem* existing, CFTFVItem* fresh) override;
  void SelectItem(CFTFVItem*, bool, bool) override {}
  void RemoveAllItems(int flag) override;
  void ShowItem(CFTFVItem* item, bool visible) override;
  bool IsItemShown(CFTFVItem* item) override;
  void EnsureVisible(CFTFVItem*) override {}
  CFTFVItem* NextItem(CFTFVItem* item) override { return GetNextItem(item); }
  void MarkItem(CFTFVItem* item) override;
  void SetCore(CFTFVCore* core) override { m_pCore = core; }
  void ClearCore(CFTFVCore* core) override {
    if (m_pCore == core) m_pCore = nullptr;
  }

  // A song for a file item during an update of kind 0 or 1: needs a
  // definition, the similarity technology's analysis object (as it was at
  // the update's start) and a file item with a library id.
  // Returns 1 when a song was made.
  int AddItem(CFTFVItem* item);

 protected:
  ~CLirumPanoramaDataFTFV() override;

 private:
  void ComputeSong(CLirumPanoramaSongInfo* song, ILirumPanoramaSimilarity* similarity);
  // Builds the relation path of an ordered update and tells the listeners;
  // false when the order shows no relation.
  bool BuildPath(int kind);
  void ClearPath();
  void NotifyMarkers(const TLirumPanoramaSongs& songs, int kind);
  bool IsOrdered() const {
    return m_nOrderKind == eOrderPlaylist || m_nOrderKind == eOrderSimilar || m_nOrderKind == eOrderAlbum;
  }

  CLirumPanoramaDataDefinition* m_pDefinition = nullptr;
  float m_fXFactor = 1.0f;
  int m_nUpdateKind = 7;  // 7 none running, 6 after an update ended
  int m_nStartCount = 0;
  int m_nAddedCount = 0;
  // Items whose songs an update of a filled set added or changed: their
  // coordinates are computed at the update's end.
  std::vector<CFTFVItem*> m_changed;
  bool m_bHasSimilarity = false;  // the analysis object at the start of the update
  CFTFVCore* m_pCore = nullptr;
  std::map<CFTFVItem*, CLirumPanoramaSongInfo*> m_byItem;  // the items' links to their records
  int m_nOrderKind = eOrderNone;
  int m_nPreviousOrderKind = eOrderNone;
  std::vector<CFTFVItem*> m_ordered;
  int m_nOrderIndex = 0;
  CLirumPanoramaSongInfo* m_pPathStart = nullptr;  // not counted; a song of the vector
  TLirumPanoramaSongs m_path;                      // counted
  int m_nPathKind = eOrderNone;
};
