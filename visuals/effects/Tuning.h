#pragma once
// The named tuning values of the effects: each is looked up by name with a
// default and bounds, and the lookup always yields the default, so the
// defaults are the working values. The names stay in the code as the
// places a tuning store would serve.

template <typename T>
T EffectTuningValue(const wchar_t* /*name*/, T fallback, T /*minimum*/, T /*maximum*/) {
  return fallback;
}
