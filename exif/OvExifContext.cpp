// The exported facade: OvExifContext over the reference-counted inner data,
// the tag iterator, and the choice of the language.

#include <new>

#include "exif/ExifModel.h"
#include "exif/OvExif.h"
#include "foundation/OvString.h"

namespace OvExif {
namespace {

// Walks the tags of a context while holding a reference on it, so the inner data outlives the
// OvExifContext that made the iterator if need be. The count starts at zero, and GetTagIterator
// adds the caller's reference.
class COvExifTagIterator : public IOvExifTagIterator {
 public:
  explicit COvExifTagIterator(CExifContext* context) : m_context(context) { m_context->AddRef(); }
  long AddRef() const override { return ++m_refs; }
  // The new count is kept in a local because m_refs no longer exists after the delete.
  long Release() const override {
    long left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  void Reset() override {
    if (m_current) m_current->Release();
    m_current = nullptr;
  }
  // Goes through the other overload and assigns tag only on success, so the caller's pointer is
  // unchanged at the end of the walk.
  EError Next(const IOvExifTag*& tag) override {
    IOvExifTag* found = nullptr;
    EError result = Next(found);
    if (result == eOk) tag = found;
    return result;
  }
  EError Next(IOvExifTag*& tag) override {
    // The successor must be looked up before Reset, which drops the iterator's hold on the current
    // tag and clears the position the lookup starts from.
    CExifTag* next = m_context->NextInWalk(m_current);
    Reset();
    // m_current is already null here, so a further call starts the walk over instead of reporting
    // the end again.
    if (!next) return eEndOfTags;
    next->AddRef();
    m_current = next;
    // The second reference is the caller's; the first belongs to m_current and keeps the position
    // valid after the caller releases the tag.
    next->AddRef();
    tag = next;
    return eOk;
  }

 protected:
  ~COvExifTagIterator() override {
    Reset();
    m_context->Release();
  }

 private:
  CExifContext* m_context;
  CExifTag* m_current = nullptr;
  mutable std::atomic<long> m_refs{0};
};

}  // namespace

// The nothrow form turns a failed allocation into a null m_context, which the methods then answer
// with eFailed or an empty result. No AddRef follows, because the inner context counts as created
// with one reference, the one the destructor releases.
OvExifContext::OvExifContext() : m_context(new (std::nothrow) CExifContext()) {}

OvExifContext::OvExifContext(const OvExifContext& other) : m_context(new (std::nothrow) CExifContext()) {
  if (m_context && other.m_context) m_context->CopyFrom(*other.m_context);
}

OvExifContext::~OvExifContext() {
  if (m_context) {
    // An iterator may still hold the context, so Release alone need not end its life; Clear runs
    // here in either case.
    m_context->Clear();
    m_context->Release();
  }
}

OvExifContext& OvExifContext::operator=(const OvExifContext& other) {
  // Without this test, self-assignment would still work but would replace the context, cutting off
  // iterators that hold the old one.
  if (this == &other) return *this;
  CExifContext* copy = new (std::nothrow) CExifContext();
  if (copy && other.m_context) copy->CopyFrom(*other.m_context);
  if (m_context) {
    m_context->Clear();
    m_context->Release();
  }
  m_context = copy;
  return *this;
}

void OvExifContext::Clear() {
  if (m_context) m_context->Clear();
}

EError OvExifContext::CreateTag(EExifTagId id, IOvExifTag*& tag) {
  if (!m_context) return eFailed;
  // Reserved tags are refused before the inner context is touched, and tag keeps its old value.
  if (IsReservedTag(id)) return eReservedTag;
  CExifTag* made = nullptr;
  EError result = m_context->CreateTag(id, made);
  if (result == eOk) tag = made;
  return result;
}

long OvExifContext::GetNumTags() const { return m_context ? m_context->TagCount() : 0; }

EError OvExifContext::GetTag(EExifTagId id, IOvExifTag*& tag) {
  if (!m_context) return eFailed;
  if (IsReservedTag(id)) return eReservedTag;
  CExifTag* found = m_context->FindTag(id);
  // A tag that is not found sets the caller's pointer to null, while the two earlier returns leave
  // it as it was.
  tag = found;
  if (!found) return eTagNotFound;
  found->AddRef();
  return eOk;
}

// Unlike the overload for changeable tags, this one does not refuse reserved ids: they may be read
// but not edited.
EError OvExifContext::GetTag(EExifTagId id, const IOvExifTag*& tag) const {
  if (!m_context) return eFailed;
  CExifTag* found = m_context->FindTag(id);
  tag = found;
  if (!found) return eTagNotFound;
  found->AddRef();
  return eOk;
}

EError OvExifContext::GetTagDisplayName(EExifTagId id, IOvExifString*& name) const {
  if (!m_context) return eFailed;
  // The name comes from the table of known tags, so it is available for a tag the context does not
  // hold.
  const ExifTagInfo* info = TagInfoById(id);
  if (!info) return eTagNotFound;
  OvString text;
  LoadExifText(info->nameId, text);
  return MakeString(text, name);
}

EError OvExifContext::GetTagIterator(IOvExifTagIterator*& iterator) const {
  if (!m_context) return eFailed;
  auto* made = new (std::nothrow) COvExifTagIterator(m_context);
  if (!made) return eOutOfMemory;
  made->AddRef();
  iterator = made;
  return eOk;
}

const unsigned char* OvExifContext::GetThumbnail() const { return m_context ? m_context->Thumbnail() : nullptr; }

EError OvExifContext::GetThumbnailSize(unsigned long& size) const {
  return m_context ? m_context->ThumbnailSize(size) : eFailed;
}

EError OvExifContext::IsTaggedFile(const wchar_t* path) { return CExifContext::IsTaggedFile(path); }

EError OvExifContext::ReadFromBuffer(const unsigned char* data, unsigned long size) {
  return m_context ? m_context->ReadFromBuffer(data, size) : eFailed;
}

EError OvExifContext::ReadFromFile(const wchar_t* path) { return m_context ? m_context->ReadFromFile(path) : eFailed; }

EError OvExifContext::RemoveTag(EExifTagId id) {
  if (!m_context) return eFailed;
  if (IsReservedTag(id)) return eReservedTag;
  return m_context->RemoveTag(id);
}

EError OvExifContext::RemoveThumbnail() {
  if (m_context) m_context->RemoveThumbnail();
  return eFailed;
}

EError OvExifContext::SetThumbnail(const unsigned char* data, unsigned long size, unsigned long*) {
  return m_context ? m_context->SetThumbnail(data, size) : eFailed;
}

EError OvExifContext::WriteToFile(const wchar_t* path) const {
  return m_context ? m_context->WriteToFile(path) : eFailed;
}

EError OvExifContext::WriteWholeApp1ToBuffer(IOvExifBuffer*& buffer) const {
  if (!m_context) return eFailed;
  std::vector<uint8_t> segment;
  // Any error from BuildApp1, and likewise an empty segment, reaches the caller as plain eFailed.
  if (m_context->BuildApp1(segment) != eOk || segment.empty()) return eFailed;
  return MakeBuffer(segment.data(), segment.size(), buffer);
}

void SetLanguageID(unsigned short languageId) { ChooseLanguage(languageId); }

}  // namespace OvExif
