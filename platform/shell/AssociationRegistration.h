#pragma once
// The association registration of the shell (IApplicationAssociationRegistration,
// made by SHCreateAssociationRegistration), over the freedesktop.org
// desktop-entry and MIME-application specifications.
//
// An application is known by the name it registers under
// HKEY_LOCAL_MACHINE "Software\RegisteredApplications", whose value is the
// path of its capabilities key; that key's FileAssociations subkey names
// the ProgID of each extension, and the key "<ProgID>\shell\open\command"
// of HKEY_CLASSES_ROOT the program it runs. Making the application the default for an
// extension writes a desktop entry for that program into
// $XDG_DATA_HOME/applications (its id from the application name: lower
// case, other characters than letters, digits, '-' and '_' as '-', then
// ".desktop"), adds the extension's MIME types to it and names it under
// [Default Applications] in $XDG_CONFIG_HOME/mimeapps.list. An extension
// the MIME database does not know gets a type of its own,
// "application/x-<id>-<extension>", declared in the user's MIME package
// $XDG_DATA_HOME/mime/packages/<id>.xml. The desktop and MIME databases
// are refreshed by update-desktop-database and update-mime-database when
// those programs are on the PATH.
//
// Only file extensions are supported (AT_FILEEXTENSION): other kinds give
// E_NOTIMPL. An application that is not registered, or whose command
// cannot be read, gives HRESULT_FROM_WIN32(ERROR_NOT_FOUND).

#include "platform/com/Unknown.h"

typedef enum tagASSOCIATIONTYPE {
  AT_FILEEXTENSION = 0,
  AT_URLPROTOCOL = 1,
  AT_STARTMENUCLIENT = 2,
  AT_MIMETYPE = 3,
} ASSOCIATIONTYPE;

typedef enum tagASSOCIATIONLEVEL {
  AL_MACHINE = 0,
  AL_EFFECTIVE = 1,
  AL_USER = 2,
} ASSOCIATIONLEVEL;

SONVERA_GUID(IID_IApplicationAssociationRegistration, 0x4e530b0a, 0xe611, 0x4c77, 0xa3, 0xac, 0x90, 0x31, 0xd0,
             0x22, 0x28, 0x1b);

struct IApplicationAssociationRegistration : IUnknown {
  // The desktop entry id that is the default for the extension ("x.desktop",
  // from CoTaskMemAlloc); HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION) when none.
  virtual HRESULT STDMETHODCALLTYPE QueryCurrentDefault(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level,
                                                        LPWSTR* association) = 0;
  // Whether the application's desktop entry is the default for every MIME
  // type of the extension. AL_MACHINE looks at the system's lists only,
  // AL_USER at the user's, AL_EFFECTIVE at both (the user's first).
  virtual HRESULT STDMETHODCALLTYPE QueryAppIsDefault(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level,
                                                      LPCWSTR appRegistryName, BOOL* isDefault) = 0;
  // Every extension of the application's FileAssociations.
  virtual HRESULT STDMETHODCALLTYPE QueryAppIsDefaultAll(ASSOCIATIONLEVEL level, LPCWSTR appRegistryName,
                                                         BOOL* isDefault) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAppAsDefault(LPCWSTR appRegistryName, LPCWSTR query,
                                                    ASSOCIATIONTYPE type) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAppAsDefaultAll(LPCWSTR appRegistryName) = 0;
  // Removes every default of the user's mimeapps.list that names a desktop
  // entry of a registered application.
  virtual HRESULT STDMETHODCALLTYPE ClearUserAssociations() = 0;

 protected:
  ~IApplicationAssociationRegistration() = default;
};

// Only IID_IApplicationAssociationRegistration (E_NOINTERFACE otherwise).
HRESULT SHCreateAssociationRegistration(REFIID riid, void** ppv);
