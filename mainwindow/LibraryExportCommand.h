#pragma once
// "Datenbank drucken / für Web exportieren..." of the database menu: the
// library's HTML listing, put together in its dialog.

class CRaradaDoDlg;

constexpr unsigned kCmdLibraryPrintExport = 34231;

void RunLibraryPrintExportCommand(CRaradaDoDlg& window);
