/*
 * Keeps the two process-wide pointers in separate atomics, so threads swap and read them without a
 * lock; neither object is owned here.
 */
#include "playback/PlayerHost.h"

#include <atomic>

namespace {

std::atomic<IPlayerHost*> g_host{nullptr};
std::atomic<CPlaylistPlayer*> g_player{nullptr};

}  // namespace

void SetPlayerHost(IPlayerHost* host) { g_host.store(host); }
IPlayerHost* GetPlayerHost() { return g_host.load(); }
void SetConnectedPlaylistPlayer(CPlaylistPlayer* player) { g_player.store(player); }
CPlaylistPlayer* GetPlaylistPlayer() { return g_player.load(); }
