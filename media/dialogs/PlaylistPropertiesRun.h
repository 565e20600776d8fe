#pragma once
// The properties of a player's playlist: the playlist dialog over a copy of
// the playlist's own record; on OK the playlist takes the record, and the
// values the user chose to pass on ("Ersetze in Liste:") go into every
// entry's record and, through the tag write-back, into the entries' files.
// A dynamic playlist cannot be changed (message 64686).
// Interface thread only.

#include "platform/win32/base/Types.h"

class CPlaylistProperties;
class CWnd;
class ISetupPlaylist;

enum class EPlaylistPropertiesResult {
  eNoPlaylist,  // not a player's playlist
  eDynamic,     // the message was shown, nothing changed
  eCancelled,   // the dialog was cancelled, nothing changed
  eTaken,       // the playlist took the record; nothing passed to the entries
  eRefused,     // the playlist took the record; the user refused the entries' change
  eApplied,     // the playlist took the record and its entries the chosen values
};

// What the run asks of the user; tests replace the boxes (null: the
// program's message box).
struct PlaylistPropertiesPrompts {
  // The question before `count` files change, with the limits of the
  // program's stored-answer question; true to go on.
  bool (*confirm)(int count, int silentUpTo, int askedAlwaysAbove, UINT textId) = nullptr;
  // An information by string id.
  void (*inform)(UINT textId, CWnd* parent) = nullptr;
};

EPlaylistPropertiesResult ShowPlaylistProperties(CWnd* parent, ISetupPlaylist* playlist,
                                                 const PlaylistPropertiesPrompts& prompts = {});

// ShowPlaylistProperties with the program's message boxes: the runner the
// program installs as the main window's playlist properties.
void RunPlaylistProperties(CWnd* parent, ISetupPlaylist* playlist);
