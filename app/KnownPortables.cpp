/*
 * Keeps the list of known portable devices in an XML file: the list's constructor loads it and its
 * destructor saves it. While reading, CreateChild leads the parser from the list to a new device
 * and from there to one of the device's option groups; unknown names go to a shared element that
 * swallows them. Writing walks the same tree through WriteChildren. The encoder group differs from
 * the others in that tables per encoder type map attribute names to places in a raw parameter
 * block. A failed load sets m_unreadable, which keeps the destructor from overwriting the file.
 */
#include "app/KnownPortables.h"

#include <cstring>
#include <iterator>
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

// A function-local static exists from its first use on, so a shower can be set however early.
// There is one for the whole process.
CKnownPortableList::MessageShower& Shower() {
  static CKnownPortableList::MessageShower shower;
  return shower;
}

// The attributes of an encoder type: where each value lies in the type's
// parameter block and how it is written.
struct EncoderAttribute {
  // eInt, eUInt and eBool take a 32-bit word, eByte a single byte and eFloat a float. eBit is one
  // bit of the word at `offset`, and eBlock is `extra` raw bytes written as Base64.
  enum Kind { eInt, eUInt, eBool, eByte, eFloat, eBit, eBlock };
  const wchar_t* name;
  Kind kind;
  // In bytes from the start of the parameter block; -1 marks an attribute that has no place in it.
  int offset;
  int extra = 0;  // the bit of a flag, the length of a byte block
};

using A = EncoderAttribute;

// Both WriteEncoder and ReadEncoder run on these tables, so a new attribute needs just a row here.
// Changing a name loses the values in existing files, and changing an offset puts them in the
// wrong place in the block.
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
  // The last entry is a single byte at 32, while the ones before it are words four bytes apart.
  static const std::vector<A> gogo = {{L"SampleRate", A::eInt, 0}, {L"BitRate", A::eInt, 4},   {L"Channels", A::eInt, 8},
                                      {L"EncMode", A::eInt, 12},   {L"UsePsy", A::eBool, 16},  {L"UseLowPass", A::eBool, 20},
                                      {L"Emphasize", A::eInt, 24}, {L"UseVBR", A::eBool, 28}, {L"VBRQuality", A::eByte, 32}};
  // Twelve flags share the word at offset 0, one bit each, so the next value follows at offset 4.
  // Downmix with bit 6 is the mask 64.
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
  // The blocks lie end to end: 18 + 274 = 292, then 296 and 300. Two single bytes follow at 300
  // and 301, and the last word starts at 304, the next multiple of four.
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
  // Several types can share one layout, as 7 and 10 do. A type without a case, such as 11, gets
  // the empty table, so nothing but its EncoderType is written or read.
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

// Copies bytes instead of casting the pointer, so alignment does not matter. The offset is not
// checked: callers must keep -1 away and leave room for four bytes.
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
        // Goes through uint32_t so that a word with its top bit set is written as a large number:
        // all bits set gives 4294967295, not -1.
        const OvString text = std::to_wstring(static_cast<uint32_t>(ReadWord(s, a.offset))).c_str();
        e.SetAttribute(a.name, text);
        break;
      }
      // Any nonzero word is written as true, so a stored 5 comes back as 1.
      case A::eBool: e.SetAttributeBool(a.name, ReadWord(s, a.offset) != 0); break;
      case A::eByte: e.SetAttributeInt(a.name, s.params[a.offset]); break;
      case A::eFloat: {
        float f = 0;
        std::memcpy(&f, s.params + a.offset, sizeof f);
        e.SetAttributeFloat(a.name, f);
        break;
      }
      // Shifts the wanted bit to the bottom and masks the rest: for the word 68 (bits 2 and 6),
      // bit 6 gives 1 and bit 3 gives 0.
      case A::eBit: e.SetAttributeInt(a.name, (ReadWord(s, a.offset) >> a.extra) & 1); break;
      case A::eBlock: e.SetAttributeBase64(a.name, s.params + a.offset, a.extra); break;
    }
  }
}

void ReadEncoder(CMsXmlElement& e, EncoderSettings& s) {
  // The type's values are read over what the record holds; a missing one
  // keeps it.
  int type = s.type;
  // Must come before the loop, since the type picks the table by which the other attributes are
  // read.
  if (e.GetAttributeInt(L"EncoderType", type)) s.type = type;
  for (const A& a : AttributesOf(s.type)) {
    if (a.offset < 0) continue;  // written 0, never read
    switch (a.kind) {
      case A::eInt: {
        int v = 0;
        // Read into a local first, so the record changes only when the attribute was there.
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
        // The cast keeps the low eight bits: 300 would be stored as 44.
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
          // Changes its own bit and leaves the neighbours, so flags missing from the file keep
          // their state. With the word 5, setting bit 1 gives 7, and clearing bit 2 gives 1.
          word = v != 0 ? (word | (1 << a.extra)) : (word & ~(1 << a.extra));
          WriteWord(s, a.offset, word);
        }
        break;
      }
      case A::eBlock: {
        // As large as the longest block in the tables, WAVEFORMATEX_MAX; a longer entry there
        // needs a larger buffer here. A shorter block replaces just the first bytes of its field:
        // 10 bytes for a field of 18 leave the last 8 as they were.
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

// An element of a name the list does not know: read over, never written.
class CIgnored : public CMsXmlElement {
 public:
  CIgnored() : CMsXmlElement(L"") {}
  bool WriteAttributes() override { return true; }
  bool ReadAttributes() override { return true; }
  BOOL OnStartElement(const OvString&, ISAXAttributes*) override { return 1; }
  // Returns itself, so a whole unknown subtree is swallowed at whatever depth.
  IMsXmlElement* CreateChild(const OvString&) override { return this; }
};

// One static instance serves all unknown elements, so the pointer handed to the parser stays valid
// and nobody has to free it.
CIgnored& Ignored() {
  static CIgnored ignored;
  return ignored;
}

}  // namespace

// ---- the option groups ----

bool CPortableIdentification::WriteAttributes() {
  // The names here and in ReadAttributes must match, in this group and in those below; a value
  // written under another name would not be found again.
  SetAttribute(L"CanonicalName", canonicalName);
  SetAttribute(L"DisplayName", displayName);
  return true;
}
bool CPortableIdentification::ReadAttributes() {
  // The results are ignored on purpose of the return value: an attribute missing from the file
  // does not fail the load.
  GetAttribute(L"CanonicalName", canonicalName);
  GetAttribute(L"DisplayName", displayName);
  return true;
}

bool CPortableGeneralOptions::WriteAttributes() {
  SetAttributeBool(L"TreatAsPortable", treatAsPortable != 0);
  SetAttributeBool(L"TransferFilesImmediately", transferFilesImmediately != 0);
  return true;
}
bool CPortableGeneralOptions::ReadAttributes() {
  GetAttributeBool(L"TreatAsPortable", treatAsPortable);
  GetAttributeBool(L"TransferFilesImmediately", transferFilesImmediately);
  return true;
}

bool CPortableSynchronisationOptions::WriteAttributes() {
  SetAttribute(L"LocalSyncPath", localSyncPath);
  SetAttribute(L"RemoteSyncPath", remoteSyncPath);
  SetAttributeInt(L"SyncMode", syncMode);
  SetAttributeBool(L"DoSync", doSync != 0);
  return true;
}
bool CPortableSynchronisationOptions::ReadAttributes() {
  GetAttribute(L"LocalSyncPath", localSyncPath);
  GetAttribute(L"RemoteSyncPath", remoteSyncPath);
  GetAttributeInt(L"SyncMode", syncMode);
  GetAttributeBool(L"DoSync", doSync);
  return true;
}

bool CPortableRenameOption::WriteAttributes() {
  SetAttributeBool(L"PreservePlayOrder", preservePlayOrder != 0);
  SetAttributeBool(L"DoRenameFiles", doRenameFiles != 0);
  SetAttribute(L"RenameMask", renameMask);
  SetAttribute(L"NameMask", nameMask);
  SetAttributeInt(L"EncFNameMask", encFNameMask);
  return true;
}
bool CPortableRenameOption::ReadAttributes() {
  GetAttributeBool(L"PreservePlayOrder", preservePlayOrder);
  GetAttributeBool(L"DoRenameFiles", doRenameFiles);
  GetAttribute(L"RenameMask", renameMask);
  GetAttribute(L"NameMask", nameMask);
  GetAttributeInt(L"EncFNameMask", encFNameMask);
  return true;
}

bool CPortableConvertOption::WriteAttributes() {
  SetAttributeBool(L"ConvertNone", convertNone != 0);
  // The three flags are stored independently; nothing here makes them exclude one another.
  SetAttributeBool(L"ConvertType", convertType != 0);
  SetAttributeBool(L"ConvertAlways", convertAlways != 0);
  return true;
}
bool CPortableConvertOption::ReadAttributes() {
  GetAttributeBool(L"ConvertNone", convertNone);
  GetAttributeBool(L"ConvertType", convertType);
  GetAttributeBool(L"ConvertAlways", convertAlways);
  return true;
}

CPortableEncodeOptions::CPortableEncodeOptions() : CPortableOptionGroup(L"EncoderOptions") {
  // Fills the record before ReadEncoder lays the file's values over it, so attributes missing from
  // the file leave these defaults standing. 7 is one of the numbers for which AttributesOf returns
  // the `pro` table.
  CAudioEncoder::InitDefaultSettings(7, &encoder);
}
bool CPortableEncodeOptions::WriteAttributes() {
  // The encoder values become attributes of this group's own element, next to EncoderType.
  WriteEncoder(*this, encoder);
  return true;
}
bool CPortableEncodeOptions::ReadAttributes() {
  ReadEncoder(*this, encoder);
  return true;
}

bool CPortableKavrelOptions::WriteAttributes() {
  SetAttributeBool(L"TransferKavrel", transferKavrel != 0);
  return true;
}
bool CPortableKavrelOptions::ReadAttributes() {
  GetAttributeBool(L"TransferKavrel", transferKavrel);
  return true;
}

// ---- the device ----

CKnownPortable::CKnownPortable() : CMsXmlElement(L"KnownPortable") {}

CKnownPortable::~CKnownPortable() = default;

// The single list of a device's groups, used for both reading and writing; a new group has to be
// entered here. The order is the order in the file. An index past the end gives null, which ends
// the loops below: with seven groups, index 7 does. The groups are members of the device, so
// callers must not delete them.
CPortableOptionGroup* CKnownPortable::Groups(size_t index) {
  CPortableOptionGroup* groups[] = {&identification, &general, &synchronisation, &rename, &convert, &encode, &kavrel};
  return index < std::size(groups) ? groups[index] : nullptr;
}

bool CKnownPortable::WriteAttributes() { return SetAttribute(L"Name", name); }

bool CKnownPortable::ReadAttributes() {
  GetAttribute(L"Name", name);
  return true;
}

IMsXmlElement* CKnownPortable::CreateChild(const OvString& child) {
  // Names match without regard to case. The group is an existing member, not a new object, so an
  // element that occurs twice in the file is read over the first one's values.
  for (size_t i = 0; CPortableOptionGroup* g = Groups(i); ++i)
    if (g->GetName().CompareNoCase(child) == 0) return g;
  return &Ignored();
}

bool CKnownPortable::WriteChildren() {
  bool all = true;
  // WriteChild stands before `&& all` so that it runs even after an earlier group failed; the
  // other way round, the groups after a failure would be missing from the file.
  for (size_t i = 0; CPortableOptionGroup* g = Groups(i); ++i) all = WriteChild(*g) && all;
  return all;
}

// ---- the list ----

void CKnownPortableList::SetMessageShower(MessageShower shower) { Shower() = std::move(shower); }

CKnownPortableList::CKnownPortableList(const wchar_t* path) : CMsXmlElement(L"KnownPortableList"), m_path(path) {
  // m_unreadable stays false here, so the destructor creates the file.
  if (::GetFileAttributesW(m_path) == INVALID_FILE_ATTRIBUTES) return;  // a first run: no file yet
  CMsXmlManager manager;
  // Load calls back into this object and fills m_devices through CreateChild. Its own result and
  // the recorded load result both have to be good.
  if (!manager.Load(m_path, this) || FAILED(manager.GetLoadResult())) {
    // The user's devices are in that file even if this program cannot
    // read it now: it stays as it is.
    m_unreadable = true;
    // Devices read before the error are dropped, so callers never see half a list.
    m_devices.clear();
  }
}

CKnownPortableList::~CKnownPortableList() {
  // Saving now would replace the user's file with the emptied list.
  if (m_unreadable) return;
  CMsXmlManager manager;
  // Runs whether or not anything changed. Changes to a device reach the file here, so the list has
  // to be destroyed in the normal way for them to be kept.
  manager.Save(m_path, this);
}

// An index out of range, negative ones included, gives null. The list keeps ownership, so the
// pointer is good only as long as the list holds the device.
CKnownPortable* CKnownPortableList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_devices[static_cast<size_t>(index)].get() : nullptr;
}

bool CKnownPortableList::WriteAttributes() {
  // ReadAttributes compares the major number with 1, so raising it here without changing the check
  // there would bring up the warning at the next load.
  SetAttributeInt(L"MajorVersion", 1);
  SetAttributeInt(L"MinorVersion", 1);
  return true;
}

bool CKnownPortableList::ReadAttributes() {
  int major = 0, minor = 0;
  // The minor number is read but not compared: 1.9 passes as well as 1.1.
  GetAttributeInt(L"MinorVersion", minor);
  // A missing major version counts as a conflict, just like a wrong one.
  if (!GetAttributeInt(L"MajorVersion", major) || major != 1) {
    // A shower that has been set replaces the dialog, so loading can run without a window.
    if (Shower())
      Shower()(kVersionConflict);
    else
      CBaseInformationDlg<>::ShowFromAnyThread(kVersionConflict, 62955, MB_ICONEXCLAMATION, -1, nullptr, nullptr);
  }
  // A version conflict warns but does not stop the load; the devices that follow are still read.
  return true;
}

IMsXmlElement* CKnownPortableList::CreateChild(const OvString& name) {
  if (name.CompareNoCase(L"KnownPortable") != 0) return &Ignored();
  // The device joins the list before its attributes are read, because the parser fills it through
  // the returned pointer. Holding it by unique_ptr keeps that address fixed when the vector grows.
  m_devices.push_back(std::make_unique<CKnownPortable>());
  return m_devices.back().get();
}

bool CKnownPortableList::WriteChildren() {
  bool last = true;
  // Goes on after a device that failed, and writes in list order, so the devices come back in the
  // same order.
  for (auto& d : m_devices) last = WriteChild(*d);
  return last;
}
