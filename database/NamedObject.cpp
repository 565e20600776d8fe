/*
 * Compares the schema objects a program needs with those a database holds, and lets each one
 * create or upgrade itself. Verify drives a list: it clears the found flags, runs the catalogue
 * query, passes each row to the member it names, then calls Create on the members in list order.
 * Create therefore relies on the flag and version that OnFound left behind. Versions travel as
 * padded text in a description blob, written by WriteVersion and read back by ReadVersion.
 */
#include "database/NamedObject.h"

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <sstream>

#include "database/detail/SchemaSupport.h"

namespace ovdba {

using detail::ToUtf8;
using detail::ToWide;

// Compares upper-cased characters over the shorter length, then lets the shorter name sort first:
// "tab" precedes "TABLE", while "Tab" and "TAB" are equivalent and so share one map key.
bool CNoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towupper(static_cast<wint_t>(a[i]));
    const wint_t y = std::towupper(static_cast<wint_t>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  CNoCaseLess less;
  return !less(a, b) && !less(b, a);
}

// ---- CNamedObject ----------------------------------------------------------

void CNamedObject::OnFound(IBPP::Statement& /*statement*/) { m_found = 1; }

void CNamedObject::Drop(IBPP::Statement& /*statement*/) {
  detail::ThrowEngineError("NamedObject::Drop", "not overridden", static_cast<int32_t>(0x80000000u));
}

// ---- CNamedObjectVersioned -------------------------------------------------

void CNamedObjectVersioned::OnFound(IBPP::Statement& statement) {
  m_found = 1;
  // Column 2 is left untouched here, so a list of unversioned objects can use a query without it.
  // The found version keeps its constructor value, equal to the required one.
  if (m_requiredVersion <= 0) return;
  if (statement->IsNull(2)) {
    m_foundVersion = 0;
    return;
  }
  IBPP::Blob blob = IBPP::BlobFactory(statement->DatabasePtr(), statement->TransactionPtr());
  statement->Get(2, blob);
  m_foundVersion = ReadVersion(blob);
}

int CNamedObjectVersioned::ParseVersion(const std::string& description) {
  char buffer[kVersionBlobSize + 1] = {};
  const size_t n = description.size() < kVersionBlobSize ? description.size() : kVersionBlobSize;
  std::memcpy(buffer, description.data(), n);
  buffer[kVersionBlobSize] = 0;
  // "VERSION(7)" alone has 10 bytes and gives 0; the stored form passes because its zero padding
  // brings it to 80.
  if (n < 11) return 0;
  if (std::strncmp(buffer, "VERSION(", 8) != 0) return 0;
  int version = 0;
  if (std::sscanf(buffer, "VERSION(%i", &version) != 1) return 0;
  return version;
}

int CNamedObjectVersioned::ReadVersion(IBPP::Blob blob) {
  if (!blob) return 0;
  std::string content;
  char buffer[kVersionBlobSize] = {};
  int total = 0;
  blob->Open();
  try {
    // A blob read may return less than was asked for, so pieces are gathered until 80 bytes or the
    // end.
    while (total < kVersionBlobSize) {
      const int got = blob->Read(buffer + total, kVersionBlobSize - total);
      if (got <= 0) break;
      total += got;
    }
  } catch (...) {
    blob->Close();
    throw;
  }
  blob->Close();
  content.assign(buffer, static_cast<size_t>(total));
  return ParseVersion(content);
}

std::string CNamedObjectVersioned::VersionBytes(int version) {
  char text[32];
  std::snprintf(text, sizeof text, "VERSION(%i)", version);
  std::string bytes(kVersionBlobSize, '\0');
  std::memcpy(bytes.data(), text, std::strlen(text));
  return bytes;
}

std::string CNamedObjectVersioned::VersionLiteral(int version) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string bytes = VersionBytes(version);
  std::string literal = "x'";
  // The unsigned type keeps both nibbles within 0 to 15; 'V' (0x56) becomes "56".
  for (unsigned char c : bytes) {
    literal += kHex[c >> 4];
    literal += kHex[c & 15];
  }
  literal += "'";
  return literal;
}

IBPP::Blob CNamedObjectVersioned::MakeVersionBlob(IBPP::Statement& statement) const {
  IBPP::Blob blob = IBPP::BlobFactory(statement->DatabasePtr(), statement->TransactionPtr());
  const std::string bytes = VersionBytes(m_requiredVersion);
  blob->Create();
  blob->Write(bytes.data(), static_cast<int>(bytes.size()));
  blob->Close();
  return blob;
}

void CNamedObjectVersioned::WriteVersion(IBPP::Statement& statement, const wchar_t* objectKind,
                                         const wchar_t* table) const {
  if (detail::SchemaLogEnabled(4)) {
    std::wostringstream log;
    log << L"Update version of object:" << m_name << L" from " << m_foundVersion << L" to " << m_requiredVersion;
    detail::SchemaLog(4, log.str());
  }
  // The names are the program's own schema names, never outside text.
  std::string sql = "COMMENT ON " + ToUtf8(objectKind) + " ";
  if (table) sql += ToUtf8(table) + ".";
  sql += ToUtf8(m_name) + " IS " + VersionLiteral(m_requiredVersion);
  statement->Execute(sql);
}

// ---- CNamedObjects ---------------------------------------------------------

void CNamedObjects::Add(CNamedObject* member) {
  // A duplicate name stays out of the map but still enters the list, so Create runs for it though
  // ReadFound never reaches it. The list does not delete its members.
  m_byName.emplace(member->GetName(), member);
  m_members.push_back(member);
}

void CNamedObjects::ResetFound() {
  for (CNamedObject* member : m_members) member->ResetFound();
}

void CNamedObjects::CreateAll(IBPP::Statement& statement, CDBAccess* connection, bool partialCommit) {
  // List order is creation order: an object that depends on another must be added after it.
  for (CNamedObject* member : m_members) {
    member->Create(statement, connection);
    if (partialCommit) detail::CommitAndStart(statement);
  }
}

void CNamedObjects::ReadFound(IBPP::Statement& statement) {
  if (!m_catalogueQuery || !*m_catalogueQuery) return;
  statement->Execute(ToUtf8(m_catalogueQuery));
  while (statement->Fetch()) {
    std::string raw;
    // Get returns true for a NULL, so a row without a name is skipped.
    if (statement->Get(1, raw)) continue;
    CNamedObject* member = Find(detail::TrimRight(ToWide(raw)));
    if (member) member->OnFound(statement);
  }
}

void CNamedObjects::Verify(IBPP::Transaction transaction, CDBAccess* connection, bool partialCommit) {
  // Must come before ReadFound, which visits only objects that have a row; a dropped object would
  // otherwise still count as found.
  ResetFound();
  IBPP::Statement statement = IBPP::StatementFactory(transaction->DatabasePtr(), transaction);
  ReadFound(statement);
  CreateAll(statement, connection, partialCommit);
}

CNamedObject* CNamedObjects::Find(const std::wstring& name) const {
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

}  // namespace ovdba
