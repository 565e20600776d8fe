#pragma once
// CRenamePresetMap: the user's rename masks kept under names of their own,
// in "RenPresets.svd" of the user's configuration folder: UTF-16LE text
// without byte-order mark, one name line and one mask line per preset, each
// ended by CR LF, in the map's iteration order. The reader takes CR and LF
// in any mix, skips empty lines, drops a name without a mask and lets a
// later mask of the same name win. The map writes the file when it ends
// unless told not to.

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "tagtools/HashOrderMap.h"

class CRenamePresetMap : public CHashOrderMap {
 public:
  // Without a path: "RenPresets.svd" of the user's configuration folder.
  CRenamePresetMap();
  explicit CRenamePresetMap(const wchar_t* path);
  CRenamePresetMap(const CRenamePresetMap&) = delete;
  CRenamePresetMap& operator=(const CRenamePresetMap&) = delete;
  ~CRenamePresetMap();

  static OvOSAL::OvString DefaultPath();

  bool GetFirst(OvOSAL::OvString& name, OvOSAL::OvString& mask);
  bool GetNext(OvOSAL::OvString& name, OvOSAL::OvString& mask);
  // The mask of a preset; false (the mask untouched) when there is none.
  bool LookupPreset(const wchar_t* name, OvOSAL::OvString& mask) const;

  void SetNoSave(bool on) { m_bNoSave = on; }
  bool GetNoSave() const { return m_bNoSave; }
  const OvOSAL::OvString& GetPath() const { return m_sPath; }

  void Load();
  // Writes the file now (through a new file that replaces the old one, so a
  // failed write leaves no half-written presets); false on failure.
  bool Save();

 private:
  OvOSAL::OvString m_sPath;
  int m_nPosition = 0;
  bool m_bNoSave = false;
};

// The name the conversion road knows the presets by.
using CRenamePresetList = CRenamePresetMap;
