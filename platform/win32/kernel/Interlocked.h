/*
 * Provides atomic arithmetic, bit operations, exchanges and compare-exchanges on 32-bit, 64-bit
 * and pointer-sized variables, with unsigned overloads for some of them. Each function is a single
 * builtin on the caller's variable, and nothing is stored between calls. What differs is the
 * answer: Increment, Decrement and Add return the new value, while the Exchange, And, Or and Xor
 * forms return the old one. Callers build on that difference, so fetch_add and add_fetch must not
 * be swapped.
 */
#pragma once
// The Interlocked family over the compiler's atomic builtins. Windows gives
// every one of them full-barrier semantics, so they all use SEQ_CST; the
// operands are the caller's own (volatile) variables, as on Windows.

#include "platform/win32/base/Types.h"

// Overflow wraps without undefined behaviour: incrementing 0x7FFFFFFF gives the most negative
// LONG.
inline LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition.
inline LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// With *target at 10 and value 5 this returns 15, where InterlockedExchangeAdd returns 10; both
// leave 15 behind.
inline LONG InterlockedAdd(volatile LONG* target, LONG value) {
  return __atomic_add_fetch(target, value, __ATOMIC_SEQ_CST);
}
// Stores `exchange` when *target equals `comparand`; returns the old value either way.
inline LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  // On failure the builtin writes the current value into the local comparand; on success comparand
  // already equals the old value. Returning it is right in both cases. The false asks for the
  // strong form, which does not fail spuriously.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline LONG InterlockedAnd(volatile LONG* target, LONG value) { return __atomic_fetch_and(target, value, __ATOMIC_SEQ_CST); }
// Or-ing 4 into 1 stores 5 and returns 1, so the caller can tell whether the bit was already set.
inline LONG InterlockedOr(volatile LONG* target, LONG value) { return __atomic_fetch_or(target, value, __ATOMIC_SEQ_CST); }
inline LONG InterlockedXor(volatile LONG* target, LONG value) { return __atomic_fetch_xor(target, value, __ATOMIC_SEQ_CST); }

inline LONGLONG InterlockedIncrement64(volatile LONGLONG* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedDecrement64(volatile LONGLONG* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchange64(volatile LONGLONG* target, LONGLONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchangeAdd64(volatile LONGLONG* target, LONGLONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedAdd64(volatile LONGLONG* target, LONGLONG value) {
  return __atomic_add_fetch(target, value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedCompareExchange64(volatile LONGLONG* target, LONGLONG exchange, LONGLONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline LONGLONG InterlockedAnd64(volatile LONGLONG* target, LONGLONG value) {
  return __atomic_fetch_and(target, value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedOr64(volatile LONGLONG* target, LONGLONG value) {
  return __atomic_fetch_or(target, value, __ATOMIC_SEQ_CST);
}

// The volatile belongs to the pointer variable being swapped, not to the data it points to.
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

inline void MemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

// The unsigned forms Windows' C++ headers add as overloads.
inline DWORD InterlockedIncrement(volatile DWORD* target) { return __atomic_add_fetch(target, 1u, __ATOMIC_SEQ_CST); }
inline DWORD InterlockedDecrement(volatile DWORD* target) { return __atomic_sub_fetch(target, 1u, __ATOMIC_SEQ_CST); }
inline DWORD InterlockedExchange(volatile DWORD* target, DWORD value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline DWORD InterlockedExchangeAdd(volatile DWORD* target, DWORD value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// Callers detect success by comparing the result with the comparand they passed.
inline DWORD InterlockedCompareExchange(volatile DWORD* target, DWORD exchange, DWORD comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
