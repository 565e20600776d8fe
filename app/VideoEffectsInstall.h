#pragma once
// The video effects joined to the video engine: the chain that runs each
// slot's effects, installed as the engine's effect chain.

class CVidEffChain;

// Installs the chain (and the image-library and stroboscope groups its
// effects need) once. No tempo reaches the stroboscopes yet: they draw
// every frame until the player's arrangement tempo is handed to them.
void InstallVideoEffects();
// The process-wide chain the engine's slots run through.
CVidEffChain& VideoEffectsChain();
