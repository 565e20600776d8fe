#pragma once
// The C runtime's wide file calls with MSVC's behaviour, over Windows paths.
//
// _wfopen returns an ordinary host FILE* (wide calls, fseek, ftell work).
// With "ccs=UTF-8", "ccs=UTF-16LE" or "ccs=UNICODE" the stream is wide
// oriented and converts between wchar_t and the file's encoding: an
// existing BOM decides the encoding and is skipped (it overrides the ccs
// flag); a new or empty file gets one (EF BB BF for UTF-8, FF FE for
// UTF-16LE); ccs=UNICODE means UTF-16LE for new files and files without a
// BOM. Text opened only for reading ("r", "rt", "r, ccs=...") reads as MSVC's
// text mode does: CR LF becomes LF (a lone CR stays), and ANSI text ends at
// a Ctrl+Z; the stream holds that translated text, so ftell counts in it.
// Deliberately different from MSVC: text written through these streams
// keeps LF line ends (glibc has no newline translation), and streams opened
// for both reading and writing ("r+", "w+", "a+") do not fold CR LF.
// Streams do not take part in CreateFileW's share modes (MSVC opens them
// sharing read and write, so only exclusive openers would notice).

#include <cstdio>

#include "platform/win32/base/Types.h"

typedef int errno_t;

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

FILE* _wfopen(const wchar_t* filename, const wchar_t* mode);
errno_t _wfopen_s(FILE** pFile, const wchar_t* filename, const wchar_t* mode);
// Modes 0 (exists), 2 (writable: not read-only), 4 (readable), 6 (both);
// 0 or -1 with errno ENOENT / EACCES / EINVAL.
int _waccess(const wchar_t* path, int mode);
errno_t _waccess_s(const wchar_t* path, int mode);
int _wremove(const wchar_t* path);
// Fails with EACCES when the new name exists, as MSVC's rename does.
int _wrename(const wchar_t* oldName, const wchar_t* newName);
int _wmkdir(const wchar_t* path);
int _wrmdir(const wchar_t* path);
int _wchdir(const wchar_t* path);
// A component longer than its buffer (_MAX_DRIVE, _MAX_DIR, _MAX_FNAME,
// _MAX_EXT for the plain forms) empties every component: errno ERANGE.
void _wsplitpath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext);
errno_t _wsplitpath_s(const wchar_t* path, wchar_t* drive, size_t driveCount, wchar_t* dir, size_t dirCount,
                      wchar_t* fname, size_t fnameCount, wchar_t* ext, size_t extCount);
void _wmakepath(wchar_t* path, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname, const wchar_t* ext);
errno_t _wmakepath_s(wchar_t* path, size_t count, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname,
                     const wchar_t* ext);
// With a null buffer the result is malloc'ed (free it with free()).
wchar_t* _wfullpath(wchar_t* absPath, const wchar_t* relPath, size_t maxLength);
wchar_t* _wgetcwd(wchar_t* buffer, int maxlen);
// The running program's full path in its mapped form (a buffer owned by the
// runtime, valid for the life of the process).
errno_t _get_wpgmptr(wchar_t** pValue);
