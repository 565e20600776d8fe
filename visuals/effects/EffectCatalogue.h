#pragma once
// The built-in effects: every catalogue effect exists once, made when the
// video engine starts, with its trigger keys, name, category and release
// keys, followed by the visual presets of the automatic visual. All of
// them go with CVidEff::DestroyAll.

#include <string>
#include <vector>

#include "visuals/effects/VidEff.h"

// Builds the groups, the 86 catalogue effects in their order and then the
// visual presets; 1.
int BuildVideoEffectCatalogue();
// The visual host (through the installed factory), the visual-selection
// group, the automatic visual with its switches and its 21 presets; 1.
int BuildVisualPresets();

// Makes the visual host of the audio visualisers (and its items' effects,
// keys 64 to 95); installed by the owner of the host, none: no host.
void SetVidEffVisualHostFactory(void (*create)());

// One entry of the catalogue as the builder makes it, for the effect lists
// and the tests: trigger key (-1 none), the string id of its name (0: a
// literal name), the name and the category shown.
struct VidEffCatalogueEntry {
  int key;
  int nameId;
  const wchar_t* name;
  const wchar_t* category;
};
const std::vector<VidEffCatalogueEntry>& VideoEffectCatalogue();

// The keys of the catalogue (effect, automatic visual, switches, items).
constexpr int kVidEffKeyResetAll = 23;
constexpr int kVidEffKeyAutomaticVisual = 62;
constexpr int kVidEffKeyNextVisual = 63;
constexpr int kVidEffKeyPreviousVisual = 96;
constexpr int kVidEffKeyFirstVisualItem = 64;
constexpr int kVidEffKeyLastVisualItem = 95;
