// Type vocabularies of the call-level interface: the client's dense value
// type id (MTYPE), its dense C-type id, and the type description (ulnMeta)
// that every descriptor record carries.
//
// The type table (ulnTypeTableMTYPEs) gives per MTYPE its name text, server
// type id, SQL type, default C type, column size and decimal digit rules,
// searchability and literal texts. All functions are pure and may be called
// from any thread. An MTYPE outside 0..27 where the table is read directly
// is a programming error (assertion "aMTYPE < ULN_MTYPE_MAX").
#ifndef ULN_TYPES_H
#define ULN_TYPES_H

#include "acpTypes.h"

enum ulnMTypeID : acp_uint32_t {
  ULN_MTYPE_NULL = 0, ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR, ULN_MTYPE_NUMBER, ULN_MTYPE_NUMERIC, ULN_MTYPE_BIT,
  ULN_MTYPE_SMALLINT, ULN_MTYPE_INTEGER, ULN_MTYPE_BIGINT, ULN_MTYPE_REAL, ULN_MTYPE_FLOAT, ULN_MTYPE_DOUBLE,
  ULN_MTYPE_BINARY, ULN_MTYPE_VARBIT, ULN_MTYPE_NIBBLE, ULN_MTYPE_BYTE, ULN_MTYPE_VARBYTE, ULN_MTYPE_TIMESTAMP,
  ULN_MTYPE_DATE, ULN_MTYPE_TIME, ULN_MTYPE_INTERVAL, ULN_MTYPE_BLOB, ULN_MTYPE_CLOB, ULN_MTYPE_BLOB_LOCATOR,
  ULN_MTYPE_CLOB_LOCATOR, ULN_MTYPE_GEOMETRY, ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR,
  ULN_MTYPE_MAX  // no such type
};

enum ulnCTypeID : acp_uint32_t {
  ULN_CTYPE_NULL = 0, ULN_CTYPE_DEFAULT, ULN_CTYPE_CHAR, ULN_CTYPE_NUMERIC, ULN_CTYPE_BIT, ULN_CTYPE_STINYINT,
  ULN_CTYPE_UTINYINT, ULN_CTYPE_SSHORT, ULN_CTYPE_USHORT, ULN_CTYPE_SLONG, ULN_CTYPE_ULONG, ULN_CTYPE_SBIGINT,
  ULN_CTYPE_UBIGINT, ULN_CTYPE_FLOAT, ULN_CTYPE_DOUBLE, ULN_CTYPE_BINARY, ULN_CTYPE_DATE, ULN_CTYPE_TIME,
  ULN_CTYPE_TIMESTAMP, ULN_CTYPE_INTERVAL, ULN_CTYPE_BLOB_LOCATOR, ULN_CTYPE_CLOB_LOCATOR, ULN_CTYPE_FILE,
  ULN_CTYPE_WCHAR,
  ULN_CTYPE_MAX  // no such C type
};

struct ulnMeta {
  acp_uint32_t mCTYPE;        // ulnCTypeID; ULN_CTYPE_MAX when unset
  acp_uint32_t mMTYPE;        // ulnMTypeID; ULN_MTYPE_MAX when unset
  acp_uint32_t mLanguage;     // character-set id reported by the server
  acp_uint32_t mLength;       // SQL_DESC_LENGTH
  acp_sint32_t mOctetLength;  // SQL_DESC_OCTET_LENGTH (application: buffer size)
  acp_sint16_t mNullable;     // SQL_NULLABLE_UNKNOWN (2) initially
  acp_sint16_t mUpdatable;    // 2 (unknown) initially
  acp_sint16_t mOdbcType;     // verbose type (SQL_DESC_TYPE)
  acp_sint16_t mConciseType;  // SQL_DESC_CONCISE_TYPE
  acp_sint16_t mDatetimeIntCode;
  acp_sint16_t mPrecision;
  acp_sint16_t mScale;
  acp_sint16_t mFixedPrecScale;
};

// CTYPE 24, MTYPE 28, nullable 2, updatable 2, everything else 0.
void ulnMetaInitialize(ulnMeta* aMeta);

// MTYPE -> the server's data type id (ULN_MTYPE_MAX and beyond: 0).
acp_uint32_t ulnTypeMap_MTYPE_MTD(acp_uint32_t aMTYPE);

// SQL_C_* code -> C-type id, ULN_CTYPE_MAX when the code is not accepted
// (one lookup table over the codes -28..113).
acp_uint32_t ulnTypeMap_SQLC_CTYPE(acp_sint16_t aSQL_C_TYPE);
// C-type id -> SQL_C_* code; 0 for id 0 and outside 1..23.
acp_sint16_t ulnTypeMap_CTYPE_SQLC(acp_uint32_t aCTYPE);
// SQL type -> MTYPE, ULN_MTYPE_MAX for a type the client cannot bind.
acp_uint32_t ulnTypeMap_SQL_MTYPE(acp_sint16_t aSQLType);
// With aLongDataCompat 1, BLOB (30) shows as SQL_LONGVARBINARY (-4) and CLOB
// (40) as SQL_LONGVARCHAR (-1); otherwise unchanged.
acp_sint16_t ulnTypeMap_LOB_SQLTYPE(acp_sint16_t aSQLType, acp_uint32_t aLongDataCompat);
// SQL_DATETIME (9) for 91..93, SQL_INTERVAL (10) for 101..113, else the type.
acp_sint16_t ulnTypeGetOdbcVerboseType(acp_sint16_t aConciseType);
// 1..3 for 91..93, 1..13 for 101..113, else 0.
acp_sint16_t ulnTypeGetOdbcDatetimeIntCode(acp_sint16_t aConciseType);

struct ulnStmt;
struct ulnDbc;

// Server type id -> MTYPE: 30 and 40 give BLOB and CLOB at once; any other
// id is searched from row 0 up (9 gives TIMESTAMP, 31 BLOB, 41 CLOB, never a
// locator, DATE or TIME row). An unknown id writes one line to stderr and
// gives ULN_MTYPE_MAX.
acp_uint32_t ulnTypeMap_MTD_MTYPE(acp_uint32_t aServerType);
acp_sint16_t ulnTypeMap_MTYPE_SQL(acp_uint32_t aMTYPE);
// The default SQL_C_* code (11 for the dates and 9 for INTERVAL, which map
// to no C-type id).
acp_sint16_t ulnTypeGetDefault_SQL_C_TYPE(acp_uint32_t aMTYPE);
// Column size and decimal digits by the type table's rule (the length,
// precision or scale of aMeta, a constant, or -4 for no total).
acp_sint32_t ulnTypeGetColumnSizeOfType(acp_uint32_t aMTYPE, const ulnMeta* aMeta);
acp_sint16_t ulnTypeGetDecimalDigitsOfType(acp_uint32_t aMTYPE, const ulnMeta* aMeta);
acp_sint16_t ulnTypeGetInfoSearchable(acp_uint32_t aMTYPE);
// Constant texts (never freed).
const acp_char_t* ulnTypeGetInfoLiteralPrefix(acp_uint32_t aMTYPE);
const acp_char_t* ulnTypeGetInfoLiteralSuffix(acp_uint32_t aMTYPE);
const acp_char_t* ulnTypeGetInfoName(acp_uint32_t aMTYPE);
acp_sint32_t ulnTypeGetDisplaySize(acp_uint32_t aMTYPE, const ulnMeta* aMeta);
// 1 for fixed-size MTYPEs, 0 for the variable ones (texts, bits, bytes,
// large objects, GEOMETRY).
acp_uint32_t ulnTypeIsFixedMType(acp_uint32_t aMTYPE);
// Bytes of a fixed-size value (assertion for a variable type).
acp_uint32_t ulnTypeGetSizeOfFixedType(acp_uint32_t aMTYPE);
// The largest wire size of one value of aMeta (aDbc may be NULL). NULL takes
// its one byte and GEOMETRY the BINARY form it is sent as (L + 8).
acp_uint32_t ulnTypeGetMaxMtSize(ulnDbc* aDbc, const ulnMeta* aMeta);
// Type arguments a parameter description carries: 1 for the sized types,
// 2 for NUMBER and NUMERIC, else 0.
acp_uint8_t ulnTypeGetArgumentCount(acp_uint32_t aMTYPE);
// 1 for CHAR, VARCHAR, CLOB, NCHAR, NVARCHAR.
acp_sint32_t ulnTypeIsCaseSensitive(acp_uint32_t aMTYPE);

#endif  // ULN_TYPES_H
