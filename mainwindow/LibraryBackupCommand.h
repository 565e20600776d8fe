#pragma once
// "Datenbank speichern..." and "Datenbank laden..." of the database menu:
// the library saved as a compressed backup archive, and a backup chosen to
// replace the library at the next start ("RestoreOnStart" in the user's
// program ini; the program ends and starts again, and that start restores
// it). The backup and the deletion run under the progress dialog.

class CRaradaDoDlg;

constexpr unsigned kCmdSaveLibrary = 34117;
constexpr unsigned kCmdLoadLibrary = 34123;
// "Datenbank komplett löschen...": the question (with the option to delete
// the saved playlists too), then the library emptied and every view
// refreshed.
constexpr unsigned kCmdDeleteLibrary = 35293;

void RunSaveLibraryCommand(CRaradaDoDlg& window);
void RunLoadLibraryCommand(CRaradaDoDlg& window);
void RunDeleteLibraryCommand(CRaradaDoDlg& window);
