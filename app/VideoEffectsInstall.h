#pragma once
// The video effects joined to the video engine: the chain that runs each
// slot's effects, installed as the engine's effect chain.

class CVidEffChain;

// Installs the chain (and the image-library and stroboscope groups its
// effects need) and the effects' reader of the frame's audio analysis
// once. No tempo reaches the stroboscopes yet: they draw
// every frame until the player's arrangement tempo is handed to them.
void InstallVideoEffects();
// The built-in effects and visual presets, made once, on the video engine
// thread before its first frame.
void BuildVideoEffectCatalogueOnce();
// The process-wide chain the engine's slots run through.
CVidEffChain& VideoEffectsChain();
