#pragma once
// Conversion through the player: the two-deck player's deck 0 as the
// conversion manager's renderer (conversion/PlayerRendering.h). The
// player's connection installs it while the player runs.

void InstallPlayerRendering();
void RemovePlayerRendering();
