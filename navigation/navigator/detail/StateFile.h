#pragma once
// Reading and writing the navigator's state file: the serializer's document
// form (root element "document" with "versionMajor" and "versionMinor")
// over the DOM of platform/msxml, plain XML, written atomically.

#include <string>

#include "platform/msxml/XmlDom.h"

namespace navigator_detail {

// Files beyond this size are not the navigator's: they are not read.
constexpr size_t kMaxStateFileBytes = 8u * 1024 * 1024;

enum class LoadResult { eLoaded, eMissing, eDamaged };

// Parses the text (UTF-8, a byte-order mark allowed) into `document`;
// eDamaged with the reason for anything that is not a well-formed document
// with the root "document" (document type declarations are refused).
LoadResult ParseStateText(const std::string& bytes, sonvera::xml::Document& document, std::wstring& reason);
// Reads and parses the file; eMissing when it does not exist.
LoadResult LoadStateFile(const wchar_t* path, sonvera::xml::Document& document, std::wstring& reason);

// A new document with its root "document" ("versionMajor" 1, "versionMinor" 0); the root is handed back.
sonvera::xml::Node CreateStateDocument(sonvera::xml::Document& document);
// The root element "document" of a loaded document, or null.
sonvera::xml::Node GetStateRoot(const sonvera::xml::Document& document);
// The first child element named `name`, or null.
sonvera::xml::Node FindChildElement(const sonvera::xml::Node& parent, const std::wstring& name);

// Writes the document's text to a temporary file beside `path` and renames
// it over `path`: the file is the old or the new one, never a torn one.
bool SaveStateFile(const wchar_t* path, const sonvera::xml::Document& document);

}  // namespace navigator_detail
