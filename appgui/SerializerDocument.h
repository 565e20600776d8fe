#pragma once
// CSerializerDocument: one XML document of serialisable objects, with the
// root element "document" and its "versionMajor" / "versionMinor"
// attributes. Loads a file (plain or enciphered with the data-file cipher)
// or a text, creates an empty document, and saves it.
//
// The record does not interpret the versions: a user that wants another
// one sets the fields before CreateDocument and checks them after Load.
// A document is used by one thread at a time.

#include <memory>

#include "appgui/Serializer.h"

class CSerializerDocument {
 public:
  using Document = sonvera::xml::Document;
  using Node = sonvera::xml::Node;

  CSerializerDocument();
  ~CSerializerDocument();
  CSerializerDocument(const CSerializerDocument&) = delete;
  CSerializerDocument& operator=(const CSerializerDocument&) = delete;

  // On success root and the two versions (when the root has them) are set.
  // A root element other than "document", an empty or malformed file, or
  // one that does not decipher fails.
  bool Load(const wchar_t* path, bool enciphered);
  bool LoadXml(const wchar_t* text);
  // A new document with only the root and its two version attributes.
  bool CreateDocument();
  // Plain: the document's UTF-8 text, written beside the old file and then
  // moved over it, so a failure leaves an existing file as it was.
  // Enciphered: the text in the ANSI code page with a zero byte,
  // enciphered whole before the file is touched.
  bool Save(const wchar_t* path, bool encipher);

  // The document's text as Save writes it in plain form.
  std::string GetXml() const;

  std::unique_ptr<Document> document;
  Node root;
  int versionMajor = 1;
  int versionMinor = 0;

 private:
  bool TakeRoot();
};
