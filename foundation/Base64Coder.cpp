/*
 * Converts bytes to Base64 text and back, three bytes to four characters. The caller owns the
 * buffers and learns their sizes from GetEncodedSize and GetDecodedSize before calling Encode or
 * Decode. GetDecodedSize also validates, giving -1 for malformed text, whereas Decode just stops
 * there and returns the count written so far.
 */
#include "foundation/Base64Coder.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The ending zero gives -1 as well, which keeps the decoding methods from reading past the end of
// a text cut off within a group.
int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

}  // namespace

int CBase64Coder::GetEncodedSize(int count) const {
  if (count < 0) count = 0;
  // (count - 1) / 3 truncates toward zero, so 0 bytes still ask for 6.
  int size = (count - 1) / 3 * 4 + 5;
  // 45 bytes make 60 characters and one two-character break. For them the size is 56 + 5 + 3 = 64,
  // of which Encode fills 63.
  if (m_bLineBreaks) size += count / 45 * 2 + 1;
  return size;
}

int CBase64Coder::Encode(const BYTE* data, char* output, int count) const {
  if (output == nullptr) return 0;
  if (data == nullptr || count < 0) count = 0;
  char* out = output;
  const int full = count / 3;
  for (int group = 0; group < full; ++group) {
    const BYTE* in = data + group * 3;
    const unsigned v = (static_cast<unsigned>(in[0]) << 16) | (static_cast<unsigned>(in[1]) << 8) | in[2];
    *out++ = kAlphabet[(v >> 18) & 63];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = kAlphabet[(v >> 6) & 63];
    *out++ = kAlphabet[v & 63];
    if (m_bLineBreaks && (group + 1) * 3 % 45 == 0) {
      *out++ = '\n';
      *out++ = '\r';
    }
  }
  const int left = count - full * 3;
  if (left > 0) {
    const BYTE* in = data + full * 3;
    // Missing bytes count as zero: 'A' and 'B' give 0x414200, whose sextets 16, 20 and 8 become
    // "QUI", and "=" fills the group.
    const unsigned v = (static_cast<unsigned>(in[0]) << 16) | (left > 1 ? static_cast<unsigned>(in[1]) << 8 : 0u);
    *out++ = kAlphabet[(v >> 18) & 63];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    *out++ = '=';
  }
  *out++ = 0;
  // The count includes the ending zero.
  return static_cast<int>(out - output);
}

int CBase64Coder::GetDecodedSize(const char* text) const {
  if (text == nullptr) return -1;
  int size = 0;
  const char* p = text;
  for (;;) {
    // Blanks may stand only between groups; one inside a group makes the text malformed.
    p = SkipBlanks(p);
    if (*p == 0) return size;
    if (Value(p[0]) < 0 || Value(p[1]) < 0) return -1;  // "=" included
    if (p[2] == '=') return size + 1;
    if (Value(p[2]) < 0) return -1;
    if (p[3] == '=') return size + 2;
    if (Value(p[3]) < 0) return -1;
    size += 3;
    p += 4;
  }
}

int CBase64Coder::Decode(const char* text, BYTE* output, int capacity) const {
  if (text == nullptr || output == nullptr || capacity <= 0) return 0;
  int written = 0;
  const char* p = text;
  auto put = [&](BYTE b) {
    // The loop checks for room only between groups, so this test drops the bytes of a group that
    // no longer fit.
    if (written < capacity) output[written++] = b;
  };
  while (written < capacity) {
    p = SkipBlanks(p);
    const int v0 = Value(p[0]);
    if (v0 < 0) break;  // the end, "=" or a stranger
    const int v1 = Value(p[1]);
    if (v1 < 0) break;
    if (p[2] == '=') {
      put(static_cast<BYTE>(v0 << 2 | v1 >> 4));
      break;
    }
    const int v2 = Value(p[2]);
    if (v2 < 0) break;
    if (p[3] == '=') {
      put(static_cast<BYTE>(v0 << 2 | v1 >> 4));
      // "QUI=" has the values 16, 20 and 8: the first byte is 64 | 1 = 65, this one 4 << 4 | 2 =
      // 66.
      put(static_cast<BYTE>((v1 & 15) << 4 | v2 >> 2));
      break;
    }
    const int v3 = Value(p[3]);
    if (v3 < 0) break;
    put(static_cast<BYTE>(v0 << 2 | v1 >> 4));
    put(static_cast<BYTE>((v1 & 15) << 4 | v2 >> 2));
    put(static_cast<BYTE>((v2 & 3) << 6 | v3));
    p += 4;
  }
  return written;
}
