#pragma once
// A picture of a program folder by its file name ("Palette\\" holds the
// tag pictures of the video overlay and the power meter's pictures).

#include <string>

class COV_DIB;

// Empties `picture` and reads the file `fileName` of `folder` (a separator
// is put between them when the folder has none at its end) into it, JPEG,
// BMP or PNG by the name's extension. Non-zero when the picture holds
// pixels afterwards; 0 (and the picture empty) for a missing or unreadable
// file, an unknown extension or no name.
int LoadPictureFromFolder(const wchar_t* fileName, const std::wstring& folder, COV_DIB* picture);
