#include "app/KnownPortables.h"

#include <cstring>
#include <utility>

#include "appgui/InformationDlg.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "playlists/MsXmlManager.h"

using OvOSAL::OvString;

namespace {

constexpr wchar_t kVersionConflict[] =  // string 62955
    L"Versionskonflikt beim Laden der Konfiguration für die transportablen Abspielgeräte !\n"
    L"Möglicherweise funktionieren die voreingestellten Geräte nicht korrekt.";

CKnownPortableList::MessageShower& Shower() {
  static CKnownPortableList::MessageShower shower;
  return shower;
}

// The attributes of an encoder type: where each value lies in the type's
// parameter block and how it is written.
struct EncoderAttribute {
  enum Kind { eInt, eUInt, eBool, eByte, eFloat, eBit, eBlock };
  const wchar_t* name;
  Kind kind;
  int offset;
  int extra = 0;  // the bit of a flag, the length of a byte block
};

using A = EncoderAttribute;

const std::vector<EncoderAttribute>& AttributesOf(int type) {
  static const std::vector<A> none;
  static const std::vector<A> parameter = {{L"EncoderParameter", A::eInt, -1}};
  static const std::vector<A> mpeg = {{L"SampleRate", A::eInt, 0},  {L"BitRate", A::eInt, 4},
                                      {L"Channels", A::eInt, 8},    {L"UseFast", A::eBool, 12},
                                      {L"EncMode", A::eInt, 16},    {L"UseCRCProt", A::eBool, 20},
                                      {L"Emphasis", A::eInt, 24},   {L"CopyBitSet", A::eBool, 28},
                                      {L"SetCopyright", A::eBool, 32}};
  static const std::vector<A> standard = {{L"SampleRate", A::eInt, 0}, {L"BitRate", A::eInt, 4}, {L"Channels", A::eInt, 8}};
  static const std::vector<A> lame = {
      {L"SampleRate", A::eInt, 0},      {L"BitRate", A::eInt, 4},        {L"EncMode", A::eInt, 8},
      {L"MaxBitRate", A::eInt, 12},     {L"PrivateBit", A::eBool, 16},   {L"UseCRC", A::eBool, 20},
      {L"CopyrightBit", A::eBool, 24},  {L"OriginalBit", A::eBool, 28},  {L"CtrlMode", A::eInt, 32},
      {L"WriteXINGVBRHeader", A::eBool, 36}, {L"VBRQuality", A::eInt, 40}, {L"AvgBitRate", A::eInt, 44},
      {L"NoBitReservoir", A::eBool, 48}};
  static const std::vector<A> gogo = {{L"SampleRate", A::eInt, 0}, {L"BitRate", A::eInt, 4},   {L"Channels", A::eInt, 8},
                                      {L"EncMode", A::eInt, 12},   {L"UsePsy", A::eBool, 16},  {L"UseLowPass", A::eBool, 20},
                                      {L"Emphasize", A::eInt, 24}, {L"UseVBR", A::eBool, 28}, {L"VBRQuality", A::eByte, 32}};
  static const std::vector<A> pro = {
      {L"ProQualityMode", A::eBit, 0, 0}, {L"ProPaddingMode", A::eBit, 0, 1}, {L"MP3ProEnabled", A::eBit, 0, 2},
      {L"Intensity", A::eBit, 0, 3},      {L"Midsize", A::eBit, 0, 4},        {L"Narrowing", A::eBit, 0, 5},
      {L"Downmix", A::eBit, 0, 6},        {L"LCStereo", A::eBit, 0, 7},       {L"WriteCRCCheck", A::eBit, 0, 8},
      {L"PrivateBit", A::eBit, 0, 9},     {L"CopyrightBit", A::eBit, 0, 10},  {L"OriginalBit", A::eBit, 0, 11},
      {L"UseVBR", A::eBool, 4},           {L"VBRQuality", A::eByte, 8},       {L"Bitrate", A::eInt, 12},
      {L"Channels", A::eInt, 16},         {L"SampleRate", A::eUInt, 20}};
  static const std::vector<A> wma = {{L"SampleRate", A::eInt, 0},      {L"BitRate", A::eInt, 4},
                                     {L"Channels", A::eInt, 8},        {L"UseDRM", A::eBool, 12},
                                     {L"Playback", A::eBool, 16},      {L"CopyToPortable", A::eBool, 20},
                                     {L"CopyToCD", A::eBool, 24}};
  static const std::vector<A> ogg = {{L"minBitrate", A::eInt, 0},
                                     {L"maxBitrate", A::eInt, 4},
                                     {L"nominalBitrate", A::eInt, 8},
                                     {L"variableBitrate", A::eBool, 12},
                                     {L"VBRQuality", A::eFloat, 16}};
  static const std::vector<A> acm = {{L"WAVEFORMATEX", A::eBlock, 0, 18},
                                     {L"WAVEFORMATEX_MAX", A::eBlock, 18, 274},
                                     {L"HACMDRIVER1", A::eBlock, 292, 4},
                                     {L"HACMDRIVER2", A::eBlock, 296, 4},
                                     {L"ExtendedSettings", A::eByte, 300},
                                     {L"NoFormatTextForUncompressed", A::eByte, 301},
                                     {L"BitRate", A::eInt, 304}};
  static const std::vector<A> aac = {{L"BitRate", A::eUInt, 0},
                                     {L"NoChannels", A::eUInt, 4},
                                     {L"Quality", A::eInt, 8},
                                     {L"TransportFormat", A::eInt, 12}};
  static const std::vector<A> flac = {{L"BitsPerSample", A::eUInt, 0},
                                      {L"Channels", A::eUInt, 4},
                                      {L"SampleRate", A::eUInt, 8},
                                      {L"Quality", A::eUInt, 12}};
  static const std::vector<A> fraunhofer = {{L"SampleRate", A::eUInt, 0}, {L"Bitrate", A::eUInt, 4}, {L"eMode", A::eInt, 8},
                                            {L"eQuality", A::eInt, 12},   {L"NumChannels", A::eUInt, 16}};
  switch (type) {
    case 0: case 1: return parameter;
    case 2: case 3: return mpeg;
    case 4: return standard;
    case 5: return lame;
    case 6: return gogo;
    case 7: case 10: return pro;
    case 8: return wma;
    case 9: return ogg;
    case 13: case 14: return acm;
    case 15: case 16: case 17: return aac;
    case 18: return flac;
    case 19: return fraunhofer;
    default: return none;
  }
}

int32_t ReadWord(const EncoderSettings& s, int offset) {
  int32_t v = 0;
  std::memcpy(&v, s.params + offset, sizeof v);
  return v;
}
void WriteWord(EncoderSettings& s, int offset, int32_t v) { std::memcpy(s.params + offset, &v, sizeof v); }

void WriteEncoder(CMsXmlElement& e, const EncoderSettings& s) {
  e.SetAttributeInt(L"EncoderType", s.type);
  for (const A& a : AttributesOf(s.type)) {
    switch (a.kind) {
      case A::eInt:
        e.SetAttributeInt(a.name, a.offset < 0 ? 0 : ReadWord(s, a.offset));
        break;
      case A::eUInt: {
        const OvString text = std::to_wstring(static_cast<uint32_t>(ReadWord(s, a.offset))).c_str();
        e.SetAttribute(a.name, text);
        break;
      }
      case A::eBool: e.SetAttributeBool(a.name, ReadWord(s, a.offset) != 0); break;
      case A::eByte: e.SetAttributeInt(a.name, s.params[a.offset]); break;
      case A::eFloat: {
        float f = 0;
        std::memcpy(&f, s.params + a.offset, sizeof f);
        e.SetAttributeFloat(a.name, f);
        break;
      }
      case A::eBit: e.SetAttributeInt(a.name, (ReadWord(s, a.offset) >> a.extra) & 1); break;
      case A::eBlock: e.SetAttributeBase64(a.name, s.params + a.offset, a.extra); break;
    }
  }
}

void ReadEncoder(CMsXmlElement& e, EncoderSettings& s) {
  // The type's values are read over what the record holds; a missing one
  // keeps it.
  int type = s.type;
  if (e.GetAttributeInt(L"EncoderType", type)) s.type = type;
  for (const A& a : AttributesOf(s.type)) {
    if (a.offset < 0) continue;  // written 0, never read
    switch (a.kind) {
      case A::eInt: {
        int v = 0;
        if (e.GetAttributeInt(a.name, v)) WriteWord(s, a.offset, v);
        break;
      }
      case A::eUInt: {
        unsigned v = 0;
        if (e.GetAttributeUInt(a.name, v)) WriteWord(s, a.offset, static_cast<int32_t>(v));
        break;
      }
      case A::eBool: {
        BOOL v = FALSE;
        if (e.GetAttributeBool(a.name, v)) WriteWord(s, a.offset, v ? 1 : 0);
        break;
      }
      case A::eByte: {
        int v = 0;
        if (e.GetAttributeInt(a.name, v)) s.params[a.offset] = static_cast<BYTE>(v);
        break;
      }
      case A::eFloat: {
        float f = 0;
        if (e.GetAttributeFloat(a.name, f)) std::memcpy(s.params + a.offset, &f, sizeof f);
        break;
      }
      case A::eBit: {
        int v = 0;
        if (e.GetAttributeInt(a.name, v)) {
          int32_t word = ReadWord(s, a.offset);
          word = v != 0 ? (word | (1 << a.extra)) : (word & ~(1 << a.extra));
          WriteWord(s, a.offset, word);
        }
        break;
      }
      case A::eBlock: {
        BYTE buffer[274] = {};
        int length = 0;
        // A block longer than its field is not taken.
        if (e.GetAttributeBase64(a.name, buffer, a.extra, length) && length <= a.extra)
          std::memcpy(s.params + a.offset, buffer, static_cast<size_t>(length));
        break;
      }
    }
  }
}

// One option group: its attributes written and read by the two routines.
class CGroup : public CMsXmlElement {
 public:
  CGroup(const wchar_t* name, std::function<void(CMsXmlElement&)> write, std::function<void(CMsXmlElement&)> read)
      : CMsXmlElement(name), m_write(std::move(write)), m_read(std::move(read)) {}
  bool WriteAttributes() override {
    m_write(*this);
    return true;
  }
  bool ReadAttributes() override {
    m_read(*this);
    return true;
  }
  bool WriteChildren() override { return true; }

 private:
  std::function<void(CMsXmlElement&)> m_write, m_read;
};

// An element of a name the list does not know: read over, never written.
class CIgnored : public CMsXmlElement {
 public:
  CIgnored() : CMsXmlElement(L"") {}
  bool WriteAttributes() override { return true; }
  bool ReadAttributes() override { return true; }
  BOOL OnStartElement(const OvString&, ISAXAttributes*) override { return 1; }
  IMsXmlElement* CreateChild(const OvString&) override { return this; }
};

CIgnored& Ignored() {
  static CIgnored ignored;
  return ignored;
}

}  // namespace

// ---- the device ----

CKnownPortable::CKnownPortable() : CMsXmlElement(L"KnownPortable") {
  CAudioEncoder::InitDefaultSettings(7, &options.encoder);
  CKnownPortableOptions& o = options;
  m_groups.push_back(std::make_unique<CGroup>(
      L"Identification",
      [&o](CMsXmlElement& e) {
        e.SetAttribute(L"CanonicalName", o.canonicalName);
        e.SetAttribute(L"DisplayName", o.displayName);
      },
      [&o](CMsXmlElement& e) {
        e.GetAttribute(L"CanonicalName", o.canonicalName);
        e.GetAttribute(L"DisplayName", o.displayName);
      }));
  m_groups.push_back(std::make_unique<CGroup>(
      L"GeneralOptions",
      [&o](CMsXmlElement& e) {
        e.SetAttributeBool(L"TreatAsPortable", o.treatAsPortable != 0);
        e.SetAttributeBool(L"TransferFilesImmediately", o.transferFilesImmediately != 0);
      },
      [&o](CMsXmlElement& e) {
        e.GetAttributeBool(L"TreatAsPortable", o.treatAsPortable);
        e.GetAttributeBool(L"TransferFilesImmediately", o.transferFilesImmediately);
      }));
  m_groups.push_back(std::make_unique<CGroup>(
      L"Synchronisation",
      [&o](CMsXmlElement& e) {
        e.SetAttribute(L"LocalSyncPath", o.localSyncPath);
        e.SetAttribute(L"RemoteSyncPath", o.remoteSyncPath);
        e.SetAttributeInt(L"SyncMode", o.syncMode);
        e.SetAttributeBool(L"DoSync", o.doSync != 0);
      },
      [&o](CMsXmlElement& e) {
        e.GetAttribute(L"LocalSyncPath", o.localSyncPath);
        e.GetAttribute(L"RemoteSyncPath", o.remoteSyncPath);
        e.GetAttributeInt(L"SyncMode", o.syncMode);
        e.GetAttributeBool(L"DoSync", o.doSync);
      }));
  m_groups.push_back(std::make_unique<CGroup>(
      L"RenameOptions",
      [&o](CMsXmlElement& e) {
        e.SetAttributeBool(L"PreservePlayOrder", o.preservePlayOrder != 0);
        e.SetAttributeBool(L"DoRenameFiles", o.doRenameFiles != 0);
        e.SetAttribute(L"RenameMask", o.renameMask);
        e.SetAttribute(L"NameMask", o.nameMask);
        e.SetAttributeInt(L"EncFNameMask", o.encFNameMask);
      },
      [&o](CMsXmlElement& e) {
        e.GetAttributeBool(L"PreservePlayOrder", o.preservePlayOrder);
        e.GetAttributeBool(L"DoRenameFiles", o.doRenameFiles);
        e.GetAttribute(L"RenameMask", o.renameMask);
        e.GetAttribute(L"NameMask", o.nameMask);
        e.GetAttributeInt(L"EncFNameMask", o.encFNameMask);
      }));
  m_groups.push_back(std::make_unique<CGroup>(
      L"ConvertOption",
      [&o](CMsXmlElement& e) {
        e.SetAttributeBool(L"ConvertNone", o.convertNone != 0);
        e.SetAttributeBool(L"ConvertType", o.convertType != 0);
        e.SetAttributeBool(L"ConvertAlways", o.convertAlways != 0);
      },
      [&o](CMsXmlElement& e) {
        e.GetAttributeBool(L"ConvertNone", o.convertNone);
        e.GetAttributeBool(L"ConvertType", o.convertType);
        e.GetAttributeBool(L"ConvertAlways", o.convertAlways);
      }));
  m_groups.push_back(std::make_unique<CGroup>(
      L"EncoderOptions", [&o](CMsXmlElement& e) { WriteEncoder(e, o.encoder); },
      [&o](CMsXmlElement& e) { ReadEncoder(e, o.encoder); }));
  m_groups.push_back(std::make_unique<CGroup>(
      L"KavrelOptions", [&o](CMsXmlElement& e) { e.SetAttributeBool(L"TransferKavrel", o.transferKavrel != 0); },
      [&o](CMsXmlElement& e) { e.GetAttributeBool(L"TransferKavrel", o.transferKavrel); }));
}

CKnownPortable::~CKnownPortable() = default;

bool CKnownPortable::WriteAttributes() { return SetAttribute(L"Name", name); }

bool CKnownPortable::ReadAttributes() {
  GetAttribute(L"Name", name);
  return true;
}

IMsXmlElement* CKnownPortable::CreateChild(const OvString& child) {
  for (auto& g : m_groups)
    if (g->GetName().CompareNoCase(child) == 0) return g.get();
  return &Ignored();
}

bool CKnownPortable::WriteChildren() {
  bool all = true;
  for (auto& g : m_groups) all = WriteChild(*g) && all;
  return all;
}

// ---- the list ----

void CKnownPortableList::SetMessageShower(MessageShower shower) { Shower() = std::move(shower); }

CKnownPortableList::CKnownPortableList(const wchar_t* path) : CMsXmlElement(L"KnownPortableList"), m_path(path) {
  if (::GetFileAttributesW(m_path) == INVALID_FILE_ATTRIBUTES) return;  // a first run: no file yet
  CMsXmlManager manager;
  if (!manager.Load(m_path, this) || FAILED(manager.GetLoadResult())) {
    // The user's devices are in that file even if this program cannot
    // read it now: it stays as it is.
    m_unreadable = true;
    m_devices.clear();
  }
}

CKnownPortableList::~CKnownPortableList() {
  if (m_unreadable) return;
  CMsXmlManager manager;
  manager.Save(m_path, this);
}

CKnownPortable* CKnownPortableList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_devices[static_cast<size_t>(index)].get() : nullptr;
}

bool CKnownPortableList::WriteAttributes() {
  SetAttributeInt(L"MajorVersion", 1);
  SetAttributeInt(L"MinorVersion", 1);
  return true;
}

bool CKnownPortableList::ReadAttributes() {
  int major = 0, minor = 0;
  GetAttributeInt(L"MinorVersion", minor);
  if (!GetAttributeInt(L"MajorVersion", major) || major != 1) {
    if (Shower())
      Shower()(kVersionConflict);
    else
      CBaseInformationDlg<>::ShowFromAnyThread(kVersionConflict, 62955, MB_ICONEXCLAMATION, -1, nullptr, nullptr);
  }
  return true;
}

IMsXmlElement* CKnownPortableList::CreateChild(const OvString& name) {
  if (name.CompareNoCase(L"KnownPortable") != 0) return &Ignored();
  m_devices.push_back(std::make_unique<CKnownPortable>());
  return m_devices.back().get();
}

bool CKnownPortableList::WriteChildren() {
  bool last = true;
  for (auto& d : m_devices) last = WriteChild(*d);
  return last;
}
