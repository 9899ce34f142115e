// Fixture records of the sizes the SIP owners keep in their id tables, a
// 4-byte-aligned record like those of other owners, and a recording
// change-notification function standing in for the replication client.
#ifndef GENSHMTESTREC_H
#define GENSHMTESTREC_H

#include <cstring>
#include <vector>

#include "GenShmUId.h"
#include "ShmTestUtil.h"

namespace shmfix {

struct SipDlgCTX {
  xui64 mId;
  char mBody[4376];
};
struct SipCallCtx {
  xui64 mId;
  char mBody[1432];
};
struct SipRegBindCtx {
  xui64 mId;
  char mBody[5856];
};
struct SipSubsCtx {
  xui64 mId;
  char mBody[1320];
};
struct Rec116 {
  xui32 mId;
  char mBody[112];
};
static_assert(sizeof(SipDlgCTX) == 4384 && sizeof(SipCallCtx) == 1440 && sizeof(SipRegBindCtx) == 5864 &&
                  sizeof(SipSubsCtx) == 1328 && sizeof(Rec116) == 116 && alignof(Rec116) == 4,
              "fixture record sizes");

GEN_SHM_UID_DECLARE(SipDlgShmUId, SipDlgCTX);
GEN_SHM_UID_DECLARE(CallShmUId, SipCallCtx);
GEN_SHM_UID_DECLARE(BindShmUId, SipRegBindCtx);
GEN_SHM_UID_DECLARE(SubsShmUId, SipSubsCtx);
GEN_SHM_UID_DECLARE(SmallShmUId, Rec116);

// Copies every record it is given.
struct ChgRecorder {
  std::vector<GenShmChgInfo> mRecs;
  static Boolean sFn(void* user, void* info) {
    static_cast<ChgRecorder*>(user)->mRecs.push_back(*static_cast<GenShmChgInfo*>(info));
    return uTrue;
  }
};

inline bool sameChg(const GenShmChgInfo& c, xui32 tbl, xui32 clust, GenShmOp op, xui32 idx) {
  return c.mTblId == tbl && c.mClustId == clust && c.mOp == op && c.mIndex == idx;
}

// A table of one instance in a private segment of exactly its size.
template <class T>
struct Table {
  typedef typename T::VC VC;
  typedef typename T::Ele Ele;
  shmtest::PrivSeg mSeg;
  T mFront;
  ChgRecorder mRec;
  std::vector<xui32> mClusters;
  xui32 mRows;

  Table(xui32 rows, std::vector<xui32> clusters, key_t semKey = 0)
      : mSeg(T::mGetRequiredSize(static_cast<xui32>(clusters.size()), rows)),
        mFront(mSeg.mAddr, semKey),
        mClusters(clusters),
        mRows(rows) {}

  Boolean mFormat(xi32 tblId = 7, xi32 minEleIdx = 1) {
    return mFront.mInit(mSeg.mSize, minEleIdx, mRows, nullptr, nullptr, ChgRecorder::sFn, tblId,
                        static_cast<xui32>(mClusters.size()), mClusters.data(), &mRec, uTrue);
  }
  VC* mPart(size_t i) { return mFront.mShmVC[i]; }
};

}  // namespace shmfix

#endif  // GENSHMTESTREC_H
