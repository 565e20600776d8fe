#pragma once
// "Doppelte Titel suchen" of the main menu (and "Doppelte Titel suchen..."
// of the file lists): the duplicate search over the library behind its
// progress dialog, then the result dialog; "Es wurden keine doppelten Titel
// gefunden." when there are none.

class CRaradaDoDlg;

constexpr unsigned kCmdFindDuplicates = 32798;
constexpr unsigned kCmdFindDuplicatesOfList = 32802;

void RunDuplicateSearchCommand(CRaradaDoDlg& window);
