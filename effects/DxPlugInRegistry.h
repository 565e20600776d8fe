#pragma once
// Around the DirectX plug-in effect: the process-wide list of installed
// DirectX audio plug-ins (with the hide list "DxPlugins.ini"), the plug-in
// choice box, the choice itself, the property dialog and the saved state of
// an effect as a binary block.
//
// No plug-in can load on this system: the filter mapper lists none, so the
// list is empty, the choice box offers "No Effect" only and audio passes
// through. A stored state that names a plug-in is therefore never applied;
// it is kept whole by the effect and written back as it was read. The hide
// list and the log "AMLog.txt" live in the user's configuration folder.
//
// The saved state block (little-endian):
//   0  16  begin marker {604070E7-6169-4AA0-BA84-C4D86DCAF20B}
//   16  4  header length, 12
//   20 12  channel flags, header words 2 and 3 of the graph
//   32     one record per plug-in: CLSID (16), the count of bytes after this
//          field (4; data size + 56), the dialog's WINDOWPLACEMENT (44), the
//          node state (4), the data size (8), the plug-in's data
//   ..  16 end marker {39B0B370-A2F0-4DA1-B2EF-0043B6AD74C4}
// A null CLSID where a record would begin also ends the block.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/Unknown.h"
#include "platform/win32/base/Types.h"

class CDirectXEffect;
class COV_ComboBox;
struct FilterGraph;

SONVERA_GUID(kDxStateBegin, 0x604070E7, 0x6169, 0x4AA0, 0xBA, 0x84, 0xC4, 0xD8, 0x6D, 0xCA, 0xF2, 0x0B);
SONVERA_GUID(kDxStateEnd, 0x39B0B370, 0xA2F0, 0x4DA1, 0xB2, 0xEF, 0x00, 0x43, 0xB6, 0xAD, 0x74, 0xC4);
// The DirectShow filter category the master equaliser's choice box shows.
SONVERA_GUID(kDxPlugInCategory, 0x083863F1, 0x70DE, 0x11D0, 0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);

struct RegNode {
  wchar_t name[128];
  CLSID clsid;
  DWORD number;  // 1 for the first plug-in kept, in enumeration order
};

struct PersistGraf {
  std::vector<BYTE> block;
  DWORD reserved = 0;
  uint64_t bytes = 0;
};

// One record of a state block.
struct DxStateRecord {
  CLSID clsid{};
  BYTE placement[44] = {};
  DWORD state = 1;
  std::vector<BYTE> data;
};

struct DxStateBlock {
  DWORD channelFlags = 0, word2 = 0, word3 = 0;
  std::vector<DxStateRecord> records;
  size_t usedBytes = 0;  // up to and with the end marker (or the null CLSID)
};

// Reads a state block of `size` bytes. False when it does not begin with
// the begin marker, or when a record's size fields disagree or reach past
// the block; nothing beyond `size` is read.
bool ParseDxStateBlock(const BYTE* data, size_t size, DxStateBlock* out);
// The block for `state`, followed by the end marker.
std::vector<BYTE> BuildDxStateBlock(const DxStateBlock& state);

// The short name of a plug-in: the pairs of the table in their order, each
// replacing the first occurrence only.
std::wstring ShortenPlugInName(const std::wstring& name);

class PlugInRegistry {
 public:
  static PlugInRegistry& Instance();

  // Reads "Logging" and "ImmObjectStart", opens the log when asked,
  // initialises COM and lists the plug-ins.
  void Initialize();
  // Writes the two settings back, frees the states, uninitialises COM.
  void Shutdown();
  void EnumeratePlugIns();
  // Adds a found plug-in at its place by name, without regard to case
  // (step 7 of the listing); false when the entry is hidden or refused.
  bool AddListed(const wchar_t* name, REFCLSID clsid);
  // Whether a plug-in is hidden by its name's beginning, its class, the
  // profile's "DirectX" section or the hide list.
  static bool IsHidden(const std::wstring& name, REFCLSID clsid);
  static std::wstring HideListPath();
  static std::wstring LogFilePath();

  // 1-based list positions; E_FAIL past the list.
  HRESULT GetPlugInName(int position, std::wstring* out) const;
  HRESULT GetPlugInClsid(int position, CLSID* out) const;
  // The null CLSID: *out 1 (result 0); a listed one: its position + 1
  // (result 0); otherwise *out 0 (result 1).
  int FindPlugInByClsid(REFCLSID clsid, int* out) const;
  int CountPlusOne() const { return int(m_nodes.size()) + 1; }
  void Clear() { m_nodes.clear(); }

  // The choice box's entries: "No Effect" (1001), then the plug-ins of
  // `category` (GUID_NULL: all) with data 1001 + their list position.
  std::vector<std::pair<std::wstring, DWORD>> ComboItems(REFCLSID category) const;
  void FillComboBox(COV_ComboBox* combo, int current, REFCLSID category) const;

  // Writes the graph's state and makes it the graph's; 0 on success.
  int SaveGraphState(FilterGraph* graph);
  void FreeGraphState(FilterGraph* graph);
  void AddGraph(FilterGraph* graph);
  void RemoveGraph(FilterGraph* graph);

  void Log(const char* text) const;
  void LogWithInfo(const char* text, unsigned long info) const;
  void LogResult(bool ok) const;
  void LogHResult(HRESULT hr) const;
  void OpenLogFile();
  bool LoggingOn() const { return m_logging; }
  // What "Logging" = 1 does at Initialize: the log is truncated and written.
  void SetLogging(bool on) {
    m_logging = on;
    if (on) OpenLogFile();
  }
  HRESULT ComResult() const { return m_comResult; }

 private:
  PlugInRegistry() = default;
  HRESULT m_comResult = 1;
  std::vector<RegNode> m_nodes;
  std::vector<PersistGraf*> m_states;
  std::vector<FilterGraph*> m_graphs;
  int m_immObjectStart = 0;
  std::wstring m_logFile;
  bool m_logging = false;
  DWORD m_enumerated = 0;
};

// The master equaliser's entry points.
int FillDxPlugInCombo(CDirectXEffect* effect, COV_ComboBox* combo, REFCLSID category);
// `id` is the item data - 2 (999 + list position; 999: no plug-in).
void SelectDxPlugIn(CDirectXEffect* effect, int id);
bool IsDxPlugInSelected(CDirectXEffect* effect);
// Restores a state block of `size` bytes: 1 when applied, 0 when nothing was
// done, the block is refused or its plug-in is not installed (the block is
// then kept by the effect and written back unchanged).
int LoadDxEffectState(const BYTE* block, size_t size, CDirectXEffect* effect);
// The effect's state block into `out`: 0 when written, 1 without a state.
int WriteDxEffectState(std::vector<BYTE>* out, CDirectXEffect* effect);
