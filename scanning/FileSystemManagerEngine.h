#pragma once
// The start-up stage "Init file system manager": installs the file-system
// manager over the media layer's least one before any worker thread runs,
// and takes it away again at shut-down.

// Registers the stage with the application object's start-up, and gives the
// lists the volume id of a path's drive (COrvelFM::GetVolumeIdOfPath).
void InstallFileSystemManager();
