// Apply mode of dbrm: shadow copies written into the SQLite database file
// that a tools/dbsrv serves, so that what the process sent can be read back
// through the database layer.
//
// A CREATE message's column descriptions are kept per table name; INSERT,
// UPDATE and DELETE of that table then become SQL on the table of the same
// name in the file. The row is identified by the shadow-key columns (key bit
// 0x10, in their order: the message's VCID, then its ROWID). Values are
// decoded from the row image by the descriptions, byte offsets in host
// order: texts within their field (a text as long as its field has no NUL),
// USERDEF blocks as their text, integers as SQLite integers (an unsigned
// 64-bit value beyond the signed range as canonical decimal text, as dbsrv
// stores exact NUMERIC values), floats as reals.
#ifndef DBRMAPPLY_H
#define DBRMAPPLY_H

#include <cstddef>
#include <cstdint>
#include <string>

// Opens the database file (it must exist: dbsrv made it). false with a text.
bool dbrmApplyOpen(const std::string& path, std::string* err);
void dbrmApplyClose();
// Applies one DB_rqExecSql body (the 156-byte head, then data of dataLen
// bytes, all of it present). The result for the record and the output:
// "ok", "ok rows=N", or "err <reason>".
std::string dbrmApply(const uint8_t* body, size_t len);

#endif  // DBRMAPPLY_H
