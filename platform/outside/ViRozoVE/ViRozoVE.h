#pragma once
// The disc-lookup client library: CDDB lookups (query and read over the
// cddb.cgi HTTP interface), a local cache of the answers, and submissions
// prepared as xmcd entries handed to the user's mail program.
//
// Interfaces keep their slot order (0 to 2 are IUnknown). Strings cross as
// BSTRs that the receiver frees; every call answers an HRESULT.

#include "platform/com/OleAuto.h"
#include "platform/com/Unknown.h"
#include "platform/win32/base/Types.h"

struct HBITMAP__;

struct IViRozoVE_Track : IUnknown {
  STDMETHOD(GetTitle)(BSTR* title) PURE;
  STDMETHOD(GetArtist)(BSTR* artist) PURE;
  STDMETHOD(GetExtendedData)(BSTR* text) PURE;
  STDMETHOD(GetNumber)(SHORT* number) PURE;

 protected:
  ~IViRozoVE_Track() = default;
};

struct IViRozoVE_Disk : IUnknown {
  STDMETHOD(GetArtist)(BSTR* artist) PURE;
  STDMETHOD(GetTitle)(BSTR* title) PURE;
  STDMETHOD(GetYear)(LONG* year) PURE;
  STDMETHOD(GetGenre)(BSTR* genre) PURE;
  STDMETHOD(GetExtendedData)(BSTR* text) PURE;
  STDMETHOD(GetTrackCount)(LONG* count) PURE;
  STDMETHOD(GetTrack)(LONG index, IViRozoVE_Track** track) PURE;
  STDMETHOD(GetRevision)(LONG* revision) PURE;

 protected:
  ~IViRozoVE_Disk() = default;
};

struct IViRozoVE_Results : IUnknown {
  STDMETHOD(GetCount)(LONG* count) PURE;
  STDMETHOD(GetDisk)(LONG index, IViRozoVE_Disk** disk) PURE;

 protected:
  ~IViRozoVE_Results() = default;
};

// Implemented by the program.
struct IViRozoVE_Callback : IUnknown {
  STDMETHOD(GetClientName)(BSTR* name) PURE;
  // Server host (or a full "http://" / "https://" address of cddb.cgi),
  // port, connection time-out in milliseconds.
  STDMETHOD(GetServer)(BSTR* server, LONG* port, LONG* timeoutMs) PURE;
  STDMETHOD(GetUserInfo)(BSTR* host, BSTR* email, BSTR* user) PURE;
  // Stages: 0 connecting, 1 searching (current of total), 2 sending,
  // 3 finished (sent once at the end of every Search and Submit).
  STDMETHOD(OnProgress)(LONG stage, LONG current, LONG total) PURE;
  // categoryList: the comma-separated categories the entry may be filed
  // under; *category is set to where the chosen one starts in that text.
  // extendedData may stay null.
  STDMETHOD(GetDiscData)(LPCWSTR discId, BSTR* artist, BSTR* title, BSTR* genre, BSTR* extendedData, LONG* year,
                         LONG* revision, LPCWSTR categoryList, LPCWSTR* category) PURE;
  // trackNumber is 1-based; answers 1 for the last track of the caller's
  // record, 0 for the others, negative on failure.
  STDMETHOD(GetTrackData)(LPCWSTR discId, LONG trackNumber, BSTR* artist, BSTR* title, BSTR* extendedData) PURE;

 protected:
  ~IViRozoVE_Callback() = default;
};

struct IViRozoVE_Manager : IUnknown {
  STDMETHOD(GetLogo)(LONG index, HBITMAP__** bitmap) PURE;
  // Answers S_OK (0) with results, 1 when the database knows no such disc,
  // a negative HRESULT when the server could not be asked.
  STDMETHOD(Search)(LPCSTR query, IViRozoVE_Results** results) PURE;
  STDMETHOD(Submit)(LPCSTR query, IViRozoVE_Disk* submission, LONG* reserved, BSTR* errorText) PURE;
  STDMETHOD(CreateSubmission)(LPCSTR query, IViRozoVE_Disk** submission) PURE;
  STDMETHOD(ClearCache)() PURE;

 protected:
  ~IViRozoVE_Manager() = default;
};

// Creates a manager (one reference) that asks `client` for its settings;
// client may be null for a manager that only clears the cache.
HRESULT ViRozoVECreateManager(IViRozoVE_Callback* client, IViRozoVE_Manager** manager);

// The public server the settings start with, and its port (the line
// protocol's; the library asks the same host over HTTP on port 80).
constexpr wchar_t kViRozoVEDefaultServer[] = L"gnudb.gnudb.org";
constexpr LONG kViRozoVEDefaultPort = 8880;

// Progress stages of OnProgress.
constexpr LONG kViRozoVEConnecting = 0;
constexpr LONG kViRozoVESearching = 1;
constexpr LONG kViRozoVESending = 2;
constexpr LONG kViRozoVEFinished = 3;
