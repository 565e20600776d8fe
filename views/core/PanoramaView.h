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

// The 3D view's notifications (slot order of the 3D view's interface; only
// the state change and the release are answered by the file views).
class IPanoramaNotify {
 public:
  virtual ~IPanoramaNotify() = default;
  virtual void OnPanoramaEvent1() {}
  // The 3D view's state changed; flag 0 marks an error report.
  virtual void OnPanoramaStateChanged(int flag) = 0;
  virtual void OnPanoramaEvent3() {}
  virtual void OnPanoramaEvent4() {}
  virtual void OnPanoramaEvent5() {}
  // The 3D view gives up the core's content.
  virtual void OnPanoramaReleased() = 0;
  virtual void OnPanoramaEvent7() {}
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
};

// Makes the program's 3D view (the default makes one that cannot start).
using PanoramaViewFactory = std::unique_ptr<IPanoramaView> (*)();
void SetPanoramaViewFactory(PanoramaViewFactory factory);
std::unique_ptr<IPanoramaView> CreatePanoramaView();
