#pragma once
// The counted allocator of the audio code (memory types 0 to 40): decoders,
// encoders, effects and the player take their large blocks from it, so the
// program can tell how much each kind of buffer holds.

#include "platform/win32/base/Types.h"

constexpr int kGlobalMemoryTypes = 41;
// Zeroed memory of `size` bytes counted under `type`; null (after a
// message) when there is none. Types 8, 30 and 31 get an address that is
// 8 modulo 16.
void* MyAllocGlobalPtr(int size, int type);
// Frees a block of MyAllocGlobalPtr. The block knows its own size, so a
// caller's size that differs from the allocation's cannot send it to the
// wrong allocator or skew the totals.
void MyFreeGlobalPtr(void* pointer, int size, int type);
// The bytes counted under a type now (with each block's 24 extra bytes).
long GetGlobalMemoryTotal(int type);

// How the allocator tells the user of a wrong call or of no memory: a
// message box with the text, the box type and the text's string id (0 for
// the internal errors). The application installs its message box; without
// one the text goes to standard error.
using GlobalMemoryMessage = int (*)(const wchar_t* text, UINT type, UINT id);
void SetGlobalMemoryMessage(GlobalMemoryMessage show);
