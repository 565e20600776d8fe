#pragma once
// A relation path through songs (the songs of an album, a playlist, a list
// of similar songs, in their order): a node per song, a line from each node
// to the next, and a drop that runs along the path as an animation phase
// goes from 0 to 100. This class computes the geometry; the view draws it.

#include <vector>

#include "adviser/panorama/Lirum3dLayer.h"

class CLirumPanoramaSongInfo;

class CLirumPanoramaLineByPlane {
 public:
  static constexpr float kNodeSize = 0.035f;
  // Where the drop waits while the path has no length.
  static constexpr float kParked = -500.0f;

  struct CNode {
    C3dVector position;  // the song's, a little behind it
    float fade;          // 1 / (index x 0.6 + 1)
    bool first;
  };
  struct CLine {
    C3dVector exit, entry;  // on the edges of the two nodes
    float length;
  };
  struct CPoint {
    C3dVector position;
    float tilt = 0, heading = 0;  // on a line: its angles; in a node 0
  };

  // Nodes and lines of the songs in path order; the path length grows by
  // each line and a node's width.
  void BuildPath(const std::vector<const CLirumPanoramaSongInfo*>& path);
  void ResetLength() { m_fLength = 0; }
  double GetLength() const { return m_fLength; }
  const std::vector<CNode>& GetNodes() const { return m_nodes; }
  const std::vector<CLine>& GetLines() const { return m_lines; }

  // The line between two song positions for a node width w; false when
  // they share X and Y.
  static bool LineBetween(const C3dVector& a, const C3dVector& b, float width, CLine& out);
  // The length of a path step as the walk counts it.
  static float StepLength(const C3dVector& a, const C3dVector& b);
  // The point at distance x on the step from a to b.
  static CPoint PointOnStep(const C3dVector& a, const C3dVector& b, float x);
  // The point at distance s along the path (s taken modulo the length).
  CPoint PointAtDistance(const std::vector<const CLirumPanoramaSongInfo*>& path, double s) const;
  // How many times the drop runs the path per cycle: ceil(15 / length).
  int Laps() const;
  // The drop's place at phase 0-100; parked without a length.
  CPoint AnimateDrop(const std::vector<const CLirumPanoramaSongInfo*>& path, int phase) const;

 private:
  std::vector<CNode> m_nodes;
  std::vector<CLine> m_lines;
  double m_fLength = 0;
};
