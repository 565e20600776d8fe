// Fuzz target of the multi-rename readers: the first byte chooses
//   0: the bytes as a presets file ("RenPresets.svd", UTF-16LE), read and
//      walked; every entry must be found again by its name;
//   1: the bytes as abbreviation entries (key and value texts split at
//      zero bytes) in the user's "MRAbbrevList", read by the engine, all
//      selected and applied to a name made of the same texts;
//   2: the bytes as a mask (UTF-16LE) for a record with every tag set: the
//      mask is parsed and a name built; a built name never leaves the file's
//      folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/tests/FuzzMain.h"
#include "platform/win32/files/PathMapping.h"
#include "tagtools/RenameEx.h"
#include "tagtools/RenamePresets.h"

namespace {

std::string Folder() {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  const std::string folder = std::string(root && *root ? root : "/tmp") + "/rename_readers_fuzz";
  std::filesystem::create_directories(folder);
  return folder;
}

std::wstring Utf16(const unsigned char* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    text += c == 0 ? L' ' : c;
  }
  return text;
}

void Presets(const unsigned char* data, size_t size) {
  const std::string path = Folder() + "/RenPresets.svd";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CRenamePresetMap presets(sonvera::win32::HostToMappedPath(path).c_str());
  presets.SetNoSave(true);
  OvOSAL::OvString name, mask;
  int walked = 0;
  for (bool more = presets.GetFirst(name, mask); more; more = presets.GetNext(name, mask)) {
    OvOSAL::OvString found;
    if (!presets.LookupPreset(name, found)) std::abort();
    if (++walked > presets.GetCount()) std::abort();  // a walk that does not end
  }
  if (walked != presets.GetCount()) std::abort();
}

void Abbreviations(const unsigned char* data, size_t size) {
  std::vector<std::wstring> texts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      texts.emplace_back();
    } else if (texts.back().size() < 300) {
      texts.back() += static_cast<wchar_t>(data[i] < 0x80 ? data[i] : 0xC0 + (data[i] & 0x3F));
    }
  }
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  ini.WriteString(L"MRAbbrevList", nullptr, nullptr);
  for (size_t i = 0; i + 1 < texts.size() && i < 64; i += 2)
    if (!texts[i].empty() && !texts[i + 1].empty()) ini.WriteString(L"MRAbbrevList", texts[i].c_str(), texts[i + 1].c_str());
  ini.Save();
  CFileInfoArray records;
  auto* record = new CFileInfo();
  record->SetPathText(L"C:\\Music\\song.mp3");
  records.Add(record);
  CRenameEx engine(records);
  engine.SelectAbbreviations();
  OvOSAL::OvString name;
  for (const std::wstring& text : texts) name += text.c_str();
  engine.ApplyAbbreviations(name);
  (void)engine.AllAbbreviations();
}

void Mask(const unsigned char* data, size_t size) {
  CFileInfoArray records;
  auto* record = new CFileInfo();
  record->SetPathText(L"C:\\Music\\Track 05 - Intro.mp3");
  record->SetTitle(L"..\\Blue/Moon");
  record->SetArtist(L"Razo");
  record->SetAlbum(L"..");
  record->SetGenre(L"Jazz");
  record->SetTrackNumber(7);
  record->SetYear(1999);
  records.Add(record);
  CRenameEx engine(records);
  engine.SetMask(Utf16(data, size).c_str());
  OvOSAL::OvString name;
  if (engine.BuildName(engine.GetItems().front(), name) == CRenameEx::eNameBuilt) {
    // No part of a built name climbs out of the file's folder.
    const std::wstring text = static_cast<const wchar_t*>(name);
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = text.find(L'\\', start);
      const std::wstring part = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      if (part == L".." || (start == 0 && part.empty() && !text.empty())) std::abort();
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
  }
}

}  // namespace

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  auto utf16 = [](unsigned char mode, const std::string& text) {
    std::vector<unsigned char> bytes{mode};
    for (char c : text) {
      bytes.push_back(static_cast<unsigned char>(c));
      bytes.push_back(0);
    }
    return bytes;
  };
  std::vector<unsigned char> abbreviations{1};
  for (char c : std::string("Orch.\0Orchestra\0SO\0Symphony Orchestra\0aa\0aaa", 45))
    abbreviations.push_back(static_cast<unsigned char>(c));
  return {utf16(0, "Kurz\r\n[A]-[T]\r\nLang\r\n[A]-[B]-[R0]-[T]\r\n"), abbreviations,
          utf16(2, "[A]\\[B]\\..\\[T]_[N3-17][YMD][hms][C][Tt][K]")};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: Presets(data + 1, size - 1); break;
    case 1: Abbreviations(data + 1, size - 1); break;
    default: Mask(data + 1, size - 1); break;
  }
  return 0;
}
