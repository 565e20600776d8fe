#pragma once
// The players as a burn meets them (disc/AudioBurnPlayer.h): installed by
// the player's connection while the player runs.

void InstallBurnPlayback();
void RemoveBurnPlayback();
