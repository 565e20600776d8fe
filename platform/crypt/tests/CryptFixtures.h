#pragma once
// Fixed material shared by the crypt tests: an RSA key pair made with
// openssl (genpkey, 512 bits) and written by openssl as MSBLOB, and helpers.

#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace crypttest {

using Bytes = std::vector<BYTE>;

inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}
inline std::string Hex(const BYTE* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}
inline std::string Hex(const Bytes& v) { return Hex(v.data(), v.size()); }
inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:512, as MSBLOB.
inline const char kPrivateBlobHex[] =
    "0702000000a4000052534132000200000100010065761b55808354e77315d15bfacf1ad8f77c46bc0f7bb4ee39c9cd5de1e968b80e1997"
    "0893f82e0a55f4199f50c39895ed4f58d4ad18aaf8a72d84da09d9b2de6b0d3ab9ee21b51a9c244ad30fcd63fe4de7f2bb96575792a7ab"
    "b0c77d8a87f76f2fabb2e3f424dc14bb303da7a10c6a2f1c7fccd8872e8004fc906452c751e653f29566e68b1fd5762466cbd2a2d46f42"
    "d40cda06e2842947a1b33e19052e1cbb2333fb6d54a7be9123912df7d5dd86e43eae479305a34a36639cf6f51511c57fd83b68f0dcc00d"
    "ced999c02925339e08f02d2860f64d8a8d4b17109ebfa352adcd30a7e86a749e5862ea4ee662f30bfd9e21117cb381c4f40c2fff4629c0"
    "4e8ddcc50bfd83eb0398343213494235fd0546fa731966c29b3b6a75daca7ced2a";
inline const char kPublicBlobHex[] =
    "0602000000a4000052534131000200000100010065761b55808354e77315d15bfacf1ad8f77c46bc0f7bb4ee39c9cd5de1e968b80e1997"
    "0893f82e0a55f4199f50c39895ed4f58d4ad18aaf8a72d84da09d9b2de";
inline const char kPrivatePem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIIBVAIBADANBgkqhkiG9w0BAQEFAASCAT4wggE6AgEAAkEA3rLZCdqELaf4qhit\n"
    "1FhP7ZWYw1CfGfRVCi74kwiXGQ64aOnhXc3JOe60ew+8Rnz32BrP+lvRFXPnVIOA\n"
    "VRt2ZQIDAQABAkAq7XzK2nVqO5vCZhlz+kYF/TVCSRMyNJgD64P9C8XcjU7AKUb/\n"
    "Lwz0xIGzfBEhnv0L82LmTupiWJ50auinMM2tAiEA94eKfcewq6eSV1eWu/LnTf5j\n"
    "zQ/TSiScGrUh7rk6DWsCIQDmUcdSZJD8BIAuh9jMfxwvagyhpz0wuxTcJPTjsqsv\n"
    "bwIgHC4FGT6zoUcphOIG2gzUQm/UotLLZiR21R+L5maV8lMCIQDFERX19pxjNkqj\n"
    "BZNHrj7kht3V9y2RI5G+p1Rt+zMjuwIgUqO/nhAXS42KTfZgKC3wCJ4zJSnAmdnO\n"
    "DcDc8Gg72H8=\n"
    "-----END PRIVATE KEY-----\n";
// The 5-byte RC2 key 11 22 33 44 55 enciphered by "openssl pkeyutl -encrypt"
// (PKCS #1 v1.5) under the key above, big endian as openssl writes it.
inline const char kSessionKeyRsaHex[] =
    "5aacde0f3342c2c0f8b64a03f39f80dc9cc52edd699a27ab0ea02d24915105f2627107ffa475b214751e4586694e1de066ea9621c82262cf"
    "065db54e3c411032";

}  // namespace crypttest
