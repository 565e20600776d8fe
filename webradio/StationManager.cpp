/*
 * Keeps the web-radio stations as a store of station objects (m_stations) and a tree of folders
 * and links into it (m_directories), beside two limited link folders for recently and most played
 * stations. Reading, merging and saving work on flat rows: Rows copies the tree out, and SetRows
 * rebuilds store and tree from the changed rows. m_lock guards lists, options and version and
 * isn't recursive, so methods change data under it and tell listeners after releasing it.
 * Downloads run on m_worker, background version checks on m_checker. The favourites and recently
 * played files are read after the station list, because their links need its stations.
 */
#include "webradio/StationManager.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <set>
#include <unordered_map>

#include "appgui/ConnectionOptions.h"
#include "appgui/JorvoDialog.h"
#include "appgui/SkinImages.h"
#include "appgui/SerializerDocument.h"
#include "config/ConfigurationManager.h"
#include "foundation/Crypt.h"
#include "foundation/TextCase.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/system/Uuid.h"
#include "webradio/WebradioServices.h"
#include "webradio/http/HttpStationUpdateCheck.h"
#include "webradio/stations/RadioDefFolder.h"

// Used when no source is set, and when a fetch fails without giving an error text of its own.
const wchar_t* const kStationListsNotAvailable =
    L"Die Senderlisten sind nicht verf\u00fcgbar: es besteht keine Verbindung zum Senderdienst.";
// Also the mark of success: RunUpdate compares its final message with this text to set
// m_lastUpdateOk, so a second wording for success would be recorded as a failed update.
const wchar_t* const kStationListUpdated = L"Die Senderliste wurde aktualisiert.";
const wchar_t* const kStationListVersionUnavailable =
    L"Die Version der Senderliste konnte nicht abgefragt werden. Bitte pr\u00fcfen Sie die Internetverbindung und "
    L"die Adresse der Senderliste.";
// The four %i are filled by AnswerUpdateOffer in this order: own main, own sub, offered main,
// offered sub. The finished text has to fit its buffer of 512 characters.
const wchar_t* const kStationListUpdateOffer =
    L"Es ist ein neues Update der Radiosender verf\u00fcgbar. \nAktuelle Version: %i - %i\nNeue Version: %i - "
    L"%i\nM\u00f6chten Sie das Update jetzt herunterladen und installieren?";
// Asked when the user requested a check and the offered sub version is not above the own one; an
// automatic check stays silent in that case.
const wchar_t* const kStationListUpToDate =
    L"Die Sender sind auf dem aktuellsten Stand.\nEin Update ist nicht notwendig.\nSie k\u00f6nnen die aktuelle "
    L"Liste jedoch erneut herunterladen, um z.B. eine besch\u00e4digte Liste zu reparieren.\nM\u00f6chten Sie den "
    L"Download trotzdem durchf\u00fchren?";
const wchar_t* const kStationListUpdateCancelled = L"Die Aktualisierung der Senderliste wurde abgebrochen.";

namespace {

// Guards the pointer g_instance alone; the manager's contents have their own locks.
std::mutex g_instanceLock;
CStationManager* g_instance = nullptr;

// Held just long enough to swap or copy g_source. RunUpdate works on its own shared_ptr copy, so
// replacing the source during a download does not destroy the one in use.
std::mutex g_sourceLock;
std::shared_ptr<IStationListSource> g_source;

// {5D3C0F5E-6A1B-4C7D-9E21-46AF0B7E1001}
const GUID kFavourites = {0x5d3c0f5e, 0x6a1b, 0x4c7d, {0x9e, 0x21, 0x46, 0xaf, 0x0b, 0x7e, 0x10, 0x01}};
// {5D3C0F5E-6A1B-4C7D-9E21-46AF0B7E1002}
const GUID kSongScan = {0x5d3c0f5e, 0x6a1b, 0x4c7d, {0x9e, 0x21, 0x46, 0xaf, 0x0b, 0x7e, 0x10, 0x02}};
// {5D3C0F5E-6A1B-4C7D-9E21-46AF0B7E1003}, {...1004}
const GUID kLastVisited = {0x5d3c0f5e, 0x6a1b, 0x4c7d, {0x9e, 0x21, 0x46, 0xaf, 0x0b, 0x7e, 0x10, 0x03}};
// The folders kLastVisited and kMostVisited are not nodes of m_directories, so Node does not find
// them. LastVisitedRow answers for these two identifiers and for the links inside the folders.
const GUID kMostVisited = {0x5d3c0f5e, 0x6a1b, 0x4c7d, {0x9e, 0x21, 0x46, 0xaf, 0x0b, 0x7e, 0x10, 0x04}};
const wchar_t* const kLastVisitedTitle = L"Zuletzt geh\u00f6rte Sender";
const wchar_t* const kMostVisitedTitle = L"Am h\u00e4ufigsten geh\u00f6rte Sender";

bool SameGuid(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::equal(std::begin(a.Data4), std::end(a.Data4), std::begin(b.Data4));
}

// Callers treat empty text as an absent attribute and put their own default in its place.
std::wstring Attribute(const sonvera::xml::Node& node, const wchar_t* name) {
  std::wstring value;
  node.GetAttribute(name, &value);
  return value;
}

using sonvera::text::Lower;

// Reads a folder element's children into `entries` below `parent`.
void ReadChildren(const sonvera::xml::Node& element, const GUID& parent, std::vector<CRadioDef>& entries,
                  std::set<std::wstring>& seen) {
  // Works depth first and appends a folder's row before the rows of its contents. SetRows depends
  // on that order, since it looks a parent up among the rows already placed.
  for (sonvera::xml::Node child = element.GetFirstChild(); !child.IsNull(); child = child.GetNextSibling()) {
    if (!child.IsElement()) continue;
    // Elements of another name are passed over together with their contents. That is how the
    // "Brimset" element stays out of the ordinary lists and is left to ReadSongScan.
    const std::wstring name = child.GetNodeName();
    const bool folder = name == L"Folder";
    if (!folder && name != L"Station") continue;
    CRadioDef entry;
    const std::wstring guidText = Attribute(child, L"guid");
    // Entries without a readable identity, or a second one of the same, are
    // left out: selections and jobs find stations by it.
    if (!CStationManager::TextToGuid(guidText, &entry.guid) || CStationManager::IsNullGuid(entry.guid)) continue;
    // The key is built from the parsed identifier, not from the file's spelling, so the same GUID
    // in upper and lower case counts as one.
    const std::wstring key = Lower(CStationManager::GuidToText(entry.guid));
    // The first occurrence wins. `seen` spans the whole document, nested folders and song scan
    // included. A folder left out here takes its contents with it, because the recursion further
    // down is not reached.
    if (!seen.insert(key).second) continue;
    entry.parent = parent;
    entry.name = Attribute(child, L"name");
    if (folder) {
      entry.kind = CRadioDef::eKindFolder;
    } else {
      entry.address = sonvera::win32::WideToUtf8(Attribute(child, L"address"));
      const std::wstring kind = Attribute(child, L"kind");
      // A missing kind means MP3. Text that is no number gives 0 from wcstol and then goes through
      // the range test below like any other value.
      const int value = kind.empty() ? CRadioDef::eKindMP3 : static_cast<int>(std::wcstol(kind.c_str(), nullptr, 10));
      entry.kind = value >= CRadioDef::eKindWM && value <= CRadioDef::eKindOGG ? value : CRadioDef::eKindMP3;
      // The format name is derived from the kind and not read from the file, so WriteChildren has
      // no attribute for it.
      entry.format = entry.kind == CRadioDef::eKindWM ? L"WM" : entry.kind == CRadioDef::eKindOGG ? L"OGG" : L"MP3";
      entry.webPage = Attribute(child, L"web");
      const std::wstring rate = Attribute(child, L"bitrate");
      const long bitRate = rate.empty() ? 0 : std::wcstol(rate.c_str(), nullptr, 10);
      // Rates outside 1 to 100000000 become 0, which stands for "no rate": WriteChildren then
      // leaves the attribute out. For example 128000 is kept, while -1 and 200000000 both become
      // 0.
      entry.bitRate = bitRate > 0 && bitRate <= 100000000 ? static_cast<int>(bitRate) : 0;
      entry.inactive = Attribute(child, L"inactive") == L"1";
      // The result is ignored on purpose of the format: a plain station has no "link" attribute,
      // and TextToGuid leaves entry.link untouched when the text doesn't parse.
      CStationManager::TextToGuid(Attribute(child, L"link"), &entry.link);
      // The play counters, where the station was played.
      const struct {
        // Attribute names and members are paired here and again in WriteChildren. A counter added
        // to one table has to be added to the other, or it is lost on the next save.
        const wchar_t* name;
        int* value;
      } counters[] = {{L"UsageCounter", &entry.usageCounter},
                      {L"SuccessRevc", &entry.successRevc},
                      {L"StationUsage", &entry.stationUsage},
                      {L"Reliability", &entry.reliability}};
      for (const auto& counter : counters) {
        const std::wstring text = Attribute(child, counter.name);
        // Negative or unreadable counts become 0, so later increments start from a valid value.
        const long value = text.empty() ? 0 : std::wcstol(text.c_str(), nullptr, 10);
        *counter.value = value > 0 && value <= 0x7fffffff ? static_cast<int>(value) : 0;
      }
      // Pinned stations stand first in their folder's list.
      entry.pinFlag = Attribute(child, L"PinFlag") == L"1" ? 1 : 0;
    }
    // The level a list shows from (signed; absent 0).
    const std::wstring level = Attribute(child, L"Level");
    const long levelValue = level.empty() ? 0 : std::wcstol(level.c_str(), nullptr, 10);
    // Unlike the counters, a level may be negative: -5 stays -5. Values beyond plus or minus
    // 0x7fffffff fall back to 0, the value for which WriteChildren writes nothing.
    entry.level = levelValue >= -0x7fffffffL && levelValue <= 0x7fffffffL ? static_cast<int>(levelValue) : 0;
    entries.push_back(entry);
    // The children get the folder's identifier as their parent; this, and not the nesting, is what
    // links the flat rows.
    if (folder) ReadChildren(child, entry.guid, entries, seen);
  }
}

// Turns rows back into nested elements. Each level scans the whole vector for rows with the given
// parent, so siblings keep their order in `entries`, and a row whose parent is absent is not
// written. The rows must hold no circular parents, or the recursion would not end; rows taken from
// the tree by Rows fulfil this.
void WriteChildren(sonvera::xml::Document& document, const sonvera::xml::Node& element, const GUID& parent,
                   const std::vector<CRadioDef>& entries) {
  for (const CRadioDef& entry : entries) {
    if (!SameGuid(entry.parent, parent)) continue;
    // The song scan's genres have an element of their own (WriteSongScan).
    if (SameGuid(entry.guid, kSongScan)) continue;
    const bool folder = entry.kind == CRadioDef::eKindFolder;
    sonvera::xml::Node node = document.CreateElement(folder ? L"Folder" : L"Station");
    node.SetAttribute(L"guid", CStationManager::GuidToText(entry.guid));
    node.SetAttribute(L"name", entry.name);
    if (!folder) {
      // Addresses are held as UTF-8 and written as wide text; ReadChildren converts them back.
      node.SetAttribute(L"address", sonvera::win32::Utf8ToWide(entry.address));
      node.SetAttribute(L"kind", std::to_wstring(entry.kind));
      // From here on, values equal to ReadChildren's defaults are left out, so a file without the
      // attribute reads back to the same entry.
      if (!entry.webPage.empty()) node.SetAttribute(L"web", entry.webPage);
      if (entry.bitRate > 0) node.SetAttribute(L"bitrate", std::to_wstring(entry.bitRate));
      if (entry.inactive) node.SetAttribute(L"inactive", L"1");
      // A link is a "Station" element with the station's identifier here and its own in "guid".
      // The station's home entry has no link attribute.
      if (!CStationManager::IsNullGuid(entry.link)) node.SetAttribute(L"link", CStationManager::GuidToText(entry.link));
      const struct {
        const wchar_t* name;
        int value;
      } counters[] = {{L"UsageCounter", entry.usageCounter},
                      {L"SuccessRevc", entry.successRevc},
                      {L"StationUsage", entry.stationUsage},
                      {L"Reliability", entry.reliability}};
      for (const auto& counter : counters)
        if (counter.value > 0) node.SetAttribute(counter.name, std::to_wstring(counter.value));
      if (entry.pinFlag != 0) node.SetAttribute(L"PinFlag", L"1");
    }
    // Applies to folders and stations alike, as in ReadChildren.
    if (entry.level != 0) node.SetAttribute(L"Level", std::to_wstring(entry.level));
    element.AppendChild(node);
    if (folder) WriteChildren(document, node, entry.guid, entries);
  }
}

// The song scan's genres as the element "Brimset" after the lists, when
// there are any.
void WriteSongScan(sonvera::xml::Document& document, const sonvera::xml::Node& root,
                   const std::vector<CRadioDef>& entries) {
  // The folder itself may be present and empty; what counts is whether some row has it as parent.
  if (std::none_of(entries.begin(), entries.end(), [](const CRadioDef& e) { return SameGuid(e.parent, kSongScan); }))
    return;
  // The element carries no identifier or name. On reading, EnsureFavourites creates the folder
  // again and the contents get kSongScan as their parent.
  sonvera::xml::Node node = document.CreateElement(L"Brimset");
  root.AppendChild(node);
  WriteChildren(document, node, kSongScan, entries);
}

// Reads the first "Brimset" element and no further one. It shares `seen` with the lists, so an
// identifier already used there is skipped here.
void ReadSongScan(const sonvera::xml::Node& root, std::vector<CRadioDef>& entries, std::set<std::wstring>& seen) {
  for (sonvera::xml::Node child = root.GetFirstChild(); !child.IsNull(); child = child.GetNextSibling())
    if (child.IsElement() && child.GetNodeName() == L"Brimset") {
      ReadChildren(child, kSongScan, entries, seen);
      return;
    }
}

}  // namespace

// Creates the manager on the first call. After DestroyInstance the next call builds a fresh one,
// whose lists hold just the two fixed folders until a list is loaded.
CStationManager* CStationManager::GetInstance() {
  std::lock_guard<std::mutex> hold(g_instanceLock);
  if (g_instance == nullptr) {
    g_instance = new CStationManager();
    // Its options file is read on their first use, not under this lock;
    // its folder files once its first station list was read.
    g_instance->m_bOptionsRead = false;
    g_instance->m_bFolderFilesRead = false;
  }
  return g_instance;
}

// Lets a caller ask for the manager without bringing it into being, as GetInstance would.
bool CStationManager::Exists() {
  std::lock_guard<std::mutex> hold(g_instanceLock);
  return g_instance != nullptr;
}

// The pointer is taken out under the lock and deleted after it. The destructor waits for threads,
// and holding g_instanceLock meanwhile would block GetInstance and Exists in other threads.
void CStationManager::DestroyInstance() {
  CStationManager* gone = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_instanceLock);
    gone = g_instance;
    g_instance = nullptr;
  }
  delete gone;
}

const GUID& CStationManager::FavouritesFolder() { return kFavourites; }
const GUID& CStationManager::SongScanFolder() { return kSongScan; }

std::wstring CStationManager::GuidToText(const GUID& guid) {
  // The text has 38 characters, 32 digits with four hyphens and two braces, so 40 leaves room for
  // the terminating zero.
  wchar_t buffer[40] = {};
  ::StringFromGUID2(guid, buffer, 40);
  return buffer;
}

// Accepts the braced form alone. Length and braces are tested first because CLSIDFromString also
// looks up program names. On failure *guid keeps its value; a null `guid` just validates the text.
bool CStationManager::TextToGuid(const std::wstring& text, GUID* guid) {
  if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return false;
  GUID value{};
  if (::CLSIDFromString(text.c_str(), &value) != 0) return false;
  if (guid != nullptr) *guid = value;
  return true;
}

// The zero GUID has three uses here: as a parent it means the top level, as a link it means "not a
// link", and as an entry's own identifier it is refused or replaced.
bool CStationManager::IsNullGuid(const GUID& guid) { return SameGuid(guid, GUID{}); }

GUID CStationManager::NewGuid() {
  GUID guid{};
  ::CoCreateGuid(&guid);
  return guid;
}

// The tree and both limited folders receive a pointer to m_stations, so the store has to exist
// first. The limits of 10 apply until ApplyFolderLimits sets those of the options.
CStationManager::CStationManager()
    : m_stations(std::make_unique<CRadioDefFolder>(nullptr)),
      m_directories(std::make_unique<CRadioDefFolder>(m_stations.get())),
      m_lastVisited(std::make_unique<CLimitedStationsFolder>(m_stations.get(), 10)),
      m_mostVisited(std::make_unique<CLimitedStationsFolder>(m_stations.get(), 10)) {
  m_directories->guid = GUID{};
  m_directories->name.clear();
  // Favourites and song scan exist from the start, before any list is read, so entries can be
  // added to them at once.
  std::vector<CRadioDef> fixed;
  EnsureFavourites(fixed);
  SetRows(fixed);
  m_lastVisited->guid = kLastVisited;
  m_lastVisited->name = kLastVisitedTitle;
  m_lastVisited->pinFlag = 100;
  m_mostVisited->guid = kMostVisited;
  m_mostVisited->name = kMostVisitedTitle;
  m_mostVisited->pinFlag = 99;
}

// Runs once, through GetImageMaps. m_imagesLoaded becomes true after the fifth map, so a failure
// half way leaves it false and the maps loaded so far are not handed out.
void CStationManager::LoadImageMaps() {
  // The song scan's genre list draws with the skin's "Brimset.ini" images:
  // all five, or none.
  m_imagesLoaded = false;
  const OvOSAL::OvString folder = GetSkinSubPath(L"OVGUI\\Webradio");
  static const wchar_t* const kKeys[kImageMapCount] = {L"Normal", L"Selected", L"NormalNoAct", L"SelectedNoAct",
                                                       L"MouseOver"};
  // Read in the skin's order: normal, selected, mouse over, then the
  // inactive pair.
  static const int kReadOrder[kImageMapCount] = {0, 1, 4, 2, 3};
  // `index` is the place in m_imageMaps and in kKeys, independent of the reading order: the third
  // file read is number 4, "MouseOver".
  for (int index : kReadOrder) {
    m_imageMaps[index] = std::make_unique<COvImageMap>();
    if (!m_imageMaps[index]->LoadFromSkinFile(static_cast<const wchar_t*>(folder), L"Brimset.ini", kKeys[index],
                                              L"Placements"))
      return;
  }
  m_imagesLoaded = true;
}

// Any of the five pointers may be null when the caller doesn't want that map. The maps stay owned
// by the manager. On false nothing is written, and because of call_once a failed load is not tried
// again.
bool CStationManager::GetImageMaps(COvImageMap** normal, COvImageMap** selected, COvImageMap** normalInactive,
                                   COvImageMap** selectedInactive, COvImageMap** mouseOver) {
  // Read when first asked for: only the song scan's genre list draws with them.
  std::call_once(m_imagesRead, [this] { LoadImageMaps(); });
  if (!m_imagesLoaded) return false;
  // The order has to match kKeys in LoadImageMaps, since both index m_imageMaps.
  COvImageMap** out[kImageMapCount] = {normal, selected, normalInactive, selectedInactive, mouseOver};
  for (int i = 0; i < kImageMapCount; ++i)
    if (out[i] != nullptr) *out[i] = m_imageMaps[i].get();
  return true;
}

CStationManager::~CStationManager() {
  CancelUpdate();
  {
    std::lock_guard<std::mutex> hold(m_checkLock);
    if (m_checker.joinable()) m_checker.join();  // a check ends within its 20 s
  }
  {
    std::lock_guard<std::mutex> hold(m_workerLock);
    if (m_worker.joinable()) m_worker.join();
  }
  // The links go before the stations they refer to.
  m_lastVisited.reset();
  m_mostVisited.reset();
  m_directories.reset();
  m_stations.reset();
}

// m_lock is released before the files are read, because LoadOptions and LoadConnectionOptions take
// it themselves. The methods that call this therefore do so before they lock.
void CStationManager::EnsureOptionsRead() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_bOptionsRead) return;
  }
  // Without a configuration folder yet, the next use asks again.
  const std::wstring path = OptionsFilePath();
  if (path.empty()) return;
  LoadOptions(path);
  LoadConnectionOptions(ConnectionOptionsFilePath());
  std::lock_guard<std::mutex> hold(m_lock);
  // Set whether or not the two files could be read: a missing file means the present values hold,
  // and it is not looked for again on each use.
  m_bOptionsRead = true;
}

int CStationManager::GetConnectionType() {
  EnsureOptionsRead();
  std::lock_guard<std::mutex> hold(m_lock);
  return m_connectionOptions.m_connType;
}

// The string is copied under the lock, so the caller's text is unaffected by a later
// SetConnection.
std::wstring CStationManager::GetProxyServer() {
  EnsureOptionsRead();
  std::lock_guard<std::mutex> hold(m_lock);
  return std::wstring(m_connectionOptions.m_proxyServer.GetString());
}

// Hands out the two stored settings in a fresh object, so the caller can read them without the
// lock.
CConnectionOptions CStationManager::GetConnectionOptions() {
  EnsureOptionsRead();
  std::lock_guard<std::mutex> hold(m_lock);
  CConnectionOptions copy;
  copy.m_connType = m_connectionOptions.m_connType;
  copy.m_proxyServer = m_connectionOptions.m_proxyServer;
  return copy;
}

// The stored options are read first; otherwise a later first use would read the file and overwrite
// the values set here. A type outside ConnSystem to ConnProxy is stored as ConnSystem.
void CStationManager::SetConnection(int type, const std::wstring& proxy) {
  EnsureOptionsRead();
  std::lock_guard<std::mutex> hold(m_lock);
  m_connectionOptions.m_connType = type >= CConnectionOptions::ConnSystem && type <= CConnectionOptions::ConnProxy
                         ? type
                         : static_cast<int>(CConnectionOptions::ConnSystem);
  m_connectionOptions.m_proxyServer = proxy.c_str();
}

// Returns false for an empty path, an unreadable file or a missing element, and then leaves the
// settings as they were.
bool CStationManager::LoadConnectionOptions(const std::wstring& path) {
  if (path.empty()) return false;
  CSerializerDocument document;
  if (!document.Load(path.c_str(), false)) return false;
  CConnectionOptions options;
  const CSerializer::Node element = CSerializer::FindChild(document.root, options.GetElementName());
  if (!CSerializer::IsElement(element)) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  // Seeded with the present values, so a setting that Read doesn't touch keeps them.
  options.m_connType = m_connectionOptions.m_connType;
  options.m_proxyServer = m_connectionOptions.m_proxyServer;
  options.Read(element);
  // The file's type passes the same range test as in SetConnection before it is stored.
  m_connectionOptions.m_connType = options.m_connType >= CConnectionOptions::ConnSystem &&
                             options.m_connType <= CConnectionOptions::ConnProxy
                         ? options.m_connType
                         : static_cast<int>(CConnectionOptions::ConnSystem);
  m_connectionOptions.m_proxyServer = options.m_proxyServer;
  return true;
}

bool CStationManager::SaveConnectionOptions(const std::wstring& path) {
  if (path.empty()) return false;
  CSerializerDocument document;
  if (!document.CreateDocument()) return false;
  CConnectionOptions options;
  {
    // The values are copied under the lock and the file is written without it, so slow file access
    // doesn't hold up other users of the lists.
    std::lock_guard<std::mutex> hold(m_lock);
    options.m_connType = m_connectionOptions.m_connType;
    options.m_proxyServer = m_connectionOptions.m_proxyServer;
  }
  options.Write(*document.document, document.root);
  return document.Save(path.c_str(), false);
}

std::wstring CStationManager::ConnectionOptionsFilePath() {
  OvConfigurationManager* configuration = OvConfigurationManager::GetInstance();
  // Without a configuration there is no user folder. The empty path then makes the load and save
  // methods return false.
  if (configuration == nullptr) return L"";
  return static_cast<const wchar_t*>(
      configuration->GetUserFilePath(L"ConnectionOptions.xml", OvConfigurationManager::ePrepareNothing).ToString());
}

CWebRadioOptions CStationManager::GetOptions() {
  EnsureOptionsRead();
  std::lock_guard<std::mutex> hold(m_lock);
  return m_options;
}

// Reading the stored options first keeps a later first use from replacing what is set here.
void CStationManager::SetOptions(const CWebRadioOptions& options) {
  EnsureOptionsRead();
  bool filterChanged = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Compared before the assignment below, while the old values still exist. Just these four
    // decide which stations the lists show; other options change without a notice. The notice
    // itself goes out after the lock is released, so a listener may call GetOptions from it.
    filterChanged = m_options.MinimumRate != options.MinimumRate || m_options.MaximumRate != options.MaximumRate ||
                    m_options.DeadStations != options.DeadStations ||
                    m_options.RadioFormatList.GetValues() != options.RadioFormatList.GetValues();
    m_options = options;  // the copy leaves UpdateStationList out
    // The new counters take effect at once on the recently and most played folders.
    ApplyFolderLimits();
  }
  // The lists show other stations now.
  if (filterChanged) Notify([](IStationManager* l) { l->OnStationFilterChanged(); });
}

bool CStationManager::LoadOptions(const std::wstring& path) {
  if (path.empty()) return false;
  CSerializerDocument document;
  if (!document.Load(path.c_str(), false)) return false;
  const CSerializer::Node element = CSerializer::FindChild(document.root, L"WebRadioOption");
  if (!CSerializer::IsElement(element)) return false;
  // A key the file does not hold keeps its value.
  std::lock_guard<std::mutex> hold(m_lock);
  // Reads straight into m_options, which is why m_lock is already held here.
  if (!m_options.Read(element)) return false;
  ApplyFolderLimits();
  return true;
}

// Expects m_lock to be held, as SetOptions and LoadOptions do.
void CStationManager::ApplyFolderLimits() {
  // The options dialog stores at least 10; a file may hold anything.
  const int lastVisited = m_options.LastVisitedStationsCounter, mostVisited = m_options.MostVisitedStationsCounter;
  m_lastVisited->SetLimit(lastVisited > 0 ? std::min(lastVisited, 1000) : 10);
  m_mostVisited->SetLimit(mostVisited > 0 ? std::min(mostVisited, 1000) : 10);
}

// The document is filled under the lock and saved after it.
bool CStationManager::SaveOptions(const std::wstring& path) {
  if (path.empty()) return false;
  CSerializerDocument document;
  if (!document.CreateDocument()) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_options.Write(*document.document, document.root);
  }
  return document.Save(path.c_str(), false);
}

std::wstring CStationManager::OptionsFilePath() {
  OvConfigurationManager* configuration = OvConfigurationManager::GetInstance();
  if (configuration == nullptr) return L"";
  return static_cast<const wchar_t*>(
      configuration->GetUserFilePath(L"WebRadioOptions.xml", OvConfigurationManager::ePrepareNothing).ToString());
}

// Returns true when every part it attempted was saved. One failed file does not keep the others
// from being written.
bool CStationManager::SaveAll() {
  EnsureOptionsRead();
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Still false here means there is no configuration folder. Saving now would put default values
    // in place of options that were never read.
    if (!m_bOptionsRead) return false;
  }
  const bool connection = SaveConnectionOptions(ConnectionOptionsFilePath());
  bool folders = true;
  bool read = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Copied out, because the save methods below take m_lock themselves.
    read = m_bFolderFilesRead;
  }
  // Folder files never read this run are not overwritten, nor is a list
  // file that did not read: the lists are saved only after a list was read.
  if (read) {
    const std::wstring favourites = FavoritesFilePath(), lastVisited = LastVisitedFilePath();
    // The save stands to the left of && so that it runs even when an earlier one failed. The
    // reverse order would skip it.
    if (!favourites.empty()) folders = SaveFavorites(favourites) && folders;
    // The most played stations have no file: UpdateMostVisited works them out from the play
    // counters in the list file.
    if (!lastVisited.empty()) folders = SaveFolderFile(*m_lastVisited, L"LVS.msf") && folders;
    // The user's changes of the lists (new folders and stations, deleted
    // ones, favourites) are kept in the list file they came from.
    const std::wstring list = GetListFilePath();
    // With notify false the listeners are not asked for their selection before the list is
    // written.
    if (!list.empty()) folders = SaveStationList(list, false) && folders;
  }
  // SaveOptions comes first in the expression, so it runs whatever the other results are.
  return SaveOptions(OptionsFilePath()) && connection && folders;
}

// Null and a listener already present are ignored, so nobody is told twice. The manager does not
// own its listeners.
void CStationManager::AddListener(IStationManager* listener) {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

// Blocks while Notify is telling the listeners. Once it returns, the listener gets no further
// calls and may be destroyed.
void CStationManager::RemoveListener(IStationManager* listener) {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CStationManager::Notify(const std::function<void(IStationManager*)>& call) {
  // Told under the listener lock, so that a listener that leaves waits for
  // a notice under way.
  std::lock_guard<std::mutex> hold(m_listenerLock);
  // m_listenerLock is a plain mutex, so a callback must not add or remove listeners or cause
  // another notice on the same thread. Callers of Notify must not hold m_lock, or a listener that
  // asks the manager back would wait for itself.
  for (IStationManager* listener : m_listeners) call(listener);
}

// Both numbers are read under one lock, so they belong to the same list.
void CStationManager::GetListVersion(int& main, int& sub) {
  std::lock_guard<std::mutex> hold(m_lock);
  main = m_versionMajor;
  sub = m_versionMinor;
}

std::wstring CStationManager::GetListFilePath() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lastStationFile;
}

// This path is where SaveAll and RunUpdate write the list, so setting it redirects later saves.
void CStationManager::SetListFilePath(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_lastStationFile = path;
}

// Makes sure both fixed folders are in `entries`. Existing ones keep their name and position but
// are forced to be folders at the top level, whatever the document said.
void CStationManager::EnsureFavourites(std::vector<CRadioDef>& entries) {
  // The favourites first, then the song scan's folder of genres.
  const struct {
    const GUID* guid;
    const wchar_t* name;
  } fixed[] = {{&kFavourites, L"Favoriten"}, {&kSongScan, L"Brimset"}};
  // `at` is also the wanted position: 0 for the favourites, 1 for the song scan.
  for (size_t at = 0; at < std::size(fixed); ++at) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const CRadioDef& e) { return SameGuid(e.guid, *fixed[at].guid); });
    if (it != entries.end()) {
      it->kind = CRadioDef::eKindFolder;
      it->parent = GUID{};
      continue;
    }
    CRadioDef folder;
    folder.guid = *fixed[at].guid;
    folder.kind = CRadioDef::eKindFolder;
    folder.name = fixed[at].name;
    // The position is capped by the size. With an empty vector the favourites go to 0, the size
    // becomes 1, and the song scan goes to 1.
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(std::min(at, entries.size())), folder);
  }
}

// Fills the caller's variables and touches no member, so it needs no lock, and a document that
// doesn't parse leaves the manager's lists alone.
bool CStationManager::ParseInto(const std::string& xml, std::vector<CRadioDef>& entries, int& main, int& sub) {
  CSerializerDocument document;
  if (!document.LoadXml(sonvera::win32::Utf8ToWide(xml).c_str())) return false;
  std::set<std::wstring> seen;
  ReadChildren(document.root, GUID{}, entries, seen);
  // Comes after the lists, so an identifier found in both places stays with the lists.
  ReadSongScan(document.root, entries, seen);
  main = document.versionMajor;
  sub = document.versionMinor;
  EnsureFavourites(entries);
  return true;
}

// Replaces the lists by the document's content. Parsing happens before the lock is taken; rows and
// version change together under it, so no reader sees the new list with the old version.
bool CStationManager::LoadStationListXml(const std::string& xml, bool notify) {
  std::vector<CRadioDef> entries;
  int main = 0, sub = 0;
  if (!ParseInto(xml, entries, main, sub)) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    SetRows(entries);
    m_versionMajor = main;
    m_versionMinor = sub;
  }
  if (notify) Notify([](IStationManager* l) { l->OnStationListLoaded(); });
  return true;
}

// Turns a downloaded text into XML in UTF-8. It returns true with `text` unchanged when it is XML
// already, and on false `text` is unchanged too, because it is assigned in the last step alone.
bool CStationManager::PlainStationListText(std::string& text) {
  // XML as it stands: its first character after blanks (and a UTF-8 byte
  // order mark) opens a tag.
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
  if (at < text.size() && text[at] == '<') return true;
  // Else a station file as the station service sends it, enciphered whole.
  if (text.empty() || text.size() > kMaxStationFileBytes) return false;
  // Decrypt works on the byte vector in place, so `text` itself stays intact if it fails.
  std::vector<BYTE> data(text.begin(), text.end());
  CCryptoEngine engine;
  OvOSAL::OvString error;
  if (!engine.Decrypt(data, error, true)) return false;
  std::wstring wide;
  // Tells the two encodings apart by the first four bytes: '<', 0, 'd', 0 is "<d" in UTF-16 little
  // endian. Any other start is taken as single-byte text of code page 1252.
  if (data.size() >= 4 && data[0] == '<' && data[1] == 0 && data[2] == 'd' && data[3] == 0) {
    wide = sonvera::win32::Utf16LeTextToWide(data.data(), data.size());
  } else {
    const char* ansi = reinterpret_cast<const char*>(data.data());
    // Counts up to the first zero byte or the end of the data, so bytes behind a terminator are
    // not converted.
    int bytes = 0;
    while (static_cast<size_t>(bytes) < data.size() && ansi[bytes] != 0) ++bytes;
    // The first call measures and the second converts. For no input MultiByteToWideChar is not
    // called at all, and a length of 0 counts as failure.
    const int chars = bytes > 0 ? ::MultiByteToWideChar(1252, 0, ansi, bytes, nullptr, 0) : 0;
    if (chars <= 0) return false;
    wide.resize(static_cast<size_t>(chars));
    ::MultiByteToWideChar(1252, 0, ansi, bytes, wide.data(), chars);
  }
  while (!wide.empty() && wide.back() == 0) wide.pop_back();
  // Trailing zeros were stripped before this test, so a text made of nothing else is refused.
  if (wide.empty()) return false;
  text = sonvera::win32::WideToUtf8(wide);
  return true;
}

// The ending decides whether a file is read and written enciphered; case is ignored, so "LIST.MSF"
// counts as well.
bool CStationManager::IsStationFileName(const std::wstring& path) {
  return sonvera::text::EndsWithNoCase(path, L".msf");
}

// The one way in for station and folder files. A missing or empty file and one above
// kMaxStationFileBytes are refused by their directory data, before any content is loaded.
bool CStationManager::ReadStationDocument(const std::wstring& path, bool enciphered, CSerializerDocument& document) {
  // Read whole before it is parsed: a file beyond the bound is refused.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() || !::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // Joins the two halves of the size: with high 1 and low 0 this gives 4294967296. Testing the low
  // half alone would take such a file for an empty one.
  const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (size == 0 || size > kMaxStationFileBytes) return false;
  return document.Load(path.c_str(), enciphered);
}

bool CStationManager::LoadStationList(const std::wstring& path, bool notify) {
  return LoadStationFile(path, IsStationFileName(path), notify);
}

const wchar_t* const CStationManager::kStationListBroken =
    L"Die Senderliste konnte nicht geladen werden. Wahrscheinlich ist die Datei \"stations.msf\" zerst\u00f6rt.\n"
    L"F\u00fchren Sie ein Sender-Update durch und starten Sie die Applikation erneut.";

// Loads the list and then the folder files. It returns false just when the file exists and doesn't
// read.
bool CStationManager::LoadAll(const std::wstring& path) {
  // Set before loading, so that a list file that doesn't exist yet is created at this place by a
  // later SaveAll.
  SetListFilePath(path);
  bool loaded = true;
  // A missing file is no error: `loaded` stays true and the folder files are still read at the end
  // of this method. After a successful load LoadStationFile has read them already, and that call
  // returns at once.
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) loaded = LoadStationList(path, true);
  EnsureOptionsRead();
  if (!loaded) {
    WebradioMessage(kStationListBroken, MB_OK | MB_ICONWARNING);
    std::lock_guard<std::mutex> hold(m_lock);
    // With version 2.0 in place of the unreadable list, an offer of main version 2 with a sub
    // version above 0 counts as newer in AnswerUpdateOffer.
    m_versionMajor = 2;
    m_versionMinor = 0;
    // The folder files stay unread, so that the exit saves neither them nor
    // the list over what could not be read: their links would have lost
    // their stations.
    return false;
  }
  // The favourites and the recently played, then the most played.
  EnsureFolderFilesRead();
  return true;
}

// The order matters: stations first, then the path, then the folder files, whose links look for
// their stations in the store. A file that fails at either of the first two steps changes neither
// lists nor path.
bool CStationManager::LoadStationFile(const std::wstring& path, bool enciphered, bool notify) {
  CSerializerDocument document;
  if (!ReadStationDocument(path, enciphered, document)) return false;
  // The document is turned back into text so that files and downloaded lists share one way in,
  // LoadStationListXml.
  const std::string xml = document.GetXml();
  if (!LoadStationListXml(xml, notify)) return false;
  SetListFilePath(path);
  EnsureFolderFilesRead();
  return true;
}

// The clipboard holds copies of rows, not nodes, so cut entries outlive their removal from the
// tree. It shares m_lock with the lists.
std::vector<CRadioDef> CStationManager::GetClipboard() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_clipboard;
}

void CStationManager::SetClipboard(std::vector<CRadioDef> entries) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_clipboard = std::move(entries);
}

void CStationManager::ClearClipboard() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_clipboard.clear();
}

// Takes no lock; AddEntry and AddStationList call it with m_lock held. The null test is needed
// because Node answers a null identifier with the top-level folder.
bool CStationManager::HasEntry(const GUID& guid) { return !IsNullGuid(guid) && Node(guid) != nullptr; }

// Adds what the file holds and the lists don't. An entry whose identifier is already in the tree
// keeps its values and place, and the result is true even if nothing was new.
bool CStationManager::AddStationList(const std::wstring& path, bool stationFile) {
  CSerializerDocument document;
  if (!ReadStationDocument(path, stationFile, document)) return false;
  // A full station list (store and directories) is imported as such.
  if (!CSerializer::FindChild(document.root, L"StationList").IsNull()) return ImportStationFile(path, stationFile);
  std::vector<CRadioDef> entries;
  int main = 0, sub = 0;
  if (!ParseInto(document.GetXml(), entries, main, sub)) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // `entries` has folders before their contents, so a new folder exists by the time its stations
    // are inserted. New stations inside a known folder go to the end of that folder.
    for (const CRadioDef& entry : entries)
      if (!HasEntry(entry.guid)) InsertRow(entry);
  }
  Notify([](IStationManager* l) { l->OnStationListChanged(); });
  return true;
}

// Gives the lists as XML text; it is empty if no document could be created. The recently and most
// played folders are no part of it.
std::string CStationManager::GetXml() {
  CSerializerDocument document;
  std::lock_guard<std::mutex> hold(m_lock);
  document.versionMajor = m_versionMajor;
  document.versionMinor = m_versionMinor;
  if (!document.CreateDocument()) return {};
  const std::vector<CRadioDef> entries = Rows();
  WriteChildren(*document.document, document.root, GUID{}, entries);
  WriteSongScan(*document.document, document.root, entries);
  return document.GetXml();
}

// Chooses by the file's ending whether the list is written enciphered; SaveStationFile takes that
// choice from the caller.
bool CStationManager::SaveStationList(const std::wstring& path, bool notify) {
  return SaveStationFile(path, IsStationFileName(path), notify);
}

bool CStationManager::SaveStationFile(const std::wstring& path, bool enciphered, bool notify) {
  // Sent before m_lock is taken and before the rows are copied, so listeners can still act on the
  // lists and their changes get into the file.
  if (notify) Notify([](IStationManager* l) { l->OnStationSelectionWanted(); });
  CSerializerDocument document;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    document.versionMajor = m_versionMajor;
    document.versionMinor = m_versionMinor;
    if (!document.CreateDocument()) return false;
    const std::vector<CRadioDef> entries = Rows();
    WriteChildren(*document.document, document.root, GUID{}, entries);
    WriteSongScan(*document.document, document.root, entries);
  }
  // Writing happens after the lock is released; the document holds its own copy of the rows by
  // then.
  return !path.empty() && document.Save(path.c_str(), enciphered);
}

// Lists the direct contents of a folder, subfolders before stations, each group in tree order. A
// null identifier means the top level, and an unknown folder gives an empty result.
std::vector<CRadioDef> CStationManager::GetEntries(const GUID& folder) {
  std::lock_guard<std::mutex> hold(m_lock);
  // Collected apart and joined at the end, which puts the folders first however they are mixed in
  // the tree.
  std::vector<CRadioDef> folders, stations;
  if (auto* shown = dynamic_cast<CRadioDefFolder*>(Node(folder)))
    for (CRadioDef* child : shown->GetChildren()) {
      // The song scan's genres are no part of the browsed lists.
      if (SameGuid(child->guid, kSongScan)) continue;
      const CRadioDef entry = RowOfNode(*child, folder);
      (entry.kind == CRadioDef::eKindFolder ? folders : stations).push_back(entry);
    }
  if (IsNullGuid(folder)) {
    // The recently and most played stations follow the favourites while
    // they hold any.
    size_t at = 0;
    while (at < folders.size() && SameGuid(folders[at].guid, kFavourites)) ++at;
    // `at` stands behind the leading favourites and moves on with each insertion. From Favoriten,
    // A, B this makes Favoriten, recently played, most played, A, B.
    for (const GUID* special : {&kLastVisited, &kMostVisited}) {
      CRadioDef row;
      // Fails for a folder without stations, which keeps empty special folders out of the list.
      if (!LastVisitedRow(*special, &row)) continue;
      folders.insert(folders.begin() + static_cast<std::ptrdiff_t>(at++), row);
    }
  } else if (SameGuid(folder, kLastVisited) || SameGuid(folder, kMostVisited)) {
    CLimitedStationsFolder* links = SameGuid(folder, kLastVisited) ? m_lastVisited.get() : m_mostVisited.get();
    for (CRadioDef* link : links->GetChildren()) {
      CRadioDef row;
      // LastVisitedRow searches both special folders, the recently played first. The parent test
      // drops a row that was found in the other folder.
      if (LastVisitedRow(link->guid, &row) && SameGuid(row.parent, folder)) stations.push_back(row);
    }
  }
  folders.insert(folders.end(), stations.begin(), stations.end());
  return folders;
}

// Looks in the tree first and then among the rows of the two special folders. `out` may be null to
// ask just whether the entry exists.
bool CStationManager::FindEntry(const GUID& guid, CRadioDef* out) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (CRadioDef* node = IsNullGuid(guid) ? nullptr : Node(guid)) {
    const CRadioDef* parent = node->GetParent();
    if (out != nullptr) *out = RowOfNode(*node, parent != nullptr ? parent->guid : GUID{});
    return true;
  }
  // For an identifier of one of the special folders this gives a row as long as that folder holds
  // stations.
  CRadioDef row;
  if (!LastVisitedRow(guid, &row)) return false;
  if (out != nullptr) *out = row;
  return true;
}

std::vector<std::wstring> CStationManager::GetFolderPath(const GUID& folder) {
  std::vector<std::wstring> names;
  GUID current = folder;
  std::lock_guard<std::mutex> hold(m_lock);
  // The special folders have no parents in the tree, so their path is their title alone.
  if (SameGuid(folder, kLastVisited)) return {kLastVisitedTitle};
  if (SameGuid(folder, kMostVisited)) return {kMostVisitedTitle};
  (void)current;
  // Climbs from the folder to the top and inserts in front, so the outermost name comes first.
  // Unnamed folders are left out, and an unknown or null folder gives an empty path.
  for (CRadioDef* node = IsNullGuid(folder) ? nullptr : Node(folder); node != nullptr && node != m_directories.get();
       node = node->GetParent())
    if (!node->name.empty()) names.insert(names.begin(), node->name);
  return names;
}

// The favourites folder itself counts as inside. The walk ends at the top-level folder, and an
// entry not in the tree gives false.
bool CStationManager::IsInFavourites(const GUID& guid) {
  std::lock_guard<std::mutex> hold(m_lock);
  for (CRadioDef* node = IsNullGuid(guid) ? nullptr : Node(guid); node != nullptr && node != m_directories.get();
       node = node->GetParent())
    if (SameGuid(node->guid, kFavourites)) return true;
  return false;
}

namespace {

// Whether each row lies in the favourites (rows as Rows gives them: each
// folder before its contents).
std::vector<bool> FavouritesMarks(const std::vector<CRadioDef>& rows) {
  // Seeded with the favourites and extended by each folder found inside them. One pass is enough
  // because a folder comes before its contents. For Favoriten, Jazz in Favoriten, S in Jazz and X
  // at the top, the marks are true, true, true, false.
  std::set<std::wstring> inside{RadioGuidText(kFavourites)};
  std::vector<bool> marks;
  marks.reserve(rows.size());
  for (const CRadioDef& row : rows) {
    const bool in = inside.count(RadioGuidText(row.parent)) != 0;
    if (in && row.kind == CRadioDef::eKindFolder) inside.insert(RadioGuidText(row.guid));
    marks.push_back(in || SameGuid(row.guid, kFavourites));
  }
  return marks;
}

}  // namespace

// The identifier decides first, provided it is a station's and the name, if given, is the same.
// Otherwise the name alone is searched, compared exactly and with case. An empty name with an
// unknown identifier finds nothing.
bool CStationManager::FindStation(const std::wstring& name, const GUID& guid, CRadioDef* out) {
  CRadioDef found;
  bool have = false;
  std::vector<CRadioDef> all;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (CRadioDef* node = IsNullGuid(guid) ? nullptr : Node(guid)) {
      const CRadioDef* parent = node->GetParent();
      const CRadioDef row = RowOfNode(*node, parent != nullptr ? parent->guid : GUID{});
      if (row.kind != CRadioDef::eKindFolder && (name.empty() || row.name == name)) {
        found = row;
        have = true;
      }
    }
    // The rows are copied when the search by name is needed, and the search runs on that copy
    // without the lock.
    if (!have && !name.empty()) all = Rows();
  }
  if (!have) {
    // By name alone: the favourites first, then the global list.
    const std::vector<bool> favourites = FavouritesMarks(all);
    // Pass 0 looks at favourites, pass 1 at the rest, so a favourite wins even when a station of
    // the same name stands earlier in the list.
    for (int pass = 0; pass < 2 && !have && !name.empty(); ++pass) {
      for (size_t at = 0; at < all.size(); ++at) {
        const CRadioDef& entry = all[at];
        if (entry.kind == CRadioDef::eKindFolder || entry.name != name) continue;
        // Skips rows that belong to the other pass: in pass 0 those not marked, in pass 1 those
        // marked.
        if ((pass == 0) != favourites[at]) continue;
        found = entry;
        have = true;
        break;
      }
    }
  }
  if (have && out != nullptr) *out = found;
  return have;
}

// Finds the first station whose name contains the text, ignoring case, with favourites preferred
// as in FindStation. An empty text is contained in any name and so matches the first station.
bool CStationManager::SearchStation(const std::wstring& text, CRadioDef* out) {
  const std::wstring wanted = Lower(text);
  std::vector<CRadioDef> all;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    all = Rows();
  }
  const std::vector<bool> favourites = FavouritesMarks(all);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t at = 0; at < all.size(); ++at) {
      const CRadioDef& entry = all[at];
      if (entry.kind == CRadioDef::eKindFolder || (pass == 0) != favourites[at]) continue;
      if (Lower(entry.name).find(wanted) == std::wstring::npos) continue;
      if (out != nullptr) *out = entry;
      return true;
    }
  }
  return false;
}

// Takes the entry by value because its identifier and link may be changed here. It fails for an
// identifier already in the tree and for a parent that is missing or no folder.
bool CStationManager::AddEntry(CRadioDef entry) {
  if (IsNullGuid(entry.guid)) entry.guid = NewGuid();
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (HasEntry(entry.guid)) return false;
    // A null parent is valid and means the top level.
    if (!IsNullGuid(entry.parent)) {
      CRadioDef* folder = Node(entry.parent);
      if (folder == nullptr || !folder->IsFolder()) return false;
    }
    // A link made from a row of the recently or most played stations
    // refers to that row's station.
    if (!IsNullGuid(entry.link)) {
      CRadioDef row;
      // A row of the special folders has an identifier of its own that the store doesn't know. Its
      // link field names the station, so that one is taken over. A row of the folder itself has no
      // link and changes nothing.
      if (LastVisitedRow(entry.link, &row) && !IsNullGuid(row.link)) entry.link = row.link;
    }
    if (!InsertRow(entry)) return false;
  }
  Notify([](IStationManager* l) { l->OnStationListChanged(); });
  return true;
}

// Finds the node by entry.guid and writes the new values. The parent in `entry` is not used:
// moving is the task of MoveEntry.
bool CStationManager::ReplaceEntry(const CRadioDef& entry, bool notify) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    CRadioDef* node = IsNullGuid(entry.guid) ? nullptr : Node(entry.guid);
    if (node == nullptr) return false;
    // A bound link passes the change on to its station, so all links to the station show the new
    // values.
    CRadioDef* target = node;
    if (auto* link = dynamic_cast<CVirtRadioDef*>(node))
      if (link->GetTarget() != nullptr) target = link->GetTarget();
    if (node->IsFolder()) {
      // Folders take over just these three values; kind, pin and place stay.
      node->name = entry.name;
      node->webPage = entry.webPage;
      node->level = entry.level;
    } else {
      // The station takes every value; what makes it this entry stays.
      const GUID guid = target->guid;
      // The assignment below overwrites the pointer to the owning folder as well, so it is kept
      // here and put back. Without that the station would lose its place in its folder.
      CRadioDef* owner = target->parentFolder;
      *target = entry;
      target->guid = guid;
      target->parent = GUID{};
      // A station of the store is not itself a link, although `entry` may come from a link's row
      // and carry one.
      target->link = GUID{};
      target->parentFolder = owner;
      if (target != node) {
        // The link's own values follow, for the day its station goes.
        const GUID own = node->guid;
        // Kept for the same reason as the station's owner above: *node takes a copy of the
        // station, its owner included.
        CRadioDef* folder = node->parentFolder;
        *node = *target;
        node->guid = own;
        node->parentFolder = folder;
      }
    }
  }
  if (notify) Notify([](IStationManager* l) { l->OnStationListChanged(); });
  return true;
}

// Moves an entry to the end of another folder. The two fixed folders don't move, and a null
// `folder` means the top level, because Node gives the root for it.
bool CStationManager::MoveEntry(const GUID& guid, const GUID& folder) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (IsNullGuid(guid) || SameGuid(guid, kFavourites) || SameGuid(guid, kSongScan)) return false;
    CRadioDef* node = Node(guid);
    auto* into = dynamic_cast<CRadioDefFolder*>(Node(folder));
    if (node == nullptr || into == nullptr) return false;
    // Not into itself nor below itself.
    for (CRadioDef* up = into; up != nullptr; up = up->GetParent())
      if (up == node) return false;
    // Already in the wanted folder: reports success, keeps the position and sends no notice.
    auto* from = dynamic_cast<CRadioDefFolder*>(node->GetParent());
    if (from == into) return true;
    // Remove detaches the node without deleting it, so the same object, with its contents and
    // links, is handed to the new folder.
    if (from != nullptr) from->Remove(node);
    into->AddTail(node);
  }
  Notify([](IStationManager* l) { l->OnStationListChanged(); });
  return true;
}

// Returns how many entries went, contents included: deleting a folder with two stations gives 3.
// Each identifier is looked up when its turn comes, so one that went with its folder earlier in
// the list isn't counted again.
int CStationManager::DeleteEntries(const std::vector<GUID>& guids) {
  int deleted = 0;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Folders go with everything inside them.
    for (const GUID& g : guids)
      if (!IsNullGuid(g) && !SameGuid(g, kFavourites) && !SameGuid(g, kSongScan)) deleted += DestroyNode(Node(g));
    // Rows of the recently and most played stations are links: deleting
    // one takes it out of its folder, the station stays.
    for (const GUID& g : guids)
      for (CLimitedStationsFolder* folder : {m_lastVisited.get(), m_mostVisited.get()}) {
        // Found by the link's own identifier, the one LastVisitedRow puts into the row, and not by
        // the station's.
        CRadioDef* link = folder->FindByGuid(g, false, false);
        if (link == nullptr) continue;
        // Detached before it is deleted, so the folder doesn't keep a pointer to a deleted link.
        folder->Remove(link);
        delete link;
        ++deleted;
      }
  }
  // Without a deletion nothing has changed and the listeners are not told.
  if (deleted > 0) Notify([](IStationManager* l) { l->OnStationListChanged(); });
  return deleted;
}

// Takes effect with the next update; one under way keeps the source it started with.
void CStationManager::SetStationListSource(std::shared_ptr<IStationListSource> source) {
  std::lock_guard<std::mutex> hold(g_sourceLock);
  g_source = std::move(source);
}

// Starts a download and returns at once. False means that one is running already.
bool CStationManager::UpdateStationList(bool background, int value) {
  (void)background;  // a download never blocks the caller, whatever it asked
  (void)value;
  std::lock_guard<std::mutex> hold(m_workerLock);
  if (m_updating.load()) return false;
  // Assigning to a std::thread that is still joinable ends the program, so the finished thread is
  // joined first. The wait is short, and holding m_workerLock does no harm: m_updating is cleared
  // as the last step of RunUpdate, after its own use of that lock.
  if (m_worker.joinable()) m_worker.join();
  m_cancelUpdate = false;
  // Both flags are set before the thread starts, so a second call finds the update running even if
  // the thread has not done anything yet.
  m_updating = true;
  m_worker = std::thread([this] { RunUpdate(); });
  return true;
}

// The body of the worker thread. Whatever the outcome, it ends by storing one message, telling it
// to the listeners and clearing m_updating.
void CStationManager::RunUpdate() {
  std::shared_ptr<IStationListSource> source;
  {
    std::lock_guard<std::mutex> hold(g_sourceLock);
    source = g_source;
  }
  std::wstring message;
  std::string xml;
  std::wstring error;
  if (!source) {
    message = kStationListsNotAvailable;
  } else if (!source->Fetch(m_cancelUpdate, xml, error)) {
    // A cancellation outranks the source's error text, since a fetch broken off on request may
    // report an error as well.
    message = m_cancelUpdate.load() ? std::wstring(kStationListUpdateCancelled)
                              : (error.empty() ? std::wstring(kStationListsNotAvailable) : error);
  } else if (m_cancelUpdate.load()) {
    message = kStationListUpdateCancelled;
  } else {
    std::vector<CRadioDef> entries;
    int main = 0, sub = 0;
    std::wstring merged;
    // On success `xml` holds readable XML, deciphered if it had to be; the steps below rely on
    // that.
    const bool plain = PlainStationListText(xml);
    // The element decides between two formats: a full list is merged into the present one, while a
    // plain list replaces everything but the favourites.
    if (plain && xml.find("<StationList") != std::string::npos) {
      // A full station list (store and directories) is merged into the
      // lists; one that does not read leaves them as they were.
      const bool whole = UpdateStationsFromXml(xml, merged);
      // MergeUpdate sets `merged` once it has got through the document, so an empty text means the
      // lists are unchanged and need no saving.
      const std::wstring path = GetListFilePath();
      if (!merged.empty() && !path.empty()) SaveStationList(path, false);
      message = whole ? std::wstring(kStationListUpdated)
                      : merged.empty() ? std::wstring(L"Die geladene Senderliste ist besch\u00e4digt; die bisherige Liste bleibt erhalten.")
                                       : merged;
    } else if (!plain || !ParseInto(xml, entries, main, sub)) {
      message = L"Die geladene Senderliste ist besch\u00e4digt; die bisherige Liste bleibt erhalten.";
    } else {
      // The user's favourites stay as they were.
      {
        std::lock_guard<std::mutex> hold(m_lock);
        const std::vector<CRadioDef> rows = Rows();
        std::vector<CRadioDef> kept;
        for (const CRadioDef& e : rows) {
          if (SameGuid(e.guid, kFavourites)) continue;
          // Climbs from the row's parent towards the top by looking up each parent in the rows.
          // The step limit ends the walk even if parents should form a circle.
          GUID current = e.parent;
          bool inFavourites = false;
          for (size_t step = 0; step <= rows.size() && !IsNullGuid(current); ++step) {
            if (SameGuid(current, kFavourites)) {
              inFavourites = true;
              break;
            }
            auto it = std::find_if(rows.begin(), rows.end(),
                                   [&](const CRadioDef& x) { return SameGuid(x.guid, current); });
            if (it == rows.end()) break;
            current = it->parent;
          }
          if (inFavourites) kept.push_back(e);
        }
        // Removes what the new list puts directly into the favourites folder but keeps the
        // folder's own row, which the kept entries need as their parent.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const CRadioDef& e) {
                                       return !SameGuid(e.guid, kFavourites) && SameGuid(e.parent, kFavourites);
                                     }),
                      entries.end());
        // Appended in their old order, folders before contents, so SetRows finds their parents. A
        // row whose identifier the new list also holds isn't added a second time.
        for (const CRadioDef& e : kept)
          if (std::none_of(entries.begin(), entries.end(), [&](const CRadioDef& x) { return SameGuid(x.guid, e.guid); }))
            entries.push_back(e);
        // A favourite whose station is not in the new list survives this: SetRows removes the
        // station from the store, and DestroyStation leaves the link with its last values and the
        // station's identifier.
        SetRows(entries);
        m_versionMajor = main;
        m_versionMinor = sub;
      }
      const std::wstring path = GetListFilePath();
      if (!path.empty()) SaveStationList(path, false);
      // The reset is told before the loaded notice, and both after m_lock is released and the file
      // is saved.
      Notify([](IStationManager* l) { l->OnStationListReset(); });
      Notify([](IStationManager* l) { l->OnStationListLoaded(); });
      message = kStationListUpdated;
    }
  }
  {
    // Stored before the listeners are told, so one that calls GetLastUpdateMessage from the notice
    // gets this message. The lock is released first, because that call takes it too.
    std::lock_guard<std::mutex> hold(m_workerLock);
    m_lastMessage = message;
    m_lastUpdateOk = message == kStationListUpdated;
  }
  Notify([&](IStationManager* l) { l->OnStationManagerText(message.c_str()); });
  // Has to stay the last step: WaitForUpdate and UpdateStationList take a cleared flag to mean
  // that the thread can be joined.
  m_updating = false;
}

// Sets the flag and returns without waiting. The fetch receives the flag, and RunUpdate and
// MergeDirectories look at it between their steps.
void CStationManager::CancelUpdate() { m_cancelUpdate = true; }

bool CStationManager::IsUpdating() { return m_updating.load(); }

// Looks every 5 ms whether the update is over, and then joins the thread. A timeout returns false
// and leaves the update running. It must not be called from a notice of the update itself, because
// m_updating stays set until that notice has returned.
bool CStationManager::WaitForUpdate(DWORD timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  while (m_updating.load()) {
    if (timeoutMs != INFINITE && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard<std::mutex> hold(m_workerLock);
  if (m_worker.joinable()) m_worker.join();
  return true;
}

std::wstring CStationManager::GetLastUpdateMessage() {
  std::lock_guard<std::mutex> hold(m_workerLock);
  return m_lastMessage;
}

bool CStationManager::LastUpdateSucceeded() {
  std::lock_guard<std::mutex> hold(m_workerLock);
  return m_lastUpdateOk;
}

// Passes progress text and percentage on to the listeners. It must be called without m_lock, as
// MergeUpdate does.
void CStationManager::ReportUpdateStatus(const std::wstring& text, int percent) {
  Notify([&](IStationManager* l) { l->OnUpdateStatus(text.c_str(), percent); });
}

std::wstring CStationManager::GetStationListUrl() {
  EnsureOptionsRead();
  std::lock_guard<std::mutex> hold(m_lock);
  return m_options.UpdateStationList;
}

// The way to change the address: copying options in SetOptions leaves it out.
void CStationManager::SetStationListUrl(const std::wstring& url) {
  EnsureOptionsRead();
  std::lock_guard<std::mutex> hold(m_lock);
  m_options.UpdateStationList = url;
}

// Runs the check on the caller's thread and returns when it is done; RequestVersionCheck does the
// same on a thread of its own.
bool CStationManager::CheckVersion(bool automatic) {
  m_checkAutomatic = automatic;
  m_checkAsync = false;
  return RunVersionCheck();
}

// True means that the version was read and passed on, not that it is newer. It fails without an
// address or when the version file can't be read.
bool CStationManager::RunVersionCheck() {
  // The two flags were set by CheckVersion or RequestVersionCheck just before and are copied here,
  // so one check uses the same values to its end.
  const bool automatic = m_checkAutomatic.load(), async = m_checkAsync.load();
  // The address of the version file is derived from that of the station list, so there is just one
  // address to set.
  const std::wstring address = StationVersionFileAddress(GetStationListUrl());
  if (address.empty()) return false;
  int main = 0, sub = 0;
  CHTTPStationUpdateCheck check;
  if (!check.Check(address, main, sub)) return false;
  OfferListUpdate(main, sub, automatic, async);
  return true;
}

void CStationManager::RequestVersionCheck(bool automatic) {
  std::lock_guard<std::mutex> hold(m_checkLock);
  // A request during a running check is dropped, not queued.
  if (m_checking.load()) return;
  // The earlier thread is past its last step when m_checking is clear. It still has to be joined
  // before m_checker can take a new thread.
  if (m_checker.joinable()) m_checker.join();
  m_checking = true;
  m_checkAutomatic = automatic;
  m_checkAsync = true;
  m_checker = std::thread([this, automatic] {
    const bool read = RunVersionCheck();
    // Only the user who asked hears of a check that read nothing.
    if (!read && !automatic) Notify([](IStationManager* l) { l->OnVersionCheckFailed(); });
    // Cleared after the notices, so a new check can't start while this one is still telling its
    // result.
    m_checking = false;
  });
}

// Checks for a newer list once in the manager's life, at the first station started with the option
// on and an address set.
void CStationManager::StationStarted() {
  if (!GetOptions().AutoUpdate || GetStationListUrl().empty()) return;
  // exchange returns the old value, so of several simultaneous starts just one goes on. It comes
  // after the option test: starts with the option off don't use up the one check.
  if (m_autoChecked.exchange(true)) return;
  RequestVersionCheck(true);
}

namespace {
// Atomic, because it may be set on one thread while another is about to show the dialog.
std::atomic<CStationManager::UpdateDialogRunner> g_updateDialogRunner{nullptr};
}

// Returns the previous runner, so a caller can put it back later. Null removes the dialog, and
// ShowUpdateDialog then starts a plain background update.
CStationManager::UpdateDialogRunner CStationManager::SetUpdateDialogRunner(UpdateDialogRunner runner) {
  return g_updateDialogRunner.exchange(runner);
}

void CStationManager::ShowUpdateDialog() {
  // Loaded once into a local, so the runner tested is the runner called even if it is exchanged in
  // between.
  if (UpdateDialogRunner runner = g_updateDialogRunner.load()) {
    runner();
    return;
  }
  UpdateStationList(true, 0);
}

// Runs under m_listenerLock and so must not be called from within a notice, which holds that lock
// already.
bool CStationManager::HasUpdateOfferAnswerer() {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  return std::any_of(m_listeners.begin(), m_listeners.end(),
                     [](const IStationManager* l) { return l->AnswersUpdateOffers(); });
}

// Decides what an offered version leads to. With 2.5 installed, an offer of 2.7 downloads at once
// if the user asked for the check and asks first if it was automatic. An offer of 2.5 asks the
// user who wanted the check whether to load the list again, and an automatic check does nothing.
// The result says whether a download was wanted, not whether it succeeded.
bool CStationManager::AnswerUpdateOffer(int offeredMain, int offeredSub, bool automatic) {
  int main = 0, sub = 0;
  GetListVersion(main, sub);
  // A list of another main version is not offered at all, whether higher or lower.
  if (offeredMain != main) return false;
  bool download = false;
  if (sub < offeredSub) {
    if (!automatic) {
      download = true;
    } else {
      wchar_t text[512];
      std::swprintf(text, std::size(text), kStationListUpdateOffer, main, sub, offeredMain, offeredSub);
      download = WebradioMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
  } else if (!automatic) {
    download = WebradioMessage(kStationListUpToDate, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  // The station update's dialog (the download runs on the worker, never
  // on the GUI thread; without the dialog it runs in the background).
  if (download) ShowUpdateDialog();
  return download;
}

// Passes the version on without judging it; the comparison with the own list is made in
// AnswerUpdateOffer.
void CStationManager::OfferListUpdate(int main, int sub, bool automatic, bool async) {
  Notify([&](IStationManager* l) { l->OnVersionInfo(main, sub, automatic, async); });
}

// ---- The station store, the recently and most played stations, the
// folder files and the import.

namespace {

// The values a row shows of a station, under the row's own identity.
CRadioDef RowOf(const CRadioDef& station, const GUID& guid, const GUID& parent, const GUID& link) {
  CRadioDef row(station);
  row.guid = guid;
  row.parent = parent;
  row.link = link;
  // The row is a detached copy, so it must not point to the folder that holds the original.
  row.parentFolder = nullptr;
  return row;
}

// Tells a station's home entry from folders and links. The values and the object's own answers are
// both asked, because detached rows as well as folder children are passed in.
bool IsPlainStation(const CRadioDef& entry) {
  return entry.kind != CRadioDef::eKindFolder && !entry.IsFolder() && !entry.IsLink() &&
         CStationManager::IsNullGuid(entry.link);
}

// A linear search, used where rows are still being added and the vector is the one place that
// knows them.
bool HasRow(const std::vector<CRadioDef>& rows, const GUID& guid) {
  return std::any_of(rows.begin(), rows.end(), [&](const CRadioDef& e) { return SameGuid(e.guid, guid); });
}

}  // namespace

const GUID& CStationManager::LastVisitedFolder() { return kLastVisited; }
const GUID& CStationManager::MostVisitedFolder() { return kMostVisited; }
// The store object stays the same as long as the manager lives, and so do the two special folders.
// Their contents change under m_lock.
CRadioDefFolder* CStationManager::GetStations() { return m_stations.get(); }
CLimitedStationsFolder* CStationManager::GetLastVisited() { return m_lastVisited.get(); }
CLimitedStationsFolder* CStationManager::GetMostVisited() { return m_mostVisited.get(); }

// SetRows replaces this object, so the pointer is good until the next load, merge or update and
// should not be kept.
CRadioDefFolder* CStationManager::GetDirectories() { return m_directories.get(); }

// Searched anew on each call, because SetRows makes a new favourites node too. The result is under
// the same rule as that of GetDirectories.
CRadioDefFolder* CStationManager::GetFavorites() {
  return dynamic_cast<CRadioDefFolder*>(m_directories->FindByGuid(kFavourites, false, false));
}

// A null identifier gives the top-level folder, which suits parents. Callers that mean an entry
// have to exclude null first. It is called with m_lock held and finds nothing in the two special
// folders.
CRadioDef* CStationManager::Node(const GUID& guid) {
  if (IsNullGuid(guid)) return m_directories.get();
  return m_directories->FindByGuid(guid, true, false);
}

// Makes a detached row from a node of the tree. The parent is handed in, because the place in the
// tree decides it and not the value stored in the node.
CRadioDef CStationManager::RowOfNode(const CRadioDef& node, const GUID& parent) {
  if (node.IsFolder()) {
    CRadioDef row(node);
    row.parent = parent;
    row.link = GUID{};
    row.kind = CRadioDef::eKindFolder;
    row.parentFolder = nullptr;
    return row;
  }
  const auto* link = dynamic_cast<const CVirtRadioDef*>(&node);
  if (link == nullptr) return RowOf(node, node.guid, parent, GUID{});
  if (CRadioDef* station = link->GetTarget()) {
    // The station's own row, or a row that refers to it.
    const bool home = SameGuid(link->guid, station->guid);
    return RowOf(*station, link->guid, parent, home ? GUID{} : station->guid);
  }
  // A link whose station went shows what it had.
  return RowOf(node, link->guid, parent, link->GetLinkGuid());
}

// Flattens the tree, each folder before its contents, which ReadChildren also does and SetRows
// requires. The caller holds m_lock; the rows are copies and may be used after it is released.
std::vector<CRadioDef> CStationManager::Rows() {
  std::vector<CRadioDef> rows;
  std::function<void(CRadioDefFolder&, const GUID&, int)> walk = [&](CRadioDefFolder& folder, const GUID& id,
                                                                     int depth) {
    // Bounds the recursion: the contents of folders nested deeper than 256 levels are not listed.
    if (depth > 256) return;
    for (CRadioDef* child : folder.GetChildren()) {
      rows.push_back(RowOfNode(*child, id));
      if (auto* sub = dynamic_cast<CRadioDefFolder*>(child)) walk(*sub, sub->guid, depth + 1);
    }
  };
  walk(*m_directories, GUID{}, 0);
  return rows;
}

// Adds one row at the end of its parent folder. It refuses a parent that is missing or no folder,
// a null identifier and one already in the tree. The caller holds m_lock and sends the notice.
bool CStationManager::InsertRow(const CRadioDef& row) {
  auto* folder = dynamic_cast<CRadioDefFolder*>(Node(row.parent));
  if (folder == nullptr || IsNullGuid(row.guid) || Node(row.guid) != nullptr) return false;
  return InsertRowInto(row, *folder) != nullptr;
}

// Creates the node for a row and hands it to `folder`, which owns it from then on. A plain station
// also gets an object in the store, and the tree gets a link with the same identifier.
CRadioDef* CStationManager::InsertRowInto(const CRadioDef& row, CRadioDefFolder& folder) {
  if (row.kind == CRadioDef::eKindFolder) {
    auto* made = new CRadioDefFolder(m_stations.get());
    static_cast<CRadioDef&>(*made) = row;
    // The assignment copied the row's owner pointer too; it is cleared because the node has no
    // place until AddTail gives it one.
    made->parentFolder = nullptr;
    made->kind = CRadioDef::eKindFolder;
    folder.AddTail(made);
    return made;
  }
  CRadioDef* station = nullptr;
  if (IsPlainStation(row)) {
    // SetRows fills the store beforehand, so during a rebuild the station is found here; for a
    // single new row it is usually made below.
    station = m_stations->FindByGuid(row.guid, false);
    if (station == nullptr) {
      station = new CRadioDef(row);
      station->parentFolder = nullptr;
      m_stations->AddTail(station);
      // Rows that referred to a station of this identifier while it was
      // away (a cut station pasted back) are bound to it again.
      std::function<void(CRadioDefFolder&)> rebind = [&](CRadioDefFolder& in) {
        for (CRadioDef* child : in.GetChildren()) {
          if (auto* sub = dynamic_cast<CRadioDefFolder*>(child)) {
            rebind(*sub);
          } else if (auto* link = dynamic_cast<CVirtRadioDef*>(child)) {
            // Just links without a station are bound; one that has a target keeps it.
            if (link->GetTarget() == nullptr && SameGuid(link->GetLinkGuid(), row.guid)) link->SetLink(station);
          }
        }
      };
      rebind(*m_directories);
    } else {
      // The same object takes the new values, so its links stay bound.
      CRadioDef* owner = station->parentFolder;
      *station = row;
      station->parentFolder = owner;
    }
  } else {
    // May find nothing. The link is then made unbound and shows the values of its row until the
    // station comes back.
    station = m_stations->FindByGuid(row.link, false);
  }
  // Created without a target so that the row's values can be copied in first; identifier and
  // station are set after that.
  auto* link = new CVirtRadioDef(nullptr);
  static_cast<CRadioDef&>(*link) = row;
  link->parentFolder = nullptr;
  link->link = GUID{};
  // Set even when the station is missing: the rebinding above looks for this identifier when the
  // station is added later.
  link->SetLinkGuid(IsPlainStation(row) ? row.guid : row.link);
  link->SetLink(station);
  folder.AddTail(link);
  return link;
}

// Rebuilds everything from rows in four steps: stations into the store, a new tree, the old tree
// away, and then the stations no row names. Except in the constructor, the caller must hold
// m_lock. Pointers into the old tree are invalid afterwards.
void CStationManager::SetRows(const std::vector<CRadioDef>& rows) {
  // Stations first: a row may refer to a station listed after it.
  std::set<std::wstring> present;
  for (const CRadioDef& row : rows) {
    if (!IsPlainStation(row) || IsNullGuid(row.guid)) continue;
    // The first row of an identifier gives the values, matching the tree below, which also keeps
    // the first.
    if (!present.insert(RadioGuidText(row.guid)).second) continue;
    // Known stations keep their object and take new values. The links in the recently and most
    // played folders point to these objects and so stay bound across a reload.
    CRadioDef* station = m_stations->FindByGuid(row.guid, false);
    if (station == nullptr) {
      station = new CRadioDef(row);
      station->parentFolder = nullptr;
      m_stations->AddTail(station);
    } else {
      CRadioDef* owner = station->parentFolder;
      *station = row;
      station->parentFolder = owner;
    }
  }
  // The tree anew; the old one goes after, its links unbinding themselves.
  std::unique_ptr<CRadioDefFolder> old = std::move(m_directories);
  m_directories = std::make_unique<CRadioDefFolder>(m_stations.get());
  m_directories->guid = GUID{};
  m_directories->name.clear();
  // Rows whose folder is not there, and second rows of an identifier, are
  // left out.
  std::unordered_map<std::wstring, CRadioDef*> nodes;
  for (const CRadioDef& row : rows) {
    if (IsNullGuid(row.guid)) continue;
    const std::wstring key = RadioGuidText(row.guid);
    // A second row of the same identifier is dropped here, whatever its parent.
    if (nodes.count(key) != 0) continue;
    CRadioDefFolder* folder = m_directories.get();
    if (!IsNullGuid(row.parent)) {
      // Looks among the nodes made so far, so a folder's row has to stand before those of its
      // contents. A parent that is a station gives null in the cast, and its rows are left out.
      auto it = nodes.find(RadioGuidText(row.parent));
      folder = it != nodes.end() ? dynamic_cast<CRadioDefFolder*>(it->second) : nullptr;
    }
    if (folder == nullptr) continue;
    nodes[key] = InsertRowInto(row, *folder);
  }
  // Goes before the stations do: otherwise DestroyStation would still find the old tree's links
  // and copy values into nodes about to be deleted.
  old.reset();
  for (CRadioDef* station : m_stations->GetChildren())
    if (present.count(RadioGuidText(station->guid)) == 0) DestroyStation(station);
}

// Takes a station out of the store and deletes it. Links in the two special folders go with it,
// while links in the tree stay as unbound entries.
void CStationManager::DestroyStation(CRadioDef* station) {
  // A copy of the list, because deleting or unbinding a link changes the station's own list during
  // the loop.
  const std::vector<CRadioDef*> links = station->GetLinks();
  for (CRadioDef* link : links) {
    auto* folder = dynamic_cast<CRadioDefFolder*>(link->GetParent());
    if (folder == m_lastVisited.get() || folder == m_mostVisited.get()) {
      folder->Remove(link);
      delete link;
    } else if (auto* virt = dynamic_cast<CVirtRadioDef*>(link)) {
      // A favourite of the station keeps its values and the identifier,
      // so the station coming back binds it again.
      const GUID own = virt->guid;
      CRadioDef* parent = virt->parentFolder;
      // The values are copied while the station still exists; identifier and folder are the link's
      // own and are put back after it.
      static_cast<CRadioDef&>(*virt) = *station;
      virt->guid = own;
      virt->parentFolder = parent;
      // Unbound before the station is deleted, so no link is left pointing to it.
      virt->SetLink(nullptr);
    }
  }
  m_stations->Remove(station);
  delete station;
}

// Deletes an entry with its contents and returns the number of entries, itself included. Null and
// the top-level folder give 0. The caller holds m_lock.
int CStationManager::DestroyNode(CRadioDef* node) {
  if (node == nullptr || node == m_directories.get()) return 0;
  int count = 0;
  // Stations whose home lies in the deleted part. They are noted first, because the links that
  // lead to them are gone after the delete.
  std::vector<CRadioDef*> stations;
  std::function<void(CRadioDef*)> collect = [&](CRadioDef* entry) {
    ++count;
    if (auto* folder = dynamic_cast<CRadioDefFolder*>(entry)) {
      for (CRadioDef* child : folder->GetChildren()) collect(child);
    } else if (auto* link = dynamic_cast<CVirtRadioDef*>(entry)) {
      // Just the home link takes its station along. Deleting another link, such as a favourite,
      // leaves the station in its folder.
      if (link->GetTarget() != nullptr && SameGuid(link->guid, link->GetTarget()->guid))
        stations.push_back(link->GetTarget());
    }
  };
  collect(node);
  if (auto* parent = dynamic_cast<CRadioDefFolder*>(node->GetParent())) parent->Remove(node);
  // The branch goes before its stations, so DestroyStation deals with links elsewhere and not with
  // ones in the deleted part.
  delete node;
  for (CRadioDef* station : stations) DestroyStation(station);
  return count;
}

// Answers for what lies outside the tree: the two special folders themselves and the links in
// them. The recently played folder is searched first. The caller holds m_lock.
bool CStationManager::LastVisitedRow(const GUID& guid, CRadioDef* out) {
  for (CLimitedStationsFolder* folder : {m_lastVisited.get(), m_mostVisited.get()}) {
    if (SameGuid(guid, folder->guid)) {
      // An empty folder counts as not existing, so it isn't shown.
      if (folder->GetCount() == 0) return false;
      CRadioDef row;
      row.guid = folder->guid;
      row.kind = CRadioDef::eKindFolder;
      row.name = folder->name;
      row.pinFlag = folder->pinFlag;
      if (out != nullptr) *out = row;
      return true;
    }
    auto* link = dynamic_cast<CVirtRadioDef*>(folder->FindByGuid(guid, false, false));
    // Links without a station are passed over, so a row from here has the values of an existing
    // station.
    if (link == nullptr || link->GetTarget() == nullptr) continue;
    // The row has the link's identifier as its own and the station's as its link. DeleteEntries
    // uses the first, AddEntry the second.
    if (out != nullptr) *out = RowOf(*link->GetTarget(), link->guid, folder->guid, link->GetTarget()->guid);
    return true;
  }
  return false;
}

// True for the station itself and for a link to it: the two searches cover the entry's own
// identifier and the identifier of a link's station.
bool CStationManager::ContainsStation(const CRadioDef* station, CRadioDefFolder* folder) {
  if (station == nullptr || folder == nullptr) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  return folder->FindByGuid(station->guid, false, false) != nullptr ||
         folder->FindByGuid(station->guid, false, true) != nullptr;
}

// Counts an attempt that failed: the attempts rise and the successes don't, and the reliability is
// worked out anew. After three failures and one play a station has 4 attempts, 1 success and 1
// use. False means that the station isn't in the store.
bool CStationManager::CountConnectionFailed(const CRadioDef& station) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    CRadioDef* target = nullptr;
    // The link is tried first because a favourite's row has its own identifier, unknown to the
    // store. The address is the last resort, for a station whose identifier is no longer known.
    if (!IsNullGuid(station.link)) target = m_stations->FindByGuid(station.link, false);
    if (target == nullptr) target = m_stations->FindByGuid(station.guid, false);
    if (target == nullptr && !station.address.empty())
      target = m_stations->FindByUrl(sonvera::win32::Utf8ToWide(station.address), 0, false);
    if (target == nullptr) return false;
    // Stops at the largest int instead of overflowing. A count above 0 also keeps the station from
    // being removed by the clean-up in MergeUpdate.
    if (target->usageCounter < 0x7fffffff) ++target->usageCounter;
    target->UpdateReliability();
  }
  Notify([](IStationManager* l) { l->OnStationListChanged(); });
  return true;
}

// Counts a successful play. It finds the station as CountConnectionFailed does but sends no
// notice, so lists shown are not refreshed by it.
bool CStationManager::CountStationPlayed(const CRadioDef& station) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    CRadioDef* target = nullptr;
    if (!IsNullGuid(station.link)) target = m_stations->FindByGuid(station.link, false);
    if (target == nullptr) target = m_stations->FindByGuid(station.guid, false);
    if (target == nullptr && !station.address.empty())
      target = m_stations->FindByUrl(sonvera::win32::Utf8ToWide(station.address), 0, false);
    if (target == nullptr) return false;
    // Leaves a counter at its largest value instead of overflowing.
    auto raise = [](int& counter) { counter = counter < 0x7fffffff ? counter + 1 : counter; };
    raise(target->usageCounter);
    raise(target->successRevc);
    // This counter alone orders the most played stations; failed attempts don't raise it.
    raise(target->stationUsage);
    target->UpdateReliability();
  }
  return true;
}

// The options are read first, so the folder has its proper limit when the link is added.
bool CStationManager::AddLastVisited(const CRadioDef& station) {
  EnsureOptionsRead();
  {
    std::lock_guard<std::mutex> hold(m_lock);
    CRadioDef* target = nullptr;
    if (!IsNullGuid(station.link)) target = m_stations->FindByGuid(station.link, false);
    if (target == nullptr) target = m_stations->FindByGuid(station.guid, false);
    if (target == nullptr && !station.address.empty())
      target = m_stations->FindByUrl(sonvera::win32::Utf8ToWide(station.address), 0, false);
    if (target == nullptr) return false;
    // A station already in the folder is neither added again nor moved.
    if (m_lastVisited->FindByGuid(target->guid, false, true) == nullptr)
      m_lastVisited->AddTail(new CVirtRadioDef(target));
  }
  // Called after the lock is released, because UpdateMostVisited takes m_lock itself.
  UpdateMostVisited(&station);
  Notify([](IStationManager* l) { l->OnStationListChanged(); });
  return true;
}

// Rebuilds the most played folder from the counters. With a station given it does nothing if the
// folder already holds that one, so the order inside is then not refreshed; null forces the
// rebuild.
void CStationManager::UpdateMostVisited(const CRadioDef* station) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (station != nullptr) {
    // A link's row is looked up by the station it refers to, any other by its own identifier.
    const GUID id = !IsNullGuid(station->link) ? station->link : station->guid;
    if (m_mostVisited->FindByGuid(id, false, true) != nullptr) return;
  }
  m_mostVisited->RemoveAll();
  // Works on a copy, so the store keeps its order.
  std::vector<CRadioDef*> order = m_stations->GetChildren();
  // Among equal counts the later station comes first.
  std::reverse(order.begin(), order.end());
  // The sort is stable, so the reversed order survives among equal counts. Stations A 1, B 3, C 3,
  // D 0 are reversed to D, C, B, A and sorted to C, B, A, D; a limit of 2 keeps C and B.
  std::stable_sort(order.begin(), order.end(),
                   [](const CRadioDef* a, const CRadioDef* b) { return a->stationUsage > b->stationUsage; });
  // A negative limit counts as 0. The loop keeps to the limit itself and calls the base folder's
  // AddTail by name, passing by the one of CLimitedStationsFolder. Stations that were not played
  // are left out even if there is room.
  const size_t limit = static_cast<size_t>(std::max(0, m_mostVisited->GetLimit()));
  for (size_t at = 0; at < order.size() && at < limit; ++at)
    if (order[at]->stationUsage != 0) m_mostVisited->CRadioDefFolder::AddTail(new CVirtRadioDef(order[at]), true);
}

// The folder files are enciphered whatever their name, so the ending isn't looked at here.
bool CStationManager::ReadFolderDocument(const std::wstring& path, CSerializerDocument& document) {
  return ReadStationDocument(path, true, document);
}

bool CStationManager::LoadLastVisited(const std::wstring& path) {
  CSerializerDocument document;
  if (!ReadFolderDocument(path, document)) return false;
  const CSerializer::Node element = CSerializer::FindChild(document.root, L"RadioDefFolder");
  if (!CSerializer::IsElement(element)) return false;
  // Called before m_lock is taken, since it locks for itself.
  EnsureOptionsRead();
  std::lock_guard<std::mutex> hold(m_lock);
  // The options' limit holds while the file is read: a file with more
  // links keeps its last ones.
  try {
    m_lastVisited->LoadFolderDef(element);
  } catch (const CSerializerComError&) {
    // A half-read folder is emptied, so it holds the whole file or nothing. The method still
    // returns true, as the file and its element were there.
    m_lastVisited->RemoveAll();
  }
  // Identity, title and pin are set again, because the file's element may bring its own.
  // LastVisitedRow and GetEntries recognise the folder by this identifier.
  m_lastVisited->guid = kLastVisited;
  m_lastVisited->name = kLastVisitedTitle;
  m_lastVisited->pinFlag = 100;
  return true;
}

bool CStationManager::SaveLastVisited(const std::wstring& path) {
  if (path.empty()) return false;
  CSerializerDocument document;
  if (!document.CreateDocument()) return false;
  {
    // The links are written to the document under the lock; the file follows after it.
    std::lock_guard<std::mutex> hold(m_lock);
    try {
      m_lastVisited->SaveFolderDef(*document.document, document.root, true);
    } catch (const CSerializerComError&) {
      return false;
    }
  }
  return document.Save(path.c_str(), true);
}

// Adds the tree below `folder` to `entries` as rows below `parent`. Nothing is removed, and adding
// the same folder twice changes nothing the second time. It changes the vector alone; SetRows then
// makes the result effective.
void CStationManager::AddFolderLinks(std::vector<CRadioDef>& entries, CRadioDefFolder& folder, const GUID& parent) {
  for (CRadioDef* entry : folder.GetChildren()) {
    if (auto* sub = dynamic_cast<CRadioDefFolder*>(entry)) {
      // A folder of that identifier, else of that name, else a new one.
      GUID place{};
      for (const CRadioDef& e : entries)
        if (e.kind == CRadioDef::eKindFolder && SameGuid(e.parent, parent) &&
            (SameGuid(e.guid, sub->guid) || Lower(e.name) == Lower(sub->name))) {
          place = e.guid;
          break;
        }
      if (IsNullGuid(place)) {
        CRadioDef made;
        // The folder keeps its identifier if that is free. A taken or null one is replaced,
        // because SetRows would drop a second row of the same identifier.
        made.guid = HasRow(entries, sub->guid) || IsNullGuid(sub->guid) ? NewGuid() : sub->guid;
        made.kind = CRadioDef::eKindFolder;
        made.name = sub->name;
        made.parent = parent;
        entries.push_back(made);
        place = made.guid;
      }
      // The contents go below `place`, which may be an existing folder with another identifier
      // than the one in the file.
      AddFolderLinks(entries, *sub, place);
      continue;
    }
    auto* link = dynamic_cast<CVirtRadioDef*>(entry);
    // A link whose station is not in the store has nothing to show and is skipped, as is one whose
    // identifier already has a row.
    if (link == nullptr || link->GetTarget() == nullptr || HasRow(entries, link->guid)) continue;
    const GUID station = link->GetTarget()->guid;
    // The folder lists the station already (itself or a link to it).
    const bool listed = std::any_of(entries.begin(), entries.end(), [&](const CRadioDef& e) {
      return SameGuid(e.parent, parent) && (SameGuid(e.guid, station) || SameGuid(e.link, station));
    });
    if (listed) continue;
    // The row takes its values from the station in the store, not from the file.
    entries.push_back(RowOf(*link->GetTarget(), link->guid, parent, station));
  }
}

// Merges the file into the present favourites and removes none of them. If the file can't be read,
// the lists stay unchanged.
bool CStationManager::LoadFavorites(const std::wstring& path) {
  CSerializerDocument document;
  if (!ReadFolderDocument(path, document)) return false;
  const CSerializer::Node element = CSerializer::FindChild(document.root, L"RadioDefFolder");
  if (!CSerializer::IsElement(element)) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<CRadioDef> entries = Rows();
    // A temporary folder that knows the store, so that the links in the file can find their
    // stations there.
    CRadioDefFolder favourites(m_stations.get());
    try {
      favourites.LoadFolderDef(element);
    } catch (const CSerializerComError&) {
      return false;
    }
    AddFolderLinks(entries, favourites, kFavourites);
    // Rebuilds the tree, so node pointers obtained earlier are invalid after this call.
    SetRows(entries);
  }
  Notify([](IStationManager* l) { l->OnStationListChanged(); });
  return true;
}

// Builds a separate tree of folders and links from the rows and writes that, leaving the lists
// themselves untouched.
bool CStationManager::SaveFavorites(const std::wstring& path) {
  if (path.empty()) return false;
  CSerializerDocument document;
  if (!document.CreateDocument()) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<CRadioDef> entries = Rows();
    CRadioDefFolder favourites(m_stations.get());
    favourites.guid = kFavourites;
    favourites.name = L"Favoriten";
    favourites.SetIconIndex(1);
    // The favourites' tree as folders and links to the store's stations.
    std::function<void(CRadioDefFolder&, const GUID&, int)> fill = [&](CRadioDefFolder& into, const GUID& parent,
                                                                       int depth) {
      // Folders nested deeper than 64 levels are written without their contents.
      if (depth > 64) return;
      for (const CRadioDef& e : entries) {
        if (!SameGuid(e.parent, parent)) continue;
        if (e.kind == CRadioDef::eKindFolder) {
          auto* sub = new CRadioDefFolder(m_stations.get());
          sub->guid = e.guid;
          sub->name = e.name;
          into.AddTail(sub);
          fill(*sub, e.guid, depth + 1);
          continue;
        }
        // For a link this is the station it refers to, for a station whose home is in the
        // favourites the station itself.
        CRadioDef* station = m_stations->FindByGuid(IsNullGuid(e.link) ? e.guid : e.link, false);
        // A favourite without a station is not written here. The station list still keeps it, with
        // its last values and the station's identifier.
        if (station == nullptr) continue;
        auto* link = new CVirtRadioDef(station);
        // A link keeps its identifier from save to save. For a station at home in the favourites
        // the link needs a new one: with the station's own it would be taken for the home entry,
        // not for a link.
        link->guid = IsNullGuid(e.link) ? NewGuid() : e.guid;
        into.AddTail(link);
      }
    };
    fill(favourites, kFavourites, 0);
    try {
      favourites.SaveFolderDef(*document.document, document.root, true);
    } catch (const CSerializerComError&) {
      return false;
    }
  }
  return document.Save(path.c_str(), true);
}

// Gives the path of a file in the user's folder. "LVS.msf" is accepted, while "sub/LVS.msf",
// "c:LVS.msf" and ".." give an empty path, which the callers treat as failure.
std::wstring CStationManager::UserFolderFilePath(const std::wstring& fileName) {
  // A bare file name only: the folder files live in the user's folder.
  if (fileName.empty() || fileName.find_first_of(L"/\\:") != std::wstring::npos || fileName == L"." ||
      fileName == L"..")
    return L"";
  OvConfigurationManager* configuration = OvConfigurationManager::GetInstance();
  if (configuration == nullptr) return L"";
  return static_cast<const wchar_t*>(
      configuration->GetUserFilePath(fileName.c_str(), OvConfigurationManager::ePrepareNothing).ToString());
}

// Replaces the folder's contents by those of the file. The lock is held during the reading as
// well, so no other thread sees the folder half filled.
bool CStationManager::LoadFolderFile(CRadioDefFolder& folder, const std::wstring& fileName) {
  const std::wstring path = UserFolderFilePath(fileName);
  // The folder's own identity stays whatever the file's element says.
  std::lock_guard<std::mutex> hold(m_lock);
  const GUID guid = folder.guid;
  const std::wstring name = folder.name;
  const int pin = folder.pinFlag;
  // Needed after LoadFolderDef, which may overwrite these values; the ways out before it haven't
  // changed them.
  auto restore = [&] {
    folder.guid = guid;
    folder.name = name;
    folder.pinFlag = pin;
  };
  // Emptied before the file is looked at, so a missing or unreadable file leaves an empty folder
  // and not the old contents.
  folder.RemoveAll();
  CSerializerDocument document;
  if (path.empty() || !ReadFolderDocument(path, document)) return false;
  const CSerializer::Node element = CSerializer::FindChild(document.root, L"RadioDefFolder");
  if (!CSerializer::IsElement(element)) return false;
  bool read = true;
  try {
    folder.LoadFolderDef(element);
  } catch (const CSerializerComError&) {
    folder.RemoveAll();
    // The identity is restored on this way too, as the reading may have changed it before it
    // failed.
    read = false;
  }
  restore();
  return read;
}

// The counterpart of LoadFolderFile. The document is filled under the lock and written to disk
// after it.
bool CStationManager::SaveFolderFile(CRadioDefFolder& folder, const std::wstring& fileName) {
  const std::wstring path = UserFolderFilePath(fileName);
  if (path.empty()) return false;
  CSerializerDocument document;
  if (!document.CreateDocument()) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    try {
      folder.SaveFolderDef(*document.document, document.root, true);
    } catch (const CSerializerComError&) {
      return false;
    }
  }
  return document.Save(path.c_str(), true);
}

// The same file that SaveAll and EnsureFolderFilesRead name for the recently played folder. The
// path is asked for separately to find out whether there is a user folder at all.
std::wstring CStationManager::LastVisitedFilePath() {
  OvConfigurationManager* configuration = OvConfigurationManager::GetInstance();
  if (configuration == nullptr) return L"";
  return static_cast<const wchar_t*>(
      configuration->GetUserFilePath(L"LVS.msf", OvConfigurationManager::ePrepareNothing).ToString());
}

std::wstring CStationManager::FavoritesFilePath() {
  OvConfigurationManager* configuration = OvConfigurationManager::GetInstance();
  if (configuration == nullptr) return L"";
  return static_cast<const wchar_t*>(
      configuration->GetUserFilePath(L"Favorites.msf", OvConfigurationManager::ePrepareNothing).ToString());
}

// Reads the favourites and the recently played once in the manager's life, after a station list is
// in place. The loads lock for themselves, so m_lock is held just for the flag.
void CStationManager::EnsureFolderFilesRead() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_bFolderFilesRead) return;
  }
  const std::wstring favourites = FavoritesFilePath(), lastVisited = LastVisitedFilePath();
  // Without a configuration the flag stays clear, so the next list loaded tries again and SaveAll
  // doesn't write the folders.
  if (favourites.empty() || lastVisited.empty()) return;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Asked again because the lock was released in between and another thread may have come first.
    if (m_bFolderFilesRead) return;
    // Set before the reading: LoadFavorites sends a notice, and a call that comes back here has to
    // find the work taken. It stays set even if a file doesn't read.
    m_bFolderFilesRead = true;
  }
  LoadFavorites(favourites);
  // The options' limit holds while the recently played are read.
  EnsureOptionsRead();
  LoadFolderFile(*m_lastVisited, L"LVS.msf");
  // Null forces a rebuild, as the folder has no file and is worked out from the counters of the
  // stations just loaded.
  UpdateMostVisited(nullptr);
}

// Lays the folders and links of an imported tree over `entries`, below `target`. Existing rows
// stay where they are; new folders, stations and links are appended. `ids` pairs the text of an
// imported identifier with the identifier of the same station in the lists.
bool CStationManager::MergeDirectories(std::vector<CRadioDef>& entries, CRadioDefFolder& source, const GUID& target,
                                       const std::vector<std::pair<std::wstring, GUID>>& ids) {
  // Gives the lists' identifier for an imported station, or the imported one if the station is
  // new.
  auto storeId = [&](const GUID& imported) {
    const std::wstring key = RadioGuidText(imported);
    for (const auto& pair : ids)
      if (pair.first == key) return pair.second;
    return imported;
  };
  // A cancelled update merges no further folder.
  if (m_cancelUpdate.load()) return false;
  for (CRadioDef* entry : source.GetChildren()) {
    if (auto* folder = dynamic_cast<CRadioDefFolder*>(entry)) {
      // Folders are matched by name within the same parent, ignoring case, and not by identifier.
      // The song scan's folder is excluded, so a list can't add to it by using its name.
      GUID place{};
      for (const CRadioDef& e : entries)
        if (e.kind == CRadioDef::eKindFolder && SameGuid(e.parent, target) && Lower(e.name) == Lower(folder->name) &&
            !SameGuid(e.guid, kSongScan)) {
          place = e.guid;
          break;
        }
      if (IsNullGuid(place)) {
        CRadioDef made;
        // The imported identifier is kept if it is free; otherwise a new one avoids a second row,
        // which SetRows would drop.
        made.guid = HasRow(entries, folder->guid) || IsNullGuid(folder->guid) ? NewGuid() : folder->guid;
        made.kind = CRadioDef::eKindFolder;
        made.name = folder->name;
        made.parent = target;
        entries.push_back(made);
        place = made.guid;
      }
      MergeDirectories(entries, *folder, place, ids);
      continue;
    }
    auto* link = dynamic_cast<CVirtRadioDef*>(entry);
    if (link == nullptr || link->GetTarget() == nullptr) continue;
    // Links are matched by their own identifier: a second import adds none.
    if (HasRow(entries, link->guid)) continue;
    const CRadioDef& imported = *link->GetTarget();
    const GUID station = storeId(imported.guid);
    // Looks for the station's home row; links to the station don't count.
    auto it = std::find_if(entries.begin(), entries.end(), [&](const CRadioDef& e) {
      return SameGuid(e.guid, station) && IsPlainStation(e);
    });
    // Take a new station S that the directories put into Jazz and Rock: Jazz comes first and gets
    // the home row with identifier S, then Rock finds that row and gets a link to S.
    if (it == entries.end()) {
      // A new station goes where the directories put it first.
      entries.push_back(RowOf(imported, station, target, GUID{}));
      continue;
    }
    // The station's home is this very folder, so a link beside it would show it twice.
    if (SameGuid(it->parent, target)) continue;
    // Another link to the station may already be in the folder under a different identifier.
    const bool listed = std::any_of(entries.begin(), entries.end(), [&](const CRadioDef& e) {
      return SameGuid(e.parent, target) && SameGuid(e.link, station);
    });
    if (!listed) entries.push_back(RowOf(*it, link->guid, target, station));
  }
  return true;
}

// Imports a full list into the present one: known stations are refreshed, new ones added, none
// removed. The file is read completely before the lock is taken, except for its directories.
bool CStationManager::ImportStationFile(const std::wstring& path, bool enciphered) {
  CSerializerDocument document;
  if (!ReadStationDocument(path, enciphered, document)) return false;
  const CSerializer::Node list =
      CSerializer::FindChild(CSerializer::FindChild(document.root, L"StationList"), L"RadioDefFolder");
  if (!CSerializer::IsElement(list)) return false;
  // A store of its own for the file's stations, apart from m_stations. Their values reach the
  // lists as row copies, so it can go at the end of the method.
  CRadioDefFolder imported(nullptr);
  try {
    imported.LoadFolderDef(list);
  } catch (const CSerializerComError&) {
    return false;
  }
  if (imported.GetCount() == 0) return false;
  const CSerializer::Node directories =
      CSerializer::FindChild(CSerializer::FindChild(document.root, L"Directories"), L"RadioDefFolder");
  {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<CRadioDef> entries = Rows();
    // Stations the lists know (by identifier, else by address) take the
    // file's values and keep their identifier, place and links.
    std::vector<std::pair<std::wstring, GUID>> ids;
    for (CRadioDef* station : imported.GetChildren()) {
      if (!IsPlainStation(*station)) continue;
      CRadioDef* known = m_stations->FindByGuid(station->guid, false);
      // The address finds a station that the lists have under another identifier. The pair in
      // `ids` then leads the file's links to the known one.
      if (known == nullptr) known = m_stations->FindByUrl(sonvera::win32::Utf8ToWide(station->address), 0, false);
      if (known == nullptr) continue;
      ids.emplace_back(RadioGuidText(station->guid), known->guid);
      for (CRadioDef& e : entries) {
        if (SameGuid(e.guid, known->guid) && IsPlainStation(e)) {
          // Replaces the values and keeps identifier and parent; the null link keeps the row a
          // home row.
          e = RowOf(*station, e.guid, e.parent, GUID{});
        } else if (SameGuid(e.link, known->guid)) {
          // Links show their station's values.
          e = RowOf(*station, e.guid, e.parent, e.link);
        }
      }
    }
    // Its links refer to stations in `imported`. Being declared later it is destroyed earlier, so
    // the links go before their stations.
    CRadioDefFolder layout(&imported);
    bool laidOut = false;
    if (CSerializer::IsElement(directories)) {
      try {
        layout.LoadFolderDef(directories);
        laidOut = true;
      } catch (const CSerializerComError&) {
        layout.RemoveAll();
      }
    }
    // Without usable directories the stations are laid out as links at the top level, and
    // MergeDirectories treats them like a file's own layout.
    if (!laidOut)
      for (CRadioDef* station : imported.GetChildren())
        if (IsPlainStation(*station)) layout.AddTail(new CVirtRadioDef(station));
    MergeDirectories(entries, layout, GUID{}, ids);
    // New stations the directories did not place go to the top level.
    for (CRadioDef* station : imported.GetChildren()) {
      if (!IsPlainStation(*station)) continue;
      const std::wstring key = RadioGuidText(station->guid);
      // Stations with a pair in `ids` were in the lists before and have their row, so they are
      // skipped.
      if (std::any_of(ids.begin(), ids.end(), [&](const auto& pair) { return pair.first == key; })) continue;
      if (!HasRow(entries, station->guid)) entries.push_back(RowOf(*station, station->guid, GUID{}, GUID{}));
    }
    // The file's version is taken over when its directories were read; otherwise the lists keep
    // their own number.
    if (laidOut) {
      m_versionMajor = document.versionMajor;
      m_versionMinor = document.versionMinor;
    }
    SetRows(entries);
  }
  Notify([](IStationManager* l) { l->OnStationListChanged(); });
  return true;
}

std::wstring CStationManager::GetLastStationFile() { return GetListFilePath(); }
std::wstring CStationManager::GetStationFileExtension() { return L"*.msf"; }
std::wstring CStationManager::GetStationFileFilter() {
  return L"Orvel Senderdateien (*.msf)|*.msf||Alle Dateien (*.*)|*.*||";
}
std::wstring CStationManager::GetImportFileExtension() { return L"*.xml"; }
std::wstring CStationManager::GetImportFileFilter() {
  return L"Orvel Station-Dateien (*.msf)|*.msf|XML-Dateien (*.xml)|*.xml||Alle Dateien (*.*)|*.*||";
}

namespace {
// Tells the listeners OnUpdateBegin now and OnUpdateEnd when it goes, so
// every way out of an update ends it.
class CUpdateBracket {
 public:
  // Tells the beginning at once. It keeps its own copy of the function, since the destructor needs
  // it again.
  explicit CUpdateBracket(const std::function<void(const std::function<void(IStationManager*)>&)>& notify)
      : m_notify(notify) {
    m_notify([](IStationManager* l) { l->OnUpdateBegin(); });
  }
  ~CUpdateBracket() { m_notify([](IStationManager* l) { l->OnUpdateEnd(); }); }
  // A copy would tell the listeners the end of the same update a second time.
  CUpdateBracket(const CUpdateBracket&) = delete;
  CUpdateBracket& operator=(const CUpdateBracket&) = delete;

 private:
  std::function<void(const std::function<void(IStationManager*)>&)> m_notify;
};
}  // namespace

// Merges an enciphered station file. `result` stays empty if the file can't be read; its other
// values are described at MergeUpdate.
bool CStationManager::UpdateStations(const std::wstring& path, std::wstring& result) {
  result.clear();
  m_cancelUpdate = false;
  // Lives until the method returns, so OnUpdateEnd comes after the notices that MergeUpdate sends,
  // and also when the file doesn't read.
  CUpdateBracket bracket([this](const std::function<void(IStationManager*)>& call) { Notify(call); });
  ReportUpdateStatus(L"Dokument f\u00fcr Radiostationen wird geladen...", 0);
  CSerializerDocument document;
  if (!ReadStationDocument(path, true, document)) return false;
  return MergeUpdate(document, result);
}

// The same merge for a text already in memory, as RunUpdate has it after PlainStationListText.
// Empty text and text above the size bound for files are refused.
bool CStationManager::UpdateStationsFromXml(const std::string& xml, std::wstring& result) {
  result.clear();
  m_cancelUpdate = false;
  CUpdateBracket bracket([this](const std::function<void(IStationManager*)>& call) { Notify(call); });
  CSerializerDocument document;
  if (xml.empty() || xml.size() > kMaxStationFileBytes ||
      !document.LoadXml(sonvera::win32::Utf8ToWide(xml).c_str()))
    return false;
  return MergeUpdate(document, result);
}

// Reads two things from the outcome: `result` stays empty if the document didn't read and the
// lists are unchanged. Once merged, `result` has a text, and the return value says whether the
// document had directories. A list without stations changes nothing and returns true with a text
// saying so.
bool CStationManager::MergeUpdate(CSerializerDocument& document, std::wstring& result) {
  const CSerializer::Node list =
      CSerializer::FindChild(CSerializer::FindChild(document.root, L"StationList"), L"RadioDefFolder");
  if (!CSerializer::IsElement(list)) return false;
  CRadioDefFolder downloaded(nullptr);
  // Bound to `downloaded`, where its links find their stations, and declared after it so that it
  // is destroyed first.
  CRadioDefFolder layout(&downloaded);
  bool laidOut = false;
  try {
    downloaded.LoadFolderDef(list);
    const CSerializer::Node directories =
        CSerializer::FindChild(CSerializer::FindChild(document.root, L"Directories"), L"RadioDefFolder");
    if (CSerializer::IsElement(directories)) {
      layout.LoadFolderDef(directories);
      laidOut = true;
    }
  } catch (const CSerializerComError&) {
    // Both parts are read before the lists are touched, so a damaged document leaves them as they
    // were.
    return false;
  }
  if (downloaded.GetCount() == 0) {
    result = L"Keine neuen Senderinformationen vorhanden.";
    ReportUpdateStatus(result, 100);
    return true;
  }
  int removed = 0, added = 0, updated = 0;
  // The listeners hear of the steps outside the lists' lock: one that asks
  // the manager back must not wait for itself.
  ReportUpdateStatus(L"Daten f\u00fcr Radiostationen werden importiert...", 30);
  ReportUpdateStatus(L"Layout f\u00fcr Radiostationen wird importiert...", 60);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Works on a copy of the rows; the lists change at SetRows, in one step.
    std::vector<CRadioDef> entries = Rows();
    // `offered` has the identifiers of the download, `known` those of the lists before the
    // clean-up. Text keys make the many lookups below cheap.
    std::set<std::wstring> offered, known;
    for (CRadioDef* d : downloaded.GetChildren()) {
      if (!IsPlainStation(*d)) continue;
      // What the service sends is never the user's.
      d->userModified = false;
      d->userCreated = false;
      offered.insert(RadioGuidText(d->guid));
    }
    for (const CRadioDef& e : entries)
      if (IsPlainStation(e)) known.insert(RadioGuidText(e.guid));
    // Clean-up: stations the download no longer holds, unless the user
    // played, made or changed them, go with the links to them (a station
    // the download still holds keeps its links and favourites).
    std::vector<GUID> gone;
    // Collected first and erased afterwards, because erasing would invalidate the loop over
    // `entries`. A station whose home is directly in the favourites is spared as well.
    for (const CRadioDef& e : entries)
      if (IsPlainStation(e) && e.usageCounter == 0 && !e.userCreated && !e.userModified &&
          offered.count(RadioGuidText(e.guid)) == 0 && !SameGuid(e.parent, kFavourites))
        gone.push_back(e.guid);
    for (const GUID& g : gone) {
      // Removes the home row and the rows that link to it. Otherwise the links would remain as
      // entries without a station.
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const CRadioDef& e) { return SameGuid(e.guid, g) || SameGuid(e.link, g); }),
                      entries.end());
      ++removed;
    }
    // Merge: by identifier.
    std::vector<std::pair<std::wstring, GUID>> ids;
    for (CRadioDef* d : downloaded.GetChildren()) {
      if (!IsPlainStation(*d)) continue;
      const std::wstring key = RadioGuidText(d->guid);
      auto it = std::find_if(entries.begin(), entries.end(),
                             [&](const CRadioDef& e) { return IsPlainStation(e) && SameGuid(e.guid, d->guid); });
      // Judged by the state before the clean-up, so the flag means that the lists didn't have the
      // station when the update began.
      d->isNewStation = known.count(key) == 0;
      if (it == entries.end()) {
        ++added;
        continue;  // placed by the directories below
      }
      // Recorded before the test for user changes: such a station keeps its values, but the new
      // directories may still place links to it.
      ids.emplace_back(key, it->guid);
      if (it->userModified) continue;
      // The pin is the user's choice, so it is carried over the replacement of the row.
      const int pin = it->pinFlag;
      *it = RowOf(*d, it->guid, it->parent, GUID{});
      it->pinFlag = pin;
      ++updated;
      for (CRadioDef& e : entries)
        if (SameGuid(e.link, it->guid)) e = RowOf(*it, e.guid, e.parent, e.link);
    }
    // Without directories the stations are laid out at the top level, as in ImportStationFile.
    // Known ones stay in their folder, since their home row is already there.
    if (!laidOut)
      for (CRadioDef* d : downloaded.GetChildren())
        if (IsPlainStation(*d)) layout.AddTail(new CVirtRadioDef(d));
    MergeDirectories(entries, layout, GUID{}, ids);
    for (CRadioDef* d : downloaded.GetChildren()) {
      // Catches new stations that the directories don't mention; they go to the top level.
      if (!IsPlainStation(*d) || HasRow(entries, d->guid)) continue;
      entries.push_back(RowOf(*d, d->guid, GUID{}, GUID{}));
    }
    if (laidOut) {
      m_versionMajor = document.versionMajor;
      m_versionMinor = document.versionMinor;
    }
    // Makes the merged rows effective. Stations without a row any more leave the store here.
    SetRows(entries);
  }
  (void)removed;
  (void)added;
  (void)updated;
  result = L"Liste aufger\u00e4umt\nStationen aktualisiert/hinzugef\u00fcgt";
  ReportUpdateStatus(result, 100);
  Notify([](IStationManager* l) { l->OnStationListReset(); });
  Notify([](IStationManager* l) { l->OnStationListLoaded(); });
  // False here still means a completed merge, just one without directories; RunUpdate tells this
  // from a failure by the text in `result`.
  return laidOut;
}
