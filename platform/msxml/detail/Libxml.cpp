/*
 * Sets up libxml2 for the parsers of this folder, parses byte buffers into documents and converts
 * text between libxml2 and wide strings. ParseDocument shows the order a parse needs: InitLibxml,
 * a context with its options, GuardEntities, the parse, then Refused before FillError while the
 * context still lives. The guard's callbacks find their EntityGuard through the context's
 * _private, which must therefore outlast the parse. The entity loader is shared by the whole
 * process; the other state belongs to one parse.
 */
#include "platform/msxml/detail/Libxml.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/msxml/LibxmlFree.h"
#include "platform/win32/base/Text.h"

namespace sonvera::xml::detail {

namespace {

xmlParserInputPtr RefuseEverything(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }


bool External(xmlEntityPtr e) {
  return e != nullptr && (e->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY ||
                          e->etype == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY || e->etype == XML_EXTERNAL_PARAMETER_ENTITY);
}

// Only the first refusal is recorded, with its name copied and its position taken from the current
// input. Without a guard in _private the parse still stops, but nothing is recorded.
void Refuse(xmlParserCtxtPtr ctxt, const xmlChar* name) {
  auto* state = static_cast<EntityGuard*>(ctxt->_private);
  if (state != nullptr && !state->refused) {
    state->refused = true;
    state->name = reinterpret_cast<const char*>(name);
    if (ctxt->input != nullptr) {
      state->line = ctxt->input->line;
      state->column = ctxt->input->col;
    }
  }
  xmlStopParser(ctxt);
}

// The entity is looked up in the document's own declarations before
// libxml2's lookup runs, because that lookup itself loads an external
// entity when entities are substituted.
xmlEntityPtr GuardedGetEntity(void* ctx, const xmlChar* name) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  // Predefined names such as amp and lt skip the check, since they need no declaration. References
  // met while a DTD subset is being read go straight to libxml2's lookup.
  if (ctxt->myDoc != nullptr && ctxt->inSubset == 0 && xmlGetPredefinedEntity(name) == nullptr) {
    xmlEntityPtr declared = xmlGetDocEntity(ctxt->myDoc, name);
    if (External(declared)) {
      Refuse(ctxt, name);
      return nullptr;
    }
  }
  return xmlSAX2GetEntity(ctx, name);
}

xmlEntityPtr GuardedGetParameterEntity(void* ctx, const xmlChar* name) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  // Unlike the general entity lookup, this one only returns the declaration and loads nothing, so
  // the result can be checked afterwards.
  xmlEntityPtr e = xmlSAX2GetParameterEntity(ctx, name);
  if (External(e)) {
    Refuse(ctxt, name);
    return nullptr;
  }
  return e;
}

}  // namespace

// The roots are picked out before anything is freed, because testing the parent of a node already
// freed with its root would read dead memory. The document goes last, since xmlFreeNode looks at
// the node's document to tell which strings its dictionary owns.
OwnedTree::~OwnedTree() {
  std::vector<xmlNodePtr> roots;
  for (xmlNodePtr n : loose)
    if (n->parent == nullptr) roots.push_back(n);
  for (xmlNodePtr n : roots) xmlFreeNode(n);
  xmlFreeDoc(doc);
}

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(&RefuseEverything);
  });
}

void IgnoreError(void*, xmlErrorPtr) {}

void GuardEntities(xmlParserCtxtPtr ctxt, EntityGuard* guard) {
  ctxt->_private = guard;
  // Errors and validity warnings are kept in the context (the last one is
  // what callers report), never printed.
  ctxt->sax->serror = &IgnoreError;
  ctxt->sax->getEntity = &GuardedGetEntity;
  ctxt->sax->getParameterEntity = &GuardedGetParameterEntity;
  // An external DTD subset is never read.
  ctxt->sax->externalSubset = nullptr;
}

// Overwrites the error only when the guard fired; on false it is untouched and the caller turns to
// FillError. The code is the same for file and network entities.
bool Refused(const EntityGuard& guard, std::string_view source, ParseError* error) {
  if (!guard.refused) return false;
  *error = ParseError();
  error->reason = L"The external entity '" + win32::Utf8ToWide(guard.name) + L"' is not loaded.";
  error->errorCode = XML_IO_NETWORK_ATTEMPT;
  error->line = guard.line;
  error->linepos = guard.column;
  error->srcText = SourceLine(source, error->line);
  return true;
}

std::wstring SourceLine(std::string_view utf8, long line) {
  if (line < 1) return std::wstring();
  size_t start = 0;
  for (long n = 1; n < line; ++n) {
    start = utf8.find('\n', start);
    if (start == std::string_view::npos) return std::wstring();
    ++start;
  }
  size_t end = utf8.find('\n', start);
  if (end == std::string_view::npos) end = utf8.size();
  std::string_view text = utf8.substr(start, end - start);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return win32::Utf8ToWide(text);
}

void FillError(xmlParserCtxtPtr ctxt, std::string_view source, ParseError* error) {
  *error = ParseError();
  const xmlError* e = xmlCtxtGetLastError(ctxt);
  if (e != nullptr && e->code != XML_ERR_OK) {
    error->reason = Wide(reinterpret_cast<const xmlChar*>(e->message));
    // libxml2 ends its messages with a line feed, which would otherwise show up in the reason.
    while (!error->reason.empty() && (error->reason.back() == L'\n' || error->reason.back() == L'\r'))
      error->reason.pop_back();
    error->errorCode = e->code;
    error->line = e->line;
    // libxml2 keeps the column of a parser error in int2.
    error->linepos = e->int2;
  } else {
    error->reason = L"Document is empty";
    error->errorCode = XML_ERR_DOCUMENT_EMPTY;
    error->line = 1;
    error->linepos = 1;
  }
  error->srcText = SourceLine(source, error->line);
}

xmlDocPtr ParseDocument(std::string_view bytes, const char* encoding, bool keepBlanks, ParseError* error) {
  InitLibxml();
  *error = ParseError();
  // libxml2 takes the buffer size as an int, so a larger one must be turned away before the cast
  // below.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    error->reason = L"Document is too large";
    error->errorCode = XML_ERR_NO_MEMORY;
    return nullptr;
  }
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
  if (ctxt == nullptr) {
    // libxml2 makes no context for an empty buffer.
    error->reason = bytes.empty() ? L"Document is empty" : L"Out of memory";
    error->errorCode = bytes.empty() ? XML_ERR_DOCUMENT_EMPTY : XML_ERR_NO_MEMORY;
    error->line = bytes.empty() ? 1 : 0;
    error->linepos = bytes.empty() ? 1 : 0;
    return nullptr;
  }
  int options = kSafeOptions;
  if (!keepBlanks) options |= XML_PARSE_NOBLANKS;
  xmlCtxtUseOptions(ctxt, options);
  // A name libxml2 has no handler for is passed over, and detection from the bytes applies as with
  // null.
  if (encoding != nullptr) {
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
    if (handler != nullptr) xmlSwitchToEncoding(ctxt, handler);
  }
  EntityGuard guard;
  // Installed after xmlCtxtUseOptions, which changes handlers itself to suit the options.
  GuardEntities(ctxt, &guard);
  xmlParseDocument(ctxt);
  xmlDocPtr doc = ctxt->myDoc;
  // The document is now this function's to free or return. The guard is a local, so the context
  // must not keep pointing at it.
  ctxt->myDoc = nullptr;
  ctxt->_private = nullptr;
  // libxml2 can leave a partial tree behind after an error, so a document alone does not mean
  // success. The error is filled before the context is freed, because FillError reads it from
  // there.
  if (doc == nullptr || !ctxt->wellFormed || guard.refused) {
    if (!Refused(guard, bytes, error)) FillError(ctxt, bytes, error);
    if (doc != nullptr) xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return nullptr;
  }
  xmlFreeParserCtxt(ctxt);
  return doc;
}

std::wstring Wide(const xmlChar* s) {
  return s ? win32::Utf8ToWide(reinterpret_cast<const char*>(s)) : std::wstring();
}

// Takes over a string libxml2 allocated: it is copied, then freed, so the caller must not use the
// pointer again.
std::wstring OwnedWide(xmlChar* s) {
  std::wstring out = Wide(s);
  sonvera::xml::LibxmlFree(s);
  return out;
}

std::string Utf8(const wchar_t* s, size_t length) {
  return s ? win32::WideToUtf8(std::wstring_view(s, length)) : std::string();
}

// Surrogate values D800 to DFFF fall between the ranges, so a lone one is rejected; a character
// above FFFF passes when it arrives as one wchar_t.
bool XmlChar(wchar_t c) {
  const auto u = static_cast<unsigned long>(c);
  return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
         (u >= 0x10000 && u <= 0x10FFFF);
}

// Characters that do not fit are dropped, not replaced: a, U+0001, b becomes "ab".
std::string XmlText(const std::wstring& text) {
  std::wstring kept;
  kept.reserve(text.size());
  for (wchar_t c : text)
    if (XmlChar(c)) kept.push_back(c);
  return win32::WideToUtf8(kept);
}

std::wstring QualifiedName(const xmlChar* name, const xmlNs* ns) {
  std::wstring out;
  if (ns != nullptr && ns->prefix != nullptr) out = Wide(ns->prefix) + L':';
  return out + Wide(name);
}

}  // namespace sonvera::xml::detail
