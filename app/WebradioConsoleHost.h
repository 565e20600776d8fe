#pragma once
// The station the player plays, as the transport console follows it: when a
// station begins to play the console goes into its web-radio mode for the
// station's address, each title of the stream reaches it as "Station: ...
// Titel: ..." through the web radio's information manager (which the
// decoders post to, and which hears the decks while the console listens),
// and when the player lets the station go the console leaves
// the mode again. From the first station on, the console asks the program
// for the option "TimeShift": with it on, its position fader moves within
// the time shift of the station that plays.

void InstallWebradioConsole();
void RemoveWebradioConsole();
