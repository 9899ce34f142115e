// The request decoders against hand-written item sequences, and the cursor
// codec under hostile lengths: items longer than their fields, lengths that
// pass the end of the text or wrap in 32 bits, texts without a NUL. Every
// text is decoded from an exact-size heap buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlMsgCodec.h"
#include "CodecBytes.h"
#include "OaMsgMgr.h"
#include "OamTestUtil.h"

using codectest::Bytes;
using oamtest::LogCapture;

namespace {

template <class Rec>
OaRtn decode(const Bytes& b, Rec* rec) {
  std::vector<uint8_t> buf = b.copy();
  return alMsgDecode(buf.data(), static_cast<xui32>(buf.size()), rec);
}

TEST(AlMsgDecode, ConfigurationRequest) {
  OalConfReqInfo* r = new OalConfReqInfo;
  memset(r, 0, sizeof(*r));
  Bytes b;
  b.num(42).num(oalConfSrcFlagGUI).num(2).text("A").text("1").text("NAME").text(std::string(511, 'v'));
  b.word(0xDEADBEEF);  // bytes after the last item are ignored
  ASSERT_EQ(decode(b, r), oaRtnSuccess);
  EXPECT_EQ(r->mCmdNum, 42u);
  EXPECT_EQ(r->mSrcFlag, oalConfSrcFlagGUI);
  EXPECT_EQ(r->mParaList.mNum, 2u);
  EXPECT_STREQ(r->mParaList.mPara[0].mName, "A");
  EXPECT_STREQ(r->mParaList.mPara[1].mName, "NAME");
  EXPECT_EQ(std::string(r->mParaList.mPara[1].mVal), std::string(511, 'v'));
  delete r;
}

TEST(AlMsgDecode, ConfigurationCountsAndWidths) {
  LogCapture log;
  OalConfReqInfo* r = new OalConfReqInfo;
  Bytes full;
  full.num(1).num(0).num(96);
  for (int i = 0; i < 96; ++i) full.text("n" + std::to_string(i)).text("v");
  memset(r, 0, sizeof(*r));
  ASSERT_EQ(decode(full, r), oaRtnSuccess);
  EXPECT_STREQ(r->mParaList.mPara[95].mName, "n95");

  // 97 fails before any parameter is read.
  Bytes tooMany;
  tooMany.num(1).num(0).num(97).text("x").text("y");
  memset(r, 0, sizeof(*r));
  EXPECT_EQ(decode(tooMany, r), oaRtnFail);
  EXPECT_TRUE(log.has("mParaList.mNum(97) too big(<96)"));
  EXPECT_STREQ(r->mParaList.mPara[0].mName, "");

  // A value item of 513 bytes is longer than its field; 512 fits.
  Bytes longVal;
  longVal.num(1).num(0).num(1).text("K").text(std::string(512, 'w'));
  EXPECT_EQ(decode(longVal, r), oaRtnNotEnoughtMemory);
  EXPECT_TRUE(log.has("not enought memory(513>512)"));
  EXPECT_TRUE(log.has("decode fail(oaRtnNotEnoughtMemory)"));
  EXPECT_STREQ(r->mParaList.mPara[0].mName, "K");  // items before the failure stay

  // 512 bytes without a NUL fill the field: it is cut to 511 characters.
  Bytes noNul;
  std::string w512(512, 'w');
  noNul.num(1).num(0).num(1).text("K").item(w512.data(), 512);
  ASSERT_EQ(decode(noNul, r), oaRtnSuccess);
  EXPECT_EQ(std::string(r->mParaList.mPara[0].mVal), std::string(511, 'w'));
  // A short item without a NUL ends where its bytes end.
  memset(r->mParaList.mPara[0].mName, 'Q', sizeof(r->mParaList.mPara[0].mName));
  Bytes shortNoNul;
  shortNoNul.num(1).num(0).num(1).item("ab", 2).text("v");
  ASSERT_EQ(decode(shortNoNul, r), oaRtnSuccess);
  EXPECT_STREQ(r->mParaList.mPara[0].mName, "ab");
  delete r;
}

TEST(AlMsgDecode, MeasurementAndResourceRequests) {
  OalMsrmtReqInfo m;
  memset(&m, 0, sizeof(m));
  Bytes b;
  b.byte(2).num(3).num(10).num(20).num(30).text("20240229120000");
  ASSERT_EQ(decode(b, &m), oaRtnSuccess);
  EXPECT_EQ(m.mVclust, 2);
  EXPECT_EQ(m.mKeyList.mNum, 3u);
  EXPECT_EQ(m.mKeyList.mKey[2], 30u);
  EXPECT_STREQ(m.mStime, "20240229120000");

  // The resource request reads the same layout and drops the cluster byte.
  OalRscmtReqInfo r;
  memset(&r, 0, sizeof(r));
  ASSERT_EQ(decode(b, &r), oaRtnSuccess);
  EXPECT_EQ(r.mKeyList.mNum, 3u);
  EXPECT_EQ(r.mKeyList.mKey[0], 10u);
  EXPECT_STREQ(r.mStime, "20240229120000");

  LogCapture log;
  Bytes many;
  many.byte(1).num(21);
  EXPECT_EQ(decode(many, &m), oaRtnFail);
  EXPECT_TRUE(log.has("mKeyList.mNum(21) too big(<20)"));
  // A two-byte cluster item does not fit its one byte.
  Bytes wide;
  wide.word(2).word(0x0101);
  EXPECT_EQ(decode(wide, &m), oaRtnNotEnoughtMemory);
  EXPECT_TRUE(log.has("not enought memory(2>1)"));
}

TEST(AlMsgDecode, TestAndTraceImages) {
  OalTestReqInfo t;
  memset(&t, 0, sizeof(t));
  std::vector<uint8_t> img(232, 0);
  xui32 choice = OalTestChoice_CallPath;
  memcpy(img.data(), &choice, 4);
  xui32 inCic = 77;
  memcpy(img.data() + 228, &inCic, 4);
  memset(img.data() + 44, 'E', 32);  // mOutEntName without a NUL
  memcpy(img.data() + 8, "0101234567", 11);
  Bytes b;
  b.item(img.data(), 232);
  ASSERT_EQ(decode(b, &t), oaRtnSuccess);
  EXPECT_EQ(t.mTestChoice, OalTestChoice_CallPath);
  EXPECT_EQ(t.u.mCallPath.mInCic, 77u);
  EXPECT_STREQ(t.u.mCallPath.mCalledDialNum, "0101234567");
  EXPECT_EQ(std::string(t.u.mCallPath.mOutEntName), std::string(31, 'E'));
  EXPECT_EQ(t.u.mCallPath.mOutLocalId[0], 0);  // the next field is untouched

  // A shorter image fills only its first bytes.
  memset(&t, 0x11, sizeof(t));
  Bytes part;
  xui32 words[] = {OalTestChoice_Call, 5};
  part.item(words, 8);
  ASSERT_EQ(decode(part, &t), oaRtnSuccess);
  EXPECT_EQ(t.u.mCall.mTestType, 5u);
  EXPECT_EQ(t.u.mCall.mCallingDialNum[0], 0x11);

  OalTraceReqInfo* tr = new OalTraceReqInfo;
  memset(tr, 0, sizeof(*tr));
  std::vector<uint8_t> timg(548, 0);
  xui32 reg[] = {OalTraceReqChoice_Reg, 2000017};
  memcpy(timg.data(), reg, sizeof(reg));
  memcpy(timg.data() + 8 + 284, "sip:alice@x", 12);  // mPuId
  memset(timg.data() + 8 + 476, 'S', 64);             // mCdSvc without a NUL
  Bytes tb;
  tb.item(timg.data(), 548);
  ASSERT_EQ(decode(tb, tr), oaRtnSuccess);
  EXPECT_EQ(tr->u.mRqReg.mJobId, 2000017u);
  EXPECT_STREQ(tr->u.mRqReg.mItem.mPuId, "sip:alice@x");
  EXPECT_EQ(std::string(tr->u.mRqReg.mItem.mCdSvc), std::string(63, 'S'));
  LogCapture log;
  Bytes big;
  std::vector<uint8_t> b549(549, 0);
  big.item(b549.data(), 549);
  EXPECT_EQ(decode(big, tr), oaRtnNotEnoughtMemory);
  EXPECT_TRUE(log.has("not enought memory(549>548)"));
  delete tr;
}

TEST(AlMsgDecode, HostileLengths) {
  LogCapture log;
  OalMsrmtReqInfo m;
  memset(&m, 0, sizeof(m));
  // Items whose bytes pass the end, with lengths that would wrap a 32-bit
  // cursor.
  Bytes pastEnd;
  pastEnd.byte(1).num(1).word(4).word(7);
  pastEnd.word(30).word(0x41414141);  // mStime claims 30 bytes, 4 are there
  std::vector<uint8_t> pe = pastEnd.copy();
  EXPECT_EQ(alMsgDecode(pe.data(), static_cast<xui32>(pe.size()), &m), oaRtnNotEnoughtMemory);
  EXPECT_TRUE(log.has("item passes the data(55>29)"));
  EXPECT_EQ(m.mKeyList.mKey[0], 7u);
  // A buffer that ends inside a length word.
  std::vector<uint8_t> cut = {1, 0, 0, 0, 9, 4, 0};
  EXPECT_EQ(alMsgDecode(cut.data(), static_cast<xui32>(cut.size()), &m), oaRtnNotEnoughtMemory);
  EXPECT_EQ(m.mVclust, 9);  // the first item was read

  // The cursor codec itself: refused reads leave the cursor where it was.
  std::vector<uint8_t> buf = {8, 0, 0, 0, 1, 2, 3, 4};  // claims 8, holds 4
  ASSERT_EQ(gMsgMgr.mInit(oaMsgMgrModeGet, buf.data(), static_cast<xui32>(buf.size())), oaRtnSuccess);
  uint8_t out[16];
  EXPECT_EQ(gMsgMgr.mGetDataByCpy(out, sizeof(out), nullptr), oaRtnNotEnoughtMemory);
  EXPECT_EQ(gMsgMgr.mGetCurSize(), 0u);
  uint8_t* ref = nullptr;
  EXPECT_EQ(gMsgMgr.mGetDataByRef(&ref, 0xFFFFFFFFu, nullptr), oaRtnNotEnoughtMemory);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(gMsgMgr.mGetCurSize(), 0u);
  // 4 + L wraps to 0 in 32 bits.
  std::vector<uint8_t> wrap = {0xFC, 0xFF, 0xFF, 0xFF, 0};
  ASSERT_EQ(gMsgMgr.mInit(oaMsgMgrModeGet, wrap.data(), static_cast<xui32>(wrap.size())), oaRtnSuccess);
  EXPECT_EQ(gMsgMgr.mGetDataByCpy(out, 0xFFFFFFFFu, nullptr), oaRtnNotEnoughtMemory);
  EXPECT_EQ(gMsgMgr.mGetCurSize(), 0u);
  std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0};
  ASSERT_EQ(gMsgMgr.mInit(oaMsgMgrModeGet, huge.data(), static_cast<xui32>(huge.size())), oaRtnSuccess);
  EXPECT_EQ(gMsgMgr.mGetDataByRef(&ref, 0xFFFFFFFEu, nullptr), oaRtnNotEnoughtMemory);
  EXPECT_EQ(gMsgMgr.mGetCurSize(), 0u);
}

TEST(AlMsgDecode, ArgumentChecks) {
  LogCapture log;
  OalTestReqInfo t;
  uint8_t buf[8] = {};
  EXPECT_EQ(alMsgDecode(nullptr, 8, &t), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pBuffer=null)"));
  EXPECT_EQ(alMsgDecode(buf, 8, static_cast<OalTestReqInfo*>(nullptr)), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pReqInfo=null)"));
  EXPECT_EQ(alMsgDecode(buf, 0, &t), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("dataSize=0"));
  EXPECT_TRUE(log.has("gMsgMgr init fail(oaRtnInvalidParm)"));
}

TEST(OaMsgMgr, BuildingAndReadingItems) {
  LogCapture log;
  OaMsgMgr mgr;
  uint8_t eight[8];
  ASSERT_EQ(mgr.mInit(oaMsgMgrModeSet, eight, sizeof(eight)), oaRtnSuccess);
  xui32 v = 0x01020304;
  EXPECT_EQ(mgr.mSetData(reinterpret_cast<uint8_t*>(&v), 4, uFalse), oaRtnSuccess);
  EXPECT_EQ(mgr.mGetCurSize(), 8u);
  EXPECT_EQ(mgr.mSetData(reinterpret_cast<uint8_t*>(&v), 4, uFalse), oaRtnNotEnoughtMemory);
  EXPECT_TRUE(log.has("buffer size overflow(16>8)"));
  EXPECT_EQ(mgr.mGetCurSize(), 8u);
  EXPECT_EQ(mgr.mSetData(nullptr, 4, uFalse), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pData=null)"));
  EXPECT_EQ(mgr.mSetData(eight, 0, uFalse), oaRtnInvalidParm);
  uint8_t out[4];
  EXPECT_EQ(mgr.mGetDataByCpy(out, 4, nullptr), oaRtnInvalidState);
  EXPECT_TRUE(log.has("invalid mode(0)"));

  // A text of `capacity` characters and its NUL: by reference only.
  uint8_t text[] = {6, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0};
  ASSERT_EQ(mgr.mInit(oaMsgMgrModeGet, text, sizeof(text)), oaRtnSuccess);
  EXPECT_EQ(mgr.mSetData(text, 1, uFalse), oaRtnInvalidState);
  uint8_t five[5];
  EXPECT_EQ(mgr.mGetDataByCpy(five, 5, nullptr), oaRtnNotEnoughtMemory);
  uint8_t* ref = nullptr;
  xui32 len = 0;
  EXPECT_EQ(mgr.mGetDataByRef(&ref, 5, &len), oaRtnSuccess);
  EXPECT_EQ(len, 6u);
  EXPECT_EQ(ref, text + 4);
  EXPECT_TRUE(log.has("dataSize=6, curOffset=0"));
  EXPECT_EQ(mgr.mGetCurSize(), 10u);
  ASSERT_EQ(mgr.mInit(oaMsgMgrModeGet, text, sizeof(text)), oaRtnSuccess);
  EXPECT_EQ(mgr.mGetDataByRef(&ref, 4, &len), oaRtnNotEnoughtMemory);
  EXPECT_EQ(mgr.mGetDataByCpy(nullptr, 4, nullptr), oaRtnInvalidParm);
  EXPECT_EQ(mgr.mInit(static_cast<OaMsgMgrMode>(2), text, 4), oaRtnInvalidParm);
}

}  // namespace
