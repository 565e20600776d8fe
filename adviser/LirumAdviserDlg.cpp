/*
 * Paints a one-line header and drives the adviser strip below it, turning the song a host chooses
 * into a similarity query or into a text that says why there is none. SetFile is the centre:
 * source changes and in-place file changes go through it, and it weighs the enabled flag, the
 * applied mode and the analysis state before it asks the strip. m_reference and m_bHasReference
 * hold the current song, and code that changes the header strings calls InvalidateHeader to get
 * them drawn. Songs are refused until Create has set m_bReady. The analysis messages arrive
 * through WindowProc, bypass SetFile and release the objects they carry.
 */
#include "adviser/LirumAdviserDlg.h"

#include <algorithm>
#include <memory>
#include <string>

#include "appgui/InformationDlg.h"
#include "appgui/TabCtrl.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfoArray.h"
#include "playlists/KavrelAudioChamber.h"
#include "playlists/PLGenLibrary.h"

namespace {

const wchar_t kTextPrefix[] = L"Empfehlungen zu";                                       // 59953
const wchar_t kTextSeparator[] = L"von";                                                // 59962
// Also serves as a marker: PaintHeader compares the header strings with it to choose the colour
// for a missing value, so code that has no title or artist must store exactly this text.
const wchar_t kTextPlaceholder[] = L"keine Angabe";                                     // 59963
const wchar_t kTextNotAnalysed[] = L"Der ausgew\u00e4hlte Titel wurde noch nicht analysiert.";  // 59964
const wchar_t kTextNoRecommendation[] =
    L"F\u00fcr diesen Titel stehen noch keine Empfehlungen zur Verf\u00fcgung.";  // 59954

const wchar_t kTextOwnCollectionNotPossible[] =
    L"F\u00fcr diese Ansicht ist die Anzeige der \u00e4hnlichen Titel aus der eigenen Musiksammlung nicht "
    L"m\u00f6glich.";  // 59983

const wchar_t kTextPlayingSong[] = L"Der gerade spielende Song";  // 59761
const wchar_t kTextShowNow[] =
    L"Zu dem gerade spielenden Titel wurden Empfehlungen ermittelt. Wollen Sie, dass sie jetzt angezeigt "
    L"werden?";  // 59979
// Takes two strings in this order: the name of the song, then the reason that stands in the
// quotes.
const wchar_t kTextNotIdentified[] = L"%s konnte nicht identifiziert werden. (\"%s\")";  // 59760
const wchar_t kTextCanAdviseNow[] =
    L"F\u00fcr den Titel \"%s\" k\u00f6nnen nun die Empfehlungen ermittelt werden. Wollen Sie es tun?";  // 59965
// The program's own flag of its message box beside the MB_ styles.
constexpr UINT kProgramBoxFlag = 0x20000000;
constexpr UINT kHelpCanAdvise = 59965;
constexpr UINT kHelpNotIdentified = 59760;

int ShowProgramMessage(const wchar_t* text, UINT id, UINT flags) {
  return CBaseInformationDlg<>::ShowFromAnyThread(text, id, flags, 0, nullptr, nullptr);
}
// Shared by all panels, like the usage counter. It is never null, because SetMessageBox puts the
// default back for a null argument, so callers use it unchecked.
CLirumAdviserDlg::MessageBoxFunction g_messageBox = &ShowProgramMessage;
CLirumAdviserDlg::UsageCounter g_usageCounter = nullptr;

// The skin stores a colour as a rectangle: left, top and right are red, green and blue, and bottom
// is ignored. An entry of 255,128,0,0 gives RGB(255, 128, 0). Only the low byte of each number
// counts, so 256 would become 0.
COLORREF SkinColor(COVIniFile& ini, const wchar_t* section, const wchar_t* key, COLORREF fallback) {
  RECT value{};
  if (!ini.GetRect(section, key, &value)) return fallback;
  return RGB(value.left & 0xFF, value.top & 0xFF, value.right & 0xFF);
}

// Returns a new font that the caller owns, or null when the skin has no readable entry. Null is a
// normal value here: TextWidth and DrawPiece then work with the font already selected in the
// device context.
HFONT SkinFont(COVIniFile& ini, const wchar_t* section, const wchar_t* key) {
  LOGFONTW description{};
  description.lfCharSet = DEFAULT_CHARSET;
  if (!ReadSkinLogFont(ini, section, key, &description)) return nullptr;
  return CreateFontIndirectW(&description);
}

// Measures without drawing. It has to treat a null font and the & character as DrawPiece does, or
// the widths worked out in PaintHeader would not match what is drawn.
int TextWidth(HDC dc, HFONT font, const OvOSAL::OvString& text) {
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT box{0, 0, 0, 0};
  DrawTextW(dc, text, text.GetLength(), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  if (old != nullptr) SelectObject(dc, old);
  return box.right - box.left;
}

void DrawPiece(HDC dc, HFONT font, COLORREF color, const OvOSAL::OvString& text, int left, int width,
               const RECT& header, UINT extra) {
  // PaintHeader can hand over a width of zero, for example for an empty artist; nothing is drawn
  // then.
  if (width <= 0) return;
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  SetTextColor(dc, color);
  RECT box{left, header.top, left + width, header.bottom};
  DrawTextW(dc, text, text.GetLength(), &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | extra);
  if (old != nullptr) SelectObject(dc, old);
}

// Paths are compared without regard to case, so two records of one file match even if their paths
// were written differently.
bool SamePath(const CFileInfo& a, const CFileInfo& b) {
  return a.GetItemPath().CompareNoCase(b.GetItemPath()) == 0;
}

}  // namespace

CLirumAdviserDlg::CLirumAdviserDlg() : m_strTitle(kTextPlaceholder), m_strArtist(kTextPlaceholder) {
  // The adviser stays enabled when there is no manager, when the file cannot be loaded or when the
  // key is absent; only a stored 0 disables it.
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    COVIniFile common = manager->OpenCommonProgramIni();
    if (common.IsLoaded()) m_bEnabled = common.GetInt(L"COMMON", L"EnableKavrel", 1) != 0;
  }
}

// Returns the function used so far, so that a caller can put it back later.
CLirumAdviserDlg::MessageBoxFunction CLirumAdviserDlg::SetMessageBox(MessageBoxFunction show) {
  MessageBoxFunction old = g_messageBox;
  g_messageBox = show != nullptr ? show : &ShowProgramMessage;
  return old;
}

void CLirumAdviserDlg::SetUsageCounter(UsageCounter count) { g_usageCounter = count; }

bool CLirumAdviserDlg::SetSourceMode(int mode) {
  if (!m_bEnabled) return false;
  // Choosing the current mode again does no work: there is no second warning and no new query.
  if (mode == m_nSourceMode) return true;
  // Stored before the check of the neighbouring view, so the requested mode is remembered even
  // when the warning appears.
  m_nSourceMode = mode;
  if (mode == eOwnCollection && !m_pInheritPoint->AllowsOwnCollection()) {
    g_messageBox(kTextOwnCollectionNotPossible, 59983, MB_ICONWARNING | MB_OK);
    m_nAppliedMode = eOwnCollection;
    return true;
  }
  // Must be set before SetFile runs, because SetFile reads the applied mode to decide whether it
  // may query. The null argument makes it judge the song it already holds.
  m_nAppliedMode = m_nSourceMode;
  return m_bReady ? SetFile(nullptr) : false;
}

void CLirumAdviserDlg::RefreshIfCurrent(const wchar_t* path) {
  if (path == nullptr || !m_bHasReference) return;
  if (m_reference.GetItemPath().CompareNoCase(path) != 0) return;
  // SetFile assigns its argument to m_reference, so it gets a copy and not the member itself. It
  // returns early for the same path unless the song was marked as not analysed, so this call only
  // has an effect for such a song.
  const CFileInfo current = m_reference;
  SetFile(&current);
}

void CLirumAdviserDlg::OnToPlaylist() {
  CFileInfoArray files;
  // A new record starts with no holder: the array becomes its one.
  if (m_bHasReference) files.Add(new CFileInfo(m_reference));
  // The reference song is already in the array at this point, but it is not sent alone: when the
  // strip reports nothing to collect, neither the counter nor the listeners are called.
  if (!m_control.CollectFiles(files)) return;
  if (g_usageCounter != nullptr) g_usageCounter(L"Ctrl_Offline_Playlist");
  ForEachListener([&](ILirumAdviserDlg* l) { l->OnAdviserToPlaylist(files); });
}

void CLirumAdviserDlg::OnClose() {
  ForEachListener([&](ILirumAdviserDlg* l) { l->OnAdviserClose(); });
}

bool CLirumAdviserDlg::IsCursorOverAdviserCtrl(int* helpTopic) const {
  HWND strip = m_control.GetSafeHwnd();
  if (strip == nullptr || !::IsWindowVisible(strip)) return false;
  POINT cursor{};
  RECT area{};
  // Both the pointer and the window rectangle are in screen coordinates, so they can be compared
  // without conversion. If either call fails, the answer is false and helpTopic is left untouched.
  if (!GetCursorPos(&cursor) || !::GetWindowRect(strip, &area) || !PtInRect(&area, cursor)) return false;
  if (helpTopic != nullptr) *helpTopic = kHelpTopic;
  return true;
}

void CLirumAdviserDlg::DeleteCacheFolders(const wchar_t* first, const wchar_t* second) {
  for (const wchar_t* folder : {first, second}) {
    if (folder == nullptr || *folder == 0) continue;
    std::wstring base(folder);
    if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((base + L"*.*").c_str(), &found);
    // A folder that cannot be searched is skipped, and the loop still goes on to the other one.
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) files.push_back(base + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Deletion starts only after the search is closed, so the folder does not change while it is
    // being listed. A file that cannot be deleted is left behind without a report.
    for (const std::wstring& file : files) DeleteFileW(file.c_str());
  }
}

CLirumAdviserDlg::~CLirumAdviserDlg() {
  if (m_fontText != nullptr) DeleteObject(m_fontText);
  if (m_fontParam != nullptr) DeleteObject(m_fontParam);
}

bool CLirumAdviserDlg::Create(CWnd* parent, UINT id, const RECT& rect, const wchar_t* skinFile) {
  // The class is registered without a background brush, since PaintHeader fills the header itself.
  // WS_CLIPCHILDREN keeps that painting off the strip.
  if (!CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_CLIPCHILDREN, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
    return false;
  }
  LoadHeaderSkin(skinFile);
  // A panel 300 pixels high leaves 276 for the strip; one lower than the header leaves 0 and not a
  // negative height.
  const int height = std::max(0, static_cast<int>(rect.bottom - rect.top) - kHeaderHeight);
  m_bReady = m_control.Create(skinFile, kControlId, this,
                              CRect(0, kHeaderHeight, static_cast<int>(rect.right - rect.left), kHeaderHeight + height));
  return m_bReady;
}

void CLirumAdviserDlg::LoadHeaderSkin(const wchar_t* skinFile) {
  COVIniFile skin(skinFile);
  // Without a skin the colours stay 0, which is black, and both fonts stay null.
  if (!skin.IsLoaded()) return;
  m_background = SkinColor(skin, L"ExternWND", L"colorBackground", 0);
  m_colorText = SkinColor(skin, L"ExternWND", L"colorText", 0);
  m_colorParam = SkinColor(skin, L"ExternWND", L"colorParam", 0);
  m_colorNoAvailable = SkinColor(skin, L"general", L"colorNoAvailable", 0);
  m_fontText = SkinFont(skin, L"ExternWND", L"fontText");
  m_fontParam = SkinFont(skin, L"ExternWND", L"fontParam");
}

bool CLirumAdviserDlg::SetFile(const CFileInfo* record) {
  if (!m_bReady) return false;
  // While the strip is busy the new record is not taken over, although the result is true. The
  // header and the reference keep describing the song the strip is working on.
  if (m_control.IsBusy()) return true;
  bool sameSong = true;
  if (record != nullptr) {
    // The same song again needs no new query, unless it was not analysed last time. This reads
    // m_bNotAnalysed from the previous call, so the flag may only be cleared further down.
    if (m_bHasReference && SamePath(m_reference, *record) && !m_bNotAnalysed) return true;
    m_reference = *record;
    m_bHasReference = true;
    // Stays true only for a null record, that is when the current song is evaluated again; the
    // strip gets it with the query.
    sameSong = false;
  }
  m_bNotAnalysed = false;
  bool result = false;
  // Songs of the library only: the similarity technology knows them by
  // their file id.
  const bool eligible = m_bHasReference && m_reference.GetFileID() > 0;
  // Disabled, or the other source chosen: no query, the strip says there
  // is nothing for this song.
  const bool queries = m_bEnabled && m_nAppliedMode == eOwnCollection;
  if (eligible && queries) {
    int state = m_reference.GetAnalysisState();
    // States 2 and 3 are the ones that count as analysed here. With any other state the library is
    // asked once more before the song is given up as not analysed.
    if (state != 2 && state != 3) {
      // A list's record keeps the state it was read with; the library may
      // have analysed the song since.
      CFileInfo current;
      CPLGenLibrary library;
      if (library.LoadFileInfoById(m_reference.GetFileID(), current)) {
        state = current.GetAnalysisState();
        // Kept in the reference so that the next evaluation of this song need not load it from the
        // library again.
        m_reference.SetAnalysisState(state);
      }
    }
    if (state != 2 && state != 3) {
      m_bNotAnalysed = true;
      // Counts as a result so that the header still names the song while the strip explains that
      // the analysis is missing.
      result = true;
    } else {
      // The strip's key is the file id plus one, split into two halves: id 41 gives 42 in the low
      // half and 0 in the high one. Going through uint32_t before widening keeps a sign from
      // spreading into the high half.
      const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(m_reference.GetFileID())) + 1;
      result = m_control.QueueFileQuery(static_cast<DWORD>(key), static_cast<DWORD>(key >> 32), sameSong);
    }
  }
  if (result) {
    m_strTitle = m_reference.HasTitle() && !m_reference.GetTitle().IsEmpty() ? m_reference.GetTitle()
                                                                              : OvOSAL::OvString(kTextPlaceholder);
    m_strArtist = m_reference.HasArtist() && !m_reference.GetArtist().IsEmpty() ? m_reference.GetArtist()
                                                                                 : OvOSAL::OvString(kTextPlaceholder);
    if (m_bNotAnalysed) m_control.ShowMessage(kTextNotAnalysed, false);
  } else {
    m_strTitle = m_strArtist = kTextPlaceholder;
    // A song that is not in the library is forgotten. An eligible one without a result stays in
    // m_reference, so a later change of the source can evaluate it again through SetFile(nullptr).
    if (!eligible) {
      if (!m_control.IsBusy()) m_control.Reset(CLirumAdviserCtrl::eNoSong);
      m_reference = CFileInfo();
      m_bHasReference = false;
    } else {
      m_control.ShowMessage(kTextNoRecommendation, false);
    }
  }
  InvalidateHeader();
  return result;
}

void CLirumAdviserDlg::ClearFile() {
  if (m_hWnd == nullptr) return;
  m_strTitle = m_strArtist = kTextPlaceholder;
  InvalidateHeader();
  m_reference = CFileInfo();
  m_bHasReference = false;
  m_bNotAnalysed = false;
  // A busy strip is not reset; the header and the reference are cleared all the same.
  if (m_bReady && !m_control.IsBusy()) m_control.Reset(CLirumAdviserCtrl::eNoSong);
}

void CLirumAdviserDlg::OnAnalysisReady(WPARAM object, LPARAM finished) {
  auto* reference = reinterpret_cast<CKavrelAudioChamber*>(object);
  m_bPlaybackChecked = false;
  bool queued = false;
  if (reference != nullptr && finished == -1) {
    // The query is queued only after a yes. In every other case queued stays false and the strip
    // is told below that there are no recommendations.
    if (g_messageBox(kTextShowNow, kHelpCanAdvise, kProgramBoxFlag | MB_YESNO | MB_ICONQUESTION) == IDYES)
      queued = m_bReady && m_control.QueueReferenceQuery(reference, true);
  } else {
    OvOSAL::OvString text;
    text.Format(kTextNotIdentified, kTextPlayingSong, kTextNoRecommendation);
    g_messageBox(text, kHelpNotIdentified, kProgramBoxFlag | MB_ICONERROR);
  }
  // The playing song comes as an analysis object and not as a record, so no reference is kept.
  // SetFile will therefore not take a song chosen afterwards for the one already shown.
  m_reference = CFileInfo();
  m_bHasReference = false;
  m_bNotAnalysed = false;
  if (queued) {
    m_strTitle = kTextPlayingSong;
    // Empty and not the placeholder, so PaintHeader does not use the colour for missing values.
    m_strArtist = OvOSAL::OvString();
  } else {
    m_strTitle = m_strArtist = kTextPlaceholder;
    if (m_bReady && !m_control.IsBusy()) m_control.ShowMessage(kTextNoRecommendation, false);
  }
  InvalidateHeader();
  // The query's command holds its own reference.
  if (reference != nullptr) reference->Release();
}

void CLirumAdviserDlg::OnAnalysisState(WPARAM recordParam, LPARAM valuesParam) {
  auto* record = reinterpret_cast<CFileInfo*>(recordParam);
  // Takes over the array at once, so it is freed on every way out of the handler.
  std::unique_ptr<int[]> values(reinterpret_cast<int*>(valuesParam));
  m_bPlaybackChecked = false;
  // A missing array counts as 0, which leads to the message that the song was not identified.
  const int value = values != nullptr ? values[0] : 0;
  const OvOSAL::OvString name = record != nullptr ? record->GetName() : OvOSAL::OvString(kTextPlayingSong);
  OvOSAL::OvString text;
  int answer = IDNO;
  if (value != 0) {
    text.Format(kTextCanAdviseNow, static_cast<const wchar_t*>(name));
    answer = g_messageBox(text, kHelpCanAdvise, kProgramBoxFlag | MB_YESNO | MB_ICONQUESTION);
  } else {
    text.Format(kTextNotIdentified, static_cast<const wchar_t*>(name), kTextNoRecommendation);
    g_messageBox(text, kHelpNotIdentified, kProgramBoxFlag | MB_ICONERROR);
  }
  const bool yes = value != 0 && answer == IDYES;
  if (yes || m_reference.GetFileType() == 0) {
    m_strTitle = m_strArtist = kTextPlaceholder;
    if (yes) {
      m_reference = CFileInfo();
      m_bHasReference = false;
      m_bNotAnalysed = false;
    }
    if (m_bReady && !m_control.IsBusy()) m_control.ShowMessage(kTextNoRecommendation, false);
    InvalidateHeader();
  }
  // Released last, because the name is read from the record above.
  if (record != nullptr) record->Release();
}

void CLirumAdviserDlg::OnPlaybackCheck() {
  // Once set, the flag makes further checks do nothing until one of the two analysis handlers
  // clears it.
  if (m_bPlaybackChecked) return;
  CLirumAdviserCtrl::IActions* actions = CLirumAdviserCtrl::GetActions();
  CFileInfo playing;
  // When the reference is the playing song, the flag stays clear, so the next message checks
  // again.
  if (actions != nullptr && actions->GetPlayingFile(playing) && m_bHasReference &&
      m_reference.GetMediaClass() == 1 && SamePath(m_reference, playing))
    return;
  m_bPlaybackChecked = true;
}

void CLirumAdviserDlg::InvalidateHeader() {
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  // Only the band of the header is invalidated, so a new title does not repaint the strip.
  RECT header{0, 0, client.right, kHeaderHeight};
  InvalidateRect(&header, TRUE);
}

void CLirumAdviserDlg::Layout() {
  // WM_SIZE can arrive while the panel is being created, before the strip has a window; there is
  // nothing to move then.
  if (m_hWnd == nullptr || m_control.GetSafeHwnd() == nullptr) return;
  CRect client;
  GetClientRect(&client);
  m_control.MoveWindow(0, kHeaderHeight, client.Width(), std::max(0, client.Height() - kHeaderHeight), TRUE);
}

// "Empfehlungen zu <title> von <artist>" in one line: when both fit they are
// drawn whole, else the artist and then the title give way.
void CLirumAdviserDlg::PaintHeader(HDC dc) {
  CRect client;
  GetClientRect(&client);
  RECT header{client.left + 4, 0, client.right - 4, kHeaderHeight};
  HBRUSH brush = CreateSolidBrush(m_background);
  RECT all{client.left, 0, client.right, kHeaderHeight};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);

  const OvOSAL::OvString prefix(kTextPrefix), separator(kTextSeparator);
  const int headerWidth = header.right - header.left;
  // The 6 extra pixels are the gap between the pieces. A client width of 308 leaves 300 for the
  // header; with texts of 100 and 24 pixels, p is 106, s is 30, and w, the room for title and
  // artist, is 164.
  const int p = TextWidth(dc, m_fontText, prefix) + 6;
  const int s = TextWidth(dc, m_fontText, separator) + 6;
  const int w = headerWidth - p - s;
  const COLORREF titleColor = m_strTitle == OvOSAL::OvString(kTextPlaceholder) ? m_colorNoAvailable : m_colorParam;
  const COLORREF artistColor =
      m_strArtist == OvOSAL::OvString(kTextPlaceholder) ? m_colorNoAvailable : m_colorParam;
  // Too narrow for both names: the separator and the artist are dropped and the title gets what
  // the prefix leaves. If even the prefix does not fit, it is drawn alone and shortened.
  if (s >= w) {
    if (headerWidth > p) {
      DrawPiece(dc, m_fontText, m_colorText, prefix, header.left, p, header, 0);
      DrawPiece(dc, m_fontParam, titleColor, m_strTitle, header.left + p, headerWidth - p, header, DT_END_ELLIPSIS);
    } else {
      DrawPiece(dc, m_fontText, m_colorText, prefix, header.left, headerWidth, header, DT_END_ELLIPSIS);
    }
    return;
  }
  const int t = TextWidth(dc, m_fontParam, m_strTitle), a = TextWidth(dc, m_fontParam, m_strArtist);
  int tw = 0, aw = 0;
  UINT titleEllipsis = 0, artistEllipsis = 0;
  // With w at 164: title 80 and artist 60 fit whole; title 80 and artist 120 give 80 and 84; title
  // 200 and artist 100 give 114 and 50; 200 and 200 give 82 each. The two widths never add up to
  // more than w, so the pieces cannot overlap.
  if (t + a <= w) {
    tw = t;
    aw = a;
  } else if (t < w) {
    tw = t;
    aw = w - t;
    artistEllipsis = DT_END_ELLIPSIS;
  } else if (a < w) {
    aw = a / 2;
    tw = w - a / 2;
    titleEllipsis = artistEllipsis = DT_END_ELLIPSIS;
  } else {
    tw = aw = w / 2;
    titleEllipsis = artistEllipsis = DT_END_ELLIPSIS;
  }
  int x = header.left;
  DrawPiece(dc, m_fontText, m_colorText, prefix, x, p, header, 0);
  x += p;
  DrawPiece(dc, m_fontParam, titleColor, m_strTitle, x, tw, header, titleEllipsis);
  x += tw;
  // Centred in its width, so the 6 extra pixels are split between both sides.
  DrawPiece(dc, m_fontText, m_colorText, separator, x, s, header, DT_CENTER);
  x += s;
  DrawPiece(dc, m_fontParam, artistColor, m_strArtist, x, aw, header, artistEllipsis);
}

LRESULT CLirumAdviserDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Reported as done without erasing, which avoids flicker because the header is filled
    // completely when it is painted.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(m_hWnd, &ps);
      if (dc != nullptr) PaintHeader(dc);
      // Called even if no device context was obtained, to close what BeginPaint started.
      EndPaint(m_hWnd, &ps);
      return 0;
    }
      case WM_SIZE:
      Layout();
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kToPlaylistId) {
        OnToPlaylist();
        return 0;
      }
      if (LOWORD(wParam) == kCloseId) {
        OnClose();
        return 0;
      }
      break;
    case kMsgAnalysisReady:
      OnAnalysisReady(wParam, lParam);
      return 0;
    case kMsgAnalysisState:
      OnAnalysisState(wParam, lParam);
      return 0;
    case kMsgPlaybackCheck:
      OnPlaybackCheck();
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
