#pragma once
// "Musik importieren..." of the database menu (also sent by a second
// instance): the user picks a music folder and whether to include its
// sub-folders, and the folder is queued with the media scan engine; the
// library view fills as the engine stores the files.

class CRaradaDoDlg;

constexpr unsigned kCmdImportMusic = 34070;

void RunImportMusicCommand(CRaradaDoDlg& window);
