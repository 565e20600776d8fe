#pragma once
// The pictures' thumbnails come from the thumbnail maker over the photo
// preview store.

void InstallPictureThumbnails();
