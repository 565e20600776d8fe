/*
 * Checks the automation types: BSTRs with their length prefix, VARIANT copy and clear, and the
 * text form of GUIDs. Ownership is the common theme: a copied VARIANT owns its own string or its
 * own count on an object, while a by-reference one owns nothing. The reference count in
 * CountedDispatch makes the effect of each copy and clear visible.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/Com.h"
#include "platform/com/Dispatch.h"

namespace {

TEST(ComBstr, LengthPrefixAsWindowsKeepsIt) {
  BSTR text = SysAllocString(L"Hallo");
  ASSERT_NE(text, nullptr);
  DWORD prefix;
  // The prefix is the 4 bytes just before the first character. It holds the length in bytes
  // without the terminator, so five characters give 5 * sizeof(OLECHAR).
  memcpy(&prefix, reinterpret_cast<BYTE*>(text) - 4, 4);
  EXPECT_EQ(prefix, 5 * sizeof(OLECHAR));
  EXPECT_EQ(SysStringLen(text), 5u);
  EXPECT_EQ(SysStringByteLen(text), 5 * sizeof(OLECHAR));
  EXPECT_STREQ(text, L"Hallo");
  SysFreeString(text);
}

TEST(ComBstr, EmbeddedZerosNullAndByteLength) {
  const OLECHAR raw[] = {L'a', 0, L'b'};
  BSTR text = SysAllocStringLen(raw, 3);
  ASSERT_NE(text, nullptr);
  // The length comes from the prefix, not from a search for a zero, so the zero in the middle does
  // not cut it to 1.
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(text[2], L'b');
  EXPECT_EQ(text[3], 0);
  EXPECT_TRUE(SysReAllocString(&text, L"xyz1"));
  EXPECT_STREQ(text, L"xyz1");
  // Reallocating from the string's own characters works.
  EXPECT_TRUE(SysReAllocStringLen(&text, text + 1, 2));
  EXPECT_EQ(std::wstring(text, SysStringLen(text)), L"yz");
  SysFreeString(text);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  // With no source the length is still 4, but the only character checked is the first, which is
  // zero.
  BSTR blank = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringLen(blank), 4u);
  EXPECT_EQ(blank[0], 0);
  SysFreeString(blank);
  BSTR bytes = SysAllocStringByteLen("abc", 3);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(SysStringByteLen(bytes), 3u);
  EXPECT_EQ(SysStringLen(bytes), 0u);  // fewer bytes than one OLECHAR
  // Comparing 4 bytes takes in the zero that follows the three bytes of data.
  EXPECT_EQ(memcmp(bytes, "abc", 4), 0);
  SysFreeString(bytes);
}

TEST(ComVariant, CopyAndClear) {
  VARIANT source, target;
  VariantInit(&source);
  VariantInit(&target);
  EXPECT_EQ(source.vt, VT_EMPTY);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(L"text");
  ASSERT_EQ(VariantCopy(&target, &source), S_OK);
  EXPECT_EQ(target.vt, VT_BSTR);
  // Different pointers mean the string was duplicated; a shared one would be freed by clearing
  // `source` and again by clearing `target`.
  EXPECT_NE(target.bstrVal, source.bstrVal);
  EXPECT_STREQ(target.bstrVal, L"text");
  EXPECT_EQ(VariantClear(&source), S_OK);
  EXPECT_EQ(source.vt, VT_EMPTY);
  EXPECT_STREQ(target.bstrVal, L"text");
  EXPECT_EQ(VariantClear(&target), S_OK);
  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x7777;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopy(&target, &bad), DISP_E_BADVARTYPE);
}

// Counts its references; answers nothing else.
struct CountedDispatch final : IDispatch {
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Never deletes, because the object lives on the test's stack; that is also why the count can
  // still be read at 0.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

TEST(ComVariant, DispatchIsCountedAndByReferenceTargetsAreLeftAlone) {
  CountedDispatch object;
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_DISPATCH;
  a.pdispVal = &object;
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_EQ(object.refs, 2u);
  EXPECT_EQ(VariantClear(&b), S_OK);
  EXPECT_EQ(object.refs, 1u);
  // `a` took over the object's initial count without an AddRef, so the count runs 1, 2 after the
  // copy, 1 after clearing `b` and 0 here.
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(object.refs, 0u);

  // By reference: the BSTR the inner VARIANT holds stays the caller's.
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_BSTR;
  inner.bstrVal = SysAllocString(L"bleibt");
  VARIANT ref, copy;
  VariantInit(&ref);
  VariantInit(&copy);
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &inner;
  ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
  // Only the pointer is copied, so both variants refer to the same `inner`.
  EXPECT_EQ(copy.pvarVal, &inner);
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(inner.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(inner.bstrVal), L"bleibt");
  // Neither clear above freed the string, so its owner does it here.
  VariantClear(&inner);

  VARIANT_BOOL flag = VARIANT_TRUE;
  VARIANT boolRef;
  VariantInit(&boolRef);
  boolRef.vt = VT_BYREF | VT_BOOL;
  boolRef.pboolVal = &flag;
  EXPECT_EQ(VariantClear(&boolRef), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);

  VARIANT bad;
  VariantInit(&bad);
  // VT_EMPTY has no value that a reference could point to, so the combination is refused although
  // each part is a known constant.
  bad.vt = VT_BYREF | VT_EMPTY;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
}

TEST(ComGuid, TextFormsOfTheLayerIds) {
  WCHAR text[40];
  ASSERT_EQ(StringFromGUID2(IID_IClassFactory, text, 40), 39);
  EXPECT_STREQ(text, L"{00000001-0000-0000-C000-000000000046}");
  GUID back;
  ASSERT_EQ(CLSIDFromString(L"{0000000C-0000-0000-C000-000000000046}", &back), S_OK);
  EXPECT_TRUE(IsEqualIID(back, IID_IStream));
  // The two ids differ only in Data1, 0x0000000C against 0, so this fails if parsing loses that
  // field.
  EXPECT_FALSE(IsEqualIID(back, IID_IUnknown));
}

}  // namespace
