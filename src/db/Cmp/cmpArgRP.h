// Argument records of the replication operations. The peers give the
// fields their meaning; the marshal layer does not interpret them, so a
// member is named after its wire position (mW01 is the first field on the
// wire). Included by cmpModule.h, whose cmpArg union holds them
// (CMP_ARG_RP_MEMBERS).
#ifndef CMP_ARG_RP_H
#define CMP_ARG_RP_H

#include "acpTypes.h"
#include "cmtAny.h"
#include "cmtCollection.h"
#include "cmtVariable.h"

// A single 64-bit field.
struct cmpArgRPVersion {
  acp_uint64_t mW01;
};
struct cmpArgRPMetaRepl {  // members lie in another order than the wire (mWnn = wire field nn)
  cmtVariable mW01;
  acp_sint32_t mW02;
  acp_sint32_t mW03;
  acp_sint32_t mW04;
  acp_uint32_t mW05;
  acp_uint32_t mW06;
  acp_uint32_t mW07;
  acp_uint64_t mW08;
  // mW18, mW19 and mW20 are the ninth to eleventh members but wire fields 18 to 20, so go by the
  // number in each name, not by the position, when reading or filling them.
  acp_uint32_t mW18;
  acp_uint32_t mW19;
  acp_sint32_t mW20;
  // mW09 resumes the wire numbering after the three moved fields.
  cmtVariable mW09;
  acp_uint32_t mW10;
  acp_uint32_t mW11;
  acp_uint32_t mW12;
  acp_uint64_t mW13;
  acp_uint64_t mW14;
  cmtVariable mW15;
  cmtVariable mW16;
  cmtVariable mW17;
  // mW21, the last wire field, is also the last member.
  cmtVariable mW21;
};
// Nine cmtVariable fields, then numeric fields, with mW18 again a cmtVariable; here the member
// order matches the numbering.
struct cmpArgRPMetaReplTbl {
  cmtVariable mW01;
  cmtVariable mW02;
  cmtVariable mW03;
  cmtVariable mW04;
  cmtVariable mW05;
  cmtVariable mW06;
  cmtVariable mW07;
  cmtVariable mW08;
  cmtVariable mW09;
  acp_uint32_t mW10;
  acp_uint32_t mW11;
  acp_uint64_t mW12;
  acp_uint32_t mW13;
  acp_uint32_t mW14;
  acp_sint32_t mW15;
  acp_sint32_t mW16;
  acp_uint64_t mW17;
  cmtVariable mW18;
};
// One cmtVariable field, ten numeric fields, the last three of them signed, then four cmtVariable
// fields.
struct cmpArgRPMetaReplCol {
  cmtVariable mW01;
  acp_uint32_t mW02;
  acp_uint32_t mW03;
  acp_uint32_t mW04;
  acp_uint32_t mW05;
  acp_uint32_t mW06;
  acp_uint32_t mW07;
  acp_uint32_t mW08;
  acp_sint32_t mW09;
  acp_sint32_t mW10;
  acp_sint32_t mW11;
  cmtVariable mW12;
  cmtVariable mW13;
  cmtVariable mW14;
  cmtVariable mW15;
};
struct cmpArgRPMetaReplIdx {
  cmtVariable mW01;
  acp_uint32_t mW02;
  acp_uint32_t mW03;
  acp_uint32_t mW04;
  acp_uint32_t mW05;
  acp_uint32_t mW06;
};
// Two 32-bit fields only.
struct cmpArgRPMetaReplIdxCol {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
};
struct cmpArgRPHandshakeAck {  // members lie in another order than the wire (mWnn = wire field nn)
  acp_uint32_t mW01;
  // mW03, a signed 32-bit field, is the second member but the third wire field; mW02 follows it
  // here.
  acp_sint32_t mW03;
  acp_uint64_t mW02;
  cmtVariable mW04;
};
// Seven aliases share this layout: cmpArgRPTrCommit, cmpArgRPTrAbort, cmpArgRPFlushAck,
// cmpArgRPHandshake, cmpArgRPSyncPKBegin, cmpArgRPSyncPKEnd and cmpArgRPFailbackEnd. Changing it
// changes all of them.
struct cmpArgRPTrBegin {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint64_t mW03;
  acp_uint64_t mW04;
};
typedef cmpArgRPTrBegin cmpArgRPTrCommit;  // same fields
typedef cmpArgRPTrBegin cmpArgRPTrAbort;  // same fields
// The five fields of cmpArgRPStmtBegin, then a cmtVariable mW06; cmpArgRPSPAbort is an alias.
struct cmpArgRPSPSet {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint64_t mW03;
  acp_uint64_t mW04;
  acp_uint32_t mW05;
  cmtVariable mW06;
};
typedef cmpArgRPSPSet cmpArgRPSPAbort;  // same fields
// The four fields of cmpArgRPTrBegin plus a 32-bit mW05; cmpArgRPStmtEnd, cmpArgRPCursorOpen,
// cmpArgRPCursorClose and cmpArgRPFlush alias it.
struct cmpArgRPStmtBegin {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint64_t mW03;
  acp_uint64_t mW04;
  acp_uint32_t mW05;
};
typedef cmpArgRPStmtBegin cmpArgRPStmtEnd;  // same fields
typedef cmpArgRPStmtBegin cmpArgRPCursorOpen;  // same fields
typedef cmpArgRPStmtBegin cmpArgRPCursorClose;  // same fields
// The five fields of cmpArgRPStmtBegin plus a 64-bit mW06 and a 32-bit mW07; cmpArgRPDelete is an
// alias.
struct cmpArgRPInsert {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint64_t mW03;
  acp_uint64_t mW04;
  acp_uint32_t mW05;
  acp_uint64_t mW06;
  acp_uint32_t mW07;
};
// The fields of cmpArgRPInsert plus a 32-bit mW08; it is defined separately, so a change to
// cmpArgRPInsert does not reach it.
struct cmpArgRPUpdate {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint64_t mW03;
  acp_uint64_t mW04;
  acp_uint32_t mW05;
  acp_uint64_t mW06;
  acp_uint32_t mW07;
  acp_uint32_t mW08;
};
typedef cmpArgRPInsert cmpArgRPDelete;  // same fields
// cmpArgRPRequestAck, cmpArgRPSyncTableNumber, cmpArgRPSyncStart and cmpArgRPSyncRebuildIndex
// alias this one-field record.
struct cmpArgRPUIntID {
  acp_uint32_t mW01;
};
struct cmpArgRPValue {
  cmtVariable mW01;
};
// Two 32-bit fields, then three 64-bit fields; cmpArgRPKeepAlive, cmpArgRPLobCursorClose and
// cmpArgRPLobFinish2Write alias it.
struct cmpArgRPStop {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint64_t mW03;
  acp_uint64_t mW04;
  acp_uint64_t mW05;
};
typedef cmpArgRPStop cmpArgRPKeepAlive;  // same fields
typedef cmpArgRPStmtBegin cmpArgRPFlush;  // same fields
typedef cmpArgRPTrBegin cmpArgRPFlushAck;  // same fields
// Three 32-bit fields, then five 64-bit fields.
struct cmpArgRPAck {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint32_t mW03;
  acp_uint64_t mW04;
  acp_uint64_t mW05;
  acp_uint64_t mW06;
  acp_uint64_t mW07;
  acp_uint64_t mW08;
};
// Two 32-bit fields, four 64-bit fields, then two more 32-bit fields.
struct cmpArgRPLobCursorOpen {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint64_t mW03;
  acp_uint64_t mW04;
  acp_uint64_t mW05;
  acp_uint64_t mW06;
  acp_uint32_t mW07;
  acp_uint32_t mW08;
};
typedef cmpArgRPStop cmpArgRPLobCursorClose;  // same fields
// The five fields of cmpArgRPStop, then three 32-bit fields.
struct cmpArgRPLobPrepare4Write {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint64_t mW03;
  acp_uint64_t mW04;
  acp_uint64_t mW05;
  acp_uint32_t mW06;
  acp_uint32_t mW07;
  acp_uint32_t mW08;
};
// The five fields of cmpArgRPStop, two 32-bit fields and a cmtVariable mW08.
struct cmpArgRPLobPartialWrite {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint64_t mW03;
  acp_uint64_t mW04;
  acp_uint64_t mW05;
  acp_uint32_t mW06;
  acp_uint32_t mW07;
  cmtVariable mW08;
};
typedef cmpArgRPStop cmpArgRPLobFinish2Write;  // same fields
// A 32-bit field followed by a 64-bit field.
struct cmpArgRPTxAck {
  acp_uint32_t mW01;
  acp_uint64_t mW02;
};
typedef cmpArgRPUIntID cmpArgRPRequestAck;  // same fields
typedef cmpArgRPTrBegin cmpArgRPHandshake;  // same fields
typedef cmpArgRPTrBegin cmpArgRPSyncPKBegin;  // same fields
// The fields of cmpArgRPStop plus a 32-bit mW06; cmpArgRPLobTrim is an alias.
struct cmpArgRPSyncPK {
  acp_uint32_t mW01;
  acp_uint32_t mW02;
  acp_uint64_t mW03;
  acp_uint64_t mW04;
  acp_uint64_t mW05;
  acp_uint32_t mW06;
};
typedef cmpArgRPTrBegin cmpArgRPSyncPKEnd;  // same fields
typedef cmpArgRPTrBegin cmpArgRPFailbackEnd;  // same fields
typedef cmpArgRPUIntID cmpArgRPSyncTableNumber;  // same fields
typedef cmpArgRPUIntID cmpArgRPSyncStart;  // same fields
typedef cmpArgRPUIntID cmpArgRPSyncRebuildIndex;  // same fields
typedef cmpArgRPSyncPK cmpArgRPLobTrim;  // same fields

// Each alias gets its own member under its own name, and all of them share one storage in the
// cmpArg union. A new record needs its own line here, with a trailing backslash on every line
// except the last.
#define CMP_ARG_RP_MEMBERS \
  cmpArgRPVersion mRPVersion; \
  cmpArgRPMetaRepl mRPMetaRepl; \
  cmpArgRPMetaReplTbl mRPMetaReplTbl; \
  cmpArgRPMetaReplCol mRPMetaReplCol; \
  cmpArgRPMetaReplIdx mRPMetaReplIdx; \
  cmpArgRPMetaReplIdxCol mRPMetaReplIdxCol; \
  cmpArgRPHandshakeAck mRPHandshakeAck; \
  cmpArgRPTrBegin mRPTrBegin; \
  cmpArgRPTrCommit mRPTrCommit; \
  cmpArgRPTrAbort mRPTrAbort; \
  cmpArgRPSPSet mRPSPSet; \
  cmpArgRPSPAbort mRPSPAbort; \
  cmpArgRPStmtBegin mRPStmtBegin; \
  cmpArgRPStmtEnd mRPStmtEnd; \
  cmpArgRPCursorOpen mRPCursorOpen; \
  cmpArgRPCursorClose mRPCursorClose; \
  cmpArgRPInsert mRPInsert; \
  cmpArgRPUpdate mRPUpdate; \
  cmpArgRPDelete mRPDelete; \
  cmpArgRPUIntID mRPUIntID; \
  cmpArgRPValue mRPValue; \
  cmpArgRPStop mRPStop; \
  cmpArgRPKeepAlive mRPKeepAlive; \
  cmpArgRPFlush mRPFlush; \
  cmpArgRPFlushAck mRPFlushAck; \
  cmpArgRPAck mRPAck; \
  cmpArgRPLobCursorOpen mRPLobCursorOpen; \
  cmpArgRPLobCursorClose mRPLobCursorClose; \
  cmpArgRPLobPrepare4Write mRPLobPrepare4Write; \
  cmpArgRPLobPartialWrite mRPLobPartialWrite; \
  cmpArgRPLobFinish2Write mRPLobFinish2Write; \
  cmpArgRPTxAck mRPTxAck; \
  cmpArgRPRequestAck mRPRequestAck; \
  cmpArgRPHandshake mRPHandshake; \
  cmpArgRPSyncPKBegin mRPSyncPKBegin; \
  cmpArgRPSyncPK mRPSyncPK; \
  cmpArgRPSyncPKEnd mRPSyncPKEnd; \
  cmpArgRPFailbackEnd mRPFailbackEnd; \
  cmpArgRPSyncTableNumber mRPSyncTableNumber; \
  cmpArgRPSyncStart mRPSyncStart; \
  cmpArgRPSyncRebuildIndex mRPSyncRebuildIndex; \
  cmpArgRPLobTrim mRPLobTrim;

#endif  // CMP_ARG_RP_H
