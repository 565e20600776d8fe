#pragma once
// Small helpers shared by the writing half of the engine (directories,
// volumes, extensions, the update object and the file-system changes):
// typed reads of fetched columns, the case-insensitive path comparisons
// and the trace-log form of a statement with its parameters.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/Errors.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"

namespace ovdba {
class CDBAccess;
}

namespace ovdba::detail {

// The calling thread's connection, attached, through the process's access
// map; null with the lookup's result when there is none. The connection
// lives as long as the map's entry for the thread.
CDBAccess* ThreadConnection(HRESULT& result);

// Column reads: true when the column is NULL (the output is left alone).
bool GetText(IBPP::Statement& st, int column, OvString& out);
bool GetInt32(IBPP::Statement& st, int column, int32_t& out);
bool GetInt64(IBPP::Statement& st, int column, int64_t& out);

// "UPPER(CAST(? AS VARCHAR(815) CHARACTER SET UTF8) COLLATE UTF8_FILESYS_OV)"
// with the text as parameter: the right side of a directory prefix
// comparison that follows the file-system collation.
void WriteUpperPathParam(CSqlStream& sql, const OvString& text);

// "UPPER(<column>) STARTING WITH " and the parameter above: the subtree of
// a folder whose directory text ends in its separator (no namesakes).
void WriteSubtreeCondition(CSqlStream& sql, const wchar_t* column, const OvString& directoryText);

// The folder lookup through the index I_DirectoryKey: the folder row's
// directory text, upper-cased in the file-system collation and cast to
// binary UTF8 as UK_TDirectory's key folds it (`prefix` names the row, ""
// or "D."), equal to the same over the directory text (a parameter), and
// the row's volume equal to `volumeSql` (a column, or a sub-select with
// parameters of its own). The expression is the index's as it stands, so
// the server searches the index instead of comparing every folder of the
// volume in the collation. The volume is compared as "C_RefVolumeID+0", so
// the search is not widened to all the volume's folders by its foreign key.
void WriteDirectoryKeyCondition(CSqlStream& sql, const wchar_t* prefix, const OvString& directory,
                                const CSqlStream& volumeSql);
// The same up to the volume's "=": the caller writes the volume after it.
void WriteDirectoryKeyCondition(CSqlStream& sql, const wchar_t* prefix, const OvString& directory);
// The index's expression over the columns (no prefix) of T_Directory.
extern const wchar_t kDirectoryKeyExpression[];

// Statements kept prepared, one per text, on one transaction: a text is
// prepared the first time and afterwards only bound and executed again.
// Clear them before their transaction goes (or is replaced).
class CPreparedStatements {
 public:
  // Binds the parameters and executes; the statement is returned for its rows.
  IBPP::Statement Run(IBPP::Database database, IBPP::Transaction transaction, std::wstring_view text,
                      const CSqlParameters& params);
  IBPP::Statement Run(IBPP::Database database, IBPP::Transaction transaction, const CSqlStream& sql) {
    return Run(database, transaction, sql.TextView(), sql.Params());
  }
  // For a statement of at most one row (a block that suspends once): binds,
  // executes and fetches the row in the same round trip; `row` tells
  // whether there was one. No cursor stays open.
  IBPP::Statement RunOneRow(IBPP::Database database, IBPP::Transaction transaction, const CSqlStream& sql,
                            bool& row) {
    return RunOneRow(database, transaction, sql.TextView(), sql.Params(), row);
  }
  IBPP::Statement RunOneRow(IBPP::Database database, IBPP::Transaction transaction, std::wstring_view text,
                            const CSqlParameters& params, bool& row);
  // The statement prepared for the text on the transaction, prepared now
  // when there is none; unbound.
  IBPP::Statement Prepared(IBPP::Database database, IBPP::Transaction transaction, std::wstring_view text);
  // The statement kept for the text on the transaction, or none (nothing
  // is prepared).
  IBPP::Statement Kept(std::wstring_view text, const IBPP::Transaction& transaction);
  void Clear() {
    m_statements.clear();
    m_last = nullptr;
  }

 private:
  // Distinct texts kept (they differ by which values a statement carries).
  static constexpr size_t kMaxTexts = 96;
  // Looked up by a view of the text (a block's text is some kilobytes).
  struct CTextHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view text) const;
  };
  using TStatements = std::unordered_map<std::wstring, IBPP::Statement, CTextHash, std::equal_to<>>;
  TStatements m_statements;
  // The entry of the text kept for the transaction (one kept for another is
  // dropped), or null.
  TStatements::value_type* Find(std::wstring_view text, const IBPP::Transaction& transaction);
  // Prepared, with the parameters bound, for Run and RunOneRow.
  IBPP::Statement Bound(IBPP::Database database, IBPP::Transaction transaction, std::wstring_view text,
                        const CSqlParameters& params);
  // The entry taken last (elements stay where they are when the table
  // grows); null after it or all of them went.
  TStatements::value_type* m_last = nullptr;
};

// Statement streams for the parts of blocks, kept by their owner and used
// again: a new stream costs more (its locale's facets are looked up) than
// most parts written into it. Next gives an empty stream that stays where it
// is until Clear, after which the streams are given out again.
class CStreamStore {
 public:
  CSqlStream& Next();
  void Clear() { m_nUsed = 0; }
  // The streams given out so far.
  size_t Used() const { return m_nUsed; }
  // The values of the streams given out since `from` (Used() before them)
  // keyed to record `slot` of a block (CSqlParameters::ScopeKeys).
  void ScopeKeys(size_t from, uint16_t slot);

 private:
  std::deque<CSqlStream> m_streams;
  size_t m_nUsed = 0;
};

// Which values of a block's parts take one input parameter together.
enum class ValueSharing : uint8_t {
  none,
  // A value equal to one before it (a text of 8 bytes or more, an integer
  // of magnitude 65536 or more, of the same kind) takes that value's
  // parameter.
  equalValues,
  // Only values of one sharing key (CSqlParameters::KeyOf) that are equal:
  // the texts stay the same whatever the values coincide in, as long as
  // the values of one kind do (one volume, one folder per record).
  keyed
};

// The statements, in their order, as one EXECUTE BLOCK: each parameter
// becomes an input parameter of the block (P1, P2 ...) of its value's type,
// so the block runs with one round trip and, as one statement, takes effect
// whole or not at all. A part without parameters that ends in BEGIN or END
// is PSQL of the caller's (a condition around later parts); every other
// part gets its closing semicolon. With `returns` (the output parameter
// list) the block ends with SUSPEND: its one row is fetched, and every
// statement has run when the row arrives. Without `suspendAtEnd` the parts
// give their rows themselves (SUSPEND parts). With `sharing` values share
// input parameters (ValueSharing) instead of one each: each input
// parameter costs the client and the server time at every execution, and
// one record's block names its folder, file name and volume several times.
void WriteExecuteBlock(const std::vector<const CSqlStream*>& statements, const wchar_t* returns, CSqlStream& block,
                       bool suspendAtEnd = true, ValueSharing sharing = ValueSharing::none);

// Records whose parts are the same statements with values of the same
// kinds, as one EXECUTE BLOCK that runs one copy of the statements for
// each record in turn (a loop), each record's values taken into variables
// by its number: the server then prepares and runs one copy instead of
// one per record. `records` gives where each record's parts begin in
// `parts`; a record's last part is its own, without values (its columns
// of the block's row, written after its statements). Values share as
// ValueSharing::keyed has them share within a record; a value of a kind
// shared across records that every record has equal is one parameter of
// the block. The block ends with SUSPEND. False, with nothing written,
// when the records' parts differ.
//
// With `slots` (more than one, at least the records) the block has room for
// that many records whatever their number: the number is a parameter of the
// block, the slots without a record get null values, and every slot's own
// part is written by `slotPart` (the records' last parts are not used), so
// that one text serves every number of records up to `slots` and the server
// prepares it once. Each variable's parameters are then declared as the
// variable is.
bool WriteLoopBlock(const std::vector<const CSqlStream*>& parts, const std::vector<size_t>& records,
                    const wchar_t* returns, std::wstring& text, CSqlParameters& values, size_t slots = 0,
                    const std::function<void(size_t slot, std::wstring& out)>& slotPart = {});

// The records of one loop of a block, as WriteLoopBlock takes them.
struct CLoopRecords {
  const std::vector<const CSqlStream*>* parts = nullptr;
  const std::vector<size_t>* records = nullptr;
  size_t slots = 0;
  std::function<void(size_t slot, std::wstring& out)> slotPart;
};

// Several loops, one after the other, as one EXECUTE BLOCK: each as
// WriteLoopBlock writes its records, with parameters and variables of its
// own (at most two loops). False, with nothing written, when a loop's
// records differ.
bool WriteLoopBlocks(const std::vector<CLoopRecords>& loops, const wchar_t* returns, std::wstring& text,
                     CSqlParameters& values);

// Blocks written by WriteExecuteBlock before, kept by their owner: a block
// of the same parts (the same texts, parameters of the same declared types,
// the same outputs) is given its kept text and the parts' parameters,
// instead of being written again. The most recent few are kept.
class CBlockTexts {
 public:
  void Write(const std::vector<const CSqlStream*>& statements, const wchar_t* returns, CSqlStream& block,
             bool suspendAtEnd = true, ValueSharing sharing = ValueSharing::none);
  // The same block without a copy of its text: the kept text (valid until
  // the next Write) and its values appended to `values`.
  std::wstring_view WriteView(const std::vector<const CSqlStream*>& statements, const wchar_t* returns,
                              CSqlParameters& values, bool suspendAtEnd = true,
                              ValueSharing sharing = ValueSharing::none);
  size_t Size() const { return m_entries.size(); }

 private:
  struct CEntry {
    std::vector<std::wstring> parts;
    std::vector<unsigned char> types;  // per part its values' count and kinds
    std::wstring returns;
    bool hasReturns = false;
    bool suspendAtEnd = true;
    ValueSharing sharing = ValueSharing::none;
    std::vector<uint32_t> pattern;   // then which value stands for which
    std::wstring text;
  };
  static constexpr size_t kMaxEntries = 8;
  std::deque<CEntry> m_entries;  // the most recently used first
  std::vector<unsigned char> m_types;  // the current parts' types, reused
  std::vector<uint32_t> m_pattern;     // the current parts' sharing, reused
};

// The statement's text followed by its parameters, for level-4 log lines.
std::wstring Describe(const CSqlStream& sql);
void LogStatement(int level, const wchar_t* prefix, const CSqlStream& sql);
void LogStatement(int level, const wchar_t* prefix, std::wstring_view text, const CSqlParameters& params);

// A directory text as the library stores it: one leading back slash, no
// forward slashes, exactly one trailing back slash ("\" for the root).
OvString NormaliseDirectoryText(const OvString& directory);
// The parent folder's text ("\A\" for "\A\B\"); empty for the root.
OvString ParentDirectoryText(const OvString& directory);

// The identifier of the connection's (Windows) user, found or inserted by
// SP_GET_USERID inside the given transaction, so that rows written in it
// may refer to it (a user row another transaction inserts after this one
// started would not be visible to its key checks).
int16_t CurrentUserIdIn(CDBAccess& access, IBPP::Transaction transaction);

// The current time as a Windows file time in UTC.
int64_t CurrentFileTimeUtc();

}  // namespace ovdba::detail
