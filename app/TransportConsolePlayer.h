#pragma once
// CTransportConsolePlayer: the two-deck player, the pre-listen player and
// the play engine as the transport consoles see them. It listens to both
// players and hands their events on to the consoles' listeners (the
// console state), and answers the consoles' queries and settings (active
// deck, lengths, loop mode, shuffle, play unit volume, offline flag, output
// peak) from the player and the engine of the moment (GetPlayEngine).
//
// Threads: the player's GUI-thread slots and the pre-listen player's
// events arrive on the GUI thread; queries may come from any thread. A
// listener leaves before it goes; the walk over the listeners holds the
// list lock, so a listener that has left is never called afterwards.

#include <string>

#include "foundation/ListenerAccu.h"
#include "navigation/console/TransportConsoleSeams.h"
#include "playback/PlaylistPlayer.h"
#include "playback/PreviewPlayer.h"

class CTransportConsolePlayer final : public ITransportConsolePlayer,
                                      private IPlaylistPlayerListener,
                                      private IPreviewPlayerListener {
 public:
  // `preview` and `previewDeck` (the pre-listen deck as the main controller
  // sees it) may be null; the player and the pre-listen player must outlive
  // this object.
  CTransportConsolePlayer(CPlaylistPlayer& player, CPreviewPlayer* preview, IJorvoDeck* previewDeck);
  ~CTransportConsolePlayer();
  CTransportConsolePlayer(const CTransportConsolePlayer&) = delete;
  CTransportConsolePlayer& operator=(const CTransportConsolePlayer&) = delete;

  // ---- ITransportConsolePlayer ----
  void AddPlaylistPlayerListener(IConsolePlayerEvents* listener) override;
  void RemovePlaylistPlayerListener(IConsolePlayerEvents* listener) override;
  void AddPreviewListener(IConsolePreviewEvents* listener) override;
  void RemovePreviewListener(IConsolePreviewEvents* listener) override;
  int GetActiveDeck() override;
  LONGLONG GetTitleLength(int deck) override;
  LONGLONG GetArrangementLength(int deck) override;
  int GetLoopMode() override;
  void SetLoopMode(int mode) override;
  bool GetShuffle() override;
  void SetShuffle(bool on) override;
  float GetPlayUnitVolume(int unit) override;
  double GetPlayUnitVolumeDb(int unit) override;
  bool IsOfflineRendering() override;
  float GetOutputPeak() override;
  // A deck that plays a station with the option "TimeShift" on reads from
  // the station's time shift: it has a buffer, the consoles' position and
  // length are the time shift's, and a percent moves its read position.
  bool HasTimeShiftBuffer(int deck) override;
  void SetTimeShiftPosition(int deck, float percent) override;

 private:
  // ---- IPlaylistPlayerListener ----
  void OnDeckStartedGui(int deck) override;
  void OnDeckStoppedGui(int deck) override;
  void OnDeckPauseToggledGui(int deck) override;
  void OnDeckPosition(int deck, int64_t frames) override;
  void OnSkippedForward() override;
  void OnSkippedBackward() override;
  void OnDeckOutputsChanged(CPlaylistPlayer*, int) override {}
  void OnDeckContentChanged(CPlaylistPlayer*, int) override {}
  void OnDeckGainChanged(CPlaylistPlayer*, int) override {}
  void OnReservedA(CPlaylistPlayer*) override {}
  void OnDeckLoaded(CPlaylistPlayer* player, int deck) override;
  void OnReservedB(CPlaylistPlayer*) override {}
  // ---- IPreviewPlayerListener ----
  void OnPreviewStateChanged(CPreviewPlayer* player) override;
  void OnPreviewPosition(CPreviewPlayer* player, int64_t frames) override;
  void OnPreviewEvent(CPreviewPlayer*) override {}

  template <class Call>
  void ToPlayerListeners(Call&& call);
  template <class Call>
  void ToPreviewListeners(Call&& call);
  CJorvoSetup* SetupOf(int deck);
  // The address of the station the deck holds; empty for anything else.
  std::wstring StationOf(int deck);
  // The read position and length (samples) of the time shift the deck's
  // station plays from; false when it plays from none.
  bool TimeShiftOf(int deck, LONGLONG* position, LONGLONG* length);

  CPlaylistPlayer& m_player;
  CPreviewPlayer* m_pPreview;
  IJorvoDeck* m_pPreviewDeck;
  CListenerAccu<IConsolePlayerEvents> m_playerListeners;
  CListenerAccu<IConsolePreviewEvents> m_previewListeners;
};

// Where the program's consoles take the player: the program installs the
// console state's connection; the playlist player's connection hands it
// the player when the engine starts and null before the player goes.
using TransportConsoleConnector = void (*)(ITransportConsolePlayer* player);
void SetTransportConsoleConnector(TransportConsoleConnector connector);
// Hands `player` (or null) to the installed connection; nothing without one.
void ConnectTransportConsole(ITransportConsolePlayer* player);
