/*
 * Answers the lists' cover tip requests and supplies the picture stored in the hovered file's tag.
 * IdOf turns a record into a small number, kept in one map from path to id and one from id to path
 * and name, and Request passes only that number on. The view comes back with it through ReadRecord
 * and LookUpCover, which work from the stored path and name and never touch the CFileInfo. Cover
 * data then runs from the opened tag through FindPicture and Decode into a COV_DIB.
 */
#include "mainwindow/FileCoverTip.h"

#include <cwctype>

#include "id3server/OvID3v2Interfaces.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "platform/com/Stream.h"
#include "platform/gdiplus/Gdiplus.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DIBLoaders.h"

namespace {

// Releases the held COM pointer at the end of the scope, so early returns need no Release of their
// own. Copying is forbidden because two holders would release the same reference twice.
template <class T>
struct Held {
  T* p = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (p != nullptr) p->Release();
  }
};

CSpeedCoverView* View() { return CSpeedCoverView::GetInstance(); }

// Front cover (type 3) first, else the first picture of the tag.
bool FindPicture(IOvID3Tag* tag, std::vector<BYTE>& bytes) {
  const DWORD id = OvID3FrameId("APIC");
  bool found = false;
  IOvID3Frame* frame = nullptr;
  HRESULT hr = tag->GetFirstFrame(id, &frame);
  // Only S_OK goes on; another success code such as S_FALSE ends the walk as well.
  while (hr == S_OK && frame != nullptr) {
    void* typed = nullptr;
    if (SUCCEEDED(frame->QueryInterface(IID_IOvID3Frame_Picture, &typed)) && typed != nullptr) {
      Held<IOvID3Frame_Picture> picture;
      picture.p = static_cast<IOvID3Frame_Picture*>(typed);
      DWORD size = 0;
      const BYTE* data = picture.p->GetPictureData(&size);
      // With pictures of types 0, 4 and 3 in this order, type 0 is taken first, type 4 is passed
      // over, and type 3 replaces the bytes and ends the search.
      if (data != nullptr && size > 0 && (!found || picture.p->GetPictureType() == 3)) {
        bytes.assign(data, data + size);
        found = true;
        if (picture.p->GetPictureType() == 3) {
          frame->Release();
          return true;
        }
      }
    }
    frame->Release();
    // Cleared so that a GetNextFrame that leaves the pointer alone ends the loop instead of
    // handing back the released frame.
    frame = nullptr;
    hr = tag->GetNextFrame(id, &frame);
  }
  return found;
}

std::shared_ptr<COV_DIB> Decode(const std::vector<BYTE>& bytes) {
  if (!ovlibs::graphics::EnsureGdiPlus()) return nullptr;
  IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  if (stream == nullptr) return nullptr;
  std::shared_ptr<COV_DIB> result;
  {
    // The inner block destroys the GDI+ picture before the stream's reference is released below.
    Gdiplus::Bitmap picture(stream);
    HBITMAP bitmap = nullptr;
    if (picture.GetLastStatus() == Gdiplus::Ok && picture.GetWidth() > 0 && picture.GetHeight() > 0 &&
        picture.GetHBITMAP(Gdiplus::Color(255, 255, 255), &bitmap) == Gdiplus::Ok && bitmap != nullptr) {
      auto dib = std::make_shared<COV_DIB>();
      // The DIB is handed out only if it loaded; the HBITMAP belongs to this function and is
      // deleted in either case.
      if (dib->LoadFromBitmap(bitmap)) result = std::move(dib);
      ::DeleteObject(bitmap);
    }
  }
  stream->Release();
  return result;
}

}  // namespace

CFileCoverTip::CFileCoverTip(COvID3v2Core* core) : m_pCore(core) {}

CFileCoverTip::~CFileCoverTip() {
  // Takes out only itself: a tip or source that was set in its place since then stays.
  if (GetListCoverTip() == this) SetListCoverTip(nullptr);
  if (GetSpeedCoverSource() == this) SetSpeedCoverSource(nullptr);
}

void CFileCoverTip::Install() {
  static CFileCoverTip tip;
  SetListCoverTip(&tip);
  SetSpeedCoverSource(&tip);
}

int CFileCoverTip::IdOf(CFileInfo* record) {
  if (record == nullptr) return -1;
  const wchar_t* path = record->GetPath();
  if (path == nullptr || *path == 0) return -1;
  std::wstring key(path);
  // "C:\Music\A.mp3" and "c:\music\a.MP3" become one key and share an id, while SFile keeps the
  // path as first given.
  for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(c));
  // One lock spans both the search and the insertion; otherwise two callers could give the same
  // path two ids.
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_ids.find(key);
  if (found != m_ids.end()) return found->second;
  // Ids count up from 1, so 0 and -1 never name a file, and Request can test for id > 0.
  const int id = m_nextId++;
  m_ids.emplace(key, id);
  SFile file;
  file.path = path;
  const wchar_t* name = record->GetName();
  file.name = name != nullptr ? name : L"";
  m_files.emplace(id, std::move(file));
  return id;
}

bool CFileCoverTip::FileOf(int itemId, SFile& file) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_files.find(itemId);
  if (found == m_files.end()) return false;
  // Copied out under the lock, so the caller can go on to read the tag without holding it.
  file = found->second;
  return true;
}

void CFileCoverTip::Request(CFileInfo* record, POINT screen) {
  const int id = IdOf(record);
  if (id > 0) View()->Request(id, screen);
}

int CFileCoverTip::GetState() {
  CSpeedCoverView* view = CSpeedCoverView::PeekInstance();
  return view != nullptr ? view->GetState() : eIdle;
}

bool CFileCoverTip::HandOver() { return View()->HandOver(); }

bool CFileCoverTip::Poll(HWND list) { return View()->Poll(list); }

void CFileCoverTip::Reset() {
  if (CSpeedCoverView* view = CSpeedCoverView::PeekInstance()) view->Reset();
}

bool CFileCoverTip::HideUnlessShowing(CFileInfo* record) {
  CSpeedCoverView* view = CSpeedCoverView::PeekInstance();
  if (view == nullptr) return false;
  // Without a record the view gets -1, which matches no file's id.
  return view->HideUnlessShowing(record != nullptr ? IdOf(record) : -1);
}

bool CFileCoverTip::ReadRecord(int itemId, CSpeedCoverRecord& record) {
  SFile file;
  if (!FileOf(itemId, file)) return false;
  record.name = file.name.empty() ? file.path.c_str() : file.name.c_str();
  return true;
}

ISpeedCoverSource::ECover CFileCoverTip::LookUpCover(int itemId, std::shared_ptr<COV_DIB>& cover) {
  cover.reset();
  SFile file;
  if (!FileOf(itemId, file)) return eNoCover;
  cover = ReadEmbeddedCover(file.path.c_str(), m_pCore != nullptr ? *m_pCore : COvID3v2Core::GetInstance());
  return cover ? eCoverFound : eNoCover;
}

void CFileCoverTip::GetDefaultCover(std::shared_ptr<COV_DIB>& cover) { cover.reset(); }

std::shared_ptr<COV_DIB> CFileCoverTip::ReadEmbeddedCover(const wchar_t* path, COvID3v2Core& core) {
  if (path == nullptr || !core.IsAvailable()) return nullptr;
  Held<IOvID3Tag> tag;
  if (!core.OpenTag(path, &tag.p, false) || tag.p == nullptr) return nullptr;
  std::vector<BYTE> bytes;
  if (!FindPicture(tag.p, bytes)) return nullptr;
  return Decode(bytes);
}
