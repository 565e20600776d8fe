#pragma once
// CMsXmlManager: reads an XML file into a tree of elements through the SAX
// reader and writes a tree into a file through the XML writer (UTF-16 LE
// with its byte-order mark, standalone declaration, no indentation).
// A manager serves one document at a time (each Load starts afresh); it is
// owned by its caller and its COM reference count never deletes it. Not
// shared between threads.

#include <vector>

#include "platform/msxml/MsXml.h"
#include "playlists/MsXmlElement.h"

class CMsXmlManager : public ISAXContentHandler {
 public:
  CMsXmlManager() = default;
  virtual ~CMsXmlManager() = default;
  CMsXmlManager(const CMsXmlManager&) = delete;
  CMsXmlManager& operator=(const CMsXmlManager&) = delete;

  // `path` is a Windows path. True when the whole file was parsed; an
  // element no object knows stops the parse at the next element start
  // (false), what was read before stays in the elements.
  bool Load(const wchar_t* path, IMsXmlElement* root);
  // False when anything failed; an existing file then stays as it was.
  bool Save(const wchar_t* path, IMsXmlElement* root);
  // The reader's answer of the last Load (a Win32 facility code when the
  // file could not be read).
  HRESULT GetLoadResult() const { return m_hrLoad; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  STDMETHODIMP putDocumentLocator(ISAXLocator* locator) override { return OnPutDocumentLocator(locator); }
  STDMETHODIMP startDocument() override { return OnStartDocument(); }
  STDMETHODIMP endDocument() override { return OnEndDocument(); }
  STDMETHODIMP startPrefixMapping(const wchar_t* prefix, int prefixLength, const wchar_t* uri,
                                  int uriLength) override {
    return OnStartPrefixMapping(prefix, prefixLength, uri, uriLength);
  }
  STDMETHODIMP endPrefixMapping(const wchar_t* prefix, int prefixLength) override {
    return OnEndPrefixMapping(prefix, prefixLength);
  }
  STDMETHODIMP startElement(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength,
                            const wchar_t* qName, int qNameLength, ISAXAttributes* attributes) override {
    return OnStartElement(uri, uriLength, localName, localNameLength, qName, qNameLength, attributes);
  }
  STDMETHODIMP endElement(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength,
                          const wchar_t* qName, int qNameLength) override {
    return OnEndElement(uri, uriLength, localName, localNameLength, qName, qNameLength);
  }
  STDMETHODIMP characters(const wchar_t* chars, int length) override { return OnCharacters(chars, length); }
  STDMETHODIMP ignorableWhitespace(const wchar_t* chars, int length) override {
    return OnIgnorableWhitespace(chars, length);
  }
  STDMETHODIMP processingInstruction(const wchar_t* target, int targetLength, const wchar_t* data,
                                     int dataLength) override {
    return OnProcessingInstruction(target, targetLength, data, dataLength);
  }
  STDMETHODIMP skippedEntity(const wchar_t* name, int nameLength) override { return OnSkippedEntity(name, nameLength); }

 protected:
  virtual HRESULT OnPutDocumentLocator(ISAXLocator*) { return S_OK; }
  virtual HRESULT OnStartDocument() { return S_OK; }
  virtual HRESULT OnEndDocument() { return S_OK; }
  virtual HRESULT OnStartPrefixMapping(const wchar_t*, int, const wchar_t*, int) { return S_OK; }
  virtual HRESULT OnEndPrefixMapping(const wchar_t*, int) { return S_OK; }
  virtual HRESULT OnStartElement(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength,
                                 const wchar_t* qName, int qNameLength, ISAXAttributes* attributes);
  virtual HRESULT OnEndElement(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength,
                               const wchar_t* qName, int qNameLength);
  virtual HRESULT OnCharacters(const wchar_t* chars, int length);
  virtual HRESULT OnIgnorableWhitespace(const wchar_t*, int) { return S_OK; }
  virtual HRESULT OnProcessingInstruction(const wchar_t*, int, const wchar_t*, int) { return S_OK; }
  virtual HRESULT OnSkippedEntity(const wchar_t*, int) { return S_OK; }

 private:
  LONG m_nRefs = 0;
  IMsXmlElement* m_pRoot = nullptr;
  // The open elements (null for the unknown one that stopped the parse) and
  // the text each has collected, children's texts not included.
  std::vector<IMsXmlElement*> m_Stack;
  std::vector<OvOSAL::OvString> m_Texts;
  int m_nDepth = -1;
  BYTE m_bAbort = 0;
  HRESULT m_hrLoad = S_OK;
};
