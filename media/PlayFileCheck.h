#pragma once
// The check a file gets before a deck plays it or the player's playlist
// takes it: the file-system manager's, which finds a moved file below a base
// folder (writing its new path into the record) and may ask the user about
// a missing one. The manager lies above playback, so the program installs
// it (the file-system manager's start-up stage).
//
// Until one is installed the callers keep their plain existence test: the
// deck opens what it is given and reports a missing file in its own box,
// the player's playlist counts a missing file as missing, and an insertion
// takes files that exist.

class CFileInfo;

class IPlayFileCheck {
 public:
  // The answers.
  enum { eUsable = 0, eNotUsable = 1, eRemoveEntry = 2, eCancelled = 3 };
  virtual ~IPlayFileCheck() = default;
  // eUsable (the record may carry the path the file was found under),
  // eNotUsable, eRemoveEntry (the user removed the title), eCancelled (the
  // user cancelled the missing-file window). `mayAsk`: windows may be shown;
  // `quick`: the existence test and the search below `baseFolder` only.
  virtual int Check(CFileInfo& record, bool mayAsk, bool quick, const wchar_t* baseFolder) = 0;
};

// Installs the check (not owned; null removes it); answers the one before.
IPlayFileCheck* SetPlayFileCheck(IPlayFileCheck* check);
// The installed check, null when none is.
IPlayFileCheck* GetPlayFileCheck();
