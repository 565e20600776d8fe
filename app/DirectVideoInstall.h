#pragma once
// Direct video in the program: the decks play AVI and MPEG files through
// the direct-video thread's players (when the video options' playback
// optimisation is on), the video windows show them, and a timer of the GUI
// thread keeps each player with its deck's transport. The timer runs only
// while a deck is in its video mode: the deck's notice starts it, its own
// step ends it once no deck is in it (each logged in "Application.log").

void InstallDirectVideo();
// One step of the transport follower (the timer's; tests call it).
void FollowDirectVideoDecks();
// Whether the follower's timer runs.
bool IsDirectVideoFollowerRunning();
