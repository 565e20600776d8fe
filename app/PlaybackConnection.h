#pragma once
// The play engine and the two-deck playlist player as the main controller
// meets them (IJorvoPlayback): made with the engine at start-up, connected
// to the controller (which then creates its main playlist and hands it to
// the player) and to the engine, whose fill advances the decks through the
// controller on every player-clock tick.

class CPlayEngine;

// Connects a player over `engine` to the main controller; the start-up
// stage of the engine calls it once the engine runs, and Disconnect before
// the engine goes.
void ConnectPlaylistPlayer(CPlayEngine* engine);
void DisconnectPlaylistPlayer();
