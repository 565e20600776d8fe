#pragma once
// CObject and its run-time classes: every class declared with
// DECLARE_DYNAMIC / DECLARE_DYNCREATE / DECLARE_SERIAL has one static
// CRuntimeClass that names it, gives its size and schema, links to its base
// class and (for the creatable ones) makes new objects. IsKindOf walks the
// base links; CArchive stores the name and schema and finds the class again
// through CRuntimeClass::FromName when loading.
//
// Every IMPLEMENT_* macro registers its class for FromName while static
// objects are initialised (MFC registers only the serial ones; finding the
// others too does no harm). A class in a static library is registered only
// when its object file is linked into the program, as with MFC's static
// libraries.

#include "platform/win32/base/Types.h"

class CObject;
class CArchive;

// Added to a schema number in IMPLEMENT_SERIAL: the class loads every
// version itself and asks CArchive::GetObjectSchema which one it reads.
#define VERSIONABLE_SCHEMA (0x80000000u)

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF: not serializable
  CObject* (*m_pfnCreateObject)();  // null: not creatable
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;  // the registry's chain

  // A new object of this class (operator new), or null when the class has
  // no creation function or memory is short.
  CObject* CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass* baseClass) const;

  // The registered class with this exact (case-sensitive) name, or null.
  static CRuntimeClass* FromName(LPCSTR className);
  static CRuntimeClass* FromName(LPCWSTR className);
  static CObject* CreateObject(LPCSTR className);
  static CObject* CreateObject(LPCWSTR className);

  // The class reference in an archive: WORD schema, WORD name length, the
  // name's bytes. Load answers null for a name it does not know or one of
  // 64 characters or more.
  void Store(CArchive& ar) const;
  static CRuntimeClass* Load(CArchive& ar, UINT* schemaNumber);
};

namespace sonvera::mfc::detail {
// Registers a run-time class for FromName (used by the IMPLEMENT_* macros).
struct ClassRegistrar {
  explicit ClassRegistrar(CRuntimeClass* runtimeClass);
};
}  // namespace sonvera::mfc::detail

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)       \
 public:                                  \
  static CRuntimeClass class##class_name; \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
  DECLARE_DYNCREATE(class_name)    \
  friend CArchive& operator>>(CArchive& ar, class_name*& object);

#define SONVERA_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create)                       \
  CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class class_name)), \
                                                 (schema), (create), RUNTIME_CLASS(base_class_name),      \
                                                 nullptr};                                               \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }              \
  static const ::sonvera::mfc::detail::ClassRegistrar sonveraClassInit_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  SONVERA_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFFu, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)              \
  CObject* class_name::CreateObject() { return new class_name; }      \
  SONVERA_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFFu, class_name::CreateObject)

// The extraction operator reads an object of this class (or a class derived
// from it) through CArchive::ReadObject; another class throws
// CArchiveException::badClass.
#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                                       \
  CObject* class_name::CreateObject() { return new class_name; }                                    \
  SONVERA_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, (schema), class_name::CreateObject)   \
  [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& object) {                        \
    object = static_cast<class_name*>(::sonvera::mfc::detail::ReadObjectOf(ar, RUNTIME_CLASS(class_name))); \
    return ar;                                                                                      \
  }

class CObject {
 public:
  static CRuntimeClass classCObject;

  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  // Writes or reads the object's data; CObject has none.
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}

  BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;
  BOOL IsSerializable() const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

namespace sonvera::mfc::detail {
CObject* ReadObjectOf(CArchive& ar, const CRuntimeClass* runtimeClass);
}  // namespace sonvera::mfc::detail

// The object when it is of the class (or derived from it), else null; a
// null object gives null.
CObject* AfxDynamicDownCast(CRuntimeClass* runtimeClass, CObject* object);
// As MFC: a debug build (NDEBUG not defined) stops the program with a
// message when the object is of another class (an assertion); a release
// build only casts.
CObject* AfxStaticDownCast(CRuntimeClass* runtimeClass, CObject* object);
void AfxAssertKindOf(const CObject* object, const CRuntimeClass* runtimeClass);

#define DYNAMIC_DOWNCAST(class_name, object) \
  (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), (object))))
#define STATIC_DOWNCAST(class_name, object) \
  (static_cast<class_name*>(AfxStaticDownCast(RUNTIME_CLASS(class_name), (object))))
#define ASSERT_KINDOF(class_name, object) AfxAssertKindOf((object), RUNTIME_CLASS(class_name))
