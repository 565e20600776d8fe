#pragma once
// Routable commands: named actions a key, a remote-control button or
// another controller triggers. Most press a control of a dialog by posting
// WM_COMMAND to the window that holds it; some move a fader or knob, act on
// the deck that is active in the player, or hand an edit action to the
// active keyboard target. A window's keyboard handler keeps its commands in
// a CKeyToCommandMap and calls Execute.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CWnd;

// What made a command run.
enum : int {
  eRoutableTriggerPressed = 1,   // the first press of the key
  eRoutableTriggerRepeated = 2,  // an auto-repeat while the key is held
  eRoutableTriggerReleased = 4,  // the key went up
  // The key went up with the previous-state bit set: every real keyboard
  // release (remote-control buttons release with 4).
  eRoutableTriggerReleasedKey = 8,
};

// The codes a held button posts in the high word of WM_COMMAND.
inline constexpr WORD kRoutableHoldPressed = 0x9002;
inline constexpr WORD kRoutableHoldReleased = 0x9003;

class CRoutableCmd {
 public:
  CRoutableCmd(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT textId, UINT commandId,
               UINT dialogId, DWORD word);
  virtual ~CRoutableCmd() = default;
  CRoutableCmd(const CRoutableCmd&) = delete;
  CRoutableCmd& operator=(const CRoutableCmd&) = delete;

  virtual const wchar_t* GetName() const { return m_pName; }
  virtual void Execute(int trigger, CWnd* window) = 0;
  virtual UINT GetCategory() const { return m_nCategory; }
  virtual const wchar_t* GetDefaultKey() const { return m_pDefaultKey; }
  virtual bool Matches(UINT id, CWnd* window) const = 0;
  virtual bool GetDescription(OvOSAL::OvString& out, UINT id, CWnd* window) const = 0;
  // The name under which the shortcut file and the command lists know the
  // command; both are the name.
  virtual const wchar_t* GetIniName() const { return GetName(); }
  virtual const wchar_t* GetListName() const { return GetName(); }
  virtual int IsAvailable(int) const { return 1; }

  UINT GetCommandId() const { return m_nCommandId; }
  UINT GetDialogId() const { return m_nDialogId; }
  UINT GetTextId() const { return m_nTextId; }
  DWORD GetWord() const { return m_dwWord; }
  HWND GetFoundWindow() const { return m_hFoundWindow; }

 protected:
  UINT m_nCommandId;
  UINT m_nDialogId;
  UINT m_nCategory;
  UINT m_nTextId;
  const wchar_t* m_pName;
  const wchar_t* m_pDefaultKey;
  HWND m_hFoundWindow = nullptr;  // scratch of the last target search
  // The class's own word: the repeat flag of buttons, the trigger mask of
  // special commands, the action code of edit actions, the left-deck id.
  DWORD m_dwWord;
};

class CActionRoutableBase : public CRoutableCmd {
 public:
  CActionRoutableBase(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT textId, UINT commandId);
  void Execute(int, CWnd*) override {}
  bool Matches(UINT id, CWnd* window) const override;
  bool GetDescription(OvOSAL::OvString& out, UINT id, CWnd* window) const override;

  // The window that receives the command for `id`: the skinned dialog among
  // the window's descendants that has the command's dialog id and holds the
  // control, the main window's video window for the video ids, else the
  // window itself.
  CWnd* FindTargetWindow(UINT id, CWnd* window);

 protected:
  CActionRoutableBase(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT textId, UINT commandId,
                      UINT dialogId, DWORD word);
};

class CActionRoutableBtn : public CActionRoutableBase {
 public:
  CActionRoutableBtn(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT commandId, UINT textId,
                     bool repeat, UINT dialogId);
  void Execute(int trigger, CWnd* window) override;
  bool Repeats() const { return m_dwWord != 0; }
};

// A button that is held: its press and its release both reach the window.
class CActionRoutableHldBtn : public CActionRoutableBtn {
 public:
  CActionRoutableHldBtn(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT commandId, UINT textId,
                        DWORD spare);
  void Execute(int trigger, CWnd* window) override;
};

// Moves a fader or knob by its range divided by the step divisor.
class CActionRoutableFadr : public CActionRoutableBtn {
 public:
  CActionRoutableFadr(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT commandId, UINT textId,
                      int stepDivisor, DWORD spare, UINT dialogId);
  void Execute(int trigger, CWnd* window) override;
  int GetStepDivisor() const { return m_nStepDivisor; }

 private:
  int m_nStepDivisor;
};

// An edit action for the active keyboard target; the keyboard handler
// reads the code and hands it on, Execute does nothing.
class CActiveKeyTargetSuggestedAction : public CActionRoutableBase {
 public:
  enum EAction { eCut = 1, eCopy, ePaste, eDelete, eDestroy, eSelectAll, eAddToPlaylistEnd };
  CActiveKeyTargetSuggestedAction(const wchar_t* name, const wchar_t* defaultKey, UINT category, int actionCode,
                                  UINT textId, UINT commandId);
  int GetActionCode() const { return static_cast<int>(m_dwWord); }
};

// Commands that act on the player's active deck: the left-deck id for deck
// 0, the right-deck id for deck 1.
class CActiveTableAction : public CActionRoutableBase {
 public:
  CActiveTableAction(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT leftId, UINT rightId,
                     bool repeat);
  void Execute(int trigger, CWnd* window) override;

 protected:
  UINT IdForActiveDeck() const;
  UINT m_nRightId;
  bool m_bRepeat;
};

class CActiveTableHldBtn : public CActiveTableAction {
 public:
  CActiveTableHldBtn(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT leftId, UINT rightId,
                     bool unused);
  void Execute(int trigger, CWnd* window) override;
};

// Posts the active deck's pitch-fader message with a running value: the
// start value on the press, then the value before each step on repeats.
class CActiveTableFader : public CActionRoutableBase {
 public:
  CActiveTableFader(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT leftMessage,
                    UINT rightMessage, int startValue, int step);
  void Execute(int trigger, CWnd* window) override;
  int GetRunningValue() const { return m_nValue; }

 private:
  UINT m_nRightMessage;
  int m_nStart;
  int m_nStep;
  int m_nValue = 0;
};

// Where the commands learn about the rest of the program. The player and
// the main window set these when they exist; until then there is deck 0,
// no video window and no feature strings.
namespace RoutableCommands {
using ActiveDeckQuery = int (*)();
using VideoWindowQuery = CWnd* (*)();
using FeatureStringQuery = OvOSAL::OvString (*)(int index);
void SetActiveDeckQuery(ActiveDeckQuery query);
void SetVideoWindowQuery(VideoWindowQuery query);
void SetFeatureStringQuery(FeatureStringQuery query);
int GetActiveDeck();
}  // namespace RoutableCommands
