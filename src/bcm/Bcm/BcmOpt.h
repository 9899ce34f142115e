// Domain status over SIP OPTIONS: the framework keeps the peer block "NRSH"
// (BcmMain::mNRSH) informed about peer SIP domains, in two directions.
//
// Probe (originating): NRSH sends CSCF_rqDomSts naming a peer address and a
// status; an OPTIONS request goes there (with a "Route-Inhibit" body for a
// block or unblock), and the final answer comes back as CSCF_rsDomSts.
// Report (terminating): a peer's OPTIONS (with or without that body) is
// passed to NRSH as CSCF_rqDomSts, and NRSH's CSCF_rsDomSts decides the SIP
// answer: 200 for a positive result, 503 otherwise, 500 when NRSH cannot be
// asked.
//
// Every probe or report is a BCSM_TYPE_opt context in the heap table
// BcmMain::mOptMgr, run by the engine of that type over optPICFunc:
//
//   probe                                     report
//   O_Null --rqDomSts--> O_SendCall            T_Null --RecvReq--> T_SendCall
//     O_SendCall (entry): build + send OPTIONS   T_SendCall (entry): CSCF_rqDomSts
//       build/send failure ----> released          not sent: 500 ----> T_Disconnect
//       1xx (not 100): stay                        rsDomSts: 200/503 -> T_Disconnect
//       2xx/3xx-6xx/time-out/transport error       ServerTimeOut: 500 -> T_Disconnect
//                 ----> O_Disconnect               TimeOut/TransportErr -> T_Disconnect
//   O_Disconnect (entry): CSCF_rsDomSts for a    T_Disconnect (entry): released
//     final answer only, then released
//
// The SIP-layer callbacks and the framework's IPC handler feed the events
// (bcmOptAssignNewCTX, bcmOptFindCTX, then the engine's mSetEvent and
// mProcPic). A peer's body is copied into a context only with its address
// text cut to 63 characters, so every later print and format of mRQ.mIP
// stays inside the field.
//
// World thread only. The service shares the frame's one IPC send buffer and
// keeps static text buffers (request text, body copy, CSeq counter).
#ifndef BCMOPT_H
#define BCMOPT_H

#include <cstddef>
#include <type_traits>

#include "ATrcType.h"
#include "BcmType.h"
#include "GenArray.h"
#include "IpcMsg.h"
#include "SipTpTypes.h"
#include "UType.h"

// Message ids and body lengths of the two domain-status messages.
constexpr xui32 CSCF_rqDomSts = 0x01950E32;
constexpr xui32 CSCF_rsDomSts = 0x02950E32;
constexpr xui32 CSCF_DOMSTS_RQ_LEN = 88;
constexpr xui32 CSCF_DOMSTS_RS_LEN = 96;

// Status a domain is asked to take, or reports.
enum B_chgDomStsType : xi32 {
  chgDomStsType_NONE = 0,
  chgDomStsType_NORM = 1,
  chgDomStsType_DOMBLK = 2,
  chgDomStsType_DOMUBLK = 3,
  chgDomStsType_DOMCRTE = 4,
  chgDomStsType_DOMCHG = 5,
  chgDomStsType_DOMDEL = 6,
  B_chgDomStsType_Max = 7
};
// The enumerator name; "" for a value above 6 (and below 0).
const char* STR_B_chgDomStsType(B_chgDomStsType sts);

// CSCF_rqDomSts body (host byte order).
struct CSCF_TcpDomSts_RQ {
  xui64 mTR_IDX;        // requester's transaction index, echoed in the answer
  B_ipVer mIPVer;
  char mIP[64];         // NUL-terminated
  xui16 mPort;
  xui16 mPad;
  B_chgDomStsType mSts;
  IpcAddrID mSysIpcAddr;  // sender

  // DEB1 trace of the record (source "BcmOpt").
  void mPutMsg() const;
};
typedef CSCF_TcpDomSts_RQ CSCF_DomSts_RQ;

// CSCF_rsDomSts body (host byte order).
struct CSCF_TcpDomSts_RS {
  xui64 mTR_IDX;
  B_ipVer mIPVer;
  char mIP[64];
  xui16 mPort;
  xui16 mPad;
  Boolean mResult;      // uTrue: the peer answered with a success response
  B_chgDomStsType mSts;
  IpcAddrID mSysIpcAddr;
  xui32 mPad2;

  void mPutMsg() const;
};
typedef CSCF_TcpDomSts_RS CSCF_DomSts_RS;

// One probe or report.
struct BcmOptCTX {
  BcsmCtx mBcsm;           // context id of type BCSM_TYPE_opt; no timer
  union {
    xui32 value;
    struct {
      xui32 mIsTrc : 1;
      xui32 mReserved : 31;
    };
  } mFlags;
  CSCF_DomSts_RQ mRQ;      // probe: the request as received; report: the one to send
  xui64 mTrsId;            // SIP transaction of the context; 0 = none
  AS_TRC_CALL_ID mTrcJobs;
  CscfURI mOrgReqURI;      // Request-URI of the OPTIONS
  CscfURI mCallingURI;     // From URI of the OPTIONS
};

static_assert(std::is_trivially_copyable<CSCF_TcpDomSts_RQ>::value && sizeof(CSCF_TcpDomSts_RQ) == 88 &&
                  offsetof(CSCF_TcpDomSts_RQ, mIPVer) == 8 && offsetof(CSCF_TcpDomSts_RQ, mIP) == 12 &&
                  offsetof(CSCF_TcpDomSts_RQ, mPort) == 76 && offsetof(CSCF_TcpDomSts_RQ, mSts) == 80 &&
                  offsetof(CSCF_TcpDomSts_RQ, mSysIpcAddr) == 84,
              "CSCF_TcpDomSts_RQ layout");
static_assert(std::is_trivially_copyable<CSCF_TcpDomSts_RS>::value && sizeof(CSCF_TcpDomSts_RS) == 96 &&
                  offsetof(CSCF_TcpDomSts_RS, mIP) == 12 && offsetof(CSCF_TcpDomSts_RS, mPort) == 76 &&
                  offsetof(CSCF_TcpDomSts_RS, mResult) == 80 && offsetof(CSCF_TcpDomSts_RS, mSts) == 84 &&
                  offsetof(CSCF_TcpDomSts_RS, mSysIpcAddr) == 88,
              "CSCF_TcpDomSts_RS layout");
static_assert(std::is_trivially_copyable<BcmOptCTX>::value && sizeof(BcmOptCTX) == 400 &&
                  offsetof(BcmOptCTX, mFlags) == 24 && offsetof(BcmOptCTX, mRQ) == 32 &&
                  offsetof(BcmOptCTX, mTrsId) == 120 && offsetof(BcmOptCTX, mTrcJobs) == 128 &&
                  offsetof(BcmOptCTX, mOrgReqURI) == 144 && offsetof(BcmOptCTX, mCallingURI) == 272,
              "BcmOptCTX layout");

// The context table: slots numbered from 0, 10 at start, growing by 5; the
// slot of a context is the uid of its id.
class BcmOptMgr : public GenArray<BcmOptCTX> {
 public:
  using GenArray<BcmOptCTX>::GenArray;
};
typedef GenArrayEle<BcmOptCTX> BcmOptMgrEle;
constexpr xui32 BCM_OPT_MGR_INIT_NUM = 10;
constexpr xui32 BCM_OPT_MGR_GROW_NUM = 5;

// The PIC table of the BCSM_TYPE_opt engine (21 entries).
extern BcsmPicFunc optPICFunc[BCSM_PIC_max];

// Builds the table (user argument the frame, grow notification
// bcmOptMgrGrowNotifyFn) into BcmMain::mOptMgr and the engine of
// BCSM_TYPE_opt. uFalse (MIN line) without a frame, when the table cannot be
// made, or when the engine fails; uTrue, nothing changed, when both exist.
Boolean bcmOptInit();

// A new context in the lowest free slot (the table grows by 5 when full):
// cleared, its id made of BCSM_TYPE_opt, the cluster, the frame's instance
// and the slot, direction dir and starting PIC O_Null (originate) or T_Null
// (any other direction). NULL (MIN line with the table's reason) when no
// slot can be had or there is no table.
BcmOptCTX* bcmOptAssignNewCTX(B_bcsmDir dir, xui8 clustId);
// The context of that id: its slot must be in use and hold exactly that id.
// NULL with a MIN line otherwise.
BcmOptCTX* bcmOptFindCTX(BcmBcsmId id);
// Forces the end of the context's transaction (if any) and frees its slot.
void bcmOptTermCTX(BcmOptCTX* pCTX);
// Terminates every context of the cluster.
void bcmOptReleaseCTX(xui8 clustId);
// Terminates the first originating context whose request carries trIdx.
void bcmOptRelByTrIdx(xui64 trIdx);

// The probe request of the context into *pMsgId (the caller's to send or
// delete). uFalse (message deleted, MIN line) on any failure.
Boolean bcmOptMakeOPTIONS(BcmOptCTX* pCTX, SipMsgId* pMsgId);
// The probe's transport: UDP from mMyIP:mMyOrigPort to mRQ.mIP:mRQ.mPort,
// host types by IP version, cluster of the context id. uFalse for NULL.
Boolean bcmOptSetTpInfo(BcmOptCTX* pCTX, SipTpInfo* pTpInfo);
// CSCF_rqDomSts with the context's mRQ to NRSH through BcmMain::mIpcMsg.
Boolean bcmOptSendDomReq(BcmOptCTX* pCTX);
// CSCF_rsDomSts with the context's mRQ and result to NRSH.
Boolean bcmOptSendDomRsp(BcmOptCTX* pCTX, Boolean result);
// Answers the context's server transaction with code, then lets it end.
Boolean bcmOptSendSipRsp(BcmOptCTX* pCTX, xui16 code);
// The status an OPTIONS body asks for: NORM without body, DOMBLK for
// "Route-Inhibit" then blanks, tabs or colons and "yes", DOMUBLK for "no".
// uFalse (status NORM) for a body that does not begin "Route-Inhibit" or
// a NULL output.
Boolean bcmOptGetDomSts(SipMsgId msgId, B_chgDomStsType* pSts);
// Grow notification of the table: CRIT line with old and new capacity.
void bcmOptMgrGrowNotifyFn(void* container, int oldSize);

// The PIC functions.
void bcmOrigOpt_Null(BcsmEvent_* evt);
void bcmOrigOpt_SendTr(BcsmEvent_* evt);
void bcmOrigOpt_Disconnect(BcsmEvent_* evt);
void bcmTermOpt_Null(BcsmEvent_* evt);
void bcmTermOpt_SendTr(BcsmEvent_* evt);
void bcmTermOpt_Disconnect(BcsmEvent_* evt);

#endif  // BCMOPT_H
