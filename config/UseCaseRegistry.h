#pragma once
// The machine-wide registry of use cases through which the maker's installed
// programs offer each other media ("SongAsBackground", "PhotoEdit" ...).
//
// HKEY_LOCAL_MACHINE layout:
//   SOFTWARE\ORVEL\_OVUseCases\<use case>\Apps   one empty REG_SZ value per
//                                                serving program, named after
//                                                its application key name
//   SOFTWARE\ORVEL\<application key name>        "ServerCLSID" ({...} form),
//                                                "ProgramTitle"
// An application id is "<view>_<application key name>", the view being the
// registry view the program was found in: 512 (KEY_WOW64_32KEY) or 256
// (KEY_WOW64_64KEY).

#include <utility>
#include <vector>

#include "foundation/OvString.h"
#include "platform/com/Unknown.h"
#include "platform/win32/base/Types.h"

enum EMediaExchangeUseCase : LONG {
  SongAsBackground = 0,
  SongAddToCollection = 1,
  SongPublishOnline = 2,
  SongEdit = 3,
  SongBurnAudioCD = 4,
  VideoMakeBackgroundMusic = 5,
  VideoOriginalSoundEdit = 6,
  VideoPublishOnline = 7,
  VideoEdit = 8,
  PhotoEdit = 9,
  PhotoIntoVideo = 10,
  PhotoAddToCollection = 11,
  PhotoPublishOnline = 12,
  PhotoOrderPrints = 13,
  PhotoOrderPhotobook = 14,
  PhotoMakeDiashow = 15,
  TitleEdit = 16,
  BurnBackup = 17,
};

// The parameter block handed to a use case: kind, a word that is 0 when
// the names were packed here (only then are they freed), the size of the
// names in bytes and the names: UTF-16 units, each name zero-terminated, one
// after the other, with no further terminator. On Windows the pointer is the
// fourth 32-bit word; here it is a native pointer after the three words.
struct UseCaseNameList {
  DWORD kind;
  DWORD reserved;
  DWORD size;
  WORD* names;
};
inline constexpr DWORD kUseCaseNameListKind = 16;

// The serving programs' COM interface.
SONVERA_GUID(IID_IOVMediaExchange, 0xE4A0ACAD, 0xC287, 0x47B3, 0xBC, 0x12, 0xB3, 0x55, 0xDF, 0xC5, 0x47, 0x11);
struct IOVMediaExchange : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InvokeUseCase(LONG useCase, UseCaseNameList* names, DWORD reserved1,
                                                  DWORD reserved2) = 0;

 protected:
  ~IOVMediaExchange() = default;
};

namespace OvUseCases {

using OvOSAL::OvString;
using OvOSAL::OvStringList;

typedef std::vector<std::pair<OvString, OvString>> AppList;  // (application id, title)

// The name of a use case (its registry key); null for a number not in the table.
const wchar_t* UseCaseName(LONG useCase);

// S_OK when at least one program other than `ownAppKey` was appended.
HRESULT GetAppsForUseCase(LONG useCase, const wchar_t* ownAppKey, AppList& apps);
// The HRESULT of the local-server creation, or of the call when it was created.
HRESULT InvokeUseCase(LONG useCase, UseCaseNameList* names, const wchar_t* appId);
HRESULT RegisterUseCaseApp(LONG useCase, const wchar_t* appKey, REFCLSID clsid);
// The class identifier is not used; the application's own key stays.
HRESULT UnregisterUseCaseApp(LONG useCase, const wchar_t* appKey, REFCLSID clsid);

// Always 0.
HRESULT PackNameList(const OvStringList& names, UseCaseNameList& block);
// 0, or E_INVALIDARG for a non-zero second word, a zero size or no names.
HRESULT UnpackNameList(const UseCaseNameList& block, OvStringList& names);
void FreeNameList(UseCaseNameList& block);

// Inner steps.
OvString BuildUseCaseAppsKey(const wchar_t* useCaseName);
bool ReadServerCLSID(const wchar_t* appKey, REGSAM view, CLSID& clsid);
bool ReadProgramTitle(const wchar_t* appKey, REGSAM view, OvString& title);
HRESULT WriteServerCLSID(const wchar_t* appKey, REFCLSID clsid);
void SplitAppId(const wchar_t* appId, REGSAM& view, OvString& appKey);

}  // namespace OvUseCases
