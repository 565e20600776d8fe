#pragma once
// Usage counters keyed by the kind of a media item: the upper-case file
// extension, or REGION / STREAM / RADIO / UPNP / FOLDER for items that are
// not plain files. MP3 items are also counted by bit rate and bit-rate type
// in two member maps of their own.
// No lock: the counters belong to the thread that counts the items.

#include "config/CRMCounter.h"

class CFileInfo;

class CCRMIntMapFileExtensionTemplate : public OvCRM::OvIntegerMap {
 public:
  CCRMIntMapFileExtensionTemplate(CRM::ESections section, const OvOSAL::OvString& prefix,
                                  const OvOSAL::OvString& description, CRM::EVersion version, bool accumulate);

  // Adds `amount` under prefix + text + kind + suffix. A kind longer than
  // six characters or made only of digits is no kind: nothing is counted
  // (the bit-rate maps neither). Null files count nothing.
  void Count(const CFileInfo* file, const OvOSAL::OvString& text, const OvOSAL::OvString& suffix, int amount = 1);
  // Count(file, "", "", 1): one use of the file's format.
  void AddForFile(const CFileInfo* file) { Count(file, L"", L"", 1); }

  // The kind text of an item, empty when it is not counted.
  static OvOSAL::OvString GetKindText(const CFileInfo* file);

  const OvCRM::OvIntegerMap& GetBitrateMap() const { return m_mapBitrate; }
  const OvCRM::OvIntegerMap& GetBitrateTypeMap() const { return m_mapBitrateType; }

 private:
  OvCRM::OvIntegerMap m_mapBitrate;      // "MP3_Bitrate_%04.f", kbit/s
  OvCRM::OvIntegerMap m_mapBitrateType;  // "MP3_BitrateType_CBR" / "_VBR" / "_Unknown"
};

// The program's file-kind counters (all accumulating, version 0). Maps with
// the same prefix and section are separate counters whose entries land in
// the same keys, so their counts add up in the statistics file.
extern CCRMIntMapFileExtensionTemplate g_crmMapExportFormat;          // "Format", EXPORT
extern CCRMIntMapFileExtensionTemplate g_crmMapExportFormatSelection; // "Format", EXPORT
extern CCRMIntMapFileExtensionTemplate g_crmMapPLConvert;             // "PLConvert", PLAYLIST
extern CCRMIntMapFileExtensionTemplate g_crmMapPLCopy;                // "PLCopy", PLAYLIST
extern CCRMIntMapFileExtensionTemplate g_crmMapPlaylistFormat;        // "Format", PLAYLIST
extern CCRMIntMapFileExtensionTemplate g_crmMapPlaylistFormatSaved;   // "Format", PLAYLIST
extern CCRMIntMapFileExtensionTemplate g_crmMapPlayedTypes;           // "Format", PLAYED_TYPES
extern CCRMIntMapFileExtensionTemplate g_crmMapPlayedTypesDeck;       // "Format", PLAYED_TYPES
extern CCRMIntMapFileExtensionTemplate g_crmMapPlayedTypesPreview;    // "Format", PLAYED_TYPES
