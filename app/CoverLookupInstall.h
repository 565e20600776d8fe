#pragma once
// "Cover suchen...": the cover panel's online lookup. It is there while the
// program's configuration names an http(s) cover service ("CoverURL" in
// section "LIRUM", empty by default); without one the panel tells the user
// there is none.

void InstallCoverLookup();
void UninstallCoverLookup();
