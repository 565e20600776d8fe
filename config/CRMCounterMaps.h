#pragma once
// The program's counter sources and counter maps (global objects, all
// accumulating, version 0 unless noted, sources not persistent).

#include "config/CRMCounter.h"

extern OvCRM::OvIntegerSource g_crmSourceAutoPlaylist_New;
extern OvCRM::OvIntegerSource g_crmSourcePause;
extern OvCRM::OvIntegerSource g_crmSourcePlay;
extern OvCRM::OvIntegerSource g_crmSourceStop;
extern OvCRM::OvIntegerSource g_crmSourceHistory_GoBack;
extern OvCRM::OvIntegerSource g_crmSourceHistory_GoForward;

extern OvCRM::OvIntegerMap g_crmMapRecord;
extern OvCRM::OvIntegerMap g_crmMapBrimsetGenres;
extern OvCRM::OvIntegerMap g_crmMapSkin;
extern OvCRM::OvIntegerMap g_crmMapSorting;
extern OvCRM::OvIntegerMap g_crmMapOvMediaUsage;  // version 1; its entry keys keep the blank
extern OvCRM::OvIntegerMap g_crmMapAxisX;
extern OvCRM::OvIntegerMap g_crmMapAxisY;
extern OvCRM::OvIntegerMap g_crmMapPaletteValues;
extern OvCRM::OvIntegerMap g_crmMapDropTarget;
extern OvCRM::OvIntegerMap g_crmMapPhotoprintLayout;  // prefix "Format" in PRINT
extern OvCRM::OvIntegerMap g_crmMapWebStreamFileTypes;
extern OvCRM::OvIntegerMap g_crmMapMegaPixel;
