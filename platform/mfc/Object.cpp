/*
 * Keeps a linked list of run-time class descriptors and answers questions about them: which class
 * has a name, whether one class derives from another, and how to make an object of it.
 * ClassRegistrar objects add descriptors during static initialisation, and FromName searches the
 * list under the same lock. Kind tests need no lock, because they follow the base-class links and
 * never the registry chain. The cast helpers rest on IsKindOf, which starts from the object's own
 * GetRuntimeClass.
 */
#include "platform/mfc/Object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/win32/base/Text.h"

namespace {

// The registry of run-time classes: a chain through m_pNextClass, newest
// first. Filled while static objects are initialised (possibly from several
// libraries' initialisers) and read at any time, so it has its own lock.
std::mutex& RegistryLock() {
  // Built on first use, so a registrar that runs before this file's own statics still finds a
  // constructed mutex.
  static std::mutex lock;
  return lock;
}
// Set to null at compile time, before any registrar can run; a later dynamic initialisation would
// drop classes already chained.
CRuntimeClass* g_firstClass = nullptr;

}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFFu, nullptr, nullptr,
                                       nullptr};
static const sonvera::mfc::detail::ClassRegistrar sonveraClassInit_CObject(RUNTIME_CLASS(CObject));

namespace sonvera::mfc::detail {

ClassRegistrar::ClassRegistrar(CRuntimeClass* runtimeClass) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  // A second registration must change nothing: relinking a descriptor already in the chain would
  // make a loop, and FromName might then never end.
  for (CRuntimeClass* c = g_firstClass; c; c = c->m_pNextClass)
    if (c == runtimeClass) return;
  runtimeClass->m_pNextClass = g_firstClass;
  g_firstClass = runtimeClass;
}

}  // namespace sonvera::mfc::detail

CObject* CRuntimeClass::CreateObject() {
  if (!m_pfnCreateObject) return nullptr;
  // Only a shortage of memory becomes null; any other exception from the object's constructor
  // reaches the caller.
  try {
    return m_pfnCreateObject();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* baseClass) const {
  if (!baseClass) return FALSE;
  // The walk starts at this class itself, so a class counts as derived from itself.
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == baseClass) return TRUE;
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
  if (!className) return nullptr;
  std::lock_guard<std::mutex> guard(RegistryLock());
  // Newest first: when two classes share a name, the one registered last is found.
  for (CRuntimeClass* c = g_firstClass; c; c = c->m_pNextClass)
    if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
  return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR className) {
  if (!className) return nullptr;
  // Class names are identifiers: ASCII, so UTF-8 is the same text.
  return FromName(sonvera::win32::WideToUtf8(className).c_str());
}

CObject* CRuntimeClass::CreateObject(LPCSTR className) {
  // FromName has released the registry lock by the time the object is made, so a constructor may
  // itself look up classes; the mutex is not recursive.
  CRuntimeClass* c = FromName(className);
  return c ? c->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCWSTR className) {
  CRuntimeClass* c = FromName(className);
  return c ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFFu ? TRUE : FALSE; }

CObject* AfxDynamicDownCast(CRuntimeClass* runtimeClass, CObject* object) {
  if (object && object->IsKindOf(runtimeClass)) return object;
  return nullptr;
}

namespace {
// Prints both class names and aborts in a debug build; with NDEBUG defined it does nothing, so its
// callers carry on.
void KindOfFailed(const CObject* object, const CRuntimeClass* runtimeClass) {
#ifndef NDEBUG
  std::fprintf(stderr, "Assertion failed: object of class %s is not a %s\n",
               object->GetRuntimeClass()->m_lpszClassName, runtimeClass->m_lpszClassName);
  std::abort();
#else
  (void)object;
  (void)runtimeClass;
#endif
}
}  // namespace

CObject* AfxStaticDownCast(CRuntimeClass* runtimeClass, CObject* object) {
  // A null object passes without a check. In a release build a mismatched object is returned
  // unchanged.
  if (object && !object->IsKindOf(runtimeClass)) KindOfFailed(object, runtimeClass);
  return object;
}

void AfxAssertKindOf(const CObject* object, const CRuntimeClass* runtimeClass) {
  if (object && !object->IsKindOf(runtimeClass)) KindOfFailed(object, runtimeClass);
}
