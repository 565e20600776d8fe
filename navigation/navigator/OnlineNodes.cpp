#include "navigation/navigator/OnlineNodes.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <cstdio>
#include <mutex>

#include <log4cplus/loggingmacros.h>

#include "appgui/ChooseFolderDlg.h"
#include "appgui/ConfirmationDlg.h"
#include "appgui/JorvoMenu.h"
#include "config/RegistrySettings.h"
#include "foundation/OvLog4CPlus.h"
#include "foundation/OvPath.h"
#include "media/GuiThreadCalls.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/detail/StateFile.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/StringTable.h"

namespace {

constexpr UINT kSectionText = 64679;   // "Musik online entdecken"
constexpr UINT kStartPageText = 64682;  // "Startseite"
constexpr UINT kFavouritesText = 64683;
constexpr UINT kCurrentPageText = 64726;
constexpr UINT kHistoryText = 10272;

const sonvera::win32::StringResource kStrings[] = {
    {kSectionText, L"Musik online entdecken"}, {kStartPageText, L"Startseite"},
    {kFavouritesText, L"Favoriten"},           {kCurrentPageText, L"Aktuelle Seite"},
    {kHistoryText, L"Verlauf"},
};

CString Text(UINT id) {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  CString text;
  if (!text.LoadString(id))
    for (const auto& s : kStrings)
      if (s.id == id) text = s.text;
  return text;
}

constexpr int kPerUser = CJorvoDRBase::ePerUser;

CNavigatorTreeOnlineNode* OnlineOf(COV_OVTLCViewItem* item) { return dynamic_cast<CNavigatorTreeOnlineNode*>(item); }

}  // namespace

// ---- CWebBrowserStatus --------------------------------------------------------------------------

CWebBrowserStatus::CWebBrowserStatus() = default;

CWebBrowserStatus::~CWebBrowserStatus() {
  // A folder dialog the worker waits for gives up; running downloads stop.
  m_stopping = true;
  std::unique_ptr<CLinkDownloadQueue> queue;
  {
    std::lock_guard<std::mutex> lock(m_downloadLock);
    queue = std::move(m_queue);
  }
  queue.reset();
}

void CWebBrowserStatus::AddListener(IWebBrowserStatus* listener) {
  std::lock_guard<std::recursive_mutex> lock(m_listenersLock);
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CWebBrowserStatus::RemoveListener(IWebBrowserStatus* listener) {
  std::lock_guard<std::recursive_mutex> lock(m_listenersLock);
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

namespace {

std::atomic<CWebBrowserStatus::FolderChooser> g_folderChooser{nullptr};

bool DefaultFolderChooser(const std::wstring& initial, std::wstring& chosen) {
  CChooseFolderImportDownloadDlg dialog(AfxGetMainWnd());
  dialog.SetFolder(OvOSAL::OvPath(initial.c_str()));
  if (dialog.DoModal() != IDOK) return false;
  chosen = static_cast<const wchar_t*>(dialog.GetFolder());
  return !chosen.empty();
}

}  // namespace

void CWebBrowserStatus::SetDownloadFolderChooser(FolderChooser chooser) { g_folderChooser = chooser; }

std::wstring CWebBrowserStatus::GetLastDownloadDir() {
  std::lock_guard<std::mutex> lock(m_downloadLock);
  return m_lastDownloadDir;
}

bool CWebBrowserStatus::ChooseDownloadFolder(const std::wstring& initial, std::wstring& chosen) {
  const FolderChooser installed = g_folderChooser.load();
  const FolderChooser chooser = installed != nullptr ? installed : &DefaultFolderChooser;
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (gui == nullptr) return false;
  if (gui->IsGuiThread()) return chooser(initial, chosen);
  // The worker waits for the dialog on the GUI thread, but not past the
  // status's end (the GUI thread may be ending it).
  struct Answer {
    std::mutex lock;
    std::condition_variable done;
    bool answered = false, ok = false;
    std::wstring folder;
  };
  auto answer = std::make_shared<Answer>();
  if (!gui->Post([answer, chooser, initial] {
        std::wstring folder;
        const bool ok = chooser(initial, folder);
        std::lock_guard<std::mutex> lock(answer->lock);
        answer->answered = true;
        answer->ok = ok;
        answer->folder = folder;
        answer->done.notify_all();
      }))
    return false;
  std::unique_lock<std::mutex> lock(answer->lock);
  while (!answer->answered && !m_stopping.load()) answer->done.wait_for(lock, std::chrono::milliseconds(100));
  if (!answer->answered || !answer->ok) return false;
  chosen = answer->folder;
  return true;
}

CLinkDownloadQueue& CWebBrowserStatus::Queue() {
  std::lock_guard<std::mutex> lock(m_downloadLock);
  if (!m_queue) {
    // Made on the GUI thread, at the first request: the folder of the last
    // run's download.
    CRegString setting(L"WebBrowserOptions", L"LastDownloadDir", L"", kPerUser);
    setting.Load();
    m_lastDownloadDir = static_cast<const wchar_t*>(setting);
    CLinkDownloadQueue::Folders folders;
    folders.choose = [this](const std::wstring& initial, std::wstring& chosen) {
      return ChooseDownloadFolder(initial, chosen);
    };
    folders.lastFolder = [this] {
      std::lock_guard<std::mutex> l(m_downloadLock);
      return m_lastDownloadDir;
    };
    folders.setLastFolder = [this](const std::wstring& folder) {
      {
        std::lock_guard<std::mutex> l(m_downloadLock);
        m_lastDownloadDir = folder;
      }
      // The setting is written on the GUI thread.
      auto store = [folder] {
        CRegString setting(L"WebBrowserOptions", L"LastDownloadDir", L"", kPerUser);
        setting = folder.c_str();
        setting.Store();
      };
      IGuiThreadCalls* gui = GetGuiThreadCalls();
      if (gui == nullptr) return;
      if (gui->IsGuiThread())
        store();
      else
        gui->Post(store);
    };
    folders.musicFolder = [] {
      return std::wstring(static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eMyMusic)));
    };
    m_queue = std::make_unique<CLinkDownloadQueue>(std::move(folders));
    m_queue->AddListener(this);
  }
  return *m_queue;
}

void CWebBrowserStatus::RequestDownload(const CWebBrowserLink& link) { Queue().RequestDownload(link); }
void CWebBrowserStatus::RequestCancel(const CWebBrowserLink& link) { Queue().RequestCancel(link); }
bool CWebBrowserStatus::ToggleDownload(const CWebBrowserLink& link) { return Queue().ToggleDownload(link); }
void CWebBrowserStatus::DownloadAll(const std::vector<CWebBrowserLink>& links) { Queue().DownloadAll(links); }

void CWebBrowserStatus::OnDownloadStarted(const CWebBrowserLink& link) {
  Fire([&](IWebBrowserStatus* l) { l->OnDownloadStarted(this, link); });
}

void CWebBrowserStatus::OnDownloadProgress(const CWebBrowserLink& link, float percent, int64_t received,
                                           int64_t total) {
  const auto r = static_cast<unsigned long long>(received < 0 ? 0 : received);
  const auto t = static_cast<unsigned long long>(total < 0 ? 0 : total);
  Fire([&](IWebBrowserStatus* l) { l->OnDownloadProgress(this, link, percent, r, t); });
}

void CWebBrowserStatus::OnDownloadEnded(const CWebBrowserLink& link, bool cancelled, const std::wstring& path) {
  CWebBrowserLink ended = link;
  if (!cancelled && !path.empty()) ended.SetDownloadLocation(path.c_str());
  Fire([&](IWebBrowserStatus* l) { l->OnDownloadEnded(this, ended, cancelled, path); });
}

void CWebBrowserStatus::OnDownloadGivenUp(const CWebBrowserLink& link) {
  Fire([&](IWebBrowserStatus* l) { l->OnDownloadGivenUp(link); });
}

template <class F>
void CWebBrowserStatus::Fire(F&& call) {
  std::lock_guard<std::recursive_mutex> lock(m_listenersLock);
  // A listener may leave (or join) while it is told: tell the ones of the
  // moment that are still there.
  const std::vector<IWebBrowserStatus*> snapshot = m_listeners;
  for (IWebBrowserStatus* l : snapshot)
    if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end()) call(l);
}

bool CWebBrowserStatus::AddFavorite(const CWebBrowserLink& link) {
  if (!weblink::IsWebUrl(link.GetURL())) return false;
  for (const CWebBrowserLink& l : m_favourites.Links())
    if ((!link.GetGuid().IsNil() && l.GetGuid() == link.GetGuid()) || l.GetURL().CompareNoCase(link.GetURL()) == 0)
      return false;
  CWebBrowserLink copy(link);
  if (copy.GetGuid().IsNil()) copy.SetGuid(CGuid::Create());
  m_favourites.Links().push_back(copy);
  Fire([&](IWebBrowserStatus* l) { l->OnFavoriteAdded(this, copy); });
  return true;
}

bool CWebBrowserStatus::RemoveFavorite(const CWebBrowserLink& link) {
  auto& links = m_favourites.Links();
  auto it = std::find_if(links.begin(), links.end(), [&](const CWebBrowserLink& l) { return l.GetGuid() == link.GetGuid(); });
  if (it == links.end()) return false;
  const CWebBrowserLink removed(*it);
  links.erase(it);
  Fire([&](IWebBrowserStatus* l) { l->OnFavoriteRemoved(this, removed); });
  return true;
}

bool CWebBrowserStatus::UpdateFavorite(const CWebBrowserLink& link) {
  if (!weblink::IsWebUrl(link.GetURL())) return false;
  auto& links = m_favourites.Links();
  auto it = std::find_if(links.begin(), links.end(), [&](const CWebBrowserLink& l) { return l.GetGuid() == link.GetGuid(); });
  if (it == links.end()) return false;
  *it = link;
  Fire([&](IWebBrowserStatus* l) { l->OnFavoriteChanged(this, link); });
  return true;
}

bool CWebBrowserStatus::AddToHistory(const CWebBrowserLink& link) {
  if (!weblink::IsWebUrl(link.GetURL())) return false;
  const std::wstring host = weblink::HostOf(link.GetURL());
  auto& links = m_history.Links();
  for (const CWebBrowserLink& l : links)
    if ((!link.GetGuid().IsNil() && l.GetGuid() == link.GetGuid()) || l.GetURL().CompareNoCase(link.GetURL()) == 0 ||
        weblink::HostOf(l.GetURL()) == host)
      return false;
  while (links.size() >= kHistoryLimit) {
    const CWebBrowserLink oldest(links.front());
    links.pop_front();
    Fire([&](IWebBrowserStatus* l) { l->OnHistoryRemoved(oldest); });
  }
  CWebBrowserLink copy(link);
  if (copy.GetGuid().IsNil()) copy.SetGuid(CGuid::Create());
  links.push_back(copy);
  Fire([&](IWebBrowserStatus* l) { l->OnHistoryAdded(copy); });
  return true;
}

bool CWebBrowserStatus::RemoveFromHistory(const CWebBrowserLink& link) {
  auto& links = m_history.Links();
  auto it = std::find_if(links.begin(), links.end(), [&](const CWebBrowserLink& l) { return l.GetGuid() == link.GetGuid(); });
  if (it == links.end()) return false;
  const CWebBrowserLink removed(*it);
  links.erase(it);
  Fire([&](IWebBrowserStatus* l) { l->OnHistoryRemoved(removed); });
  return true;
}

void CWebBrowserStatus::ClearHistory() {
  m_history.Links().clear();
  Fire([](IWebBrowserStatus* l) { l->OnHistoryLoaded(); });
}

bool CWebBrowserStatus::IsFavourite(const CWebBrowserLink& link) const {
  for (const CWebBrowserLink& l : m_favourites.Links())
    if (l.GetURL().CompareNoCase(link.GetURL()) == 0) return true;
  return false;
}

bool CWebBrowserStatus::IsHostInFavorites(const CWebBrowserLink& link) const {
  const std::wstring host = weblink::HostOf(link.GetURL());
  if (host.empty()) return false;
  for (const CWebBrowserLink& l : m_favourites.Links())
    if (weblink::HostOf(l.GetURL()) == host) return true;
  return false;
}

bool CWebBrowserStatus::SetCurrentLink(const CWebBrowserLink& link) {
  if (!weblink::IsWebUrl(link.GetURL())) return false;
  if (m_current.GetURL() == link.GetURL() && m_current.GetTitle() == link.GetTitle()) return false;
  m_current = link;
  Fire([&](IWebBrowserStatus* l) { l->OnCurrentLinkChanged(this, m_current); });
  return true;
}

bool CWebBrowserStatus::LoadFavourites(const wchar_t* path) {
  CWebBrowserLinkList read;
  if (!weblink::LoadLinkListFile(path, read)) return false;
  for (CWebBrowserLink& l : read.Links())
    if (l.GetGuid().IsNil()) l.SetGuid(CGuid::Create());
  m_favourites = read;
  Fire([this](IWebBrowserStatus* l) { l->OnFavoritesLoaded(this); });
  return true;
}

bool CWebBrowserStatus::SaveFavourites(const wchar_t* path) { return weblink::SaveLinkListFile(path, m_favourites); }

namespace {

constexpr const wchar_t* kStatusElement = L"WebBrowserStatus";
constexpr const wchar_t* kHistoryElement = L"WebBrowserHistory";
constexpr int kLegacyFavourites = 10;

std::atomic<CWebBrowserStatus::ProfileReader> g_profileReader{nullptr};

CString ApplicationProfileString(const wchar_t* section, const wchar_t* key) {
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->GetProfileString(section, key, L"") : CString();
}

// The links of `name`'s "WebLinkList" under the root; links without a GUID
// get one (the nodes tell the entries apart by it).
void ReadLinkList(const sonvera::xml::Node& root, const wchar_t* name, CWebBrowserLinkList& list) {
  const sonvera::xml::Node holder = navigator_detail::FindChildElement(root, name);
  if (holder.IsNull()) return;
  const sonvera::xml::Node element = navigator_detail::FindChildElement(holder, L"WebLinkList");
  if (element.IsNull()) return;
  list.Read(element);
  for (CWebBrowserLink& l : list.Links())
    if (l.GetGuid().IsNil()) l.SetGuid(CGuid::Create());
}

}  // namespace

void CWebBrowserStatus::SetLegacyProfileReader(ProfileReader reader) { g_profileReader = reader; }

bool CWebBrowserStatus::Load(const wchar_t* path) {
  CWebBrowserLinkList favourites, history;
  sonvera::xml::Document document;
  std::wstring reason;
  const navigator_detail::LoadResult result = navigator_detail::LoadStateFile(path, document, reason);
  if (result == navigator_detail::LoadResult::eLoaded) {
    const sonvera::xml::Node root = navigator_detail::GetStateRoot(document);
    ReadLinkList(root, kStatusElement, favourites);
    ReadLinkList(root, kHistoryElement, history);
    const size_t refused = favourites.Refused() + history.Refused();
    if (refused != 0)
      LOG4CPLUS_WARN(ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.Online"),
                     "The browser options " << sonvera::win32::WideToUtf8(path) << ": " << refused
                                            << " links that are no web addresses are left out");
    // Entries beyond the history's size are the oldest ones.
    while (history.Links().size() > kHistoryLimit) history.Links().pop_front();
  } else if (result == navigator_detail::LoadResult::eDamaged) {
    const std::wstring aside = std::wstring(path) + L".damaged";
    const bool kept = ::MoveFileExW(path, aside.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    LOG4CPLUS_WARN(ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.Online"),
                   "The browser options " << sonvera::win32::WideToUtf8(path) << " are ignored: "
                                          << sonvera::win32::WideToUtf8(reason)
                                          << (kept ? " (kept as " + sonvera::win32::WideToUtf8(aside) + ")" : ""));
  }
  CRegBOOL processed(L"WebBrowserOptions", L"FavListProcessed", 0, kPerUser);
  processed.Load();
  if (!processed) {
    const ProfileReader installed = g_profileReader.load();
    const ProfileReader read = installed != nullptr ? installed : &ApplicationProfileString;
    for (int i = 1; i <= kLegacyFavourites; ++i) {
      wchar_t nameKey[16], linkKey[16];
      std::swprintf(nameKey, std::size(nameKey), L"FavName_%02i", i);
      std::swprintf(linkKey, std::size(linkKey), L"FavLink_%02i", i);
      const CString name = read(L"WEB", nameKey);
      const CString url = read(L"WEB", linkKey);
      if (name.IsEmpty() || url.IsEmpty() || !weblink::IsWebUrl(url)) continue;
      auto& links = favourites.Links();
      if (std::any_of(links.begin(), links.end(), [&](const CWebBrowserLink& l) { return l.GetURL().CompareNoCase(url) == 0; }))
        continue;
      CWebBrowserLink link;
      link.SetGuid(CGuid::Create());
      link.SetTitle(weblink::CleanName(name));
      link.SetURL(url);
      links.push_back(link);
    }
  }
  m_favourites = favourites;
  m_history = history;
  Fire([this](IWebBrowserStatus* l) { l->OnFavoritesLoaded(this); });
  Fire([](IWebBrowserStatus* l) { l->OnHistoryLoaded(); });
  return result == navigator_detail::LoadResult::eLoaded;
}

bool CWebBrowserStatus::Save(const wchar_t* path) {
  try {
    sonvera::xml::Document document;
    sonvera::xml::Node root = navigator_detail::CreateStateDocument(document);
    if (root.IsNull()) return false;
    sonvera::xml::Node status = document.CreateElement(kStatusElement);
    root.AppendChild(status);
    m_favourites.Write(document, status);
    sonvera::xml::Node history = document.CreateElement(kHistoryElement);
    root.AppendChild(history);
    m_history.Write(document, history);
    if (!navigator_detail::SaveStateFile(path, document)) return false;
  } catch (const CSerializerComError& e) {
    LOG4CPLUS_WARN(ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.Online"),
                   "The browser options " << sonvera::win32::WideToUtf8(path) << " cannot be written (error "
                                          << e.Error() << ")");
    return false;
  }
  // The old settings' favourites are in the file now.
  CRegBOOL processed(L"WebBrowserOptions", L"FavListProcessed", 0, kPerUser);
  processed = 1;
  processed.Store();
  return true;
}

// ---- CNavigatorTreeOnlineHomePage ------------------------------------------------------------------

CNavigatorTreeOnlineHomePage::CNavigatorTreeOnlineHomePage() {
  const ConfigReader config = ConfigStringReader();
  CRegString url(L"ONLINE", L"HOME_URL", L"", kPerUser);
  url.Load();
  if (url.IsEmpty() && config != nullptr) {
    const CString configured = config(L"WEB", L"HomePage_URL");
    if (weblink::IsWebUrl(configured)) {
      url = static_cast<LPCWSTR>(configured);
      url.Store();
    }
  }
  CRegString name(L"ONLINE", L"HOME_NAME", L"", kPerUser);
  name.Load();
  if (name.IsEmpty() && config != nullptr) name = static_cast<LPCWSTR>(weblink::CleanName(config(L"WEB", L"HomePage_Name")));
  if (name.IsEmpty()) name = static_cast<LPCWSTR>(Text(kStartPageText));
  name.Store();
}

CString CNavigatorTreeOnlineHomePage::GetName() {
  CRegString name(L"ONLINE", L"HOME_NAME", L"", kPerUser);
  name.Load();
  if (!name.IsEmpty()) return CString(static_cast<const wchar_t*>(name));
  CRegString url(L"ONLINE", L"HOME_URL", L"", kPerUser);
  url.Load();
  return CString(static_cast<const wchar_t*>(url));
}

CString CNavigatorTreeOnlineHomePage::GetURL() {
  CRegString url(L"ONLINE", L"HOME_URL", L"", kPerUser);
  url.Load();
  // A stored address that is no web address (the ini edited by hand) is not opened.
  if (weblink::IsWebUrl(static_cast<const wchar_t*>(url))) return CString(static_cast<const wchar_t*>(url));
  return DefaultStartPage();
}

bool CNavigatorTreeOnlineHomePage::SetName(const wchar_t* name) {
  const CString clean = weblink::CleanName(name);
  if (clean.IsEmpty()) return false;
  CRegString setting(L"ONLINE", L"HOME_NAME", L"", kPerUser);
  setting = static_cast<LPCWSTR>(clean);
  setting.Store();
  return true;
}

bool CNavigatorTreeOnlineHomePage::SetURL(const wchar_t* url) {
  if (!weblink::IsWebUrl(url)) return false;
  CRegString setting(L"ONLINE", L"HOME_URL", L"", kPerUser);
  setting = url;
  setting.Store();
  return true;
}

CNavigatorTreeOnlineHomePage::ConfigReader& CNavigatorTreeOnlineHomePage::ConfigStringReader() {
  static ConfigReader reader = nullptr;
  return reader;
}

CString& CNavigatorTreeOnlineHomePage::DefaultStartPage() {
  static CString page;
  return page;
}

// ---- CNavigatorTreeOnlineNode ----------------------------------------------------------------------

CNavigatorTreeOnlineNode::CNavigatorTreeOnlineNode(CNavigatorTree* tree, const wchar_t* keyPrefix, int orderIndex,
                                                   bool editable)
    : m_editable(editable), m_pTree(tree), m_keyPrefix(keyPrefix != nullptr ? keyPrefix : L"Online") {
  SetOrderIndex(orderIndex);
}

CNavigatorTreeOnlineNode::~CNavigatorTreeOnlineNode() = default;

LPCWSTR CNavigatorTreeOnlineNode::GetColumnTextPtr(int column) {
  return column <= 1 ? static_cast<LPCWSTR>(m_text) : nullptr;
}

void CNavigatorTreeOnlineNode::GetStateKey(CString& key) { key = m_keyPrefix; }

CString CNavigatorTreeOnlineNode::GetURL() { return m_link.GetURL(); }

CString CNavigatorTreeOnlineNode::GetNumberedStateKey() const {
  CString key;
  key.Format(L"%s%02u", static_cast<LPCWSTR>(m_keyPrefix), static_cast<unsigned>(m_position));
  return key;
}

void CNavigatorTreeOnlineNode::Renumber() {
  if (m_pTree == nullptr) return;
  int number = 0;
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr; c = m_pTree->GetNextSiblingItem(c))
    if (CNavigatorTreeOnlineNode* node = OnlineOf(c)) node->SetPosition(++number);
}

void CNavigatorTreeOnlineNode::SaveState(sonvera::xml::Node& element, sonvera::xml::Document& document,
                                         const sonvera::xml::Node& parent, CNavigatorTree* tree) {
  Renumber();
  CNavigatorTreeNode::SaveState(element, document, parent, tree);
}

bool CNavigatorTreeOnlineNode::RestoreState(sonvera::xml::Document& document, const sonvera::xml::Node& element,
                                            CNavigatorTree* tree) {
  Renumber();
  return CNavigatorTreeNode::RestoreState(document, element, tree);
}

void CNavigatorTreeOnlineNode::SetLink(const CWebBrowserLink& link) {
  m_link = link;
  SetText(m_link.GetDisplayText());
}

void CNavigatorTreeOnlineNode::Rename(LPCWSTR text, int /*flag*/) {
  // A cancelled edit arrives as an empty text: nothing is taken.
  if (text != nullptr && *text != 0) {
    if (m_urlEdit) {
      if (weblink::IsWebUrl(text)) m_link.SetURL(text);
    } else if (m_editable) {
      const CString clean = weblink::CleanName(text);
      if (!clean.IsEmpty()) m_link.SetTitle(clean);
    }
  }
  m_urlEdit = false;
  SetText(m_link.GetDisplayText());
  if (m_editable) CWebBrowserStatus::GetInstance()->UpdateFavorite(m_link);
  if (m_pTree != nullptr) m_pTree->InvalidateItem(this);
}

void CNavigatorTreeOnlineNode::ShowContextMenu(CNavigatorTree* tree, POINT point) {
  if (!m_editable) return;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, 32764, L"Löschen");
  menu.AppendMenu(MF_STRING, 32765, L"Umbenennen");
  menu.AppendMenu(MF_STRING, 32766, L"Bearbeiten");
  if (ContextMenuRunner() == nullptr) return;
  if (const UINT chosen = ContextMenuRunner()(menu, tree, point)) OnMenuCommand(chosen);
}

CNavigatorTreeOnlineNode::MenuRunner& CNavigatorTreeOnlineNode::ContextMenuRunner() {
  // The skin's menu, as the device nodes' menus: measured and drawn by the
  // tree's top-level window.
  static MenuRunner runner = [](CMenu& menu, CNavigatorTree* tree, POINT point) -> UINT {
    return TrackSkinnedCopy(&menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, point, tree);
  };
  return runner;
}

bool CNavigatorTreeOnlineNode::OnMenuCommand(UINT id) {
  if (!m_editable) return false;
  switch (id) {
    case 32764:  // "Löschen": the tree follows the status's removal event
      return CWebBrowserStatus::GetInstance()->RemoveFavorite(m_link);
    case 32765:  // "Umbenennen"
      m_urlEdit = false;
      if (m_pTree != nullptr) m_pTree->EditLabel(this, 0);
      return true;
    case 32766:  // "Bearbeiten": the edit changes the address
      m_urlEdit = true;
      SetText(m_link.GetURL());
      if (m_pTree != nullptr) m_pTree->EditLabel(this, 0);
      return true;
    default:
      return false;
  }
}

// ---- start page -------------------------------------------------------------------------------

CNavigatorTreeOnlineNodeLirum::CNavigatorTreeOnlineNodeLirum(CNavigatorTree* tree)
    : CNavigatorTreeOnlineNode(tree, L"OnlineHome", 0, false) {
  CNavigatorTreeOnlineHomePage* home = CNavigatorTreeOnlineHomePage::GetInstance();
  CString name = home->GetName();
  if (name.IsEmpty()) name = home->GetURL();
  SetText(name);
}

CString CNavigatorTreeOnlineNodeLirum::GetURL() { return CNavigatorTreeOnlineHomePage::GetInstance()->GetURL(); }

void CNavigatorTreeOnlineNodeLirum::ShowContextMenu(CNavigatorTree* tree, POINT point) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, 32796, L"Startseite anzeigen");
  menu.AppendMenu(MF_STRING, 32797, L"Startseite ändern");
  if (ContextMenuRunner() == nullptr) return;
  if (const UINT chosen = ContextMenuRunner()(menu, tree, point)) OnHomeMenuCommand(chosen);
}

bool CNavigatorTreeOnlineNodeLirum::OnHomeMenuCommand(UINT id) {
  if (id == 32796) return m_pTree != nullptr && m_pTree->SelectNode(this);
  if (id == 32797) return EditHomePage();
  return false;
}

namespace {

// The start page as the bookmark dialog reads it.
class HomePageFields : public IOnlineHomePage {
 public:
  OvOSAL::OvString GetName() const override {
    return OvOSAL::OvString(static_cast<const wchar_t*>(CNavigatorTreeOnlineHomePage::GetInstance()->GetName()));
  }
  OvOSAL::OvString GetDefaultName() const override { return OvOSAL::OvString(L"Startseite"); }
  OvOSAL::OvString GetAddress() const override {
    return OvOSAL::OvString(static_cast<const wchar_t*>(CNavigatorTreeOnlineHomePage::GetInstance()->GetURL()));
  }
  // The dialog's values are taken through ChangeHomePage, which checks them.
  void SetName(const wchar_t*) override {}
  void SetAddress(const wchar_t*) override {}
};

}  // namespace

bool CNavigatorTreeOnlineNodeLirum::EditHomePage() {
  CBookmarkDlg dialog(nullptr);
  HomePageFields fields;
  dialog.SetFromBookmark(fields);
  if (dialog.DoModal() != IDOK) return false;
  // An empty address leaves the start page as it is.
  return ChangeHomePage(dialog.GetName(), dialog.GetAddress());
}

bool CNavigatorTreeOnlineNodeLirum::ChangeHomePage(const wchar_t* name, const wchar_t* url) {
  CNavigatorTreeOnlineHomePage* home = CNavigatorTreeOnlineHomePage::GetInstance();
  if (url == nullptr || *url == 0 || !home->SetURL(url)) return false;
  home->SetName(name);
  SetText(home->GetName());
  if (m_pTree != nullptr) m_pTree->InvalidateItem(this);
  return true;
}

// ---- URL nodes -------------------------------------------------------------------------------

CNavigatorTreeOnlineHistoryURLNode::CNavigatorTreeOnlineHistoryURLNode(CNavigatorTree* tree,
                                                                       const CWebBrowserLink& link, int position)
    : CNavigatorTreeOnlineNode(tree, L"History_", position, true) {
  SetPosition(position);
  SetLink(link);
}

CNavigatorTreeOnlineFavoritesURLNode::CNavigatorTreeOnlineFavoritesURLNode(CNavigatorTree* tree,
                                                                           const CWebBrowserLink& link, int position)
    : CNavigatorTreeOnlineNode(tree, L"Favorites_", position, true) {
  SetPosition(position);
  SetLink(link);
}

// ---- folders ---------------------------------------------------------------------------------

CNavigatorTreeOnlineFolderNode::CNavigatorTreeOnlineFolderNode(CNavigatorTree* tree, const wchar_t* keyPrefix,
                                                               int orderIndex)
    : CNavigatorTreeOnlineNode(tree, keyPrefix, orderIndex, true) {
  if (m_pTree != nullptr) m_pTree->AddListener(this);
}

CNavigatorTreeOnlineFolderNode::~CNavigatorTreeOnlineFolderNode() {
  if (m_pTree != nullptr) m_pTree->RemoveListener(this);
  DeletePending();
}

void CNavigatorTreeOnlineFolderNode::SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*,
                                                       CNavigatorTreeNode* newNode, bool& allow) {
  if (newNode == this) allow = false;
}

void CNavigatorTreeOnlineFolderNode::DeleteOnlineChildren() {
  if (m_pTree == nullptr) return;
  std::vector<COV_OVTLCViewItem*> children;
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr; c = m_pTree->GetNextSiblingItem(c))
    if (OnlineOf(c) != nullptr) children.push_back(c);
  for (COV_OVTLCViewItem* c : children) m_pTree->DeleteItemAndObject(c);
}

bool CNavigatorTreeOnlineFolderNode::RemoveChildByGuid(const CGuid& guid) {
  if (m_pTree == nullptr) return false;
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr; c = m_pTree->GetNextSiblingItem(c)) {
    CNavigatorTreeOnlineNode* node = OnlineOf(c);
    if (node == nullptr || !(node->Link().GetGuid() == guid)) continue;
    // The row and its element go now (an element only unlinked would stay
    // allocated for good); the object waits, as the event may come from
    // one of its own operations.
    if (m_pTree->GetHotItem() == node) m_pTree->SetHotItem(nullptr);
    m_pTree->DeleteItem(node, false);
    m_pending.push_back(node);
    // Without a GUI call manager the node waits for the next deletion of
    // this folder's pending nodes (at the latest its own destruction).
    m_deleter.InvokeInGUIThread(0);
    return true;
  }
  return false;
}

void CNavigatorTreeOnlineFolderNode::DeletePending() {
  std::vector<CNavigatorTreeNode*> pending;
  pending.swap(m_pending);
  for (CNavigatorTreeNode* node : pending) delete node;
}

CNavigatorTreeOnlineHistoryNode::CNavigatorTreeOnlineHistoryNode(CNavigatorTree* tree, int orderIndex)
    : CNavigatorTreeOnlineFolderNode(tree, L"History", orderIndex) {
  SetText(Text(kHistoryText));
}

CNavigatorTreeOnlineFavoritesNode::CNavigatorTreeOnlineFavoritesNode(CNavigatorTree* tree, int orderIndex)
    : CNavigatorTreeOnlineFolderNode(tree, L"Favorites", orderIndex) {
  SetText(Text(kFavouritesText));
  CWebBrowserStatus::GetInstance()->AddListener(this);
}

CNavigatorTreeOnlineFavoritesNode::~CNavigatorTreeOnlineFavoritesNode() {
  if (CWebBrowserStatus* status = CWebBrowserStatus::PeekInstance()) status->RemoveListener(this);
}

void CNavigatorTreeOnlineFavoritesNode::FillFavourites() {
  DeleteOnlineChildren();
  if (m_pTree == nullptr) return;
  int count = 0;
  for (const CWebBrowserLink& link : CWebBrowserStatus::GetInstance()->GetFavorites().Links())
    m_pTree->InsertItem(new CNavigatorTreeOnlineFavoritesURLNode(m_pTree, link, ++count), this, nullptr);
}

void CNavigatorTreeOnlineFavoritesNode::OnFavoriteAdded(CWebBrowserStatus*, const CWebBrowserLink& link) {
  if (m_pTree == nullptr) return;
  int count = 0;
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr; c = m_pTree->GetNextSiblingItem(c)) ++count;
  m_pTree->InsertItem(new CNavigatorTreeOnlineFavoritesURLNode(m_pTree, link, count + 1), this, nullptr);
  m_pTree->ExpandNode(this, true);
}

void CNavigatorTreeOnlineFavoritesNode::OnFavoriteRemoved(CWebBrowserStatus*, const CWebBrowserLink& link) {
  RemoveChildByGuid(link.GetGuid());
}

void CNavigatorTreeOnlineFavoritesNode::OnFavoriteChanged(CWebBrowserStatus*, const CWebBrowserLink& link) {
  if (m_pTree == nullptr) return;
  // The edited node holds the new address already; others match the old one.
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(this); c != nullptr; c = m_pTree->GetNextSiblingItem(c)) {
    CNavigatorTreeOnlineNode* node = OnlineOf(c);
    if (node == nullptr || node->GetURL() != link.GetURL()) continue;
    node->SetLink(link);
    m_pTree->InvalidateItem(node);
    return;
  }
}

// ---- the section ---------------------------------------------------------------------------

CNavigatorTreeOnlineToplevelNode::CNavigatorTreeOnlineToplevelNode(CNavigatorTree* tree)
    : CNavigatorTreeTopLevelNode(tree) {
  SetText(Text(kSectionText));
  SetTourName(L"MusicInInternet");
  CWebBrowserStatus::GetInstance()->AddListener(this);
}

CNavigatorTreeOnlineToplevelNode::~CNavigatorTreeOnlineToplevelNode() {
  if (CWebBrowserStatus* status = CWebBrowserStatus::PeekInstance()) status->RemoveListener(this);
}

LPCWSTR CNavigatorTreeOnlineToplevelNode::GetColumnTextPtr(int column) {
  return column <= 1 ? static_cast<LPCWSTR>(m_text) : nullptr;
}

void CNavigatorTreeOnlineToplevelNode::Populate() {
  m_pHome = new CNavigatorTreeOnlineNodeLirum(m_pTree);
  m_pTree->InsertItem(m_pHome, this, nullptr);
  m_currentOrder = 1;
  m_historyOrder = 2;
  m_pFavorites = new CNavigatorTreeOnlineFavoritesNode(m_pTree, 3);
  m_pTree->InsertItem(m_pFavorites, this, nullptr);
  m_pFavorites->FillFavourites();
  m_pTree->SortChildren(this);
}

bool CNavigatorTreeOnlineToplevelNode::SelectForURL(const wchar_t* url) {
  const CString wanted(url != nullptr ? url : L"");
  CNavigatorTreeOnlineNode* found = nullptr;
  // Depth first below the section: the tree's item order is that walk.
  COV_OVTLCViewItem* end = m_pTree->GetNextSiblingItem(this);
  for (COV_OVTLCViewItem* i = m_pTree->GetChildItem(this); i != nullptr && i != end; i = m_pTree->GetNextItem(i)) {
    CNavigatorTreeOnlineNode* node = OnlineOf(i);
    if (node != nullptr && !wanted.IsEmpty() && node->GetURL().CompareNoCase(wanted) == 0) {
      found = node;
      break;
    }
  }
  if (found != nullptr) {
    m_pTree->MakeVisible(found);
    return true;
  }
  if (OpenUrlHandler() != nullptr && weblink::IsWebUrl(wanted)) OpenUrlHandler()(wanted);
  return false;
}

void CNavigatorTreeOnlineToplevelNode::ShowCurrentPage() {
  if (m_pCurrent != nullptr) m_pTree->MakeVisible(m_pCurrent);
}

bool CNavigatorTreeOnlineToplevelNode::AddCurrentPageToFavourites() {
  if (m_pCurrent == nullptr) return false;
  return CWebBrowserStatus::GetInstance()->AddFavorite(m_pCurrent->Link());
}

void CNavigatorTreeOnlineToplevelNode::EnsureHistoryNode() {
  if (m_pHistory != nullptr) return;
  m_pHistory = new CNavigatorTreeOnlineHistoryNode(m_pTree, m_historyOrder);
  m_pTree->InsertItem(m_pHistory, this, nullptr);
  m_pTree->SortChildren(this);
}

void CNavigatorTreeOnlineToplevelNode::OnCurrentLinkChanged(CWebBrowserStatus*, const CWebBrowserLink& link) {
  if (m_pCurrent == nullptr) {
    m_pCurrent = new CNavigatorTreeOnlineNode(m_pTree, L"Online", m_currentOrder, false);
    m_pCurrent->SetText(Text(kCurrentPageText));
    m_pTree->InsertItem(m_pCurrent, this, nullptr);
    m_pTree->SortChildren(this);
    m_pTree->MakeVisible(m_pCurrent);
  }
  const CWebBrowserLink previous = m_pCurrent->Link();
  if (!previous.GetURL().IsEmpty()) EnsureHistoryNode();
  CWebBrowserStatus::GetInstance()->AddToHistory(previous);
  m_pCurrent->SetLink(link);
  m_pTree->InvalidateItem(m_pCurrent);
  if (!CWebBrowserStatus::GetInstance()->IsFavourite(link)) m_pTree->MakeVisible(m_pCurrent);
}

void CNavigatorTreeOnlineToplevelNode::OnHistoryAdded(const CWebBrowserLink& link) {
  EnsureHistoryNode();
  int count = 0;
  for (COV_OVTLCViewItem* c = m_pTree->GetChildItem(m_pHistory); c != nullptr; c = m_pTree->GetNextSiblingItem(c))
    ++count;
  m_pTree->InsertItem(new CNavigatorTreeOnlineHistoryURLNode(m_pTree, link, count + 1), m_pHistory, nullptr);
}

void CNavigatorTreeOnlineToplevelNode::OnHistoryRemoved(const CWebBrowserLink& link) {
  if (m_pHistory != nullptr) m_pHistory->RemoveChildByGuid(link.GetGuid());
}

void CNavigatorTreeOnlineToplevelNode::OnHistoryLoaded() {
  if (m_pHistory == nullptr) {
    if (CWebBrowserStatus::GetInstance()->GetHistory().Links().empty()) return;
    EnsureHistoryNode();
  }
  m_pHistory->DeleteOnlineChildren();
  int count = 0;
  for (const CWebBrowserLink& link : CWebBrowserStatus::GetInstance()->GetHistory().Links())
    m_pTree->InsertItem(new CNavigatorTreeOnlineHistoryURLNode(m_pTree, link, ++count), m_pHistory, nullptr);
  if (count == 0) {
    CNavigatorTreeOnlineHistoryNode* history = m_pHistory;
    m_pHistory = nullptr;
    m_pTree->DeleteItemAndObject(history);
  }
}

CNavigatorTreeOnlineToplevelNode::OpenUrl& CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() {
  static OpenUrl handler = nullptr;
  return handler;
}

void RegisterOnlineSection() {
  CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionOnline, [](CNavigatorTree* tree) -> CNavigatorTreeTopLevelNode* {
    return new CNavigatorTreeOnlineToplevelNode(tree);
  });
}
