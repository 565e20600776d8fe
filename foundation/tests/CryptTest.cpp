// The data-file cipher. The fixed vector below was computed outside this
// program with pycryptodome's ARC2 (key = the session key's five bytes and
// eleven zero bytes of salt, effective_keylen = 40, CBC, zero IV, PKCS #7
// padding), which agrees with openssl's rc2-40-cbc where openssl can express
// the key (without salt). openssl judges the key set itself at test time:
// it reads the key pair blob (MSBLOB) and unwraps the session key.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/Crypt.h"
#include "foundation/DataFileKeySet.h"
#include "platform/crypt/WinCrypt.h"
#include "platform/crypt/tests/RunTool.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/registry/Registry.h"

using OvOSAL::OvString;

namespace {

using Bytes = std::vector<BYTE>;

// Two digits make one byte, so "63bb" gives 0x63 and 0xBB. The bound i + 1 < size drops a single
// digit left over at the end, and std::stoi throws if a pair does not begin with a hex digit.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Writes the high half of each byte first and in lower case, the same form as kVectorCipher, so
// that results can be compared as plain strings.
std::string Hex(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (BYTE x : b) {
    s += digits[x >> 4];
    s += digits[x & 15];
  }
  return s;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// 18 characters and the zero byte make 19 bytes. Padding fills them up to 24, which are the 48 hex
// digits of kVectorCipher.
const char kVectorPlain[] = "<doc>sonvera</doc>";  // enciphered with its zero byte
const char kVectorCipher[] = "63bb2a1f4ffa3a3d9dc4737f6e1d80ef28ffc08d0013d8d0";

// HostFile and WinFile name the same file in two forms: the host path for the stream helpers and
// openssl, the mapped path for CryptDocument. A test can so write through one side and check
// through the other.
std::string HostFile(const std::string& name) { return sonvera::testing::TestRoot() + "/crypt-" + name; }
std::wstring WinFile(const std::string& name) { return sonvera::win32::HostToMappedPath(HostFile(name)); }

// The stream is a temporary that is destroyed at the end of the statement. The file is therefore
// closed, and can be read by a tool or by CryptDocument, as soon as this returns.
void WriteHost(const std::string& path, const Bytes& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A further key set of the same form, made by the provider itself.
Bytes MakeKeySet() {
  // Builds the key set layout: four bytes with the pair blob's length, low byte first, then the
  // PRIVATEKEYBLOB, then the SIMPLEBLOB that holds the session key sealed with that pair. Both
  // keys are generated anew on each call, so two calls give different sets.
  HCRYPTPROV prov = 0;
  // CRYPT_VERIFYCONTEXT gives a context without a stored key container, so the generated pair
  // leaves nothing behind on the machine.
  EXPECT_TRUE(CryptAcquireContextW(&prov, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  HCRYPTKEY pair = 0, session = 0;
  // The upper 16 bits of the flags carry the key length, here 512 bits as in the default set.
  // CRYPT_EXPORTABLE is needed on both keys, or the private blob and the session key could not be
  // exported.
  EXPECT_TRUE(CryptGenKey(prov, CALG_RSA_KEYX, (512u << 16) | CRYPT_EXPORTABLE, &pair));
  EXPECT_TRUE(CryptGenKey(prov, CALG_RC2, CRYPT_EXPORTABLE, &session));
  DWORD pairSize = 0, simpleSize = 0;
  // With no buffer the export only reports the size it needs. Both sizes must be known before the
  // set is allocated.
  EXPECT_TRUE(CryptExportKey(pair, 0, PRIVATEKEYBLOB, 0, nullptr, &pairSize));
  EXPECT_TRUE(CryptExportKey(session, pair, SIMPLEBLOB, 0, nullptr, &simpleSize));
  Bytes set(4 + pairSize + simpleSize);
  // Only the two low length bytes are written; the vector starts out zeroed, so the upper two are
  // already right. A length of 308 (0x134) is stored as 34 01 00 00.
  set[0] = static_cast<BYTE>(pairSize);
  set[1] = static_cast<BYTE>(pairSize >> 8);
  // The export writes the final length back to pairSize, and the next call uses it to place the
  // session blob directly behind the pair. The two exports must keep this order.
  EXPECT_TRUE(CryptExportKey(pair, 0, PRIVATEKEYBLOB, 0, set.data() + 4, &pairSize));
  EXPECT_TRUE(CryptExportKey(session, pair, SIMPLEBLOB, 0, set.data() + 4 + pairSize, &simpleSize));
  // The keys belong to the provider context and are destroyed before it is released.
  CryptDestroyKey(session);
  CryptDestroyKey(pair);
  CryptReleaseContext(prov, 0);
  return set;
}

// The zero byte is pushed explicitly, as Text takes a std::string and so stops before the
// terminator of kVectorPlain.
Bytes VectorPlain() {
  Bytes plain = Text(kVectorPlain);
  plain.push_back(0);
  return plain;
}

}  // namespace

TEST(CryptKeySet, DefaultHasTheFormOfTheKeySet) {
  const Bytes& set = OvOSAL::DefaultDataFileKeySet();
  // 4 length bytes, 308 for the key pair and 76 for the sealed session key make 388. The offsets
  // below follow from this: the pair starts at 4, the session blob at 312 and its RSA block at
  // 324.
  ASSERT_EQ(set.size(), 388u);
  EXPECT_EQ(Hex(Bytes(set.begin(), set.begin() + 4)), "34010000");  // 308
  // PRIVATEKEYBLOB, version 2, CALG_RSA_KEYX, "RSA2", 512 bits.
  EXPECT_EQ(Hex(Bytes(set.begin() + 4, set.begin() + 20)), "0702000000a400005253413200020000");
  // SIMPLEBLOB, version 2, CALG_RC2, sealed with CALG_RSA_KEYX: 8 + 4 + 64 bytes.
  EXPECT_EQ(Hex(Bytes(set.begin() + 312, set.begin() + 324)), "010200000266000000a40000");
  EXPECT_TRUE(OvOSAL::IsWellFormedKeySet(set));
}

TEST(CryptKeySet, OpensslReadsThePairAndUnwrapsTheSessionKey) {
  const Bytes& set = OvOSAL::DefaultDataFileKeySet();
  // Bytes 4 to 311 are the pair blob without the length prefix, which is no part of the format
  // openssl reads.
  WriteHost(HostFile("pair.blob"), Bytes(set.begin() + 4, set.begin() + 312));
  // The SIMPLEBLOB stores the RSA block little endian; openssl wants it big endian.
  Bytes sealed(set.begin() + 324, set.end());
  ASSERT_EQ(sealed.size(), 64u);
  // The reverse iterators turn the byte order round. The block is 64 bytes long because sealing
  // with a 512-bit RSA key yields one block of the size of the modulus.
  WriteHost(HostFile("sealed.bin"), Bytes(sealed.rbegin(), sealed.rend()));
  std::string out;
  // A failure of this first call skips the test. Once openssl has converted the pair, a failure to
  // unwrap the session key counts as an error.
  if (!crypttest::RunTool({"openssl", "rsa", "-inform", "MSBLOB", "-in", HostFile("pair.blob"), "-out",
                           HostFile("pair.pem")},
                          out))
    GTEST_SKIP() << "openssl not available";
  out.clear();
  ASSERT_TRUE(crypttest::RunTool(
      {"openssl", "pkeyutl", "-decrypt", "-inkey", HostFile("pair.pem"), "-in", HostFile("sealed.bin")}, out));
  // The unwrapped key is raw bytes in a string, so it is compared as hex. These five bytes are
  // also the key that the Python script below starts from.
  EXPECT_EQ(Hex(Text(out)), "3a915ce207");  // a 40-bit RC2 key
}

TEST(Crypt, EngineEnciphersTheFixedVectorAsRc2WithTheProvidersDefaults) {
  CCryptoEngine engine;
  ASSERT_TRUE(engine.HasSessionKey()) << static_cast<const wchar_t*>(engine.GetImportError());
  Bytes data = VectorPlain();
  OvString error;
  // Encrypt works in place: the plain text in data is replaced by the longer cipher text.
  ASSERT_TRUE(engine.Encrypt(data, error));
  EXPECT_EQ(Hex(data), kVectorCipher);

  Bytes back = FromHex(kVectorCipher);
  ASSERT_TRUE(engine.Decrypt(back, error, false));
  EXPECT_EQ(back, VectorPlain());
  // Decrypt has overwritten the buffer, so the cipher text is loaded afresh for the second call.
  back = FromHex(kVectorCipher);
  // With true as the last argument two zero bytes follow the plain text, enough to end a UTF-16
  // string. The 19 bytes of the vector come back as 21; with false they come back as 19.
  ASSERT_TRUE(engine.Decrypt(back, error, true));
  Bytes withTerminator = VectorPlain();
  withTerminator.push_back(0);
  withTerminator.push_back(0);
  EXPECT_EQ(back, withTerminator);
}

TEST(Crypt, PycryptodomeDeciphersTheEnginesOutput) {
  // A live judge where it is installed (Debian's python3-pycryptodome):
  // random plain text enciphered by the engine must decipher with ARC2 and
  // the salted 40-bit key the key set carries.
  Bytes plain(77);
  // The values wrap at 256 and begin 7, 138, 13. 77 bytes are no multiple of eight, so three bytes
  // of padding bring the cipher text to 80.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<BYTE>(i * 131 + 7);
  Bytes data = plain;
  CCryptoEngine engine;
  OvString error;
  ASSERT_TRUE(engine.Encrypt(data, error));
  // The script takes the cipher text as hex in its argument. The last deciphered byte tells the
  // length of the padding, and p[:-p[-1]] cuts that many bytes off before the result is printed.
  const std::string script =
      "import sys\n"
      "from Cryptodome.Cipher import ARC2\n"
      "key = bytes.fromhex('3a915ce207') + bytes(11)\n"
      "c = ARC2.new(key, ARC2.MODE_CBC, iv=bytes(8), effective_keylen=40)\n"
      "p = c.decrypt(bytes.fromhex(sys.argv[1]))\n"
      "print(p[:-p[-1]].hex())\n";
  std::string out;
  if (!crypttest::RunTool({"/usr/bin/python3", "-c", script, Hex(data)}, out))
    GTEST_SKIP() << "python3 with pycryptodome not available";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  EXPECT_EQ(out, Hex(plain));
}

TEST(Crypt, PaddingAddsOneToEightBytes) {
  CCryptoEngine engine;
  OvString error;
  // A full block still gets padding: 7 bytes become 8, but 8 become 16, and 100 become 104. The
  // sizes start at 4 because shorter arrays are refused, as the next test shows.
  for (size_t n : {4u, 7u, 8u, 9u, 16u, 100u}) {
    Bytes data(n, 0x41);
    ASSERT_TRUE(engine.Encrypt(data, error)) << n;
    EXPECT_EQ(data.size(), (n / 8 + 1) * 8) << n;
  }
}

TEST(Crypt, ShortArraysFailWithTheProvidersText) {
  CCryptoEngine engine;
  // Three bytes are the longest array that is refused; four are accepted in the padding test.
  for (size_t n : {0u, 1u, 3u}) {
    Bytes data(n, 1);
    OvString error;
    EXPECT_FALSE(engine.Encrypt(data, error)) << n;
    EXPECT_FALSE(error.IsEmpty()) << n;
  }
}

TEST(Crypt, DamagedCipherTextFails) {
  CCryptoEngine engine;
  OvString error;
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"cut to no whole block", [] {
         Bytes b = FromHex(kVectorCipher);
         // 24 bytes less 3 leave 21, which is no multiple of the eight-byte block.
         b.resize(b.size() - 3);
         return b;
       }()},
      {"last block changed", [] {
         Bytes b = FromHex(kVectorCipher);
         // Deciphering a block with one changed byte garbles the block as a whole, and the last
         // block is where the padding stands.
         b.back() ^= 0x5A;
         return b;
       }()},
      {"empty", Bytes()},
  };
  for (auto& c : cases) {
    // The text is cleared before each case, so that a message left by the case before cannot
    // satisfy the check.
    error.Empty();
    EXPECT_FALSE(engine.Decrypt(c.data, error, true)) << c.what;
    // Empty input has to fail as well, but no error text is demanded for it.
    if (!c.data.empty()) {
      EXPECT_FALSE(error.IsEmpty()) << c.what;
    }
  }
}

TEST(Crypt, WithoutProviderEverythingFailsSilently) {
  CCrypt crypt;
  // Closing first leaves the object without a provider. The calls below must then return false and
  // touch neither the error text nor the data, which is why both are given known contents
  // beforehand.
  crypt.Close();
  OvString error = L"untouched";
  Bytes data = VectorPlain();
  EXPECT_FALSE(crypt.ImportKeys(OvOSAL::DefaultDataFileKeySet(), error));
  EXPECT_FALSE(crypt.Encrypt(data, error));
  EXPECT_FALSE(crypt.Decrypt(data, error, true));
  EXPECT_STREQ(static_cast<const wchar_t*>(error), L"untouched");
  EXPECT_EQ(data, VectorPlain());
  // Init starts again.
  crypt.Init();
  EXPECT_TRUE(crypt.HasProvider());
  // The keys have to be imported again after Init before data can be enciphered. The vector then
  // comes out as usual, so closing and starting again leaves no trace in the result.
  EXPECT_TRUE(crypt.ImportKeys(OvOSAL::DefaultDataFileKeySet(), error));
  EXPECT_TRUE(crypt.Encrypt(data, error));
  EXPECT_EQ(Hex(data), kVectorCipher);
}

TEST(Crypt, MalformedKeySetsLeaveTheKeysAlone) {
  CCryptoEngine engine;
  Bytes set = OvOSAL::DefaultDataFileKeySet();
  OvString error = L"untouched";
  Bytes tooLong = set;
  // FF 01 reads as 0x1FF = 511, while only 384 bytes follow the prefix.
  tooLong[0] = 0xFF;
  tooLong[1] = 0x01;  // 511 > the rest
  // The three sets are empty, too short for the four-byte prefix, and longer by their prefix than
  // they are. They are refused on their form alone, without an error text.
  for (const Bytes& bad : {Bytes(), Bytes{1, 0, 0}, tooLong}) EXPECT_FALSE(engine.ImportKeys(bad, error));
  EXPECT_STREQ(static_cast<const wchar_t*>(error), L"untouched");
  Bytes data = VectorPlain();
  // The engine still yields the fixed vector, which shows that the refused imports did not replace
  // its session key.
  ASSERT_TRUE(engine.Encrypt(data, error));
  EXPECT_EQ(Hex(data), kVectorCipher);
  // A set of the right outer form whose blobs are garbage fails with a text.
  Bytes garbage(40, 0x11);
  // The prefix claims 20 bytes for the pair and leaves 16 for the session blob, so the lengths fit
  // the 40 bytes and only the blobs' contents are wrong.
  garbage[0] = 20;
  garbage[1] = garbage[2] = garbage[3] = 0;
  EXPECT_FALSE(engine.ImportKeys(garbage, error));
  EXPECT_STRNE(static_cast<const wchar_t*>(error), L"untouched");
}

TEST(CryptDocument, RoundTripsAnsiDocuments) {
  // The umlaut is one character here and one byte in the ANSI text, so GetLength also gives the
  // number of bytes. The 58 characters and the zero byte make 59, which are padded to 64.
  const OvString xml = L"<doc><station name=\"Radio M\u00FCnchen\" url=\"http://x/\"/></doc>";
  OvString error;
  ASSERT_TRUE(CryptDocument::WriteEnciphered(WinFile("doc.xml").c_str(), xml, error));
  Bytes file = ReadHost(HostFile("doc.xml"));
  // ANSI text plus one zero byte, padded to whole blocks; nothing in the clear.
  const size_t plainLength = static_cast<size_t>(xml.GetLength()) + 1;
  EXPECT_EQ(file.size(), (plainLength / 8 + 1) * 8);
  EXPECT_EQ(std::string(file.begin(), file.end()).find("station"), std::string::npos);
  OvString back;
  ASSERT_TRUE(CryptDocument::ReadEnciphered(WinFile("doc.xml").c_str(), back, error));
  EXPECT_STREQ(static_cast<const wchar_t*>(back), static_cast<const wchar_t*>(xml));
}

TEST(CryptDocument, ReadsUtf16DocumentsByTheirFirstBytes) {
  // "<doc>\u20AC</doc>" as UTF-16LE with a terminator, enciphered whole.
  std::u16string text = u"<doc>\u20AC</doc>";
  Bytes plain;
  // The low byte goes first, so the text begins 3C 00, where an ANSI document would begin 3C 64.
  // The euro sign becomes AC 20 and would be read as two other characters if the bytes were taken
  // for ANSI text.
  for (char16_t u : text) {
    plain.push_back(static_cast<BYTE>(u & 0xFF));
    plain.push_back(static_cast<BYTE>(u >> 8));
  }
  CCryptoEngine engine;
  OvString error;
  ASSERT_TRUE(engine.Encrypt(plain, error));
  WriteHost(HostFile("doc16.xml"), plain);
  OvString back;
  ASSERT_TRUE(CryptDocument::ReadEnciphered(WinFile("doc16.xml").c_str(), back, error));
  EXPECT_STREQ(static_cast<const wchar_t*>(back), L"<doc>\u20AC</doc>");
}

TEST(CryptDocument, UnreadableAndDamagedFilesFail) {
  OvString back, error;
  EXPECT_FALSE(CryptDocument::ReadEnciphered(WinFile("missing.xml").c_str(), back, error));
  EXPECT_FALSE(error.IsEmpty());
  Bytes damaged = FromHex(kVectorCipher);
  // 23 bytes are left, which is no whole number of blocks. The file can be read but not
  // deciphered, unlike the missing one above.
  damaged.resize(damaged.size() - 1);
  WriteHost(HostFile("damaged.xml"), damaged);
  error.Empty();
  EXPECT_FALSE(CryptDocument::ReadEnciphered(WinFile("damaged.xml").c_str(), back, error));
  EXPECT_FALSE(error.IsEmpty());
}

TEST(CryptKeySet, ConfiguredSetReplacesTheDefault) {
  const Bytes other = MakeKeySet();
  ASSERT_TRUE(OvOSAL::IsWellFormedKeySet(other));
  // The prefix claims nine bytes but one follows.
  EXPECT_FALSE(OvOSAL::SetDataFileKeySet(Bytes{9, 0, 0, 0, 1}));  // malformed: refused
  ASSERT_TRUE(OvOSAL::SetDataFileKeySet(other));
  {
    // An engine built after the change takes its keys from the configured set. Its cipher text
    // must differ from the vector, yet decipher to the same plain text.
    CCryptoEngine engine;
    ASSERT_TRUE(engine.HasSessionKey());
    Bytes data = VectorPlain();
    OvString error;
    ASSERT_TRUE(engine.Encrypt(data, error));
    EXPECT_NE(Hex(data), kVectorCipher);
    ASSERT_TRUE(engine.Decrypt(data, error, false));
    EXPECT_EQ(data, VectorPlain());
  }
  // An empty set is accepted and brings the default back. The setting outlives the engine, so
  // without this step later tests would run with the random keys.
  ASSERT_TRUE(OvOSAL::SetDataFileKeySet(Bytes()));
  EXPECT_EQ(OvOSAL::GetDataFileKeySet(), OvOSAL::DefaultDataFileKeySet());
}

TEST(CryptKeySet, RegistryValueIsTheConfiguredSetWhenWellFormed) {
  const Bytes other = MakeKeySet();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Orvel\\Crypt", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"DataFileKeys", 0, REG_BINARY, other.data(), static_cast<DWORD>(other.size())),
            ERROR_SUCCESS);
  // The value is seen at once, with no call to SetDataFileKeySet and no restart.
  EXPECT_EQ(OvOSAL::GetDataFileKeySet(), other);
  // The prefix claims 255 bytes and two follow. Such a value is passed over in favour of the
  // default set.
  const BYTE bad[] = {0xFF, 0, 0, 0, 1, 2};
  ASSERT_EQ(RegSetValueExW(key, L"DataFileKeys", 0, REG_BINARY, bad, sizeof bad), ERROR_SUCCESS);
  EXPECT_EQ(OvOSAL::GetDataFileKeySet(), OvOSAL::DefaultDataFileKeySet());
  // The value has to go before the test ends, or later engines would take their keys from the
  // registry.
  RegDeleteValueW(key, L"DataFileKeys");
  RegCloseKey(key);
  EXPECT_EQ(OvOSAL::GetDataFileKeySet(), OvOSAL::DefaultDataFileKeySet());
}
