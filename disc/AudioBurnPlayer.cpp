/*
 * Keeps one process-wide player pointer, swapped atomically so that an installer can restore the
 * previous one.
 */
#include "disc/AudioBurnPlayer.h"

#include <atomic>

namespace {
std::atomic<IAudioBurnPlayer*> g_player{nullptr};
}  // namespace

IAudioBurnPlayer* SetAudioBurnPlayer(IAudioBurnPlayer* player) { return g_player.exchange(player); }

IAudioBurnPlayer* GetAudioBurnPlayer() { return g_player.load(); }
