#pragma once
// Statement texts that cannot carry parameters. Firebird prepares DDL
// without placeholders, so the body of a trigger (CREATE TRIGGER) and the
// text of a view (CREATE VIEW) that contain a query's condition get the
// condition's values as literals. This is the only place where values reach
// a statement text, and only after they were checked here:
//   - numbers: integers in decimal; floats and doubles only when finite, with
//     enough digits to give the same value back, cast to their type;
//   - texts: valid UTF-8 without NUL, at most 8191 characters, between
//     apostrophes with every apostrophe doubled (Firebird literals know no
//     other escape, so nothing inside can end the literal);
//   - time stamps: TIMESTAMP 'yyyy-mm-dd hh:mm:ss.ffff';
//   - null: NULL.
// Anything else (blobs) is refused.

#include <string>

#include "database/Errors.h"

namespace ovdba::detail {

// Writes the literal of one value; raises CIBPPExtensionException
// 0x8000000B (context "WriteSqlLiteral") for a value that cannot be one.
void WriteSqlLiteral(std::wostream& out, const CSqlParameters::Value& value);

// The text with each placeholder "?" (outside quoted texts, quoted names and
// comments) replaced by the literal of the parameter of its position.
// Raises 0x8000000B when the number of placeholders and parameters differ.
std::wstring InlineParameters(const std::wstring& text, const CSqlParameters& params);
inline std::wstring InlineParameters(const CSqlStream& sql) { return InlineParameters(sql.Text(), sql.Params()); }

}  // namespace ovdba::detail
