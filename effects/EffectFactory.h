#pragma once
// Effects from their numeric ids, and the names by id.

#include <string>

class CAudioEffect;
struct AudioPlayFormat;

// A new effect of the id's class (reference count 1, the caller's), with
// the id's preset applied; null for ids without a class.
CAudioEffect* CreateEffect(int id, AudioPlayFormat* format, int ignored = 0);
// An empty chain with one new effect per non-zero id appended.
CAudioEffect* CreateEffectChain(const int* ids, int count, AudioPlayFormat* format);
// The name of an effect id ("unknown Effect ID" for ids without one).
std::wstring EffectIdName(int id);
