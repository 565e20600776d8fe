#pragma once
// A relation path through songs (the songs of an album, a playlist, a list
// of similar songs, in their order): a node per song, a line from each node
// to the next, and a drop that runs along the path as an animation phase
// goes from 0 to 100. This class computes the geometry; the view draws it.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"
#include "platform/win32/base/Types.h"

class CLirumPanoramaSongInfo;

// A relation line as the view keeps it, one per relation kind: built
// through a path of songs, built again after every change of its songs,
// songs taken off it, and its drop moved. Counted (starts at 1).
class ILirumPanoramaLine {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // The pictures of the node, the first node, the line and the drop (file
  // names in the models folder; an empty name keeps the default).
  virtual void SetTextures(const std::wstring& node, const std::wstring& firstNode, const std::wstring& line,
                           const std::wstring& drop) = 0;
  // Nodes and lines through the songs in path order; false when a song is missing.
  virtual bool BuildPath(const std::vector<const CLirumPanoramaSongInfo*>& path) = 0;
  // The path built again (after its songs moved or changed).
  virtual bool RebuildPath(const std::vector<const CLirumPanoramaSongInfo*>& path) { return BuildPath(path); }
  // The song's node (and the lines to and from it) taken off the path; with
  // `flag` clear nothing happens.
  virtual void DetachSong(const CLirumPanoramaSongInfo* song, bool flag) = 0;
  // Every song of the path taken off (the line is empty then).
  virtual void DetachPath(const std::vector<const CLirumPanoramaSongInfo*>& path, bool flag) = 0;
  virtual void ResetLength() = 0;

 protected:
  virtual ~ILirumPanoramaLine() = default;
};

// The reference count, the models folder (the skin's folder "models") and
// the line's pictures and colours (0xRRGGBB: its nodes, lines and drop).
class CLirumPanoramaLineBase : public ILirumPanoramaLine {
 public:
  struct CColours {
    unsigned node = 0xE0E8FF, line = 0x80A0FF, drop = 0xFFE040;
  };
  explicit CLirumPanoramaLineBase(const std::wstring& modelsFolder = DefaultModelsFolder());
  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override;
  void SetTextures(const std::wstring& node, const std::wstring& firstNode, const std::wstring& line,
                   const std::wstring& drop) override;
  // The current skin's folder with "models" appended (ending in a separator).
  static std::wstring DefaultModelsFolder();
  const std::wstring& GetModelsFolder() const { return m_models; }
  // The full paths: node, first node, line, drop model, drop texture.
  const std::wstring& GetNodeTexture() const { return m_node; }
  const std::wstring& GetFirstNodeTexture() const { return m_firstNode; }
  const std::wstring& GetLineTexture() const { return m_line; }
  const std::wstring& GetDropModel() const { return m_dropModel; }
  const std::wstring& GetDropTexture() const { return m_dropTexture; }
  void SetColours(const CColours& colours) { m_colours = colours; }
  const CColours& GetColours() const { return m_colours; }

 protected:
  ~CLirumPanoramaLineBase() override = default;

 private:
  std::atomic<ULONG> m_nRefs{1};
  std::wstring m_models, m_node, m_firstNode, m_line, m_dropModel, m_dropTexture;
  CColours m_colours;
};

class CLirumPanoramaLineByPlane : public CLirumPanoramaLineBase {
 public:
  using CLirumPanoramaLineBase::CLirumPanoramaLineBase;
  ~CLirumPanoramaLineByPlane() override;
  static constexpr float kNodeSize = 0.035f;
  // Where the drop waits while the path has no length.
  static constexpr float kParked = -500.0f;

  struct CNode {
    C3dVector position;  // the song's, a little behind it
    float fade;          // 1 / (index x 0.6 + 1)
    bool first;
    std::uint64_t songId = 0;
  };
  struct CLine {
    C3dVector exit, entry;  // on the edges of the two nodes
    float length;
    std::uint64_t fromId = 0, toId = 0;
  };
  struct CPoint {
    C3dVector position;
    float tilt = 0, heading = 0;  // on a line: its angles; in a node 0
  };

  // Nodes and lines of the songs in path order; the path length grows by
  // each line and a node's width.
  bool BuildPath(const std::vector<const CLirumPanoramaSongInfo*>& path) override;
  // The node of the path's `index`th song and the line on to the next song
  // (none at the path's end); false without a song.
  bool BuildSongNode(int index, const CLirumPanoramaSongInfo* song, const CLirumPanoramaSongInfo* previous,
                     const CLirumPanoramaSongInfo* next);
  void ResetLength() override { m_fLength = 0; }
  // The song's node goes, and the lines that end at it.
  void DetachSong(const CLirumPanoramaSongInfo* song, bool flag) override;
  void DetachPath(const std::vector<const CLirumPanoramaSongInfo*>& path, bool flag) override;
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

  // The drop as a model of the 3D layer, built once under `parent` (the
  // caller holds the device's lock): the drop model file with the drop
  // texture (512 x 512) on it, 0.9 x the node size, shown once placed.
  // False without device or parent, or when the model file cannot be
  // loaded (a skin without models: the caller draws a drop of its own);
  // a failed load is not tried again until the drop is dropped.
  bool BuildDrop(I3dDevice* device, I3dBase* parent);
  // The built drop moves to the point; parked, it hides.
  void PlaceDrop(const CPoint& point);
  // Takes the drop out of `parent` (the one it was built under) and lets it go.
  void DropModel(I3dBase* parent);
  // The built drop (not counted), null while there is none.
  I3dModel* GetDropNode() const { return m_pDrop; }

 private:
  std::vector<CNode> m_nodes;
  std::vector<CLine> m_lines;
  double m_fLength = 0;
  I3dModel* m_pDrop = nullptr;  // counted
  bool m_bDropTried = false;
};
