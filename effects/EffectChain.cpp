/*
 * Makes a list of effects behave as one effect: queries, switches and play-state changes go to the
 * members in list order, and their answers are combined. Playing needs GlobalPlayStart, then
 * LocalPlayStart, which Calc makes up for if it is still due. The list's cursor is shared state:
 * most walks run between BeginEnum and EndEnum, while FindFirst and FindNext lock per call and
 * keep their place in the cursor. Insert takes over a reference, which Remove releases or hands
 * back.
 */
#include "effects/EffectChain.h"

#include <atomic>

#include "effects/EffectBlockBuffer.h"

// GetEngineBlockSize and SetEngineBlockSize live in dsp/Engine.cpp: one
// value for the effects and the numeric cores under them.

CAudioEffChain::CAudioEffChain(uint16_t switchWord, uint32_t options)
    : CAudioEffect(switchWord, options), m_members(false) {}

// Members are cloned with flag 4 as well, so nested chains are copied in depth; a member that
// yields no copy is left out. Append takes over each copy's reference, so nothing is released
// here. The cast relies on the base Clone returning a chain for flag 4.
CAudioEffect* CAudioEffChain::Clone(int flags) {
  EffectLockGuard lock(this, 3);
  CAudioEffect* copy = CAudioEffect::Clone(flags);
  if (!(flags & 4) || !copy)
    return copy;
  auto* chain = static_cast<CAudioEffChain*>(copy);
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext())
    if (CAudioEffect* memberCopy = m->Clone(4))
      chain->Append(memberCopy);
  EndEnum();
  return copy;
}

int CAudioEffChain::Release() {
  // Decided under the lock: a Clone on another thread adds its reference
  // under it, and the members must not go while the chain lives on.
  {
    // The guard's scope must end before the base Release, which may destroy the chain the guard
    // refers to.
    EffectLockGuard lock(this, 0);
    if (GetReferenceCount() == 1)
      RemoveAll();
  }
  return CAudioEffect::Release();
}

// Takes the effect lock before the list's walk state, and EndEnum undoes both in reverse. Each way
// out of a walk has to reach EndEnum, or the effect stays locked.
void CAudioEffChain::BeginEnum() {
  Lock(1, true);
  m_members.BeginEnum();
}

void CAudioEffChain::EndEnum() {
  m_members.EndEnum();
  Unlock(1);
}

// Starts at `member`, where the cursor already stands, and leaves the cursor on the member that
// gave the result, so FindNext can resume there. Flag 0x10 tests only the members' own ids.
// Without it, a member with another id is searched through its own FindFirst, which reaches into
// nested chains. Flags 0x08 and 0x20 then pass over internal and inactive candidates.
CAudioEffect* CAudioEffChain::Scan(CAudioEffect* member, int kindFilter, int flags, bool second) {
  for (; member; member = m_members.GetNext(second)) {
    CAudioEffect* candidate = nullptr;
    if (flags & 0x10)
      candidate = EffectIdMatches(member->GetEffectId(), kindFilter) ? member : nullptr;
    else if (member->GetEffectId() == kindFilter)
      candidate = member;
    else
      candidate = member->FindFirst(kindFilter, flags);
    if (!candidate)
      continue;
    if ((flags & 0x08) && candidate->TestOptionBits(kEffectInternal))
      continue;
    if ((flags & 0x20) && !candidate->IsActive())
      continue;
    return candidate;
  }
  return nullptr;
}

// Filter 4 returns the direct members as they come, without the tests for flags 0x08 and 0x20.
// With flag 0x200 no effect lock is taken here.
CAudioEffect* CAudioEffChain::FindFirst(int kindFilter, int flags) {
  const bool second = (flags & 0x200) != 0;
  if (!second)
    Lock(2, true);
  CAudioEffect* first = m_members.GetFirst(second);
  CAudioEffect* found = kindFilter == 4 ? first : Scan(first, kindFilter, flags, second);
  if (!second)
    Unlock(2);
  return found;
}

CAudioEffect* CAudioEffChain::FindNext(int kindFilter, int flags) {
  const bool second = (flags & 0x200) != 0;
  if (!second)
    Lock(2, true);
  CAudioEffect* found = nullptr;
  CAudioEffect* current = m_members.GetCurrent(second);
  // The last hit may lie inside a nested chain, so that chain is asked for more before the walk
  // moves on. Filters 4 and 1 and flag 0x10 match the nested chain itself, not its content.
  if (current && current->GetClassType() == 2 && kindFilter != 4 && kindFilter != 1 && !(flags & 0x10))
    found = current->FindNext(kindFilter, flags);
  if (!found) {
    CAudioEffect* next = m_members.GetNext(second);
    if (next)
      found = kindFilter == 4 ? next : Scan(next, kindFilter, flags, second);
  }
  if (!second)
    Unlock(2);
  return found;
}

int CAudioEffChain::GetSubEffectCount(int kindFilter) {
  int sum = 0;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext())
    sum += m->GetSubEffectCount(kindFilter);
  EndEnum();
  return sum;
}

// A nonzero target switches the chain itself and answers true whatever the base call returns; 0
// goes to the members. The first refusal ends the walk, and the members before it keep the new
// setting.
bool CAudioEffChain::SetBypass(bool on, int target, bool remember) {
  if (target) {
    CAudioEffect::SetBypass(on, target, remember);
    return true;
  }
  bool answer = true;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext()) {
    if (!m->SetBypass(on, 0, remember)) {
      answer = false;
      break;
    }
  }
  EndEnum();
  return answer;
}

bool CAudioEffChain::SetEnabled(bool on, int target, bool remember) {
  if (target)
    return CAudioEffect::SetEnabled(on, target, remember);
  bool answer = true;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext()) {
    if (!m->SetEnabled(on, 0, remember)) {
      answer = false;
      break;
    }
  }
  EndEnum();
  return answer;
}

// Without `deep` only the chain's own off switch counts. With it a member must be enabled too, so
// an empty chain answers false.
bool CAudioEffChain::IsEnabled(int deep) {
  if (TestSwitchBits(kSwitchOff))
    return false;
  if (!deep)
    return true;
  bool any = false;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m && !any; m = m_members.GetNext())
    any = m->IsEnabled(1);
  EndEnum();
  return any;
}

bool CAudioEffChain::IsBypassed(int deep) {
  if (TestSwitchBits(kSwitchBypass) && !TestOptionBits(kEffectNoBypass))
    return true;
  if (!deep)
    return false;
  BeginEnum();
  // Without the count test an empty chain would pass as fully bypassed.
  bool all = m_members.GetCount() > 0;
  for (CAudioEffect* m = m_members.GetFirst(); m && all; m = m_members.GetNext())
    all = m->IsBypassed(1);
  EndEnum();
  return all;
}

bool CAudioEffChain::IsActive() {
  if (TestSwitchBits(kSwitchOff))
    return false;
  bool any = false;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m && !any; m = m_members.GetNext())
    any = m->IsActive() || m->GetBufferedBytes() != 0;
  EndEnum();
  return any;
}

bool CAudioEffChain::IsAudible(int x) {
  bool any = false;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m && !any; m = m_members.GetNext())
    any = m->IsAudible(x) || m->GetBufferedBytes() != 0;
  EndEnum();
  return any;
}

int CAudioEffChain::GlobalPlayStart(AudioPlayFormat* format) {
  EffectLockGuard lock(this, 4);
  int result = CAudioEffect::GlobalPlayStart(format);
  if (result != 0)
    return result;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext()) {
    // A fresh copy for each member keeps one member's changes to the format from reaching the
    // next.
    AudioPlayFormat copy = m_playFormat;
    const int r = m->GlobalPlayStart(&copy);
    // The rollback moves the same cursor as the loop around it, so the break has to follow. If the
    // third of four members fails, the first two are stopped, then the chain, and the third's code
    // is returned.
    if (r < 0) {
      // Roll back: the members started so far and the chain itself.
      for (CAudioEffect* s = m_members.GetFirst(); s && s != m; s = m_members.GetNext())
        s->GlobalPlayStop();
      result = r;
      break;
    }
  }
  EndEnum();
  if (result < 0)
    CAudioEffect::GlobalPlayStop();
  return result;
}

// An error does not end the walk: each member that is playing gets its stop, then the chain
// itself. The first nonzero member code outranks the chain's own.
int CAudioEffChain::GlobalPlayStop() {
  EffectLockGuard lock(this, 5);
  int first = 0;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext())
    if (m->GetStateWord() & EFFECT_GLOBAL_PLAYING) {
      const int r = m->GlobalPlayStop();
      if (first == 0)
        first = r;
    }
  EndEnum();
  const int own = CAudioEffect::GlobalPlayStop();
  return first != 0 ? first : own;
}

// The chain's own start comes last, so when a member fails only the members before it have to be
// stopped. A repeated start returns 0 and leaves the members alone.
int CAudioEffChain::LocalPlayStart(int flags) {
  EffectLockGuard lock(this, 6);
  if (!(m_state & EFFECT_GLOBAL_PLAYING))
    return -4;
  if (m_state & EFFECT_LOCAL_PLAYING)
    return 0;
  int in = 0, out = 0;
  GetInfo(4, &in);
  GetInfo(5, &out);
  if (in == 0 || out == 0)
    return -8;
  int result = 0;
  BeginEnum();
  int format = in;
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext()) {
    // Every member of a chain hands its blocks on in the chain's format.
    m->SetInfo(4, format);
    m->SetInfo(5, format);
    const int r = m->LocalPlayStart(flags);
    if (r < 0) {
      for (CAudioEffect* s = m_members.GetFirst(); s && s != m; s = m_members.GetNext())
        s->LocalPlayStop();
      result = r;
      break;
    }
  }
  EndEnum();
  if (result < 0)
    return result;
  return CAudioEffect::LocalPlayStart(flags);
}

int CAudioEffChain::LocalPlayStop() {
  EffectLockGuard lock(this, 7);
  int first = 0;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext())
    if (m->GetStateWord() & EFFECT_LOCAL_PLAYING) {
      const int r = m->LocalPlayStop();
      if (first == 0)
        first = r;
    }
  EndEnum();
  if (first != 0)
    return first;
  return CAudioEffect::LocalPlayStop();
}

int CAudioEffChain::Reset() {
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext())
    m->Reset();
  EndEnum();
  return 0;
}

int CAudioEffChain::GetCpuWeight() {
  int sum = 0;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext())
    if (m->IsEnabled())
      sum += m->GetCpuWeight();
  EndEnum();
  return sum;
}

// The members all get the same request, so each works on the block as the one before left it. An
// error does not keep later members from running, but the first negative code replaces the length
// as the result.
int CAudioEffChain::Calc(const EffectCalcRequest& request) {
  const int length = request.channels ? request.channels->Bytes() : request.bytes;
  if ((!request.buffer && !request.channels) || length < 4)
    return -3;
  EffectLockGuard lock(this, 8);
  if (GetState() != EFFECT_OPENED)
    return -2;
  if (!(m_state & EFFECT_GLOBAL_PLAYING))
    return -4;
  if (!(m_state & EFFECT_LOCAL_PLAYING)) {
    const int r = LocalPlayStart(0);
    if (r < 0)
      return r;
  }
  int result = length;
  BeginEnum();
  for (CAudioEffect* m = m_members.GetFirst(); m; m = m_members.GetNext()) {
    const int r = m->Calc(request);
    if (r < 0 && result >= 0)
      result = r;
  }
  EndEnum();
  return result;
}

int CAudioEffChain::Append(CAudioEffect* effect) { return Insert(effect, nullptr, true); }

// On -7 the effect was not stored, and its reference stays with the caller.
int CAudioEffChain::Insert(CAudioEffect* effect, CAudioEffect* position, bool after) {
  if (!effect)
    return -2;
  EffectLockGuard lock(this, 32);
  BeginEnum();
  int result = 0;
  if (!position) {
    if (after)
      m_members.AddTail(effect);
    else
      m_members.AddHead(effect);
  } else {
    CAudioEffect* m = m_members.GetFirst();
    while (m && m != position)
      m = m_members.GetNext();
    if (!m) {
      result = -7;
    } else if (after) {
      m_members.InsertAfterCursor(effect);
    } else if (m_members.GetPrev()) {
      // GetPrev has moved the cursor back by one, so inserting after it lands before `position`: X
      // before C in A, B, C gives A, B, X, C. At the first member there is no step back, and the
      // effect goes to the head.
      m_members.InsertAfterCursor(effect);
    } else {
      m_members.AddHead(effect);
    }
  }
  EndEnum();
  if (result == 0)
    SetStateFlags(EFFECT_MODIFIED);
  return result;
}

// Skips the search when the cursor already stands on the effect. With `release` false the chain's
// reference passes to the caller.
int CAudioEffChain::Remove(CAudioEffect* effect, bool release) {
  if (!effect)
    return -16;
  EffectLockGuard lock(this, 33);
  BeginEnum();
  if (m_members.GetCurrent() != effect) {
    CAudioEffect* m = m_members.GetFirst();
    while (m && m != effect)
      m = m_members.GetNext();
    if (!m) {
      EndEnum();
      return -7;
    }
  }
  m_members.RemoveAtCursor();
  EndEnum();
  if (release)
    effect->Release();
  SetStateFlags(EFFECT_MODIFIED);
  return 0;
}

int CAudioEffChain::RemoveAll() {
  EffectLockGuard lock(this, 34);
  BeginEnum();
  // Begins at the head each round because Remove has just changed the list. Remove takes the
  // effect lock again, so that lock must let its own thread re-enter.
  while (CAudioEffect* first = m_members.GetFirst())
    Remove(first, true);
  EndEnum();
  SetStateFlags(EFFECT_MODIFIED);
  return 0;
}

// Null for a negative index or one past the end. No reference is added here, so the pointer must
// not outlive the references others hold.
CAudioEffect* CAudioEffChain::GetAt(int index) {
  if (index < 0)
    return nullptr;
  BeginEnum();
  CAudioEffect* m = m_members.GetFirst();
  for (int i = 0; m && i < index; ++i)
    m = m_members.GetNext();
  EndEnum();
  return m;
}
