/*
 * Describes the columns a list can show and keeps sets of chosen columns. A constant array of
 * descriptors is indexed by kind once, when the single CListColumnTable is built, and its lookups
 * go through that index. CListColumnSet stores one bit for each kind and asks the table which
 * kinds are available and what their header texts are. FillMenu joins the two, turning a set into
 * menu items sorted by text.
 */
#include "appgui/ListColumnTable.h"

#include <iterator>
#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/crt/Strings.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/Menu.h"

namespace {

using D = CListColumnTable::Descriptor;
// The values equal the DrawText flags for alignment and ellipsis, so a format can be passed on as
// it is; kRight with kEndEllipsis is 0x8002.
constexpr unsigned kLeft = 0, kCentre = 1, kRight = 2, kPathEllipsis = 0x4000, kEndEllipsis = 0x8000;

// Rows are found by their first value, not by their place in the array. Kinds 24, 25, 29, 30 and
// 34 have no row, so lookups treat them as unknown. A new row needs a kind of its own below
// eColKindCount, because the constructor uses it as an index without a check and a duplicate would
// replace the earlier row. The last value is the field code, -1 where there is none.
const D kDescriptors[] = {
    {0, true, 33452, kLeft | kEndEllipsis, true, 14},     {1, true, 59512, kLeft | kEndEllipsis, true, 12},
    {2, true, 59513, kRight, false, 20},                  {3, true, 59488, kLeft | kEndEllipsis, true, 15},
    {4, true, 59489, kLeft, true, 17},                    {5, false, 59664, kLeft, false, 16},
    {6, true, 59490, kLeft, true, 13},                    {7, true, 59569, kLeft, false, -1},
    {8, true, 59557, kLeft | kPathEllipsis, false, -1},   {9, true, 59558, kLeft | kEndEllipsis, true, 18},
    {10, true, 59559, kRight, false, 11},                 {11, true, 59560, kLeft, false, 25},
    {12, true, 59511, kLeft, false, 10},                  {13, true, 59562, kLeft, false, 7},
    {14, true, 59563, kRight, false, 8},                  {15, true, 59565, kLeft, false, 9},
    {16, true, 59510, kRight | kEndEllipsis, false, 23},  {17, false, 59566, kRight, false, -1},
    {18, true, 59567, kRight, false, 24},                 {19, true, 59568, kRight | kEndEllipsis, true, 19},
    {20, false, 59662, kRight, false, -1},                {21, false, 62858, kLeft, false, 26},
    {22, true, 62085, kRight, false, 31},                 {23, true, 62088, kRight, false, 29},
    {26, true, 62091, kRight, true, 21},                  {27, true, 62160, kRight, true, 22},
    {28, true, 62341, kRight, true, 30},                  {31, false, 62595, kLeft, false, 36},
    {32, true, 59713, kRight, true, 27},                  {33, true, 59714, kRight, true, 28},
    {35, true, 64006, kRight, false, 53},                 {36, true, 64475, kLeft | kEndEllipsis, false, 50},
    {37, true, 64690, kRight, false, 71},                 {38, true, 64691, kRight, false, 72},
    {39, false, 64595, kLeft, false, -1},                 {40, false, 10214, kLeft, false, -1},
    {41, false, 64781, kLeft, false, -1},                 {42, false, 64782, kLeft, false, -1},
    {43, false, 64783, kLeft, false, -1},                 {44, false, 64784, kLeft, false, -1},
    {45, false, 64795, kLeft, false, -1},                 {46, false, 64796, kLeft, false, -1},
    {47, false, 64803, kCentre, false, -1},               {48, false, 64805, kRight, true, -1},
};

// The German header texts, registered unless the program's resources
// already carry them.
const sonvera::win32::StringResource kHeaderTexts[] = {
    {33452, L"K\u00fcnstler"},
    {59512, L"Name"},
    {59513, L"Titell\u00e4nge"},
    {59488, L"Album"},
    {59489, L"Jahr"},
    {59664, L"Erstellungsdatum"},
    {59490, L"Genre"},
    {59569, L"Datentr\u00e4gertyp"},
    {59557, L"Pfad"},
    {59558, L"Kommentar"},
    {59559, L"Dateigr\u00f6\u00dfe"},
    {59560, L"Ge\u00e4ndert am"},
    {59511, L"Typ"},
    {59562, L"Datentr\u00e4gername"},
    {59563, L"Datentr\u00e4gernummer"},
    {59565, L"Dateisystem"},
    {59510, L"kBit"},
    {59566, L"L\u00e4nge in Samples"},
    {59567, L"Bitratentyp"},
    {59568, L"Tempo"},
    {59662, L"Abmessungen"},
    {62858, L"Erstellungsdatum (Datei)"},
    {62085, L"Z\u00e4hler"},
    {62088, L"Lautst\u00e4rke"},
    {62091, L"In Marker"},
    {62160, L"Out Marker"},
    {62341, L"Track"},
    {62595, L"Info"},
    {59713, L"Start"},
    {59714, L"Stopp"},
    {64006, L"Wertung"},
    {64475, L"Besitzer"},
    {64690, L"Hinzugef\u00fcgt"},
    {64691, L"Zuletzt gespielt"},
    {64595, L"\u00c4hnlichkeit"},
    {10214, L"Suche"},
    {64781, L"Sender"},
    {64782, L"Zeitraum"},
    {64783, L"Dauer"},
    {64784, L"Web Addresse"},
    {64795, L"Quelltyp"},
    {64796, L"Brimset Genre"},
    {64803, L"Lieblingstitel"},
    {64805, L"Nr."},
};

void EnsureHeaderTexts() {
  // Both the constructor and GetHeaderText come through here; the flag lets the registration run
  // once, even with several threads.
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kHeaderTexts), std::size(kHeaderTexts));
  });
}

}  // namespace

const CListColumnTable& CListColumnTable::Instance() {
  // Built at the first call, which the language makes thread-safe. The table is constant
  // afterwards, so its descriptors can be read without a lock.
  static const CListColumnTable table;
  return table;
}

CListColumnTable::CListColumnTable() {
  // Slots without a row must be null, since Find's callers take null to mean an unknown kind.
  std::fill(std::begin(m_slots), std::end(m_slots), nullptr);
  for (const D& d : kDescriptors) m_slots[d.kind] = &d;
  EnsureHeaderTexts();
}

// Returns a reference so that a caller can install the query by assigning to it. While it is
// empty, the owner column counts as unavailable.
std::function<bool()>& CListColumnTable::UserDataSharedQuery() {
  static std::function<bool()> query;
  return query;
}

const CListColumnTable::Descriptor* CListColumnTable::Find(int kind) const {
  if (kind < 0 || kind >= eColKindCount) return nullptr;
  return m_slots[kind];
}

bool CListColumnTable::IsAvailable(int kind) const {
  if (kind == eColOwner) {
    // The query is run at each call, so the answer for the owner column can change while the
    // program runs. The empty check must come first, because calling an empty std::function
    // throws.
    auto& shared = UserDataSharedQuery();
    if (!shared || !shared()) return false;
  }
  const D* d = Find(kind);
  return d != nullptr && d->offered;
}

bool CListColumnTable::IsEditable(int kind, unsigned) const {
  const D* d = Find(kind);
  return d != nullptr && d->editable;
}

// False means only that the kind has no descriptor. A known kind whose string cannot be loaded
// still gives true, with an empty text.
bool CListColumnTable::GetHeaderText(CString& out, int kind) const {
  const D* d = Find(kind);
  if (d == nullptr) {
    out.Empty();
    return false;
  }
  EnsureHeaderTexts();
  if (!out.LoadString(d->headerTextId)) out.Empty();
  return true;
}

int CListColumnTable::GetHeaderTextId(int kind) const {
  const D* d = Find(kind);
  return d != nullptr ? static_cast<int>(d->headerTextId) : -1;
}

// -1 stands both for an unknown kind and for a row without a field code.
int CListColumnTable::GetCode(int kind) const {
  const D* d = Find(kind);
  return d != nullptr ? d->fieldCode : -1;
}

// Goes upwards, so the lowest kind wins when several rows share a code. For example, 14 gives kind
// 0 and 12 gives kind 1.
int CListColumnTable::FindKindByCode(int code) const {
  for (int kind = 0; kind < eColKindCount; ++kind)
    if (m_slots[kind] != nullptr && m_slots[kind]->fieldCode == code) return kind;
  // One past the last kind means not found; Find and Contains accept the value and treat it as
  // unknown.
  return eColKindCount;
}

unsigned CListColumnTable::GetDrawTextFormat(int kind) const {
  const D* d = Find(kind);
  return d != nullptr ? d->drawFormat : kCentre;
}

// Only the value 1 fills the set; any other sets no bits. The filling is a snapshot: a later
// change in availability does not alter the set.
CListColumnSet::CListColumnSet(int fill) {
  if (fill != 1) return;
  const auto& table = CListColumnTable::Instance();
  // The name column is left out even though the table offers it. A kind's bit lies in word kind /
  // 32, so kind 36 is bit 4 of word 1.
  for (int kind = 0; kind < eColKindCount; ++kind)
    if (kind != eColName && table.IsAvailable(kind)) m_bits[kind / 32] |= 1u << (kind % 32);
}

void CListColumnSet::Add(int kind, bool onlyIfAvailable) {
  // With the flag set, an out-of-range kind is unavailable and is dropped silently. Without it the
  // same kind reaches the range check and throws, and a kind without a descriptor can enter the
  // set.
  if (onlyIfAvailable && !CListColumnTable::Instance().IsAvailable(kind)) return;
  if (kind < 0 || kind >= eColKindCount) throw std::out_of_range("invalid bitset<N> position");
  m_bits[kind / 32] |= 1u << (kind % 32);
}

bool CListColumnSet::Contains(int kind) const {
  // Unlike Add, a query with a bad kind is answered with false instead of an exception.
  if (kind < 0 || kind >= eColKindCount) return false;
  return (m_bits[kind / 32] >> (kind % 32)) & 1u;
}

void CListColumnSet::FillMenu(COV_Menu* menu) const {
  if (menu == nullptr) return;
  const auto& table = CListColumnTable::Instance();
  std::vector<std::pair<CString, int>> entries;
  for (int kind = 0; kind < eColKindCount; ++kind) {
    if (!Contains(kind)) continue;
    CString text;
    // The result is not needed: for a kind without a descriptor the text is empty and the entry is
    // still listed.
    table.GetHeaderText(text, kind);
    entries.emplace_back(text, kind);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return _wcsicmp(static_cast<LPCWSTR>(a.first), static_cast<LPCWSTR>(b.first)) < 0;
  });
  // The kind travels with its text, because after sorting an item's position no longer tells which
  // column it stands for.
  for (const auto& [text, kind] : entries) menu->AppendItem(0, static_cast<UINT_PTR>(kind), text);
}
