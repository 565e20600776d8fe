#pragma once
// What the voice read-ahead needs of the file side: a reader with a fill
// thread that decodes requested blocks into a buffer in the background, the
// file object that supplies the reader and the head of the file, and the
// hook through which loaded blocks are offered to block listeners (the
// waveform views).

#include <cstdint>

#include "platform/win32/base/Types.h"

class CAudioBuffer;

// One asynchronous block read. The fill thread sets the state to 2 when it
// starts and to 3 when the frames are in the buffer, each time holding the
// slot mutex.
struct BlockRequest {
  enum EState : int32_t { eFree = 0, eQueued = 1, eReading = 2, eRead = 3 };
  HANDLE mutex;
  int32_t state;
  uint32_t offset;        // frames into the target buffer
  uint32_t frames;
  uint32_t filePosition;  // file frame of the block's first frame
};

// The reader of a streamed file (16-bit stereo frames).
class IVoiceReader {
 public:
  virtual ~IVoiceReader() = default;
  virtual int64_t GetLengthInFrames() = 0;
  // Posts the request to the fill thread; 0 when queued.
  virtual int QueueBlockRead(BlockRequest* request, CAudioBuffer* target, int priority) = 0;
};

// The file a voice streams: its reader, the head buffer holding the first
// buffer-full of the file (read when the file was loaded), the file frame
// of the head's first frame and the key under which loaded blocks are
// offered to block listeners.
class IVoiceFile {
 public:
  virtual ~IVoiceFile() = default;
  virtual IVoiceReader* GetVoiceReader() = 0;
  virtual CAudioBuffer* GetHeadBuffer() = 0;
  virtual int64_t GetHeadFilePosition() = 0;
  virtual int GetOwnerKey() = 0;
};

// 0 when queued; 1 when the reader, the request, its frame count or the
// buffer is missing.
int RequestBlockRead(IVoiceReader* reader, BlockRequest* request, CAudioBuffer* target, int priority);

// Offers a loaded block to the block listeners; true when one took it.
bool NotifyBlockLoaded(int key, CAudioBuffer* buffer, uint32_t offset, uint32_t frames, uint32_t filePosition);
// The listeners' side registers here (null to remove).
typedef bool (*BlockLoadedHandler)(void* context, int key, CAudioBuffer* buffer, uint32_t offset, uint32_t frames,
                                   uint32_t filePosition);
void SetBlockLoadedHandler(BlockLoadedHandler handler, void* context);
