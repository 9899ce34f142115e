// Outcomes of the embedded-SQL runtime: its error table and codes, the error
// record it fills, and the two ways an outcome reaches the caller's SQLCA,
// SQLCODE and SQLSTATE (ulpSetErrorInfo4PCOMP here for outcomes the runtime
// decides itself; ulpSetErrorInfo4CLI in ulpLibCore.h for outcomes of CLI
// calls).
//
// An error code is 32 bits: bits 28..31 choose the error table through
// gClientFactory (only entry 5, this runtime's table, is set), bits 0..11 the
// row, and code >> 12 is the displayed code printed as "ERR-%05X".
#ifndef ULP_LIB_ERROR_H
#define ULP_LIB_ERROR_H

#include <cstdio>

#include "aciErrorMgr.h"
#include "ulpLibInterface.h"

// Code of row r with displayed code d.
constexpr acp_uint32_t ulpErrCode(acp_uint32_t aDisplayed, acp_uint32_t aRow) { return (aDisplayed << 12) | aRow; }

// The rows the runtime raises.
constexpr acp_uint32_t ulpERR_ABORT_Memory_Alloc_Error = ulpErrCode(0x51004, 4);
constexpr acp_uint32_t ulpERR_ABORT_LATCH_INIT_ERROR = ulpErrCode(0x51005, 5);
constexpr acp_uint32_t ulpERR_ABORT_LATCH_READ_ERROR = ulpErrCode(0x51006, 6);
constexpr acp_uint32_t ulpERR_ABORT_LATCH_RELEASE_ERROR = ulpErrCode(0x51007, 7);
constexpr acp_uint32_t ulpERR_ABORT_LATCH_WRITE_ERROR = ulpErrCode(0x51008, 8);
constexpr acp_uint32_t ulpERR_ABORT_LATCH_DESTROY_ERROR = ulpErrCode(0x51009, 9);
constexpr acp_uint32_t ulpERR_ABORT_ConnNameTooLong = ulpErrCode(0x51024, 30);
constexpr acp_uint32_t ulpERR_ABORT_StmtNameTooLong = ulpErrCode(0x51026, 32);
constexpr acp_uint32_t ulpERR_ABORT_Unknown_StmtType = ulpErrCode(0x5104A, 57);
constexpr acp_uint32_t ulpERR_ABORT_NOT_CONNECTED = ulpErrCode(0x5105A, 65);
constexpr acp_uint32_t ulpERR_ABORT_CONNAME_EXIST = ulpErrCode(0x5105B, 66);
constexpr acp_uint32_t ulpERR_ABORT_ConnStrTooLong = ulpErrCode(0x5105C, 67);
constexpr acp_uint32_t ulpERR_ABORT_FAIL_FIRST_CONN = ulpErrCode(0x5105D, 68);
constexpr acp_uint32_t ulpERR_ABORT_FAIL_SECOND_CONN = ulpErrCode(0x5105E, 69);
constexpr acp_uint32_t ulpERR_ABORT_Conn_Disconn_in_XA = ulpErrCode(0x5105F, 70);
constexpr acp_uint32_t ulpERR_ABORT_STMT_CONFLICT = ulpErrCode(0x51060, 71);
constexpr acp_uint32_t ulpERR_ABORT_STMT_NOT_EXIST = ulpErrCode(0x51061, 72);
constexpr acp_uint32_t ulpERR_ABORT_STMT_NOT_PREPARED = ulpErrCode(0x51062, 73);
constexpr acp_uint32_t ulpERR_ABORT_CUR_NOT_EXIST = ulpErrCode(0x51063, 74);
constexpr acp_uint32_t ulpERR_ABORT_CUR_NOT_DECLARED = ulpErrCode(0x51064, 75);
constexpr acp_uint32_t ulpERR_ABORT_QueryTooLong = ulpErrCode(0x51067, 77);
constexpr acp_uint32_t ulpERR_ABORT_TOO_MANY_ROWS = ulpErrCode(0x51068, 78);
constexpr acp_uint32_t ulpERR_ABORT_INVALID_USER = ulpErrCode(0x51069, 79);
constexpr acp_uint32_t ulpERR_ABORT_INVALID_PASSWD = ulpErrCode(0x5106A, 80);
constexpr acp_uint32_t ulpERR_ABORT_STMT_NOT_EXECUTED = ulpErrCode(0x5106B, 81);
constexpr acp_uint32_t ulpERR_ABORT_CUR_NOT_OPENED = ulpErrCode(0x5106C, 82);
constexpr acp_uint32_t ulpERR_ABORT_NCHAR_NEED_IND = ulpErrCode(0x5106E, 84);
constexpr acp_uint32_t ulpERR_ABORT_GET_XA_NAME = ulpErrCode(0x5106F, 85);
constexpr acp_uint32_t ulpERR_ABORT_FOR_ITER_ZERO = ulpErrCode(0x51070, 86);
constexpr acp_uint32_t ulpERR_ABORT_INVALID_INDICATOR = ulpErrCode(0x51072, 88);
constexpr acp_uint32_t ulpERR_ABORT_Memory_Alloc_Fn = ulpErrCode(0x51074, 90);

// SQLCODEs handed to ulpSetErrorInfo4PCOMP (it stores their negation).
constexpr int ULP_SQLCODE_CONN_EXIST = 0x90002;        // -589826
constexpr int ULP_SQLCODE_CONN_NAME_TOO_LONG = 0x90011;  // -589841
constexpr int ULP_SQLCODE_CUR_NOT_EXIST = 0x90021;     // -589857
constexpr int ULP_SQLCODE_STMT_NOT_EXIST = 0x90022;    // -589858
// Code meaning "leave sqlcode and SQLCODE as they are".
constexpr int ULP_SQLCODE_KEEP = -9999;
// Native code of the CLI's fail-over report.
constexpr int ULP_NATIVE_FAILOVER_SUCCESS = 332176;

constexpr int ULP_ERROR_TABLE_ROWS = 91;
extern const aci_client_error_factory_t gULPErrorFactory[ULP_ERROR_TABLE_ROWS];
// The runtime's table list: only entry 5 is set.
extern const aci_client_error_factory_t* const gClientFactory[10];

// The runtime's error record.
struct ulpErrorRecord {
  acp_uint32_t mCode;
  acp_char_t mState[6];
  acp_char_t mMessage[2304];
};

// Fills aRecord from the table that aCode's top four bits choose: the code,
// the row's message with the arguments in its <n%s>/<n%d> places, the row's
// SQLSTATE.
void ulpSetErrorCode(ulpErrorRecord* aRecord, acp_uint32_t aCode, ...);
acp_uint32_t ulpGetErrorCODE(const ulpErrorRecord* aRecord);  // displayed code
const acp_char_t* ulpGetErrorSTATE(const ulpErrorRecord* aRecord);
const acp_char_t* ulpGetErrorMSG(const ulpErrorRecord* aRecord);
// Writes "[ERR-%05X : %s]\n" (displayed code, message) to aStream.
void ulpPrintfErrorCode(FILE* aStream, const ulpErrorRecord* aRecord);
// mCode 0, mMessage empty, mState "00000".
void ulpClearError(ulpErrorRecord* aRecord);

// Records an outcome the runtime decided:
//  - sqlerrml = the message's length counted up to 32767; sqlerrmc = its first
//    2047 characters (a NULL message: empty, length 0);
//  - aCode 0, 1, 100, -1, -2 go unchanged into sqlcode and SQLCODE; -9999
//    leaves both; any other value gives sqlcode -1 and SQLCODE -aCode;
//  - SQLSTATE = the first five characters of aState (NULL or empty: empty);
//  - sqlerrd[2] and sqlerrd[3] = 0.
void ulpSetErrorInfo4PCOMP(ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate, const char* aMessage, int aCode,
                           const char* aState);

// The success outcome ("Execute successfully", 0, "00000").
void ulpSetSuccessInfo(ulpSqlstmt* aStmt);
// ulpSetErrorCode with aCode and the arguments, then ulpSetErrorInfo4PCOMP
// with the record's message and SQLSTATE and aSqlcode. aEmptyState: report
// no SQLSTATE instead of the row's.
void ulpSetRowOutcome(ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate, int aSqlcode2, bool aEmptyState,
                      acp_uint32_t aCode, ...);

// Prints the row to standard error and stops the process through the
// assertion service. For the fatal conditions (memory, latches, unknown
// statement type).
[[noreturn]] void ulpFatal(acp_uint32_t aCode, const char* aFile, int aLine);

#endif  // ULP_LIB_ERROR_H
