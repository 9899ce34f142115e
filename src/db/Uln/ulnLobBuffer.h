// LOB buffers: the application's side of one LOB transfer.
//
// A buffer is memory (bytes, text in the client character set, or UTF-16
// text) or a file named by the application. It lives for one transfer on
// its caller's stack: ulnLobBufferInitialize, mPrepare, one LOB operation
// (which calls mDataIn for every received piece or mDataOut once to write
// the put pieces), mFinalize. The operations are chosen by LOB kind x
// buffer kind from gUlnLobBufferOp:
//
//   BLOB, CLOB + FILE    file read/written as raw bytes
//   BLOB + CHAR, WCHAR   read as upper-case hexadecimal text, written raw
//   any + BINARY         raw bytes both ways
//   CLOB + CHAR          converted database <-> client character set
//   CLOB + WCHAR         converted database <-> UTF-16 (host order)
//
// A CLOB with SQL_C_CHAR on a connection whose client and database sets are
// one module becomes a BINARY buffer (no conversion).
//
// Put pieces are written straight into the connection's write block, whole
// (13-byte header and at most ULN_LOB_PIECE_SIZE bytes): a block that could
// not hold the largest possible piece is sent first. Received pieces are
// converted straight from the read block into the application's memory. A
// multi-byte source character split between two received pieces is carried
// (mCarry) and converted once, whole; the tail of a converted character
// that does not fit the application's buffer is held over (mHeldOver) for
// the caller's next call.
//
// Files are opened with mode 0600 (new files readable and writable by the
// owner only); the process's file-creation mask is left as it is.
#ifndef ULN_LOB_BUFFER_H
#define ULN_LOB_BUFFER_H

#include "acpTypes.h"

struct ulnFnContext;
struct ulnPtContext;
struct ulnLob;
struct ulnDbc;
struct ulnLobBuffer;

enum ulnLobBufferType : acp_uint32_t {
  ULN_LOB_BUFFER_NONE = 0,
  ULN_LOB_BUFFER_FILE = 1,
  ULN_LOB_BUFFER_CHAR = 2,
  ULN_LOB_BUFFER_WCHAR = 3,
  ULN_LOB_BUFFER_BINARY = 4
};

// File options (a file buffer's user size; the values of a file-options
// array of file binding).
enum ulnLobFileOption : acp_uint32_t {
  ULN_FILE_CREATE = 1,
  ULN_FILE_OVERWRITE = 2,
  ULN_FILE_APPEND = 3,
  ULN_FILE_READ = 4
};

// The longest file name read from an application's array.
constexpr acp_uint32_t ULN_LOB_FILE_NAME_MAX = 4096;

struct ulnLobBufferOp {
  acp_sint32_t (*mInitialize)(ulnLobBuffer* aBuffer, acp_uint8_t* aUserPtr, acp_uint32_t aUserSize);
  // 0 or -1 with the diagnostic posted.
  acp_sint32_t (*mPrepare)(ulnFnContext* aFnContext, ulnLobBuffer* aBuffer);
  // One piece of the LOB arriving (aOffset in the LOB, aLength bytes at
  // aBytes); the LOB is the one in the function context's argument slot.
  acp_sint32_t (*mDataIn)(void* aUnused, acp_uint32_t aOffset, acp_uint32_t aLength, const acp_uint8_t* aBytes,
                          ulnFnContext* aFnContext);
  // Writes the LOB's current buffer as put pieces.
  acp_sint32_t (*mDataOut)(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob);
  acp_sint32_t (*mFinalize)(ulnFnContext* aFnContext, ulnLobBuffer* aBuffer);
  // Bytes the buffer will send, or the room it offers.
  acp_uint32_t (*mGetSize)(ulnLobBuffer* aBuffer);
};

// 15 entries: LOB kind (0 none, 1 BLOB, 2 CLOB) x 5 + buffer kind.
extern const ulnLobBufferOp gUlnLobBufferOp[15];

struct ulnLobBuffer {
  acp_uint32_t mType;             // ulnLobBufferType
  const ulnLobBufferOp* mOp;
  acp_uint8_t* mUserPtr;          // memory: the application's buffer; file: its NUL-terminated name
  acp_uint32_t mUserSize;         // memory: bytes (for a put: the data length); file: the option
  acp_uint32_t mWriteOffset;      // memory: bytes a converting read wrote into the buffer
  acp_sint32_t mFileHandle;       // file: the descriptor, -1 while closed
  acp_uint32_t mFileSize;         // file: size of a file opened for reading, else 0
  acp_uint32_t mConvertedCount;   // bytes produced by conversion in this transfer (held-over included)
  acp_uint32_t mConsumedCount;    // source bytes a converting read consumed
  acp_uint32_t mWrittenCount;     // bytes a converting read placed in the application's buffer
  acp_uint8_t mHeldOver[8];       // tail of the last converted character that did not fit
  acp_uint32_t mHeldOverCount;
  acp_uint8_t mCarry[8];          // an incomplete source character at the end of a piece
  acp_sint32_t mCarryCount;
};

// Sets up aBuffer for a LOB of aLobType (1 or 2, else -1) and a buffer type
// of ulnTypes.h: ULN_CTYPE_FILE gives FILE, ULN_CTYPE_CHAR CHAR (BINARY for a
// CLOB when aDbc is given and its client and database sets are one module),
// ULN_CTYPE_WCHAR WCHAR, ULN_CTYPE_BINARY BINARY; any other type -1 (the
// caller reports it). Runs the kind's initialize and clears the counts.
acp_sint32_t ulnLobBufferInitialize(ulnLobBuffer* aBuffer, ulnDbc* aDbc, acp_uint32_t aLobType,
                                    acp_uint32_t aBufferType, acp_uint8_t* aUserPtr, acp_uint32_t aUserSize);

// One CMP_OP_DB_LobPut written in place into the connection's write block.
// Begin sends the block first (non-final) when the header and aMaxSize more
// bytes would pass its end, writes the op byte and the locator and gives
// where the piece's bytes go; End writes the real length (at most
// aMaxSize), records the request and adds the length to the LOB's mSize.
// A piece that is begun and not ended leaves nothing in the block. 0 or -1.
acp_sint32_t ulnLobPieceBegin(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                              acp_uint32_t aMaxSize, acp_uint8_t** aData);
acp_sint32_t ulnLobPieceEnd(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, acp_uint32_t aLength);

#endif  // ULN_LOB_BUFFER_H
