#pragma once
// CPreviewPlayer: pre-listening to a file (usually the focused entry of a
// list) on a third deck of its own, deck 2, mixed through the engine's
// third mix table without disturbing the two player decks. With two play
// units the deck is routed to the second unit as well, so the pre-listen
// can be heard on a second sound device.
//
// Threads: the commands come from the GUI thread, Poll runs on the player
// clock thread inside the main controller's fill. The listeners run on the
// GUI thread (posted through the synchronizer). The deck's mutex is taken
// with a 100 ms time-out around loading.

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/ListenerAccu.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/win32/base/Types.h"
#include "playback/JorvoSetup.h"

class CFileInfo;
class CJorvoMain;
class CPreviewPlayer;

class IPreviewPlayerListener {
 public:
  virtual ~IPreviewPlayerListener() = default;
  virtual void OnPreviewStateChanged(CPreviewPlayer* player) = 0;
  virtual void OnPreviewPosition(CPreviewPlayer* player, int64_t frames) = 0;
  virtual void OnPreviewEvent(CPreviewPlayer* player) = 0;
};

// What the pre-listen player asks of the main controller and the main
// window.
class IPreviewPlayerHost {
 public:
  virtual ~IPreviewPlayerHost() = default;
  virtual bool IsOffline() { return false; }
  // The file-system manager's look at the file's type: false when the type
  // is not one the program plays.
  virtual bool RecogniseFileType(CFileInfo& file) = 0;
  // Loads the file into the deck (the caller holds the deck's mutex).
  virtual bool LoadIntoSetup(CJorvoSetup& setup, CFileInfo& file, int reason) = 0;
  // The file of the focused item of the list with that id.
  virtual bool GetFocusedFile(int listId, CFileInfo& out) = 0;
  // The main window's answer to the pre-listen notification.
  virtual int NotifyPreview(const CFileInfo& file, int listId) {
    (void)file;
    (void)listId;
    return 1;
  }
  // The main window's pre-listen button.
  virtual void SetPreviewButton(bool on) { (void)on; }
  // Message 1259 to the main window after a start (wParam 0, lParam deck).
  virtual void PostDeckMessage(int deck) { (void)deck; }
  // The main controller's cross-fade step for the deck: true when done.
  virtual bool StepCrossfade(int deck) {
    (void)deck;
    return true;
  }
  virtual void SetOwnerKey(int key) { (void)key; }
  // Gives the pre-listen file the owner key; false when that fails.
  virtual bool TakeOwnerKey(CFileInfo& file, int key) {
    (void)file;
    (void)key;
    return true;
  }
};

class CPreviewPlayer : public CListenerAccu<IPreviewPlayerListener>,
                       public IJorvoSetupListener,
                       public CThreadSynchronizer {
 public:
  static constexpr int kDeck = 2;
  static constexpr int kLoadCode = 23;
  enum : DWORD { eEvState = 0, eEvPosition = 1, eEvEvent = 2 };

  explicit CPreviewPlayer(IPreviewPlayerHost* host, CJorvoMain* mainController = nullptr);
  ~CPreviewPlayer() override;
  CPreviewPlayer(const CPreviewPlayer&) = delete;
  CPreviewPlayer& operator=(const CPreviewPlayer&) = delete;

  CJorvoSetup* GetSetup() { return m_pSetup.get(); }
  int PreviewFile(CFileInfo& file, int listId);
  void PreviewListSelection(int listId);
  void TogglePlay(int listId);
  bool Start();
  void Stop();
  // Once per fill of the player clock.
  void Poll(int frames);
  int64_t GetPosition() const { return m_nPosition.load(); }

  // ---- IJorvoSetupListener ----
  void OnOutputsChanged(CJorvoSetup*) override {}
  void OnContentChanged(CJorvoSetup*) override {}
  void OnGainChanged(CJorvoSetup*) override {}
  void OnPositionChanged(CJorvoSetup* setup) override;
  void OnPauseChanged(CJorvoSetup*) override {}

 protected:
  void OnSynchronize(DWORD code) override;

 private:
  void RecordPosition();
  void Post(DWORD code) { InvokeInGUIThread(code); }
  bool OutputReady();

  IPreviewPlayerHost* m_pHost;
  std::unique_ptr<CJorvoSetup> m_pSetup;
  std::atomic<int64_t> m_nPosition{0};
};
