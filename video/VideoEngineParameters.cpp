/*
 * Keeps typed values under integer ids in three lists guarded by one mutex. A posted request stays
 * pending until it is taken with clear set, and a newer post simply overwrites it. Applied values
 * sit at the same index as their request, so they are looked up through the request list, while
 * state values have a list of their own. Public methods take the lock and then use helpers that
 * expect it to be held. Values are copied in and out, so callers never hold a pointer into the
 * store.
 */
#include "video/VideoEngineParameters.h"

#include <cstring>
#include <new>

namespace {

// Lists grow by whole steps of five entries and keep their room.
constexpr size_t kGrowthStep = 5;

// Reserving before the push makes a full list of 5 grow to 10, whatever growth factor the library
// uses. On false the list is unchanged and the entry still belongs to the caller, who must delete
// it.
bool Append(std::vector<CVideoEngineParameter*>& list, CVideoEngineParameter* entry) {
  try {
    if (list.size() == list.capacity()) list.reserve(list.capacity() + kGrowthStep);
    list.push_back(entry);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The one gate for reads: a missing id, an empty value, another kind or too small a buffer gives 0
// and leaves the output untouched. It does not lock, so the caller must hold the store's lock.
int CopyOut(const CVideoEngineParameter* p, int type, void* out, int capacity) {
  if (p == nullptr || p->m_hasValue == 0 || p->m_type != type || out == nullptr || capacity < p->m_size) return 0;
  std::memcpy(out, p->m_data, static_cast<size_t>(p->m_size));
  return 1;
}

}  // namespace

CVideoEngineParameter::~CVideoEngineParameter() { delete[] m_data; }

int CVideoEngineParameter::Store(int type, const void* data, int length) {
  if (data == nullptr || length <= 0) return 0;
  // The kind is set only after the allocation has succeeded, so a failed first set leaves the
  // parameter open for another try with any kind.
  if (m_type == kNone) {
    unsigned char* buffer = new (std::nothrow) unsigned char[static_cast<size_t>(length)];
    if (buffer == nullptr) return 0;
    m_data = buffer;
    m_type = type;
    m_size = length;
  } else if (m_type != type || length > m_size) {
    // Kind and size were fixed by the first set: a value of another kind or
    // a longer block would be read back as something it is not.
    return 0;
  }
  // The size is not reduced for a shorter block: after 16 bytes, a set of 8 replaces bytes 0 to 7,
  // and a read still returns 16 with the old second half.
  std::memcpy(m_data, data, static_cast<size_t>(length));
  m_hasValue = 1;
  return 1;
}

int CVideoEngineParameter::SetInt(int value) { return Store(kInt, &value, 4); }
int CVideoEngineParameter::SetInt64(int64_t value) { return Store(kInt64, &value, 8); }
int CVideoEngineParameter::SetBytes(const void* data, int length) { return Store(kBytes, data, length); }

CVideoEngineParameterStore::CVideoEngineParameterStore() {
  m_requests.reserve(kGrowthStep);
  m_applied.reserve(kGrowthStep);
  m_states.reserve(kGrowthStep);
}

CVideoEngineParameterStore::~CVideoEngineParameterStore() { Clear(); }

// A linear search that returns the first match, so an entry added later under the same id is
// hidden behind the earlier one. The caller must hold the lock.
int CVideoEngineParameterStore::Find(const List& list, int id) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->m_id == id) return static_cast<int>(i);
  return -1;
}

// The lock is released on return, so the index holds only until the next Clear.
int CVideoEngineParameterStore::FindRequest(int id) {
  std::lock_guard<std::mutex> hold(m_lock);
  return Find(m_requests, id);
}

int CVideoEngineParameterStore::FindState(int id) {
  std::lock_guard<std::mutex> hold(m_lock);
  return Find(m_states, id);
}

// Expects m_lock to be held. The mutex is not recursive, so code running under the lock must call
// this and not AddRequest.
int CVideoEngineParameterStore::AddRequestLocked(int id) {
  auto* request = new (std::nothrow) CVideoEngineParameter(id);
  auto* applied = new (std::nothrow) CVideoEngineParameter(id);
  // The request is appended last in this test, so on failure neither object is in a list and both
  // can be deleted; deleting null does nothing.
  if (request == nullptr || applied == nullptr || !Append(m_requests, request)) {
    delete request;
    delete applied;
    return -1;
  }
  // Both lists keep the same length and index.
  if (!Append(m_applied, applied)) {
    // The request must leave its list again before it is deleted. Otherwise the list would hold a
    // dangling pointer and every later pair would be shifted by one.
    m_requests.pop_back();
    delete request;
    delete applied;
    return -1;
  }
  return static_cast<int>(m_requests.size()) - 1;
}

int CVideoEngineParameterStore::AddStateLocked(int id) {
  auto* state = new (std::nothrow) CVideoEngineParameter(id);
  if (state == nullptr || !Append(m_states, state)) {
    delete state;
    return -1;
  }
  return static_cast<int>(m_states.size()) - 1;
}

// Does not check whether the id exists: a second call appends another pair, which lookups by id do
// not reach.
int CVideoEngineParameterStore::AddRequest(int id) {
  std::lock_guard<std::mutex> hold(m_lock);
  return AddRequestLocked(id);
}

int CVideoEngineParameterStore::AddState(int id) {
  std::lock_guard<std::mutex> hold(m_lock);
  return AddStateLocked(id);
}

// The returned pointer may be used only while the lock is held, since Clear deletes the object.
// Reads pass add = false so that asking for an unknown id does not create it.
CVideoEngineParameter* CVideoEngineParameterStore::RequestFor(int id, bool add) {
  int at = Find(m_requests, id);
  if (at < 0 && add) at = AddRequestLocked(id);
  return at < 0 ? nullptr : m_requests[static_cast<size_t>(at)];
}

CVideoEngineParameter* CVideoEngineParameterStore::StateFor(int id, bool add) {
  int at = Find(m_states, id);
  if (at < 0 && add) at = AddStateLocked(id);
  return at < 0 ? nullptr : m_states[static_cast<size_t>(at)];
}

// Copying and clearing happen under one lock, so a value posted by another thread cannot slip in
// between and be lost. When the copy is refused, the request stays pending.
int CVideoEngineParameterStore::TakeInt(int id, int* out, int clear) {
  std::lock_guard<std::mutex> hold(m_lock);
  CVideoEngineParameter* p = RequestFor(id, false);
  if (CopyOut(p, CVideoEngineParameter::kInt, out, 4) == 0) return 0;
  if (clear != 0) p->m_hasValue = 0;
  return 1;
}

int CVideoEngineParameterStore::TakeInt64(int id, int64_t* out, int clear) {
  std::lock_guard<std::mutex> hold(m_lock);
  CVideoEngineParameter* p = RequestFor(id, false);
  if (CopyOut(p, CVideoEngineParameter::kInt64, out, 8) == 0) return 0;
  if (clear != 0) p->m_hasValue = 0;
  return 1;
}

int CVideoEngineParameterStore::TakeBytes(int id, void* buffer, int capacity, int clear) {
  std::lock_guard<std::mutex> hold(m_lock);
  CVideoEngineParameter* p = RequestFor(id, false);
  if (CopyOut(p, CVideoEngineParameter::kBytes, buffer, capacity) == 0) return 0;
  // Only the flag is reset. Buffer, kind and size remain, so the next post under this id needs no
  // allocation but must still match them.
  if (clear != 0) p->m_hasValue = 0;
  return 1;
}

int CVideoEngineParameterStore::IsPending(int id) {
  std::lock_guard<std::mutex> hold(m_lock);
  const CVideoEngineParameter* p = RequestFor(id, false);
  return p != nullptr ? p->m_hasValue : 0;
}

// The index comes from the request list, which works because both lists grow together. Reading
// does not clear the applied value, so it can be read repeatedly.
int CVideoEngineParameterStore::GetAppliedInt(int id, int* out) {
  std::lock_guard<std::mutex> hold(m_lock);
  const int at = Find(m_requests, id);
  return at < 0 ? 0 : CopyOut(m_applied[static_cast<size_t>(at)], CVideoEngineParameter::kInt, out, 4);
}

int CVideoEngineParameterStore::GetAppliedBytes(int id, void* buffer, int capacity) {
  std::lock_guard<std::mutex> hold(m_lock);
  const int at = Find(m_requests, id);
  return at < 0 ? 0 : CopyOut(m_applied[static_cast<size_t>(at)], CVideoEngineParameter::kBytes, buffer, capacity);
}

int CVideoEngineParameterStore::GetStateInt(int id, int* out) {
  std::lock_guard<std::mutex> hold(m_lock);
  return CopyOut(StateFor(id, false), CVideoEngineParameter::kInt, out, 4);
}

int CVideoEngineParameterStore::GetStateBytes(int id, void* buffer, int capacity) {
  std::lock_guard<std::mutex> hold(m_lock);
  return CopyOut(StateFor(id, false), CVideoEngineParameter::kBytes, buffer, capacity);
}

// Only the latest value survives: posting 3 and then 7 before a take yields 7 once. The result is
// 0 when the id already holds another kind.
int CVideoEngineParameterStore::RequestInt(int id, int value) {
  std::lock_guard<std::mutex> hold(m_lock);
  CVideoEngineParameter* p = RequestFor(id, true);
  return p != nullptr ? p->SetInt(value) : 0;
}

int CVideoEngineParameterStore::RequestInt64(int id, int64_t value) {
  std::lock_guard<std::mutex> hold(m_lock);
  CVideoEngineParameter* p = RequestFor(id, true);
  return p != nullptr ? p->SetInt64(value) : 0;
}

int CVideoEngineParameterStore::RequestBytes(int id, const void* data, int length) {
  std::lock_guard<std::mutex> hold(m_lock);
  CVideoEngineParameter* p = RequestFor(id, true);
  return p != nullptr ? p->SetBytes(data, length) : 0;
}

int CVideoEngineParameterStore::SetAppliedInt(int id, int value) {
  std::lock_guard<std::mutex> hold(m_lock);
  // Makes sure the pair exists, so the search in the next line cannot return -1. A request created
  // this way has no value and does not count as pending.
  if (RequestFor(id, true) == nullptr) return 0;
  return m_applied[static_cast<size_t>(Find(m_requests, id))]->SetInt(value);
}

int CVideoEngineParameterStore::SetAppliedBytes(int id, const void* data, int length) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (RequestFor(id, true) == nullptr) return 0;
  return m_applied[static_cast<size_t>(Find(m_requests, id))]->SetBytes(data, length);
}

int CVideoEngineParameterStore::SetStateInt(int id, int value) {
  std::lock_guard<std::mutex> hold(m_lock);
  CVideoEngineParameter* p = StateFor(id, true);
  return p != nullptr ? p->SetInt(value) : 0;
}

int CVideoEngineParameterStore::SetStateBytes(int id, const void* data, int length) {
  std::lock_guard<std::mutex> hold(m_lock);
  CVideoEngineParameter* p = StateFor(id, true);
  return p != nullptr ? p->SetBytes(data, length) : 0;
}

// Fixed kinds and sizes go with the objects, so an id may be used with another kind afterwards.
// The lists keep their capacity.
void CVideoEngineParameterStore::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  for (List* list : {&m_requests, &m_applied, &m_states}) {
    for (CVideoEngineParameter* p : *list) delete p;
    list->clear();
  }
}

// Counts the entries, whether or not they hold a pending value.
int CVideoEngineParameterStore::GetRequestCount() {
  std::lock_guard<std::mutex> hold(m_lock);
  return static_cast<int>(m_requests.size());
}

int CVideoEngineParameterStore::GetAppliedCount() {
  std::lock_guard<std::mutex> hold(m_lock);
  return static_cast<int>(m_applied.size());
}
