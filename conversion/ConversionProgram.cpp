#include "conversion/ConversionProgram.h"

#include <atomic>

namespace {
std::atomic<IConversionProgram*> g_program{nullptr};
}  // namespace

namespace conversion {

void SetConversionProgram(IConversionProgram* program) { g_program.store(program); }
IConversionProgram* GetConversionProgram() { return g_program.load(); }

// The program that prepared is the one that restores, even when another
// is installed meanwhile.
CPreparedPlayers::CPreparedPlayers(bool bypassEffects) : m_program(g_program.load()) {
  if (m_program != nullptr) m_program->PreparePlayers(bypassEffects);
}
CPreparedPlayers::~CPreparedPlayers() {
  if (m_program != nullptr) m_program->RestorePlayers();
}

CExportPause::CExportPause() : m_program(g_program.load()) {
  if (m_program != nullptr) m_program->BeginExport();
}
CExportPause::~CExportPause() {
  if (m_program != nullptr) m_program->EndExport();
}

}  // namespace conversion
