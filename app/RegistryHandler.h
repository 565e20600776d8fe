#pragma once
// CRegistryHandler: the program's file associations (ProgIDs, shell verbs,
// icons, the capabilities of the default-programs registration, the user's
// claim of an extension), their check and restore at start, the program's
// own registry key with its binary values, the paths of companion programs
// and the shared audio-scanner key.
//
// The registry is the platform layer's; the claim of an extension goes
// through the shell's association registration, which makes it the user's
// desktop default (a desktop entry and mimeapps.list).

#include <memory>
#include <vector>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/registry/Registry.h"

// One row of the file-type table as registration sees it.
struct SFileTypeRow {
  const wchar_t* extension;  // with its dot
  const wchar_t* typeName;   // display text of the ProgID; null when none
  const wchar_t* iconFile;   // in "Icons" beside the program; null: the program's own icon
  bool registrable;          // association bits 0x1, 0x2 or 0x8
  bool checked;              // looked at by the association check
};

class CRegistryHandler {
 public:
  CRegistryHandler();
  ~CRegistryHandler();
  CRegistryHandler(const CRegistryHandler&) = delete;
  CRegistryHandler& operator=(const CRegistryHandler&) = delete;

  // The 41 rows, in table order.
  static const SFileTypeRow* GetFileTypeRows(size_t& count);
  static const SFileTypeRow* FindFileTypeRow(const wchar_t* extension);
  // The rows a list of extensions chooses (the installation's "Filetypes":
  // "mp3;ogg", ".mp3, .ogg", …): each run of letters and digits is one whole
  // extension, matched as `FindFileTypeRow` matches; each row once, in the
  // list's order.
  static std::vector<const SFileTypeRow*> FindChosenFileTypeRows(const wchar_t* chosen);

  // ---- registration ----
  void RegisterApplication();
  void RegisterSelectedFileTypes();
  void ClaimFileType(const SFileTypeRow& row);
  // The verb's command is the program path in quotes, then "%1" in quotes.
  void RegisterVerb(const wchar_t* progId, const wchar_t* typeName, const wchar_t* extension, const wchar_t* verb,
                    const wchar_t* verbText, const wchar_t* programPath, bool takeOver);
  void UnregisterApplication();
  void UnregisterFileTypes();
  // There is no window of default programs here: nothing happens.
  void ShowDefaultProgramsUI();
  OvOSAL::OvString GetProgID(const SFileTypeRow& row);
  OvOSAL::OvString GetProgIDPrefix();

  // ---- the program's key and companion programs ----
  LSTATUS OpenProgramKey(HKEY* key);
  LSTATUS CreateProgramKey(HKEY* key);
  bool ReadProgramValue(const wchar_t* name, void* buffer, DWORD bufferSize, DWORD* size);
  bool WriteProgramValue(const wchar_t* name, const void* data, DWORD size);
  bool GetCoverEditorPath(OvOSAL::OvPath& path);
  bool GetBurnerPath(OvOSAL::OvString& path);
  bool GetWaveEditorPath(OvOSAL::OvPath& path);
  void LoadPhotoEditorPath();
  const wchar_t* GetPhotoEditorPath() const { return m_photoEditorPath; }
  void RegisterAudioScanner(bool registering);

  // ---- check and restore ----
  bool HasUserChoiceKey(const wchar_t* extension);
  LSTATUS GetUserChoice(const wchar_t* extension, wchar_t* buffer /* 260 characters */);
  bool IsDefaultFor(const wchar_t* progId, const wchar_t* extension);
  LSTATUS ReadClassesRootValue(const wchar_t* keyPath, wchar_t* buffer, DWORD chars, const wchar_t* valueName);
  // Owned: the extension's class is the program's ProgID with the program's
  // open command, quoted or (written by older builds) with the path bare.
  bool CheckFileType(const wchar_t* legacyName, const wchar_t* extension, bool& owned, bool& isDefault);
  // 1 when the restore question was put to the user (no stored answer) or
  // the missing rights were reported, 0 otherwise: a start asks nothing
  // further after a 1.
  int CheckAssociations(bool ask);

  // The key names the burner search tries ("BurnerRegKeys" split, or the
  // three defaults).
  static std::vector<OvOSAL::OvString> SplitBurnerKeys(const OvOSAL::OvString& configured);

 private:
  wchar_t m_photoEditorPath[130] = {};
};

// The associations as the file-type option pages use them, over a handler.
class IFileTypeRegistration;
std::unique_ptr<IFileTypeRegistration> MakeFileTypeRegistration(CRegistryHandler& handler);

// "install.cfg" [install] "RegKey", "sonvera" by default.
OvOSAL::OvString GetProgramKeyName();
// The maker's part of the program key ("Orvel" when the product names none).
OvOSAL::OvString GetMakerName();
// "/audio/sonvera/tessaro", with "/<ID_ADDON>" when configured; at most
// 127 characters, always terminated within `size`.
void GetServicePath(wchar_t* buffer, size_t size);
void ReadProfileString(OvOSAL::OvString& out, const wchar_t* section, const wchar_t* key, const wchar_t* def);
