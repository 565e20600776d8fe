#pragma once
// CRCPtr: the counted pointer of the device objects. It takes a reference
// when it takes a pointer and releases it when it lets go; Attach takes
// over a reference the caller already owns.

#include <atomic>
#include <utility>

#include "platform/win32/base/Types.h"

namespace portable {

template <class T>
class CRCPtr {
 public:
  CRCPtr() = default;
  CRCPtr(T* p) : m_p(p) {  // NOLINT: converting, as a raw pointer is handed in
    if (m_p != nullptr) m_p->AddRef();
  }
  CRCPtr(const CRCPtr& other) : CRCPtr(other.m_p) {}
  CRCPtr(CRCPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ~CRCPtr() { Reset(); }
  CRCPtr& operator=(const CRCPtr& other) {
    CRCPtr copy(other);
    std::swap(m_p, copy.m_p);
    return *this;
  }
  CRCPtr& operator=(CRCPtr&& other) noexcept {
    CRCPtr moved(std::move(other));
    std::swap(m_p, moved.m_p);
    return *this;
  }
  static CRCPtr Attach(T* owned) {
    CRCPtr out;
    out.m_p = owned;
    return out;
  }
  void Reset() {
    if (T* p = std::exchange(m_p, nullptr); p != nullptr) p->Release();
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(m_p, nullptr); }

 private:
  T* m_p = nullptr;
};

// The interlocked count of the program's own device objects: it starts at
// 0, the first holder adds the first reference, the last one deletes.
class CRefCounted {
 public:
  virtual ~CRefCounted() = default;
  LONG AddRef() { return ++m_refs; }
  LONG Release() {
    LONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<LONG> m_refs{0};
};

}  // namespace portable
