// What the engine lays over its frames: the tag overlay (the playing song's
// tags on one of three pictures, blended into the bottom-left corner), the
// timed message and the current mode's overlay.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "config/ProgramPath.h"
#include "platform/win32/gdi/LogFont.h"
#include "platform/win32/profile/Profile.h"
#include "skin/treelist/EffectMaps.h"
#include "video/ImageText.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "visuals/pictures/PictureFolder.h"

namespace {

// Lays content over a frame's pixels by separate routes: a cached tag picture blended into a
// corner, a timed message or else the current mode's overlay, and the slide show's caption.
// Messages and captions go through two replaceable renderer functions, null until installed, while
// the tags are written by DrawTextIntoImage. Message and caption state is shared under
// m_infoMutex; the drawing methods copy what they need under the lock and render outside it.
// LoadTagPictures supplies the pictures and layout DrawTagOverlay works from, and InitMessageStyle
// has to run before a message or caption falls back on the default style.
std::atomic<VideoMessageRenderer> g_messageRenderer{nullptr};
std::atomic<VideoCaptionRenderer> g_captionRenderer{nullptr};

const wchar_t* const kTagPictureFiles[3] = {L"mp3tag01.jpg", L"mp3tag02.jpg", L"mp3tag03.jpg"};
// The order is that of the texts array in DrawTagOverlay: one index picks both the text and its
// rectangle, so the two lists have to change together.
const wchar_t* const kTagKeys[8] = {L"MP3TagPosSong",    L"MP3TagPosArtist", L"MP3TagPosAlbum",  L"MP3TagPosGenre",
                                    L"MP3TagPosComment", L"MP3TagPosYear",   L"MP3TagPosLength", L"MP3Bitrate"};
const wchar_t* const kDescriptionKeys[4] = {L"VidDesc", L"VidDescNum1", L"VidDescNum2", L"VidDescNum3"};

// "left,top,right,bottom" of the layout file; missing or short values
// leave the rectangle at 0.
RECT ReadRect(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t value[128] = {};
  GetPrivateProfileStringW(section, key, L"", value, 128, file.c_str());
  RECT rect{};
  int l = 0, t = 0, r = 0, b = 0;
  if (std::swscanf(value, L"%d , %d , %d , %d", &l, &t, &r, &b) == 4) rect = RECT{l, t, r, b};
  return rect;
}

}  // namespace

// Hands back the renderer installed before, so a caller can restore it; the exchange is atomic
// because DrawOverlay loads the pointer without a lock.
VideoMessageRenderer SetVideoMessageRenderer(VideoMessageRenderer renderer) {
  return g_messageRenderer.exchange(renderer);
}

VideoCaptionRenderer SetVideoCaptionRenderer(VideoCaptionRenderer renderer) {
  return g_captionRenderer.exchange(renderer);
}

std::wstring FormatTagLength(int64_t lengthMs) {
  // Part seconds are cut off. 125000 ms gives 125 s and "02:05"; from 3600 s on the hours join in,
  // so 3725000 ms gives "01:02:05".
  const int64_t s = lengthMs / 1000;
  wchar_t text[64];
  if (s < 3600) {
    std::swprintf(text, 64, L"%02d:%02d", static_cast<int>(s / 60), static_cast<int>(s % 60));
  } else {
    std::swprintf(text, 64, L"%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60));
  }
  return text;
}

std::wstring FormatTagBitrate(double bitsPerSecond) {
  wchar_t text[64];
  // Rounds to whole bits first, then cuts to thousands: 127999.6 becomes 128000 and "128 kBit",
  // but 191999 gives "191 kBit".
  std::swprintf(text, 64, L"%d kBit", static_cast<int>(bitsPerSecond + 0.5) / 1000);
  return text;
}

void CVideoEngine::SetTagOverlayActive(int on) {
  if (on != 0) {
    // Bit 2 of the shared switches is the tag overlay, bit 1 the song description; the atomic
    // or/and changes one without losing a concurrent change of the other.
    m_overlaySwitches.fetch_or(2);
  } else {
    m_overlaySwitches.fetch_and(~2);
  }
}

void CVideoEngine::SetSongDescriptionActive(int on) {
  if (on != 0) {
    m_overlaySwitches.fetch_or(1);
  } else {
    m_overlaySwitches.fetch_and(~1);
  }
}

void CVideoEngine::LoadTagPictures() {
  const OvOSAL::OvString folder = GetFilePathInProgramFolder(L"Palette\\");
  LoadTagPictures(std::wstring(static_cast<const wchar_t*>(folder)));
}

int CVideoEngine::LoadTagPictures(const std::wstring& folder) {
  for (int i = 0; i < 3; ++i) {
    m_tagPictures[i].Free();
    m_tagCopies[i].Free();
  }
  m_tagPicturesLoaded = 0;
  m_tagRedraw = 1;
  int loaded = 0;
  for (int i = 0; i < 3; ++i) {
    COV_DIB& picture = m_tagPictures[i];
    const bool ok = LoadPictureFromFolder(kTagPictureFiles[i], folder, &picture) != 0 &&
                    (picture.GetBitCount() == 24 || picture.ConvertBitDepth(24)) &&
                    m_tagCopies[i].Create(picture.GetWidth(), picture.GetHeight(), 24, 0);
    if (!ok) break;
    loaded = i + 1;
  }
  // The set counts as loaded with all three pictures; with fewer, the layout is not read and
  // m_tagPicturesLoaded stays 0.
  if (loaded != 3) return 0;
  m_tagPicturesLoaded = 3;
  const std::wstring layout = folder + L"Surface.ini";
  for (int d = 0; d < 4; ++d) m_descriptionRects[d] = ReadRect(layout, L"Video", kDescriptionKeys[d]);
  for (int i = 0; i < 3; ++i) {
    wchar_t section[32];
    std::swprintf(section, 32, L"%ls%u", L"MP3Tag", static_cast<unsigned>(i + 1));
    for (int k = 0; k < 8; ++k) m_tagRects[i][k] = ReadRect(layout, section, kTagKeys[k]);
  }
  return 1;
}

int CVideoEngine::ChooseTagPicture(int width) const {
  // A picture that did not load has no width (-1): every frame reaches it,
  // and nothing is drawn.
  int chosen = 0;
  // Tests from the last picture down, which expects widths to rise with the index: with widths
  // 300, 500 and 800, a 600-pixel frame takes the second. A frame narrower than the second picture
  // gets the first, even if that is wider than the frame.
  if (width >= m_tagPictures[2].GetWidth()) {
    chosen = 2;
  } else if (width >= m_tagPictures[1].GetWidth()) {
    chosen = 1;
  }
  if (m_tagPictures[chosen].IsEmpty() || m_tagCopies[chosen].IsEmpty()) return -1;
  return chosen;
}

void CVideoEngine::DrawTagOverlay(BYTE* pixels, int width, int height) {
  if ((m_overlaySwitches.load() & 2) == 0 || pixels == nullptr) return;
  const int chosen = ChooseTagPicture(width);
  if (chosen < 0) return;
  COV_DIB& picture = m_tagPictures[chosen];
  COV_DIB& copy = m_tagCopies[chosen];
  SVideoSongTags tags;
  if (IVideoEngineHost* host = GetVideoEngineHost()) host->GetPlayingSongTags(&tags);
  // The texts are drawn again when the song's data or the width has changed; other frames reuse
  // the finished copy and pay for the blend alone. The width counts because it can choose another
  // picture.
  if (m_tagRedraw != 0 || !(tags == m_tagsDrawn) || tags.bitrate != m_bitrateDrawn || width != m_tagWidthDrawn) {
    m_tagRedraw = 0;
    m_tagsDrawn = tags;
    m_bitrateDrawn = tags.bitrate;
    m_tagWidthDrawn = width;
    const size_t bytes = std::min(static_cast<size_t>(picture.GetStride()) * picture.GetHeight(),
                                  static_cast<size_t>(copy.GetStride()) * copy.GetHeight());
    // Starting from the untouched picture wipes the previous song's text; the smaller of the two
    // sizes keeps the copy inside both buffers.
    std::memcpy(copy.GetBits(), picture.GetBits(), bytes);
    wchar_t year[16];
    std::swprintf(year, 16, L"%04d", tags.year);
    const std::wstring texts[8] = {tags.title,
                                   tags.artist,
                                   tags.album,
                                   tags.genre,
                                   tags.comment,
                                   year,
                                   FormatTagLength(tags.lengthMs),
                                   FormatTagBitrate(tags.bitrate)};
    for (int k = 0; k < 8; ++k) {
      LOGFONTW font{};
      font.lfHeight = k == 0 ? 16 : 14;
      font.lfCharSet = DEFAULT_CHARSET;
      std::wcsncpy(font.lfFaceName, L"Comic Sans MS", LF_FACESIZE - 1);
      DrawTextIntoImage(texts[k].c_str(), DT_END_ELLIPSIS, copy.GetBits(), copy.GetWidth(), copy.GetHeight(), &font,
                        0x00FFFF, &m_tagRects[chosen][k]);
    }
  }
  const int alpha = std::clamp(m_tagFadeLevel.load(), 0, 255);
  BlendRect(pixels, width, height, copy.GetBits(), copy.GetWidth(), copy.GetHeight(), 0, 0, copy.GetWidth(),
            copy.GetHeight(), static_cast<BYTE>(alpha), static_cast<BYTE>((256 - alpha) & 0xFF), 0, 0);
}

void CVideoEngine::InitMessageStyle() {
  SVideoTextStyle style;
  // 120 twips are 6 points, at 20 twips to the point.
  style.fontHeightTwips = 120;
  style.colour = 0x000000;
  std::strncpy(style.font, "Arial", sizeof style.font - 1);
  style.useShadow = 1;
  style.shadowOffsetX = 2;
  style.shadowOffsetY = 1;
  style.shadowColour = 0xC8C8C8;
  style.richEditEffects = 1;
  style.centerX = 0.5f;
  style.centerY = 0.08f;
  style.drawRect = 1;
  style.rectColour = 0xFFFFFF;
  style.rectAlpha = 100;
  style.scrollText = 0;
  style.textBox = RECT{0, 0, 0, 0};
  style.lastFlag = 1;
  std::memcpy(m_defaultMessageStyle, &style, sizeof style);
}

// A duration of 0 or less withdraws the message. Otherwise text and style are copied, so `style`
// must point to kMessageStyleBytes bytes or be null for the default; the clock starts with the
// first frame that draws the message, not here.
void CVideoEngine::ShowMessage(const std::wstring& text, int durationMs, const BYTE* style) {
  {
    std::lock_guard<std::timed_mutex> hold(m_infoMutex);
    if (durationMs <= 0) {
      m_messageShowing = 0;
      m_messageDuration = 0;
      m_messageStart = 0;
    } else {
      m_messageText = text;
      m_messageDuration = durationMs;
      m_messageStart = 0;
      std::memcpy(m_messageStyle, style != nullptr ? style : m_defaultMessageStyle, kMessageStyleBytes);
      m_messageShowing = 1;
    }
  }
  RequestNewFrame();
}

int CVideoEngine::DrawOverlay(BYTE* pixels, int width, int height) {
  std::wstring text;
  BYTE style[kMessageStyleBytes];
  bool due = false;
  {
    std::lock_guard<std::timed_mutex> hold(m_infoMutex);
    if (m_messageShowing != 0) {
      DWORD now = VideoEngineNow();
      if (now == 0) now = 1;  // 0 marks a message not drawn yet
      if (m_messageStart == 0) m_messageStart = now;
      // With a duration of 3000, the message is still due 2999 after its first frame and is
      // cleared at 3000.
      if (static_cast<int64_t>(now - m_messageStart) < m_messageDuration) {
        due = true;
        text = m_messageText;
        std::memcpy(style, m_messageStyle, sizeof style);
      } else {
        m_messageShowing = 0;
        m_messageDuration = 0;
        m_messageStart = 0;
      }
    }
  }
  if (due) {
    VideoMessageRenderer renderer = g_messageRenderer.load();
    // A due message without a renderer ends the overlay with 0; the mode's overlay is not drawn in
    // its place.
    if (renderer == nullptr) return 0;
    renderer(text, style, pixels, width, height);
    return 1;
  }
  // During a picture crossfade the mode's overlay is left out; RenderSlide resets and sets this
  // flag frame by frame.
  if (m_crossfadeRunning != 0) return 1;
  if (CVideoEngineState* mode = GetCurrentMode()) mode->DrawOverlay(pixels, width, height);
  return 1;
}

int CVideoEngine::IsCaptionShown() {
  // Source type 5 is the slide show, set in TakeSlideFolderRequest; the setting defaults to on,
  // and an empty caption counts as not shown.
  if (m_sourceType != 5) return 0;
  IVideoEngineHost* host = GetVideoEngineHost();
  if (host == nullptr || host->GetProfileInt(L"VideoEngine", L"BitmapCommentToScreen", 1) != 1) return 0;
  std::wstring caption;
  return GetInfoText(&caption) != 0 && !caption.empty() ? 1 : 0;
}

int CVideoEngine::DrawCaption(BYTE* pixels, int width, int height) {
  RECT placed{};
  int drawn = 0;
  std::wstring caption;
  VideoCaptionRenderer renderer = g_captionRenderer.load();
  if (pixels != nullptr && renderer != nullptr && IsCaptionShown() != 0 && GetInfoText(&caption) != 0) {
    // The slide show's text options (parameter 6) when it gave them, else
    // the style of the engine's messages.
    BYTE style[kMessageStyleBytes];
    if (GetAppliedValue(6, style, kMessageStyleBytes) == 0) std::memcpy(style, m_defaultMessageStyle, sizeof style);
    if (renderer(caption, style, pixels, width, height, &placed) != 0) RequestRedraw();
    drawn = 1;
  }
  std::lock_guard<std::timed_mutex> hold(m_infoMutex);
  // Clearing the rectangle when nothing was drawn stops IsOnCaption from reporting a caption that
  // is gone.
  m_captionPlaced = drawn != 0 ? placed : RECT{};
  return drawn;
}

int CVideoEngine::IsOnCaption(int x, int y) {
  RECT placed;
  {
    // Waits at most 50 ms, so a busy lock costs the caller a miss instead of a stall. The width
    // test below matters for a cleared rectangle, whose four edge tests the point 0,0 would pass.
    std::unique_lock<std::timed_mutex> hold(m_infoMutex, std::chrono::milliseconds(50));
    if (!hold.owns_lock()) return 0;
    placed = m_captionPlaced;
  }
  // The generator's rectangle holds its right and bottom edge.
  return x >= placed.left && x <= placed.right && y >= placed.top && y <= placed.bottom && placed.right > placed.left
             ? 1
             : 0;
}
