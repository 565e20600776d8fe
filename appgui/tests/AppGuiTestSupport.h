#pragma once
// Helpers of the interface base's window tests: small skin files under the
// test root. Pumping and bounded waits are the control tests' own
// (skin/controls/tests/ControlTestSupport.h).

#include <functional>
#include <string>

#include "config/ConfigurationManager.h"
#include "platform/mfc/AfxWin.h"

namespace appguitest {

// A fresh folder under the test root (host path, with a trailing slash).
std::string MakeFolder(const std::string& name);
void WriteText(const std::string& hostPath, const std::string& text);
// A 24-bit BMP of w x h whose pixel (x, y) is colour(x, y).
void WriteBmp(const std::string& hostPath, int w, int h, const std::function<COLORREF(int, int)>& colour);
// The program's (Windows) form of a host path.
std::wstring Mapped(const std::string& hostPath);

// The configuration of a test program whose user ini is "Program.ini" in
// `folder` (a host path with its trailing slash); its manager lives as long
// as the process.
class ProgramIniFactory : public OvConfigurationManagerFactory {
 public:
  explicit ProgramIniFactory(std::string folder);
  OvConfigurationManager* GetConfigurationManager() override;

 private:
  OvConfigurationManager* m_manager;
};

}  // namespace appguitest
