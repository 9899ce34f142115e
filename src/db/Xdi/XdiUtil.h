// Small services of the database layer shared by the table classes: hex
// texts of binary fields kept in character columns, and the printers and
// mappings of the layer's codes (index types, shadow commands, column value
// types with their SQL and host types, column key flags).
//
// Printers of unknown values log one MAJ line (library bit APP) starting
// with the function's name. Texts returned without a caller's buffer are
// constants; callers must not change them.
#ifndef XDIUTIL_H
#define XDIUTIL_H

#include "UText.h"
#include "XdiType.h"

// Each of the binSize bytes as two upper-case hex digits, high half first,
// then a NUL: hexStr receives 2 * binSize + 1 bytes.
void xdiBin2HexStr(xuc8* bin, xui32 binSize, xc8* hexStr);

// Each pair of digits of the NUL-terminated hexStr as one byte (first digit
// the high half) into bin, which must hold strlen(hexStr) / 2 bytes; that
// count goes to *binSize when binSize is not NULL. Digits may be of either
// case; any other character counts as the digit 0; an odd last digit is
// ignored.
void xdiHexStr2Bin(xc8* hexStr, xuc8* bin, xui32* binSize);

// 2 * binSize copies of the hex digit of bin (of 0 when bin is 16 or more),
// then a NUL.
void xdiSetBin2HexStr(xui32 bin, xui32 binSize, xc8* hexStr);

// 1 "BTREE", 2 "RTREE"; else "" and a log line.
const char* xdiIdxType2Str(xi32 type);
// 0 "CREATE SHADOW" .. 5 "DISCONNECT DB"; else "" and a log line.
const char* xdiCmd2Str(XdiCmd command);
// 1 "xc8" .. 15 "userdef"; else "" and a log line.
const char* xdiColType2Str(XdiColType colType);
// 0 "none", 0x11 "primary & shadow", 0x01 "primary", 0x10 "shadow" (the
// bits tested in that order); any other value "" and a log line.
const char* xdiColKey2Str(xi32 colKey);

// ODBC host type (SQL_C_*) and SQL type names written into `str` and
// returned (null when str is null); "unknonw" / "unknown" and a log line
// otherwise.
using XdiTypeText = UText<15>;
xc8* xdiSqlCtype2Str(SQLSMALLINT sqlCtype, XdiTypeText* str);
xc8* xdiSqlType2Str(SQLSMALLINT sqlType, XdiTypeText* str);

// The ODBC host type of a column value; 1 (SQL_C_CHAR) and a log line for an
// unknown type.
SQLSMALLINT xdiColType2C(XdiColType colType);
// The SQL type of a column (12 SQL_VARCHAR for texts above 1 character, 1
// SQL_CHAR for one character, 2 SQL_NUMERIC for integers, 6 SQL_FLOAT, 8
// SQL_DOUBLE) and its size in *sqlSize; 1 (SQL_CHAR) with *sqlSize unchanged
// and a log line for an unknown type.
SQLSMALLINT xdiColType2Sql(XdiColType colType, xi32 colSize, xi32* sqlSize);

#endif  // XDIUTIL_H
