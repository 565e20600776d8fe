// Fuzz target of the picture side-car reader. Built with AddressSanitizer
// and UBSan around its own copy of the reader, it writes mutated side-car
// files (a file with every entry, its bytes changed, lines doubled, cut at
// random lengths, and pure noise), reads every value through both views and
// checks what the readers promise: texts within 255 characters, a palette
// of 0 to 2, a red-eye index in its range.
//
//   fuzz_jpx_reader [--iterations N] [--seconds S] [--seed X]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/win32/files/PathMapping.h"
#include "visuals/pictures/JpxFile.h"

namespace fs = std::filesystem;

namespace {

// Brightness stands in three sections, so a damaged heading can move a value into another group.
// RE_Rect1 and RE_Rect2 are left out to give the red-eye search a gap to cross.
const char kSeed[] =
    "[Detail]\nLeft=0.1\nTop=0.2\nRight=0.9\nBottom=0.8\nRotation=12.5\n"
    "[BrightnessTrafos]\nBrightness=5\nContrast=-3\nGamma=2\n"
    "[SelectiveBrightness]\nGammaOnLights=1\nGammaOnMidtones=2\nGammaOnShadows=3\n"
    "[ColorCorrection]\nStrength=9\n[Color]\nTemperatureAdjust=4\n"
    "[HSVCorrection]\nHue=1\nSaturation=2\nBrightness=3\nReplaceHue=4\n"
    "[AutoLevel]\nUseAutoLevel=1\nUseAutoKontrast=1\nalBMin=1\nalGMin=2\nalRMin=3\nalBMax=250\nalGMax=251\nalRMax=252\n"
    "[WhiteBalance]\nbDoWhiteBalance=1\nTargetClr=FFFFFFFFFFFF\n"
    "[ColorPalette]\nbUseColorPalette=1\nColorPalette=Sepia\n"
    "[Blur_Sharp]\nbDoBlurSharp=1\nParameter=-9000\n[ViewSettings]\nPanoramaScrolling=1\n"
    "[RawParameter]\nBlackPoint=7\nBrightness=11\nHalfSizeColorImage=1\nHightlight=1\nUseCameraWhiteBalance=1\n"
    "WholeImageWhiteBalance=1\nInterpolationQuality=3\n"
    "[RedEyeProcessing]\nRE_Rect0=1\nRE_Rect3=2\n[Description]\nComment=Ein Bild am See\n";

// Aborting skips the clean-up in main, so the side-car named in the message stays on disk and can
// be read again.
void Check(bool ok, const char* what, const std::string& file) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_jpx_reader: %s broken by %s\n", what, file.c_str());
  std::abort();
}

// Most results are dropped on purpose: the calls are made for the sanitizers to watch, and only
// the values with a promised range go through Check. The host path serves the messages alone.
void ReadAll(CJpxFile& f, const std::string& host) {
  double l, r, t, b;
  f.GetDetail(&l, &r, &t, &b);
  f.GetDetailWidth();
  f.GetDetailHeight();
  f.GetRotation();
  f.HasRotation();
  f.GetBrightness(), f.GetContrast(), f.GetGamma();
  f.GetGammaOnLights(), f.GetGammaOnMidtones(), f.GetGammaOnShadows();
  f.GetColorCorrectionStrength(), f.GetTemperatureAdjust();
  int h, s, br, rh;
  f.GetHSVCorrection(&h, &s, &br, &rh);
  SJpxAutoLevel levels;
  f.GetAutoLevel(&levels);
  int on = 0, value = 0;
  COLORREF colour = 0;
  f.GetWhiteBalance(&on, &colour, 0);
  const int palette = f.GetColorPalette(&on, &value);
  // The returned palette and the one written through the pointer have to agree as well as lie in
  // range.
  Check(palette >= 0 && palette <= 2 && palette == value, "the palette", host);
  f.GetBlurSharp(&on, &value);
  f.GetPanoramaScrolling();
  f.GetRawBlackPoint(), f.GetRawBrightness(), f.GetRawHalfSizeColorImage(), f.GetRawHighlight();
  f.GetRawUseCameraWhiteBalance(), f.GetRawWholeImageWhiteBalance(), f.GetRawInterpolationQuality();
  // The search starts behind n, so -1 asks for the first index. For n = 0 the accepted answers are
  // -1 (none) and 1 to 4.
  for (int n = -1; n < 6; ++n) {
    const int found = f.FindRedEyeRect(n);
    Check(found == -1 || (found > n && found <= n + 4), "the red-eye index", host);
  }
  Check(f.GetComment().size() <= 255, "the comment's length", host);
  f.HasEdits();
  FILETIME time;
  f.GetLastWriteTime(&time);
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = 20000;
  double seconds = 25;
  unsigned seed = 2027;
  // Options are read as name and value pairs; an unknown name is skipped with its value, and a
  // last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--iterations") == 0) iterations = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::atol(argv[i + 1]));
  }
  // File names repeat from run to run, so the seed in the folder's name keeps runs with different
  // seeds apart.
  const fs::path folder = fs::temp_directory_path() / ("fuzz-jpx-" + std::to_string(seed));
  fs::create_directories(folder);
  std::mt19937 random(seed);
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < iterations; ++done) {
    // The time limit is tested between files only, so a file once begun is read to the end and
    // counted in done.
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
    // Each round starts from the whole seed, so changes do not pile up and the first modulo by the
    // text's size never divides by zero.
    std::string text(kSeed);
    switch (random() % 5) {
      case 0:
        for (int k = 0, n = 1 + static_cast<int>(random() % 16); k < n; ++k)
          text[random() % text.size()] = static_cast<char>(random());
        break;
      case 1:
        // The new length is 0 to size - 1, so the text always loses something and may become
        // empty.
        text.resize(random() % text.size());
        break;
      case 2: {
        const size_t from = random() % text.size();
        // substr stops at the end of the text, so a start near the end merely doubles fewer bytes.
        // The run of up to 1999 equal letters added next can stretch a value far beyond 255
        // characters.
        text.insert(from, text.substr(from, random() % 400));
        text.insert(random() % text.size(), std::string(random() % 2000, static_cast<char>('A' + random() % 26)));
        break;
      }
      case 3:
        text.assign(random() % 3000, '\0');
        for (char& c : text) c = static_cast<char>(random());
        break;
      default:
        // Both pieces break lines where they land: within "Gamma=2" after "Ga", the second gives
        // "Ga=" and "mma=2", the first an unclosed heading "[mma=2".
        for (int k = 0, n = 1 + static_cast<int>(random() % 6); k < n; ++k)
          text.insert(random() % text.size(), random() % 2 ? "\n[" : "=\r\n");
        break;
    }
    // A name of its own each time: the ini layer caches contents by path.
    const fs::path picture = folder / ("p" + std::to_string(done) + ".jpg");
    // The readers are given the picture's name, p7.jpg for the side-car p7.jpx; the picture itself
    // is never created.
    fs::path sideCar = picture;
    sideCar.replace_extension(".jpx");
    {
      // Binary mode keeps line ends and zero bytes as generated, and the block closes the stream
      // before a reader opens the file.
      std::ofstream out(sideCar, std::ios::binary | std::ios::trunc);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const std::wstring windows = sonvera::win32::HostToMappedPath(picture.string());
    {
      CJpxFile plain(windows);
      ReadAll(plain, sideCar.string());
      CJorvoJpxFile jorvo(windows);
      ReadAll(jorvo, sideCar.string());
      // This view must return no comment whatever the file holds, even where the seed's Comment
      // line is intact.
      Check(jorvo.GetComment().empty(), "the program's view of the comment", sideCar.string());
    }
    fs::remove(sideCar);
  }
  fs::remove_all(folder);
  std::printf("fuzz_jpx_reader: %ld side-car files read\n", done);
  return 0;
}
