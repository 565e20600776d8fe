#include "appgui/tests/AppGuiTestSupport.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "config/IniFile.h"
#include "platform/testing/TestEnv.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace appguitest {

std::string MakeFolder(const std::string& name) {
  static std::atomic<int> counter{0};
  const std::string path = sonvera::testing::TestRoot() + "/appgui-" + std::to_string(counter++) + "-" + name + "/";
  std::filesystem::create_directories(path);
  return path;
}

void WriteText(const std::string& hostPath, const std::string& text) {
  std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << text;
}

void WriteBmp(const std::string& hostPath, int w, int h, const std::function<COLORREF(int, int)>& colour) {
  const int stride = (w * 3 + 3) & ~3;
  skintest::Bytes b;
  b.u8('B').u8('M').u32(54 + stride * h).u32(0).u32(54);
  b.u32(40).u32(static_cast<uint32_t>(w)).u32(static_cast<uint32_t>(h)).u16(1).u16(24).u32(0);
  b.u32(static_cast<uint32_t>(stride * h)).u32(2835).u32(2835).u32(0).u32(0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF c = colour(x, y);
      b.u8(GetBValue(c)).u8(GetGValue(c)).u8(GetRValue(c));
    }
    for (int pad = w * 3; pad < stride; ++pad) b.u8(0);
  }
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data.data()), static_cast<std::streamsize>(b.data.size()));
}

std::wstring Mapped(const std::string& hostPath) { return skintest::Mapped(hostPath); }

namespace {

class ProgramIniManager : public OvConfigurationManager {
 public:
  explicit ProgramIniManager(std::string folder) : m_folder(std::move(folder)) {}
  COVIniFile OpenUserProgramIni() override { return COVIniFile(Mapped(m_folder + "Program.ini").c_str()); }

 private:
  std::string m_folder;
};

}  // namespace

ProgramIniFactory::ProgramIniFactory(std::string folder) : m_manager(new ProgramIniManager(std::move(folder))) {}

OvConfigurationManager* ProgramIniFactory::GetConfigurationManager() { return m_manager; }

}  // namespace appguitest
