#pragma once
// CITunesManager: hands files and playlists to the iTunes application. The
// application is reached through IITunesApplication, made by the factory
// the program installs; this system has no iTunes, so without a factory
// every connection fails with message 11101 and nothing is sent (the import
// of an iTunes library file does not need the application).
// Used on the GUI thread.

#include <memory>
#include <string>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CFileInfoArray;
class ISetupPlaylist;

// A user playlist of the application.
class IITunesPlaylist {
 public:
  virtual ~IITunesPlaylist() = default;
  // Adds a file by its path; 0 on success, an HRESULT otherwise.
  virtual HRESULT AddFile(const wchar_t* path) = 0;
};

// The application as the manager uses it.
class IITunesApplication {
 public:
  virtual ~IITunesApplication() = default;
  // Adds a file to the library playlist; 0 on success, an HRESULT otherwise.
  virtual HRESULT AddFileToLibrary(const wchar_t* path) = 0;
  // A new user playlist of that name (owned by the caller), with its HRESULT.
  virtual HRESULT CreatePlaylist(const wchar_t* name, IITunesPlaylist** out) = 0;
};

class CITunesManager {
 public:
  enum : UINT {
    kStrCannotStart = 11101,
    kStrConnecting = 10266,
    kStrSyncing = 10277,
    kStrAskCount = 62377,
  };
  // Asking before large actions: up to `lower` no question, up to `upper`
  // one whose answer may be remembered, above it always asked.
  static constexpr int kFilesLower = 40, kFilesUpper = 200;
  static constexpr int kRingtonesLower = 5, kRingtonesUpper = 50;

  CITunesManager();
  ~CITunesManager();
  CITunesManager(const CITunesManager&) = delete;
  CITunesManager& operator=(const CITunesManager&) = delete;

  // The process's manager, made on first use (GUI thread).
  static CITunesManager& GetInstance();

  // Keeps a connection; otherwise makes the application. False (with
  // message 11101) when there is none.
  bool Connect();
  void Disconnect();
  bool IsConnected() const { return m_pApp != nullptr; }
  // Connects and adds the file; true only for 0. The known failures show
  // their text; with `disconnect` the connection ends afterwards.
  bool AddFileToLibrary(const wchar_t* path, bool disconnect);
  // Each file in order, after the question for their number; the
  // connection ends with `disconnect`.
  void SendFiles(const CFileInfoArray& files, bool disconnect);
  // A user playlist named after the player playlist with its entries; true
  // when at least one file was added. Nothing for an empty playlist.
  bool SendPlaylist(ISetupPlaylist& playlist, bool disconnect);
  // Ringtones of the files, after the question for their number: without
  // the application (message 11101) none is made. A ringtone is an AAC
  // file, which no encoder of this program writes: with a connection each
  // file is refused as well and the answer is false.
  bool SendRingtones(const CFileInfoArray& files);
  // "Mit iTunes-Datenbank abgleichen...": every audio title of the library
  // goes to the application (here: the connection fails and nothing is
  // sent); the AND of the single results.
  bool SyncLibrary();

  // ---- what the program (and tests) connect ----
  // A new application object, owned by the manager from then on.
  using ApplicationFactory = IITunesApplication* (*)();
  static void SetApplicationFactory(ApplicationFactory factory);
  // Answers the question before an action on `count` files.
  using Question = bool (*)(int count, int lower, int upper, UINT formatId);
  static void SetQuestion(Question question);
  // The library's audio titles for the synchronisation.
  using LibraryTitles = bool (*)(CFileInfoArray& out);
  static void SetLibraryTitles(LibraryTitles titles);

  // The text shown for an HRESULT of adding a file (empty: not shown).
  static std::wstring AddFileFailureText(HRESULT hr);
  static std::wstring CreatePlaylistFailureText(HRESULT hr);
  static std::wstring Text(UINT id);

 private:
  std::unique_ptr<IITunesApplication> m_pApp;
};

// The main window's "Mit iTunes-Datenbank abgleichen..." (the process's
// manager).
bool SyncWithITunes(class CWnd* parent);
// The file lists' "Markierte Titel an iTunes senden..." (`ringtones`
// false: the files go to the library, true when the application was
// reached) and "... als Klingelton an iTunes senden..." (true only when
// every ringtone was made).
bool HandFilesToITunes(CFileInfoArray& files, bool ringtones);
