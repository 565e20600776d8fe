#pragma once
// What every parser of this folder shares: libxml2 set up once with an
// entity loader that loads nothing, the parse options, the guard that fails
// a parse at the first reference to an external entity, and the error
// record. Only the sources of platform/msxml include this.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/msxml/XmlDom.h"

namespace sonvera::xml::detail {

// A parsed or built document and the nodes made for it or taken out of it
// that are in no tree now. Such nodes are freed with the document unless
// they were put back into a tree meanwhile (roots first, because freeing
// one frees everything below it). Nothing here frees a node while the
// document lives, so wrappers of removed nodes stay valid.
struct OwnedTree {
  explicit OwnedTree(xmlDocPtr d) : doc(d) {}
  ~OwnedTree();
  OwnedTree(const OwnedTree&) = delete;
  OwnedTree& operator=(const OwnedTree&) = delete;
  void Keep(xmlNodePtr node) { loose.insert(node); }
  xmlDocPtr doc;
  std::unordered_set<xmlNodePtr> loose;
};

// xmlInitParser once, and an external entity loader that refuses every
// resource, so that not even a forgotten option can reach a file or the
// network through libxml2 in this process.
void InitLibxml();

// No network, no DTD loading, no default attributes from a DTD, parser
// messages not printed; never XML_PARSE_HUGE, so libxml2's limits on
// entity expansion and depth stay.
constexpr int kSafeOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The external-entity guard of one parse. GuardEntities installs it into a
// parser context's handler (after any other handler changes) and points the
// context's _private at it: a reference to an external general or parameter
// entity stops the parse, and Refused tells afterwards. `owner` is the
// caller's own (the SAX reader finds itself there).
struct EntityGuard {
  bool refused = false;
  std::string name;
  long line = 0;
  long column = 0;
  void* owner = nullptr;
};
void GuardEntities(xmlParserCtxtPtr ctxt, EntityGuard* guard);
bool Refused(const EntityGuard& guard, std::string_view source, ParseError* error);

// The context's last error as a ParseError (a generic one when libxml2 left
// none); `source` is the parsed text for the source line.
void FillError(xmlParserCtxtPtr ctxt, std::string_view source, ParseError* error);
std::wstring SourceLine(std::string_view utf8, long line);

// Parses bytes into a document. `encoding` null: the encoding comes from a
// byte-order mark or the declaration. Null on failure, `error` filled.
xmlDocPtr ParseDocument(std::string_view bytes, const char* encoding, bool keepBlanks, ParseError* error);

std::wstring Wide(const xmlChar* s);
std::wstring OwnedWide(xmlChar* s);
std::string Utf8(const wchar_t* s, size_t length);
inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
// Characters XML 1.0 can carry.
bool XmlChar(wchar_t c);
// The text in UTF-8 without the characters XML cannot carry (most
// controls, U+FFFE, U+FFFF, lone surrogates), so a written document always
// parses again.
std::string XmlText(const std::wstring& text);
// "prefix:name", or the name alone without a namespace prefix.
std::wstring QualifiedName(const xmlChar* name, const xmlNs* ns);

}  // namespace sonvera::xml::detail
