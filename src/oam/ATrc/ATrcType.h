// Records of the call-trace agent shared with call code, the trace manager
// and the VASK call-trace library: the interest registered with the trace
// manager, a trace job as the trace manager describes it, a call's match
// condition and its trace record, the trace head and display texts of a
// notification, and the notification body itself.
//
// Every record here travels (inside IPC bodies or in call contexts carried
// to peer blocks): host byte order, sizes and offsets fixed by
// static_assert, texts NUL-terminated within their widths when they come from
// this process (a peer's text is read within its width only).
#ifndef ATRCTYPE_H
#define ATRCTYPE_H

#include <cstddef>
#include <cstdint>

#include "IpcMsg.h"
#include "UType.h"

// Kind of traffic a trace element registers for.
enum AS_TRC_TYPE : xi32 {
  AS_TRC_IFT = -1,
  AS_TRC_NULL = 0,
  AS_TRC_SVC = 1,
  AS_TRC_SIP = 2,
  AS_TRC_ALL = 3,
  AS_TRC_TLS = 4,
  AS_TRC_DIAM = 5,
  AS_TRC_DNS = 6,
  AS_TRC_HTTP = 7,
  AS_TRC_TYPENum = 8,
};

// Direction of a traced message in a notification head.
enum AS_TRC_TRF_MODE : xi32 { AS_TRC_TRF_NULL = 0, AS_TRC_TRF_RX = 1, AS_TRC_TRF_TX = 2 };

// Method of a trace job (stored, not acted on: a job lasts until reset).
enum trace_method : xi32 { METHOD_UNKNOWN = 0, METHOD_DURATION = 1, METHOD_COUNT = 2 };

// Protocol bits of a job or a call condition, and the protocol of a report.
enum trace_protocol : xi32 {
  PROTO_UNKNOWN = 0,
  PROTO_SIP = 1,
  PROTO_HTTP = 2,
  PROTO_DIAMETER = 4,
  PROTO_MBCP = 8,
};

// Kind of a piece-wise trcLog call: append to the brief or the detail text,
// and send the notification (BRF, DET) or only append (BWT, DWT).
enum TrcLogType : xi32 { TRC_BRF = 0, TRC_DET = 1, TRC_BWT = 2, TRC_DWT = 3 };

// Direction given to the VASK library.
enum trace_dir : xi32 { DIR_UNKNOWN = 0, DIR_SEND = 1, DIR_RECV = 2 };

// What the process registers with the trace manager (152 bytes).
struct AS_TRC_INTEREST {
  Boolean trcKeyFlag;
  AS_TRC_TYPE trcType;
  char dtype[8][8];  // type names, "SIP" first in the proxy
  char scond[2][8];
  char sdesc[2][32];
};
static_assert(sizeof(AS_TRC_INTEREST) == 152, "AS_TRC_INTEREST is 152 bytes");
static_assert(offsetof(AS_TRC_INTEREST, dtype) == 8 && offsetof(AS_TRC_INTEREST, scond) == 72 &&
                  offsetof(AS_TRC_INTEREST, sdesc) == 88,
              "AS_TRC_INTEREST layout");

// One trace job as the trace manager sends it (144 bytes).
struct vaskTraceJob {
  xi32 jobIdx;         // handed to call code as AS_TRC_CALL_ID::mask on a match
  trace_method method;
  xi32 value;          // duration or count of the method
  char mco[64];        // the trace manager's own text
  char pttId[64];      // party identity prefix
  xi32 protocol;       // trace_protocol bits
};
static_assert(sizeof(vaskTraceJob) == 144, "vaskTraceJob is 144 bytes");
static_assert(offsetof(vaskTraceJob, mco) == 12 && offsetof(vaskTraceJob, pttId) == 76 &&
                  offsetof(vaskTraceJob, protocol) == 140,
              "vaskTraceJob layout");

// A call's match condition, filled by call code (224 bytes). Only pttId and
// protocol are matched.
struct AS_TRC_COND {
  char pttId[64];    // party identity (a SIP or tel URI text in the proxy)
  char ip[44];
  xi32 protocol;     // trace_protocol bits; PROTO_SIP in the proxy
  char dtype[8][8];
  char scond[2][8];
  char scval[2][16];
};
static_assert(sizeof(AS_TRC_COND) == 224, "AS_TRC_COND is 224 bytes");
static_assert(offsetof(AS_TRC_COND, ip) == 64 && offsetof(AS_TRC_COND, protocol) == 108 &&
                  offsetof(AS_TRC_COND, dtype) == 112 && offsetof(AS_TRC_COND, scond) == 176 &&
                  offsetof(AS_TRC_COND, scval) == 192,
              "AS_TRC_COND layout");

// The trace record of a traced call (16 bytes), kept in its contexts and
// handed back with every report.
struct AS_TRC_CALL_ID {
  xui32 mask;     // the matched job's jobIdx; 0: not traced
  xui32 callKey;  // low 32 bits of the call id | block << 16 | host << 24 | trace index << 28 (plain OR)
  xui64 callTime; // seconds since the epoch at the match
};
static_assert(sizeof(AS_TRC_CALL_ID) == 16 && offsetof(AS_TRC_CALL_ID, callKey) == 4 &&
                  offsetof(AS_TRC_CALL_ID, callTime) == 8,
              "AS_TRC_CALL_ID layout");

// Protocol, direction, entity and host of a traced message (112 bytes).
struct AS_TRC_HEAD {
  char prot[5];          // "SIP", "DIA" or "DNS"
  char pad0[3];
  AS_TRC_TRF_MODE mode;
  char ent[32];
  char hostname[65];
  char pad1[3];
};
static_assert(sizeof(AS_TRC_HEAD) == 112, "AS_TRC_HEAD is 112 bytes");
static_assert(offsetof(AS_TRC_HEAD, mode) == 8 && offsetof(AS_TRC_HEAD, ent) == 12 &&
                  offsetof(AS_TRC_HEAD, hostname) == 44,
              "AS_TRC_HEAD layout");

// Display texts of a notification (224 bytes).
struct AS_TRC_GUI {
  char prtType[32];
  char prtMethodType[32];
  char srcIP[48];
  char srcName[32];
  char destIP[48];
  char destName[32];
};
static_assert(sizeof(AS_TRC_GUI) == 224, "AS_TRC_GUI is 224 bytes");
static_assert(offsetof(AS_TRC_GUI, srcIP) == 64 && offsetof(AS_TRC_GUI, srcName) == 112 &&
                  offsetof(AS_TRC_GUI, destIP) == 144 && offsetof(AS_TRC_GUI, destName) == 192,
              "AS_TRC_GUI layout");

// Ids of the messages exchanged with the trace manager: the kind in the top
// byte (1 request, 2 response, 3 notification), the class 0x86 below it.
constexpr IpcMsgID MA_rqRegElem = 0x0186081D;
constexpr IpcMsgID MA_rsRegElem = 0x0286081D;
constexpr IpcMsgID MA_rqSetTrc = 0x01860BC2;
constexpr IpcMsgID MA_rsSetTrc = 0x02860BC2;
constexpr IpcMsgID MA_rqResetTrc = 0x01860BC3;
constexpr IpcMsgID MA_rsResetTrc = 0x02860BC3;

// A registration (192 bytes): sent by the agent, and by the trace manager
// when it asks elements to register again.
struct MA_rqRegElemStruct {
  xui32 entId;              // this process's address
  xui32 sysId;              // sent as zero
  char sysName[32];         // the process's system name (empty in the proxy)
  AS_TRC_INTEREST trcInter;
};
static_assert(sizeof(MA_rqRegElemStruct) == 192, "MA_rqRegElem body is 192 bytes");
static_assert(offsetof(MA_rqRegElemStruct, sysId) == 4 && offsetof(MA_rqRegElemStruct, sysName) == 8 &&
                  offsetof(MA_rqRegElemStruct, trcInter) == 40,
              "MA_rqRegElem layout");

// The trace manager's answer to a registration (8 bytes).
struct MA_rsRegElemStruct {
  Boolean result;  // non-zero: accepted
  xi32 trcIndex;   // this element's index, placed in the top nibble of call keys
};
static_assert(sizeof(MA_rsRegElemStruct) == 8 && offsetof(MA_rsRegElemStruct, trcIndex) == 4,
              "MA_rsRegElem layout");

// Set a trace job (196 bytes); only jobId and trcCond are used.
struct MA_rqSetTrcStruct {
  xui32 jobId;
  xi32 count;
  xi32 duration;
  Boolean detFlag;
  Boolean isReqGUI;
  vaskTraceJob trcCond;
  char sysName[32];
};
static_assert(sizeof(MA_rqSetTrcStruct) == 196, "MA_rqSetTrc body is 196 bytes");
static_assert(offsetof(MA_rqSetTrcStruct, trcCond) == 20 && offsetof(MA_rqSetTrcStruct, sysName) == 164,
              "MA_rqSetTrc layout");

// The agent's answer to a set (136 bytes); reason only on a refusal, zero
// otherwise.
struct MA_rsSetTrcStruct {
  xui32 jobId;  // the request's
  Boolean result;
  char reason[128];
};
static_assert(sizeof(MA_rsSetTrcStruct) == 136 && offsetof(MA_rsSetTrcStruct, result) == 4 &&
                  offsetof(MA_rsSetTrcStruct, reason) == 8,
              "MA_rsSetTrc layout");

// Reset a trace job, or every job for jobId 0 (260 bytes); trcCond is only
// logged.
struct MA_rqResetTrcStruct {
  xui32 jobId;
  AS_TRC_COND trcCond;
  char sysName[32];
};
static_assert(sizeof(MA_rqResetTrcStruct) == 260, "MA_rqResetTrc body is 260 bytes");
static_assert(offsetof(MA_rqResetTrcStruct, trcCond) == 4 && offsetof(MA_rqResetTrcStruct, sysName) == 228,
              "MA_rqResetTrc layout");

// The agent's answer to a reset (140 bytes); regSys sent as zero, reason
// only on a refusal.
struct MA_rsResetTrcStruct {
  xui32 jobId;  // the request's
  xui32 regSys;
  Boolean result;
  char reason[128];
};
static_assert(sizeof(MA_rsResetTrcStruct) == 140 && offsetof(MA_rsResetTrcStruct, regSys) == 4 &&
                  offsetof(MA_rsResetTrcStruct, result) == 8 && offsetof(MA_rsResetTrcStruct, reason) == 12,
              "MA_rsResetTrc layout");

// Body of MA_nfTrcData, one traced message for the trace manager: 936 fixed
// bytes and the detail text with its NUL.
struct MA_nfTrcDataStruct {
  xui32 jobId;            // mask of the call's AS_TRC_CALL_ID
  char sysName[32];       // left zero
  AS_TRC_TYPE trcType;
  AS_TRC_CALL_ID callId;
  xui32 eventType;        // 0 to 3
  AS_TRC_GUI guiData;
  xui32 pad0;
  xi64 msgTimeSec;        // when the notification was started
  xi64 msgTimeUsec;
  AS_TRC_HEAD msgHead;
  char msgBrief[513];
  char pad1;
  xui16 msgDetailLen;
  char msgDetailBegin[4];  // the detail text starts here and runs on into the IPC body
};
constexpr xui32 MA_NF_TRC_DATA_FIXED_LEN = 936;
constexpr IpcMsgID MA_nfTrcData = 0x03860820;
// Characters of brief and detail a notification carries: the brief fills
// msgBrief but its NUL, the detail keeps the body within what one IPC message
// over TCP may carry.
constexpr xui32 TRC_BRIEF_MAX = 512;
constexpr xui32 TRC_DETAIL_MAX = IPC_MSG_TCP_BODY_MAX - MA_NF_TRC_DATA_FIXED_LEN;
static_assert(TRC_DETAIL_MAX == 64575, "detail bound");
static_assert(sizeof(MA_nfTrcDataStruct) == MA_NF_TRC_DATA_FIXED_LEN, "MA_nfTrcData fixed part is 936 bytes");
static_assert(offsetof(MA_nfTrcDataStruct, sysName) == 4 && offsetof(MA_nfTrcDataStruct, trcType) == 36 &&
                  offsetof(MA_nfTrcDataStruct, callId) == 40 && offsetof(MA_nfTrcDataStruct, eventType) == 56 &&
                  offsetof(MA_nfTrcDataStruct, guiData) == 60 && offsetof(MA_nfTrcDataStruct, msgTimeSec) == 288 &&
                  offsetof(MA_nfTrcDataStruct, msgHead) == 304 && offsetof(MA_nfTrcDataStruct, msgBrief) == 416 &&
                  offsetof(MA_nfTrcDataStruct, msgDetailLen) == 930 &&
                  offsetof(MA_nfTrcDataStruct, msgDetailBegin) == 932,
              "MA_nfTrcData layout");

// Block and host bytes the call keys carry.
struct TrcBlkInfo {
  uint8_t mBlkId;
  uint8_t mHostId;
};

#endif  // ATRCTYPE_H
