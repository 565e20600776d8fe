#pragma once
// How the tab pages, the tab container and the main window talk: a page
// raises ITabView events to the container, the container raises
// ITabViewContainerListener events to the main window, and every page
// reaches the main window's browse history through IBrowseHistoryListener.

class CBrowseFileInfo;
class CBrowseHistoryList;
class CJorvoBaseListbox;
class CTabContainer;
class IPlaylist;

// The events of a page; the container listens while the page is active.
class ITabView {
 public:
  virtual ~ITabView() = default;
  // A splitter check box was clicked; true for the first one.
  virtual void OnSplitterCheckClicked(bool first) = 0;
  // The page's active list changed: the list and the playlist the page
  // gives for its main list id.
  virtual void OnListActivated(CJorvoBaseListbox* list, IPlaylist* playlist) = 0;
  // The page asks the main window for the touch form of its view.
  virtual void OnTouchViewRequested(int flag, int argument) = 0;
};

// The container's events (implemented by the main window).
class ITabViewContainerListener {
 public:
  virtual ~ITabViewContainerListener() = default;
  // Enables and checks the side-pane toggle; the caption (may be null) is
  // the active page's button caption.
  virtual void OnSidePaneState(CTabContainer* container, bool available, bool shown, const wchar_t* caption) = 0;
  virtual void OnSplitterCheckClicked(bool first) = 0;
  virtual void OnListActivated(CJorvoBaseListbox* list, IPlaylist* playlist) = 0;
  virtual void OnTouchViewRequested(int flag, int argument) = 0;
};

// The main window's browse history as the pages see it.
class IBrowseHistoryListener {
 public:
  virtual ~IBrowseHistoryListener() = default;
  // Shows an entry (for a tab-page entry: selects the fitting navigator
  // node and has the container bring the entry's page back to it).
  virtual void Browse(CBrowseFileInfo* entry) = 0;
  // The history, or null when there is none.
  virtual CBrowseHistoryList* GetHistory() = 0;
};
