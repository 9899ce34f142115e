// Error manager of the database client.
//
// A function of the client's upper layers that fails records a 32-bit error
// code in its thread's error manager (aciSetErrorCode), the message of the
// code is looked up in a registered message table and filled with the
// call's arguments, and the function returns ACI_FAILURE. Callers further up
// read the code, message and saved errno, and test the code's action.
//
// Error code layout, from the most significant end:
//   bits 28-31 section   module owning the message (0-15; communication 7,
//                        data types 2, value conversions 5)
//   bits 24-27 action    0 fatal, 1 abort, 2 ignore, 3 retry, 4 rebuild
//   bits 12-23 sub-code  the error's number in its section; the printed
//                        number is code >> 12 ("ERR-%05X")
//   bits  0-11 index     the message's index in the section's table
// A clear writes 0x42000000 (section 4, ignore); a thread that never cleared
// holds 0.
//
// Message templates are text with numbered placeholders "<N%type>": N is the
// argument number (0-30) in the call's variadic arguments, so a template may
// reorder and repeat arguments; type is one of %c %s %d %u %ld %lu %vd %vu %x
// %lx %vx (the "l" and "v" kinds take 64-bit arguments). Every number from 0
// to the highest one used must occur. A "<" not followed by a digit is
// literal text. The formatted message holds at most 2047 characters; an
// argument that would not fit is left out and the text goes on.
//
// Threads: each thread has its own manager (thread-local, zero at thread
// start); no lock is needed. The message storage is process-wide and
// written only while modules start (under their start mutex).
#ifndef ACI_ERROR_MGR_H
#define ACI_ERROR_MGR_H

#include <cstdarg>

#include "acpTypes.h"

// Result of the client's upper layers.
typedef acp_sint32_t ACI_RC;
constexpr ACI_RC ACI_FAILURE = -1;
constexpr ACI_RC ACI_SUCCESS = 0;
constexpr ACI_RC ACI_CM_STOP = 1;

constexpr acp_uint32_t ACI_E_MODULE_MASK = 0xF0000000;
constexpr acp_uint32_t ACI_E_ACTION_MASK = 0x0F000000;
constexpr acp_uint32_t ACI_E_ACTION_FATAL = 0x00000000;
constexpr acp_uint32_t ACI_E_ACTION_ABORT = 0x01000000;
constexpr acp_uint32_t ACI_E_ACTION_IGNORE = 0x02000000;
constexpr acp_uint32_t ACI_E_ACTION_RETRY = 0x03000000;
constexpr acp_uint32_t ACI_E_ACTION_REBUILD = 0x04000000;
constexpr acp_uint32_t ACI_E_INDEX_MASK = 0x00000FFF;
// The code written by every clear.
constexpr acp_uint32_t ACI_E_NO_ERROR = 0x42000000;

constexpr acp_size_t ACI_MAX_ERROR_MSG_LEN = 2304;   // message buffer
constexpr acp_size_t ACI_MAX_FORMAT_LEN = 2048;      // formatting limit (NUL included)
constexpr acp_size_t ACI_MAX_FILE_NAME_LEN = 256;
constexpr acp_size_t ACI_MAX_DEBUG_TRAIL = 50;
constexpr acp_size_t ACI_MAX_TEST_LINE_LEN = 1024;
constexpr acp_uint32_t ACI_MAX_SECTIONS = 16;

struct aci_error_mgr_t {
  acp_uint32_t LastError;
  acp_sint32_t LastSystemErrno;
  acp_char_t LastErrorMsg[ACI_MAX_ERROR_MSG_LEN];
  acp_char_t LastErrorFile[ACI_MAX_FILE_NAME_LEN];  // written by the caller
  acp_uint32_t LastErrorLine;                       // written by the caller
  acp_uint32_t ErrorIndex;                          // debug trail cursor
  acp_uint32_t ErrorTested;                         // debug trail flag
  acp_char_t ErrorFile[ACI_MAX_DEBUG_TRAIL][ACI_MAX_FILE_NAME_LEN];
  acp_uint32_t ErrorLine[ACI_MAX_DEBUG_TRAIL];
  acp_char_t TestLine[ACI_MAX_DEBUG_TRAIL][ACI_MAX_TEST_LINE_LEN];
};

// Head of a message table: the first 16 bytes of a message file's 256-byte
// header (host byte order once loaded).
struct aci_msb_header_t {
  acp_uint32_t DbVersionId;
  acp_uint32_t Section;
  acp_uint64_t ErrorCount;
};
struct aci_error_msb_type_t {
  aci_msb_header_t mHeader;
  acp_uint8_t mRest[240];  // kept as loaded, not interpreted
};
static_assert(sizeof(aci_error_msb_type_t) == 256, "message file header is 256 bytes");

// One section's messages: ErrorCount templates (an entry may be null). A
// count of 0 means no messages are loaded.
struct aci_error_factory_t {
  aci_error_msb_type_t MsbHeader;
  acp_char_t** MsgBuf;
};

// The process-wide message storage, one entry per section. Read-only for
// everyone but the two registration calls below.
extern aci_error_factory_t aciErrorStorage[ACI_MAX_SECTIONS];

// Client error record owned by the caller, and its table rows (selected by
// the code's low 12 bits).
struct aci_client_error_mgr_t {
  acp_uint32_t mErrorCode;
  acp_char_t mErrorState[6];  // 5-character SQLSTATE and NUL
  acp_char_t mErrorMessage[ACI_MAX_ERROR_MSG_LEN];
};
struct aci_client_error_factory_t {
  const acp_char_t* mErrorState;  // may be null
  const acp_char_t* mErrorMsg;    // template, may be null
};

// Fixed message texts.
extern const acp_char_t* const ACI_MSG_NO_MESSAGE;      // "No Error Message Loaded"
extern const acp_char_t* const ACI_MSG_OUT_OF_BOUND;    // "Out of ErrorCode Bound"
extern const acp_char_t* const ACI_MSG_BAD_TEMPLATE;    // "Invalid Error-Formatted String"
extern const acp_char_t* const ACI_MSG_BAD_EXPANSION;   // "Invalid Error-Concatenation"
extern const acp_char_t* const ACI_MSG_NOT_LAST_ERROR;  // "Can't find Error Message"

// ---------------------------------------------------------------------------
// Recording (all on the calling thread's manager; never fail)

// Saves errno, records aErrorCode with it and formats the code's message from
// the variadic arguments (types as the template gives them). Returns the
// manager; by convention the caller then sets the file and line
// (aciSetErrorFileLine).
aci_error_mgr_t* aciSetErrorCode(acp_uint32_t aErrorCode, ...);
// Saves errno, records aErrorCode and copies aErrorMsg (at most 2047
// characters) as the message.
aci_error_mgr_t* aciSetErrorCodeAndMsg(acp_uint32_t aErrorCode, const acp_char_t* aErrorMsg);
// Writes the base name of aFile (cut to 255 characters) and aLine into the
// manager: the convention that follows every aciSetErrorCode.
void aciSetErrorFileLine(aci_error_mgr_t* aErrorMgr, const acp_char_t* aFile, acp_uint32_t aLine);
// Fills the caller's client record from row (aErrorCode & 0xFFF) of
// aFactory (the caller guarantees the row exists) with the argument list:
// the code always; the message ("No Error Message Loaded" for a row without
// template, "Invalid Error-Formatted String" for a bad one, else the
// expansion); and, after a successful expansion, up to 5 characters of the
// row's SQLSTATE when it has one (else the old SQLSTATE stays).
void aciSetClientErrorCode(aci_client_error_mgr_t* aErrorMgr, const aci_client_error_factory_t* aFactory,
                           acp_uint32_t aErrorCode, va_list aArgs);
// Appends "ideSetErrorCode( <aTestLine> )" with aFile and aLine to the debug
// trail (50 entries; later calls do nothing). Returns 0.
acp_sint32_t aciSetDebugInfo(const acp_char_t* aFile, acp_uint32_t aLine, const acp_char_t* aTestLine);

// ---------------------------------------------------------------------------
// Reading and testing

aci_error_mgr_t* aciGetErrorMgr();
acp_uint32_t aciGetErrorCode();
acp_sint32_t aciGetSystemErrno();
acp_uint32_t aciGetErrorLine();
const acp_char_t* aciGetErrorFile();
// The message when aErrorCode is the last error, else "Can't find Error
// Message". The text is the thread's and valid until its next record.
const acp_char_t* aciGetErrorMsg(acp_uint32_t aErrorCode);
// ACI_SUCCESS when aErrorCode is the last error.
ACI_RC aciFindErrorCode(acp_uint32_t aErrorCode);
// ACI_SUCCESS when the last error's action (code & 0x0F000000) is aAction.
ACI_RC aciFindErrorAction(acp_uint32_t aAction);
ACI_RC aciIsFatal();
ACI_RC aciIsAbort();
ACI_RC aciIsIgnore();
ACI_RC aciIsRetry();
ACI_RC aciIsRebuild();
// Number of placeholders in the code's template; 0 when the section has no
// messages, the index is out of range or the template is null.
acp_uint32_t aciGetErrorArgCount(acp_uint32_t aErrorCode);

// ---------------------------------------------------------------------------
// Clearing

// LastError 0x42000000, errno 0, debug trail reset, message cleared; file and
// line are kept.
void aciClearError();
// The same on aIdErr; a null manager fails the system library's assertion
// "aIdErr != ((void *)0)" and aborts the process.
void aciClearTSDError(aci_error_mgr_t* aIdErr);
// Prints "ERR-%05X (%s:%d)[errno=%d] : %s\n" (code >> 12, file, line, errno,
// message) to standard error through "%s\n" and clears. 0, or 12 when its
// 1 MiB work buffer cannot be had (nothing printed or cleared).
acp_rc_t aciDump();

// ---------------------------------------------------------------------------
// Registration (module start only; not safe against concurrent use)

// Registers aErrorCount templates of the section in bits 28-31 of aSection
// (0x70000000 for section 7). The table is used in place and must outlive
// its use. -1 when the table or its first entry is null; else 0. A later
// registration of a section replaces the earlier one.
acp_sint32_t aciRegistErrorFromBuffer(acp_uint64_t aSection, acp_uint32_t aVersionID,
                                      acp_uint64_t aErrorCount, acp_char_t** aErrorBuffer);
// Loads a message file: a 256-byte header (big-endian version 0x05030000,
// section 0-15, message count not all ones) and one template per line
// (each at most 1023 characters; a trailing white-space character is
// dropped). 0, or -1 with the section left as it was.
acp_sint32_t aciRegistErrorMsb(const acp_char_t* aFileName);

#endif  // ACI_ERROR_MGR_H
