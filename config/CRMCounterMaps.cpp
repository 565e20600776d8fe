/*
 * Defines the global counter sources and counter maps, which are built before the entry point and
 * so find registration still switched on. A source splits one event over two stored keys, while a
 * map makes its keys at run time from a fixed prefix and a text.
 */
#include "config/CRMCounterMaps.h"

using OvCRM::OvIntegerMap;
using OvCRM::OvIntegerSource;

// Nothing is stored under the bare name: a command from a button counts as
// AutoPlaylist_New_Button, any other as AutoPlaylist_New_Other.
OvIntegerSource g_crmSourceAutoPlaylist_New(CRM::GUI, L"AutoPlaylist_New", L"AutoPlaylist_New", CRM::eVersion0, true, false);
OvIntegerSource g_crmSourcePause(CRM::PLAY_CONTROL, L"Pause", L"Pause", CRM::eVersion0, true, false);
OvIntegerSource g_crmSourcePlay(CRM::PLAY_CONTROL, L"Play", L"Play", CRM::eVersion0, true, false);
OvIntegerSource g_crmSourceStop(CRM::PLAY_CONTROL, L"Stop", L"Stop", CRM::eVersion0, true, false);
OvIntegerSource g_crmSourceHistory_GoBack(CRM::GUI, L"History_GoBack", L"History_GoBack", CRM::eVersion0, true, false);
OvIntegerSource g_crmSourceHistory_GoForward(CRM::GUI, L"History_GoForward", L"History_GoForward", CRM::eVersion0, true,
                                             false);

OvIntegerMap g_crmMapRecord(CRM::PLAY_CONTROL, L"mapCRMRecord", L"mapCRMRecord", CRM::eVersion0, true);
OvIntegerMap g_crmMapBrimsetGenres(CRM::WEBRADIO, L"Brimset_Genres", L"Brimset_mapCRMGenres", CRM::eVersion0, true);
// An entry key follows the prefix directly, so the text "_SwitchToDark" would land on the key of
// the plain GUI counter Skin_SwitchToDark and add to its total.
OvIntegerMap g_crmMapSkin(CRM::GUI, L"Skin", L"Skin", CRM::eVersion0, true);
OvIntegerMap g_crmMapSorting(CRM::GUI, L"Sorting", L"Baselistbox Sorting", CRM::eVersion0, true);
// The description is shown as HTML by the statistics preview.
OvIntegerMap g_crmMapOvMediaUsage(
    CRM::OV, L"OvMedia Usage",
    L"Wie oft wurde eine Funktion aus dem &quot;Bereitstellen&quot;-Men&uuml; verwendet oder das Programm durch ein "
    L"anderes OV-Produkt aktiviert?",
    CRM::eVersion1, true);
OvIntegerMap g_crmMapAxisX(CRM::VISION, L"Axis_X", L"Axis_X", CRM::eVersion0, true);
OvIntegerMap g_crmMapAxisY(CRM::VISION, L"Axis_Y", L"Axis_Y", CRM::eVersion0, true);
OvIntegerMap g_crmMapPaletteValues(CRM::VISION, L"Palette_Values", L"Palette_Values", CRM::eVersion0, true);
OvIntegerMap g_crmMapDropTarget(CRM::DRAG_DROP, L"DropTarget", L"DropTarget", CRM::eVersion0, true);
// Keys begin with Format; "Photoprint Layout" is just the description and never becomes part of a
// key.
OvIntegerMap g_crmMapPhotoprintLayout(CRM::PRINT, L"Format", L"Photoprint Layout", CRM::eVersion0, true);
OvIntegerMap g_crmMapWebStreamFileTypes(CRM::PLAYED_TYPES, L"WebStreamFile_mapCRMFileTypes",
                                        L"WebStreamFile_mapCRMFileTypes", CRM::eVersion0, true);
OvIntegerMap g_crmMapMegaPixel(CRM::PLAYED_TYPES, L"MegaPixel", L"MegaPixel", CRM::eVersion0, true);
