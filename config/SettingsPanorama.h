#pragma once
// The settings of the 3D collection view.
// Named [section] key: g_reg<section>_<key>. "user" settings (flag 4) live in
// the per-user program ini, the others (flag 0) in the all-users program ini.

#include "config/RegistrySettings.h"
#include "config/SettingsEnums.h"

extern CRegInt g_regLirumPanorama_X;
extern CRegInt g_regLirumPanorama_Y;
extern CRegInt g_regLirumPanorama_Z;
extern CRegInt g_regLirumPanorama_Color;
extern CRegInt g_regLirumPanorama_Size;
extern CRegInt g_regLirumPanorama_PaletteEntry;
extern CRegInt g_regLirumPanorama_Renderer;
extern CRegInt g_regLirumPanorama_NavigationDlg;
extern CRegInt g_regLirumPanorama_CoordDlg;
extern CRegInt g_regLirumPanorama_MinimapDlg;
extern CRegDouble g_regLirumPanorama_BGColorValue;
extern CRegDouble g_regLirumPanorama_SongSize;
extern CRegDouble g_regLirumPanorama_ColAlpha;
extern CRegBOOL g_regLirumPanorama_UseAutoMovement;
extern CRegBOOL g_regLirumPanorama_LoadDefaults;
extern CRegBOOL g_regLirumPanorama_ShowWelcomeMessage;
extern CRegString g_regLirumPanorama_ArtistFontName;
extern CRegInt g_regLirumPanorama_ArtistFontSize;
extern CRegString g_regLirumPanorama_TitleFontName;
extern CRegInt g_regLirumPanorama_TitleFontSize;
extern CRegDouble g_regLirumPanorama_Quality;
extern CRegInt g_regLirumPanorama_Transparency;
extern CRegInt g_regLirumPanorama_HardwareCheck;
extern CRegInt g_regLirumPanoramaMinimap_BorderOffset;
