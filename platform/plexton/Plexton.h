#pragma once
// The music-analysis server the similarity technology loads: a small engine
// of ours behind the interfaces the program calls. Interfaces are plain
// abstract classes whose virtual functions are declared in slot order
// (0-2 are IUnknown's); slots the program never calls are kept as
// placeholders that answer E_NOTIMPL, so every named operation sits in its
// slot. Texts pass as BSTRs (Windows paths), track ids (TUIDs) going in as
// two 32-bit halves, low first, and coming out as 64-bit values. Results
// are HRESULTs, 0 for success.
//
// What the engine computes: per track a feature vector from 16-bit stereo
// audio at 44100 Hz (loudness and its spread, spectral centroid, rolloff
// and flatness, zero-crossing rate, onset rate, the energy in eight
// octave-wide bands), and apart from it the tempo (the autocorrelation of
// an onset envelope, see GetTempo); the similarity of two tracks is 1 / (1 + d) with d
// the scaled distance of their vectors (1 for equal vectors). Mood
// parameters (23 excited, 24 quiet, 52 cheerful, 53 sad, 82 and 83 their
// cheerful and sad companions) score each track 0 to 1 from loudness,
// brightness and onset rate. Everything is deterministic.
//
// The session file (little-endian, replaced atomically: after a change at
// most every two seconds, at CleanUp and when its last session closes):
//   "SVPLXSES"  8 bytes
//   version     u32, 1
//   features    u32, the number of floats per track (15)
//   tracks      u32, N
//   identity    u64, made when the session was created
//   N records   u64 TUID, features x f32
//   CRC-32      u32 over every byte before it
// A file whose size, magic, version, feature count, TUIDs (unique, not 0),
// values (finite) or checksum do not fit is refused and left untouched.

#include "platform/com/OleAuto.h"
#include "platform/com/Unknown.h"

// {B2FA70CB-8A8B-4F70-AAEF-CAF4AF0672CA}
SONVERA_GUID(CLSID_PlextonRoot, 0xB2FA70CB, 0x8A8B, 0x4F70, 0xAA, 0xEF, 0xCA, 0xF4, 0xAF, 0x06, 0x72, 0xCA);
// {80A3A9B3-0289-404E-BC46-AA506B37690B}
SONVERA_GUID(IID_IPlextonRoot, 0x80A3A9B3, 0x0289, 0x404E, 0xBC, 0x46, 0xAA, 0x50, 0x6B, 0x37, 0x69, 0x0B);

// Codes of the engine besides the system's.
constexpr HRESULT PLEXTON_S_REOPENED = static_cast<HRESULT>(0x8004021DL);  // the session is open already
constexpr HRESULT PLEXTON_E_BADSESSION = static_cast<HRESULT>(0x8004021EL);  // not a session file of ours
constexpr HRESULT PLEXTON_E_NOTRACK = static_cast<HRESULT>(0x8004021FL);     // no such track
constexpr HRESULT PLEXTON_E_TOOSHORT = static_cast<HRESULT>(0x80040220L);    // too little audio for a profile

#define PLEXTON_RESERVED(n) \
  virtual HRESULT STDMETHODCALLTYPE Reserved##n() { return E_NOTIMPL; }

struct IPlextonTrackList : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;                                  // 3
  virtual HRESULT STDMETHODCALLTYPE GetAt(LONG index, ULONGLONG* tuid) = 0;                     // 4
  // S_FALSE when the list holds the track already.
  virtual HRESULT STDMETHODCALLTYPE Add(ULONG tuidLow, ULONG tuidHigh) = 0;                     // 5
  PLEXTON_RESERVED(6)
  virtual HRESULT STDMETHODCALLTYPE Contains(ULONG tuidLow, ULONG tuidHigh, BOOL* found) = 0;  // 7
 protected:
  ~IPlextonTrackList() = default;
};

struct IPlextonTrackEnumerator : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;               // 3
  virtual HRESULT STDMETHODCALLTYPE GetAt(LONG index, ULONGLONG* tuid) = 0;  // 4
 protected:
  ~IPlextonTrackEnumerator() = default;
};

struct IPlextonResultList : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;                                   // 3
  virtual HRESULT STDMETHODCALLTYPE GetAt(LONG index, ULONGLONG* tuid, float* similarity) = 0;  // 4
 protected:
  ~IPlextonResultList() = default;
};

// The descriptive part of a track's profile. Only the track id is stored in
// the session; the tags go into a fingerprint file.
struct IPlextonProfile : IUnknown {
  PLEXTON_RESERVED(3)
  PLEXTON_RESERVED(4)
  PLEXTON_RESERVED(5)
  PLEXTON_RESERVED(6)
  PLEXTON_RESERVED(7)
  PLEXTON_RESERVED(8)
  PLEXTON_RESERVED(9)
  PLEXTON_RESERVED(10)
  PLEXTON_RESERVED(11)
  virtual HRESULT STDMETHODCALLTYPE SetTrackId(ULONG tuidLow, ULONG tuidHigh) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE SetTitle(BSTR text) = 0;                        // 13
  virtual HRESULT STDMETHODCALLTYPE SetArtist(BSTR text) = 0;                       // 14
  virtual HRESULT STDMETHODCALLTYPE SetAlbum(BSTR text) = 0;                        // 15
  virtual HRESULT STDMETHODCALLTYPE SetFilePath(BSTR text) = 0;                     // 16
  PLEXTON_RESERVED(17)
  virtual HRESULT STDMETHODCALLTYPE SetLength(LONG milliseconds) = 0;               // 18
  PLEXTON_RESERVED(19)
  PLEXTON_RESERVED(20)
  virtual HRESULT STDMETHODCALLTYPE SetTag(BSTR key, BSTR value) = 0;               // 21
 protected:
  ~IPlextonProfile() = default;
};

// One analysis: samples in, a profile out. Used by one thread at a time.
struct IPlextonAnalyzer : IUnknown {
  PLEXTON_RESERVED(3)
  // Writes the profile (features and tags) to a file of the same layout as
  // a session of one track.
  virtual HRESULT STDMETHODCALLTYPE SaveFingerprint(BSTR path) = 0;                   // 4
  // 16-bit interleaved stereo frames.
  virtual HRESULT STDMETHODCALLTYPE AddSamples(const SHORT* samples, LONG frames) = 0;  // 5
  // The tempo of the samples added in beats per minute: S_OK with 40 to
  // 240, S_FALSE with 0 when no steady beat shows, PLEXTON_E_TOOSHORT with
  // less audio than the minimum length.
  virtual HRESULT STDMETHODCALLTYPE GetTempo(float* bpm) = 0;                          // 6
  virtual HRESULT STDMETHODCALLTYPE GetProfile(IPlextonProfile** profile) = 0;         // 7
 protected:
  ~IPlextonAnalyzer() = default;
};

// The values of one attribute axis: (TUID, value) pairs in ascending TUID
// order.
struct IPlextonAttributeValues : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;                              // 3
  virtual HRESULT STDMETHODCALLTYPE GetAt(LONG index, ULONGLONG* tuid, float* value) = 0;  // 4
 protected:
  ~IPlextonAttributeValues() = default;
};

// One attribute axis of the session's tracks.
struct IPlextonAttribute : IUnknown {
  PLEXTON_RESERVED(3)
  // The values of the listed tracks that the session holds (every track
  // of the session for a null list).
  virtual HRESULT STDMETHODCALLTYPE GetValues(IPlextonTrackList* tracks, IPlextonAttributeValues** values) = 0;  // 4
 protected:
  ~IPlextonAttribute() = default;
};

// The attribute axes: 1010 and 1011 (genre and style codes), 2090
// synthetic-acoustic, 2270 slow-fast, 2280 calm-aggressive, 2700 low-high
// sound density, 2730 sad-cheerful, 2740 percussiveness, 2750 dark-bright
// timbre, 2760 male-female voice; each value 0 to 100 from the track's
// feature vector. Another id answers E_INVALIDARG.
struct IPlextonAttributeProvider : IUnknown {
  PLEXTON_RESERVED(3)
  virtual HRESULT STDMETHODCALLTYPE GetAttribute(LONG axis, IPlextonAttribute** attribute) = 0;  // 4
 protected:
  ~IPlextonAttributeProvider() = default;
};

// The callback objects the program hands to the engine: every operation
// answers 0 unless the program's class says otherwise.
struct IPlextonCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Callback3() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Callback4() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Callback5() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Callback6() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Callback7() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Callback8() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Callback9() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Callback10() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Callback11() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Callback12() { return S_OK; }
  // A candidate of a filtered query: 0 keeps it, with its similarity
  // multiplied by the weight (1.0 on entry); anything else drops it.
  virtual HRESULT STDMETHODCALLTYPE OnCandidate(ULONG tuidLow, ULONG tuidHigh, float* weight) {  // 13
    (void)tuidLow;
    (void)tuidHigh;
    (void)weight;
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE Callback14() { return S_OK; }
  virtual HRESULT STDMETHODCALLTYPE Callback15() { return S_OK; }
  // The conversion of an older session's id into a TUID.
  virtual HRESULT STDMETHODCALLTYPE MapOldId(ULONG idLow, ULONG idHigh, ULONGLONG* tuid) {  // 16
    (void)idLow;
    (void)idHigh;
    if (tuid != nullptr) *tuid = 0;
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE Callback17() { return S_OK; }
 protected:
  ~IPlextonCallback() = default;
};

struct IPlextonSession : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Abort(LONG reserved) = 0;                                        // 3
  virtual HRESULT STDMETHODCALLTYPE GetIdentity(BSTR* identity) = 0;                                 // 4
  PLEXTON_RESERVED(5)
  // The profiles of the listed tracks (those the session holds) into a
  // file of the session layout.
  virtual HRESULT STDMETHODCALLTYPE ExportProfiles(IPlextonTrackList* tracks, BSTR path) = 0;        // 6
  PLEXTON_RESERVED(7)
  virtual HRESULT STDMETHODCALLTYPE CleanUp() = 0;                                                   // 8
  PLEXTON_RESERVED(9)
  // Stores the analyzer's profile under the profile's track id; S_FALSE
  // when a track of that id was replaced.
  virtual HRESULT STDMETHODCALLTYPE AddTrack(IPlextonAnalyzer* analyzer, ULONGLONG* tuid) = 0;        // 10
  virtual HRESULT STDMETHODCALLTYPE ReplaceTrack(ULONG tuidLow, ULONG tuidHigh, IPlextonAnalyzer* analyzer) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE RemoveTrack(ULONG tuidLow, ULONG tuidHigh) = 0;                  // 12
  virtual HRESULT STDMETHODCALLTYPE GetTrackCount(LONG* count) = 0;                                  // 13
  virtual HRESULT STDMETHODCALLTYPE GetTracks(IPlextonTrackList** tracks) = 0;                       // 14
  virtual HRESULT STDMETHODCALLTYPE CheckTrack(ULONG tuidLow, ULONG tuidHigh) = 0;                   // 15
  PLEXTON_RESERVED(16)
  virtual HRESULT STDMETHODCALLTYPE EnumerateTracks(IPlextonTrackEnumerator** enumerator) = 0;       // 17
  PLEXTON_RESERVED(18)
  virtual HRESULT STDMETHODCALLTYPE SetFilter(IPlextonCallback* callback) = 0;                       // 19
  virtual HRESULT STDMETHODCALLTYPE ClearFilter() = 0;                                               // 20
  virtual HRESULT STDMETHODCALLTYPE SetRestriction(IPlextonTrackList* tracks) = 0;                   // 21
  PLEXTON_RESERVED(22)
  virtual HRESULT STDMETHODCALLTYPE ClearRestriction() = 0;                                          // 23
  virtual HRESULT STDMETHODCALLTYPE SetParameter(LONG key, LONG value, LONG category) = 0;           // 24
  PLEXTON_RESERVED(25)
  virtual HRESULT STDMETHODCALLTYPE ResetParameters(LONG category) = 0;                              // 26
  virtual HRESULT STDMETHODCALLTYPE FindSimilarToAnalysis(IPlextonAnalyzer* analyzer, LONG count, LONG reserved,
                                                          LONG mode, IPlextonResultList** results) = 0;  // 27
  PLEXTON_RESERVED(28)
  virtual HRESULT STDMETHODCALLTYPE FindSimilarToTrack(ULONG tuidLow, ULONG tuidHigh, LONG count, LONG mode,
                                                       IPlextonResultList** results) = 0;            // 29
  virtual HRESULT STDMETHODCALLTYPE FindByParameters(LONG count, IPlextonResultList** results) = 0;  // 30
  PLEXTON_RESERVED(31)
  PLEXTON_RESERVED(32)
  PLEXTON_RESERVED(33)
  PLEXTON_RESERVED(34)
  PLEXTON_RESERVED(35)
  PLEXTON_RESERVED(36)
  virtual HRESULT STDMETHODCALLTYPE GetAttributeProvider(IPlextonAttributeProvider** provider) = 0;  // 37
 protected:
  ~IPlextonSession() = default;
};

struct IPlextonRoot : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetVersion(ULONG* major, ULONG* minor, ULONG* build) = 0;  // 3
  PLEXTON_RESERVED(4)
  PLEXTON_RESERVED(5)
  PLEXTON_RESERVED(6)
  // A new, empty session written to `path` (an existing file is replaced).
  virtual HRESULT STDMETHODCALLTYPE CreateSession(BSTR path, BSTR configuration, LONG reserved,
                                                  IPlextonSession** session) = 0;              // 7
  // PLEXTON_E_BADSESSION for a file that is not a session of ours; the
  // file stays as it is.
  virtual HRESULT STDMETHODCALLTYPE OpenSession(BSTR path, LONG reserved, IPlextonSession** session) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE BeginConversion(IPlextonCallback* callback) = 0;            // 9
  virtual HRESULT STDMETHODCALLTYPE EndConversion() = 0;                                        // 10
  // Mode 0 checks the session `source` in place (0 when it reads); mode 1
  // (an older format) is not known here: PLEXTON_E_BADSESSION.
  virtual HRESULT STDMETHODCALLTYPE ConvertSession(BSTR source, BSTR configuration, BSTR target, LONG mode) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE GetMinimumLength(ULONG* milliseconds) = 0;                  // 12
  // Only 44100 Hz stereo is taken.
  virtual HRESULT STDMETHODCALLTYPE CreateAnalyzer(LONG rate, LONG channels, IPlextonAnalyzer** analyzer) = 0;  // 13
  PLEXTON_RESERVED(14)
  virtual HRESULT STDMETHODCALLTYPE CreateTrackList(IPlextonTrackList** tracks) = 0;            // 15
  PLEXTON_RESERVED(16)
  PLEXTON_RESERVED(17)
  // Option 1: the engine's own data folder (kept; nothing is written there).
  virtual HRESULT STDMETHODCALLTYPE SetOption(LONG option, BSTR value) = 0;                     // 18
 protected:
  ~IPlextonRoot() = default;
};

#undef PLEXTON_RESERVED

// The server's entry points (the module is linked into the program): the
// class factory of CLSID_PlextonRoot, and whether no object of the server
// is alive (S_OK) or some are (S_FALSE).
HRESULT PlextonDllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
HRESULT PlextonDllCanUnloadNow();
// The server's version as its version resource states it: the product
// version's high 32 bits (major << 16 | minor) above the build number.
ULONGLONG PlextonModuleVersion();
