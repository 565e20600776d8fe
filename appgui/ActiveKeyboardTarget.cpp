#include "appgui/ActiveKeyboardTarget.h"

#include <atomic>
#include <cwchar>

#include "foundation/OvString.h"
#include "platform/mfc/ModuleState.h"
#include "platform/win32/resources/StringTable.h"

namespace {

std::atomic<KeyTargetMessageBox> g_messageBox{nullptr};

// The message box's flag that offers "Diese Meldung nicht mehr zeigen".
constexpr UINT kOfferDontShow = 0x20000000;

struct EditMessage {
  int action;
  UINT id;
  const wchar_t* text;  // the German original, while the string table is not loaded
};
constexpr EditMessage kEditMessages[] = {
    {CActiveKeyboardTarget::eCut, 64872, L"Die Auswahl (%s) kann nicht in die Zwischenablage verschoben werden."},
    {CActiveKeyboardTarget::eCopy, 64873, L"Die Auswahl (%s) kann nicht in die Zwischenablage kopiert werden."},
    {CActiveKeyboardTarget::ePaste, 64874,
     L"Zur Auswahl (%s) kann nichts aus der Zwischenablage hinzugef\u00fcgt werden."},
    {CActiveKeyboardTarget::eDelete, 64875, L"Die Auswahl (%s) kann nicht gel\u00f6scht werden."},
    {CActiveKeyboardTarget::eDestroy, 64875, L"Die Auswahl (%s) kann nicht gel\u00f6scht werden."},
    {CActiveKeyboardTarget::eSelectAll, 64876, L"Es k\u00f6nnen nicht alle Elemente gleichzeitg ausgew\u00e4hlt werden."},
};

OvOSAL::OvString LoadText(UINT id, const wchar_t* fallback) {
  wchar_t buffer[512];
  const int length = LoadStringW(AfxGetResourceHandle(), id, buffer, 512);
  return OvOSAL::OvString(length > 0 ? buffer : fallback);
}

// Puts `name` in place of the one "%s" of `format`; the text is the
// string table's, so it is never used as a format of its own.
OvOSAL::OvString InsertName(const OvOSAL::OvString& format, const wchar_t* name) {
  std::wstring text(static_cast<const wchar_t*>(format));
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, name != nullptr ? name : L"");
  return OvOSAL::OvString(text.c_str());
}

}  // namespace

KeyTargetMessageBox SetKeyTargetMessageBox(KeyTargetMessageBox show) { return g_messageBox.exchange(show); }

CActiveKeyboardTarget::~CActiveKeyboardTarget() {
  if (m_pAggregator != nullptr) m_pAggregator->RemoveTarget(this);
}

bool CActiveKeyboardTarget::IsActiveTarget() const {
  return m_pAggregator != nullptr && m_pAggregator->GetActiveTarget() == this;
}

void CActiveKeyboardTarget::ReportEditNotPossible(const wchar_t* name, int action) {
  for (const EditMessage& message : kEditMessages) {
    if (message.action != action) continue;
    const OvOSAL::OvString text = InsertName(LoadText(message.id, message.text), name);
    if (KeyTargetMessageBox show = g_messageBox.load()) show(text, message.id, kOfferDontShow, -1);
    return;
  }
}

void CActiveKeyboardTarget::ReportEditNotPossible(UINT nameId, int action) {
  if (action < eCut || action > eSelectAll) return;
  wchar_t buffer[512];
  const int length = LoadStringW(AfxGetResourceHandle(), nameId, buffer, 512);
  ReportEditNotPossible(length > 0 ? buffer : L"", action);
}

CActiveKeyTragetAggregator::~CActiveKeyTragetAggregator() {
  for (auto& entry : m_targets) entry.first->m_pAggregator = nullptr;
  m_targets.clear();
  m_pActive = nullptr;
}

int CActiveKeyTragetAggregator::IndexOf(const CActiveKeyboardTarget* target) const {
  for (size_t i = 0; i < m_targets.size(); ++i)
    if (m_targets[i].first == target) return static_cast<int>(i);
  return -1;
}

void CActiveKeyTragetAggregator::Activate(CActiveKeyboardTarget* target) {
  if (m_pActive != nullptr) m_pActive->SetActive(false);
  m_pActive = target;
  target->SetActive(true);
}

void CActiveKeyTragetAggregator::AddTarget(CActiveKeyboardTarget* target, int priority) {
  if (target == nullptr || IndexOf(target) >= 0) return;
  target->m_pAggregator = this;
  auto it = m_targets.begin();
  while (it != m_targets.end() && it->second < priority) ++it;
  m_targets.insert(it, {target, priority});
  if (m_pActive != nullptr) {
    target->SetActive(false);
  } else {
    m_pActive = m_targets.front().first;
    m_pActive->SetActive(true);
  }
}

void CActiveKeyTragetAggregator::RemoveTarget(CActiveKeyboardTarget* target) {
  const int index = target != nullptr ? IndexOf(target) : -1;
  if (index < 0) return;
  if (target == m_pActive && m_targets.size() >= 2) ActivateNextTarget();
  target->m_pAggregator = nullptr;
  m_targets.erase(m_targets.begin() + IndexOf(target));
  if (m_pActive == target) m_pActive = nullptr;
}

void CActiveKeyTragetAggregator::SetActiveTarget(CActiveKeyboardTarget* target) {
  if (target == nullptr) return;
  Activate(target);
}

void CActiveKeyTragetAggregator::ActivateNextTarget() {
  if (m_targets.empty()) return;
  CActiveKeyboardTarget* next = m_targets.front().first;
  const int active = IndexOf(m_pActive);
  if (active >= 0) {
    const int count = static_cast<int>(m_targets.size());
    for (int step = 1; step < count; ++step) {
      CActiveKeyboardTarget* candidate = m_targets[static_cast<size_t>((active + step) % count)].first;
      if (candidate->CanTakeKeys()) {
        next = candidate;
        break;
      }
    }
  }
  Activate(next);
}

void CActiveKeyTragetAggregator::ActivatePrevTarget() {
  if (m_targets.empty()) return;
  CActiveKeyboardTarget* prev = m_targets.back().first;
  const int active = IndexOf(m_pActive);
  if (active >= 0) {
    const int count = static_cast<int>(m_targets.size());
    for (int step = 1; step < count; ++step) {
      CActiveKeyboardTarget* candidate = m_targets[static_cast<size_t>((active - step + count) % count)].first;
      if (candidate->CanTakeKeys()) {
        prev = candidate;
        break;
      }
    }
  }
  Activate(prev);
}

void CActiveKeyTragetAggregator::EnsureUsableTarget() {
  if (m_pActive != nullptr && m_pActive->CanTakeKeys()) return;
  ActivateNextTarget();
}
