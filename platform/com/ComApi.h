#pragma once
// COM library calls: apartments (CoInitializeEx/CoUninitialize), in-process
// activation through the class registry (CoGetClassObject, CoCreateInstance,
// CoFreeUnusedLibraries) and the registration of an in-process server.
//
// Apartments are bookkeeping per thread, as Windows keeps it: the first
// CoInitializeEx of a thread answers S_OK, a repeat with the same model
// S_FALSE (and must be balanced by CoUninitialize as well), a repeat with the
// other model RPC_E_CHANGED_MODE (not counted). There is no marshalling: an
// object is called directly from whichever thread holds it.
//
// Activation: HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, default value =
// the server library's full Windows path, is loaded with LoadLibraryW and its
// DllGetClassObject is asked for the class object. Libraries stay loaded
// until CoFreeUnusedLibraries finds their DllCanUnloadNow answering S_OK, or
// the last CoUninitialize of the process. Local and remote servers do not
// exist here: a request for those alone gives REGDB_E_CLASSNOTREG.

#include "platform/com/Unknown.h"
#include "platform/win32/system/Uuid.h"

typedef enum tagCOINIT {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8,
} COINIT;

typedef enum tagCLSCTX {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define CO_E_ERRORINDLL SONVERA_HR(0x800401F9)
#define CO_E_DLLNOTFOUND SONVERA_HR(0x800401F8)
#define CO_E_APPNOTFOUND SONVERA_HR(0x800401F5)

struct COSERVERINFO;

// reserved must be null (E_INVALIDARG otherwise); unknown flag bits E_INVALIDARG.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// The single-threaded apartment.
HRESULT CoInitialize(LPVOID reserved);
// Balances one successful (S_OK or S_FALSE) CoInitializeEx of this thread;
// does nothing on a thread that is not initialised.
void CoUninitialize();

// ppv must not be null (E_POINTER); the thread must be in an apartment or
// the process must have a multithreaded one (CO_E_NOTINITIALIZED).
// REGDB_E_CLASSNOTREG: no InprocServer32 entry, or only local/remote
// contexts asked for. A library that cannot be loaded gives
// HRESULT_FROM_WIN32 of the loader's error; one without DllGetClassObject
// CO_E_ERRORINDLL. Otherwise the server's own answer.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, COSERVERINFO* serverInfo, REFIID riid, LPVOID* ppv);
// CoGetClassObject for IClassFactory, then IClassFactory::CreateInstance.
// An outer unknown is passed on to the factory (most refuse it).
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid, LPVOID* ppv);
// Frees every library loaded by activation whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// The class of a ProgID: the layer's own classes first (their ProgIDs compared
// without regard to case, as registry key names are), then the default value
// of HKEY_CLASSES_ROOT\<ProgID>\CLSID. CO_E_CLASSSTRING for an unknown ProgID,
// E_INVALIDARG for null arguments.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
// In-process objects are running as soon as they exist: S_OK for any object,
// E_INVALIDARG for null.
HRESULT OleRun(LPUNKNOWN object);

namespace sonvera::com {

// The installer's step: writes HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32
// with the default value `libraryPath` (a full Windows path) and the value
// ThreadingModel (when not null). Answers HRESULT_FROM_WIN32 of a registry
// error, E_INVALIDARG for a null or relative path.
HRESULT RegisterInprocServer(REFCLSID clsid, LPCWSTR libraryPath, LPCWSTR threadingModel);
// Removes HKEY_CLASSES_ROOT\CLSID\{clsid} with everything below it; S_FALSE
// when it was not there.
HRESULT UnregisterInprocServer(REFCLSID clsid);

// A class the layer itself serves (as Windows serves its system components):
// activation finds it when the registry names no InprocServer32 for the
// clsid, and CLSIDFromProgID finds it by any of `progIds` (null-terminated
// list; the strings and the list must outlive the process). Registering a
// clsid again replaces its entry.
void RegisterBuiltinClass(REFCLSID clsid, LPFNGETCLASSOBJECT getClassObject, const wchar_t* const* progIds);

}  // namespace sonvera::com
