#pragma once
// What a navigator node tells the tab container about the page that shows
// it. The node families derive their nodes from ITabPageNode beside
// CNavigatorTreeNode; a node without it has no page of the container (the
// active page stays).

// The node classes the container tells apart, one per row of its choice.
enum class ETabPageNode {
  eLibrary,            // a node of the library section
  eExplorer,
  eOnline,
  ePlaylist,
  eCD,
  eFolderCD,           // a folder on an optical drive: the CD page as well
  eBurn,
  ePortable,
  eFolderPortable,     // a folder on a portable player: the portable page as well
  eWebradioStations,
  eWebradioJobs,
  eBrimset,            // the song scan
};

// The container's pages, one of each at most.
enum class ETabPage {
  eLibrary,
  eRecordings,
  eExplorer,
  eOnline,
  ePlaylist,
  ePortable,
  eBurn,
  eCD,
  eWebradioStations,
  eWebradioJobs,
  eBrimset,
  eCount,
};

class ITabPageNode {
 public:
  virtual ~ITabPageNode() = default;
  virtual ETabPageNode GetTabPageNode() const = 0;
  // For library nodes: the list id of the library source the node shows
  // (2974 for the recordings, which have a page of their own); 0 when the
  // node has no source, and then no page shows it.
  virtual int GetLibrarySourceListId() const { return 0; }
};
