#pragma once
// Message bars of the audio-CD burning: a modeless window centred over its
// owner with a text and either a red progress bar (with a title) or a
// blinking message, a Cancel button and a message pump. The owner is
// disabled while the bar exists. ProgressBar and ProgressMessage tie one
// bar to a window object for the length of a burning step; their texts are
// typed messages (BurnMessages.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disc/BurnMessages.h"
#include "platform/mfc/AfxWin.h"

struct MsgBarRecord;

enum : UINT {
  kMsgBarProgressTemplate = 105,
  kMsgBarMessageTemplate = 106,
  kMsgBarText = 3718,
  kMsgBarTitle = 3719,
  kMsgBarBar = 1968,
  kMsgBarAnimation = 30001,
};

// Every operation on a record that is not a live bar does nothing and
// answers 0.
MsgBarRecord* MsgBarCreate(HWND owner, bool progress);
void MsgBarDestroy(MsgBarRecord* bar);
HWND MsgBarGetWindow(MsgBarRecord* bar);
void MsgBarSetText(MsgBarRecord* bar, const std::wstring& text);
void MsgBarSetTitle(MsgBarRecord* bar, const std::wstring& text);
void MsgBarSetRange(MsgBarRecord* bar, std::uint32_t range);
void MsgBarSetPos(MsgBarRecord* bar, std::uint32_t position);
void MsgBarStep(MsgBarRecord* bar, std::uint32_t increment);
bool MsgBarIsCancelled(MsgBarRecord* bar);
void MsgBarEnableCancel(MsgBarRecord* bar, bool enable);
void MsgBarPump(MsgBarRecord* bar);
// The bar's state, for its tests: range, position and painted width.
std::uint32_t MsgBarGetRange(MsgBarRecord* bar);
std::uint32_t MsgBarGetPos(MsgBarRecord* bar);
int MsgBarGetPaintedWidth(MsgBarRecord* bar);

// A window object over one message bar.
class MsgBar : public CWnd {
 public:
  MsgBar(const MsgBar&) = delete;
  MsgBar& operator=(const MsgBar&) = delete;
  ~MsgBar() override;
  void Destroy();
  MsgBarRecord* Record() const { return m_pBar; }
  void Pump() { MsgBarPump(m_pBar); }
  bool IsCancelled() const { return MsgBarIsCancelled(m_pBar); }
  // The typed message `id` (at most 128 characters) as the bar's text.
  void SetText(unsigned id, const std::vector<TypedArg>& args = {});

 protected:
  MsgBar(CWnd* parent, bool progress);
  MsgBarRecord* m_pBar = nullptr;
};

class ProgressBar : public MsgBar {
 public:
  explicit ProgressBar(CWnd* parent) : MsgBar(parent, true) {}
  void SetTitle(unsigned id, const std::vector<TypedArg>& args = {});
  void SetRange(std::uint32_t range) { MsgBarSetRange(m_pBar, range); }
  void SetPos(std::uint32_t position) { MsgBarSetPos(m_pBar, position); }
  void Step(std::uint32_t increment) { MsgBarStep(m_pBar, increment); }
  // There is no animation resource: these do nothing.
  void OpenAnimation() {}
  void PlayAnimation() {}
  void StopAnimation() {}
};

class ProgressMessage : public MsgBar {
 public:
  explicit ProgressMessage(CWnd* parent) : MsgBar(parent, false) {}
};

// What a burn's progress shows, for observers (tests): each text and title
// as it is set, with the bar's window.
struct MsgBarEvent {
  enum Kind { eText, eTitle, ePosition, eRange };
  HWND window = nullptr;
  Kind kind = eText;
  std::wstring text;
  std::uint32_t value = 0;  // position or range
};
using MsgBarObserver = std::function<void(const MsgBarEvent& event)>;
MsgBarObserver SetMsgBarObserver(MsgBarObserver observer);
