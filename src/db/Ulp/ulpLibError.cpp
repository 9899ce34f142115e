/*
 * Holds the runtime's error table and turns error codes into error records and into the per-thread
 * outcome objects (SQLCA, SQLCODE, SQLSTATE). The top four bits of a code pick a table from
 * gClientFactory and its low twelve bits pick a row. sFill formats that row's message with the
 * caller's arguments through aciSetClientErrorCode. ulpSetRowOutcome goes from code to record and
 * then to ulpSetErrorInfo4PCOMP, the writer that every outcome passes through. ulpFatal prints the
 * record to stderr and then asserts.
 */
#include "ulpLibError.h"

#include <cstdarg>
#include <cstring>

#include "aceAssert.h"
#include "acpCStr.h"

// Shared with the precompiler: the rows it raises have no message here
// (their SQLSTATEs are kept so that the rows line up); the runtime raises
// only the rows that carry one.
const aci_client_error_factory_t gULPErrorFactory[ULP_ERROR_TABLE_ROWS] = {
    {"101H0", nullptr},  // 0
    {"102H0", nullptr},
    {"103H0", nullptr},
    {"104H0", nullptr},
    {"105H0", "Memory allocation error."},
    {"106H0", "Latch initialize error. (<1%s>:<0%d> )"},
    {"107H0", "Latch read error. (<1%s>:<0%d> )"},
    {"108H0", "Latch release error. (<1%s>:<0%d> )"},
    {"109H0", "Latch write error. (<1%s>:<0%d> )"},
    {"110H0", "Latch destroy error. (<1%s>:<0%d>)"},
    {"111H0", nullptr},  // 10
    {"112H0", nullptr},
    {"201E0", nullptr},
    {"202E0", nullptr},
    {"203E0", nullptr},
    {"204E0", nullptr},
    {"205E0", nullptr},
    {"206E0", nullptr},
    {"207E0", nullptr},
    {"208E0", nullptr},
    {"209E0", nullptr},  // 20
    {"210E0", nullptr},
    {"211E0", nullptr},
    {"212E0", nullptr},
    {"301L0", nullptr},
    {"302L0", nullptr},
    {"303L0", nullptr},
    {"304L0", nullptr},
    {"305L0", nullptr},
    {"306L0", nullptr},
    {"307L0", "Connection name [<0%s>] is too long. (max length is 50)"},  // 30
    {"308L0", nullptr},
    {"309L0", "Statement name [<0%s>] is too long. (max length is 50)"},
    {"310L0", nullptr},
    {"311L0", nullptr},
    {"312L0", nullptr},
    {"313L0", nullptr},
    {"314L0", nullptr},
    {"315L0", nullptr},
    {"316L0", nullptr},
    {"401M0", nullptr},  // 40
    {"402M0", nullptr},
    {"403M0", nullptr},
    {"404M0", nullptr},
    {"405M0", nullptr},
    {"406M0", nullptr},
    {"407M0", nullptr},
    {"408M0", nullptr},
    {"409M0", nullptr},
    {"410M0", nullptr},
    {"411M0", nullptr},  // 50
    {"412M0", nullptr},
    {"413M0", nullptr},
    {"501H0", nullptr},
    {"502H0", nullptr},
    {"503H0", nullptr},
    {"504H0", nullptr},
    {"505H0", "Unknown embedded SQL statement type."},
    {"701L0", nullptr},
    {"702L0", nullptr},
    {"703L0", nullptr},  // 60
    {"704L0", nullptr},
    {"705L0", nullptr},
    {"706L0", nullptr},
    {"707L0", nullptr},
    {"08003", "The connection does not exist. (Name:<0%s>)"},
    {"HY000", "The connection already exists. (Name:<0%s>)"},
    {"HY000", "The connection string is too long. It must be less than 255 characters. (ConnStr:<0%s>)"},
    {"HY000", "Failed first connection attempt."},
    {"HY000", "Failed second connection attempt."},
    {"HY000", "Cannot connect or disconnect in a XA Env."},  // 70
    {"HY000", "Two embedded SQL statements conflict with each other in a multithreaded environment."},
    {"HY000", "The statement does not exist. (Name:<0%s>)"},
    {"HY000", "The statement must be prepared for execution. (Name:<0%s>)"},
    {"HY000", "The cursor does not exist. (Name:<0%s>)"},
    {"HY000", "The cursor must be declared to be opened. (Name:<0%s>)"},
    {"HY000", "The FOR statement loop count is too small. (For count:<0%d>)"},
    {"HY000", "The query statement is too long. It must be less than 256k."},
    {"HY000", "Too many rows returned."},
    {"HY000", "Invalid user."},
    {"HY000", "Invalid password."},  // 80
    {"HY000", "The statement must be executed to fetch rows."},
    {"HY010", "The cursor must be opened to fetch rows."},
    {"HY000", "Cannot execute DCL or DDL in a global transaction."},
    {"HY000", "The NCHAR type value must have an indicator."},
    {"HY000", "Cannot get the connection attributes for VUVUZURE_XA_NAME."},
    {"HY000", "A FOR clause must execute at least once."},
    {"HY000", "The FOR clause can only be used with variables of array or pointer type."},
    {"HY000", "Invalid indicator value. ( > -4 )"},
    {"HY000", "The type of the pointer used is not supported."},
    {"113H0", "Memory allocation error. <0%s>."},  // 90
};

// Only slot 5 is filled, so only codes whose top four bits are 5 reach gULPErrorFactory; any other
// slot trips the assertion in sFill.
const aci_client_error_factory_t* const gClientFactory[10] = {nullptr, nullptr, nullptr,          nullptr, nullptr,
                                                              gULPErrorFactory, nullptr, nullptr, nullptr, nullptr};

namespace {

// The outcome objects of each thread, zero at its start.
thread_local ulpSqlca tUlpSqlca;
// thread_local gives each thread its own outcome objects, so the getters below return the calling
// thread's objects and threads never overwrite each other's results.
thread_local ulpSqlcode tUlpSqlcode;
thread_local ulpSqlstate tUlpSqlstate;

// Formats into a zeroed local manager and copies out the result. SQLSTATE is cut to five
// characters, and the message is always terminated even when the library filled the whole buffer.
void sFill(ulpErrorRecord* aRecord, acp_uint32_t aCode, va_list aArgs) {
  aci_client_error_mgr_t sMgr;
  std::memset(&sMgr, 0, sizeof(sMgr));
  const aci_client_error_factory_t* sTable = gClientFactory[aCode >> 28];
  // Every code the runtime raises comes from its own table with an existing
  // row; anything else is a programming error.
  ACE_ASSERT(sTable != nullptr && (aCode & 0xFFF) < static_cast<acp_uint32_t>(ULP_ERROR_TABLE_ROWS));
  aciSetClientErrorCode(&sMgr, sTable, aCode, aArgs);
  aRecord->mCode = sMgr.mErrorCode;
  std::memcpy(aRecord->mState, sMgr.mErrorState, sizeof(aRecord->mState));
  aRecord->mState[5] = '\0';
  static_assert(sizeof(aRecord->mMessage) == sizeof(sMgr.mErrorMessage), "message buffers agree");
  std::memcpy(aRecord->mMessage, sMgr.mErrorMessage, sizeof(aRecord->mMessage));
  aRecord->mMessage[sizeof(aRecord->mMessage) - 1] = '\0';
}

}  // namespace

ulpSqlca* ulpGetSqlca() { return &tUlpSqlca; }
ulpSqlcode* ulpGetSqlcode() { return &tUlpSqlcode; }
char* ulpGetSqlstate() { return tUlpSqlstate; }

void ulpSetErrorCode(ulpErrorRecord* aRecord, acp_uint32_t aCode, ...) {
  va_list sArgs;
  va_start(sArgs, aCode);
  sFill(aRecord, aCode, sArgs);
  va_end(sArgs);
}

// The code shifted right by twelve, the same form callers pass as ulpERR_... >> 12;
// ulpPrintfErrorCode prints it as at least five hexadecimal digits.
acp_uint32_t ulpGetErrorCODE(const ulpErrorRecord* aRecord) { return aRecord->mCode >> 12; }
const acp_char_t* ulpGetErrorSTATE(const ulpErrorRecord* aRecord) { return aRecord->mState; }
const acp_char_t* ulpGetErrorMSG(const ulpErrorRecord* aRecord) { return aRecord->mMessage; }

void ulpPrintfErrorCode(FILE* aStream, const ulpErrorRecord* aRecord) {
  std::fprintf(aStream, "[ERR-%05X : %s]\n", ulpGetErrorCODE(aRecord), aRecord->mMessage);
  std::fflush(aStream);
}

void ulpClearError(ulpErrorRecord* aRecord) {
  aRecord->mCode = 0;
  aRecord->mMessage[0] = '\0';
  // Copying six bytes brings the terminator along.
  std::memcpy(aRecord->mState, "00000", 6);
}

void ulpSetErrorInfo4PCOMP(ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate, const char* aMessage, int aCode,
                           const char* aState) {
  // sqlerrml reports the whole length (up to 32767) while sqlerrmc keeps
  // 2047 characters: readers must bound themselves by the buffer, never by
  // sqlerrml.
  if (aMessage == nullptr) {
    aSqlca->sqlerrm.sqlerrml = 0;
    aSqlca->sqlerrm.sqlerrmc[0] = '\0';
  } else {
    aSqlca->sqlerrm.sqlerrml = static_cast<short>(acpCStrLen(aMessage, 32767));
    acp_size_t sCopy = acpCStrLen(aMessage, sizeof(aSqlca->sqlerrm.sqlerrmc) - 1);
    std::memcpy(aSqlca->sqlerrm.sqlerrmc, aMessage, sCopy);
    aSqlca->sqlerrm.sqlerrmc[sCopy] = '\0';
  }
  // Codes 0, 1, 100, -1 and -2 go to both fields as given, and ULP_SQLCODE_KEEP leaves both
  // untouched. Any other code counts as a native one: sqlca.sqlcode becomes -1 and SQLCODE its
  // negation, so 1234 gives -1234.
  switch (aCode) {
    case 0:
    case 1:
    case 100:
    case -1:
    case -2:
      aSqlca->sqlcode = aCode;
      *aSqlcode = aCode;
      break;
    case ULP_SQLCODE_KEEP:
      break;
    default:
      aSqlca->sqlcode = -1;
      *aSqlcode = -aCode;
      break;
  }
  // A null or empty state clears SQLSTATE; otherwise at most five characters are kept, so
  // aSqlstate needs six bytes.
  if (aState == nullptr || aState[0] == '\0') {
    aSqlstate[0] = '\0';
  } else {
    acp_size_t sLen = acpCStrLen(aState, 5);
    std::memcpy(aSqlstate, aState, sLen);
    aSqlstate[sLen] = '\0';
  }
  // Both counts are zeroed on every outcome, which is why callers set sqlerrd[2] and sqlerrd[3]
  // only after the outcome is written.
  aSqlca->sqlerrd[2] = 0;
  aSqlca->sqlerrd[3] = 0;
}

void ulpSetSuccessInfo(ulpSqlstmt* aStmt) {
  ulpSetErrorInfo4PCOMP(aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr, "Execute successfully", 0, "00000");
}

// The extra arguments fill the row's placeholders, such as the name in "Name:<0%s>". aSqlcode2
// goes through ulpSetErrorInfo4PCOMP's code rules, and aEmptyState clears SQLSTATE instead of
// copying the row's.
void ulpSetRowOutcome(ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate, int aSqlcode2, bool aEmptyState,
                      acp_uint32_t aCode, ...) {
  ulpErrorRecord sRecord;
  va_list sArgs;
  va_start(sArgs, aCode);
  sFill(&sRecord, aCode, sArgs);
  va_end(sArgs);
  ulpSetErrorInfo4PCOMP(aSqlca, aSqlcode, aSqlstate, sRecord.mMessage, aSqlcode2,
                        aEmptyState ? nullptr : sRecord.mState);
}

void ulpFatal(acp_uint32_t aCode, const char* aFile, int aLine) {
  ulpErrorRecord sRecord;
  // Passes the line first and the file second, matching the latch rows' "(<1%s>:<0%d>)", where
  // argument 0 is the %d and argument 1 the %s; rows without placeholders ignore both.
  ulpSetErrorCode(&sRecord, aCode, aLine, aFile);
  ulpPrintfErrorCode(stderr, &sRecord);
  // The record is printed and stderr flushed before aceAssert runs.
  aceAssert("embedded SQL runtime fatal error", aFile, aLine);
}
