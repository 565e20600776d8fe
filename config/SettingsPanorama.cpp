#include "config/SettingsPanorama.h"

// Defined in one place so the section, key, default and file of each
// setting can be read off at a glance.

CRegInt g_regLirumPanorama_X(L"LirumPanorama", L"X", 0, 4);
CRegInt g_regLirumPanorama_Y(L"LirumPanorama", L"Y", 0, 4);
CRegInt g_regLirumPanorama_Z(L"LirumPanorama", L"Z", 0, 4);
CRegInt g_regLirumPanorama_Color(L"LirumPanorama", L"Color", 0, 4);
CRegInt g_regLirumPanorama_Size(L"LirumPanorama", L"Size", 0, 4);
CRegInt g_regLirumPanorama_PaletteEntry(L"LirumPanorama", L"PaletteEntry", 0, 4);
CRegInt g_regLirumPanorama_Renderer(L"LirumPanorama", L"Renderer", 0, 4);
CRegInt g_regLirumPanorama_NavigationDlg(L"LirumPanorama", L"NavigationDlg", 1, 4);
CRegInt g_regLirumPanorama_CoordDlg(L"LirumPanorama", L"CoordDlg", 1, 4);
CRegInt g_regLirumPanorama_MinimapDlg(L"LirumPanorama", L"MinimapDlg", 1, 4);
CRegDouble g_regLirumPanorama_BGColorValue(L"LirumPanorama", L"BGColorValue", 0.0, 4);
CRegDouble g_regLirumPanorama_SongSize(L"LirumPanorama", L"SongSize", 1.0, 4);
CRegDouble g_regLirumPanorama_ColAlpha(L"LirumPanorama", L"ColAlpha", 0.15, 4);
CRegBOOL g_regLirumPanorama_UseAutoMovement(L"LirumPanorama", L"UseAutoMovement", 0, 4);
CRegBOOL g_regLirumPanorama_LoadDefaults(L"LirumPanorama", L"LoadDefaults", 1, 4);
CRegBOOL g_regLirumPanorama_ShowWelcomeMessage(L"LirumPanorama", L"ShowWelcomeMessage", 0, 4);
CRegString g_regLirumPanorama_ArtistFontName(L"LirumPanorama", L"ArtistFontName", L"Orvel Corpid", 4);
CRegInt g_regLirumPanorama_ArtistFontSize(L"LirumPanorama", L"ArtistFontSize", -14, 4);
CRegString g_regLirumPanorama_TitleFontName(L"LirumPanorama", L"TitleFontName", L"Orvel Corpid", 4);
CRegInt g_regLirumPanorama_TitleFontSize(L"LirumPanorama", L"TitleFontSize", -18, 4);
CRegDouble g_regLirumPanorama_Quality(L"LirumPanorama", L"Quality", 1.0, 4);
CRegInt g_regLirumPanorama_Transparency(L"LirumPanorama", L"Transparency", 0, 4);
CRegInt g_regLirumPanorama_HardwareCheck(L"LirumPanorama", L"HardwareCheck", 0, 0);
CRegInt g_regLirumPanoramaMinimap_BorderOffset(L"LirumPanoramaMinimap", L"BorderOffset", 1, 4);
