// The catalogue of the built-in effects and the visual presets.

#include "visuals/effects/EffectCatalogue.h"

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "visuals/effects/ColorEffects.h"
#include "visuals/effects/FireEffect.h"
#include "visuals/effects/IplEffects.h"
#include "visuals/effects/PaletteEffects.h"
#include "visuals/effects/StrobeEffects.h"
#include "visuals/effects/VisualEffects.h"
#include "visuals/effects/WarpEffects.h"

namespace {

// Null until SetVidEffVisualHostFactory is called, in which case BuildVisualPresets skips the
// call. Being atomic, it can be set on one thread and read on another.
std::atomic<void (*)()> g_hostFactory{nullptr};

const wchar_t kGeneral[] = L"General";                          // string 59226
const wchar_t kNoEdit[] = L"NoEditOfThisVidEff";                // string 120
const wchar_t kGeometric[] = L"Geometric Effects";              // 59176
const wchar_t kContour[] = L"Contour";                          // 59178
const wchar_t kSymmetry[] = L"Symmetry & Mirror";               // 59184
const wchar_t kColour[] = L"Colour Effects";                    // 59191
const wchar_t kPlayspeed[] = L"Playspeed Effects";              // 59200
const wchar_t kEchoMotion[] = L"Echo & Motion Detection";       // 59221
const wchar_t kAudioVisualisation[] = L"Audio Visualization Effects";  // 59244
const wchar_t kVisualiserPrefix[] = L"Visualizer - ";           // 59313

// Selects the class that Make constructs, and with it the meaning of a row's a to d. A new value
// needs its own case there: without one Make returns null, and the row is listed but has no effect
// object.
enum class Kind {
  Dummy, Dilate, Erode, Move, Rotate, FixedFilter, Blur, BlurSharp, Old, ColourCorrect, Strobe, MarkerStrob,
  Remap, PlaneRemap, Palette, ParamPalette, ShiftPalette, Fade, Enhance, Echo, Motion, Channel, Fire, Gamma, Hsv,
  Temperature,
};

enum class Map { None, SandLight, SandMedium, SandStrong, Whirlpool, Fisheye, Mirror, MirrorSmooth };

// Both ends belong to the range; a single key is written twice, as in {4, 4}.
struct Range {
  int first, last;
};

// One effect: its key and names, its heading and the arguments for its constructor. The columns
// from a onwards have defaults, so a row can stop after the last value it needs, but one with
// release ranges has to fill in every column before them.
struct Row {
  int key;  // -1: none
  // Not a unique id: 0 occurs on many rows and 59215 on two.
  int nameId;
  const wchar_t* name;
  const wchar_t* category;
  Kind kind;
  // Read according to kind. For Motion all four go to CMotionDetect in order; for Hsv they are
  // hue, saturation, brightness and the colourise flag; for Move c is a truth value.
  int a = 0, b = 0, c = 0, d = 0;
  const wchar_t* file = nullptr;
  Map map = Map::None;
  // Keys added to the release candidates; the reset-all key comes in without being named here. A
  // range may cover the row's own key, as {34, 37} does for the contour rows that use it.
  std::initializer_list<Range> release = {};
};

// Keys 1-61, 97-108 and 113-132 in creation order; release candidates
// besides "reset all effects".
const Row kRows[] = {
    {-1, 59235, L"no effect", kGeneral, Kind::Dummy},
    {23, 59227, L"reset all effects", kGeneral, Kind::Dummy},
    {32, 59175, L"Dilate", kGeometric, Kind::Dilate},
    {33, 59177, L"Erode", kGeometric, Kind::Erode},
    {117, 59248, L"Verschieben", kGeometric, Kind::Move, 1, 1, 0},
    {119, 59365, L"Verschieben durch Beats", kGeometric, Kind::Move, 1, 1, 1},
    {120, 59366, L"Rotation", kGeometric, Kind::Rotate, 0},
    {121, 59368, L"Rotation 15°", kGeometric, Kind::Rotate, 1},
    {122, 59369, L"Rotation 35°", kGeometric, Kind::Rotate, 2},
    {123, 59370, L"Rotation 60°", kGeometric, Kind::Rotate, 3},
    {124, 59371, L"Rotation 100°", kGeometric, Kind::Rotate, 4},
    {34, 59179, L"contour 3x3", kContour, Kind::FixedFilter, 4, 0, 0, 0, nullptr, Map::None, {{34, 37}}},
    {35, 59180, L"contour 5x5", kContour, Kind::FixedFilter, 5, 0, 0, 0, nullptr, Map::None, {{34, 37}}},
    {36, 59181, L"horizontal contour", kContour, Kind::FixedFilter, 3, 0, 0, 0, nullptr, Map::None, {{34, 37}}},
    {37, 59182, L"vertical contour", kContour, Kind::FixedFilter, 2, 0, 0, 0, nullptr, Map::None, {{34, 37}}},
    {38, 59183, L"Blur (gaussian 3x3)", kContour, Kind::FixedFilter, 6},
    {99, 0, L"Blur", kContour, Kind::Blur},
    {26, 0, L"Sharpen/Blur", kContour, Kind::BlurSharp},
    {1, 59185, L"vertical symmetry", kSymmetry, Kind::Old, 0, 0, 0, 0, nullptr, Map::None, {{2, 3}}},
    {2, 59186, L"horizontal symmetry", kSymmetry, Kind::Old, 0, 0, 0, 0, nullptr, Map::None, {{1, 1}, {3, 3}}},
    {3, 59187, L"vert. & horiz. symmetry", kSymmetry, Kind::Old, 0, 0, 0, 0, nullptr, Map::None, {{1, 2}}},
    {4, 59188, L"vertical mirror", kSymmetry, Kind::Old, 0, 0, 0, 0, nullptr, Map::None, {{5, 6}}},
    {5, 59189, L"horizontal mirror", kSymmetry, Kind::Old, 0, 0, 0, 0, nullptr, Map::None, {{4, 4}, {6, 6}}},
    {6, 59190, L"vert. & horiz. mirror", kSymmetry, Kind::Old, 0, 0, 0, 0, nullptr, Map::None, {{4, 5}}},
    {15, 59192, L"gray", kColour, Kind::Old},
    {118, 0, L"Color Correction", kColour, Kind::ColourCorrect},
    {16, 59193, L"Inverse", kColour, Kind::Old},
    {17, 59194, L"Digitize 1", kColour, Kind::Old},
    {18, 59195, L"Digitize 2", kColour, Kind::Old},
    {19, 59196, L"Digitize 3", kColour, Kind::Old},
    {20, 59197, L"False colour 1", kColour, Kind::Old},
    {21, 59198, L"false colour 2", kColour, Kind::Old},
    {22, 59199, L"false colour 3", kColour, Kind::Old},
    {39, 59201, L"stroboscope - 4 beats", kPlayspeed, Kind::Strobe, 4, 0, 0, 0, nullptr, Map::None, {{7, 9}, {39, 42}}},
    {40, 59202, L"stroboscope - 2 beats", kPlayspeed, Kind::Strobe, 3, 0, 0, 0, nullptr, Map::None, {{7, 9}, {39, 42}}},
    {41, 59203, L"stroboscope - beat", kPlayspeed, Kind::Strobe, 2, 0, 0, 0, nullptr, Map::None, {{7, 9}, {39, 42}}},
    {42, 59204, L"stroboscope - half beat", kPlayspeed, Kind::Strobe, 1, 0, 0, 0, nullptr, Map::None,
     {{7, 9}, {39, 42}}},
    {58, 59205, L"still image", kPlayspeed, Kind::Strobe, 0, 0, 0, 0, nullptr, Map::None, {{7, 9}, {39, 42}}},
    {127, 59377, L"BPM-Stroboskope", kPlayspeed, Kind::MarkerStrob, 0, 0, 0, 0, nullptr, Map::None,
     {{7, 9}, {39, 42}}},
    {7, 59206, L"half speed", kPlayspeed, Kind::Dummy, 0, 0, 0, 0, nullptr, Map::None, {{7, 9}, {39, 42}}},
    {8, 59207, L"double speed", kPlayspeed, Kind::Dummy, 0, 0, 0, 0, nullptr, Map::None, {{7, 9}, {39, 42}}},
    {9, 59208, L"play backwards", kPlayspeed, Kind::Dummy, 0, 0, 0, 0, nullptr, Map::None, {{7, 9}, {39, 42}}},
    {45, 59209, L"Sand - light", kGeometric, Kind::Remap, 2, 0, 0, 0, nullptr, Map::SandLight, {{45, 47}}},
    {46, 59210, L"sand - medium", kGeometric, Kind::Remap, 7, 0, 0, 0, nullptr, Map::SandMedium, {{45, 47}}},
    {47, 59211, L"sand - strong", kGeometric, Kind::Remap, 15, 0, 0, 0, nullptr, Map::SandStrong, {{45, 47}}},
    {49, 59212, L"whirlpool", kGeometric, Kind::Remap, 14000, 0, 0, 0, nullptr, Map::Whirlpool},
    {48, 59213, L"fisheye", kGeometric, Kind::Remap, 10, 0, 0, 0, nullptr, Map::Fisheye},
    {50, 59214, L"concave mirror", kGeometric, Kind::Remap, 6000, 0, 0, 0, nullptr, Map::Mirror},
    {97, 59316, L"concave mirror - smooth", kGeometric, Kind::Remap, 6000, 0, 0, 0, nullptr, Map::MirrorSmooth},
    {103, 0, L"Pseudo 3D", kGeometric, Kind::PlaneRemap, 155},
    {51, 59215, L"rainbow", kColour, Kind::Palette, 0, 0, 0, 0, L"Palette\\Rainbow.bmp"},
    {52, 59216, L"chrom", kColour, Kind::Palette, 0, 0, 0, 0, L"Palette\\Chrom.bmp"},
    {53, 59217, L"fire", kColour, Kind::Palette, 0, 0, 0, 0, L"Palette\\Fire.bmp"},
    {54, 59218, L"neon colours", kColour, Kind::Palette, 0, 0, 0, 0, L"Palette\\Graun.bmp"},
    {56, 59219, L"nova", kColour, Kind::Palette, 0, 0, 0, 0, L"Palette\\Nova.bmp"},
    {57, 59220, L"mercury", kColour, Kind::Palette, 0, 0, 0, 0, L"Palette\\Quecksilber.bmp"},
    {113, 0, L"Musicolors", kColour, Kind::ParamPalette},
    {125, 0, L"next color", kColour, Kind::ShiftPalette, +1, 0, 0, 0, nullptr, Map::None, {{126, 126}}},
    {126, 0, L"prev color", kColour, Kind::ShiftPalette, -1, 0, 0, 0, nullptr, Map::None, {{125, 125}}},
    {104, 0, L"color fade 1", kColour, Kind::Fade, 1, 0, 0, 0, nullptr, Map::None, {{106, 108}}},
    {106, 0, L"color fade 2", kColour, Kind::Fade, 4, 0, 0, 0, nullptr, Map::None, {{104, 104}, {107, 108}}},
    {107, 0, L"color fade 3", kColour, Kind::Fade, 10, 0, 0, 0, nullptr, Map::None, {{104, 104}, {106, 106}, {108, 108}}},
    {108, 0, L"color fade 4", kColour, Kind::Fade, 30, 0, 0, 0, nullptr, Map::None, {{104, 104}, {106, 107}}},
    {115, 0, L"color enhance 1", kColour, Kind::Enhance, 5, 0, 0, 0, nullptr, Map::None, {{104, 104}, {106, 107}}},
    {116, 0, L"color enhance 2", kColour, Kind::Enhance, 10, 0, 0, 0, nullptr, Map::None, {{104, 104}, {106, 107}}},
    {114, 0, L"color enhance 3", kColour, Kind::Enhance, 30, 0, 0, 0, nullptr, Map::None, {{104, 104}, {106, 107}}},
    {43, 59222, L"Echo", kEchoMotion, Kind::Echo},
    {44, 59223, L"motion detection 1", kEchoMotion, Kind::Motion, 0, 0, 800, 50, L"Palette\\Radar.bmp"},
    {59, 59224, L"Foto löschen!", kEchoMotion, Kind::Motion, 1, 1, 1000, 20, L"Palette\\Echo5.bmp"},
    {60, 59225, L"wipe", kEchoMotion, Kind::Motion, 3, 1, 800, 5, L"Palette\\Echo2.bmp"},
    {98, 59317, L"red trace", kEchoMotion, Kind::Motion, 0, 0, 2096, 80, L"Palette\\Echo2.bmp"},
    {61, 0, L"pure MotionDetect", kEchoMotion, Kind::Motion, 5, 1, 800, 10, L"Palette\\Echo4.bmp"},
    {100, 59245, L"red channel", kEchoMotion, Kind::Channel, 0, 0, 0, 0, nullptr, Map::None, {{100, 102}}},
    {101, 59246, L"blue channel", kEchoMotion, Kind::Channel, 1, 0, 0, 0, nullptr, Map::None, {{100, 102}}},
    {102, 59247, L"green channel", kEchoMotion, Kind::Channel, 2, 0, 0, 0, nullptr, Map::None, {{100, 102}}},
    {10, 59412, L"Feuer (kleine Auflösung)", kGeometric, Kind::Fire, 2},
    {11, 59413, L"Feuer (hohe Auflösung)", kGeometric, Kind::Fire, 1},
    // Brightness and contrast stay under the geometric heading: the
    // heading changes only with the next entry.
    {14, 59609, L"Helligkeit", kGeometric, Kind::Gamma, 4},
    {13, 59608, L"Kontrast", kGeometric, Kind::Gamma, 1},
    {12, 59607, L"Gammakorrektur", kColour, Kind::Gamma, 0},
    // The sepia mapping carries the rainbow's name.
    {24, 59215, L"rainbow", kColour, Kind::Palette, 1, 0, 0, 0, L"Palette\\Sepia.bmp"},
    {128, 64232, L"Schatten", kColour, Kind::Gamma, 2},
    {130, 64234, L"Helle Bereiche ", kColour, Kind::Gamma, 3},
    {129, 64233, L"Mitten", kColour, Kind::Gamma, 5},
    {131, 64278, L"Einfärben", kColour, Kind::Hsv, 100, 0, 0, 1},
    {132, 64367, L"Farbtemperatur", kColour, Kind::Temperature},
};

// Passes on the address of an object that WarpMaps hands out, so the caller must not delete it.
// Map::None gives null, so a Remap row has to name a map.
CIplEffectMaps* MapOf(Map map) {
  switch (map) {
    case Map::SandLight: return &WarpMaps::SandLight();
    case Map::SandMedium: return &WarpMaps::SandMedium();
    case Map::SandStrong: return &WarpMaps::SandStrong();
    case Map::Whirlpool: return &WarpMaps::Whirlpool();
    case Map::Fisheye: return &WarpMaps::Fisheye();
    case Map::Mirror: return &WarpMaps::ConcaveMirror();
    case Map::MirrorSmooth: return &WarpMaps::ConcaveMirrorSmooth();
    case Map::None: break;
  }
  return nullptr;
}

// Starts from the reset-all key and adds the row's ranges. Horizontal symmetry, key 2, lists {1,
// 1} and {3, 3} and so ends up with keys 1 and 3 and the reset-all key. The first row, "no
// effect", gets an empty set.
VidEffKeySet ReleaseCandidates(const Row& row, int index) {
  if (index == 0) return {};
  VidEffKeySet keys = VidEffKeySet::Bit(kVidEffKeyResetAll);
  // The reset-all row ignores its ranges: it takes the full set and strikes out the automatic
  // visual and the visual items, the last one included.
  if (row.key == kVidEffKeyResetAll) {
    keys = VidEffKeySet::Full();
    keys = keys.Remove(VidEffKeySet::Bit(kVidEffKeyAutomaticVisual));
    for (int k = kVidEffKeyFirstVisualItem; k <= kVidEffKeyLastVisualItem; ++k)
      keys = keys.Remove(VidEffKeySet::Bit(k));
    return keys;
  }
  for (const Range& range : row.release)
    for (int k = range.first; k <= range.last; ++k) keys |= VidEffKeySet::Bit(k);
  return keys;
}

// Turns a row into an object, with kind choosing the constructor and its arguments. The nothrow
// form gives null when there is no memory for the object, so one failed row does not end the loop
// over the others.
CVidEff* Make(const Row& row, const VidEffDesc& desc) {
  switch (row.kind) {
    case Kind::Dummy: return new (std::nothrow) CDummyEffect(desc);
    case Kind::Dilate: return new (std::nothrow) CIplDilate(desc);
    case Kind::Erode: return new (std::nothrow) CIplErode(desc);
    case Kind::Move: return new (std::nothrow) CMoveConstant(desc, row.a, row.b, row.c != 0);
    case Kind::Rotate: return new (std::nothrow) CRotate(desc, row.a);
    case Kind::FixedFilter: return new (std::nothrow) CIplFixedFilter(desc, row.a);
    case Kind::Blur: return new (std::nothrow) CBlurEffect(desc);
    case Kind::BlurSharp: return new (std::nothrow) CBlurSharpEffect(desc);
    // This class receives the descriptor alone, so that is all that tells the symmetry, mirror,
    // gray and digitize rows apart.
    case Kind::Old: return new (std::nothrow) COldEffect(desc);
    case Kind::ColourCorrect: return new (std::nothrow) CColorCorrect(desc);
    case Kind::Strobe: return new (std::nothrow) CStroboscop(desc, row.a);
    case Kind::MarkerStrob: return new (std::nothrow) CMarkerStrob(desc);
    case Kind::Remap: return new (std::nothrow) CRemapEffects(desc, MapOf(row.map), row.a);
    case Kind::PlaneRemap: return new (std::nothrow) CPlaneRemapEffect(desc, &WarpMaps::FloorProjection());
    case Kind::Palette: return new (std::nothrow) CPalEffects(desc, row.file, row.a);
    case Kind::ParamPalette: return new (std::nothrow) CParamPalEffects(desc);
    case Kind::ShiftPalette: return new (std::nothrow) CShiftParamPal(desc, row.a);
    case Kind::Fade: return new (std::nothrow) CFarbFade(desc, row.a);
    case Kind::Enhance: return new (std::nothrow) CColorEnh(desc, row.a);
    case Kind::Echo: return new (std::nothrow) CVidEffEcho(desc);
    case Kind::Motion: return new (std::nothrow) CMotionDetect(desc, row.a, row.b, row.c, row.d, row.file);
    case Kind::Channel: return new (std::nothrow) CFarbKanal(desc, row.a);
    case Kind::Fire: return new (std::nothrow) CFireEffect(row.a, desc);
    // Key 12 passes 0, which lies outside the fixed types and gives the variant with position,
    // width and range parameters. Key 128 passes 2 and gets the fixed position 32 and width 48.
    case Kind::Gamma: return new (std::nothrow) CGammaCorrect(desc, row.a);
    // Key 131 passes hue 100 and colourise 1. CHSVEffect computes 100 * 360 >> 16, which is 0
    // degrees, so coloured pixels start out at hue 0.
    case Kind::Hsv: return new (std::nothrow) CHSVEffect(desc, row.a, row.b, row.c, row.d);
    case Kind::Temperature: return new (std::nothrow) CColorTemperature(desc);
  }
  return nullptr;
}

// A named combination for the automatic visual, mixing visualiser items with ordinary effects: in
// "SpaceFlight 1" key 76 is item 12 and key 50 the concave mirror. The key list does not own its
// numbers; that works because the presets are constants at namespace scope, whose arrays live as
// long as they do.
struct Preset {
  const wchar_t* name;
  std::initializer_list<int> keys;
  int duration;
};

// Keys 64-95 are the visualiser items 0-31; 3 "vert. & horiz. symmetry",
// 43 "Echo", 45 "Sand - light", 50 "concave mirror".
const Preset kPresetsBefore[] = {
    {L"Floating", {64, 66, 72}, 15000},
    {L"Wasp", {67, 70, 72}, 15000},
    {L"SpaceFlight 1", {50, 65, 69, 70, 76}, 15000},
    {L"Inferno", {73, 75}, 15000},
    {L"Big Bang", {69, 72}, 5000},
    {L"Big Bang Bubble", {67, 69, 72}, 10000},
    {L"SpecSpiral", {69, 74}, 15000},
    {L"Psycho", {43, 69, 74, 75}, 15000},
    {L"Rhythm", {67, 73, 75}, 15000},
    {L"Wave", {64, 65, 72}, 15000},
    {L"Sandstorm", {45, 64, 65, 66, 73}, 15000},
    {L"Psycho", {43, 74, 75}, 15000},
    {L"SpaceFlight", {43, 66, 68, 69}, 15000},
};
// Kept apart from the tables because BuildVisualPresets adds it six times under numbered names,
// between the two.
const Preset kWorms = {L"Worms all Around", {67, 70, 72, 76}, 5000};
const Preset kPresetsAfter[] = {
    {L"Glitz", {43, 65, 66, 67}, 15000},
    {L"Kaleidoscope", {3, 64, 67, 72, 75}, 15000},
};

// The bits are merged, so neither the order of the keys nor a repeated key makes a difference.
VidEffKeySet KeysOf(std::initializer_list<int> keys) {
  VidEffKeySet set;
  for (int k : keys) set |= VidEffKeySet::Bit(k);
  return set;
}

}  // namespace

// Has to be called before BuildVisualPresets to count for it, and so before
// BuildVideoEffectCatalogue, which ends in that call. A later call replaces the function, and null
// switches it off.
void SetVidEffVisualHostFactory(void (*create)()) { g_hostFactory.store(create); }

// Gives the table as a list without creating any effect, so it does not depend on
// BuildVideoEffectCatalogue. The automatic visual, its switches and the presets are not in it.
const std::vector<VidEffCatalogueEntry>& VideoEffectCatalogue() {
  // The lambda runs once, on the first call. Initialising a local static is thread-safe, and later
  // callers share the same vector.
  static const std::vector<VidEffCatalogueEntry> entries = [] {
    std::vector<VidEffCatalogueEntry> list;
    for (const Row& row : kRows) list.push_back({row.key, row.nameId, row.name, row.category});
    return list;
  }();
  return entries;
}

// Creates the groups, then one effect per row in table order, then the visual presets. Each call
// constructs the effects anew; only groups that already exist are reused.
int BuildVideoEffectCatalogue() {
  const VidEffKeySet editable = VidEffKeySet::Full();
  // The accessor returns a reference to the stored pointer, so the assignment fills the shared
  // slot. After a failed allocation the slot is null and the next call tries again.
  if (VidEffIplGroup() == nullptr) VidEffIplGroup() = new (std::nothrow) CVidGroupIpl;
  if (VidEffStroboscopeGroup() == nullptr) VidEffStroboscopeGroup() = new (std::nothrow) CStroboscopEffectGroup;
  int index = 0;
  for (const Row& row : kRows) {
    VidEffDesc desc;
    // A key of -1 is no bit number, so it becomes the empty set instead.
    desc.triggerKeys = row.key >= 0 ? VidEffKeySet::Bit(row.key) : VidEffKeySet();
    desc.name = row.name;
    // "no effect" has no key and is filed under its heading all the same.
    desc.category = index == 0 || desc.triggerKeys.Meets(editable) ? row.category : kNoEdit;
    // Position 0, not a key, marks "no effect" here and in the choice of heading, so that row has
    // to stay first in the table.
    desc.releaseCandidates = ReleaseCandidates(row, index);
    Make(row, desc);  // registers itself; a failed allocation is left out
    ++index;
  }
  return BuildVisualPresets();
}

// Sets up the automatic visual, the next and previous switches and 21 presets: thirteen from the
// first table, six numbered worms and two from the last table. The result is 1 even when an
// allocation failed, so it does not report success.
int BuildVisualPresets() {
  // The pointer is loaded once, so the test and the call see the same value. The host factory runs
  // before the objects below are made.
  if (auto create = g_hostFactory.load()) create();
  if (VidEffVisualSelectionGroup() == nullptr) VidEffVisualSelectionGroup() = new (std::nothrow) CVisualEffectGroup;

  // The joined names are kept in locals because desc.name is set from their c_str(); they have to
  // last until the three constructors have run.
  const std::wstring prefix = kVisualiserPrefix;
  const std::wstring automaticName = prefix + L"Automatic";        // 59234
  const std::wstring nextName = prefix + L"Nächster Visualizer";   // 59314
  const std::wstring previousName = prefix + L"Vorheriger Visualizer";  // 59315

  // One descriptor serves three objects: the heading carries over, and only key and name change in
  // between.
  VidEffDesc desc;
  desc.triggerKeys = VidEffKeySet::Bit(kVidEffKeyAutomaticVisual);
  desc.name = automaticName.c_str();
  desc.category = kAudioVisualisation;
  auto* automatic = new (std::nothrow) CAutomaticVisual(desc);
  // If the allocation failed, the shared pointer keeps its former value and the presets further
  // down are left out; the two switches are still created.
  if (automatic != nullptr) {
    automatic->SetEnvelope(0, 0, 255, 0);
    VidEffAutomaticVisual() = automatic;
  }
  desc.triggerKeys = VidEffKeySet::Bit(kVidEffKeyNextVisual);
  desc.name = nextName.c_str();
  (void)new (std::nothrow) CVisualAutomaticSwitch(desc, 0);
  desc.triggerKeys = VidEffKeySet::Bit(kVidEffKeyPreviousVisual);
  desc.name = previousName.c_str();
  (void)new (std::nothrow) CVisualAutomaticSwitch(desc, 1);

  if (automatic != nullptr) {
    // Names may repeat: "Psycho" stands twice in this table with different keys, so a name does
    // not identify a preset.
    for (const Preset& preset : kPresetsBefore) automatic->AddVisual(preset.name, KeysOf(preset.keys), preset.duration);
    for (int i = 1; i <= 6; ++i) {
      wchar_t name[64];
      // In standard swprintf %ls takes a wide string. A result such as "Worms all Around - 6" has
      // 20 characters and fits the buffer with its terminator.
      std::swprintf(name, 64, L"%ls - %i", kWorms.name, i);
      automatic->AddVisual(name, KeysOf(kWorms.keys), kWorms.duration);
    }
    for (const Preset& preset : kPresetsAfter) automatic->AddVisual(preset.name, KeysOf(preset.keys), preset.duration);
  }
  return 1;
}
