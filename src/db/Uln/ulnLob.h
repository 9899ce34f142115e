// Large objects: the LOB object that wraps one server locator, its nine
// operations, the reply callbacks of the LOB requests and the application's
// LOB calls.
//
// A BLOB or CLOB value lives on the server and is named by a 64-bit
// locator. A fetched row carries {locator, length, flag} and, with flag 1,
// the bytes themselves (inline data); an executed statement with LOB
// parameters bound to buffers answers one locator per parameter and row.
// Every read, write, length query, trim and release names the locator in a
// request of its own. The bytes always move through a LOB buffer
// (ulnLobBuffer.h), which knows where the application's side lives (memory
// or a file) and how to convert it; an operation records the buffer in
// mBuffer for its duration and clears it on every return.
//
// States of a LOB object:
//
//   ULN_LOB_ST_INITIALIZED --ulnLobSetLocator--> ULN_LOB_ST_LOCATOR
//   ULN_LOB_ST_LOCATOR / ULN_LOB_ST_OPENED --ulnLobOpen--> ULN_LOB_ST_OPENED
//   ULN_LOB_ST_LOCATOR / ULN_LOB_ST_OPENED --ulnLobClose--> ULN_LOB_ST_INITIALIZED
//                                             (frees the locator on the server)
//
// Overwrite, append and every buffer's data-out need ULN_LOB_ST_OPENED
// (HY013 "... not open ..." otherwise); other transitions outside the
// table fail with HY013 "... should not be called in this state ..." and
// leave the state. Reads, trims and the state query check nothing. The
// transient objects of SQLGetLob, SQLPutLob and SQLTrimLob are put straight
// into ULN_LOB_ST_OPENED and never closed: their locator is released only
// by SQLFreeLob or by closing the object that owns it.
//
// Everything runs under the connection's lock (the caller's).
#ifndef ULN_LOB_H
#define ULN_LOB_H

#include "acpTypes.h"
#include "cmi.h"
#include "ulnSql.h"

struct ulnFnContext;
struct ulnPtContext;
struct ulnLobBuffer;
struct ulnStmt;
struct ulnDescRec;
struct ulnCache;

enum ulnLobType : acp_uint32_t { ULN_LOB_TYPE_NONE = 0, ULN_LOB_TYPE_BLOB = 1, ULN_LOB_TYPE_CLOB = 2 };

enum ulnLobState : acp_uint32_t {
  ULN_LOB_ST_INITIALIZED = 1,
  ULN_LOB_ST_LOCATOR = 2,
  ULN_LOB_ST_OPENED = 3
};

// The most data one CMP_OP_DB_LobPut carries.
constexpr acp_uint32_t ULN_LOB_PIECE_SIZE = 32000;
// op byte, u64 locator, u32 piece length
constexpr acp_uint32_t ULN_LOB_PIECE_HEADER = 13;
// A fetched LOB value: u64 locator, u64 length, u8 data-follows flag.
constexpr acp_uint32_t ULN_LOB_VALUE_HEADER = 17;

struct ulnLob;

// The nine operations. All but mGetState return 0 or -1 and leave their
// diagnostic on the function context.
struct ulnLobOp {
  acp_uint32_t (*mGetState)(ulnLob* aLob);
  acp_sint32_t (*mSetLocator)(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                              acp_uint64_t aLocator);
  acp_sint32_t (*mOpen)(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob);
  acp_sint32_t (*mClose)(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob);
  acp_sint32_t (*mOverWrite)(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                             ulnLobBuffer* aBuffer);
  acp_sint32_t (*mAppend)(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, ulnLobBuffer* aBuffer);
  acp_sint32_t (*mUpdate)(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, ulnLobBuffer* aBuffer,
                          acp_uint32_t aOffset, acp_uint32_t aReplacedLength);
  acp_sint32_t (*mGetData)(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, ulnLobBuffer* aBuffer,
                           acp_uint32_t aOffset, acp_uint32_t aLength);
  acp_sint32_t (*mTrim)(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, acp_uint32_t aOffset);
};

extern const ulnLobOp gUlnLobOp;

struct ulnLob {
  acp_uint32_t mType;           // ulnLobType
  acp_uint32_t mState;          // ulnLobState
  acp_uint64_t mLocatorID;      // 0 after initialisation and after close
  acp_uint32_t mSize;           // length as the client knows it; grows with put pieces
  acp_uint32_t mSizeRetrieved;  // bytes of the current read delivered (source bytes for a converted read)
  ulnLobBuffer* mBuffer;        // the buffer of the operation under way; NULL between operations
  const ulnLobOp* mOp;          // always gUlnLobOp
  const acp_uint8_t* mData;     // the bytes that came inline with a fetched row, else NULL
  acp_uint32_t mSizeToReceive;  // bytes of the current read still expected
};

// Kind from the MTYPE: BLOB and BLOB_LOCATOR give a BLOB, CLOB and
// CLOB_LOCATOR a CLOB; then state ULN_LOB_ST_INITIALIZED with everything
// cleared. -1 for any other MTYPE (the object is left untouched).
acp_sint32_t ulnLobInitialize(ulnLob* aLob, acp_uint32_t aMTYPE);

// The operations behind gUlnLobOp (see the table there).
acp_uint32_t ulnLobGetState(ulnLob* aLob);
acp_sint32_t ulnLobSetLocator(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                              acp_uint64_t aLocator);
acp_sint32_t ulnLobOpen(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob);
acp_sint32_t ulnLobClose(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob);
// Writes: CMP_OP_DB_LobPutBegin at offset 0 (overwrite), mSize (append) or
// aOffset (update), the buffer's data as put pieces, CMP_OP_DB_LobPutEnd,
// flush and read. A failed data-out still ends the put and flushes (no
// read) and returns -1. Update leaves mSize at the old size - replaced
// length + the buffer's size (the replaced length is not sent).
acp_sint32_t ulnLobOverWrite(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                             ulnLobBuffer* aBuffer);
acp_sint32_t ulnLobAppend(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, ulnLobBuffer* aBuffer);
acp_sint32_t ulnLobUpdate(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, ulnLobBuffer* aBuffer,
                          acp_uint32_t aOffset, acp_uint32_t aReplacedLength);
// Reads aLength bytes from aOffset into the buffer. Nothing is asked of the
// server when aLength is 0 or a memory buffer offers no room, nor when the
// locator's bytes came inline with a row of the statement's result cache or
// sit in its LOB cache: a range past their end is then HY000 "Invalid lob
// range" and -1. Otherwise CMP_OP_DB_LobGet, flush, read; the reply pieces
// go to the buffer's data-in through ulnCallbackLobGetResult.
acp_sint32_t ulnLobGetData(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, ulnLobBuffer* aBuffer,
                           acp_uint32_t aOffset, acp_uint32_t aLength);
// Writes CMP_OP_DB_LobTrim; the caller's flush sends it.
acp_sint32_t ulnLobTrim(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, acp_uint32_t aOffset);

// The length of the LOB named by aLocator into *aSize: from a LOB column of
// the statement's result cache, the statement's LOB cache or the cached rows
// when they know it, else from the server. 0 or -1.
acp_sint32_t ulnLobGetSize(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator,
                           acp_uint32_t* aSize);
// Writes CMP_OP_DB_LobFree (on an IPC link also flushes and reads its
// reply; on other links it leaves with the connection's next request) and
// drops the locator from the statement's LOB cache. 0 or -1.
acp_sint32_t ulnLobFreeLocator(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator);
// One binary put piece of aSize (at most ULN_LOB_PIECE_SIZE, an assertion)
// from aBytes; the LOB must be opened. 0 or -1.
acp_sint32_t ulnLobAppendCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                              const acp_uint8_t* aBytes, acp_uint32_t aSize);

// The LOB column value of a fetched row (17-byte header and, with flag 1,
// the bytes) decoded into aLob: initialised for aMTYPE, the locator set (0
// too), the low 32 bits of the length as its size, mData at the inline
// bytes; a non-zero locator enters the statement's LOB cache. aRemain bytes
// of the row are left at aWire. -1 with a diagnostic for a value that passes
// the row or a cache that cannot take the entry.
acp_sint32_t ulnLobBuildFromWire(ulnFnContext* aFnContext, ulnLob* aLob, acp_uint32_t aMTYPE,
                                 const acp_uint8_t* aWire, acp_uint32_t aRemain);

// Reply callbacks (registered at client start).
ACI_RC ulnCallbackLobGetSizeResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                   void* aUserContext);
ACI_RC ulnCallbackLobGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                               void* aUserContext);
ACI_RC ulnCallbackDBLobPutBeginResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                      void* aUserContext);
ACI_RC ulnCallbackDBLobPutEndResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                    void* aUserContext);
ACI_RC ulnCallbackLobFreeResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                void* aUserContext);
ACI_RC ulnCallbackLobFreeAllResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                   void* aUserContext);
ACI_RC ulnCallbackLobTrimResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                void* aUserContext);

// The application's LOB calls (statement handle). aLocatorCType is 31
// (SQL_C_BLOB_LOCATOR) or 41 (SQL_C_CLOB_LOCATOR), else HY003; target and
// source C types SQL_C_BINARY, SQL_C_CHAR or SQL_C_WCHAR, else 07006.
SQLRETURN ulnGetLobLength(ulnStmt* aStmt, acp_uint64_t aLocator, acp_sint16_t aLocatorCType, acp_uint32_t* aLength);
// Reads aSize bytes from aOffset into aBuffer (aBufferSize bytes). *aLength
// (may be NULL) receives the bytes written into the buffer for a converted
// CLOB read, else the bytes taken from the LOB.
SQLRETURN ulnGetLob(ulnStmt* aStmt, acp_sint16_t aLocatorCType, acp_uint64_t aLocator, acp_uint32_t aOffset,
                    acp_uint32_t aSize, acp_sint16_t aTargetCType, void* aBuffer, acp_uint32_t aBufferSize,
                    acp_uint32_t* aLength);
SQLRETURN ulnPutLob(ulnStmt* aStmt, acp_sint16_t aLocatorCType, acp_uint64_t aLocator, acp_uint32_t aOffset,
                    acp_uint32_t aReplacedLength, acp_sint16_t aSourceCType, void* aBuffer,
                    acp_uint32_t aBufferLength);
SQLRETURN ulnFreeLob(ulnStmt* aStmt, acp_uint64_t aLocator);
SQLRETURN ulnTrimLob(ulnStmt* aStmt, acp_sint16_t aLocatorCType, acp_uint64_t aLocator, acp_uint32_t aOffset);

// File binding. aFileNames holds one name per row, aMaxFileNameLength bytes
// apart (or the row-wise bind size); every name is read up to its NUL (at
// most 4096 characters). aFileOptions holds one u32 option per row (1
// create, 2 overwrite, 3 append, 4 read).
SQLRETURN ulnBindFileToParam(ulnStmt* aStmt, acp_uint16_t aParamNumber, acp_sint16_t aSqlType,
                             acp_char_t* aFileNames, acp_sint32_t* aFileNameLengths, acp_uint32_t* aFileOptions,
                             acp_sint32_t aMaxFileNameLength, acp_sint32_t* aIndicators);
SQLRETURN ulnBindFileToCol(ulnStmt* aStmt, acp_sint16_t aColumnNumber, acp_char_t* aFileNames,
                           acp_sint32_t* aFileNameLengths, acp_uint32_t* aFileOptions,
                           acp_sint32_t aMaxFileNameLength, acp_sint32_t* aIndicators);

// The LOB elements of a parameter record, one per row of the parameter set,
// in the descriptor's memory (grown in steps of 20, never shrunk). Arrange
// makes at least aCount elements and clears them: 0 or -1. GetElement
// returns element aRow, or NULL beyond the arranged count.
acp_sint32_t ulnDescRecArrangeLobArray(ulnDescRec* aRec, acp_uint32_t aCount);
ulnLob* ulnDescRecGetLobElement(ulnDescRec* aRec, acp_uint32_t aRow);

// The large-object phase of an execution: every BLOB or CLOB parameter bound
// to memory, a file or data at execution is written, row by row, to the
// locator the execution returned. 0; -1 on failure and also when it stops
// with SQL_NEED_DATA (the statement then keeps its place).
acp_sint32_t ulnExecLobPhase(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
// The phase when the statement has such parameters, else 0.
acp_sint32_t ulnExecuteLob(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
// One SQLPutData piece of the current LOB parameter, appended to its
// locator. 0 or -1.
acp_sint32_t ulnPutDataLob(ulnFnContext* aFnContext, ulnStmt* aStmt, ulnDescRec* aApdRec, ulnDescRec* aIpdRec,
                           void* aData, acp_sint32_t aLength);

// Frees on the server the locators of the cached rows that the application
// was not handed (those in the cache's read-locator hash are only dropped
// from it), in CMP_OP_DB_LobFreeAll batches whose replies are read at once.
// 0; -1 (hash emptied) when the context has no connection or a send or read
// fails.
acp_sint32_t ulnCacheCloseLobInCurrentContents(ulnFnContext* aFnContext, ulnPtContext* aPtContext,
                                               ulnCache* aCache);

#endif  // ULN_LOB_H
