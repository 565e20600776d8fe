/*
 * Creates tags and frames, reads tags from a caller's stream and writes them back, either into the
 * space in front of the audio or as a tag followed by a copy of the audio. Objects are handed out
 * with one reference already taken. GetClassObject makes the manager that offers these operations,
 * and CanUnloadNow answers from the server-wide count that the manager's AddRef and Release also
 * feed.
 */
#include "id3server/TagManager.h"

#include <cstring>
#include <new>
#include <vector>

#include "id3server/ID3Frame.h"
#include "id3server/ID3Tag.h"
#include "id3server/ServerModule.h"
#include "id3server/TypedFrames.h"

namespace {

constexpr DWORD kCopyBlock = 131072;
// ID3v2 stores a tag's size in four bytes of seven bits each, so 28 bits is the limit.
constexpr ULONGLONG kMaxTagSize = 0x0FFFFFFF;

// Whether two stream interfaces are one object: the same most-derived C++
// object, or the same COM identity when both answer IUnknown.
bool SameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return false;
  if (dynamic_cast<void*>(a) == dynamic_cast<void*>(b)) return true;
  void* first = nullptr;
  void* second = nullptr;
  bool same = false;
  if (SUCCEEDED(a->QueryInterface(IID_IUnknown, &first)) && first &&
      SUCCEEDED(b->QueryInterface(IID_IUnknown, &second)) && second) {
    same = first == second;
  }
  // Either pointer can still be null here: the second query is skipped when the first fails.
  if (first) static_cast<IUnknown*>(first)->Release();
  if (second) static_cast<IUnknown*>(second)->Release();
  return same;
}

}  // namespace

HRESULT COvID3TagManager::QueryInterface(REFIID riid, void** object) {
  if (!object || *object) return E_INVALIDARG;
  if (riid == IID_IOvID3TagManager) {
    *object = static_cast<IOvID3TagManager*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOTIMPL;
}

ULONG COvID3TagManager::AddRef() {
  OvID3v2::ServerAddRef();
  return ULONG(++refs_);
}

ULONG COvID3TagManager::Release() {
  // The count is kept in a local because the object may be gone by the return.
  LONG left = --refs_;
  OvID3v2::ServerRelease();
  if (left == 0) delete this;
  return ULONG(left);
}

HRESULT COvID3TagManager::CreateInstance(IUnknown*, REFIID riid, void** object) {
  return QueryInterface(riid, object);
}

// The lock nests, so each TRUE needs its own FALSE from the same thread.
HRESULT COvID3TagManager::LockServer(BOOL lock) {
  if (lock) {
    OvID3v2::EnterServerLock();
  } else {
    OvID3v2::LeaveServerLock();
  }
  return S_OK;
}

HRESULT COvID3TagManager::GetVersion(WORD* major, WORD* minor) {
  if (!major || !minor) return E_INVALIDARG;
  *major = 1;
  *minor = 0;
  return S_OK;
}

HRESULT COvID3TagManager::ReadTag(OvDevEnv::IOvDevReadStream* stream, IOvID3Tag** tag, DWORD v1Mode,
                                  IOvID3TagCallback* callback) {
  if (!stream || !tag || *tag) return E_INVALIDARG;
  COvID3Tag* read = nullptr;
  try {
    read = new COvID3Tag(stream, v1Mode, callback);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The reference is taken before the validity check so that Release can destroy a rejected tag.
  read->AddRef();
  if (!read->IsValid()) {
    read->Release();
    return E_FAIL;
  }
  *tag = read;
  return S_OK;
}

HRESULT COvID3TagManager::WriteTag(OvDevEnv::IOvDevReadStream* readStream, OvDevEnv::IOvDevWriteStream* writeStream,
                                   IOvID3Tag* tagInterface, BOOL unsynchronise, IOvID3TagCallback* callback) {
  if (!writeStream || !tagInterface) return E_INVALIDARG;
  // Writing needs members outside the interface, so another implementation of IOvID3Tag is
  // refused.
  auto* tag = dynamic_cast<COvID3Tag*>(tagInterface);
  if (!tag || !tag->IsValid()) return E_INVALIDARG;
  if (tag->V2Present() && !tag->IsModified()) return S_OK;

  ULONGLONG audioStart = 0;
  bool noCopy = readStream == nullptr;
  if (readStream) {
    // Such a tag's own audio start is not relied on. A temporary tag parsed from the stream gives
    // the offset and also shows whether the file already holds equal content, in which case
    // nothing is written.
    if (!tag->V2Present()) {
      COvID3Tag* current = nullptr;
      try {
        current = new COvID3Tag(readStream, OVID3_V1_NEVER, nullptr);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      current->AddRef();
      bool equal = current->IsEqual(*tag);
      audioStart = current->AudioStart();
      current->Release();
      if (equal) return S_OK;
    } else {
      audioStart = tag->AudioStart();
    }
  }

  tag->SetUnsynchroniseOnWrite(unsynchronise != FALSE);
  LONGLONG room = -1;
  bool inPlace = false;
  OvDevEnv::IOvDevWriteStream* created = nullptr;
  // Refers to the pointer itself, so a stream created later is released on every return path.
  struct ReleaseCreated {
    OvDevEnv::IOvDevWriteStream*& stream;
    ~ReleaseCreated() {
      if (stream) stream->Release();
    }
  } releaseCreated{created};

  if (callback && tag->HasFrames()) {
    ULONGLONG writeSize = tag->GetWriteSize();
    if (writeSize > kMaxTagSize) return E_FAIL;
    // With audio at 4096, a tag of 3000 bytes is written in place with room 4096, and the audio
    // stays put. A tag of 5000 bytes needs a new stream, with 5000 + 1250 = 6250 bytes proposed as
    // room.
    if (audioStart >= writeSize) {
      inPlace = true;
      room = LONGLONG(audioStart);
    } else {
      if (callback->CreateOutputStream(&created) != 0 || !created) return E_UNEXPECTED;
      writeStream = created;
      LONGLONG proposed = LONGLONG(writeSize + writeSize / 4);
      if (callback->ChoosePaddedSize(writeSize, &proposed) != 0) return E_UNEXPECTED;
      room = proposed;
      // The callback may have changed the proposal: too large a room is capped, and one smaller
      // than the tag falls back to no room at all.
      if (room >= 0x10000000) room = 0x0FFFFFFF;
      if (room < LONGLONG(writeSize)) room = -1;
    }
  }

  // Copying the audio behind a new tag into the stream it is read from
  // would overwrite the audio before it is read: refused.
  if (!inPlace && !noCopy && SameObject(readStream, writeStream)) return E_INVALIDARG;

  ULONGLONG position = 0;
  if (FAILED(writeStream->Seek(0, 0, &position))) return E_FAIL;
  // A tag without frames writes nothing, so the output is then the audio alone.
  if (tag->HasFrames() && !tag->Serialise(writeStream, room)) return E_FAIL;
  if (inPlace || noCopy) return S_OK;

  if (FAILED(readStream->Seek(LONGLONG(audioStart), 0, &position)) || position != audioStart) return E_FAIL;
  std::vector<BYTE> buffer;
  try {
    buffer.resize(kCopyBlock);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HRESULT result = S_OK;
  for (;;) {
    DWORD got = 0;
    result = readStream->Read(buffer.data(), kCopyBlock, &got);
    if (FAILED(result)) break;
    DWORD written = 0;
    result = writeStream->Write(buffer.data(), got, &written);
    if (FAILED(result)) break;
    if (written < got) {
      result = E_FAIL;
      break;
    }
    // A short read counts as the end of the stream, so Read must fill the block until then. Audio
    // of exactly 262144 bytes takes a third round that reads and writes 0 bytes.
    if (got < kCopyBlock) break;
  }
  return result;
}

HRESULT COvID3TagManager::CreateTag(IOvID3Tag** tag) {
  if (!tag || *tag) return E_INVALIDARG;
  OvID3v2::ServerLockHolder hold;
  auto* created = new (std::nothrow) COvID3Tag();
  if (!created) return E_OUTOFMEMORY;
  created->AddRef();
  *tag = created;
  return S_OK;
}

HRESULT COvID3TagManager::CreateFrame(LPCSTR frameId, REFIID iid, void** frame) {
  if (!frame || *frame || !frameId || !*frameId) return E_INVALIDARG;
  // Longer strings pass, but only the first four characters count. "TIT2" becomes 0x32544954.
  if (strnlen(frameId, 4) < 4) return E_INVALIDARG;
  DWORD id = DWORD(BYTE(frameId[0])) | DWORD(BYTE(frameId[1])) << 8 | DWORD(BYTE(frameId[2])) << 16 |
             DWORD(BYTE(frameId[3])) << 24;
  const IID* typed = TypedInterfaceForId(id);
  IID wanted = typed ? *typed : IID_IOvID3Frame;
  // The id alone decides the interface; a caller's iid can only confirm it.
  if (iid != GUID_NULL && iid != wanted) return E_INVALIDARG;
  OvID3v2::ServerLockHolder hold;
  IOvID3Frame* made = nullptr;
  if (wanted == IID_IOvID3Frame) {
    made = new (std::nothrow) COvID3Frame(id);
    if (!made) return E_OUTOFMEMORY;
  } else {
    made = CreateTypedFrame(wanted, nullptr, id);
    if (!made) return E_NOINTERFACE;
  }
  made->AddRef();
  *frame = made;
  return S_OK;
}

namespace OvID3v2 {

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (clsid != CLSID_OvID3TagManager && riid != IID_IClassFactory) return E_NOTIMPL;
  if (!object || *object) return E_INVALIDARG;
  ServerLockHolder hold;
  auto* manager = new (std::nothrow) COvID3TagManager();
  if (!manager) return E_FAIL;
  manager->AddRef();
  *object = static_cast<IOvID3TagManager*>(manager);
  return S_OK;
}

// Reading the count takes the server lock, so this waits while another thread holds it.
HRESULT CanUnloadNow() { return ServerReferenceCount() == 0 ? S_OK : S_FALSE; }

}  // namespace OvID3v2
