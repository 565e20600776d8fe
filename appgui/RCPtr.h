#pragma once
// CRCPtr<T>: a counted reference to an object with AddRef and Release: the
// drag data's hold on its elements, and the value the lists put into their
// drag elements (receivers recognise the element by this type's name, so
// every list must use this one template).

#include <utility>

template <class T>
class CRCPtr {
 public:
  CRCPtr() = default;
  explicit CRCPtr(T* p) : m_p(p) {
    if (m_p != nullptr) m_p->AddRef();
  }
  CRCPtr(const CRCPtr& o) : CRCPtr(o.m_p) {}
  CRCPtr& operator=(const CRCPtr& o) {
    CRCPtr copy(o);
    std::swap(m_p, copy.m_p);
    return *this;
  }
  ~CRCPtr() {
    if (m_p != nullptr) m_p->Release();
  }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }

 private:
  T* m_p = nullptr;
};
