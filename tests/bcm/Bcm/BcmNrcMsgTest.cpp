// The routing request and answer: the answer's bytes as the routing
// controller reads them, the printers' lines as the log receives them, and
// the length table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BcmNrcMsg.h"
#include "ULog.h"

namespace {

// Every level at once. Tests log with all levels but one to show that a printer depends on that
// single level.
constexpr xui32 ALL_LEVELS = L_INFO | L_WARN | L_MIN | L_MAJ | L_CRIT | L_DEB0 | L_DEB1 | L_DEB2 | L_DEB3;

// The process log into a private temp file, with the given levels and
// library bits, for the life of the object.
class LogCapture {
 public:
  // Saves the level, library mask and destination path, then points the process log at a new
  // unique file. L_FILE is added so the output goes to that file. The file is closed at once
  // because only its path is handed to the log. If mkstemp fails, the path is still stored and
  // text() returns "" because the file cannot be opened.
  LogCapture(xui32 levels, xui32 mask) : mLev(g_logLev), mMask(g_procMask) {
    memcpy(mDest, g_destFile, sizeof(mDest));
    const char* dir = getenv("TMPDIR");
    // TMPDIR is used only when set and non-empty; otherwise /tmp.
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/bcmnrc.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd >= 0) close(fd);
    mPath = buf.data();
    snprintf(g_destFile, sizeof(g_destFile), "%s", mPath.c_str());
    g_logLev = L_FILE | levels;
    g_procMask = mask;
  }
  // Restores the saved level, mask and path before deleting the file. Copying is deleted, since
  // two owners would restore twice and unlink the same file twice.
  ~LogCapture() {
    g_logLev = mLev;
    g_procMask = mMask;
    memcpy(g_destFile, mDest, sizeof(mDest));
    unlink(mPath.c_str());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Reads the whole file on each call, so it returns everything written since construction or the
  // last clear().
  std::string text() const {
    std::string out;
    FILE* fp = fopen(mPath.c_str(), "rb");
    if (fp == nullptr) return out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), fp)) > 0) out.append(chunk, n);
    fclose(fp);
    return out;
  }
  bool has(const std::string& s) const { return text().find(s) != std::string::npos; }
  int count(const std::string& s) const {
    const std::string t = text();
    int n = 0;
    // The search resumes one byte past each match, so overlapping matches count: "aa" in "aaa"
    // counts 2.
    for (size_t at = t.find(s); at != std::string::npos; at = t.find(s, at + 1)) ++n;
    return n;
  }
  // Truncates rather than deletes, so the log keeps writing to the same path.
  void clear() const { truncate(mPath.c_str(), 0); }

 private:
  xui32 mLev, mMask;
  char mDest[sizeof(g_destFile)];
  std::string mPath;
};

template <size_t N>
void setText(char (&f)[N], const char* text) {
  // snprintf cuts an overlong text to N-1 bytes and always terminates it, so every field filled
  // this way holds a terminated string.
  snprintf(f, N, "%s", text);
}

// Writes values at literal offsets of a byte image, independent of the
// structure declaration.
struct Image {
  // Bytes start at zero, matching the zeroed record, so padding and untouched fields compare
  // equal. Values are copied in host byte order at offsets written out by hand, so the record's
  // declared layout is checked, not assumed.
  explicit Image(size_t n) : mBytes(n, 0) {}
  void u32(size_t off, uint32_t v) { memcpy(&mBytes[off], &v, 4); }
  void u16(size_t off, uint16_t v) { memcpy(&mBytes[off], &v, 2); }
  void u64(size_t off, uint64_t v) { memcpy(&mBytes[off], &v, 8); }
  void text(size_t off, const char* t) { memcpy(&mBytes[off], t, strlen(t)); }
  std::vector<uint8_t> mBytes;
};

// First differing offset, or -1.
long firstDiff(const void* a, const std::vector<uint8_t>& b) {
  // Reads b.size() bytes from a. The caller must first make sure a is at least that long, as the
  // size assertion in the byte test does.
  const uint8_t* p = static_cast<const uint8_t*>(a);
  for (size_t i = 0; i < b.size(); ++i)
    if (p[i] != b[i]) return static_cast<long>(i);
  return -1;
}

void fillAddr(T_addrInfo* a, const char* user, const char* domain, const char* ctx) {
  setText(a->mUserInfo, user);
  setText(a->mDomain, domain);
  setText(a->mPhoneContext, ctx);
}

void fillDom(T_domainAddr* d, const char* domain, Boolean trust, const char* ip, B_ipVer ver, xui16 port,
             B_domProtoType proto) {
  setText(d->mDomain, domain);
  d->mIsTrust = trust;
  setText(d->mIP, ip);
  d->mIPVer = ver;
  d->mPort = port;
  d->mProto = proto;
}

// One answer with every field set to a value of its own.
std::unique_ptr<CSCF_Tran_RS> makeAnswer(B_todoNrc todo) {
  // Zeroing the whole record also zeroes padding, so a byte comparison with an Image is
  // repeatable. Each field gets a value of its own, so a field at the wrong offset shows up as a
  // difference.
  auto rs = std::make_unique<CSCF_Tran_RS>();
  memset(rs.get(), 0, sizeof(*rs));
  rs->mCallID = 0x4402123400000005ULL;
  rs->mSubID = 7;
  rs->mSysType = SysType_pcscf;
  rs->mBcsmDir = BCSM_DIR_terminate;
  rs->mNrcRequested = NrcReq_p_routing;
  rs->mTodoNrc = todo;
  fillAddr(&rs->mCdAddr, "cd", "cd.net", "cdctx");
  fillAddr(&rs->mToAddr, "to", "to.net", "toctx");
  fillAddr(&rs->mCgAddr, "cg", "cg.net", "cgctx");
  rs->mEmergencyCallFlag = uTrue;
  rs->mRoamingCallFlag = uFalse;
  rs->mChgFlag = uTrue;
  rs->mChgToFlag = uFalse;
  rs->mChgCgFlag = uTrue;
  fillAddr(&rs->mChgCdAddr, "ncd", "ncd.net", "");
  fillAddr(&rs->mChgToAddr, "nto", "nto.net", "");
  fillAddr(&rs->mChgCgAddr, "ncg", "ncg.net", "");
  rs->mTrcJob.mask = 3;
  rs->mTrcJob.callKey = 0x1234;
  rs->mTrcJob.callTime = 0x0102030405060708ULL;
  fillDom(&rs->mIncAddr, "inc.net", uTrue, "10.0.0.1", ipVer_v4, 5060, domProtoType_UDP);
  fillDom(&rs->mOgtAddr, "ogt.net", uFalse, "fe80::1", ipVer_v6, 5070, domProtoType_TCP);
  fillDom(&rs->mTrfAddr, "trf.net", uFalse, "10.0.0.3", ipVer_v4, 5080, domProtoType_UDP);
  rs->mSCapaPriority = 9;
  rs->mExistPSI = uTrue;
  setText(rs->mApplicationServerInfo, "as.net");
  setText(rs->mServiceInfo, "svc");
  rs->mNeedToReport_mIncAddr = uTrue;
  rs->mNeedToReport_mOgtAddr = uFalse;
  rs->mPAssertedIDChgFlag = uTrue;
  fillAddr(&rs->mPAssertedID, "pai", "pai.net", "");
  setText(rs->mCIC, "cic");
  rs->mFailCode = static_cast<B_failCode>(3);
  rs->mQ850Cause = static_cast<B_q850Cause>(127);
  rs->mSipStatusCode = static_cast<B_sipStatusCode>(503);
  setText(rs->mFailStr, "no route");
  setText(rs->mAnnID, "ann1");
  return rs;
}

TEST(BcmNrcMsg, AnswerBytesAsThePeerReadsThem) {
  auto rs = makeAnswer(TodoNrc_routeTo);
  // 2176 bytes is also the length the table gives for id 0x02950E2E below. Each address is three
  // 64-byte texts, 192 bytes in all: "cd" at 28, "to" at 220 and "cg" at 412. The changed
  // addresses leave their context text empty, so bytes such as 752 stay zero.
  Image g(2176);
  g.u64(0, 0x4402123400000005ULL);
  g.u32(8, 7);
  g.u32(12, 1);
  g.u32(16, 1);
  g.u32(20, 2);
  g.u32(24, 1);
  g.text(28, "cd"), g.text(92, "cd.net"), g.text(156, "cdctx");
  g.text(220, "to"), g.text(284, "to.net"), g.text(348, "toctx");
  g.text(412, "cg"), g.text(476, "cg.net"), g.text(540, "cgctx");
  g.u32(604, 1), g.u32(608, 0), g.u32(612, 1), g.u32(616, 0), g.u32(620, 1);
  g.text(624, "ncd"), g.text(688, "ncd.net");
  g.text(816, "nto"), g.text(880, "nto.net");
  g.text(1008, "ncg"), g.text(1072, "ncg.net");
  g.u32(1200, 3), g.u32(1204, 0x1234), g.u64(1208, 0x0102030405060708ULL);
  // The 2-byte port at 1352 is followed by two zero padding bytes before the protocol at 1356.
  // ipVer_v4 is 2, ipVer_v6 is 1, UDP is 1 and TCP is 2.
  g.text(1216, "inc.net"), g.u32(1280, 1), g.text(1284, "10.0.0.1"), g.u32(1348, 2), g.u16(1352, 5060),
      g.u32(1356, 1);
  g.text(1360, "ogt.net"), g.u32(1424, 0), g.text(1428, "fe80::1"), g.u32(1492, 1), g.u16(1496, 5070),
      g.u32(1500, 2);
  g.text(1504, "trf.net"), g.u32(1568, 0), g.text(1572, "10.0.0.3"), g.u32(1636, 2), g.u16(1640, 5080),
      g.u32(1644, 1);
  g.u32(1648, 9), g.u32(1652, 1), g.text(1656, "as.net"), g.text(1720, "svc");
  g.u32(1784, 1), g.u32(1788, 0), g.u32(1792, 1);
  g.text(1796, "pai"), g.text(1860, "pai.net");
  g.text(1988, "cic");
  g.u32(2020, 3), g.u32(2024, 127), g.u32(2028, 503);
  g.text(2032, "no route");
  g.text(2160, "ann1");
  // Sizes must match first, or firstDiff would read past the record.
  ASSERT_EQ(sizeof(*rs), g.mBytes.size());
  EXPECT_EQ(firstDiff(rs.get(), g.mBytes), -1);

  // And back: the peer's image read as the record.
  CSCF_Tran_RS back;
  // The reverse direction: the same bytes, copied into a record, give back the values the peer
  // meant.
  memcpy(&back, g.mBytes.data(), sizeof(back));
  EXPECT_EQ(back.mCallID, 0x4402123400000005ULL);
  EXPECT_EQ(back.mOgtAddr.mPort, 5070);
  EXPECT_EQ(back.mOgtAddr.mProto, domProtoType_TCP);
  EXPECT_STREQ(back.mAnnID, "ann1");
}

// The first %s is the action's name. The second is whatever follows NeedToReport(1): empty for a
// failure, a single space for a route. The two printers differ only there and in the PSI line.
const char* const kAnswerBlockFmt =
    "\n ==================================================================================================="
    "\n CSCF_rsTran:mCallID(0x4402123400000005)sysType(SysType_pcscf)BCSM(BCSM_DIR_terminate)"
    "\n\t NrcReq(NrcReq_p_routing) --> toDoNrc(%s)"
    "\n\t To(to,to.net,toctx) RequestURI(cd,cd.net,cdctx)"
    "\n\t   To_Chg(nto,nto.net,)flag(0) RequestURI_chg(ncd,ncd.net,)flag(1)"
    "\n\t From(cg,cg.net,cgctx)"
    "\n\t mEmergencyCallFlag(1) mRoamingCallFlag(0) TRC(3:4660)"
    "\n\t IncAddr:Domain(inc.net)Trust(1)IP(10.0.0.1)IPVer(ipVer_v4)Port(5060)Proto(domProtoType_UDP)   "
    "NeedToReport(1)%s"
    "\n\t OgtAddr:Domain(ogt.net)Trust(0)IP(fe80::1)IPVer(ipVer_v6)Port(5070)Proto(domProtoType_TCP)   "
    "NeedToReport(0)"
    "\n\t TrfAddr:Domain(trf.net)Trust(0)IP(10.0.0.3)IPVer(ipVer_v4)Port(5080)Proto(domProtoType_UDP)   "
    "\n\t SCapaPriority(9)"
    "\n\t P-Asserted-ID(pai) chg(1) CIC(cic)"
    "\n\t mFailCode(3) FC_routing_fail mFailStr(no route)"
    "\n\t Q850(127)CS_INTERWORKING_UNSPECIFIED SIP_STS(503)SC_503_Service_Unavailable ANN(ann1)\n\t";

// 4096 bytes is more than the expanded block needs, so snprintf does not cut it short.
std::string answerBlock(const char* todo, const char* gap) {
  char buf[4096];
  snprintf(buf, sizeof(buf), kAnswerBlockFmt, todo, gap);
  return buf;
}

TEST(BcmNrcMsg, FailedAnswerIsReportedAtMin) {
  auto rs = makeAnswer(TodoNrc_fail);
  {
    LogCapture log(L_MIN, APP);
    rs->mPutMsg();
    const std::string text = log.text();
    // A failure is reported at MIN: an ERROR line naming the action comes first, then the block.
    // That makes two writes tagged with the message format.
    const size_t report = text.find("MIN \n ERROR -------- TodoNrc_fail REPORT\n");
    const size_t block = text.find(answerBlock("TodoNrc_fail", ""));
    ASSERT_NE(report, std::string::npos) << text;
    ASSERT_NE(block, std::string::npos) << text;
    EXPECT_LT(report, block);
    EXPECT_EQ(log.count("(MSG_FORMAT_NRCM, "), 2);
    // No PSI line for a failure even with mExistPSI set.
    EXPECT_FALSE(log.has("Prefix PSI"));
  }
  {
    // Every level except MIN prints nothing, so the failure report depends on MIN alone.
    LogCapture log(ALL_LEVELS & ~L_MIN, APP);
    rs->mPutMsg();
    EXPECT_EQ(log.text(), "");
  }
  {
    // Without the application's library bit, MIN output is dropped as well.
    LogCapture log(L_MIN, ~APP);  // the library bit of the application is off
    rs->mPutMsg();
    EXPECT_EQ(log.text(), "");
  }
}

TEST(BcmNrcMsg, AnsweredRouteIsTracedAtDeb1) {
  auto rs = makeAnswer(TodoNrc_routeTo);
  {
    LogCapture log(L_DEB1, APP);
    rs->mPutMsg();
    const std::string text = log.text();
    const size_t block = text.find(answerBlock("TodoNrc_routeTo", " "));
    // The PSI line follows the block and appears only for a route when mExistPSI is set.
    const size_t psi = text.find("\n\t\t Prefix PSI mApplicationServerInfo(as.net) mServiceInfo(svc)\n");
    ASSERT_NE(block, std::string::npos) << text;
    ASSERT_NE(psi, std::string::npos) << text;
    EXPECT_LT(block, psi);
    EXPECT_FALSE(log.has("ERROR"));
    EXPECT_EQ(log.count("(MSG_FORMAT_NRCM, "), 2);
  }
  {
    // Cleared before this capture starts, so the same record prints the block without the PSI
    // line.
    rs->mExistPSI = uFalse;
    LogCapture log(L_DEB1, APP);
    rs->mPutMsg();
    EXPECT_TRUE(log.has(answerBlock("TodoNrc_routeTo", " ")));
    EXPECT_FALSE(log.has("Prefix PSI"));
  }
  {
    LogCapture log(ALL_LEVELS & ~L_DEB1, APP);
    rs->mPutMsg();
    EXPECT_EQ(log.text(), "");
  }
}

// Names outside the enumerations: empty texts, the direction's own text,
// the fallback names of the failure vocabulary.
TEST(BcmNrcMsg, AnswerPrintsValuesOutsideTheirEnumerations) {
  // Values outside their enumerations print as empty names, except the direction, which prints
  // "unknown B_bcsmDir". The failure code and the SIP status fall back to "Unknown ..." texts next
  // to their numbers.
  auto rs = makeAnswer(static_cast<B_todoNrc>(7));
  rs->mSysType = static_cast<B_sysType>(9);
  rs->mBcsmDir = static_cast<B_bcsmDir>(5);
  rs->mNrcRequested = static_cast<B_nrcReq>(99);
  rs->mIncAddr.mIPVer = static_cast<B_ipVer>(7);
  rs->mIncAddr.mProto = static_cast<B_domProtoType>(0);
  rs->mFailCode = static_cast<B_failCode>(-1);
  rs->mQ850Cause = static_cast<B_q850Cause>(0);
  rs->mSipStatusCode = static_cast<B_sipStatusCode>(999);
  LogCapture log(L_DEB1, APP);
  rs->mPutMsg();
  EXPECT_TRUE(log.has("CSCF_rsTran:mCallID(0x4402123400000005)sysType()BCSM(unknown B_bcsmDir)\n\t NrcReq() --> "
                      "toDoNrc()\n"))
      << log.text();
  EXPECT_TRUE(log.has("IncAddr:Domain(inc.net)Trust(1)IP(10.0.0.1)IPVer()Port(5060)Proto()   NeedToReport(1) \n"));
  EXPECT_TRUE(log.has("mFailCode(-1) Unknown FailCode mFailStr(no route)"));
  EXPECT_TRUE(log.has("SIP_STS(999)Unknown SIP statusCode ANN(ann1)"));
}

// A peer that fills a text field to its last byte: the text ends at the
// field, never runs into the next field or past the record (the record is
// allocated at its exact size, so a read beyond it is caught).
TEST(BcmNrcMsg, FullPeerFieldsEndAtTheirField) {
  auto rs = makeAnswer(TodoNrc_fail);
  // Each field is filled completely with no terminator. The expected runs of 64, 128 and 16
  // characters are exactly the field sizes, so the printed text stops at the field's end.
  memset(rs->mCdAddr.mUserInfo, 'u', sizeof(rs->mCdAddr.mUserInfo));
  memset(rs->mFailStr, 'f', sizeof(rs->mFailStr));
  memset(rs->mAnnID, 'a', sizeof(rs->mAnnID));  // the record's last bytes
  LogCapture log(L_MIN, APP);
  rs->mPutMsg();
  EXPECT_TRUE(log.has("RequestURI(" + std::string(64, 'u') + ",cd.net,cdctx)")) << log.text();
  EXPECT_TRUE(log.has("mFailStr(" + std::string(128, 'f') + ")\n"));
  EXPECT_TRUE(log.has("ANN(" + std::string(16, 'a') + ")\n\t"));
}

std::unique_ptr<CSCF_Tran_RQ> makeRequest(B_nrcReq req) {
  // Zeroing first leaves every count and text not set here at 0 or empty, so only the entries
  // below print.
  auto rq = std::make_unique<CSCF_Tran_RQ>();
  memset(rq.get(), 0, sizeof(*rq));
  rq->mCallID = 0x1000000000000abcULL;
  rq->mSysType = SysType_pcscf;
  rq->mBcsmDir = BCSM_DIR_originate;
  rq->mNrcReq = req;
  fillAddr(&rq->mCdAddr, "cd", "cd.net", "");
  fillAddr(&rq->mToAddr, "to", "to.net", "+82");
  fillAddr(&rq->mCgAddr, "cg", "cg.net", "");
  rq->mTrcJob.mask = 1;
  rq->mTrcJob.callKey = 2;
  setText(rq->mVisitedNetworkID, "vnet");
  setText(rq->mServiceRouteDomain, "sr.net");
  setText(rq->mServiceRouteIP, "10.1.1.1");
  rq->mServiceRouteIPVer = ipVer_v4;
  rq->mServiceRoutePort = 5062;
  rq->mServiceRouteProto = domProtoType_TCP;
  setText(rq->mServerName_from_LIR, "scscf.net");
  rq->mUnavailHSS = uTrue;
  setText(rq->mApplicationServer, "tas.net");
  setText(rq->mOrig_IOI, "oioi");
  setText(rq->mTerm_IOI, "tioi");
  fillDom(&rq->mIncAddr, "inc.net", uTrue, "10.0.0.1", ipVer_v4, 5060, domProtoType_UDP);
  rq->mSCapaPriority = 4;
  fillAddr(&rq->mPAssertedID, "pai", "pai.net", "");
  setText(rq->mPAssertedService, "urn:svc");
  setText(rq->mRoutingNum, "rn1");
  // Two mandatory capabilities, one of them negative, one optional and three server names: six
  // entry lines when the request is a capability selection.
  rq->mCapaInfo.mManCapaCnt = 2;
  rq->mCapaInfo.mManCapa[0] = 11;
  rq->mCapaInfo.mManCapa[1] = -12;
  rq->mCapaInfo.mOptCapaCnt = 1;
  rq->mCapaInfo.mOptCapa[0] = 21;
  rq->mCapaInfo.mServerNameCnt = 3;
  setText(rq->mCapaInfo.mServerName[0], "s0.net");
  setText(rq->mCapaInfo.mServerName[1], "s1.net");
  setText(rq->mCapaInfo.mServerName[2], "s2.net");
  return rq;
}

const char* const kRequestBlockFmt =
    "\n ==================================================================================================="
    "\n CSCF_rqTran:mCallID(0x1000000000000abc)sysType(SysType_pcscf)BCSM(BCSM_DIR_originate)"
    "\n\t NrcReq(%s) "
    "\n\t To(to,to.net,+82) RequestURI(cd,cd.net,)"
    "\n\t From(cg,cg.net,)"
    "\n\t VNI(vnet) Orig_IOI(oioi) Term_IOI(tioi) mServerName_from_LIR(scscf.net)mUnavailHSS(1) TAS(tas.net)"
    "\n\t mServiceRoute.Domain(sr.net)IP(10.1.1.1)IPVer(ipVer_v4)Port(5062)Proto(domProtoType_TCP)"
    "\n\t IncAddr:Domain(inc.net)Trust(1)IP(10.0.0.1)IPVer(ipVer_v4)Port(5060)Protocol(domProtoType_UDP)  TRC(1:2) "
    "SCapaPriority(4)"
    "\n\t P-Asserted-ID:(pai) P-Asserted-Service:(urn:svc) RN:(rn1)\n\t\n";

std::string requestBlock(const char* req) {
  char buf[4096];
  snprintf(buf, sizeof(buf), kRequestBlockFmt, req);
  return buf;
}

TEST(BcmNrcMsg, CapabilitySelectionRequestPrintsOneLinePerEntry) {
  auto rq = makeRequest(NrcReq_i_uaa_capaSelection);
  LogCapture log(L_DEB1, APP);
  rq->mPutMsg();
  const std::string text = log.text();
  size_t at = text.find(requestBlock("NrcReq_i_uaa_capaSelection"));
  ASSERT_NE(at, std::string::npos) << text;
  for (const char* line : {"mCapaInfo.mManCapa 11\n", "mCapaInfo.mManCapa -12\n", "mCapaInfo.mOptCapa 21\n",
                           "mCapaInfo.mServerName s0.net\n", "mCapaInfo.mServerName s1.net\n",
                           "mCapaInfo.mServerName s2.net\n"}) {
    // Each search starts at the previous match, so the entries must appear in this order and after
    // the block.
    const size_t next = text.find(line, at);
    ASSERT_NE(next, std::string::npos) << line;
    at = next;
  }
  EXPECT_EQ(log.count("mCapaInfo."), 6);
  // Seven tagged writes: the block plus one per entry.
  EXPECT_EQ(log.count("(MSG_FORMAT_NRCM, "), 7);
}

TEST(BcmNrcMsg, OtherRequestsPrintTheBlockAloneAndOnlyAtDeb1) {
  auto rq = makeRequest(NrcReq_p_routing);
  {
    LogCapture log(L_DEB1, APP);
    rq->mPutMsg();
    EXPECT_TRUE(log.has(requestBlock("NrcReq_p_routing"))) << log.text();
    EXPECT_EQ(log.count("mCapaInfo."), 0);
  }
  {
    LogCapture log(ALL_LEVELS & ~L_DEB1, APP);
    rq->mPutMsg();
    EXPECT_EQ(log.text(), "");
  }
}

// Counts and texts a peer controls are taken within their arrays.
TEST(BcmNrcMsg, RequestCountsAndTextsStayInsideTheRecord) {
  // The counts are out of range, and the printer keeps within each array: 1000 mandatory and 9
  // optional capabilities each print 8 lines, and 0xFFFFFFFF server names print 10. The last
  // server name, the routing number and the IP fill their fields with no terminator, and print
  // 128, 32 and 64 characters.
  auto rq = makeRequest(NrcReq_i_uaa_capaSelection);
  rq->mCapaInfo.mManCapaCnt = 1000;
  rq->mCapaInfo.mOptCapaCnt = 9;
  rq->mCapaInfo.mServerNameCnt = 0xFFFFFFFFu;
  memset(rq->mCapaInfo.mServerName[9], 'n', sizeof(rq->mCapaInfo.mServerName[9]));
  memset(rq->mRoutingNum, 'r', sizeof(rq->mRoutingNum));
  memset(rq->mIncAddr.mIP, '9', sizeof(rq->mIncAddr.mIP));
  LogCapture log(L_DEB1, APP);
  rq->mPutMsg();
  EXPECT_EQ(log.count("mCapaInfo.mManCapa "), 8);
  EXPECT_EQ(log.count("mCapaInfo.mOptCapa "), 8);
  EXPECT_EQ(log.count("mCapaInfo.mServerName "), 10);
  EXPECT_TRUE(log.has("mCapaInfo.mServerName " + std::string(128, 'n') + "\n"));
  EXPECT_TRUE(log.has("RN:(" + std::string(32, 'r') + ")\n"));
  EXPECT_TRUE(log.has("IP(" + std::string(64, '9') + ")IPVer(ipVer_v4)"));
}

TEST(BcmNrcMsg, BodyLengthsOfTheRoutingMessages) {
  struct Case {
    xui32 mId;
    xui32 mLen;
  } cases[] = {{0x01950E2E, 3320}, {0x01950E30, 3744}, {0x01950E32, 88},
               {0x02950E2E, 2176}, {0x02950E30, 2496}, {0x02950E32, 96}};
  LogCapture log(ALL_LEVELS, APP);
  for (const Case& c : cases) EXPECT_EQ(bcmUtilGetNrcMsgLen(c.mId), c.mLen) << std::hex << c.mId;
  EXPECT_EQ(log.text(), "");

  // Unknown ids give 0 and one MIN line with the id in hex. That covers an id between known ones,
  // an id of the other family missing from the table, 0, and a high byte of 3.
  for (xui32 id : {0x01950E31u, 0x02950E2Fu, 0u, 0x03950E2Eu}) {
    log.clear();
    EXPECT_EQ(bcmUtilGetNrcMsgLen(id), 0u);
    char line[96];
    snprintf(line, sizeof(line), "MIN <bcmUtilGetNrcMsgLen> : unknown nrc msgId(%x)\n", id);
    EXPECT_TRUE(log.has(line)) << log.text();
  }
  EXPECT_STREQ(STR_NrcMsg(CSCF_rsTran, nullptr), "TODO");
  EXPECT_STREQ(STR_NrcMsg(0x12345678, "x"), "TODO");
}

}  // namespace
