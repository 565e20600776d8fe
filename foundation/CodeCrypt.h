#pragma once
// CCodeCrypt: the reversible scramble of the stored share texts (share path
// and user name in "UNCPath.ini"). It hides the texts from a casual reader
// and nothing more: it is keyed by a record every installation shares, so
// it is no protection for secrets. Passwords are therefore kept with the
// data protection calls instead (see UNCConnection.h); the scramble is read
// for them only to take over files of the older form.
//
// A buffer of n bytes (n even, a = n / 2 words) goes through L rounds (L =
// the key's length): a bit permutation of the whole buffer (bit j moves to
// (K[i] + j * T[i mod M]) mod 16a), then the first or second half X is
// XOR-ed with the CRC-32 of the other half Y repeated, and with the key from
// K[i]; X and Y exchange roles. T holds odd primes above 65536, so every
// permutation is a bijection for buffers below 65536 words (longer ones are
// refused).

#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

class CCodeCrypt {
 public:
  // The process-wide key record. Outside a scrambling operation its
  // strings are held XOR-ed with the mask (0: plain). Version 0: the key's
  // length is that of its zero-terminated text. Mode 1 is the only mode
  // that scrambles.
  struct KeyRecord {
    DWORD version = 1;
    BYTE mask = 0;
    DWORD mode = 1;
    std::vector<BYTE> key;
    std::vector<std::vector<BYTE>> further;  // unused here
  };

  // In place. False, nothing changed: null data, n not positive or odd, no
  // record, an empty key, a mode other than 1, or a buffer too long.
  static bool Scramble(BYTE* data, int length, KeyRecord* record);
  static bool Unscramble(BYTE* data, int length, KeyRecord* record);

  // The record built at start-up; callers hold KeyLock() while they use it.
  static KeyRecord& ProcessKeyRecord();
  static CRITICAL_SECTION& KeyLock();
  // Replaces the process record (installation configuration); the key is
  // given plain and masked here.
  static void SetProcessKey(const std::vector<BYTE>& key, BYTE mask, DWORD version = 1, DWORD mode = 1);
};
