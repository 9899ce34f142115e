// The IPsec-manager client in one process, without a site: its argument
// checks, start-up when the manager's address cannot be looked up, and the
// answers as the IPC dispatch hands them over, delivered through the
// process's own loop-back link (BcmTestIpc), so that every answer goes
// through the row the client registers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BcmTestIpc.h"
#include "BkTestWorld.h"
#include "IpscApp.h"
#include "Scfg.h"
#include "ScfgTestUtil.h"

namespace {

std::vector<IpscResult>& results() {
  static std::vector<IpscResult> v;
  return v;
}
IpscEntity* g_seen = nullptr;
void keep(IpscEntity* e, IpscResult* r) {
  g_seen = e;
  results().push_back(*r);
}

// Every line of the client (library bit APP) at every level.
constexpr xui32 kAllLevels = L_INFO | L_MIN | L_MAJ | L_CRIT | L_DEB0 | L_DEB1 | L_DEB2 | L_DEB3;

TEST(IpscInit, RefusesMissingArgumentsAndLeavesNoEntity) {
  scfgtest::LogCapture log(kAllLevels, APP);
  BkWorld* w = bkTestMainWorld();
  BcmTestIpc ipc(w);
  IpscEntity* out = reinterpret_cast<IpscEntity*>(0x1);  // must be cleared
  EXPECT_EQ(ipscInit(nullptr, &ipc.e, keep, &out), uFalse);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(log.has("ipscInit> world null"));

  struct Case {
    IpcEntity* mIpc;
    IpscHandleMsgFn mFn;
  };
  for (const Case& c : {Case{&ipc.e, nullptr}, Case{nullptr, keep}}) {
    log.clear();
    out = reinterpret_cast<IpscEntity*>(0x1);
    EXPECT_EQ(ipscInit(w, c.mIpc, c.mFn, &out), uFalse);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(log.has("IpscEntity::mInit> nulll parameter."));
    EXPECT_TRUE(log.has("ipscInit> init() fail"));
  }
  // Nothing was registered by the refused attempts.
  IpcMsgHandler* row = nullptr;
  EXPECT_EQ(ipc.e.mFindMsgHandleFnFromHandleArray(CSCF_rsCtrlSa, &row), uFalse);
  // A null output is refused, not written through.
  EXPECT_EQ(ipscInit(w, &ipc.e, keep, nullptr), uFalse);

  log.clear();
  EXPECT_EQ(ipscCtlCreateSa(nullptr, "p", "l", "r", ipscIPProtoTypeUDP, 1, 1, 1, 2, 3, 4, 5, 6, "ck", "ik", 9), uFalse);
  EXPECT_TRUE(log.has("ipscCtlCreateSa> null entity"));
  EXPECT_EQ(ipscCtlDeleteSa(nullptr, 1, 9), uFalse);
  EXPECT_TRUE(log.has("ipscCtlDeleteSa> null entity"));
}

// No configuration store (fresh keys nobody created): the lookup fails, the
// client still starts with its initial destination, and a request to it
// is reported as not sent.
TEST(IpscInit, StartsWithoutTheManagersAddress) {
  scfgtest::Keys keys;
  if (scfgIsOpen() == uTrue) scfgClose();
  scfgtest::LogCapture log(kAllLevels, APP);
  BkWorld* w = bkTestMainWorld();
  BcmTestIpc ipc(w);
  IpscEntity* e = nullptr;
  ASSERT_EQ(ipscInit(w, &ipc.e, keep, &e), uTrue);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(log.has("IpscEntity::mGetDstID> scfgOpen() fail"));
  EXPECT_EQ(e->mDstID.value, 0x2F000000u);
  EXPECT_EQ(e->mSrcID.value, ipc.e.mMyPhID.value);
  EXPECT_EQ(e->mWorld, w);
  EXPECT_EQ(e->mIPCEnt, &ipc.e);
  IpcMsgHandler* row = nullptr;
  ASSERT_EQ(ipc.e.mFindMsgHandleFnFromHandleArray(CSCF_rsCtrlSa, &row), uTrue);
  EXPECT_EQ(row->mUserPtr, e);
  EXPECT_STREQ(row->mMsgName, "CSCF_rsCtrlSa");

  log.clear();
  EXPECT_EQ(ipscCtlDeleteSa(e, 3, 77), uFalse);
  EXPECT_TRUE(log.has("IpscEntity::mSend> ipcSend2VC() fail"));
  EXPECT_EQ(e->mCtlCreateSa("p", nullptr, "r", ipscIPProtoTypeUDP, 1, 1, 1, 2, 3, 4, 5, 6, "ck", "ik", 9), uFalse);
  delete e;
}

// Answers as they arrive: the record its type names is read only when it
// arrived whole; anything else is dropped with a MAJ line and never reaches
// the callback.
class IpscAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    results().clear();
    g_seen = nullptr;
    ASSERT_EQ(ipscInit(mWorld, &mIpc.e, keep, &mEnt), uTrue);
  }
  void TearDown() override { delete mEnt; }

  // Sends body as CSCF_rsCtrlSa to this process and lets it arrive.
  void deliver(const std::string& body) {
    static IpcMsg m;
    m.mHead.mMsgID = CSCF_rsCtrlSa;
    m.mHead.mSrcID.value = 0x20010B00u;
    m.mHead.mDestID = mIpc.mSelf();
    m.mHead.mSeqNum = 5;
    m.mHead.mUserParm = 0;
    m.mHead.mBodyLen = static_cast<xui32>(body.size());
    memcpy(m.mBody, body.data(), body.size());
    int rdm = -1;
    ASSERT_EQ(ipcSend(&m, &rdm, nullptr, &mIpc.e), ipcRtn_SUCCESS);
    mIpc.mDeliver();
  }

  // An answer body of `len` bytes (the rest of a 512-byte IpsCtlMsg cut
  // off): header {type, record length} and the fields by offset.
  static std::string createRes(xui32 type, xi32 idx, xi32 spiPC, xi32 spiPS, xi32 fail, xui64 user, size_t len = 32) {
    std::string b(512, '\xEE');
    put(&b, 0, type);
    put(&b, 4, xui32{24});
    put(&b, 8, idx);
    put(&b, 12, spiPC);
    put(&b, 16, spiPS);
    put(&b, 20, fail);
    put(&b, 24, user);
    return b.substr(0, len);
  }
  static std::string deleteRes(xi32 fail, xui64 user, size_t len = 24) {
    std::string b(512, '\xEE');
    put(&b, 0, xui32{4});
    put(&b, 4, xui32{16});
    put(&b, 8, fail);
    put(&b, 16, user);
    return b.substr(0, len);
  }
  template <class T>
  static void put(std::string* b, size_t off, T v) {
    memcpy(&(*b)[off], &v, sizeof(v));
  }

  scfgtest::Keys mKeys;  // no store under these: the lookup never finds another site's
  scfgtest::LogCapture mLog{L_MAJ, APP};
  BkWorld* mWorld = bkTestMainWorld();
  BcmTestIpc mIpc{mWorld};
  IpscEntity* mEnt = nullptr;
};

TEST_F(IpscAnswers, CreateAndDeleteResultsReachTheCallbackAsReceived) {
  struct Case {
    const char* mWhat;
    std::string mBody;
    IpsCtlMsgType mType;
    xi32 mFail;
    xui64 mUser;
    xi32 mIdx, mSpiPC, mSpiPS;
  };
  const Case cases[] = {
      {"created", createRes(2, 7, 0x1234, 0x5678, 0, 0x8000000100000002ull), ipsCtlMsgTypeCreateSaRes, 0,
       0x8000000100000002ull, 7, 0x1234, 0x5678},
      // A failed create keeps what the manager returned besides the code.
      {"resource fail", createRes(2, 9, 11, 12, 4, 42), ipsCtlMsgTypeCreateSaRes, 4, 42, 9, 11, 12},
      // An unknown code is passed on as it came: the owner treats it as failure.
      {"odd code", createRes(2, -1, -2, -3, 77, 1), ipsCtlMsgTypeCreateSaRes, 77, 1, -1, -2, -3},
      // A whole IpsCtlMsg, longer than the record, is read as far as the record.
      {"whole message", createRes(2, 3, 4, 5, 0, 6, 512), ipsCtlMsgTypeCreateSaRes, 0, 6, 3, 4, 5},
      // A delete result has no index and no SPIs, whatever follows its code.
      {"deleted", deleteRes(0, 0xABCDEF), ipsCtlMsgTypeDeleteSaRes, 0, 0xABCDEF, 0, 0, 0},
      {"not there", deleteRes(3, 5, 512), ipsCtlMsgTypeDeleteSaRes, 3, 5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    results().clear();
    deliver(c.mBody);
    ASSERT_EQ(results().size(), 1u);
    const IpscResult& r = results()[0];
    EXPECT_EQ(g_seen, mEnt);
    EXPECT_EQ(r.mType, c.mType);
    EXPECT_EQ(static_cast<xi32>(r.mFailCode), c.mFail);
    EXPECT_EQ(r.mUser, c.mUser);
    EXPECT_EQ(r.mSaIdx, c.mIdx);
    EXPECT_EQ(r.mSpiPC, c.mSpiPC);
    EXPECT_EQ(r.mSpiPS, c.mSpiPS);
  }
  EXPECT_FALSE(mLog.has("IpscEntity::mHandleIPCMsg")) << mLog.text();
}

TEST_F(IpscAnswers, ShortAnswersAndOtherTypesAreDropped) {
  struct Case {
    const char* mWhat;
    std::string mBody;
    const char* mLine;
  };
  const Case cases[] = {
      {"create request echoed", createRes(1, 7, 1, 2, 0, 3), "IpscEntity::mHandleIPCMsg> unknown type(1)"},
      {"delete request echoed", createRes(3, 7, 1, 2, 0, 3), "IpscEntity::mHandleIPCMsg> unknown type(3)"},
      {"unknown type", createRes(0x7FFFFFFF, 7, 1, 2, 0, 3),
       "IpscEntity::mHandleIPCMsg> unknown type(2147483647)"},
      {"create cut in its user value", createRes(2, 7, 1, 2, 0, 3, 31),
       "IpscEntity::mHandleIPCMsg> short answer type(2) len(31) need(32)"},
      {"create header only", createRes(2, 7, 1, 2, 0, 3, 8),
       "IpscEntity::mHandleIPCMsg> short answer type(2) len(8) need(32)"},
      {"delete cut", deleteRes(0, 3, 23), "IpscEntity::mHandleIPCMsg> short answer type(4) len(23) need(24)"},
      {"half a header", deleteRes(0, 3, 7), "IpscEntity::mHandleIPCMsg> short answer len(7)"},
      {"empty", "", "IpscEntity::mHandleIPCMsg> short answer len(0)"},
  };
  // A whole answer first, so that a short one after it would find its
  // bytes in the receive buffer if the length were not checked.
  deliver(createRes(2, 1, 2, 3, 0, 4, 512));
  ASSERT_EQ(results().size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    results().clear();
    mLog.clear();
    deliver(c.mBody);
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(mLog.has(c.mLine)) << mLog.text();
  }
}

}  // namespace
