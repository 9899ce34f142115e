// The agent manager (AlMg): the inside of the OAM agent. It owns
//   - the message transfer (AlMgTrs) with one transfer entity per manager,
//   - the dispatcher (AlMgDsb): unpacks received packs and routes each
//     message, passes link changes to the registration machines, and is the
//     one callback through which the libraries reach the rest of the agent,
//   - one library record (AlMgLib) per enabled library: the library object,
//     the transfer entity of its manager, its registration machine (AlMgReg).
// Libraries are made, started and ended in OalLib order (Event, Msrmt, Conf,
// Rscmt, Trace, Test). Destruction: library records 0 to 5, the transfer,
// the dispatcher, the manager.
//
// Routing of a received message: only the destination module counts. It
// must have bit 0x100 and be one of the six agent library modules; types
// AlRegister, AlUnregister and AlService go to the library's registration
// machine, Request to the library (with the record reference aimed at body
// offset 24 of the received buffer); other types are dropped silently. A
// library that is not enabled gives oaRtnNotExist.
//
// Received packs are read in place. Sizes are summed in 64 bits; a message
// whose body exceeds 65,024 bytes, or a request whose body is shorter than
// its 24-byte head or whose record runs past the body, is dropped with a
// MIN line while the rest of the pack is still routed.
//
// The process's one thread; re-entry happens (an application may answer
// inside its request callback while a pack is being walked). Logging:
// source "AlMg", library bit LIBOAMA.
#ifndef ALMG_H
#define ALMG_H

#include "AlLib.h"
#include "AlMgTrs.h"

class AlMg;
class AlMgReg;
typedef void* AlLibEntity;

struct AlLibInfo {
  AlDmId mDmId;  // the library's destination manager
};

// Options of the agent manager, filled by the agent interface.
struct AlInitOpt {
  BkWorld* mBk;
  BaseTYPE mShmInfo;
  OalBlkInfo mBlkInfo;
  xui32 mLibMask;
  AlNtfyCbInfo mNtfyCb;  // towards the application side
  AlAppTxInfo mAppTx;
  AlDmList mDmList;
  AlLibInfo mLibInfo[oalLib_Max];
  StatTableInfo* mStatTableInfo;
};

class AlMgDsb {
 public:
  Boolean mIsValid;
  AlMg* mMg;
  AlNtfyCbInfo mNtfyCb;

  AlMgDsb(AlMg* pMg, const AlNtfyCbInfo* pNtfyCb, OaRtn* pRetCode);
  AlMgDsb(const AlMgDsb&) = delete;
  AlMgDsb& operator=(const AlMgDsb&) = delete;

  OaRtn mRecvMsg(OaBlkPhy* pSrc, uint8_t* pBuff, xui32 buffLen);
  OaRtn mDsbMsg(OaBlkPhy* pSrc, OaMsgFmt* pMsg, xui32 msgLen);
  OaRtn mSendMsg2Lib(OalLib lib, OaBlkPhy* pSrc, OaMsgFmt* pMsg, xui32 msgLen);
  OaRtn mRecvConnSt(OaBlkPhy* pDmId, AlConnSt connSt);
  OaRtn mAppNtfy(OalLib lib, AlNtfy ntfy, AlNtfyParm* parm);
  static OaRtn sLibNtfyCb(OalLib lib, AlNtfy ntfy, AlNtfyParm* parm, void* userPtr);
};

class AlMgLib {
 public:
  Boolean mIsValid;
  AlMg* mMg;
  AlLibEntity mEntity;  // the library object, made by its start function
  OalLib mType;
  AlMgTrsEntity* mTrsMnt;  // not owned
  AlMgReg* mRegMnt;        // owned

  AlMgLib(AlMg* pMg, OalLib type, AlMgTrsEntity* pTrsEntity, OaRtn* pRetCode);
  ~AlMgLib();
  AlMgLib(const AlMgLib&) = delete;
  AlMgLib& operator=(const AlMgLib&) = delete;
};

class AlMg {
 public:
  Boolean mIsValid;
  xui32 mLibMask;
  OaBlkPhy mMyBlkPhy;
  BkWorld* mBk;
  BaseTYPE mShmInfo;
  AlMgTrs* mTrsMnt;
  AlMgLib* mLibMnt[oalLib_Max];
  AlMgDsb* mDsbMnt;
  StatTableInfo* mStatTableInfo;

  AlMg(const AlInitOpt* pOpt, OaRtn* pRetCode);
  ~AlMg();
  AlMg(const AlMg&) = delete;
  AlMg& operator=(const AlMg&) = delete;
};

// Builds the agent manager and starts every enabled library; *ppNewEntity is
// set only on success. oaRtnInvalidParm (null arguments), oaRtnAllocErr (a
// part cannot be built), oaRtnNotExist (a library's manager has no transfer
// entity), oaRtnFail (no library enabled, own address unknown), or the
// first failing library start's result ("create lib(%s) fail").
OaRtn alMgInit(AlInitOpt* pOpt, AlMg** ppNewEntity);
OaRtn alMgInitLib(AlMg* pMg, OalLib lib);
// Ends every enabled library and frees the manager; oaRtnSuccess.
OaRtn alMgTerm(AlMg* pMg);
OaRtn alMgTermLib(AlMg* pMg, OalLib lib);
OaRtn alMgRecvConnSt(AlMg* pMg, OaBlkPhy* pDmId, AlConnSt connSt);
// A received pack of buffLen bytes, read and aimed into in place.
OaRtn alMgRecvMsg(AlMg* pMg, OaBlkPhy* pSrc, uint8_t* pBuff, xui32 buffLen);
// oaRtnNotExist for a library that is not enabled.
OaRtn alMgReport(AlMg* pMg, OalLib lib, OalRes* pRes, OalPriLvl priLvl);

// Header of a message from library `lib` to module dstMod of its manager.
OaRtn alUtilMakeMsg(AlMg* pMg, OaMsgType type, OalLib lib, OaModId dstMod, OaMsgFmt* pMsg);
// Only the two block addresses: the agent's own and the library's manager's.
OaRtn alUtilModifyMsg(AlMg* pMg, OalLib lib, OaMsgFmt* pMsg);

#endif  // ALMG_H
