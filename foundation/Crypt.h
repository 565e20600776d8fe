#pragma once
// CCrypt: a symmetric cipher for whole data files over CryptoAPI with the
// "Microsoft Base Cryptographic Provider v1.0" (PROV_RSA_FULL). The session
// key arrives as a key set: a PRIVATEKEYBLOB key-exchange pair and a
// SIMPLEBLOB RC2 session key sealed under it. The RC2 key is used with the
// provider's defaults (40-bit key with eleven bytes of zero salt, 40
// effective bits, CBC, zero IV, PKCS #5 padding on the final block), so
// files written by the Windows provider decipher here byte for byte.
//
// CCryptoEngine imports the data-file key set (DataFileKeySet.h) on Init:
// that is what the XML document store uses for enciphered documents.
//
// The byte arrays are std::vector<BYTE> and the texts OvString where MFC
// has CByteArray and CString.

#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CCrypt {
 public:
  explicit CCrypt(const wchar_t* containerName = nullptr);
  virtual ~CCrypt();
  CCrypt(const CCrypt&) = delete;
  CCrypt& operator=(const CCrypt&) = delete;

  // Close, then acquire the provider: the named container, else a new one,
  // else a verify context. Without any, every later operation fails.
  virtual void Init();
  // Destroys both keys and releases the provider; Init may run again.
  virtual void Close();

  // Key set: 4-byte little-endian length of the key pair blob, the blob,
  // then the session key blob. False (error untouched) for a malformed set
  // or no provider; false with the system's text for a failing import.
  bool ImportKeys(const std::vector<BYTE>& keySet, OvOSAL::OvString& error);
  // Enciphers in place (one final block: 1 to 8 bytes of padding are added).
  bool Encrypt(std::vector<BYTE>& data, OvOSAL::OvString& error);
  // Deciphers in place; with appendTerminator two zero bytes follow the
  // plain data. Damaged data (bad padding, a length that is no multiple of
  // the block) fails with the provider's error text.
  bool Decrypt(std::vector<BYTE>& data, OvOSAL::OvString& error, bool appendTerminator);
  // The system's message for a Windows error code; empty when there is none.
  static OvOSAL::OvString GetErrorText(DWORD code);

  bool HasProvider() const { return m_hProv != 0; }
  bool HasSessionKey() const { return m_hKey != 0; }

 protected:
  void AcquireProvider();

  std::vector<BYTE> m_keySet;
  OvOSAL::OvString m_containerName;
  HCRYPTPROV m_hProv = 0;
  HCRYPTKEY m_hKey = 0;
  HCRYPTKEY m_hKeyPair = 0;
};

class CCryptoEngine : public CCrypt {
 public:
  explicit CCryptoEngine(const wchar_t* containerName = nullptr);
  ~CCryptoEngine() override;
  // Close, acquire the provider, import the data-file key set. A failing
  // import leaves the engine without a session key (Encrypt and Decrypt
  // then fail); the cause is kept in GetImportError().
  void Init() override;
  const OvOSAL::OvString& GetImportError() const { return m_importError; }

 private:
  OvOSAL::OvString m_importError;
};

// Enciphered XML documents as the document store keeps them.
namespace CryptDocument {
// The document's text in the ANSI code page with one zero byte, enciphered
// whole with a fresh CCryptoEngine; the result is the file (created anew,
// shared with no one). Nothing is written when enciphering fails.
bool WriteEnciphered(const wchar_t* path, const OvOSAL::OvString& xml, OvOSAL::OvString& error);
// Reads and deciphers the whole file; UTF-16LE text when it begins with
// "<", 0, "d", 0, otherwise Windows-1252 text. False for a file that cannot
// be read or does not decipher.
bool ReadEnciphered(const wchar_t* path, OvOSAL::OvString& xml, OvOSAL::OvString& error);
}  // namespace CryptDocument
