#pragma once
// Prepares a web address before it is handed to the shell to be opened: the
// query part is percent-encoded byte by byte in UTF-8 and the whole address
// is canonicalised (WinINet's cracking, creating and canonicalising).

#include "foundation/OvString.h"

namespace OvOSAL {

class CURLEncode {
 public:
  CURLEncode(const wchar_t* address, bool encodeQuery);
  explicit CURLEncode(bool encodeQuery);
  virtual ~CURLEncode();

  // Encodes and canonicalises the address; the result is also stored. At
  // every platform call that fails, the unencoded address is used instead.
  OvString Encode(const wchar_t* address);
  const OvString& GetEncodedURL() const { return m_sEncoded; }

  // The query encoding alone: UTF-8 bytes 0x21-0x7A pass unless reserved
  // ($+,/:;@"<>#\^[]`), every other byte becomes %XX.
  static OvString EncodeExtraInfo(const OvString& extra);

 private:
  bool m_bEncodeQuery;
  OvString m_sEncoded;
};

// Opens a web address in the user's browser (ShellExecuteW "open") after
// CURLEncode. Only http and https addresses are handed to the system: any
// other scheme (file, javascript, about, a program …) is refused with
// ERROR_ACCESS_DENIED and nothing is started. False also when the shell
// could not open it (its error stays set).
bool OpenWebAddress(const wchar_t* address);
// The gate OpenWebAddress applies to the encoded text: true only for an
// http:// or https:// address (scheme without regard to case) naming a host.
bool IsWebAddress(const OvString& encoded);

}  // namespace OvOSAL
