#pragma once
// "Datenbank speichern..." and "Datenbank laden..." of the database menu:
// the library saved as a compressed backup archive, and a backup chosen to
// replace the library at the next start ("RestoreOnStart" in the user's
// program ini; the program ends and starts again, and that start restores
// it). The backup and the deletion run under the progress dialog.

#include <vector>

class CRaradaDoDlg;

constexpr unsigned kCmdSaveLibrary = 34117;
constexpr unsigned kCmdLoadLibrary = 34123;
// "Datenbank komplett löschen...": the question (with the option to delete
// the saved playlists too), then the library emptied and every view
// refreshed.
constexpr unsigned kCmdDeleteLibrary = 35293;

// The engine's automatic backups in the database menu: backup n has the
// command kFirstAutoBackupCommand + n (backups 0 to 9); choosing one asks
// as "Datenbank laden..." does and restores it at the next start.
constexpr unsigned kFirstAutoBackupCommand = 5066;
constexpr unsigned kLastAutoBackupMenuCommand = 5075;

void RunSaveLibraryCommand(CRaradaDoDlg& window);
void RunLoadLibraryCommand(CRaradaDoDlg& window);
void RunDeleteLibraryCommand(CRaradaDoDlg& window);
bool IsAutoBackupCommand(unsigned commandId);
// The menu's items of the automatic backups that exist.
struct CMainMenuAutoBackup;
std::vector<CMainMenuAutoBackup> ListAutoBackupMenuItems();
void RunAutoBackupRestoreCommand(CRaradaDoDlg& window, unsigned commandId);
