#pragma once
// What the file views use of the 3D collection view ("Panorama"): its host
// dialog as an embedded view with a state, a content view the core can
// fill, and the two listener interfaces it reports through. The 3D view
// itself is not part of the program yet: the default view reports that it
// failed to start (state 5), and the views keep their lists.

#include <memory>
#include <vector>

#include "platform/win32/base/Types.h"

class CActiveKeyboardTarget;
class CFTFVItem;
class CFVFileItem;
class CWnd;
class IDBVSimilarityNotify;
class IFTFVContentView;

// The 3D view's notifications (slot order of the 3D view's interface). The
// manager answers the state change and the release; a visualisation page
// follows the state change, the reload of the 3D data, the showing and the
// closing.
class IPanoramaNotify {
 public:
  virtual ~IPanoramaNotify() = default;
  // The 3D control started loading its device and scene.
  virtual void OnLoadingStarted() {}
  // The 3D view's state changed; flag 0 marks an error report.
  virtual void OnPanoramaStateChanged(int flag) = 0;
  // The 3D view's songs reload (it takes the core's items anew); the page
  // stays busy until the view is shown again.
  virtual void OnPanoramaBusy() {}
  // The 3D view is shown; flag 0 ends the busy phase.
  virtual void OnPanoramaShown(int /*flag*/) {}
  virtual void OnPanoramaEvent5() {}
  // The 3D view gives up the core's content.
  virtual void OnPanoramaReleased() {}
  // The 3D view was closed.
  virtual void OnPanoramaClosed() {}
};

// Text that comes from the 3D view (its own search field).
class IPanoramaDataExchange {
 public:
  virtual ~IPanoramaDataExchange() = default;
  virtual void SetSearchText(const wchar_t* text, bool refresh) = 0;
  // The artist text the song panel's artist button hands out (empty when
  // it is released); only the touch page shows it, in its search field.
  virtual void OnPanoramaSongText(const wchar_t* /*text*/) {}
};

// What the user does with the titles in the 3D view.
class ISongSelectionFTFV {
 public:
  virtual ~ISongSelectionFTFV() = default;
  virtual void OnSongSelectionChanged(const std::vector<CFTFVItem*>& selection) = 0;
  virtual void OnSongActivated(CFTFVItem* item) = 0;
  virtual void SetReferenceSong(CFVFileItem* song) = 0;
  virtual IDBVSimilarityNotify* GetSimilarityProvider() = 0;
  virtual void SortByAlbum() = 0;
  // The relation the 3D view showed (similar songs, an album) ended.
  virtual void HideSongRelations() {}
};

// The 3D view's host dialog as the manager drives it.
class IPanoramaView {
 public:
  enum EState { eNotStarted = 0, eReady = 4, eFailed = 5 };

  virtual ~IPanoramaView() = default;
  // Creates the dialog window as a child of `parent`; false when it cannot be made.
  virtual bool Create(CWnd* parent) = 0;
  virtual bool IsCreated() const = 0;
  virtual int GetState() const = 0;
  // Starts the view; its answer comes later through OnPanoramaStateChanged.
  virtual void Start() = 0;
  virtual void AddListeners(ISongSelectionFTFV* selection, IPanoramaNotify* notify) = 0;
  virtual void RemoveListeners(ISongSelectionFTFV* selection, IPanoramaNotify* notify) = 0;
  virtual IFTFVContentView* GetContentView() = 0;
  virtual CActiveKeyboardTarget* GetKeyboardTarget() = 0;
  virtual void Show(bool show) = 0;
  // Moves the dialog into `container` (null: out of every container).
  virtual void SetContainer(CWnd* container) = 0;
  // Sizes the dialog to its container's client area.
  virtual void LayOut() = 0;

  // What the pages use besides the manager; a view without them ignores them.
  // Further listeners of the 3D view's notifications (the pages that show it).
  virtual void AddNotifyListener(IPanoramaNotify* /*listener*/) {}
  virtual void RemoveNotifyListener(IPanoramaNotify* /*listener*/) {}
  // Listeners of the text the 3D view hands out.
  virtual void AddDataListener(IPanoramaDataExchange* /*listener*/) {}
  virtual void RemoveDataListener(IPanoramaDataExchange* /*listener*/) {}
  // Touch mode: the view is driven by the touch form.
  virtual void SetTouchMode(bool /*on*/) {}
  // Drops a guided-tour hint the view was about to show.
  virtual void CancelTourHint() {}
  // The view takes the core's search text again.
  virtual void RefreshSearch() {}
};

// Makes the program's 3D view (the default makes one that cannot start).
using PanoramaViewFactory = std::unique_ptr<IPanoramaView> (*)();
void SetPanoramaViewFactory(PanoramaViewFactory factory);
std::unique_ptr<IPanoramaView> CreatePanoramaView();
