/*
 * Holds one UUID and leaves creating, comparing, parsing and printing it to the RPC runtime.
 */
#include "foundation/Guid.h"

#include <cwchar>
#include <vector>

#include "platform/win32/system/Uuid.h"

CGuid::CGuid() { UuidCreateNil(&m_uuid); }
CGuid::CGuid(const CGuid& other) : m_uuid(other.m_uuid) {}
CGuid::~CGuid() = default;

CGuid CGuid::Create() {
  CGuid guid;
  UuidCreate(&guid.m_uuid);
  return guid;
}

CGuid& CGuid::operator=(const CGuid& other) {
  m_uuid = other.m_uuid;
  return *this;
}

bool CGuid::operator==(const CGuid& other) const {
  RPC_STATUS status = RPC_S_OK;
  // UuidEqual takes non-const pointers, so a const method hands it copies.
  UUID a = m_uuid, b = other.m_uuid;
  return UuidEqual(&a, &b, &status) != 0;
}

bool CGuid::IsNil() const {
  RPC_STATUS status = RPC_S_OK;
  UUID copy = m_uuid;
  return UuidIsNil(&copy, &status) != 0;
}

bool CGuid::FromString(const wchar_t* text) {
  if (!text) return false;
  // The parser wants a writable string; the added 1 carries the terminator along.
  std::vector<wchar_t> writable(text, text + wcslen(text) + 1);
  UUID parsed;
  if (UuidFromStringW(writable.data(), &parsed) != RPC_S_OK) return false;
  m_uuid = parsed;
  return true;
}

CString CGuid::ToString() const {
  RPC_WSTR text = nullptr;
  if (UuidToStringW(&m_uuid, &text) != RPC_S_OK || !text) return CString();
  CString result(text);
  // The RPC runtime allocated the text, so it goes back there once CString has copied it.
  RpcStringFreeW(&text);
  return result;
}
