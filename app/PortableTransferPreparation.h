#pragma once
// The preparation of files sent to a portable device from the navigator:
// with "UseEncoder" set (the device settings' "Immer konvertieren") the
// batch converter converts every audio file with the conversion's encoder
// settings, at once and without its dialog, into a folder of its own in
// the program's temporary folder; with "UseRenameMask" set the new files
// are named by the chosen built-in mask. Other files are passed on
// unchanged. The navigator copies what comes out.

class CFileInfoArray;

// 1 on success with the files to send in `out`.
bool PreparePortableTransfer(CFileInfoArray& in, CFileInfoArray& out);
