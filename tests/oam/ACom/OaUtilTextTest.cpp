// Texts of the agent's enumerations (gaps included), the two message
// printers read from buffers of any size and alignment, and the pack texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OaUtil.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;

namespace {

// One row of the text table: the function under test, the raw integer handed to it, and the text
// expected back.
struct TextCase {
  // Every entry takes a plain int, so the enum-typed functions go in through the adapters below,
  // while oaUtilBkRtn2Str, oaUtilShmRtn2Str and oaUtilTCPState2Str fit the pointer as they are.
  const char* (*fn)(int);
  int value;
  const char* want;  // nullptr: "Unknown(value)" in oaUtilTmpStr
};

// Adapters so that every text function fits one table.
const char* msgType(int v) { return oaUtilMsgType2Str(static_cast<OaMsgType>(v)); }
// Each adapter only casts the int to its enum, which lets out-of-range values such as -1 or 265
// reach the function under test.
const char* oaRtn(int v) { return oaUtilOaRtn2Str(static_cast<OaRtn>(v)); }
const char* svc(int v) { return oaUtilSvcSt2Str(static_cast<OaMsgBdSvc>(v)); }
const char* bdRet(int v) { return oaUtilMsgBdRet2Str(static_cast<OaMsgBdRet>(v)); }
const char* oammSt(int v) { return oaUtilOammSt2Str(static_cast<OaMsgBdOammSt>(v)); }
const char* ifEvent(int v) { return oaUtilOaIfEvent2Str(static_cast<OaIfEvent>(v)); }
const char* ifType(int v) { return oaUtilOaIfType2Str(static_cast<OaIfType>(v)); }
const char* ifStatus(int v) { return oaUtilOaIfStatus2Str(static_cast<OaIfStatus>(v)); }
const char* xmlType(int v) { return oaUtilXmlType2Str(static_cast<OaMsgXmlType>(v)); }
const char* modId(int v) { return oaUtilModId2Str(static_cast<OaModId>(v)); }

// Each enumeration is checked at both ends and at the holes inside it. oaRtn knows 0, 256, 260 and
// 264, yet 1, 255, 265, 267 and 270 must all give the unknown text. xmlType has holes at 1, 2 and
// 7. modId values just past each known block, and 0, are unknown.
TEST(OaUtilText, NamesAndGaps) {
  const TextCase cases[] = {
      {msgType, 0, "oaMsgTypeAlRegister"},
      {msgType, 7, "oaMsgTypeOammStatus"},
      {msgType, 8, nullptr},
      {msgType, -1, nullptr},
      {oaRtn, 0, "oaRtnSuccess"},
      {oaRtn, 256, "oaRtnFail"},
      {oaRtn, 260, "oaRtnInvalidParm"},
      {oaRtn, 264, "oaRtnNotEnoughtMemory"},
      {oaRtn, 265, nullptr},
      {oaRtn, 267, nullptr},
      {oaRtn, 270, nullptr},
      {oaRtn, 1, nullptr},
      {oaRtn, 255, nullptr},
      {oaUtilBkRtn2Str, 0, "bkRtn_SUCCESS"},
      {oaUtilBkRtn2Str, 4, "bkRtn_BADSTATE"},
      {oaUtilBkRtn2Str, 7, "bkRtn_NOTALLOC"},
      {oaUtilBkRtn2Str, 8, nullptr},
      {oaUtilShmRtn2Str, 0, "shmRtn_Success"},
      {oaUtilShmRtn2Str, 1, "shmRtn_Fail"},
      {oaUtilShmRtn2Str, 2, nullptr},
      {svc, 0, "oaMsgBdSvcOut"},
      {svc, 1, "oaMsgBdSvcIn"},
      {svc, 2, nullptr},
      {bdRet, 0, "oaMsgBdRetSuccess"},
      {bdRet, 1, "oaMsgBdRetFail"},
      {bdRet, 5, nullptr},
      {oammSt, 0, "OaMsgBdOammStAvailable"},
      {oammSt, 1, "OaMsgBdOammStUnavailable"},
      {ifEvent, 2, "oaIfEventConnected"},
      {ifEvent, 3, nullptr},
      {ifType, 2, "oaIfTypeIpc_Tcp"},
      {ifType, 3, "oaIfTypeTcp_Ipc"},
      {ifType, 4, nullptr},
      {ifStatus, 0, "oaIfStatusDisconnected"},
      {ifStatus, 1, "oaIfStatusInit"},
      {xmlType, 0, "oaMsgXmlTypeEvtRpt"},
      {xmlType, 1, nullptr},
      {xmlType, 2, nullptr},
      {xmlType, 3, "oaMsgXmlTypeTrcJobReg"},
      {xmlType, 6, "oaMsgXmlTypeTrcProtocolNotify"},
      {xmlType, 7, nullptr},
      {xmlType, 8, "oaMsgXmlTypeTstCall"},
      {xmlType, 13, "oaMsgXmlTypeCfg"},
      {xmlType, 14, nullptr},
      {modId, 0x100, "oaModIdAlEvt"},
      {modId, 0x105, "oaModIdAlMsrmt"},
      {modId, 0x106, nullptr},
      {modId, 0x200, "oaModIdAmApp"},
      {modId, 0x206, "oaModIdAmMsrmt"},
      {modId, 0x207, nullptr},
      {modId, 0x400, "oaModIdOmif"},
      {modId, 0x800, "oaModIdIf"},
      {modId, 0x801, nullptr},
      {modId, 0, nullptr},
      {oaUtilTCPState2Str, 0, "bkCTCPStateINIT"},
      {oaUtilTCPState2Str, 8, "bkCTCPStateRSVD"},
      {oaUtilTCPState2Str, 9, "bkCTCPStateBADDATA"},
      {oaUtilTCPState2Str, 10, nullptr},
  };
  for (const TextCase& c : cases) {
    const char* got = c.fn(c.value);
    if (c.want != nullptr) {
      EXPECT_STREQ(got, c.want) << "value " << c.value;
    } else {
      // An unknown value's text is written into the shared buffer oaUtilTmpStr, and that buffer is
      // what comes back. Its content is read at once because the next unknown value overwrites it.
      EXPECT_EQ(got, oaUtilTmpStr) << "value " << c.value;
      // The text carries the decimal value with its sign: -1 gives "Unknown(-1)" and 265 gives
      // "Unknown(265)".
      EXPECT_EQ(std::string(got), "Unknown(" + std::to_string(c.value) + ")");
    }
  }
}

// A message at a given offset of an exact-size heap buffer: reads past what
// the caller says is there show up under the address sanitizer.
struct Frame {
  // Holds the misalign padding, then the header, then the body, with no spare byte after it.
  std::vector<uint8_t> buf;
  // Offset of the message in buf. A nonzero value puts the header at an address that is not
  // aligned for its fields.
  size_t off;
  Frame(const OaMsgHeader& h, const std::vector<uint8_t>& body, size_t misalign = 0) : off(misalign) {
    // The size is exact, so the last body byte is the last byte of the heap block.
    buf.resize(misalign + sizeof(h) + body.size());
    memcpy(buf.data() + off, &h, sizeof(h));
    // An empty body copies nothing, which keeps a possibly null data() pointer out of memcpy.
    if (!body.empty()) memcpy(buf.data() + off + sizeof(h), body.data(), body.size());
  }
  // The message is viewed in place, so the printer under test reads from the misaligned address
  // itself.
  const OaMsgFmt* msg() const { return reinterpret_cast<const OaMsgFmt*>(buf.data() + off); }
  // Counts from the message start, header plus body with the padding left out. This is the read
  // limit handed to the printers.
  xui32 len() const { return static_cast<xui32>(buf.size() - off); }
};

// The two block ids decode to different fields, so the source and destination texts can be told
// apart in the log.
OaMsgHeader header(OaMsgType type, OaModId src, OaModId dst, xui32 bodySize) {
  OaMsgHeader h;
  // Zeroing first keeps padding and unset fields fixed, so dumps of the header do not change from
  // run to run.
  memset(&h, 0, sizeof(h));
  h.mType = type;
  h.mSrcId.mBlk.mValue = 0x04030201;  // host 1, blk 2, inst 3, sys 4
  h.mSrcId.mMod = src;
  // Same layout as the source: host 5, blk 6, inst 7, sys 8, which the destination checks below
  // expect.
  h.mDstId.mBlk.mValue = 0x08070605;
  h.mDstId.mMod = dst;
  // The declared size is taken as given; some tests pass values that disagree with the bytes
  // actually present.
  h.mBodySize = bodySize;
  return h;
}

// Packs each word low byte first on any host, so 0x04030201 becomes the bytes 01 02 03 04.
std::vector<uint8_t> words(std::initializer_list<xui32> ws) {
  std::vector<uint8_t> b;
  for (xui32 w : ws)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return b;
}

// The module pair picks the body view. A Request prints mAmReq fields when it comes from
// oaModIdAmTrc and mOammReq fields when it comes from oaModIdOmif. Response and Notify split the
// same way, by their destination.
TEST(OaUtilPrint, HeaderLinesAndBodyFieldsByType) {
  LogCapture log;
  struct Case {
    OaMsgType type;
    OaModId src, dst;
    std::vector<uint8_t> body;
    std::vector<std::string> lines;
  };
  // Each expected line is only searched for in the captured text, so the output may hold more. An
  // xml type of 14 shows as Unknown(14), and type 9 prints "unknown msg-type(9)".
  const Case cases[] = {
      {oaMsgTypeAlRegister, oaModIdAmApp, oaModIdAlTrc, words({1}), {"msg.mBody.mAmRetCode:oaMsgBdRetFail"}},
      {oaMsgTypeAlService, oaModIdAmApp, oaModIdAlTrc, words({1}), {"msg.mBody.mAmSvcCode:oaMsgBdSvcIn"}},
      {oaMsgTypeRequest,
       oaModIdAmTrc,
       oaModIdAlTrc,
       words({11, 12, 13, 0, 0, 0}),
       {"msg.mBody.mAmReq.mId:11", "msg.mBody.mAmReq.mReserved:12", "msg.mBody.mAmReq.mRptFmt.mLen:13"}},
      {oaMsgTypeRequest,
       oaModIdOmif,
       oaModIdAlTrc,
       words({3, 21, 0x04030201, 0, 22, 0, 0, 0}),
       {"msg.mBody.mOammReq.mXmlType:oaMsgXmlTypeTrcJobReg", "msg.mBody.mOammReq.mMsgId:21",
        "sys(4) host(1), blk(2), inst(3)", "msg.mBody.mOammReq.mXmlText.mLen:22"}},
      {oaMsgTypeResponse,
       oaModIdAlTrc,
       oaModIdAmTrc,
       words({31, 32, 1, 0, 33, 0, 0, 0}),
       {"msg.mBody.mAmRes.mId:31", "msg.mBody.mAmRes.mReserved:32", "msg.mBody.mAmRes.mIsLast:1",
        "msg.mBody.mAmRes.mRptFmt.mLen:33"}},
      {oaMsgTypeResponse,
       oaModIdAlTrc,
       oaModIdOmif,
       words({13, 41, 0, 1, 42, 0, 0, 0}),
       {"msg.mBody.mOammRes.mXmlType:oaMsgXmlTypeCfg", "msg.mBody.mOammRes.mMsgId:41",
        "msg.mBody.mOammRes.mXmlText.mLen:42"}},
      {oaMsgTypeNotify,
       oaModIdAlEvt,
       oaModIdAmEvt,
       words({51, 1, 52, 0, 0, 0}),
       {"msg.mBody.mAmNf.mReserved:51", "msg.mBody.mAmNf.mIsLast:1", "msg.mBody.mAmNf.mRptFmt.mLen:52"}},
      {oaMsgTypeNotify,
       oaModIdAlEvt,
       oaModIdOmif,
       words({14, 0, 1, 0, 62, 0, 0, 0}),
       {"msg.mBody.mOammNf.mXmlType:Unknown(14)", "msg.mBody.mOammNf.mXmlText.mLen:62"}},
      {oaMsgTypeOammStatus, oaModIdAmApp, oaModIdAlEvt, words({1}), {"msg.mBody.mOammSt:OaMsgBdOammStUnavailable"}},
      {static_cast<OaMsgType>(9), oaModIdAmApp, oaModIdAlEvt, words({0}), {"unknown msg-type(9)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(oaUtilMsgType2Str(c.type));
    log.clear();
    // A misalignment of 1 puts every header field at an odd address.
    Frame f(header(c.type, c.src, c.dst, static_cast<xui32>(c.body.size())), c.body, 1);
    // The printer returns 0 in every case, the unknown type included.
    EXPECT_EQ(oaUtilPrintMsgFmt(f.msg(), uTrue, f.len()), 0);
    std::string t = log.text();
    EXPECT_NE(t.find("msg.mType:" + std::string(oaUtilMsgType2Str(c.type))), std::string::npos) << t;
    EXPECT_NE(t.find("msg.mBodySize:" + std::to_string(c.body.size())), std::string::npos);
    // The dump length equals the body size here because the frame holds exactly the declared body.
    EXPECT_NE(t.find("msg.mBody.mBuffer:Hex Len (" + std::to_string(c.body.size()) + ")"), std::string::npos);
    for (const std::string& l : c.lines) EXPECT_NE(t.find(l), std::string::npos) << l << "\n" << t;
  }
}

TEST(OaUtilPrint, AddressesAndModulesOfBothEnds) {
  LogCapture log;
  // Destination module 0x999 lies outside every known block, and the body is empty with a declared
  // size of 0.
  Frame f(header(oaMsgTypeIfRegister, oaModIdIf, static_cast<OaModId>(0x999), 0), {});
  oaUtilPrintMsgFmt(f.msg(), uTrue, f.len());
  // Each end keeps its own address text although both come from one shared
  // buffer.
  EXPECT_TRUE(log.has("sys(4) host(1), blk(2), inst(3), mod:oaModIdIf)")) << log.text();
  // 0x999 is 9*256 + 9*16 + 9 = 2457 in decimal.
  EXPECT_TRUE(log.has("sys(8) host(5), blk(6), inst(7), mod:Unknown(2457))")) << log.text();
  // Only the opening of the ptr( form of the block id is checked.
  EXPECT_TRUE(log.has("msg.mSrcId(blk:ptr("));
  // Unlike oaMsgTypeAlRegister, this type must not print the register return code line.
  EXPECT_FALSE(log.has("msg.mBody.mAmRetCode"));
}

TEST(OaUtilPrint, OnlyTheBytesThatAreThere) {
  LogCapture log;
  // A frame cut after 6 body bytes while its header claims 60,000: the dump
  // and the body head stop at what is there.
  std::vector<uint8_t> body = {1, 2, 3, 4, 5, 6};
  // With a misalignment of 3, the buffer ends 6 bytes after the header, far short of the 60,000
  // the header claims.
  Frame f(header(oaMsgTypeRequest, oaModIdAmTrc, oaModIdAlTrc, 60000), body, 3);
  oaUtilPrintMsgFmt(f.msg(), uTrue, f.len());
  EXPECT_TRUE(log.has("msg.mBodySize:60000"));
  // The dump takes the smaller of the declared size and the bytes present: min(60000, 6) = 6. The
  // bytes are printed in groups of four.
  EXPECT_TRUE(log.has("msg.mBody.mBuffer:Hex Len (6)\n01020304 0506"));
  // The request head needs 12 bytes, three 4-byte fields, so with 6 present no head field is
  // printed.
  EXPECT_TRUE(log.has("msg.mBody too short for its head(6<12)"));
  EXPECT_FALSE(log.has("msg.mBody.mAmReq.mId"));
  const char* s = oaUtilMsgFmt2Str(f.msg(), f.len());
  ASSERT_NE(s, nullptr);
  // The string form keeps to the same limit as the log.
  EXPECT_NE(std::string(s).find("Fmt.mBodySize(60000)\nFmt.mBody.mBuff(Hex Len (6)\n01020304 0506)"),
            std::string::npos);
  // A body size smaller than the buffer limits the dump too.
  log.clear();
  // Declared 2 with 6 present: min(2, 6) = 2, so only 01 02 are dumped.
  Frame g(header(oaMsgTypeRequest, oaModIdAmTrc, oaModIdAlTrc, 2), body);
  oaUtilPrintMsgFmt(g.msg(), uFalse, g.len());
  EXPECT_TRUE(log.has("Hex Len (2)\n0102"));
  // Shorter than a header: nothing is read.
  log.clear();
  // A length of 23 is one byte under the 24-byte head the message reports. The printer still
  // returns 0 but reads nothing.
  EXPECT_EQ(oaUtilPrintMsgFmt(f.msg(), uTrue, 23), 0);
  EXPECT_TRUE(log.has("msg shorter than its head(23<24)"));
  // The string form gives nullptr instead of a partial text.
  EXPECT_EQ(oaUtilMsgFmt2Str(f.msg(), 23), nullptr);
}

TEST(OaUtilPrint, NothingBelowDebugTwo) {
  // With the capture set to L_MIN | L_DEB1, both printers must write nothing yet still return 0.
  LogCapture log(L_MIN | L_DEB1);
  Frame f(header(oaMsgTypeAlRegister, oaModIdAmApp, oaModIdAlTrc, 4), words({0}));
  EXPECT_EQ(oaUtilPrintMsgFmt(f.msg(), uTrue, f.len()), 0);
  // Field order follows the pack text below: message count 1, size 28, fsn 5 and bsn 0.
  OaMsgPackHeader p = {1, 28, {5, 0}};
  EXPECT_EQ(oaUtilPrintMsgPack(&p), 0);
  EXPECT_EQ(log.text(), "");
}

TEST(OaUtilPrint, MessageAndPackTexts) {
  LogCapture log;
  Frame f(header(oaMsgTypeResponse, oaModIdAlTrc, oaModIdAmTrc, 3), {0xAB, 0xCD, 0xEF});
  std::string s = oaUtilMsgFmt2Str(f.msg(), f.len());
  // rfind from position 0 matches only at the start, so the text must open with the type followed
  // by the destination id.
  EXPECT_EQ(s.rfind("Fmt.mType(oaMsgTypeResponse)\nFmt.mDstId(ptr(", 0), 0u) << s;
  // In the text form the destination's address closes before the source id begins.
  EXPECT_NE(s.find("sys(8) host(5), blk(6), inst(7))\nFmt.mSrcId(ptr("), std::string::npos) << s;
  // Three body bytes are dumped in lowercase hex with no group break.
  EXPECT_NE(s.find("sys(4) host(1), blk(2), inst(3))\nFmt.mBodySize(3)\nFmt.mBody.mBuff(Hex Len (3)\nabcdef)"),
            std::string::npos)
      << s;
  OaMsgPackHeader p = {2, 70, {65535, 0}};
  // Every field is followed by a space, the last one included.
  EXPECT_STREQ(oaUtilMsgPack2Str(&p), "Header.mMsgNum(2) Header.mMsgSize(70) Header.mSeqId:fsn(65535), bsn(0) ");
  oaUtilPrintMsgPack(&p);
  EXPECT_TRUE(log.has("pack.mMsgNum:2\n"));
  EXPECT_TRUE(log.has("pack.mMsgSize:70\n"));
  EXPECT_TRUE(log.has("pack.mSeqId:fsn(65535), bsn(0)\n"));
  // A null argument gives nullptr. oaUtilMsgFmt2Str also accepts a call without the length.
  EXPECT_EQ(oaUtilMsgPack2Str(nullptr), nullptr);
  EXPECT_EQ(oaUtilMsgFmt2Str(nullptr), nullptr);
}

}  // namespace
