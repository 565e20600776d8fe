#pragma once
// Automation: IDispatch, its parameter blocks, and connection points (the
// way an object calls the event interfaces of its clients). Objects of this
// layer that have no type information answer E_NOTIMPL to the type-info
// and name calls and take their calls through Invoke by dispatch id.

#include "platform/com/OleAuto.h"
#include "platform/com/Unknown.h"
#include "platform/win32/base/Types.h"

struct ITypeInfo;
typedef LONG DISPID;
typedef DISPID MEMBERID;

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)

#define DISP_E_UNKNOWNINTERFACE SONVERA_HR(0x80020001)
#define DISP_E_MEMBERNOTFOUND SONVERA_HR(0x80020003)
#define DISP_E_PARAMNOTFOUND SONVERA_HR(0x80020004)
#define DISP_E_UNKNOWNNAME SONVERA_HR(0x80020006)
#define DISP_E_BADPARAMCOUNT SONVERA_HR(0x8002000E)
#define CONNECT_E_NOCONNECTION SONVERA_HR(0x80040200)
#define CONNECT_E_ADVISELIMIT SONVERA_HR(0x80040201)
#define CONNECT_E_CANNOTCONNECT SONVERA_HR(0x80040202)

// Arguments in reverse order, as Windows passes them: rgvarg[0] is the last.
typedef struct tagDISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);
  HRESULT scode;
} EXCEPINFO;

SONVERA_GUID(IID_IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D,
             0x07);
SONVERA_GUID(IID_IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);

struct IDispatch : IUnknown {
  STDMETHOD(GetTypeInfoCount)(UINT* count) PURE;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) PURE;
  STDMETHOD(GetIDsOfNames)(REFIID riid, OLECHAR** names, UINT count, LCID lcid, DISPID* ids) PURE;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argError) PURE;

 protected:
  ~IDispatch() = default;
};

struct IConnectionPointContainer;
struct IEnumConnections;
struct IEnumConnectionPoints;

struct IConnectionPoint : IUnknown {
  STDMETHOD(GetConnectionInterface)(IID* iid) PURE;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) PURE;
  // The sink is asked for the connection's interface (or IDispatch for an
  // event dispinterface); the cookie is never 0.
  STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) PURE;
  STDMETHOD(Unadvise)(DWORD cookie) PURE;
  STDMETHOD(EnumConnections)(IEnumConnections** connections) PURE;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) PURE;
  // CONNECT_E_NOCONNECTION for an interface the object does not raise.
  STDMETHOD(FindConnectionPoint)(REFIID iid, IConnectionPoint** point) PURE;

 protected:
  ~IConnectionPointContainer() = default;
};
