#include "database/detail/WriteSupport.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <type_traits>
#include <variant>

#include "database/ColumnsAndTables.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/system/Time.h"

namespace ovdba::detail {

CDBAccess* ThreadConnection(HRESULT& result) {
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) {
    result = OVDB_E_OUTOFMEMORY;
    return nullptr;
  }
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  result = access ? 0 : status.GetResult();
  if (!access && result >= 0) result = OVDB_E_FAIL;
  return access;
}

bool GetText(IBPP::Statement& st, int column, OvString& out) {
  std::string value;
  if (st->Get(column, value)) return true;
  out = FromUtf8(value);
  return false;
}

bool GetInt32(IBPP::Statement& st, int column, int32_t& out) {
  int64_t value = 0;
  if (st->Get(column, value)) return true;
  out = static_cast<int32_t>(value);
  return false;
}

bool GetInt64(IBPP::Statement& st, int column, int64_t& out) { return st->Get(column, out); }

void WriteUpperPathParam(CSqlStream& sql, const OvString& text) {
  sql << L"UPPER(CAST(? AS VARCHAR(815) CHARACTER SET UTF8)" << CColumnsAndTables::CollationClause(1) << L")";
  sql.Params().Add(text);
  sql.Params().MarkLast(ESqlValueKind::directory);
}

const wchar_t kDirectoryKeyExpression[] = L"CAST(UPPER(C_Directory) AS VARCHAR(815) CHARACTER SET UTF8)";

void WriteDirectoryKeyCondition(CSqlStream& sql, const wchar_t* prefix, const OvString& directory) {
  sql << L"CAST(UPPER(" << prefix << L"C_Directory) AS VARCHAR(815) CHARACTER SET UTF8)=CAST(";
  WriteUpperPathParam(sql, directory);
  // "+0": the volume's foreign key index would add every folder of the
  // volume to the search.
  sql << L" AS VARCHAR(815) CHARACTER SET UTF8) AND " << prefix << L"C_RefVolumeID+0=";
}

void WriteDirectoryKeyCondition(CSqlStream& sql, const wchar_t* prefix, const OvString& directory,
                                const CSqlStream& volumeSql) {
  WriteDirectoryKeyCondition(sql, prefix, directory);
  sql << volumeSql.TextView();
  sql.Params().Append(volumeSql.Params());
}

CSqlStream& CStreamStore::Next() {
  if (m_nUsed == m_streams.size()) {
    ++m_nUsed;
    return m_streams.emplace_back();
  }
  CSqlStream& stream = m_streams[m_nUsed++];
  stream.Reset();
  return stream;
}

void CStreamStore::ScopeKeys(size_t from, uint16_t slot) {
  for (size_t i = from; i < m_nUsed; ++i)
    if (m_streams[i].Params().HasKeys()) m_streams[i].Params().ScopeKeys(slot);
}

size_t CPreparedStatements::CTextHash::operator()(std::wstring_view text) const {
  // The length, every eighth character and the last 64 whole: the texts of
  // one object differ in their length or over long stretches, and a match
  // is compared whole anyway. A hash over every character of a block's
  // kilobytes cost more than the rest of its look-up.
  uint64_t hash = 14695981039346656037ull ^ text.size();
  const auto mix = [&hash](wchar_t c) { hash = (hash ^ static_cast<uint32_t>(c)) * 1099511628211ull; };
  const size_t tail = text.size() > 64 ? text.size() - 64 : 0;
  for (size_t i = 0; i < tail; i += 8) mix(text[i]);
  for (size_t i = tail; i < text.size(); ++i) mix(text[i]);
  return static_cast<size_t>(hash);
}

IBPP::Statement CPreparedStatements::Run(IBPP::Database database, IBPP::Transaction transaction,
                                         std::wstring_view text, const CSqlParameters& params) {
  IBPP::Statement statement = Bound(database, transaction, text, params);
  statement->Execute();
  return statement;
}

IBPP::Statement CPreparedStatements::RunOneRow(IBPP::Database database, IBPP::Transaction transaction,
                                               std::wstring_view text, const CSqlParameters& params, bool& row) {
  IBPP::Statement statement = Bound(database, transaction, text, params);
  row = statement->ExecuteOneRow();
  return statement;
}

CPreparedStatements::TStatements::value_type* CPreparedStatements::Find(std::wstring_view text,
                                                                        const IBPP::Transaction& transaction) {
  // The text of the last execution first: the update object runs the same
  // block record after record, and a block's kilobytes are compared faster
  // than hashed.
  auto* entry = m_last && m_last->first == text ? m_last : nullptr;
  if (!entry) {
    auto it = m_statements.find(text);
    if (it != m_statements.end()) entry = &*it;
  }
  if (entry && entry->second->TransactionPtr().intf() != transaction.intf()) {
    m_statements.erase(m_statements.find(text));
    entry = nullptr;
    m_last = nullptr;
  }
  return entry;
}

IBPP::Statement CPreparedStatements::Kept(std::wstring_view text, const IBPP::Transaction& transaction) {
  auto* entry = Find(text, transaction);
  if (!entry) return IBPP::Statement();
  m_last = entry;
  return entry->second;
}

IBPP::Statement CPreparedStatements::Prepared(IBPP::Database database, IBPP::Transaction transaction,
                                              std::wstring_view text) {
  auto* entry = Find(text, transaction);
  if (!entry) {
    if (m_statements.size() >= kMaxTexts) Clear();
    IBPP::Statement statement = CreateStatement(database, transaction);
    if (!statement) OVDB_THROW_OUT_OF_MEMORY(L"Source\\WriteStatement");
    const std::wstring owned(text);
    statement->Prepare(sonvera::win32::WideToUtf8(owned));
    entry = &*m_statements.emplace(owned, statement).first;
  }
  m_last = entry;
  return entry->second;
}

IBPP::Statement CPreparedStatements::Bound(IBPP::Database database, IBPP::Transaction transaction,
                                           std::wstring_view text, const CSqlParameters& params) {
  IBPP::Statement statement = Prepared(database, transaction, text);
  params.Bind(*statement.intf());
  return statement;
}

namespace {
// Texts of at most this many characters get the shortest declaration.
constexpr size_t kShortBlockText = 255;

// A UTF-8 text's characters: the continuation bytes do not count.
size_t Characters(const std::string& text) {
  size_t characters = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++characters;
  return characters;
}

// The shortest of three declarations that holds a text of so many
// characters: the server takes every parameter at its declared size (four
// bytes a character), and a block of a few records has a hundred of them.
// Most names and tags fit the shortest.
const wchar_t* TextDeclaration(size_t characters) {
  if (characters <= kShortBlockText) return kShortTextDeclaration;
  return characters <= 1024 ? L"VARCHAR(1024) CHARACTER SET UTF8" : L"VARCHAR(8191) CHARACTER SET UTF8";
}

// The declared type of a block parameter for a value.
struct BlockParameterType {
  const wchar_t* operator()(const CSqlParameters::Null& n) const {
    return n.declaration ? n.declaration : L"VARCHAR(1024) CHARACTER SET UTF8";
  }
  const wchar_t* operator()(int16_t) const { return BlockDeclarationOf<int16_t>(); }
  const wchar_t* operator()(int32_t) const { return BlockDeclarationOf<int32_t>(); }
  const wchar_t* operator()(int64_t) const { return BlockDeclarationOf<int64_t>(); }
  const wchar_t* operator()(float) const { return BlockDeclarationOf<float>(); }
  const wchar_t* operator()(double) const { return BlockDeclarationOf<double>(); }
  const wchar_t* operator()(const std::string& v) const { return TextDeclaration(Characters(v)); }
  const wchar_t* operator()(const CSqlParameters::BlobText&) const { return L"BLOB SUB_TYPE TEXT CHARACTER SET UTF8"; }
  const wchar_t* operator()(const IBPP::Timestamp&) const { return L"TIMESTAMP"; }
};
}  // namespace

namespace {
// "P" and the decimal number (std::to_wstring goes through swprintf).
size_t ParameterName(int number, wchar_t (&name)[16]) {
  wchar_t digits[12];
  size_t count = 0;
  unsigned value = static_cast<unsigned>(number);
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  name[0] = L'P';
  for (size_t i = 0; i < count; ++i) name[1 + i] = digits[count - 1 - i];
  return count + 1;
}
}  // namespace

namespace {
// Values one block parameter may stand for at several placeholders: texts
// and integers that do not coincide by chance (a track number and a
// location, two short names), so that the few sharing patterns of one
// kind of record each give one block text.
constexpr size_t kShareMinTextBytes = 8;
constexpr int64_t kShareMinInteger = 65536;
bool Shareable(const CSqlParameters::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return text->size() >= kShareMinTextBytes;
  int64_t number = 0;
  if (const auto* v32 = std::get_if<int32_t>(&value))
    number = *v32;
  else if (const auto* v64 = std::get_if<int64_t>(&value))
    number = *v64;
  else
    return false;
  return number >= kShareMinInteger || number <= -kShareMinInteger;
}

// Whether two values that may share a parameter are equal (of one kind).
bool SameValue(const CSqlParameters::Value& a, const CSqlParameters::Value& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, CSqlParameters::Null> || std::is_same_v<T, CSqlParameters::BlobText> ||
                      std::is_same_v<T, IBPP::Timestamp>)
          return false;  // never shared
        else
          return v == std::get<T>(b);
      },
      a);
}

// Per value of the parts, in their order, the position of the first value
// it shares a parameter with (ValueSharing), or its own position.
void SharingPattern(const std::vector<const CSqlStream*>& statements, ValueSharing sharing,
                    std::vector<uint32_t>& pattern) {
  pattern.clear();
  // The values that stand for themselves so far, by position (with their
  // key when keyed).
  struct CFirst {
    uint32_t at;
    uint16_t key;
    const CSqlParameters::Value* value;
  };
  std::vector<CFirst> firsts;
  uint32_t position = 0;
  for (const CSqlStream* statement : statements) {
    const CSqlParameters& params = statement->Params();
    const auto& values = params.Values();
    for (size_t i = 0; i < values.size(); ++i, ++position) {
      const CSqlParameters::Value& value = values[i];
      uint32_t first = position;
      const uint16_t key = sharing == ValueSharing::keyed ? params.KeyOf(i) : 0;
      if (sharing == ValueSharing::keyed ? key != 0 : Shareable(value)) {
        for (const CFirst& earlier : firsts) {
          if (earlier.key == key && SameValue(*earlier.value, value)) {  // keys are 0 unless keyed
            first = earlier.at;
            break;
          }
        }
        if (first == position) firsts.push_back({position, key, &value});
      }
      pattern.push_back(first);
    }
  }
}

// One value onto the end of a parameter list.
void AppendValue(CSqlParameters& params, const CSqlParameters::Value& value) {
  std::visit(
      [&params](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, CSqlParameters::Null>)
          params.AddNull(v.declaration);
        else if constexpr (std::is_same_v<T, std::string>)
          params.AddUtf8(v);
        else if constexpr (std::is_same_v<T, CSqlParameters::BlobText>)
          params.AddBlobText(v.utf8);
        else
          params.Add(v);
      },
      value);
}

// The parts' values into the block's list: all of them, or with a sharing
// pattern only those that stand for themselves.
void AppendBlockValues(const std::vector<const CSqlStream*>& statements, const std::vector<uint32_t>* pattern,
                       CSqlParameters& params) {
  size_t position = 0;
  for (const CSqlStream* statement : statements) {
    if (!pattern) {
      params.Append(statement->Params());
      continue;
    }
    for (const auto& value : statement->Params().Values()) {
      if ((*pattern)[position] == position) AppendValue(params, value);
      ++position;
    }
  }
}

void WriteBlock(const std::vector<const CSqlStream*>& statements, const wchar_t* returns, CSqlStream& block,
                bool suspendAtEnd, const std::vector<uint32_t>* pattern);
}  // namespace

void WriteExecuteBlock(const std::vector<const CSqlStream*>& statements, const wchar_t* returns, CSqlStream& block,
                       bool suspendAtEnd, ValueSharing sharing) {
  std::vector<uint32_t> pattern;
  if (sharing != ValueSharing::none) SharingPattern(statements, sharing, pattern);
  WriteBlock(statements, returns, block, suspendAtEnd, sharing != ValueSharing::none ? &pattern : nullptr);
}

namespace {
// Appends a part's text with each placeholder outside quoted texts written
// by `name(i)` for the part's i-th value (it appends the name), and the
// part's closing semicolon (none after a part without values that ends in
// BEGIN or END). Throws, naming `source`, when placeholders and values
// differ.
template <class Name>
void AppendPart(std::wstring& body, const CSqlStream& part, const wchar_t* source, Name&& name) {
  const std::wstring_view text = part.TextView();
  const size_t values = part.Params().Values().size();
  size_t next = 0;
  bool quoted = false;
  body.reserve(body.size() + text.size() + 8 * values + 16);
  body += L"  ";
  size_t copied = 0;  // the text before this position is in the body
  // From one question mark to the next (a library search, much faster
  // than a test of every character); the apostrophes before it tell
  // whether it stands inside a quoted text.
  size_t quote = text.find(L'\'');
  for (size_t i = text.find(L'?'); i != std::wstring_view::npos; i = text.find(L'?', i + 1)) {
    for (; quote < i; quote = text.find(L'\'', quote + 1)) quoted = !quoted;
    if (quoted) continue;
    if (next >= values) ThrowEngineError(source, L"placeholders and values differ", OVDB_E_FAIL);
    body.append(text, copied, i - copied);
    copied = i + 1;
    name(next);
    ++next;
  }
  body.append(text, copied, std::wstring::npos);
  // Every placeholder of the text has its value and no value is left over.
  if (next != values) ThrowEngineError(source, L"placeholders and values differ", OVDB_E_FAIL);
  const auto endsWith = [&text](const wchar_t* tail) {
    const size_t n = std::wcslen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
  };
  if (text.empty() || (!endsWith(L";") && !(values == 0 && (endsWith(L"BEGIN") || endsWith(L"END"))))) body += L";";
  body += L"\n";
}

// Appends the declaration of block parameter `number` (":Pn") of `type`
// to the block's list.
void DeclareParameter(std::wstring& inputs, int number, const wchar_t* type) {
  wchar_t name[16];
  if (!inputs.empty()) inputs += L", ";
  inputs.append(name, ParameterName(number, name));
  inputs += L" ";
  inputs += type;
  inputs += L" = ?";
}

// "EXECUTE BLOCK" with its parameters (none when `inputs` is empty) and
// its outputs (none without `returns`), up to its "AS" and the line's end.
void AppendBlockHead(std::wstring& text, const std::wstring& inputs, const wchar_t* returns) {
  text += L"EXECUTE BLOCK";
  if (!inputs.empty()) {
    text += L" (";
    text += inputs;
    text += L")";
  }
  if (returns) {
    text += L" RETURNS (";
    text += returns;
    text += L")";
  }
  text += L" AS\n";
}

void WriteBlock(const std::vector<const CSqlStream*>& statements, const wchar_t* returns, CSqlStream& block,
                bool suspendAtEnd, const std::vector<uint32_t>* pattern) {
  // Written into plain strings: the stream's per-character insertion cost
  // more than the rest of a file's statements together.
  std::wstring body;
  std::wstring inputs;
  int parameter = 0;
  size_t position = 0;                // of the value among all the parts' values
  std::vector<int> parameterOfValue;  // with a pattern: the parameter each value became
  for (const CSqlStream* statement : statements) {
    const auto& values = statement->Params().Values();
    AppendPart(body, *statement, L"WriteExecuteBlock", [&](size_t next) {
      wchar_t name[16];
      body += L':';
      if (pattern && (*pattern)[position] != position) {
        // The parameter of the equal value before it.
        const size_t length = ParameterName(parameterOfValue[(*pattern)[position]], name);
        body.append(name, length);
        parameterOfValue.push_back(parameterOfValue[(*pattern)[position]]);
        ++position;
        return;
      }
      ++parameter;
      if (pattern) parameterOfValue.push_back(parameter);
      body.append(name, ParameterName(parameter, name));
      DeclareParameter(inputs, parameter, std::visit(BlockParameterType{}, values[next]));
      ++position;
    });
  }
  AppendBlockValues(statements, pattern, block.Params());
  std::wstring head;
  AppendBlockHead(head, inputs, returns);
  block << head << L"BEGIN\n" << body << (returns && suspendAtEnd ? L"  SUSPEND;\n" : L"") << L"END";
}
}  // namespace

namespace {
// What a loop's variable for one value of every record is declared as: the
// kind of its values (for texts the declaration of the longest); null
// values go with any kind.
struct CLoopVariable {
  const CSqlParameters::Value* value = nullptr;  // the first that is not null
  size_t characters = 0;                         // of the longest text
  const wchar_t* nullDeclaration = nullptr;      // a typed null's, while no value is
  // Takes a record's value; false when it is of another kind.
  bool Take(const CSqlParameters::Value& v) {
    if (const auto* null = std::get_if<CSqlParameters::Null>(&v)) {
      if (!nullDeclaration) nullDeclaration = null->declaration;
      return true;
    }
    if (value && value->index() != v.index()) return false;
    if (!value) value = &v;
    if (const auto* text = std::get_if<std::string>(&v)) characters = std::max(characters, Characters(*text));
    return true;
  }
  const wchar_t* Declaration() const {
    if (!value) return BlockParameterType{}(CSqlParameters::Null{nullDeclaration});
    if (std::holds_alternative<std::string>(*value)) return TextDeclaration(characters);
    return std::visit(BlockParameterType{}, *value);
  }
};

// The names of the loop's number and variables.
constexpr wchar_t kLoopNumber[] = L"LOOP_K";
void AppendLoopVariable(std::wstring& text, const wchar_t* prefix, size_t index) {
  text += prefix;
  text += std::to_wstring(index + 1);
}

// A binary tree of IFs on the loop's number, `leaf(k)` for record k.
template <class Leaf>
void AppendRecordChoice(std::wstring& text, size_t first, size_t last, Leaf&& leaf) {
  if (first == last) {
    text += L"BEGIN ";
    leaf(first);
    text += L" END";
    return;
  }
  const size_t middle = (first + last + 1) / 2;
  text += L"IF (";
  text += kLoopNumber;
  text += L" < ";
  text += std::to_wstring(middle);
  text += L") THEN ";
  AppendRecordChoice(text, first, middle - 1, leaf);
  text += L" ELSE ";
  AppendRecordChoice(text, middle, last, leaf);
}
}  // namespace

namespace {
// One loop of a block (WriteLoopBlock's records): its parameters' declarations
// go to `inputs` and their values to `values`, numbered from `parameter` on;
// its variables' declarations to `declares` and the loop itself to `loop`.
// `prefix` names its variables.
bool WriteLoop(const CLoopRecords& in, const wchar_t* prefix, int& parameter, std::wstring& inputs,
               CSqlParameters& values, std::wstring& declares, std::wstring& loop) {
  const std::vector<const CSqlStream*>& parts = *in.parts;
  const std::vector<size_t>& records = *in.records;
  const size_t slots = in.slots;
  const auto& slotPart = in.slotPart;
  const size_t count = records.size();
  const bool slotted = slots > 1 && slotPart;
  if (slotted && count > slots) return false;
  if (count < (slotted ? 1u : 2u) || records.front() != 0) return false;
  const size_t room = slotted ? slots : count;
  const auto endOf = [&](size_t k) { return k + 1 < count ? records[k + 1] : parts.size(); };
  // A record's parts: its statements, the same for all, then its own.
  const size_t partsPerRecord = endOf(0);
  if (partsPerRecord < 2) return false;
  // Every record's values in order, with their sharing keys; which of a
  // record's values stand for others (keyed sharing within the record),
  // the same for all records.
  struct CValue {
    const CSqlParameters::Value* value;
    uint16_t key;
  };
  std::vector<std::vector<CValue>> valuesOf(count);
  std::vector<uint32_t> pattern, recordPattern;
  std::vector<const CSqlStream*> recordParts;
  for (size_t k = 0; k < count; ++k) {
    if (endOf(k) - records[k] != partsPerRecord || !parts[endOf(k) - 1]->Params().Empty()) return false;
    recordParts.assign(parts.begin() + static_cast<std::ptrdiff_t>(records[k]),
                       parts.begin() + static_cast<std::ptrdiff_t>(endOf(k) - 1));
    for (size_t i = 0; i < recordParts.size(); ++i) {
      const CSqlParameters& params = recordParts[i]->Params();
      if (k > 0 && (recordParts[i]->TextView() != parts[i]->TextView() ||
                    params.Values().size() != parts[i]->Params().Values().size()))
        return false;
      for (size_t v = 0; v < params.Values().size(); ++v) valuesOf[k].push_back({&params.Values()[v], params.KeyOf(v)});
    }
    SharingPattern(recordParts, ValueSharing::keyed, k == 0 ? pattern : recordPattern);
    if (k > 0 && recordPattern != pattern) return false;
  }
  // A value that stands for itself is one parameter of the block where it
  // is of a kind shared across records and every record has it equal (the
  // volume's values), else a variable the loop sets from each record's
  // parameter.
  const size_t perRecord = pattern.size();
  std::vector<int> parameterOf(perRecord, 0);  // a shared value's parameter
  std::vector<int> variableOf(perRecord, -1);  // a variable's number
  std::vector<size_t> variableValues;          // the value each variable takes
  std::vector<CLoopVariable> variables;
  const int first = parameter;  // the parameters before this loop's
  int shared = 0;
  for (size_t j = 0; j < perRecord; ++j) {
    if (pattern[j] != j) continue;
    const CValue& value = valuesOf[0][j];
    // In a block of slots a value of one record's own (ScopeKeys) is never
    // shared, however few records there are: the text stays that of every
    // number of records.
    constexpr uint16_t kinds = static_cast<uint16_t>(ESqlValueKind::count);
    bool same = value.key != 0 && !(slotted && value.key >= kinds);
    for (size_t k = 1; same && k < count; ++k)
      same = valuesOf[k][j].key == value.key && SameValue(*valuesOf[k][j].value, *value.value);
    if (same) {
      parameterOf[j] = first + ++shared;
      continue;
    }
    variableOf[j] = static_cast<int>(variables.size());
    variableValues.push_back(j);
    variables.emplace_back();
    for (size_t k = 0; k < count; ++k)
      if (!variables.back().Take(*valuesOf[k][j].value)) return false;
  }

  // The statements once, each placeholder its parameter or variable.
  wchar_t name[16];
  std::wstring body;
  size_t position = 0;
  for (size_t i = 0; i + 1 < partsPerRecord; ++i)
    AppendPart(body, *parts[i], L"WriteLoopBlock", [&](size_t) {
      const size_t at = pattern[position++];
      body += L':';
      if (variableOf[at] < 0)
        body.append(name, ParameterName(parameterOf[at], name));
      else
        AppendLoopVariable(body, prefix, static_cast<size_t>(variableOf[at]));
    });

  // The shared values' parameters, then each record's for the variables.
  const auto declare = [&](const CSqlParameters::Value& value) {
    DeclareParameter(inputs, ++parameter, std::visit(BlockParameterType{}, value));
    AppendValue(values, value);
  };
  for (size_t j = 0; j < perRecord; ++j)
    if (parameterOf[j] > 0) declare(*valuesOf[0][j].value);
  if (slotted) {
    // Each slot's values as their variables are declared, null in the slots
    // without a record; then the number of records.
    for (size_t k = 0; k < room; ++k)
      for (size_t v = 0; v < variableValues.size(); ++v) {
        DeclareParameter(inputs, ++parameter, variables[v].Declaration());
        if (k < count)
          AppendValue(values, *valuesOf[k][variableValues[v]].value);
        else
          values.AddNull();
      }
    DeclareParameter(inputs, ++parameter, L"INTEGER");
    values.Add(static_cast<int32_t>(count));
  } else {
    for (size_t k = 0; k < count; ++k)
      for (size_t j : variableValues) declare(*valuesOf[k][j].value);
  }

  for (size_t v = 0; v < variables.size(); ++v) {
    declares += L"DECLARE ";
    AppendLoopVariable(declares, prefix, v);
    declares += L" ";
    declares += variables[v].Declaration();
    declares += L";\n";
  }
  std::wstring& text = loop;
  text += L"WHILE (";
  text += kLoopNumber;
  text += L" < ";
  if (slotted) {
    text += L':';
    text.append(name, ParameterName(parameter, name));
  } else {
    text += std::to_wstring(count);
  }
  text += L") DO\nBEGIN\n  ";
  if (!variables.empty()) {
    AppendRecordChoice(text, 0, room - 1, [&](size_t k) {
      for (size_t v = 0; v < variables.size(); ++v) {
        AppendLoopVariable(text, prefix, v);
        text += L" = :";
        text.append(name, ParameterName(static_cast<int>(static_cast<size_t>(first + shared) + k * variables.size() + v + 1), name));
        text += L"; ";
      }
    });
    text += L"\n";
  }
  text += body;
  text += L"  ";
  AppendRecordChoice(text, 0, room - 1, [&](size_t k) {
    if (slotted)
      slotPart(k, text);
    else
      text += parts[endOf(k) - 1]->TextView();
    text += L";";
  });
  text += L"\n  ";
  text += kLoopNumber;
  text += L" = ";
  text += kLoopNumber;
  text += L" + 1;\nEND\n";
  return true;
}
}  // namespace

bool WriteLoopBlocks(const std::vector<CLoopRecords>& loops, const wchar_t* returns, std::wstring& text,
                     CSqlParameters& values) {
  static const wchar_t* const kPrefixes[] = {L"LOOP_V", L"LOOP_W"};
  if (loops.empty() || loops.size() > std::size(kPrefixes)) return false;
  std::wstring inputs, declares, body;
  const size_t valuesBefore = values.Size();
  int parameter = 0;
  for (size_t i = 0; i < loops.size(); ++i) {
    // Each loop counts its records from 0.
    if (i > 0) {
      body += kLoopNumber;
      body += L" = 0;\n";
    }
    if (!WriteLoop(loops[i], kPrefixes[i], parameter, inputs, values, declares, body)) {
      values.Truncate(valuesBefore);
      return false;
    }
  }
  text.clear();
  AppendBlockHead(text, inputs, returns);
  text += L"DECLARE ";
  text += kLoopNumber;
  text += L" INTEGER = 0;\n";
  text += declares;
  text += L"BEGIN\n";
  text += body;
  if (returns) text += L"SUSPEND;\n";
  text += L"END";
  return true;
}

bool WriteLoopBlock(const std::vector<const CSqlStream*>& parts, const std::vector<size_t>& records,
                    const wchar_t* returns, std::wstring& text, CSqlParameters& values, size_t slots,
                    const std::function<void(size_t slot, std::wstring& out)>& slotPart) {
  return WriteLoopBlocks({CLoopRecords{&parts, &records, slots, slotPart}}, returns, text, values);
}

namespace {
// What decides a parameter's declared type in a block: the kind of its
// value and, for texts, which of the three declarations holds it.
unsigned char BlockParameterKind(const CSqlParameters::Value& value) {
  unsigned char kind = static_cast<unsigned char>(value.index());
  const wchar_t* type = std::visit(BlockParameterType{}, value);
  // A typed null is of the kind whose declaration it carries.
  if (const auto* null = std::get_if<CSqlParameters::Null>(&value); null && null->declaration) {
    static const CSqlParameters::Value kNumbers[] = {int16_t{}, int32_t{}, int64_t{}, float{}, double{}};
    for (const CSqlParameters::Value& number : kNumbers)
      if (std::wcscmp(std::visit(BlockParameterType{}, number), null->declaration) == 0)
        kind = static_cast<unsigned char>(number.index());
  }
  // Three text declarations (BlockParameterType): each its own kind.
  unsigned char tier = 0;
  if (std::wcsncmp(type, L"VARCHAR(8191)", 13) == 0)
    tier = 1;
  else if (std::wcsncmp(type, L"VARCHAR(255)", 12) == 0)
    tier = 2;
  return static_cast<unsigned char>(kind * 3 + tier);
}
}  // namespace

namespace {
// The text after what the stream holds; an empty stream takes it whole,
// without the growth of its buffer a character run at a time.
void PutText(CSqlStream& stream, const std::wstring& text) {
  if (stream.TextView().empty()) {
    stream.str(text);
    stream.seekp(0, std::ios_base::end);
  } else {
    stream << text;
  }
}
}  // namespace

void CBlockTexts::Write(const std::vector<const CSqlStream*>& statements, const wchar_t* returns, CSqlStream& block,
                        bool suspendAtEnd, ValueSharing sharing) {
  WriteView(statements, returns, block.Params(), suspendAtEnd, sharing);
  PutText(block, m_entries.front().text);
}

std::wstring_view CBlockTexts::WriteView(const std::vector<const CSqlStream*>& statements, const wchar_t* returns,
                                         CSqlParameters& values, bool suspendAtEnd, ValueSharing sharing) {
  // Per part its number of values, then the kinds of its values: a part's
  // values stay its own (a text whose placeholders and values differ is
  // refused by WriteExecuteBlock, kept or not).
  m_types.clear();
  for (const CSqlStream* statement : statements) {
    const auto& partValues = statement->Params().Values();
    m_types.push_back(static_cast<unsigned char>(std::min<size_t>(partValues.size(), 255)));
    for (const auto& value : partValues) m_types.push_back(BlockParameterKind(value));
  }
  // Which values stand for others is part of the text as well.
  m_pattern.clear();
  if (sharing != ValueSharing::none) SharingPattern(statements, sharing, m_pattern);
  const std::vector<uint32_t>* pattern = sharing != ValueSharing::none ? &m_pattern : nullptr;
  const std::wstring_view outputs = returns ? std::wstring_view(returns) : std::wstring_view();
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    const CEntry& entry = *it;
    if (entry.parts.size() != statements.size() || entry.types != m_types || entry.hasReturns != (returns != nullptr) ||
        entry.suspendAtEnd != suspendAtEnd || entry.returns != outputs || entry.sharing != sharing ||
        (sharing != ValueSharing::none && entry.pattern != m_pattern))
      continue;
    bool same = true;
    for (size_t i = 0; same && i < statements.size(); ++i) same = entry.parts[i] == statements[i]->TextView();
    if (!same) continue;
    AppendBlockValues(statements, pattern, values);
    if (it != m_entries.begin()) {
      CEntry used = std::move(*it);
      m_entries.erase(it);
      m_entries.push_front(std::move(used));
    }
    return m_entries.front().text;
  }
  CSqlStream written;
  WriteBlock(statements, returns, written, suspendAtEnd, pattern);
  CEntry entry;
  entry.sharing = sharing;
  entry.pattern = m_pattern;
  entry.parts.reserve(statements.size());
  for (const CSqlStream* statement : statements) entry.parts.emplace_back(statement->TextView());
  entry.types = m_types;
  entry.returns = std::wstring(outputs);
  entry.hasReturns = returns != nullptr;
  entry.suspendAtEnd = suspendAtEnd;
  entry.text = std::wstring(written.TextView());
  values.Append(written.Params());
  if (m_entries.size() >= kMaxEntries) m_entries.pop_back();
  m_entries.push_front(std::move(entry));
  return m_entries.front().text;
}

void WriteSubtreeCondition(CSqlStream& sql, const wchar_t* column, const OvString& directoryText) {
  sql << L"UPPER(" << column << L") STARTING WITH ";
  WriteUpperPathParam(sql, directoryText);
}

std::wstring Describe(const CSqlStream& sql) {
  std::wstring text = sql.Text();
  if (!sql.Params().Empty()) text += L" [" + sql.Params().Describe() + L"]";
  return text;
}

void LogStatement(int level, const wchar_t* prefix, const CSqlStream& sql) {
  if (!IsLogged(level)) return;
  CLogEntry(level) << prefix << Describe(sql);
}

void LogStatement(int level, const wchar_t* prefix, std::wstring_view text, const CSqlParameters& params) {
  if (!IsLogged(level)) return;
  std::wstring line(text);
  if (!params.Empty()) line += L" [" + params.Describe() + L"]";
  CLogEntry(level) << prefix << line;
}

OvString NormaliseDirectoryText(const OvString& directory) {
  // Most texts are in the stored form already: one separator at each end,
  // no forward slash.
  const int length = directory.GetLength();
  const wchar_t* chars = directory;
  if (length > 0 && chars[0] == L'\\' && chars[length - 1] == L'\\' &&
      (length == 1 || (chars[1] != L'\\' && chars[length - 2] != L'\\')) &&
      std::wmemchr(chars, L'/', static_cast<size_t>(length)) == nullptr)
    return directory;
  OvString text(directory);
  text.Replace(L'/', L'\\');
  text.TrimLeft(L'\\');
  text.TrimRight(L'\\');
  if (text.IsEmpty()) return OvString(L"\\");
  return OvString(L"\\") + text + L"\\";
}

OvString ParentDirectoryText(const OvString& directory) {
  OvString text(directory);
  text.TrimRight(L'\\');
  if (text.IsEmpty()) return OvString();
  const int last = text.ReverseFind(L'\\');
  if (last < 0) return OvString(L"\\");
  return text.Left(last + 1);
}

int16_t CurrentUserIdIn(CDBAccess& access, IBPP::Transaction transaction) {
  wchar_t buffer[258] = {};
  DWORD size = 257;
  if (!GetUserNameW(buffer, &size) || !buffer[0])
    ThrowEngineError(L"CDBAccess::GetUserID_local", L"GetUserName failed", OVDB_E_FAIL);
  IBPP::Statement st = access.CreateStatement(transaction, L"Source\\WriteSupport");
  CSqlStream sql;
  sql << L"SELECT result FROM SP_GET_USERID(";
  WriteSqlParam(sql, buffer);
  sql << L")";
  ExecuteSql(st, sql);
  int32_t id = 0;
  if (!st->Fetch() || GetInt32(st, 1, id))
    ThrowEngineError(L"CDBAccess::GetUserID_local", L"Could not insert user!", OVDB_E_FAIL);
  return static_cast<int16_t>(id);
}

int64_t CurrentFileTimeUtc() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>(static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime);
}

}  // namespace ovdba::detail
