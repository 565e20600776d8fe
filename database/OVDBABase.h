#pragma once
#include <memory>
// Base of every object the media-library engine hands out: a reference count
// changed with interlocked operations; the object deletes itself when the
// count reaches 0. Engine objects are held through TOVDBPtr.

#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Interlocked.h"

namespace ovdba {

class IOVDBABase {
 public:
  virtual ~IOVDBABase() = default;
  // The new count.
  virtual LONG AddRef() = 0;
  // The new count; the object is gone when it is 0.
  virtual LONG Release() = 0;
};

// The reference count of IOVDBABase for a class deriving from one or more
// engine interfaces: class CRead : public TOVDBRefCounted<IOVDBRead> { ... }.
// Objects start with count 0; whoever hands one out adds the reference.
template <class Interface>
class TOVDBRefCounted : public Interface {
 public:
  LONG AddRef() override { return InterlockedIncrement(&m_lRefCount); }
  LONG Release() override {
    const LONG count = InterlockedDecrement(&m_lRefCount);
    if (count == 0) delete this;
    return count;
  }
  LONG GetRefCount() const { return m_lRefCount; }

 protected:
  using Interface::Interface;
  volatile LONG m_lRefCount = 0;
};

// Counted pointer over AddRef/Release (works for any class that has them).
template <class T>
class TOVDBPtr {
 public:
  TOVDBPtr() = default;
  TOVDBPtr(T* p) : m_p(p) {  // NOLINT(google-explicit-constructor)
    if (m_p) m_p->AddRef();
  }
  TOVDBPtr(const TOVDBPtr& o) : TOVDBPtr(o.m_p) {}
  TOVDBPtr(TOVDBPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  ~TOVDBPtr() { Clear(); }
  TOVDBPtr& operator=(const TOVDBPtr& o) {
    Assign(o.m_p);
    return *this;
  }
  TOVDBPtr& operator=(TOVDBPtr&& o) noexcept {
    if (this != std::addressof(o)) {
      Clear();
      m_p = o.m_p;
      o.m_p = nullptr;
    }
    return *this;
  }
  TOVDBPtr& operator=(T* p) {
    Assign(p);
    return *this;
  }
  void Clear() {
    if (m_p) {
      T* old = m_p;
      m_p = nullptr;
      old->Release();
    }
  }
  // Takes over a reference the caller already owns (no AddRef).
  void Attach(T* p) {
    Clear();
    m_p = p;
  }
  // Gives the reference away (no Release).
  T* Detach() {
    T* p = m_p;
    m_p = nullptr;
    return p;
  }
  // For "out" arguments: releases the current object first.
  T** operator&() {
    Clear();
    return &m_p;
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  operator T*() const { return m_p; }  // NOLINT(google-explicit-constructor)

 private:
  void Assign(T* p) {
    if (p) p->AddRef();
    T* old = m_p;
    m_p = p;
    if (old) old->Release();
  }
  T* m_p = nullptr;
};

}  // namespace ovdba
