// Bounded fuzz runs of the link list reader, mutated from a well-formed
// seed. "list": every text is parsed as a link list file would be, every
// link taken must be a web address, and what the list writes back must read
// again to the same links. "nodes": the links of each text go through the
// browser status into the online section of a headless navigator (added,
// shown, removed, reloaded, the removed nodes deleted on the GUI thread);
// the favourites folder must hold one node per favourite and the state must
// write. "pane": the links' addresses and titles as the online page's
// browser takes them: web addresses are allowed, script addresses never, a
// local page only by its resolved path (no "." or ".." steps, no symbolic
// link), and any text parses as HTML.
// "tour": links of tour pages, mutated, followed from a local tour page and
// from a web page: a command only from the local page, and only as a
// "cmd." link or a name in the page's own folder; a web address only for
// http and https.
// "options": the browser options file mutated, loaded, saved and loaded
// again: web addresses only, the history bounded, the same lists back.
// Run as `navigation_online_fuzz list|nodes|pane|tour|options [iterations] [seed]`;
// exits non-zero on a broken invariant (a sanitizer report ends the run by
// itself).

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>

#include "appgui/OvAPCManagerGUIThread.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/OnlineNodes.h"
#include "navigation/navigator/WebLink.h"
#include "navigation/navigator/detail/StateFile.h"
#include "navigation/shell/BobbelInfoDlg.h"
#include "navigation/shell/TourLinks.h"
#include "platform/shdocvw/HtmlPage.h"
#include "platform/shdocvw/ShDocVw.h"
#include "config/ProgramPath.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/com/Ole.h"
#include "platform/mfc/AfxWin.h"

namespace {

std::string Mutate(std::string s, std::mt19937& rng, const char* alphabet) {
  const size_t alphabetSize = std::strlen(alphabet);
  const int edits = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < edits; ++i) {
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 6) {
      case 0: s.insert(at, 1, alphabet[rng() % alphabetSize]); break;
      case 1: if (at < s.size()) s.erase(at, 1 + rng() % 4); break;
      case 2: if (at < s.size()) s[at] = static_cast<char>(rng()); break;
      case 3: if (at < s.size()) s.insert(at, s.substr(at, rng() % 60)); break;
      case 4: {
        const size_t from = rng() % (s.size() + 1);
        s.insert(at, s.substr(from, rng() % 120));
        break;
      }
      default: s.insert(at, std::string(rng() % 200, alphabet[rng() % alphabetSize])); break;
    }
  }
  return s;
}

bool ReadList(const std::string& text, CWebBrowserLinkList& list) {
  sonvera::xml::Document document;
  std::wstring reason;
  if (navigator_detail::ParseStateText(text, document, reason) != navigator_detail::LoadResult::eLoaded) return false;
  sonvera::xml::Node element =
      navigator_detail::FindChildElement(navigator_detail::GetStateRoot(document), L"WebLinkList");
  if (element.IsNull()) return false;
  return list.Read(element);
}

int Check(const std::string& text) {
  CWebBrowserLinkList list;
  if (!ReadList(text, list)) return 0;
  for (const CWebBrowserLink& link : list.Links())
    if (!weblink::IsWebUrl(link.GetURL())) {
      std::fprintf(stderr, "a link that is no web address was taken\n");
      return 1;
    }
  sonvera::xml::Document out;
  sonvera::xml::Node root = navigator_detail::CreateStateDocument(out);
  try {
    list.Write(out, root);
  } catch (const CSerializerComError&) {
    std::fprintf(stderr, "the list could not be written back\n");
    return 1;
  }
  CWebBrowserLinkList again;
  if (!ReadList(out.GetXML(), again)) {
    std::fprintf(stderr, "what was written does not read again\n");
    return 1;
  }
  if (again.Links().size() != list.Links().size()) {
    std::fprintf(stderr, "links lost on the way back: %zu of %zu\n", again.Links().size(), list.Links().size());
    return 1;
  }
  for (size_t i = 0; i < list.Links().size(); ++i)
    if (again.Links()[i].GetURL() != list.Links()[i].GetURL()) {
      std::fprintf(stderr, "link %zu changed its address\n", i);
      return 1;
    }
  return 0;
}

const std::string kSeed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><document versionMajor=\"1\" versionMinor=\"0\"><WebLinkList>"
    "<WebLink URL=\"https://a.example/x?y=1&amp;z=2\" Titel=\"Eins &lt;1&gt;\" "
    "Guid=\"0f8fad5b-d9cb-469f-a165-70867728950e\" DownloadLocation=\"C:\\Musik\" MimeType=\"text/html\"/>"
    "<WebLink URL=\"http://b.example/\" Titel=\"\xc3\x9c\"/>"
    "<WebLink URL=\"javascript:alert(1)\" Titel=\"js\"/>"
    "<WebLink URL=\"http://c.example/&#10;\"/>"
    "<WebLink URL=\"https://d.example/a&quot;b&lt;c&gt;&apos;d\" Titel=\"&lt;b&gt;fett&lt;/b&gt;\"/>"
    "</WebLinkList></document>";
const char* kAlphabet = "<>/=\"'&;#x:!-?[] \t\r\nWebLinkURLTitelhttps:/\x01\x7f\xc3\xa4\xff";

int FuzzList(long iterations, std::mt19937& rng) {
  std::string current = kSeed;
  for (long i = 0; i < iterations; ++i) {
    const std::string text = Mutate(rng() % 4 == 0 ? kSeed : current, rng, kAlphabet);
    if (const int rc = Check(text)) {
      std::fprintf(stderr, "iteration %ld\n", i);
      return rc;
    }
    if (text.size() < 64 * 1024) current = text;
  }
  std::printf("list: %ld link lists read\n", iterations);
  return 0;
}

void Pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

int FuzzNodes(long iterations, std::mt19937& rng) {
  ::OleInitialize(nullptr);
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  if (!calls->CreateMessageWindow()) return 3;
  SetGuiCallManager(calls);
  int rc = 0;
  {
    CWnd host;
    if (!host.CreateEx(0, AfxRegisterWndClass(0), L"fuzz", WS_POPUP, 0, 0, 300, 600, nullptr, nullptr)) return 3;
    CNavigatorTree tree;
    if (!tree.CreateFromLayout(&host, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr)) return 3;
    RegisterOnlineSection();
    tree.BuildSections();
    auto* section = dynamic_cast<CNavigatorTreeOnlineToplevelNode*>(tree.GetSection(CNavigatorTree::eSectionOnline));
    if (section == nullptr) return 3;
    CWebBrowserStatus* status = CWebBrowserStatus::GetInstance();
    std::string current = kSeed;
    for (long i = 0; i < iterations && rc == 0; ++i) {
      const std::string text = Mutate(rng() % 4 == 0 ? kSeed : current, rng, kAlphabet);
      if (text.size() < 64 * 1024) current = text;
      CWebBrowserLinkList list;
      if (!ReadList(text, list)) continue;
      for (const CWebBrowserLink& link : list.Links()) {
        switch (rng() % 4) {
          case 0: status->SetCurrentLink(link); break;
          case 1: status->AddToHistory(link); break;
          default: status->AddFavorite(link); break;
        }
      }
      if (rng() % 2 == 0) section->AddCurrentPageToFavourites();
      // Remove some favourites and history entries; their nodes go later.
      const auto& favourites = status->GetFavorites().Links();
      for (int k = static_cast<int>(rng() % 3); k > 0 && !favourites.empty(); --k)
        status->RemoveFavorite(CWebBrowserLink(favourites[rng() % favourites.size()]));
      // A favourite deleted from its own menu.
      if (rng() % 2 == 0) {
        COV_OVTLCViewItem* first = tree.GetChildItem(section->GetFavoritesNode());
        if (auto* node = dynamic_cast<CNavigatorTreeOnlineNode*>(first)) node->OnMenuCommand(32764);
      }
      const auto& history = status->GetHistory().Links();
      if (!history.empty() && rng() % 2 == 0) status->RemoveFromHistory(CWebBrowserLink(history[rng() % history.size()]));
      if (rng() % 3 == 0) Pump();
      if (rng() % 16 == 0) status->ClearHistory();
      if (favourites.size() > 40) {
        while (!favourites.empty()) status->RemoveFavorite(CWebBrowserLink(favourites.front()));
      }
      size_t nodes = 0;
      for (COV_OVTLCViewItem* c = tree.GetChildItem(section->GetFavoritesNode()); c != nullptr;
           c = tree.GetNextSiblingItem(c))
        ++nodes;
      if (nodes != favourites.size()) {
        std::fprintf(stderr, "iteration %ld: %zu favourite nodes for %zu favourites\n", i, nodes, favourites.size());
        rc = 1;
      }
      sonvera::xml::Document out;
      if (rc == 0 && !tree.WriteState(out)) {
        std::fprintf(stderr, "iteration %ld: the state could not be written\n", i);
        rc = 1;
      }
    }
    Pump();
    tree.DeleteAllItems();
    tree.DestroyWindow();
    host.DestroyWindow();
    CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionOnline, nullptr);
    status->OnApplicationClosing();
    if (CNavigatorTreeOnlineHomePage* home = CNavigatorTreeOnlineHomePage::PeekInstance()) home->OnApplicationClosing();
  }
  Pump();
  SetGuiCallManager(nullptr);
  calls->Shutdown();
  calls->Release();
  if (rc == 0) std::printf("nodes: %ld link lists through the section\n", iterations);
  return rc;
}

const std::string kOptionsSeed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><document versionMajor=\"1\" versionMinor=\"0\">"
    "<WebBrowserStatus><WebLinkList>"
    "<WebLink URL=\"https://a.example/x?y=1&amp;z=2\" Titel=\"Eins\" Guid=\"0f8fad5b-d9cb-469f-a165-70867728950e\" "
    "DownloadLocation=\"\" MimeType=\"\"/><WebLink URL=\"javascript:alert(1)\" Titel=\"js\"/>"
    "</WebLinkList></WebBrowserStatus><WebBrowserHistory><WebLinkList>"
    "<WebLink URL=\"http://h1.example/\"/><WebLink URL=\"http://h2.example/\"/><WebLink URL=\"http://h3.example/\"/>"
    "<WebLink URL=\"http://h4.example/\"/><WebLink URL=\"http://h5.example/\"/><WebLink URL=\"http://h6.example/\"/>"
    "<WebLink URL=\"http://h7.example/\"/><WebLink URL=\"http://h8.example/\"/><WebLink URL=\"http://h9.example/\"/>"
    "<WebLink URL=\"http://h10.example/\"/><WebLink URL=\"http://h11.example/\"/><WebLink URL=\"file:///etc/passwd\"/>"
    "</WebLinkList></WebBrowserHistory></document>";

std::vector<std::wstring> UrlsOf(const CWebBrowserLinkList& list) {
  std::vector<std::wstring> out;
  for (const CWebBrowserLink& l : list.Links()) out.push_back(static_cast<LPCWSTR>(l.GetURL()));
  return out;
}

// The browser options file: what any text loads holds web addresses only
// and a bounded history, and what is saved loads again to the same lists.
int FuzzOptions(long iterations, std::mt19937& rng) {
  const char* home = std::getenv("HOME");
  const std::string folder = std::string(home != nullptr ? home : "/tmp") + "/options-fuzz";
  std::filesystem::create_directories(folder);
  const std::string host = folder + "/WebBrowserOptions.xml";
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  CWebBrowserStatus* status = CWebBrowserStatus::GetInstance();
  std::string current = kOptionsSeed;
  int rc = 0;
  for (long i = 0; i < iterations && rc == 0; ++i) {
    const std::string text = Mutate(rng() % 4 == 0 ? kOptionsSeed : current, rng, kAlphabet);
    if (text.size() < 64 * 1024) current = text;
    std::remove((host + ".damaged").c_str());
    if (FILE* f = std::fopen(host.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    status->Load(path.c_str());
    for (const CWebBrowserLinkList* list : {&status->GetFavorites(), &status->GetHistory()})
      for (const CWebBrowserLink& link : list->Links())
        if (!weblink::IsWebUrl(link.GetURL())) {
          std::fprintf(stderr, "iteration %ld: a link that is no web address was loaded\n", i);
          rc = 1;
        }
    if (status->GetHistory().Links().size() > CWebBrowserStatus::kHistoryLimit) {
      std::fprintf(stderr, "iteration %ld: %zu history entries\n", i, status->GetHistory().Links().size());
      rc = 1;
    }
    const std::vector<std::wstring> favourites = UrlsOf(status->GetFavorites());
    const std::vector<std::wstring> history = UrlsOf(status->GetHistory());
    if (rc == 0 && !status->Save(path.c_str())) {
      std::fprintf(stderr, "iteration %ld: the options could not be saved\n", i);
      rc = 1;
    }
    if (rc == 0 && (!status->Load(path.c_str()) || UrlsOf(status->GetFavorites()) != favourites ||
                    UrlsOf(status->GetHistory()) != history)) {
      std::fprintf(stderr, "iteration %ld: the saved options do not load to the same lists\n", i);
      rc = 1;
    }
  }
  status->OnApplicationClosing();
  if (rc == 0) std::printf("options: %ld options files loaded and saved\n", iterations);
  return rc;
}

// One address through the browser's rules; non-zero on a broken invariant.
int CheckAddress(const std::wstring& address, const std::wstring&) {
  std::string host;
  const bool allowed = sonvera::shdocvw::IsAllowedAddress(address, &host);
  std::wstring compact;
  for (wchar_t c : address)
    if (!std::iswspace(c) && c >= 32) compact.push_back(static_cast<wchar_t>(std::towlower(c)));
  if (allowed && (compact.rfind(L"javascript:", 0) == 0 || compact.rfind(L"vbscript:", 0) == 0 ||
                  compact.rfind(L"data:", 0) == 0)) {
    std::fprintf(stderr, "the script address %s is allowed\n", sonvera::win32::WideToUtf8(address).c_str());
    return 1;
  }
  if (weblink::IsWebUrl(address.c_str()) && !allowed) {
    std::fprintf(stderr, "the web address %s is refused\n", sonvera::win32::WideToUtf8(address).c_str());
    return 1;
  }
  if (allowed && !host.empty()) {
    // A local page is named by its resolved path: no "." or ".." steps,
    // no link left to follow.
    char real[PATH_MAX];
    if ((host + "/").find("/../") != std::string::npos || (host + "/").find("/./") != std::string::npos ||
        ::realpath(host.c_str(), real) == nullptr || host != real) {
      std::fprintf(stderr, "%s reads %s\n", sonvera::win32::WideToUtf8(address).c_str(), host.c_str());
      return 1;
    }
  }
  // The bubble's page parse takes any bytes.
  sonvera::shdocvw::ParsePage(sonvera::win32::WideToUtf8(address), address);
  return 0;
}

int FuzzPane(long iterations, std::mt19937& rng) {
  const std::wstring folder = static_cast<const wchar_t*>(GetFilePathInProgramFolder(L""));
  const std::string local = sonvera::win32::WideToUtf8(folder) + "Offline\\NoConnection.html";
  const char* kPathAlphabet = "\\/.:Offline_ab%&<>\"' \x01\xc3\xa4";
  std::string current = kSeed;
  std::string currentPath = local;
  for (long i = 0; i < iterations; ++i) {
    const std::string text = Mutate(rng() % 4 == 0 ? kSeed : current, rng, kAlphabet);
    CWebBrowserLinkList list;
    if (ReadList(text, list))
      for (const CWebBrowserLink& link : list.Links())
        for (const CString* field : {&link.GetURL(), &link.GetTitle()})
          if (const int rc = CheckAddress(static_cast<LPCWSTR>(*field), folder)) {
            std::fprintf(stderr, "iteration %ld\n", i);
            return rc;
          }
    if (text.size() < 64 * 1024) current = text;
    // Paths near the program's own pages.
    const std::string path = Mutate(rng() % 4 == 0 ? local : currentPath, rng, kPathAlphabet);
    for (const std::string& candidate : {path, "file://" + path, "file:///" + path})
      if (const int rc = CheckAddress(sonvera::win32::Utf8ToWide(candidate), folder)) {
        std::fprintf(stderr, "iteration %ld\n", i);
        return rc;
      }
    if (path.size() < 4096) currentPath = path;
  }
  std::printf("pane: %ld link lists and paths through the pane's rules\n", iterations);
  return 0;
}


bool StartsNoCase(const std::wstring& text, const wchar_t* prefix) {
  for (size_t i = 0; prefix[i] != 0; ++i)
    if (i >= text.size() || std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  return true;
}

int FuzzTour(long iterations, std::mt19937& rng) {
  const std::string seeds[] = {"http://localhost/cmd.next", "cmd.exit.tour", "https://example.org/tour?x=1#a",
                               "file:///C:/Programme/sonvera/InfoTour/cmd.for", "C:\\Programme\\sonvera\\InfoTour\\b.html",
                               "javascript:alert(1)", "file:///etc/passwd", "HTTP://LOCALHOST/CMD.back/"};
  const std::string pages[] = {"file:///C:/Programme/sonvera/InfoTour/page1.html",
                               "C:\\Programme\\sonvera\\InfoTour\\page1.html", "https://example.org/tour/page1.html"};
  const char* kLinkAlphabet = "cmd.:/\\htps?#localhost CFfile%\x01\xc3\xa4";
  std::string current = seeds[0];
  long commands = 0, web = 0;
  for (long i = 0; i < iterations; ++i) {
    const std::string text = Mutate(rng() % 4 == 0 ? seeds[rng() % 8] : current, rng, kLinkAlphabet);
    const std::wstring url = sonvera::win32::Utf8ToWide(text);
    for (const std::string& pageText : pages) {
      const std::wstring page = sonvera::win32::Utf8ToWide(pageText);
      std::wstring command = L"?";
      const CBobbelInfoDlg::LinkKind kind = CBobbelInfoDlg::ClassifyLink(url, page, command);
      const bool localPage = !StartsNoCase(page, L"http");
      if (kind == CBobbelInfoDlg::LinkKind::Command) {
        ++commands;
        std::wstring parsed;
        const bool asLink = CBobbelInfoDlg::ParseTourLink(url, parsed);
        if (!localPage || (!asLink && !(StartsNoCase(url, L"file:") || (url.size() > 1 && url[1] == L':')))) {
          std::fprintf(stderr, "iteration %ld: %s from %s is taken as a command\n", i, text.c_str(), pageText.c_str());
          return 1;
        }
      } else if (!command.empty()) {
        std::fprintf(stderr, "iteration %ld: %s left a command though it is none\n", i, text.c_str());
        return 1;
      }
      if (kind == CBobbelInfoDlg::LinkKind::Web) {
        ++web;
        if (!StartsNoCase(url, L"http://") && !StartsNoCase(url, L"https://")) {
          std::fprintf(stderr, "iteration %ld: %s is taken as a web address\n", i, text.c_str());
          return 1;
        }
      }
    }
    // The address a page is shown under keeps a web address as it is.
    const std::wstring shown = tourlinks::PageAddress(url);
    if (StartsNoCase(url, L"http") && shown != url) {
      std::fprintf(stderr, "iteration %ld: the page %s is shown under another address\n", i, text.c_str());
      return 1;
    }
    if (text.size() < 4096) current = text;
  }
  std::printf("tour: %ld links, %ld taken as commands, %ld as web addresses\n", iterations, commands, web);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SONVERA_HEADLESS", "1", 0);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s list|nodes|pane|tour|options [iterations] [seed]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const long iterations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 20000;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 20261228u;
  std::mt19937 rng(seed);
  if (mode == "list") return FuzzList(iterations, rng);
  if (mode == "nodes") return FuzzNodes(iterations, rng);
  if (mode == "pane") return FuzzPane(iterations, rng);
  if (mode == "tour") return FuzzTour(iterations, rng);
  if (mode == "options") return FuzzOptions(iterations, rng);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
