#pragma once
// "Datenbank optimieren..." of the database menu: after the user agreed,
// the library clean-up removes the records of files that are gone.

class CRaradaDoDlg;

constexpr unsigned kCmdLibraryCleanup = 34090;

void RunLibraryCleanupCommand(CRaradaDoDlg& window);
