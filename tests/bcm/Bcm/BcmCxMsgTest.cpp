// The Cx message definitions: body lengths and one-line summaries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BcmCxMsg.h"

namespace {

// snprintf bounded by the array size cuts long text to N-1 characters and always terminates it.
// With N = 4, "abcdef" becomes "abc".
template <size_t N>
void setText(char (&f)[N], const char* text) {
  snprintf(f, N, "%s", text);
}

// The summary as a string (the function returns its static buffer).
std::string cx(xui32 id, const void* b) { return STR_CxMsg(id, b); }

// A zeroed body of exactly its record's size on the heap, so that a read
// past it is caught.
template <typename T>
std::unique_ptr<T> body() {
  auto p = std::make_unique<T>();
  // memset clears every byte whatever T's constructor leaves. Bit masks, counts and text fields
  // therefore all start empty, and an unset optional part cannot show up by accident.
  memset(p.get(), 0, sizeof(T));
  return p;
}

TEST(BcmCxMsg, BodyLengths) {
  struct Case {
    xui32 mId;
    xui32 mLen;
  } cases[] = {
      {0x01950BC9, 552},   {0x01950BCA, 4544}, {0x01950BCB, 2736}, {0x01950BCC, 4256},  {0x01950BCD, 168},
      {0x01950BCE, 7144},  {0x01950BCF, 840},  {0x01950BD0, 0},    {0x01950BD1, 0},     {0x02950BC9, 1776},
      {0x02950BCA, 29728}, {0x02950BCB, 32},   {0x02950BCC, 2080}, {0x02950BCD, 1928},  {0x02950BCE, 32},
      {0x02950BCF, 2472},  {0x02950BD0, 0},    {0x02950BD1, 0},    {0x01950BC8, 0},     {0x02950BD2, 0},
      {0x03950BC9, 0},     {0, 0},
  };
  // std::hex prints a failing id in the same form as the table.
  for (const Case& c : cases) EXPECT_EQ(bcmUtilGetCxMsgLen(c.mId), c.mLen) << std::hex << c.mId;
}

TEST(BcmCxMsg, UnknownIdAndNullBody) {
  int x = 0;
  // An unknown id gives "UNKNOWN" with or without a body, while a known id with a null body gives
  // an empty string. Each STREQ reads the static buffer before the next call overwrites it.
  EXPECT_STREQ(STR_CxMsg(0x01950BC8, &x), "UNKNOWN");
  EXPECT_STREQ(STR_CxMsg(0x01950E2E, nullptr), "UNKNOWN");
  EXPECT_STREQ(STR_CxMsg(CSCF_rsCxRegNotify, nullptr), "");
}

// Head texts of every message (no optional part set).
TEST(BcmCxMsg, HeadTextOfEveryMessage) {
  auto uar = body<CSCF_rqCxUserRegStatusStruct>();
  uar->mDomainID = 2, uar->mCallID = 0xabc, uar->mAuthorType = cscfAuthorType_RegCapa;
  setText(uar->mPUID, "sip:u@h"), setText(uar->mVNID, "vn"), setText(uar->mPRID, "u@h");
  setText(uar->mUEIP, "10.0.0.9");
  // The UEIP bit is set, yet the expected summary shows no UEIP, so this bit adds nothing to the
  // text.
  uar->bit_mask = CSCF_rqCxUserRegStatus_mUEIP_present;
  // A request's trace prints as mask:callKey, hence Trc(1:2).
  uar->mTrcJob.mask = 1, uar->mTrcJob.callKey = 2;

  auto sar = body<CSCF_rqCxRegNotifyStruct>();
  sar->mDomainID = 1, sar->mCallID = 0x10, sar->mAssignType = cscfAssignType_DeregTooMuch;
  sar->mUserDataAvail = uTrue;
  setText(sar->mServerName, "sip:scscf"), setText(sar->mPUID, "sip:u@h");

  auto dsar = body<CSCF_rqCxDeRegNotifyStruct>();
  dsar->mDomainID = 3, dsar->mCallID = 0x20, dsar->mAssignType = cscfAssignType_UserDereg, dsar->mPUIDCnt = 2;
  setText(dsar->mServerName, "sip:scscf");

  auto rtr = body<CSCF_rqCxNetworkDeregStruct>();
  rtr->mTrsID = 17, rtr->mPUIDCnt = 1, rtr->mDeregReason = cscfDR_RemoveScscf, rtr->mAssocURICnt = 4;
  setText(rtr->mPRID, "u@h");

  auto lir = body<CSCF_rqCxUserLocationStruct>();
  lir->mDomainID = 4, lir->mCallID = 0xfeed, lir->mIsOriginating = uTrue, lir->mAuthorType = cscfAuthorType_Dereg;
  setText(lir->mPUID, "tel:+8210");

  auto ppr = body<CSCF_rqCxUserProfileUpdateStruct>();
  ppr->mTrsID = 5;
  setText(ppr->mPRID, "u@h"), setText(ppr->mServerName, "sip:scscf");

  auto mar = body<CSCF_rqCxAuthenticationStruct>();
  mar->mDomainID = 1, mar->mCallID = 0x30, mar->mAuthData = sipDigestAlg_AKAv1_MD5;
  setText(mar->mPUID, "sip:u@h"), setText(mar->mPRID, "u@h"), setText(mar->mServerName, "sip:scscf");
  setText(mar->mMethod, "REGISTER");

  auto oamDe = body<CSCF_rqCxOamDeRegStruct>();
  oamDe->mTrsId = 0x1f;
  setText(oamDe->mPUID, "sip:u@h"), setText(oamDe->mPRID, "u@h");
  auto oamRe = body<CSCF_rqCxOamReRegStruct>();
  oamRe->mTrsId = 0x2f;
  setText(oamRe->mPUID, "sip:v@h"), setText(oamRe->mPRID, "v@h");

  auto uaa = body<CSCF_rsCxUserRegStatusStruct>();
  uaa->mCallID = 0x40, uaa->mResult = uTrue, uaa->mFailCode = cscfFC_DIAMETER_SUCCESS;
  auto saa = body<CSCF_rsCxRegNotifyStruct>();
  saa->mCallID = 0x50, saa->mFailCode = cscfFC_DIAMETER_ERROR_USER_UNKNOWN, saa->mAssocURICnt = 3;
  auto dsaa = body<CSCF_rsCxDeRegNotifyStruct>();
  dsaa->mCallID = 0x60, dsaa->mResult = uTrue;
  auto rta = body<CSCF_rsCxNetworkDeregStruct>();
  rta->mTrsID = 0x70, rta->mResult = uTrue, rta->mAssocURICnt = 1;
  auto lia = body<CSCF_rsCxUserLocationStruct>();
  lia->mCallID = 0x80, lia->mFailCode = cscfFC_blkErr_TIMEOUT;
  auto ppa = body<CSCF_rsCxUserProfileUpdateStruct>();
  ppa->mTrsID = 0x90, ppa->mResult = uTrue;
  auto maa = body<CSCF_rsCxAuthenticationStruct>();
  maa->mCallID = 0xa0, maa->mResult = uTrue;
  setText(maa->mPUID, "sip:u@h"), setText(maa->mPRID, "u@h");
  auto oamDeRs = body<CSCF_rsCxOamDeRegStruct>();
  oamDeRs->mTrsId = 0xb0, oamDeRs->mFailCode = cscfFC_blkErr;
  auto oamReRs = body<CSCF_rsCxOamReRegStruct>();
  oamReRs->mTrsId = 0xc0, oamReRs->mResult = uTrue;

  // The location answer prints its trace as ten job ids instead of mask:callKey. The body is
  // zeroed, so here all ten are 0.
  const std::string kNoJobs = " Trc(0:0:0:0:0:0:0:0:0:0)";
  struct Case {
    xui32 mId;
    const void* mBody;
    std::string mText;
  } cases[] = {
      {0x01950BC9, uar.get(),
       "CSCF_rqCxUserRegStatus Domain(2) CallID(abc) PUID(sip:u@h) VNID(vn) PRID(u@h) AuthorType(2) Trc(1:2)"},
      {0x01950BCA, sar.get(),
       "CSCF_rqCxRegNotify Domain(1) CallID(10) Assign(11) DataAvail(1) ServerName(sip:scscf) PUID(sip:u@h) Trc(0:0)"},
      {0x01950BCB, dsar.get(),
       "CSCF_rqCxDeRegNotify Domain(3) CallID(20) Assign(5) ServerName(sip:scscf) PUIDCnt(2) Trc(0:0)"},
      {0x01950BCC, rtr.get(),
       "CSCF_rqCxNetworkDereg TrsID(17) PUIDCnt(1) PRID(u@h) DeregReason(3) AssocURICnt(4) Trc(0:0)"},
      {0x01950BCD, lir.get(),
       "CSCF_rqCxUserLocation Domain(4) CallID(feed) PUID(tel:+8210) IsOrig(1) AuthorType(1) Trc(0:0)"},
      {0x01950BCE, ppr.get(), "CSCF_rqCxUserProfileUpdate TrsID(5) PRID(u@h) ServerName(sip:scscf)  Trc(0:0)"},
      {0x01950BCF, mar.get(),
       "CSCF_rqCxAuthentication Domain(1) CallID(30) PUID(sip:u@h) PRID(u@h) AuthData(3) ServerName(sip:scscf) "
       "Method(REGISTER) Trc(0:0)"},
      {0x01950BD0, oamDe.get(), "CSCF_rqCxOamDeReg TrsId(1f) PUID(sip:u@h) PRID(u@h) Trc(0:0)"},
      {0x01950BD1, oamRe.get(), "CSCF_rqCxOamReReg TrsId(2f) PUID(sip:v@h) PRID(v@h) Trc(0:0)"},
      {0x02950BC9, uaa.get(), "CSCF_rsCxUserRegStatus CallID(40) Result(1) CscfFailCode(2001) Trc(0:0)"},
      {0x02950BCA, saa.get(), "CSCF_rsCxRegNotify CallID(50) Result(0) CscfFailCode(15001) AssocCnt(3) Trc(0:0)"},
      {0x02950BCB, dsaa.get(), "CSCF_rsCxDeRegNotify CallID(60) Result(1) CscfFailCode(0) Trc(0:0)"},
      {0x02950BCC, rta.get(), "CSCF_rsCxNetworkDereg TrsId(70) Result(1) CscfFailCode(0) AssocURICnt(1) Trc(0:0)"},
      {0x02950BCD, lia.get(), "CSCF_rsCxUserLocation CallID(80) Result(0) CscfFailCode(6)" + kNoJobs},
      {0x02950BCE, ppa.get(), "CSCF_rsCxUserProfileUpdate TrsId(90) Result(1) CscfFailCode(0) Trc(0:0)"},
      {0x02950BCF, maa.get(),
       "CSCF_rsCxAuthentication CallID(a0) Result(1) CscfFailCode(0) PUID(sip:u@h) PRID(u@h) Trc(0:0)"},
      {0x02950BD0, oamDeRs.get(), "CSCF_rsCxOamDeReg TrsId(b0) Result(0) CscfFailCode(1) Trc(0:0)"},
      {0x02950BD1, oamReRs.get(), "CSCF_rsCxOamReReg TrsId(c0) Result(1) CscfFailCode(0) Trc(0:0)"},
  };
  // cx copies the static buffer into a string on each call, so every comparison sees its own text.
  for (const Case& c : cases) EXPECT_EQ(cx(c.mId, c.mBody), c.mText) << std::hex << c.mId;
}

// Optional parts appear exactly when their bits are set.
TEST(BcmCxMsg, OptionalPartsFollowTheBitMask) {
  auto sar = body<CSCF_rqCxRegNotifyStruct>();
  sar->mCallID = 0x10;
  setText(sar->mPRID, "u@h"), setText(sar->mHSSName, "hss1"), setText(sar->mWildPSI, "sip:psi!.*!@h");
  setText(sar->mWildIMPU, "sip:w!.*!@h");
  setText(sar->mRestorInfo.mPRID, "r@h"), setText(sar->mRestorInfo.mPath, "<sip:p>");
  setText(sar->mRestorInfo.mContact, "<sip:c>");
  sar->mTrcJob.mask = 5, sar->mTrcJob.callKey = 6;
  // All five optional texts are filled, but bit_mask is still zero, so none of them appears after
  // the head.
  const std::string head = "CSCF_rqCxRegNotify Domain(0) CallID(10) Assign(0) DataAvail(0) ServerName() PUID()";
  EXPECT_EQ(cx(CSCF_rqCxRegNotify, sar.get()), head + " Trc(5:6)");
  // Exactly the two flagged parts appear.
  sar->bit_mask = CSCF_rqCxRegNotify_mHSSName_present | CSCF_rqCxRegNotify_mWildIMPU_present;
  EXPECT_EQ(cx(CSCF_rqCxRegNotify, sar.get()), head + " HSS(hss1) WildIMPU(sip:w!.*!@h) Trc(5:6)");
  // 0x1F sets the five low bits. All five parts then appear in a fixed order: PRID, HSS, WildPSI,
  // WildIMPU, and the restoration record.
  sar->bit_mask = 0x1F;
  EXPECT_EQ(cx(CSCF_rqCxRegNotify, sar.get()),
            head + " PRID(u@h) HSS(hss1) WildPSI(sip:psi!.*!@h) WildIMPU(sip:w!.*!@h) RestorInfo(PRID(r@h) "
                   "Path(<sip:p>) Contact(<sip:c>)) Trc(5:6)");

  auto ppr = body<CSCF_rqCxUserProfileUpdateStruct>();
  setText(ppr->mChrgAddr.mPriEvtChrgFnc, "ecf1"), setText(ppr->mChrgAddr.mSecChrgCollFnc, "ccf2");
  const std::string pprHead = "CSCF_rqCxUserProfileUpdate TrsID(0) PRID() ServerName() ";
  // The profile bit alone adds nothing to the text.
  ppr->bit_mask = CSCF_rqCxUserProfileUpdate_mProfile_present;
  EXPECT_EQ(cx(CSCF_rqCxUserProfileUpdate, ppr.get()), pprHead + " Trc(0:0)");
  // With the charging-address bit set, all four charging names are printed, and empty ones appear
  // as "name:" with nothing after the colon.
  ppr->bit_mask |= CSCF_rqCxUserProfileUpdate_mChrgAddr_present;
  EXPECT_EQ(cx(CSCF_rqCxUserProfileUpdate, ppr.get()),
            pprHead + " ChrgAddr(mPriEvtChrgFnc:ecf1 mSecEvtChrgFnc: mPriChrgCollFnc: mSecChrgCollFnc:ccf2) Trc(0:0)");

  auto lia = body<CSCF_rsCxUserLocationStruct>();
  // WildIMPU is filled but its bit is left clear, so only the capability counts and WildPSI
  // appear.
  lia->mServerCapa.mManCapaCnt = 2, lia->mServerCapa.mOptCapaCnt = 1, lia->mServerCapa.mServerNameCnt = 3;
  setText(lia->mWildPSI, "sip:psi"), setText(lia->mWildIMPU, "sip:impu");
  // The job ids are filled with 100 to 109, so the trace shows all ten in order.
  for (xui32 i = 0; i < OAL_MAX_TRC_JOB_ID; ++i) lia->mTrcJob.JobID[i] = 100 + i;
  lia->bit_mask = CSCF_rsCxUserLocation_mServerCapa_present | CSCF_rsCxUserLocation_mWildPSI_present;
  EXPECT_EQ(cx(CSCF_rsCxUserLocation, lia.get()),
            "CSCF_rsCxUserLocation CallID(0) Result(0) CscfFailCode(0) ManCapaCnt(2) OptCapaCnt(1) "
            "ServerNameCnt(3) WildPSI(sip:psi) Trc(100:101:102:103:104:105:106:107:108:109)");

  auto uaa = body<CSCF_rsCxUserRegStatusStruct>();
  uaa->mServerCapa.mManCapaCnt = 1;
  setText(uaa->mHSSName, "hss2");
  // In the user-registration answer, HSS follows the three capability counts.
  uaa->bit_mask = CSCF_rsCxUserRegStatus_mServerCapa_present | CSCF_rsCxUserRegStatus_mHSSName_present;
  EXPECT_EQ(cx(CSCF_rsCxUserRegStatus, uaa.get()),
            "CSCF_rsCxUserRegStatus CallID(0) Result(0) CscfFailCode(0) ManCapaCnt(1) OptCapaCnt(0) "
            "ServerNameCnt(0) HSS(hss2) Trc(0:0)");
}

// Restoration records of a registration answer, as many as its count says
// and never more than the array holds.
TEST(BcmCxMsg, RestorationRecordsOfAnAnswerAreBoundedByTheArray) {
  auto saa = body<CSCF_rsCxRegNotifyStruct>();
  // Every array entry gets a distinct PRID, so the printed indexes show exactly which records were
  // read.
  for (xui32 i = 0; i < CSCF_CX_RESTOR_MAX; ++i) snprintf(saa->mRestorInfo[i].mPRID, 128, "p%u", i);
  // With a count of 2, only records [0] and [1] are printed.
  saa->mRestorInfoCnt = 2;
  std::string text = cx(CSCF_rsCxRegNotify, saa.get());
  EXPECT_NE(text.find(" RestorInfo[0](PRID(p0) Path() Contact()) RestorInfo[1](PRID(p1) Path() Contact()) Trc"),
            std::string::npos)
      << text;
  // With the largest count, printing stops after RestorInfo[4], so the count is capped by the
  // array and not trusted.
  saa->mRestorInfoCnt = 0xFFFFFFFFu;
  text = cx(CSCF_rsCxRegNotify, saa.get());
  EXPECT_NE(text.find(" RestorInfo[4](PRID(p4)"), std::string::npos);
  EXPECT_EQ(text.find("RestorInfo[5]"), std::string::npos);
}

// A peer's text that fills its field ends at the field.
TEST(BcmCxMsg, FullFieldsAndLongTextsStayBounded) {
  auto maa = body<CSCF_rsCxAuthenticationStruct>();
  // The fields are filled to their full size with no terminator, and the summary prints exactly
  // 128 characters of each.
  memset(maa->mPUID, 'u', sizeof(maa->mPUID));
  memset(maa->mPRID, 'p', sizeof(maa->mPRID));
  EXPECT_EQ(cx(CSCF_rsCxAuthentication, maa.get()),
            "CSCF_rsCxAuthentication CallID(0) Result(0) CscfFailCode(0) PUID(" + std::string(128, 'u') + ") PRID(" +
                std::string(128, 'p') + ") Trc(0:0)");

  auto saa = body<CSCF_rsCxRegNotifyStruct>();
  // All records are full and unterminated, yet the text starts with the head and ends with "
  // Trc(0:0)". Record [4]'s 128 'r's are followed directly by a Path that starts with 'a', so no
  // field runs into the next.
  saa->mRestorInfoCnt = CSCF_CX_RESTOR_MAX;
  for (CscfRestorInfo& r : saa->mRestorInfo) {
    memset(r.mPRID, 'r', sizeof(r.mPRID));
    memset(r.mPath, 'a', sizeof(r.mPath));
    memset(r.mContact, 'c', sizeof(r.mContact));
  }
  const std::string text = cx(CSCF_rsCxRegNotify, saa.get());
  // rfind from position 0 returns 0 only when the text starts with the prefix.
  EXPECT_EQ(text.rfind("CSCF_rsCxRegNotify CallID(0)", 0), 0u);
  EXPECT_NE(text.find(" RestorInfo[4](PRID(" + std::string(128, 'r') + ") Path(aaa"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 9), " Trc(0:0)");
}

}  // namespace
