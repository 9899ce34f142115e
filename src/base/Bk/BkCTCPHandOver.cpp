// TCP connection engine: hand-over of live connections between entities. A
// connected socket is taken out of its entity without being closed, pushed
// into another entity as a new connected connection, or a copy of a
// connection with another descriptor is placed into an entity.
#include <cstdio>
#include <cstring>

#include "BkCTCPPriv.h"
#include "BkTTm.h"

using namespace bkctcp;

namespace {
constexpr const char* SRC = "BkCTCPHandOver";
}

char* bkCTCPConnSpec2Str(BkCTCPConnSpec* spec) {
  static char s_text[256];
  if (spec == nullptr) {
    s_text[0] = '\0';
    return s_text;
  }
  char loc[ADDR_ROOM];
  char peer[ADDR_ROOM];
  char choice[16];
  char state[32];
  snprintf(s_text, sizeof(s_text), "fd(%d) loc(%s) peer(%s) ty(%s) ch(%s) st(%s)", spec->mFd,
           addrText(spec->mType, &spec->mLocAddr, loc), addrText(spec->mType, &spec->mPeerAddr, peer),
           connTypeStr(spec->mType), bkCTCPChoice2Str(spec->mChoice, choice),
           bkCTCPState2Str(spec->mState, state));
  return s_text;
}

BkRtn bkCTCPEntityTakeOut(BkCTCPEntity* pEntity, BkCTCPConn* pConn, BkCTCPConnSpec* spec) {
  BKCTCP_START(SRC, "bkCTCPEntityTakeOut");
  if (pEntity == nullptr || pConn == nullptr || spec == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPEntityTakeOut : null input(%p,%p,%p)", static_cast<void*>(pEntity),
         static_cast<void*>(pConn), static_cast<void*>(spec));
    return bkRtn_BADARG;
  }
  if (pConn->mState != bkCTCPStateCONNECTED || pConn->mEntity == nullptr) {
    char st[32];
    ULOG(L_MIN, APP, SRC, "bkCTCPEntityTakeOut : invalid conn state(%s)",
         bkCTCPState2Str(pConn->mState, st));
    return bkRtn_BADVAL;
  }
  spec->mFd = pConn->mFd;
  spec->mLocAddr = pConn->mLocAddr;
  spec->mPeerAddr = pConn->mPeerAddr;
  spec->mChoice = pConn->mChoice;
  spec->mState = pConn->mState;
  spec->mType = pConn->mConnType;
  // A soft close in its grace time must not fire on a slot that is no longer
  // this connection's.
  if (pConn->mSoftTmID != 0) {
    (void)bkMTmCancel(pConn->mWorld, pConn->mSoftTmID);
    pConn->mSoftTmID = 0;
  }
  pConn->mCleanData();
  BKCTCP_END(SRC, "bkCTCPEntityTakeOut");
  return bkRtn_SUCCESS;
}

BkCTCPConn* BkCTCPEntity::mPushIn(BkCTCPConnSpec* spec) {
  if (spec->mFd < 0) {
    ULOG(L_MIN, APP, SRC, "mPushIn : invalid fd(%d)<0 ", spec->mFd);
    return nullptr;
  }
  void* ptr = nullptr;
  xui32 idx = 0;
  BkCTCPConn* conn = mConnArray->mPreSet(&idx, &ptr);
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "mPushIn : mConnArray->mPreSet() Fail. err(%s)", errorData.string);
    return nullptr;
  }
  conn->mInitConn(mWorld);
  conn->mConnType = spec->mType;
  conn->mFd = spec->mFd;
  if (mAttachSlot(conn, idx, ptr) != uTrue) {
    // The socket stays with the caller: release the slot only.
    ULOG(L_CRIT, APP, SRC, "mPushIn : slot(%u) has no message buffers", idx);
    conn->mFd = -1;
    conn->mCleanData();
    return nullptr;
  }
  conn->mIsSoftClose = uTrue;
  conn->mOnePollRcvNum = mOnePollRcvNum;
  if (spec->mType == bkCTCPConnTypeTCP) {
    BkAddr loc = spec->mLocAddr.mBkAddr;
    loc.mGetAddrStr(conn->mLocalHostName, BK_CTCP_NAME_LEN);
    conn->mPortNum = loc.mGetPort();
  } else {
    setName(conn->mLocalHostName, spec->mLocAddr.mUnAddr.sun_path);
    setName(conn->mHostName, spec->mPeerAddr.mUnAddr.sun_path);
    conn->mPortNum = 0;
  }
  conn->mPri = 1;
  conn->mUserPtr = nullptr;
  conn->mRetryNum = 0;
  conn->mRetryTout = 1000;
  conn->mInprogressRetryTout = 1;
  conn->mInprogressRetryVal = 0;
  conn->mInprogressRetryCount = g_BkCTCPInprogressToutListSize;
  conn->mChoice = spec->mChoice;
  conn->mLocAddr = spec->mLocAddr;
  conn->mPeerAddr = spec->mPeerAddr;
  bkCTCPMakeConnected(this, conn);
  return conn;
}

BkRtn bkCTCPEntityPushIn(BkCTCPEntity* pEntity, BkCTCPConnSpec* spec, BkCTCPConn** ppConn) {
  BKCTCP_START(SRC, "bkCTCPEntityPushIn");
  if (pEntity == nullptr || spec == nullptr || ppConn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPEntitPushIn : null input(%p,%p,%p)", static_cast<void*>(pEntity),
         static_cast<void*>(spec), static_cast<void*>(ppConn));
    return bkRtn_BADARG;
  }
  *ppConn = nullptr;
  BkCTCPConn* conn = pEntity->mPushIn(spec);
  if (conn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPEntityPushIn : push in spec(%s) fail", bkCTCPConnSpec2Str(spec));
    return bkRtn_BADVAL;
  }
  *ppConn = conn;
  BKCTCP_END(SRC, "bkCTCPEntityPushIn");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPEntitySetConn(BkCTCPEntity* pEntity, BkCTCPConn* pConn, int objFd,
                          BkCTCPConn** ppNewConn) {
  BKCTCP_START(SRC, "bkCTCPEntitySetConn");
  if (pEntity == nullptr || pConn == nullptr || ppNewConn == nullptr) {
    ULOG(L_MIN, APP, SRC, "Input param NULL");
    return bkRtn_BADARG;
  }
  BkCTCPConn copy;
  memcpy(static_cast<void*>(&copy), static_cast<const void*>(pConn), sizeof(copy));
  copy.mEntity = pEntity;
  copy.mFd = objFd;
  copy.mSensorRdFd = nullptr;
  copy.mSensorWrFd = nullptr;
  copy.mSensorTimer = nullptr;
  copy.mSoftTmID = 0;
  copy.mMsg = nullptr;
  void* ptr = nullptr;
  xui32 idx = 0;
  BkCTCPConn* conn = pEntity->mConnArray->mSet(&copy, &ptr, &idx);
  if (conn == nullptr) {
    ULOG(L_MIN, APP, SRC, "pEntity->mConnArray->mSet() Fail. err(%s)", errorData.string);
    return bkRtn_BADVAL;
  }
  if (pEntity->mAttachSlot(conn, idx, ptr) != uTrue) {
    ULOG(L_MIN, APP, SRC, "pEntity->mConnArray->mSet() msg Fail. err(%s)", errorData.string);
    // The descriptor stays with the caller: release the slot only.
    conn->mFd = -1;
    conn->mCleanData();
    return bkRtn_BADVAL;
  }
  bkCTCPMakeConnected(pEntity, conn);
  *ppNewConn = conn;
  BKCTCP_END(SRC, "bkCTCPEntitySetConn");
  return bkRtn_SUCCESS;
}
