// Editable streams: a list of segments, each a run of samples of a file
// stream. Cutting, copying and pasting only rearrange segments; reads and
// frames go to the file streams behind them.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/vfw/Vfw.h"
#include "platform/vfw/detail/StreamImpl.h"

namespace {

using sonvera::vfw::detail::IID_SonveraAviStream;
using sonvera::vfw::detail::ImplOf;
using sonvera::vfw::detail::StreamImpl;

// Samples first up to, but not including, first + count of source. Lists built through Append hold
// only segments with a positive count.
struct Segment {
  StreamImpl* source;  // a file stream, one reference held by the list
  LONG first;          // in the source's own sample numbers
  LONG count;
};

// An ordered list that maps offsets to source samples and owns one reference per segment, not per
// source. It has no lock of its own; EditStream calls it under mutex_ for its live list, and
// EditFrames works on a private copy.
class Segments {
 public:
  Segments() = default;
  Segments(const Segments& other) : list_(other.list_) {
    // The vector copy duplicated only raw pointers, so each copied segment needs its own reference
    // to match the Release in Clear.
    for (auto& p : list_) p.source->AddRef();
  }
  Segments& operator=(const Segments&) = delete;
  ~Segments() { Clear(); }
  void Clear() {
    for (auto& p : list_) p.source->Release();
    list_.clear();
  }
  LONG Length() const {
    LONG n = 0;
    for (auto& p : list_) n += p.count;
    return n;
  }
  // The segment holding offset `at` (0-based in this list) and the offset in it.
  const Segment* Find(LONG at, LONG& inSegment) const {
    // Walks the list, taking each passed segment's count off `at`. With counts 10 and 5, offset 12
    // gives the second segment and inSegment 2. `at` must not be negative, as a negative offset
    // would match the first segment; callers check against the start first. Null means at or past
    // the end, with inSegment left unset.
    for (auto& p : list_) {
      if (at < p.count) {
        inSegment = at;
        return &p;
      }
      at -= p.count;
    }
    return nullptr;
  }
  void Append(StreamImpl* source, LONG first, LONG count) {
    if (count <= 0) return;
    // A run that continues the last segment in the same source extends it: {S, 0, 10} followed by
    // (S, 10, 5) becomes {S, 0, 15}. The segment's existing reference covers the longer run, so no
    // AddRef is made. This also rejoins pieces that a split had separated.
    if (!list_.empty() && list_.back().source == source && list_.back().first + list_.back().count == first) {
      list_.back().count += count;
      return;
    }
    source->AddRef();
    list_.push_back({source, first, count});
  }
  // The segments of offsets [from, from + count) of this list.
  void CopyRange(LONG from, LONG count, Segments& out) const {
    // `at` is the list offset where the current segment begins, and lo..hi is its overlap with the
    // wanted range. For segments {A, 0, 10} and {B, 20, 10}, CopyRange(8, 5) appends (A, 8, 2) and
    // (B, 20, 3). `out` is added to, not cleared, and must be a different list because Append may
    // grow it during the walk. A zero or negative count copies nothing.
    LONG at = 0;
    for (auto& p : list_) {
      LONG lo = std::max(from, at), hi = std::min(from + count, at + p.count);
      if (lo < hi) out.Append(p.source, p.first + (lo - at), hi - lo);
      at += p.count;
    }
  }
  void Remove(LONG from, LONG count) {
    // Both remainders are copied out before Clear, and their references keep the sources alive
    // while the list is empty. Removing 3 at offset 4 from {S, 0, 10} leaves {S, 0, 4} and {S, 7,
    // 3}.
    Segments before, after;
    CopyRange(0, from, before);
    CopyRange(from + count, Length() - from - count, after);
    Clear();
    Splice(before);
    Splice(after);
  }
  // Splits the list at `at` and rebuilds it around `what`. `what` must not be this same list,
  // since Clear would empty it before it is spliced in.
  void Insert(LONG at, const Segments& what) {
    Segments before, after;
    CopyRange(0, at, before);
    CopyRange(at, Length() - at, after);
    Clear();
    Splice(before);
    Splice(what);
    Splice(after);
  }
  const std::vector<Segment>& List() const { return list_; }

 private:
  void Splice(const Segments& other) {
    for (auto& p : other.list_) Append(p.source, p.first, p.count);
  }
  std::vector<Segment> list_;
};

class EditStream;
EditStream* AsEdit(StreamImpl* impl);

// Frames of an edited stream: one reader per file stream behind it.
class EditFrames final : public IGetFrame {
 public:
  EditFrames(const Segments& segments, LONG start, const BITMAPINFOHEADER* wanted)
      : segments_(segments), start_(start), hasWanted_(wanted != nullptr) {
    // The header is copied because Open uses it after the constructor has returned.
    if (wanted) wanted_ = *wanted;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IGetFrame) {
      *out = static_cast<IGetFrame*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // False when a file stream behind the list cannot give frames.
  bool Open() {
    for (auto& p : segments_.List()) {
      // Several segments may come from one source; they share a single reader, keyed by the source
      // pointer.
      if (readers_.count(p.source)) continue;
      PGETFRAME r = p.source->OpenFrames(hasWanted_ ? &wanted_ : nullptr);
      // Readers opened so far stay in the map and are released by the destructor.
      if (!r) return false;
      readers_[p.source] = r;
    }
    return true;
  }
  LPVOID STDMETHODCALLTYPE GetFrame(LONG pos) override {
    std::lock_guard<std::mutex> lock(mutex_);
    LONG in = 0;
    // Positions count from start_, while Find wants offsets from 0. With start_ 5 and a first
    // segment {S, 100, 10}, position 8 is offset 3 and asks S for frame 103.
    const Segment* p = pos >= start_ ? segments_.Find(pos - start_, in) : nullptr;
    if (!p) return nullptr;
    auto it = readers_.find(p->source);
    return it == readers_.end() ? nullptr : it->second->GetFrame(p->first + in);
  }
  HRESULT STDMETHODCALLTYPE Begin(LONG, LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE End() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFormat(LPBITMAPINFOHEADER wanted, LPVOID buffer, int x, int y, int dx,
                                      int dy) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The format goes to each reader, since the next frame may come from any segment.
    for (auto& r : readers_) {
      HRESULT hr = r.second->SetFormat(wanted, buffer, x, y, dx, dy);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

 private:
  ~EditFrames() {
    // Runs before the members are destroyed, so the readers go while segments_ still holds
    // references to their sources.
    for (auto& r : readers_) r.second->Release();
  }
  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;
  Segments segments_;
  LONG start_;
  bool hasWanted_;
  BITMAPINFOHEADER wanted_{};
  std::map<StreamImpl*, PGETFRAME> readers_;
};

// One object with two COM faces over one reference count. Segments point at the underlying
// streams, never at another EditStream: pasting or wrapping an editable stream takes over its
// segments instead. Reads therefore pass through one level of editing, however often material has
// been cut and pasted. dwStart and fccType stay as constructed.
class EditStream final : public StreamImpl, public IAVIEditStream {
 public:
  // A stream over `segments`, described as `info` says (its length follows
  // the segments).
  EditStream(const AVISTREAMINFOW& info, const Segments& segments, StreamImpl* formatSource)
      : info_(info), segments_(segments), formatSource_(formatSource) {
    // Held apart from the segments' references, so the format can still be read after every sample
    // has been cut.
    formatSource_->AddRef();
    info_.dwLength = static_cast<DWORD>(segments_.Length());
  }

  // IUnknown, shared by both faces.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // IUnknown is answered with the StreamImpl face whichever face is asked, as COM requires one
    // identity pointer per object.
    if (riid == IID_IUnknown || riid == IID_IAVIStream || riid == IID_SonveraAviStream)
      *out = static_cast<StreamImpl*>(this);
    else if (riid == IID_IAVIEditStream)
      *out = static_cast<IAVIEditStream*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IAVIStream
  HRESULT STDMETHODCALLTYPE Create(LPARAM, LPARAM) override { return AVIERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* info, LONG size) override {
    // A negative size must be stopped here: converted to size_t below it would become huge and let
    // the whole record be copied. A small size gives a truncated record.
    if (!info || size < 0) return AVIERR_BADPARAM;
    std::lock_guard<std::mutex> lock(mutex_);
    std::memcpy(info, &info_, std::min<size_t>(size, sizeof(info_)));
    return AVIERR_OK;
  }
  LONG STDMETHODCALLTYPE FindSample(LONG pos, LONG flags) override {
    std::lock_guard<std::mutex> lock(mutex_);
    LONG in = 0;
    const Segment* p = pos >= Start() ? segments_.Find(pos - Start(), in) : nullptr;
    if (!p) return -1;
    LONG found = p->source->FindSample(p->first + in, flags);
    // A length is not a position and a negative result means nothing was found, so neither is
    // renumbered.
    if ((flags & FIND_RET) == FIND_LENGTH || found < 0) return found;
    // Back into this stream's numbering; a key frame outside the segment
    // counts as the segment's edge (the reader decodes up to it).
    found = std::clamp(found, p->first, p->first + p->count - 1);
    // pos - in is where the segment begins in this stream. For a segment {S, 100, 50} beginning at
    // 50, position 70 asks S about 120; a key frame at 90 is clamped to 100, and the answer is 50.
    return pos - in + (found - p->first);
  }
  HRESULT STDMETHODCALLTYPE ReadFormat(LONG pos, LPVOID format, LONG* size) override {
    return formatSource_->ReadFormat(pos, format, size);
  }
  HRESULT STDMETHODCALLTYPE SetFormat(LONG, LPVOID, LONG) override { return AVIERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE Read(LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                                 LONG* samplesRead) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared first so that every failure below leaves zero counts.
    if (bytes) *bytes = 0;
    if (samplesRead) *samplesRead = 0;
    if (start < Start()) return AVIERR_BADPARAM;
    LONG done = 0, doneBytes = 0;
    LONG end = Start() + segments_.Length();
    LONG want = samples == AVISTREAMREAD_CONVENIENT ? end - start : samples;
    if (want < 0 || bufferSize < 0) return AVIERR_BADPARAM;
    // Each pass reads from one segment. With start 0 and segments {A, 0, 10} and {B, 5, 10},
    // reading 6 samples from 8 takes 2 from A at 8, then 4 from B at 5. The position is looked up
    // again each time, as `done` moves on by what the source really gave.
    while (done < want && start + done < end) {
      LONG in = 0;
      const Segment* p = segments_.Find(start + done - Start(), in);
      if (!p) break;
      LONG n = std::min(want - done, p->count - in);
      LONG b = 0, s = 0;
      HRESULT hr = p->source->Read(p->first + in, n, buffer ? static_cast<BYTE*>(buffer) + doneBytes : nullptr,
                                   buffer ? bufferSize - doneBytes : 0, &b, &s);
      if (FAILED(hr)) {
        // An error counts only if nothing was read yet. Later, for instance when the rest of the
        // buffer is too small for the next segment, the samples already copied are returned as a
        // success.
        if (done == 0) return hr;
        break;
      }
      if (s == 0) break;
      done += s;
      doneBytes += b;
      // A convenient read ends after one source read. A short read ends the loop too, because the
      // source gave less than this segment's share and going on would retry the same spot.
      if (samples == AVISTREAMREAD_CONVENIENT || s < n) break;
    }
    if (bytes) *bytes = doneBytes;
    if (samplesRead) *samplesRead = done;
    return AVIERR_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) override {
    return AVIERR_UNSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE Delete(LONG start, LONG samples) override {
    PAVISTREAM cut = nullptr;
    // start and samples are this method's own copies, so the clipping done by Cut does not reach
    // the caller. The removed part is dropped at once.
    HRESULT hr = Cut(&start, &samples, &cut);
    if (cut) cut->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE ReadData(DWORD, LPVOID, LONG*) override { return AVIERR_NODATA; }
  HRESULT STDMETHODCALLTYPE WriteData(DWORD, LPVOID, LONG) override { return AVIERR_UNSUPPORTED; }
  // The stream's description; its length stays that of its samples.
  HRESULT STDMETHODCALLTYPE SetInfo(AVISTREAMINFOW* info, LONG size) override {
    // Unlike Info, this needs the full record. Type, rate, start and length in it are ignored.
    // This one override serves both interfaces.
    if (!info || size < static_cast<LONG>(sizeof(AVISTREAMINFOW))) return AVIERR_BADSIZE;
    std::lock_guard<std::mutex> lock(mutex_);
    info_.wPriority = info->wPriority;
    info_.wLanguage = info->wLanguage;
    info_.dwQuality = info->dwQuality;
    info_.rcFrame = info->rcFrame;
    std::memcpy(info_.szName, info->szName, sizeof(info_.szName));
    info_.szName[63] = 0;
    ++info_.dwEditCount;
    return AVIERR_OK;
  }

  // IAVIEditStream
  HRESULT STDMETHODCALLTYPE Cut(LONG* start, LONG* length, PAVISTREAM* result) override {
    // Copy does the checking, and clips *length to the end of the stream, before anything is
    // removed. If it fails, even for lack of memory for the result, the segments stay as they
    // were.
    HRESULT hr = Copy(start, length, result);
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(mutex_);
    segments_.Remove(*start - Start(), *length);
    Changed();
    return AVIERR_OK;
  }
  HRESULT STDMETHODCALLTYPE Copy(LONG* start, LONG* length, PAVISTREAM* result) override {
    if (result) *result = nullptr;
    if (!start || !length) return AVIERR_BADPARAM;
    std::lock_guard<std::mutex> lock(mutex_);
    LONG len = segments_.Length();
    LONG from = *start - Start();
    if (from < 0 || from >= len || *length <= 0) return AVIERR_BADPARAM;
    *length = std::min(*length, len - from);
    if (result) {
      Segments part;
      segments_.CopyRange(from, *length, part);
      // The new stream keeps dwStart, so its numbering begins where this stream's does and not at
      // the cut position. Its length is recomputed by the constructor, and its edit count starts
      // at 0.
      AVISTREAMINFOW info = info_;
      info.dwEditCount = 0;
      auto* copy = new (std::nothrow) EditStream(info, part, formatSource_);
      if (!copy) return AVIERR_MEMORY;
      *result = static_cast<StreamImpl*>(copy);
    }
    return AVIERR_OK;
  }
  HRESULT STDMETHODCALLTYPE Paste(LONG* pos, LONG* length, PAVISTREAM source, LONG start, LONG count) override {
    if (!pos || !length) return AVIERR_BADPARAM;
    StreamImpl* impl = ImplOf(source);
    if (!impl) return AVIERR_BADHANDLE;
    AVISTREAMINFOW theirs{};
    // Called before mutex_ is taken: `source` may be this very stream, whose Info locks the same
    // non-recursive mutex.
    if (FAILED(impl->Info(&theirs, sizeof(theirs)))) return AVIERR_BADHANDLE;
    // Segments of one stream share one format: sound must match byte for
    // byte; pictures of any size can follow each other (frames are made to
    // the reader's size).
    if (theirs.fccType != info_.fccType) return AVIERR_UNSUPPORTED;
    if (theirs.fccType != streamtypeVIDEO && !SameFormat(impl)) return AVIERR_UNSUPPORTED;
    LONG theirEnd = static_cast<LONG>(theirs.dwStart + theirs.dwLength);
    // A negative count means up to the end: from 5 in a stream that ends at 20 it becomes 15.
    if (count < 0) count = theirEnd - start;
    if (start < static_cast<LONG>(theirs.dwStart) || count <= 0 || start + count > theirEnd) return AVIERR_BADPARAM;
    // The range is gathered in a separate list first, which lets a stream be pasted into itself.
    // The source's lock is released before this stream's is taken below, so two streams pasted
    // into each other on two threads cannot deadlock.
    Segments add;
    if (EditStream* edit = AsEdit(impl)) {
      if (edit == this) {
        std::lock_guard<std::mutex> lock(mutex_);
        segments_.CopyRange(start - Start(), count, add);
      } else {
        edit->CopySegments(start, count, add);
      }
    } else {
      add.Append(impl, start, count);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A position outside the stream is not an error: it moves to the nearest end, and the place
    // really used is reported back through *pos.
    LONG at = std::clamp(*pos - Start(), 0, segments_.Length());
    segments_.Insert(at, add);
    *pos = at + Start();
    *length = add.Length();
    Changed();
    return AVIERR_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(PAVISTREAM* result) override {
    if (!result) return AVIERR_BADPARAM;
    std::lock_guard<std::mutex> lock(mutex_);
    // Shares the sources, not the list: both streams can then be edited apart. Unlike Copy, the
    // edit count is carried over.
    auto* copy = new (std::nothrow) EditStream(info_, segments_, formatSource_);
    *result = copy ? static_cast<StreamImpl*>(copy) : nullptr;
    return copy ? AVIERR_OK : AVIERR_MEMORY;
  }

  // StreamImpl
  PGETFRAME OpenFrames(const BITMAPINFOHEADER* wanted) override {
    // Can be read without the lock, since the type does not change after construction.
    if (info_.fccType != streamtypeVIDEO) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (segments_.List().empty()) return nullptr;
    auto* frames = new (std::nothrow) EditFrames(segments_, Start(), wanted);
    if (!frames) return nullptr;
    if (!frames->Open()) {
      // The new object has a count of 1, so this destroys it along with any readers it had opened.
      frames->Release();
      return nullptr;
    }
    return frames;
  }
  // The returned stream is borrowed from the segment list, with no reference added. sourcePos is
  // written only on success.
  StreamImpl* Resolve(LONG pos, LONG& sourcePos) override {
    std::lock_guard<std::mutex> lock(mutex_);
    LONG in = 0;
    const Segment* p = pos >= Start() ? segments_.Find(pos - Start(), in) : nullptr;
    if (!p) return nullptr;
    sourcePos = p->first + in;
    return p->source;
  }
  bool IsFileStream() const override { return false; }

  // Lets Paste on another stream take a range under this stream's lock; start is in this stream's
  // numbering.
  void CopySegments(LONG start, LONG count, Segments& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    segments_.CopyRange(start - Start(), count, out);
  }

 private:
  ~EditStream() { formatSource_->Release(); }
  LONG Start() const { return static_cast<LONG>(info_.dwStart); }
  // Call with mutex_ held after each change to segments_; otherwise Info would report the old
  // length.
  void Changed() {
    info_.dwLength = static_cast<DWORD>(segments_.Length());
    ++info_.dwEditCount;
  }
  bool SameFormat(StreamImpl* other) {
    // The first pair of calls asks for the sizes alone; the bytes are fetched and compared only
    // when those agree.
    LONG a = 0, b = 0;
    if (FAILED(formatSource_->ReadFormat(0, nullptr, &a)) || FAILED(other->ReadFormat(0, nullptr, &b)) || a != b)
      return false;
    std::vector<BYTE> fa(a), fb(b);
    if (FAILED(formatSource_->ReadFormat(0, fa.data(), &a)) || FAILED(other->ReadFormat(0, fb.data(), &b)))
      return false;
    return fa == fb;
  }

  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;  // guards info_ and segments_
  AVISTREAMINFOW info_;
  Segments segments_;
  StreamImpl* formatSource_;
};

// Null for a stream that is not an EditStream, which callers use to tell the two kinds apart.
EditStream* AsEdit(StreamImpl* impl) { return dynamic_cast<EditStream*>(impl); }

IAVIEditStream* EditFace(PAVISTREAM stream) {
  if (!stream) return nullptr;
  void* p = nullptr;
  if (FAILED(stream->QueryInterface(IID_IAVIEditStream, &p))) return nullptr;
  return static_cast<IAVIEditStream*>(p);  // referenced: the caller releases it
}

}  // namespace

HRESULT CreateEditableStream(PAVISTREAM* editable, PAVISTREAM source) {
  if (!editable) return AVIERR_BADPARAM;
  *editable = nullptr;
  StreamImpl* impl = ImplOf(source);
  if (!impl) return AVIERR_BADHANDLE;
  // An editable source is cloned, which keeps its edits and avoids stacking one edit list on
  // another.
  if (EditStream* edit = AsEdit(impl)) return edit->Clone(editable);
  AVISTREAMINFOW info{};
  HRESULT hr = impl->Info(&info, sizeof(info));
  if (FAILED(hr)) return hr;
  Segments segments;
  segments.Append(impl, static_cast<LONG>(info.dwStart), static_cast<LONG>(info.dwLength));
  // The stream takes its own references to `impl`, through its segment copy and as format source;
  // those of the local list end on return.
  auto* stream = new (std::nothrow) EditStream(info, segments, impl);
  if (!stream) return AVIERR_MEMORY;
  *editable = static_cast<StreamImpl*>(stream);
  return AVIERR_OK;
}

HRESULT EditStreamCut(PAVISTREAM stream, LONG* start, LONG* length, PAVISTREAM* result) {
  IAVIEditStream* e = EditFace(stream);
  // Covers a null stream as well as one without the editing interface. The output arguments are
  // left untouched in that case.
  if (!e) return AVIERR_UNSUPPORTED;
  HRESULT hr = e->Cut(start, length, result);
  e->Release();
  return hr;
}

HRESULT EditStreamCopy(PAVISTREAM stream, LONG* start, LONG* length, PAVISTREAM* result) {
  IAVIEditStream* e = EditFace(stream);
  if (!e) return AVIERR_UNSUPPORTED;
  HRESULT hr = e->Copy(start, length, result);
  e->Release();
  return hr;
}

// length2 is a sample count, not an end position; a negative value takes everything from start to
// the source's end.
HRESULT EditStreamPaste(PAVISTREAM stream, LONG* pos, LONG* length, PAVISTREAM source, LONG start, LONG length2) {
  IAVIEditStream* e = EditFace(stream);
  if (!e) return AVIERR_UNSUPPORTED;
  HRESULT hr = e->Paste(pos, length, source, start, length2);
  e->Release();
  return hr;
}

HRESULT EditStreamClone(PAVISTREAM stream, PAVISTREAM* result) {
  IAVIEditStream* e = EditFace(stream);
  if (!e) return AVIERR_UNSUPPORTED;
  HRESULT hr = e->Clone(result);
  e->Release();
  return hr;
}
