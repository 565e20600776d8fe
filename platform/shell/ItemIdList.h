#pragma once
// Item identifier lists (PIDLs) and the IL* helpers of shell32.
//
// A list is one self-contained block: SHITEMIDs (a 16-bit byte count that
// includes itself, then the item's data) ended by a count of 0. Nothing in
// a list points anywhere, so lists may be copied, stored and compared as
// bytes. Blocks come from CoTaskMemAlloc (the shell's allocator); free them
// with ILFree or CoTaskMemFree.
//
// The namespace these lists walk: the desktop (the empty list) holds
// "Arbeitsplatz" (the computer, CSIDL_DRIVES), network shares
// ("\\server\share") and the files of the desktop folder; the computer
// holds the mapped drives; a drive or folder holds its files and folders.
// What an item's data looks like is this layer's business (see
// ItemIdList.cpp); callers only hand lists back.

#include "platform/win32/base/Types.h"

#pragma pack(push, 1)
typedef struct _SHITEMID {
  USHORT cb;  // bytes of this id, cb included
  BYTE abID[1];
} SHITEMID, *LPSHITEMID;
typedef const SHITEMID* LPCSHITEMID;

typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST;
#pragma pack(pop)

typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCUIDLIST_ABSOLUTE;
typedef ITEMIDLIST* PIDLIST_RELATIVE;
typedef const ITEMIDLIST* PCIDLIST_RELATIVE;
typedef const ITEMIDLIST* PCUIDLIST_RELATIVE;
typedef ITEMIDLIST* PITEMID_CHILD;
typedef const ITEMIDLIST* PCITEMID_CHILD;
typedef const ITEMIDLIST* PCUITEMID_CHILD;
typedef const PCUITEMID_CHILD* PCUITEMID_CHILD_ARRAY;

// Bytes of the whole list including the terminating 0 count (0 for null).
UINT ILGetSize(PCUIDLIST_RELATIVE list);
// The id after `list`'s first one; null at the end or for null.
PIDLIST_RELATIVE ILGetNext(PCUIDLIST_RELATIVE list);
// The last id (the list itself when empty); null for null.
PITEMID_CHILD ILFindLastID(PCUIDLIST_RELATIVE list);
// Cuts the last id off in place; FALSE for an empty or null list.
BOOL ILRemoveLastID(PIDLIST_RELATIVE list);
// New blocks (null for a null source or when memory runs out).
PIDLIST_RELATIVE ILClone(PCUIDLIST_RELATIVE list);
PITEMID_CHILD ILCloneFirst(PCUIDLIST_RELATIVE list);
// first + second; either may be null (then a copy of the other).
PIDLIST_ABSOLUTE ILCombine(PCIDLIST_ABSOLUTE first, PCUIDLIST_RELATIVE second);
// Equal when both name the same item (file names compare without case).
BOOL ILIsEqual(PCIDLIST_ABSOLUTE a, PCIDLIST_ABSOLUTE b);
// parent is a leading part of child; with immediate, exactly one id shorter.
BOOL ILIsParent(PCIDLIST_ABSOLUTE parent, PCIDLIST_ABSOLUTE child, BOOL immediate);
inline BOOL ILIsEmpty(PCUIDLIST_RELATIVE list) { return !list || list->mkid.cb == 0; }
// The id list of a path that exists; null otherwise. Free with ILFree.
PIDLIST_ABSOLUTE ILCreateFromPathW(LPCWSTR path);
void ILFree(PIDLIST_RELATIVE list);
