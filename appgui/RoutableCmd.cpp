/*
 * Carries out shortcut commands by finding the window that should receive them and posting a
 * message there, or by moving a knob or fader directly. An Execute method takes a trigger
 * (pressed, repeated, released), picks the command id, lets FindTargetWindow choose the receiver
 * and hands over to PostCommand. The active-deck classes first choose between a left and a right
 * id. What the commands need to know about the rest of the program comes through three replaceable
 * query functions, each of which may be null.
 */
#include "appgui/RoutableCmd.h"

#include <cwchar>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/WinThread.h"
#include "platform/mfc/Wnd.h"
#include "skin/controls/Fader.h"
#include "skin/controls/Knob.h"
#include "skin/controls/UniButton.h"

namespace {

// Null until set. Without them the deck is 0, no video window is considered and the feature text
// is empty.
RoutableCommands::ActiveDeckQuery g_activeDeck = nullptr;
RoutableCommands::VideoWindowQuery g_videoWindow = nullptr;
RoutableCommands::FeatureStringQuery g_featureString = nullptr;

const wchar_t* OrEmpty(const wchar_t* s) { return s != nullptr ? s : L""; }

// FromHandlePermanent finds only windows that already have a lasting CWnd object, so foreign or
// plain windows give null here.
COVJorvoDialog* JorvoDialogOf(HWND hwnd) { return dynamic_cast<COVJorvoDialog*>(CWnd::FromHandlePermanent(hwnd)); }

// Walks the descendants of `parent` for the skinned dialog with `dialogId`;
// true when one was found (its control, possibly none, in *control).
bool FindDialogControl(HWND parent, UINT dialogId, UINT controlId, HWND* control) {
  // Depth first, and the first dialog with the id ends the search even when it lacks the control.
  // The caller must therefore test *control as well as the result.
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (COVJorvoDialog* dialog = JorvoDialogOf(child); dialog != nullptr && dialog->GetDialogId() == dialogId) {
      *control = ::GetDlgItem(child, static_cast<int>(controlId));
      return true;
    }
    if (FindDialogControl(child, dialogId, controlId, control)) return true;
  }
  return false;
}

// Unlike GetDlgItem, which sees direct children only, this goes down all levels. A child is tested
// before its own descendants, and those before the next sibling.
HWND FindDescendantWithId(HWND parent, UINT id) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (static_cast<UINT>(::GetDlgCtrlID(child)) == id) return child;
    if (HWND deeper = FindDescendantWithId(child, id)) return deeper;
  }
  return nullptr;
}

// Posted, not sent: the call returns before the command is handled. Only the low 16 bits of the id
// fit beside the code.
void PostCommand(CWnd* target, WORD code, UINT id, LPARAM lParam) {
  ::PostMessageW(target->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), lParam);
}

}  // namespace

namespace RoutableCommands {
void SetActiveDeckQuery(ActiveDeckQuery query) { g_activeDeck = query; }
void SetVideoWindowQuery(VideoWindowQuery query) { g_videoWindow = query; }
void SetFeatureStringQuery(FeatureStringQuery query) { g_featureString = query; }
int GetActiveDeck() { return g_activeDeck != nullptr ? g_activeDeck() : 0; }
}  // namespace RoutableCommands

// The meaning of word depends on the derived class: a repeat flag for buttons, an action code, or
// the left deck's id or message.
CRoutableCmd::CRoutableCmd(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT textId,
                           UINT commandId, UINT dialogId, DWORD word)
    : m_nCommandId(commandId),
      m_nDialogId(dialogId),
      m_nCategory(category),
      m_nTextId(textId),
      m_pName(OrEmpty(name)),
      m_pDefaultKey(OrEmpty(defaultKey)),
      m_dwWord(word) {}

CActionRoutableBase::CActionRoutableBase(const wchar_t* name, const wchar_t* defaultKey, UINT category,
                                         UINT textId, UINT commandId)
    : CRoutableCmd(name, defaultKey, category, textId, commandId, 0, 0) {}

CActionRoutableBase::CActionRoutableBase(const wchar_t* name, const wchar_t* defaultKey, UINT category,
                                         UINT textId, UINT commandId, UINT dialogId, DWORD word)
    : CRoutableCmd(name, defaultKey, category, textId, commandId, dialogId, word) {}

// Gives the window to post to, which is the passed one whenever nothing more specific is found; a
// null or windowless argument comes back unchanged, so callers check the result again.
CWnd* CActionRoutableBase::FindTargetWindow(UINT id, CWnd* window) {
  if (window == nullptr || window->GetSafeHwnd() == nullptr) return window;
  if (m_nDialogId != 0) {
    m_hFoundWindow = nullptr;
    HWND control = nullptr;
    if (FindDialogControl(window->GetSafeHwnd(), m_nDialogId, id, &control) && control != nullptr) {
      m_hFoundWindow = control;
      // The command goes to the control's parent, since that is the window that handles its
      // WM_COMMAND; the control itself is remembered in m_hFoundWindow.
      return CWnd::FromHandle(::GetParent(control));
    }
    return window;
  }
  // Ids 3200 to 3399 go to the video window only if it has such a control as a direct child;
  // otherwise the passed window keeps them.
  if (id >= 3200 && id <= 3399 && g_videoWindow != nullptr) {
    CWnd* video = g_videoWindow();
    if (video != nullptr && video->GetSafeHwnd() != nullptr &&
        ::GetDlgItem(video->GetSafeHwnd(), static_cast<int>(id)) != nullptr)
      return video;
  }
  return window;
}

// With a null window the command id alone decides; with one, a command bound to a dialog also
// needs that very dialog.
bool CActionRoutableBase::Matches(UINT id, CWnd* window) const {
  if (id != m_nCommandId) return false;
  if (window != nullptr && m_nDialogId != 0) {
    COVJorvoDialog* dialog = JorvoDialogOf(window->GetSafeHwnd());
    return dialog != nullptr && dialog->GetDialogId() == m_nDialogId;
  }
  return true;
}

bool CActionRoutableBase::GetDescription(OvOSAL::OvString& out, UINT, CWnd*) const {
  if (m_nTextId == 0) return false;
  OvOSAL::OvString text;
  text.LoadStringW(m_nTextId);
  // Only these three texts have their placeholder filled in; a %s in another text stays as it is.
  const bool featureText = m_nTextId == 10113 || m_nTextId == 15059 || m_nTextId == 62878;
  if (featureText && wcsstr(static_cast<const wchar_t*>(text), L"%s") != nullptr) {
    const OvOSAL::OvString feature = g_featureString != nullptr ? g_featureString(20) : OvOSAL::OvString();
    // The resource text is ours, but it is still formatted with the one
    // conversion it is known to carry, never as a free format.
    std::wstring s = static_cast<const wchar_t*>(text);
    // The wcsstr test above guarantees that find succeeds. Only the first %s is replaced: "Open
    // %s" with the feature "Radio" becomes "Open Radio".
    s.replace(s.find(L"%s"), 2, static_cast<const wchar_t*>(feature));
    text = s.c_str();
  }
  out = text;
  return true;
}

// commandId comes before textId here but after it in the base class. Both are UINT, so the
// compiler does not notice a swap.
CActionRoutableBtn::CActionRoutableBtn(const wchar_t* name, const wchar_t* defaultKey, UINT category,
                                       UINT commandId, UINT textId, bool repeat, UINT dialogId)
    : CActionRoutableBase(name, defaultKey, category, textId, commandId, dialogId, repeat ? 1u : 0u) {}

void CActionRoutableBtn::Execute(int trigger, CWnd* window) {
  CWnd* target = FindTargetWindow(m_nCommandId, window);
  if (target == nullptr || target->GetSafeHwnd() == nullptr || m_nCommandId == 0) return;
  // A press always counts, a repeat only for commands made with repeat, and a release does
  // nothing.
  if (trigger != eRoutableTriggerPressed && !(trigger == eRoutableTriggerRepeated && Repeats())) return;
  PostCommand(target, 0, m_nCommandId, 0);
  HWND item = ::GetDlgItem(target->GetSafeHwnd(), static_cast<int>(m_nCommandId));
  if (auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(item))) {
    // The button shows the press as a click of its own to its listeners.
    COV_Sender sender(button, m_nCommandId);
    // The lambda refers to the local sender, so it must not be kept beyond this call.
    button->Fire(OVB_EV_CLICKED, [&](COV_UniButtonListener* l) { l->OnClicked(sender, 0, POINT{0, 0}); });
  }
}

// The last parameter is ignored. Dialog id 0 means that no dialog is searched for, and the repeat
// flag has no effect because Execute below does not ask for it.
CActionRoutableHldBtn::CActionRoutableHldBtn(const wchar_t* name, const wchar_t* defaultKey, UINT category,
                                             UINT commandId, UINT textId, DWORD)
    : CActionRoutableBtn(name, defaultKey, category, commandId, textId, false, 0) {}

void CActionRoutableHldBtn::Execute(int trigger, CWnd* window) {
  CWnd* target = FindTargetWindow(m_nCommandId, window);
  if (target == nullptr || target->GetSafeHwnd() == nullptr) return;
  // lParam carries the target's own handle, not that of a button. Repeats post nothing, so holding
  // a key does not send the pressed code again.
  const LPARAM handle = reinterpret_cast<LPARAM>(target->GetSafeHwnd());
  if (trigger == eRoutableTriggerPressed) PostCommand(target, kRoutableHoldPressed, m_nCommandId, handle);
  // A keyboard release comes as 8: a held button must end on it too, or a
  // key-held fast rewind would never stop.
  else if (trigger == eRoutableTriggerReleased || trigger == eRoutableTriggerReleasedKey)
    PostCommand(target, kRoutableHoldReleased, m_nCommandId, handle);
}

// The divisor sets the step as a fraction of the control's range, and its sign sets the direction.
CActionRoutableFadr::CActionRoutableFadr(const wchar_t* name, const wchar_t* defaultKey, UINT category,
                                         UINT commandId, UINT textId, int stepDivisor, DWORD /*spare*/,
                                         UINT dialogId)
    : CActionRoutableBtn(name, defaultKey, category, commandId, textId, false, dialogId),
      m_nStepDivisor(stepDivisor) {}

void CActionRoutableFadr::Execute(int, CWnd* window) {
  CWnd* target = FindTargetWindow(m_nCommandId, window);
  if (target == nullptr || target->GetSafeHwnd() == nullptr || m_nStepDivisor == 0) return;
  // The control may sit in a nested window, so all levels are searched.
  HWND control = FindDescendantWithId(target->GetSafeHwnd(), m_nCommandId);
  if (control == nullptr) return;
  CWnd* object = CWnd::FromHandlePermanent(control);
  if (auto* knob = dynamic_cast<COV_Knob*>(object)) {
    // A knob's range starts at 0. With a maximum of 100, divisor 20 adds 5 and -20 takes 5 away;
    // from 98 the step to 103 is dropped and the knob stays at 98.
    const int value = knob->GetValue() + knob->GetMaximum() / m_nStepDivisor;
    if (value >= 0 && value <= knob->GetMaximum()) knob->SetValue(value, false);
    return;
  }
  if (auto* fader = dynamic_cast<COV_Fader*>(object)) {
    const int minimum = fader->GetMinimum();
    const int maximum = fader->GetMaximum();
    // Here the step is part of the span between both ends: -50 to 50 with divisor 10 moves by 10.
    const int value = fader->GetMappedValue() + (maximum - minimum) / m_nStepDivisor;
    // A step past either end is dropped; the fader keeps its value.
    if (value >= minimum && value <= maximum) fader->SetValue(value, true, false);
  }
}

// The action code is kept in the base's word.
CActiveKeyTargetSuggestedAction::CActiveKeyTargetSuggestedAction(const wchar_t* name, const wchar_t* defaultKey,
                                                                 UINT category, int actionCode, UINT textId,
                                                                 UINT commandId)
    : CActionRoutableBase(name, defaultKey, category, textId, commandId, 0, static_cast<DWORD>(actionCode)) {}

// The left id is kept in the base's word, the right one in a member of its own. Command and text
// id are 0, so the base's GetDescription answers false.
CActiveTableAction::CActiveTableAction(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT leftId,
                                       UINT rightId, bool repeat)
    : CActionRoutableBase(name, defaultKey, category, 0, 0, 0, leftId), m_nRightId(rightId), m_bRepeat(repeat) {}

UINT CActiveTableAction::IdForActiveDeck() const {
  // Deck 1 means right; any other value, including the 0 given without a query, means left.
  return RoutableCommands::GetActiveDeck() == 1 ? m_nRightId : static_cast<UINT>(m_dwWord);
}

void CActiveTableAction::Execute(int trigger, CWnd* window) {
  if (trigger != eRoutableTriggerPressed && !(trigger == eRoutableTriggerRepeated && m_bRepeat)) return;
  // The deck is asked at each trigger, so one shortcut follows the user from deck to deck.
  const UINT id = IdForActiveDeck();
  CWnd* target = FindTargetWindow(id, window);
  if (target == nullptr || target->GetSafeHwnd() == nullptr) return;
  PostCommand(target, 0, id, 0);
}

// The last parameter is ignored; Execute below handles press and release itself.
CActiveTableHldBtn::CActiveTableHldBtn(const wchar_t* name, const wchar_t* defaultKey, UINT category, UINT leftId,
                                       UINT rightId, bool)
    : CActiveTableAction(name, defaultKey, category, leftId, rightId, false) {}

void CActiveTableHldBtn::Execute(int trigger, CWnd* window) {
  const UINT id = IdForActiveDeck();
  CWnd* target = FindTargetWindow(id, window);
  if (target == nullptr || target->GetSafeHwnd() == nullptr) return;
  CWnd* main = AfxGetMainWnd();
  // lParam names the main window here, whatever the target is, and is 0 when there is no main
  // window.
  const LPARAM handle = reinterpret_cast<LPARAM>(main != nullptr ? main->GetSafeHwnd() : nullptr);
  if (trigger == eRoutableTriggerPressed) PostCommand(target, kRoutableHoldPressed, id, handle);
  else if (trigger == eRoutableTriggerReleased || trigger == eRoutableTriggerReleasedKey)
    PostCommand(target, kRoutableHoldReleased, id, handle);
}

// These are message numbers, not command ids: Execute posts them as the message itself and not
// inside a WM_COMMAND.
CActiveTableFader::CActiveTableFader(const wchar_t* name, const wchar_t* defaultKey, UINT category,
                                     UINT leftMessage, UINT rightMessage, int startValue, int step)
    : CActionRoutableBase(name, defaultKey, category, 0, 0, 0, leftMessage),
      m_nRightMessage(rightMessage),
      m_nStart(startValue),
      m_nStep(step) {}

void CActiveTableFader::Execute(int trigger, CWnd* window) {
  const UINT message = RoutableCommands::GetActiveDeck() == 1 ? m_nRightMessage : static_cast<UINT>(m_dwWord);
  CWnd* target = FindTargetWindow(message, window);
  if (target == nullptr || target->GetSafeHwnd() == nullptr) return;
  if (trigger == eRoutableTriggerPressed) {
    // A press starts again from m_nStart, whatever an earlier hold had reached.
    m_nValue = m_nStart;
    ::PostMessageW(target->GetSafeHwnd(), message, message, m_nValue);
  } else if (trigger == eRoutableTriggerRepeated) {
    ::PostMessageW(target->GetSafeHwnd(), message, message, m_nValue);
    // The step is added after posting, so the first repeat sends the start value once more: start
    // 10 and step 5 give 10 on the press, then 10, 15, 20 on the repeats.
    m_nValue += m_nStep;
  }
}
