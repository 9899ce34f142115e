// OAM type header: the types that every layer of the OAM agent and the OAM
// shared-memory tables share: the result of the agent layers, the 32-bit OAM
// address, the module ids and message types, the pack and message format of
// the manager links with its bodies, and the records of the agent interface
// (the enumerations of the application interface and the request and
// response records of the agent libraries). The link layers and the message
// codec need nothing beyond this header; the agent manager's own types are
// in src/oam/Al (AlType.h).
//
// Every value below is part of what the agent logs, sends or compares
// against: the numbers and layouts are fixed. Records that travel (the pack
// and message heads, the bodies, the trace and test records sent whole) are
// trivially copyable with their sizes and offsets fixed by static_assert;
// integers travel unsigned 32-bit in host byte order, never converted.
// Enumerations that travel have a fixed 32-bit underlying type, so that any
// value read from a peer is a legal value of the type.
//
// Text references (mErrorInfo, mMsgDetail, mInfo, mProcKey, OalData::mData)
// are process pointers in 8-byte slots: the records that hold them are
// process memory; the message codec writes them field by field, or with the
// slots zeroed, and never sends an address. The body heads that travel
// (OaMsgStr::mData) hold an 8-byte integer instead, which the receiving side
// aims inside its own buffer.
#ifndef OATYPE_H
#define OATYPE_H

#include <cstddef>
#include <cstdint>

#include "UType.h"

// Result of the OAM agent layers (link layer, configuration readers, agent
// manager, transfer, registration and libraries). Failures start at 256 so
// that they never collide with a count or a byte value returned beside them.
// OaRtnMax only bounds the enumeration.
enum OaRtn : xi32 {
  oaRtnSuccess = 0,
  oaRtnFail = 256,
  oaRtnUnknown = 257,
  oaRtnNotExist = 258,
  oaRtnAlreadyExist = 259,
  oaRtnInvalidParm = 260,
  oaRtnInvalidState = 261,
  oaRtnAllocErr = 262,
  oaRtnFreeErr = 263,
  oaRtnNotEnoughtMemory = 264,
  oaRtnCfgGetErr = 265,
  oaRtnPopenErr = 266,
  oaRtnReTry = 267,
  oaRtnXmlDecFail = 268,
  oaRtnXmlEncFail = 269,
  oaRtnCrteMsgFail = 270,
  OaRtnMax = 271,
};

// ===========================================================================
// Addresses and modules.

// 32-bit OAM address of a block instance, from the low end: host, block,
// instance and system id, one byte each. On the little-endian target the
// first byte in memory is the host id. Two addresses name the same block
// instance when their mValue are equal.
union OaBlkPhy {
  xui32 mValue;
  struct {
    xui32 mHostId : 8;
    xui32 mBlkId : 8;
    xui32 mInstId : 8;
    xui32 mSysId : 8;
  } u;
};
static_assert(sizeof(OaBlkPhy) == 4, "OaBlkPhy is one 32-bit word");

// Module inside a block. Agent library modules have bit 0x100 set (256 to
// 261), a manager's modules bit 0x200 (512 to 518).
enum OaModId : xi32 {
  oaModIdAlEvt = 0x100,    // event library of an agent
  oaModIdAlTrc = 0x101,    // trace library
  oaModIdAlTst = 0x102,    // test library
  oaModIdAlCfg = 0x103,    // configuration library
  oaModIdAlRscmt = 0x104,  // resource library
  oaModIdAlMsrmt = 0x105,  // measurement library
  oaModIdAmApp = 0x200,    // a manager's application module: addressee of registrations
  oaModIdAmEvt = 0x201,
  oaModIdAmTrc = 0x202,
  oaModIdAmTst = 0x203,
  oaModIdAmCfg = 0x204,
  oaModIdAmRscmt = 0x205,
  oaModIdAmMsrmt = 0x206,
  oaModIdOmif = 0x400,     // the management interface; the agent neither sends to it nor takes from it
  oaModIdIf = 0x800,       // the link layer itself (both ends of a link registration pack)
  oaModIdMax = 0x801,      // end mark; also "no module"
};

// Type of one OAM message.
enum OaMsgType : xi32 {
  oaMsgTypeAlRegister = 0,    // library -> manager's oaModIdAmApp; the answer carries mAmRetCode
  oaMsgTypeAlUnregister = 1,  // the same for deregistration
  oaMsgTypeAlService = 2,     // manager -> library: service state, mAmSvcCode
  oaMsgTypeRequest = 3,       // manager -> library: a request
  oaMsgTypeResponse = 4,      // library -> manager module: responses and reports
  oaMsgTypeNotify = 5,        // neither sent nor accepted by the agent
  oaMsgTypeIfRegister = 6,    // link registration pack of the link layer; never passes the agent
  oaMsgTypeOammStatus = 7,    // neither sent nor accepted by the agent
  oaMsgTypeMax = 8,
};

// First word of the answer to a registration or deregistration; any value
// other than 0 counts as failure.
enum OaMsgBdRet : xi32 { oaMsgBdRetSuccess = 0, oaMsgBdRetFail = 1, oaMsgBdRetMax = 2 };
// First word of a service message.
enum OaMsgBdSvc : xi32 { oaMsgBdSvcOut = 0, oaMsgBdSvcIn = 1, oaMsgBdSvcMax = 2 };
// First word of a manager status message.
enum OaMsgBdOammSt : xi32 { OaMsgBdOammStAvailable = 0, OaMsgBdOammStUnavailable = 1, OaMsgBdOammStMax = 2 };

// XML document kind of a management-interface body.
enum OaMsgXmlType : xi32 {
  oaMsgXmlTypeEvtRpt = 0,
  oaMsgXmlTypeEvtThrPfUpdate = 1,
  oaMsgXmlTypeEvtPfUpdate = 2,
  oaMsgXmlTypeTrcJobReg = 3,
  oaMsgXmlTypeTrcJobUnreg = 4,
  oaMsgXmlTypeTrcCallNotify = 5,
  oaMsgXmlTypeTrcProtocolNotify = 6,
  oaMsgXmlTypeTrcJobReqNotify = 7,
  oaMsgXmlTypeTstCall = 8,
  oaMsgXmlTypeTstCallpath = 9,
  oaMsgXmlTypeTstEntity = 10,
  oaMsgXmlTypeMsr = 11,
  oaMsgXmlTypeRsc = 12,
  oaMsgXmlTypeCfg = 13,
  oaMsgXmlTypeEvtAlarmQuery = 14,
  oaMsgXmlTypeMax = 15,
};

// ===========================================================================
// Packs and messages on the manager links.
//
// A pack is an OaMsgPackHeader followed by mMsgNum messages back to back,
// without padding; a message is an OaMsgHeader followed by mBodySize body
// bytes. Every integer is an unsigned 32-bit word in host byte order.

constexpr xui32 OA_MSG_PACK_HEAD_LEN = 16;   // pack header
constexpr xui32 OA_MSG_HEAD_LEN = 24;        // message header
constexpr xui32 OA_MSG_BODY_MAX = 65024;     // largest mBodySize
constexpr xui32 OA_MSG_MAX = OA_MSG_HEAD_LEN + OA_MSG_BODY_MAX;  // 65,048: largest message
constexpr xui32 OA_MSG_PACK_MAX = 65536;     // largest pack: the link layer's transmit buffer
constexpr xui32 OA_MSG_BD_AM_REQ_HEAD_LEN = 24;  // OaMsgBdAmReq before the encoded request
constexpr xui32 OA_MSG_BD_AM_RES_HEAD_LEN = 32;  // OaMsgBdAmRes before the encoded response
// Room for an encoded response or report behind its 32-byte body head.
constexpr xui32 OA_MSG_BD_AM_RES_ROOM = OA_MSG_BODY_MAX - OA_MSG_BD_AM_RES_HEAD_LEN;  // 64,992

struct OaMsgSeqId {
  xui32 mFsn;  // forward sequence number, counted per destination manager
  xui32 mBsn;  // backward sequence number; the agent sends 0
};

struct OaMsgPackHeader {
  xui32 mMsgNum;      // messages in the pack, at least 1
  xui32 mMsgSize;     // bytes of all messages (heads and bodies): pack length - 16
  OaMsgSeqId mSeqId;
};
static_assert(sizeof(OaMsgPackHeader) == OA_MSG_PACK_HEAD_LEN, "pack header is 16 bytes");
static_assert(offsetof(OaMsgPackHeader, mMsgSize) == 4 && offsetof(OaMsgPackHeader, mSeqId) == 8 &&
                  offsetof(OaMsgPackHeader, mSeqId.mBsn) == 12,
              "pack header layout");

// One end of a message: block address and module.
struct OaMsgId {
  OaBlkPhy mBlk;
  OaModId mMod;
};

struct OaMsgHeader {
  OaMsgType mType;
  OaMsgId mDstId;
  OaMsgId mSrcId;
  xui32 mBodySize;  // body bytes that follow, 0 to OA_MSG_BODY_MAX
};
static_assert(sizeof(OaMsgHeader) == OA_MSG_HEAD_LEN, "message header is 24 bytes");
static_assert(offsetof(OaMsgHeader, mDstId) == 4 && offsetof(OaMsgHeader, mDstId.mMod) == 8 &&
                  offsetof(OaMsgHeader, mSrcId) == 12 && offsetof(OaMsgHeader, mSrcId.mMod) == 16 &&
                  offsetof(OaMsgHeader, mBodySize) == 20,
              "message header layout");

// A length and a reference to report text inside a body. mData travels as an
// 8-byte integer: a receiver aims it inside its own buffer, a sender leaves
// it 0.
struct OaMsgStr {
  xui32 mLen;
  xui32 mPad;
  xui64 mData;
};
static_assert(sizeof(OaMsgStr) == 16 && offsetof(OaMsgStr, mData) == 8, "OaMsgStr layout");

// Body head of a request to an agent library; the encoded request follows
// at body offset 24.
struct OaMsgBdAmReq {
  xui32 mId;        // the manager's request id
  xui32 mReserved;
  OaMsgStr mRptFmt;  // mLen: encoded request bytes
};
static_assert(sizeof(OaMsgBdAmReq) == OA_MSG_BD_AM_REQ_HEAD_LEN, "OaMsgBdAmReq head is 24 bytes");
static_assert(offsetof(OaMsgBdAmReq, mRptFmt.mLen) == 8 && offsetof(OaMsgBdAmReq, mRptFmt.mData) == 16,
              "OaMsgBdAmReq layout");

// Body head of a response or report of an agent library; the encoded record
// follows at body offset 32.
struct OaMsgBdAmRes {
  xui32 mId;
  xui32 mReserved;
  Boolean mIsLast;
  xui32 mPad;
  OaMsgStr mRptFmt;  // mLen: encoded record bytes
};
static_assert(sizeof(OaMsgBdAmRes) == OA_MSG_BD_AM_RES_HEAD_LEN, "OaMsgBdAmRes head is 32 bytes");
static_assert(offsetof(OaMsgBdAmRes, mIsLast) == 8 && offsetof(OaMsgBdAmRes, mRptFmt.mLen) == 16 &&
                  offsetof(OaMsgBdAmRes, mRptFmt.mData) == 24,
              "OaMsgBdAmRes layout");

struct OaMsgBdAmNf {
  xui32 mReserved;
  Boolean mIsLast;
  OaMsgStr mRptFmt;
};
static_assert(sizeof(OaMsgBdAmNf) == 24 && offsetof(OaMsgBdAmNf, mRptFmt) == 8, "OaMsgBdAmNf layout");

// Bodies of the management interface (XML text behind the head).
struct OaMsgBdOmifReq {
  OaMsgXmlType mXmlType;
  xui32 mMsgId;
  OaBlkPhy mNeId;
  xui32 mPad;
  OaMsgStr mXmlText;
};
struct OaMsgBdOmifRes {
  OaMsgXmlType mXmlType;
  xui32 mMsgId;
  OaBlkPhy mNeId;
  Boolean mIsLast;
  OaMsgStr mXmlText;
};
struct OaMsgBdOmifNf {
  OaMsgXmlType mXmlType;
  OaBlkPhy mNeId;
  Boolean mIsLast;
  xui32 mPad;
  OaMsgStr mXmlText;
};
static_assert(sizeof(OaMsgBdOmifReq) == 32 && offsetof(OaMsgBdOmifReq, mXmlText) == 16 &&
                  sizeof(OaMsgBdOmifRes) == 32 && offsetof(OaMsgBdOmifRes, mIsLast) == 12 &&
                  sizeof(OaMsgBdOmifNf) == 32 && offsetof(OaMsgBdOmifNf, mXmlText) == 16,
              "management interface bodies");

union OaMsgBody {
  uint8_t mBuff[OA_MSG_BODY_MAX];
  OaMsgBdRet mAmRetCode;
  OaMsgBdSvc mAmSvcCode;
  OaMsgBdAmReq mAmReq;
  OaMsgBdAmRes mAmRes;
  OaMsgBdAmNf mAmNf;
  OaMsgBdOammSt mOammSt;
  OaMsgBdOmifReq mOammReq;
  OaMsgBdOmifRes mOammRes;
  OaMsgBdOmifNf mOammNf;
};

// One message in memory. Only the first 24 + mBodySize bytes are ever queued
// or sent; a caller keeps mBodySize at or below OA_MSG_BODY_MAX.
struct OaMsgFmt {
  OaMsgHeader mHeader;
  OaMsgBody mBody;
};
static_assert(sizeof(OaMsgBody) == OA_MSG_BODY_MAX, "body union is 65,024 bytes");
static_assert(offsetof(OaMsgFmt, mBody) == OA_MSG_HEAD_LEN && sizeof(OaMsgFmt) == OA_MSG_MAX, "OaMsgFmt layout");

// ===========================================================================
// The agent interface: what the application sees.

// Result of the agent interface.
enum OalRtn : xi32 {
  oalRtn_Success = 0,
  oalRtn_NullPointer = 1,
  oalRtn_NotExist = 2,
  oalRtn_AlreadyExist = 3,
  oalRtn_Fail = 4,
  oalRtn_Max = 5,
};

enum OalNotify : xi32 { oalNotify_RequestReport = 0, oalNotify_StatusChanged = 1, oalNotify_Max = 2 };
enum OalStatus : xi32 { oalStatus_OutOfService = 0, oalStatus_InService = 1, oalStatus_Max = 2 };
// Transfer queue of an outgoing message.
enum OalPriLvl : xi32 { oalPriLvlHigh = 0, oalPriLvlMiddle = 1, oalPriLvlLow = 2, oalPriLvlMax = 3 };
// Which form of OalParaList a configuration response holds.
enum OalParaType : xi32 { oalParaType_ParaList = 0, oalParaType_BigPara = 1, oalParaType_Max = 2 };

// The agent libraries. The value indexes every per-library array; the mask
// bit (g_LibMask) is what the enabled masks and the configuration file use,
// and does not follow the value.
enum OalLib : xi32 {
  oalLib_Event = 0,  // mask 0x01, "EVENT"
  oalLib_Msrmt = 1,  // mask 0x10, "MSRMT"
  oalLib_Conf = 2,   // mask 0x08, "CONF"
  oalLib_Rscmt = 3,  // mask 0x20, "RSCMT"
  oalLib_Trace = 4,  // mask 0x02, "TRACE"
  oalLib_Test = 5,   // mask 0x04, "TEST"
  oalLib_Max = 6,
};
// Mask bit of each library by value; loops over the enabled libraries visit
// the values 0 to 5 in order and test this bit.
inline constexpr xui32 g_LibMask[oalLib_Max] = {0x01, 0x10, 0x08, 0x20, 0x02, 0x04};

constexpr xui32 OAL_MAX_PARA_NUM = 96;  // parameters of a configuration list
constexpr xui32 OAL_MAX_KEY_NUM = 20;   // keys of a measurement request
constexpr xui32 OAL_MAX_DATA_NUM = 20;  // values of a measurement result
constexpr xui32 OAL_MAX_TRC_JOB_ID = 10;  // job ids of a protocol trace report

typedef xui32 OalReqId;  // a library's local id of a manager's request
typedef xui32 OalKey;
typedef xui32 OalEventId;

struct OalBlkInfo {
  char* mName;  // block name, NUL-terminated
  xui32 mInstId;
};

// --- Trace records ---------------------------------------------------------

enum OalTraceReqChoice : xi32 { OalTraceReqChoice_Reg = 0, OalTraceReqChoice_Unreg = 1 };
enum OalTraceResChoice : xi32 {
  OalTraceResChoice_Reg = 0,
  OalTraceResChoice_Unreg = 1,
  OalTraceResChoice_Protocol = 2,  // report of a traced message
  OalTraceResChoice_JobReq = 3,
};

// What a trace job looks for. Every text is NUL-terminated within its width.
struct OalTraceItem {
  char mCgDn[32];     // calling party number
  char mCdDn[32];     // called party number
  char mSrcIP[46];
  char mDestIP[46];
  char mPrId[128];    // private user identity
  char mPuId[128];    // public user identity
  char mCgSvc[64];    // calling party's service
  char mCdSvc[64];    // called party's service
};
static_assert(sizeof(OalTraceItem) == 540, "OalTraceItem is 540 bytes");
static_assert(offsetof(OalTraceItem, mCdDn) == 32 && offsetof(OalTraceItem, mSrcIP) == 64 &&
                  offsetof(OalTraceItem, mDestIP) == 110 && offsetof(OalTraceItem, mPrId) == 156 &&
                  offsetof(OalTraceItem, mPuId) == 284 && offsetof(OalTraceItem, mCgSvc) == 412 &&
                  offsetof(OalTraceItem, mCdSvc) == 476,
              "OalTraceItem layout");

struct OalTraceReqRegData {
  xui32 mJobId;
  OalTraceItem mItem;
};
struct OalTraceReqUnRegData {
  xui32 mJobId;
};

// Sent whole: the image is the wire form.
struct OalTraceReqInfo {
  OalTraceReqChoice mTraceChoice;
  union {
    OalTraceReqRegData mRqReg;
    OalTraceReqUnRegData mRqUnReg;
  } u;
};
static_assert(sizeof(OalTraceReqInfo) == 548, "OalTraceReqInfo is 548 bytes");
static_assert(offsetof(OalTraceReqInfo, u.mRqReg.mJobId) == 4 && offsetof(OalTraceReqInfo, u.mRqReg.mItem) == 8,
              "OalTraceReqInfo layout");

struct OalTraceResData {
  xui32 mJobId;
  Boolean mResult;
  xui32 mErrorCode;
  xui32 mErrorInfoLen;
  char* mErrorInfo;  // mErrorInfoLen characters
};

struct OalTraceJobIdList {
  xui32 mCount;
  xui32 mIds[OAL_MAX_TRC_JOB_ID];
};

struct OalTraceResProtocol {
  Boolean mResult;
  char mResultMsg[128];
  OalTraceJobIdList mJobIdList;
  xui32 mProtocolType;
  OalTraceItem mItem;
  xui32 mMsgTimeSec;
  xui32 mMsgTimeMcr;  // microseconds
  char mMsgBrief[128];
  xui32 mMsgDetailLen;
  char* mMsgDetail;  // mMsgDetailLen characters
};

struct OalTraceResJobReq {
  xui32 mSysId;
};

// Sent whole, followed by the text of the chosen answer (the codec writes the
// address slots and the padding as zeros).
struct OalTraceResInfo {
  OalTraceResChoice mTraceChoice;
  union {
    OalTraceResData mRes;
    OalTraceResProtocol mProtocol;
    OalTraceResJobReq mJobReq;
  } u;
};
static_assert(sizeof(OalTraceResInfo) == 880, "OalTraceResInfo is 880 bytes");
static_assert(offsetof(OalTraceResInfo, u) == 8 && offsetof(OalTraceResInfo, u.mRes.mResult) == 12 &&
                  offsetof(OalTraceResInfo, u.mRes.mErrorCode) == 16 &&
                  offsetof(OalTraceResInfo, u.mRes.mErrorInfoLen) == 20 &&
                  offsetof(OalTraceResInfo, u.mRes.mErrorInfo) == 24,
              "OalTraceResInfo answer layout");
static_assert(offsetof(OalTraceResInfo, u.mProtocol.mResultMsg) == 12 &&
                  offsetof(OalTraceResInfo, u.mProtocol.mJobIdList) == 140 &&
                  offsetof(OalTraceResInfo, u.mProtocol.mJobIdList.mIds) == 144 &&
                  offsetof(OalTraceResInfo, u.mProtocol.mProtocolType) == 184 &&
                  offsetof(OalTraceResInfo, u.mProtocol.mItem) == 188 &&
                  offsetof(OalTraceResInfo, u.mProtocol.mMsgTimeSec) == 728 &&
                  offsetof(OalTraceResInfo, u.mProtocol.mMsgTimeMcr) == 732 &&
                  offsetof(OalTraceResInfo, u.mProtocol.mMsgBrief) == 736 &&
                  offsetof(OalTraceResInfo, u.mProtocol.mMsgDetailLen) == 864 &&
                  offsetof(OalTraceResInfo, u.mProtocol.mMsgDetail) == 872,
              "OalTraceResInfo protocol layout");

// --- Test records ----------------------------------------------------------

enum OalTestChoice : xi32 { OalTestChoice_Call = 0, OalTestChoice_CallPath = 1, OalTestChoice_Entity = 2 };

enum OalCallState : xi32 {
  OalCallState_None = 0,
  OalCallState_Trying = 1,
  OalCallState_Ringing = 2,
  OalCallState_Answer = 3,
  OalCallState_AnnPlaying = 4,
  OalCallState_AnnPlayStop = 5,
  OalCallState_TestClear = 6,
  OalCallState_CalledClear = 7,
  OalCallState_Failed = 8,
};

enum OalCallFailReason : xi32 {
  OalCallFailReason_Reason_None = 600,
  OalCallFailReason_Route_Not_Exist = 601,
  OalCallFailReason_Not_Ivr_Route = 602,
  OalCallFailReason_Ann_File_Not_Found = 603,
  OalCallFailReason_Too_Many_Test_Call = 604,
  OalCallFailReason_Wrong_Pfx = 605,
  OalCallFailReason_Invalid_Number = 606,
  OalCallFailReason_Call_Setup_Fail = 607,
  OalCallFailReason_Call_Busy = 608,
  OalCallFailReason_No_Answer = 609,
  OalCallFailReason_Route_Selete_Fail = 610,
  OalCallFailReason_Speech_Path_Conn_Err = 611,
  OalCallFailReason_Not_Subscriber = 612,
};

struct OalTestCallReqData {
  xui32 mTestType;
  char mCalledDialNum[32];
  char mCallingDialNum[32];
};

struct OalTestCallPathReqData {
  xui32 mTestType;
  char mCalledDialNum[32];
  xui32 mOutRte;
  char mOutEntName[32];
  char mOutLocalId[32];
  xui32 mOutOpc;
  xui32 mOutDpc;
  xui32 mOutCic;
  char mCallingDialNum[32];
  xui32 mInRte;
  char mInEntName[32];
  char mInLocalId[32];
  xui32 mInOpc;
  xui32 mInDpc;
  xui32 mInCic;
};

struct OalTestEntityReqData {
  char mIpAddr[46];
};

// Sent whole.
struct OalTestReqInfo {
  OalTestChoice mTestChoice;
  union {
    OalTestCallReqData mCall;
    OalTestCallPathReqData mCallPath;
    OalTestEntityReqData mEntity;
  } u;
};
static_assert(sizeof(OalTestReqInfo) == 232, "OalTestReqInfo is 232 bytes");
static_assert(offsetof(OalTestReqInfo, u.mCall.mCallingDialNum) == 40 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mOutRte) == 40 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mOutEntName) == 44 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mOutLocalId) == 76 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mOutOpc) == 108 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mOutCic) == 116 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mCallingDialNum) == 120 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mInRte) == 152 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mInEntName) == 156 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mInLocalId) == 188 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mInOpc) == 220 &&
                  offsetof(OalTestReqInfo, u.mCallPath.mInCic) == 228 &&
                  offsetof(OalTestReqInfo, u.mEntity.mIpAddr) == 4,
              "OalTestReqInfo layout");

struct OalTestCallResData {
  OalCallState mCallState;
  OalCallFailReason mCallFailReason;
};
typedef OalTestCallResData OalTestCallPathResData;  // the same layout
struct OalTestEntityResData {
  Boolean mIsAnswered;
  OalCallFailReason mFailReason;
};

// Sent whole.
struct OalTestResInfo {
  OalTestChoice mTestChoice;
  union {
    OalTestCallResData mCall;
    OalTestCallPathResData mCallPath;
    OalTestEntityResData mEntity;
  } u;
};
static_assert(sizeof(OalTestResInfo) == 12 && offsetof(OalTestResInfo, u) == 4, "OalTestResInfo is 12 bytes");

// --- Configuration records -------------------------------------------------

enum OalConfSrcFlag : xi32 { oalConfSrcFlagTextCLI = 0, oalConfSrcFlagGUI = 1, oalConfSrcFlagCSSI = 2 };

struct OalPara {
  char mName[32];
  char mVal[512];
};
struct OalBigPara {
  char mName[32];
  char mVal[8192];
};
// Two overlaid forms: a list of at most 96 parameters, or one big parameter.
union OalParaList {
  struct {
    xui32 mNum;
    OalPara mPara[OAL_MAX_PARA_NUM];
  };
  OalBigPara mBigPara;
};

struct OalConfReqInfo {
  xui32 mCmdNum;
  OalConfSrcFlag mSrcFlag;
  OalParaList mParaList;
};

struct OalConfResInfo {
  Boolean mResult;
  xui32 mErrorCode;
  xui32 mErrorInfoLen;
  char* mErrorInfo;
  OalParaType mParaType;  // which form of mParaList is filled
  OalParaList mParaList;
};

// --- Measurement and resource records --------------------------------------

// One list of keys; the measurement and resource requests use the same type.
struct OalKeyList {
  xui32 mNum;
  OalKey mKey[OAL_MAX_KEY_NUM];
};
typedef OalKeyList OalMsrmtKeyList;
typedef OalKeyList OalRscmtKeyList;

// One measured or resource value: mLen characters at mData.
struct OalData {
  xui32 mLen;
  char* mData;
};

struct OalMsrmtReqInfo {
  uint8_t mVclust;  // virtual cluster id
  OalMsrmtKeyList mKeyList;
  char mStime[32];
};

struct OalMsrmtResInfo {
  Boolean mResult;
  xui32 mErrorCode;
  xui32 mErrorInfoLen;
  char* mErrorInfo;
  xui32 mNum;
  OalData mData[OAL_MAX_DATA_NUM];
};

struct OalRscmtReqInfo {
  OalRscmtKeyList mKeyList;
  char mStime[32];
};

struct OalRscmtResInfo {
  xui32 mNum;
  OalData mData[OAL_MAX_DATA_NUM];
};

// --- Event record ----------------------------------------------------------

struct OalEventResInfo {
  OalEventId mEventId;   // key of the event profile
  xi32 mThresholdVal;    // measured or reported value
  Boolean mIsAlarmOn;    // uTrue raises; anything else clears
  xui32 mInfoLen;
  char* mInfo;           // additional text, mInfoLen bytes
  xui32 mProcKeyLen;
  char* mProcKey;        // process key, mProcKeyLen bytes
  xui64 mOccurTime;      // seconds since the epoch, set by the event library
  xui32 mVClusterId;     // 0: an event of the host itself
};

// --- Requests and responses as the application sees them -------------------

struct OalReq {
  OalReqId mId;  // the library's local id; the response carries it back
  xui32 mReserved;
  union {
    OalMsrmtReqInfo mMsrmtReqInfo;
    OalConfReqInfo mConfReqInfo;
    OalRscmtReqInfo mRscmtReqInfo;
    OalTraceReqInfo mTraceReqInfo;
    OalTestReqInfo mTestReqInfo;
  } u;
};

struct OalRes {
  OalReqId mId;
  xui32 mReserved;
  Boolean mIsLast;  // uTrue on the last response to a request
  union {
    OalMsrmtResInfo mMsrmtResInfo;
    OalConfResInfo mConfResInfo;
    OalRscmtResInfo mRscmtResInfo;
    OalTraceResInfo mTraceResInfo;
    OalTestResInfo mTestResInfo;
    OalEventResInfo mEventResInfo;
  } u;
};

// Parameter of the application callback: mStatus with
// oalNotify_StatusChanged, mReqInfo with oalNotify_RequestReport.
union OalCbParm {
  OalStatus mStatus;
  OalReq* mReqInfo;
};

// The application callback; its result is ignored.
typedef OalRtn (*OalCallback)(OalLib lib, OalNotify notify, OalCbParm* parm, void* userPtr);

struct OalCallbackInfo {
  OalCallback mCallback;
  void* mUserPtr;  // handed back on every call
};

// --- Statistics tables of the measurement library ---------------------------

// How a table's rows are collected; only SPT_SHM tables get rows in the
// statistics segment.
enum STAT_PROC_TYPE : xi32 { SPT_MSG = 0, SPT_SHM = 1, SPT_CLOG = 2, SPT_DB = 3, SPT_PROC_TYPE_MAX = 4 };

// Element type of a column (sizes from alUtilSizeOfDataType).
enum STAT_DATA_TYPE : xi32 {
  SDT_DATA_TYPE_NOUSE = 0,  // ends a field list
  SDT_XC8 = 1,
  SDT_XUC8 = 2,
  SDT_XI8 = 3,
  SDT_XUI8 = 4,
  SDT_XI16 = 5,
  SDT_XUI16 = 6,
  SDT_XI32 = 7,
  SDT_XUI32 = 8,
  SDT_XI64 = 9,
  SDT_XUI64 = 10,
  SDT_XF32 = 11,
  SDT_XF64 = 12,
  SDT_DATA_TYPE_MAX = 13,
};

// The application's description of its statistics tables (process memory).
struct StatField {
  STAT_DATA_TYPE mType;
  Boolean mIsArray;
  xi32 mArrayElementNum;  // elements of an array column
};
struct StatTable {
  xi32 mItem;  // measurement item, not 0; 0 ends the table list
  char* mTableName;  // at most 31 characters are kept
  STAT_PROC_TYPE mProcType;
  xi32 mMaxRowCount;
  Boolean mDelAfterResponse;
  StatField* mField;  // ended by an entry of type SDT_DATA_TYPE_NOUSE
};
struct StatTableInfo {
  char* mVersion;  // at most 31 characters are kept
  StatTable* mTable;  // ended by an entry whose mItem is 0
};

#endif  // OATYPE_H
