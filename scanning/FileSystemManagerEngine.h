#pragma once
// The file-system manager's part of the start-up stage "Init file system
// manager": installs the manager over the media layer's least one before
// any worker thread runs, and takes it away again at shut-down. The program
// runs it as the stage and brings the library's extension table in line
// with the file types when the library opens (scanning/LibraryExtensions.h).

// Makes the stage's manager and gives the lists the volume id of a path's
// drive (COrvelFM::GetVolumeIdOfPath).
void InstallFileSystemManager();
// The stage's start: the manager reads through the program's library, checks
// files before play and opens the decks' files; the scan engine and the
// hand-over from other programs run from now on.
void StartFileSystemManager();
// The shut-down: the hand-over and the scan engine end, the media layer's
// least manager answers again.
void StopFileSystemManager();
