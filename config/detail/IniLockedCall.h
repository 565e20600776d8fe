#pragma once
// The locked call of COVIniFile: every operation runs under the content's
// lock; a handle that holds the lock (lockHeld) does not take it again.
#define INI_LOCKED(failure)                                              \
  CBaseInternLock scoped(content ? &content->lock : nullptr, lockHeld); \
  if (!scoped.IsLocked()) return failure
#define INI_WRITE_LOCKED(failure) \
  INI_LOCKED(failure);            \
  if (content->IsReadOnly()) return failure
