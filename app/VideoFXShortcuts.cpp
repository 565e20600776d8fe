/*
 * Carries out the photo and video commands of the video windows: colour, tone and sharpness
 * changes, picture export, and the questions about the file and window being shown. A change
 * usually shows a short text on the picture, reads the values the engine has now, replaces one and
 * requests the whole set again. The engine is looked up for each command, and without one the
 * engine commands do nothing. A single manager object serves as command target, window service and
 * zoom listener between its installation and removal.
 */
#include "app/VideoFXShortcuts.h"

#include <cstring>
#include <cwchar>
#include <memory>

#include "config/CRMCounterTable.h"
#include "foundation/TextCase.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/CommonDialogs.h"
#include "skin/drawing/DIBLoaders.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoMonitorDlg.h"
#include "video/VideoTargets.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"

namespace {

// A text and the number the commands use to ask for it; the texts with a percent sign serve as
// formats.
struct SText {
  UINT id;
  const wchar_t* text;
};
// The confirmations' texts.
const SText kTexts[] = {{10023, L"Farbton (%d%%)"},
                        {10024, L"S\u00e4ttigung (%d%%)"},
                        {10026, L"Gamma (%d%%)"},
                        {10027, L"Kontrast (%d%%)"},
                        {10030, L"ein"},
                        {10031, L"aus"},
                        {10060, L"Farbe ersetzen (%s)"},
                        {10069, L"Bildsch\u00e4rfe (%d%%)"},
                        {64228, L"Lineare Helligkeit (%d%%)"},
                        {64229, L"Schatten (%d%%)"},
                        {64230, L"Mitten (%d%%)"},
                        {64231, L"Helle Bereiche (%d%%)"}};

// An unknown number gives an empty string, never null, so the result can go straight into swprintf
// or a wstring.
const wchar_t* TextOf(UINT id) {
  for (const SText& t : kTexts)
    if (t.id == id) return t.text;
  return L"";
}

void Count(OvCRM::CJorvoCrmInt& counter) { ++counter; }

// The export's file kinds, by the name's extension.
enum class EPictureKind { kPng, kJpeg, kBmp };
// A dot counts only after the last slash: "C:\a.b\photo" has no extension and becomes PNG, as does
// any extension other than jpg, jpeg and bmp. Case does not matter.
EPictureKind KindOfPath(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring extension;
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
    extension = sonvera::text::Lower(path.substr(dot + 1));
  if (extension == L"jpg" || extension == L"jpeg") return EPictureKind::kJpeg;
  if (extension == L"bmp") return EPictureKind::kBmp;
  return EPictureKind::kPng;
}

// Finds the installed encoder whose format matches; GDI+ must be running before this is called.
bool EncoderOf(const GUID& format, CLSID* out) {
  UINT count = 0, size = 0;
  if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  // The size GDI+ reports is larger than the array of entries, because the strings the entries
  // point to lie in the same buffer. Hence raw bytes rather than a vector of ImageCodecInfo.
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (std::memcmp(&codecs[i].FormatID, &format, sizeof(GUID)) == 0) {
      *out = codecs[i].Clsid;
      return true;
    }
  return false;
}

// Sole owner of the manager; the video modules get plain pointers to it, which
// InstallVideoFXShortcutManager withdraws before the object goes.
std::unique_ptr<CVideoFXShortcutManager> g_manager;

}  // namespace

CVideoFXShortcutManager::CVideoFXShortcutManager(EngineSource engine) : m_engine(engine) {}
CVideoFXShortcutManager::~CVideoFXShortcutManager() = default;

// A source given at construction replaces the global engine. The result may be null and is not
// kept, since the engine can end between two commands.
CVideoEngine* CVideoFXShortcutManager::Engine() const { return m_engine != nullptr ? m_engine() : GetVideoEngine(); }

std::wstring CVideoFXShortcutManager::PercentText(UINT stringId, int value) {
  // The two divisors fit the uneven ends of a 16-bit range, so that both reach a full 100: -32768
  // gives -100 and 32767 gives 100, while 16384 gives 50.
  const int percent = value < 1 ? value * 100 / 32768 : value * 100 / 32767;
  wchar_t text[128];
  std::swprintf(text, 128, TextOf(stringId), percent);
  return text;
}

// Puts the word for on or off in place of the first %s; a text without one comes back unchanged.
std::wstring CVideoFXShortcutManager::SwitchText(UINT stringId, bool on) {
  std::wstring text = TextOf(stringId);
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, TextOf(on ? 10030 : 10031));
  return text;
}

int CVideoFXShortcutManager::DisplayTime() {
  IVideoEngineHost* host = GetVideoEngineHost();
  if (host == nullptr) return 5000;
  int time = host->GetProfileInt(L"Fullscreen", L"OnScreenDisplayTime", 5000);
  // A stored 0 counts as not set: it is replaced by the default of 5000 and written back, so the
  // settings show the time really used.
  if (time == 0) {
    time = 5000;
    host->WriteProfileInt(L"Fullscreen", L"OnScreenDisplayTime", time);
  }
  return time;
}

void CVideoFXShortcutManager::Display(const std::wstring& text) {
  if (CVideoEngine* engine = Engine()) engine->ShowMessage(text, DisplayTime(), nullptr);
}

void CVideoFXShortcutManager::SetColorize(int a, int b) {
  if (CVideoEngine* engine = Engine()) engine->SetColourPair(a, b);
}

void CVideoFXShortcutManager::ResetColorize() { SetColorize(0, 0); }

// Only the usage counters change here; any value other than 1 counts as switching off.
void CVideoFXShortcutManager::SetPanorama(int on) {
  CanApply(0, 0);
  Count(on == 1 ? g_crmPHOTOFX_PanoramaSetOn : g_crmPHOTOFX_PanoramaSetOff);
}

// One of the engine's four colour values (parameter 16), the others as
// they are applied.
void CVideoFXShortcutManager::SetColourValue(int index, int value) {
  CVideoEngine* engine = Engine();
  if (engine == nullptr) return;
  // The engine takes the four values as one set, so the other three are read back first. When none
  // are applied yet they start at zero.
  int colour[4] = {0, 0, 0, 0};
  if (engine->GetAppliedRect(colour) == 0) colour[0] = colour[1] = colour[2] = colour[3] = 0;
  colour[index] = value;
  engine->RequestRect(colour);
}

void CVideoFXShortcutManager::SetHue(int value) {
  Display(PercentText(10023, value));
  SetColourValue(0, value);
}

void CVideoFXShortcutManager::SetSaturation(int value) {
  Display(PercentText(10024, value));
  SetColourValue(1, value);
}

// The text says on for any value other than zero, while the engine gets the value itself.
void CVideoFXShortcutManager::SetColourReplace(int value) {
  SetColourValue(3, value);
  Display(SwitchText(10060, value != 0));
}

// Without an engine the setting is not stored either. The flag and the redraw request come after
// the write, so that the new setting is already in place by then.
void CVideoFXShortcutManager::SetCommentToScreen(int on) {
  CVideoEngine* engine = Engine();
  if (engine == nullptr) return;
  if (IVideoEngineHost* host = GetVideoEngineHost()) host->WriteProfileInt(L"VideoEngine", L"BitmapCommentToScreen", on);
  engine->AddFlags(1);
  engine->RequestRedraw();
}

void CVideoFXShortcutManager::SetCaption(const std::wstring& text) {
  if (CVideoEngine* engine = Engine()) engine->SetInfoText(text, 1);
}

void CVideoFXShortcutManager::StartAssistant(int kind) {
  // The kind is the index into this table, so the order of the entries is part of the command's
  // meaning: 0 counts the detail editor, 8 the default.
  OvCRM::CJorvoCrmInt* const counters[] = {&g_crmPHOTOFX_FC_EditDetail,     &g_crmPHOTOFX_FC_AreaBrightness,
                                           &g_crmPHOTOFX_FC_CorrectImage,   &g_crmPHOTOFX_FC_ObjectExtract,
                                           &g_crmPHOTOFX_FC_Artistic,       &g_crmPHOTOFX_FC_Painting,
                                           &g_crmPHOTOFX_FC_Caption,        &g_crmPHOTOFX_FC_CloneArea,
                                           &g_crmPHOTOFX_FC_Default};
  if (kind < 0 || kind >= static_cast<int>(std::size(counters))) return;
  Count(*counters[kind]);
  CanApply(0, 0);
}

void CVideoFXShortcutManager::SetFixedRatio(int mode) {
  if (CVideoEngine* engine = Engine()) engine->SetFixedRatioMode(mode);
}

// A tone value of the picture: the shown picture's eight values (none
// outside a slide show) with the one changed.
void CVideoFXShortcutManager::SetPictureValue(int index, UINT stringId, int value) {
  Display(PercentText(stringId, value));
  CVideoEngine* engine = Engine();
  if (engine == nullptr) return;
  // The engine takes all eight tone values at once. Starting from those of the shown picture keeps
  // the other seven; with no picture information they are sent as zero.
  int record[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  SPhotoFXPictureInfo picture;
  if (PhotoFXPictureInfoSource source = GetPhotoFXPictureInfoSource()) {
    if (source(engine, &picture))
      for (int i = 0; i < 8; ++i) record[i] = picture.gamma[static_cast<size_t>(i)];
  }
  record[index] = value;
  engine->SetColourValues(record);
}

// Brings sharpening back at the strength last applied: the second value is the strength and is
// kept, the first is the switch and goes on only if the strength is not zero.
void CVideoFXShortcutManager::RestoreSharpen() {
  CVideoEngine* engine = Engine();
  if (engine == nullptr) return;
  int sharpen[2] = {0, 0};
  if (engine->GetAppliedValue(10, sharpen, sizeof sharpen) == 0) sharpen[0] = sharpen[1] = 0;
  sharpen[0] = sharpen[1] != 0 ? 1 : 0;
  engine->RequestValue(10, sharpen, sizeof sharpen);
  engine->RequestRedraw();
}

void CVideoFXShortcutManager::SetSharpness(int value) {
  Display(PercentText(10069, value));
  CVideoEngine* engine = Engine();
  if (engine == nullptr) return;
  // Switch and strength travel together, so a strength of 0 also switches sharpening off.
  const int sharpen[2] = {value != 0 ? 1 : 0, value};
  engine->RequestValue(10, sharpen, sizeof sharpen);
  engine->RequestRedraw();
}

void CVideoFXShortcutManager::SetDestructive(int on) {
  if (IVideoEngineHost* host = GetVideoEngineHost()) {
    // Written only when it differs from the stored value, where a missing entry reads as 1; the
    // usage counter goes up either way.
    if (host->GetProfileInt(L"Setup", L"DestructiveFotoFX", 1) != on)
      host->WriteProfileInt(L"Setup", L"DestructiveFotoFX", on);
  }
  Count(g_crmPHOTOFX_DestructiveSwitch);
}

void CVideoFXShortcutManager::OnToggleVideoMonitor() {
  if (IMainWindowCommandHost* window = GetMainWindowCommandHost()) window->ToggleVideoWindow();
}

// The picture is copied before the file dialog opens, so the export holds what was shown when the
// command came, even if playback moves on meanwhile.
void CVideoFXShortcutManager::OnExportBitmap() {
  std::vector<BYTE> picture;
  if (!CopyShownPicture(&picture)) return;
  std::wstring path;
  // A cancelled dialog ends the export silently; only a failed write is reported.
  if (!AskExportPath(&path) || path.empty()) return;
  if (!WritePictureFile(picture, path)) ReportExportFailure(path);
}

bool CVideoFXShortcutManager::CopyShownPicture(std::vector<BYTE>* packedDib) {
  return CopyVideoMonitorPicture(packedDib);
}

bool CVideoFXShortcutManager::AskExportPath(std::wstring* path) {
  CWnd* owner = CWnd::FromHandle(GetVideoMonitorHandle());
  // The dialog adds png when the user types no extension. The extension of the final name, not the
  // chosen filter, decides the format that is written.
  CFileDialog dialog(FALSE, L"png", L"Videobild.png", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                     L"PNG-Bild (*.png)|*.png|JPEG-Bild (*.jpg)|*.jpg;*.jpeg|Windows-Bitmap (*.bmp)|*.bmp||", owner);
  dialog.m_ofn.lpstrTitle = L"Bild exportieren";
  if (dialog.DoModal() != IDOK) return false;
  *path = static_cast<const wchar_t*>(dialog.GetPathName());
  return true;
}

void CVideoFXShortcutManager::ReportExportFailure(const std::wstring& path) {
  const std::wstring text = L"Das Bild konnte nicht gespeichert werden:\r\n" + path;
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Expects a BITMAPINFOHEADER followed directly by 24-bit uncompressed rows, and returns false for
// other layouts and for each failed GDI+ step.
bool CVideoFXShortcutManager::WritePictureFile(const std::vector<BYTE>& packedDib, const std::wstring& path) {
  using namespace Gdiplus;
  if (path.empty() || packedDib.size() < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header{};
  std::memcpy(&header, packedDib.data(), sizeof header);
  if (header.biBitCount != 24 || header.biWidth <= 0 || header.biHeight == 0 || header.biCompression != BI_RGB)
    return false;
  const int width = header.biWidth;
  const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
  // The header's size was checked above, so this subtraction cannot wrap round.
  if (packedDib.size() - sizeof header < row * static_cast<size_t>(height)) return false;
  // Upright rows whatever the picture's row order.
  const BYTE* pixels = packedDib.data() + sizeof header;
  std::vector<BYTE> upright(row * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // A positive height means the rows are stored bottom first: with a height of 10, output row 0
    // comes from stored row 9. A negative height means they are already top first.
    const int source = header.biHeight > 0 ? height - 1 - y : y;
    std::memcpy(upright.data() + row * static_cast<size_t>(y), pixels + row * static_cast<size_t>(source), row);
  }
  // Has to come before the encoder search, which already calls into GDI+.
  if (!ovlibs::graphics::EnsureGdiPlus()) return false;
  const EPictureKind kind = KindOfPath(path);
  const GUID& format = kind == EPictureKind::kJpeg ? ImageFormatJPEG
                       : kind == EPictureKind::kBmp ? ImageFormatBMP
                                                    : ImageFormatPNG;
  CLSID encoder{};
  if (!EncoderOf(format, &encoder)) return false;
  GpBitmap* bitmap = nullptr;
  // GDI+ does not copy these pixels but reads them from the buffer, so the buffer must live until
  // the bitmap is disposed of.
  if (DllExports::GdipCreateBitmapFromScan0(width, height, static_cast<INT>(row), PixelFormat24bppRGB,
                                            upright.data(), &bitmap) != Ok)
    return false;
  bool written = false;
  if (kind == EPictureKind::kJpeg) {
    IVideoEngineHost* host = GetVideoEngineHost();
    // Out of range settings end at 100; a negative one does too, because it turns into a very
    // large unsigned number.
    ULONG quality = static_cast<ULONG>(host != nullptr ? host->GetProfileInt(L"JpgExport", L"DefaultJpgQuality", 90) : 90);
    if (quality > 100) quality = 100;
    EncoderParameters params;
    params.Count = 1;
    params.Parameter[0].Guid = EncoderQuality;
    params.Parameter[0].NumberOfValues = 1;
    params.Parameter[0].Type = EncoderParameterValueTypeLong;
    params.Parameter[0].Value = &quality;
    written = DllExports::GdipSaveImageToFile(bitmap, path.c_str(), &encoder, &params) == Ok;
  } else {
    written = DllExports::GdipSaveImageToFile(bitmap, path.c_str(), &encoder, nullptr) == Ok;
  }
  // Reached whether or not the save worked, so the bitmap is released in both cases.
  DllExports::GdipDisposeImage(bitmap);
  return written;
}

// ---- the video windows' questions ----

namespace {

// Full-screen mode on (1) or off (0), as the main window takes it.
constexpr UINT kMsgScreenMode = 1364;

// A path without a slash or backslash is returned whole.
std::wstring NameOfPath(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring SizeText(int width, int height) {
  wchar_t text[48];
  std::swprintf(text, 48, L"%i x %i", width, height);
  return text;
}

HWND MainWindow() {
  IVideoEngineHost* host = GetVideoEngineHost();
  return host != nullptr ? host->GetMainWindow() : nullptr;
}

}  // namespace

// The path is filled in for any playing song, but the size only in direct video mode; otherwise
// width and height keep the defaults of the structure.
CVideoFXShortcutManager::SDeckVideo CVideoFXShortcutManager::ActiveDeckVideo() {
  SDeckVideo deck;
  IVideoEngineHost* host = GetVideoEngineHost();
  if (host != nullptr) deck.path = host->GetPlayingSongPath();
  CPlaylistPlayer* player = GetPlaylistPlayer();
  CJorvoSetup* setup = player != nullptr ? player->GetActiveSetup() : nullptr;
  if (setup != nullptr && setup->IsVideoMode()) {
    deck.directVideo = true;
    setup->GetVideoSize(&deck.width, &deck.height);
  }
  return deck;
}

void CVideoFXShortcutManager::Tell(const wchar_t* text) { MessageBoxW(MainWindow(), text, L"", MB_OK); }

void CVideoFXShortcutManager::Inform(const wchar_t* text) { AfxMessageBox(text, MB_OK | MB_ICONINFORMATION); }

const wchar_t* CVideoFXShortcutManager::WriteProtectedPicturesText() {
  return L"Achtung! Solange sich Bilder auf einem schreibgesch\u00fctzten Medium befinden, k\u00f6nnen diese nur mit "
         L"vor\u00fcbergehenden Effekten belegt werden. Um Effekte dauerhaft auf eine Bilddatei anzuwenden, kopieren Sie "
         L"diese zuerst auf Ihre Festplatte.";
}

// Shows the note through the owning manager, so it appears the same way as the manager's other
// information boxes.
int CVideoFXShortcutManager::CProtUI::ShowWriteProtectedPicturesNote() {
  m_owner.Inform(WriteProtectedPicturesText());
  return 0;
}

// Returns 1 while the active deck plays in direct video mode. A tell other than 0 also explains
// this to the user in a message box, which holds the caller until it is closed.
int CVideoFXShortcutManager::IsDirectVideoActive(int tell) {
  if (!ActiveDeckVideo().directVideo) return 0;
  if (tell != 0)
    Tell(L"F\u00fcr die optimale Wiedergabe wird das aktuelle Setup in einem speziellen DirectVideo Modus gespielt. "
         L"Daher sind einige Funktionen des Programmes jetzt nicht verf\u00fcgbar.\r\nDie Wiedergabeoptimierung kann "
         L"in den Video-Optionen aktiviert bzw. deaktiviert werden.");
  return 1;
}

void CVideoFXShortcutManager::AttachDirectVideoWindow(HWND window) {
  CPlaylistPlayer* player = GetPlaylistPlayer();
  CJorvoSetup* setup = player != nullptr ? player->GetActiveSetup() : nullptr;
  if (setup == nullptr || !setup->IsVideoMode()) return;
  // A null window means the one showing the video now; if none is visible the deck keeps the
  // window it has.
  HWND target = window != nullptr ? window : GetVideoWindow();
  if (target != nullptr) setup->SetDirectVideoWindow(target, INFINITE);
}

// Brings the stored name and size up to date. Where the source gives no answer the last texts
// stay, so callers may get those of an earlier picture.
void CVideoFXShortcutManager::RefreshVideoTexts() {
  CVideoEngine* engine = Engine();
  if (engine == nullptr) return;
  const SDeckVideo deck = ActiveDeckVideo();
  // In direct video mode the deck itself knows the size, so the engine's source is not asked.
  if (deck.directVideo) {
    m_videoFileName = NameOfPath(deck.path);
    if (deck.width != 0 && deck.height != 0) m_videoSizeText = SizeText(deck.width, deck.height);
    return;
  }
  std::wstring path;
  // An engine without its own setup follows the deck and so takes the deck's path. With its own
  // setup, source type 5 takes the slide's path, type 3 empties both texts, and other types leave
  // them alone.
  if (engine->UsesOwnSetup() == 0)
    path = deck.path;
  else if (engine->GetSourceType() == 5)
    path = engine->GetSlidePath();
  else if (engine->GetSourceType() == 3) {
    m_videoFileName.clear();
    m_videoSizeText.clear();
    return;
  } else {
    return;
  }
  if (path.empty()) return;
  m_videoFileName = NameOfPath(path);
  int width = 0, height = 0;
  engine->GetNativeSourceSize(&width, &height);
  // A size with a zero side is taken as not known yet, and the former text stays although the name
  // is already the new one.
  if (width != 0 && height != 0) m_videoSizeText = SizeText(width, height);
}

std::wstring CVideoFXShortcutManager::GetVideoFileName() {
  RefreshVideoTexts();
  return m_videoFileName;
}

std::wstring CVideoFXShortcutManager::GetVideoSizeText() {
  RefreshVideoTexts();
  return m_videoSizeText;
}

// Null when neither the engine's first window nor the monitor is visible, which callers have to
// expect.
HWND CVideoFXShortcutManager::GetVideoWindow() {
  // The window the engine draws into first is the full-screen picture
  // while that shows (it takes over from the monitor).
  if (CVideoTargetManager* targets = CVideoTargetManager::GetInstance())
    if (HWND primary = targets->GetPrimaryWindow(); primary != nullptr && ::IsWindowVisible(primary)) return primary;
  HWND monitor = GetVideoMonitorHandle();
  return monitor != nullptr && ::IsWindowVisible(monitor) ? monitor : nullptr;
}

// Moves the video between the monitor window and the full-screen view; whether the monitor is
// visible decides the direction.
void CVideoFXShortcutManager::ToggleMonitorPlacement() {
  HWND main = MainWindow();
  if (main == nullptr) return;
  HWND monitor = GetVideoMonitorHandle();
  if (monitor != nullptr && ::IsWindowVisible(monitor)) {
    // The monitor gives the video to the main window's full-screen view.
    ::SendMessageW(monitor, WM_COMMAND, CVideoMonitorDlg::kCmdExit, 0);
    ::SendMessageW(main, kMsgScreenMode, 1, 0);
    // The two messages above are sent, not posted, so the monitor has handled its exit and the
    // main window the mode change before the direct video window is reset.
    if (IsDirectVideoActive(0) != 0) ResetDirectVideoWindow();
  } else {
    // Back into the monitor (shown on top), full-screen mode ends.
    if (IMainWindowCommandHost* window = GetMainWindowCommandHost()) window->ToggleVideoWindow();
    // The handle is fetched again, as toggling may have changed the monitor window. If it is null,
    // AttachDirectVideoWindow looks for a visible window itself.
    if (IsDirectVideoActive(0) != 0) AttachDirectVideoWindow(GetVideoMonitorHandle());
    ::PostMessageW(main, kMsgScreenMode, 0, 0);
  }
}

// Null before installation and after removal, so callers check it each time.
CVideoFXShortcutManager* GetVideoFXShortcutManager() { return g_manager.get(); }

// Called with true when the engine stage starts and with false when it stops. Repeating either is
// harmless: a second start keeps the existing manager and registers it again, a second stop finds
// nothing to withdraw.
void InstallVideoFXShortcutManager(bool on) {
  if (on) {
    if (!g_manager) g_manager = std::make_unique<CVideoFXShortcutManager>();
    SetVideoFXShortcutCommands(g_manager.get());
    SetVideoWindowServices(g_manager.get());
    SetVideoZoomListener(g_manager.get());
  } else {
    // The three registrations are cleared before the manager is destroyed; in the other order they
    // would briefly point to a deleted object.
    if (g_manager) {
      SetVideoFXShortcutCommands(nullptr);
      SetVideoWindowServices(nullptr);
      SetVideoZoomListener(nullptr);
    }
    g_manager.reset();
  }
}
