#pragma once
// "Statistik" of the database menu: the library's figures gathered under a
// progress dialog and shown in the statistics dialog.

class CRaradaDoDlg;

constexpr unsigned kCmdLibraryStatistics = 34121;

void RunLibraryStatisticsCommand(CRaradaDoDlg& window);
