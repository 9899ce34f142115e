// Type vocabularies of the call-level interface: the client's dense value
// type id (MTYPE), its dense C-type id, and the type description (ulnMeta)
// that every descriptor record carries.
//
// So far this unit holds what descriptors need: the ids, ulnMeta and its
// initial state, the maps from SQL_C_* codes and SQL types to the dense ids,
// and the ODBC verbose-type rules. The type table with sizes, names and
// literal texts comes with binding and metadata.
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

// Rebuilds the type description of IPD record aParamNumber after a
// descriptor field change (aFieldId SQL_DESC_TYPE, SQL_DESC_PRECISION or
// SQL_DESC_SCALE with aValue). Until parameter metadata lands this is the
// named seam of it: the record keeps the field the descriptor stored.
void ulnMetaBuild4IpdByStmt(ulnStmt* aStmt, acp_uint16_t aParamNumber, acp_sint16_t aFieldId, acp_sint64_t aValue);

#endif  // ULN_TYPES_H
