#pragma once
// "iTunes-Datenbank importieren..." of the database menu (also posted by
// the first-start wizard's iTunes choice): the import of an iTunes library
// lives with the media scan engine; "Mit iTunes-Datenbank abgleichen..."
// with the iTunes application access. The program installs both here.

class CRaradaDoDlg;
class CWnd;

constexpr unsigned kCmdImportITunes = 32684;
constexpr unsigned kCmdSyncITunes = 32680;

using ITunesImportRunner = bool (*)(CWnd* parent);
// Null removes it.
void SetITunesImportRunner(ITunesImportRunner runner);
// Runs the installed import with the window as parent; false when none is
// installed.
bool RunImportITunesCommand(CRaradaDoDlg& window);

void SetITunesSyncRunner(ITunesImportRunner runner);
// The installed synchronisation; false when none is installed.
bool RunSyncITunesCommand(CRaradaDoDlg& window);
