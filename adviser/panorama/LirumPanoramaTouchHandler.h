#pragma once
// The input manager's companion that tells mouse messages made from touch
// input from real ones (the message's extra information carries the
// pen-and-touch signature 0xFF5157 in its upper 24 bits) and, after a touch
// ends, waits a second before it reports the touch as over. States: 0 at
// first, 1 a mouse press, 3 a touch press (or a touch ended and the release
// timer runs), 4 the release delay is over, 5 the input manager acted on 4.
// Counted; the release timer runs on the timer thread and only writes the
// state.

#include <atomic>

#include "platform/win32/base/Types.h"

class CLirumPanoramaTouchHandler {
 public:
  enum EState { eInitial = 0, eMouse = 1, eTouch = 3, eReleased = 4, eHandled = 5 };
  static constexpr LPARAM kTouchSignatureMask = static_cast<LPARAM>(0xFFFFFF00u);
  static constexpr LPARAM kTouchSignature = static_cast<LPARAM>(0xFF515700u);
  static constexpr int kReleaseDelay = 1000;

  CLirumPanoramaTouchHandler() = default;
  CLirumPanoramaTouchHandler(const CLirumPanoramaTouchHandler&) = delete;
  CLirumPanoramaTouchHandler& operator=(const CLirumPanoramaTouchHandler&) = delete;

  virtual void OnMove() {}
  // A left-button press: a touch counts "Touch_Pan" and gives state 3,
  // a mouse state 1 (the message being handled decides).
  virtual void OnPress();
  // A left-button release: a touch starts the release timer.
  virtual void OnRelease();
  // State 3, and state 4 after the release delay (an earlier timer of the
  // handler is stopped first, so it never writes afterwards).
  virtual void StartReleaseTimer();
  virtual long AddRef() { return ++m_nRefs; }
  virtual long Release();

  // The same for a message's extra information given by the caller.
  void OnPressFrom(LPARAM extraInfo);
  void OnReleaseFrom(LPARAM extraInfo);
  static bool IsTouchMessage(LPARAM extraInfo) {
    return (static_cast<LPARAM>(static_cast<uint32_t>(extraInfo)) & kTouchSignatureMask) == kTouchSignature;
  }
  void SetState(int state) { m_nState.store(state); }
  int GetState() const { return m_nState.load(); }
  // The pending release timer's id, 0 when none runs.
  UINT GetTimerId() const {
    const UINT id = m_nTimerId.load();
    return id == kTimerFiring ? 0 : id;
  }
  // The delay in milliseconds (tests shorten it).
  void SetReleaseDelay(int ms) { m_nReleaseDelay = ms; }

 protected:
  virtual ~CLirumPanoramaTouchHandler();

 private:
  static void CALLBACK OnTimer(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
  void StopTimer();

  std::atomic<long> m_nRefs{0};
  // Cleared by whoever ends the timer first: its callback or StopTimer.
  // The running timer's id; kTimerPending while it is being set up,
  // kTimerFiring while its callback writes, 0 without one.
  static constexpr UINT kTimerPending = 0xFFFFFFFFu, kTimerFiring = 0xFFFFFFFEu;
  std::atomic<UINT> m_nTimerId{0};
  int m_nReleaseDelay = kReleaseDelay;
  std::atomic<int> m_nState{eInitial};
};
