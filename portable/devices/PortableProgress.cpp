/*
 * Turns the work counted for one device and the plug-in's own position reports into notices for
 * that device's listeners. AddWork, RemoveWork, DoneWork and SetPosition change the shared
 * counters, then the Post methods wrap the new state in counted objects and queue them, and
 * Dispatch hands each one to the listeners on the GUI thread. m_busy counts actions of any weight,
 * m_pending those with a weight other than zero. The values under m_lock are changed in short
 * blocks that end before a notice is posted.
 */
#include "portable/devices/PortableProgress.h"

#include <algorithm>

#include "media/GuiThreadCalls.h"

namespace portable {

namespace {

constexpr wchar_t kBusyText[] = L"Arbeite...";  // string 64752

}  // namespace

CPortableProgress::CPortableProgress() = default;

void CPortableProgress::SetTitle(const wchar_t* text) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_title = text != nullptr ? text : L"";
}

void CPortableProgress::SetItem(const wchar_t* text, int minimum, int maximum) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_itemMin = minimum;
  m_itemMax = maximum;
  m_itemText = text != nullptr ? text : L"";
}

void CPortableProgress::SetPosition(int position) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_position = position;
  }
  PostProgress();
}

// Reading and setting again are one atomic step, so one Reset gives a single 0: the first call
// after it returns 0, the next one 1.
int CPortableProgress::Continue() { return m_goOn.exchange(true) ? 1 : 0; }

void CPortableProgress::Error(const wchar_t* text) {
  std::wstring copy = text != nullptr ? text : L"";
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_errorText = copy;
  }
  Post(new CPortableProgressListenerParamOnError(copy));
}

void CPortableProgress::AddWork(int weight) {
  // Takes back a stop that an earlier Reset left, or the new action would be told to stop at its
  // first Continue.
  m_goOn = true;
  ++m_busy;
  if (weight != 0) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_remaining += weight;
      m_total += weight;
    }
    ++m_pending;
    // Posted after the lock is let go, because GetFraction takes m_lock itself and the mutex is
    // not recursive.
    PostProgressOnly();
  }
  PostBusyOrReady();
  PostStatus();
}

void CPortableProgress::RemoveWork(int weight) {
  {
    // The weight leaves the total as well as the remaining work, so a dropped action does not
    // count as done: of 3 units, removing 1 leaves 2 of 2 still to do, while DoneWork alone would
    // leave 2 of 3.
    std::lock_guard<std::mutex> hold(m_lock);
    m_total -= weight;
  }
  DoneWork(weight);
}

void CPortableProgress::DoneWork(int weight) {
  --m_busy;
  if (weight != 0) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_remaining -= weight;
      m_position = 0;
    }
    --m_pending;
    PostProgressOnly();
  }
  PostBusyOrReady();
  PostStatus();
}

void CPortableProgress::Reset() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_total = 0;
    m_position = 0;
    m_itemMin = 0;
    m_itemMax = 100;
    m_remaining = 0;
    m_itemText.clear();
    m_title.clear();
    m_errorText.clear();
  }
  // With both counters at zero and no custom status, the notices below say ready and carry an
  // empty status text.
  m_busy = 0;
  m_pending = 0;
  m_goOn = false;
  m_customStatus = false;
  PostBusyOrReady();
  PostStatus();
}

double CPortableProgress::GetFraction() {
  if (m_pending.load() == 0) return 1.0;
  std::lock_guard<std::mutex> hold(m_lock);
  // The running item adds its own part to the finished units. With two actions of weight 1 and
  // position 50 in 0 to 100, this is (2 - 2 + 0.5) / 2 = 0.25; once the first is done it is (2 - 1
  // + 0) / 2 = 0.5.
  double item = m_itemMax == m_itemMin ? 0.0 : (m_position - m_itemMin) / (m_itemMax - m_itemMin);
  if (m_total == 0) return static_cast<double>(m_remaining);
  return (m_total - m_remaining + item) / m_total;
}

void CPortableProgress::PostProgress() {
  PostProgressOnly();
  PostBusyOrReady();
  PostStatus();
}

void CPortableProgress::SetStatusText(const std::wstring& text) {
  m_customStatus = true;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_statusText = text;
  }
  PostStatus();
}

void CPortableProgress::ClearStatusText() {
  m_customStatus = false;
  PostStatus();
}

std::wstring CPortableProgress::GetStatusText() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_statusText;
}

void CPortableProgress::PostProgressOnly() {
  Post(new CPortableProgressListenerParamOnProgress(GetFraction(), m_pending.load()));
}

void CPortableProgress::PostBusyOrReady() {
  if (IsBusy())
    Post(new CPortableProgressListenerParamOnBusy);
  else
    Post(new CPortableProgressListenerParamOnReady);
}

void CPortableProgress::PostStatus() {
  std::wstring text;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // A custom text stays as it is. Otherwise the text is empty when nothing is counted, the busy
    // text when only actions of weight 0 are, and the last text while weighted work is pending.
    if (!m_customStatus) m_statusText = !IsBusy() ? L"" : (IsIdle() ? kBusyText : m_statusText);
    text = m_statusText;
  }
  Post(new CPortableProgressListenerParamOnStatus(text));
}

void CPortableProgress::Post(IPortableProgressListenerParamBase* notice) {
  // Held before the early return, so that a notice without a GUI thread to go to is still deleted.
  CRCPtr<IPortableProgressListenerParamBase> held(notice);
  IGuiThreadCalls* calls = GetGuiThreadCalls();
  if (calls == nullptr) return;
  // The queued call keeps this object alive until Dispatch has run.
  CRCPtr<CPortableProgress> self(this);
  calls->Post([self, held] { self->Dispatch(held.Get()); });
}

void CPortableProgress::Dispatch(IPortableProgressListenerParamBase* notice) {
  // Works on a copy and holds the lock only for the lookup, so a listener may add or remove
  // listeners from inside its call.
  std::vector<IPortableDeviceListener*> listeners;
  {
    std::lock_guard<std::mutex> hold(m_listenerLock);
    listeners = m_listeners;
  }
  for (IPortableDeviceListener* l : listeners) {
    {
      // A listener an earlier one removed is not called.
      std::lock_guard<std::mutex> hold(m_listenerLock);
      if (std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end()) continue;
    }
    if (auto* p = dynamic_cast<CPortableProgressListenerParamOnProgress*>(notice))
      l->OnProgress(p->fraction, p->pending);
    else if (dynamic_cast<CPortableProgressListenerParamOnBusy*>(notice) != nullptr)
      l->OnBusy();
    else if (dynamic_cast<CPortableProgressListenerParamOnReady*>(notice) != nullptr)
      l->OnReady();
    else if (auto* e = dynamic_cast<CPortableProgressListenerParamOnError*>(notice))
      l->OnError(e->text, 0);
    else if (auto* t = dynamic_cast<CPortableProgressListenerParamOnStatus*>(notice))
      l->OnStatus(t->text);
  }
}

void CPortableProgress::AddListener(IPortableDeviceListener* listener) {
  if (listener == nullptr) return;
  std::lock_guard<std::mutex> hold(m_listenerLock);
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CPortableProgress::RemoveListener(IPortableDeviceListener* listener) {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  std::erase(m_listeners, listener);
}

}  // namespace portable
