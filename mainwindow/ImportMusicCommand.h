#pragma once
// "Musik importieren..." of the database menu (also sent by a second
// instance): the library scan page, where the user picks a music folder
// and its options; "Start" queues it with the media scan engine and the
// library view fills as the engine stores the files.

class CRaradaDoDlg;

constexpr unsigned kCmdImportMusic = 34070;
// "Ordner überwachen...": the library's watched folders.
constexpr unsigned kCmdWatchFolders = 35227;

void RunImportMusicCommand(CRaradaDoDlg& window);
void RunWatchFoldersCommand(CRaradaDoDlg& window);
