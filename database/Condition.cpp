/*
 * Turns search criteria on files into Firebird SQL text plus parameters. The Set calls,
 * constructors and factories build fragments whose "?" placeholders and parameter list are filled
 * in step, and WriteCondition later copies them into a statement's stream. It has two forms: with
 * null columns it writes a bare condition on T_Files rows, with columns it writes the text that
 * follows FROM, meaning the source, the joins those columns need and WHERE. Some conditions keep a
 * separate source or WHERE text for the second form, so that the query can start from another
 * table. A combined condition lets one part write the source and adds the other part bare.
 */
#include "database/Condition.h"

#include <cmath>
#include <new>
#include <cwchar>
#include <cwctype>
#include <string>

#include "database/ColumnsAndTables.h"
#include "database/EngineLog.h"
#include "database/FileInfo.h"
#include "foundation/OvPath.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/system/Time.h"

namespace ovdba {

using OvOSAL::OvPath;

namespace {

constexpr const wchar_t* kSetContext = L"CColumnCnd::Set";
// A text placeholder that carries its own type, so that a collation can be
// given to it (Firebird cannot type "? COLLATE ..." by itself).
constexpr const wchar_t* kTypedTextParam = L"CAST(? AS VARCHAR(8191) CHARACTER SET UTF8)";

// Must stay [[noreturn]]: ToTimestamp and the flag and resolution switches below end a path with
// this call and have no return value or break behind it.
[[noreturn]] void Refuse(const wchar_t* message, HRESULT result = OVDB_E_INVALIDARG) {
  ThrowEngineError(kSetContext, message, result);
}

[[noreturn]] void Unsupported(int column, const wchar_t* type) {
  ThrowEngineError(kSetContext, OvString((L"Unsupported column: " + std::to_wstring(column) + type).c_str()),
                   OVDB_E_NOTIMPL);
}

// Builds a fragment piece by piece.
class CFragmentWriter {
 public:
  explicit CFragmentWriter(CSqlFragment& out) : m_out(out) {}
  CFragmentWriter& operator<<(const wchar_t* text) {
    m_out.text += text;
    return *this;
  }
  CFragmentWriter& operator<<(const std::wstring& text) {
    m_out.text += text;
    return *this;
  }
  CFragmentWriter& operator<<(const OvString& text) {
    m_out.text += static_cast<const wchar_t*>(text);
    return *this;
  }
  // Text and parameters move together because the server matches placeholders to values by
  // position alone. A fragment appended out of text order would shift the values behind it, so
  // pieces have to be written strictly from left to right.
  CFragmentWriter& operator<<(const CSqlFragment& other) {
    m_out.text += other.text;
    m_out.params.Append(other.params);
    return *this;
  }
  // A placeholder and its value.
  template <class T>
  CFragmentWriter& Param(const T& value) {
    m_out.text += L"?";
    m_out.params.Add(value);
    return *this;
  }
  // With typed set, the placeholder is a CAST that a collation clause may follow; without it, a
  // bare "?" takes its type from what it is compared with. Ask for the typed form whenever a
  // collation is written directly after the value.
  CFragmentWriter& TextParam(const wchar_t* text, bool typed) {
    m_out.text += typed ? kTypedTextParam : L"?";
    m_out.params.Add(text);
    return *this;
  }

 private:
  CSqlFragment& m_out;
};

// The value of a condition: a placeholder with its value, or null.
struct CValueText {
  // Keeps the placeholder and its value as one piece, so a value can be built before it is known
  // where in the condition it goes. The null form has text and no parameter, which keeps the count
  // of placeholders and parameters equal.
  CSqlFragment fragment;
  static CValueText Null() {
    CValueText v;
    v.fragment.text = L"null";
    return v;
  }
  template <class T>
  static CValueText Of(const T& value) {
    CValueText v;
    v.fragment.text = L"?";
    v.fragment.params.Add(value);
    return v;
  }
  static CValueText Text(const wchar_t* text, bool typed) {
    CValueText v;
    CFragmentWriter(v.fragment).TextParam(text, typed);
    return v;
  }
};

// Fills the "%s%s" of a format with the comparator and the value.
CSqlFragment FillFormat(const wchar_t* prefix, const wchar_t* comparator, const CSqlFragment& value,
                        const wchar_t* suffix) {
  // For example, prefix "C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_Bitrate",
  // comparator ">", a value and suffix ")" give "... WHERE C_Bitrate>?)" with one parameter. For a
  // null value, the comparator has to be the " IS " or " IS NOT " text, so that the result reads
  // "C_Bitrate IS null".
  CSqlFragment f;
  CFragmentWriter(f) << prefix << comparator << value << suffix;
  return f;
}

// One row of the table below. The prefix has to end with the compared column's name, as the
// comparator is written straight behind it, and the suffix closes exactly the parentheses that the
// prefix opens: none for a column of T_Files, one for a subselect, two for a nested one.
struct CIntColumn {
  int id;
  const wchar_t* prefix;
  const wchar_t* suffix;
};

// The integer formats: the part before "%s%s" and after it.
const CIntColumn kIntColumns[] = {
    {0, L"C_FileID", L""},
    {2, L"C_RefDirectoryID", L""},
    {3, L"C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID", L")"},
    {8,
     L"C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID IN ( SELECT C_VolumeID FROM "
     L"T_Volume WHERE C_VolumeSerial",
     L"))"},
    {11, L"C_Filesize", L""},
    {20, L"C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_Streamlen", L")"},
    {23, L"C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_Bitrate", L")"},
    {27, L"C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_StreamStart", L")"},
    {28, L"C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_StreamEnd", L")"},
    {29, L"C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_AutoLoudness", L")"},
    {30, L"C_TrackNr", L""},
    {31, L"C_UsageCounter", L""},
    {32, L"C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_DirectoryType", L")"},
    {33, L"C_FileID IN (SELECT C_RefFileID FROM T_VisualInfo WHERE C_HRes", L")"},
    {34, L"C_FileID IN (SELECT C_RefFileID FROM T_VisualInfo WHERE C_VRes", L")"},
    {38, L"C_RefArtistID", L""},
    {39, L"C_RefGenreID", L""},
    {40, L"C_RefAlbumID", L""},
    {41, L"C_RefExtensionID", L""},
    {47,
     L"C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID IN ( SELECT C_VolumeID FROM "
     L"T_Volume WHERE C_Location",
     L"))"},
    {53, L"C_UserRating", L""},
    {59, L"C_RefSPInstrID", L""},
    {60, L"C_RefSPInstrID IN (SELECT C_SPInstrID FROM T_SPInstr WHERE C_RefSPInstrGroupID", L")"},
    {61, L"C_RefSPStyleID", L""},
    {62, L"C_RefSPStyleID IN (SELECT C_SPStyleID FROM T_SPStyle WHERE C_RefSPStyleGroupID", L")"},
};

// Null means that the column has no integer rule. SetNullableInt turns that into an "Unsupported
// column" error, while the callers that look up a fixed column use the result unchecked and rely
// on its row being in the table.
const CIntColumn* FindIntColumn(int id) {
  for (const auto& c : kIntColumns)
    if (c.id == id) return &c;
  return nullptr;
}

// Text formats "<prefix>%s (SELECT ... WHERE %s(<name>%s)" take the subselect
// operator; those without one only the case function and the tail.
struct CTextColumn {
  int id;
  const wchar_t* prefix;  // before the subselect operator; null: no operator
  const wchar_t* middle;  // between operator (or start) and the case function
  const wchar_t* name;    // "(C_Filename" follows the case function
  const wchar_t* suffix;  // after the tail
};

// A row with a prefix must not close its subselect in the suffix, as the text overload of Set
// writes that parenthesis itself. A row without one writes its own IN and closes it in the suffix,
// like the two levels of C_Volumename and C_Category. The parenthesis before the name comes from
// Set too, since the case function may stand in front of it.
const CTextColumn kTextColumns[] = {
    {4, L"C_RefFilenameID ", L" (SELECT C_FilenameID FROM T_Filename WHERE ", L"C_Filename", L""},
    {5, L"C_RefDirectoryID ", L" (SELECT C_DirectoryID FROM T_Directory WHERE ", L"C_Directory", L""},
    {7, nullptr,
     L"C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID IN ( SELECT C_VolumeID FROM "
     L"T_Volume WHERE ",
     L"C_Volumename", L"))"},
    {10, L"C_RefExtensionID ", L" (SELECT C_ExtensionID FROM T_Extension WHERE ", L"C_Extension", L""},
    {12, nullptr, L"", L"C_Title", L""},
    {13, L"C_RefGenreID ", L" (SELECT C_GenreID FROM T_Genre WHERE ", L"C_Genre", L""},
    {14, L"C_RefArtistID ", L" (SELECT C_ArtistID FROM T_Artist WHERE ", L"C_Artist", L""},
    {15, L"C_RefAlbumID ", L" (SELECT C_AlbumID FROM T_Album WHERE ", L"C_Album", L""},
    {18, nullptr, L"", L"C_Comment", L""},
    {45, nullptr,
     L"C_FileID IN (SELECT C_RefFileID FROM T_CatAssign WHERE C_RefCategoryID IN ( SELECT C_CategoryID FROM "
     L"T_Category WHERE ",
     L"C_Category", L"))"},
    {55, L"C_RefSPInstrID ", L" (SELECT C_SPInstrID FROM T_SPInstr WHERE ", L"C_SPInstr", L""},
    {57, L"C_RefSPStyleID ", L" (SELECT C_SPStyleID FROM T_SPStyle WHERE ", L"C_SPStyle", L""},
};

const CTextColumn* FindTextColumn(int id) {
  for (const auto& c : kTextColumns)
    if (c.id == id) return &c;
  return nullptr;
}

// The source for conditions on T_StreamInfo when the query may choose its own tables. It is used
// together with m_ownWhere, which then names the stream column directly instead of going through a
// subselect on C_FileID.
const wchar_t* const kStreamInfoSource = L"T_StreamInfo LEFT JOIN T_Files ON T_StreamInfo.C_RefFileID=T_Files.C_FileID";

// Leading decimal digits (with an optional sign) as a number; 0 when none.
LONGLONG LeadingNumber(const wchar_t* text) {
  if (text == nullptr) return 0;
  return std::wcstoll(text, nullptr, 10);
}

// Packed media time yyyymmddhhmmssmmm0.
LONGLONG PackedTime(const SYSTEMTIME& t) {
  // Each step shifts the digits left to make room for the next field, so packed values sort like
  // the times they stand for. 2005-03-07 14:05:09.250 becomes 200503071405092500. Month 0 and day
  // 0 are allowed here, which lets the coarse resolutions use them as lower bounds below any real
  // date.
  LONGLONG v = t.wYear;
  v = v * 100 + t.wMonth;
  v = v * 100 + t.wDay;
  v = v * 100 + t.wHour;
  v = v * 100 + t.wMinute;
  v = v * 100 + t.wSecond;
  v = v * 1000 + t.wMilliseconds;
  return v * 10;
}

LONGLONG LocalToFileTime(const SYSTEMTIME& local) {
  SYSTEMTIME utc;
  FILETIME ft;
  // The null time zone means the one currently set in Windows, so the same local time can give
  // another value on a machine with another zone. Either conversion fails on a time that is no
  // valid date, and the condition is then refused instead of comparing with an undefined value.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &ft))
    Refuse(L"Time conversion failed!");
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // The result counts 100-nanosecond steps since 1601 in UTC.
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

IBPP::Timestamp ToTimestamp(const SYSTEMTIME& t) {
  // Day 0 and month 0 (the lower bounds of the coarse resolutions) are no
  // dates a time stamp can hold.
  if (t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wYear < 1 || t.wYear > 9999)
    Refuse(L"Time conversion failed!");
  // The range test above lets through dates such as 31 April. If IBPP rejects a date, its
  // exception becomes the same refusal, so callers see one kind of error for a bad time.
  // Milliseconds are dropped here.
  try {
    return IBPP::Timestamp(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  } catch (const IBPP::Exception&) {
    Refuse(L"Time conversion failed!");
  }
}

void AddColumn(TOVDBColumnsOfInterest& columns, int id) {
  // An id outside the set is passed over silently, since set() would throw std::out_of_range for a
  // position past the end.
  if (id >= 0 && id < static_cast<int>(columns.size())) columns.set(static_cast<size_t>(id));
}

// Joins of the query's columns, leaving out those of the given columns
// (their tables are in the condition's own source already).
void WriteJoinsExcept(CSqlStream& stream, CColumnIDs& columns, std::initializer_list<int> excluded) {
  TJoinTextSet written;
  const CColumnsAndTables& registry = columns.GetRegistry();
  // The join texts of the excluded columns are entered as already written before the query's joins
  // are collected. Without that, a table named in the condition's own source could be joined a
  // second time and its column names would become ambiguous. An id without a registered column, or
  // a column without a join text, excludes nothing.
  for (int id : excluded) {
    if (const CColumn* column = registry.GetColumn(id)) {
      if (const wchar_t* join = column->GetTableJoin()) written.insert(join);
    }
  }
  columns.GetJoinString(stream, written);
}

}  // namespace

// ---- CSqlFragment ----------------------------------------------------------------

void CSqlFragment::WriteTo(CSqlStream& stream) const {
  stream << text;
  stream.Params().Append(params);
}

// ---- CBaseCondition --------------------------------------------------------------

void CBaseCondition::WritePlain(CSqlStream& stream, CColumnIDs* columns) const {
  // The parentheses keep an OR inside the condition from binding to an AND that a caller writes
  // next to it. With columns, the text starts at the table name and so belongs directly behind
  // FROM.
  if (columns == nullptr) {
    stream << L"(";
    m_condition.WriteTo(stream);
    stream << L")";
    return;
  }
  stream << L" T_Files ";
  columns->GetJoinString(stream);
  stream << L" WHERE (";
  m_condition.WriteTo(stream);
  stream << L")";
}

void CBaseCondition::WriteCondition(CDBAccess* /*connection*/, CSqlStream& stream, CColumnIDs* columns) {
  WritePlain(stream, columns);
}

// Does nothing by default, as does OnWatch below it. A condition that needs work before its
// statement, or wants database events, overrides them; CCombinedCondition passes OnWatch on to its
// parts.
void CBaseCondition::Prepare(CDBAccess* /*connection*/) {}

void CBaseCondition::OnWatch(CDBAccess* /*connection*/, IBPP::EventInterface* /*sink*/) {}

void CBaseCondition::GetConditionColumns(TOVDBColumnsOfInterest& columns) { columns = m_columns; }

// Gives null for a null pointer and for an implementation of the interface that does not derive
// from CBaseCondition. Callers have to treat both as "no condition".
CBaseCondition* AsEngineCondition(IOVDBCondition* condition) { return dynamic_cast<CBaseCondition*>(condition); }

// ---- CColumnCnd ------------------------------------------------------------------

CColumnCnd::CColumnCnd() : m_sCollation(L" ") {
  // The collation is kept as ready SQL text and pasted into the statement, not bound as a
  // parameter. The other constructor takes such a text as it is, so it must be a complete clause
  // or empty.
  m_sCollation += CColumnsAndTables::CollationClause(1);
}

CColumnCnd::CColumnCnd(const OvString& collation) : m_sCollation(collation) {}

const wchar_t* CColumnCnd::ComparatorText(TComparator comparator, bool isNull) {
  // Indexed by the comparator's number, so the entries have to keep the order of the enumeration.
  // The last one has no SQL operator: SetFlags handles that comparator itself, and for other
  // columns the text makes the statement fail to parse instead of selecting wrong rows.
  static const wchar_t* const kValue[] = {L"=",
                                          L"!=",
                                          L"<",
                                          L">",
                                          L"<=",
                                          L">=",
                                          L" CONTAINING ",
                                          L" NOT CONTAINING ",
                                          L" STARTING ",
                                          L" NOT STARTING ",
                                          L"#NO_CONTAINS_NOT_COMPARE_FOR_THIS_COLUMN#"};
  if (comparator < 0 || comparator > ovdbcmpContainsNot) return nullptr;
  // SQL can test null for being null or not and for nothing else, so the other comparators give a
  // null pointer here. Begin relies on this to refuse them before any text is built.
  if (isNull) {
    if (comparator == ovdbcmpEqual) return L" IS ";
    if (comparator == ovdbcmpNotEqual) return L" IS NOT ";
    return nullptr;
  }
  return kValue[comparator];
}

void CColumnCnd::Begin(int column, TComparator comparator, bool isNull) {
  // Both checks come before anything is changed, so a refused comparator leaves the previous
  // condition in place. After this call the object is empty, and a later refusal, such as an
  // unsupported column, leaves it empty. Every public Set has to pass through here first, since a
  // condition object can be set again and the writers append to what is there.
  if (comparator < 0 || comparator > ovdbcmpContainsNot) Refuse(L"Invalid comparator!");
  if (isNull && ComparatorText(comparator, true) == nullptr) Refuse(L"Invalid comparator on NULL!");
  m_column = column;
  m_condition.Clear();
  m_ownSource.Clear();
  m_ownWhere.Clear();
}

void CColumnCnd::SetFlags(const wchar_t* name, const LONG* value, TComparator comparator, CSqlFragment& out) {
  CFragmentWriter w(out);
  // A null value may arrive with "equal" or "not equal" only, as the bit tests below read the
  // value without checking. Begin has already refused the other comparators for null.
  const bool isNull = value == nullptr;
  switch (comparator) {
    case ovdbcmpEqual:
    case ovdbcmpNotEqual:
      w << name << ComparatorText(comparator, isNull);
      if (isNull)
        w << L"null";
      else
        w.Param(static_cast<int32_t>(*value));
      return;
    // Example for the three bit tests with the value 6, bits 2 and 4: a stored 7 gives bin_and 6
    // and contains it, a stored 4 gives 4 and meets only "not all bits set", and a stored 1 gives
    // 0 and meets both "none of the bits" and "not all bits". The value is bound twice where the
    // text has two placeholders.
    case ovdbcmpContaining:  // all bits set
      w << L"bin_and(" << name << L",";
      w.Param(static_cast<int32_t>(*value)) << L")=";
      w.Param(static_cast<int32_t>(*value));
      return;
    case ovdbcmpNotContaining:  // none of the bits set
      w << L"bin_and(" << name << L",";
      w.Param(static_cast<int32_t>(*value)) << L")=0";
      return;
    case ovdbcmpContainsNot:  // not all bits set
      w << L"bin_and(" << name << L",";
      w.Param(static_cast<int32_t>(*value)) << L")!=";
      w.Param(static_cast<int32_t>(*value));
      return;
    default:
      Refuse(L"Invalid comparator on flags!");
  }
}

void CColumnCnd::SetNullableInt(int column, const LONG* value, TComparator comparator) {
  // Expects that Begin has run for the same comparator and nullness. It serves the 32-bit overload
  // and also the 64-bit one, once that has found its value small enough.
  const bool isNull = value == nullptr;
  const CValueText v = isNull ? CValueText::Null() : CValueText::Of(static_cast<int32_t>(*value));
  switch (column) {
    case ovdbciYear: {
      if (isNull) {
        SetYear(nullptr, comparator);
      } else {
        // Goes through text because SetYear is shared with the text overload, which parses the
        // digits again.
        const std::wstring text = std::to_wstring(*value);
        SetYear(text.c_str(), comparator);
      }
      return;
    }
    case ovdbciTempo:
    case 63: {
      CFragmentWriter w(m_condition);
      if (!isNull && (comparator == ovdbcmpEqual || comparator == ovdbcmpNotEqual)) {
        // An integer tempo stands for the range that rounds to it, since the stored value may have
        // a fraction. Equal to 120 becomes "C_Tempo>=119.5 AND C_Tempo<120.5", so 119.7 matches
        // and 120.5 belongs to 121. The other comparators use the plain number. The float overload
        // does not widen the value at all.
        const double low = *value - 0.5, high = *value + 0.5;
        w << L"C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE (C_Tempo"
          << (comparator == ovdbcmpEqual ? L">=" : L"<=");
        w.Param(low) << (comparator == ovdbcmpEqual ? L" AND C_Tempo<" : L" OR C_Tempo>=");
        w.Param(high) << L"))";
      } else {
        m_condition = FillFormat(L"C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_Tempo",
                                 ComparatorText(comparator, isNull), v.fragment, L")");
      }
      return;
    }
    case ovdbciFileFlags:
      SetFlags(L"C_FileFlags", value, comparator, m_condition);
      return;
    case ovdbciFACFlags:
      SetFlags(L"C_FACFlags", value, comparator, m_condition);
      return;
    case ovdbciSourceType:
      // A source type of 0 is treated like null: both ask for files that have no source row,
      // through C_RefSourceID itself. Other values look the type up in T_SourceDesc.
      if (!isNull && *value != 0) {
        m_condition = FillFormat(L"C_RefSourceID IN (SELECT C_SourceID FROM T_SourceDesc WHERE C_SourceType",
                                 ComparatorText(comparator, false), v.fragment, L")");
      } else {
        const wchar_t* nullText = ComparatorText(comparator, true);
        // Begin tested the comparator only against a real null. A value of 0 with "<" gets past it
        // and has to be refused here, because there is no null form of that comparator.
        if (nullText == nullptr) Refuse(L"Invalid comparator on NULL!");
        m_condition.text = std::wstring(L"C_RefSourceID ") + nullText + L"null";
      }
      return;
    case ovdbciStreamFlags: {
      // The flag test is built once and used twice: inside the subselect for the bare form, and
      // alone as the WHERE text when the query starts from T_StreamInfo. Each copy carries its own
      // parameters, and only one of the two is written into a statement.
      CSqlFragment flags;
      SetFlags(L"C_StreamFlags", value, comparator, flags);
      CFragmentWriter(m_condition) << L"C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE " << flags << L")";
      m_ownSource.text = kStreamInfoSource;
      m_ownWhere = flags;
      return;
    }
    default:
      break;
  }
  const CIntColumn* format = FindIntColumn(column);
  if (format == nullptr) Unsupported(column, L" for type int");
  m_condition = FillFormat(format->prefix, ComparatorText(comparator, isNull), v.fragment, format->suffix);
}

void CColumnCnd::Set(int column, const LONG* value, TComparator comparator) {
  Begin(column, comparator, value == nullptr);
  SetNullableInt(column, value, comparator);
}

void CColumnCnd::Set(int column, const LONGLONG* value, TComparator comparator) {
  const bool isNull = value == nullptr;
  // Only the columns with a 64-bit rule take null; for the others no value
  // is an unsupported column.
  const bool nullable = column == ovdbciFilesize || column == ovdbciStreamlen || column == ovdbciStreamStart ||
                        column == ovdbciStreamEnd || column == ovdbciLocZerezAV2;
  // A null for a column without a 64-bit rule is passed to Begin as if it had a value. The caller
  // then gets the "Unsupported column" error at the end of this method, not a complaint about the
  // comparator.
  Begin(column, comparator, isNull && nullable);
  const CValueText v = isNull ? CValueText::Null() : CValueText::Of(static_cast<int64_t>(*value));
  switch (column) {
    case ovdbciFilesize:
    case ovdbciStreamlen:
    case ovdbciStreamStart:
    case ovdbciStreamEnd: {
      // Used without a null check, so the four columns of these cases need to keep their rows in
      // kIntColumns.
      const CIntColumn* format = FindIntColumn(column);
      m_condition = FillFormat(format->prefix, ComparatorText(comparator, isNull), v.fragment, format->suffix);
      return;
    }
    case ovdbciLocZerezAV2: {
      if (!isNull) {
        CFragmentWriter(m_condition) << L"C_FileID " << (comparator == ovdbcmpEqual ? L"=" : L"IN")
                                     << L" (SELECT C_RefFileID FROM T_StreamInfo WHERE C_LocZerezAV2"
                                     << ComparatorText(comparator, false) << v.fragment << L")";
      } else {
        // Asking for null means "no value known", which also covers files without any row in
        // T_StreamInfo. A plain IS NULL inside a subselect on that table would miss them,
        // therefore the test is whether a row with a value exists. The alias keeps the inner
        // C_RefFileID apart from the outer query's columns.
        m_condition.text = std::wstring(comparator == ovdbcmpEqual ? L"NOT " : L"") +
                           L"EXISTS( SELECT C_LocZerezAV2 FROM T_StreamInfo SubSelNoLocZerezAV WHERE "
                           L"SubSelNoLocZerezAV.C_RefFileID=C_FileID AND SubSelNoLocZerezAV.C_LocZerezAV2 IS NOT NULL)";
      }
      m_ownSource.text = kStreamInfoSource;
      CFragmentWriter(m_ownWhere) << L"(C_LocZerezAV2" << ComparatorText(comparator, isNull) << v.fragment << L")";
      return;
    }
    default:
      break;
  }
  // Columns with only a 32-bit rule still accept a 64-bit value that fits. A track number of 12
  // goes on to SetNullableInt, while 5000000000 is refused as unsupported instead of being cut to
  // its low half.
  if (!isNull && *value >= -2147483648LL && *value <= 2147483647LL) {
    const LONG narrow = static_cast<LONG>(*value);
    SetNullableInt(column, &narrow, comparator);
    return;
  }
  Unsupported(column, L" for type int64");
}

void CColumnCnd::Set(int column, float value, TComparator comparator) {
  // Neither NaN nor an infinity can be compared meaningfully with a stored number, so they are
  // turned away before the old condition is cleared.
  if (std::isnan(value) || std::isinf(value))
    Refuse(OvString((L"NaN value for column: " + std::to_wstring(column)).c_str()));
  Begin(column, comparator, false);
  const wchar_t* name = nullptr;
  switch (column) {
    case ovdbciTempo: name = L"C_Tempo"; break;
    case ovdbciBitrate: name = L"C_Bitrate"; break;
    case ovdbciAutoLoudness: name = L"C_AutoLoudness"; break;
    default: Unsupported(column, L" for type float");
  }
  m_condition = FillFormat((std::wstring(L"C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE ") + name).c_str(),
                           ComparatorText(comparator, false), CValueText::Of(value).fragment, L")");
}

void CColumnCnd::SetYear(const wchar_t* text, TComparator comparator) {
  CFragmentWriter w(m_condition);
  if (text == nullptr) {
    w << L"C_MediaCreationTm" << ComparatorText(comparator, true) << L"null";
    return;
  }
  const LONGLONG year = LeadingNumber(text);
  // C_MediaCreationTm holds the packed form of PackedTime, in which a year is followed by 14 more
  // digits. 2005 gives the bounds 200500000000000000 and 200600000000000000. The lower bound is
  // included for "equal", so a time of which only the year is known, with zeros for the rest,
  // still matches.
  const int64_t lower = year * 100000000000000LL, upper = (year + 1) * 100000000000000LL;
  switch (comparator) {
    case ovdbcmpEqual:
      w << L"C_MediaCreationTm>=";
      w.Param(lower) << L" AND C_MediaCreationTm<";
      w.Param(upper);
      return;
    case ovdbcmpNotEqual:
      w << L"C_MediaCreationTm<";
      w.Param(lower) << L" OR C_MediaCreationTm>";
      w.Param(upper);
      return;
    // "After 2005" and "up to 2005" have to be measured from the end of the year, so they compare
    // with the bound of 2006. "Before" and "from" use the start of the year in the default branch.
    case ovdbcmpGreater:
    case ovdbcmpLessEqual:
      w << L"C_MediaCreationTm" << ComparatorText(comparator, false);
      w.Param(upper);
      return;
    default:
      w << L"C_MediaCreationTm" << ComparatorText(comparator, false);
      w.Param(lower);
      return;
  }
}

void CColumnCnd::Set(int column, const wchar_t* text, TComparator comparator, BOOL caseSensitive) {
  const bool isNull = text == nullptr;
  Begin(column, comparator, isNull);
  const wchar_t* cmp = ComparatorText(comparator, isNull);
  switch (column) {
    case ovdbciFileID:
    case ovdbciRefDirectoryID:
      CFragmentWriter(m_condition) << (column == ovdbciFileID ? L"C_FileID" : L"C_RefDirectoryID") << cmp
                                   << (isNull ? CValueText::Null() : CValueText::Text(text, false)).fragment;
      return;
    case ovdbciVolumeSerial: {
      const CIntColumn* format = FindIntColumn(column);
      m_condition = FillFormat(format->prefix, cmp, (isNull ? CValueText::Null() : CValueText::Text(text, false)).fragment,
                               format->suffix);
      return;
    }
    case ovdbciYear:
      SetYear(text, comparator);
      return;
    case ovdbciTempo:
    case ovdbciBitrate:
    case ovdbciAutoLoudness: {
      wchar_t* end = nullptr;
      const double number = isNull ? 0.0 : std::wcstod(text, &end);
      // The whole text must be a number: "120.5" passes, while "120 bpm" is refused because
      // parsing stops before its end, and an empty text is refused as well. The test for null has
      // to stay first, as it protects the read of *text. wcstod follows the C locale for the
      // decimal point.
      if (isNull || *text == 0 || end == nullptr || *end != 0) {
        Refuse(OvString((L"Couldn't convert " + std::wstring(isNull ? L"" : text) + L" to float for column" +
                         std::to_wstring(column))
                            .c_str()));
      }
      // The float overload calls Begin again and builds the text, so nothing may be written into
      // the condition before this point. A tempo given as text is therefore compared exactly,
      // without the half-step range of the integer overload.
      Set(column, static_cast<float>(number), comparator);
      return;
    }
    case ovdbciHRes:
    case ovdbciVRes: {
      CFragmentWriter w(m_condition);
      w << L"C_FileID IN (SELECT C_RefFileID FROM T_VisualInfo WHERE " << (column == ovdbciHRes ? L"C_HRes" : L"C_VRes")
        << cmp;
      if (isNull)
        w << L"null";
      else
        w.Param(static_cast<int32_t>(LeadingNumber(text)));
      w << L")";
      return;
    }
    default:
      break;
  }

  // The case function and the tail: ")" comparator value, or, without regard
  // to case, " <collation>)" comparator "UPPER(" value " <collation>)".
  // A comparison with null has no case: it is written in the plain form
  // ("UPPER(null  COLLATE ...)" is no valid expression).
  const bool sensitive = caseSensitive != 0 || isNull;
  const wchar_t* caseFunction = sensitive ? L"" : L"UPPER";
  CSqlFragment tail;
  {
    CFragmentWriter w(tail);
    // The typed placeholder is needed exactly when a collation follows the value, which is the
    // case-insensitive form.
    const CValueText value = isNull ? CValueText::Null() : CValueText::Text(text, !sensitive);
    if (sensitive)
      w << L")" << cmp << value.fragment;
    else
      w << L" " << m_sCollation << L")" << cmp << L"UPPER(" << value.fragment << L" " << m_sCollation << L")";
  }
  // "=" demands that the subselect returns at most one row, and the server raises an error
  // otherwise. Only the case-sensitive "equal" is written that way. Without regard to case, "Rock"
  // and "ROCK" can both match, and comparators such as "<" or CONTAINING select many names, so
  // these need IN.
  const wchar_t* subselect = comparator == ovdbcmpEqual && sensitive ? L"=" : L"IN";

  // Group names lie two tables away from T_Files, so they need a nested subselect that the
  // one-level rows of kTextColumns cannot express. The tail with its parameter goes into both
  // forms: into m_ownWhere for a query that starts from the group table, and into the nested
  // subselect for the bare condition.
  if (column == ovdbciSPInstrGroup || column == ovdbciSPStyleGroup) {
    const bool instr = column == ovdbciSPInstrGroup;
    m_ownSource.text = instr ? L"T_SPInstrGroup LEFT JOIN T_SPInstr ON (C_RefSPInstrGroupID=C_SPInstrGroupID) JOIN "
                               L"T_Files ON C_RefSPInstrID=C_SPInstrID"
                             : L"T_SPStyleGroup LEFT JOIN T_SPStyle ON (C_RefSPStyleGroupID=C_SPStyleGroupID) JOIN "
                               L"T_Files ON C_RefSPStyleID=C_SPStyleID";
    CFragmentWriter(m_ownWhere) << caseFunction << (instr ? L"(C_SPInstrGroup" : L"(C_SPStyleGroup") << tail;
    CFragmentWriter(m_condition)
        << (instr ? L"C_RefSPInstrID IN (SELECT C_SPInstrID FROM T_SPInstr WHERE C_RefSPInstrGroupID "
                  : L"C_RefSPStyleID IN (SELECT C_SPStyleID FROM T_SPStyle WHERE C_RefSPStyleGroupID ")
        << subselect
        << (instr ? L" (SELECT C_SPInstrGroupID FROM T_SPInstrGroup WHERE " : L" (SELECT C_SPStyleGroupID FROM T_SPStyleGroup WHERE ")
        << caseFunction << (instr ? L"(C_SPInstrGroup" : L"(C_SPStyleGroup") << tail << L"))";
    return;
  }

  const CTextColumn* format = FindTextColumn(column);
  if (format == nullptr) Unsupported(column, L" for type string");
  CFragmentWriter w(m_condition);
  if (format->prefix != nullptr) w << format->prefix << subselect;
  w << format->middle << caseFunction << L"(" << format->name << tail;
  // Only rows with a prefix opened a subselect that is still open here; the others close theirs in
  // the suffix. Written for both, this parenthesis would unbalance the text.
  if (format->prefix != nullptr) w << L")";  // closes the subselect
  w << format->suffix;
}

void CColumnCnd::Set(int column, const SYSTEMTIME* time, TComparator comparator, int resolution) {
  const bool isNull = time == nullptr;
  Begin(column, comparator, isNull);
  const wchar_t* name = nullptr;
  switch (column) {
    case ovdbciMediaCreationTm:
    case ovdbciYear: name = L"C_MediaCreationTm"; break;
    case ovdbciLastWriteTime:
    case ovdbciJpxLastWrite: name = L"C_LastWriteTime"; break;
    case ovdbciCreationTime: name = L"C_CreationTime"; break;
    case ovdbciLastDBWriteTime: name = L"C_LastDBWriteTime"; break;
    case ovdbciDBInsertTm: name = L"C_DBInsertTm"; break;
    case ovdbciLastUseTm: name = L"C_LastUseTm"; break;
    default: Unsupported(column, L" for type SYSTEMTIME");
  }
  const std::wstring column_name = name;
  CFragmentWriter w(m_condition);

  if (isNull) {
    if (column == ovdbciLastDBWriteTime || column == ovdbciDBInsertTm) Unsupported(column, L" for type SYSTEMTIME");
    w << L"(" << column_name << (comparator == ovdbcmpEqual ? L" IS null)" : L" IS NOT null)");
    return;
  }

  // A year column has no finer meaning than the year, so the caller's resolution is ignored for
  // it.
  if (column == ovdbciYear) resolution = ovdbtresYear;
  // The given time is widened to the first and last moment of its unit, and the cases fall through
  // from coarse to fine so that the smaller fields are filled too. By month, 2005-03-07 becomes
  // the packed bounds 200503000000000000 and 200503312359599990. Day 31 is used for all months, as
  // it need not exist to serve as an upper bound in packed form.
  SYSTEMTIME lower = *time, upper = *time;
  switch (resolution) {
    case ovdbtresExact: break;
    case ovdbtresYear:
      lower.wMonth = 0;
      upper.wMonth = 12;
      [[fallthrough]];
    case ovdbtresMonth:
      lower.wDay = 0;
      upper.wDay = 31;
      [[fallthrough]];
    case ovdbtresDay:
      lower.wHour = lower.wMinute = lower.wSecond = lower.wMilliseconds = 0;
      upper.wHour = 23;
      upper.wMinute = upper.wSecond = 59;
      upper.wMilliseconds = 999;
      break;
    default: Refuse(L"Unsupported time res");
  }
  lower.wDayOfWeek = upper.wDayOfWeek = 0;
  // From here on the one-sided comparisons read only the lower bound. "Greater" and "less or
  // equal" have to refer to the end of the unit: by day, "greater than 7 March" begins after
  // 23:59:59.999, and "up to 7 March" includes that day. "Less" and "greater or equal" keep the
  // start.
  if (comparator == ovdbcmpGreater || comparator == ovdbcmpLessEqual) lower = upper;
  const wchar_t* cmp = ComparatorText(comparator, false);

  if (column == ovdbciMediaCreationTm || column == ovdbciYear) {
    // Packed times are compared as they are, with no time zone conversion, unlike the file times
    // further down.
    const int64_t low = PackedTime(lower), high = PackedTime(upper);
    if (comparator == ovdbcmpEqual || comparator == ovdbcmpNotEqual) {
      const bool eq = comparator == ovdbcmpEqual;
      w << (eq ? L" (C_MediaCreationTm >= " : L" (C_MediaCreationTm < ");
      w.Param(low) << (eq ? L" AND C_MediaCreationTm <= " : L" OR C_MediaCreationTm > ");
      w.Param(high) << L") ";
    } else {
      w << L" C_MediaCreationTm " << cmp << L" ";
      w.Param(low);
    }
    return;
  }
  if (column == ovdbciLastWriteTime || column == ovdbciCreationTime || column == ovdbciJpxLastWrite) {
    const int64_t low = LocalToFileTime(lower), high = LocalToFileTime(upper);
    if (comparator == ovdbcmpEqual || comparator == ovdbcmpNotEqual) {
      const bool eq = comparator == ovdbcmpEqual;
      w << L"(" << column_name << (eq ? L">" : L"<");
      w.Param(low) << (eq ? L" AND " : L" OR ") << column_name << (eq ? L"<" : L">");
      w.Param(high) << L")";
    } else {
      w << column_name << cmp;
      w.Param(low);
    }
    return;
  }
  // Time stamps, to the second.
  if (comparator == ovdbcmpEqual || comparator == ovdbcmpNotEqual) {
    const bool eq = comparator == ovdbcmpEqual;
    const IBPP::Timestamp low = ToTimestamp(lower), high = ToTimestamp(upper);
    w << L" (" << column_name << (eq ? L" >= " : L" < ");
    w.Param(low) << (eq ? L" AND " : L" OR ") << column_name << (eq ? L" <= " : L" > ");
    w.Param(high) << L") ";
  } else {
    w << L" " << column_name << L" " << cmp << L" ";
    w.Param(ToTimestamp(lower));
  }
}

void CColumnCnd::WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) {
  // The own source is taken only if its WHERE text was set with it. Its joins leave out the table
  // of the condition's column, which the source already contains. Conditions without one fall back
  // to T_Files with the subselect form.
  if (columns != nullptr && !m_ownSource.text.empty() && !m_ownWhere.text.empty()) {
    m_ownSource.WriteTo(stream);
    WriteJoinsExcept(stream, *columns, {m_column});
    stream << L" WHERE ";
    m_ownWhere.WriteTo(stream);
    return;
  }
  CBaseCondition::WriteCondition(connection, stream, columns);
}

void CColumnCnd::GetConditionColumns(TOVDBColumnsOfInterest& columns) {
  columns.reset();
  AddColumn(columns, m_column);
}

// ---- CCombinedCondition ----------------------------------------------------------

CCombinedCondition::CCombinedCondition(IOVDBCondition* first, IOVDBCondition* second, int op)
    : m_pFirst(AsEngineCondition(first)), m_pSecond(AsEngineCondition(second)), m_nOperator(op) {
  // References are taken on the converted pointers, so a part that is no engine condition is
  // dropped: it is neither held nor written. The destructor releases exactly the parts that were
  // kept.
  if (m_pFirst) m_pFirst->AddRef();
  if (m_pSecond) m_pSecond->AddRef();
}

CCombinedCondition::~CCombinedCondition() {
  if (m_pFirst) m_pFirst->Release();
  if (m_pSecond) m_pSecond->Release();
}

void CCombinedCondition::WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) {
  const bool isAnd = m_nOperator == ovdbopAnd;
  // In the bare form a missing part takes its operator with it, so a single part is simply put in
  // parentheses. Those parentheses also let this text stand as a part of another combined
  // condition.
  if (columns == nullptr) {
    stream << L"(";
    if (m_pFirst) m_pFirst->WriteCondition(connection, stream, nullptr);
    if (m_pFirst && m_pSecond) stream << (isAnd ? L" AND " : L" OR ");
    if (m_pSecond) m_pSecond->WriteCondition(connection, stream, nullptr);
    stream << L")";
    return;
  }
  if (isAnd) {
    // The driving part writes the source; a combined first part cannot.
    CBaseCondition* driver = m_pFirst;
    CBaseCondition* other = m_pSecond;
    // The second part takes over if the first is missing, or if the first is combined and there is
    // a choice. A combined part that is alone still drives, by writing its own source in the
    // recursive call.
    if (driver == nullptr || (dynamic_cast<CCombinedCondition*>(driver) != nullptr && m_pSecond != nullptr)) {
      driver = m_pSecond;
      other = m_pFirst;
    }
    if (driver == nullptr) {
      WritePlain(stream, columns);  // no parts: "()" after the joins; the statement fails as it would
      return;
    }
    // The driver's text ends inside an open WHERE, so the other part can be added to it with AND.
    // With two plain parts A and B the result is " T_Files <joins> WHERE (A) AND  (B)". A
    // condition that writes its own source must therefore put any top-level OR of its WHERE text
    // in parentheses.
    driver->WriteCondition(connection, stream, columns);
    if (other) {
      stream << L" AND  ";
      other->WriteCondition(connection, stream, nullptr);
    }
    return;
  }
  // With OR, neither part may choose the source. A query that starts from T_StreamInfo for the
  // first part would lose files without a stream row, even if they meet the second part. Both are
  // therefore written bare over T_Files.
  stream << L" T_Files ";
  columns->GetJoinString(stream);
  stream << L" WHERE ";
  WriteCondition(connection, stream, nullptr);
}

void CCombinedCondition::OnWatch(CDBAccess* connection, IBPP::EventInterface* sink) {
  if (m_pFirst) m_pFirst->OnWatch(connection, sink);
  if (m_pSecond) m_pSecond->OnWatch(connection, sink);
}

void CCombinedCondition::GetConditionColumns(TOVDBColumnsOfInterest& columns) {
  columns.reset();
  TOVDBColumnsOfInterest part;
  if (m_pFirst) {
    // Each part resets or overwrites the set it is given, so the same local variable can be used
    // for both, and the union has to be built outside of it.
    m_pFirst->GetConditionColumns(part);
    columns |= part;
  }
  if (m_pSecond) {
    m_pSecond->GetConditionColumns(part);
    columns |= part;
  }
}

// ---- CExtensionCnd ---------------------------------------------------------------

CExtensionCnd::CExtensionCnd(const wchar_t* extension) {
  // Kept without parentheses as one comparison, so that Merge can chain further ones with OR.
  // Whoever writes it has to enclose it. A null extension is compared as an empty text.
  CFragmentWriter(m_extension) << L"C_Extension=";
  CFragmentWriter(m_extension).Param(extension ? extension : L"");
}

void CExtensionCnd::Merge(const CExtensionCnd& other) {
  // The other condition's text and parameters are copied and it stays unchanged. Two merged
  // extensions read "C_Extension=? OR C_Extension=?", with the values in the same order.
  CFragmentWriter(m_extension) << L" OR " << other.m_extension;
  ++m_nMerged;
}

void CExtensionCnd::WriteCondition(CDBAccess* /*connection*/, CSqlStream& stream, CColumnIDs* columns) {
  // One extension is looked up with "=(SELECT ...)", which allows a single row. Several give
  // several rows, so they need the EXISTS form. It is rebuilt on each call, because a merge may
  // have happened since the last one, and it refers to T_Files by name, so the surrounding query
  // must use that table without an alias.
  if (m_nMerged > 1) {
    // Several extensions: their rows by one correlated subselect.
    m_condition.Clear();
    CFragmentWriter(m_condition) << L"EXISTS (SELECT C_ExtensionID FROM T_Extension WHERE (" << m_extension
                                 << L") AND C_ExtensionID=T_Files.c_refextensionid)";
    WritePlain(stream, columns);
    return;
  }
  if (columns != nullptr) {
    stream << L" T_Files ";
    columns->GetJoinString(stream);
    stream << L" WHERE ";
  }
  stream << L"(C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE ";
  m_extension.WriteTo(stream);
  stream << L"))";
}

void CExtensionCnd::GetConditionColumns(TOVDBColumnsOfInterest& columns) {
  columns.reset();
  columns.set(ovdbciRefExtensionID);
}

// ---- CLocationCnd ----------------------------------------------------------------

CLocationCnd::CLocationCnd(int directoryTypeMask, int locationKind)
    : m_nLocationKind(locationKind), m_nDirectoryTypeMask(directoryTypeMask) {}

void CLocationCnd::WriteCondition(CDBAccess* /*connection*/, CSqlStream& stream, CColumnIDs* columns) {
  static const wchar_t* const kVolumeConditions[] = {
      nullptr, L"C_Location=1", L"(C_Location>0 AND C_Location<4)", L"(C_Location>0 AND C_Location<5)",
      L"(C_Location=1 OR C_Location=4)"};
  // Guards the index into the table above, whose entry 0 is a null pointer and not usable.
  if (m_nLocationKind < 1 || m_nLocationKind > 4) return;  // writes no condition
  // The directory type must have no bit outside the mask.
  const int32_t complement = static_cast<int32_t>(~static_cast<uint32_t>(m_nDirectoryTypeMask));
  const wchar_t* volumes = kVolumeConditions[m_nLocationKind];
  if (columns == nullptr) {
    stream << L" (C_RefDirectoryID IN ( SELECT C_DirectoryID FROM T_Directory WHERE bin_and(C_DirectoryType,";
    WriteSqlParam(stream, complement);
    stream << L")=0 AND C_RefVolumeID IN (SELECT C_VolumeID FROM T_Volume WHERE " << volumes << L")))";
    return;
  }
  // Starts from the volumes and goes through their directories to the files. The type test sits in
  // the join, so only the volume condition is left for WHERE, and the joins of the two columns
  // whose tables are used here are left out.
  stream << L" T_Volume JOIN T_Directory ON (C_RefVolumeID=C_VolumeID AND bin_and(C_DirectoryType,";
  WriteSqlParam(stream, complement);
  stream << L")=0) JOIN T_Files ON C_RefDirectoryID=C_DirectoryID ";
  WriteJoinsExcept(stream, *columns, {ovdbciDirectoryType, ovdbciLocation});
  stream << L" WHERE " << volumes;
}

void CLocationCnd::GetConditionColumns(TOVDBColumnsOfInterest& columns) {
  columns.reset();
  columns.set(ovdbciRefDirectoryID);
}

// ---- CMediatypeCondition, CFavouriteSongsCondition -------------------------------

CMediatypeCondition::CMediatypeCondition(int mediatypeMask) {
  CFragmentWriter w(m_condition);
  // One common bit is enough: with a mask of 6, media type flags of 2 match and flags of 1 do not.
  // A mask of 0 matches nothing. The text names no table, so that it fits both the subselect and
  // the query that starts from T_Extension.
  w << L"bin_and(C_MediatypeFlags,";
  w.Param(static_cast<int32_t>(mediatypeMask)) << L")!=0";
}

void CMediatypeCondition::WriteCondition(CDBAccess* /*connection*/, CSqlStream& stream, CColumnIDs* columns) {
  if (columns == nullptr) {
    stream << L"C_RefExtensionID IN (SELECT C_ExtensionID FROM T_Extension WHERE ";
    m_condition.WriteTo(stream);
    stream << L")";
    return;
  }
  stream << L"T_Extension LEFT JOIN T_Files ON C_ExtensionID=C_RefExtensionID ";
  WriteJoinsExcept(stream, *columns, {ovdbciMediatypeFlags});
  stream << L" WHERE ";
  m_condition.WriteTo(stream);
}

void CMediatypeCondition::GetConditionColumns(TOVDBColumnsOfInterest& columns) {
  columns.reset();
  columns.set(ovdbciMediatypeFlags);
}

CFavouriteSongsCondition::CFavouriteSongsCondition(BOOL excludeFlagged) {
  // The two tests exclude each other: asking to leave out flagged songs checks bit 8 of the flags
  // and nothing else, while the other form takes every favourite that is linked to a file.
  m_condition.text = excludeFlagged ? L"bin_and(C_FaveFlags,8)=0" : L"C_FaveRefFileID IS NOT NULL";
}

void CFavouriteSongsCondition::WriteCondition(CDBAccess* /*connection*/, CSqlStream& stream, CColumnIDs* columns) {
  if (columns == nullptr) {
    stream << L"C_FileID IN (SELECT C_FaveRefFileID FROM T_FavouriteSongs WHERE ";
    m_condition.WriteTo(stream);
    stream << L")";
    return;
  }
  stream << L"T_FavouriteSongs LEFT JOIN T_Files ON T_FavouriteSongs.C_FaveRefFileID=T_Files.C_FileID ";
  WriteJoinsExcept(stream, *columns, {ovdbciFaveFlags});
  stream << L" WHERE ";
  m_condition.WriteTo(stream);
}

void CFavouriteSongsCondition::GetConditionColumns(TOVDBColumnsOfInterest& columns) {
  columns.reset();
  columns.set(ovdbciFaveFlags);
}

// ---- directory and file conditions -----------------------------------------------

namespace {

OvString WithTrailingSeparator(const OvString& text) {
  OvString result(text);
  // "\Rock" becomes "\Rock\", a text that already ends so stays as it is, and an empty one becomes
  // "\". The test for empty has to come first, since the next one reads the last character.
  if (result.IsEmpty() || result[result.GetLength() - 1] != L'\\') result += L'\\';
  return result;
}

// The folder row of `directory`: its text, and the same through the key of
// the index I_DirectoryKey (the case folding of UK_TDirectory's key), which
// the server searches; with the text alone it walks every folder of the
// volume. The volume is then compared as "C_RefVolumeID+0" by the caller,
// so its foreign key index does not widen the search again. A text longer
// than the column cannot match; its key would not fit the cast.
constexpr int kDirectoryColumnLength = 815;

bool WriteDirectoryMatch(CFragmentWriter& w, const OvString& directory) {
  w << L"T_Directory.C_Directory=";
  w.Param(directory);
  // The limit belongs to the VARCHAR(815) written in the casts below, and the casts must keep the
  // form of the index expression, or the server no longer uses the index. Change them only
  // together. The return value tells the caller whether the key was written, and it has to be
  // passed on to VolumeColumn.
  if (directory.GetLength() > kDirectoryColumnLength) return false;
  w << L" AND CAST(UPPER(T_Directory.C_Directory) AS VARCHAR(815) CHARACTER SET UTF8)=CAST(UPPER(CAST(";
  // The directory is bound a second time, because the key comparison has a placeholder of its own.
  // The exact comparison stays beside it: the key ignores case, so it only narrows the search, and
  // the text decides.
  w.Param(directory) << L" AS VARCHAR(815) CHARACTER SET UTF8)" << CColumnsAndTables::CollationClause(1)
                     << L") AS VARCHAR(815) CHARACTER SET UTF8)";
  return true;
}

// " AND C_RefVolumeID" with "+0" after a key match.
const wchar_t* VolumeColumn(bool keyed) { return keyed ? L" AND C_RefVolumeID+0=" : L" AND C_RefVolumeID="; }

}  // namespace

CDirectoryCnd::CDirectoryCnd(const OvString& directory, int volumeId) {
  CFragmentWriter w(m_condition);
  w << L"C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE ";
  const bool keyed = WriteDirectoryMatch(w, WithTrailingSeparator(directory));
  w << L" " << VolumeColumn(keyed);
  w.Param(static_cast<int32_t>(volumeId)) << L")";
}

CDirectoryCnd::CDirectoryCnd(const CDBFileInfo& folder) {
  CFragmentWriter w(m_condition);
  w << L"C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE ";
  const bool keyed = WriteDirectoryMatch(w, WithTrailingSeparator(folder.GetDirectory()));
  w << L" " << VolumeColumn(keyed) << L"(SELECT C_VolumeID FROM T_Volume WHERE (T_Volume.C_Location=";
  w.Param(static_cast<int32_t>(folder.GetLocation()));
  // A network folder is identified by its drive text, any other by the volume serial, and the
  // location is compared in both cases. The drive gets a trailing separator, as the folder does,
  // so that input with and without one compares alike.
  if (folder.GetLocation() == ovdbLocationNetwork) {
    w << L" AND T_Volume.C_Drive=";
    w.Param(WithTrailingSeparator(folder.GetDrive()));
  } else {
    w << L" AND T_Volume.C_VolumeSerial=";
    w.Param(static_cast<int32_t>(folder.GetVolumeSerial()));
  }
  w << L")))";
}

CDirectoryTreeCnd::CDirectoryTreeCnd(const CDBFileInfo& folder, const OvString& collation) {
  // The folder's text includes its trailing separator, so "\Rock\" does not
  // take in "\Rockabilly\".
  const OvString directory = WithTrailingSeparator(folder.GetDirectory());
  // Writes the same comparison for two table names: the alias TD inside the subselect of the bare
  // form, and T_Directory for the query that starts from the folder table. Each call binds its own
  // three values, so both fragments can be written independently of each other.
  auto match = [&](CFragmentWriter& w, const wchar_t* table) {
    w << L"UPPER(" << table << L".C_Directory" << collation << L") STARTING WITH UPPER(";
    // Typed, because the collation follows the value directly. STARTING WITH on the upper-case
    // texts takes in the folder itself and everything below it.
    w.TextParam(directory, true) << collation << L") AND " << table
                                 << L".C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE T_Volume.C_Location=";
    w.Param(static_cast<int32_t>(folder.GetLocation())) << L" AND T_Volume.C_VolumeSerial=";
    w.Param(static_cast<int32_t>(folder.GetVolumeSerial())) << L")";
  };
  {
    CFragmentWriter w(m_condition);
    w << L"C_RefDirectoryID IN (SELECT TD.C_DirectoryID FROM T_Directory TD WHERE ";
    match(w, L"TD");
    w << L")";
  }
  CFragmentWriter own(m_ownWhere);
  match(own, L"T_Directory");
}

void CDirectoryTreeCnd::WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) {
  if (columns == nullptr) {
    CBaseCondition::WriteCondition(connection, stream, columns);
    return;
  }
  // Starts from the matching folder rows and fetches their files, where the bare form has to test
  // the folder key of T_Files rows. T_Directory is already in this source, so the join of the
  // directory column is left out.
  stream << L" T_Directory JOIN T_Files ON T_Files.C_RefDirectoryID=T_Directory.C_DirectoryID ";
  WriteJoinsExcept(stream, *columns, {ovdbciDirectory});
  stream << L" WHERE (";
  m_ownWhere.WriteTo(stream);
  stream << L")";
}

void CDirectoryTreeCnd::GetConditionColumns(TOVDBColumnsOfInterest& columns) {
  columns.reset();
  columns.set(ovdbciRefDirectoryID);
}

void CDirectoryCnd::GetConditionColumns(TOVDBColumnsOfInterest& columns) {
  columns.reset();
  columns.set(ovdbciRefDirectoryID);
}

CFileCnd::CFileCnd(const CDBFileInfo& file, DWORD serial, const OvString& drive, DWORD location) {
  CFragmentWriter w(m_condition);
  w << L"C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE ";
  // The file's directory is used as it comes, without adding a separator, while the drive below
  // does get one. File name and directory are each looked up to a single key and compared with
  // "=".
  const bool keyed = WriteDirectoryMatch(w, file.GetDirectory());
  w << VolumeColumn(keyed) << L"(SELECT C_VolumeID FROM T_Volume WHERE ";
  if (location == ovdbLocationNetwork) {
    w << L"T_Volume.C_Drive=";
    w.Param(WithTrailingSeparator(drive));
  } else {
    w << L"T_Volume.C_VolumeSerial=";
    w.Param(static_cast<int32_t>(serial));
  }
  w << L" AND T_Volume.C_Location=";
  w.Param(static_cast<int32_t>(location))
      << L"))\t\t\t AND C_RefFilenameID=(SELECT C_FilenameID FROM T_Filename WHERE T_Filename.C_Filename=";
  w.Param(file.GetFileName()) << L")";
}

void CFileCnd::GetConditionColumns(TOVDBColumnsOfInterest& columns) {
  columns.reset();
  columns.set(ovdbciRefDirectoryID);
}

CLocalFileCnd::CLocalFileCnd(const CDBFileInfo& file) {
  // The file information writes the volume test into a stream of its own first. Its text and
  // parameters are then inserted between those of the directory and the file name, which keeps the
  // values in the order of their placeholders.
  CSqlStream volume;
  file.WriteVolumeCondition(volume);
  CSqlFragment volumeCondition{volume.Text(), volume.Params()};
  CFragmentWriter w(m_condition);
  w << L"C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE ";
  const bool keyed = WriteDirectoryMatch(w, file.GetDirectory());
  w << VolumeColumn(keyed) << L"(SELECT C_VolumeID FROM T_Volume WHERE " << volumeCondition
                               << L"))\t\t AND C_RefFilenameID=(SELECT C_FilenameID FROM T_Filename WHERE "
                                  L"T_Filename.C_Filename=";
  w.Param(file.GetFileName()) << L")";
}

void CLocalFileCnd::GetConditionColumns(TOVDBColumnsOfInterest& columns) {
  columns.reset();
  columns.set(ovdbciRefDirectoryID);
}

// ---- visibility and path -----------------------------------------------------------

CVisibilityCnd::CVisibilityCnd(int hiddenFileFlags, BOOL allUsers, int16_t userId) {
  CFragmentWriter w(m_condition);
  // Files without a user are visible to everybody, so a restricted search admits them along with
  // the user's own.
  if (!allUsers) {
    w << L" (C_RefUserID IS NULL OR C_RefUserID=";
    w.Param(userId) << L")";
  }
  if (hiddenFileFlags != 0) {
    // The emptiness of the text tells whether the user test was written, so AND appears only
    // between two tests. If there is nothing to restrict, "1=1" is written instead, because an
    // empty condition would leave "()" in the statement.
    if (!m_condition.text.empty()) w << L" AND";
    w << L" bin_and(C_FileFlags,";
    w.Param(static_cast<int32_t>(hiddenFileFlags)) << L")=0";
  } else if (allUsers) {
    w << L"1=1";
  }
}

bool CPathCnd::Set(const wchar_t* pathText, TComparator comparator, const OvString& collation) {
  if (comparator < 0 || comparator > ovdbcmpContainsNot)
    ThrowEngineError(L"IOVDBCondition::ConstructPathCompare", L"Invalid comparator!", OVDB_E_INVALIDARG);
  // A false return means that no condition was built. The object keeps what it held before, so the
  // caller must not go on to use it for this path.
  if (comparator == ovdbcmpContainsNot) {
    if (IsLogged(3))
      CLogEntry(3) << L"Virtual composite table \"Path\" comparison operator "
                   << CColumnCnd::ComparatorText(comparator, false) << L" not implemented";
    return false;
  }
  OvPath path(pathText);
  const OvString directory = path.GetDir();
  const OvString name = path.GetFileNameAndExt();
  const OvString whole(pathText);
  const wchar_t* const kDir = L"C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE ";
  const wchar_t* const kName = L"C_RefFilenameID IN (SELECT C_FilenameID FROM T_Filename WHERE ";
  m_condition.Clear();
  m_ownWhere.Clear();
  m_bSubtree = false;
  CFragmentWriter w(m_condition);
  switch (comparator) {
    case ovdbcmpEqual:
      w << kDir << L"C_Directory=";
      w.Param(directory) << L") AND " << kName << L"C_Filename=";
      w.Param(name) << L")";
      break;
    // The exact opposite of "equal": a path differs as soon as its folder or its name differs,
    // hence OR where the case above has AND.
    case ovdbcmpNotEqual:
      w << kDir << L"C_Directory!=";
      w.Param(directory) << L") OR " << kName << L"C_Filename!=";
      w.Param(name) << L")";
      break;
    case ovdbcmpContaining:
      w << kDir << L"C_Directory CONTAINING ";
      w.Param(whole) << L") OR " << kName << L"C_Filename CONTAINING ";
      w.Param(whole) << L")";
      break;
    case ovdbcmpNotContaining:
      // "Contains" is true if the folder or the name holds the text, so its negation needs both
      // tests negated and joined with AND.
      w << L"C_RefDirectoryID NOT IN (SELECT C_DirectoryID FROM T_Directory WHERE C_Directory CONTAINING ";
      w.Param(whole) << L") AND C_RefFilenameID NOT IN (SELECT C_FilenameID FROM T_Filename WHERE C_Filename "
                        L"CONTAINING ";
      w.Param(whole) << L")";
      break;
    case ovdbcmpStarting:
      // The folder's subtree: its text includes the trailing separator, so
      // "\Rock\" does not take in "\Rockabilly\".
      w << kDir << L"UPPER(C_Directory " << collation << L") STARTING WITH UPPER(";
      w.TextParam(directory, true) << L" " << collation << L"))";
      {
        // The same comparison on the folder rows of the query's own source.
        CFragmentWriter own(m_ownWhere);
        own << L"UPPER(T_Directory.C_Directory " << collation << L") STARTING WITH UPPER(";
        own.TextParam(directory, true) << L" " << collation << L")";
      }
      // Set for this comparator alone, as only here m_ownWhere is filled. WriteCondition uses the
      // flag to decide whether the query may start from the folder rows.
      m_bSubtree = true;
      break;
    case ovdbcmpNotStarting:
      w << kDir << L"UPPER(C_Directory " << collation << L") NOT STARTING WITH UPPER(";
      w.TextParam(directory, true) << L" " << collation << L")) OR " << kName << L"UPPER(C_Filename " << collation
                                   << L") NOT STARTING WITH UPPER(";
      w.TextParam(name, true) << L" " << collation << L"))";
      break;
    default: {  // 2 to 5: the order over (directory, file name)
      const wchar_t* cmp = CColumnCnd::ComparatorText(comparator, false);
      // Compares folders first and looks at names only inside the same folder. For a path below
      // "\B\m", "\A\z" passes by its folder, "\B\a" by its name, and "\B\z" fails both branches.
      // The directory is bound twice, once for each branch.
      w << L"(" << kDir << L"C_Directory" << cmp;
      w.Param(directory) << L") OR (" << kDir << L"C_Directory=";
      w.Param(directory) << L") AND " << kName << L"C_Filename" << cmp;
      w.Param(name) << L")))";
      break;
    }
  }
  return true;
}

void CPathCnd::WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) {
  // Two cases use the subselect form: a bare condition, which must not bring its own source, and
  // every comparator but "starting".
  if (columns == nullptr || !m_bSubtree) {
    CBaseCondition::WriteCondition(connection, stream, columns);
    return;
  }
  // From the folder rows of the subtree: the server reads the folder rows
  // and the files of each by their folder key, instead of every file row
  // with a look at its folder. The comparison has no index, so the folder
  // key is compared as "C_DirectoryID+0": the server cannot start from the
  // file rows and look each one's folder up by its key.
  stream << L" T_Directory JOIN T_Files ON T_Files.C_RefDirectoryID=T_Directory.C_DirectoryID+0 ";
  WriteJoinsExcept(stream, *columns, {ovdbciDirectory});
  stream << L" WHERE (";
  m_ownWhere.WriteTo(stream);
  stream << L")";
}

}  // namespace ovdba

// ---- factories without a connection -------------------------------------------------

namespace ovdba {

namespace {

// Hands out a new condition with one reference.
HRESULT HandOut(IOVDBCondition** out, CBaseCondition* condition) {
  // Takes ownership of the new condition in every case. With no place to hand it to, the condition
  // is deleted here, so a factory may pass a null `out` through without leaking. A null condition
  // can only come from a failed allocation.
  if (out == nullptr) {
    delete condition;
    return OVDB_E_INVALIDARG;
  }
  *out = nullptr;
  if (condition == nullptr) return OVDB_E_OUTOFMEMORY;
  condition->AddRef();
  *out = condition;
  return 0;
}

bool IsEmptyText(const wchar_t* text) { return text == nullptr || *text == 0; }

}  // namespace

HRESULT IOVDBCondition::Combine(IOVDBCondition** out, IOVDBCondition* first, IOVDBCondition* second, int op) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  auto* firstExtension = dynamic_cast<CExtensionCnd*>(first);
  auto* secondExtension = dynamic_cast<CExtensionCnd*>(second);
  // Extensions joined by OR become one condition; joined by AND they stay
  // two (a file has only one extension, so that selects nothing, as asked).
  if (firstExtension && secondExtension && op != ovdbopAnd && firstExtension != secondExtension) {
    // The first condition itself is widened and handed out again with one more reference, so
    // `first` and *out are the same object and everyone who still holds it sees the change. The
    // second one is only copied from. Testing for two different objects prevents appending a
    // condition to itself.
    firstExtension->Merge(*secondExtension);
    firstExtension->AddRef();
    *out = firstExtension;
    return 0;
  }
  return HandOut(out, new (std::nothrow) CCombinedCondition(first, second, op));
}

HRESULT IOVDBCondition::ConstructDirectoryOnVolume(IOVDBCondition** out, const wchar_t* directory, int volumeId) {
  // Cleared before the input is tested, so that a refused call leaves null in the caller's pointer
  // and not an old value that might be released once more.
  if (out) *out = nullptr;
  if (IsEmptyText(directory)) return OVDB_E_INVALIDARG;
  return HandOut(out, new (std::nothrow) CDirectoryCnd(OvString(directory), volumeId));
}

HRESULT IOVDBCondition::ConstructDirectory(IOVDBCondition** out, const wchar_t* folderPath) {
  if (out) *out = nullptr;
  if (IsEmptyText(folderPath)) return OVDB_E_INVALIDARG;
  CDBFileInfo folder(folderPath, false);
  // The kind of location decides whether the folder's volume is found by drive or by serial, so a
  // path whose location lies outside the range from fixed to network is refused before a condition
  // is made.
  if (folder.GetLocation() < ovdbLocationFixed || folder.GetLocation() > ovdbLocationNetwork) return OVDB_E_INVALIDARG;
  return HandOut(out, new (std::nothrow) CDirectoryCnd(folder));
}

HRESULT IOVDBCondition::ConstructFile(IOVDBCondition** out, const wchar_t* filePath) {
  if (out) *out = nullptr;
  if (IsEmptyText(filePath)) return OVDB_E_INVALIDARG;
  CDBFileInfo file(filePath, true);
  if (file.GetLocation() < ovdbLocationFixed || file.GetLocation() > ovdbLocationNetwork) return OVDB_E_INVALIDARG;
  return HandOut(out, new (std::nothrow)
                          CFileCnd(file, file.GetVolumeSerial(), file.GetDrive(), file.GetLocation()));
}

HRESULT IOVDBCondition::ConstructFileOnVolume(IOVDBCondition** out, const wchar_t* filePath, DWORD serial,
                                              const wchar_t* drive, int location) {
  if (out) *out = nullptr;
  if (IsEmptyText(filePath) || location < 1 || location > 4) return OVDB_E_INVALIDARG;
  // A network volume is searched by its drive text and would have nothing to compare without one.
  // For the other locations the serial is used and the drive may be null. Serial, drive and
  // location come from the caller here, and the path supplies only the directory and the file
  // name.
  if (location == ovdbLocationNetwork && IsEmptyText(drive)) return OVDB_E_INVALIDARG;
  CDBFileInfo file(filePath, true);
  return HandOut(out, new (std::nothrow) CFileCnd(file, serial, OvString(drive ? drive : L""),
                                                  static_cast<DWORD>(location)));
}

HRESULT IOVDBCondition::ConstructExtension(IOVDBCondition** out, const wchar_t* extension) {
  return HandOut(out, new (std::nothrow) CExtensionCnd(extension));
}

HRESULT IOVDBCondition::ConstructMediatype(IOVDBCondition** out, int mediatypeMask) {
  return HandOut(out, new (std::nothrow) CMediatypeCondition(mediatypeMask));
}

HRESULT IOVDBCondition::ConstructLocation(IOVDBCondition** out, int directoryTypeMask, int locationKind) {
  return HandOut(out, new (std::nothrow) CLocationCnd(directoryTypeMask, locationKind));
}

HRESULT IOVDBCondition::ConstructFavouriteSongs(IOVDBCondition** out, BOOL excludeFlagged) {
  return HandOut(out, new (std::nothrow) CFavouriteSongsCondition(excludeFlagged));
}

}  // namespace ovdba
