// The fetch matrix cell by cell against its literal transcription, the
// dispatcher around the converters, and the float, double, binary,
// SQL_NUMERIC_STRUCT and date-time targets (strtod as the text oracle).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "UlnTestUtil.h"
#include "ulnBind.h"
#include "ulnConvFixed.h"
#include "ulnConvDate.h"

namespace {

// One cell of the fetch matrix: the client type, the server type, and the converter name the
// tables list for that pair.
struct Transcribed {
  // Row index into the matrix, kept below ULN_CTYPE_MAX.
  acp_uint32_t mCTYPE;
  // Column index into the matrix, kept below ULN_MTYPE_MAX.
  acp_uint32_t mMTYPE;
  // Key into kConverters. A name not found there means the cell must be empty in this build.
  const char* mName;
};

// Every filled cell of the matrix as the conversion tables list it.
const Transcribed kTranscription[] = {
    {ULN_CTYPE_NULL, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_CHAR, "ulncCHAR_CHAR"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_VARCHAR, "ulncVARCHAR_CHAR"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_NUMBER, "ulncNUMERIC_CHAR"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_NUMERIC, "ulncNUMERIC_CHAR"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_BIT, "ulncBIT_BIT"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_SMALLINT, "ulncSMALLINT_SSHORT"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_INTEGER, "ulncINTEGER_SLONG"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_BIGINT, "ulncBIGINT_SBIGINT"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_REAL, "ulncREAL_FLOAT"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_FLOAT, "ulncNUMERIC_DOUBLE"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_DOUBLE, "ulncDOUBLE_DOUBLE"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_BINARY, "ulncBINARY_BINARY"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_VARBIT, "ulncVARBIT_CHAR"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_NIBBLE, "ulncNIBBLE_CHAR"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_BYTE, "ulncBYTE_BINARY"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_VARBYTE, "ulncBYTE_BINARY"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_TIMESTAMP, "ulncDATE_TIMESTAMP"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_BLOB, "ulncBLOB_BINARY"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_CLOB, "ulncCLOB_CHAR"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_GEOMETRY, "ulncBINARY_BINARY"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_NCHAR, "ulncNCHAR_WCHAR"},
    {ULN_CTYPE_DEFAULT, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_WCHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_CHAR, "ulncCHAR_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_VARCHAR, "ulncVARCHAR_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_NUMBER, "ulncNUMERIC_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_NUMERIC, "ulncNUMERIC_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_BIT, "ulncBIT_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_SMALLINT, "ulncSMALLINT_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_INTEGER, "ulncINTEGER_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_BIGINT, "ulncBIGINT_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_REAL, "ulncREAL_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_FLOAT, "ulncNUMERIC_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_DOUBLE, "ulncDOUBLE_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_BINARY, "ulncBINARY_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_VARBIT, "ulncVARBIT_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_NIBBLE, "ulncNIBBLE_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_BYTE, "ulncBYTE_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_VARBYTE, "ulncBYTE_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_TIMESTAMP, "ulncDATE_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_INTERVAL, "ulncINTERVAL_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_BLOB, "ulncBLOB_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_CLOB, "ulncCLOB_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_GEOMETRY, "ulncBINARY_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_NCHAR, "ulncNCHAR_CHAR"},
    {ULN_CTYPE_CHAR, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_CHAR"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_CHAR, "ulncCHAR_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_VARCHAR, "ulncVARCHAR_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_NUMBER, "ulncNUMERIC_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_NUMERIC, "ulncNUMERIC_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_BIT, "ulncBIT_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_SMALLINT, "ulncSMALLINT_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_INTEGER, "ulncINTEGER_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_BIGINT, "ulncBIGINT_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_REAL, "ulncREAL_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_FLOAT, "ulncNUMERIC_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_DOUBLE, "ulncDOUBLE_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_VARBIT, "ulncVARBIT_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_INTERVAL, "ulncINTERVAL_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_NCHAR, "ulncNCHAR_NUMERIC"},
    {ULN_CTYPE_NUMERIC, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_NUMERIC"},
    {ULN_CTYPE_BIT, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_BIT, ULN_MTYPE_CHAR, "ulncCHAR_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_VARCHAR, "ulncVARCHAR_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_NUMBER, "ulncNUMERIC_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_NUMERIC, "ulncNUMERIC_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_BIT, "ulncBIT_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_SMALLINT, "ulncSMALLINT_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_INTEGER, "ulncINTEGER_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_BIGINT, "ulncBIGINT_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_REAL, "ulncREAL_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_FLOAT, "ulncNUMERIC_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_DOUBLE, "ulncDOUBLE_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_VARBIT, "ulncVARBIT_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_INTERVAL, "ulncINTERVAL_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_NCHAR, "ulncNCHAR_BIT"},
    {ULN_CTYPE_BIT, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_BIT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_CHAR, "ulncCHAR_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_VARCHAR, "ulncVARCHAR_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_NUMBER, "ulncNUMERIC_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_NUMERIC, "ulncNUMERIC_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_BIT, "ulncBIT_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_SMALLINT, "ulncSMALLINT_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_INTEGER, "ulncINTEGER_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_BIGINT, "ulncBIGINT_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_REAL, "ulncREAL_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_FLOAT, "ulncNUMERIC_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_DOUBLE, "ulncDOUBLE_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_VARBIT, "ulncVARBIT_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_INTERVAL, "ulncINTERVAL_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_NCHAR, "ulncNCHAR_STINYINT"},
    {ULN_CTYPE_STINYINT, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_STINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_CHAR, "ulncCHAR_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_VARCHAR, "ulncVARCHAR_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_NUMBER, "ulncNUMERIC_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_NUMERIC, "ulncNUMERIC_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_BIT, "ulncBIT_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_SMALLINT, "ulncSMALLINT_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_INTEGER, "ulncINTEGER_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_BIGINT, "ulncBIGINT_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_REAL, "ulncREAL_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_FLOAT, "ulncNUMERIC_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_DOUBLE, "ulncDOUBLE_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_VARBIT, "ulncVARBIT_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_INTERVAL, "ulncINTERVAL_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_NCHAR, "ulncNCHAR_UTINYINT"},
    {ULN_CTYPE_UTINYINT, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_UTINYINT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_CHAR, "ulncCHAR_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_VARCHAR, "ulncVARCHAR_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_NUMBER, "ulncNUMERIC_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_NUMERIC, "ulncNUMERIC_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_BIT, "ulncBIT_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_SMALLINT, "ulncSMALLINT_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_INTEGER, "ulncINTEGER_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_BIGINT, "ulncBIGINT_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_REAL, "ulncREAL_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_FLOAT, "ulncNUMERIC_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_DOUBLE, "ulncDOUBLE_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_VARBIT, "ulncVARBIT_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_INTERVAL, "ulncINTERVAL_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_NCHAR, "ulncNCHAR_SSHORT"},
    {ULN_CTYPE_SSHORT, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_SSHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_CHAR, "ulncCHAR_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_VARCHAR, "ulncVARCHAR_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_NUMBER, "ulncNUMERIC_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_NUMERIC, "ulncNUMERIC_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_BIT, "ulncBIT_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_SMALLINT, "ulncSMALLINT_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_INTEGER, "ulncINTEGER_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_BIGINT, "ulncBIGINT_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_REAL, "ulncREAL_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_FLOAT, "ulncNUMERIC_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_DOUBLE, "ulncDOUBLE_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_VARBIT, "ulncVARBIT_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_INTERVAL, "ulncINTERVAL_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_NCHAR, "ulncNCHAR_USHORT"},
    {ULN_CTYPE_USHORT, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_USHORT"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_CHAR, "ulncCHAR_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_VARCHAR, "ulncVARCHAR_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_NUMBER, "ulncNUMERIC_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_NUMERIC, "ulncNUMERIC_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_BIT, "ulncBIT_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_SMALLINT, "ulncSMALLINT_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_INTEGER, "ulncINTEGER_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_BIGINT, "ulncBIGINT_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_REAL, "ulncREAL_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_FLOAT, "ulncNUMERIC_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_DOUBLE, "ulncDOUBLE_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_VARBIT, "ulncVARBIT_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_INTERVAL, "ulncINTERVAL_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_NCHAR, "ulncNCHAR_SLONG"},
    {ULN_CTYPE_SLONG, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_SLONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_CHAR, "ulncCHAR_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_VARCHAR, "ulncVARCHAR_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_NUMBER, "ulncNUMERIC_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_NUMERIC, "ulncNUMERIC_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_BIT, "ulncBIT_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_SMALLINT, "ulncSMALLINT_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_INTEGER, "ulncINTEGER_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_BIGINT, "ulncBIGINT_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_REAL, "ulncREAL_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_FLOAT, "ulncNUMERIC_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_DOUBLE, "ulncDOUBLE_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_VARBIT, "ulncVARBIT_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_INTERVAL, "ulncINTERVAL_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_NCHAR, "ulncNCHAR_ULONG"},
    {ULN_CTYPE_ULONG, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_ULONG"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_CHAR, "ulncCHAR_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_VARCHAR, "ulncVARCHAR_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_NUMBER, "ulncNUMERIC_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_NUMERIC, "ulncNUMERIC_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_BIT, "ulncBIT_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_SMALLINT, "ulncSMALLINT_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_INTEGER, "ulncINTEGER_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_BIGINT, "ulncBIGINT_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_REAL, "ulncREAL_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_FLOAT, "ulncNUMERIC_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_DOUBLE, "ulncDOUBLE_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_VARBIT, "ulncVARBIT_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_INTERVAL, "ulncINTERVAL_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_NCHAR, "ulncNCHAR_SBIGINT"},
    {ULN_CTYPE_SBIGINT, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_SBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_CHAR, "ulncCHAR_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_VARCHAR, "ulncVARCHAR_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_NUMBER, "ulncNUMERIC_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_NUMERIC, "ulncNUMERIC_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_BIT, "ulncBIT_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_SMALLINT, "ulncSMALLINT_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_INTEGER, "ulncINTEGER_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_BIGINT, "ulncBIGINT_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_REAL, "ulncREAL_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_FLOAT, "ulncNUMERIC_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_DOUBLE, "ulncDOUBLE_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_VARBIT, "ulncVARBIT_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_INTERVAL, "ulncINTERVAL_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_NCHAR, "ulncNCHAR_UBIGINT"},
    {ULN_CTYPE_UBIGINT, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_UBIGINT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_CHAR, "ulncCHAR_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_VARCHAR, "ulncVARCHAR_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_NUMBER, "ulncNUMERIC_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_NUMERIC, "ulncNUMERIC_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_BIT, "ulncBIT_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_SMALLINT, "ulncSMALLINT_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_INTEGER, "ulncINTEGER_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_BIGINT, "ulncBIGINT_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_REAL, "ulncREAL_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_FLOAT, "ulncNUMERIC_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_DOUBLE, "ulncDOUBLE_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_VARBIT, "ulncVARBIT_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_INTERVAL, "ulncINTERVAL_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_NCHAR, "ulncNCHAR_FLOAT"},
    {ULN_CTYPE_FLOAT, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_FLOAT"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_CHAR, "ulncCHAR_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_VARCHAR, "ulncVARCHAR_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_NUMBER, "ulncNUMERIC_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_NUMERIC, "ulncNUMERIC_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_BIT, "ulncBIT_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_SMALLINT, "ulncSMALLINT_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_INTEGER, "ulncINTEGER_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_BIGINT, "ulncBIGINT_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_REAL, "ulncREAL_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_FLOAT, "ulncNUMERIC_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_DOUBLE, "ulncDOUBLE_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_VARBIT, "ulncVARBIT_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_INTERVAL, "ulncINTERVAL_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_NCHAR, "ulncNCHAR_DOUBLE"},
    {ULN_CTYPE_DOUBLE, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_DOUBLE"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_CHAR, "ulncCHAR_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_VARCHAR, "ulncVARCHAR_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_NUMBER, "ulncNUMERIC_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_NUMERIC, "ulncNUMERIC_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_BIT, "ulncBIT_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_SMALLINT, "ulncSMALLINT_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_INTEGER, "ulncINTEGER_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_BIGINT, "ulncBIGINT_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_REAL, "ulncREAL_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_FLOAT, "ulncNUMERIC_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_DOUBLE, "ulncDOUBLE_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_BINARY, "ulncBINARY_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_VARBIT, "ulncVARBIT_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_NIBBLE, "ulncNIBBLE_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_BYTE, "ulncBYTE_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_VARBYTE, "ulncBYTE_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_TIMESTAMP, "ulncDATE_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_INTERVAL, "ulncINTERVAL_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_BLOB, "ulncBLOB_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_CLOB, "ulncCLOB_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_GEOMETRY, "ulncBINARY_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_NCHAR, "ulncNCHAR_BINARY"},
    {ULN_CTYPE_BINARY, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_BINARY"},
    {ULN_CTYPE_DATE, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_DATE, ULN_MTYPE_CHAR, "ulncCHAR_DATE"},
    {ULN_CTYPE_DATE, ULN_MTYPE_VARCHAR, "ulncVARCHAR_DATE"},
    {ULN_CTYPE_DATE, ULN_MTYPE_TIMESTAMP, "ulncDATE_DATE"},
    {ULN_CTYPE_DATE, ULN_MTYPE_INTERVAL, "ulncINTERVAL_DATE"},
    {ULN_CTYPE_DATE, ULN_MTYPE_NCHAR, "ulncNCHAR_DATE"},
    {ULN_CTYPE_DATE, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_DATE"},
    {ULN_CTYPE_TIME, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_TIME, ULN_MTYPE_CHAR, "ulncCHAR_TIME"},
    {ULN_CTYPE_TIME, ULN_MTYPE_VARCHAR, "ulncVARCHAR_TIME"},
    {ULN_CTYPE_TIME, ULN_MTYPE_TIMESTAMP, "ulncDATE_TIME"},
    {ULN_CTYPE_TIME, ULN_MTYPE_INTERVAL, "ulncINTERVAL_TIME"},
    {ULN_CTYPE_TIME, ULN_MTYPE_NCHAR, "ulncNCHAR_TIME"},
    {ULN_CTYPE_TIME, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_TIME"},
    {ULN_CTYPE_TIMESTAMP, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_TIMESTAMP, ULN_MTYPE_CHAR, "ulncCHAR_TIMESTAMP"},
    {ULN_CTYPE_TIMESTAMP, ULN_MTYPE_VARCHAR, "ulncVARCHAR_TIMESTAMP"},
    {ULN_CTYPE_TIMESTAMP, ULN_MTYPE_TIMESTAMP, "ulncDATE_TIMESTAMP"},
    {ULN_CTYPE_TIMESTAMP, ULN_MTYPE_INTERVAL, "ulncINTERVAL_TIMESTAMP"},
    {ULN_CTYPE_TIMESTAMP, ULN_MTYPE_NCHAR, "ulncNCHAR_TIMESTAMP"},
    {ULN_CTYPE_TIMESTAMP, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_TIMESTAMP"},
    {ULN_CTYPE_INTERVAL, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_BLOB_LOCATOR, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_BLOB_LOCATOR, ULN_MTYPE_BLOB, "ulncBLOB_LOCATOR"},
    {ULN_CTYPE_BLOB_LOCATOR, ULN_MTYPE_CLOB, "ulncCLOB_LOCATOR"},
    {ULN_CTYPE_BLOB_LOCATOR, ULN_MTYPE_BLOB_LOCATOR, "ulncBLOB_LOCATOR"},
    {ULN_CTYPE_CLOB_LOCATOR, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_CLOB_LOCATOR, ULN_MTYPE_BLOB, "ulncBLOB_LOCATOR"},
    {ULN_CTYPE_CLOB_LOCATOR, ULN_MTYPE_CLOB, "ulncCLOB_LOCATOR"},
    {ULN_CTYPE_CLOB_LOCATOR, ULN_MTYPE_CLOB_LOCATOR, "ulncCLOB_LOCATOR"},
    {ULN_CTYPE_FILE, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_FILE, ULN_MTYPE_BLOB, "ulncBLOB_FILE"},
    {ULN_CTYPE_FILE, ULN_MTYPE_CLOB, "ulncCLOB_FILE"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_NULL, "ulncNULL"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_CHAR, "ulncCHAR_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_VARCHAR, "ulncVARCHAR_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_NUMBER, "ulncNUMERIC_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_NUMERIC, "ulncNUMERIC_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_BIT, "ulncBIT_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_SMALLINT, "ulncSMALLINT_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_INTEGER, "ulncINTEGER_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_BIGINT, "ulncBIGINT_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_REAL, "ulncREAL_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_FLOAT, "ulncNUMERIC_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_DOUBLE, "ulncDOUBLE_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_BINARY, "ulncBINARY_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_VARBIT, "ulncVARBIT_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_NIBBLE, "ulncNIBBLE_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_BYTE, "ulncBYTE_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_VARBYTE, "ulncBYTE_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_TIMESTAMP, "ulncDATE_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_INTERVAL, "ulncINTERVAL_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_BLOB, "ulncBLOB_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_CLOB, "ulncCLOB_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_GEOMETRY, "ulncBINARY_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_NCHAR, "ulncNCHAR_WCHAR"},
    {ULN_CTYPE_WCHAR, ULN_MTYPE_NVARCHAR, "ulncNVARCHAR_WCHAR"},
};

// Names the converters this module provides (75 entries). One name can fill many cells, as
// ulncNULL does for each client type.
const std::map<std::string, ulnConvFunction> kConverters = {
    {"ulncBIGINT_BINARY", ulncBIGINT_BINARY},
    {"ulncBIGINT_DOUBLE", ulncBIGINT_DOUBLE},
    {"ulncBIGINT_FLOAT", ulncBIGINT_FLOAT},
    {"ulncBIGINT_NUMERIC", ulncBIGINT_NUMERIC},
    {"ulncBINARY_BINARY", ulncBINARY_BINARY},
    {"ulncBIT_BINARY", ulncBIT_BINARY},
    {"ulncBIT_DOUBLE", ulncBIT_DOUBLE},
    {"ulncBIT_FLOAT", ulncBIT_FLOAT},
    {"ulncBIT_NUMERIC", ulncBIT_NUMERIC},
    {"ulncBYTE_BINARY", ulncBYTE_BINARY},
    {"ulncCHAR_BINARY", ulncCHAR_BINARY},
    {"ulncCHAR_DATE", ulncCHAR_DATE},
    {"ulncCHAR_DOUBLE", ulncCHAR_DOUBLE},
    {"ulncCHAR_FLOAT", ulncCHAR_FLOAT},
    {"ulncCHAR_NUMERIC", ulncCHAR_NUMERIC},
    {"ulncCHAR_TIME", ulncCHAR_TIME},
    {"ulncCHAR_TIMESTAMP", ulncCHAR_TIMESTAMP},
    {"ulncDATE_BINARY", ulncDATE_BINARY},
    {"ulncDATE_DATE", ulncDATE_DATE},
    {"ulncDATE_TIME", ulncDATE_TIME},
    {"ulncDATE_TIMESTAMP", ulncDATE_TIMESTAMP},
    {"ulncDOUBLE_BINARY", ulncDOUBLE_BINARY},
    {"ulncDOUBLE_DOUBLE", ulncDOUBLE_DOUBLE},
    {"ulncDOUBLE_FLOAT", ulncDOUBLE_FLOAT},
    {"ulncDOUBLE_NUMERIC", ulncDOUBLE_NUMERIC},
    {"ulncINTEGER_BINARY", ulncINTEGER_BINARY},
    {"ulncINTEGER_DOUBLE", ulncINTEGER_DOUBLE},
    {"ulncINTEGER_FLOAT", ulncINTEGER_FLOAT},
    {"ulncINTEGER_NUMERIC", ulncINTEGER_NUMERIC},
    {"ulncINTERVAL_BINARY", ulncINTERVAL_BINARY},
    {"ulncINTERVAL_DATE", ulncINTERVAL_DATE},
    {"ulncINTERVAL_DOUBLE", ulncINTERVAL_DOUBLE},
    {"ulncINTERVAL_FLOAT", ulncINTERVAL_FLOAT},
    {"ulncINTERVAL_NUMERIC", ulncINTERVAL_NUMERIC},
    {"ulncINTERVAL_TIME", ulncINTERVAL_TIME},
    {"ulncINTERVAL_TIMESTAMP", ulncINTERVAL_TIMESTAMP},
    {"ulncNCHAR_BINARY", ulncNCHAR_BINARY},
    {"ulncNCHAR_DATE", ulncNCHAR_DATE},
    {"ulncNCHAR_DOUBLE", ulncNCHAR_DOUBLE},
    {"ulncNCHAR_FLOAT", ulncNCHAR_FLOAT},
    {"ulncNCHAR_NUMERIC", ulncNCHAR_NUMERIC},
    {"ulncNCHAR_TIME", ulncNCHAR_TIME},
    {"ulncNCHAR_TIMESTAMP", ulncNCHAR_TIMESTAMP},
    {"ulncNIBBLE_BINARY", ulncNIBBLE_BINARY},
    {"ulncNULL", ulncNULL},
    {"ulncNUMERIC_BINARY", ulncNUMERIC_BINARY},
    {"ulncNUMERIC_DOUBLE", ulncNUMERIC_DOUBLE},
    {"ulncNUMERIC_FLOAT", ulncNUMERIC_FLOAT},
    {"ulncNUMERIC_NUMERIC", ulncNUMERIC_NUMERIC},
    {"ulncNVARCHAR_BINARY", ulncNVARCHAR_BINARY},
    {"ulncNVARCHAR_DATE", ulncNVARCHAR_DATE},
    {"ulncNVARCHAR_DOUBLE", ulncNVARCHAR_DOUBLE},
    {"ulncNVARCHAR_FLOAT", ulncNVARCHAR_FLOAT},
    {"ulncNVARCHAR_NUMERIC", ulncNVARCHAR_NUMERIC},
    {"ulncNVARCHAR_TIME", ulncNVARCHAR_TIME},
    {"ulncNVARCHAR_TIMESTAMP", ulncNVARCHAR_TIMESTAMP},
    {"ulncREAL_BINARY", ulncREAL_BINARY},
    {"ulncREAL_DOUBLE", ulncREAL_DOUBLE},
    {"ulncREAL_FLOAT", ulncREAL_FLOAT},
    {"ulncREAL_NUMERIC", ulncREAL_NUMERIC},
    {"ulncSMALLINT_BINARY", ulncSMALLINT_BINARY},
    {"ulncSMALLINT_DOUBLE", ulncSMALLINT_DOUBLE},
    {"ulncSMALLINT_FLOAT", ulncSMALLINT_FLOAT},
    {"ulncSMALLINT_NUMERIC", ulncSMALLINT_NUMERIC},
    {"ulncVARBIT_BINARY", ulncVARBIT_BINARY},
    {"ulncVARBIT_DOUBLE", ulncVARBIT_DOUBLE},
    {"ulncVARBIT_FLOAT", ulncVARBIT_FLOAT},
    {"ulncVARBIT_NUMERIC", ulncVARBIT_NUMERIC},
    {"ulncVARCHAR_BINARY", ulncVARCHAR_BINARY},
    {"ulncVARCHAR_DATE", ulncVARCHAR_DATE},
    {"ulncVARCHAR_DOUBLE", ulncVARCHAR_DOUBLE},
    {"ulncVARCHAR_FLOAT", ulncVARCHAR_FLOAT},
    {"ulncVARCHAR_NUMERIC", ulncVARCHAR_NUMERIC},
    {"ulncVARCHAR_TIME", ulncVARCHAR_TIME},
    {"ulncVARCHAR_TIMESTAMP", ulncVARCHAR_TIMESTAMP},
};

// Each transcribed row is checked against ulnConvGetFilter. Cells that are not transcribed must be
// empty, and the getter must agree with the flat table.
TEST(UlnConvMatrix, CellsMatchTheTranscription) {
  // 321 rows. A row added or lost in the transcription changes this count first.
  ASSERT_EQ(321u, sizeof(kTranscription) / sizeof(kTranscription[0]));
  // Marks which cells the transcription names. The second loop tests only the cells not marked.
  bool sListed[ULN_CTYPE_MAX][ULN_MTYPE_MAX] = {};
  acp_uint32_t sFilled = 0;
  for (const Transcribed& t : kTranscription) {
    sListed[t.mCTYPE][t.mMTYPE] = true;
    // Rows whose names are not in kConverters fall to the else branch and must be null.
    auto f = kConverters.find(t.mName);
    const ulnConvFunction sCell = ulnConvGetFilter(t.mCTYPE, t.mMTYPE);
    if (f != kConverters.end()) {
      EXPECT_EQ(f->second, sCell) << t.mName << " at " << t.mCTYPE << "/" << t.mMTYPE;
      // Counts cells, not names. For example, ulncBYTE_BINARY counts once each for BYTE and
      // VARBYTE.
      sFilled++;
    } else {
      // Character, integer and bit targets and the large objects come with
      // their converters.
      EXPECT_EQ(nullptr, sCell) << t.mName;
    }
  }
  // 116 of the 321 transcribed cells hold a converter from the map.
  EXPECT_EQ(116u, sFilled);
  for (acp_uint32_t c = 0; c < ULN_CTYPE_MAX; c++) {
    for (acp_uint32_t m = 0; m < ULN_MTYPE_MAX; m++) {
      if (!sListed[c][m]) {
        EXPECT_EQ(nullptr, ulnConvGetFilter(c, m)) << c << "/" << m;
      }
      // The table is row-major by client type: cell (c, m) sits at c × ULN_MTYPE_MAX + m. For c =
      // 2 and m = 3 that is 2 × ULN_MTYPE_MAX + 3.
      EXPECT_EQ(ulnConvTable_MTYPE_SQLC[c * ULN_MTYPE_MAX + m], ulnConvGetFilter(c, m));
    }
  }
  // An index one past either bound gets null back instead of a read beyond the table.
  EXPECT_EQ(nullptr, ulnConvGetFilter(ULN_CTYPE_MAX, 0));
  EXPECT_EQ(nullptr, ulnConvGetFilter(0, ULN_MTYPE_MAX));
}

// Runs converters one at a time on a single column and buffer that the fixture owns.
class Fixed : public ulntest::StatementFamily {
 protected:
  void SetUp() override {
    StatementFamily::SetUp();
    // Client and database text are UTF-8 and national text is UTF-16. The national values below
    // are two bytes per character, high byte first.
    mDbc->mClientCharsetLangModule = &mtclUTF8;
    mDbc->mCharsetLangModule = &mtclUTF8;
    mDbc->mNcharCharsetLangModule = &mtclUTF16;
  }
  // A decoded column of aMTYPE whose value is aBytes.
  ulnColumn* column(acp_uint32_t aMTYPE, const void* aBytes, acp_sint32_t aLength, acp_uint32_t aUnits = 0) {
    // Resets the column as column number 1. That number is the one the row-descriptor lookup in
    // the numeric test uses.
    ulnColumnInitialize(&mColumn, 1, aMTYPE);
    // The value is copied into mValue, so the column points at storage the fixture owns and the
    // caller's bytes may go out of scope. Each call reassigns mValue and points mData at it again.
    mValue.assign(static_cast<const acp_uint8_t*>(aBytes), static_cast<const acp_uint8_t*>(aBytes) + aLength);
    mColumn.mData = mValue.data();
    mColumn.mDataLength = aLength;
    // For BIT and VARBIT this is the bit count, and for NIBBLE the nibble count, as the stream
    // test uses it.
    mColumn.mPrecision = aUnits;
    return &mColumn;
  }
  ulnColumn* text(acp_uint32_t aMTYPE, const std::string& aText) {
    // The text's terminator is not copied. The column length is the character count only.
    return column(aMTYPE, aText.data(), static_cast<acp_sint32_t>(aText.size()));
  }
  template <typename T>
  ulnColumn* fixed(acp_uint32_t aMTYPE, T aValue) {
    // Copies the value's native bytes, sizeof(T) of them.
    return column(aMTYPE, &aValue, sizeof(T));
  }
  // Runs aConverter into aTarget; the first diagnostic's SQLSTATE ("" none).
  std::string run(ulnConvFunction aConverter, acp_uint32_t aCTYPE, void* aTarget, acp_sint32_t aSize,
                  acp_sint32_t* aResult = nullptr) {
    // Clearing first makes the returned SQLSTATE belong to this call alone.
    ulnDiagRecRemoveAll(&mStmt->mObj);
    mBuffer = {aCTYPE, static_cast<acp_uint8_t*>(aTarget), aSize, nullptr, 0};
    // Each run starts from written and total both 0, so the tests read only what this call
    // reported.
    mLength = {0, 0};
    // Converter results are returned through aResult. The SQLSTATE comes back as a string, and ""
    // means no diagnostic.
    const acp_sint32_t sResult = aConverter(&mFn, &mBuffer, &mColumn, &mLength, 1);
    if (aResult != nullptr) *aResult = sResult;
    return ulntest::diagCount(mStmt) > 0 ? ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState : "";
  }
  // Shared by every run(). A converter that records a delivered offset in it affects the next call
  // on the same column.
  ulnColumn mColumn;
  // Holds the bytes mColumn.mData points to.
  std::vector<acp_uint8_t> mValue;
  ulnConvBuffer mBuffer;
  // The tests read mWritten and mTotal here after each run.
  ulnConvLength mLength;
};

TEST_F(Fixed, TextToFloatingAgainstStrtod) {
  struct Case {
    const char* mText;
    const char* mFloatState;
    const char* mDoubleState;
  };
  // Worked limits: FLT_MAX is about 3.40282347e38, so 3.4028234e38 fits a float while 3.41e38,
  // 1e39 and 2e39 overflow it but fit a double. 1e400 overflows both. 1e-50 is below the smallest
  // float and comes out as 0 with no diagnostic.
  const Case sCases[] = {{"1.5", "", ""},          {"abc", "22018", "22018"},  {"1e400", "22003", "22003"},
                         {"2e39", "22003", ""},     {"1e39", "22003", ""},      {"3.4028234e38", "", ""},
                         {"3.41e38", "22003", ""},  {" -0.1 ", "", ""},         {"1e-50", "", ""},
                         {"", "22018", "22018"}};
  for (const Case& c : sCases) {
    // An empty text is no literal here: the converters never see NULL, so
    // give it a blank instead.
    text(ULN_MTYPE_VARCHAR, c.mText[0] == '\0' ? std::string("x") : std::string(c.mText));
    // f and d are cleared on each pass, so a result is never left over from the last case.
    float f = 0;
    acp_sint32_t sResult = 0;
    // A failed conversion returns -1 and posts one SQLSTATE. A success returns 0.
    EXPECT_EQ(c.mFloatState, run(ulncVARCHAR_FLOAT, ULN_CTYPE_FLOAT, &f, 4, &sResult)) << c.mText;
    if (c.mFloatState[0] == '\0') {
      EXPECT_EQ(0, sResult);
      // The float equals strtod's double narrowed to float, so the converter must round the same
      // way.
      EXPECT_EQ(static_cast<float>(strtod(c.mText, nullptr)), f) << c.mText;
      EXPECT_EQ(4, mLength.mWritten);
    } else {
      EXPECT_EQ(-1, sResult);
    }
    double d = 0;
    // ulncCHAR_DOUBLE reads the same VARCHAR bytes, so CHAR and VARCHAR sources go through one
    // parse.
    EXPECT_EQ(c.mDoubleState, run(ulncCHAR_DOUBLE, ULN_CTYPE_DOUBLE, &d, 8, &sResult)) << c.mText;
    if (c.mDoubleState[0] == '\0') {
      EXPECT_EQ(strtod(c.mText, nullptr), d) << c.mText;
      EXPECT_EQ(8, mLength.mTotal);
    }
  }
  // National text is converted to the client set first.
  const std::string sWide("\0" "2" "\0" "." "\0" "5", 6);
  text(ULN_MTYPE_NVARCHAR, sWide);
  double d = 0;
  EXPECT_EQ("", run(ulncNVARCHAR_DOUBLE, ULN_CTYPE_DOUBLE, &d, 8));
  EXPECT_EQ(2.5, d);
}

TEST_F(Fixed, NumbersToFloatingWarnWhenPrecisionIsLost) {
  float f = 0;
  double d = 0;
  fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 0.1);
  // 0.1 narrows with no warning even though it is not exact in a float, while 1.23456789 gets
  // 01S07 below.
  EXPECT_EQ("", run(ulncDOUBLE_FLOAT, ULN_CTYPE_FLOAT, &f, 4));
  fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 2.5);
  EXPECT_EQ("", run(ulncDOUBLE_FLOAT, ULN_CTYPE_FLOAT, &f, 4));
  fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 1.23456789);
  EXPECT_EQ("01S07", run(ulncDOUBLE_FLOAT, ULN_CTYPE_FLOAT, &f, 4));
  // On 01S07 the float still holds the rounded value.
  EXPECT_EQ(1.23456789f, f);
  fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 1e40);
  // Too large either way, 1e40 or -3.5e38, gives 22003.
  EXPECT_EQ("22003", run(ulncDOUBLE_FLOAT, ULN_CTYPE_FLOAT, &f, 4));
  fixed<acp_double_t>(ULN_MTYPE_DOUBLE, -3.5e38);
  EXPECT_EQ("22003", run(ulncDOUBLE_FLOAT, ULN_CTYPE_FLOAT, &f, 4));
  fixed<acp_sint32_t>(ULN_MTYPE_INTEGER, 16777217);
  // 16777217 is 2^24 + 1, one past the 24-bit float significand. It rounds to 16777216 and gets
  // 01S07; 2^24 itself is exact.
  EXPECT_EQ("01S07", run(ulncINTEGER_FLOAT, ULN_CTYPE_FLOAT, &f, 4));
  EXPECT_EQ(16777216.0f, f);
  fixed<acp_sint32_t>(ULN_MTYPE_INTEGER, 16777216);
  EXPECT_EQ("", run(ulncINTEGER_FLOAT, ULN_CTYPE_FLOAT, &f, 4));
  fixed<acp_sint16_t>(ULN_MTYPE_SMALLINT, -32767);
  EXPECT_EQ("", run(ulncSMALLINT_FLOAT, ULN_CTYPE_FLOAT, &f, 4));
  EXPECT_EQ(-32767.0f, f);
  // 2^53 + 1 and INT64_MAX are not exact in a double, so both warn. INT32_MIN + 1 fits the 53-bit
  // significand.
  fixed<acp_sint64_t>(ULN_MTYPE_BIGINT, 9007199254740993LL);
  EXPECT_EQ("01S07", run(ulncBIGINT_DOUBLE, ULN_CTYPE_DOUBLE, &d, 8));
  fixed<acp_sint64_t>(ULN_MTYPE_BIGINT, INT64_MAX);
  EXPECT_EQ("01S07", run(ulncBIGINT_DOUBLE, ULN_CTYPE_DOUBLE, &d, 8));
  fixed<acp_sint32_t>(ULN_MTYPE_INTEGER, INT32_MIN + 1);
  EXPECT_EQ("", run(ulncINTEGER_DOUBLE, ULN_CTYPE_DOUBLE, &d, 8));
  // Intervals count days.
  const acp_sint64_t sHalfDay[2] = {43200, 0};
  // Two 64-bit values. 43200 seconds is half of 86400, which the converters give as 0.5.
  column(ULN_MTYPE_INTERVAL, sHalfDay, 16);
  EXPECT_EQ("", run(ulncINTERVAL_DOUBLE, ULN_CTYPE_DOUBLE, &d, 8));
  EXPECT_EQ(0.5, d);
  EXPECT_EQ("", run(ulncINTERVAL_FLOAT, ULN_CTYPE_FLOAT, &f, 4));
  EXPECT_EQ(0.5f, f);
  // Bits and the copies.
  const acp_uint8_t sBit = 0x80;
  // One bit, stored in the high bit of the byte, reads as 1.0.
  column(ULN_MTYPE_BIT, &sBit, 1, 1);
  EXPECT_EQ("", run(ulncBIT_DOUBLE, ULN_CTYPE_DOUBLE, &d, 8));
  EXPECT_EQ(1.0, d);
  fixed<acp_float_t>(ULN_MTYPE_REAL, 0.1f);
  EXPECT_EQ("", run(ulncREAL_DOUBLE, ULN_CTYPE_DOUBLE, &d, 8));
  // Widening keeps the float's value exactly: the result is (double)0.1f, not 0.1.
  EXPECT_EQ(static_cast<double>(0.1f), d);
  // A NUMERIC beyond the largest float is refused as well.
  cmtNumeric sBig = {};
  sBig.mSize = 1;
  sBig.mMantissa[0] = 4;
  // Mantissa 4 with scale -39 gives 4e39. That is above the float limit of about 3.4e38, but
  // within a double's range.
  sBig.mScale = -39;
  sBig.mSign = 1;
  // 22 bytes are copied from the structure as the column value.
  column(ULN_MTYPE_NUMERIC, &sBig, 22);
  EXPECT_EQ("22003", run(ulncNUMERIC_FLOAT, ULN_CTYPE_FLOAT, &f, 4));
  EXPECT_EQ("", run(ulncNUMERIC_DOUBLE, ULN_CTYPE_DOUBLE, &d, 8));
  // Repeated × 10 can round differently from the literal 4e39. EXPECT_EQ compares exactly, so the
  // expected value is built the same stepwise way.
  double sStepwise = 4;
  for (int i = 0; i < 39; i++) sStepwise *= 10;  // one step per unit of scale
  EXPECT_EQ(sStepwise, d);
}

TEST_F(Fixed, FixedTargetsWithoutABufferAreRefused) {
  fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 1.0);
  // Each fixed-size target, whether double, float, numeric or timestamp, refuses a null buffer
  // with HY009.
  EXPECT_EQ("HY009", run(ulncDOUBLE_DOUBLE, ULN_CTYPE_DOUBLE, nullptr, 8));
  EXPECT_EQ("HY009", run(ulncDOUBLE_FLOAT, ULN_CTYPE_FLOAT, nullptr, 4));
  EXPECT_EQ("HY009", run(ulncDOUBLE_NUMERIC, ULN_CTYPE_NUMERIC, nullptr, 19));
  // The packed date bytes matter only as a valid column value here.
  const mtdPackedDate sDate = {2024, 0x1421, 0};
  column(ULN_MTYPE_TIMESTAMP, &sDate, 8);
  EXPECT_EQ("HY009", run(ulncDATE_TIMESTAMP, ULN_CTYPE_TIMESTAMP, nullptr, 16));
  // A binary target without a buffer only reports the lengths.
  text(ULN_MTYPE_VARCHAR, "abc");
  // A null binary target with size 0 is a truncation (01004), not an error. Nothing is written and
  // the full length 3 is reported.
  EXPECT_EQ("01004", run(ulncVARCHAR_BINARY, ULN_CTYPE_BINARY, nullptr, 0));
  EXPECT_EQ(0, mLength.mWritten);
  EXPECT_EQ(3, mLength.mTotal);
}

TEST_F(Fixed, CountedBinaryStreams) {
  // Ten bits: a 4-byte count, then two bytes.
  const acp_uint8_t sBits[2] = {0xAB, 0xC0};
  acp_uint8_t sOut[8] = {};
  // Ten bits fill 2 bytes, the second only partly.
  column(ULN_MTYPE_BIT, sBits, 2, 10);
  // Output is a 4-byte bit count and then the 2 value bytes: 6 written, 6 in total.
  EXPECT_EQ("", run(ulncBIT_BINARY, ULN_CTYPE_BINARY, sOut, 8));
  EXPECT_EQ(6, mLength.mWritten);
  EXPECT_EQ(6, mLength.mTotal);
  acp_uint32_t sCount = 0;
  memcpy(&sCount, sOut, 4);
  EXPECT_EQ(10u, sCount);
  EXPECT_EQ(0xAB, sOut[4]);
  column(ULN_MTYPE_VARBIT, sBits, 2, 10);
  // Three bytes cannot hold the 6-byte block. Nothing is written, but the total 6 tells the caller
  // the size needed.
  EXPECT_EQ("01004", run(ulncVARBIT_BINARY, ULN_CTYPE_BINARY, sOut, 3));
  EXPECT_EQ(0, mLength.mWritten);
  EXPECT_EQ(6, mLength.mTotal);
  // Three nibbles into two bytes: the count and a byte, then the other byte.
  const acp_uint8_t sNibbles[2] = {0x12, 0x30};
  // Three nibbles fill 2 bytes.
  column(ULN_MTYPE_NIBBLE, sNibbles, 2, 3);
  // Here the count takes one byte. The 2-byte buffer gets the count and 0x12, with a total of 3
  // still to deliver.
  EXPECT_EQ("01004", run(ulncNIBBLE_BINARY, ULN_CTYPE_BINARY, sOut, 2));
  EXPECT_EQ(2, mLength.mWritten);
  EXPECT_EQ(3, mLength.mTotal);
  EXPECT_EQ(3, sOut[0]);
  EXPECT_EQ(0x12, sOut[1]);
  // Run again on the same column, the converter resumes after what it has delivered: one byte left
  // (0x30), and that is a full delivery.
  EXPECT_EQ("", run(ulncNIBBLE_BINARY, ULN_CTYPE_BINARY, sOut, 2));
  EXPECT_EQ(1, mLength.mWritten);
  EXPECT_EQ(1, mLength.mTotal);
  EXPECT_EQ(0x30, sOut[0]);
  // A delivered offset past the value: a corrupt column, not a crash.
  text(ULN_MTYPE_VARCHAR, "ab");
  // Offset 5 is past the 2-byte value. The converter reports HY013 instead of reading beyond it.
  mColumn.mDeliveredLen = 5;
  EXPECT_EQ("HY013", run(ulncVARCHAR_BINARY, ULN_CTYPE_BINARY, sOut, 8));
  // Fixed values go as their bytes.
  fixed<acp_sint32_t>(ULN_MTYPE_INTEGER, 0x01020304);
  // An integer goes out as its 4 native bytes. Copied back, they give the same value.
  EXPECT_EQ("", run(ulncINTEGER_BINARY, ULN_CTYPE_BINARY, sOut, 8));
  EXPECT_EQ(4, mLength.mWritten);
  acp_sint32_t sBack = 0;
  memcpy(&sBack, sOut, 4);
  EXPECT_EQ(0x01020304, sBack);
}

TEST_F(Fixed, NumericStructures) {
  SQL_NUMERIC_STRUCT s;
  text(ULN_MTYPE_VARCHAR, "123.45");
  // "123.45" gives precision 5, scale 2 and sign 1 for positive. Mantissa 12345 is 0x3039, stored
  // low byte first: 0x39, then 0x30.
  EXPECT_EQ("", run(ulncVARCHAR_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  EXPECT_EQ(5, s.precision);
  EXPECT_EQ(2, s.scale);
  EXPECT_EQ(1, s.sign);
  EXPECT_EQ(0x39, s.val[0]);
  EXPECT_EQ(0x30, s.val[1]);
  for (int i = 2; i < 16; i++) EXPECT_EQ(0, s.val[i]);
  // 19 is the structure's size: precision, scale, sign and 16 value bytes.
  EXPECT_EQ(19, mLength.mTotal);
  text(ULN_MTYPE_VARCHAR, "12x");
  // A trailing non-digit makes the whole text invalid (22018).
  EXPECT_EQ("22018", run(ulncVARCHAR_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  text(ULN_MTYPE_VARCHAR, "1e200");
  // 1e200 overflows with 22003, and the message names the scale range.
  EXPECT_EQ("22003", run(ulncVARCHAR_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  EXPECT_NE(std::string::npos, ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mMessage.find("scale range"));
  fixed<acp_double_t>(ULN_MTYPE_DOUBLE, -2.5);
  // -2.5 becomes mantissa 25 with scale 1 and sign 0 for negative.
  EXPECT_EQ("", run(ulncDOUBLE_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  EXPECT_EQ(0, s.sign);
  EXPECT_EQ(25, s.val[0]);
  EXPECT_EQ(1, s.scale);
  fixed<acp_sint64_t>(ULN_MTYPE_BIGINT, -1200);
  // -1200 keeps only 12 and moves the zeros into scale -2: 12 × 10^2 = 1200.
  EXPECT_EQ("", run(ulncBIGINT_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  EXPECT_EQ(-2, s.scale);
  EXPECT_EQ(12, s.val[0]);
  const acp_uint8_t sBit = 0x80;
  column(ULN_MTYPE_BIT, &sBit, 1, 1);
  // A set bit becomes the number 1.
  EXPECT_EQ("", run(ulncBIT_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  EXPECT_EQ(1, s.val[0]);
  // INTERVAL is no number.
  const acp_sint64_t sInterval[2] = {1, 0};
  column(ULN_MTYPE_INTERVAL, sInterval, 16);
  acp_sint32_t sResult = 0;
  // INTERVAL to numeric is refused with 07006, and the converter returns -1.
  EXPECT_EQ("07006", run(ulncINTERVAL_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19, &sResult));
  EXPECT_EQ(-1, sResult);
}

TEST_F(Fixed, NumericRescaledAsTheRowDescriptorAsks) {
  SQL_NUMERIC_STRUCT s;
  acp_sint32_t sIndicator = 0;
  // Binding column 1 creates ARD record 1, whose scale and precision the numeric converter reads.
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 1, 2, &s, 19, &sIndicator));
  // The test changes this record's mMeta between runs to ask for other scales.
  ulnDescRec* sRec = ulnDescGetDescRec(ulnStmtGetArd(mStmt), 1);
  ASSERT_NE(nullptr, sRec);
  cmtNumeric n = {};  // 123.45: mantissa 12345, scale 2
  n.mSize = 2;
  n.mPrecision = 5;
  n.mScale = 2;
  n.mSign = 1;
  // 12345 = 0x3039, stored low byte first.
  n.mMantissa[0] = 0x39;
  n.mMantissa[1] = 0x30;
  column(ULN_MTYPE_NUMERIC, &n, 22);
  // Nothing asked: the column's precision and scale.
  EXPECT_EQ("", run(ulncNUMERIC_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  EXPECT_EQ(5, s.precision);
  EXPECT_EQ(2, s.scale);
  // Scale 4 raises the mantissa by two digits: 12345 × 100 = 1234500, reported with precision 38.
  sRec->mMeta.mScale = 4;
  EXPECT_EQ("", run(ulncNUMERIC_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  EXPECT_EQ(4, s.scale);
  EXPECT_EQ(38, s.precision);
  // The three low bytes are joined low-first. 1234500 is 0x12D644, so three bytes hold it.
  EXPECT_EQ(1234500u, static_cast<acp_uint32_t>(s.val[0] | s.val[1] << 8 | s.val[2] << 16));
  // Scale 1 would drop a digit of the two-place value. The converter refuses it with 22003 and
  // names the scale range.
  sRec->mMeta.mScale = 1;
  EXPECT_EQ("22003", run(ulncNUMERIC_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  EXPECT_NE(std::string::npos, ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mMessage.find("scale range"));
  // With scale -32768, precision 3 is refused for this five-digit value and the message names the
  // precision range. Precision 5 is accepted and reported back.
  sRec->mMeta.mScale = -32768;
  sRec->mMeta.mPrecision = 3;
  EXPECT_EQ("22003", run(ulncNUMERIC_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  EXPECT_NE(std::string::npos, ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mMessage.find("precision range"));
  sRec->mMeta.mPrecision = 5;
  EXPECT_EQ("", run(ulncNUMERIC_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
  EXPECT_EQ(5, s.precision);
  // A column the row descriptor does not hold.
  mColumn.mColumnNumber = 7;
  EXPECT_EQ("HY013", run(ulncNUMERIC_NUMERIC, ULN_CTYPE_NUMERIC, &s, 19));
}

TEST_F(Fixed, DateTimeTargets) {
  // Parses below use this connection format.
  acp_char_t sFormat[] = "YYYY/MM/DD HH:MI:SS";
  mDbc->mDateFormat = sFormat;
  SQL_TIME_STRUCT t = {};
  SQL_DATE_STRUCT d = {};
  SQL_TIMESTAMP_STRUCT ts = {};
  text(ULN_MTYPE_VARCHAR, "2024/05/01 10:20:30");
  // The time target takes the clock fields from a full date-time text.
  EXPECT_EQ("", run(ulncVARCHAR_TIME, ULN_CTYPE_TIME, &t, 6));
  EXPECT_EQ(10, t.hour);
  EXPECT_EQ(20, t.minute);
  EXPECT_EQ(30, t.second);
  // A date target drops the 10:20:30 time part, which is reported as 01S07.
  EXPECT_EQ("01S07", run(ulncVARCHAR_DATE, ULN_CTYPE_DATE, &d, 6));
  EXPECT_EQ(2024, d.year);
  EXPECT_EQ(5, d.month);
  EXPECT_EQ(1, d.day);
  // A timestamp target keeps everything and writes its full 16 bytes.
  EXPECT_EQ("", run(ulncCHAR_TIMESTAMP, ULN_CTYPE_TIMESTAMP, &ts, 16));
  EXPECT_EQ(16, mLength.mWritten);
  // Without the date part the text does not fit the format, so the parse fails.
  text(ULN_MTYPE_VARCHAR, "10:20:30");
  EXPECT_EQ("22007", run(ulncVARCHAR_TIME, ULN_CTYPE_TIME, &t, 6));  // a time needs a whole date
  // DATE columns: the microsecond counts for a date target too.
  mtdPackedDate sDate;
  // One microsecond is set, so any target without a fraction truncates.
  ASSERT_EQ(0, ulnConvMtdMakeDate(&mFn, 1, 1, &sDate, 2024, 5, 1, 0, 0, 0, 1));
  column(ULN_MTYPE_TIMESTAMP, &sDate, 8);
  EXPECT_EQ("01S07", run(ulncDATE_DATE, ULN_CTYPE_DATE, &d, 6));
  // The time target keeps hour 0 but still loses the microsecond.
  EXPECT_EQ("01S07", run(ulncDATE_TIME, ULN_CTYPE_TIME, &t, 6));
  EXPECT_EQ(0, t.hour);
  EXPECT_EQ("", run(ulncDATE_TIMESTAMP, ULN_CTYPE_TIMESTAMP, &ts, 16));
  // The timestamp fraction is in nanoseconds: 1 µs is 1000.
  EXPECT_EQ(1000u, ts.fraction);
  // National text.
  std::string sWide;
  // Each character becomes two bytes, high byte 0 first, to match the UTF-16 setting.
  for (char c : std::string("2024/02/29 00:00:00")) {
    sWide += '\0';
    sWide += c;
  }
  text(ULN_MTYPE_NVARCHAR, sWide);
  // The leap day 2024-02-29 passes the national-text route.
  EXPECT_EQ("", run(ulncNVARCHAR_DATE, ULN_CTYPE_DATE, &d, 6));
  EXPECT_EQ(29, d.day);
  // INTERVAL converts to no date.
  const acp_sint64_t sInterval[2] = {1, 0};
  column(ULN_MTYPE_INTERVAL, sInterval, 16);
  acp_sint32_t sResult = 0;
  // An interval converts to no date-time target: each of the three gives 07006, and the timestamp
  // case returns -1.
  EXPECT_EQ("07006", run(ulncINTERVAL_TIMESTAMP, ULN_CTYPE_TIMESTAMP, &ts, 16, &sResult));
  EXPECT_EQ(-1, sResult);
  EXPECT_EQ("07006", run(ulncINTERVAL_DATE, ULN_CTYPE_DATE, &d, 6));
  EXPECT_EQ("07006", run(ulncINTERVAL_TIME, ULN_CTYPE_TIME, &t, 6));
  // The format pointed at a stack array. It is cleared here, before the array goes out of scope.
  mDbc->mDateFormat = nullptr;
}

TEST_F(Fixed, DispatcherAroundTheConverters) {
  // Both are seeded with 9 so the checks see them overwritten.
  acp_sint32_t sLength = 9;
  acp_sint32_t sIndicator = 9;
  acp_uint8_t sOut[8];
  // A converter that reports a total of 0 makes the value NULL.
  text(ULN_MTYPE_VARCHAR, "ab");
  // The delivered offset equals the value length, so nothing is left and the converter's total is
  // 0.
  mColumn.mDeliveredLen = 2;
  ulnConvBuffer sBuf = {ULN_CTYPE_BINARY, sOut, 8, nullptr, 0};
  ulnIndLenPair sBoth = {&sLength, &sIndicator};
  // A total of 0 makes the dispatcher store -1 in the indicator and 0 in the length, and return 0.
  EXPECT_EQ(0, ulnConvert(&mFn, &sBuf, &mColumn, 1, &sBoth));
  EXPECT_EQ(-1, sIndicator);
  EXPECT_EQ(0, sLength);
  // Only a length pointer: NULL is 22002 and the column fails.
  ulnIndLenPair sLengthOnly = {&sLength, nullptr};
  // The same delivered state is set again so this call also meets a NULL.
  mColumn.mDeliveredLen = 2;
  EXPECT_EQ(0, ulnConvert(&mFn, &sBuf, &mColumn, 1, &sLengthOnly));
  // ulnConvert still returns 0. The failure shows only in the buffer's status.
  EXPECT_EQ(ULN_CONV_STATUS_FAILED, sBuf.mStatus);
  // The default target types.
  ulnColumnInitialize(&mColumn, 1, ULN_MTYPE_TIMESTAMP);
  // TIMESTAMP and INTERVAL have no default target and give ULN_CTYPE_MAX. NVARCHAR defaults to
  // WCHAR and FLOAT to DOUBLE.
  EXPECT_EQ(ULN_CTYPE_MAX, ulnGetDefaultUlCType(&mColumn));
  ulnColumnInitialize(&mColumn, 1, ULN_MTYPE_NVARCHAR);
  EXPECT_EQ(ULN_CTYPE_WCHAR, ulnGetDefaultUlCType(&mColumn));
  ulnColumnInitialize(&mColumn, 1, ULN_MTYPE_FLOAT);
  EXPECT_EQ(ULN_CTYPE_DOUBLE, ulnGetDefaultUlCType(&mColumn));
  ulnColumnInitialize(&mColumn, 1, ULN_MTYPE_INTERVAL);
  EXPECT_EQ(ULN_CTYPE_MAX, ulnGetDefaultUlCType(&mColumn));
  // The dump of a working numeric.
  acp_uint8_t sDigits[3] = {0, 1, 2};
  ulncNumeric n;
  n.mPrecision = 2;
  n.mScale = 0;
  n.mSign = 1;
  // Digits arrive in base 10, big-endian. The dump shows the buffer as given.
  ulncNumericInitFromData(&n, 10, ULNC_ENDIAN_BIG, sDigits, 3, 2);
  // The dump writes to stdout, so it is captured and compared byte for byte, including the
  // trailing blank after each buffer byte.
  testing::internal::CaptureStdout();
  debug_dump_numeric(&n);
  EXPECT_EQ("mBase      = 10\nmSize      = 2\nmPrecision = 2\nmScale     = 0\nmSign      = 1\nmBuffer    = 00 01 02 \n",
            testing::internal::GetCapturedStdout());
}

}  // namespace
