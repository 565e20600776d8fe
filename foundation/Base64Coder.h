#pragma once
// CBase64Coder: Base64 with the standard alphabet and "=" end marks.

#include "platform/win32/base/Types.h"

class CBase64Coder {
 public:
  CBase64Coder() = default;
  virtual ~CBase64Coder() = default;

  // A line break "\r\n" after every 45 input bytes when set (the default).
  void SetLineBreaks(bool on) { m_bLineBreaks = on; }
  bool GetLineBreaks() const { return m_bLineBreaks; }

  // Bytes Encode writes for `count` input bytes, the terminator included.
  int EncodedSize(int count) const;
  // Writes the text and a terminating zero into `output` (EncodedSize bytes);
  // returns the length written including the terminator; 0 for bad input.
  int Encode(const BYTE* input, int count, char* output) const;
  // Skips blanks, tabs, CR and LF; stops at the end, at "=", at the first
  // character outside the alphabet or when `capacity` is reached. Returns
  // the number of bytes written.
  int Decode(const char* text, BYTE* output, int capacity) const;
  // The decoded size of a text, or -1 when it is not valid Base64.
  int CheckSize(const char* text) const;

 private:
  bool m_bLineBreaks = true;
};
