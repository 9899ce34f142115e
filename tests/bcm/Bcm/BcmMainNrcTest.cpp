// Routing answers at the framework's handler: the length table decides,
// an answer for an announcement context never reaches the application, any
// other reaches it unchanged. The framework's rows, registered on a
// loop-back IPC entity, bring each message to its handler.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmNrcMsg.h"
#include "BcmTestFrame.h"
#include "BcmTestIpc.h"
#include "SipHarness.h"

namespace {

struct Seen {
  xui32 mId;
  void* mBody;
};
std::vector<Seen> g_seen;
void sApp(xui32 id, void* body) { g_seen.push_back({id, body}); }

TEST(BcmNrcIn, LengthTableAndOwnerOfEachAnswer) {
  BcmTestFrame* f = bcmTestFrame();
  f->mCBList.mNrcRecvFn = sApp;
  g_seen.clear();
  std::unique_ptr<IpcMsg> m(new IpcMsg());
  memset(m.get(), 0, sizeof(IpcMsg));
  auto send = [&](xui32 id, xui32 len, BcmBcsmId callId) {
    m->mHead.mMsgID = id;
    m->mHead.mBodyLen = len;
    memset(m->mBody, 0, sizeof(m->mBody));
    memcpy(m->mBody, &callId, sizeof(callId));
    bcmNrcMsgHandler(nullptr, nullptr, m.get(), nullptr);
  };
  const BcmBcsmId callCtx = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 1, 0, 5, 0);
  const BcmBcsmId paCtx = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_pa, 1, 0, 5, 0);
  ApTestLog log(L_MIN);
  send(0x02950E2E, 2175, callCtx);
  send(0x02950E2E, 2177, callCtx);
  EXPECT_TRUE(log.mHas("<bcmNrcMsgHandler> : Invalid Nrc message(2175) != defined(2176)"));
  EXPECT_TRUE(log.mHas("<bcmNrcMsgHandler> : Invalid Nrc message(2177) != defined(2176)"));
  // An id the length table does not know (the domain routing answer's row
  // id) has no record: refused, also when empty.
  send(0x02950E2F, 0, callCtx);
  EXPECT_TRUE(log.mHas("<bcmNrcMsgHandler> : Invalid Nrc message(0) != defined(0)"));
  EXPECT_TRUE(g_seen.empty());

  // An announcement context's answer whose context is gone is dropped.
  send(0x02950E2E, 2176, paCtx);
  EXPECT_TRUE(log.mHas("<bcmNrcMsgHandler> : ignore NRC event(2950e2e)"));
  EXPECT_TRUE(g_seen.empty());

  send(0x02950E2E, 2176, callCtx);
  send(0x02950E30, 2496, paCtx);  // only the routing answer belongs to the announcement
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].mId, 0x02950E2Eu);
  EXPECT_EQ(g_seen[0].mBody, static_cast<void*>(m->mBody));
  EXPECT_EQ(g_seen[1].mId, 0x02950E30u);

  // Without a routing callback the answer is dropped silently.
  f->mCBList.mNrcRecvFn = nullptr;
  ApTestLog quiet(L_MIN);
  send(0x02950E2E, 2176, callCtx);
  EXPECT_EQ(quiet.mText(), "");
}

TEST(BcmIpcTable, RowsBringMessagesToTheFrameworkHandlers) {
  BcmTestFrame* f = bcmTestFrame();
  f->mCBList.mNrcRecvFn = sApp;
  g_seen.clear();
  BcmTestIpc ipc(sipHarnessWorld());
  for (IpcMsgHandler* r = defaultIpcMsgHandler; r->mMsgID != 0; ++r)
    ASSERT_EQ(ipcRegMsgHandler(r, &ipc.e), ipcRtn_SUCCESS) << r->mMsgName;
  std::unique_ptr<IpcMsg> m(new IpcMsg());
  auto send = [&](xui32 id, xui32 len) {
    memset(m.get(), 0, sizeof(IpcMsg));
    m->mHead.mMsgID = id;
    m->mHead.mSrcID = ipc.mSelf();
    m->mHead.mDestID = ipc.mSelf();
    m->mHead.mBodyLen = len;
    int rdm = 0;
    EXPECT_EQ(ipcSend(m.get(), &rdm, nullptr, &ipc.e), ipcRtn_SUCCESS);
    ipc.mDeliver();
  };
  ApTestLog log(L_MIN);
  xui32 before = g_bcmDefaultMsgCnt;
  send(0x02950E2E, 2176);
  send(0x02950E2F, 0);
  send(0x03950E29, 16);
  send(0x03950E28, 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].mId, 0x02950E2Eu);
  EXPECT_TRUE(log.mHas("<bcmNrcMsgHandler> : Invalid Nrc message(0) != defined(0)"));
  EXPECT_TRUE(log.mHas("<bcmDefaultMsgHandler> : NOT IMPLEMENTED msgId(0x03950e29)"));
  EXPECT_TRUE(log.mHas("<bcmDefaultMsgHandler> : NOT IMPLEMENTED msgId(0x03950e28)"));
  EXPECT_EQ(g_bcmDefaultMsgCnt, before + 2);
  // A message of no row goes to the monitor.
  send(0x01234567, 4);
  EXPECT_EQ(BcmTestIpc::sHeads().size(), 1u);
}

}  // namespace
