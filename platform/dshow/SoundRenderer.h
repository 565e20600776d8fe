#pragma once
// The graph's own sound renderer, which Render puts behind a pin of sound
// when no filter of the cache takes it: PCM (8 or 16 bits, one or two
// channels, any rate the sound layer mixes) into a looping DirectSound
// buffer of the sound layer's default output, one second long. Receive
// waits while the buffer holds a second not yet played; the buffer plays
// while the graph runs and holds still while it pauses. The end of the
// stream is passed on (EC_COMPLETE) once everything received has been
// played out.

#include "platform/dshow/DShow.h"

SONVERA_GUID(CLSID_DSoundRender, 0x79376820, 0x07D0, 0x11CF, 0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67);

namespace sonvera::dshow {

// A new renderer, counted once, not yet in a graph.
HRESULT CreateSoundRenderer(IBaseFilter** out);

}  // namespace sonvera::dshow
