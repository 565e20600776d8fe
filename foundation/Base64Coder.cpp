#include "foundation/Base64Coder.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int CBase64Coder::EncodedSize(int count) const {
  if (count < 0) return 0;
  int size = (count + 2) / 3 * 4;
  if (m_bLineBreaks) size += (count + 44) / 45 * 2;
  return size + 1;
}

int CBase64Coder::Encode(const BYTE* input, int count, char* output) const {
  if (output == nullptr || count < 0 || (input == nullptr && count > 0)) return 0;
  char* out = output;
  for (int at = 0; at < count; at += 3) {
    const int left = count - at;
    const unsigned v = (static_cast<unsigned>(input[at]) << 16) | (left > 1 ? input[at + 1] << 8 : 0) |
                       (left > 2 ? input[at + 2] : 0);
    *out++ = kAlphabet[(v >> 18) & 63];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    *out++ = left > 2 ? kAlphabet[v & 63] : '=';
    // 45 input bytes make one line of 60 characters.
    if (m_bLineBreaks && ((at + 3) % 45 == 0 || at + 3 >= count)) {
      *out++ = '\r';
      *out++ = '\n';
    }
  }
  *out++ = 0;
  return static_cast<int>(out - output);
}

int CBase64Coder::Decode(const char* text, BYTE* output, int capacity) const {
  if (text == nullptr || output == nullptr || capacity <= 0) return 0;
  int written = 0;
  unsigned bits = 0;
  int count = 0;
  for (const char* p = text; *p && written < capacity; ++p) {
    if (IsBlank(*p)) continue;
    const int v = Value(*p);
    if (v < 0) break;  // "=" or a character outside the alphabet
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      output[written++] = static_cast<BYTE>((bits >> count) & 0xFF);
    }
  }
  return written;
}

int CBase64Coder::CheckSize(const char* text) const {
  if (text == nullptr) return -1;
  int symbols = 0, pads = 0;
  for (const char* p = text; *p; ++p) {
    if (IsBlank(*p)) continue;
    if (*p == '=') {
      ++pads;
      continue;
    }
    if (pads > 0 || Value(*p) < 0) return -1;  // data after an end mark, or a stranger
    ++symbols;
  }
  if (pads > 2 || (symbols + pads) % 4 != 0) return -1;
  if (symbols % 4 == 1) return -1;
  return symbols * 6 / 8;
}
