#pragma once
// The slide show's picture transitions and the definition file that lists
// them ("Crossfades.xml" in "VideoFX\SlideShow" below the program): a
// cross-dissolve ("X_Fade"), a fade through black ("BlackCut") and two
// wipes along an 8-bit grey mask picture named in the file
// ("AlphaThreshold", "AlphaSmooth"). Frames are 24-bit bottom-up bits;
// the position runs from 0 (the old picture) to 255 (the new one).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/base/Types.h"
#include "video/VideoComposition.h"

using CrossfadeAttributes = std::vector<std::pair<std::string, std::string>>;

class CVideoCrossfadeBase : public IVideoCrossfade {
 public:
  int GetId() override { return m_id; }
  const std::wstring& GetName() const { return m_name; }
  virtual void Configure(const CrossfadeAttributes& attributes);
  // Writes the transition's picture for `position` into `newFrame`.
  virtual void Apply(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int position) = 0;
  // The engine's call: the frame holds the outgoing picture and receives
  // the result; `level` is the slide show's fade level (255 at the start of
  // the change, the outgoing picture whole).
  void Blend(BYTE* frame, const BYTE* incoming, int width, int height, int level) override;

 protected:
  int m_id = 0;
  std::wstring m_name;
};

class CVCFFade : public CVideoCrossfadeBase {
 public:
  void Apply(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int position) override;
};

class CVCFBlackCut : public CVideoCrossfadeBase {
 public:
  void Apply(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int position) override;
};

class CVCFAlphaBmp : public CVideoCrossfadeBase {
 public:
  explicit CVCFAlphaBmp(std::wstring folder) : m_folder(std::move(folder)) {}
  void Configure(const CrossfadeAttributes& attributes) override;
  void Apply(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int position) override;
  virtual void PrepareFrame(int, int, int) {}
  virtual void BlendMask(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int position) = 0;
  std::wstring GetMaskPath(const std::wstring& fileName) const;
  bool IsMaskLoaded() const { return m_maskLoaded != 0; }

 protected:
  bool LoadMask();
  bool ScaleMask(int width, int height);
  // The scaled mask's value at a pixel (row from the bottom).
  BYTE MaskAt(int x, int row) const {
    return m_scaled[static_cast<size_t>(row) * ((m_scaledWidth + 3) & ~3) + x];
  }

  std::wstring m_folder;  // ends in a separator
  int m_scaledWidth = 0, m_scaledHeight = 0;
  std::wstring m_maskFile;
  int m_maskLoaded = 0;
  int m_maskWidth = 0, m_maskHeight = 0;
  std::vector<BYTE> m_loaded;  // bottom-up rows padded to 4
  std::vector<BYTE> m_scaled;
};

class CVCFAlphaCut : public CVCFAlphaBmp {
 public:
  using CVCFAlphaBmp::CVCFAlphaBmp;
  void Configure(const CrossfadeAttributes& attributes) override;
  void BlendMask(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int position) override;

 private:
  int m_border = 0;
};

class CVCFAlphaSmooth : public CVCFAlphaBmp {
 public:
  using CVCFAlphaBmp::CVCFAlphaBmp;
  void Configure(const CrossfadeAttributes& attributes) override;
  void BlendMask(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int position) override;

 private:
  int m_srcEnd = 152, m_dstStart = 96, m_high = 152, m_low = 96, m_border = 0;
};

// UTF-8 to single bytes: the German letters to Windows-1252, any other
// sequence to its first byte.
std::string ToSingleByteText(const std::string& utf8);

// The reader of the definition file: two passes of one expat parser over
// the file's bytes, the first counting the usable entries below the root,
// the second making them (never more than the first counted).
class CrossfadeReader {
 public:
  // The program's own definition file (GetDefinitionPath).
  CrossfadeReader();
  explicit CrossfadeReader(std::wstring definitionPath);
  ~CrossfadeReader();
  CrossfadeReader(const CrossfadeReader&) = delete;
  CrossfadeReader& operator=(const CrossfadeReader&) = delete;

  // "Crossfades.xml" in "VideoFX\SlideShow" below the program file's folder.
  static std::wstring GetDefinitionPath();
  // The entries in file order; empty when the file is missing, empty,
  // larger than 0x9FFFFF bytes, not well-formed or without usable entries.
  std::vector<std::unique_ptr<CVideoCrossfadeBase>> ReadCrossfades();
  // A cross-dissolve or a fade through black always; a wipe when its mask
  // (its "File" beside the definition file) is an 8-bit uncompressed BMP,
  // and a smooth wipe only when neither of its ranges has no width.
  bool IsUsableEntry(const std::string& name, const CrossfadeAttributes& attributes) const;
  const std::wstring& GetPath() const { return m_path; }

 private:
  bool MaskFileUsable(const CrossfadeAttributes& attributes) const;
  // The entry of the element at the next index.
  void CreateCrossfade(const std::string& name, const CrossfadeAttributes& attributes);
  bool PrepareParser();
  bool ParseAll();
  static void OnStartElement(void* user, const char* name, const char** attributes);
  static void OnEndElement(void* user, const char* name);

  void* m_parser = nullptr;
  bool m_parserCreated = false;
  std::string m_bytes;
  std::wstring m_path;
  std::wstring m_folder;  // of the definition file, with its separator
  int m_countingPass = 0;
  int m_count = 0;
  int m_index = 0;
  int m_depth = 0;
  std::vector<std::unique_ptr<CVideoCrossfadeBase>> m_entries;
};

// Reads "Crossfades.xml" of `folder` (ending in a separator); the masks
// are looked for there too. Empty when the file cannot be read, is not
// well-formed or has no usable entry.
std::vector<std::unique_ptr<CVideoCrossfadeBase>> LoadCrossfades(const std::wstring& folder);
