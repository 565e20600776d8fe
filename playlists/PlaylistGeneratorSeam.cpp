/*
 * Holds the process's one generator pointer in an atomic, so installing, replacing and fetching it
 * need no lock.
 */
#include "playlists/PlaylistGeneratorSeam.h"

#include <atomic>

namespace {

std::atomic<IMainWindowPlaylistGenerator*> g_generator{nullptr};

}  // namespace

IMainWindowPlaylistGenerator* SetMainWindowPlaylistGenerator(IMainWindowPlaylistGenerator* generator) {
  return g_generator.exchange(generator);
}

IMainWindowPlaylistGenerator* GetMainWindowPlaylistGenerator() { return g_generator.load(); }
