/*
 * Keeps a linked list of opened video files and hands out their decoded frames by source id.
 * AddSource gives the slot a new id, links a source under it and lets the source open its file
 * through a reader from the current factory. The slot's sourceId is the only tie between slot and
 * source, so GetFrame and GetSourceFormat look it up on each call. Each source holds one picture
 * buffer, which the next frame read overwrites.
 */
#include "video/VideoSources.h"

#include <atomic>
#include <cstring>
#include <new>

#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "platform/win32/files/PathMapping.h"
#include "video/OvvStream.h"
#include "video/PackedPicture.h"
#include "video/VideoFrames.h"
#include "video/VideoStream.h"
#include "video/files/MMVideoFile.h"

namespace {

// Through the file-system manager's frame access (OpenVideoFile): the
// program's own container through its own stream, every other file
// through FFmpeg's (CreateVideoStream).
std::unique_ptr<IVideoFileReader> MakeFileSystemReader() { return std::make_unique<CFileSystemVideoReader>(); }

std::atomic<VideoFileReaderFactory> g_readerFactory{&MakeFileSystemReader};

}  // namespace

// Returns the factory that was set before, so a caller can put it back. Sources already open keep
// the reader they have.
VideoFileReaderFactory SetVideoFileReaderFactory(VideoFileReaderFactory factory) {
  return g_readerFactory.exchange(factory != nullptr ? factory : &MakeFileSystemReader);
}

CVideoSource::~CVideoSource() {
  if (m_reader) m_reader->Close();
}

int CVideoSource::Open(const std::wstring& path, SVideoSlotSource* slot) {
  std::unique_ptr<IVideoFileReader> reader = g_readerFactory.load()();
  if (!reader || slot == nullptr || reader->Open(path, &m_format) != 0) return 0;
  // Checked before the slot is touched. A negative height is refused too, since the buffer size
  // below is computed from it.
  if (m_format.frameCount <= 0 || m_format.width <= 0 || m_format.height <= 0) {
    reader->Close();
    return 0;
  }
  slot->sourceId = m_id;
  slot->rate = m_format.rate;
  slot->width = m_format.width;
  slot->height = m_format.height;
  slot->firstFrame = 0;
  // For 100 frames the last frame is 99, while the further ranges end at 98.
  slot->lastFrame = m_format.frameCount - 1;
  for (int i = 0; i < SVideoSlotSource::kRanges; ++i) {
    slot->rangeStart[i] = 0;
    slot->rangeEnd[i] = m_format.frameCount - 2;
  }
  m_bufferSize = sizeof(BITMAPINFOHEADER) + size_t(PackedPictureStride(m_format.width, 24)) * size_t(m_format.height);
  m_buffer.reset(new (std::nothrow) BYTE[m_bufferSize]);
  if (!m_buffer) {
    reader->Close();
    return 0;
  }
  // The reader becomes a member only after the last check, so the failure paths above close it
  // themselves.
  m_reader = std::move(reader);
  m_lastFrameRead = -1;
  m_state = kOpen;
  return 1;
}

const BITMAPINFOHEADER* CVideoSource::GetFrame(int index) {
  if (m_state != kOpen) return nullptr;
  if (index == m_lastFrameRead) return reinterpret_cast<const BITMAPINFOHEADER*>(m_buffer.get());
  PerformanceProbe(ePerf_VideoEngine_GetFrame).Start();
  const int result = m_reader->ReadFrame(index, m_buffer.get(), m_bufferSize);
  PerformanceProbe(ePerf_VideoEngine_GetFrame).Stop();
  if (result != 0) {
    // The buffer may be partly overwritten by now; the state test at the top keeps it from being
    // handed out again.
    m_state = kFailed;
    return nullptr;
  }
  m_lastFrameRead = index;
  return reinterpret_cast<const BITMAPINFOHEADER*>(m_buffer.get());
}

// The move assignment takes m_next out of the old head before deleting that node, so each deletion
// frees just one.
CVideoSourceManager::~CVideoSourceManager() {
  // Unlinked one by one: a long list must not recurse through its nodes.
  while (m_head) m_head = std::move(m_head->m_next);
}

CVideoSource* CVideoSourceManager::Find(int id) {
  if (id == 0) return nullptr;
  for (CVideoSourceList* node = m_head.get(); node != nullptr; node = node->m_next.get())
    if (node->m_id == id) return node->m_source.get();
  return nullptr;
}

int CVideoSourceManager::AddSource(const std::wstring& path, SVideoSlotSource* slot) {
  if (slot == nullptr) return 0;
  if (slot->sourceId != 0) RemoveSource(slot);
  const int id = m_nextId++;
  // Set before opening, so that RemoveSource can find the source even if Open fails.
  slot->sourceId = id;
  auto node = std::make_unique<CVideoSourceList>(std::make_unique<CVideoSource>(id), id);
  CVideoSource* source = node->m_source.get();
  node->m_next = std::move(m_head);
  m_head = std::move(node);
  return source->Open(path, slot);
}

void CVideoSourceManager::RemoveSource(SVideoSlotSource* slot) {
  if (slot == nullptr) return;
  std::unique_ptr<CVideoSourceList>* link = &m_head;
  while (*link && (*link)->m_id != slot->sourceId) link = &(*link)->m_next;
  if (!*link) return;
  // The node is taken out first and its successor linked in its place, so deleting it does not
  // take the rest of the list along.
  std::unique_ptr<CVideoSourceList> gone = std::move(*link);
  *link = std::move(gone->m_next);
  gone.reset();
  slot->sourceId = 0;
}

const BITMAPINFOHEADER* CVideoSourceManager::GetFrame(int sourceId, int index) {
  CVideoSource* source = Find(sourceId);
  return source != nullptr ? source->GetFrame(index) : nullptr;
}

int CVideoSourceManager::GetSourceFormat(const SVideoSlotSource* slot, SVideoFormat* format) {
  CVideoSource* source = slot != nullptr ? Find(slot->sourceId) : nullptr;
  if (source == nullptr || format == nullptr) return 0;
  *format = source->m_format;
  return source->m_state == CVideoSource::kOpen ? 1 : 0;
}
