#pragma once
// The playlist pages' burn command reaches the program's burn manager: the
// burn mode dialog, and an audio CD written as a cue/bin image (a data disc
// as an ISO image, by the CD-writing program) into the user's folder
// "CD-Abbilder" of the documents folder.

void InstallPlaylistBurner();

// "Audio-CD kopieren...": the disc of the first CD drive that holds an
// audio CD written as a new audio CD through the program's burn manager.
bool CopyAudioCdThroughManager();
