/*
 * Builds the process-wide, name-sorted list of DirectX audio plug-ins, offers it in a choice box,
 * and turns an effect's filter graph into a binary state block and back. Initialize starts COM and
 * then fills m_nodes: EnumeratePlugIns hands each filter found to AddListed, which asks IsHidden
 * first. A choice runs from the box's item data through SelectDxPlugIn to the effect. A stored
 * block runs through ParseDxStateBlock into the graph, and SaveGraphState writes one with
 * BuildDxStateBlock. List positions appear in several offsets (item data, id, combo index, vector
 * index), so each conversion has to match its counterpart.
 */
#include "effects/DxPlugInRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "effects/DirectXEffect.h"
#include "foundation/TextCase.h"
#include "foundation/detail/ConfigFolders.h"
#include "platform/com/ComApi.h"
#include "platform/com/Stream.h"
#include "platform/dshow/DShowUtil.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/WideCrt.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/system/Uuid.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "skin/controls/ComboBox.h"

#ifndef VFW_E_ENUM_OUT_OF_SYNC
// The enumerator gives this result when the registered filters changed while it was running;
// EnumeratePlugIns answers it with a Reset.
#define VFW_E_ENUM_OUT_OF_SYNC HRESULT(0x80040203L)
#endif

namespace {

// This profile section holds both the settings and, with plug-in names as keys, the hide flags.
constexpr wchar_t kSection[] = L"DirectX";
SONVERA_GUID(kHiddenPlugIn, 0x7FFF5B4E, 0xC6B8, 0x4EBC, 0xB0, 0xED, 0x95, 0xF9, 0x18, 0xD3, 0x32, 0x08);
SONVERA_GUID(kPcmFloatSubtype, 0xE436EB8B, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);

// Shifting out the lowest byte first fixes the order in the block whatever the host's order: 12
// becomes 0C 00 00 00.
void PutDword(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(BYTE(value >> (8 * i)));
}
void PutQword(std::vector<BYTE>& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(BYTE(value >> (8 * i)));
}
void PutGuid(std::vector<BYTE>& out, const GUID& guid) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&guid);
  out.insert(out.end(), bytes, bytes + 16);
}
// Joins single bytes, so p needs no alignment; the caller must have made sure that four bytes are
// there.
DWORD GetDword(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
uint64_t GetQword(const BYTE* p) { return uint64_t(GetDword(p)) | uint64_t(GetDword(p + 4)) << 32; }
// Copied rather than cast, because a record after plug-in data of odd length starts at an
// unaligned address.
GUID GetGuid(const BYTE* p) {
  GUID guid;
  std::memcpy(&guid, p, 16);
  return guid;
}

// Without an application object the fallback is returned, so callers need no check of their own.
int ProfileInt(const wchar_t* key, int fallback) {
  CWinApp* app = AfxGetApp();
  return app ? int(app->GetProfileInt(kSection, key, fallback)) : fallback;
}
void WriteProfileInt(const wchar_t* key, int value) {
  if (CWinApp* app = AfxGetApp())
    app->WriteProfileInt(kSection, key, value);
}

struct NamePair {
  const wchar_t* text;
  const wchar_t* replacement;
};
// The order matters: "Simple Delay" and "Multi-Tap Delay" must stand before "Delay", or the
// shorter pair would turn the first into "Simple DLY" and the longer text would no longer be
// found. An empty replacement deletes the text.
constexpr NamePair kShortNames[] = {
    {L"Equalizer", L"EQ"},      {L"Compressor", L"COMP"},        {L"Expander", L"EXP"},
    {L"Limiter", L"LIM"},       {L"Reverb", L"REV"},             {L"Dynamics", L"DYN"},
    {L"Simple Delay", L"DLY"},  {L"Multi-Tap Delay", L"MULT DLY"}, {L"Delay", L"DLY"},
    {L"Acoustics Modeler", L"ROOM SIM"}, {L"AMSB:Aphro-V1", L"REV"}, {L"Renaissance", L""},
    {L"-Ultramaximizer", L""},  {L"-StereoImager", L""},         {L"Plugin", L""},
    {L"Parametric", L""},       {L"Paragraphic ", L""},          {L"timeworks ", L""},
    {L"Antares ", L""},         {L"Hyperprism-DX ", L""},        {L"Sonic Foundry ", L""},
    {L"fusion:", L""},          {L"TC Native ", L""},            {L"DSP/FX ", L""},
    {L"QTools - ", L""},        {L"Waves ", L""},
};

}  // namespace

// ---- the state block --------------------------------------------------------------------------

bool ParseDxStateBlock(const BYTE* data, size_t size, DxStateBlock* out) {
  // The size test comes before the marker test, so the marker and the header words up to offset 32
  // are read only when they are there.
  if (!data || !out || size < 32 || GetGuid(data) != kDxStateBegin)
    return false;
  // Filled locally and moved out at the end, so a refused block leaves *out as it was.
  DxStateBlock block;
  block.channelFlags = GetDword(data + 20);
  block.word2 = GetDword(data + 24);
  block.word3 = GetDword(data + 28);
  size_t at = 32;
  for (;;) {
    // `at` never passes `size`: it starts at 32, and each step forward has been checked against
    // the rest. The unsigned subtraction therefore cannot wrap.
    if (size - at < 16)
      return false;  // no end marker inside the block
    const GUID clsid = GetGuid(data + at);
    // The smallest block accepted has no records and uses 48 bytes: 32 of header and 16 of marker.
    // Bytes after the marker are not looked at.
    if (clsid == kDxStateEnd || clsid == GUID_NULL) {
      block.usedBytes = at + 16;
      break;
    }
    // A record: its size field counts what follows it, which must be the
    // fixed 56 bytes and the data, all inside the block.
    if (size - at < 20)
      return false;
    const DWORD following = GetDword(data + at + 16);
    // For 100 bytes of plug-in data the field holds 156. The record then takes 20 + 156 = 176
    // bytes, which equals the payload's offset of 76 plus 100.
    if (following < 56 || following > size - at - 20)
      return false;
    // Compared in full 64 bits; narrowed first, a size with high bits set could pass for a small
    // one.
    const uint64_t dataSize = GetQword(data + at + 20 + 44 + 4);
    if (dataSize != uint64_t(following) - 56)
      return false;
    DxStateRecord record;
    record.clsid = clsid;
    std::memcpy(record.placement, data + at + 20, 44);
    record.state = GetDword(data + at + 64);
    const BYTE* payload = data + at + 76;
    record.data.assign(payload, payload + size_t(dataSize));
    block.records.push_back(std::move(record));
    at += 20 + size_t(following);
  }
  *out = std::move(block);
  return true;
}

// Writes the layout ParseDxStateBlock reads, so the two must change together. A record must not
// carry the null CLSID or the end marker as its CLSID, since the parser would stop there.
std::vector<BYTE> BuildDxStateBlock(const DxStateBlock& state) {
  std::vector<BYTE> out;
  PutGuid(out, kDxStateBegin);
  PutDword(out, 12);
  PutDword(out, state.channelFlags);
  PutDword(out, state.word2);
  PutDword(out, state.word3);
  for (const DxStateRecord& record : state.records) {
    PutGuid(out, record.clsid);
    // The 56 are the placement (44), the node state (4) and the data size (8) that stand between
    // this field and the data.
    PutDword(out, DWORD(record.data.size() + 56));
    out.insert(out.end(), record.placement, record.placement + 44);
    PutDword(out, record.state);
    PutQword(out, record.data.size());
    out.insert(out.end(), record.data.begin(), record.data.end());
  }
  PutGuid(out, kDxStateEnd);
  return out;
}

// The search minds case, and each pair works on what the earlier ones left. Spaces are not
// trimmed: "Parametric Equalizer" first becomes "Parametric EQ" and then " EQ", with the space in
// front.
std::wstring ShortenPlugInName(const std::wstring& name) {
  std::wstring result = name;
  for (const NamePair& pair : kShortNames) {
    const size_t at = result.find(pair.text);
    if (at != std::wstring::npos)
      result.replace(at, std::wcslen(pair.text), pair.replacement);
  }
  return result;
}

// ---- the registry -------------------------------------------------------------------------------

PlugInRegistry& PlugInRegistry::Instance() {
  // Constructed at the first call; the language makes that first construction safe against
  // concurrent callers.
  static PlugInRegistry registry;
  return registry;
}

// The file name is appended without a separator, so the folder is taken to end in one. An empty
// result means there is no hide list, and IsHidden then skips that lookup.
std::wstring PlugInRegistry::HideListPath() {
  const std::wstring folder = OvOSAL::detail::UserConfigDir();
  return folder.empty() ? std::wstring() : folder + L"DxPlugins.ini";
}

std::wstring PlugInRegistry::LogFilePath() {
  const std::wstring folder = OvOSAL::detail::UserConfigDir();
  return folder.empty() ? std::wstring() : folder + L"AMLog.txt";
}

// The order counts: Log needs the logging flag and the file path, and EnumeratePlugIns needs COM
// running. Only the exact value 1 switches logging on.
void PlugInRegistry::Initialize() {
  m_logging = ProfileInt(L"Logging", 0) == 1;
  m_immObjectStart = ProfileInt(L"ImmObjectStart", 0);
  if (m_logging)
    OpenLogFile();
  Log("COM initialization");
  m_comResult = CoInitialize(nullptr);
  LogHResult(m_comResult);
  EnumeratePlugIns();
}

// The graphs hold plain pointers to entries that m_states owns. After the entries are deleted,
// every registered graph has its pointer cleared so that none is left dangling.
void PlugInRegistry::Shutdown() {
  WriteProfileInt(L"Logging", m_logging ? 1 : 0);
  WriteProfileInt(L"ImmObjectStart", m_immObjectStart);
  for (PersistGraf* state : m_states)
    delete state;
  m_states.clear();
  for (FilterGraph* graph : m_graphs)
    graph->state = nullptr;
  Log("COM uninitialization");
  if (m_comResult == S_OK)
    CoUninitialize();
  // This is also the member's starting value and not S_OK, so a second Shutdown does not
  // uninitialise COM again.
  m_comResult = 1;
  LogResult(true);
}

// The tests run from the fixed ones to the stored ones, and the first match decides.
bool PlugInRegistry::IsHidden(const std::wstring& name, REFCLSID clsid) {
  if (clsid == kHiddenPlugIn)
    return true;
  static const wchar_t* const kMakers[] = {L"InterVideo", L"Pinnacle", L"Hauppauge", L"CyberLink", L"Cyberlink",
                                           L"WMT "};
  // The comparison minds case and looks at the beginning only, so a maker's name further back in
  // the text does not hide a plug-in.
  for (const wchar_t* maker : kMakers)
    if (name.compare(0, std::wcslen(maker), maker) == 0)
      return true;
  if (ProfileInt(name.c_str(), 0) != 0)
    return true;
  const std::wstring hideList = HideListPath();
  return !hideList.empty() && GetPrivateProfileIntW(L"DirectX_Hide", name.c_str(), 0, hideList.c_str()) != 0;
}

bool PlugInRegistry::AddListed(const wchar_t* name, REFCLSID clsid) {
  if (!name)
    return false;
  // The node starts zeroed and at most 127 characters are copied, so the name stays terminated.
  // IsHidden gets this shortened name, and a hide entry for a longer one must be cut in the same
  // way.
  RegNode node{};
  std::wcsncpy(node.name, name, 127);
  node.clsid = clsid;
  if (IsHidden(node.name, clsid))
    return false;
  // Counted only after the hide test, so hidden plug-ins leave no gaps in the numbers.
  node.number = ++m_enumerated;
  // Finds the first entry that sorts after the new one and inserts before it: "Echo" goes between
  // "Delay" and "reverb". Equal names keep the order in which they were found.
  auto at = std::find_if(m_nodes.begin(), m_nodes.end(), [&](const RegNode& entry) {
    return sonvera::text::Lower(entry.name) > sonvera::text::Lower(node.name);
  });
  m_nodes.insert(at, node);
  return true;
}

// Starts from an empty list, so it can be run again. When the class factory or the mapper cannot
// be had, the list stays empty and the failure is only logged.
void PlugInRegistry::EnumeratePlugIns() {
  m_nodes.clear();
  m_enumerated = 0;
  Log("temporary Filtergraph CoGetClassObject");
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(CLSID_FilterGraph, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  LogHResult(hr);
  if (FAILED(hr) || !factory)
    return;
  Log("temporary Filtergraph instanciation");
  IFilterMapper* mapper = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IFilterMapper, reinterpret_cast<void**>(&mapper));
  factory->Release();
  LogHResult(hr);
  if (FAILED(hr) || !mapper)
    return;
  // The newer interface is asked for only as a test of the installed runtime and released at once.
  // If it is missing, the user is warned; answering No stores "IgnoreOldRuntime" and stops later
  // warnings. The listing goes on after either answer.
  IUnknown* newer = nullptr;
  if (FAILED(mapper->QueryInterface(IID_IFilterMapper2, reinterpret_cast<void**>(&newer))) || !newer) {
    if (ProfileInt(L"IgnoreOldRuntime", 0) == 0 &&
        MessageBoxW(nullptr,
                    L"Warnung! Wenn Sie DirectX Plugins benutzen möchten, benötigen Sie eine neue DirectX Media "
                    L"Laufzeitversion.",
                    L"", 0x20000024) == IDNO)
      WriteProfileInt(L"IgnoreOldRuntime", 1);
  } else {
    newer->Release();
  }
  IEnumRegFilters* filters = nullptr;
  // Asks for filters with both an audio input and an audio output, which leaves out sources and
  // plain renderers. A merit of 0 as the lower limit excludes none for low preference.
  hr = mapper->EnumMatchingFilters(&filters, 0, TRUE, MEDIATYPE_Audio, GUID_NULL, FALSE, TRUE, MEDIATYPE_Audio,
                                   kPcmFloatSubtype);
  if (SUCCEEDED(hr) && filters) {
    int faults = 0;
    for (;;) {
      REGFILTER* found = nullptr;
      ULONG fetched = 0;
      try {
        hr = filters->Next(1, &found, &fetched);
      } catch (...) {
        // A second fault ends the listing with what it has so far; otherwise an enumerator that
        // faults at each call would keep the loop running forever.
        if (++faults > 1)
          break;
        continue;  // one fault of a plug-in inside the enumerator is let pass
      }
      if (hr == VFW_E_ENUM_OUT_OF_SYNC) {
        filters->Reset();
        continue;
      }
      if (FAILED(hr) || fetched == 0 || !found)
        break;
      // A missing name is passed as an empty one, because AddListed refuses null.
      AddListed(found->Name ? found->Name : L"", found->Clsid);
      // The entry belongs to the caller, and AddListed has already copied its name and CLSID.
      CoTaskMemFree(found);
    }
    filters->Release();
  }
  mapper->Release();
}

// Position 1 is m_nodes[0]. Position 0 and anything past the list fail and leave *out unchanged.
HRESULT PlugInRegistry::GetPlugInName(int position, std::wstring* out) const {
  if (!out || position < 1 || position > int(m_nodes.size()))
    return E_FAIL;
  *out = m_nodes[size_t(position - 1)].name;
  return S_OK;
}

HRESULT PlugInRegistry::GetPlugInClsid(int position, CLSID* out) const {
  if (!out || position < 1 || position > int(m_nodes.size()))
    return E_FAIL;
  *out = m_nodes[size_t(position - 1)].clsid;
  return S_OK;
}

// The result counts "No Effect" as 1, so the plug-in at m_nodes[0] gives 2. Subtracting 2 leads
// back to the vector index, as LoadDxEffectState does.
int PlugInRegistry::FindPlugInByClsid(REFCLSID clsid, int* out) const {
  if (!out)
    return 1;
  if (clsid == GUID_NULL) {
    *out = 1;
    return 0;
  }
  for (size_t i = 0; i < m_nodes.size(); ++i)
    if (m_nodes[i].clsid == clsid) {
      *out = int(i) + 2;
      return 0;
    }
  *out = 0;
  return 1;
}

std::vector<std::pair<std::wstring, DWORD>> PlugInRegistry::ComboItems(REFCLSID category) const {
  CDXFilterEnumerator names;
  if (category != GUID_NULL)
    names.Enumerate(category);
  std::vector<std::pair<std::wstring, DWORD>> items;
  items.emplace_back(L"No Effect", 1001);
  // The data comes from the place in the full list, not in the filtered one. If a category lets
  // only the third plug-in through, its data is still 1004, so a choice means the same under each
  // category.
  for (size_t i = 0; i < m_nodes.size(); ++i)
    if (category == GUID_NULL || names.Contains(m_nodes[i].name))
      items.emplace_back(m_nodes[i].name, DWORD(1001 + i + 1));
  return items;
}

void PlugInRegistry::FillComboBox(COV_ComboBox* combo, int current, REFCLSID category) const {
  if (!combo || !combo->GetSafeHwnd())
    return;
  combo->ResetContent();
  for (const auto& [text, data] : ComboItems(category)) {
    const int index = combo->AddString(text.c_str());
    if (index >= 0)
      combo->SetItemData(index, data);
  }
  // `current` counts from 1 with "No Effect" first, while the box counts from 0.
  combo->SetCurSel(current - 1);
}

// Asks each node that can persist for its data and packs the records into one block. The new entry
// is owned by m_states; the graph only points to it.
int PlugInRegistry::SaveGraphState(FilterGraph* graph) {
  if (!graph)
    return 1;
  DxStateBlock state;
  state.channelFlags = graph->channelFlags;
  state.word2 = graph->headerWord2;
  state.word3 = graph->headerWord3;
  for (PInNode* node : graph->nodes) {
    if (!node->persist)
      continue;
    DxStateRecord record;
    record.clsid = node->clsid;
    if (node->hasPlacement)
      std::memcpy(record.placement, node->placement, 44);
    record.state = DWORD(node->state);
    // The record has the node's maximum size whatever the plug-in writes: with a maximum of 10 and
    // 6 bytes written, 4 zeros follow. If Save fails or there is no stream, the data is all zeros.
    record.data.assign(size_t(node->sizeMax), 0);
    IStream* stream = SHCreateMemStream(nullptr, 0);
    if (stream) {
      if (SUCCEEDED(node->persist->Save(stream, TRUE))) {
        // Save leaves the stream's position behind the data, and without going back Read would
        // return nothing.
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(record.data.data(), ULONG(record.data.size()), &read);
      }
      stream->Release();
    }
    state.records.push_back(std::move(record));
  }
  auto* entry = new PersistGraf;
  entry->block = BuildDxStateBlock(state);
  // The block is padded with zeros up to the graph's estimate: 48 bytes with an estimate of 200
  // get 152 zeros. The parser stops at the end marker and does not see them.
  entry->bytes = std::max<uint64_t>(graph->stateEstimate, entry->block.size());
  entry->block.resize(size_t(entry->bytes), 0);
  m_states.push_back(entry);
  graph->state = entry;
  return 0;
}

// Deletes the state only if m_states holds it, and clears the graph's pointer in either case. A
// graph without a state is left alone, so RemoveGraph can call this without checking.
void PlugInRegistry::FreeGraphState(FilterGraph* graph) {
  if (!graph || !graph->state)
    return;
  auto it = std::find(m_states.begin(), m_states.end(), graph->state);
  if (it != m_states.end()) {
    delete *it;
    m_states.erase(it);
  }
  graph->state = nullptr;
}

// The registry does not own the graph. It must be taken out with RemoveGraph before it is
// destroyed, because Shutdown writes to every graph in the list.
void PlugInRegistry::AddGraph(FilterGraph* graph) { m_graphs.push_back(graph); }

void PlugInRegistry::RemoveGraph(FilterGraph* graph) {
  FreeGraphState(graph);
  m_graphs.erase(std::remove(m_graphs.begin(), m_graphs.end(), graph), m_graphs.end());
}

// ---- the log ----------------------------------------------------------------------------------------

void PlugInRegistry::OpenLogFile() {
  m_logFile = LogFilePath();
  if (m_logFile.empty())
    return;
  // Opening for writing empties the file; it is closed at once because Append opens it anew for
  // each text.
  if (FILE* file = _wfopen(m_logFile.c_str(), L"w"))
    std::fclose(file);
}

namespace {
// Closing after each text puts it into the file right away, so the log still shows the last step
// if a plug-in brings the process down. A file that cannot be opened drops the text silently.
void Append(const std::wstring& path, const std::string& text) {
  if (path.empty())
    return;
  if (FILE* file = _wfopen(path.c_str(), L"a")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}
// The format must take exactly one unsigned long; longer results are cut at 255 characters.
std::string Printed(const char* format, unsigned long value) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}
}  // namespace

// Adds no line end: the result logged next completes the line, as in "COM
// initialization...successful, additional info: 0".
void PlugInRegistry::Log(const char* text) const {
  if (m_logging && text)
    Append(m_logFile, text);
}

void PlugInRegistry::LogWithInfo(const char* text, unsigned long info) const {
  if (m_logging && text)
    Append(m_logFile, std::string(text) + Printed(", additional info: %lx\n", info));
}

void PlugInRegistry::LogResult(bool ok) const {
  if (m_logging)
    Append(m_logFile, ok ? "...successful\n" : "...failed\n");
}

void PlugInRegistry::LogHResult(HRESULT hr) const {
  if (!m_logging)
    return;
  // The cast through DWORD keeps a negative HRESULT from being widened with its sign where long
  // has 64 bits, so E_FAIL prints as 80004005.
  Append(m_logFile, SUCCEEDED(hr) ? Printed("...successful, additional info: %lx\n", (unsigned long)(DWORD)hr)
                                  : Printed("...failed, error code: %lx\n", (unsigned long)(DWORD)hr));
}

// ---- the entry points -----------------------------------------------------------------------------

int FillDxPlugInCombo(CDirectXEffect* effect, COV_ComboBox* combo, REFCLSID category) {
  // With an effect, the effect sees to the list and tells the current choice. Without one, the
  // registry is initialised here under a wait cursor, and the built mark keeps that from happening
  // twice.
  int current = -1;
  if (effect) {
    effect->EnsurePlugInList();
    if (!effect->GetSelectedPlugIn(&current))
      current = -1;
  } else if (!CDirectXEffect::RegistryBuilt()) {
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    PlugInRegistry::Instance().Initialize();
    CDirectXEffect::MarkRegistryBuilt();
    ::SetCursor(previous);
  }
  PlugInRegistry::Instance().FillComboBox(combo, current, category);
  return 1;
}

void SelectDxPlugIn(CDirectXEffect* effect, int id) {
  if (!effect)
    return;
  // The third plug-in has item data 1004 and so id 1002. The effect reports it as 4, and 4 + 998
  // is the same id, so choosing it again does not reload it. Otherwise SelectPlugIn gets the
  // zero-based index 2; id 999 gives -1, no plug-in.
  int current = 0;
  if (!effect->GetSelectedPlugIn(&current) || id != current + 998)
    effect->SelectPlugIn(id - 1000);
  // The node is a bare pointer into the graph, so the lock is held until the dialog calls are
  // done.
  std::lock_guard<std::recursive_mutex> hold(effect->GraphLock());
  FilterGraph* graph = effect->GetGraph();
  if (!graph || graph->nodes.empty())
    return;
  PInNode* node = graph->nodes.front();
  if (node->pageCount == 0 && FAILED(node->CreatePropertyPage(0)))
    return;
  // A dialog that does not show is closed, and its close lets the page go.
  if (node->ShowPropertyPage(false) == 0)
    node->ClosePropertyPage();
}

bool IsDxPlugInSelected(CDirectXEffect* effect) {
  int current = 0;
  // 1 stands for "No Effect", so the first real plug-in is 2.
  return effect && effect->GetSelectedPlugIn(&current) && current > 1;
}

int LoadDxEffectState(const BYTE* block, size_t size, CDirectXEffect* effect) {
  if (!block || !effect)
    return 0;
  std::lock_guard<std::recursive_mutex> hold(effect->GraphLock());
  FilterGraph* graph = effect->GetGraph();
  if (!graph)
    return 0;
  // Parsed before the graph is touched, so a refused block leaves the effect's present plug-in in
  // place.
  DxStateBlock state;
  if (!ParseDxStateBlock(block, size, &state))
    return 0;  // not a state block, or one whose sizes do not hold
  // If a caller already holds the graph for a change, ending that change is left to the caller.
  const bool wasHeld = graph->HoldForChange() == 1;
  while (!graph->nodes.empty())
    graph->RemovePlugIn(graph->nodes.back()->number, false);
  graph->keptState.clear();
  graph->SetChannelMode(state.channelFlags, state.word2, state.word3);
  int result = 1;
  PlugInRegistry& registry = PlugInRegistry::Instance();
  // At most one record is applied: the first that goes in ends the loop, and only a failed
  // insertion moves on to the next one.
  for (const DxStateRecord& record : state.records) {
    int position = 0;
    if (registry.FindPlugInByClsid(record.clsid, &position) != 0) {
      result = 0;  // not installed
      break;
    }
    if (position < 2 || position > registry.CountPlusOne())
      break;
    if (graph->InsertPlugIn(-1, position - 2) != 0)
      continue;
    // The graph was emptied above, so the node just inserted is at place 0.
    PInNode* node = graph->GetNodeAt(0);
    if (!node)
      break;
    node->hasPlacement = true;
    std::memcpy(node->placement, record.placement, 44);
    // State 3 bypasses the node and 2 makes it solo; with other values it stays as inserted.
    if (record.state == 3)
      graph->ToggleBypass(0);
    else if (record.state == 2)
      graph->ToggleSolo(0);
    if (node->persist && !record.data.empty()) {
      if (IStream* stream = SHCreateMemStream(record.data.data(), UINT(record.data.size()))) {
        node->persist->Load(stream);
        stream->Release();
      }
    }
    // Offset 8 of a WINDOWPLACEMENT is its show command; 1 and 5 are SW_SHOWNORMAL and SW_SHOW, so
    // the dialog reopens only if it was stored as visible.
    const DWORD show = GetDword(record.placement + 8);
    if (show == 1 || show == 5)
      graph->OpenPropertyPage(0);
    break;
  }
  // What this system could not apply stays with the effect as it was
  // stored, so that writing the effect back loses none of it.
  if (graph->nodes.empty())
    graph->keptState.assign(block, block + state.usedBytes);
  graph->Reconnect();
  if (!wasHeld)
    graph->EndChange();
  return result;
}

int WriteDxEffectState(std::vector<BYTE>* out, CDirectXEffect* effect) {
  if (!out || !effect)
    return 1;
  // Held over both calls, so no other holder of the lock can change the graph between rebuilding
  // its state and writing it.
  std::lock_guard<std::recursive_mutex> hold(effect->GraphLock());
  FilterGraph* graph = effect->GetGraph();
  if (!graph)
    return 1;
  graph->RebuildState();
  return graph->WriteState(*out);
}
