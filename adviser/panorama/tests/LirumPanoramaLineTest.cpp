// The relation path's geometry: nodes with their fading, lines between
// nodes that do not share X and Y, the path length, the point at a
// distance along it and the drop's laps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "adviser/panorama/LirumPanoramaLineByPlane.h"

namespace {

struct Path {
  explicit Path(std::initializer_list<C3dVector> points) {
    for (const C3dVector& p : points) {
      auto* song = new CLirumPanoramaSongInfo(songs.size() + 1, nullptr, 6);
      song->SetCoordinate(0, p.x);
      song->SetCoordinate(1, p.y);
      song->SetCoordinate(2, p.z);
      songs.push_back(song);
    }
  }
  ~Path() {
    for (const CLirumPanoramaSongInfo* s : songs) const_cast<CLirumPanoramaSongInfo*>(s)->Release();
  }
  std::vector<const CLirumPanoramaSongInfo*> songs;
};

TEST(LirumPanoramaLine, OneSongIsANodeWithoutALineAndParksTheDrop) {
  Path path{{0.2f, 0.3f, 0.5f}};
  CLirumPanoramaLineByPlane line;
  line.BuildPath(path.songs);
  ASSERT_EQ(line.GetNodes().size(), 1u);
  EXPECT_TRUE(line.GetNodes()[0].first);
  EXPECT_NEAR(line.GetNodes()[0].position.z, 0.501f, 1e-6f);
  EXPECT_TRUE(line.GetLines().empty());
  EXPECT_EQ(line.GetLength(), 0.0);
  const CLirumPanoramaLineByPlane::CPoint drop = line.AnimateDrop(path.songs, 40);
  EXPECT_EQ(drop.position.x, -500.0f);
  EXPECT_EQ(drop.position.y, -500.0f);
  EXPECT_EQ(drop.position.z, -500.0f);
}

TEST(LirumPanoramaLine, NodesFadeAlongThePathAndSharedPlacesGetNoLine) {
  Path path{{0, 0, 0}, {0, 0, 0.4f}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}};
  CLirumPanoramaLineByPlane line;
  line.BuildPath(path.songs);
  ASSERT_EQ(line.GetNodes().size(), 4u);
  EXPECT_FLOAT_EQ(line.GetNodes()[0].fade, 1.0f);
  EXPECT_FLOAT_EQ(line.GetNodes()[2].fade, 1.0f / 2.2f);
  EXPECT_FALSE(line.GetNodes()[1].first);
  // The first two share X and Y: no line between them, nothing to the length.
  ASSERT_EQ(line.GetLines().size(), 2u);
  const float w = CLirumPanoramaLineByPlane::kNodeSize * 0.8984375f;
  const CLirumPanoramaLineByPlane::CLine& second = line.GetLines()[0];
  EXPECT_NEAR(second.exit.x, w / 2, 1e-6f) << "the line starts at the node's edge";
  EXPECT_NEAR(second.exit.z, 0.4f, 1e-6f);
  EXPECT_NEAR(second.entry.x, 0.5f - w / 2, 1e-6f);
  EXPECT_NEAR(second.entry.z, 0.0f, 1e-6f);
  EXPECT_NEAR(second.length, std::hypot(0.5f - w, 0.4f), 1e-5f);
  // Each line and a node's width.
  EXPECT_NEAR(line.GetLength(), second.length + w + (0.5f - w) + w, 1e-5);
}

TEST(LirumPanoramaLine, TheDropRunsAsManyLapsAsFifteenUnitsTake) {
  const struct {
    float length;
    int laps;
  } cases[] = {{3, 5}, {20, 1}, {7.5f, 2}, {4, 4}};
  for (const auto& c : cases) {
    Path path{{0, 0, 0}, {c.length, 0, 0}};
    CLirumPanoramaLineByPlane line;
    line.BuildPath(path.songs);
    EXPECT_NEAR(line.GetLength(), c.length, 1e-4) << c.length;
    EXPECT_EQ(line.Laps(), c.laps) << c.length;
  }
}

TEST(LirumPanoramaLine, PointsAlongThePath) {
  Path path{{0, 0, 0}, {3, 0, 0}, {3, 2, 0}};
  CLirumPanoramaLineByPlane line;
  line.BuildPath(path.songs);
  const float pi = 3.14159265f;
  // On the first line, half way: its angles turn the drop along it.
  CLirumPanoramaLineByPlane::CPoint p = line.PointAtDistance(path.songs, 1.5);
  EXPECT_NEAR(p.position.x, 1.5f, 1e-4f);
  EXPECT_NEAR(p.position.y, 0.0f, 1e-6f);
  EXPECT_NEAR(p.tilt, pi / 2, 1e-5f);
  EXPECT_NEAR(p.heading, pi / 2, 1e-5f) << "towards +X";
  // On the second line, going up in Y: heading acos(-1).
  p = line.PointAtDistance(path.songs, 4.0);
  EXPECT_NEAR(p.position.x, 3.0f, 1e-4f);
  EXPECT_NEAR(p.position.y, 1.0f, 1e-3f);
  EXPECT_NEAR(p.heading, pi, 1e-5f);
  // Inside the first node: no angles.
  p = line.PointAtDistance(path.songs, 0.005);
  EXPECT_EQ(p.tilt, 0.0f);
  EXPECT_GT(p.position.x, 0.0f);
  // Past the end it comes round again; a huge distance starts over.
  const CLirumPanoramaLineByPlane::CPoint again = line.PointAtDistance(path.songs, 1.5 + line.GetLength());
  EXPECT_NEAR(again.position.x, 1.5f, 1e-3f);
  EXPECT_NEAR(line.PointAtDistance(path.songs, line.GetLength() * 20000).position.x, 0.0f, 1e-6f);
  // Going back in X turns the heading round.
  Path back{{3, 0, 0}, {0, 0, 0}};
  line.BuildPath(back.songs);
  EXPECT_NEAR(line.PointAtDistance(back.songs, 1.5).heading, -pi / 2, 1e-5f);
  // The drop at phase 50 of a 3-unit path: 5 laps, 7.5 units on, half way along.
  const CLirumPanoramaLineByPlane::CPoint drop = line.AnimateDrop(back.songs, 50);
  EXPECT_NEAR(drop.position.x, 1.5f, 1e-3f);
  EXPECT_NEAR(drop.position.z, -0.0005f, 1e-6f);
}

// A song taken off the path takes its node and the lines to and from it;
// the whole path taken off leaves nothing; a clear flag takes nothing.
TEST(LirumPanoramaLine, ASongTakenOffThePathTakesItsNodeAndItsLines) {
  Path path{{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}};
  CLirumPanoramaLineByPlane line(L"C:\\Skin\\models");
  ILirumPanoramaLine& counted = line;
  ASSERT_TRUE(counted.RebuildPath(path.songs));
  ASSERT_EQ(line.GetLines().size(), 3u);
  line.DetachSong(path.songs[1], false);
  EXPECT_EQ(line.GetNodes().size(), 4u);
  line.DetachSong(path.songs[1], true);
  ASSERT_EQ(line.GetNodes().size(), 3u);
  for (const CLirumPanoramaLineByPlane::CNode& node : line.GetNodes()) EXPECT_NE(node.songId, 2u);
  // Only the line from the third song to the fourth is left.
  ASSERT_EQ(line.GetLines().size(), 1u);
  EXPECT_EQ(line.GetLines()[0].fromId, 3u);
  EXPECT_EQ(line.GetLines()[0].toId, 4u);
  line.DetachPath(path.songs, true);
  EXPECT_TRUE(line.GetNodes().empty());
  EXPECT_TRUE(line.GetLines().empty());
  // A song missing from the path: built as far as it goes.
  std::vector<const CLirumPanoramaSongInfo*> broken{path.songs[0], nullptr, path.songs[2]};
  EXPECT_FALSE(line.BuildPath(broken));
  EXPECT_EQ(line.GetNodes().size(), 1u);
}

// The pictures lie in the models folder; names with a folder part are not taken.
TEST(LirumPanoramaLine, ThePicturesAreNamesInTheModelsFolder) {
  auto* line = new CLirumPanoramaLineByPlane(L"C:\\Skin\\models");
  EXPECT_EQ(line->GetNodeTexture(), L"C:\\Skin\\models\\Node.png");
  EXPECT_EQ(line->GetFirstNodeTexture(), L"C:\\Skin\\models\\NodeFirst.png");
  EXPECT_EQ(line->GetLineTexture(), L"C:\\Skin\\models\\Line.png");
  EXPECT_EQ(line->GetDropModel(), L"C:\\Skin\\models\\UnitDropTex.ovm");
  EXPECT_EQ(line->GetDropTexture(), L"C:\\Skin\\models\\UnitDropTex.png");
  line->SetTextures(L"Knoten.png", L"..\\..\\x.png", L"/etc/passwd", L"");
  EXPECT_EQ(line->GetNodeTexture(), L"C:\\Skin\\models\\Knoten.png");
  EXPECT_EQ(line->GetFirstNodeTexture(), L"C:\\Skin\\models\\NodeFirst.png");
  EXPECT_EQ(line->GetLineTexture(), L"C:\\Skin\\models\\Line.png");
  EXPECT_EQ(line->GetDropTexture(), L"C:\\Skin\\models\\UnitDropTex.png");
  ILirumPanoramaLine* counted = line;
  EXPECT_EQ(counted->AddRef(), 2u);
  EXPECT_EQ(counted->Release(), 1u);
  EXPECT_EQ(counted->Release(), 0u);  // gone
}

}  // namespace
