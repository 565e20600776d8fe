// Run-time classes: names, sizes, schemas, base links, creation, IsKindOf
// and the down-casts, for the framework's own classes and for classes
// declared with the macros.

#include "platform/mfc/Object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/mfc/Afx.h"
#include "platform/win32/base/Errors.h"

namespace {

// Declares three small classes, one for each macro level, and checks what the run-time class
// records say about them and about the framework's own classes. DYNAMIC gives a name and a base
// link, DYNCREATE adds creation, and SERIAL adds a schema. IsKindOf, the down-casts and the
// creation by name all rest on these records, so the field test comes first and the later tests
// use the same classes. The exception tests apply the same kind checks to thrown objects.
class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
// The second argument must name the direct base, because IsKindOf climbs from record to record
// through that link.
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
  DECLARE_DYNCREATE(CCircle)

 public:
  // The initial value proves that an object made through the run-time class went through its
  // constructor.
  int radius = 7;
};
// Creation by run-time class needs a default constructor, here the implicit one.
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CSquare : public CShape {
  DECLARE_SERIAL(CSquare)

 public:
  double side = 0;
};
// The versionable flag shares the schema field with the number 3, and the field test expects both
// together.
IMPLEMENT_SERIAL(CSquare, CShape, 3 | VERSIONABLE_SCHEMA)

}  // namespace

TEST(MfcObject, RuntimeClassFields) {
  // Schema 0xFFFF marks a class that cannot be serialised. CStringArray has schema 0, which is a
  // real version and not a missing one.
  struct Case {
    CRuntimeClass* runtimeClass;
    const char* name;
    int size;
    UINT schema;
    bool creatable;
    CRuntimeClass* base;
  };
  const Case cases[] = {
      {RUNTIME_CLASS(CObject), "CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, false, nullptr},
      {RUNTIME_CLASS(CShape), "CShape", static_cast<int>(sizeof(CShape)), 0xFFFF, false, RUNTIME_CLASS(CObject)},
      {RUNTIME_CLASS(CCircle), "CCircle", static_cast<int>(sizeof(CCircle)), 0xFFFF, true, RUNTIME_CLASS(CShape)},
      {RUNTIME_CLASS(CSquare), "CSquare", static_cast<int>(sizeof(CSquare)), 3 | VERSIONABLE_SCHEMA, true,
       RUNTIME_CLASS(CShape)},
      {RUNTIME_CLASS(CFileException), "CFileException", static_cast<int>(sizeof(CFileException)), 0xFFFF, false,
       RUNTIME_CLASS(CException)},
      {RUNTIME_CLASS(CStringArray), "CStringArray", static_cast<int>(sizeof(CStringArray)), 0, true,
       RUNTIME_CLASS(CObject)},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.runtimeClass->m_lpszClassName, c.name);
    EXPECT_EQ(c.runtimeClass->m_nObjectSize, c.size) << c.name;
    EXPECT_EQ(c.runtimeClass->m_wSchema, c.schema) << c.name;
    // Creatable means that the record has a creation function; CShape has none.
    EXPECT_EQ(c.runtimeClass->m_pfnCreateObject != nullptr, c.creatable) << c.name;
    EXPECT_EQ(c.runtimeClass->m_pBaseClass, c.base) << c.name;
  }
}

TEST(MfcObject, IsKindOfFollowsBaseLinks) {
  CCircle circle;
  CMemoryException memory;
  struct Case {
    const CObject* object;
    CRuntimeClass* runtimeClass;
    bool expected;
  };
  // The climb ends at CObject: a circle is a shape and an object, but a sibling such as CSquare is
  // never met. A null class matches nothing.
  const Case cases[] = {
      {&circle, RUNTIME_CLASS(CCircle), true},       {&circle, RUNTIME_CLASS(CShape), true},
      {&circle, RUNTIME_CLASS(CObject), true},       {&circle, RUNTIME_CLASS(CSquare), false},
      {&memory, RUNTIME_CLASS(CException), true},    {&memory, RUNTIME_CLASS(CSimpleException), true},
      {&memory, RUNTIME_CLASS(CFileException), false}, {&circle, nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.object->IsKindOf(c.runtimeClass) != FALSE, c.expected)
        << c.object->GetRuntimeClass()->m_lpszClassName << " / "
        << (c.runtimeClass ? c.runtimeClass->m_lpszClassName : "null");
  EXPECT_EQ(circle.GetRuntimeClass(), RUNTIME_CLASS(CCircle));
  // Through a base reference the virtual call must still give the class of the object itself.
  const CObject& asObject = circle;
  EXPECT_EQ(asObject.GetRuntimeClass(), RUNTIME_CLASS(CCircle));
}

TEST(MfcObject, ExceptionsKeepTheirKinds) {
  try {
    AfxThrowInvalidArgException();
  } catch (CException* e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
    EXPECT_STREQ(e->GetRuntimeClass()->m_lpszClassName, "CInvalidArgException");
    e->Delete();  // a static one: stays
  }
  try {
    AfxThrowFileException(CFileException::fileNotFound, 2, L"x");
  } catch (CException* e) {
    // The exception arrives as the base pointer, and the checked cast is needed to reach m_cause.
    CFileException* file = DYNAMIC_DOWNCAST(CFileException, e);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->m_cause, CFileException::fileNotFound);
    e->Delete();
  }
}

TEST(MfcObject, OleExceptionsCarryTheirCode) {
  try {
    // This code is thrown as a memory exception, not as an OLE one; Process then turns it back
    // into the same code.
    AfxThrowOleException(E_OUTOFMEMORY);
  } catch (CException* e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
    EXPECT_EQ(COleException::Process(e), E_OUTOFMEMORY);
    e->Delete();
  }
  try {
    // The Win32 error 5 is wrapped into an HRESULT with facility 7, which gives 0x80070005.
    AfxThrowOleException(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  } catch (CException* e) {
    ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(COleException)));
    EXPECT_EQ(COleException::Process(e), static_cast<LONG>(0x80070005));
    e->Delete();
  }
  // FALSE turns off self-deletion, which an object on the stack requires.
  CNotSupportedException notSupported(FALSE);
  EXPECT_EQ(COleException::Process(&notSupported), E_NOTIMPL);
  CInvalidArgException invalid(FALSE);
  // A kind that Process has no code of its own for falls back to E_UNEXPECTED.
  EXPECT_EQ(COleException::Process(&invalid), E_UNEXPECTED);
}

TEST(MfcObject, CreateObjectAndFromName) {
  // The new object belongs to the caller; deleting it through CObject works because that
  // destructor is virtual.
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CCircle)->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_EQ(static_cast<CCircle*>(made.get())->radius, 7);
  EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);  // not creatable

  // The lookup goes by the class name as text, in narrow or wide form, and gives back the very
  // record that RUNTIME_CLASS yields.
  EXPECT_EQ(CRuntimeClass::FromName("CSquare"), RUNTIME_CLASS(CSquare));
  EXPECT_EQ(CRuntimeClass::FromName(L"CCircle"), RUNTIME_CLASS(CCircle));
  EXPECT_EQ(CRuntimeClass::FromName("CObArray"), RUNTIME_CLASS(CObArray));
  EXPECT_EQ(CRuntimeClass::FromName("csquare"), nullptr);  // names are case-sensitive
  EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
  // The cast picks the narrow overload; a bare nullptr would fit both.
  EXPECT_EQ(CRuntimeClass::FromName(static_cast<LPCSTR>(nullptr)), nullptr);

  std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject(L"CSquare"));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->GetRuntimeClass(), RUNTIME_CLASS(CSquare));
  // The name is found, but the class has no creation function, so the result is null here too.
  EXPECT_EQ(CRuntimeClass::CreateObject("CShape"), nullptr);
}

// The answer follows from the schema: being creatable is not enough, as CCircle shows, and a list
// of strings can be stored while raw pointers cannot.
TEST(MfcObject, SerializableOnlyWithSchema) {
  CCircle circle;
  CSquare square;
  CStringList list;
  CPtrArray pointers;
  EXPECT_FALSE(circle.IsSerializable());
  EXPECT_TRUE(square.IsSerializable());
  EXPECT_TRUE(list.IsSerializable());
  EXPECT_FALSE(pointers.IsSerializable());
}

TEST(MfcObject, DownCasts) {
  CCircle circle;
  CSquare square;
  CObject* object = &circle;
  EXPECT_EQ(DYNAMIC_DOWNCAST(CShape, object), static_cast<CShape*>(&circle));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, object), &circle);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CSquare, object), nullptr);
  // A null pointer passes through the checked cast as null instead of being examined.
  EXPECT_EQ(DYNAMIC_DOWNCAST(CSquare, static_cast<CObject*>(nullptr)), nullptr);
  EXPECT_EQ(STATIC_DOWNCAST(CShape, static_cast<CObject*>(&square)), static_cast<CShape*>(&square));
  ASSERT_KINDOF(CShape, &square);  // passes
}

#ifndef NDEBUG
// Exists only in builds where the assertions are compiled in. EXPECT_DEATH runs its statement in a
// child process, so the failed assertion does not end the test program.
TEST(MfcObjectDeathTest, StaticDownCastOfAnotherClassAsserts) {
  // This style starts the test program afresh for the child, which holds up better when other
  // threads exist than a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CCircle circle;
  CObject* object = &circle;
  EXPECT_DEATH((void)STATIC_DOWNCAST(CSquare, object), "is not a CSquare");
  EXPECT_DEATH(ASSERT_KINDOF(CSquare, object), "CCircle is not a CSquare");
}
#endif
