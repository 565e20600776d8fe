#pragma once
// The video effects joined to the video engine: the chain that runs each
// slot's effects, installed as the engine's effect chain.

class CVidEffChain;

// Installs the chain (and the image-library group its effects need) once.
void InstallVideoEffects();
// The process-wide chain the engine's slots run through.
CVidEffChain& VideoEffectsChain();
