// Types shared by the whole database layer and by the table classes above
// it: the result code XdiRtn with its name function, the shadow commands,
// the column value types and the table and column descriptions that travel
// to the database replication manager as they lie in memory.
#ifndef XDITYPE_H
#define XDITYPE_H

#include <cstddef>
#include <cstdint>

#include "UType.h"

typedef uint8_t xuc8;
typedef uint8_t xui8;

// The ODBC standard's 16-bit type code of host and SQL types; the same type
// as the database client's own.
typedef int16_t SQLSMALLINT;

// Result of every layer operation. The application prints the enumerator's
// name (STR_XdiRtn), so names and values are fixed, misspellings included.
enum XdiRtn : int {
  xdiRtn_SUCCESS = 0,
  xdiRtn_NO_DATA = 1,
  xdiRtn_EXIST = 2,
  xdiRtn_INVAILD_HANDLE = 3,
  xdiRtn_SQL_ERROR = 4,
  xdiRtn_INVALID_VALUE = 5,
  xdiRtn_DISCONNECTED = 6,
  xdiRtn_NOT_EXIST = 7,
  xdiRtn_CONN_ERROR = 8,
  xdiRtn_SHADOW_KEY_NOT_EXIST = 9,
  xdiRtn_SHADOW_KEY_MAX_ERROR = 10,
  xdiRtn_METADB_ERROR = 11,
  xdiRtn_SHADOW_PAGE_CREATE_ERROR = 12,
  xdiRtn_INVALID_COMMAND = 13,
  xdiRtn_INVAILD_HSTMT = 14,
  xdiRtn_ALLOC_STMT_ERROR = 15,
  xdiRtn_SQL_PREPARE_ERROR = 16,
  xdiRtn_SQL_BIND_ERROR = 17,
  xdiRtn_SQL_EXECUTE_ERROR = 18
};

// The enumerator's name ("xdiRtn_SUCCESS" .. "xdiRtn_SQL_EXECUTE_ERROR");
// the empty text for a value outside 0-18. Constant texts.
const char* STR_XdiRtn(XdiRtn rtn);

// Command of a shadow-copy message. Only 0 to 3 are ever sent.
enum XdiCmd : int {
  XDI_CMD_CREATE_SHADOW = 0,
  XDI_CMD_INSERT_SHADOW = 1,
  XDI_CMD_UPDATE_SHADOW = 2,
  XDI_CMD_DELETE_SHADOW = 3,
  XDI_CMD_CONNECT_DB = 4,
  XDI_CMD_DISCONNECT_DB = 5,
  XDI_MAX_CMD_NO = 6
};

// Value type of a column in a row image.
enum XdiColType : int {
  XDI_CT_XC8 = 1,      // characters: a text of colSize bytes
  XDI_CT_XUC8 = 2,
  XDI_CT_XI8 = 3,
  XDI_CT_XUI8 = 4,
  XDI_CT_XI16 = 5,
  XDI_CT_XUI16 = 6,
  XDI_CT_XI32 = 7,
  XDI_CT_XUI32 = 8,
  XDI_CT_XI64 = 9,
  XDI_CT_XUI64 = 10,
  XDI_CT_XF32 = 11,
  XDI_CT_XF64 = 12,
  XDI_CT_BOOL = 13,    // a Boolean
  XDI_CT_ENUM = 14,
  XDI_CT_USERDEF = 15  // a user-defined block kept as text
};

// Index types of CREATE INDEX texts.
constexpr xi32 XDI_IDX_BTREE = 1;
constexpr xi32 XDI_IDX_RTREE = 2;

// Key flags of XdiColMeta::colKey.
constexpr xi32 XDI_COL_KEY_PRIMARY = 0x01;
constexpr xi32 XDI_COL_KEY_SHADOW = 0x10;

// Description of one table, the head of a CREATE message's data.
struct XdiTblMeta {
  char tblName[128];  // NUL-terminated, with the cluster suffix the caller chose
  xi32 rowMaxCnt;     // the most rows the table is to hold
  xi32 rowSize;       // bytes of one row image
  xi32 colCnt;        // column descriptions that follow it
};
static_assert(sizeof(XdiTblMeta) == 140, "XdiTblMeta is 140 bytes");
static_assert(offsetof(XdiTblMeta, rowMaxCnt) == 128 && offsetof(XdiTblMeta, rowSize) == 132 &&
                  offsetof(XdiTblMeta, colCnt) == 136,
              "XdiTblMeta field offsets");

// Description of one column of a row image.
struct XdiColMeta {
  char colName[128];   // NUL-terminated
  XdiColType colType;
  xi32 colSize;        // bytes in the row image
  xi32 colOffset;      // offset in the row image
  xi32 colKey;         // XDI_COL_KEY_PRIMARY | XDI_COL_KEY_SHADOW
};
static_assert(sizeof(XdiColMeta) == 144, "XdiColMeta is 144 bytes");
static_assert(sizeof(XdiColType) == 4, "column type is 32 bits on the wire");
static_assert(offsetof(XdiColMeta, colType) == 128 && offsetof(XdiColMeta, colSize) == 132 &&
                  offsetof(XdiColMeta, colOffset) == 136 && offsetof(XdiColMeta, colKey) == 140,
              "XdiColMeta field offsets");

#endif  // XDITYPE_H
