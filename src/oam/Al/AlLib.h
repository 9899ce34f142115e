// Request-handling agent libraries: trace (AlTrc), test (AlTst),
// configuration (AlCfg), resource measurement (AlRsc) and measurement
// (AlMsr). One design, one template: each member is AlReqLib<its traits>,
// differing only in its kind, its two module ids, its request and response
// records and the texts that name it.
//
// A library takes its manager's request messages from the dispatcher,
// decodes the request record, keeps the manager's request id under a local
// id (the slot index of its id list) and hands the request to the
// application through the notification callback (alNtfyReqRpt). The
// application answers with an OalRes carrying that local id; the report
// function encodes it into the shared outgoing message (mComMsg) and hands
// it on (alNtfySndMgMsg). The last response (mIsLast exactly uTrue)
// releases the local id.
//
// Local id life:
//
//   state  | event                                   | next  | by
//   -------+-----------------------------------------+-------+-------------
//   free   | request decoded, lowest free slot       | taken | mRecvMsg
//   taken  | response with mIsLast == uTrue handed on| free  | mReport
//   taken  | response with any other mIsLast         | taken | mReport
//   taken  | library terminated                      | gone  | alXxxTerm
//
// Ids are taken before the application is told, so it may answer (even
// with its last response) from inside the request notification. A trace
// protocol report (AlTrc only) is not an answer: it looks nothing up and
// releases nothing.
//
// Not reentrant beyond that: the process's one event-loop thread. The
// response is built in the one outgoing buffer every library shares; the
// hand-off sends or copies it before returning. Logging: source name of the
// member ("AlTrc", ...), library bit LIBOAMA.
#ifndef ALLIB_H
#define ALLIB_H

#include "AlType.h"
#include "GenArray.h"

// One open request: the manager's request id behind a local id.
struct AlReqIdInfo {
  xui32 mReqId;
};

// The members' traits. Each names the member, its kind, its agent and
// manager modules and where its records sit in OalReq/OalRes.
struct AlTrcTraits {
  typedef OalTraceReqInfo Req;
  typedef OalTraceResInfo Res;
  static constexpr const char* kName = "AlTrc";
  static constexpr OalLib kLib = oalLib_Trace;
  static constexpr OaModId kAgentMod = oaModIdAlTrc;
  static constexpr OaModId kMgrMod = oaModIdAmTrc;
  static Req* sReq(OalReq* r) { return &r->u.mTraceReqInfo; }
  static Res* sRes(OalRes* r) { return &r->u.mTraceResInfo; }
  // A report of a traced message, not an answer to a request.
  static bool sIsUnsolicited(const OalRes* r) { return r->u.mTraceResInfo.mTraceChoice == OalTraceResChoice_Protocol; }
};
struct AlTstTraits {
  typedef OalTestReqInfo Req;
  typedef OalTestResInfo Res;
  static constexpr const char* kName = "AlTst";
  static constexpr OalLib kLib = oalLib_Test;
  static constexpr OaModId kAgentMod = oaModIdAlTst;
  static constexpr OaModId kMgrMod = oaModIdAmTst;
  static Req* sReq(OalReq* r) { return &r->u.mTestReqInfo; }
  static Res* sRes(OalRes* r) { return &r->u.mTestResInfo; }
  static bool sIsUnsolicited(const OalRes*) { return false; }
};
struct AlCfgTraits {
  typedef OalConfReqInfo Req;
  typedef OalConfResInfo Res;
  static constexpr const char* kName = "AlCfg";
  static constexpr OalLib kLib = oalLib_Conf;
  static constexpr OaModId kAgentMod = oaModIdAlCfg;
  static constexpr OaModId kMgrMod = oaModIdAmCfg;
  static Req* sReq(OalReq* r) { return &r->u.mConfReqInfo; }
  static Res* sRes(OalRes* r) { return &r->u.mConfResInfo; }
  static bool sIsUnsolicited(const OalRes*) { return false; }
};
struct AlRscTraits {
  typedef OalRscmtReqInfo Req;
  typedef OalRscmtResInfo Res;
  static constexpr const char* kName = "AlRsc";
  static constexpr OalLib kLib = oalLib_Rscmt;
  static constexpr OaModId kAgentMod = oaModIdAlRscmt;
  static constexpr OaModId kMgrMod = oaModIdAmRscmt;
  static Req* sReq(OalReq* r) { return &r->u.mRscmtReqInfo; }
  static Res* sRes(OalRes* r) { return &r->u.mRscmtResInfo; }
  static bool sIsUnsolicited(const OalRes*) { return false; }
};
struct AlMsrTraits {
  typedef OalMsrmtReqInfo Req;
  typedef OalMsrmtResInfo Res;
  static constexpr const char* kName = "AlMsr";
  static constexpr OalLib kLib = oalLib_Msrmt;
  static constexpr OaModId kAgentMod = oaModIdAlMsrmt;
  static constexpr OaModId kMgrMod = oaModIdAmMsrmt;
  static Req* sReq(OalReq* r) { return &r->u.mMsrmtReqInfo; }
  static Res* sRes(OalRes* r) { return &r->u.mMsrmtResInfo; }
  static bool sIsUnsolicited(const OalRes*) { return false; }
};

template <class Tr>
class AlReqLib {
 public:
  typedef GenArray<AlReqIdInfo> IdList;

  // The id list starts with kIdListSize slots and grows by kIdListGrow
  // whenever every slot is taken (no bound but memory).
  static constexpr xui32 kIdListSize = 20;
  static constexpr xui32 kIdListGrow = 5;

  BkWorld* mBk;  // kept, not used by the library
  Boolean mIsValid;
  AlNtfyCbInfo mCbInfo;
  OaMsgFmt* mComMsg;  // the shared outgoing message; not owned
  IdList* mIdList;    // owned

  // Builds the object; *pRetCode (when not null) gets oaRtnSuccess, or
  // oaRtnInvalidParm for a null pBk, ntfyCb or pComMsg (checked in this
  // order, logged at MIN), or oaRtnAllocErr when the id list cannot be
  // built ("create IdList fail"). mIsValid tells which.
  AlReqLib(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pComMsg, OaRtn* pRetCode);
  ~AlReqLib();
  AlReqLib(const AlReqLib&) = delete;
  AlReqLib& operator=(const AlReqLib&) = delete;

  // Receives one request message (see the functions below for the results).
  OaRtn mRecvMsg(OaBlkPhy* pDmId, OaMsgFmt* pMsg);
  // Builds and hands on one response.
  OaRtn mReport(OalRes* pResInfo, OalPriLvl priLvl);

  // Takes the lowest free local id for reqId (growing the list when full)
  // into *pGetId (when not null): oaRtnSuccess, or oaRtnFail ("get id fail"
  // at DEB2, the list's reason in errorData).
  OaRtn mSetId(xui32 reqId, xui32* pGetId);
  // The open request of local id `id`, or null ("invalid id(%d)" at DEB2,
  // the reason in errorData).
  AlReqIdInfo* mGetId(xui32 id);
  // Releases local id `id`: oaRtnSuccess or oaRtnFail (reason in errorData).
  OaRtn mClearId(xui32 id);
};

// The members. AlMsr adds its statistics segment (AlMsr.h).
typedef AlReqLib<AlTrcTraits> AlTrc;
typedef AlReqLib<AlTstTraits> AlTst;
typedef AlReqLib<AlCfgTraits> AlCfg;
typedef AlReqLib<AlRscTraits> AlRsc;
class AlMsr;

typedef AlReqIdInfo AlTrcIdInfo;
typedef AlReqIdInfo AlTstIdInfo;
typedef AlReqIdInfo AlCfgIdInfo;
typedef AlReqIdInfo AlRscIdInfo;
typedef AlReqIdInfo AlMsrIdInfo;
typedef GenArray<AlReqIdInfo> AlTrcIdList;
typedef GenArray<AlReqIdInfo> AlTstIdList;
typedef GenArray<AlReqIdInfo> AlCfgIdList;
typedef GenArray<AlReqIdInfo> AlRscIdList;
typedef GenArray<AlReqIdInfo> AlMsrIdList;
typedef GenArrayEle<AlReqIdInfo> AlTrcIdListEle;
typedef GenArrayEle<AlReqIdInfo> AlTstIdListEle;
typedef GenArrayEle<AlReqIdInfo> AlCfgIdListEle;
typedef GenArrayEle<AlReqIdInfo> AlRscIdListEle;
typedef GenArrayEle<AlReqIdInfo> AlMsrIdListEle;

// The functions of each member; the agent manager is their only caller.
//
// Init: oaRtnSuccess with the new object in *ppNewEntity (which must not be
// null); oaRtnAllocErr when no valid object could be made ("create AlTrc
// fail(%s)", *ppNewEntity untouched).
//
// RecvMsg: the notification callback's result. Before it: oaRtnInvalidParm
// for a null argument (MIN), a message that is not a request ("invalid
// msgtype(%s)") or an encoded record that does not lie inside the body; the
// decoder's result when the record cannot be decoded ("decode fail(%s)");
// oaRtnFail when no local id can be had ("set id fail(%s)"). No id is taken
// on any of these; after a successful decode the id stays taken whatever
// the callback returns.
//
// Report: the callback's result (the result of queueing the message). Before
// it, with nothing sent and the ids unchanged: oaRtnInvalidParm for a null
// argument or a local id that is not taken ("invalid id(%d)"); the encoder's
// result when the record does not fit the 64,992 bytes ("encode fail(%s)").
// A last response releases its id even when queueing fails.
//
// Term: oaRtnSuccess after the object and its id list are freed (open
// requests are dropped silently); oaRtnInvalidParm for null.
OaRtn alTrcInit(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pMsg, AlTrc** ppNewEntity);
OaRtn alTrcRecvMsg(AlTrc* pEntity, OaBlkPhy* pDmId, OaMsgFmt* pMsg);
OaRtn alTrcReport(AlTrc* pEntity, OalRes* pResInfo, OalPriLvl priLvl);
OaRtn alTrcTerm(AlTrc* pEntity);

OaRtn alTstInit(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pMsg, AlTst** ppNewEntity);
OaRtn alTstRecvMsg(AlTst* pEntity, OaBlkPhy* pDmId, OaMsgFmt* pMsg);
OaRtn alTstReport(AlTst* pEntity, OalRes* pResInfo, OalPriLvl priLvl);
OaRtn alTstTerm(AlTst* pEntity);

OaRtn alCfgInit(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pMsg, AlCfg** ppNewEntity);
OaRtn alCfgRecvMsg(AlCfg* pEntity, OaBlkPhy* pDmId, OaMsgFmt* pMsg);
OaRtn alCfgReport(AlCfg* pEntity, OalRes* pResInfo, OalPriLvl priLvl);
OaRtn alCfgTerm(AlCfg* pEntity);

OaRtn alRscInit(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pMsg, AlRsc** ppNewEntity);
OaRtn alRscRecvMsg(AlRsc* pEntity, OaBlkPhy* pDmId, OaMsgFmt* pMsg);
OaRtn alRscReport(AlRsc* pEntity, OalRes* pResInfo, OalPriLvl priLvl);
OaRtn alRscTerm(AlRsc* pEntity);

// alMsrInit, which also sets up the statistics segment, is in AlMsr.h.
OaRtn alMsrRecvMsg(AlMsr* pEntity, OaBlkPhy* pDmId, OaMsgFmt* pMsg);
OaRtn alMsrReport(AlMsr* pEntity, OalRes* pResInfo, OalPriLvl priLvl);
OaRtn alMsrTerm(AlMsr* pEntity);

#endif  // ALLIB_H
