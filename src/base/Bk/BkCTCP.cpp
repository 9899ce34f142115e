// TCP connection engine: entity creation, connection records and keys,
// lookups, accessors, descriptions and texts; the connection array's slot
// creation and the per-slot message buffers.
#include <cstdio>
#include <cstring>
#include <new>

#include "BkCTCPPriv.h"
#include "BkTTm.h"
#include "GenErr.h"

using namespace bkctcp;

namespace {
// Source tag passed to every ULOG call in this file.
constexpr const char* SRC = "BkCTCP";

// Generation of the next magic key, shared by all entities of the process.
xui32 g_BkCTCPMagicGen = 0;

// Indexed by the numeric BkCTCPState value: bkCTCPState2Str accepts 0 to 9 only, so this table
// must keep exactly ten entries in enum order; entry 8 is itself "Unknown".
const char* const s_stateText[] = {"bkCTCPStateINIT",     "bkCTCPStateCONNECTED",
                                   "bkCTCPStateLISTEN",   "bkCTCPStateCLOSE",
                                   "bkCTCPStateABORT",    "bkCTCPStateCANCEL",
                                   "bkCTCPStateOVERFLOW", "bkCTCPStateFDMAX",
                                   "Unknown",             "bkCTCPStateBADDATA"};

// Copies a constant text into the caller's room, or hands out the constant.
char* textOut(const char* text, BkCTCPText* room) {
  // Without a room the shared constant is returned, cast to non-const, so such a caller must not
  // write into it; with a room the text is copied and cut to BkCTCPText::SIZE - 1 characters.
  if (room == nullptr) return const_cast<char*>(text);
  snprintf(room->mText, BkCTCPText::SIZE, "%s", text);
  return room->mText;
}
}  // namespace

// ---------------------------------------------------------------------------
// Message buffers

BkCTCPMsg::BkCTCPMsg(xui32 headLen, xui32 buffLen, xui32 queueLen, xui16 ttl, xui32 poolGrowNum)
    : mHeadLen(headLen),
      mReadBuffLen(buffLen),
      mWriteBuffLen(buffLen),
      mReadHeadTPKT(nullptr),
      mReadBuff(nullptr),
      mReadPktLen(0),
      mDoingRead(0),
      mDoingWrite(0),
      mReadRestHeadLen(0),
      mReadBodyLen(0),
      mReadRestLen(0),
      mWriteRestLen(0),
      mWritePktLen(0),
      mWriteBuff(nullptr),
      mOutgoingMsg(nullptr) {
  // Each buffer is buffLen + 1 bytes, and mInitMsg clears that extra byte too. Allocation uses
  // nothrow, so a failure leaves a null pointer here instead of throwing; mIsValid reports it, and
  // mAttachSlot refuses such a slot.
  mReadBuff = new (std::nothrow) char[static_cast<size_t>(buffLen) + 1];
  mWriteBuff = new (std::nothrow) char[static_cast<size_t>(buffLen) + 1];
  // The pool holds the outgoing messages: queueLen entries, ttl, growing by poolGrowNum. The grow
  // callback is installed only when the pool was allocated.
  mOutgoingMsg = new (std::nothrow)
      GenPool(queueLen, ttl, poolGrowNum, 0, 0, 0, nullptr, 0, nullptr, 0);
  if (mOutgoingMsg != nullptr) mOutgoingMsg->mGrowNotifyFn = bkCTCPOutBuffGrowNotifyFn;
  // The read buffer's first bytes double as the TPKT head view; it is null when the read buffer
  // failed.
  mReadHeadTPKT = reinterpret_cast<BkCTCPHeadTPKT*>(mReadBuff);
  mInitMsg();
}

// delete on a null pointer does nothing, so a partly built object is torn down the same way.
BkCTCPMsg::~BkCTCPMsg() {
  delete[] mReadBuff;
  delete[] mWriteBuff;
  delete mOutgoingMsg;
  mReadBuff = nullptr;
  mWriteBuff = nullptr;
  mOutgoingMsg = nullptr;
  mReadHeadTPKT = nullptr;
}

// Resets all read and write progress. It runs at construction and again each time mAttachSlot
// hands the slot to a connection, so a reused slot starts with no leftover bytes and an empty
// outgoing pool.
void BkCTCPMsg::mInitMsg() {
  mReadPktLen = 0;
  mDoingRead = 0;
  mDoingWrite = 0;
  mReadRestHeadLen = 0;
  mReadBodyLen = 0;
  mReadRestLen = 0;
  mWriteRestLen = 0;
  mWritePktLen = 0;
  if (mReadBuff != nullptr) memset(mReadBuff, 0, static_cast<size_t>(mReadBuffLen) + 1);
  if (mWriteBuff != nullptr) memset(mWriteBuff, 0, static_cast<size_t>(mWriteBuffLen) + 1);
  if (mOutgoingMsg != nullptr && mOutgoingMsg->mIsValid == uTrue) mOutgoingMsg->mClean();
}

// uTrue only when both buffers and the pool exist and the pool reports itself valid.
Boolean BkCTCPMsg::mIsValid() const {
  return (mReadBuff != nullptr && mWriteBuff != nullptr && mOutgoingMsg != nullptr &&
          mOutgoingMsg->mIsValid == uTrue)
             ? uTrue
             : uFalse;
}

// Called by the pool when it grows. mAttachSlot stores the owning connection in mUserPtr; without
// one only a CRIT line is logged. An entity grow callback, when set, replaces the log line.
void bkCTCPOutBuffGrowNotifyFn(void* gen, int oldMaxEleNum) {
  GenPool* pool = static_cast<GenPool*>(gen);
  if (pool == nullptr) return;
  BkCTCPConn* conn = static_cast<BkCTCPConn*>(pool->mUserPtr);
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, " Unknown TCP OutgoingMsg Grow (%d) = > (%d)", oldMaxEleNum,
         static_cast<int>(pool->mQueueSize));
    return;
  }
  BkCTCPEntity* entity = conn->mEntity;
  if (entity != nullptr && entity->mOutBuffGrowNotifyFn != nullptr) {
    entity->mOutBuffGrowNotifyFn(entity, conn, oldMaxEleNum);
    return;
  }
  ULOG(L_CRIT, APP, SRC, "TCP[%s] OutgoingMsg Grow (%d) => (%d)", conn->mPrintInfo(), oldMaxEleNum,
       static_cast<int>(pool->mQueueSize));
}

// ---------------------------------------------------------------------------
// Connection array

void bkCTCPConnArrayNewFn(void* cArrayEle, void* userArg) {
  // Called by the connection array for each new slot, with the entity as userArg (see the array's
  // construction), which is why the entity's sizes must be final first. A message that exists but
  // has failed buffers is still stored; mAttachSlot checks its validity later.
  BkCTCPConnArrayEle* ele = static_cast<BkCTCPConnArrayEle*>(cArrayEle);
  BkCTCPEntity* entity = static_cast<BkCTCPEntity*>(userArg);
  if (ele == nullptr || entity == nullptr) return;
  BkCTCPMsg* msg = new (std::nothrow)
      BkCTCPMsg(entity->mHeadLen, entity->mBuffLen, entity->mQueueLen,
                static_cast<xui16>(entity->mTTL), entity->mPoolGrowNum);
  if (msg == nullptr) {
    ULOG(L_CRIT, APP, SRC, "bkCTCPConnArrayNewFn] new BkCTCPMsg(%u) Fail", entity->mBuffLen);
    return;
  }
  // The slot keeps the buffers in mPtr; the entity destructor frees them through that pointer, not
  // through the connection.
  ele->mPtr = msg;
  ele->mObj.mMsg = msg;
}

// ---------------------------------------------------------------------------
// Connection records

void BkCTCPConn::mInitConn(BkWorld* world) {
  // Zeroes every field of the record, so pointers start null and counters at zero; fd -1 then
  // marks that no socket is open.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  mState = bkCTCPStateINIT;
  mFd = -1;
  mOnePollRcvNum = 1;
  mWorld = world;
  // Lookup hints: passive (bindable) addresses, either IP family, stream sockets.
  mHints.ai_flags = AI_PASSIVE;
  mHints.ai_family = AF_UNSPEC;
  mHints.ai_socktype = SOCK_STREAM;
}

// Key = process-wide generation in the high 32 bits and slot index in the low 32 bits; e.g.
// generation 5 and slot 3 give 0x0000000500000003. The generation rises on every attach, so a
// reused slot gets a new key and bkCTCPFindConn rejects keys from its earlier connections.
void BkCTCPConn::mSetIndex(unsigned int idx) {
  mArrId = idx;
  mMagicKey = (static_cast<BkCTCPMagicKey>(g_BkCTCPMagicGen) << 32) | idx;
  ++g_BkCTCPMagicGen;
}

// Returns one static buffer that the next call overwrites, cut at 511 characters; each call also
// logs the text at debug level.
char* BkCTCPConn::mPrintInfo() {
  static char s_info[512];
  char loc[ADDR_ROOM];
  char peer[ADDR_ROOM];
  BkCTCPText choice;
  BkCTCPText state;
  addrText(mConnType, &mLocAddr, loc);
  addrText(mConnType, &mPeerAddr, peer);
  snprintf(s_info, sizeof(s_info),
           "TY(%s) ipmode(%s) choice(%s) state(%s) local(%s) peer(%s) fd(%d) aidx(%d)",
           connTypeStr(mConnType), ipModeStr(mIPvMode), bkCTCPChoice2Str(mChoice, &choice),
           bkCTCPState2Str(mState, &state), loc, peer, mFd, static_cast<int>(mArrId));
  ULOG(L_DEB0, LIBBK, SRC, "BkCTCPConn::mPrintInfo] info(%s)", s_info);
  return s_info;
}

// ---------------------------------------------------------------------------
// Entity

BkCTCPEntity::BkCTCPEntity(BkWorld* world, BkCTCPEntityType entType, BkCTCPHandleRead handleRead,
                           BkCTCPHandleEvent handleEvent, void* userPtr, BkCTCPInitOpt* opt)
    : mWorld(nullptr),
      mEntType(entType),
      mHandleRead(nullptr),
      mHandleEvent(nullptr),
      mUserPtr(nullptr),
      mConnArray(nullptr),
      mBuffLen(0),
      mQueueLen(0),
      mTTL(0),
      mPoolGrowNum(0),
      mMaxReadHandleBufSize(0),
      mMaxWriteHandleBufSize(0),
      mHeadLen(0),
      mHandleHead(nullptr),
      mSoftIntv(0),
      mSockBuffLen(0),
      mOnePollRcvNum(0),
      mIsValid(uFalse),
      mOutBuffGrowNotifyFn(nullptr),
      mIsSoftClose(uFalse) {
  // Every field the slots read is final before the array builds them.
  mWorld = world;
  mEntType = entType;
  mHandleRead = handleRead;
  mHandleEvent = handleEvent;
  mUserPtr = userPtr;
  mPoolGrowNum = opt->mPoolGrowNum;
  mSockBuffLen = opt->mSockBuffLen;
  mOnePollRcvNum = opt->mOnePollRcvNum;
  mOutBuffGrowNotifyFn = opt->mOutBuffGorwNotifyFn;
  mMaxReadHandleBufSize = opt->mMaxReadHandleBufSize;
  mMaxWriteHandleBufSize = opt->mMaxReadHandleBufSize;
  // TPKT heads are 4 bytes and a headless entity reads none; only other entity kinds take their
  // head length and head handler from the options.
  if (entType == bkCTCPEntityTPKT) {
    mHeadLen = 4;
  } else if (entType == bkCTCPEntityNoHead) {
    mHeadLen = 0;
  } else {
    mHeadLen = opt->mHeadLen;
    mHandleHead = opt->mHandleHead;
  }
  // Buffer size is the smaller of the requested size and the read limit; with the defaults,
  // min(1024, 65000) = 1024. A TPKT entity asking for 2 bytes is then raised to 4.
  mBuffLen = opt->mBuffLen < mMaxReadHandleBufSize ? opt->mBuffLen : mMaxReadHandleBufSize;
  // A head is always read into the buffer before its body length is known,
  // and a raw read into an empty buffer would look like the peer's close.
  if (mBuffLen < mHeadLen) mBuffLen = mHeadLen;
  if (mBuffLen == 0) mBuffLen = 1;
  mQueueLen = opt->mQueueLen;

  // The entity itself is the user argument that bkCTCPConnArrayNewFn receives for each slot it
  // builds.
  mConnArray = new (std::nothrow)
      BkCTCPConnArray(opt->mMaxEleNum, opt->mGrowNum, bkCTCPConnArrayNewFn, this, nullptr, uFalse);

  // With soft close, the world's timer is initialised at 10 ms resolution; its result is not
  // checked.
  mSoftIntv = BK_CTCP_SOFT_INTV;
  mIsSoftClose = opt->mSoftClose;
  if (mIsSoftClose == uTrue) (void)bkMTmInit(mWorld, TTM_10Msec);
  // Set even when the array allocation failed; bkCTCPInit checks the array separately.
  mIsValid = uTrue;
}

BkCTCPEntity::~BkCTCPEntity() {
  if (mConnArray != nullptr) {
    // Walks every slot up to mMaxEleNum, used or not, since each built slot owns a message object.
    // The connection's mMsg is cleared before mClean runs, and soft close is switched off for
    // connections still in use.
    for (xui32 i = 0; i < mConnArray->mMaxEleNum; ++i) {
      BkCTCPConnArrayEle* ele = mConnArray->mArray != nullptr ? mConnArray->mArray[i] : nullptr;
      if (ele == nullptr) continue;
      BkCTCPConn* conn = &ele->mObj;
      // The buffers belong to the slot, whether or not a connection still
      // points at them.
      BkCTCPMsg* msg = static_cast<BkCTCPMsg*>(ele->mPtr);
      delete msg;
      ele->mPtr = nullptr;
      conn->mMsg = nullptr;
      if (ele->mIsUsed == uTrue) {
        conn->mIsSoftClose = uFalse;
        conn->mClean();
      }
    }
    delete mConnArray;
    mConnArray = nullptr;
  }
  mIsValid = uFalse;
}

// Binds a slot's record to this entity and gives it its index and a new magic key, even when it
// then fails. It fails with mMsg null when the slot has no valid buffers; on success the buffers
// are reset and the pool's user pointer names this connection for grow notices.
Boolean BkCTCPEntity::mAttachSlot(BkCTCPConn* conn, xui32 idx, void* ptr) {
  conn->mEntity = this;
  conn->mSetIndex(idx);
  conn->mMsg = static_cast<BkCTCPMsg*>(ptr);
  if (conn->mMsg == nullptr || conn->mMsg->mIsValid() != uTrue) {
    conn->mMsg = nullptr;
    return uFalse;
  }
  conn->mMsg->mInitMsg();
  conn->mMsg->mOutgoingMsg->mUserPtr = conn;
  return uTrue;
}

// Only slots below mMaxEleId (and within mMaxEleNum) that are in use are logged; the record's
// address is printed cut to an unsigned int.
void BkCTCPEntity::mPrintConn() {
  if (mConnArray == nullptr) return;
  for (xui32 i = 0; i < mConnArray->mMaxEleId && i < mConnArray->mMaxEleNum; ++i) {
    BkCTCPConnArrayEle* ele = mConnArray->mArray[i];
    if (ele == nullptr || ele->mIsUsed != uTrue) continue;
    BkCTCPConn* c = &ele->mObj;
    BkCTCPText state;
    BkCTCPText choice;
    char peer[ADDR_ROOM];
    ULOG(L_INFO, LIBBK, SRC,
         "idx[%d] ipmode(%s),state(%s),choice(%s),conn(%x),type(%s),H(%s),P(%d),Peer(%s),fd(%d)",
         static_cast<int>(i), ipModeStr(c->mIPvMode), bkCTCPState2Str(c->mState, &state),
         bkCTCPChoice2Str(c->mChoice, &choice),
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(c)), connTypeStr(c->mConnType),
         c->mHostName, c->mPortNum, addrText(c->mConnType, &c->mPeerAddr, peer), c->mFd);
  }
}

// ---------------------------------------------------------------------------
// Entity operations

BkRtn bkCTCPInitOptSetDefault(BkCTCPInitOpt* opt) {
  // Soft close is on by default, so entities built from defaults initialise the timer.
  BKCTCP_START(SRC, "bkCTCPInitOptSetDefault");
  if (opt == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInitOptSetDefault : null input");
    return bkRtn_BADARG;
  }
  opt->mMaxEleNum = 20;
  opt->mGrowNum = 20;
  opt->mBuffLen = 1024;
  opt->mQueueLen = 65536;
  opt->mHandleHead = nullptr;
  opt->mHeadLen = 0;
  opt->mPoolGrowNum = 65536;
  opt->mMaxReadHandleBufSize = 65000;
  opt->mSockBuffLen = 256000;
  opt->mOnePollRcvNum = 1;
  opt->mOutBuffGorwNotifyFn = nullptr;
  opt->mSoftClose = uTrue;
  BKCTCP_END(SRC, "bkCTCPInitOptSetDefault");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPInit(BkWorld* world, BkCTCPEntityType entType, BkCTCPHandleRead handleRead,
                 BkCTCPHandleEvent handleEvent, void* userPtr, BkCTCPInitOpt* opt,
                 BkCTCPEntity** newEntity) {
  BKCTCP_START(SRC, "bkCTCPInit");
  if (world == nullptr || newEntity == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInit : null input(%p,%p)", static_cast<void*>(world),
         static_cast<void*>(newEntity));
    return bkRtn_BADARG;
  }
  // Stack defaults stand in when no options are given; the entity copies what it needs, so the
  // local does not outlive the call.
  BkCTCPInitOpt defaults;
  if (opt == nullptr) {
    bkCTCPInitOptSetDefault(&defaults);
    opt = &defaults;
  }
  // The receive state counts missing head bytes in 16 bits.
  if (entType != bkCTCPEntityTPKT && entType != bkCTCPEntityNoHead && opt->mHeadLen > 0xFFFF) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInit : invalid head length(%u)", opt->mHeadLen);
    return bkRtn_BADARG;
  }
  BkCTCPEntity* entity =
      new (std::nothrow) BkCTCPEntity(world, entType, handleRead, handleEvent, userPtr, opt);
  // On failure the partial entity is deleted and *newEntity is left unchanged.
  if (entity == nullptr || entity->mConnArray == nullptr ||
      entity->mConnArray->mIsValid != uTrue) {
    ULOG(L_CRIT, APP, SRC, "bkCTCPInit : connection array(%u,%u) Fail", opt->mMaxEleNum,
         opt->mGrowNum);
    delete entity;
    return bkRtn_BADVAL;
  }
  *newEntity = entity;
  BKCTCP_END(SRC, "bkCTCPInit");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPDestroy(BkCTCPEntity* pEntity) {
  BKCTCP_START(SRC, "bkCTCPDestroy");
  if (pEntity == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPDestroy : null input");
    return bkRtn_BADARG;
  }
  // The caller's pointer dangles after this call.
  delete pEntity;
  BKCTCP_END(SRC, "bkCTCPDestroy");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPGetUserPtr(BkCTCPEntity* pEntity, void** ppUserPtr) {
  BKCTCP_START(SRC, "bkCTCPGetUserPtr");
  if (pEntity == nullptr || ppUserPtr == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPGetUserPtr : null input");
    return bkRtn_BADARG;
  }
  *ppUserPtr = pEntity->mUserPtr;
  BKCTCP_END(SRC, "bkCTCPGetUserPtr");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPGetHoldConnNum(BkCTCPEntity* pEntity, unsigned int* pHoldNum) {
  BKCTCP_START(SRC, "bkCTCPGetHoldConnNum");
  if (pEntity == nullptr || pHoldNum == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPGenHoldConnNum] pEntity(%p) or pHoldNum(%p) is null",
         static_cast<void*>(pEntity), static_cast<void*>(pHoldNum));
    return bkRtn_BADARG;
  }
  if (pEntity->mConnArray == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPGetHoldConnNum] pEntity->mConnArray is NULL");
    return bkRtn_BADVAL;
  }
  *pHoldNum = pEntity->mConnArray->mHoldNum;
  ULOG(L_DEB3, LIBBK, SRC, "bkCTCPGetHoldConnNum] HoldNum : %d", static_cast<int>(*pHoldNum));
  BKCTCP_END(SRC, "bkCTCPGetHoldConnNum");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPFindConn(BkCTCPEntity* pEntity, BkCTCPMagicKey key, BkCTCPConn** ppConn) {
  BKCTCP_START(SRC, "bkCTCPFindConn");
  if (pEntity == nullptr || ppConn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPFindConn : null input(%p,%p)", static_cast<void*>(pEntity),
         static_cast<void*>(ppConn));
    return bkRtn_BADARG;
  }
  if (pEntity->mConnArray == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPFindConn : invalid pEntity(%p). mConnArray is null",
         static_cast<void*>(pEntity));
    return bkRtn_BADVAL;
  }
  // The low 32 bits locate the slot; the full key is then compared so that a key left from an
  // earlier connection in the same slot fails.
  xui32 idx = static_cast<xui32>(key & 0xFFFFFFFFull);
  BkCTCPConn* conn = nullptr;
  if (pEntity->mConnArray->mFind(idx, &conn, nullptr) != uTrue) {
    ULOG(L_MIN, APP, SRC, "bkCTCPFindConn : invalid key (%u). err(%s)", idx, errorData.string);
    return bkRtn_BADVAL;
  }
  *ppConn = conn;
  if (conn->mMagicKey != key) {
    ULOG(L_MIN, APP, SRC, "bkCTCPFindConn :(%s) have different magic key(0x%llx) != (0x%llx)",
         conn->mPrintInfo(), static_cast<unsigned long long>(conn->mMagicKey),
         static_cast<unsigned long long>(key));
    return bkRtn_BADVAL;
  }
  BKCTCP_END(SRC, "bkCTCPFindConn");
  return bkRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Connection accessors

BkRtn bkCTCPConnGetMagicKey(BkCTCPConn* pConn, BkCTCPMagicKey* key) {
  BKCTCP_START(SRC, "bkCTCPConnGetMagicKey");
  if (pConn == nullptr || key == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetMagicKey : null input(%p,%p)", static_cast<void*>(pConn),
         static_cast<void*>(key));
    return bkRtn_BADARG;
  }
  *key = pConn->mMagicKey;
  BKCTCP_END(SRC, "bkCTCPConnGetMagicKey");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPConnGetInfo(BkCTCPConn* pConn, BkCTCPConnInfo* info) {
  BKCTCP_START(SRC, "bkCTCPConnGetInfo");
  if (pConn == nullptr || info == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetInfo : null input(%p,%p)", static_cast<void*>(pConn),
         static_cast<void*>(info));
    return bkRtn_BADARG;
  }
  info->mLocAddr = pConn->mLocAddr;
  info->mPeerAddr = pConn->mPeerAddr;
  info->mChoice = pConn->mChoice;
  info->mState = pConn->mState;
  info->mType = pConn->mConnType;
  info->mUserPtr = pConn->mUserPtr;
  info->mFd = pConn->mFd;
  info->mHostName = pConn->mHostName;
  info->mLocalHostName = pConn->mLocalHostName;
  info->mPortNum = pConn->mPortNum;
  info->mIPvMode = pConn->mIPvMode;
  BKCTCP_END(SRC, "bkCTCPConnGetInfo");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPConnGetUserPtr(BkCTCPConn* pConn, void** ppUserPtr) {
  BKCTCP_START(SRC, "bkCTCPConnGetUserPtr");
  if (pConn == nullptr || ppUserPtr == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetUserPtr : null input(%p,%p)", static_cast<void*>(pConn),
         static_cast<void*>(ppUserPtr));
    return bkRtn_BADARG;
  }
  *ppUserPtr = pConn->mUserPtr;
  BKCTCP_END(SRC, "bkCTCPConnGetUserPtr");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPConnSetUserPtr(BkCTCPConn* pConn, void* pUserPtr) {
  BKCTCP_START(SRC, "bkCTCPConnSetUserPtr");
  // A null user pointer is rejected, so this call cannot clear a connection's user pointer.
  if (pConn == nullptr || pUserPtr == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSetUserPtr : null input(%p,%p)", static_cast<void*>(pConn),
         pUserPtr);
    return bkRtn_BADARG;
  }
  pConn->mUserPtr = pUserPtr;
  BKCTCP_END(SRC, "bkCTCPConnSetUserPtr");
  return bkRtn_SUCCESS;
}

// With a usable buffer the text is copied there (cut to buffLen - 1) and the buffer is returned;
// otherwise the result is mPrintInfo's static buffer, valid until the next call. A null connection
// gives an empty text.
char* bkCTCPConnPrintInfo(BkCTCPConn* pConn, char* buffer, unsigned int buffLen) {
  static char s_empty[1] = {'\0'};
  BKCTCP_START(SRC, "bkCTCPConnPrintInfo");
  if (pConn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnPrintInfo : null input");
    if (buffer != nullptr && buffLen > 0) {
      buffer[0] = '\0';
      return buffer;
    }
    return s_empty;
  }
  char* text = pConn->mPrintInfo();
  if (buffer != nullptr && buffLen > 0) {
    snprintf(buffer, buffLen, "%s", text);
    text = buffer;
  }
  BKCTCP_END(SRC, "bkCTCPConnPrintInfo");
  return text;
}

int bkCTCPConnGetSize() { return static_cast<int>(sizeof(BkCTCPConn)); }

char* bkCTCPState2Str(BkCTCPState state, BkCTCPText* strState) {
  int s = static_cast<int>(state);
  // Values outside 0 to 9 give "Unknown", the same as state 8.
  const char* text = (s >= 0 && s <= 9) ? s_stateText[s] : "Unknown";
  return textOut(text, strState);
}

// Only the server, GClient and client choices have names; every other value prints "Unknown".
char* bkCTCPChoice2Str(BkCTCPChoice choice, BkCTCPText* strChoice) {
  const char* text = "Unknown";
  switch (choice) {
    case bkCTCPChoiceServer:
      text = "Server";
      break;
    case bkCTCPChoiceGClient:
      text = "GClient";
      break;
    case bkCTCPChoiceClient:
      text = "Client";
      break;
    default:
      break;
  }
  return textOut(text, strChoice);
}
