#pragma once
// The key set of the enciphered data files (station lists, favourites and
// the other documents the maker's services send). It is a setting: the
// default is the set the program was built with, and a configured set takes
// its place. Until the typed settings objects exist, the configured value is
// read from the registry, HKEY_CURRENT_USER\Software\Orvel\Crypt, binary
// value "DataFileKeys"; a value set in the process (SetDataFileKeySet) wins
// over both. The settings object can take this over by calling
// SetDataFileKeySet with its value at load time.
//
// A key set: 4-byte little-endian length n of a PRIVATEKEYBLOB
// (RSA key exchange pair), the n blob bytes, then a SIMPLEBLOB (CALG_RC2,
// sealed with CALG_RSA_KEYX under that pair). Malformed configured sets are
// ignored in favour of the default.

#include <vector>

#include "platform/win32/base/Types.h"

namespace OvOSAL {

// The key set in force.
std::vector<BYTE> GetDataFileKeySet();
// The built-in default (388 bytes).
const std::vector<BYTE>& DefaultDataFileKeySet();
// Sets the in-process value; an empty set returns to registry/default.
// False (nothing changed) for a set that is not of the form above.
bool SetDataFileKeySet(const std::vector<BYTE>& keySet);
// Whether a set has the outer form: length field and both parts present.
bool IsWellFormedKeySet(const std::vector<BYTE>& keySet);

}  // namespace OvOSAL
