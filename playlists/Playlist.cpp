/*
 * Loads and saves the playlist document through a format object that is made for each call from
 * the format id and dropped afterwards. The reader fills the document passed to it, and the writer
 * takes its data from there. Items are kept in order and handed out one at a time through a
 * scratch copy.
 */
#include "playlists/Playlist.h"

#include <memory>

#include "playlists/FormatDebug.h"
#include "playlists/FormatOv.h"
#include "playlists/FormatXSPF.h"
#include "platform/win32/system/Time.h"

namespace OvPlaylist {

namespace {

std::unique_ptr<CFormatBase> NewFormat(int format) {
  switch (format) {
    case CPlaylist::eFormatOv:
      return std::make_unique<CFormatOv>();
    case CPlaylist::eFormatXSPF:
      return std::make_unique<CFormatXSPF>();
    case CPlaylist::eFormatDebug:
      return std::make_unique<CFormatDebug>();
    default:
      return nullptr;
  }
}

}  // namespace

bool CPlaylist::Load(const wchar_t* path, int format) {
  m_nFormat = format;
  RemoveAll();
  std::unique_ptr<CFormatBase> reader = NewFormat(format);
  if (!reader) return true;
  const bool ok = reader->Read(OvOSAL::OvURL(OvOSAL::OvString(path ? path : L"")), *this);
  // Only the own format has its version taken over; after the others it is 0, so no value from an
  // earlier load remains.
  m_wVersion = format == eFormatOv ? reader->GetVersion() : 0;
  return ok;
}

bool CPlaylist::Save(const wchar_t* path, int format) {
  m_nFormat = format;
  std::unique_ptr<CFormatBase> writer = NewFormat(format);
  if (!writer) return true;
  return writer->Write(OvOSAL::OvURL(OvOSAL::OvString(path ? path : L"")), *this);
}

const CItem& CPlaylist::GetItem(int index) {
  if (index >= 0 && index < GetCount())
    m_Scratch = m_Items[static_cast<size_t>(index)];
  else
    m_Scratch.Clear();
  return m_Scratch;
}

bool CPlaylist::AddItem(const CItem& item, int position) {
  const int count = GetCount();
  if (position == 0 && count == 0) return false;
  if (!AcceptItem(item)) return true;
  if (position >= 0 && position < count)
    m_Items.insert(m_Items.begin() + position, item);
  else
    m_Items.push_back(item);
  return true;
}

CPerformanceLogger::CPerformanceLogger(CPlaylist& playlist) : m_Playlist(playlist), m_dwStart(timeGetTime()) {}

// The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
// 32 ms.
CPerformanceLogger::~CPerformanceLogger() { m_Playlist.SetLastDuration(timeGetTime() - m_dwStart); }

}  // namespace OvPlaylist
