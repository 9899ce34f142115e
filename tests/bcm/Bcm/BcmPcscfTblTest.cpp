// The store's per-cluster call, subscription and binding tables and its two
// hashes over private segments: their geometry, names and printers, and the
// keys the application forms for the hashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BcmPcscfCTX.h"
#include "ShmTestUtil.h"

namespace {

std::string err() { return errorData.string; }

// Copies every change record it is given (the replication client's place).
struct ChgRecorder {
  std::vector<GenShmChgInfo> mRecs;
  static Boolean sFn(void* user, void* info) {
    static_cast<ChgRecorder*>(user)->mRecs.push_back(*static_cast<GenShmChgInfo*>(info));
    return uTrue;
  }
};

// ---------------------------------------------------------------------------
// Context tables.

template <class T, class R>
struct TblCase {
  typedef T Tbl;
  typedef R Rec;
  static const char* sName();
};
typedef TblCase<BcmPCallCtxMgr, BcmPCallCTX_> CallCase;
typedef TblCase<BcmPSubsCtxMgr, BcmPSubsCTX_> SubsCase;
typedef TblCase<BcmPBindCtxMgr, BcmPBindCTX_> BindCase;
template <>
const char* CallCase::sName() { return "BcmPCallCtxMgr"; }
template <>
const char* SubsCase::sName() { return "BcmPSubsCtxMgr"; }
template <>
const char* BindCase::sName() { return "BcmPBindCtxMgr"; }

template <class C>
class BcmPcscfCtxTblTest : public ::testing::Test {};
typedef ::testing::Types<CallCase, SubsCase, BindCase> TblCases;
TYPED_TEST_SUITE(BcmPcscfCtxTblTest, TblCases);

// Two clusters of four contexts: each cluster allocates its own uids from 1,
// reports element index uid - 1 under the table id, and the printers name the
// instance and give the record's size instead of dumping it.
TYPED_TEST(BcmPcscfCtxTblTest, ClustersAllocateReportAndPrintAsTheirInstance) {
  typedef typename TypeParam::Tbl Tbl;
  typedef typename TypeParam::Rec Rec;
  const std::string name = TypeParam::sName();
  constexpr xui32 kCap = 4;
  const size_t size = Tbl::mGetRequiredSize(2, kCap);
  // Table info, then per cluster: head, row-offset array, rows on 8 bytes.
  const size_t row = (sizeof(Rec) + 16 + 7) & ~size_t(7);
  EXPECT_EQ(size, 264 + 2 * (168 + 8 * kCap + kCap * row));

  shmtest::PrivSeg seg(size);
  ASSERT_NE(seg.mAddr, nullptr);
  Tbl tbl(seg.mAddr, 0);
  ChgRecorder rec;
  xui32 clusters[] = {3, 7};
  ASSERT_EQ(tbl.mInit(size, BCM_P_CTX_FIRST_UID, kCap, nullptr, nullptr, ChgRecorder::sFn, 12, 2, clusters, &rec,
                      uTrue),
            uTrue)
      << err();
  EXPECT_EQ(tbl.mShmVC[0]->mHead->mMutex.mIsValid, uTrue);  // semaphore key 0: the mutex

  Rec* base = nullptr;
  xi32 uid = 0;
  for (xi32 want : {1, 2}) {
    ASSERT_EQ(tbl.mPreSet(7, &uid, &base, nullptr), uTrue) << err();
    EXPECT_EQ(uid, want);
  }
  base->mUsed = uTrue;
  ASSERT_EQ(tbl.mPreSet(3, &uid, &base, nullptr), uTrue);
  EXPECT_EQ(uid, 1);
  ASSERT_EQ(rec.mRecs.size(), 3u);
  EXPECT_EQ(rec.mRecs[1].mTblId, 12u);
  EXPECT_EQ(rec.mRecs[1].mClustId, 7u);
  EXPECT_EQ(rec.mRecs[1].mOp, genShmOp_Set);
  EXPECT_EQ(rec.mRecs[1].mIndex, 1u);
  EXPECT_EQ(tbl.mGetHoldEleNum(7), 2u);
  EXPECT_EQ(tbl.mFind(9, 1, &base, nullptr), uFalse);
  EXPECT_EQ(err(), "mFind> mGetVClusterIdx(9) fail.");

  typename Tbl::Ele* ele = nullptr;
  ASSERT_EQ(tbl.mShmVC[1]->mFindEle(1, &ele), uTrue);
  char buff[512];
  ASSERT_GT(ele->mPrint(buff, sizeof(buff), 0), 0u);
  EXPECT_EQ(std::string(buff), "<name2(" + name + ",_2_)Ele> Size[" + std::to_string(sizeof(typename Tbl::Ele)) +
                                   "]\n     mIsUsed = uTrue\n      Size(" + std::to_string(sizeof(Rec)) +
                                   ") is too big(>= 2048)\n     mUserIdx = 0x0(0)\n");
  ASSERT_GT(tbl.mPrint(buff, sizeof(buff), 0), 0u);
  EXPECT_EQ(std::string(buff).rfind("<name2(" + name + ",_2_)> Size[", 0), 0u);
  EXPECT_NE(std::string(buff).find("mHead->mMaxEleNum = 0x4(4)\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Hashes.

// A hash of one instance over a private segment sized for a binding
// capacity, as the store sizes it.
template <class H>
struct Hash {
  xui32 mNumBucket;
  size_t mSize;
  shmtest::PrivSeg mSeg;
  H mFront;
  ChgRecorder mRec;

  explicit Hash(xui32 maxBindNum, xui32 clusterCnt = 1)
      : mNumBucket(bcmPHashNumBucket(maxBindNum)),
        mSize(H::mGetRequiredSize(clusterCnt, BCM_P_HASH_KEY_LEN, mNumBucket, BCM_P_HASH_MAX_EPERB)),
        mSeg(mSize),
        mFront(mSeg.mAddr, 0) {
    std::vector<xui32> clusters;
    for (xui32 i = 0; i < clusterCnt; ++i) clusters.push_back(i + 1);
    mOk = mSeg.mAddr != nullptr &&
          mFront.mInit(mSize, BCM_P_HASH_KEY_LEN, BCM_P_HASH_KEY_METHOD, mNumBucket, BCM_P_HASH_MAX_EPERB, nullptr,
                       nullptr, ChgRecorder::sFn, 2, clusterCnt, clusters.data(), &mRec, uTrue) == uTrue;
  }
  bool mOk = false;
};

TEST(BcmPcscfHashTest, BucketsAndEntriesFollowTheBindingCapacity) {
  struct Case {
    xui32 binds, numBucket, buckets;
  } cases[] = {{0, 1, 2}, {100, 51, 53}, {3600, 1801, 1801}, {10000, 5001, 5003}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binds);
    EXPECT_EQ(bcmPHashNumBucket(c.binds), c.numBucket);
    Hash<BcmPPuidHashMgr> h(c.binds);
    ASSERT_TRUE(h.mOk) << err();
    EXPECT_EQ(h.mFront.mShmVC[0]->mHead->mMaxBucketNum, c.buckets);
    EXPECT_EQ(h.mFront.mGetMaxEleNum(), 4 * c.buckets);
    EXPECT_EQ(h.mFront.mShmVC[0]->mHead->mKeyLen, 128u);
    EXPECT_EQ(h.mFront.mShmVC[0]->mHead->mMutex.mIsValid, uTrue);
  }
  // The doubling wraps in 32 bits as the sizing has it.
  EXPECT_EQ(bcmPHashNumBucket(0x80000001u), 1u);
}

TEST(BcmPcscfHashTest, PublicUserIdsAreKeyedByTheirFirst127Characters) {
  Hash<BcmPPuidHashMgr> h(100);
  ASSERT_TRUE(h.mOk) << err();
  const std::string id127 = "sip:" + std::string(119, 'u') + "@ims";
  ASSERT_EQ(id127.size(), 127u);
  const std::string longer = id127 + std::string(73, 'x');  // 200 characters
  EXPECT_EQ(bcmPPuidKeyLen(id127.c_str()), 127u);
  EXPECT_EQ(bcmPPuidKeyLen(longer.c_str()), 127u);
  EXPECT_EQ(bcmPPuidKeyLen("sip:a@b"), 7u);
  EXPECT_EQ(bcmPPuidKeyLen(""), 0u);
  EXPECT_EQ(bcmPPuidKeyLen(nullptr), 0u);

  BcmPPuid2Bind v = {};
  v.mBindCnt = 1;
  v.mBindIdList[0] = 0x0102000000000005ull;
  ASSERT_NE(h.mFront.mInsert(1, id127.data(), bcmPPuidKeyLen(id127.c_str()), &v, nullptr, nullptr), nullptr)
      << err();
  // The 200-character identity finds the same entry; one character less is
  // another key.
  BcmPPuid2Bind* p = nullptr;
  ASSERT_EQ(h.mFront.mLookup(1, longer.data(), bcmPPuidKeyLen(longer.c_str()), &p, nullptr, nullptr, uTrue), uTrue)
      << err();
  EXPECT_EQ(p->mBindIdList[0], 0x0102000000000005ull);
  EXPECT_EQ(h.mFront.mLookup(1, id127.data(), 126, &p, nullptr, nullptr, uFalse), uFalse);
  // A key as written with its NUL would be a key of 128 bytes, still within
  // the table but another key: the identity never carries its NUL.
  EXPECT_EQ(h.mFront.mLookup(1, id127.c_str(), 128, &p, nullptr, nullptr, uFalse), uFalse);

  char buff[1024];
  ASSERT_GT(h.mFront.mShmVC[0]->mGetEntry(0)->mPrint(buff, sizeof(buff), 0), 0u);
  const std::string ent(buff);
  EXPECT_EQ(ent.rfind("<name2(BcmPPuidHashMgr,_2_)Entry> Size[80]\n", 0), 0u) << ent;
  EXPECT_NE(ent.find("\n     mKeySize = 0x7F(127)\n     (BcmPPuid2Bind)mObj Hex Dump Size =   48\n01000000"),
            std::string::npos)
      << ent;
}

TEST(BcmPcscfHashTest, AddressPairKeysAreTwoCutPaddedHalves) {
  BcmPIPAssocKey k;
  memset(&k, 'Z', sizeof(k));
  bcmPMakeIPAssocKey(&k, "10.1.2.3", "192.168.0.9");
  const char* raw = reinterpret_cast<const char*>(&k);
  EXPECT_EQ(std::string(raw, 8), "10.1.2.3");
  EXPECT_EQ(std::string(raw + 64, 11), "192.168.0.9");
  for (size_t i = 8; i < 64; ++i) EXPECT_EQ(raw[i], '\0') << i;
  for (size_t i = 75; i < 128; ++i) EXPECT_EQ(raw[i], '\0') << i;

  // Texts of 63 and 64 characters that share 63 are one key; the last byte
  // of each half stays NUL.
  const std::string a63(63, 'a'), a64 = a63 + "b", a200(200, 'a');
  BcmPIPAssocKey k1, k2, k3;
  bcmPMakeIPAssocKey(&k1, a63.c_str(), a64.c_str());
  bcmPMakeIPAssocKey(&k2, a64.c_str(), a200.c_str());
  EXPECT_EQ(memcmp(&k1, &k2, sizeof(k1)), 0);
  EXPECT_EQ(k1.mUEAddr[63], '\0');
  EXPECT_EQ(k1.mRmtAddr[63], '\0');
  bcmPMakeIPAssocKey(&k3, nullptr, nullptr);
  EXPECT_EQ(k3.mUEAddr[0], '\0');
  EXPECT_EQ(k3.mRmtAddr[0], '\0');
  bcmPMakeIPAssocKey(nullptr, "x", "y");  // nothing to write

  // Two pairs with the same UE address that differ only in the remote
  // address (after byte 64) are two entries.
  Hash<BcmPIPAssocHashMgr> h(100, 2);
  ASSERT_TRUE(h.mOk) << err();
  bcmPMakeIPAssocKey(&k1, "10.0.0.1", "172.16.0.1");
  bcmPMakeIPAssocKey(&k2, "10.0.0.1", "172.16.0.2");
  BcmPIPAssocInfo v1 = {}, v2 = {};
  v1.mBindId = 0x11;
  v2.mBindId = 0x22;
  ASSERT_NE(h.mFront.mInsert(2, &k1, sizeof(k1), &v1, nullptr, nullptr), nullptr) << err();
  ASSERT_NE(h.mFront.mInsert(2, &k2, sizeof(k2), &v2, nullptr, nullptr), nullptr) << err();
  BcmPIPAssocInfo* p = nullptr;
  ASSERT_EQ(h.mFront.mLookup(2, &k1, sizeof(k1), &p, nullptr, nullptr, uTrue), uTrue);
  EXPECT_EQ(p->mBindId, 0x11u);
  ASSERT_EQ(h.mFront.mLookup(2, &k2, sizeof(k2), &p, nullptr, nullptr, uTrue), uTrue);
  EXPECT_EQ(p->mBindId, 0x22u);
  EXPECT_EQ(h.mFront.mLookup(1, &k1, sizeof(k1), &p, nullptr, nullptr, uFalse), uFalse);  // other cluster
  ASSERT_EQ(h.mRec.mRecs.size(), 2u);
  EXPECT_EQ(h.mRec.mRecs[1].mClustId, 2u);
  EXPECT_EQ(h.mRec.mRecs[1].mIndex, 1u);

  // Its entries are too large to dump: a size line, no hex.
  char buff[1024];
  ASSERT_GT(h.mFront.mShmVC[1]->mGetEntry(0)->mPrint(buff, sizeof(buff), 0), 0u);
  const std::string ent(buff);
  EXPECT_EQ(ent,
            "<name2(BcmPIPAssocHashMgr,_2_)Entry> Size[2248]\n     mIsUsed = uTrue\n"
            "     mKeyOffset = 0x8C8(2248)\n     mKeySize = 0x80(128)\n      Size(2216) is too big(>= 2048)\n"
            "     mNextID = 0xFFFFFFFF(-1)\n     mID = 0x0(0)\n     mUserIdx = 0x0(0)\n");
  ASSERT_GT(h.mFront.mPrint(buff, sizeof(buff), 0), 0u);
  EXPECT_EQ(std::string(buff).rfind("<name2(BcmPIPAssocHashMgr,_2_)> Size[", 0), 0u);
}

}  // namespace
