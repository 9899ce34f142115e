// The message factory: start-up, message records, ids, create, find,
// delete, grow, count and the header-store adaptation after registrations.
#include "SipMsgFactory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ApGlb.h"
#include "GenErr.h"
#include "GenSList.h"
#include "SipMsgLog.h"
#include "SipMsgParser.h"

const char* const g_sipMsgSrc = "SipMsgFactory";

SipMsgFactory* SipMsgFactory::sFactory = nullptr;

// Logs the field as "is zero" even when it is a null pointer, and hands back whatever code the
// caller passes, so one helper serves every argument check.
SipRtn sipMsgNull(const char* fn, const char* what, SipRtn rtn) {
  SIP_MSG_MIN("%s : Invalid input. %s is zero.", fn, what);
  return rtn;
}

namespace {

// Fills *tv only on success; nanoseconds are truncated to microseconds, so 1,999,999 ns becomes
// 1999 µs. It returns -1 with *tv untouched when the clock fails, which mInit turns into
// sipRtn_InternalErr.
int sMonotonic(timeval* tv) {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return -1;
  tv->tv_sec = ts.tv_sec;
  tv->tv_usec = ts.tv_nsec / 1000;
  return 0;
}

// A fresh arena of `len` bytes with the store's pointer records; null after
// the caller's line.
char* sNewSList(xui32 len) {
  // Null comes back both when malloc fails and when genSlistInit refuses the block; in the second
  // case the block is freed first, so a failed arena leaves nothing allocated.
  char* p = static_cast<char*>(malloc(len));
  if (p == nullptr) return nullptr;
  if (genSlistInit(p, len, SIP_MSG_SLIST_PTRS) != uTrue) {
    free(p);
    return nullptr;
  }
  return p;
}

}  // namespace

// Goes through sGetInstance, so the first call may build the factory. Null restores sMonotonic,
// and when no factory can be built the call does nothing.
void sipMsgSetClock(SipMsgClockFn fn) {
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f != nullptr) f->mClock = (fn != nullptr) ? fn : sMonotonic;
}

// ---------------------------------------------------------------------------
// Message records.

SipRtn SipMsg::mNew(xui32 slistLen, xui32 headerNum) {
  // Steps run in this order so each failure leaves a part null that mInit checks. A failed arena
  // init frees and nulls mSList. A failed header store keeps mHeaderUId null. A failed used-header
  // list keeps mUsedHeader null. The slot then stays unusable instead of half-working.
  mSList = static_cast<char*>(malloc(slistLen));
  if (mSList == nullptr) {
    SIP_MSG_MIN("SipMsg::mNew() malloc(%u) fail. err(%u:%s)", slistLen, errno, strerror(errno));
    return sipRtn_NotAlloc;
  }
  if (genSlistInit(mSList, slistLen, SIP_MSG_SLIST_PTRS) != uTrue) {
    SIP_MSG_MIN("SipMsg::mNew() : slist init(%p, %u) fail. err(%s)", static_cast<void*>(mSList), slistLen,
                errorData.string);
    free(mSList);
    mSList = nullptr;
    return sipRtn_InternalErr;
  }
  // At start-up mRegHeaderNum is still 0, so the first slots get sipMsgPDU_Max entries, and
  // mAdjustMem grows them once the registrations are done.
  xui32 num = (headerNum == 0) ? sipMsgPDU_Max : headerNum;
  SipMsgHeaderUId* h = new (std::nothrow) SipMsgHeaderUId(1, num, "", 1, nullptr, this, mHeaderUIdGrowNotifyFn);
  if (h == nullptr || h->mIsValid != uTrue) {
    SIP_MSG_MIN("SipMsg::mNew() : new SipMsgHeaderUId(%u) fail. err(%s)", num, errorData.string);
    delete h;
    return sipRtn_NotAlloc;
  }
  mHeaderUId = h;
  mMaxUsedHeaderNum = SIP_MSG_USED_HDR_INIT;
  mUsedHeaderNum = 0;
  mUsedHeader = static_cast<xui32*>(malloc(sizeof(xui32) * SIP_MSG_USED_HDR_INIT));
  if (mUsedHeader == nullptr) {
    SIP_MSG_CRIT("<%s>: malloc fail. err(%u:%s)", "SipMsg::mNew", errno, strerror(errno));
    return sipRtn_NotAlloc;
  }
  return sipRtn_OK;
}

// Runs on every mCreate for a reused slot. It clears state rather than reallocating, so the slot's
// arena and header store serve each later message.
SipRtn SipMsg::mInit(SipMsgId id) {
  if (mSList == nullptr) return sipMsgNull("mInit", "mSList");
  if (mHeaderUId == nullptr) return sipMsgNull("mInit", "mHeaderUId");
  if (mUsedHeader == nullptr) return sipMsgNull("mInit", "mUsedHeader");
  mId = id;
  genSlistClean(mSList);
  mSipMessage = nullptr;
  // Only the ids listed in mUsedHeader were ever filled, so resetting those empties the store
  // without walking every registered id. This must run before mUsedHeaderNum is zeroed.
  for (xui32 i = 0; i < mUsedHeaderNum; ++i) mHeaderUId->mReset(static_cast<xi32>(mUsedHeader[i]));
  mUsedHeaderNum = 0;
  mExtHdrList = nullptr;
  mBody.mValue = nullptr;
  mBody.mLength = 0;
  mGetTypeCache = 0;
  // A fresh stamp, with mTreeKinds cleared, makes any tree memo taken for the slot's previous
  // message fail to match this one.
  mStamp = sipMsgNextStamp();
  mTreeKinds = 0;
  SipMsgFactory* f = SipMsgFactory::sFactory;
  // With no factory or no clock set, the monotonic clock is used, so mStartTime is always read
  // from some clock.
  SipMsgClockFn clk = (f != nullptr && f->mClock != nullptr) ? f->mClock : sMonotonic;
  if (clk(&mStartTime) != 0) return sipRtn_InternalErr;
  return sipRtn_OK;
}

// Starts at 0 and pre-increments, so the first stamp is 1 and 0, the initial mStamp of a record,
// is never handed out.
xui64 sipMsgNextStamp() {
  static xui64 sLast = 0;
  return ++sLast;
}

// Picks an invalid memo if one exists, otherwise the valid one with the smallest mLastUse. For
// example, with memos {valid, last use 5}, {invalid}, {valid, 3}, the scan moves to the invalid
// one and stays there, because an invalid pick is never replaced. Only the mTreeMemoNum arenas
// actually allocated are scanned.
char* SipMsgFactory::mCleanScratch() {
  SipMsgTreeMemo* pick = &mTreeMemo[0];
  for (xui32 i = 1; i < mTreeMemoNum; ++i) {
    SipMsgTreeMemo* m = &mTreeMemo[i];
    if (pick->mValid && (!m->mValid || m->mLastUse < pick->mLastUse)) pick = m;
  }
  pick->mValid = false;
  pick->mLastUse = ++mTreeMemoClock;
  // A memo without an arena keeps the current mSList, which is still cleaned below.
  if (pick->mArena != nullptr) mSList = pick->mArena;
  genSlistClean(mSList);
  return mSList;
}

// Without mBuildSList, the returned arena is the freshly cleaned mSList itself, so the matching
// mEndBuild leaves mSList there and the build uses a kept-tree arena.
char* SipMsgFactory::mBeginBuild() {
  char* before = mSList;
  if (mBuildSList == nullptr) {
    mCleanScratch();
    return mSList;
  }
  // Only the build arena is cleaned here, and no memo entry is touched, so every kept tree stays
  // valid across the add.
  mSList = mBuildSList;
  genSlistClean(mSList);
  return before;
}

void SipMsgFactory::mEndBuild(char* before) { mSList = before; }

void SipMsg::mHeaderUIdGrowNotifyFn(void* table, int oldSize) {
  SipMsgHeaderUId* t = static_cast<SipMsgHeaderUId*>(table);
  SIP_MSG_MAJ("MsgHeaderUId  element grow   (%u) => (%u)", static_cast<xui32>(oldSize), t->mMaxBucketNum);
}

// ---------------------------------------------------------------------------
// Factory start-up.

SipMsgFactory* SipMsgFactory::sGetInstance() {
  // Returns an existing factory even when mIsValid is uFalse; an incomplete start-up is never
  // retried.
  if (sFactory != nullptr) return sFactory;
  SipMsgFactory* f = new (std::nothrow) SipMsgFactory();
  if (f == nullptr) return nullptr;
  f->mClock = sMonotonic;
  sFactory = f;  // visible at once to code running during construction
  // Registrations must come before mAdjustMem, because they raise mRegHeaderNum, and mAdjustMem
  // grows every slot's header store up to it. Any failure returns the factory incomplete, with
  // mIsValid still uFalse.
  if (f->mInitMem() != sipRtn_OK) return f;
  if (f->mInitTable() != sipRtn_OK || f->mReg3261Header() != sipRtn_OK || f->mRegExtHeader() != sipRtn_OK)
    return f;
  if (f->mAdjustMem() != sipRtn_OK) return f;
  f->mIsValid = uTrue;
  return f;
}

SipRtn SipMsgFactory::mInitMem() {
  mSListLen = SIP_MSG_SLIST_LEN;
  mSListLen4Dec = SIP_MSG_SLIST_LEN;
  // The table's user pointer is this factory; mMsgUIdUserPtrNewFn reads it back to size each new
  // slot's storage.
  mMsgUId = new (std::nothrow) SipMsgUId(1, 10, "", 10, mMsgUIdUserPtrNewFn, this, mMsgUIdGrowNotifyFn);
  if (mMsgUId == nullptr || mMsgUId->mIsValid != uTrue) {
    SIP_MSG_MIN("mInitMem : new SipMsgUId() fail.err(%s)", errorData.string);
    delete mMsgUId;
    mMsgUId = nullptr;
    return sipRtn_NotAlloc;
  }
  // The encoder treats a value of any other length than SipMsgHeaderKey as an unregistered header.
  const xui32 keyMax = 64, valMax = sizeof(SipMsgHeaderKey);
  mHeaderTable = new (std::nothrow) GenTrie(keyMax, valMax, 128, 128);
  if (mHeaderTable == nullptr || mHeaderTable->mIsValid != uTrue) {
    SIP_MSG_MIN("mInitMem : new GenTrie(%u,%u) fail. err(%s)", keyMax, valMax, errorData.string);
    delete mHeaderTable;
    mHeaderTable = nullptr;
    return sipRtn_NotAlloc;
  }
  mApGlb = apGlbInit(SipMsgParser);
  if (mApGlb == nullptr) {
    SIP_MSG_MIN("mInitMem : apGlbInit(SipMsgParser) fail");
    return sipRtn_NotAlloc;
  }
  mSList = sNewSList(mSListLen);
  if (mSList == nullptr) {
    SIP_MSG_MIN("mInitMem : malloc(%u) fail. err(%u:%s)", mSListLen, errno, strerror(errno));
    return sipRtn_NotAlloc;
  }
  // The other scratch arenas only keep trees for later reads; a message
  // model without them decodes every read.
  mTreeMemo[0].mArena = mSList;
  // Allocation stops at the first failure, leaving fewer than SIP_MSG_TREE_MEMO_NUM arenas;
  // mCleanScratch only scans the first mTreeMemoNum.
  mTreeMemoNum = 1;
  while (mTreeMemoNum < SIP_MSG_TREE_MEMO_NUM) {
    char* a = sNewSList(mSListLen);
    if (a == nullptr) break;
    mTreeMemo[mTreeMemoNum++].mArena = a;
  }
  mBuildSList = sNewSList(mSListLen);  // optional, as the kept-tree arenas
  mSList4Dec = sNewSList(mSListLen4Dec);
  if (mSList4Dec == nullptr) {
    SIP_MSG_MIN("mInitMem : malloc(%u) fail. err(%u:%s)", mSListLen4Dec, errno, strerror(errno));
    return sipRtn_NotAlloc;
  }
  SIP_MSG_INFO("mInitMem : mMsgUId(%p) mHeaderTable(%p) mApGlb(%p) mSList(%p) mSList4Dec(%p) OK",
               static_cast<void*>(mMsgUId), static_cast<void*>(mHeaderTable), static_cast<void*>(mApGlb),
               static_cast<void*>(mSList), static_cast<void*>(mSList4Dec));
  return sipRtn_OK;
}

// Called once per slot as the table creates it. A failed mNew is only logged: the slot is kept,
// and mInit later refuses it, so mCreate on that slot fails.
void SipMsgFactory::mMsgUIdUserPtrNewFn(void* entry, void* table) {
  SipMsgUIdEntry* e = static_cast<SipMsgUIdEntry*>(entry);
  SipMsgFactory* f = static_cast<SipMsgFactory*>(static_cast<SipMsgUId*>(table)->mUserPtr);
  if (f == nullptr) return;
  if (e->mBase.mNew(f->mSListLen, f->mRegHeaderNum) != sipRtn_OK)
    SIP_MSG_MIN("mMsgUIdUserPtrNewFn : SipMsg->mNew(%u) fail", f->mSListLen);
}

void SipMsgFactory::mMsgUIdGrowNotifyFn(void* table, int oldSize) {
  SipMsgUId* t = static_cast<SipMsgUId*>(table);
  SIP_MSG_MAJ("MsgUId  element grow   (%u) => (%u)", static_cast<xui32>(oldSize), t->mMaxBucketNum);
}

GenTrie* SipMsgFactory::mGetHeaderTable() {
  if (mHeaderTable == nullptr) SIP_MSG_MIN("mHeaderTable is NULL");
  return mHeaderTable;
}

// ---------------------------------------------------------------------------
// Messages.

SipRtn SipMsgFactory::mCreate(SipMsgId* id, SipMsg** ppMsg) {
  if (mMsgUId == nullptr) return sipMsgNull("mCreate", "mMsgUId");
  if (id == nullptr) return sipMsgNull("mCreate", "id");
  xi32 uid = 0;
  SipMsg* msg = nullptr;
  // mPreSet both picks the next free slot and marks it used, so a failure in mInit below leaves
  // the slot taken.
  if (mMsgUId->mPreSet(&uid, &msg, nullptr, nullptr) != uTrue) {
    SIP_MSG_MIN("mCreate : assign SipMsg object fail. err(%s)", errorData.string);
    return sipRtn_ResourceLimit;
  }
  SipMsgId newId = static_cast<SipMsgId>(static_cast<xi64>(uid));
  SipRtn rtn = msg->mInit(newId);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("mCreate : pMsg->mInit() Fail");
    return rtn;
  }
  // Caching here lets the caller's next lookup by this id skip the table search.
  mCachedMsg = msg;
  *id = newId;
  if (ppMsg != nullptr) *ppMsg = msg;
  SIP_MSG_DEB3("mCreate : ID(%u)", static_cast<xui32>(newId));
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mFindMsg(SipMsgId id, SipMsg** ppMsg) {
  // The cache compares all 64 bits of the id. The table lookup below keeps only the low 32 bits,
  // so 0x100000005 misses the cache but finds slot 5. A failed table lookup writes no log line.
  if (mCachedMsg != nullptr && mCachedMsg->mId == id) {
    if (ppMsg != nullptr) *ppMsg = mCachedMsg;
    return sipRtn_OK;
  }
  if (mMsgUId == nullptr) {
    genErrSet("mMsgUId is null");
    return sipRtn_BadArg;
  }
  SipMsg* msg = nullptr;
  if (mMsgUId->mFind(static_cast<xi32>(static_cast<xui32>(id)), &msg, nullptr) != uTrue) return sipRtn_BadArg;
  mCachedMsg = msg;
  if (ppMsg != nullptr) *ppMsg = msg;
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mDelete(SipMsgId id) {
  if (mMsgUId == nullptr) return sipMsgNull("mDelete", "mMsgUId");
  // The cache is dropped before the slot is freed, so a later mFindMsg cannot hand back a released
  // record.
  if (mCachedMsg != nullptr && mCachedMsg->mId == id) mCachedMsg = nullptr;
  xi32 uid = static_cast<xi32>(static_cast<xui32>(id));
  if (mMsgUId->mReset(uid) == uTrue)
    SIP_MSG_DEB3("mDelete : release msgID(%u) OK", static_cast<xui32>(id));
  else
    SIP_MSG_DEB0("mDelete : already msgID(%u) is released", static_cast<xui32>(id));
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mGrow(xui32 growNum) {
  if (mMsgUId == nullptr) {
    SIP_MSG_MIN("mGrow : mMsgUId is null. first mInitMem()");
    return sipRtn_NotInit;
  }
  // The grow step changes even when the growth below fails.
  mMsgUId->mChangeGrowNum(growNum);
  // Example: max index 10 and growNum 5 give target 15. Pre-setting 15 makes the table create
  // slots up to it, and the reset then frees 15 again. With growNum 0 the target is an existing
  // index, so it fails when that slot is in use.
  xi64 target = static_cast<xi64>(mMsgUId->mMaxBucketIndex) + growNum;
  SipMsg* msg = nullptr;
  // The bound keeps the cast to xi32 below from overflowing.
  if (target > INT32_MAX ||
      mMsgUId->mPreISet(static_cast<xi32>(target), &msg, nullptr, nullptr, uFalse) != uTrue) {
    SIP_MSG_MIN("mGrow : mMsgUId grow to (%u) fail. err(%s)", static_cast<xui32>(target), errorData.string);
    return sipRtn_NotAlloc;
  }
  mMsgUId->mReset(static_cast<xi32>(target));
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mGetHoldNum(xui32* hold, xui32* max) {
  if (hold == nullptr) return sipMsgNull("mGetHoldNum", "hold");
  if (mMsgUId == nullptr) {
    SIP_MSG_MIN("mGetHoldNum : mMsgUId is null. first mInitMem()");
    return sipRtn_NotInit;
  }
  *hold = mMsgUId->mGetHoldEntryNum();
  if (max != nullptr) *max = mMsgUId->mMaxBucketNum;
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mAdjustMem() {
  static const char* const kFn = "SipMsgFactory::mAdjustMem";
  if (mMsgUId == nullptr) return sipMsgNull(kFn, "mMsgUId", sipRtn_NotInit);
  xi32 id = static_cast<xi32>(mRegHeaderNum);
  // Every created slot is visited, used or not, since a free slot is reused later with the same
  // store. A slot without a header store stops the loop, leaving later slots not grown.
  for (xui32 i = 0; i < mMsgUId->mMaxBucketNum; ++i) {
    SipMsgHeaderUId* h = mMsgUId->mEntry[i]->mBase.mHeaderUId;
    if (h == nullptr) {
      SIP_MSG_MIN("<%s> : SipMsg(%u) mHeaderUId is null", kFn, i);
      return sipRtn_NotInit;
    }
    // Pre-setting an id already in use would fail, so stores that already reach it are skipped.
    if (id <= h->mMaxBucketIndex) continue;  // already covered (and maybe in use)
    SipMsgHeader* hdr = nullptr;
    // Pre-setting the id forces the store to grow to it; the reset below frees that entry again,
    // so only the capacity remains.
    if (h->mPreISet(id, &hdr, nullptr, nullptr, uFalse) != uTrue) {
      SIP_MSG_MIN("<%s> : HeaderUId->PreISet(%u) fail. err(%s)", kFn, mRegHeaderNum, errorData.string);
      return sipRtn_InternalErr;
    }
    if (h->mReset(id) != uTrue) {
      SIP_MSG_MIN("<%s> : HeaderUId->mReset(%u) fail. err(%s)", kFn, mRegHeaderNum, errorData.string);
      return sipRtn_InternalErr;
    }
  }
  SIP_MSG_INFO("<%s> : AdjustMem. MaxHeaderIndex(%u)", kFn, mRegHeaderNum);
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Plain functions.

SipRtn sipMsgCreate(SipMsgId* id) {
  // sipRtn_NotInit only when the factory itself could not be allocated. An incomplete factory is
  // used anyway, and its methods fail on the member they miss.
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  return f->mCreate(id, nullptr);
}

SipRtn sipMsgDelete(SipMsgId id) {
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  return f->mDelete(id);
}

SipRtn sipMsgGrow(xui32 msgNumber) {
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  return f->mGrow(msgNumber);
}

SipRtn sipMsgGetHoldNum(xui32* holdNum, xui32* maxNum) {
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  return f->mGetHoldNum(holdNum, maxNum);
}
