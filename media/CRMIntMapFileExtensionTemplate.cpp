/*
 * Reduces a media record to a short kind text and adds to usage counters under keys built from it.
 * Count asks GetKindText for the kind, joins text, kind and suffix into the key, and adds the
 * amount to the map this class derives from. MP3 records go on to the two member maps for bit rate
 * and bit-rate type. The global maps at the end are built during static initialisation.
 */
#include "media/CRMIntMapFileExtensionTemplate.h"

#include <cwctype>

#include "media/FileInfo.h"

using OvOSAL::OvString;

CCRMIntMapFileExtensionTemplate::CCRMIntMapFileExtensionTemplate(CRM::ESections section, const OvString& prefix,
                                                                 const OvString& description, CRM::EVersion version,
                                                                 bool accumulate)
    : OvCRM::OvIntegerMap(section, prefix, description, version, accumulate),
      m_mapBitrate(section, prefix, description, version, accumulate),
      m_mapBitrateType(section, prefix, description, version, accumulate) {}

// The order of the tests decides the kind: a region of an MP3 file gives REGION, and a web stream
// gives STREAM whatever its path ends in. The path's extension is read last.
OvString CCRMIntMapFileExtensionTemplate::GetKindText(const CFileInfo* file) {
  if (file == nullptr) return OvString();
  if (file->IsRegion()) return OvString(L"REGION");
  switch (file->GetFileType()) {
    case CFileInfo::eTypeWebStream: return OvString(L"STREAM");
    case CFileInfo::eTypeRadio: return OvString(L"RADIO");
    case CFileInfo::eTypeStream: return OvString(L"UPNP");
    default: break;
  }
  if (file->IsFolder()) return OvString(L"FOLDER");
  const wchar_t* ext = file->GetPath().GetExt();
  while (*ext == L'.') ++ext;
  std::wstring kind;
  // One character that is not a digit clears this, so "MP3" is kept while "001" stays digits only
  // and is dropped.
  bool digitsOnly = true;
  for (; *ext; ++ext) {
    kind.push_back(static_cast<wchar_t>(std::towupper(*ext)));
    if (!std::iswdigit(*ext)) digitsOnly = false;
  }
  // "MP3" is a kind; "12" (a numbered backup) or "PART0001" is not.
  if (kind.empty() || kind.size() > 6 || digitsOnly) return OvString();
  return OvString(kind.c_str());
}

void CCRMIntMapFileExtensionTemplate::Count(const CFileInfo* file, const OvString& text, const OvString& suffix,
                                            int amount) {
  OvString kind = GetKindText(file);
  // A null record also ends here, because its kind is empty; the uses of `file` below rely on
  // that.
  if (kind.IsEmpty()) return;
  OvString key = text;
  key += kind;
  key += suffix;
  Add(key, amount);
  // Tests the record's type, not the kind text. The two member maps get 1 per call, whatever
  // `amount` is.
  if (file->GetFileType() != CFileInfo::eTypeMp3) return;
  if (file->HasBitrate()) {
    OvString rate;
    // The division turns bits into kilobits, and the format rounds to a whole number padded to
    // four digits: 128000 gives "MP3_Bitrate_0128".
    rate.Format(L"MP3_Bitrate_%04.f", static_cast<double>(file->GetBitrate()) / 1000.0);
    m_mapBitrate.Add(rate, 1);
  }
  // The readers store 0 for a constant and anything else for a variable
  // bit rate; without the valid bit the type was never determined.
  const wchar_t* type = !file->HasBitrateType()        ? L"MP3_BitrateType_Unknown"
                        : file->GetBitrateType() == 0 ? L"MP3_BitrateType_CBR"
                                                      : L"MP3_BitrateType_VBR";
  m_mapBitrateType.Add(OvString(type), 1);
}

CCRMIntMapFileExtensionTemplate g_crmMapExportFormat(CRM::EXPORT, L"Format", L"Format", CRM::eVersion0, true);
CCRMIntMapFileExtensionTemplate g_crmMapExportFormatSelection(CRM::EXPORT, L"Format", L"Format", CRM::eVersion0, true);
CCRMIntMapFileExtensionTemplate g_crmMapPLConvert(CRM::PLAYLIST, L"PLConvert", L"PLConvert", CRM::eVersion0, true);
CCRMIntMapFileExtensionTemplate g_crmMapPLCopy(CRM::PLAYLIST, L"PLCopy", L"PLCopy", CRM::eVersion0, true);
CCRMIntMapFileExtensionTemplate g_crmMapPlaylistFormat(CRM::PLAYLIST, L"Format", L"Format", CRM::eVersion0, true);
CCRMIntMapFileExtensionTemplate g_crmMapPlaylistFormatSaved(CRM::PLAYLIST, L"Format", L"Format", CRM::eVersion0, true);
CCRMIntMapFileExtensionTemplate g_crmMapPlayedTypes(CRM::PLAYED_TYPES, L"Format", L"Format", CRM::eVersion0, true);
CCRMIntMapFileExtensionTemplate g_crmMapPlayedTypesDeck(CRM::PLAYED_TYPES, L"Format", L"Format", CRM::eVersion0, true);
CCRMIntMapFileExtensionTemplate g_crmMapPlayedTypesPreview(CRM::PLAYED_TYPES, L"Format", L"Format", CRM::eVersion0,
                                                           true);
