/*
 * Keeps a list of running progress entries and shows one of them, the current one, on a console
 * and a taskbar button. An entry's setter stores its value under the entry's own lock and then
 * posts a change code, but only while that entry is current. OnGUIThreadCall takes the code, reads
 * the present value back from the current entry and passes it to the display. Where both locks are
 * needed, the list lock is taken before an entry's lock. CProgressIndication wraps one busy entry
 * for the length of its own life.
 */
#include "appgui/ProgressManager.h"

#include <algorithm>
#include <atomic>

#include "platform/win32/resources/StringTable.h"

using OvOSAL::OvCriticalSectionLock;
using OvOSAL::OvString;

namespace {

// The desktop has no taskbar button progress: every call answers false.
class CNoTaskbarProgress final : public IProgressTaskbar {
 public:
  bool SetProgressState(EState) override { return false; }
  bool SetProgressValue(ULONGLONG, ULONGLONG) override { return false; }
};

CNoTaskbarProgress g_noTaskbar;
std::atomic<IProgressConsoleState*> g_console{nullptr};
std::atomic<IProgressTaskbar*> g_taskbar{nullptr};

// With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and returns
// its length. That text need not end in a null, so the length goes along to the string. An id
// without a string gives an empty text.
OvString LoadText(UINT id) {
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? OvString(text, length) : OvString();
}

}  // namespace

void SetProgressDisplay(IProgressConsoleState* console, IProgressTaskbar* taskbar) {
  g_console = console;
  g_taskbar = taskbar;
}

IProgressConsoleState* GetProgressConsole() { return g_console.load(); }

// Never returns null, so callers can use the result unchecked even before a taskbar is set.
IProgressTaskbar* GetProgressTaskbar() {
  IProgressTaskbar* taskbar = g_taskbar.load();
  return taskbar != nullptr ? taskbar : &g_noTaskbar;
}

// ---- manager ----------------------------------------------------------------------

CProgressManager::CProgressManager() = default;

CProgressManager::~CProgressManager() {
  // Entries that outlive the manager must not find it any more; they keep
  // their own values.
  OvCriticalSectionLock lock(m_listLock);
  m_entries.clear();
  m_pCurrent = nullptr;
}

// The slot receives the one reference taken here, and its owner must release it; the list holds
// none. A slot whose entry is still listed is left alone: that entry comes back without another
// reference, and the handler argument is ignored.
IProgressElement* CProgressManager::AddElement(IProgressElement** slot, IProgressFeedback* handler) {
  if (slot == nullptr) return nullptr;
  IProgressElement* previous = nullptr;
  CProgressElement* entry = nullptr;
  {
    OvCriticalSectionLock lock(m_listLock);
    if (*slot != nullptr && std::find(m_entries.begin(), m_entries.end(), *slot) != m_entries.end()) return *slot;
    entry = new CProgressElement(handler);
    m_entries.push_back(entry);
    entry->AddRef();
    // Non-null only for an entry that has already left the list; the slot's reference to it is
    // given up below.
    previous = *slot;
    *slot = entry;
    m_pCurrent = entry;
  }
  // Outside the list lock: the last release of the previous occupant takes
  // the lock itself.
  if (previous != nullptr) previous->Release();
  Post(eListChanged);
  return entry;
}

// Compares pointers without following them, so the argument may belong to an entry that no longer
// exists.
IProgressElement* CProgressManager::FindElement(IProgressElement* entry) {
  OvCriticalSectionLock lock(m_listLock);
  return std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end() ? entry : nullptr;
}

// Takes the entry off the list without releasing it. Null means it was not listed, so the entry's
// destructor can call this again after an explicit removal.
IProgressElement* CProgressManager::RemoveElement(IProgressElement* entry) {
  bool post = false, cleared = false;
  {
    OvCriticalSectionLock lock(m_listLock);
    const auto end = std::remove(m_entries.begin(), m_entries.end(), entry);
    if (end == m_entries.end()) return nullptr;
    m_entries.erase(end, m_entries.end());
    if (m_pCurrent == entry) {
      // The current entry is already erased, so the search misses it and the backward choice falls
      // to the last one: removing B from A, B, C makes C current.
      SelectNextLocked(false, post);
      cleared = m_pCurrent == nullptr;
    }
  }
  if (post || cleared) {
    Post(eTextChanged);
    Post(ePercentChanged);
  }
  // The last entry gone: the display must not go on showing its text, bar
  // and busy state.
  if (cleared) Post(eBusyChanged);
  Post(eListChanged);
  return entry;
}

// The caller holds the list lock and does the posting after letting it go. Selection wraps round:
// in A, B, C, forward from C gives A and backward from A gives C. With nothing current, the first
// entry is taken in either direction.
void CProgressManager::SelectNextLocked(bool forward, bool& post) {
  post = false;
  if (m_entries.empty()) {
    m_pCurrent = nullptr;
    return;
  }
  if (m_pCurrent == nullptr) {
    m_pCurrent = m_entries.front();
  } else {
    const auto at = std::find(m_entries.begin(), m_entries.end(), m_pCurrent);
    if (at == m_entries.end()) {
      m_pCurrent = forward ? m_entries.front() : m_entries.back();
    } else if (forward) {
      m_pCurrent = at + 1 != m_entries.end() ? *(at + 1) : m_entries.front();
    } else {
      m_pCurrent = at != m_entries.begin() ? *(at - 1) : m_entries.back();
    }
  }
  post = std::find(m_entries.begin(), m_entries.end(), m_pCurrent) != m_entries.end();
}

void CProgressManager::SelectNext(bool forward) {
  bool post = false;
  {
    OvCriticalSectionLock lock(m_listLock);
    SelectNextLocked(forward, post);
  }
  if (post) {
    Post(eTextChanged);
    Post(ePercentChanged);
  }
}

// The handler runs with the list lock held, which keeps the entry alive during the call, since its
// destructor needs that lock.
void CProgressManager::AbortCurrent() {
  OvCriticalSectionLock lock(m_listLock);
  if (m_pCurrent == nullptr) return;
  IProgressFeedback* handler = static_cast<CProgressElement*>(m_pCurrent)->GetAbortHandler();
  if (handler != nullptr) handler->OnAbort(m_pCurrent);
}

bool CProgressManager::OnConsoleCommand(UINT id) {
  switch (id) {
    case ID_PROGRESS_PREVIOUS:
      SelectNext(false);
      return true;
    case ID_PROGRESS_NEXT:
      SelectNext(true);
      return true;
    case ID_PROGRESS_ABORT:
      AbortCurrent();
      return true;
    default:
      return false;
  }
}

bool CProgressManager::IsCurrent(const IProgressElement* entry) {
  OvCriticalSectionLock lock(m_listLock);
  return entry != nullptr && m_pCurrent == entry;
}

// The pointer carries no reference; it stays valid only while someone else holds the entry.
IProgressElement* CProgressManager::GetCurrent() {
  OvCriticalSectionLock lock(m_listLock);
  return m_pCurrent;
}

size_t CProgressManager::GetCount() {
  OvCriticalSectionLock lock(m_listLock);
  return m_entries.size();
}

// The console hears of the button only when its state changes.
void CProgressManager::ShowAbortState(bool abort, IProgressConsoleState* console) {
  if (abort == m_bAbortShown) return;
  m_bAbortShown = abort;
  console->ShowAbortButton(abort);
}

// The code tells which value changed, not what it is. A post that arrives after the selection has
// moved therefore shows the new current entry's value.
void CProgressManager::OnGUIThreadCall(DWORD code) {
  IProgressConsoleState* console = GetProgressConsole();
  if (console == nullptr) return;  // no main window
  IProgressTaskbar* taskbar = GetProgressTaskbar();
  // The values are read under the list lock, so the current entry cannot
  // die in between (its destructor takes the lock to leave the list).
  bool hasCurrent = false, hasHandler = false, busy = false;
  float percent = 0;
  OvString text;
  size_t count = 0;
  {
    OvCriticalSectionLock lock(m_listLock);
    count = m_entries.size();
    if (auto* current = static_cast<CProgressElement*>(m_pCurrent)) {
      hasCurrent = true;
      hasHandler = current->GetAbortHandler() != nullptr;
      if (code == eTextChanged) text = current->GetText();
      if (code == ePercentChanged) percent = current->GetPercent();
      if (code == eBusyChanged) busy = current->IsBusy();
    }
  }
  switch (code) {
    case eTextChanged:
      console->SetProgressText(text);
      break;
    case ePercentChanged: {
      // A percentage outside 0 to 100, such as -1, hides the abort button, yet the console still
      // receives it unaltered.
      const bool abort = hasHandler && percent >= 0 && percent <= 100;
      console->SetProgressValue(percent);
      if (!hasCurrent) {
        taskbar->SetProgressState(IProgressTaskbar::eNoProgress);
      } else {
        // The fraction is cut off, so 99.9 shows as 99 of 100; 150 is held at 100.
        const int whole = static_cast<int>(percent);
        taskbar->SetProgressState(IProgressTaskbar::eNormal);
        taskbar->SetProgressValue(whole != 0 ? static_cast<ULONGLONG>(std::clamp(whole, 0, 100)) : 0, 100);
      }
      ShowAbortState(abort, console);
      break;
    }
    case eBusyChanged:
      console->SetBusyDisplay(false);
      taskbar->SetProgressState(busy ? IProgressTaskbar::eIndeterminate : IProgressTaskbar::eNoProgress);
      ShowAbortState(hasHandler, console);
      break;
    case eListChanged:
      console->ShowPreviousNext(count > 1);
      break;
    default:
      break;
  }
}

// ---- entry --------------------------------------------------------------------------

CProgressManager::CProgressElement::CProgressElement(IProgressFeedback* handler) : m_pAbortHandler(handler) {}

// The busy post comes before the removal, because afterwards the entry would no longer count as
// current.
CProgressManager::CProgressElement::~CProgressElement() {
  bool wasBusy = false;
  {
    OvCriticalSectionLock lock(m_lock);
    wasBusy = m_nBusy != 0;
    m_nBusy = 0;
  }
  if (wasBusy) PostIfCurrent(eBusyChanged);
  if (CProgressManager* manager = CProgressManager::PeekInstance()) manager->RemoveElement(this);
}

long CProgressManager::CProgressElement::AddRef() { return ++m_nRefCount; }

long CProgressManager::CProgressElement::Release() {
  const long count = --m_nRefCount;
  if (count == 0) delete this;
  return count;
}

// An entry in the background stays silent; its text and percentage are posted when SelectNext
// reaches it.
void CProgressManager::CProgressElement::PostIfCurrent(DWORD code) {
  // The entry lock is not held here (lock order: the list lock first).
  CProgressManager* manager = CProgressManager::PeekInstance();
  if (manager != nullptr && manager->IsCurrent(this)) manager->Post(code);
}

void CProgressManager::CProgressElement::SetPercent(float percent) {
  {
    OvCriticalSectionLock lock(m_lock);
    if (m_fPercent != percent) m_fPercent = percent;
  }
  // Posted even when the value is unchanged.
  PostIfCurrent(ePercentChanged);
}

void CProgressManager::CProgressElement::SetText(const OvString& text) {
  {
    OvCriticalSectionLock lock(m_lock);
    if (m_strText != text) m_strText = text;
  }
  PostIfCurrent(eTextChanged);
}

void CProgressManager::CProgressElement::SetBusy() {
  {
    OvCriticalSectionLock lock(m_lock);
    // A flag, not a counter: one ClearBusy ends any number of SetBusy calls.
    m_nBusy = 1;
  }
  PostIfCurrent(eBusyChanged);
}

void CProgressManager::CProgressElement::ClearBusy() {
  {
    OvCriticalSectionLock lock(m_lock);
    m_nBusy = 0;
  }
  PostIfCurrent(eBusyChanged);
}

float CProgressManager::CProgressElement::GetPercent() {
  OvCriticalSectionLock lock(m_lock);
  return m_fPercent;
}

bool CProgressManager::CProgressElement::IsBusy() {
  OvCriticalSectionLock lock(m_lock);
  return m_nBusy != 0;
}

// Returns a copy made under the lock, so a later SetText cannot disturb the caller.
OvString CProgressManager::CProgressElement::GetText() {
  OvCriticalSectionLock lock(m_lock);
  return m_strText;
}

// ---- indication ----------------------------------------------------------------------

CProgressIndication::CProgressIndication(UINT stringId) { Start(LoadText(stringId)); }

CProgressIndication::CProgressIndication(const OvString& text) { Start(text); }

// Without a handler, the abort button stays hidden while this entry is current.
void CProgressIndication::Start(const OvString& text) {
  CProgressManager::GetInstance()->AddElement(&m_pEntry, nullptr);
  if (m_pEntry == nullptr) return;
  m_pEntry->SetText(text);
  m_pEntry->SetBusy();
}

CProgressIndication::~CProgressIndication() {
  if (m_pEntry == nullptr) return;
  // Removed explicitly, so the entry leaves the display even if another reference keeps it alive.
  if (CProgressManager* manager = CProgressManager::PeekInstance()) manager->RemoveElement(m_pEntry);
  m_pEntry->Release();
  m_pEntry = nullptr;
}

long CProgressIndication::AddRef() { return ++m_nRefCount; }

long CProgressIndication::Release() {
  const long count = --m_nRefCount;
  if (count == 0) delete this;
  return count;
}
