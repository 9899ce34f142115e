// The message table of the communication layers (see cmbError.h).
#include "cmbError.h"

namespace {
// Entry 0 belongs to no code; it is set so that registration accepts the
// table.
constexpr char sNoError[] = "No error";
}  // namespace

// Each message sits at the index held in the low 12 bits of its code, so entry order and the null
// gaps must be kept as they are; inserting or removing an entry moves every later message onto the
// wrong code. For example, cmERR_SEMOP_FAIL 0x70079042 gives 0x042 = 66, "Unable to execute
// operations on a semaphore", and cmERR_NO_MORE_IPC_CHANNELS 0x7108B04F gives 0x04F = 79. The
// highest index used is 107 (cmERR_DL_SYMBOL_FAIL), which fills all CM_ERROR_MSG_COUNT = 108
// slots. The <N%type> placeholders are numbered from 0 in the order the arguments are passed to
// aciSetErrorCode.
acp_char_t* gCmErrorMsgClient[CM_ERROR_MSG_COUNT] = {
    const_cast<acp_char_t*>(sNoError),
    const_cast<acp_char_t*>("Invalid module"),  // 1
    nullptr,  // 2
    const_cast<acp_char_t*>("Invalid session"),  // 3
    const_cast<acp_char_t*>("Invalid operation"),  // 4
    const_cast<acp_char_t*>("Invalid link type"),  // 5
    nullptr,  // 6
    nullptr,  // 7
    const_cast<acp_char_t*>("Unsupported link impl"),  // 8
    nullptr,  // 9
    const_cast<acp_char_t*>("Session not added"),  // 10
    const_cast<acp_char_t*>("Session limit reached"),  // 11
    const_cast<acp_char_t*>("Session does not exist"),  // 12
    const_cast<acp_char_t*>("Socket already opened"),  // 13
    const_cast<acp_char_t*>("Unable to create a socket"),  // 14
    const_cast<acp_char_t*>("Unable to bind the socket."),  // 15
    const_cast<acp_char_t*>("Failed to invoke the listen() system function"),  // 16
    nullptr,  // 17
    nullptr,  // 18
    const_cast<acp_char_t*>("Timed out"),  // 19
    nullptr,  // 20
    const_cast<acp_char_t*>("Failed to invoke the select() system function"),  // 21
    const_cast<acp_char_t*>("Failed to invoke the accept() system function"),  // 22
    const_cast<acp_char_t*>("Failed to invoke the connect() system function"),  // 23
    const_cast<acp_char_t*>("Failed to invoke the read() system function"),  // 24
    const_cast<acp_char_t*>("Failed to invoke the write() system function"),  // 25
    const_cast<acp_char_t*>("Connection closed"),  // 26
    const_cast<acp_char_t*>("Unix domain socket path truncated"),  // 27
    const_cast<acp_char_t*>("Link already registered to Session"),  // 28
    const_cast<acp_char_t*>("Protocol header error.(<0%s>)"),  // 29
    const_cast<acp_char_t*>("Unknown module"),  // 30
    nullptr,  // 31
    const_cast<acp_char_t*>("Unknown operation"),  // 32
    const_cast<acp_char_t*>("Invalid protocol sequence"),  // 33
    nullptr,  // 34
    const_cast<acp_char_t*>("Protocol marshal error"),  // 35
    const_cast<acp_char_t*>("Callback does not exist"),  // 36
    nullptr,  // 37
    const_cast<acp_char_t*>("Incomplete variable"),  // 38
    const_cast<acp_char_t*>("Variable not empty"),  // 39
    const_cast<acp_char_t*>("Variable piece range mismatch"),  // 40
    const_cast<acp_char_t*>("Variable sequence size mismatch"),  // 41
    const_cast<acp_char_t*>("Invalid variable type"),  // 42
    const_cast<acp_char_t*>("Invalid data type"),  // 43
    const_cast<acp_char_t*>("Protocol error"),  // 44
    nullptr,  // 45
    const_cast<acp_char_t*>("Numeric data size overflow"),  // 46
    const_cast<acp_char_t*>("Unable to set the socket to blocking mode"),  // 47
    const_cast<acp_char_t*>("Unable to set the socket to non-blocking mode"),  // 48
    const_cast<acp_char_t*>("Socket operation would be blocked"),  // 49
    const_cast<acp_char_t*>("Unable to shut down the socket"),  // 50
    const_cast<acp_char_t*>("Unsupported link info key"),  // 51
    const_cast<acp_char_t*>("Failed to invoke the getsockname() system function"),  // 52
    nullptr,  // 53
    const_cast<acp_char_t*>("Shared pool does not exist"),  // 54
    const_cast<acp_char_t*>("String output error"),  // 55
    const_cast<acp_char_t*>("String truncated"),  // 56
    nullptr,  // 57
    const_cast<acp_char_t*>("Variable piece too large"),  // 58
    const_cast<acp_char_t*>("Variable size mismatch"),  // 59
    const_cast<acp_char_t*>("Variable range mismatch"),  // 60
    nullptr,  // 61
    nullptr,  // 62
    nullptr,  // 63
    nullptr,  // 64
    nullptr,  // 65
    const_cast<acp_char_t*>("Unable to execute operations on a semaphore"),  // 66
    nullptr,  // 67
    nullptr,  // 68
    nullptr,  // 69
    nullptr,  // 70
    nullptr,  // 71
    nullptr,  // 72
    nullptr,  // 73
    nullptr,  // 74
    nullptr,  // 75
    nullptr,  // 76
    nullptr,  // 77
    nullptr,  // 78
    const_cast<acp_char_t*>("No more IPC channels (MAX=<0%d>, USED=<1%d>, BUFSIZE=<2%d>)"),  // 79
    nullptr,  // 80
    nullptr,  // 81
    nullptr,  // 82
    nullptr,  // 83
    const_cast<acp_char_t*>("Failed to invoke the getaddrinfo() system function: <0%s>"),  // 84
    const_cast<acp_char_t*>("Failed to invoke the getnameinfo() system function"),  // 85
    const_cast<acp_char_t*>("Failed to invoke the setsockopt() system function: <0%s>"),  // 86
    const_cast<acp_char_t*>("Invalid argument supplied for connect()"),  // 87
    nullptr,  // 88
    nullptr,  // 89
    nullptr,  // 90
    const_cast<acp_char_t*>("Failed to compress data in a packet"),  // 91
    const_cast<acp_char_t*>("Failed to decompress data in a packet"),  // 92
    nullptr,  // 93
    const_cast<acp_char_t*>("Failed to load a certificate. SSL error: <0%s>"),  // 94
    nullptr,  // 95
    const_cast<acp_char_t*>("Failed to verify the private key. SSL error: <0%s>"),  // 96
    nullptr,  // 97
    const_cast<acp_char_t*>("SSL read failed. SSL error: <0%s>"),  // 98
    const_cast<acp_char_t*>("SSL write failed. SSL error: <0%s>"),  // 99
    const_cast<acp_char_t*>("SSL shutdown failed. SSL error: <0%s>"),  // 100
    const_cast<acp_char_t*>("Failed to load trusted certificates from the specified location(s). SSL error: <0%s>"),  // 101
    nullptr,  // 102
    const_cast<acp_char_t*>("SSL connect failed."),  // 103
    nullptr,  // 104
    const_cast<acp_char_t*>("SSL error: <0%s>"),  // 105
    const_cast<acp_char_t*>("Failed to open the <0%s> library. Error: <1%s>"),  // 106
    const_cast<acp_char_t*>("Failed to load functions from the <0%s> library. Error: <1%s>"),  // 107
};
