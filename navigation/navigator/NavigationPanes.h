#pragma once
// The navigation part's panes of the main window: the navigator tree
// container with its navigator (pane 0, six sections, the state file
// "NavigatorTree2.xml" of the user's configuration folder read at start and
// written at close) and the normal transport console, whose commands reach
// the main window as its transport commands. The program's main calls
// InstallNavigationPanes once before the first main window.

void InstallNavigationPanes();

// Whether the library may be read now. The library page of the tab
// container takes its core only once this answers true; by default it asks
// the application whether its "VerifyInitDB" logged in. Answers the test
// that was set before (null restores the default).
using LibraryOpenTest = bool (*)();
LibraryOpenTest SetLibraryOpenTest(LibraryOpenTest test);
// The answer of that test now: it never logs in.
bool LibraryIsOpen();

class CNavigatorTree;
// How the navigator chooses the node of a playlist file (a full path) when
// the main window asks (a generated playlist was saved): the "Playlisten"
// section's part installs it; without one nothing is chosen. Answers the
// one before (null removes it).
using PlaylistFileNodeSelector = bool (*)(CNavigatorTree& tree, const wchar_t* path);
PlaylistFileNodeSelector SetPlaylistFileNodeSelector(PlaylistFileNodeSelector selector);
// How the navigator's playlist nodes follow the main window's file-change
// notices; installed with the "Playlisten" section, null removes it.
using PlaylistFileChangeFollower = void (*)(CNavigatorTree& tree, const wchar_t* oldPath, const wchar_t* newPath);
PlaylistFileChangeFollower SetPlaylistFileChangeFollower(PlaylistFileChangeFollower follower);
