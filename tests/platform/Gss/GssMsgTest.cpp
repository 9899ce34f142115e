// Replication messages: heads and sequence numbers, record sizes and the
// capacity of one message, appending and walking every kind, the framing
// callback, texts and printing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../base/Util/FreshProcess.h"
#include "GssMsg.h"
#include "ScfgTestUtil.h"

namespace {

using scfgtest::LogCapture;

std::unique_ptr<GssMsg> newMsg() { return std::unique_ptr<GssMsg>(new GssMsg()); }

GssMsgTblInfo tbl(key_t key, xui64 size, xi64 off) {
  GssMsgTblInfo t;
  memset(&t, 0, sizeof(t));
  t.mShmKey = key;
  t.mShmSize = size;
  t.mTblOffset = off;
  return t;
}

GenShmChgInfo chg(xui32 tbl, xui32 clust, GenShmOp op, xui32 idx) { return {tbl, clust, op, idx}; }

TEST(GssMsg, FirstHeadOfTheProcessCarriesOneAndEveryHeadTakesTheNext) {
  // The counter is the process's: it starts at 1 only in a process that has
  // made no head yet, which a forked child of this one is not once earlier
  // cases made heads.
  freshprocess::inFreshProcess("sequence", [] {
    auto m = newMsg();
    m->mSetHead(CHG_INFO);
    EXPECT_EQ(m->u.mHead.mSeq, 1u);
    m->mSetHead(TBL_INFO);  // never sent: still takes a number
    m->mSetHead(CHG_INFO);
    EXPECT_EQ(m->u.mHead.mSeq, 3u);
    m->mClean();
    EXPECT_EQ(m->u.mHead.mSeq, 3u);
    EXPECT_EQ(m->u.mHead.mSize, 0u);
  });
}

TEST(GssMsg, FreshHeadAndClean) {
  auto m = newMsg();
  memset(m->u.value, 0x77, sizeof(m->u.value));
  m->mSetHead(TBL_INFO);
  EXPECT_EQ(m->u.mHead.mMsgId, static_cast<xui32>(TBL_INFO));
  EXPECT_EQ(m->u.mHead.mSize, 24u);
  EXPECT_EQ(m->u.mHead.mInfoCnt, 0u);
  EXPECT_EQ(m->u.mHead.mReserved, 0u);
  EXPECT_EQ(m->mIsHaveInfo(), uFalse);
  const xui32 seq = m->u.mHead.mSeq;
  m->mSetHead(CHG_INFO);
  EXPECT_EQ(m->u.mHead.mSeq, seq + 1);
  // Bytes beyond what a message writes stay as they were.
  EXPECT_EQ(static_cast<unsigned char>(m->u.value[24]), 0x77);
  ASSERT_EQ(m->mAddInfo(chg(1, 2, genShmOp_Set, 3)), uTrue);
  m->mClean();
  EXPECT_EQ(m->mAddInfo(chg(1, 2, genShmOp_Set, 3)), uFalse);
  EXPECT_EQ(m->u.mHead.mSeq, seq + 1);
}

TEST(GssMsg, CapacityOfOneMessage) {
  auto m = newMsg();
  struct Case {
    xui32 id;
    xui32 records;
    xui32 size;
  } cases[] = {{TBL_INFO, 2687, 64512}, {CHG_INFO, 4030, 64504}, {REQ_COPY, 8061, 64512},
               {END_COPY, 8061, 64512}, {HEARTBEAT, 8061, 64512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(gssMsgID2Str(c.id));
    m->mSetHead(c.id);
    xui32 n = 0;
    while (m->mCanAddInfo(0)) {
      Boolean ok = uFalse;
      switch (c.id) {
        case TBL_INFO: ok = m->mAddInfo(tbl(1, 2, 3)); break;
        case CHG_INFO: ok = m->mAddInfo(chg(1, 2, genShmOp_Set, n)); break;
        case REQ_COPY: ok = m->mAddInfo(GssMsgReqCopy{1, 2}); break;
        case END_COPY: ok = m->mAddInfo(GssMsgEndCopy{1, 2}); break;
        default: ok = m->mAddInfo(GssMsgHeartbeat{7}); break;
      }
      ASSERT_EQ(ok, uTrue);
      ++n;
    }
    EXPECT_EQ(n, c.records);
    EXPECT_EQ(m->u.mHead.mInfoCnt, c.records);
    EXPECT_EQ(m->u.mHead.mSize, c.size);
  }
  // Appending past the fit test is refused, not written past the buffer.
  m->mSetHead(TBL_INFO);
  for (int i = 0; i < 2687; ++i) ASSERT_EQ(m->mAddInfo(tbl(1, 2, 3)), uTrue);
  EXPECT_EQ(m->mAddInfo(tbl(1, 2, 3)), uFalse);
  EXPECT_EQ(m->u.mHead.mSize, 64512u);
  EXPECT_EQ(m->u.mHead.mInfoCnt, 2687u);
}

TEST(GssMsg, RecordsOfTheWrongKindAreRefused) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBGS);
  auto m = newMsg();
  m->mSetHead(CHG_INFO);
  const std::string before(m->u.value, 64);
  EXPECT_EQ(m->mAddInfo(tbl(1, 2, 3)), uFalse);
  EXPECT_EQ(std::string(m->u.value, 64), before);
  EXPECT_TRUE(log.has("<mAddInfo> : First Set Head Information. msgID(0x01000002:CHG_INFO)"));
  m->mSetHead(0x12345678);
  EXPECT_EQ(m->mCanAddInfo(0), uFalse);
  EXPECT_TRUE(log.has("<gssMsgGetSize> : unknown message ID(0x12345678)"));
  EXPECT_TRUE(log.has("<mCanAddInfo> : Cannot get size infor"));
  xui32 size = 99;
  Boolean opt = uTrue;
  EXPECT_EQ(gssMsgGetSize(0x12345678, &size, &opt), uFalse);
  EXPECT_EQ(size, 99u);
  EXPECT_EQ(opt, uTrue);
}

TEST(GssMsg, EveryKindIsWalkedRecordByRecord) {
  auto m = newMsg();
  // TBL_INFO keeps the stored padding bytes.
  m->mSetHead(TBL_INFO);
  GssMsgTblInfo t = tbl(0x5300AB01, 49800, 264);
  t.mPad = 0xDEADBEEF;
  ASSERT_EQ(m->mAddInfo(t), uTrue);
  ASSERT_EQ(m->mAddInfo(tbl(0x5300AB02, 100, 0)), uTrue);
  void* rec = nullptr;
  ASSERT_EQ(m->mGetNextInfo(&rec), uTrue);
  EXPECT_EQ(static_cast<char*>(rec) - m->u.value, 24);
  EXPECT_EQ(memcmp(rec, &t, 24), 0);
  ASSERT_EQ(m->mGetNextInfo(&rec), uTrue);
  EXPECT_EQ(static_cast<char*>(rec) - m->u.value, 48);
  EXPECT_EQ(m->mGetNextInfo(&rec), uFalse);

  // A heartbeat takes 8 bytes, its host id in the first.
  m->mSetHead(HEARTBEAT);
  ASSERT_EQ(m->mAddInfo(GssMsgHeartbeat{9}), uTrue);
  ASSERT_EQ(m->mAddInfo(GssMsgHeartbeat{10}), uTrue);
  EXPECT_EQ(m->u.mHead.mSize, 40u);
  EXPECT_EQ(m->u.value[32], 10);
  rec = nullptr;
  ASSERT_EQ(m->mGetNextInfo(&rec), uTrue);
  ASSERT_EQ(m->mGetNextInfo(&rec), uTrue);
  EXPECT_EQ(*static_cast<unsigned char*>(rec), 10u);

  // A COPY piece with 5 data bytes takes 40; the next starts 40 after it.
  m->mSetHead(COPY);
  GssMsgPieceInfo p = {3, 1, genShmOp_Update, 7, 4096, 5, 0};
  ASSERT_EQ(m->mAddInfo(p, "abcde"), uTrue);
  GssMsgPieceInfo p2 = {3, 1, genShmOp_Set, 8, 8192, 0, 0};
  ASSERT_EQ(m->mAddInfo(p2, nullptr), uTrue);
  EXPECT_EQ(m->u.mHead.mSize, 24u + 40u + 32u);
  rec = nullptr;
  ASSERT_EQ(m->mGetNextInfo(&rec), uTrue);
  EXPECT_EQ(memcmp(static_cast<char*>(rec) + 32, "abcde", 5), 0);
  ASSERT_EQ(m->mGetNextInfo(&rec), uTrue);
  EXPECT_EQ(static_cast<char*>(rec) - m->u.value, 64);
  EXPECT_EQ(m->mGetNextInfo(&rec), uFalse);
  // A piece that announces data it does not give is refused.
  GssMsgPieceInfo lying = {3, 1, genShmOp_Set, 9, 0, 100, 0};
  EXPECT_EQ(m->mAddInfo(lying, nullptr), uFalse);
  // SYNC takes pieces too, REQ_COPY and END_COPY their 8 bytes.
  m->mSetHead(SYNC);
  EXPECT_EQ(m->mAddInfo(p, "abcde"), uTrue);
  m->mSetHead(END_COPY);
  EXPECT_EQ(m->mAddInfo(GssMsgEndCopy{1, 2}), uTrue);
  EXPECT_EQ(m->mAddInfo(GssMsgReqCopy{1, 2}), uFalse);
}

TEST(GssMsg, WalkStaysInsideTheMessage) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBGS);
  auto m = newMsg();
  m->mSetHead(CHG_INFO);
  void* rec = nullptr;
  EXPECT_EQ(m->mGetNextInfo(&rec), uFalse);  // no records: at once
  EXPECT_EQ(rec, nullptr);
  EXPECT_TRUE(log.has("<mGetNextInfo> : no more Info."));
  ASSERT_EQ(m->mAddInfo(chg(1, 1, genShmOp_Set, 1)), uTrue);
  // A position outside the message.
  rec = m->u.value + 1000;
  EXPECT_EQ(m->mGetNextInfo(&rec), uFalse);
  EXPECT_TRUE(log.has("<mGetNextInfo> : invalid prevInfo("));
  // A head whose size cuts the last record, or claims more than the buffer.
  m->u.mHead.mSize = 30;
  rec = nullptr;
  EXPECT_EQ(m->mGetNextInfo(&rec), uFalse);
  m->mSetHead(COPY);
  GssMsgPieceInfo p = {3, 1, genShmOp_Update, 7, 0, 200, 0};
  std::vector<char> data(200, 'x');
  ASSERT_EQ(m->mAddInfo(p, data.data()), uTrue);
  m->u.mHead.mSize = 24 + 32 + 100;  // the data run past the end
  rec = nullptr;
  EXPECT_EQ(m->mGetNextInfo(&rec), uFalse);
  EXPECT_TRUE(log.has("<mGetNextInfo> : truncated Info at 24."));
}

TEST(GssMsg, FramingCallbackRefusesSizesOutsideTheMessage) {
  GssMsgHead h = {CHG_INFO, 0, 0, 1, 0};
  struct {
    xui32 size;
    unsigned int want;
  } cases[] = {{24, 0}, {40, 16}, {64512, 64488}, {23, 0xFFFFFFFF}, {0, 0xFFFFFFFF}, {64513, 0xFFFFFFFF},
               {0xFFFFFFFF, 0xFFFFFFFF}};
  for (auto& c : cases) {
    h.mSize = c.size;
    EXPECT_EQ(gssMsgHeadHandle(reinterpret_cast<char*>(&h)), c.want) << c.size;
    // The engine takes the length as signed: the refused ones are negative.
    if (c.want == 0xFFFFFFFF) {
      EXPECT_LT(static_cast<xi32>(gssMsgHeadHandle(reinterpret_cast<char*>(&h))), 0);
    }
  }
}

TEST(GssMsg, Texts) {
  struct {
    xui32 id;
    const char* name;
  } names[] = {{TBL_INFO, "TBL_INFO"}, {CHG_INFO, "CHG_INFO"}, {REQ_COPY, "REQ_COPY"}, {END_COPY, "END_COPY"},
               {COPY, "COPY"},         {SYNC, "SYNC"},         {HEARTBEAT, "HEARTBEAT"}, {0, "uknown(0)"}};
  for (auto& n : names) EXPECT_STREQ(gssMsgID2Str(n.id), n.name);
  GssMsgHead h = {CHG_INFO, 40, 1, 7, 0};
  EXPECT_STREQ(gssMsgHead2Str(&h), "MsgId(0x01000002:CHG_INFO) Size(40) InfoCnt(1) Seq(7)");
  GssMsgTblInfo t = tbl(0x3001, 49800, 264);
  EXPECT_STREQ(gssMsgInfo2Str(TBL_INFO, &t), "shmKey(0x00003001) size(49800) tblOffset(264)");
  GenShmChgInfo c = chg(3, 1, genShmOp_Reset, 9);
  EXPECT_STREQ(gssMsgInfo2Str(CHG_INFO, &c), "tblId(3) clustId(1) genShmOp_Reset index(9)");
  GssMsgReqCopy r = {1, 2};
  EXPECT_STREQ(gssMsgInfo2Str(REQ_COPY, &r), "clustId(1) tblId(2)");
  EXPECT_STREQ(gssMsgInfo2Str(END_COPY, &r), "clustId(1) tblId(2)");
  GssMsgPieceInfo p = {3, 1, genShmOp_Update, 7, 4096, 5, 0};
  EXPECT_STREQ(gssMsgInfo2Str(SYNC, &p), "tlbId(3) clustId(1) genShmOp_Update eleId(7) offset(4096) size(5)");
  GssMsgHeartbeat hb = {12};
  EXPECT_STREQ(gssMsgInfo2Str(HEARTBEAT, &hb), "hostID(12)");
  EXPECT_STREQ(gssMsgInfo2Str(0x99, &hb), "unknown msgId(0x00000099)");
}

TEST(GssMsg, PrintShowsTheHeadAndEveryRecordThatFits) {
  auto m = newMsg();
  m->mSetHead(COPY);
  GssMsgPieceInfo p = {3, 1, genShmOp_Update, 7, 4096, 5, 0};
  ASSERT_EQ(m->mAddInfo(p, "abcde"), uTrue);
  ASSERT_EQ(m->mAddInfo(p, "ABCDE"), uTrue);
  char buf[2048];
  const std::string head = std::string("Head : ") + gssMsgHead2Str(&m->u.mHead) + "\n";
  EXPECT_EQ(std::string(m->mPrintInfo(uTrue, buf, sizeof(buf))), head);
  const std::string all = m->mPrintInfo(uFalse, buf, sizeof(buf));
  EXPECT_EQ(all, head + "0th-Info(24) : tlbId(3) clustId(1) genShmOp_Update eleId(7) offset(4096) size(5)\n" +
                     "Hex Len (5)\n61626364 65\n" +
                     "1th-Info(64) : tlbId(3) clustId(1) genShmOp_Update eleId(7) offset(4096) size(5)\n" +
                     "Hex Len (5)\n41424344 45\n");
  // A line that does not fit ends the text; the static buffer serves null.
  EXPECT_EQ(std::string(m->mPrintInfo(uFalse, buf, static_cast<xui32>(head.size() + 20))), head);
  EXPECT_EQ(std::string(m->mPrintInfo(uFalse, nullptr, 0)), all);
}

}  // namespace
