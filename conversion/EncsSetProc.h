#pragma once
// CEncsSetProc: the stored parameter blocks of the encoder types, one set
// per place that encodes (conversion and ripping, portable devices,
// recording, burning, ringtones). Each block is the raw parameter area of
// an EncoderSettings record, kept as a binary value of the per-user program
// ini, section by set, key by encoder type.
//
// The flags are process-wide. Callers select the set with SetCurrentSet;
// the last selection wins for every thread.
//
// Locks: one recursive lock guards the cache, the marks and the current
// set; it is taken alone and stays held while the ini is read or written.

#include <cstdint>

#include "platform/win32/base/Types.h"

struct EncoderSettings;

class CEncsSetProc {
 public:
  static constexpr int kSetCount = 5;
  static constexpr int kTypeSlots = 256;

  // The current set (0..4) and, when asked, the skip-cache-once mark: the
  // next successful Load does not count its type as cached.
  static void SetCurrentSet(int index, bool skipCacheOnce = false);
  static int GetCurrentSet();
  static void SetSkipCacheOnce(bool skip);

  // Fills `params` with the stored block of `type` in the current set; true
  // when the caller's block now holds stored values. Type 13 reads its
  // 8-byte pair into the process-wide ACM values and answers false.
  static bool Load(int type, BYTE* params);
  // Removes the type's value from the current set and clears its marks;
  // false only for a type without a key.
  static bool Reset(int type);
  // Writes the record's parameter block when its type is marked to-save in
  // the current set; the next Load reads the file again.
  static bool Save(const EncoderSettings* record);
  static bool Write(int type, const void* data, unsigned size);
  static bool GetKey(int type, unsigned* size, const wchar_t** key);
  // Marks a type whose defaults were written so that Save stores them.
  static void MarkToSave(int type);
  static bool IsCached(int type);
  static bool IsToSave(int type);
  // The section name of a set; null outside 0..4.
  static const wchar_t* SectionOf(int set);

  // The pair type 13 keeps instead of a parameter block.
  static void GetAcmPair(int32_t pair[2]);
  static void SetAcmPair(const int32_t pair[2]);
  // The value the AAC encoder types use (15 at start).
  static int GetAacValue();
  static void SetAacValue(int value);

  // Forgets every mark (tests).
  static void ClearMarks();
};
