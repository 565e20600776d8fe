#pragma once
// The program's side of the media-file operations: the players let go of
// the files, the main window hears of every change, questions and messages
// are the program's, and the overwrite question of a title exported from
// a recording is a choice of four (with the file-name dialog for a new
// name).

void InstallMediaFileOperationHost();
void RemoveMediaFileOperationHost();
