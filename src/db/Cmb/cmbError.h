// Error codes and the message table of the database client's
// communication layers (blocks, values, protocol modules, links).
//
// A code carries 0x71 in its top byte (0x70 for the semaphore failure, 0x72
// for the truncation warning, 0x73 for the one retryable code), its number
// in bits 12-23 ("ERR-%05X" prints code >> 12) and its message index in
// bits 0-11. The message table gCmErrorMsgClient holds CM_ERROR_MSG_COUNT
// templates at index code & 0xFFF (null where no code uses the index; entry
// 0 is a text so that the table can be registered). The communication
// module's start registers it for section 7:
//   aciRegistErrorFromBuffer(CM_ERROR_SECTION, CM_ERROR_VERSION_ID,
//                            CM_ERROR_MSG_COUNT, gCmErrorMsgClient);
// Templates use the error manager's "<N%type>" placeholders (aciErrorMgr.h).
#ifndef CMB_ERROR_H
#define CMB_ERROR_H

#include "aceAssert.h"
#include "aciErrorMgr.h"
#include "acpTypes.h"

constexpr acp_uint64_t CM_ERROR_SECTION = 0x70000000;
constexpr acp_uint32_t CM_ERROR_VERSION_ID = 0x05030000;
constexpr acp_uint64_t CM_ERROR_MSG_COUNT = 108;

extern acp_char_t* gCmErrorMsgClient[CM_ERROR_MSG_COUNT];

// Records aCode with its arguments in the calling thread's error manager and
// the fixed source name aSource (for instance "src/cm/cmb/cmbBlock") with
// the line. Used by every function of the communication layers that fails.
#define CM_SET_ERROR(aSource, ...) aciSetErrorFileLine(aciSetErrorCode(__VA_ARGS__), (aSource), __LINE__)

// A caller's programming error: reports aText (the condition as the
// protocol layer states it) at the fixed source name and aborts.
#define CM_ASSERT(aSource, aCondition, aText) \
  do {                                        \
    if (!(aCondition)) {                      \
      aceAssert((aText), (aSource), __LINE__); \
    }                                         \
  } while (0)

constexpr acp_uint32_t cmERR_INVALID_MODULE = 0x71001001;  // "Invalid module"
constexpr acp_uint32_t cmERR_INVALID_SESSION = 0x71003003;  // "Invalid session"
constexpr acp_uint32_t cmERR_INVALID_OPERATION = 0x71004004;  // "Invalid operation"
constexpr acp_uint32_t cmERR_INVALID_LINK_TYPE = 0x71005005;  // "Invalid link type"
constexpr acp_uint32_t cmERR_UNSUPPORTED_LINK_IMPL = 0x71008008;  // "Unsupported link impl"
constexpr acp_uint32_t cmERR_SESSION_NOT_ADDED = 0x7100A00A;  // "Session not added"
constexpr acp_uint32_t cmERR_SESSION_LIMIT_REACHED = 0x7100B00B;  // "Session limit reached"
constexpr acp_uint32_t cmERR_SESSION_DOES_NOT_EXIST = 0x7100C00C;  // "Session does not exist"
constexpr acp_uint32_t cmERR_SOCKET_ALREADY_OPENED = 0x7100D00D;  // "Socket already opened"
constexpr acp_uint32_t cmERR_SOCKET_OPEN_ERROR = 0x7100E00E;  // "Unable to create a socket"
constexpr acp_uint32_t cmERR_SOCKET_BIND_ERROR = 0x7100F00F;  // "Unable to bind the socket."
constexpr acp_uint32_t cmERR_LISTEN_FAIL = 0x71010010;  // "Failed to invoke the listen() system function"
constexpr acp_uint32_t cmERR_TIMED_OUT = 0x71013013;  // "Timed out"
constexpr acp_uint32_t cmERR_SELECT_FAIL = 0x71015015;  // "Failed to invoke the select() system function"
constexpr acp_uint32_t cmERR_ACCEPT_FAIL = 0x71016016;  // "Failed to invoke the accept() system function"
constexpr acp_uint32_t cmERR_CONNECT_FAIL = 0x71017017;  // "Failed to invoke the connect() system function"
constexpr acp_uint32_t cmERR_READ_FAIL = 0x71018018;  // "Failed to invoke the read() system function"
constexpr acp_uint32_t cmERR_WRITE_FAIL = 0x71019019;  // "Failed to invoke the write() system function"
constexpr acp_uint32_t cmERR_CONNECTION_CLOSED = 0x7101A01A;  // "Connection closed"
constexpr acp_uint32_t cmERR_UNIX_PATH_TRUNCATED = 0x7101B01B;  // "Unix domain socket path truncated"
constexpr acp_uint32_t cmERR_LINK_ALREADY_REGISTERED = 0x7101C01C;  // "Link already registered to Session"
constexpr acp_uint32_t cmERR_PROTOCOL_HEADER_ERROR = 0x7101D01D;  // "Protocol header error.(<0%s>)"
constexpr acp_uint32_t cmERR_UNKNOWN_MODULE = 0x7101E01E;  // "Unknown module"
constexpr acp_uint32_t cmERR_UNKNOWN_OPERATION = 0x71020020;  // "Unknown operation"
constexpr acp_uint32_t cmERR_INVALID_PROTOCOL_SEQUENCE = 0x71021021;  // "Invalid protocol sequence"
constexpr acp_uint32_t cmERR_MARSHAL_ERROR = 0x71023023;  // "Protocol marshal error"
constexpr acp_uint32_t cmERR_CALLBACK_DOES_NOT_EXIST = 0x71024024;  // "Callback does not exist"
constexpr acp_uint32_t cmERR_INCOMPLETE_VARIABLE = 0x71026026;  // "Incomplete variable"
constexpr acp_uint32_t cmERR_VARIABLE_NOT_EMPTY = 0x71027027;  // "Variable not empty"
constexpr acp_uint32_t cmERR_VARIABLE_PIECE_RANGE_MISMATCH = 0x71028028;  // "Variable piece range mismatch"
constexpr acp_uint32_t cmERR_VARIABLE_SEQUENCE_SIZE_MISMATCH = 0x71029029;  // "Variable sequence size mismatch"
constexpr acp_uint32_t cmERR_INVALID_VARIABLE_TYPE = 0x7102A02A;  // "Invalid variable type"
constexpr acp_uint32_t cmERR_INVALID_DATA_TYPE = 0x7102B02B;  // "Invalid data type"
constexpr acp_uint32_t cmERR_PROTOCOL_ERROR = 0x7102C02C;  // "Protocol error"
constexpr acp_uint32_t cmERR_NUMERIC_SIZE_OVERFLOW = 0x7102E02E;  // "Numeric data size overflow"
constexpr acp_uint32_t cmERR_SET_BLOCKING_FAIL = 0x7102F02F;  // "Unable to set the socket to blocking mode"
constexpr acp_uint32_t cmERR_SET_NONBLOCKING_FAIL = 0x71030030;  // "Unable to set the socket to non-blocking mode"
constexpr acp_uint32_t cmERR_SOCKET_WOULD_BLOCK = 0x73031031;  // "Socket operation would be blocked"
constexpr acp_uint32_t cmERR_SHUTDOWN_FAIL = 0x71032032;  // "Unable to shut down the socket"
constexpr acp_uint32_t cmERR_UNSUPPORTED_LINK_INFO_KEY = 0x71033033;  // "Unsupported link info key"
constexpr acp_uint32_t cmERR_GETSOCKNAME_FAIL = 0x71034034;  // "Failed to invoke the getsockname() system function"
constexpr acp_uint32_t cmERR_SHARED_POOL_NOT_EXIST = 0x71036036;  // "Shared pool does not exist"
constexpr acp_uint32_t cmERR_STRING_OUTPUT_ERROR = 0x71037037;  // "String output error"
constexpr acp_uint32_t cmERR_STRING_TRUNCATED = 0x72038038;  // "String truncated"
constexpr acp_uint32_t cmERR_VARIABLE_PIECE_TOO_LARGE = 0x7103A03A;  // "Variable piece too large"
constexpr acp_uint32_t cmERR_VARIABLE_SIZE_MISMATCH = 0x7103B03B;  // "Variable size mismatch"
constexpr acp_uint32_t cmERR_VARIABLE_RANGE_MISMATCH = 0x7103C03C;  // "Variable range mismatch"
constexpr acp_uint32_t cmERR_SEMOP_FAIL = 0x70079042;  // "Unable to execute operations on a semaphore"
constexpr acp_uint32_t cmERR_NO_MORE_IPC_CHANNELS = 0x7108B04F;  // "No more IPC channels (MAX=<0%d>, USED=<1%d>, BUFSIZE=<2%d>)"
constexpr acp_uint32_t cmERR_GETADDRINFO_FAIL = 0x71096054;  // "Failed to invoke the getaddrinfo() system function: <0%s>"
constexpr acp_uint32_t cmERR_GETNAMEINFO_FAIL = 0x71097055;  // "Failed to invoke the getnameinfo() system function"
constexpr acp_uint32_t cmERR_SETSOCKOPT_FAIL = 0x71098056;  // "Failed to invoke the setsockopt() system function: <0%s>"
constexpr acp_uint32_t cmERR_CONNECT_INVALID_ARGUMENT = 0x71099057;  // "Invalid argument supplied for connect()"
constexpr acp_uint32_t cmERR_COMPRESS_FAIL = 0x7109D05B;  // "Failed to compress data in a packet"
constexpr acp_uint32_t cmERR_DECOMPRESS_FAIL = 0x7109E05C;  // "Failed to decompress data in a packet"
constexpr acp_uint32_t cmERR_SSL_CERTIFICATE_LOAD_FAIL = 0x710A005E;  // "Failed to load a certificate. SSL error: <0%s>"
constexpr acp_uint32_t cmERR_SSL_PRIVATE_KEY_VERIFY_FAIL = 0x710A2060;  // "Failed to verify the private key. SSL error: <0%s>"
constexpr acp_uint32_t cmERR_SSL_READ_FAIL = 0x710A4062;  // "SSL read failed. SSL error: <0%s>"
constexpr acp_uint32_t cmERR_SSL_WRITE_FAIL = 0x710A5063;  // "SSL write failed. SSL error: <0%s>"
constexpr acp_uint32_t cmERR_SSL_SHUTDOWN_FAIL = 0x710A6064;  // "SSL shutdown failed. SSL error: <0%s>"
constexpr acp_uint32_t cmERR_SSL_TRUSTED_CERTIFICATES_FAIL = 0x710A7065;  // "Failed to load trusted certificates from the specified location(s). SSL error: <0%s>"
constexpr acp_uint32_t cmERR_SSL_CONNECT_FAIL = 0x710A9067;  // "SSL connect failed."
constexpr acp_uint32_t cmERR_SSL_ERROR = 0x710AB069;  // "SSL error: <0%s>"
constexpr acp_uint32_t cmERR_DL_OPEN_FAIL = 0x710AC06A;  // "Failed to open the <0%s> library. Error: <1%s>"
constexpr acp_uint32_t cmERR_DL_SYMBOL_FAIL = 0x710AD06B;  // "Failed to load functions from the <0%s> library. Error: <1%s>"

#endif  // CMB_ERROR_H
