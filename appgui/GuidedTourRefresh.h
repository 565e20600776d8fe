#pragma once
// The guided-tour manager's bubbles: told to refresh (force 1) whenever a
// layout changes under them — a container places an embedded window, a
// splitter takes new panes. Without a connected manager nothing is refreshed.

class IContainerGuidedTour {
 public:
  virtual ~IContainerGuidedTour() = default;
  virtual void RefreshBubbles(int force) = 0;
};
void SetContainerGuidedTour(IContainerGuidedTour* tour);
IContainerGuidedTour* GetContainerGuidedTour();
// The connected manager's refresh, when there is one.
void RefreshGuidedTourBubbles(int force);
