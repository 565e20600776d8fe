// The song-info panel's state (what it shows, when it is visible, where
// its parts lie) and the playing dial's picture swept from its empty and
// full pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "adviser/panorama/LirumPanoramaPlayingProgress.h"
#include "adviser/panorama/LirumPanoramaSongInfoModel.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FVFileItem.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The constructor drops its own reference to the item once the record has been given it, so the
// item pointer is good only as long as the record keeps the item alive, and the destructor has
// just the record to release. Each test declares the pool before its songs, so the songs are
// destroyed first.
struct Song {
  explicit Song(CFTFVStringPool& pool, const wchar_t* artist, const wchar_t* title) {
    item = new CFVFileItem();
    item->SetFileId(7);
    // A null text is not interned at all: the item's field stays as the item was created, which is
    // how the tests make songs without an artist or title.
    if (artist != nullptr) item->SetArtist(pool.Intern(artist));
    if (title != nullptr) item->SetTitle(pool.Intern(title));
    record = new CLirumPanoramaSongInfo(7, item, 6);
    item->Release();
  }
  ~Song() { record->Release(); }
  CFVFileItem* item;
  CLirumPanoramaSongInfo* record;
};

TEST(LirumPanoramaSongInfoModel, StaysInvisibleUntilASongWithTextIsHovered) {
  CFTFVStringPool pool;
  Song song(pool, L"Kraftwerk", L"Autobahn");
  CLirumPanoramaSongInfoModel panel;
  EXPECT_TRUE(panel.IsHidden());
  panel.SetVisible(true);
  EXPECT_FALSE(panel.IsVisible()) << "a new panel is hidden";
  panel.OnSongHovered(song.record, true);
  EXPECT_TRUE(panel.IsVisible());
  EXPECT_EQ(std::wstring(panel.GetArtist()), L"Kraftwerk");
  EXPECT_EQ(std::wstring(panel.GetTitle()), L"Autobahn");
  EXPECT_EQ(panel.GetCoverId(), -1) << "the item has no cover";
  EXPECT_TRUE(panel.IsCoverPending());
  // With cover id -1 there is nothing to load, so the call reports false, yet it still ends the
  // pending state and the cover is not asked for again.
  EXPECT_FALSE(panel.LoadPendingCover());
  EXPECT_FALSE(panel.IsCoverPending());
  panel.Hide();
  panel.SetVisible(true);
  EXPECT_FALSE(panel.IsVisible()) << "after Hide only a hovered song shows it again";
  // Hovering with false differs from Hide: the panel takes the song but stays invisible, and a
  // later SetVisible(true) is then enough to show it. After Hide the same call had no effect.
  panel.OnSongHovered(song.record, false);
  EXPECT_FALSE(panel.IsVisible());
  panel.SetVisible(true);
  EXPECT_TRUE(panel.IsVisible());
}

TEST(LirumPanoramaSongInfoModel, ASongWithoutArtistAndTitleHidesThePanel) {
  CFTFVStringPool pool;
  Song named(pool, nullptr, L"Nur Titel");
  Song blank(pool, nullptr, nullptr);
  CLirumPanoramaSongInfoModel panel;
  panel.OnSongHovered(named.record, true);
  ASSERT_TRUE(panel.IsVisible()) << "one line is enough";
  // The hover asks for a visible panel, but with both lines empty it hides instead, and the title
  // of the song before must not linger.
  panel.OnSongHovered(blank.record, true);
  EXPECT_FALSE(panel.IsVisible());
  EXPECT_TRUE(panel.GetTitle().IsEmpty());
  // A record without a file item has no texts either.
  CLirumPanoramaSongInfo* bare = new CLirumPanoramaSongInfo(1, nullptr, 3);
  // The named song brings the panel back first. Without this step it would still be hidden from
  // the blank song, and the check after the bare record would prove nothing.
  panel.OnSongHovered(named.record, true);
  panel.OnSongHovered(bare, true);
  EXPECT_FALSE(panel.IsVisible());
  bare->Release();
}

TEST(LirumPanoramaSongInfoModel, PlacesItsPartsInFrontOfTheCameraOnTheWayToTheSong) {
  CFTFVStringPool pool;
  Song song(pool, L"U2", L"One");
  song.record->SetCoordinate(0, 0.0f);
  song.record->SetCoordinate(1, 3.0f);
  song.record->SetCoordinate(2, 0.75f);
  CLirumPanoramaSongInfoModel panel;
  panel.Create(250, 60, 0xC0C0C0, 0xFFFFFF, 0.5f);
  EXPECT_EQ(panel.GetTextWidth(), 170);
  EXPECT_EQ(panel.GetPanelHeight(), 60);
  panel.OnSongHovered(song.record, true);
  const C3dVector camera{0, 0, -3.25f};
  panel.Place(song.record, camera, 1.0f, true);
  const C3dVector a = panel.GetAnchor();
  // On the plane one unit beyond the camera in z, on the line to the song
  // (0, 3, 0.75), 4 units beyond it in z.
  EXPECT_NEAR(a.z - camera.z, 1.0f, 1e-5f);
  // The song lies 4 units beyond the camera in z and the plane 1 unit, so the anchor is a quarter
  // of the way along the line: y is 3 / 4 = 0.75 and z is -3.25 + 1 = -2.25.
  EXPECT_NEAR(a.x, 0.0f, 1e-5f);
  EXPECT_NEAR(a.y, 0.75f, 1e-5f);
  EXPECT_NEAR(a.z, -2.25f, 1e-5f);
  EXPECT_NEAR(panel.GetTitlePosition().x, a.x + 0.0625f, 1e-6f);
  EXPECT_NEAR(panel.GetTitlePosition().y, a.y + 0.05f, 1e-6f);
  EXPECT_NEAR(panel.GetArtistPosition().y, a.y, 1e-6f);
  EXPECT_NEAR(panel.GetBackgroundPosition().x, a.x + 0.55f, 1e-6f);
  // The camera looks towards larger z here, so the slightly smaller z puts the cover a hair nearer
  // to it than the anchor.
  EXPECT_NEAR(panel.GetCoverPosition().z, a.z - 0.0001f, 1e-6f);
  // From another camera the panel follows the same song.
  panel.Reposition({0, 3, -3.25f}, 2.0f);
  // Reposition is given no song, so the panel has to remember the one from Place. Camera and song
  // now share y = 3, the line between them is level, and two units on from -3.25 gives z = -1.25.
  EXPECT_NEAR(panel.GetAnchor().y, 3.0f, 1e-5f);
  EXPECT_NEAR(panel.GetAnchor().z, -1.25f, 1e-5f);
  // A ray through the panel's text area meets it; one beside it does not.
  const C3dVector origin{0, 3, -3.25f}, right{1, 0, 0}, up{0, 1, 0};
  // The anchor is now straight ahead of the origin at distance 2. With 2 as the z part of a
  // direction, its x and y are therefore offsets from the anchor on the panel's plane, scaled like
  // the panel itself.
  const float s = panel.GetScale();
  const C3dVector onText{0.5f * s + panel.GetPanelOffsetRight(), 0.05f * s + panel.GetPanelOffsetUp(), 2.0f};
  EXPECT_TRUE(panel.HitTest(origin, Normalised(onText), right, up));
  EXPECT_FALSE(panel.HitTest(origin, Normalised(C3dVector{-0.3f * s, 0, 2.0f}), right, up));
  EXPECT_FALSE(panel.HitTest(origin, Normalised(C3dVector{0, 0, -1}), right, up)) << "behind the camera";
  panel.Hide();
  // This is the ray that hit before, so the miss comes from Hide alone.
  EXPECT_FALSE(panel.HitTest(origin, Normalised(onText), right, up)) << "a hidden panel is not hit";
}

// The ring's pixel at an angle clockwise from the top and a radius (of the half side).
unsigned RingPixel(const CLirumPanoramaPlayingProgress& dial, float degrees, float radius = 0.8f) {
  // Sine goes to x and cosine to y because the angle starts at the top and runs clockwise, with y
  // counting upwards from the bottom row. For side 128, c is 64 and 0 degrees reads pixel (64,
  // 115). The mask drops the alpha byte so that the result compares with a plain colour.
  const float c = dial.GetSide() / 2.0f, a = degrees * kPi / 180;
  return dial.WorkingPixel(static_cast<int>(c + std::sin(a) * radius * c),
                           static_cast<int>(c + std::cos(a) * radius * c)) & 0xFFFFFF;
}

TEST(LirumPanoramaPlayingProgress, FillsClockwiseFromTheTop) {
  CLirumPanoramaPlayingProgress dial;
  ASSERT_TRUE(dial.BuildDefaultDial(128));
  const unsigned empty = CLirumPanoramaPlayingProgress::kEmptyColour, full = CLirumPanoramaPlayingProgress::kFullColour;
  EXPECT_EQ(RingPixel(dial, 10), empty) << "the working picture starts empty";
  EXPECT_FALSE(dial.IsDialVisible());
  dial.SetSongLength(8000);
  dial.SetPlayPosition(1000);
  EXPECT_TRUE(dial.IsDialDirty());
  dial.UpdateDial();
  EXPECT_FALSE(dial.IsDialDirty());
  // 1000 of 8000 is one eighth of a turn, 2 * pi / 8 = pi / 4.
  EXPECT_NEAR(dial.GetAngle(), kPi / 4, 1e-5f);
  // One eighth: the sector up to 45 degrees of the first quadrant is full.
  const struct {
    float degrees;
    unsigned colour;
  } eighth[] = {{3, full}, {25, full}, {42, full}, {48, empty}, {80, empty}, {135, empty}, {225, empty}, {315, empty}, {357, empty}};
  // The samples at 42 and 48 degrees keep three degrees away from the edge at 45, where a pixel
  // could fall on either side.
  for (const auto& c : eighth) EXPECT_EQ(RingPixel(dial, c.degrees), c.colour) << c.degrees << " degrees at 1/8";
  // The alpha is the top byte, which RingPixel masks away, so the pixel is read directly here.
  EXPECT_EQ(dial.WorkingPixel(64, 64) >> 24, 0u) << "the middle stays transparent";

  // Five eighths: two quadrants full, the third swept to 225 degrees.
  dial.SetPlayPosition(5000);
  // 5000 of 8000 is 225 degrees. The position jumps there from 45, so this one update must also
  // fill the rest of the first quadrant and the whole second one, which the samples at 80, 100 and
  // 170 check.
  dial.UpdateDial();
  const struct {
    float degrees;
    unsigned colour;
  } fiveEighths[] = {{10, full}, {80, full}, {100, full}, {170, full}, {200, full}, {222, full}, {228, empty}, {260, empty}, {300, empty}, {350, empty}};
  for (const auto& c : fiveEighths) EXPECT_EQ(RingPixel(dial, c.degrees), c.colour) << c.degrees << " degrees at 5/8";

  // Going back to one eighth empties the later quadrants again.
  dial.SetPlayPosition(1000);
  dial.UpdateDial();
  EXPECT_EQ(RingPixel(dial, 100), empty);
  EXPECT_EQ(RingPixel(dial, 200), empty);
  EXPECT_EQ(RingPixel(dial, 25), full);
}

TEST(LirumPanoramaPlayingProgress, OnAQuadrantsBorderThePictureStays) {
  CLirumPanoramaPlayingProgress dial;
  ASSERT_TRUE(dial.BuildDefaultDial(64));
  dial.SetSongLength(8000);
  dial.SetPlayPosition(1000);
  dial.UpdateDial();
  // This is a copy, not a reference, so the later update cannot change what it is compared with.
  const std::vector<BYTE> before = dial.GetWorkingPicture();
  dial.SetPlayPosition(4000);  // exactly half
  dial.UpdateDial();
  EXPECT_NEAR(dial.GetAngle(), kPi, 1e-5f) << "the hand turns";
  // At exactly 180 degrees the picture still shows one eighth, not one half. The update counts as
  // done all the same, and the dirty flag is cleared.
  EXPECT_EQ(dial.GetWorkingPicture(), before) << "the picture keeps its state";
  EXPECT_FALSE(dial.IsDialDirty());
}

TEST(LirumPanoramaPlayingProgress, NoLengthOrAPositionPastItStaysInRange) {
  CLirumPanoramaPlayingProgress dial;
  ASSERT_TRUE(dial.BuildDefaultDial(64));
  dial.SetPlayPosition(500);  // no length yet
  dial.UpdateDial();
  // Without a length there is no fraction to form, so the angle stays 0 and the ring empty.
  EXPECT_EQ(dial.GetAngle(), 0.0f);
  EXPECT_EQ(RingPixel(dial, 90), CLirumPanoramaPlayingProgress::kEmptyColour);
  dial.SetSongLength(1000);
  dial.SetPlayPosition(1500);  // past the end: the whole ring
  dial.UpdateDial();
  // 1500 of 1000 is held at one whole turn; unclamped it would be 3 * pi. A whole turn also ends
  // on a quadrant's border, but unlike the half it is drawn, as the samples from all four
  // quadrants show.
  EXPECT_NEAR(dial.GetAngle(), 2 * kPi, 1e-5f);
  for (float d : {10.0f, 100.0f, 190.0f, 280.0f, 350.0f})
    EXPECT_EQ(RingPixel(dial, d), CLirumPanoramaPlayingProgress::kFullColour) << d;
  dial.SetDialVisible(true);
  EXPECT_TRUE(dial.IsDialVisible());
  dial.SetDialVisible(false);
  EXPECT_FALSE(dial.IsDialVisible());
}

TEST(LirumPanoramaPlayingProgress, RefusesPicturesThatDoNotMatch) {
  CLirumPanoramaPlayingProgress dial;
  // Sides of 64 and 32 cannot be swept into each other pixel by pixel, so the pair is refused.
  EXPECT_FALSE(dial.BuildDial(CLirumPanoramaPlayingProgress::MakeRingPicture(64, 0x111111),
                              CLirumPanoramaPlayingProgress::MakeRingPicture(32, 0x222222)));
  std::vector<BYTE> cut = CLirumPanoramaPlayingProgress::MakeRingPicture(64, 0x111111);
  // Half of the bytes are gone, so the picture no longer holds all its pixels although it was made
  // with the same side as its partner.
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(dial.BuildDial(cut, CLirumPanoramaPlayingProgress::MakeRingPicture(64, 0x222222)));
  EXPECT_FALSE(dial.BuildDial({}, {}));
  dial.SetSongLength(100);
  dial.SetPlayPosition(50);
  // A length and position are set, but the refused pictures left the dial without one, and the
  // update has to cope with that.
  dial.UpdateDial();  // nothing to sweep
  EXPECT_TRUE(dial.GetWorkingPicture().empty());
  EXPECT_TRUE(dial.MakeTextureRows().empty());
  // The texture rows are the working picture top-down in RGBA.
  ASSERT_TRUE(dial.BuildDial(CLirumPanoramaPlayingProgress::MakeRingPicture(64, 0x102030),
                             CLirumPanoramaPlayingProgress::MakeRingPicture(64, 0x405060)));
  const std::vector<BYTE> rows = dial.MakeTextureRows();
  ASSERT_EQ(rows.size(), 64u * 64 * 4);
  const size_t top = 32 * 4;  // the top row, middle column
  // Column 32 at 4 bytes a pixel is 128, and three rows of 64 pixels add 768, giving byte 896.
  // That pixel is 29 of 32 rows above the middle, about 0.9 of the half side.
  const size_t at = top + 3 * 64 * 4;  // three rows down: on the ring
  // No update has run since the build, so the colour is that of the first picture, 0x102030, with
  // red first, although the position set earlier stands at one half.
  EXPECT_EQ(rows[at], 0x10);
  EXPECT_EQ(rows[at + 1], 0x20);
  EXPECT_EQ(rows[at + 2], 0x30);
  EXPECT_EQ(rows[at + 3], 255);
}

}  // namespace
