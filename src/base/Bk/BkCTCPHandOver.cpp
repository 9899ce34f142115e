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

// The result lives in one static 256-byte buffer that each call overwrites, so the text is valid
// only until the next call. snprintf truncates longer text, and a null spec gives an empty string.
char* bkCTCPConnSpec2Str(BkCTCPConnSpec* connSpec) {
  static char s_text[256];
  if (connSpec == nullptr) {
    s_text[0] = '\0';
    return s_text;
  }
  char loc[ADDR_ROOM];
  char peer[ADDR_ROOM];
  BkCTCPText choice;
  BkCTCPText state;
  snprintf(s_text, sizeof(s_text), "fd(%d) loc(%s) peer(%s) ty(%s) ch(%s) st(%s)", connSpec->mFd,
           addrText(connSpec->mType, &connSpec->mLocAddr, loc), addrText(connSpec->mType, &connSpec->mPeerAddr, peer),
           connTypeStr(connSpec->mType), bkCTCPChoice2Str(connSpec->mChoice, &choice),
           bkCTCPState2Str(connSpec->mState, &state));
  return s_text;
}

// Only a CONNECTED connection that still has an entity can be taken out. Its fd, addresses,
// choice, state and type go into connSpec. After that, the open descriptor is held only by the
// caller through connSpec.
BkRtn bkCTCPEntityTakeOut(BkCTCPEntity* pEntity, BkCTCPConn* pConn, BkCTCPConnSpec* connSpec) {
  BKCTCP_START(SRC, "bkCTCPEntityTakeOut");
  if (pEntity == nullptr || pConn == nullptr || connSpec == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPEntityTakeOut : null input(%p,%p,%p)", static_cast<void*>(pEntity),
         static_cast<void*>(pConn), static_cast<void*>(connSpec));
    return bkRtn_BADARG;
  }
  if (pConn->mState != bkCTCPStateCONNECTED || pConn->mEntity == nullptr) {
    BkCTCPText st;
    ULOG(L_MIN, APP, SRC, "bkCTCPEntityTakeOut : invalid conn state(%s)",
         bkCTCPState2Str(pConn->mState, &st));
    return bkRtn_BADVAL;
  }
  connSpec->mFd = pConn->mFd;
  connSpec->mLocAddr = pConn->mLocAddr;
  connSpec->mPeerAddr = pConn->mPeerAddr;
  connSpec->mChoice = pConn->mChoice;
  connSpec->mState = pConn->mState;
  connSpec->mType = pConn->mConnType;
  // A soft close in its grace time must not fire on a slot that is no longer
  // this connection's.
  if (pConn->mSoftTmID != 0) {
    (void)bkMTmCancel(pConn->mWorld, pConn->mSoftTmID);
    pConn->mSoftTmID = 0;
  }
  // mCleanData frees the slot, buffer and sensors and sets mFd to -1 without closing it, so the
  // socket stays open.
  pConn->mCleanData();
  BKCTCP_END(SRC, "bkCTCPEntityTakeOut");
  return bkRtn_SUCCESS;
}

// Rejects a negative fd, reserves a slot, fills the connection from the spec with default retry
// values and soft close on, and then makes it connected. A TCP connection takes its local host
// name and port from the local address. A Unix connection takes both names from the socket paths
// and has port 0.
BkCTCPConn* BkCTCPEntity::mPushIn(BkCTCPConnSpec* connSpec) {
  if (connSpec->mFd < 0) {
    ULOG(L_MIN, APP, SRC, "mPushIn : invalid fd(%d)<0 ", connSpec->mFd);
    return nullptr;
  }
  void* ptr = nullptr;
  xui32 idx = 0;
  // The idx and ptr returned here are what mAttachSlot needs to tie the connection to its slot.
  BkCTCPConn* conn = mConnArray->mPreSet(&idx, &ptr);
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "mPushIn : mConnArray->mPreSet() Fail. err(%s)", errorData.string);
    return nullptr;
  }
  conn->mInitConn(mWorld);
  conn->mConnType = connSpec->mType;
  conn->mFd = connSpec->mFd;
  if (mAttachSlot(conn, idx, ptr) != uTrue) {
    // The socket stays with the caller: release the slot only.
    ULOG(L_CRIT, APP, SRC, "mPushIn : slot(%u) has no message buffers", idx);
    conn->mFd = -1;
    conn->mCleanData();
    return nullptr;
  }
  conn->mIsSoftClose = uTrue;
  conn->mOnePollRcvNum = mOnePollRcvNum;
  if (connSpec->mType == bkCTCPConnTypeTCP) {
    BkAddr loc = connSpec->mLocAddr.mBkAddr;
    loc.mGetAddrStr(conn->mLocalHostName, BK_CTCP_NAME_LEN);
    conn->mPortNum = loc.mGetPort();
  } else {
    setName(conn->mLocalHostName, connSpec->mLocAddr.mUnAddr.sun_path);
    setName(conn->mHostName, connSpec->mPeerAddr.mUnAddr.sun_path);
    conn->mPortNum = 0;
  }
  conn->mPri = 1;
  conn->mUserPtr = nullptr;
  conn->mRetryNum = 0;
  conn->mRetryTout = 1000;
  conn->mInprogressRetryTout = 1;
  conn->mInprogressRetryVal = 0;
  conn->mInprogressRetryCount = g_BkCTCPInprogressToutListSize;
  conn->mChoice = connSpec->mChoice;
  conn->mLocAddr = connSpec->mLocAddr;
  conn->mPeerAddr = connSpec->mPeerAddr;
  bkCTCPMakeConnected(this, conn);
  return conn;
}

BkRtn bkCTCPEntityPushIn(BkCTCPEntity* pEntity, BkCTCPConnSpec* connSpec, BkCTCPConn** ppConn) {
  BKCTCP_START(SRC, "bkCTCPEntityPushIn");
  if (pEntity == nullptr || connSpec == nullptr || ppConn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPEntitPushIn : null input(%p,%p,%p)", static_cast<void*>(pEntity),
         static_cast<void*>(connSpec), static_cast<void*>(ppConn));
    return bkRtn_BADARG;
  }
  *ppConn = nullptr;
  BkCTCPConn* conn = pEntity->mPushIn(connSpec);
  if (conn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPEntityPushIn : push in spec(%s) fail", bkCTCPConnSpec2Str(connSpec));
    return bkRtn_BADVAL;
  }
  *ppConn = conn;
  BKCTCP_END(SRC, "bkCTCPEntityPushIn");
  return bkRtn_SUCCESS;
}

// Builds a new connection in pEntity from pConn as a template, using objFd as the descriptor;
// pConn itself is not changed. Unlike push-in, *ppNewConn is left untouched on failure, and objFd
// is not range-checked.
BkRtn bkCTCPEntitySetConn(BkCTCPEntity* pEntity, BkCTCPConn* pConn, int objFd,
                          BkCTCPConn** ppNewConn) {
  BKCTCP_START(SRC, "bkCTCPEntitySetConn");
  if (pEntity == nullptr || pConn == nullptr || ppNewConn == nullptr) {
    ULOG(L_MIN, APP, SRC, "Input param NULL");
    return bkRtn_BADARG;
  }
  BkCTCPConn copy;
  // The byte copy brings over every field, including state, addresses, choice and names. The lines
  // after it clear the sensors, grace timer and buffer that belong to pConn, so the two
  // connections share no registrations.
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
  // mSet stores the copy into a free slot and returns the stored connection, not &copy.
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
