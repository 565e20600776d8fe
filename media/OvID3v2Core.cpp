/*
 * Loads the ID3v2 tag server from a DLL on first use and uses it to read, edit and write tags. A
 * caller gets a tag from OpenTag, ReadTag or CreateTag, changes it with the Set and Remove
 * methods, which work on the tag in memory, and stores it with WriteTagToFile; it owns the tag's
 * reference throughout. m_Lock guards loading and the calls on the shared manager, but not the
 * edits of a tag's frames, so a tag should stay with one thread at a time. References to tags and
 * frames must be released before the core unloads the DLL.
 */
#include "media/OvID3v2Core.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

#include "media/OvCompoundStream.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/process/Modules.h"

// SetComment and SetRating find the program's own frames by comparing with these exact strings.
// With a changed string, frames in files already tagged would no longer match and a second one
// would be added beside them.
const wchar_t* const COvID3v2Core::kOwnFieldName = L"_ORVcrtdField";
const wchar_t* const COvID3v2Core::kRatingOwner = L"_ORVcrtdField@sonvera.invalid";

namespace {

// The ID3v2 picture type of the front cover, the only picture the program
// replaces.
constexpr BYTE kFrontCover = 3;

// Releases a COM pointer when it goes out of scope.
template <class T>
struct Held {
  // Owns one reference. Out must be used only while p is null, or the old reference is lost, and a
  // Held must not be copied, as both copies would release.
  T* p = nullptr;
  ~Held() {
    if (p != nullptr) p->Release();
  }
  T** Out() { return &p; }
};

template <class Typed>
Typed* QueryTyped(IOvID3Frame* frame, REFIID iid) {
  void* typed = nullptr;
  if (frame == nullptr || FAILED(frame->QueryInterface(iid, &typed)) || typed == nullptr) return nullptr;
  return static_cast<Typed*>(typed);
}

// The first frame of the id whose typed interface `wanted` accepts (one
// reference), or null. Frames not held in typed form are passed over.
template <class Typed, class Wanted>
Typed* FindTyped(IOvID3Tag* tag, DWORD id, REFIID iid, Wanted wanted) {
  IOvID3Frame* frame = nullptr;
  HRESULT hr = tag->GetFirstFrame(id, &frame);
  while (hr == S_OK && frame != nullptr) {
    Typed* typed = QueryTyped<Typed>(frame, iid);
    frame->Release();
    frame = nullptr;
    if (typed != nullptr) {
      if (wanted(typed)) return typed;
      typed->Release();
    }
    hr = tag->GetNextFrame(id, &frame);
  }
  return nullptr;
}

// The four characters of a frame id as the tag server's number.
DWORD FrameIdOf(const char* id) {
  // The first character lands in the lowest byte: "TBPM" gives 0x4D504254. The BYTE casts keep
  // characters above 0x7F from sign-extending into the higher bytes. Four characters must be
  // readable.
  return DWORD(BYTE(id[0])) | DWORD(BYTE(id[1])) << 8 | DWORD(BYTE(id[2])) << 16 | DWORD(BYTE(id[3])) << 24;
}

}  // namespace

COvID3v2Core::COvID3v2Core(const wchar_t* libraryName) : m_strLibrary(libraryName != nullptr ? libraryName : L"") {}

COvID3v2Core::~COvID3v2Core() {
  OvOSAL::OvCriticalSectionLock hold(m_Lock);
  Unload();
}

COvID3v2Core& COvID3v2Core::GetInstance() {
  // The module layer is set up first so that it is torn down after the
  // core, whose destructor still frees the library.
  static const bool layerReady = GetModuleHandleW(nullptr) != nullptr;
  static COvID3v2Core core;
  (void)layerReady;
  return core;
}

LANGID COvID3v2Core::GetInterfaceLangId() { return GetUserDefaultUILanguage(); }

bool COvID3v2Core::Load() {
  OvOSAL::OvCriticalSectionLock hold(m_Lock);
  // One attempt per object: a failed load is remembered and answered with false from then on,
  // without trying the DLL again.
  if (m_bTried) return m_bLoaded;
  m_bTried = true;
  m_hLibrary = LoadLibraryW(m_strLibrary.c_str());
  if (m_hLibrary == nullptr) return false;
  m_pfnGetClassObject = reinterpret_cast<decltype(m_pfnGetClassObject)>(GetProcAddress(m_hLibrary, "DllGetClassObject"));
  m_pfnCanUnloadNow = reinterpret_cast<decltype(m_pfnCanUnloadNow)>(GetProcAddress(m_hLibrary, "DllCanUnloadNow"));
  bool ok = m_pfnGetClassObject != nullptr && m_pfnCanUnloadNow != nullptr;
  if (ok) {
    void* object = nullptr;
    ok = SUCCEEDED(m_pfnGetClassObject(CLSID_OvID3TagManager, IID_IClassFactory, &object)) && object != nullptr;
    if (ok) {
      auto* factory = static_cast<IUnknown*>(object);
      void* manager = nullptr;
      // The class object itself is asked for the manager interface; no CreateInstance takes place.
      // The manager has its own reference, so the factory can be released.
      ok = SUCCEEDED(factory->QueryInterface(IID_IOvID3TagManager, &manager)) && manager != nullptr;
      factory->Release();
      if (ok) m_pManager = static_cast<IOvID3TagManager*>(manager);
    }
  }
  if (ok) {
    WORD major = 0, minor = 0;
    // Any minor version will do: 1.7 passes, 2.0 is refused.
    ok = SUCCEEDED(m_pManager->GetVersion(&major, &minor)) && major == 1;
  }
  if (!ok) {
    // Before FreeLibrary, because the code of Release lives in the DLL.
    if (m_pManager != nullptr) m_pManager->Release();
    m_pManager = nullptr;
    FreeLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    m_pfnGetClassObject = nullptr;
    m_pfnCanUnloadNow = nullptr;
    return false;
  }
  m_bLoaded = true;
  return true;
}

// Called with m_Lock held. m_bTried stays set, so the library is not loaded again afterwards.
void COvID3v2Core::Unload() {
  if (!m_bLoaded) return;
  m_pManager->Release();
  m_pManager = nullptr;
  m_pfnCanUnloadNow();  // the answer does not matter at this point
  FreeLibrary(m_hLibrary);
  m_hLibrary = nullptr;
  m_bLoaded = false;
}

bool COvID3v2Core::IsAvailable() { return Load(); }

// True means the caller owns one reference to the tag. Every failure after the argument check
// leaves the pointer null.
bool COvID3v2Core::OpenTag(const wchar_t* path, IOvID3Tag** tag, bool readV1) {
  if (!Load() || path == nullptr || tag == nullptr) return false;
  *tag = nullptr;
  COvCompoundStream stream(path, true);
  if (FAILED(stream.GetStatus())) return false;
  HRESULT hr;
  {
    OvOSAL::OvCriticalSectionLock hold(m_Lock);
    hr = m_pManager->ReadTag(stream.GetReadStream(), tag, readV1 ? OVID3_V1_ALWAYS : OVID3_V1_NEVER,
                             stream.GetCallback());
  }
  stream.Close();
  if (hr != S_OK) {
    if (*tag != nullptr) (*tag)->Release();
    *tag = nullptr;
    return false;
  }
  return *tag != nullptr;
}

bool COvID3v2Core::ReadTag(OvDevEnv::IOvDevReadStream* stream, IOvID3Tag** tag, bool readV1) {
  if (!Load() || stream == nullptr || tag == nullptr) return false;
  *tag = nullptr;
  HRESULT hr;
  {
    OvOSAL::OvCriticalSectionLock hold(m_Lock);
    // The stream stays the caller's: it is neither closed nor released here, and the shared
    // callback refuses to create an output stream.
    hr = m_pManager->ReadTag(stream, tag, readV1 ? OVID3_V1_ALWAYS : OVID3_V1_NEVER, COvCompoundStream::GetReadCallback());
  }
  if (hr != S_OK) {
    if (*tag != nullptr) (*tag)->Release();
    *tag = nullptr;
    return false;
  }
  return *tag != nullptr;
}

bool COvID3v2Core::CreateTag(IOvID3Tag** tag) {
  if (!Load() || tag == nullptr) return false;
  *tag = nullptr;
  OvOSAL::OvCriticalSectionLock hold(m_Lock);
  return m_pManager->CreateTag(tag) == S_OK && *tag != nullptr;
}

// Takes one of three ways: a missing file is made with just the tag, a tag without frames forces a
// copy into a temporary file, and otherwise the server gets the file's own write stream and may
// ask the callback for a temporary one.
bool COvID3v2Core::WriteTagToFile(const wchar_t* path, IOvID3Tag* tag) {
  if (!Load() || path == nullptr || tag == nullptr) return false;
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return WriteTagToNewFile(path, tag);
  COvCompoundStream stream(path, false);
  if (FAILED(stream.GetStatus())) return false;
  HRESULT hr;
  if (!tag->HasFrames()) {
    // A tag without frames would make the server move the audio to the
    // start of the same file and leave the old tail behind it; the audio
    // is copied into a new file instead, which then replaces the old one.
    Held<OvDevEnv::IOvDevWriteStream> output;
    if (FAILED(stream.CreateOutputStream(output.Out()))) return false;
    OvOSAL::OvCriticalSectionLock hold(m_Lock);
    hr = m_pManager->WriteTag(stream.GetReadStream(), output.p, tag, FALSE, stream.GetCallback());
  } else {
    OvOSAL::OvCriticalSectionLock hold(m_Lock);
    hr = m_pManager->WriteTag(stream.GetReadStream(), stream.GetWriteStream(), tag, FALSE, stream.GetCallback());
  }
  // Called by hand although the destructor would do it, because a failed commit or move shows only
  // in this answer.
  HRESULT closed = stream.Close();
  return hr == S_OK && SUCCEEDED(closed);
}

bool COvID3v2Core::WriteTagToNewFile(const wchar_t* path, IOvID3Tag* tag) {
  if (!Load() || path == nullptr || tag == nullptr) return false;
  COvCompoundStream stream(path, false);
  if (FAILED(stream.GetStatus())) return false;
  HRESULT hr;
  {
    OvOSAL::OvCriticalSectionLock hold(m_Lock);
    hr = m_pManager->WriteTag(nullptr, stream.GetWriteStream(), tag, FALSE, nullptr);
  }
  HRESULT closed = stream.Close();
  return hr == S_OK && SUCCEEDED(closed);
}

// Needs a successful Load and a non-null tag, which the callers check. The caller gets a second,
// typed reference; the one from the creation ends with Held.
bool COvID3v2Core::NewFrame(IOvID3Tag* tag, const char* frameId, REFIID iid, void** typed) {
  *typed = nullptr;
  void* made = nullptr;
  {
    OvOSAL::OvCriticalSectionLock hold(m_Lock);
    if (FAILED(m_pManager->CreateFrame(frameId, iid, &made)) || made == nullptr) return false;
  }
  Held<IOvID3Frame> frame;
  // The pointer was asked for as iid, so iid must name an interface derived from IOvID3Frame for
  // this cast to hold.
  frame.p = static_cast<IOvID3Frame*>(made);
  if (FAILED(tag->AddFrame(frame.p))) return false;
  void* result = nullptr;
  if (FAILED(frame.p->QueryInterface(iid, &result)) || result == nullptr) return false;
  *typed = result;
  return true;
}

// Edits the first frame of the id if there is one, so repeated calls do not pile up duplicates.
// The caller owns the reference in typed.
template <class Typed>
bool COvID3v2Core::FirstOrNew(IOvID3Tag* tag, const char* frameId, REFIID iid, Typed** typed) {
  *typed = nullptr;
  Held<IOvID3Frame> frame;
  if (tag->GetFirstFrame(FrameIdOf(frameId), frame.Out()) == S_OK && frame.p != nullptr) {
    // A frame of this id that is not held in typed form cannot be set.
    *typed = QueryTyped<Typed>(frame.p, iid);
    return *typed != nullptr;
  }
  void* made = nullptr;
  if (!NewFrame(tag, frameId, iid, &made)) return false;
  *typed = static_cast<Typed*>(made);
  return true;
}

bool COvID3v2Core::SetText(IOvID3Tag* tag, const wchar_t* text, const char* frameId) {
  if (!Load() || tag == nullptr || text == nullptr || frameId == nullptr) return false;
  // An empty text is no value: the frame goes. Written, it would be a text
  // frame without its byte-order mark, which readers report as damaged.
  if (*text == 0) {
    const DWORD id = DWORD(BYTE(frameId[0])) | DWORD(BYTE(frameId[1])) << 8 | DWORD(BYTE(frameId[2])) << 16 |
                     DWORD(BYTE(frameId[3])) << 24;
    const HRESULT removed = tag->RemoveFrames(id);
    return SUCCEEDED(removed);
  }
  Held<IOvID3Frame_Text> frame;
  if (!FirstOrNew(tag, frameId, IID_IOvID3Frame_Text, frame.Out())) return false;
  // One string: the text and the empty string that ends the list.
  std::wstring strings(text);
  strings.push_back(L'\0');
  return frame.p->SetStrings(strings.c_str(), TRUE) == S_OK;
}

bool COvID3v2Core::RemoveFrames(IOvID3Tag* tag, const char* frameId) {
  if (!Load() || tag == nullptr || frameId == nullptr || std::strlen(frameId) != 4) return false;
  return SUCCEEDED(tag->RemoveFrames(FrameIdOf(frameId)));
}

// Removes at most one picture, the front cover if there is one and otherwise the first of any
// type. With a back cover followed by a front cover, the first call takes the front and a second
// call the back. No picture at all counts as success.
bool COvID3v2Core::RemovePicture(IOvID3Tag* tag) {
  if (!Load() || tag == nullptr) return false;
  const DWORD id = OvID3FrameId("APIC");
  Held<IOvID3Frame_Picture> shown;
  shown.p = FindTyped<IOvID3Frame_Picture>(tag, id, IID_IOvID3Frame_Picture, [](IOvID3Frame_Picture* typed) {
    return typed->GetPictureType() == kFrontCover;
  });
  if (shown.p == nullptr)
    shown.p = FindTyped<IOvID3Frame_Picture>(tag, id, IID_IOvID3Frame_Picture, [](IOvID3Frame_Picture*) { return true; });
  if (shown.p == nullptr) return true;
  return tag->RemoveFrame(shown.p) == S_OK;
}

// Replaces the frame by the digit runs in the text; all other characters only separate: "3/12"
// gives 3 and 12, "-5" gives 5, and a text without digits just removes the frame.
bool COvID3v2Core::SetNumbers(IOvID3Tag* tag, const wchar_t* text, const char* frameId) {
  if (!RemoveFrames(tag, frameId) || text == nullptr) return false;
  std::vector<ULONGLONG> numbers;
  for (const wchar_t* p = text; *p != 0;) {
    if (*p < L'0' || *p > L'9') {
      ++p;
      continue;
    }
    ULONGLONG value = 0;
    // Too many digits saturate, as the tag server's reading does.
    for (; *p >= L'0' && *p <= L'9'; ++p) {
      const ULONGLONG digit = ULONGLONG(*p - L'0');
      // Tests before multiplying, so nothing wraps: after 1844674407370955161 a 5 still fits and
      // gives the largest 64-bit value, while a 6 saturates. Once there, further digits leave it
      // there.
      value = value > (~0ull - digit) / 10 ? ~0ull : value * 10 + digit;
    }
    numbers.push_back(value);
  }
  if (numbers.empty()) return true;
  void* made = nullptr;
  if (!NewFrame(tag, frameId, IID_IOvID3Frame_Numeric, &made)) return false;
  Held<IOvID3Frame_Numeric> frame;
  frame.p = static_cast<IOvID3Frame_Numeric*>(made);
  // GetMaxIndex is the last valid index, hence <=. Numbers beyond it are dropped without an error.
  for (size_t i = 0; i < numbers.size() && i <= frame.p->GetMaxIndex(); ++i)
    if (frame.p->SetValue(numbers[i], DWORD(i)) != S_OK) return false;
  return true;
}

bool COvID3v2Core::SetBPM(IOvID3Tag* tag, float tempo) {
  if (!Load() || tag == nullptr) return false;
  Held<IOvID3Frame_Numeric> frame;
  if (!FirstOrNew(tag, "TBPM", IID_IOvID3Frame_Numeric, frame.Out())) return false;
  float whole = std::floor(tempo);
  // The test also keeps negative and NaN input from the conversion to unsigned, which is undefined
  // for them.
  ULONGLONG value = whole > 0 ? ULONGLONG(whole) : 0;
  // Rounds up from just above .44 and not from .5: 127.4 gives 127, 127.45 gives 128.
  if (float(tempo - whole) > 0.44f) ++value;
  return frame.p->SetValue(value, 0) == S_OK;
}

// Comments with another description are left alone; only the frame bearing kOwnFieldName is
// changed, or made if it is not there.
bool COvID3v2Core::SetComment(IOvID3Tag* tag, const wchar_t* text) {
  if (!Load() || tag == nullptr || text == nullptr) return false;
  const DWORD id = OvID3FrameId("COMM");
  Held<IOvID3Frame_FullText> own;
  own.p = FindTyped<IOvID3Frame_FullText>(tag, id, IID_IOvID3Frame_FullText, [](IOvID3Frame_FullText* comment) {
    LPCWSTR description = comment->GetDescription();
    return description != nullptr && std::wcscmp(description, kOwnFieldName) == 0;
  });
  LANGID language = GetInterfaceLangId();
  if (own.p == nullptr) {
    void* made = nullptr;
    if (!NewFrame(tag, "COMM", IID_IOvID3Frame_FullText, &made)) return false;
    own.p = static_cast<IOvID3Frame_FullText*>(made);
    if (own.p->SetLanguage(language) != S_OK) return false;
  } else if ((language & 0xFFFF) != 0) {
    // Reached only for a nonzero language id; with 0 the existing frame keeps its language.
    // SetLanguage is called just when the value differs or cannot be read.
    LANGID current = 0;
    if (FAILED(own.p->GetLanguage(&current)) || current != language) {
      if (own.p->SetLanguage(language) != S_OK) return false;
    }
  }
  return own.p->SetDescription(kOwnFieldName) == S_OK && own.p->SetText(text) == S_OK;
}

bool COvID3v2Core::SetRating(IOvID3Tag* tag, BYTE rating, LONG counter) {
  if (!Load() || tag == nullptr) return false;
  const DWORD id = OvID3FrameId("POPM");
  Held<IOvID3Frame_Popular> own;
  own.p = FindTyped<IOvID3Frame_Popular>(tag, id, IID_IOvID3Frame_Popular, [](IOvID3Frame_Popular* popular) {
    LPCWSTR owner = popular->GetOwner();
    return owner != nullptr && std::wcscmp(owner, kRatingOwner) == 0;
  });
  if (own.p == nullptr) {
    void* made = nullptr;
    if (!NewFrame(tag, "POPM", IID_IOvID3Frame_Popular, &made)) return false;
    own.p = static_cast<IOvID3Frame_Popular*>(made);
  }
  // The body is only complete after its last part: an intermediate
  // E_INVALIDARG is expected.
  HRESULT hr = own.p->SetRating(rating);
  if (hr != S_OK && hr != E_INVALIDARG) return false;
  hr = own.p->SetOwner(kRatingOwner);
  if (hr != S_OK && hr != E_INVALIDARG) return false;
  return own.p->SetCounter(ULONGLONG(LONGLONG(counter))) == S_OK;
}

// With addNew a further frame is added in every case; without it the first front cover is
// overwritten, or made when missing. Either way the picture gets the front cover type.
bool COvID3v2Core::SetPicture(IOvID3Tag* tag, const char* mimeType, const BYTE* bytes, DWORD size,
                              const wchar_t* description, bool addNew) {
  if (!Load() || tag == nullptr || mimeType == nullptr || bytes == nullptr || size == 0) return false;
  const DWORD id = OvID3FrameId("APIC");
  Held<IOvID3Frame_Picture> picture;
  if (!addNew) {
    picture.p = FindTyped<IOvID3Frame_Picture>(tag, id, IID_IOvID3Frame_Picture, [](IOvID3Frame_Picture* typed) {
      return typed->GetPictureType() == kFrontCover;
    });
  }
  if (picture.p == nullptr) {
    void* made = nullptr;
    if (!NewFrame(tag, "APIC", IID_IOvID3Frame_Picture, &made)) return false;
    picture.p = static_cast<IOvID3Frame_Picture*>(made);
  }
  auto partial = [](HRESULT hr) { return hr == S_OK || hr == E_INVALIDARG; };
  if (!partial(picture.p->SetDescription(description != nullptr ? description : L""))) return false;
  if (!partial(picture.p->SetPictureType(kFrontCover))) return false;
  if (!partial(picture.p->SetMimeType(mimeType))) return false;
  return picture.p->SetPictureData(bytes, size) == S_OK;
}

bool COvID3v2Core::SetTrack(IOvID3Tag* tag, int track, int total) {
  if (!Load() || tag == nullptr || track < 0) return false;
  Held<IOvID3Frame_Numeric> frame;
  if (!FirstOrNew(tag, "TRCK", IID_IOvID3Frame_Numeric, frame.Out())) return false;
  if (frame.p->SetValue(ULONGLONG(track), 0) != S_OK) return false;
  // -1 leaves the total alone: with track 5 on "3/12" only index 0 is set. A refused total does
  // not fail the call.
  if (total != -1) frame.p->SetValue(ULONGLONG(total), 1);
  return true;
}

bool COvID3v2Core::SetPlayCount(IOvID3Tag* tag, DWORD count) {
  if (!Load() || tag == nullptr) return false;
  Held<IOvID3Frame_PlayCount> frame;
  if (!FirstOrNew(tag, "PCNT", IID_IOvID3Frame_PlayCount, frame.Out())) return false;
  return frame.p->SetCounter(count) == S_OK;
}

bool COvID3v2Core::SetDate(IOvID3Tag* tag, const SYSTEMTIME& date) {
  if (!Load() || tag == nullptr) return false;
  Held<IOvID3Frame_Time> frame;
  if (!FirstOrNew(tag, "TDRC", IID_IOvID3Frame_Time, frame.Out())) return false;
  return frame.p->SetTime(&date) == S_OK;
}

bool COvID3v2Core::SetYear(IOvID3Tag* tag, WORD year) {
  // Month 0 marks the year-only date, which the time frame writes as the
  // year alone ("2019", not "2019-01-01T00:00:00").
  SYSTEMTIME date{};
  date.wYear = year;
  // Month 0 is not a valid SYSTEMTIME month, so this value must not go through the Windows time
  // conversions, which would reject it.
  date.wMonth = 0;
  date.wDay = 1;
  return SetDate(tag, date);
}
