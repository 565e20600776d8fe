/*
 * Joins a folder and a file name into one path and loads that picture, emptying the target first
 * so that a failed load leaves it without pixels.
 */
#include "visuals/pictures/PictureFolder.h"

#include "skin/drawing/DIB.h"

int LoadPictureFromFolder(const wchar_t* fileName, const std::wstring& folder, COV_DIB* picture) {
  if (picture == nullptr) return 0;
  picture->Free();
  if (fileName == nullptr || *fileName == L'\0') return 0;
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path.push_back(L'\\');
  path += fileName;
  if (!picture->LoadFromFile(path.c_str(), 0) || picture->IsEmpty()) {
    picture->Free();
    return 0;
  }
  return 1;
}
