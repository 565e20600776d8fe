#pragma once
// The video files that the video slots of an arrangement play: one opened
// source per slot, its decoded frames handed out by source id. Used by the
// engine thread only.

#include <memory>
#include <string>

#include "platform/win32/gdi/GdiTypes.h"

// What a reader reports when it opens a file.
struct SVideoFormat {
  int width = 0;
  int height = 0;
  int rate = 0;        // frames per second
  int frameCount = 0;
  int fifth = 0;
};

// Reads the frames of one video file; the default reads through the
// file-system manager's frame access (video/files/MMVideoFile.h).
class IVideoFileReader {
 public:
  virtual ~IVideoFileReader() = default;
  // 0 on success, filling the format.
  virtual int Open(const std::wstring& path, SVideoFormat* format) = 0;
  // Frame `index` as a packed 24-bit picture into `buffer` (`size` bytes:
  // header and rows); 0 on success.
  virtual int ReadFrame(int index, BYTE* buffer, size_t size) = 0;
  virtual void Close() = 0;
};
using VideoFileReaderFactory = std::unique_ptr<IVideoFileReader> (*)();
// Null puts the default reader back.
VideoFileReaderFactory SetVideoFileReaderFactory(VideoFileReaderFactory factory);

// The fields of a video slot that opening its source fills.
struct SVideoSlotSource {
  int sourceId = 0;  // 0: none
  int rate = 0;
  int width = 0;
  int height = 0;
  int firstFrame = 0;
  int lastFrame = 0;
  // The slot's further ranges.
  static constexpr int kRanges = 3;
  int rangeStart[kRanges] = {};
  int rangeEnd[kRanges] = {};
};

class CVideoSource {
 public:
  enum EState { kCreated = 0, kOpen = 2, kFailed = 3 };
  explicit CVideoSource(int id) : m_id(id) {}
  virtual ~CVideoSource();
  CVideoSource(const CVideoSource&) = delete;
  CVideoSource& operator=(const CVideoSource&) = delete;

  // 1 when open; the slot's fields are filled then.
  int Open(const std::wstring& path, SVideoSlotSource* slot);
  // The frame (a packed 24-bit picture owned by the source) or null. The
  // same index twice reads the file once; a failed read fails the source
  // for good.
  const BITMAPINFOHEADER* GetFrame(int index);

  int m_state = kCreated;
  int m_lastFrameRead = -1;
  SVideoFormat m_format;
  int m_id;

 private:
  std::unique_ptr<IVideoFileReader> m_reader;
  std::unique_ptr<BYTE[]> m_buffer;
  size_t m_bufferSize = 0;
};

class CVideoSourceList {
 public:
  CVideoSourceList(std::unique_ptr<CVideoSource> source, int id) : m_source(std::move(source)), m_id(id) {}
  virtual ~CVideoSourceList() = default;
  std::unique_ptr<CVideoSource> m_source;
  std::unique_ptr<CVideoSourceList> m_next;
  int m_id;
};

class CVideoSourceManager {
 public:
  CVideoSourceManager() = default;
  virtual ~CVideoSourceManager();
  CVideoSourceManager(const CVideoSourceManager&) = delete;
  CVideoSourceManager& operator=(const CVideoSourceManager&) = delete;

  // Opens a source for the slot (removing the slot's old one first) under
  // a new id; 1 when open. A source that did not open stays listed, without
  // frames, until the slot's source is removed.
  int AddSource(const std::wstring& path, SVideoSlotSource* slot);
  // Deletes the slot's source and sets its id to 0.
  void RemoveSource(SVideoSlotSource* slot);
  const BITMAPINFOHEADER* GetFrame(int sourceId, int index);
  // 1 and the format when the slot's source is open; 0 (out untouched)
  // for an id that is not listed.
  int GetSourceFormat(const SVideoSlotSource* slot, SVideoFormat* format);

 private:
  CVideoSource* Find(int id);
  std::unique_ptr<CVideoSourceList> m_head;
  int m_nextId = 1;
};
