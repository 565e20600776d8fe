#pragma once
// A routable command that calls a member function of an object held in a
// process-wide variable, and answers for up to four controls (control
// conditions) in menus and tooltips instead of one command id.

#include <array>
#include <optional>

#include "appgui/RoutableCmd.h"

// One control the command answers for: a control id, the dialog that holds
// it (0 = none) and the text id of its description. The keyboard handler's
// control condition, with its match test.
struct CRoutableCtrlCondition {
  UINT controlId;
  UINT dialogId;
  UINT textId;
  // The control id is `id` and: without a window the condition names no
  // dialog; in a skinned dialog the dialog's id is the condition's and it
  // has a control `id`; in another window the window's own control id is the
  // condition's dialog id and it has a control `id`.
  bool Matches(UINT id, CWnd* window) const;
  bool GetDescription(OvOSAL::OvString& out) const;
};

template <class T>
class CMultiCtrlAction : public CRoutableCmd {
 public:
  using Member = void (T::*)();
  using Condition = std::optional<CRoutableCtrlCondition>;
  CMultiCtrlAction(const wchar_t* name, const wchar_t* defaultKey, UINT category, DWORD triggerMask, T** object,
                   Member member, Condition c1 = {}, Condition c2 = {}, Condition c3 = {}, Condition c4 = {})
      : CRoutableCmd(name, defaultKey, category, 0, 0, 0, triggerMask),
        m_ppObject(object),
        m_pfnMember(member),
        m_conditions{c1, c2, c3, c4} {}

  void Execute(int trigger, CWnd*) override {
    if (m_ppObject == nullptr || *m_ppObject == nullptr || (static_cast<DWORD>(trigger) & m_dwWord) == 0) return;
    ((*m_ppObject)->*m_pfnMember)();
  }
  bool Matches(UINT id, CWnd* window) const override {
    for (const Condition& c : m_conditions)
      if (c && c->Matches(id, window)) return true;
    return false;
  }
  bool GetDescription(OvOSAL::OvString& out, UINT id, CWnd* window) const override {
    for (const Condition& c : m_conditions)
      if (c && c->Matches(id, window)) return c->GetDescription(out);
    return false;
  }
  // Every present condition is available.
  int IsAvailable(int) const override { return 1; }
  DWORD GetTriggerMask() const { return m_dwWord; }

 private:
  T** m_ppObject;
  Member m_pfnMember;
  std::array<Condition, 4> m_conditions;
};
