// Fixture records of the sizes the SIP owners keep in their hash tables (the
// 176-byte binding lists of an address of record or private identity, the
// 8-byte dialog id under the 1540-byte dialog key), a 4-byte-aligned value,
// a recording change-notification function standing in for the replication
// client, and unique System V keys of this test family (0x54PPPPCC).
#ifndef GENSHMHASHTESTREC_H
#define GENSHMHASHTESTREC_H

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GenShmHash.h"
#include "ShmTestUtil.h"

namespace hashfix {

struct SipRegAor2Bind {
  xui64 mBindId[20];
  xui32 mBindNum;
  xui32 mPad;
  xui64 mSpare;
};
struct SipRegPrid2Bind {
  xui64 mBindId[21];
  xui32 mBindNum;
  xui32 mPad;
};
typedef xui64 SipDlgId;
struct SipDlgKey {
  char mRoute[10][128];
  xui32 mRouteNum;
  char mCallID[128];
  char mLocalTag[64];
  char mRemoteTag[64];
};
struct Rec116 {
  xui32 mId;
  char mBody[112];
};
static_assert(sizeof(SipRegAor2Bind) == 176 && sizeof(SipRegPrid2Bind) == 176 && sizeof(SipDlgKey) == 1540 &&
                  sizeof(Rec116) == 116 && alignof(Rec116) == 4,
              "fixture record sizes");

GEN_SHM_HASH_DECLARE(AorShmHash, SipRegAor2Bind);
GEN_SHM_HASH_DECLARE(PridShmHash, SipRegPrid2Bind);
GEN_SHM_HASH_DECLARE(SipDlgShmHash, SipDlgId);
GEN_SHM_HASH_DECLARE(SmallShmHash, Rec116);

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

inline std::string err() { return errorData.string; }
inline void clearErr() { errorData.string[0] = '\0'; }
inline void setErr(const char* text) { snprintf(errorData.string, sizeof(errorData.string), "%s", text); }

// A table of one instance in a private segment of exactly its size.
template <class T>
struct Table {
  typedef typename T::VC VC;
  typedef typename T::Entry Entry;
  shmtest::PrivSeg mSeg;
  T mFront;
  ChgRecorder mRec;
  std::vector<xui32> mClusters;
  xui32 mKeyLen, mBuckets, mPerBucket;

  Table(xui32 keyLen, xui32 buckets, xui32 perBucket, std::vector<xui32> clusters, key_t semKey = 0)
      : mSeg(T::mGetRequiredSize(static_cast<xui32>(clusters.size()), keyLen, buckets, perBucket)),
        mFront(mSeg.mAddr, semKey),
        mClusters(clusters),
        mKeyLen(keyLen),
        mBuckets(buckets),
        mPerBucket(perBucket) {}

  Boolean mFormat(xi32 tblId = 7, GenKeyMethodChoice method = genKeyMethodChoiceDefOver16Byte) {
    return mFront.mInit(mSeg.mSize, mKeyLen, method, mBuckets, mPerBucket, nullptr, nullptr, ChgRecorder::sFn, tblId,
                        static_cast<xui32>(mClusters.size()), mClusters.data(), &mRec, uTrue);
  }
  VC* mPart(size_t i) { return mFront.mShmVC[i]; }
  GenShmHash2Head* mHead(size_t i) { return mFront.mShmVC[i]->mHead; }
};

// Keys 0x54PPPPCC: P from the process id, C a counter; a key in use is
// skipped. Every key handed out is removed again (segment and semaphore set)
// by the process that made the guard.
class KeyGuard {
 public:
  KeyGuard() = default;
  KeyGuard(const KeyGuard&) = delete;
  KeyGuard& operator=(const KeyGuard&) = delete;
  ~KeyGuard() {
    if (getpid() != mOwner) return;
    for (key_t key : mKeys) {
      int id = shmget(key, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
      id = semget(key, 0, 0);
      if (id >= 0) semctl(id, 0, IPC_RMID);
    }
  }
  key_t mNew() {
    static unsigned counter = 0;
    for (int tries = 0; tries < 256; ++tries) {
      key_t key = static_cast<key_t>(0x54000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8) |
                                     (counter++ & 0xFFu));
      if (shmget(key, 0, 0) >= 0 || semget(key, 0, 0) >= 0) continue;
      mKeys.push_back(key);
      return key;
    }
    abort();
  }

 private:
  std::vector<key_t> mKeys;
  pid_t mOwner = getpid();
};

// A key of `len` bytes made from a text, padded with a repeating pattern.
inline std::string mkKey(const std::string& base, size_t len) {
  std::string k = base;
  while (k.size() < len) k.push_back(static_cast<char>('a' + k.size() % 26));
  k.resize(len);
  return k;
}

}  // namespace hashfix

#endif  // GENSHMHASHTESTREC_H
