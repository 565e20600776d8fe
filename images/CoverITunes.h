#pragma once
// Covers from the artwork cache files of the Apple media player's library:
// the picture of a file's last "item" atom, saved as a picture file or
// written into a track's tags (a PNG as a JPEG of quality 90).
//
// The file is a sequence of atoms (a 32-bit big-endian size that counts
// its own 8-byte head, then a four-character type). An "item" atom holds
// at 8 the offset of its picture from the atom's start, at 48 the format
// code ("PNGf" or 00 00 00 0D for JPEG), at 56 and 60 width and height;
// the picture is the rest of the atom. Atoms whose size is below 8 or runs
// past the file, item heads that are shorter than their fields or longer
// than their atom, and pictures above 10 MiB end the walk as unreadable.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Windows.h"

// The base of the cover-file readers.
class CCoverBase {
 public:
  CCoverBase() = default;
  CCoverBase(const CCoverBase&) = delete;
  CCoverBase& operator=(const CCoverBase&) = delete;
  virtual ~CCoverBase();
  virtual void Close();
  virtual bool Open(const std::wstring& path) = 0;
  virtual bool SaveAs(const std::wstring& path) = 0;
  virtual bool ApplyToFile(const std::wstring& trackPath, bool refresh) = 0;

 protected:
  HANDLE m_file = INVALID_HANDLE_VALUE;
  std::wstring m_path;
};

class CCoverITunes : public CCoverBase {
 public:
  enum EFormat : std::uint32_t { eUnknown = 0, eJpeg = 1, ePng = 2 };

  // Opens the artwork file (others may not write it meanwhile) and walks
  // its atoms; false when it cannot be opened or holds no usable picture.
  bool Open(const std::wstring& path) override;
  // Reads the picture's bytes (once).
  bool LoadData();
  // The picture into a new file: the path with the picture's extension;
  // an existing file is not replaced.
  bool SaveAs(const std::wstring& path) override;
  // The picture into the track's tags (MP3 or MP4), a PNG as a JPEG.
  bool ApplyToFile(const std::wstring& trackPath, bool refresh) override;
  // "jpg", "png" or empty.
  const wchar_t* GetExtension() const;
  EFormat GetFormat() const { return m_format; }
  const std::vector<BYTE>& GetData() const { return m_data; }

 private:
  bool ParseAtoms();

  EFormat m_format = eUnknown;
  std::vector<BYTE> m_data;
  bool m_loaded = false;
  std::uint64_t m_length = 0;
  std::uint64_t m_offset = 0;
};
