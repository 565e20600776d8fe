// The class objects of the MSXML classes and their registration with the
// COM layer under MSXML's ProgIDs.

#include "platform/com/ComApi.h"
#include "platform/msxml/MsXml.h"
#include "platform/msxml/detail/Classes.h"

namespace {

// Maps a CLSID to one of four static class factories and asks that factory for riid, so the result
// of its QueryInterface is the result here. RegisterMsXmlClasses passes this function for each
// CLSID it registers, and a CLSID it does not compare against ends in CLASS_E_CLASSNOTAVAILABLE
// with *ppv null.
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  using sonvera::com::BuiltinClassFactory;
  // Function-local statics are built on the first call and then reused, so repeated requests for a
  // class reach the same factory object.
  static BuiltinClassFactory documents(&sonvera::xml::detail::CreateDomDocument);
  static BuiltinClassFactory readers(&sonvera::xml::detail::CreateSaxReader);
  static BuiltinClassFactory writers(&sonvera::xml::detail::CreateXmlWriter);
  static BuiltinClassFactory attributes(&sonvera::xml::detail::CreateSaxAttributes);
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The four DOM CLSIDs share one factory, and the created document is not told which of them was
  // asked for.
  if (clsid == CLSID_DOMDocument || clsid == CLSID_DOMDocument30 || clsid == CLSID_DOMDocument40 ||
      clsid == CLSID_DOMDocument60)
    return documents.QueryInterface(riid, ppv);
  if (clsid == CLSID_SAXXMLReader60) return readers.QueryInterface(riid, ppv);
  if (clsid == CLSID_MXXMLWriter60) return writers.QueryInterface(riid, ppv);
  if (clsid == CLSID_SAXAttributes60) return attributes.QueryInterface(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Each ProgID list ends in nullptr because it is registered as a bare pointer, without a count.
const wchar_t* const kDom[] = {L"Microsoft.XMLDOM", L"MSXML.DOMDocument", L"Msxml2.DOMDocument", nullptr};
const wchar_t* const kDom30[] = {L"Msxml2.DOMDocument.3.0", nullptr};
const wchar_t* const kDom40[] = {L"Msxml2.DOMDocument.4.0", nullptr};
const wchar_t* const kDom60[] = {L"Msxml2.DOMDocument.6.0", nullptr};
// One class each for the SAX reader, the writer and the attribute set,
// whatever version the ProgID names.
const wchar_t* const kReader[] = {L"Msxml2.SAXXMLReader", L"Msxml2.SAXXMLReader.3.0", L"Msxml2.SAXXMLReader.4.0",
                                  L"Msxml2.SAXXMLReader.6.0", nullptr};
const wchar_t* const kWriter[] = {L"Msxml2.MXXMLWriter", L"Msxml2.MXXMLWriter.3.0", L"Msxml2.MXXMLWriter.4.0",
                                  L"Msxml2.MXXMLWriter.6.0", nullptr};
const wchar_t* const kAttributes[] = {L"Msxml2.SAXAttributes", L"Msxml2.SAXAttributes.3.0",
                                      L"Msxml2.SAXAttributes.4.0", L"Msxml2.SAXAttributes.6.0", nullptr};

// The constructor of g_register runs the registration during static initialization. The ProgID
// arrays hold only literal addresses, so they are constant-initialized and ready by then.
struct RegisterAtStart {
  RegisterAtStart() { sonvera::xml::RegisterMsXmlClasses(); }
} g_register;

}  // namespace

namespace sonvera::xml {

// A CLSID added here also needs a branch in GetClassObject, or its class object request is
// refused.
void RegisterMsXmlClasses() {
  sonvera::com::RegisterBuiltinClass(CLSID_DOMDocument, &GetClassObject, kDom);
  sonvera::com::RegisterBuiltinClass(CLSID_DOMDocument30, &GetClassObject, kDom30);
  sonvera::com::RegisterBuiltinClass(CLSID_DOMDocument40, &GetClassObject, kDom40);
  sonvera::com::RegisterBuiltinClass(CLSID_DOMDocument60, &GetClassObject, kDom60);
  sonvera::com::RegisterBuiltinClass(CLSID_SAXXMLReader60, &GetClassObject, kReader);
  sonvera::com::RegisterBuiltinClass(CLSID_MXXMLWriter60, &GetClassObject, kWriter);
  sonvera::com::RegisterBuiltinClass(CLSID_SAXAttributes60, &GetClassObject, kAttributes);
}

}  // namespace sonvera::xml

extern "C" {
// Named by the link options of platform_msxml so this object is always linked.
int sonvera_msxml_anchor = 0;
}
