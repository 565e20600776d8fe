#pragma once
// What the graph's and the file source's IMediaSeeking share: the seeking
// they offer and how the values and flags of SetPositions move the current
// and stop positions.

#include "platform/dshow/DShow.h"

namespace sonvera::dshow {

// Absolute seeking either way, the current and stop positions, the duration.
inline constexpr DWORD kSeekingCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                      AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
                                      AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

inline HRESULT GetSeekingCapabilities(DWORD* caps) {
  if (!caps) return E_POINTER;
  *caps = kSeekingCaps;
  return S_OK;
}

// IMediaSeeking::CheckCapabilities: `caps` keeps those offered; S_OK when
// all were, S_FALSE when some, E_FAIL when none.
inline HRESULT CheckSeekingCapabilities(DWORD* caps) {
  if (!caps) return E_POINTER;
  const DWORD asked = *caps;
  *caps &= kSeekingCaps;
  return *caps == asked ? S_OK : *caps ? S_FALSE : E_FAIL;
}

// The positions after SetPositions: `current` and `stop` come in as the
// positions at hand and go out moved (no positioning: kept; absolute: the
// value; relative: from the position at hand; an incremental stop: from the
// new current position). Values are in the caller's time format, turned
// into 100-ns units by `toUnits`. False when a move has no value.
template <class ToUnits>
bool MovePositions(const LONGLONG* currentValue, DWORD currentFlags, const LONGLONG* stopValue, DWORD stopFlags,
                   LONGLONG& current, LONGLONG& stop, ToUnits toUnits) {
  auto move = [&toUnits](const LONGLONG* value, DWORD flags, LONGLONG base, LONGLONG& out) {
    if ((flags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_NoPositioning) return true;
    if (!value) return false;
    out = ((flags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning ? 0 : base) + toUnits(*value);
    return true;
  };
  if (!move(currentValue, currentFlags, current, current)) return false;
  const bool incremental = (stopFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_IncrementalPositioning;
  return move(stopValue, stopFlags, incremental ? current : stop, stop);
}

}  // namespace sonvera::dshow
