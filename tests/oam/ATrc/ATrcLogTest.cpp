// Notifications to the trace manager built by trcLog. Without an IPC entity
// every send fails, and a failed send keeps the notification in the agent's
// buffer: the tests read the finished head and body there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ATrcReport.h"
#include "ATrcTestUtil.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;
using trctest::Agent;

namespace {

struct LogFixture : ::testing::Test {
  Agent a{16, 2, 3, 1};
  // The first field is used as the job id: it gives jobId 2000007 and is range-checked. The second
  // is the call key that the interface-type test varies.
  AS_TRC_CALL_ID id{2000007, 0x13020042u, 1700000000u};
  AS_TRC_HEAD head{};
  LogFixture() {
    a->mObj.trcType = AS_TRC_SIP;
    a->mMyIpcID.value = 0x0F010203;
    a->mDestIpcID.value = 0x0F040506;
    snprintf(head.prot, sizeof(head.prot), "SIP");
    head.mode = AS_TRC_TRF_RX;
  }
  // mTrcData points into mTrcMsg.mBody, so these reads show the notification exactly as it was to
  // be sent.
  MA_nfTrcDataStruct& body() { return *a->mTrcData; }
  const char* detail() {
    return reinterpret_cast<const char*>(a->mTrcMsg.mBody) + offsetof(MA_nfTrcDataStruct, msgDetailBegin);
  }
};

// BWT pieces add to the brief and DWT pieces to the detail. BRF adds "z" and then sends; the send
// fails, so the call returns false.
TEST_F(LogFixture, PiecesMakeOneNotification) {
  LogCapture log;
  EXPECT_TRUE(trcLog(&id, 2, TRC_BWT, &head, "%s", "x"));
  EXPECT_TRUE(trcLog(&id, 2, TRC_DWT, &head, "%c", 'y'));
  // Later pieces keep the stamp of the first: an event they carry is not read.
  EXPECT_FALSE(trcLog(&id, 9, TRC_BRF, &head, "z"));  // the send fails without IPC
  EXPECT_TRUE(log.has("<trcLog> ipcSend() fail. head["));
  EXPECT_TRUE(log.has("<trcLog> MA_nfTrcData Msg Sending Fail"));
  EXPECT_STREQ(body().msgBrief, "xz");
  EXPECT_STREQ(detail(), "y");
  EXPECT_EQ(body().msgDetailLen, 1u);
  EXPECT_EQ(body().eventType, 2u);
  EXPECT_EQ(body().jobId, 2000007u);
  EXPECT_EQ(body().trcType, AS_TRC_SIP);
  EXPECT_EQ(0, memcmp(&body().callId, &id, sizeof(id)));
  EXPECT_STREQ(body().msgHead.prot, "SIP");
  const IpcMsgHead& h = a->mTrcMsg.mHead;
  EXPECT_EQ(h.mMsgID, 0x03860820u);
  EXPECT_EQ(h.mSrcID.value, 0x0F010203u);
  EXPECT_EQ(h.mDestID.value, 0x0F040506u);
  // The body length is 936 plus the detail length: 936 + 1 gives 937 here, and 936 + 6 gives 942
  // in the next test.
  EXPECT_EQ(h.mBodyLen, 937u);
  // The kept notification goes on: another piece appends.
  EXPECT_TRUE(trcLog(&id, 0, TRC_DWT, &head, "w"));
  EXPECT_STREQ(detail(), "yw");
}

// The fixed-text form drops the unsent "old" piece and starts a new notification.
TEST_F(LogFixture, FixedTextsStartAnew) {
  EXPECT_TRUE(trcLog(&id, 1, TRC_BWT, &head, "old"));
  AS_TRC_GUI gui{};
  snprintf(gui.srcIP, sizeof(gui.srcIP), "10.0.0.1");
  char brief[] = "100% sure";
  char det[] = "INVITE";
  EXPECT_FALSE(trcLog(&id, 3, &head, &gui, brief, det));
  EXPECT_STREQ(body().msgBrief, "100% sure");  // copied, not formatted
  EXPECT_STREQ(detail(), "INVITE");
  EXPECT_EQ(body().msgDetailLen, 6u);
  EXPECT_EQ(body().eventType, 3u);
  EXPECT_STREQ(body().guiData.srcIP, "10.0.0.1");
  EXPECT_EQ(a->mTrcMsg.mHead.mBodyLen, 942u);
  // The form without a GUI argument leaves guiData empty.
  EXPECT_FALSE(trcLog(&id, 3, &head, brief, det));
  EXPECT_STREQ(body().guiData.srcIP, "");
}

// The brief stops at 512 characters and the detail at 64575, which gives 936 + 64575 = 65511 bytes
// of body.
TEST_F(LogFixture, TextsAreBounded) {
  LogCapture log;
  std::string longBrief(600, 'b');
  std::string longDetail(70000, 'd');
  EXPECT_FALSE(trcLog(&id, 0, &head, longBrief.data(), longDetail.data()));
  EXPECT_EQ(strlen(body().msgBrief), 512u);
  EXPECT_EQ(strlen(detail()), 64575u);
  EXPECT_EQ(body().msgDetailLen, 64575u);
  EXPECT_EQ(a->mTrcMsg.mHead.mBodyLen, 65511u);
  EXPECT_TRUE(log.has("<trcLog> brief cut at 512 characters"));
  EXPECT_TRUE(log.has("<trcLog> detail cut at 64575 characters"));
}

// Here the offsets stop at the same limits when texts are added piece by piece. The TRC_DET piece
// then sends, and that send fails.
TEST_F(LogFixture, PiecesAreBounded) {
  std::string longBrief(600, 'b');
  std::string piece(40000, 'p');
  EXPECT_TRUE(trcLog(&id, 0, TRC_BWT, &head, "%s", longBrief.c_str()));
  EXPECT_TRUE(trcLog(&id, 0, TRC_BWT, &head, "more"));
  EXPECT_TRUE(trcLog(&id, 0, TRC_DWT, &head, "%s", piece.c_str()));
  EXPECT_TRUE(trcLog(&id, 0, TRC_DWT, &head, "%s", piece.c_str()));
  EXPECT_EQ(a->mBrfOffset, 512u);
  EXPECT_EQ(a->mDetOffset, 64575u);
  EXPECT_EQ(strlen(a->mTrcData->msgBrief), 512u);
  EXPECT_FALSE(trcLog(&id, 0, TRC_DET, &head, "tail"));
  EXPECT_EQ(a->mTrcMsg.mHead.mBodyLen, 65511u);
}

// The table shows that with no interest type set, a key with its top bit set gives AS_TRC_IFT and
// 0x70000000 gives AS_TRC_NULL.
TEST_F(LogFixture, InterfaceTypeFromTheKey) {
  a->mObj.trcType = AS_TRC_NULL;
  struct Case {
    xui32 key;
    AS_TRC_TYPE want;
  } cases[] = {{0x70000000u, AS_TRC_NULL}, {0x80000000u, AS_TRC_IFT}, {0xF0000000u, AS_TRC_IFT}};
  char t[] = "t";
  for (const Case& c : cases) {
    id.callKey = c.key;
    trcLog(&id, 0, &head, t, t);
    EXPECT_EQ(body().trcType, c.want) << std::hex << c.key;
  }
}

// Each refusal must leave nothing behind: both offsets are still 0 at the end. The refusals cover
// null texts, a null head or id, event 4 in the fixed form, event -1, piece type 4, an index past
// 80,000 and job id 0.
TEST_F(LogFixture, Refusals) {
  LogCapture log;
  char t[] = "t";
  EXPECT_FALSE(trcLog(&id, 0, &head, nullptr, t));
  EXPECT_FALSE(trcLog(&id, 0, &head, t, nullptr));
  EXPECT_FALSE(trcLog(&id, 0, &head, nullptr, nullptr, t));
  EXPECT_TRUE(log.has("<trcLog> invalid parameter-brief("));
  EXPECT_FALSE(trcLog(&id, 0, nullptr, t, t));
  EXPECT_FALSE(trcLog(&id, 0, TRC_BWT, &head, nullptr));
  EXPECT_FALSE(trcLog(nullptr, 0, &head, t, t));
  EXPECT_FALSE(trcLog(&id, 4, &head, t, t));
  EXPECT_FALSE(trcLog(&id, -1, TRC_BWT, &head, "x"));
  EXPECT_TRUE(log.has("<trcLog> Invalid event(-1)"));
  EXPECT_FALSE(trcLog(&id, 0, static_cast<TrcLogType>(4), &head, "x"));
  EXPECT_TRUE(log.has("<trcLog> Invalid Trace Type"));
  AS_TRC_CALL_ID far{5080001, 0, 0};
  EXPECT_FALSE(trcLog(&far, 0, &head, t, t));
  EXPECT_TRUE(log.has("<trcLog> JobId is out of range (5080001, 4d83c1)"));
  AS_TRC_CALL_ID none{0, 0, 0};
  EXPECT_FALSE(trcLog(&none, 0, &head, t, t));
  EXPECT_TRUE(log.has("<trcLog> g_trcIsSetup(1), tcid->mask(0)"));
  EXPECT_EQ(a->mBrfOffset, 0u);
  EXPECT_EQ(a->mDetOffset, 0u);
}

// Without an agent, both forms refuse, and the log shows the set-up flag and the id's first field.
TEST(ATrcLog, BeforeSetup) {
  LogCapture log;
  AS_TRC_CALL_ID id{2000007, 0, 0};
  AS_TRC_HEAD head{};
  char t[] = "t";
  EXPECT_FALSE(trcLog(&id, 0, &head, t, t));
  EXPECT_FALSE(trcLog(&id, 0, TRC_BRF, &head, "x"));
  EXPECT_TRUE(log.has("<trcLog> g_trcIsSetup(0), tcid->mask(2000007)"));
}

}  // namespace
