#pragma once
// The library maintenance restores the library for the start-up: a
// "RestoreOnStart" request naming an existing backup archive or engine
// backup is restored, a failure shown with the restore's text.

void InstallLibraryRestoreHost();
