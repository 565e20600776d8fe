#pragma once
// The web-browser control (shdocvw/mshtml) as far as the program drives it:
// CLSID_WebBrowser, a built-in class answering IWebBrowser2, its events
// DWebBrowserEvents2 through a connection point, and the loaded page as
// IHTMLDocument2/3 with its elements and anchors.
//
// Pages are fetched by the layer itself (http and https through WinInet,
// with its certificate checks; local files only from the program's folder
// and the user's folders), parsed by libxml2's HTML parser without network
// access and drawn as text and links. Scripts never run: "javascript:"
// addresses, other schemes, and files outside the allowed folders are
// refused with E_ACCESSDENIED before any event. Nothing fetched is started.
//
// Navigation is synchronous: Navigate returns after the page has loaded and
// every event has been raised on the calling thread, in the order Windows
// raises them: BeforeNavigate2 (cancellable), DownloadBegin, ProgressChange,
// StatusTextChange, NavigateComplete2, TitleChange, CommandStateChange (back,
// forward), ProgressChange(-1), DownloadEnd, DocumentComplete. A page that
// cannot be fetched raises NavigateError after DownloadBegin, then
// DownloadEnd, and keeps the previous page.

#include <string>

#include "platform/com/Dispatch.h"
#include "platform/com/OleAuto.h"
#include "platform/com/Unknown.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

SONVERA_GUID(CLSID_WebBrowser, 0x8856F961, 0x340A, 0x11D0, 0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2);
SONVERA_GUID(IID_IWebBrowser2, 0xD30C1661, 0xCDAF, 0x11D0, 0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E);
SONVERA_GUID(DIID_DWebBrowserEvents2, 0x34A715A0, 0x6587, 0x11D0, 0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D);
SONVERA_GUID(IID_IHTMLDocument2, 0x332C4425, 0x26CB, 0x11D0, 0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19);
SONVERA_GUID(IID_IHTMLDocument3, 0x3050F485, 0x98B5, 0x11CF, 0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B);
SONVERA_GUID(IID_IHTMLElement, 0x3050F1FF, 0x98B5, 0x11CF, 0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B);
SONVERA_GUID(IID_IHTMLElementCollection, 0x3050F21F, 0x98B5, 0x11CF, 0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE,
             0x0B);
SONVERA_GUID(IID_IHTMLAnchorElement, 0x3050F1DA, 0x98B5, 0x11CF, 0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B);
SONVERA_GUID(IID_IHTMLAnchorElement2, 0x3050F825, 0x98B5, 0x11CF, 0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B);

// Dispatch ids of the control's methods and properties.
#define DISPID_WB_GOBACK 100
#define DISPID_WB_GOFORWARD 101
#define DISPID_WB_NAVIGATE 104
#define DISPID_WB_STOP 106
#define DISPID_WB_DOCUMENT 203
#define DISPID_WB_LOCATIONNAME 210
#define DISPID_WB_LOCATIONURL 211
#define DISPID_WB_BUSY 212
#define DISPID_WB_NAVIGATE2 500
#define DISPID_WB_EXECWB 502
#define DISPID_WB_OFFLINE 550
#define DISPID_WB_SILENT 551
#define DISPID_REFRESH (-550)
#define DISPID_READYSTATE (-525)

// Dispatch ids of DWebBrowserEvents2.
#define DISPID_STATUSTEXTCHANGE 102
#define DISPID_DOWNLOADCOMPLETE 104
#define DISPID_COMMANDSTATECHANGE 105
#define DISPID_DOWNLOADBEGIN 106
#define DISPID_PROGRESSCHANGE 108
#define DISPID_TITLECHANGE 113
#define DISPID_BEFORENAVIGATE2 250
#define DISPID_NEWWINDOW2 251
#define DISPID_NAVIGATECOMPLETE2 252
#define DISPID_ONQUIT 253
#define DISPID_DOCUMENTCOMPLETE 259
#define DISPID_NAVIGATEERROR 271

#define CSC_UPDATECOMMANDS (-1)
#define CSC_NAVIGATEFORWARD 1
#define CSC_NAVIGATEBACK 2

typedef enum tagREADYSTATE {
  READYSTATE_UNINITIALIZED = 0,
  READYSTATE_LOADING = 1,
  READYSTATE_LOADED = 2,
  READYSTATE_INTERACTIVE = 3,
  READYSTATE_COMPLETE = 4,
} READYSTATE;

typedef enum OLECMDID {
  OLECMDID_SAVEAS = 4,
  OLECMDID_PRINT = 6,
  OLECMDID_PRINTPREVIEW = 7,
  OLECMDID_PAGESETUP = 8,
  OLECMDID_REFRESH = 22,
  OLECMDID_STOP = 23,
} OLECMDID;

typedef enum OLECMDEXECOPT {
  OLECMDEXECOPT_DODEFAULT = 0,
  OLECMDEXECOPT_PROMPTUSER = 1,
  OLECMDEXECOPT_DONTPROMPTUSER = 2,
  OLECMDEXECOPT_SHOWHELP = 3,
} OLECMDEXECOPT;

#define OLECMDERR_E_NOTSUPPORTED SONVERA_HR(0x80040100)
#define OLECMDERR_E_DISABLED SONVERA_HR(0x80040101)
#define OLECMDERR_E_CANCELED SONVERA_HR(0x80040103)

struct IHTMLElementCollection;

struct IHTMLElement : IDispatch {
  STDMETHOD(get_tagName)(BSTR* tag) PURE;      // upper case, as Windows gives it
  STDMETHOD(get_id)(BSTR* id) PURE;
  STDMETHOD(get_title)(BSTR* title) PURE;
  STDMETHOD(get_innerText)(BSTR* text) PURE;   // whitespace collapsed
  // The attribute's text as VT_BSTR; VT_NULL when the element lacks it.
  STDMETHOD(getAttribute)(BSTR name, LONG flags, VARIANT* value) PURE;

 protected:
  ~IHTMLElement() = default;
};

struct IHTMLAnchorElement : IDispatch {
  // The address resolved against the page's address (absolute), as Windows
  // answers it; empty when the anchor has no href.
  STDMETHOD(get_href)(BSTR* href) PURE;
  STDMETHOD(get_target)(BSTR* target) PURE;
  STDMETHOD(get_name)(BSTR* name) PURE;

 protected:
  ~IHTMLAnchorElement() = default;
};

struct IHTMLAnchorElement2 : IDispatch {
  STDMETHOD(get_type)(BSTR* type) PURE;

 protected:
  ~IHTMLAnchorElement2() = default;
};

struct IHTMLElementCollection : IDispatch {
  STDMETHOD(get_length)(LONG* length) PURE;
  // By index (VT_I4 in `name` or `index`); E_INVALIDARG past the end, with
  // *element null.
  STDMETHOD(item)(VARIANT name, VARIANT index, IDispatch** element) PURE;

 protected:
  ~IHTMLElementCollection() = default;
};

struct IHTMLDocument2 : IDispatch {
  STDMETHOD(get_title)(BSTR* title) PURE;
  STDMETHOD(get_URL)(BSTR* url) PURE;
  // Anchors with an href (and area elements with one), in document order.
  STDMETHOD(get_links)(IHTMLElementCollection** links) PURE;
  // Anchors with a name.
  STDMETHOD(get_anchors)(IHTMLElementCollection** anchors) PURE;
  STDMETHOD(get_body)(IHTMLElement** body) PURE;

 protected:
  ~IHTMLDocument2() = default;
};

struct IHTMLDocument3 : IDispatch {
  // Every element of that tag (any letter case), in document order.
  STDMETHOD(getElementsByTagName)(BSTR tag, IHTMLElementCollection** elements) PURE;
  STDMETHOD(getElementById)(BSTR id, IHTMLElement** element) PURE;
  STDMETHOD(get_documentElement)(IHTMLElement** element) PURE;

 protected:
  ~IHTMLDocument3() = default;
};

// The control's automation interface (the members the program uses). Every
// member is reachable through Invoke by its dispatch id as well.
struct IWebBrowser2 : IDispatch {
  STDMETHOD(GoBack)() PURE;     // E_FAIL when there is nothing to go back to
  STDMETHOD(GoForward)() PURE;  // E_FAIL likewise
  STDMETHOD(Refresh)() PURE;
  STDMETHOD(Stop)() PURE;
  STDMETHOD(Navigate)(BSTR url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData, VARIANT* headers) PURE;
  STDMETHOD(Navigate2)(VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData, VARIANT* headers) PURE;
  STDMETHOD(get_Document)(IDispatch** document) PURE;  // null (S_FALSE) before a page has loaded
  STDMETHOD(get_LocationURL)(BSTR* url) PURE;
  STDMETHOD(get_LocationName)(BSTR* name) PURE;
  STDMETHOD(get_Busy)(VARIANT_BOOL* busy) PURE;
  STDMETHOD(get_ReadyState)(READYSTATE* state) PURE;
  STDMETHOD(get_Offline)(VARIANT_BOOL* offline) PURE;
  STDMETHOD(put_Offline)(VARIANT_BOOL offline) PURE;
  STDMETHOD(get_Silent)(VARIANT_BOOL* silent) PURE;
  STDMETHOD(put_Silent)(VARIANT_BOOL silent) PURE;
  // OLECMDID_PRINT prints the page on the default printer (the layer's PDF
  // printer unless another is chosen), under the page's title; with
  // OLECMDEXECOPT_PROMPTUSER the print dialog asks first. Other commands:
  // OLECMDID_REFRESH, OLECMDID_STOP; the rest OLECMDERR_E_NOTSUPPORTED.
  STDMETHOD(ExecWB)(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out) PURE;

 protected:
  ~IWebBrowser2() = default;
};

namespace sonvera::shdocvw {

// Registers CLSID_WebBrowser ("Shell.Explorer.2") as a built-in class.
void RegisterWebBrowserClass();

// Whether the control would load this address (the safe-address rules
// above); `hostPath` receives the file for a local address.
bool IsAllowedAddress(const std::wstring& url, std::string* hostPath = nullptr);

// Draws the page (text, bold runs, underlined blue links) into `dc` within
// `area`, from `scrollY` pixels down; returns the height of the whole page.
int DrawPage(IWebBrowser2* browser, HDC dc, const RECT& area, int scrollY);

// A child window of `parent` showing the browser's page: it repaints after
// every navigation, follows a clicked link (through Navigate, so the events
// run as for any navigation) and scrolls with the wheel and the arrow keys.
// The window holds a reference to the browser until it is destroyed.
HWND CreateBrowserWindow(IWebBrowser2* browser, HWND parent, const RECT& rect, UINT id);

// The place where such a window last drew the first link whose address
// contains `addressPart` (client coordinates); false when none was drawn.
bool FindLinkInWindow(HWND view, const std::wstring& addressPart, RECT& rect);

}  // namespace sonvera::shdocvw
