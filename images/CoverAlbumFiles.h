#pragma once
// A cover found for one title goes into the tags of the other MP3 and MP4
// files of its album: the library's audio files of that album on the
// user's volumes. Files that already carry a picture are replaced only
// when the user says so, and a large batch is confirmed first. GUI thread.

#include <string>

#include "media/EasyPicViewer.h"
#include "media/FileInfo.h"

// The questions (MessageBoxW's answer): "replace" (Yes/No) and the batch
// question with the file count. Replaced by tests.
struct SAlbumFilesQuestions {
  int (*replace)(const std::wstring& text) = nullptr;
  int (*batch)(const std::wstring& text, int count) = nullptr;
};
SAlbumFilesQuestions SetAlbumFilesQuestions(const SAlbumFilesQuestions& questions);

// The picture as a tag carries it: JPEG and PNG as they are, any other
// picture decoded and written as PNG. False when it has no data or cannot
// be decoded.
bool CoverPictureForTag(const CEasyPicViewer& picture, CEasyPicViewer& tag);

// Writes the picture into the record's file (no album) or into the album's
// files, leaving out the file at `leaveOut` (case ignored; null for none).
// True when the last write succeeded, or, for an album, when only the file
// left out belongs to it.
bool WriteCoverToAlbumFiles(const CEasyPicViewer& picture, const CFileInfo& record, const wchar_t* leaveOut);
