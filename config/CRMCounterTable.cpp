/*
 * Defines 605 global integer counters and lists their addresses, each with a flag, in one constant
 * table that GetCounterTable hands out. Counting on an object changes its memory, and a later
 * store brings the amount into the number kept under its section and key. The objects are defined
 * in ascending section number, and since each registers as it is built, OvList::SaveAll and
 * LoadAll visit them in that same order relative to one another. The table repeats the order, so a
 * new counter takes a definition and a row at the matching place. Some counters share one section
 * and key on purpose of a common total, which holds because their stores add instead of replacing.
 */
#include "config/CRMCounterTable.h"


// Built before the entry point, in this order; each registers itself in the
// counter list. Not persistent: every run starts at 0 and the totals live
// in crm.ini. The touch states of VISION replace the stored value.
OvCRM::CJorvoCrmInt g_crmAUDIOFX_Brilliance(CRM::AUDIOFX, L"Brilliance", L"none", CRM::eVersion0, true, false);
// The arguments are section, key, description, version, accumulate and persistent. With accumulate
// on, 12 in the file and 3 counted in this run leave 15. Persistent has to stay off beside it: if
// the object took up the stored 12 first, its value would be 15 and the store would add that to 12
// and leave 27.
OvCRM::CJorvoCrmInt g_crmAUDIOFX_Echo(CRM::AUDIOFX, L"Echo", L"none", CRM::eVersion0, true, false);
// A counter still at 0 writes nothing. If the file holds 7 and this run never counts, the 7 stays;
// if the key is absent, it stays absent. Whoever evaluates the file has to read a missing key as a
// total of 0.
OvCRM::CJorvoCrmInt g_crmAUDIOFX_EffectReset(CRM::AUDIOFX, L"EffectReset", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIOFX_EffectSetupOpen(CRM::AUDIOFX, L"EffectSetupOpen", L"none", CRM::eVersion0, true, false);
// Section and key together are the only link between this object and its earlier total. Renaming
// the C++ object changes nothing in the file, but changing the key text starts a new total from 0
// and leaves the old number behind under the old key.
OvCRM::CJorvoCrmInt g_crmAUDIOFX_EffectSetupSave(CRM::AUDIOFX, L"EffectSetupSave", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIOFX_Limiter(CRM::AUDIOFX, L"Limiter", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIOFX_MasterLevel(CRM::AUDIOFX, L"MasterLevel", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIOFX_OutputMaximizer(CRM::AUDIOFX, L"OutputMaximizer", L"none", CRM::eVersion0, true, false);
// The literal "none" is an ordinary text, not an empty description, so code that wants to know
// whether a counter is described has to compare with it. Counters of version 0 in this list carry
// it, apart from the two rotation counters of PHOTOFX, which repeat their key instead.
OvCRM::CJorvoCrmInt g_crmAUDIOFX_Reverb(CRM::AUDIOFX, L"Reverb", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIOFX_StereoFX(CRM::AUDIOFX, L"StereoFX", L"none", CRM::eVersion0, true, false);
// This object and the next write to the same key. Each keeps its own count in memory and each
// store adds to what the file holds by then: with 10 stored, 2 counted here and 3 on the other,
// the key goes from 10 to 12 to 15. Switching accumulate off on either one would wipe out the
// share of the other.
OvCRM::CJorvoCrmInt g_crmAUDIOFX_RenderAutoLoudness(CRM::AUDIOFX, L"RenderAutoLoudness", L"none", CRM::eVersion0, true, false);
// The suffix _2 belongs to the C++ name alone, because two global objects cannot have the same
// name. Copying it into the key would split the common total in two.
OvCRM::CJorvoCrmInt g_crmAUDIOFX_RenderAutoLoudness_2(CRM::AUDIOFX, L"RenderAutoLoudness", L"none", CRM::eVersion0, true, false);
// RenderEffect is shared in the same way as RenderAutoLoudness. To learn the count of the current
// run, add the values of both objects; neither of them knows about the other.
OvCRM::CJorvoCrmInt g_crmAUDIOFX_RenderEffect(CRM::AUDIOFX, L"RenderEffect", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIOFX_RenderEffect_2(CRM::AUDIOFX, L"RenderEffect", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIOFX_PlugIns(CRM::AUDIOFX, L"PlugIns", L"none", CRM::eVersion0, true, false);
// A C++ name cannot begin with a digit, but a key can. The section part in front of the object
// name makes 10BandEQ possible here without altering the stored text.
OvCRM::CJorvoCrmInt g_crmAUDIOFX_10BandEQ(CRM::AUDIOFX, L"10BandEQ", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIOFX_10BandEQReset(CRM::AUDIOFX, L"10BandEQReset", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIOFX_Open_MasterFX(CRM::AUDIOFX, L"Open_MasterFX", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIOFX_HeadphoneSurround(CRM::AUDIOFX, L"HeadphoneSurround", L"none", CRM::eVersion0, true, false);
// The object holds a section number, not a name. The name is fetched through the list's resolver
// when the file is read or written, so the object can be built before any resolver has been set.
// Until the section has a name, a store writes nothing and the count remains in memory.
OvCRM::CJorvoCrmInt g_crmAUDIO_RECORDING_RecordAnalog(CRM::AUDIO_RECORDING, L"RecordAnalog", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIO_RECORDING_SearchDevice(CRM::AUDIO_RECORDING, L"SearchDevice", L"Wie oft wurde nach dem Ger\u00e4t f\u00fcr die Aufnahme gesucht?<br />Hinweis: Abbruch der Suche wird auch mit diesem Z\u00e4hler gez\u00e4hlt.", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIO_RECORDING_RecordInput(CRM::AUDIO_RECORDING, L"RecordInput", L"none", CRM::eVersion0, true, false);
// WEBRADIO has a key TimerCreate as well. The two totals stay apart because the section number is
// part of a counter's identity; moving this object to another section would make it start from
// whatever that section holds under the key.
OvCRM::CJorvoCrmInt g_crmAUDIO_RECORDING_TimerCreate(CRM::AUDIO_RECORDING, L"TimerCreate", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIO_RECORDING_RecordCDAnalog(CRM::AUDIO_RECORDING, L"RecordCDAnalog", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmAUDIO_RECORDING_RecordOutput(CRM::AUDIO_RECORDING, L"RecordOutput", L"none", CRM::eVersion0, true, false);
// A section may consist of one counter. The key Dialog is so general that it tells nothing without
// its section, so a printout of keys needs the section beside them.
OvCRM::CJorvoCrmInt g_crmBACKUP_Dialog(CRM::BACKUP, L"Dialog", L"none", CRM::eVersion0, true, false);
// Described as the number of times covers were searched for. This is the divisor for the next
// counter, so both have to be raised for the same searches or the average loses its meaning.
OvCRM::CJorvoCrmInt g_crmCOVER_MultiSelection_Count(CRM::COVER, L"MultiSelection_Count", L"Wie oft wurden Cover gesucht?", CRM::eVersion2, true, false);
// Described as the number of albums covers were searched for, with the note to form the average
// with MultiSelection_Count. Three searches over 3, 1 and 8 albums give 3 there and 12 here, so 4
// albums a search. The album number goes in with +=, which ignores 0 and negative amounts; a
// search over no album would raise the divisor alone.
OvCRM::CJorvoCrmInt g_crmCOVER_MultiSelection_NumberOfAlbums(CRM::COVER, L"MultiSelection_NumberOfAlbums", L"Von wie vielen Alben wurden die Cover gesucht (Durchschnitt mit MultiSelection_Count bilden)?", CRM::eVersion2, true, false);
OvCRM::CJorvoCrmInt g_crmCOVER_Download_Found(CRM::COVER, L"Download_Found", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmCOVER_Download_Open(CRM::COVER, L"Download_Open", L"none", CRM::eVersion0, true, false);
// Saving to the cache and saving to a file have separate keys, and no counter holds their sum.
// With 4 here and 6 under Download_Save_File, the number of saves is 10 only if no single save was
// counted on both.
OvCRM::CJorvoCrmInt g_crmCOVER_Download_Save_Cache(CRM::COVER, L"Download_Save_Cache", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmCOVER_Download_Save_File(CRM::COVER, L"Download_Save_File", L"none", CRM::eVersion0, true, false);
// The description limits this to multiple selections: how often no album was found and the search
// then moved on to the next one. It therefore relates to the albums of
// MultiSelection_NumberOfAlbums, not to the number of searches.
OvCRM::CJorvoCrmInt g_crmCOVER_Download_SkipAlbum(CRM::COVER, L"Download_SkipAlbum", L"Wie oft wurde bei einer Mehrfachauswahl kein Album gefunden und danach zum n\u00e4chsten gewechselt?", CRM::eVersion2, true, false);
// Clipboard, dropped bitmap, dropped file and chosen file are counted apart, one key for each
// origin of a cover. A new origin needs its own counter, since the key is fixed when the object is
// built and cannot be picked at the moment of counting.
OvCRM::CJorvoCrmInt g_crmCOVER_Cover_From_Clipboard(CRM::COVER, L"Cover_From_Clipboard", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmCOVER_Cover_From_DnD_Bitmap(CRM::COVER, L"Cover_From_DnD_Bitmap", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmCOVER_Cover_From_DnD_File(CRM::COVER, L"Cover_From_DnD_File", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmCOVER_Cover_From_File(CRM::COVER, L"Cover_From_File", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmCOVER_Cover_View(CRM::COVER, L"Cover_View", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_Directory_Exclude(CRM::DATABASE, L"Directory_Exclude", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_Drop(CRM::DATABASE, L"Drop", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_Drop_Playlists(CRM::DATABASE, L"Drop_Playlists", L"none", CRM::eVersion0, true, false);
// ScanLoudness, ScanKavrel and the later ScanTempo are independent counters. One run that does two
// kinds of scan has to count on two objects; nothing derives one from another.
OvCRM::CJorvoCrmInt g_crmDATABASE_ScanLoudness(CRM::DATABASE, L"ScanLoudness", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_ScanKavrel(CRM::DATABASE, L"ScanKavrel", L"none", CRM::eVersion0, true, false);
// Three objects share the key Rating: this one, the next one and a third at the end of the
// section. If they count 4, 1 and 2 in a run, the stored number grows by 7. It cannot be told from
// the file which of them contributed what.
OvCRM::CJorvoCrmInt g_crmDATABASE_Rating(CRM::DATABASE, L"Rating", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_Rating_2(CRM::DATABASE, L"Rating", L"none", CRM::eVersion0, true, false);
// Load, like Save below, is only the text of a key here. It has nothing to do with the Load and
// Save methods that the object inherits and that the list calls to read and write the file.
OvCRM::CJorvoCrmInt g_crmDATABASE_Load(CRM::DATABASE, L"Load", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_Restore(CRM::DATABASE, L"Restore", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_Save(CRM::DATABASE, L"Save", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_ScanTempo(CRM::DATABASE, L"ScanTempo", L"none", CRM::eVersion0, true, false);
// Tab is a counter of its own, not the sum of the five Tab keys that follow. A place that counts
// TabGenres raises Tab only if it counts on that object too, so the two figures may differ.
OvCRM::CJorvoCrmInt g_crmDATABASE_Tab(CRM::DATABASE, L"Tab", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_TabArtists(CRM::DATABASE, L"TabArtists", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_TabCategories(CRM::DATABASE, L"TabCategories", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_TabGenres(CRM::DATABASE, L"TabGenres", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_TabPlaylists(CRM::DATABASE, L"TabPlaylists", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDATABASE_TabYears(CRM::DATABASE, L"TabYears", L"none", CRM::eVersion0, true, false);
// The third Rating object is registered eight places after the second-last DATABASE entries began
// with ScanTempo's group and so stores after both others. The order does not matter for the
// result, as adding 4, 1 and 2 gives 7 in any sequence.
OvCRM::CJorvoCrmInt g_crmDATABASE_Rating_3(CRM::DATABASE, L"Rating", L"none", CRM::eVersion0, true, false);
// The section number decides the place of this definition: DJ follows DATABASE and comes before
// DRAG_DROP in ESections, and the list of objects keeps to that sequence throughout.
OvCRM::CJorvoCrmInt g_crmDJ_Tracks(CRM::DJ, L"Tracks", L"none", CRM::eVersion0, true, false);
// Source_Extern and Source_Intern divide drags by where they began. Both are plain counters, so
// the share of internal drags has to be worked out from the file: 6 external and 18 internal ones
// make 18 of 24, or 75 percent.
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Source_Extern(CRM::DRAG_DROP, L"Source_Extern", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Source_Intern(CRM::DRAG_DROP, L"Source_Intern", L"none", CRM::eVersion0, true, false);
// The eight Source_Intern_ keys from here to WebRadioStations break Source_Intern down. The link
// is in the key text alone: counting on a detailed counter does not raise Source_Intern, so code
// that wants both figures has to count twice.
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Source_Intern_CD(CRM::DRAG_DROP, L"Source_Intern_CD", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Source_Intern_DB(CRM::DRAG_DROP, L"Source_Intern_DB", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Source_Intern_Explorer(CRM::DRAG_DROP, L"Source_Intern_Explorer", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Source_Intern_Online(CRM::DRAG_DROP, L"Source_Intern_Online", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Source_Intern_Playlist(CRM::DRAG_DROP, L"Source_Intern_Playlist", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Source_Intern_Portable(CRM::DRAG_DROP, L"Source_Intern_Portable", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Source_Intern_Panorama(CRM::DRAG_DROP, L"Source_Intern_Panorama", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Source_Intern_WebRadioStations(CRM::DRAG_DROP, L"Source_Intern_WebRadioStations", L"none", CRM::eVersion0, true, false);
// The nine Target_ keys are fixed at compile time. The counter map g_crmMapDropTarget stores in
// the same section, but its keys begin with DropTarget, so no entry of the map can meet one of
// these.
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Target_Burner(CRM::DRAG_DROP, L"Target_Burner", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Target_CoverControl(CRM::DRAG_DROP, L"Target_CoverControl", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Target_DB(CRM::DRAG_DROP, L"Target_DB", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Target_Explorer(CRM::DRAG_DROP, L"Target_Explorer", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Target_LirumDrive(CRM::DRAG_DROP, L"Target_LirumDrive", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Target_Playlist(CRM::DRAG_DROP, L"Target_Playlist", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Target_Portable(CRM::DRAG_DROP, L"Target_Portable", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Target_TransportConsole(CRM::DRAG_DROP, L"Target_TransportConsole", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Target_WebRadioTimer(CRM::DRAG_DROP, L"Target_WebRadioTimer", L"none", CRM::eVersion0, true, false);
// This key names both ends of a drop, which the separate totals cannot show. Five drags under
// Source_Intern_Playlist and five drops under Target_Portable do not tell how many were the same
// action; this counter does.
OvCRM::CJorvoCrmInt g_crmDRAG_DROP_Drop_Playlist_to_Portable(CRM::DRAG_DROP, L"Drop_Playlist_to_Portable", L"none", CRM::eVersion0, true, false);
// BurnCD_Audio is also the beginning of BurnCD_Audio_Burner and BurnCD_Audio_Playlist. Keys are
// looked up by their full text, so the three have separate numbers and the short one does not
// collect the others.
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnCD_Audio(CRM::EXPORT, L"BurnCD_Audio", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnCD_Copy(CRM::EXPORT, L"BurnCD_Copy", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_CountBurnFiles1(CRM::EXPORT, L"CountBurnFiles1", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_CountBurnFilesX(CRM::EXPORT, L"CountBurnFilesX", L"none", CRM::eVersion0, true, false);
// BurnNormalized and BurnWithFX describe how a disc was burned, not which kind. They can go up
// together with one of the BurnCD counters, so adding up every Burn key would count one disc more
// than once.
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnNormalized(CRM::EXPORT, L"BurnNormalized", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnWithFX(CRM::EXPORT, L"BurnWithFX", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_Encoder_Options(CRM::EXPORT, L"Encoder_Options", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_Convert_Selected(CRM::EXPORT, L"Convert_Selected", L"none", CRM::eVersion0, true, false);
// iTunes_Files and iTunes_FilesCount form a pair, as do iTunes_Ringtones and
// iTunes_RingtonesCount. If the first rises by 1 for a transfer and the second by the number of
// files, transfers of 10 and 25 files leave 2 and 35. Mixing up the two objects would still
// compile and leave totals that look plausible.
OvCRM::CJorvoCrmInt g_crmEXPORT_iTunes_Files(CRM::EXPORT, L"iTunes_Files", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_iTunes_FilesCount(CRM::EXPORT, L"iTunes_FilesCount", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_iTunes_Playlists(CRM::EXPORT, L"iTunes_Playlists", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_iTunes_Ringtones(CRM::EXPORT, L"iTunes_Ringtones", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_iTunes_RingtonesCount(CRM::EXPORT, L"iTunes_RingtonesCount", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_iTunes_Synchronize(CRM::EXPORT, L"iTunes_Synchronize", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnOVCDR(CRM::EXPORT, L"BurnOVCDR", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnCD_Audio_Burner(CRM::EXPORT, L"BurnCD_Audio_Burner", L"none", CRM::eVersion0, true, false);
// Shares its key with BurnCD_Audio_Playlist_2 further down. Ten other counters are registered
// between the two, so the stores of the pair are not adjacent; each one reads the number as the
// other left it and adds its part.
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnCD_Audio_Playlist(CRM::EXPORT, L"BurnCD_Audio_Playlist", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnCD_Data(CRM::EXPORT, L"BurnCD_Data", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnDVD(CRM::EXPORT, L"BurnDVD", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnJPEG(CRM::EXPORT, L"BurnJPEG", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnSlideshow(CRM::EXPORT, L"BurnSlideshow", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnWMVHD(CRM::EXPORT, L"BurnWMVHD", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_EM_Calendar(CRM::EXPORT, L"EM_Calendar", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_EM_Desktop(CRM::EXPORT, L"EM_Desktop", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_EM_Email(CRM::EXPORT, L"EM_Email", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_EM_Exe(CRM::EXPORT, L"EM_Exe", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_EM_Screensaver(CRM::EXPORT, L"EM_Screensaver", L"none", CRM::eVersion0, true, false);
// The second object for the key BurnCD_Audio_Playlist. Its row in the table carries the other flag
// value than the first one's, so the flag belongs to the object and cannot be looked up by section
// and key.
OvCRM::CJorvoCrmInt g_crmEXPORT_BurnCD_Audio_Playlist_2(CRM::EXPORT, L"BurnCD_Audio_Playlist", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_VM_Export(CRM::EXPORT, L"VM_Export", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmEXPORT_VM_SaveAs(CRM::EXPORT, L"VM_SaveAs", L"none", CRM::eVersion0, true, false);
// GUI is the largest section in this list with 88 counters, and the sources AutoPlaylist_New,
// History_GoBack and History_GoForward and the maps Skin and Sorting store there too. A new key
// has to differ from all of these, as an equal key would silently join the totals.
OvCRM::CJorvoCrmInt g_crmGUI_Lirum_GoTo(CRM::GUI, L"Lirum_GoTo", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Lirum_Remove(CRM::GUI, L"Lirum_Remove", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Lirum_Set(CRM::GUI, L"Lirum_Set", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Filter_Click(CRM::GUI, L"Filter_Click", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Sort_Click(CRM::GUI, L"Sort_Click", L"none", CRM::eVersion0, true, false);
// Described as the number of times an additional filter column was added. Row in the key thus
// means a column on the screen, and the key cannot be corrected without losing the link to the
// stored total.
OvCRM::CJorvoCrmInt g_crmGUI_Filter_Row_Add(CRM::GUI, L"Filter_Row_Add", L"Wie oft wurde eine zus\u00e4tzliche Filterspalte hinzugef\u00fcgt?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Filter_Row_Changed(CRM::GUI, L"Filter_Row_Changed", L"Wie oft wurde \u201eFilter_Row_Changed\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Filter_Row_Remove(CRM::GUI, L"Filter_Row_Remove", L"Wie oft wurde \u201eFilter_Row_Remove\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
// Off and On need two counters because an amount of 0 or less is ignored and a count never goes
// down. Three times off and five times on are stored as 3 and 5; one counter taking +1 and -1
// would end at 5 and lose the rest.
OvCRM::CJorvoCrmInt g_crmGUI_Navigator_Off(CRM::GUI, L"Navigator_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Navigator_On(CRM::GUI, L"Navigator_On", L"none", CRM::eVersion0, true, false);
// The three Skin_SwitchTo keys lie under the prefix of the map g_crmMapSkin, which stores in GUI
// too and puts its entry text directly behind "Skin". An entry beginning with _SwitchTo could
// therefore meet one of these keys.
OvCRM::CJorvoCrmInt g_crmGUI_Skin_SwitchToBright(CRM::GUI, L"Skin_SwitchToBright", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Skin_SwitchToDark(CRM::GUI, L"Skin_SwitchToDark", L"none", CRM::eVersion0, true, false);
// Takes the changes that lead to neither of the two named kinds, so that Bright, Dark and Unknown
// together can cover every change of skin. Dropping it would make the shares of the other two look
// larger than they are.
OvCRM::CJorvoCrmInt g_crmGUI_Skin_SwitchToUnknown(CRM::GUI, L"Skin_SwitchToUnknown", L"none", CRM::eVersion0, true, false);
// Close and Open are totals over all runs and need not be equal. A playlist area that is open when
// the program ends may have been counted on opening and never on closing.
OvCRM::CJorvoCrmInt g_crmGUI_Playlist_Close(CRM::GUI, L"Playlist_Close", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Playlist_Open(CRM::GUI, L"Playlist_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Mode_Mini(CRM::GUI, L"Mode_Mini", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Button_Portable_Update(CRM::GUI, L"Tree_Button_Portable_Update", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Button_Playlist_New(CRM::GUI, L"Tree_Button_Playlist_New", L"none", CRM::eVersion0, true, false);
// The seven View_..._Start counters have partners ending in _Switch further down, for the same
// seven views. A new view therefore needs two counters and two table rows. The Start rows carry
// true in the table and the Switch rows false.
OvCRM::CJorvoCrmInt g_crmGUI_View_Detail_Start(CRM::GUI, L"View_Detail_Start", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_DetailFixed_Start(CRM::GUI, L"View_DetailFixed_Start", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_List_Start(CRM::GUI, L"View_List_Start", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_ListSimple_Start(CRM::GUI, L"View_ListSimple_Start", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Strip_Start(CRM::GUI, L"View_Strip_Start", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Thumbnail_Start(CRM::GUI, L"View_Thumbnail_Start", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_ThumbnailWOT_Start(CRM::GUI, L"View_ThumbnailWOT_Start", L"none", CRM::eVersion0, true, false);
// Ten Tree_Item_ counters, one for each kind of entry. Tree_Item_CD and Tree_Item_Folder_CD are
// different keys, as are the two for portables, so the folder and the item below it can be told
// apart in the file.
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Item_Burn(CRM::GUI, L"Tree_Item_Burn", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Item_CD(CRM::GUI, L"Tree_Item_CD", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Item_DB(CRM::GUI, L"Tree_Item_DB", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Item_Explorer(CRM::GUI, L"Tree_Item_Explorer", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Item_Folder_CD(CRM::GUI, L"Tree_Item_Folder_CD", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Item_Folder_Portable(CRM::GUI, L"Tree_Item_Folder_Portable", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Item_Online(CRM::GUI, L"Tree_Item_Online", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Item_Playlist(CRM::GUI, L"Tree_Item_Playlist", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Item_Portable(CRM::GUI, L"Tree_Item_Portable", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Item_WebradioStations(CRM::GUI, L"Tree_Item_WebradioStations", L"none", CRM::eVersion0, true, false);
// Described as the number of times the horizontal filter, the one beside the list, was switched
// off. The filter has three states, H, V and Off, and the six counters from here on cover each
// change from one state to a different one. Another state would take two counters for each state
// that exists, so six more.
OvCRM::CJorvoCrmInt g_crmGUI_Filter_From_H_to_Off(CRM::GUI, L"Filter_From_H_to_Off", L"Wie oft wurde der horizontale Filter ausgeschaltet?<br />Der horizontale Filter befindet sich neben der Liste.", CRM::eVersion1, true, false);
// One run as an example: the program starts with the horizontal filter, goes to the vertical one
// and then switches it off. Filter_Start_On_H, Filter_From_H_to_V and Filter_From_V_to_Off each
// gain 1; the other six counters of the group stay at 0 and write nothing.
OvCRM::CJorvoCrmInt g_crmGUI_Filter_From_H_to_V(CRM::GUI, L"Filter_From_H_to_V", L"Wie oft wurde \u201eFilter_From_H_to_V\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Filter_From_Off_to_H(CRM::GUI, L"Filter_From_Off_to_H", L"Wie oft wurde \u201eFilter_From_Off_to_H\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Filter_From_Off_to_V(CRM::GUI, L"Filter_From_Off_to_V", L"Wie oft wurde \u201eFilter_From_Off_to_V\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Filter_From_V_to_H(CRM::GUI, L"Filter_From_V_to_H", L"Wie oft wurde \u201eFilter_From_V_to_H\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
// Described as the number of times the vertical filter was switched off, with the note that it is
// the one above the list. H and V in the keys thus name the place of the filter, beside or above,
// which the letters alone do not make plain.
OvCRM::CJorvoCrmInt g_crmGUI_Filter_From_V_to_Off(CRM::GUI, L"Filter_From_V_to_Off", L"Wie oft wurde der vertikale Filter ausgeschaltet?<br />Der vertikale Filter befindet sich \u00fcber der Liste.", CRM::eVersion1, true, false);
// Described as how often the filters were off while the program started. Together with the next
// two it records the state at the start. If exactly one of the three is counted in each run, their
// sum is the number of starts and gives the base for shares.
OvCRM::CJorvoCrmInt g_crmGUI_Filter_Start_Off(CRM::GUI, L"Filter_Start_Off", L"Wie oft waren die Filter w\u00e4hrend des Programmstarts ausgeschaltet?", CRM::eVersion1, true, false);
// The horizontal filter being on at the start. Changes made later in the run belong to the
// Filter_From_ counters; without a separate figure for the start, a user who never touches the
// filter would leave no trace of which one is in use.
OvCRM::CJorvoCrmInt g_crmGUI_Filter_Start_On_H(CRM::GUI, L"Filter_Start_On_H", L"Wie oft war der horizontale Filter w\u00e4hrend des Programmstarts eingeschaltet?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Filter_Start_On_V(CRM::GUI, L"Filter_Start_On_V", L"Wie oft wurde \u201eFilter_Start_On_V\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
// Search is also a key of WEBRADIO. When totals are compared or copied, the section has to go
// along, or searches of two different places would be mixed.
OvCRM::CJorvoCrmInt g_crmGUI_Search(CRM::GUI, L"Search", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Cover(CRM::GUI, L"View_Cover", L"none", CRM::eVersion0, true, false);
// View_List is a third key beside View_List_Start and View_List_Switch. A key is matched as a
// whole, so neither of the longer ones touches this number.
OvCRM::CJorvoCrmInt g_crmGUI_View_List(CRM::GUI, L"View_List", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Panorama(CRM::GUI, L"View_Panorama", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_PanoramaTouch(CRM::GUI, L"View_PanoramaTouch", L"none", CRM::eVersion0, true, false);
// Cover, Detail and List each have a plain key and one ending in _Toggle. The two record different
// ways to the same view and neither includes the other; the use of a view is the sum of both,
// provided that no place counts on both objects for one action.
OvCRM::CJorvoCrmInt g_crmGUI_View_Explorer_Cover(CRM::GUI, L"View_Explorer_Cover", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Explorer_Cover_Toggle(CRM::GUI, L"View_Explorer_Cover_Toggle", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Explorer_Detail(CRM::GUI, L"View_Explorer_Detail", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Explorer_Detail_Toggle(CRM::GUI, L"View_Explorer_Detail_Toggle", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Explorer_List(CRM::GUI, L"View_Explorer_List", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Explorer_List_Toggle(CRM::GUI, L"View_Explorer_List_Toggle", L"none", CRM::eVersion0, true, false);
// Tree_Off, Tree_On and Tree_Toggle are three independent numbers. Toggle says nothing about the
// resulting state, so On minus Off alone does not yield the present state of the tree.
OvCRM::CJorvoCrmInt g_crmGUI_View_Explorer_Tree_Off(CRM::GUI, L"View_Explorer_Tree_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Explorer_Tree_On(CRM::GUI, L"View_Explorer_Tree_On", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Explorer_Tree_Toggle(CRM::GUI, L"View_Explorer_Tree_Toggle", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Online_Favourite_Add(CRM::GUI, L"Online_Favourite_Add", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Online_Home(CRM::GUI, L"Online_Home", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Online_Reload(CRM::GUI, L"Online_Reload", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Online_Stop(CRM::GUI, L"Online_Stop", L"none", CRM::eVersion0, true, false);
// Only a number is kept for Online_URL: the object is an integer counter, and no address passes
// into the statistics through it. Recording texts would take an OvString or a counter map.
OvCRM::CJorvoCrmInt g_crmGUI_Online_URL(CRM::GUI, L"Online_URL", L"none", CRM::eVersion0, true, false);
// Cancel, Next and Previous count uses of three controls. They are not outcomes of the same
// question, so their sum has no meaning as a number of progress windows.
OvCRM::CJorvoCrmInt g_crmGUI_Progress_Cancel(CRM::GUI, L"Progress_Cancel", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Progress_Next(CRM::GUI, L"Progress_Next", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Progress_Previous(CRM::GUI, L"Progress_Previous", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_VM_Toolbars_Moving_Switch(CRM::GUI, L"VM_Toolbars_Moving_Switch", L"none", CRM::eVersion0, true, false);
// Nine fixed sort orders end in _Switch. The map g_crmMapSorting stores in the same section too,
// with keys made at run time behind the prefix Sorting; as these begin with Sort_, the two groups
// cannot touch each other.
OvCRM::CJorvoCrmInt g_crmGUI_Sort_DateCreate_Switch(CRM::GUI, L"Sort_DateCreate_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Sort_DateModify_Switch(CRM::GUI, L"Sort_DateModify_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Sort_Group_Switch(CRM::GUI, L"Sort_Group_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Sort_Manual_Switch(CRM::GUI, L"Sort_Manual_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Sort_Name_Switch(CRM::GUI, L"Sort_Name_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Sort_Path_Switch(CRM::GUI, L"Sort_Path_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Sort_Rating_Switch(CRM::GUI, L"Sort_Rating_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Sort_Size_Switch(CRM::GUI, L"Sort_Size_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Sort_Type_Switch(CRM::GUI, L"Sort_Type_Switch", L"none", CRM::eVersion0, true, false);
// Steps down and steps up are kept apart, as a counter accepts no negative amounts. With 4 here
// and 7 under ThumbnailSize_Increase the net change is 3 steps up, while the 11 steps in all show
// how much the control was used.
OvCRM::CJorvoCrmInt g_crmGUI_ThumbnailSize_Decrease(CRM::GUI, L"ThumbnailSize_Decrease", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_ThumbnailSize_Increase(CRM::GUI, L"ThumbnailSize_Increase", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_DetailFixed_Switch(CRM::GUI, L"View_DetailFixed_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Detail_Switch(CRM::GUI, L"View_Detail_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_ListSimple_Switch(CRM::GUI, L"View_ListSimple_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_List_Switch(CRM::GUI, L"View_List_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Strip_Switch(CRM::GUI, L"View_Strip_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_ThumbnailWOT_Switch(CRM::GUI, L"View_ThumbnailWOT_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_View_Thumbnail_Switch(CRM::GUI, L"View_Thumbnail_Switch", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmGUI_Tree_Button_Online_Bookmark_Add(CRM::GUI, L"Tree_Button_Online_Bookmark_Add", L"none", CRM::eVersion0, true, false);
// The divisor for ThumbnailSize_Sum. A size cannot be averaged from an accumulating number alone,
// because after several runs the file holds a sum with no trace of how many values went in.
OvCRM::CJorvoCrmInt g_crmGUI_ThumbnailSize_CountCounter(CRM::GUI, L"ThumbnailSize_CountCounter", L"none", CRM::eVersion0, true, false);
// Sizes of 100 in one run and 150 in the next leave 250 here. If ThumbnailSize_CountCounter rose
// by 1 each time, it holds 2 and the mean is 125. Counting one object without the other would
// shift the mean for good, since totals are never reset here.
OvCRM::CJorvoCrmInt g_crmGUI_ThumbnailSize_Sum(CRM::GUI, L"ThumbnailSize_Sum", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Bobbel_Click(CRM::HELP, L"Bobbel_Click", L"none", CRM::eVersion0, true, false);
// The parts 01, 05 and Infinite are mere text of three keys. The objects know no limits; the place
// that counts has to decide which of the three is raised, and a changed limit needs a new key if
// old and new counts are not to be mixed.
OvCRM::CJorvoCrmInt g_crmHELP_Bobbels_Show_01(CRM::HELP, L"Bobbels_Show_01", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Bobbels_Show_05(CRM::HELP, L"Bobbels_Show_05", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Bobbels_Show_Infinite(CRM::HELP, L"Bobbels_Show_Infinite", L"none", CRM::eVersion0, true, false);
// Start, Toggle and End each have an Off and an On counter. A run that starts on and is switched
// off once leaves 1 under Start_On, Toggle_Off and End_Off, when each is counted at its moment.
// End_On over all ends then shows in how many runs the feature survived.
OvCRM::CJorvoCrmInt g_crmHELP_Bobbels_Start_Off(CRM::HELP, L"Bobbels_Start_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Bobbels_Start_On(CRM::HELP, L"Bobbels_Start_On", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Bobbels_Toggle_Off(CRM::HELP, L"Bobbels_Toggle_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Bobbels_Toggle_On(CRM::HELP, L"Bobbels_Toggle_On", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Bobbels_End_Off(CRM::HELP, L"Bobbels_End_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Bobbels_End_On(CRM::HELP, L"Bobbels_End_On", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Tutorial_Tooltip(CRM::HELP, L"Tutorial_Tooltip", L"none", CRM::eVersion0, true, false);
// A link counter and an Open counter exist for both Intro_1_Import and Intro_4_ready. The mixed
// case of "ready" is part of the stored text and should be copied exactly when the key is used
// elsewhere.
OvCRM::CJorvoCrmInt g_crmHELP_Intro_1_Import_Link(CRM::HELP, L"Intro_1_Import_Link", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Intro_4_ready_Link(CRM::HELP, L"Intro_4_ready_Link", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Intro_1_Import_Open(CRM::HELP, L"Intro_1_Import_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_Intro_4_ready_Open(CRM::HELP, L"Intro_4_ready_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_PromoScreen_Video(CRM::HELP, L"PromoScreen_Video", L"none", CRM::eVersion0, true, false);
// Next counts inside a dialog that Open counts as a whole, so Next may well be the larger one.
// With 20 here and 8 under TipOfTheDay_Open, 2.5 further tips were read on average for each
// opening.
OvCRM::CJorvoCrmInt g_crmHELP_TipOfTheDay_Next(CRM::HELP, L"TipOfTheDay_Next", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmHELP_TipOfTheDay_Open(CRM::HELP, L"TipOfTheDay_Open", L"none", CRM::eVersion0, true, false);
// No and Yes are the two answers to one check, so their sum is the number of checks. With 10 here
// and 30 under Yes, metadata was present in 75 percent. If neither key is in the file there was no
// check, and the share has no base to divide by.
OvCRM::CJorvoCrmInt g_crmID3_AAC_Metadata_Available_No(CRM::ID3, L"AAC_Metadata_Available_No", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_AAC_Metadata_Available_Yes(CRM::ID3, L"AAC_Metadata_Available_Yes", L"none", CRM::eVersion0, true, false);
// Described as how often metadata found at FreeDB was assigned. It is the last step after
// FreeDB_Search, and the distance between the two shows how many searches led to nothing that was
// used.
OvCRM::CJorvoCrmInt g_crmID3_FreeDB_Apply(CRM::ID3, L"FreeDB_Apply", L"Wie oft wurden bei FreeDB gefundene Metadaten zugewiesen?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmID3_FreeDB_CD_not_found(CRM::ID3, L"FreeDB_CD_not_found", L"Wie oft wurde \u201eFreeDB_CD_not_found\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
// Described as how often no connection to FreeDB could be made. It is kept apart from
// FreeDB_CD_not_found, so a service that could not be reached does not look like a disc that is
// unknown there.
OvCRM::CJorvoCrmInt g_crmID3_FreeDB_No_Connection(CRM::ID3, L"FreeDB_No_Connection", L"Wie oft konnte keine Verbindung mit FreeDB hergestellt werden?", CRM::eVersion1, true, false);
// Described as how often the search for metadata by way of FreeDB was started, so it counts
// attempts, whatever came of them. It is the base for the three results: 20 searches, 2 without
// connection, 5 not found and 9 applied leave 4 found but not used.
OvCRM::CJorvoCrmInt g_crmID3_FreeDB_Search(CRM::ID3, L"FreeDB_Search", L"Wie oft wurde die Suche nach Metadaten mittels FreeDB gestartet?", CRM::eVersion1, true, false);
// Change and Change_not separate edits that altered the text from those that did not. Both are
// needed, because an edit left without a change would otherwise leave no trace and the field would
// seem to be used less than it is.
OvCRM::CJorvoCrmInt g_crmID3_InPlaceEdit_Change(CRM::ID3, L"InPlaceEdit_Change", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_InPlaceEdit_Change_not(CRM::ID3, L"InPlaceEdit_Change_not", L"none", CRM::eVersion0, true, false);
// The first of three objects with the key ID3InfoDlgOpen; the other two come later in this
// section. Three places can thus count on objects of their own and still give one total: 1, 2 and
// 5 add 8 to the stored number.
OvCRM::CJorvoCrmInt g_crmID3_ID3InfoDlgOpen(CRM::ID3, L"ID3InfoDlgOpen", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_Artist_CleanUp(CRM::ID3, L"Artist_CleanUp", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_Artist_Standardize(CRM::ID3, L"Artist_Standardize", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_Frame_EQ(CRM::ID3, L"Frame_EQ", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_Frame_Reverb(CRM::ID3, L"Frame_Reverb", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_Frame_Size(CRM::ID3, L"Frame_Size", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_AAC_Metadata_Write(CRM::ID3, L"AAC_Metadata_Write", L"none", CRM::eVersion0, true, false);
// Count and Open belong to the same dialog but measure different things. If Count takes the number
// of renamed files, it has to be raised with +=, where an amount of 0 changes nothing, so a dialog
// that renames no file shows up under MultiRename_Open alone.
OvCRM::CJorvoCrmInt g_crmID3_MultiRename_Count(CRM::ID3, L"MultiRename_Count", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_MultiRename_Open(CRM::ID3, L"MultiRename_Open", L"none", CRM::eVersion0, true, false);
// Described as how often the dialog was ended after the user had worked with it. Closing it
// untouched is not meant to be counted, so TagFromFileName_Open can be larger, and the difference
// is the number of times it was opened and left unused.
OvCRM::CJorvoCrmInt g_crmID3_TagFromFileName_Close_Action(CRM::ID3, L"TagFromFileName_Close_Action", L"Wie oft wurde der Dialog beendet? Vor dem Beenden hat der Nutzer jedoch mit dem Dialog gearbeitet.", CRM::eVersion1, true, false);
// Described as how often a new column, that is a tag, was added. The note warns that the number
// comes out far higher than expected, since changing a marking leads to a new column as well. It
// must not be read as the number of tags that were really assigned.
OvCRM::CJorvoCrmInt g_crmID3_TagFromFileName_Tag_Add(CRM::ID3, L"TagFromFileName_Tag_Add", L"Wie oft wurde eine neue Spalte (ein Tag) hinzugef\u00fcgt?<br />Anmerkung: Dieser Z\u00e4hler wird viel h\u00f6hrer ausfallen als erwartet, da auch \u00c4nderungen an der Markierung zu einer neuen Spalte f\u00fchren.", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmID3_TagFromFileName_Tag_Remove(CRM::ID3, L"TagFromFileName_Tag_Remove", L"Wie oft wurde \u201eTagFromFileName_Tag_Remove\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmID3_TagFromFileName_Open(CRM::ID3, L"TagFromFileName_Open", L"Wie oft wurde \u201eTagFromFileName_Open\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmID3_Online_Get(CRM::ID3, L"Online_Get", L"none", CRM::eVersion0, true, false);
// The endings 3, No, 2 and 1 of the Online_Get_Begin counters are part of their keys, unlike the
// _2 and _3 of ID3InfoDlgOpen, which appear in C++ names alone. These are four separate totals,
// and merging them as if they were duplicates would lose the distinction.
OvCRM::CJorvoCrmInt g_crmID3_Online_Get_Begin_3(CRM::ID3, L"Online_Get_Begin_3", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_Online_Get_Begin_No(CRM::ID3, L"Online_Get_Begin_No", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_Online_Get_Begin_2(CRM::ID3, L"Online_Get_Begin_2", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_Online_Get_Begin_1(CRM::ID3, L"Online_Get_Begin_1", L"none", CRM::eVersion0, true, false);
// End and Success are counted apart. If each successful fetch is counted on both, 12 ends and 9
// successes mean that 3 fetches ended without a result.
OvCRM::CJorvoCrmInt g_crmID3_Online_Get_End(CRM::ID3, L"Online_Get_End", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_Online_Get_Success(CRM::ID3, L"Online_Get_Success", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_ZerezAV_Apply_manual(CRM::ID3, L"ZerezAV_Apply_manual", L"none", CRM::eVersion0, true, false);
// Same key as ID3InfoDlgOpen and _3. The first object's table row carries true, the rows of these
// two false, so code that walks the table and goes by the flag meets only part of the objects
// behind this one stored number.
OvCRM::CJorvoCrmInt g_crmID3_ID3InfoDlgOpen_2(CRM::ID3, L"ID3InfoDlgOpen", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_ID3InfoDlgOpen_3(CRM::ID3, L"ID3InfoDlgOpen", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_ZerezAVNow(CRM::ID3, L"ZerezAVNow", L"none", CRM::eVersion0, true, false);
// FreeDBSearchCD and FreeDB_Search are different keys in one section, so they build two totals.
// Changing the text of one to match the other would merge the numbers, and they could not be
// separated again.
OvCRM::CJorvoCrmInt g_crmID3_FreeDBSearchCD(CRM::ID3, L"FreeDBSearchCD", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_SynchronizeID3(CRM::ID3, L"SynchronizeID3", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_ZerezAVResults(CRM::ID3, L"ZerezAVResults", L"none", CRM::eVersion0, true, false);
// TrimAll and TrimOne count actions, not titles: one use of TrimAll is 1 no matter how many titles
// it touched, as long as it is counted with ++.
OvCRM::CJorvoCrmInt g_crmID3_ZerezAVTrimAll(CRM::ID3, L"ZerezAVTrimAll", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmID3_ZerezAVTrimOne(CRM::ID3, L"ZerezAVTrimOne", L"none", CRM::eVersion0, true, false);
// Four imports, CD, Music, Download and Portable, have an _OK key here and an _Open key below. If
// both are counted for one dialog, 9 times opened and 6 times confirmed leave 3 dialogs that were
// given up. OK on its own would hide those.
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_CD_OK(CRM::IMPORT, L"Import_CD_OK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_Music_OK(CRM::IMPORT, L"Import_Music_OK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_Download_OK(CRM::IMPORT, L"Import_Download_OK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_Portable_OK(CRM::IMPORT, L"Import_Portable_OK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_CD_Open(CRM::IMPORT, L"Import_CD_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_Music_Open(CRM::IMPORT, L"Import_Music_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_Download_Open(CRM::IMPORT, L"Import_Download_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_Portable_Open(CRM::IMPORT, L"Import_Portable_Open", L"none", CRM::eVersion0, true, false);
// The key is spelled with hyphens, which a C++ name cannot contain; hence the underscores in the
// object's name. The same goes for the two other iTunes-Library counters. Deriving the key from
// the object's name would miss the stored total in these three cases.
OvCRM::CJorvoCrmInt g_crmIMPORT_iTunes_Library_Cover_Count(CRM::IMPORT, L"iTunes-Library-Cover-Count", L"none", CRM::eVersion0, true, false);
// The Trace_ counters follow a way through the import by button or by menu. Button and menu have
// separate keys for DB, Device and Zomra, so the use of both ways can be compared, and a total for
// one target is the sum of two numbers.
OvCRM::CJorvoCrmInt g_crmIMPORT_Trace_Button_Zomra_Zomra(CRM::IMPORT, L"Trace_Button_Zomra_Zomra", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Trace_Button_Import_DB(CRM::IMPORT, L"Trace_Button_Import_DB", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Trace_Button_Import_Device(CRM::IMPORT, L"Trace_Button_Import_Device", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Trace_Button_Import_Zomra(CRM::IMPORT, L"Trace_Button_Import_Zomra", L"none", CRM::eVersion0, true, false);
// Trace_Unfinished exists in PRINT too, as a separate total. It takes the ways that were begun and
// not ended, which without it could only be guessed from the gaps between the other Trace_
// numbers.
OvCRM::CJorvoCrmInt g_crmIMPORT_Trace_Unfinished(CRM::IMPORT, L"Trace_Unfinished", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Trace_Menu_DB(CRM::IMPORT, L"Trace_Menu_DB", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Trace_Menu_Device(CRM::IMPORT, L"Trace_Menu_Device", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Trace_Menu_Zomra(CRM::IMPORT, L"Trace_Menu_Zomra", L"none", CRM::eVersion0, true, false);
// Ignore, Import and Open are possible answers to what ExternMedia_Show counts. If one answer is
// counted for each showing, the three add up to Show; a smaller sum means showings that got no
// answer.
OvCRM::CJorvoCrmInt g_crmIMPORT_ExternMedia_Ignore(CRM::IMPORT, L"ExternMedia_Ignore", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_ExternMedia_Import(CRM::IMPORT, L"ExternMedia_Import", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_ExternMedia_Open(CRM::IMPORT, L"ExternMedia_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_ExternMedia_Show(CRM::IMPORT, L"ExternMedia_Show", L"none", CRM::eVersion0, true, false);
// Two counters instead of one state: the file then tells how often the preview was switched each
// way, but not whether it is on at the moment.
OvCRM::CJorvoCrmInt g_crmIMPORT_Cover_Preview_Off(CRM::IMPORT, L"Cover_Preview_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Cover_Preview_On(CRM::IMPORT, L"Cover_Preview_On", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_SetTab_DB(CRM::IMPORT, L"SetTab_DB", L"none", CRM::eVersion0, true, false);
// SetTab_DlgCount is meant to stand beside the SetTab_ counters as their base. With 10 dialogs and
// 4 under SetTab_DB, a change to that tab happened 0.4 times a dialog. The tab counters alone
// would not show whether 4 is a lot.
OvCRM::CJorvoCrmInt g_crmIMPORT_SetTab_DlgCount(CRM::IMPORT, L"SetTab_DlgCount", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_SetTab_Zomra(CRM::IMPORT, L"SetTab_Zomra", L"none", CRM::eVersion0, true, false);
// Nine Playlist_ counters, one for each file format, are spread over this section and do not stand
// together. Look through the whole section before adding a format, because a second object with an
// existing key would not be reported as an error; its counts would just be added.
OvCRM::CJorvoCrmInt g_crmIMPORT_Playlist_iTunes_TXT(CRM::IMPORT, L"Playlist_iTunes_TXT", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_iTunes_Library_Cover(CRM::IMPORT, L"iTunes-Library-Cover", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_iTunes_Library(CRM::IMPORT, L"iTunes-Library", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Playlist_iTunes_XML(CRM::IMPORT, L"Playlist_iTunes_XML", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Playlist_PLS(CRM::IMPORT, L"Playlist_PLS", L"none", CRM::eVersion0, true, false);
// Import_CD_Data has its counterpart Import_CD_Audio near the end of the section. Both differ from
// Import_CD_Open and Import_CD_OK, which concern a dialog, so one import may raise several of
// these numbers.
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_CD_Data(CRM::IMPORT, L"Import_CD_Data", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_Download(CRM::IMPORT, L"Import_Download", L"none", CRM::eVersion0, true, false);
// CDRip_CD and CDRip_CDAudioBook name two kinds of disc, while CDRip_DlgOpen counts the dialog.
// Adding all three would mix openings with discs.
OvCRM::CJorvoCrmInt g_crmIMPORT_CDRip_CD(CRM::IMPORT, L"CDRip_CD", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_CDRip_CDAudioBook(CRM::IMPORT, L"CDRip_CDAudioBook", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_CDRip_DlgOpen(CRM::IMPORT, L"CDRip_DlgOpen", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Playlist_CUE(CRM::IMPORT, L"Playlist_CUE", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Playlist_M3U(CRM::IMPORT, L"Playlist_M3U", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Playlist_OvPL(CRM::IMPORT, L"Playlist_OvPL", L"none", CRM::eVersion0, true, false);
// Continues the pairs of _OK and _Open from the start of the section for a fifth import. It can be
// evaluated in the same way, but its two table rows carry false, where those of the first four
// carry true.
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_TrimStreamMarker_OK(CRM::IMPORT, L"Import_TrimStreamMarker_OK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_TrimStreamMarker_Open(CRM::IMPORT, L"Import_TrimStreamMarker_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Scan(CRM::IMPORT, L"Scan", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Scan_SelectDevice(CRM::IMPORT, L"Scan_SelectDevice", L"none", CRM::eVersion0, true, false);
// The third tab beside SetTab_DB and SetTab_Zomra. The share of one tab needs all three numbers,
// though this one is registered much later than the others.
OvCRM::CJorvoCrmInt g_crmIMPORT_SetTab_Device(CRM::IMPORT, L"SetTab_Device", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Import_CD_Audio(CRM::IMPORT, L"Import_CD_Audio", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Playlist_M3X(CRM::IMPORT, L"Playlist_M3X", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Playlist_VUZ(CRM::IMPORT, L"Playlist_VUZ", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmIMPORT_Playlist_PLV(CRM::IMPORT, L"Playlist_PLV", L"none", CRM::eVersion0, true, false);
// The spelling Mulitmedia is part of the stored key and of the object's name. Existing statistics
// files hold their total under exactly this text, so a different spelling in the key would open a
// second total beginning at 0.
OvCRM::CJorvoCrmInt g_crmMISC_Mulitmedia_Keyboard_Key(CRM::MISC, L"Mulitmedia_Keyboard_Key", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmMISC_Edit_Extensions(CRM::MISC, L"Edit_Extensions", L"none", CRM::eVersion0, true, false);
// Normalize and the other MODULES keys count starts of a function, one key for each. As the keys
// carry no common beginning, the section is what holds the group together.
OvCRM::CJorvoCrmInt g_crmMODULES_Normalize(CRM::MODULES, L"Normalize", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmMODULES_Workshops(CRM::MODULES, L"Workshops", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmMODULES_OptionsOpen(CRM::MODULES, L"OptionsOpen", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmMODULES_FavoritesAdd(CRM::MODULES, L"FavoritesAdd", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmMODULES_FavoritesMenu(CRM::MODULES, L"FavoritesMenu", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmMODULES_Tessvane(CRM::MODULES, L"Tessvane", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmMODULES_RecordComment(CRM::MODULES, L"RecordComment", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmMODULES_SlideShow(CRM::MODULES, L"SlideShow", L"none", CRM::eVersion0, true, false);
// MakePrivate, Disable and Enable are totals over time. Equal numbers for Enable and Disable do
// not prove that the feature is off now, because the state before the first count is not recorded.
OvCRM::CJorvoCrmInt g_crmMULTIUSER_MakePrivate(CRM::MULTIUSER, L"MakePrivate", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmMULTIUSER_Disable(CRM::MULTIUSER, L"Disable", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmMULTIUSER_Enable(CRM::MULTIUSER, L"Enable", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNETWORK_Directory_Add(CRM::NETWORK, L"Directory_Add", L"none", CRM::eVersion0, true, false);
// UNCBrowse stands apart from UNCAdd, UNCDelete and UNCEdit, which follow after UPnPChangeDir.
// Browsing without adding anything raises this number alone, so it may exceed the three others
// together.
OvCRM::CJorvoCrmInt g_crmNETWORK_UNCBrowse(CRM::NETWORK, L"UNCBrowse", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNETWORK_UPnPChangeDir(CRM::NETWORK, L"UPnPChangeDir", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNETWORK_UNCAdd(CRM::NETWORK, L"UNCAdd", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNETWORK_UNCDelete(CRM::NETWORK, L"UNCDelete", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNETWORK_UNCEdit(CRM::NETWORK, L"UNCEdit", L"none", CRM::eVersion0, true, false);
// Keys as short as Help, Off and On are unambiguous only inside NEWS. They would be the first to
// clash if two sections were ever merged or given the same name by the resolver.
OvCRM::CJorvoCrmInt g_crmNEWS_Help(CRM::NEWS, L"Help", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNEWS_Off(CRM::NEWS, L"Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNEWS_On(CRM::NEWS, L"On", L"none", CRM::eVersion0, true, false);
// Sale, Update and Workshop each have an _Action and a _Received counter. With 40 received and 6
// acted upon, 15 percent of the messages led to something. If nothing was received the key is
// absent and there is nothing to divide by.
OvCRM::CJorvoCrmInt g_crmNEWS_Sale_Action(CRM::NEWS, L"Sale_Action", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNEWS_Sale_Received(CRM::NEWS, L"Sale_Received", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNEWS_Update_Action(CRM::NEWS, L"Update_Action", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNEWS_Update_Received(CRM::NEWS, L"Update_Received", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNEWS_Workshop_Action(CRM::NEWS, L"Workshop_Action", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmNEWS_Workshop_Received(CRM::NEWS, L"Workshop_Received", L"none", CRM::eVersion0, true, false);
// Opening the dialog and confirming it are counted apart again, in the order OK, then Open. The
// order of definition has no influence on the numbers, because each store touches just its own
// key.
OvCRM::CJorvoCrmInt g_crmONLINE_Homepage_Change_OK(CRM::ONLINE, L"Homepage_Change_OK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_Homepage_Change_Open(CRM::ONLINE, L"Homepage_Change_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_Feedback_View(CRM::ONLINE, L"Feedback_View", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_Question(CRM::ONLINE, L"Question", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_ScreenSharingGuest(CRM::ONLINE, L"ScreenSharingGuest", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_ScreenSharingHost(CRM::ONLINE, L"ScreenSharingHost", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_Training(CRM::ONLINE, L"Training", L"none", CRM::eVersion0, true, false);
// Each of these online functions has one counter, so the numbers show how popular they are
// relative to each other, but not how many different people used them: one user calling ten times
// and ten users calling once look the same in a summed total.
OvCRM::CJorvoCrmInt g_crmONLINE_Kobin(CRM::ONLINE, L"Kobin", L"none", CRM::eVersion0, true, false);
// Feedback runs over three counters: Open and Send here, and Feedback_View a few places above.
// Opened 10 times and sent 4 times means that 6 forms were left, if both are counted for the same
// form.
OvCRM::CJorvoCrmInt g_crmONLINE_Feedback_Open(CRM::ONLINE, L"Feedback_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_Feedback_Send(CRM::ONLINE, L"Feedback_Send", L"none", CRM::eVersion0, true, false);
// UseKuvex and KuvexExports, like UseZomra and ZomraExports, give two views of one service. One
// use may include several exports or none, so neither number can be derived from the other.
OvCRM::CJorvoCrmInt g_crmONLINE_UseKuvex(CRM::ONLINE, L"UseKuvex", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_KuvexExports(CRM::ONLINE, L"KuvexExports", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_UseZomra(CRM::ONLINE, L"UseZomra", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_ZomraExports(CRM::ONLINE, L"ZomraExports", L"none", CRM::eVersion0, true, false);
// Cancel, Download and Play stand together, while TitleList_Buy follows at the end of the section
// and has the other flag value in the table. For all ways in which the list was left, four numbers
// have to be taken into account.
OvCRM::CJorvoCrmInt g_crmONLINE_TitleList_Cancel(CRM::ONLINE, L"TitleList_Cancel", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_TitleList_Download(CRM::ONLINE, L"TitleList_Download", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_TitleList_Play(CRM::ONLINE, L"TitleList_Play", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_AllQuestionsAndAnswers(CRM::ONLINE, L"AllQuestionsAndAnswers", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_Blog(CRM::ONLINE, L"Blog", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_Community(CRM::ONLINE, L"Community", L"none", CRM::eVersion0, true, false);
// The key Podcast in ONLINE and the section PODCAST with its key Listen are unrelated. Neither
// count is carried over into the other.
OvCRM::CJorvoCrmInt g_crmONLINE_Podcast(CRM::ONLINE, L"Podcast", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_Website(CRM::ONLINE, L"Website", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmONLINE_TitleList_Buy(CRM::ONLINE, L"TitleList_Buy", L"none", CRM::eVersion0, true, false);
// DestructiveOff and DestructiveOn count a mode by its two values, and DestructiveSwitch a few
// places below counts the switching. If a start in one mode is counted too, On plus Off can be
// larger than Switch.
OvCRM::CJorvoCrmInt g_crmPHOTOFX_DestructiveOff(CRM::PHOTOFX, L"DestructiveOff", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_DestructiveOn(CRM::PHOTOFX, L"DestructiveOn", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_AutoColor(CRM::PHOTOFX, L"AutoColor", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_AutoLight(CRM::PHOTOFX, L"AutoLight", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_BlackWhite(CRM::PHOTOFX, L"BlackWhite", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_Bypass(CRM::PHOTOFX, L"Bypass", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_DestructiveSwitch(CRM::PHOTOFX, L"DestructiveSwitch", L"none", CRM::eVersion0, true, false);
// Nine FC_ counters, one for each function. FC_Default is a key like the others and not a
// catch-all: a function without a counter of its own is counted nowhere unless its place counts on
// this object deliberately.
OvCRM::CJorvoCrmInt g_crmPHOTOFX_FC_Artistic(CRM::PHOTOFX, L"FC_Artistic", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_FC_AreaBrightness(CRM::PHOTOFX, L"FC_AreaBrightness", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_FC_Caption(CRM::PHOTOFX, L"FC_Caption", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_FC_CloneArea(CRM::PHOTOFX, L"FC_CloneArea", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_FC_CorrectImage(CRM::PHOTOFX, L"FC_CorrectImage", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_FC_Default(CRM::PHOTOFX, L"FC_Default", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_FC_EditDetail(CRM::PHOTOFX, L"FC_EditDetail", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_FC_ObjectExtract(CRM::PHOTOFX, L"FC_ObjectExtract", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_FC_Painting(CRM::PHOTOFX, L"FC_Painting", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_Fixation(CRM::PHOTOFX, L"Fixation", L"none", CRM::eVersion0, true, false);
// SetOff and SetOn count the setting being changed, PanoramaAutoStart further below is a separate
// key. A setting that nobody ever changes leaves no entry, whatever its value is.
OvCRM::CJorvoCrmInt g_crmPHOTOFX_PanoramaSetOff(CRM::PHOTOFX, L"PanoramaSetOff", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_PanoramaSetOn(CRM::PHOTOFX, L"PanoramaSetOn", L"none", CRM::eVersion0, true, false);
// Reset counts how often changes were thrown away as a whole, ReDo and UnDo at the end of the
// section how often in single steps. The three together show how much editing was taken back.
OvCRM::CJorvoCrmInt g_crmPHOTOFX_Reset(CRM::PHOTOFX, L"Reset", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_Sepia(CRM::PHOTOFX, L"Sepia", L"none", CRM::eVersion0, true, false);
// TextOptions and the later TextOptionsOK follow the pattern of a dialog and its confirmation
// without the usual _Open and _OK. The distance between the numbers is the number of dialogs left
// without confirming, if both are counted there.
OvCRM::CJorvoCrmInt g_crmPHOTOFX_TextOptions(CRM::PHOTOFX, L"TextOptions", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_WhitePoint(CRM::PHOTOFX, L"WhitePoint", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_OptimizeFullScreen(CRM::PHOTOFX, L"OptimizeFullScreen", L"none", CRM::eVersion0, true, false);
// For this counter and the next, the description repeats the key instead of "none", although the
// version is 0. A test for "none" would therefore take these two as described.
OvCRM::CJorvoCrmInt g_crmPHOTOFX_RotationLeft(CRM::PHOTOFX, L"RotationLeft", L"RotationLeft", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_RotationRight(CRM::PHOTOFX, L"RotationRight", L"RotationRight", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_SetRectangle(CRM::PHOTOFX, L"SetRectangle", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_PanoramaAutoStart(CRM::PHOTOFX, L"PanoramaAutoStart", L"none", CRM::eVersion0, true, false);
// ApplyToAll counts the action once, not the pictures it reaches. Ten pictures changed in one go
// leave 1, so the totals of the single effects and this one have different units.
OvCRM::CJorvoCrmInt g_crmPHOTOFX_ApplyToAll(CRM::PHOTOFX, L"ApplyToAll", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_Horizon(CRM::PHOTOFX, L"Horizon", L"none", CRM::eVersion0, true, false);
// Automatic and manual red eye correction are counted apart. A picture corrected automatically and
// then again by hand raises both, so the sum is the number of corrections and not of pictures.
OvCRM::CJorvoCrmInt g_crmPHOTOFX_RedEyeAuto(CRM::PHOTOFX, L"RedEyeAuto", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_RedEyeManual(CRM::PHOTOFX, L"RedEyeManual", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_TextOptionsOK(CRM::PHOTOFX, L"TextOptionsOK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_ReDo(CRM::PHOTOFX, L"ReDo", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPHOTOFX_UnDo(CRM::PHOTOFX, L"UnDo", L"none", CRM::eVersion0, true, false);
// WEBRADIO has a Record key as well, and the map g_crmMapRecord stores in this section with keys
// beginning with mapCRMRecord. All three remain separate numbers, since section and full key both
// have to match.
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Record(CRM::PLAY_CONTROL, L"Record", L"none", CRM::eVersion0, true, false);
// Described as how often the settings for the recording were opened. Nothing is said about
// changing them, so this number is interest in the settings, while recordings themselves are
// counted by Record.
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_RecordOptions(CRM::PLAY_CONTROL, L"RecordOptions", L"Wie oft wurden die Einstellungen f\u00fcr die Aufnahme ge\u00f6ffnet?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_PlayRecentSong(CRM::PLAY_CONTROL, L"PlayRecentSong", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Forward(CRM::PLAY_CONTROL, L"Forward", L"none", CRM::eVersion0, true, false);
// Off, all titles and a single title are the three loop modes, one counter for each. The number
// tells how often a mode was entered, not how long it was in use.
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Loop_Off(CRM::PLAY_CONTROL, L"Loop_Off", L"Wie oft wurde \u201eLoop_Off\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Loop_On_All(CRM::PLAY_CONTROL, L"Loop_On_All", L"Wie oft wurde \u201eLoop_On_All\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
// Described as how often the loop mode was switched on for repeating this title only. Loop_On_All
// is the other way of switching on, so all activations together are the sum of both keys.
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Loop_On_Single(CRM::PLAY_CONTROL, L"Loop_On_Single", L"Wie oft wurde der Loop-Modus eingeschaltet (nur diesen Titel wiederholen)?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Rewind(CRM::PLAY_CONTROL, L"Rewind", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Shuffle(CRM::PLAY_CONTROL, L"Shuffle", L"none", CRM::eVersion0, true, false);
// Forward, Forward_Main and Forward_Mini are three keys. The longer two record the window the
// command came from, and the plain one is not raised by them; the same holds for the three Rewind
// keys.
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Forward_Main(CRM::PLAY_CONTROL, L"Forward_Main", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Forward_Mini(CRM::PLAY_CONTROL, L"Forward_Mini", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_GoTo_Current(CRM::PLAY_CONTROL, L"GoTo_Current", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Lirum(CRM::PLAY_CONTROL, L"Lirum", L"none", CRM::eVersion0, true, false);
// Play and Stop have _Main and _Mini counters here, but no plain one. The events as such are
// counted by the sources g_crmSourcePlay and g_crmSourceStop, which store in this section under
// Play_Button, Play_Other, Stop_Button and Stop_Other, so no key coincides.
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Play_Main(CRM::PLAY_CONTROL, L"Play_Main", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Play_Mini(CRM::PLAY_CONTROL, L"Play_Mini", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Rewind_Main(CRM::PLAY_CONTROL, L"Rewind_Main", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Rewind_Mini(CRM::PLAY_CONTROL, L"Rewind_Mini", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Stop_Main(CRM::PLAY_CONTROL, L"Stop_Main", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAY_CONTROL_Stop_Mini(CRM::PLAY_CONTROL, L"Stop_Mini", L"none", CRM::eVersion0, true, false);
// A drop into an existing list is counted here, not in DRAG_DROP. One drop may therefore appear in
// two sections, and numbers from the two must not be added up.
OvCRM::CJorvoCrmInt g_crmPLAYLIST_DropInExisting(CRM::PLAYLIST, L"DropInExisting", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_DynamicPlayList(CRM::PLAYLIST, L"DynamicPlayList", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_LoadInAlbum(CRM::PLAYLIST, L"LoadInAlbum", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_LoadInExplorer(CRM::PLAYLIST, L"LoadInExplorer", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_SaveInAlbum(CRM::PLAYLIST, L"SaveInAlbum", L"none", CRM::eVersion0, true, false);
// SaveContentInAlbum and SaveInAlbum differ in one word and are separate totals, as are the two
// for the explorer. Take care which object is used: a mix-up would compile and simply shift counts
// from one key to the other.
OvCRM::CJorvoCrmInt g_crmPLAYLIST_SaveContentInAlbum(CRM::PLAYLIST, L"SaveContentInAlbum", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_SaveContentInExplorer(CRM::PLAYLIST, L"SaveContentInExplorer", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_SaveInExplorer(CRM::PLAYLIST, L"SaveInExplorer", L"none", CRM::eVersion0, true, false);
// One key for each format written, in the same way as the Playlist_ counters in IMPORT do it for
// formats read. M3U occurs in both sections, so saves and imports of the format can be compared
// directly.
OvCRM::CJorvoCrmInt g_crmPLAYLIST_Save_M3U(CRM::PLAYLIST, L"Save_M3U", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_Save_XSPF(CRM::PLAYLIST, L"Save_XSPF", L"none", CRM::eVersion0, true, false);
// Expert_Off and Expert_On count the mode of the dialog, while Dialog_OK and Dialog_Open below
// count its course. With 12 opened and 9 confirmed, 3 were given up, whatever the mode was.
OvCRM::CJorvoCrmInt g_crmPLAYLIST_GeneratePlaylist_Dialog_Expert_Off(CRM::PLAYLIST, L"GeneratePlaylist_Dialog_Expert_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_GeneratePlaylist_Dialog_Expert_On(CRM::PLAYLIST, L"GeneratePlaylist_Dialog_Expert_On", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_GeneratePlaylist_Dialog_OK(CRM::PLAYLIST, L"GeneratePlaylist_Dialog_OK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_GeneratePlaylist_Dialog_Open(CRM::PLAYLIST, L"GeneratePlaylist_Dialog_Open", L"none", CRM::eVersion0, true, false);
// Generator_OK and Generator_Open are another pair than GeneratePlaylist_Dialog_OK and
// GeneratePlaylist_Dialog_Open. The rows of the first two carry false in the table, those of the
// longer names true, so the pairs are kept apart there as well.
OvCRM::CJorvoCrmInt g_crmPLAYLIST_Generator_OK(CRM::PLAYLIST, L"Generator_OK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPLAYLIST_Generator_Open(CRM::PLAYLIST, L"Generator_Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPODCAST_Listen(CRM::PODCAST, L"Listen", L"none", CRM::eVersion0, true, false);
// Shares the key Extern with the next object. Here both table rows carry true, unlike at some
// other shared keys, so a walk over the true rows meets two objects that lead to the same stored
// number.
OvCRM::CJorvoCrmInt g_crmPRINT_Extern(CRM::PRINT, L"Extern", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Extern_2(CRM::PRINT, L"Extern", L"none", CRM::eVersion0, true, false);
// The booklet has a count for itself and one each for the options Album and Title. One printed
// booklet with both options raises three numbers, so the options are shares of Cover_CDBooklet and
// not kinds of booklet.
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_CDBooklet(CRM::PRINT, L"Cover_CDBooklet", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_CDBooklet_Album(CRM::PRINT, L"Cover_CDBooklet_Album", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_CDBooklet_Title(CRM::PRINT, L"Cover_CDBooklet_Title", L"none", CRM::eVersion0, true, false);
// DlgOpen minus DlgOK gives the cover dialogs that were closed without printing.
// Cover_OptionBookletOpen and Cover_OptionTitlelistOpen are further dialogs with no count for a
// confirmation.
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_DlgOK(CRM::PRINT, L"Cover_DlgOK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_DlgOpen(CRM::PRINT, L"Cover_DlgOpen", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_OptionBookletOpen(CRM::PRINT, L"Cover_OptionBookletOpen", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_OptionTitlelistOpen(CRM::PRINT, L"Cover_OptionTitlelistOpen", L"none", CRM::eVersion0, true, false);
// The seven keys that begin with Cover_Titlelist_ are options of the title list. With 8 lists
// printed and 6 under Cover_Titlelist_Time, three lists in four showed the time. Since several
// options can apply to one list, the seven do not add up to 8.
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_Titlelist(CRM::PRINT, L"Cover_Titlelist", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_Titlelist_Album(CRM::PRINT, L"Cover_Titlelist_Album", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_Titlelist_Artist(CRM::PRINT, L"Cover_Titlelist_Artist", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_Titlelist_FileName(CRM::PRINT, L"Cover_Titlelist_FileName", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_Titlelist_GridCell(CRM::PRINT, L"Cover_Titlelist_GridCell", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_Titlelist_GridTable(CRM::PRINT, L"Cover_Titlelist_GridTable", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_Titlelist_Time(CRM::PRINT, L"Cover_Titlelist_Time", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Cover_Titlelist_Title(CRM::PRINT, L"Cover_Titlelist_Title", L"none", CRM::eVersion0, true, false);
// Copy and Print are crossed with Local, YBS and PhotoBook for buttons. Five of the six
// combinations stand here; Copy_PhotoBook comes last in the section. For the menu there are the
// three Print keys and none for Copy.
OvCRM::CJorvoCrmInt g_crmPRINT_Trace_Button_Copy_Local(CRM::PRINT, L"Trace_Button_Copy_Local", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Trace_Button_Copy_YBS(CRM::PRINT, L"Trace_Button_Copy_YBS", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Trace_Button_Print_Local(CRM::PRINT, L"Trace_Button_Print_Local", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Trace_Button_Print_YBS(CRM::PRINT, L"Trace_Button_Print_YBS", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Trace_Button_Print_PhotoBook(CRM::PRINT, L"Trace_Button_Print_PhotoBook", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Trace_Unfinished(CRM::PRINT, L"Trace_Unfinished", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Trace_Menu_Print_Local(CRM::PRINT, L"Trace_Menu_Print_Local", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Trace_Menu_Print_YBS(CRM::PRINT, L"Trace_Menu_Print_YBS", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Trace_Menu_Print_PhotoBook(CRM::PRINT, L"Trace_Menu_Print_PhotoBook", L"none", CRM::eVersion0, true, false);
// CountPages and the three CountPhotos keys hold amounts next to counters that hold events. An
// amount is added with +=, so print jobs of 3 and 5 pages leave 8. Assigning with = would keep
// only the 5 of the later job within a run.
OvCRM::CJorvoCrmInt g_crmPRINT_CountPages(CRM::PRINT, L"CountPages", L"none", CRM::eVersion0, true, false);
// CountPhotos1, CountPhotos and CountPhotosX are three keys of which one is the beginning of the
// other two. The endings are plain text and no limit is tied to them here; the place that counts
// makes the choice.
OvCRM::CJorvoCrmInt g_crmPRINT_CountPhotos1(CRM::PRINT, L"CountPhotos1", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_CountPhotos(CRM::PRINT, L"CountPhotos", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_CountPhotosX(CRM::PRINT, L"CountPhotosX", L"none", CRM::eVersion0, true, false);
// Date, directory, file name and file size are four details of an index print and can occur
// together. Each number is to be compared with PageIndex and not with the sum of the four.
OvCRM::CJorvoCrmInt g_crmPRINT_Index_Date(CRM::PRINT, L"Index_Date", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Index_Directory(CRM::PRINT, L"Index_Directory", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Index_FileName(CRM::PRINT, L"Index_FileName", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Index_FileSize(CRM::PRINT, L"Index_FileSize", L"none", CRM::eVersion0, true, false);
// Landscape and Portrait exclude each other for one page, so their sum can serve as the base for
// the share: 15 and 45 give 25 percent landscape.
OvCRM::CJorvoCrmInt g_crmPRINT_Orientation_Landscape(CRM::PRINT, L"Orientation_Landscape", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Orientation_Portrait(CRM::PRINT, L"Orientation_Portrait", L"none", CRM::eVersion0, true, false);
// The layouts Page01 to Page36 and PageIndex count uses of a layout, whatever the number of
// sheets. The map g_crmMapPhotoprintLayout stores in PRINT too, but under keys that begin with
// Format, so it adds to none of these.
OvCRM::CJorvoCrmInt g_crmPRINT_Page01(CRM::PRINT, L"Page01", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Page02(CRM::PRINT, L"Page02", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Page04(CRM::PRINT, L"Page04", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Page08(CRM::PRINT, L"Page08", L"none", CRM::eVersion0, true, false);
// The paper sizes are fixed keys, Size09x13 being defined a little below the others. A size
// without a counter cannot be recorded in this group; it would first need a definition and a table
// row.
OvCRM::CJorvoCrmInt g_crmPRINT_Size10x15(CRM::PRINT, L"Size10x15", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Size13x18(CRM::PRINT, L"Size13x18", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Size20x30(CRM::PRINT, L"Size20x30", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Page36(CRM::PRINT, L"Page36", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_PageIndex(CRM::PRINT, L"PageIndex", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmPRINT_Size09x13(CRM::PRINT, L"Size09x13", L"none", CRM::eVersion0, true, false);
// Completes the button combinations of Copy and Print. It is the one PRINT counter whose table row
// carries false, and it stands at the end for that reason of order: within each section the true
// rows come before the false ones.
OvCRM::CJorvoCrmInt g_crmPRINT_Trace_Button_Copy_PhotoBook(CRM::PRINT, L"Trace_Button_Copy_PhotoBook", L"none", CRM::eVersion0, true, false);
// RegionFile is the one section in ESections written in mixed case. C++ distinguishes case, so the
// spelling has to be kept; the name of the ini section comes from the resolver and need not be the
// same.
OvCRM::CJorvoCrmInt g_crmRegionFile_SaveCuts(CRM::RegionFile, L"SaveCuts", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmRegionFile_Open(CRM::RegionFile, L"Open", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmRegionFile_TrimStreamManual(CRM::RegionFile, L"TrimStreamManual", L"none", CRM::eVersion0, true, false);
// Delete actions are split into the wish (DeleteWant), the directory (DeleteDir) and the number
// (DeleteCount). They have different units, so DoubletResultDeleteCount may be far larger than the
// number of times deleting was asked for.
OvCRM::CJorvoCrmInt g_crmSEARCH_DoubletResultDeleteDir(CRM::SEARCH, L"DoubletResultDeleteDir", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSEARCH_DoubletResultDeleteCount(CRM::SEARCH, L"DoubletResultDeleteCount", L"none", CRM::eVersion0, true, false);
// DoubletResultCount takes results, not searches. A search that finds nothing has the amount 0,
// which is ignored, so it leaves no mark in this number.
OvCRM::CJorvoCrmInt g_crmSEARCH_DoubletResultCount(CRM::SEARCH, L"DoubletResultCount", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSEARCH_DoubletResultPlay(CRM::SEARCH, L"DoubletResultPlay", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSEARCH_DoubletResultDeleteWant(CRM::SEARCH, L"DoubletResultDeleteWant", L"none", CRM::eVersion0, true, false);
// Binary, Meta and Kavrel are three ways to find duplicates. If a search combines ways, a pair
// found by two of them may raise two counters, and the sum exceeds the number of pairs.
OvCRM::CJorvoCrmInt g_crmSEARCH_FoundByBinary(CRM::SEARCH, L"FoundByBinary", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSEARCH_FoundByMeta(CRM::SEARCH, L"FoundByMeta", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSEARCH_FoundByKavrel(CRM::SEARCH, L"FoundByKavrel", L"none", CRM::eVersion0, true, false);
// SESSIONS2 is a section number of its own next to SESSIONS; the two are adjacent in the
// enumeration and easily confused. An object built with the wrong one would keep its total in
// another section, with no error to show it.
OvCRM::CJorvoCrmInt g_crmSESSIONS2_AutoStartCount(CRM::SESSIONS2, L"AutoStartCount", L"none", CRM::eVersion0, true, false);
// CameraImport and Media name reasons for an automatic start, AutoStartCount the starts as a
// whole. The sum of the reasons may be smaller, since a start with another reason has no key.
OvCRM::CJorvoCrmInt g_crmSESSIONS2_AutoStart_CameraImport(CRM::SESSIONS2, L"AutoStart_CameraImport", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSESSIONS2_AutoStart_Media(CRM::SESSIONS2, L"AutoStart_Media", L"none", CRM::eVersion0, true, false);
// Off and On are the two directions of the ban, each with its own total. Their difference is the
// number of bans still in force only if the file has recorded every change since the beginning.
OvCRM::CJorvoCrmInt g_crmKAVREL_Ban_Off(CRM::KAVREL, L"Ban_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Ban_On(CRM::KAVREL, L"Ban_On", L"none", CRM::eVersion0, true, false);
// The key is shared with ScanTitleManual_2, which is registered 37 places later. A count of 3 here
// and 4 there raises the stored number by 7, just as for the neighbouring pairs elsewhere.
OvCRM::CJorvoCrmInt g_crmKAVREL_ScanTitleManual(CRM::KAVREL, L"ScanTitleManual", L"none", CRM::eVersion0, true, false);
// Upload, Download and the plain ScannedFiles are three totals. ScannedFiles is no sum of the two
// transfers: a file can be scanned without being sent or received.
OvCRM::CJorvoCrmInt g_crmKAVREL_ScannedFiles_Upload(CRM::KAVREL, L"ScannedFiles_Upload", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_ScannedFiles(CRM::KAVREL, L"ScannedFiles", L"none", CRM::eVersion0, true, false);
// Artist, Title and Playlist split the offline case of the control by what it concerned.
// Ctrl_Search_Offline and Ctrl_Search_Offline_Titles below count its search and have keys of their
// own.
OvCRM::CJorvoCrmInt g_crmKAVREL_Ctrl_Offline_Artist(CRM::KAVREL, L"Ctrl_Offline_Artist", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Ctrl_Offline_Title(CRM::KAVREL, L"Ctrl_Offline_Title", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Ctrl_Offline_Playlist(CRM::KAVREL, L"Ctrl_Offline_Playlist", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Ctrl_Search_Offline(CRM::KAVREL, L"Ctrl_Search_Offline", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Ctrl_Search_Offline_Titles(CRM::KAVREL, L"Ctrl_Search_Offline_Titles", L"none", CRM::eVersion0, true, false);
// Blockwise, LikePredecessor and LikeStart are three methods for building a list. As long as one
// method is counted for each list, their sum is the number of lists started and the base for the
// shares.
OvCRM::CJorvoCrmInt g_crmKAVREL_GeneratePlaylist_Blockwise(CRM::KAVREL, L"GeneratePlaylist_Blockwise", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_GeneratePlaylist_LikePredecessor(CRM::KAVREL, L"GeneratePlaylist_LikePredecessor", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_GeneratePlaylist_LikeStart(CRM::KAVREL, L"GeneratePlaylist_LikeStart", L"none", CRM::eVersion0, true, false);
// The four moods are a separate question from the method, so one generated list can raise a method
// and a mood. Adding methods and moods would count that list twice.
OvCRM::CJorvoCrmInt g_crmKAVREL_GeneratePlaylist_Mood_Cheerful(CRM::KAVREL, L"GeneratePlaylist_Mood_Cheerful", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_GeneratePlaylist_Mood_Excited(CRM::KAVREL, L"GeneratePlaylist_Mood_Excited", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_GeneratePlaylist_Mood_Quiet(CRM::KAVREL, L"GeneratePlaylist_Mood_Quiet", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_GeneratePlaylist_Mood_Sad(CRM::KAVREL, L"GeneratePlaylist_Mood_Sad", L"none", CRM::eVersion0, true, false);
// NotEnoughTitles and UserAbort record why no list came about. One is a lack of material and the
// other a decision by the user, which a single counter for failures would blur.
OvCRM::CJorvoCrmInt g_crmKAVREL_GeneratePlaylist_NotEnoughTitles(CRM::KAVREL, L"GeneratePlaylist_NotEnoughTitles", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_GeneratePlaylist_UserAbort(CRM::KAVREL, L"GeneratePlaylist_UserAbort", L"none", CRM::eVersion0, true, false);
// Toggle comes well before Close and Open, which end this section, and is not raised by them. If
// toggling were counted on two of the objects, the sum of the three would be too high.
OvCRM::CJorvoCrmInt g_crmKAVREL_Ctrl_State_Toggle(CRM::KAVREL, L"Ctrl_State_Toggle", L"none", CRM::eVersion0, true, false);
// This object and the next have the same key and stand next to each other. Both rows carry false
// in the table, in contrast to ScanTitleManual, where the first row has true and the second false.
OvCRM::CJorvoCrmInt g_crmKAVREL_CreatePlaylistFromTitle(CRM::KAVREL, L"CreatePlaylistFromTitle", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_CreatePlaylistFromTitle_2(CRM::KAVREL, L"CreatePlaylistFromTitle", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Login(CRM::KAVREL, L"Login", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Logout(CRM::KAVREL, L"Logout", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Panorama_Playlist_Shortcut(CRM::KAVREL, L"Panorama_Playlist_Shortcut", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Panorama_Show(CRM::KAVREL, L"Panorama_Show", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_ScannedFiles_Download(CRM::KAVREL, L"ScannedFiles_Download", L"none", CRM::eVersion0, true, false);
// The Config counters Off and On record the chosen value each time it is counted, not each change.
// Confirming the same value in five runs leaves 5.
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigFuzzyResultsOff(CRM::KAVREL, L"ConfigFuzzyResultsOff", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigFuzzyResultsOn(CRM::KAVREL, L"ConfigFuzzyResultsOn", L"none", CRM::eVersion0, true, false);
// Takes a setting, yet accumulates like a count: 3 in one run and 5 in the next leave 8, which is
// no setting anyone chose. It becomes a mean of 4 only with the number of times it was recorded.
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigMaxResultsPerTitle(CRM::KAVREL, L"ConfigMaxResultsPerTitle", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigOK(CRM::KAVREL, L"ConfigOK", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigOpen(CRM::KAVREL, L"ConfigOpen", L"none", CRM::eVersion0, true, false);
// Three limits, by count, by disc and by time, each have an _On and a _Sum key. Two recordings
// with lengths 20 and 40 leave 2 under CountOn and 60 under CountSum, a mean of 30. The sums have
// different units and must not be added across the three.
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigPlaylistLengthCountOn(CRM::KAVREL, L"ConfigPlaylistLengthCountOn", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigPlaylistLengthCountSum(CRM::KAVREL, L"ConfigPlaylistLengthCountSum", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigPlaylistLengthDiscOn(CRM::KAVREL, L"ConfigPlaylistLengthDiscOn", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigPlaylistLengthDiscSum(CRM::KAVREL, L"ConfigPlaylistLengthDiscSum", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigPlaylistLengthTimeOn(CRM::KAVREL, L"ConfigPlaylistLengthTimeOn", L"none", CRM::eVersion0, true, false);
// An amount of 0 is dropped by both += and =, so a limit of 0 raises the _On counter alone and
// lowers the mean that is worked out from this sum.
OvCRM::CJorvoCrmInt g_crmKAVREL_ConfigPlaylistLengthTimeSum(CRM::KAVREL, L"ConfigPlaylistLengthTimeSum", L"none", CRM::eVersion0, true, false);
// PLAY_CONTROL also has a key Lirum. The two totals are independent, one for each section.
OvCRM::CJorvoCrmInt g_crmKAVREL_Lirum(CRM::KAVREL, L"Lirum", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_ScanTitleManual_2(CRM::KAVREL, L"ScanTitleManual", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Ctrl_State_Close(CRM::KAVREL, L"Ctrl_State_Close", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmKAVREL_Ctrl_State_Open(CRM::KAVREL, L"Ctrl_State_Open", L"none", CRM::eVersion0, true, false);
// Seven classes of start time, from 05 up to Infinite. The object has no limit to compare with, so
// the place that measures has to pick one class. If it picks exactly one for each start, the seven
// sum up to the starts: 2, 5 and 3 in three classes make 10.
OvCRM::CJorvoCrmInt g_crmSYSTEM2_StartUpTime05(CRM::SYSTEM2, L"StartUpTime05", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSYSTEM2_StartUpTime10(CRM::SYSTEM2, L"StartUpTime10", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSYSTEM2_StartUpTime15(CRM::SYSTEM2, L"StartUpTime15", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSYSTEM2_StartUpTime20(CRM::SYSTEM2, L"StartUpTime20", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSYSTEM2_StartUpTime25(CRM::SYSTEM2, L"StartUpTime25", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmSYSTEM2_StartUpTime30(CRM::SYSTEM2, L"StartUpTime30", L"none", CRM::eVersion0, true, false);
// The open class at the top. Without it, starts beyond the last numbered class would vanish from
// the statistics and the shares of the others would be taken from too small a base.
OvCRM::CJorvoCrmInt g_crmSYSTEM2_StartUpTimeInfinite(CRM::SYSTEM2, L"StartUpTimeInfinite", L"none", CRM::eVersion0, true, false);
// Line_Off is the first VISION counter and Line_On the last one, with the other flag value in the
// table. The two belong together when the use of lines is evaluated, despite the 45 counters
// between them.
OvCRM::CJorvoCrmInt g_crmVISION_Line_Off(CRM::VISION, L"Line_Off", L"none", CRM::eVersion0, true, false);
// Here accumulate is false, as for the next two: the store writes the value over the old one. A
// state is either there or not, and adding it up would turn ten runs with touch into 10 instead of
// 1.
OvCRM::CJorvoCrmInt g_crmVISION_Touch_Available(CRM::VISION, L"Touch_Available", L"none", CRM::eVersion0, false, false);
// With 5 in the file and 10 set in this run the file holds 10 afterwards, not 15. A later run that
// sets 2 leaves 2, so the stored number is the latest one above 0 and not the highest ever seen.
OvCRM::CJorvoCrmInt g_crmVISION_Touch_FingersMax(CRM::VISION, L"Touch_FingersMax", L"none", CRM::eVersion0, false, false);
// A 0 is never written, so this state is not cleared by the opposite one. After a run that stored
// 1 under Touch_Available and a later run that stores 1 here, the file holds 1 under both keys.
OvCRM::CJorvoCrmInt g_crmVISION_Touch_AvailableNot(CRM::VISION, L"Touch_AvailableNot", L"none", CRM::eVersion0, false, false);
// From here on the values add up again. The choice between adding and replacing is made for each
// object, so a new counter in the touch group needs a decision whether it is a state or a count.
OvCRM::CJorvoCrmInt g_crmVISION_Touch_Rotation(CRM::VISION, L"Touch_Rotation", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Touch_Zoom(CRM::VISION, L"Touch_Zoom", L"none", CRM::eVersion0, true, false);
// The two sliders count how often they were used. The position reached is not recorded by a plain
// ++, so nothing can be said about the preferred colour or size.
OvCRM::CJorvoCrmInt g_crmVISION_BackgroundColorSlider(CRM::VISION, L"BackgroundColorSlider", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_TitleSizeSlider(CRM::VISION, L"TitleSizeSlider", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_MiniMap_Move(CRM::VISION, L"MiniMap_Move", L"none", CRM::eVersion0, true, false);
// In, Out and Reset are kept apart because a count cannot go down. In minus Out gives no present
// zoom level either, since a Reset between them ends the series.
OvCRM::CJorvoCrmInt g_crmVISION_MiniMap_Zoom_In(CRM::VISION, L"MiniMap_Zoom_In", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_MiniMap_Zoom_Out(CRM::VISION, L"MiniMap_Zoom_Out", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_MiniMap_Zoom_Reset(CRM::VISION, L"MiniMap_Zoom_Reset", L"none", CRM::eVersion0, true, false);
// The four Touch_Btn_ counters concern buttons, whereas Touch_Pan, Touch_Rotation and Touch_Zoom
// concern gestures. Unlike Touch_Available they accumulate, although the keys begin alike.
OvCRM::CJorvoCrmInt g_crmVISION_Touch_Btn_Album(CRM::VISION, L"Touch_Btn_Album", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Touch_Btn_Artist(CRM::VISION, L"Touch_Btn_Artist", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Touch_Btn_Play(CRM::VISION, L"Touch_Btn_Play", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Touch_Btn_Similarity(CRM::VISION, L"Touch_Btn_Similarity", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Touch_Pan(CRM::VISION, L"Touch_Pan", L"none", CRM::eVersion0, true, false);
// These count that an axis was changed, while the maps g_crmMapAxisX and g_crmMapAxisY record
// amounts under texts in this section. Their prefixes Axis_X and Axis_Y cannot run into
// Axis_Changed_X. For the third axis there is a counter but no map.
OvCRM::CJorvoCrmInt g_crmVISION_Axis_Changed_X(CRM::VISION, L"Axis_Changed_X", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Axis_Changed_Y(CRM::VISION, L"Axis_Changed_Y", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Axis_Changed_Z(CRM::VISION, L"Axis_Changed_Z", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Axis_Off(CRM::VISION, L"Axis_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Axis_On(CRM::VISION, L"Axis_On", L"none", CRM::eVersion0, true, false);
// Color_Changed and Size_Changed work like the axis counters and say nothing of the new choice.
// For the palette, the map g_crmMapPaletteValues in this section takes amounts under texts besides
// Palette_Changed.
OvCRM::CJorvoCrmInt g_crmVISION_Color_Changed(CRM::VISION, L"Color_Changed", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Legend_Off(CRM::VISION, L"Legend_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Legend_On(CRM::VISION, L"Legend_On", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_MiniMap_Off(CRM::VISION, L"MiniMap_Off", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_MiniMap_On(CRM::VISION, L"MiniMap_On", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Palette_Changed(CRM::VISION, L"Palette_Changed", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_ResetToDefault(CRM::VISION, L"ResetToDefault", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Size_Changed(CRM::VISION, L"Size_Changed", L"none", CRM::eVersion0, true, false);
// Described as how often the panorama type was switched to Blobs. Only the change is meant, so a
// user who always keeps one type can leave both Type_ counters at 0.
OvCRM::CJorvoCrmInt g_crmVISION_Type_Blobs(CRM::VISION, L"Type_Blobs", L"Wie oft wurde zum Panoramastyp Blobs umgeschaltet?", CRM::eVersion1, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Type_Galaxy(CRM::VISION, L"Type_Galaxy", L"Wie oft wurde \u201eType_Galaxy\u201c gez\u00e4hlt?", CRM::eVersion1, true, false);
// No and Yes answer the question whether a scan is to be started on opening. Asked 8 times and
// agreed to 6 times is stored as 2 and 6; the 8 is nowhere in the file and has to be added up.
OvCRM::CJorvoCrmInt g_crmVISION_Open_StartScan_No(CRM::VISION, L"Open_StartScan_No", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Open_StartScan_Yes(CRM::VISION, L"Open_StartScan_Yes", L"none", CRM::eVersion0, true, false);
// Seven classes again, but with other steps than StartUpTime in SYSTEM2, so the two groups cannot
// be compared class by class. The leading zeros make the keys sort by number as text: 005, 010,
// 020 up to 120.
OvCRM::CJorvoCrmInt g_crmVISION_Startup_005(CRM::VISION, L"Startup_005", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Startup_010(CRM::VISION, L"Startup_010", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Startup_020(CRM::VISION, L"Startup_020", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Startup_030(CRM::VISION, L"Startup_030", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Startup_060(CRM::VISION, L"Startup_060", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Startup_120(CRM::VISION, L"Startup_120", L"none", CRM::eVersion0, true, false);
// Collects what lies beyond the last numbered class. Adding a class such as 240 later would take
// counts away from this one, and totals from before and after would no longer mean the same.
OvCRM::CJorvoCrmInt g_crmVISION_Startup_Infinite(CRM::VISION, L"Startup_Infinite", L"none", CRM::eVersion0, true, false);
// DeviceLost counts an event that may come several times in one run, in contrast to the Startup_
// classes. A high total can stem from a single long run.
OvCRM::CJorvoCrmInt g_crmVISION_DeviceLost(CRM::VISION, L"DeviceLost", L"none", CRM::eVersion0, true, false);
// The four SystemRequirement_ counters name single requirements. One computer may miss several of
// them, so the sum can be larger than the number of refused starts.
OvCRM::CJorvoCrmInt g_crmVISION_SystemRequirement_DirectX(CRM::VISION, L"SystemRequirement_DirectX", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_SystemRequirement_Memory(CRM::VISION, L"SystemRequirement_Memory", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_SystemRequirement_PixelShader(CRM::VISION, L"SystemRequirement_PixelShader", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_SystemRequirement_VertexShader(CRM::VISION, L"SystemRequirement_VertexShader", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmVISION_Line_On(CRM::VISION, L"Line_On", L"none", CRM::eVersion0, true, false);
// The map g_crmMapBrimsetGenres stores in WEBRADIO as well. Its prefix Brimset_Genres ends in s,
// where this key goes on with an underscore, so no entry can form this key, close as the two texts
// are.
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Brimset_Genre_Count(CRM::WEBRADIO, L"Brimset_Genre_Count", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Brimset_Start(CRM::WEBRADIO, L"Brimset_Start", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Brimset_Stop(CRM::WEBRADIO, L"Brimset_Stop", L"none", CRM::eVersion0, true, false);
// Six Timer counters stand in two places of the section. TimerCreate, TimerDelete, TimerStart and
// TimerStop are events; TimerCount is a number of its own and is not worked out from created minus
// deleted.
OvCRM::CJorvoCrmInt g_crmWEBRADIO_TimerCreate(CRM::WEBRADIO, L"TimerCreate", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_TimerCount(CRM::WEBRADIO, L"TimerCount", L"none", CRM::eVersion0, true, false);
// The counterpart ListLoad is the last definition of all and has the other flag value in the
// table. Saves and loads therefore have to be collected from both ends of the section.
OvCRM::CJorvoCrmInt g_crmWEBRADIO_ListSave(CRM::WEBRADIO, L"ListSave", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Record(CRM::WEBRADIO, L"Record", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Search(CRM::WEBRADIO, L"Search", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_TimerDelete(CRM::WEBRADIO, L"TimerDelete", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_TimerProperties(CRM::WEBRADIO, L"TimerProperties", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_TimerStart(CRM::WEBRADIO, L"TimerStart", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_TimerStop(CRM::WEBRADIO, L"TimerStop", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_VisitWWW(CRM::WEBRADIO, L"VisitWWW", L"none", CRM::eVersion0, true, false);
// Two neighbouring objects for one key, both with true in the table. Two places can count their
// own updates, and the file shows the sum: 4 and 6 raise it by 10.
OvCRM::CJorvoCrmInt g_crmWEBRADIO_UpdateList(CRM::WEBRADIO, L"UpdateList", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_UpdateList_2(CRM::WEBRADIO, L"UpdateList", L"none", CRM::eVersion0, true, false);
// Button and Enter are crossed with Result and Edit, which gives four keys. The searches begun by
// button are the sum of Button_Result and Button_Edit, and those that ended in an edit are
// Button_Edit plus Enter_Edit. The key Search is not raised by any of them.
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Search_Button_Result(CRM::WEBRADIO, L"Search_Button_Result", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Search_Button_Edit(CRM::WEBRADIO, L"Search_Button_Edit", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Search_Enter_Result(CRM::WEBRADIO, L"Search_Enter_Result", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Search_Enter_Edit(CRM::WEBRADIO, L"Search_Enter_Edit", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Brimset_Title_Add(CRM::WEBRADIO, L"Brimset_Title_Add", L"none", CRM::eVersion0, true, false);
// Marker_Auto is the last shared key of the list. Ten keys are shared by 22 objects in all, so the
// 605 counters lead to 593 different stored numbers.
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Marker_Auto(CRM::WEBRADIO, L"Marker_Auto", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_Marker_Auto_2(CRM::WEBRADIO, L"Marker_Auto", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_FolderNew(CRM::WEBRADIO, L"FolderNew", L"none", CRM::eVersion0, true, false);
// Adding to the favourites, deleting, editing and creating are four actions on stations. New minus
// Delete gives no present number of stations, as it leaves out those that were there before the
// counting began.
OvCRM::CJorvoCrmInt g_crmWEBRADIO_StationAddToFavorite(CRM::WEBRADIO, L"StationAddToFavorite", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_StationDelete(CRM::WEBRADIO, L"StationDelete", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_StationEdit(CRM::WEBRADIO, L"StationEdit", L"none", CRM::eVersion0, true, false);
OvCRM::CJorvoCrmInt g_crmWEBRADIO_StationNew(CRM::WEBRADIO, L"StationNew", L"none", CRM::eVersion0, true, false);
// Being the last object built in this file, it is the first of them to be destroyed at the end of
// the process; Brilliance, built first, goes last. A counter added behind this one would take that
// place.
OvCRM::CJorvoCrmInt g_crmWEBRADIO_ListLoad(CRM::WEBRADIO, L"ListLoad", L"none", CRM::eVersion0, true, false);

namespace OvCRM {

namespace {
// Row i belongs to the i-th definition above, so row 0 is Brilliance and row 604 is ListLoad. The
// compiler does not check this: a counter without a row still registers and counts, but is not
// found through the table. The flag is given by hand and cannot be derived from the arguments, as
// Rating and Rating_3 have equal arguments and different flags. Within a section the true rows
// come first. Shared keys have one row for each object, so a walk that adds up by key has to
// expect repeats.
const CounterTableRow kTable[] = {
    {&g_crmAUDIOFX_Brilliance, true},
    {&g_crmAUDIOFX_Echo, true},
    {&g_crmAUDIOFX_EffectReset, true},
    {&g_crmAUDIOFX_EffectSetupOpen, true},
    {&g_crmAUDIOFX_EffectSetupSave, true},
    {&g_crmAUDIOFX_Limiter, true},
    {&g_crmAUDIOFX_MasterLevel, true},
    {&g_crmAUDIOFX_OutputMaximizer, true},
    {&g_crmAUDIOFX_Reverb, true},
    {&g_crmAUDIOFX_StereoFX, true},
    {&g_crmAUDIOFX_RenderAutoLoudness, true},
    {&g_crmAUDIOFX_RenderAutoLoudness_2, true},
    {&g_crmAUDIOFX_RenderEffect, true},
    {&g_crmAUDIOFX_RenderEffect_2, true},
    {&g_crmAUDIOFX_PlugIns, true},
    {&g_crmAUDIOFX_10BandEQ, true},
    {&g_crmAUDIOFX_10BandEQReset, true},
    {&g_crmAUDIOFX_Open_MasterFX, true},
    {&g_crmAUDIOFX_HeadphoneSurround, true},
    {&g_crmAUDIO_RECORDING_RecordAnalog, true},
    {&g_crmAUDIO_RECORDING_SearchDevice, true},
    {&g_crmAUDIO_RECORDING_RecordInput, true},
    {&g_crmAUDIO_RECORDING_TimerCreate, false},
    {&g_crmAUDIO_RECORDING_RecordCDAnalog, false},
    {&g_crmAUDIO_RECORDING_RecordOutput, false},
    {&g_crmBACKUP_Dialog, false},
    {&g_crmCOVER_MultiSelection_Count, true},
    {&g_crmCOVER_MultiSelection_NumberOfAlbums, true},
    {&g_crmCOVER_Download_Found, true},
    {&g_crmCOVER_Download_Open, true},
    {&g_crmCOVER_Download_Save_Cache, true},
    {&g_crmCOVER_Download_Save_File, true},
    {&g_crmCOVER_Download_SkipAlbum, true},
    {&g_crmCOVER_Cover_From_Clipboard, true},
    {&g_crmCOVER_Cover_From_DnD_Bitmap, true},
    {&g_crmCOVER_Cover_From_DnD_File, true},
    {&g_crmCOVER_Cover_From_File, true},
    {&g_crmCOVER_Cover_View, true},
    {&g_crmDATABASE_Directory_Exclude, true},
    {&g_crmDATABASE_Drop, true},
    {&g_crmDATABASE_Drop_Playlists, true},
    {&g_crmDATABASE_ScanLoudness, true},
    {&g_crmDATABASE_ScanKavrel, true},
    {&g_crmDATABASE_Rating, true},
    {&g_crmDATABASE_Rating_2, true},
    {&g_crmDATABASE_Load, true},
    {&g_crmDATABASE_Restore, true},
    {&g_crmDATABASE_Save, true},
    {&g_crmDATABASE_ScanTempo, false},
    {&g_crmDATABASE_Tab, false},
    {&g_crmDATABASE_TabArtists, false},
    {&g_crmDATABASE_TabCategories, false},
    {&g_crmDATABASE_TabGenres, false},
    {&g_crmDATABASE_TabPlaylists, false},
    {&g_crmDATABASE_TabYears, false},
    {&g_crmDATABASE_Rating_3, false},
    {&g_crmDJ_Tracks, true},
    {&g_crmDRAG_DROP_Source_Extern, true},
    {&g_crmDRAG_DROP_Source_Intern, true},
    {&g_crmDRAG_DROP_Source_Intern_CD, true},
    {&g_crmDRAG_DROP_Source_Intern_DB, true},
    {&g_crmDRAG_DROP_Source_Intern_Explorer, true},
    {&g_crmDRAG_DROP_Source_Intern_Online, true},
    {&g_crmDRAG_DROP_Source_Intern_Playlist, true},
    {&g_crmDRAG_DROP_Source_Intern_Portable, true},
    {&g_crmDRAG_DROP_Source_Intern_Panorama, true},
    {&g_crmDRAG_DROP_Source_Intern_WebRadioStations, true},
    {&g_crmDRAG_DROP_Target_Burner, true},
    {&g_crmDRAG_DROP_Target_CoverControl, true},
    {&g_crmDRAG_DROP_Target_DB, true},
    {&g_crmDRAG_DROP_Target_Explorer, true},
    {&g_crmDRAG_DROP_Target_LirumDrive, true},
    {&g_crmDRAG_DROP_Target_Playlist, true},
    {&g_crmDRAG_DROP_Target_Portable, true},
    {&g_crmDRAG_DROP_Target_TransportConsole, true},
    {&g_crmDRAG_DROP_Target_WebRadioTimer, true},
    {&g_crmDRAG_DROP_Drop_Playlist_to_Portable, true},
    {&g_crmEXPORT_BurnCD_Audio, true},
    {&g_crmEXPORT_BurnCD_Copy, true},
    {&g_crmEXPORT_CountBurnFiles1, true},
    {&g_crmEXPORT_CountBurnFilesX, true},
    {&g_crmEXPORT_BurnNormalized, true},
    {&g_crmEXPORT_BurnWithFX, true},
    {&g_crmEXPORT_Encoder_Options, true},
    {&g_crmEXPORT_Convert_Selected, true},
    {&g_crmEXPORT_iTunes_Files, true},
    {&g_crmEXPORT_iTunes_FilesCount, true},
    {&g_crmEXPORT_iTunes_Playlists, true},
    {&g_crmEXPORT_iTunes_Ringtones, true},
    {&g_crmEXPORT_iTunes_RingtonesCount, true},
    {&g_crmEXPORT_iTunes_Synchronize, true},
    {&g_crmEXPORT_BurnOVCDR, true},
    {&g_crmEXPORT_BurnCD_Audio_Burner, true},
    {&g_crmEXPORT_BurnCD_Audio_Playlist, true},
    {&g_crmEXPORT_BurnCD_Data, false},
    {&g_crmEXPORT_BurnDVD, false},
    {&g_crmEXPORT_BurnJPEG, false},
    {&g_crmEXPORT_BurnSlideshow, false},
    {&g_crmEXPORT_BurnWMVHD, false},
    {&g_crmEXPORT_EM_Calendar, false},
    {&g_crmEXPORT_EM_Desktop, false},
    {&g_crmEXPORT_EM_Email, false},
    {&g_crmEXPORT_EM_Exe, false},
    {&g_crmEXPORT_EM_Screensaver, false},
    {&g_crmEXPORT_BurnCD_Audio_Playlist_2, false},
    {&g_crmEXPORT_VM_Export, false},
    {&g_crmEXPORT_VM_SaveAs, false},
    {&g_crmGUI_Lirum_GoTo, true},
    {&g_crmGUI_Lirum_Remove, true},
    {&g_crmGUI_Lirum_Set, true},
    {&g_crmGUI_Filter_Click, true},
    {&g_crmGUI_Sort_Click, true},
    {&g_crmGUI_Filter_Row_Add, true},
    {&g_crmGUI_Filter_Row_Changed, true},
    {&g_crmGUI_Filter_Row_Remove, true},
    {&g_crmGUI_Navigator_Off, true},
    {&g_crmGUI_Navigator_On, true},
    {&g_crmGUI_Skin_SwitchToBright, true},
    {&g_crmGUI_Skin_SwitchToDark, true},
    {&g_crmGUI_Skin_SwitchToUnknown, true},
    {&g_crmGUI_Playlist_Close, true},
    {&g_crmGUI_Playlist_Open, true},
    {&g_crmGUI_Mode_Mini, true},
    {&g_crmGUI_Tree_Button_Portable_Update, true},
    {&g_crmGUI_Tree_Button_Playlist_New, true},
    {&g_crmGUI_View_Detail_Start, true},
    {&g_crmGUI_View_DetailFixed_Start, true},
    {&g_crmGUI_View_List_Start, true},
    {&g_crmGUI_View_ListSimple_Start, true},
    {&g_crmGUI_View_Strip_Start, true},
    {&g_crmGUI_View_Thumbnail_Start, true},
    {&g_crmGUI_View_ThumbnailWOT_Start, true},
    {&g_crmGUI_Tree_Item_Burn, true},
    {&g_crmGUI_Tree_Item_CD, true},
    {&g_crmGUI_Tree_Item_DB, true},
    {&g_crmGUI_Tree_Item_Explorer, true},
    {&g_crmGUI_Tree_Item_Folder_CD, true},
    {&g_crmGUI_Tree_Item_Folder_Portable, true},
    {&g_crmGUI_Tree_Item_Online, true},
    {&g_crmGUI_Tree_Item_Playlist, true},
    {&g_crmGUI_Tree_Item_Portable, true},
    {&g_crmGUI_Tree_Item_WebradioStations, true},
    {&g_crmGUI_Filter_From_H_to_Off, true},
    {&g_crmGUI_Filter_From_H_to_V, true},
    {&g_crmGUI_Filter_From_Off_to_H, true},
    {&g_crmGUI_Filter_From_Off_to_V, true},
    {&g_crmGUI_Filter_From_V_to_H, true},
    {&g_crmGUI_Filter_From_V_to_Off, true},
    {&g_crmGUI_Filter_Start_Off, true},
    {&g_crmGUI_Filter_Start_On_H, true},
    {&g_crmGUI_Filter_Start_On_V, true},
    {&g_crmGUI_Search, true},
    {&g_crmGUI_View_Cover, true},
    {&g_crmGUI_View_List, true},
    {&g_crmGUI_View_Panorama, true},
    {&g_crmGUI_View_PanoramaTouch, true},
    {&g_crmGUI_View_Explorer_Cover, true},
    {&g_crmGUI_View_Explorer_Cover_Toggle, true},
    {&g_crmGUI_View_Explorer_Detail, true},
    {&g_crmGUI_View_Explorer_Detail_Toggle, true},
    {&g_crmGUI_View_Explorer_List, true},
    {&g_crmGUI_View_Explorer_List_Toggle, true},
    {&g_crmGUI_View_Explorer_Tree_Off, true},
    {&g_crmGUI_View_Explorer_Tree_On, true},
    {&g_crmGUI_View_Explorer_Tree_Toggle, true},
    {&g_crmGUI_Online_Favourite_Add, true},
    {&g_crmGUI_Online_Home, true},
    {&g_crmGUI_Online_Reload, true},
    {&g_crmGUI_Online_Stop, true},
    {&g_crmGUI_Online_URL, true},
    {&g_crmGUI_Progress_Cancel, true},
    {&g_crmGUI_Progress_Next, true},
    {&g_crmGUI_Progress_Previous, true},
    {&g_crmGUI_VM_Toolbars_Moving_Switch, false},
    {&g_crmGUI_Sort_DateCreate_Switch, false},
    {&g_crmGUI_Sort_DateModify_Switch, false},
    {&g_crmGUI_Sort_Group_Switch, false},
    {&g_crmGUI_Sort_Manual_Switch, false},
    {&g_crmGUI_Sort_Name_Switch, false},
    {&g_crmGUI_Sort_Path_Switch, false},
    {&g_crmGUI_Sort_Rating_Switch, false},
    {&g_crmGUI_Sort_Size_Switch, false},
    {&g_crmGUI_Sort_Type_Switch, false},
    {&g_crmGUI_ThumbnailSize_Decrease, false},
    {&g_crmGUI_ThumbnailSize_Increase, false},
    {&g_crmGUI_View_DetailFixed_Switch, false},
    {&g_crmGUI_View_Detail_Switch, false},
    {&g_crmGUI_View_ListSimple_Switch, false},
    {&g_crmGUI_View_List_Switch, false},
    {&g_crmGUI_View_Strip_Switch, false},
    {&g_crmGUI_View_ThumbnailWOT_Switch, false},
    {&g_crmGUI_View_Thumbnail_Switch, false},
    {&g_crmGUI_Tree_Button_Online_Bookmark_Add, false},
    {&g_crmGUI_ThumbnailSize_CountCounter, false},
    {&g_crmGUI_ThumbnailSize_Sum, false},
    {&g_crmHELP_Bobbel_Click, true},
    {&g_crmHELP_Bobbels_Show_01, true},
    {&g_crmHELP_Bobbels_Show_05, true},
    {&g_crmHELP_Bobbels_Show_Infinite, true},
    {&g_crmHELP_Bobbels_Start_Off, true},
    {&g_crmHELP_Bobbels_Start_On, true},
    {&g_crmHELP_Bobbels_Toggle_Off, true},
    {&g_crmHELP_Bobbels_Toggle_On, true},
    {&g_crmHELP_Bobbels_End_Off, true},
    {&g_crmHELP_Bobbels_End_On, true},
    {&g_crmHELP_Tutorial_Tooltip, true},
    {&g_crmHELP_Intro_1_Import_Link, true},
    {&g_crmHELP_Intro_4_ready_Link, true},
    {&g_crmHELP_Intro_1_Import_Open, true},
    {&g_crmHELP_Intro_4_ready_Open, true},
    {&g_crmHELP_PromoScreen_Video, true},
    {&g_crmHELP_TipOfTheDay_Next, true},
    {&g_crmHELP_TipOfTheDay_Open, true},
    {&g_crmID3_AAC_Metadata_Available_No, true},
    {&g_crmID3_AAC_Metadata_Available_Yes, true},
    {&g_crmID3_FreeDB_Apply, true},
    {&g_crmID3_FreeDB_CD_not_found, true},
    {&g_crmID3_FreeDB_No_Connection, true},
    {&g_crmID3_FreeDB_Search, true},
    {&g_crmID3_InPlaceEdit_Change, true},
    {&g_crmID3_InPlaceEdit_Change_not, true},
    {&g_crmID3_ID3InfoDlgOpen, true},
    {&g_crmID3_Artist_CleanUp, true},
    {&g_crmID3_Artist_Standardize, true},
    {&g_crmID3_Frame_EQ, true},
    {&g_crmID3_Frame_Reverb, true},
    {&g_crmID3_Frame_Size, true},
    {&g_crmID3_AAC_Metadata_Write, true},
    {&g_crmID3_MultiRename_Count, true},
    {&g_crmID3_MultiRename_Open, true},
    {&g_crmID3_TagFromFileName_Close_Action, true},
    {&g_crmID3_TagFromFileName_Tag_Add, true},
    {&g_crmID3_TagFromFileName_Tag_Remove, true},
    {&g_crmID3_TagFromFileName_Open, true},
    {&g_crmID3_Online_Get, false},
    {&g_crmID3_Online_Get_Begin_3, false},
    {&g_crmID3_Online_Get_Begin_No, false},
    {&g_crmID3_Online_Get_Begin_2, false},
    {&g_crmID3_Online_Get_Begin_1, false},
    {&g_crmID3_Online_Get_End, false},
    {&g_crmID3_Online_Get_Success, false},
    {&g_crmID3_ZerezAV_Apply_manual, false},
    {&g_crmID3_ID3InfoDlgOpen_2, false},
    {&g_crmID3_ID3InfoDlgOpen_3, false},
    {&g_crmID3_ZerezAVNow, false},
    {&g_crmID3_FreeDBSearchCD, false},
    {&g_crmID3_SynchronizeID3, false},
    {&g_crmID3_ZerezAVResults, false},
    {&g_crmID3_ZerezAVTrimAll, false},
    {&g_crmID3_ZerezAVTrimOne, false},
    {&g_crmIMPORT_Import_CD_OK, true},
    {&g_crmIMPORT_Import_Music_OK, true},
    {&g_crmIMPORT_Import_Download_OK, true},
    {&g_crmIMPORT_Import_Portable_OK, true},
    {&g_crmIMPORT_Import_CD_Open, true},
    {&g_crmIMPORT_Import_Music_Open, true},
    {&g_crmIMPORT_Import_Download_Open, true},
    {&g_crmIMPORT_Import_Portable_Open, true},
    {&g_crmIMPORT_iTunes_Library_Cover_Count, true},
    {&g_crmIMPORT_Trace_Button_Zomra_Zomra, true},
    {&g_crmIMPORT_Trace_Button_Import_DB, true},
    {&g_crmIMPORT_Trace_Button_Import_Device, true},
    {&g_crmIMPORT_Trace_Button_Import_Zomra, true},
    {&g_crmIMPORT_Trace_Unfinished, true},
    {&g_crmIMPORT_Trace_Menu_DB, true},
    {&g_crmIMPORT_Trace_Menu_Device, true},
    {&g_crmIMPORT_Trace_Menu_Zomra, true},
    {&g_crmIMPORT_ExternMedia_Ignore, true},
    {&g_crmIMPORT_ExternMedia_Import, true},
    {&g_crmIMPORT_ExternMedia_Open, true},
    {&g_crmIMPORT_ExternMedia_Show, true},
    {&g_crmIMPORT_Cover_Preview_Off, true},
    {&g_crmIMPORT_Cover_Preview_On, true},
    {&g_crmIMPORT_SetTab_DB, true},
    {&g_crmIMPORT_SetTab_DlgCount, true},
    {&g_crmIMPORT_SetTab_Zomra, true},
    {&g_crmIMPORT_Playlist_iTunes_TXT, true},
    {&g_crmIMPORT_iTunes_Library_Cover, true},
    {&g_crmIMPORT_iTunes_Library, true},
    {&g_crmIMPORT_Playlist_iTunes_XML, true},
    {&g_crmIMPORT_Playlist_PLS, true},
    {&g_crmIMPORT_Import_CD_Data, true},
    {&g_crmIMPORT_Import_Download, true},
    {&g_crmIMPORT_CDRip_CD, true},
    {&g_crmIMPORT_CDRip_CDAudioBook, true},
    {&g_crmIMPORT_CDRip_DlgOpen, true},
    {&g_crmIMPORT_Playlist_CUE, true},
    {&g_crmIMPORT_Playlist_M3U, true},
    {&g_crmIMPORT_Playlist_OvPL, true},
    {&g_crmIMPORT_Import_TrimStreamMarker_OK, false},
    {&g_crmIMPORT_Import_TrimStreamMarker_Open, false},
    {&g_crmIMPORT_Scan, false},
    {&g_crmIMPORT_Scan_SelectDevice, false},
    {&g_crmIMPORT_SetTab_Device, false},
    {&g_crmIMPORT_Import_CD_Audio, false},
    {&g_crmIMPORT_Playlist_M3X, false},
    {&g_crmIMPORT_Playlist_VUZ, false},
    {&g_crmIMPORT_Playlist_PLV, false},
    {&g_crmMISC_Mulitmedia_Keyboard_Key, true},
    {&g_crmMISC_Edit_Extensions, true},
    {&g_crmMODULES_Normalize, true},
    {&g_crmMODULES_Workshops, true},
    {&g_crmMODULES_OptionsOpen, true},
    {&g_crmMODULES_FavoritesAdd, false},
    {&g_crmMODULES_FavoritesMenu, false},
    {&g_crmMODULES_Tessvane, false},
    {&g_crmMODULES_RecordComment, false},
    {&g_crmMODULES_SlideShow, false},
    {&g_crmMULTIUSER_MakePrivate, true},
    {&g_crmMULTIUSER_Disable, true},
    {&g_crmMULTIUSER_Enable, true},
    {&g_crmNETWORK_Directory_Add, true},
    {&g_crmNETWORK_UNCBrowse, true},
    {&g_crmNETWORK_UPnPChangeDir, false},
    {&g_crmNETWORK_UNCAdd, false},
    {&g_crmNETWORK_UNCDelete, false},
    {&g_crmNETWORK_UNCEdit, false},
    {&g_crmNEWS_Help, true},
    {&g_crmNEWS_Off, true},
    {&g_crmNEWS_On, true},
    {&g_crmNEWS_Sale_Action, true},
    {&g_crmNEWS_Sale_Received, true},
    {&g_crmNEWS_Update_Action, true},
    {&g_crmNEWS_Update_Received, true},
    {&g_crmNEWS_Workshop_Action, true},
    {&g_crmNEWS_Workshop_Received, true},
    {&g_crmONLINE_Homepage_Change_OK, true},
    {&g_crmONLINE_Homepage_Change_Open, true},
    {&g_crmONLINE_Feedback_View, true},
    {&g_crmONLINE_Question, true},
    {&g_crmONLINE_ScreenSharingGuest, true},
    {&g_crmONLINE_ScreenSharingHost, true},
    {&g_crmONLINE_Training, true},
    {&g_crmONLINE_Kobin, true},
    {&g_crmONLINE_Feedback_Open, true},
    {&g_crmONLINE_Feedback_Send, true},
    {&g_crmONLINE_UseKuvex, true},
    {&g_crmONLINE_KuvexExports, true},
    {&g_crmONLINE_UseZomra, true},
    {&g_crmONLINE_ZomraExports, true},
    {&g_crmONLINE_TitleList_Cancel, true},
    {&g_crmONLINE_TitleList_Download, true},
    {&g_crmONLINE_TitleList_Play, true},
    {&g_crmONLINE_AllQuestionsAndAnswers, false},
    {&g_crmONLINE_Blog, false},
    {&g_crmONLINE_Community, false},
    {&g_crmONLINE_Podcast, false},
    {&g_crmONLINE_Website, false},
    {&g_crmONLINE_TitleList_Buy, false},
    {&g_crmPHOTOFX_DestructiveOff, true},
    {&g_crmPHOTOFX_DestructiveOn, true},
    {&g_crmPHOTOFX_AutoColor, true},
    {&g_crmPHOTOFX_AutoLight, true},
    {&g_crmPHOTOFX_BlackWhite, true},
    {&g_crmPHOTOFX_Bypass, true},
    {&g_crmPHOTOFX_DestructiveSwitch, true},
    {&g_crmPHOTOFX_FC_Artistic, true},
    {&g_crmPHOTOFX_FC_AreaBrightness, true},
    {&g_crmPHOTOFX_FC_Caption, true},
    {&g_crmPHOTOFX_FC_CloneArea, true},
    {&g_crmPHOTOFX_FC_CorrectImage, true},
    {&g_crmPHOTOFX_FC_Default, true},
    {&g_crmPHOTOFX_FC_EditDetail, true},
    {&g_crmPHOTOFX_FC_ObjectExtract, true},
    {&g_crmPHOTOFX_FC_Painting, true},
    {&g_crmPHOTOFX_Fixation, true},
    {&g_crmPHOTOFX_PanoramaSetOff, true},
    {&g_crmPHOTOFX_PanoramaSetOn, true},
    {&g_crmPHOTOFX_Reset, true},
    {&g_crmPHOTOFX_Sepia, true},
    {&g_crmPHOTOFX_TextOptions, true},
    {&g_crmPHOTOFX_WhitePoint, true},
    {&g_crmPHOTOFX_OptimizeFullScreen, false},
    {&g_crmPHOTOFX_RotationLeft, false},
    {&g_crmPHOTOFX_RotationRight, false},
    {&g_crmPHOTOFX_SetRectangle, false},
    {&g_crmPHOTOFX_PanoramaAutoStart, false},
    {&g_crmPHOTOFX_ApplyToAll, false},
    {&g_crmPHOTOFX_Horizon, false},
    {&g_crmPHOTOFX_RedEyeAuto, false},
    {&g_crmPHOTOFX_RedEyeManual, false},
    {&g_crmPHOTOFX_TextOptionsOK, false},
    {&g_crmPHOTOFX_ReDo, false},
    {&g_crmPHOTOFX_UnDo, false},
    {&g_crmPLAY_CONTROL_Record, true},
    {&g_crmPLAY_CONTROL_RecordOptions, true},
    {&g_crmPLAY_CONTROL_PlayRecentSong, true},
    {&g_crmPLAY_CONTROL_Forward, true},
    {&g_crmPLAY_CONTROL_Loop_Off, true},
    {&g_crmPLAY_CONTROL_Loop_On_All, true},
    {&g_crmPLAY_CONTROL_Loop_On_Single, true},
    {&g_crmPLAY_CONTROL_Rewind, true},
    {&g_crmPLAY_CONTROL_Shuffle, true},
    {&g_crmPLAY_CONTROL_Forward_Main, true},
    {&g_crmPLAY_CONTROL_Forward_Mini, true},
    {&g_crmPLAY_CONTROL_GoTo_Current, true},
    {&g_crmPLAY_CONTROL_Lirum, true},
    {&g_crmPLAY_CONTROL_Play_Main, true},
    {&g_crmPLAY_CONTROL_Play_Mini, true},
    {&g_crmPLAY_CONTROL_Rewind_Main, true},
    {&g_crmPLAY_CONTROL_Rewind_Mini, true},
    {&g_crmPLAY_CONTROL_Stop_Main, true},
    {&g_crmPLAY_CONTROL_Stop_Mini, true},
    {&g_crmPLAYLIST_DropInExisting, true},
    {&g_crmPLAYLIST_DynamicPlayList, true},
    {&g_crmPLAYLIST_LoadInAlbum, true},
    {&g_crmPLAYLIST_LoadInExplorer, true},
    {&g_crmPLAYLIST_SaveInAlbum, true},
    {&g_crmPLAYLIST_SaveContentInAlbum, true},
    {&g_crmPLAYLIST_SaveContentInExplorer, true},
    {&g_crmPLAYLIST_SaveInExplorer, true},
    {&g_crmPLAYLIST_Save_M3U, true},
    {&g_crmPLAYLIST_Save_XSPF, true},
    {&g_crmPLAYLIST_GeneratePlaylist_Dialog_Expert_Off, true},
    {&g_crmPLAYLIST_GeneratePlaylist_Dialog_Expert_On, true},
    {&g_crmPLAYLIST_GeneratePlaylist_Dialog_OK, true},
    {&g_crmPLAYLIST_GeneratePlaylist_Dialog_Open, true},
    {&g_crmPLAYLIST_Generator_OK, false},
    {&g_crmPLAYLIST_Generator_Open, false},
    {&g_crmPODCAST_Listen, false},
    {&g_crmPRINT_Extern, true},
    {&g_crmPRINT_Extern_2, true},
    {&g_crmPRINT_Cover_CDBooklet, true},
    {&g_crmPRINT_Cover_CDBooklet_Album, true},
    {&g_crmPRINT_Cover_CDBooklet_Title, true},
    {&g_crmPRINT_Cover_DlgOK, true},
    {&g_crmPRINT_Cover_DlgOpen, true},
    {&g_crmPRINT_Cover_OptionBookletOpen, true},
    {&g_crmPRINT_Cover_OptionTitlelistOpen, true},
    {&g_crmPRINT_Cover_Titlelist, true},
    {&g_crmPRINT_Cover_Titlelist_Album, true},
    {&g_crmPRINT_Cover_Titlelist_Artist, true},
    {&g_crmPRINT_Cover_Titlelist_FileName, true},
    {&g_crmPRINT_Cover_Titlelist_GridCell, true},
    {&g_crmPRINT_Cover_Titlelist_GridTable, true},
    {&g_crmPRINT_Cover_Titlelist_Time, true},
    {&g_crmPRINT_Cover_Titlelist_Title, true},
    {&g_crmPRINT_Trace_Button_Copy_Local, true},
    {&g_crmPRINT_Trace_Button_Copy_YBS, true},
    {&g_crmPRINT_Trace_Button_Print_Local, true},
    {&g_crmPRINT_Trace_Button_Print_YBS, true},
    {&g_crmPRINT_Trace_Button_Print_PhotoBook, true},
    {&g_crmPRINT_Trace_Unfinished, true},
    {&g_crmPRINT_Trace_Menu_Print_Local, true},
    {&g_crmPRINT_Trace_Menu_Print_YBS, true},
    {&g_crmPRINT_Trace_Menu_Print_PhotoBook, true},
    {&g_crmPRINT_CountPages, true},
    {&g_crmPRINT_CountPhotos1, true},
    {&g_crmPRINT_CountPhotos, true},
    {&g_crmPRINT_CountPhotosX, true},
    {&g_crmPRINT_Index_Date, true},
    {&g_crmPRINT_Index_Directory, true},
    {&g_crmPRINT_Index_FileName, true},
    {&g_crmPRINT_Index_FileSize, true},
    {&g_crmPRINT_Orientation_Landscape, true},
    {&g_crmPRINT_Orientation_Portrait, true},
    {&g_crmPRINT_Page01, true},
    {&g_crmPRINT_Page02, true},
    {&g_crmPRINT_Page04, true},
    {&g_crmPRINT_Page08, true},
    {&g_crmPRINT_Size10x15, true},
    {&g_crmPRINT_Size13x18, true},
    {&g_crmPRINT_Size20x30, true},
    {&g_crmPRINT_Page36, true},
    {&g_crmPRINT_PageIndex, true},
    {&g_crmPRINT_Size09x13, true},
    {&g_crmPRINT_Trace_Button_Copy_PhotoBook, false},
    {&g_crmRegionFile_SaveCuts, true},
    {&g_crmRegionFile_Open, true},
    {&g_crmRegionFile_TrimStreamManual, true},
    {&g_crmSEARCH_DoubletResultDeleteDir, true},
    {&g_crmSEARCH_DoubletResultDeleteCount, true},
    {&g_crmSEARCH_DoubletResultCount, true},
    {&g_crmSEARCH_DoubletResultPlay, true},
    {&g_crmSEARCH_DoubletResultDeleteWant, true},
    {&g_crmSEARCH_FoundByBinary, true},
    {&g_crmSEARCH_FoundByMeta, true},
    {&g_crmSEARCH_FoundByKavrel, true},
    {&g_crmSESSIONS2_AutoStartCount, true},
    {&g_crmSESSIONS2_AutoStart_CameraImport, true},
    {&g_crmSESSIONS2_AutoStart_Media, false},
    {&g_crmKAVREL_Ban_Off, true},
    {&g_crmKAVREL_Ban_On, true},
    {&g_crmKAVREL_ScanTitleManual, true},
    {&g_crmKAVREL_ScannedFiles_Upload, true},
    {&g_crmKAVREL_ScannedFiles, true},
    {&g_crmKAVREL_Ctrl_Offline_Artist, true},
    {&g_crmKAVREL_Ctrl_Offline_Title, true},
    {&g_crmKAVREL_Ctrl_Offline_Playlist, true},
    {&g_crmKAVREL_Ctrl_Search_Offline, true},
    {&g_crmKAVREL_Ctrl_Search_Offline_Titles, true},
    {&g_crmKAVREL_GeneratePlaylist_Blockwise, true},
    {&g_crmKAVREL_GeneratePlaylist_LikePredecessor, true},
    {&g_crmKAVREL_GeneratePlaylist_LikeStart, true},
    {&g_crmKAVREL_GeneratePlaylist_Mood_Cheerful, true},
    {&g_crmKAVREL_GeneratePlaylist_Mood_Excited, true},
    {&g_crmKAVREL_GeneratePlaylist_Mood_Quiet, true},
    {&g_crmKAVREL_GeneratePlaylist_Mood_Sad, true},
    {&g_crmKAVREL_GeneratePlaylist_NotEnoughTitles, true},
    {&g_crmKAVREL_GeneratePlaylist_UserAbort, true},
    {&g_crmKAVREL_Ctrl_State_Toggle, true},
    {&g_crmKAVREL_CreatePlaylistFromTitle, false},
    {&g_crmKAVREL_CreatePlaylistFromTitle_2, false},
    {&g_crmKAVREL_Login, false},
    {&g_crmKAVREL_Logout, false},
    {&g_crmKAVREL_Panorama_Playlist_Shortcut, false},
    {&g_crmKAVREL_Panorama_Show, false},
    {&g_crmKAVREL_ScannedFiles_Download, false},
    {&g_crmKAVREL_ConfigFuzzyResultsOff, false},
    {&g_crmKAVREL_ConfigFuzzyResultsOn, false},
    {&g_crmKAVREL_ConfigMaxResultsPerTitle, false},
    {&g_crmKAVREL_ConfigOK, false},
    {&g_crmKAVREL_ConfigOpen, false},
    {&g_crmKAVREL_ConfigPlaylistLengthCountOn, false},
    {&g_crmKAVREL_ConfigPlaylistLengthCountSum, false},
    {&g_crmKAVREL_ConfigPlaylistLengthDiscOn, false},
    {&g_crmKAVREL_ConfigPlaylistLengthDiscSum, false},
    {&g_crmKAVREL_ConfigPlaylistLengthTimeOn, false},
    {&g_crmKAVREL_ConfigPlaylistLengthTimeSum, false},
    {&g_crmKAVREL_Lirum, false},
    {&g_crmKAVREL_ScanTitleManual_2, false},
    {&g_crmKAVREL_Ctrl_State_Close, false},
    {&g_crmKAVREL_Ctrl_State_Open, false},
    {&g_crmSYSTEM2_StartUpTime05, true},
    {&g_crmSYSTEM2_StartUpTime10, true},
    {&g_crmSYSTEM2_StartUpTime15, true},
    {&g_crmSYSTEM2_StartUpTime20, true},
    {&g_crmSYSTEM2_StartUpTime25, true},
    {&g_crmSYSTEM2_StartUpTime30, true},
    {&g_crmSYSTEM2_StartUpTimeInfinite, true},
    {&g_crmVISION_Line_Off, true},
    {&g_crmVISION_Touch_Available, true},
    {&g_crmVISION_Touch_FingersMax, true},
    {&g_crmVISION_Touch_AvailableNot, true},
    {&g_crmVISION_Touch_Rotation, true},
    {&g_crmVISION_Touch_Zoom, true},
    {&g_crmVISION_BackgroundColorSlider, true},
    {&g_crmVISION_TitleSizeSlider, true},
    {&g_crmVISION_MiniMap_Move, true},
    {&g_crmVISION_MiniMap_Zoom_In, true},
    {&g_crmVISION_MiniMap_Zoom_Out, true},
    {&g_crmVISION_MiniMap_Zoom_Reset, true},
    {&g_crmVISION_Touch_Btn_Album, true},
    {&g_crmVISION_Touch_Btn_Artist, true},
    {&g_crmVISION_Touch_Btn_Play, true},
    {&g_crmVISION_Touch_Btn_Similarity, true},
    {&g_crmVISION_Touch_Pan, true},
    {&g_crmVISION_Axis_Changed_X, true},
    {&g_crmVISION_Axis_Changed_Y, true},
    {&g_crmVISION_Axis_Changed_Z, true},
    {&g_crmVISION_Axis_Off, true},
    {&g_crmVISION_Axis_On, true},
    {&g_crmVISION_Color_Changed, true},
    {&g_crmVISION_Legend_Off, true},
    {&g_crmVISION_Legend_On, true},
    {&g_crmVISION_MiniMap_Off, true},
    {&g_crmVISION_MiniMap_On, true},
    {&g_crmVISION_Palette_Changed, true},
    {&g_crmVISION_ResetToDefault, true},
    {&g_crmVISION_Size_Changed, true},
    {&g_crmVISION_Type_Blobs, true},
    {&g_crmVISION_Type_Galaxy, true},
    {&g_crmVISION_Open_StartScan_No, true},
    {&g_crmVISION_Open_StartScan_Yes, true},
    {&g_crmVISION_Startup_005, true},
    {&g_crmVISION_Startup_010, true},
    {&g_crmVISION_Startup_020, true},
    {&g_crmVISION_Startup_030, true},
    {&g_crmVISION_Startup_060, true},
    {&g_crmVISION_Startup_120, true},
    {&g_crmVISION_Startup_Infinite, true},
    {&g_crmVISION_DeviceLost, true},
    {&g_crmVISION_SystemRequirement_DirectX, true},
    {&g_crmVISION_SystemRequirement_Memory, true},
    {&g_crmVISION_SystemRequirement_PixelShader, true},
    {&g_crmVISION_SystemRequirement_VertexShader, true},
    {&g_crmVISION_Line_On, false},
    {&g_crmWEBRADIO_Brimset_Genre_Count, true},
    {&g_crmWEBRADIO_Brimset_Start, true},
    {&g_crmWEBRADIO_Brimset_Stop, true},
    {&g_crmWEBRADIO_TimerCreate, true},
    {&g_crmWEBRADIO_TimerCount, true},
    {&g_crmWEBRADIO_ListSave, true},
    {&g_crmWEBRADIO_Record, true},
    {&g_crmWEBRADIO_Search, true},
    {&g_crmWEBRADIO_TimerDelete, true},
    {&g_crmWEBRADIO_TimerProperties, true},
    {&g_crmWEBRADIO_TimerStart, true},
    {&g_crmWEBRADIO_TimerStop, true},
    {&g_crmWEBRADIO_VisitWWW, true},
    {&g_crmWEBRADIO_UpdateList, true},
    {&g_crmWEBRADIO_UpdateList_2, true},
    {&g_crmWEBRADIO_Search_Button_Result, true},
    {&g_crmWEBRADIO_Search_Button_Edit, true},
    {&g_crmWEBRADIO_Search_Enter_Result, true},
    {&g_crmWEBRADIO_Search_Enter_Edit, true},
    {&g_crmWEBRADIO_Brimset_Title_Add, true},
    {&g_crmWEBRADIO_Marker_Auto, true},
    {&g_crmWEBRADIO_Marker_Auto_2, true},
    {&g_crmWEBRADIO_FolderNew, true},
    {&g_crmWEBRADIO_StationAddToFavorite, true},
    {&g_crmWEBRADIO_StationDelete, true},
    {&g_crmWEBRADIO_StationEdit, true},
    {&g_crmWEBRADIO_StationNew, true},
    {&g_crmWEBRADIO_ListLoad, false},
};
}  // namespace

// The table is local to this file, so this function is the way to it from elsewhere. There is no
// closing row to mark the end; a caller that passes null for count has to know the length in some
// other way before stepping through the rows.
const CounterTableRow* GetCounterTable(size_t* count) {
  // The size of the array divided by that of one row gives 605 and follows by itself when rows are
  // added. This works only here, where kTable is still an array; on the returned pointer, sizeof
  // would give the size of a pointer.
  if (count) *count = sizeof(kTable) / sizeof(kTable[0]);
  // The rows have static storage, so the pointer stays valid and the caller must not free it. Each
  // call returns the same address, and the rows point to the live counters, whose values may go on
  // changing during a walk.
  return kTable;
}

}  // namespace OvCRM
