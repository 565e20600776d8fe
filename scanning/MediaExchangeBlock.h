#pragma once
// The block another program of the same user hands over to the media
// hand-over's local server: the use case's number (32-bit little-endian),
// then the counted file list as the use-case registry packs it, with its
// words in place of the pointer: the kind 16, a zero word, the byte size of
// the names and the names themselves (UTF-16LE, each ended by a zero unit,
// one after the other, nothing behind the last).
//
// The block comes from outside and is read strictly: every size is checked
// against what is there, the list and each name are bounded, a name must be
// a valid UTF-16 text without a zero inside it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

inline constexpr size_t kMaxMediaExchangeFiles = 1000;
inline constexpr size_t kMaxMediaExchangePathChars = 1024;
inline constexpr size_t kMediaExchangeHeaderBytes = 16;
inline constexpr size_t kMaxMediaExchangeBlockBytes =
    kMediaExchangeHeaderBytes + kMaxMediaExchangeFiles * (kMaxMediaExchangePathChars + 1) * 2;

// S_OK with the use case and the names in their order; E_INVALIDARG for a
// block that does not keep to the form or its bounds (nothing is handed
// back then).
HRESULT ReadMediaExchangeBlock(const uint8_t* data, size_t size, LONG& useCase, OvOSAL::OvStringList& names);
// The block of a use case and its names (a sending program's side).
std::vector<uint8_t> WriteMediaExchangeBlock(LONG useCase, const OvOSAL::OvStringList& names);
