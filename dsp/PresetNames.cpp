/*
 * Works out the name to show for an effect preset by splitting its path, completing a bare name
 * with the program's AudioFX folder and looking for a translation beside the preset.
 * GetPresetDisplayName builds the full path and hands it to TranslatePresetName, which starts from
 * the plain name and replaces it when an entry is found. No state is kept between calls.
 */
#include "dsp/PresetNames.h"

#include <vector>

#include "foundation/TextCase.h"
#include "platform/win32/files/WideCrt.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/profile/Profile.h"
#include "skin/drawing/UILanguage.h"

namespace {

constexpr size_t kPathChars = 32768;

struct SplitPath {
  std::wstring drive, dir, fname, ext;
  explicit SplitPath(const std::wstring& path) {
    // The parts go through heap buffers, since four times 32768 wide characters would take 256 KB
    // of stack.
    std::vector<wchar_t> d(kPathChars), p(kPathChars), f(kPathChars), e(kPathChars);
    _wsplitpath_s(path.c_str(), d.data(), d.size(), p.data(), p.size(), f.data(), f.size(), e.data(), e.size());
    drive = d.data();
    dir = p.data();
    fname = f.data();
    ext = e.data();
  }
};

// The running program's file (the application's program path).
std::wstring ProgramPath() {
  std::vector<wchar_t> buf(kPathChars);
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  return std::wstring(buf.data(), n);
}

// The first `count` letters of both, without regard to case.
bool EqualNoCase(const std::wstring& a, const std::wstring& b, size_t count) {
  return a.size() >= count && b.size() >= count &&
         sonvera::text::EqualsNoCase(std::wstring_view(a).substr(0, count), std::wstring_view(b).substr(0, count));
}

}  // namespace

void BuildPresetFolder(wchar_t* buffer, const wchar_t* subfolder) {
  if (!buffer) return;
  std::wstring s(buffer);
  s += L"AudioFX\\";
  if (subfolder && *subfolder) s += subfolder[0] == L'\\' ? subfolder + 1 : subfolder;
  // Cuts an overlong path so that the terminator still fits in the 32768 characters.
  if (s.size() >= kPathChars) s.resize(kPathChars - 1);
  s.copy(buffer, s.size());
  buffer[s.size()] = 0;
}

void TranslatePresetName(std::wstring* result, const std::wstring& presetPath, const std::wstring& name,
                         bool useFileName) {
  if (!result) return;
  *result = name;
  const SplitPath preset(presetPath);
  const SplitPath program(ProgramPath());
  if (preset.drive.size() != program.drive.size() || !EqualNoCase(preset.drive, program.drive, preset.drive.size()) ||
      !EqualNoCase(preset.dir, program.dir, program.dir.size())) {
    return;
  }
  std::wstring ini = preset.drive + preset.dir + L"translation.ini";
  FindLocalizedFile(&ini, GetUILanguage());
  const std::wstring section = useFileName ? preset.fname : name;
  wchar_t text[261] = {};
  GetPrivateProfileStringW(section.c_str(), L"name", L"", text, 261, ini.c_str());
  // An empty answer means there is no entry, so the name assigned at the start stays.
  if (text[0]) *result = text;
}

void GetPresetDisplayName(std::wstring* result, const std::wstring& presetPath, const wchar_t* subfolder) {
  if (!result) return;
  result->clear();
  if (!presetPath.empty()) {
    SplitPath p(presetPath);
    if (!p.fname.empty()) {
      // If either the drive or the folder is missing, both are replaced by the program's.
      if (p.drive.empty() || p.dir.empty()) {
        // A bare name: a factory preset in the program's AudioFX folder.
        const SplitPath program(ProgramPath());
        std::vector<wchar_t> dir(kPathChars, 0);
        std::wstring base = program.dir;
        // BuildPresetFolder appends straight to this text, so the folder has to end in a
        // separator.
        if (base.empty() || (base.back() != L'\\' && base.back() != L'/')) base += L'\\';
        base.copy(dir.data(), std::min(base.size(), kPathChars - 1));
        BuildPresetFolder(dir.data(), subfolder);
        p.drive = program.drive;
        p.dir = dir.data();
      }
      std::vector<wchar_t> full(kPathChars);
      _wmakepath_s(full.data(), full.size(), p.drive.c_str(), p.dir.c_str(), p.fname.c_str(), nullptr);
      TranslatePresetName(result, full.data(), p.fname, true);
      if (result->empty()) *result = p.fname;
    }
  }
  if (result->empty()) *result = L"User";
}
