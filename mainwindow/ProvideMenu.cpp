/*
 * Builds the popup menu that passes selected media files on to other programs and services, and
 * carries out its entries. Build runs when the menu is asked for; it sorts the entries into
 * sections and notes in m_responses which use case and command each menu id stands for. OnCommand
 * later uses that table to start a hand-over, which takes the selection, checks its media class,
 * lets PrepareFile convert or copy where needed and passes on the files that are left. The main
 * window and the receiving service are reached through two replaceable process-wide interfaces.
 */
#include "mainwindow/ProvideMenu.h"

#include <iterator>
#include <mutex>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/WinUser.h"
#include "skin/controls/Menu.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

// Each row holds a use case, the string id of its section and the title used when that string
// cannot be loaded. The row index equals the use case, and Build takes rows 3 and 4 by index for
// the wave editor and the burning module, so rows must not be reordered.
const CProvideMenu::SUseCaseSection CProvideMenu::kUseCaseSections[18] = {
    {0, 60201, L"Als Hintergrundmusik verwenden"},
    {1, 60205, L"Zur Musiksammlung hinzuf\u00fcgen"},
    {2, 60206, L"Online ver\u00f6ffentlichen"},
    {3, 60200, L"Mit externem Editor bearbeiten"},
    {4, 60202, L"Auf CD oder DVD sichern"},
    {5, 60207, L"Video als Hintergrund verwenden"},
    {6, 60208, L"Film nachvertonen"},
    {7, 60209, L"Video ver\u00f6ffentlichen"},
    {8, 60210, L"Videos (aus Album) bearbeiten"},
    {9, 60211, L"Foto oder Grafik bearbeiten"},
    {10, 60212, L"Foto in ein Video integrieren"},
    {11, 60213, L"Foto in Fotosammlung integrieren"},
    {12, 60214, L"Fotos ver\u00f6ffentlichen"},
    {13, 60215, L"Fotoabz\u00fcge bestellen"},
    {14, 60216, L"Fotobuch bestellen"},
    {15, 60217, L"Diashow aus einzelnen Fotos erstellen"},
    {16, 60218, L"Text gestalten"},
    {17, 60219, L"Backup"},
};

namespace provide_menu {

namespace {

namespace res = sonvera::win32::res;

const sonvera::win32::StringResource kStrings[] = {
    {CProvideMenu::IDS_TARGET_MUSIC, L"Meine Mediendateien"},
    {CProvideMenu::IDS_TARGET_PICTURES, L"Meine Bilddateien"},
    {CProvideMenu::IDS_TARGET_VIDEOS, L"Meine Videodateien"},
    {CProvideMenu::IDS_WAVE_EDITOR, L"Titel im Mevrix bearbeiten..."},
    {CProvideMenu::IDS_BURNING_MODULE, L"Speed Kelmo (Brennmodul)"},
    {CProvideMenu::IDS_HANDOVER_FAILED, L"Die Dateien konnten nicht an das Programm \u00fcbergeben werden."},
    {CProvideMenu::IDS_NEED_AUDIO, L"F\u00fcr diese Aufgabe m\u00fcssen Sie Audiodateien markieren!"},
    {CProvideMenu::IDS_NEED_VIDEO, L"F\u00fcr diese Aufgabe m\u00fcssen Sie Videodateien markieren!"},
    {CProvideMenu::IDS_NEED_PICTURES, L"F\u00fcr diese Aufgabe m\u00fcssen Sie Bilddateien markieren!"},
    {CProvideMenu::IDS_CONVERTING, L"Konvertieren..."},
    {CProvideMenu::IDS_NO_CODEC, L"F\u00fcr die ausgew\u00e4hlte Bitrate ist kein Audio Codec auf Ihrem System "
                                 L"installiert."},
};

}  // namespace

// Registers the two menu templates and the strings once per process. A menu the module already has
// as a resource is left as it is. Each template holds a single dummy item; the one with
// kIdFallback later marks the place where Build inserts the sections.
void EnsureResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::pair<UINT, std::vector<res::MenuItem>> menus[] = {
        {CProvideMenu::kMenuResource, {res::Item(L"--DUMMY--", CProvideMenu::kIdFallback)}},
        {CProvideMenu::kSectionResource, {res::Item(L"DUMMY", CProvideMenu::kIdSectionPlaceholder)}},
    };
    for (const auto& [id, items] : menus) {
      if (::FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_MENU) != nullptr) continue;
      sonvera::win32::RegisterResource(nullptr, RT_MENU, MAKEINTRESOURCEW(id), 0,
                                       res::BuildMenuTemplate({res::Popup(L"Bereitstellen", items)}));
    }
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    std::vector<sonvera::win32::StringResource> sections;
    for (const CProvideMenu::SUseCaseSection& row : CProvideMenu::kUseCaseSections)
      sections.push_back({row.section, row.title});
    sonvera::win32::RegisterMissingStrings(nullptr, sections.data(), sections.size());
  });
}

OvString LoadString(UINT id) {
  EnsureResources();
  wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW returns a pointer straight into the read-only resource.
  // That text need not end with a zero, so the returned length has to be passed on when the string
  // is made.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? OvString(text, length) : OvString();
}

}  // namespace provide_menu

namespace {

IProvideMenuHost* g_pHost = nullptr;
IProvideHandOver* g_pHandOver = nullptr;

// Returns null for a use case without a row; Build then leaves that use case out of the menu.
const CProvideMenu::SUseCaseSection* SectionOf(LONG useCase) {
  for (const CProvideMenu::SUseCaseSection& row : CProvideMenu::kUseCaseSections)
    if (row.useCase == useCase) return &row;
  return nullptr;
}

// Finds the zero-based position of a plain command entry, or -1. Submenus are passed over, since
// GetMenuItemID has no command id for them. The position must be looked up afresh after each
// insertion, because entries move.
int PositionOf(COV_Menu* menu, UINT commandId) {
  if (menu == nullptr || menu->GetSafeHmenu() == nullptr) return -1;
  const int count = ::GetMenuItemCount(menu->GetSafeHmenu());
  for (int i = 0; i < count; ++i)
    if (::GetSubMenu(menu->GetSafeHmenu(), i) == nullptr && ::GetMenuItemID(menu->GetSafeHmenu(), i) == commandId)
      return i;
  return -1;
}

std::unique_ptr<COV_Menu> NewSectionMenu() {
  auto menu = std::make_unique<COV_Menu>(nullptr, 1);
  provide_menu::EnsureResources();
  ApplySkinToMenu(menu.get(), CProvideMenu::kSectionResource, L"MAINMENU");
  return menu;
}

// The collection use case of a media class: 1 for audio, 11 for pictures.
bool IsCollectionUseCase(int useCase, int mediaClass) {
  return (useCase == 1 && mediaClass == CFileInfo::eMediaAudio) ||
         (useCase == 11 && mediaClass == CFileInfo::eMediaPicture);
}

bool IsPlainFile(const CFileInfo& file) { return !file.IsFolder() && !file.IsRegion() && !file.IsStreamType(); }

// A target path that names no file yet: "name.ext", then "name (2).ext" ...
// The hand-over never replaces a file the user keeps in the target folder.
OvString UniqueTarget(IProvideMenuHost& host, const OvPath& wanted) {
  if (!host.FileExists(wanted.ToString())) return wanted.ToString();
  // Tries the numbers 2 to 9999. If all are taken the result is empty, which callers must treat as
  // a failure.
  for (int n = 2; n < 10000; ++n) {
    OvPath candidate(wanted);
    OvString name;
    name.Format(L"%s (%d)", static_cast<const wchar_t*>(wanted.GetFileName()), n);
    candidate.SetFileName(name);
    candidate.SetExt(wanted.GetExt());
    if (!host.FileExists(candidate.ToString())) return candidate.ToString();
  }
  return OvString();
}

}  // namespace

CProvideMenu::CProvideMenu() = default;

CProvideMenu::~CProvideMenu() { Reset(); }

// Both setters store only the pointer, so the object must live as long as it is set; null brings
// back the program's own. A menu that is already built is not thrown away by the change.
void CProvideMenu::SetHost(IProvideMenuHost* host) { g_pHost = host; }
void CProvideMenu::SetHandOver(IProvideHandOver* handOver) { g_pHandOver = handOver; }
IProvideMenuHost& CProvideMenu::Host() { return g_pHost != nullptr ? *g_pHost : provide_menu::ProgramHost(); }
IProvideHandOver& CProvideMenu::HandOverService() {
  return g_pHandOver != nullptr ? *g_pHandOver : provide_menu::ProgramHandOver();
}

// Forgets everything Build made, so that the next Build starts afresh. The section pointers in
// m_sections point to submenus of m_pMenu and must be cleared together with it. The online menu
// belongs to the main window, so only the pointer to it is dropped.
void CProvideMenu::Reset() {
  m_pMenu.reset();
  m_sections.clear();
  m_responses.clear();
  m_fallbackUrl = OvString();
  m_pOnlineMenu = nullptr;
  m_bBuilt = false;
}

// Returns the section's submenu and makes it on first use, so use cases and program entries with
// the same section id share one. New sections go in at the fallback entry's position and push it
// down: with the fallback at 0, the first section lands at 0 and the second at 1, so they keep the
// order of their creation. Null when the fallback entry is gone or the insertion fails.
COV_Menu* CProvideMenu::EnsureSection(UINT section, const wchar_t* title) {
  auto found = m_sections.find(section);
  if (found != m_sections.end()) return found->second;
  const int position = PositionOf(m_pMenu.get(), kIdFallback);
  if (position < 0) return nullptr;
  std::unique_ptr<COV_Menu> sub = NewSectionMenu();
  const OvString text = provide_menu::LoadString(section);
  // Taken before release() empties the smart pointer, as the map still needs the address.
  COV_Menu* raw = sub.get();
  if (!m_pMenu->InsertPopupMenu(static_cast<UINT>(position), MF_BYPOSITION, sub.release(),
                                text.IsEmpty() ? title : static_cast<const wchar_t*>(text), true))
    return nullptr;
  m_sections[section] = raw;
  return raw;
}

// True when a usable menu exists, whether built now or earlier. False while a build is already
// running or before there is a main window; a later call then tries again.
bool CProvideMenu::Build() {
  IProvideMenuHost& host = Host();
  // The main window's online menu is shared, not copied: a new window
  // brings a new one, and the menu is built again around it.
  if (m_bBuilt && host.GetOnlineMenu() != m_pOnlineMenu) Reset();
  if (m_bBuilt) return true;
  if (m_bBuilding || !host.MainWindowExists()) return false;
  provide_menu::EnsureResources();
  // The menu object tells its observer that it was made: that is this
  // build, not a reason for another.
  m_bBuilding = true;
  // Clears m_bBuilding on every way out of the function; left set, it would block all later
  // builds.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{m_bBuilding};

  m_pMenu = std::make_unique<COVJorvoMenu>(0, this);
  ApplySkinToMenu(m_pMenu.get(), kMenuResource, L"MAINMENU");

  // The program entries.
  if (host.IsWaveEditorInstalled()) {
    if (COV_Menu* section = EnsureSection(60200, kUseCaseSections[3].title))
      section->AppendItem(MF_STRING, kIdWaveEditor, provide_menu::LoadString(IDS_WAVE_EDITOR));
  }
  if (host.IsBurningModuleInstalled()) {
    if (COV_Menu* section = EnsureSection(60202, kUseCaseSections[4].title))
      section->AppendItem(MF_STRING, kIdBurningModule, provide_menu::LoadString(IDS_BURNING_MODULE));
  }
  m_pOnlineMenu = host.GetOnlineMenu();
  {
    // Looked up again because the program sections above may have moved the fallback entry: from 0
    // to 2 when both were added.
    const int position = PositionOf(m_pMenu.get(), kIdFallback);
    const OvString title = provide_menu::LoadString(IDS_ONLINE);
    if (position >= 0) {
      if (m_pOnlineMenu != nullptr) {
        m_pMenu->InsertPopupMenu(static_cast<UINT>(position), MF_BYPOSITION, m_pOnlineMenu, title, false);
      } else {
        // Without the window's online menu the entry stays, greyed.
        m_pMenu->InsertItem(static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | MF_GRAYED, kIdOnlineUnavailable,
                            title);
      }
    }
  }

  // The use cases of the hand-over service.
  IProvideHandOver& handOver = HandOverService();
  // Menu ids run on across the use cases. If the first one has two entries, they get
  // kIdFirstUseCase and the id after it, and the next use case starts at kIdFirstUseCase + 2. The
  // service steps useCase on from -1, and the loop also ends when the id range is used up.
  UINT nextId = kIdFirstUseCase;
  LONG useCase = -1;
  while (nextId <= kIdLastUseCase && handOver.GetNextUseCase(useCase)) {
    const SUseCaseSection* row = SectionOf(useCase);
    if (row == nullptr || !handOver.IsUseCaseAvailable(useCase)) continue;
    const auto entries = handOver.GetEntries(useCase);
    // Checked before EnsureSection, so a use case without entries leaves no empty section behind.
    if (entries.empty()) continue;
    COV_Menu* section = EnsureSection(row->section, row->title);
    if (section == nullptr) continue;
    for (const auto& [name, command] : entries) {
      // One use case can bring more entries than there are ids left; the rest are dropped so that
      // no id runs past the range OnCommand recognises.
      if (nextId > kIdLastUseCase) break;
      section->AppendItem(MF_STRING, nextId, name);
      m_responses[nextId] = TResponseItem{static_cast<int>(useCase), command};
      ++nextId;
    }
  }

  // The fallback entry and the place-holders.
  if (m_sections.empty()) {
    // Reached only when no section was made; the online menu does not count as one. The fallback
    // entry stays only if both its name and its address are configured. It cannot be removed
    // earlier, because the insertions above use it as their mark.
    const OvString name = host.GetInstallSetting(L"DummyName");
    const OvString url = host.GetInstallSetting(L"DummyURL");
    if (!name.IsEmpty() && !url.IsEmpty()) {
      m_pMenu->SetItemText(kIdFallback, MF_BYCOMMAND, 1, name);
      m_fallbackUrl = url;
    } else {
      m_pMenu->RemoveItem(kIdFallback, MF_BYCOMMAND);
    }
  } else {
    m_pMenu->RemoveItem(kIdFallback, MF_BYCOMMAND);
    // Each section was made with a dummy item from its template, which goes now that real entries
    // are in.
    for (auto& [id, section] : m_sections) section->RemoveItem(kIdSectionPlaceholder, MF_BYCOMMAND);
  }

  ComputeTargetFolders();
  m_bBuilt = true;
  return true;
}

// Fills m_targets in the order audio, video, pictures, which is the media class minus 1. A
// configured full path gets one subfolder per class: "D:\Media" gives "D:\Media\Meine
// Mediendateien\" for audio. An empty or relative setting falls back to the user's own media
// folders.
void CProvideMenu::ComputeTargetFolders() {
  IProvideMenuHost& host = Host();
  OvString sub = host.GetInstallSetting(L"TargetSubfolder");
  const OvPath subPath(sub);
  if (!sub.IsEmpty() && subPath.IsFullPath() && !subPath.IsRelative()) {
    if (sub[sub.GetLength() - 1] != L'\\') sub += L"\\";
    const UINT names[3] = {IDS_TARGET_MUSIC, IDS_TARGET_VIDEOS, IDS_TARGET_PICTURES};
    for (int i = 0; i < 3; ++i) m_targets[i] = OvPath(sub + provide_menu::LoadString(names[i]) + L"\\");
  } else {
    m_targets[0] = host.GetSpecialFolder(OvPath::eMyMusic);
    m_targets[1] = host.GetSpecialFolder(OvPath::eMyVideo);
    m_targets[2] = host.GetSpecialFolder(OvPath::eMyPictures);
  }
  for (bool& checked : m_targetChecked) checked = false;
}

OvPath CProvideMenu::GetTargetFolder(int mediaClass) const {
  if (mediaClass < 1 || mediaClass > 3) return OvPath();
  return m_targets[mediaClass - 1];
}

// Creates the folder on demand. Only success is remembered, so a failed attempt is repeated for
// the next file, while a folder that was found is not checked again until the menu is rebuilt.
bool CProvideMenu::EnsureTargetFolder(int mediaClass) {
  if (mediaClass < 1 || mediaClass > 3) return false;
  const OvPath& folder = m_targets[mediaClass - 1];
  if (folder.IsEmpty()) return false;
  if (m_targetChecked[mediaClass - 1]) return true;
  IProvideMenuHost& host = Host();
  if (!host.FolderExists(folder) && !host.CreateFolder(folder)) return false;
  m_targetChecked[mediaClass - 1] = true;
  return true;
}

// Makes one file ready for the use case and changes the entry in place when a new file is written
// for it. False means that the caller drops the file from the hand-over. Kind 5 takes all three
// media classes, any other kind only its own.
bool CProvideMenu::PrepareFile(int useCase, int kind, CFileInfo& file, int position, int count) {
  IProvideMenuHost& host = Host();
  const int mediaClass = file.GetMediaClass();
  if (kind != 5 && kind != mediaClass) return false;
  if (mediaClass < CFileInfo::eMediaAudio || mediaClass > CFileInfo::eMediaPicture) return false;

  // 1. A plain local file needs no copy for the collection.
  if (IsCollectionUseCase(useCase, mediaClass) && IsPlainFile(file) && !host.IsOnRemovableOrCD(file)) return true;

  // 2., 3. The target folder and path.
  if (!EnsureTargetFolder(mediaClass)) return false;
  // A region's name and extension are those of its recording.
  OvPath target = GetTargetFolder(mediaClass);
  target.SetFileNameAndExt(OvPath(file.GetItemPath()).GetFileNameAndExt());

  // 4. Video and pictures are handed over from where they are.
  if (mediaClass != CFileInfo::eMediaAudio) return true;
  const UINT type = file.GetFileType();
  // Use case 1 takes any audio type, 3 only WAV and the others only MP3. An MP3 file is thus
  // accepted for use case 4 but converted for use case 3.
  const bool accepted = useCase == 1 || (useCase == 3 && type == CFileInfo::eTypeWav) ||
                        (useCase != 1 && useCase != 3 && type == CFileInfo::eTypeMp3);
  if (accepted) {
    if (file.IsRegion()) {
      // The region becomes a file of its own: "<recording>.<region>.<ext>".
      OvString name;
      name.Format(L"%s.%s", static_cast<const wchar_t*>(target.GetFileName()),
                  static_cast<const wchar_t*>(file.GetName()));
      target.SetFileName(name);
      const OvString unique = UniqueTarget(host, target);
      if (unique.IsEmpty() || !host.WriteRegion(file, unique)) return false;
      // The entry now stands for the written file: only the region bit is cleared, the other kind
      // flags stay, and the path is the new one.
      CFileInfo own(&file);
      own.SetKindFlags(static_cast<BYTE>(own.GetKindFlags() & ~CFileInfo::eKindRegion));
      own.SetPath(OvPath(unique));
      file.CopyFrom(&own);
    }
    return true;
  }

  // Conversion: WAV for the editor, MP3 for the others.
  const int encoderType = useCase == 3 ? 1 : 19;
  host.StopPlayersUsingPath(file.GetItemPath());
  CFileInfo converted;
  // A result without a path counts as a failed conversion too.
  if (!host.ConvertToTemporary(file, encoderType, position, count, converted) || converted.GetPath().IsEmpty()) {
    host.ShowMessage(provide_menu::LoadString(IDS_NO_CODEC), MB_OK | MB_ICONERROR);
    return false;
  }
  const OvString temporary = converted.GetPath().ToString();
  // The extension comes from the converted file, so "Lied.mp3" becomes "Lied.wav" when the editor
  // gets a WAV file. It must be set before UniqueTarget looks for a free name.
  target.SetExt(converted.GetPath().GetExt());
  const OvString unique = UniqueTarget(host, target);
  DWORD error = 0;
  // An empty name means no free one was found; the copy is then not tried and the file counts as
  // failed.
  const bool copied = !unique.IsEmpty() && host.CopyFile(temporary, unique, error);
  if (copied) {
    // For a region the whole entry is replaced first. The path must be set after that, or the
    // entry would be left with the temporary path, whose file is deleted below.
    if (file.IsRegion()) file.CopyFrom(&converted);
    file.SetPath(OvPath(unique));
    if (converted.GetFileType() != 0) file.SetFileType(converted.GetFileType());
  } else {
    OvString text;
    text.Format(L"%s\n\t>>\n%s\n\n%s", static_cast<const wchar_t*>(converted.GetPath().GetFileNameAndExt()),
                static_cast<const wchar_t*>(target.GetFileNameAndExt()),
                static_cast<const wchar_t*>(host.ErrorText(error)));
    host.ShowMessage(text, MB_OK | MB_ICONERROR);
  }
  // Reached after success and failure alike, so the temporary file does not stay behind.
  host.DeleteFile(temporary);
  return copied;
}

void CProvideMenu::HandOverToUseCase(UINT id) {
  auto found = m_responses.find(id);
  if (found == m_responses.end()) return;
  // A copy, so it stays valid even if the menu is rebuilt and m_responses cleared while a message
  // or the progress display is up.
  const TResponseItem item = found->second;
  IProvideMenuHost& host = Host();
  IProvideHandOver& handOver = HandOverService();
  CFileInfoArray files;
  bool library = false;
  if (!host.GetActiveSelection(files, library) || files.GetCount() == 0) return;

  const int kind = handOver.GetUseCaseKind(item.useCase);
  // One file of the wrong class cancels the whole command before anything is converted. With kind
  // 1, three songs and one picture lead to the audio message and no hand-over.
  if (kind != 5) {
    for (int i = 0; i < files.GetCount(); ++i) {
      if (files.GetAt(i)->GetMediaClass() == kind) continue;
      const UINT text = kind == 1 ? IDS_NEED_AUDIO : kind == 2 ? IDS_NEED_VIDEO : IDS_NEED_PICTURES;
      host.ShowMessage(provide_menu::LoadString(text), MB_OK | MB_ICONWARNING);
      return;
    }
  }

  host.ShowProgress(IDS_CONVERTING);
  const int count = files.GetCount();
  // Runs backwards so that RemoveAt does not shift files still to be visited. The position passed
  // on therefore counts down: 2, 1, 0 for three files.
  for (int i = count - 1; i >= 0; --i) {
    if (!PrepareFile(item.useCase, kind, *files.GetAt(i), i, count)) files.RemoveAt(i);
  }
  host.CloseProgress();

  if (files.GetCount() == 0) return;
  if (!handOver.HandOver(item.useCase, item.command, files))
    host.ShowMessage(provide_menu::LoadString(IDS_HANDOVER_FAILED), MB_OK | MB_ICONERROR);
}

void CProvideMenu::BurnSelection() {
  IProvideMenuHost& host = Host();
  CFileInfoArray files;
  bool library = false;
  if (!host.GetActiveSelection(files, library) || files.GetCount() == 0) return;
  // The library flag from GetActiveSelection is used only here; the hand-over asks for it but
  // ignores it.
  host.BurnFiles(files, library ? 6 : 1);
}

// The single ids are tested first, then the use case range. Any other id, such as one from the
// shared online menu, is posted through the host.
void CProvideMenu::OnCommand(UINT id) {
  IProvideMenuHost& host = Host();
  if (id == kIdFallback) {
    if (!m_fallbackUrl.IsEmpty()) host.OpenUrl(m_fallbackUrl);
  } else if (id == kIdBurningModule) {
    BurnSelection();
  } else if (id == kIdWaveEditor) {
    host.RunViewCommand(kIdWaveEditor);
  } else if (id >= kIdFirstUseCase && id <= kIdLastUseCase) {
    HandOverToUseCase(id);
  } else {
    host.PostCommand(id);
  }
}

// When Build itself is making the menu object, this nested call ends at the m_bBuilding check.
void CProvideMenu::OnMenuCreated(COVJorvoMenu*) { Build(); }
void CProvideMenu::OnMenuDestroyed(COVJorvoMenu*) {}
void CProvideMenu::OnMenuOpening(COVJorvoMenu*) {}

// For another button, or when the build fails, the output arguments stay untouched. deleteMenu is
// false because m_pMenu keeps the menu, and the pointer is valid only until the next Reset.
void CProvideMenu::GetMenu(COV_MainMenu*, UINT buttonId, COV_Menu*& menu, std::vector<COV_Menu*>*&, bool& deleteMenu,
                           bool&) {
  if (buttonId != kButtonId || !Build()) return;
  menu = m_pMenu.get();
  deleteMenu = false;
}

void CProvideMenu::FillMenu(COV_MainMenu*, UINT, COV_Menu*, std::vector<COV_Menu*>*) {}

void CProvideMenu::OnMenuCommand(COV_MainMenu*, UINT buttonId, UINT commandId) {
  if (buttonId == kButtonId) OnCommand(commandId);
}
