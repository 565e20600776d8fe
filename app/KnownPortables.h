#pragma once
// The known portable devices of "KnownPortables.xml" in the user's
// configuration folder: per device its name, identification and the option
// groups (general, synchronisation, renaming, conversion, encoder
// settings, analysis data). The list reads the file when it is made and
// writes it back when it goes, normalised (missing values take their
// defaults, the versions are written as 1). A file that exists but cannot
// be read is left as it is: it is not rewritten with an empty list.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OvString.h"
#include "media/detail/AudioEncoder.h"
#include "playlists/MsXmlElement.h"

class CKnownPortable;

class CKnownPortableList : public CMsXmlElement {
 public:
  // Reads `path` (a program path).
  explicit CKnownPortableList(const wchar_t* path);
  // Writes the list back to its file (unless the file could not be read).
  ~CKnownPortableList() override;

  int GetCount() const { return static_cast<int>(m_devices.size()); }
  CKnownPortable* GetAt(int index) const;
  // Whether the file was there and could not be read (it is kept then).
  bool IsFileUnreadable() const { return m_unreadable; }

  // How the version conflict is told (the program's message box unless a
  // test says otherwise).
  using MessageShower = std::function<void(const wchar_t* text)>;
  static void SetMessageShower(MessageShower shower);

  bool WriteAttributes() override;
  bool ReadAttributes() override;
  IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;
  bool WriteChildren() override;

 private:
  OvOSAL::OvString m_path;
  std::vector<std::unique_ptr<CKnownPortable>> m_devices;
  bool m_unreadable = false;
};

// The option groups of one device, with their defaults.
struct CKnownPortableOptions {
  OvOSAL::OvString canonicalName, displayName;
  BOOL treatAsPortable = TRUE, transferFilesImmediately = FALSE;
  BOOL doSync = FALSE;
  OvOSAL::OvString localSyncPath = L"C:\\Music\\Sync", remoteSyncPath = L"__";
  int syncMode = 0;
  BOOL doRenameFiles = FALSE;
  OvOSAL::OvString renameMask, nameMask;
  int encFNameMask = 0;
  BOOL preservePlayOrder = TRUE;
  BOOL convertNone = FALSE, convertType = TRUE, convertAlways = FALSE;
  EncoderSettings encoder{};
  BOOL transferKavrel = TRUE;
};

class CKnownPortable : public CMsXmlElement {
 public:
  CKnownPortable();
  ~CKnownPortable() override;
  OvOSAL::OvString name;
  CKnownPortableOptions options;

  bool WriteAttributes() override;
  bool ReadAttributes() override;
  IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;
  bool WriteChildren() override;

 private:
  std::vector<std::unique_ptr<CMsXmlElement>> m_groups;
};
