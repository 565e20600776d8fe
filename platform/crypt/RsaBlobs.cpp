// RSA key pairs and their CryptoAPI blob forms.
//
// PRIVATEKEYBLOB: BLOBHEADER, RSAPUBKEY ("RSA2", bits, public exponent),
// then modulus (bits/8), prime1, prime2, exponent1, exponent2, coefficient
// (bits/16 each) and the private exponent (bits/8), every number little
// endian. PUBLICKEYBLOB: BLOBHEADER, RSAPUBKEY ("RSA1") and the modulus.

#include <crypto++/nbtheory.h>
#include <crypto++/osrng.h>
#include <crypto++/rsa.h>

#include <algorithm>

#include "platform/crypt/detail/CryptObjects.h"

namespace sonvera::crypt::detail {

namespace {

constexpr DWORD kMagicPublic = 0x31415352;   // "RSA1"
// GetDword turns the bytes 52 53 41 32 into this value, lowest byte first.
constexpr DWORD kMagicPrivate = 0x32415352;  // "RSA2"

void PutDword(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
DWORD GetDword(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// Encode writes big endian, padded with leading zeros to size, and the reverse iterators turn it
// round. 0x0102 with size 4 becomes 00 00 01 02 and is appended as 02 01 00 00.
void PutNumber(std::vector<BYTE>& out, const CryptoPP::Integer& v, size_t size) {
  std::vector<BYTE> big(size);
  v.Encode(big.data(), size);
  out.insert(out.end(), big.rbegin(), big.rend());
}
CryptoPP::Integer GetNumber(const BYTE* p, size_t size) {
  return CryptoPP::Integer(p, size, CryptoPP::Integer::UNSIGNED, CryptoPP::LITTLE_ENDIAN_ORDER);
}

// Writes the 20 bytes shared by both blob kinds: 8 of BLOBHEADER and 12 of RSAPUBKEY. RsaFromBlob
// reads them back at fixed offsets.
void PutHeader(std::vector<BYTE>& out, BYTE type, ALG_ID alg, DWORD magic, const RsaKeyPair& pair) {
  out.push_back(type);
  out.push_back(CUR_BLOB_VERSION);
  out.push_back(0);
  out.push_back(0);
  PutDword(out, alg);
  PutDword(out, magic);
  PutDword(out, pair.bits);
  PutDword(out, static_cast<DWORD>(pair.e.ConvertToLong()));
}

}  // namespace

// The order and widths of the numbers must match the offsets in RsaFromBlob. A 512-bit pair gives
// 20 + 2 * 64 + 5 * 32 = 308 bytes.
std::vector<BYTE> RsaToPrivateBlob(const RsaKeyPair& pair, ALG_ID alg) {
  std::vector<BYTE> out;
  size_t full = pair.bits / 8, half = pair.bits / 16;
  PutHeader(out, PRIVATEKEYBLOB, alg, kMagicPrivate, pair);
  PutNumber(out, pair.n, full);
  PutNumber(out, pair.p, half);
  PutNumber(out, pair.q, half);
  PutNumber(out, pair.dp, half);
  PutNumber(out, pair.dq, half);
  PutNumber(out, pair.u, half);
  PutNumber(out, pair.d, full);
  return out;
}

std::vector<BYTE> RsaToPublicBlob(const RsaKeyPair& pair, ALG_ID alg) {
  std::vector<BYTE> out;
  PutHeader(out, PUBLICKEYBLOB, alg, kMagicPublic, pair);
  PutNumber(out, pair.n, pair.bits / 8);
  return out;
}

// Checks the header, then fills pair and alg as it goes. Both may already be changed when an error
// is returned, so they count only after S_OK. Bytes beyond the needed size are ignored.
HRESULT RsaFromBlob(const BYTE* data, size_t size, RsaKeyPair& pair, ALG_ID& alg) {
  if (size < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY)) return NTE_BAD_DATA;
  BYTE type = data[0];
  if (type != PRIVATEKEYBLOB && type != PUBLICKEYBLOB) return NTE_BAD_TYPE;
  if (data[1] != CUR_BLOB_VERSION) return NTE_BAD_VER;
  alg = GetDword(data + 4);
  if (alg != CALG_RSA_KEYX && alg != CALG_RSA_SIGN) return NTE_BAD_ALGID;
  DWORD magic = GetDword(data + 8);
  DWORD bits = GetDword(data + 12);
  DWORD exponent = GetDword(data + 16);
  bool priv = type == PRIVATEKEYBLOB;
  if (magic != (priv ? kMagicPrivate : kMagicPublic)) return NTE_BAD_DATA;
  // A multiple of 16 makes bits/8 and bits/16 exact, and the upper bound keeps the size computed
  // below small.
  if (bits < 256 || bits > 16384 || bits % 16 != 0 || exponent == 0) return NTE_BAD_DATA;
  size_t full = bits / 8, half = bits / 16;
  // For 512 bits a public blob needs 20 + 64 = 84 bytes and a private one 308.
  size_t need = 20 + (priv ? 2 * full + 5 * half : full);
  if (size < need) return NTE_BAD_DATA;
  const BYTE* p = data + 20;
  pair.bits = bits;
  pair.e = CryptoPP::Integer(static_cast<CryptoPP::word>(exponent));
  pair.n = GetNumber(p, full);
  p += full;
  pair.hasPrivate = priv;
  if (priv) {
    pair.p = GetNumber(p, half);
    pair.q = GetNumber(p + half, half);
    pair.dp = GetNumber(p + 2 * half, half);
    pair.dq = GetNumber(p + 3 * half, half);
    pair.u = GetNumber(p + 4 * half, half);
    pair.d = GetNumber(p + 5 * half, full);
    // A pair whose primes do not make the modulus cannot work; refuse it
    // here rather than give wrong results later.
    if (pair.p * pair.q != pair.n) return NTE_BAD_DATA;
  }
  // A product of two odd primes is odd, so an even modulus is no RSA key, and zero could not serve
  // as a divisor in the later arithmetic.
  if (pair.n.IsEven() || pair.n.IsZero()) return NTE_BAD_DATA;
  return S_OK;
}

// The bare operation m^e mod n, with no padding added here. The result is big endian and filled
// with leading zeros to bits/8 bytes. An input must be below n for RsaPrivate to give it back.
std::vector<BYTE> RsaPublic(const RsaKeyPair& pair, const std::vector<BYTE>& bigEndianIn) {
  CryptoPP::Integer m(bigEndianIn.data(), bigEndianIn.size());
  CryptoPP::Integer c = a_exp_b_mod_c(m, pair.e, pair.n);
  std::vector<BYTE> out(pair.bits / 8);
  c.Encode(out.data(), out.size());
  return out;
}

// Undoes RsaPublic, working modulo p and q separately, which is cheaper than one power modulo n.
// Without a private half, or with an input not below n, it returns false and leaves out unchanged.
bool RsaPrivate(const RsaKeyPair& pair, const std::vector<BYTE>& bigEndianIn, std::vector<BYTE>& out) {
  if (!pair.hasPrivate) return false;
  CryptoPP::Integer c(bigEndianIn.data(), bigEndianIn.size());
  if (c >= pair.n) return false;
  // CRT with the blob's own exponents and coefficient.
  CryptoPP::Integer m1 = a_exp_b_mod_c(c % pair.p, pair.dp, pair.p);
  CryptoPP::Integer m2 = a_exp_b_mod_c(c % pair.q, pair.dq, pair.q);
  // Joins the two halves using u, the inverse of q modulo p. With p = 11, q = 3, u = 4, dp = 7, dq
  // = 1 and c = 5: m1 = 3, m2 = 2, h = 4 and m = 2 + 4 * 3 = 14.
  CryptoPP::Integer h = (pair.u * ((m1 - m2) % pair.p)) % pair.p;
  // The difference m1 - m2 can be negative, but h must lie in 0 to p - 1 so that m2 + h * q stays
  // below n.
  if (h.IsNegative()) h += pair.p;
  CryptoPP::Integer m = m2 + h * pair.q;
  out.assign(pair.bits / 8, 0);
  m.Encode(out.data(), out.size());
  return true;
}

// The caller should pass a multiple of 16 bits, or the blob widths do not come out even and
// RsaFromBlob refuses the result.
std::shared_ptr<RsaKeyPair> RsaGenerate(DWORD bits) {
  CryptoPP::AutoSeededRandomPool rng;
  CryptoPP::InvertibleRSAFunction f;
  f.Initialize(rng, bits, CryptoPP::Integer(65537));
  auto pair = std::make_shared<RsaKeyPair>();
  pair->bits = bits;
  pair->n = f.GetModulus();
  pair->e = f.GetPublicExponent();
  pair->d = f.GetPrivateExponent();
  pair->p = f.GetPrime1();
  pair->q = f.GetPrime2();
  pair->dp = f.GetModPrime1PrivateExponent();
  pair->dq = f.GetModPrime2PrivateExponent();
  // The inverse must be of the second prime modulo the first, as RsaPrivate multiplies by it
  // modulo p; swapping p and q alone would break the result.
  pair->u = f.GetMultiplicativeInverseOfPrime2ModPrime1();
  pair->hasPrivate = true;
  return pair;
}

}  // namespace sonvera::crypt::detail
