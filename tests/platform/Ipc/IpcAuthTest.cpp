// The handshake messages on the wire and their checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IpcAuth.h"
#include "ScfgTestUtil.h"

using scfgtest::LogCapture;

namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so the byte 0xFE gives "fe".
// The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended before the
// shift.
std::string hex(const char* b, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[(static_cast<unsigned char>(b[i]) >> 4) & 0xF];
    s += d[static_cast<unsigned char>(b[i]) & 0xF];
  }
  return s;
}

TEST(IpcAuth, RequestAndAnswerOnTheWire) {
  // The buffer is aligned to 8 so that it can be read as an IpcMsg, as this test does when it
  // builds the answer.
  alignas(8) char req[64];
  ipcAuthBuildReq(ipcPhAddr(1, 7, 0), ipcPhAddr(1, 2, 3, 5), 0x1234, 655360, req);
  // The access word is computed from the source and destination words in that order. These are the
  // same two words the request carries after its message id.
  xui32 access = ipcAuthAccessID(0x0F010700u, 0x0F010203u);
  // The check runs on the buffer in host order, before the conversion below.
  ASSERT_EQ(ipcAuthCheckReq(req, IPC_AUTH_REQ_LEN, "c"), uTrue);
  // Converting to network order makes the hex read big-endian. The body length 0x10 (16) is the
  // access word (4), a zero word (4), 0x1234 (2), zero (2) and 655360 = 0x000a0000 (4). With the
  // six header words this makes 40 bytes.
  ipcConnHtoN(req);
  char a[9];
  snprintf(a, sizeof(a), "%08x", access);
  EXPECT_EQ(hex(req, IPC_AUTH_REQ_LEN), std::string("fffffffe") + "0f010700" + "0f010203" + "00000000" + "00000000" +
                                            "00000010" + a + "00000000" + "1234" + "0000" + "000a0000");
  // The request goes back to host order because the answer is built from its fields.
  ipcConnNtoH(req);
  alignas(8) char res[64];
  // The answer swaps source and destination and has a 12-byte body: the accept flag 1, a zero
  // word, and the 655360 taken from the request. Six header words plus 12 gives 36 bytes.
  ipcAuthBuildRes(reinterpret_cast<IpcMsg*>(req), uTrue, res);
  ipcConnHtoN(res);
  EXPECT_EQ(hex(res, IPC_AUTH_RES_LEN), std::string("fffffffd") + "0f010203" + "0f010700" + "00000000" + "00000000" +
                                            "0000000c" + "00000001" + "00000000" + "000a0000");
  ipcConnNtoH(res);
  Boolean ok = uFalse;
  xui32 out = 0;
  // The answer is checked in host order, and the check hands back both the accept flag and the
  // 655360 carried in the body.
  ASSERT_EQ(ipcAuthCheckRes(res, IPC_AUTH_RES_LEN, &ok, &out), uTrue);
  EXPECT_EQ(ok, uTrue);
  EXPECT_EQ(out, 655360u);
}

TEST(IpcAuth, RefusedRequestsAndAnswers) {
  alignas(8) char req[64];
  ipcAuthBuildReq(ipcPhAddr(1, 7, 0), ipcPhAddr(1, 1, 0), 1, 0, req);
  LogCapture log;
  // 39 is one byte short of the 40-byte request, so the check refuses it and logs both lengths.
  EXPECT_EQ(ipcAuthCheckReq(req, 39, "c"), uFalse);
  EXPECT_TRUE(log.has("Too small read Len for IpcConn::mCheckAuthReq(39/40)"));
  EXPECT_EQ(ipcAuthCheckReq(nullptr, 40, "c"), uFalse);
  IpcMsg* m = reinterpret_cast<IpcMsg*>(req);
  m->mHead.mSrcID.value ^= 1;  // another source than the value was made for
  // The flipped source bit no longer matches the access word, so the check fails. The log line
  // names the connection passed in.
  EXPECT_EQ(ipcAuthCheckReq(req, 40, "peer"), uFalse);
  EXPECT_TRUE(log.has("<IpcConn::mCheckAuthReq> access check fail. conn(peer)"));
  m->mHead.mSrcID.value ^= 1;
  // A valid request carrying the answer's id is refused because of its id.
  m->mHead.mMsgID = _IPC_MSG_ID_RES_AUTH_;
  EXPECT_EQ(ipcAuthCheckReq(req, 40, "c"), uFalse);
  EXPECT_TRUE(log.has("Invalid MsgID for IpcConn::mCheckAuthReq (0xfffffffd)/(0xfffffffe)"));
  // The same buffer checked as an answer is refused on length first (35 < 36), so nothing is
  // dereferenced through the null outputs.
  EXPECT_EQ(ipcAuthCheckRes(req, 35, nullptr, nullptr), uFalse);
  EXPECT_TRUE(log.has("Too small read Len for IpcConn::mCheckAuthRes(35/36)"));
  m->mHead.mMsgID = _IPC_MSG_ID_REQ_AUTH_;
  // With 40 bytes the length test passes and the request id is what fails the answer check.
  EXPECT_EQ(ipcAuthCheckRes(req, 40, nullptr, nullptr), uFalse);
  EXPECT_TRUE(log.has("Invalid MsgID for IpcConn::mCheckAuthRes (0xfffffffe)/(0xfffffffd)"));
  // The value depends on both words and their order.
  EXPECT_NE(ipcAuthAccessID(1, 2), ipcAuthAccessID(2, 1));
  // Destinations that differ only in their lowest bit still give different access words.
  EXPECT_NE(ipcAuthAccessID(0x0F010700, 0x0F010100), ipcAuthAccessID(0x0F010700, 0x0F010101));
}

TEST(IpcAuth, PeerKindFollowsTheSourceBlock) {
  IpcAddrID a;
  struct Case {
    xui32 blk;
    IpcConnWith with;
  } cases[] = {{2, IpcConnWith_IPCRDM}, {1, IpcConnWith_IPCSM}, {7, IpcConnWith_App}, {0, IpcConnWith_App}};
  for (const Case& c : cases) {
    a.value = ipcPhAddr(3, c.blk, 4).value;
    // Only the block field of the source decides the result. Block 2 (the first id passed) gives
    // IPCRDM and block 1 gives IPCSM. Blocks 7 and 0 both give App.
    EXPECT_EQ(ipcAuthPeerKind(a, 2, 1), c.with) << c.blk;
  }
}

}  // namespace
