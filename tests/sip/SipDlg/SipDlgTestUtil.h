// Fixtures of the dialog layer's tests: real decoded SIP messages, a dialog
// store over a real segment of its own key with a recorder in place of the
// replication client, and dialog events built from messages as the receive
// and send paths build them.
#ifndef SIPDLGTESTUTIL_H
#define SIPDLGTESTUTIL_H

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ShmTestUtil.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipDlgMsg.h"
#include "SipDlgShm.h"
#include "SipMsgApi.h"

namespace dlgtest {

// ---------------------------------------------------------------------------
// Messages.

// Decoded messages of one test; the texts stay alive with them (a decoded
// body points into its text) and every message is deleted at the end.
class Msgs {
 public:
  Msgs() { sipMsgGetHoldNum(&mBase, nullptr); }
  ~Msgs() {
    for (SipMsgId id : mIds) sipMsgDelete(id);
    xui32 held = 0;
    sipMsgGetHoldNum(&held, nullptr);
    EXPECT_EQ(held, mBase) << "messages left behind";
  }
  Msgs(const Msgs&) = delete;
  Msgs& operator=(const Msgs&) = delete;

  SipMsgId mDecode(const std::string& text) {
    mTexts.push_back(text);
    std::string& t = mTexts.back();
    SipMsgId id = 0;
    SipRtn rtn = sipMsgDecode(&id, &t[0], static_cast<xui32>(t.size()));
    EXPECT_EQ(rtn, sipRtn_OK) << t;
    if (rtn != sipRtn_OK) return 0;
    mIds.push_back(id);
    return id;
  }

 private:
  std::deque<std::string> mTexts;
  std::vector<SipMsgId> mIds;
  xui32 mBase = 0;
};

// Header lines of a message, each without its CRLF.
typedef std::vector<std::string> Lines;

inline std::string sipText(const std::string& startLine, const Lines& headers) {
  std::string t = startLine + "\r\n";
  for (const std::string& h : headers) t += h + "\r\n";
  return t + "Content-Length: 0\r\n\r\n";
}

// The core headers of a message of the test's call: From/To with the tags
// given ("" for none), Call-ID, CSeq.
inline Lines core(const std::string& fromTag, const std::string& toTag, xui32 cseq, const char* method,
                  const std::string& callId = "dlg-call-1@ue.example.com") {
  Lines l;
  l.push_back("Via: SIP/2.0/UDP ue.example.com:5060;branch=z9hG4bK" + std::to_string(cseq) + method);
  l.push_back("From: <sip:alice@example.com>" + (fromTag.empty() ? std::string() : ";tag=" + fromTag));
  l.push_back("To: <sip:bob@example.com>" + (toTag.empty() ? std::string() : ";tag=" + toTag));
  l.push_back("Call-ID: " + callId);
  l.push_back("CSeq: " + std::to_string(cseq) + " " + method);
  return l;
}

inline Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// "Record-Route: <sip:X;lr>" for each of the names, in order.
inline Lines recRoutes(const std::vector<std::string>& names) {
  Lines l;
  for (const std::string& n : names) l.push_back("Record-Route: <sip:" + n + ";lr>");
  return l;
}

inline Lines routes(const std::vector<std::string>& names) {
  Lines l;
  for (const std::string& n : names) l.push_back("Route: <sip:" + n + ";lr>");
  return l;
}

// The text the dialog layer keeps for "<sip:X;lr>".
inline std::string uriText(const std::string& name) { return "<sip:" + name + ";lr>"; }

// ---------------------------------------------------------------------------
// Replication recorder.

struct Recorder {
  std::vector<GenShmChgInfo> mChanges;
  struct Table {
    key_t mKey;
    size_t mSize;
    ptrdiff_t mOffset;
  };
  std::vector<Table> mTables;

  static Recorder& sGet() {
    static Recorder r;
    return r;
  }
  static Boolean sAddTbl(void* user, key_t key, size_t size, ptrdiff_t offset) {
    if (user == nullptr) return uFalse;
    sGet().mTables.push_back(Table{key, size, offset});
    return uTrue;
  }
  static Boolean sSync(void* user, void* info) {
    if (user == nullptr || info == nullptr) return uFalse;
    sGet().mChanges.push_back(*static_cast<GenShmChgInfo*>(info));
    return uTrue;
  }
  void mClear() {
    mChanges.clear();
    mTables.clear();
  }
  // The operations recorded for element index idx of cluster clust.
  std::vector<GenShmOp> mOpsOf(xui32 clust, xui32 idx) const {
    std::vector<GenShmOp> ops;
    for (const GenShmChgInfo& c : mChanges)
      if (c.mClustId == clust && c.mIndex == idx) ops.push_back(c.mOp);
    return ops;
  }
};

// A stand-in for the replication client's address (only tested for null).
inline void* fakeGss() {
  static int sClient = 0;
  return &sClient;
}

// ---------------------------------------------------------------------------
// The store.

inline SipCapaInfo capa(key_t key, xui32 calls, xui32 subs, std::vector<xui32> clusters, uint8_t instId = 1,
                        Boolean create = uTrue, void* gss = nullptr) {
  SipCapaInfo c;
  memset(&c, 0, sizeof(c));
  c.mInitTrsNum = 8;
  c.mMaxCallNum = calls;
  c.mMaxSubsNum = subs;
  c.mDlgShmKey = key;
  c.mDlgTableId[0] = 21;
  c.mDlgTableId[1] = 22;
  c.mInstID = instId;
  c.mGssHandler = gss;
  c.mClustNum = static_cast<xui32>(clusters.size());
  for (size_t i = 0; i < clusters.size() && i < 2; ++i) c.mClustIDs[i] = clusters[i];
  c.mCreateShm = create;
  return c;
}

// Frees the store of this process and its segment.
inline void dropStore() {
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  if (mgr == nullptr) return;
  SipDlgShm* shm = mgr->mShm;
  delete mgr;
  delete shm;
}

// A store of `rows` rows (calls) in clusters 3 and 5, replicated to the
// recorder, over a segment of a key of its own.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dropStore();
    Recorder::sGet().mClear();
    mSavedFns = g_sipDlgShmGssFns;
    g_sipDlgShmGssFns = SipDlgShmGssFns{Recorder::sAddTbl, Recorder::sSync};
    mKey = mKeys.mNew();
    mCapa = capa(mKey, mRows, 0, {3, 5}, 1, uTrue, fakeGss());
    mMgr = SipDlgDataMgr::sGetInstance();
    ASSERT_EQ(mMgr->mInit(&mCapa), sipRtn_OK);
  }
  void TearDown() override {
    dropStore();
    g_sipDlgShmGssFns = mSavedFns;
  }

  SipTpInfo tp(uint8_t clust) {
    SipTpInfo t;
    memset(&t, 0, sizeof(t));
    t.mProtocol = sipProtocol_udp;
    t.mLocalAddr.mHost.mType = sipHostType_IPv4;
    strcpy(t.mLocalAddr.mHost.mValue, "10.0.0.1");
    t.mLocalAddr.mPort = 5060;
    t.mRemoteAddr.mHost.mType = sipHostType_IPv4;
    strcpy(t.mRemoteAddr.mHost.mValue, "10.0.0.2");
    t.mRemoteAddr.mPort = 5070;
    t.mClusterId = clust;
    return t;
  }

  // An orig dialog of cluster clust with the call usage bound to `usage`.
  SipDlgCTX* orig(uint8_t clust = 3, void* usage = nullptr) {
    SipTpInfo t = tp(clust);
    SipDlgCTX* row = nullptr;
    EXPECT_EQ(mMgr->mCreateDlg(sipDlgUsage_Call, usage, &t, nullptr, &row), sipRtn_OK);
    return row;
  }

  SipDlgTCtx* tctx(const SipDlgCTX* row) {
    SipDlgTCtx* c = nullptr;
    return mMgr->mFindTCTX(row, &c) == sipRtn_OK ? c : nullptr;
  }

  xui32 held(uint8_t clust) { return mMgr->mShm->mShmUId->mGetHoldEleNum(clust); }

  shmtest::KeyGuard mKeys;
  key_t mKey = 0;
  xui32 mRows = 6;
  SipCapaInfo mCapa;
  SipDlgDataMgr* mMgr = nullptr;
  SipDlgShmGssFns mSavedFns;
};

// ---------------------------------------------------------------------------
// Events.

// The event of a message as the receive (isSend uFalse) or send path builds
// it, with the addressing of cluster clust.
inline SipDlgEvt event(SipMsgId msgId, Boolean isSend, uint8_t clust = 3) {
  SipDlgEvt e;
  memset(&e, 0, sizeof(e));
  e.mMsgId = msgId;
  e.mTpInfo.mClusterId = clust;
  EXPECT_EQ(sipMsgGetMsgType(msgId, &e.mMsgType), sipRtn_OK);
  EXPECT_EQ(sipMsgGetType(msgId, &e.mMethod, &e.mRspCls, &e.mRspCode), sipRtn_OK);
  EXPECT_EQ(sipDlgMsgGetCSeq(msgId, &e.mCSeq), sipRtn_OK);
  e.mUsage = sipDlgGetUsage(e.mMethod, msgId);
  EXPECT_EQ(sipDlgUtilGetDlgKey(msgId, &e.mDlgKey, isSend), sipRtn_OK);
  return e;
}

}  // namespace dlgtest

#endif  // SIPDLGTESTUTIL_H
