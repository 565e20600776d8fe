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

// The option groups of one device, each an element of its own with its
// defaults; a missing attribute leaves its field as it is.
class CPortableOptionGroup : public CMsXmlElement {
 public:
  using CMsXmlElement::CMsXmlElement;
  bool WriteChildren() override { return true; }
};

// "Identification": the names the device reported.
class CPortableIdentification : public CPortableOptionGroup {
 public:
  CPortableIdentification() : CPortableOptionGroup(L"Identification") {}
  OvOSAL::OvString canonicalName, displayName;
  bool WriteAttributes() override;
  bool ReadAttributes() override;
};

class CPortableGeneralOptions : public CPortableOptionGroup {
 public:
  CPortableGeneralOptions() : CPortableOptionGroup(L"GeneralOptions") {}
  BOOL treatAsPortable = TRUE, transferFilesImmediately = FALSE;
  bool WriteAttributes() override;
  bool ReadAttributes() override;
};

class CPortableSynchronisationOptions : public CPortableOptionGroup {
 public:
  CPortableSynchronisationOptions() : CPortableOptionGroup(L"Synchronisation") {}
  BOOL doSync = FALSE;
  OvOSAL::OvString localSyncPath = L"C:\\Music\\Sync", remoteSyncPath = L"__";
  int syncMode = 0;
  bool WriteAttributes() override;
  bool ReadAttributes() override;
};

class CPortableRenameOption : public CPortableOptionGroup {
 public:
  CPortableRenameOption() : CPortableOptionGroup(L"RenameOptions") {}
  BOOL doRenameFiles = FALSE;
  OvOSAL::OvString renameMask, nameMask;
  int encFNameMask = 0;
  BOOL preservePlayOrder = TRUE;
  bool WriteAttributes() override;
  bool ReadAttributes() override;
};

class CPortableConvertOption : public CPortableOptionGroup {
 public:
  CPortableConvertOption() : CPortableOptionGroup(L"ConvertOption") {}
  BOOL convertNone = FALSE, convertType = TRUE, convertAlways = FALSE;
  bool WriteAttributes() override;
  bool ReadAttributes() override;
};

// "EncoderOptions": an encoder settings record, type 7 with its defaults
// unless the file says otherwise; the attributes are those of its type.
class CPortableEncodeOptions : public CPortableOptionGroup {
 public:
  CPortableEncodeOptions();
  EncoderSettings encoder{};
  bool WriteAttributes() override;
  bool ReadAttributes() override;
};

class CPortableKavrelOptions : public CPortableOptionGroup {
 public:
  CPortableKavrelOptions() : CPortableOptionGroup(L"KavrelOptions") {}
  BOOL transferKavrel = TRUE;
  bool WriteAttributes() override;
  bool ReadAttributes() override;
};

class CKnownPortable : public CMsXmlElement {
 public:
  CKnownPortable();
  ~CKnownPortable() override;
  OvOSAL::OvString name;
  CPortableIdentification identification;
  CPortableGeneralOptions general;
  CPortableSynchronisationOptions synchronisation;
  CPortableRenameOption rename;
  CPortableConvertOption convert;
  CPortableEncodeOptions encode;
  CPortableKavrelOptions kavrel;

  bool WriteAttributes() override;
  bool ReadAttributes() override;
  IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;
  // The seven groups in the file's order; true only when all were written.
  bool WriteChildren() override;

 private:
  // The groups in the file's order.
  CPortableOptionGroup* Groups(size_t index);
};
