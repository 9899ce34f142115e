// S-CSCF and I-CSCF context records: flag words where peers read them and
// the printers (pieces shown only when filled, unknown values, counts read
// from another process bounded by their arrays, caller's and own buffers).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "BcmIcscfCTX.h"
#include "BcmScscfCTX.h"

namespace {

// The search restarts one past each match, so overlapping occurrences are counted too.
size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// Allocates a record and zeroes all its bytes, so the printers see empty texts and zero counts
// unless a test fills them.
template <typename T>
std::unique_ptr<T> zeroed() {
  std::unique_ptr<T> p(new T);
  memset(static_cast<void*>(p.get()), 0, sizeof(T));
  return p;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// value covers only the first word. In the call flags, mTrfRoute is bit 0 and mIsIfcTriggering bit
// 18, giving 0x40001, while mReserved lands in the second word as 0x3fff.
TEST(BcmScscfRecLayout, FlagRecordsExposeTheirFirstWord) {
  BcmSCallFlags call;
  memset(&call, 0, sizeof(call));
  call.mTrfRoute = 1;
  call.mIsIfcTriggering = 1;
  call.mReserved = 0x3fff;
  xui32 w[2];
  memcpy(w, &call, sizeof(w));
  EXPECT_EQ(call.value, 0x40001u);
  EXPECT_EQ(w[0], 0x40001u);
  EXPECT_EQ(w[1], 0x3fffu);

  BcmLegID leg;
  leg.value = 0;
  leg.mType = bcmLeg_service;
  leg.mLeg = LEG_TYPE_orig;
  leg.mID = 7;
  leg.mForked = 1;
  // Read from the low byte up: service 0x02, LEG_TYPE_orig 0x01, id 0x07, forked 0x01.
  EXPECT_EQ(leg.value, 0x01070102u);

  BcmITrFlags itr;
  memset(&itr, 0, sizeof(itr));
  itr.mLocalFlag = 1;
  // mLocalFlag is bit 2 of the I-CSCF transaction flags.
  EXPECT_EQ(itr.value, 4u);
}

TEST(BcmScscfRecPrint, RegistrationShowsAddressGroupsOnlyWhenTheyHaveAnIp) {
  auto reg = zeroed<BcmSRegCTX>();
  strcpy(reg->mPUID, "sip:alice@home.net");
  reg->mBindId = 0x1234;
  reg->mIRS.mAssocUriCnt = 2;
  strcpy(reg->mIRS.mAssocUriList[0], "sip:alice@home.net");
  strcpy(reg->mIRS.mAssocUriList[1], "tel:+15551234");
  // With no buffer the printer uses its own. With only a PUID and the IRS list, neither address
  // group is printed.
  std::string s = STR_BcmSRegCTX(reg.get(), nullptr, 0);
  EXPECT_NE(s.find("BindId(0x1234) sip:alice@home.net "), std::string::npos) << s;
  EXPECT_NE(s.find("IRSCnt(2)\n\t\tIRS#0 = [sip:alice@home.net]\n\t\tIRS#1 = [tel:+15551234]\n"), std::string::npos);
  EXPECT_EQ(s.find("Domain("), std::string::npos);
  EXPECT_EQ(s.find("PsDomain("), std::string::npos);

  struct Case {
    xi32 ipVer;
    const char* text;
  } cases[] = {{0, "IPVer(ipVer_none)"}, {1, "IPVer(ipVer_v6)"}, {2, "IPVer(ipVer_v4)"}, {7, "IPVer()"}, {-1, "IPVer()"}};
  strcpy(reg->mOgtAddr.mDomain, "as.home.net");
  strcpy(reg->mOgtAddr.mIP, "10.0.0.1");
  reg->mOgtAddr.mPort = 5060;
  reg->mCSeq = 9;
  strcpy(reg->mAsSipUri, "sip:as@home.net");
  strcpy(reg->mPsAddr.mIP, "10.0.0.2");
  reg->mPsAddr.mPort = 5070;
  for (const Case& c : cases) {
    // Copying raw bytes lets out-of-range values such as 7 and -1 reach the printer; both print an
    // empty name.
    memcpy(&reg->mOgtAddr.mIPVer, &c.ipVer, sizeof(c.ipVer));
    s = STR_BcmSRegCTX(reg.get(), nullptr, 0);
    // The PS group appears once mPsAddr has an IP, even with an empty domain.
    EXPECT_NE(s.find(std::string("\tDomain(as.home.net) Trust(0) IP(10.0.0.1) ") + c.text +
                     " Port(5060), CSEQ(9), ASURI(sip:as@home.net)\tPsDomain() Trust(0) PsIP(10.0.0.2) PsPort(5070) "
                     "ASURI()\t\tIRS#0"),
              std::string::npos)
        << c.ipVer << ": " << s;
  }
}

// A count written by another process or by replication may exceed its
// array: the printers stop at the array's end.
TEST(BcmScscfRecPrint, StoredCountsAboveTheArraysAreBounded) {
  auto reg = zeroed<BcmSRegCTX>();
  reg->mIRS.mAssocUriCnt = 200;
  std::string s = STR_BcmSRegCTX(reg.get(), nullptr, 0);
  EXPECT_NE(s.find("IRSCnt(200)"), std::string::npos);
  // 200 is printed as stored, but only 10 IRS entries are.
  EXPECT_EQ(count(s, "IRS#"), 10u);

  auto call = zeroed<BcmSCallCTX>();
  call->mIFCSet.mLegCnt = 9;
  call->mForkSet.mLegCnt = 9;
  s = STR_BcmSCallCTX(call.get(), nullptr, 0);
  EXPECT_EQ(count(s, "IFCLeg "), 5u);
  // Both leg sets stop at 5 legs although 9 are stored.
  EXPECT_EQ(count(s, "ForkLeg "), 5u);

  auto tr = zeroed<BcmSTrCTX>();
  tr->mIFCSet.mLegCnt = 0xffffffffu;
  s = STR_BcmSTrCTX(tr.get(), nullptr, 0);
  // Even the largest count prints only 5 IFC legs.
  EXPECT_EQ(count(s, "IFCLeg "), 5u);

  auto subs = zeroed<BcmSSubsCTX>();
  subs->mSubsCnt = 9;
  subs->mSubs[4].mSubsId = 0x44;
  s = STR_BcmSSubsCTX(subs.get(), nullptr, 0);
  EXPECT_NE(s.find("SubsCnt(9)"), std::string::npos);
  EXPECT_EQ(count(s, "SubsId#"), 5u);
  // Entries are printed up to slot 4, including slot 4's id.
  EXPECT_NE(s.find("SubsId#4[0x44]"), std::string::npos);
}

TEST(BcmScscfRecPrint, TransactionAndCallEndAfterTheirLastPieceWithoutLegs) {
  auto tr = zeroed<BcmSTrCTX>();
  tr->mLegID[0] = 0xa;
  tr->mLegID[1] = 0xb;
  tr->mFlags.mIsRegistered = 1;
  strcpy(tr->mEvent, "reg");
  tr->mMethod = sipMethod_MESSAGE;
  std::string s = STR_BcmSTrCTX(tr.get(), nullptr, 0);
  EXPECT_NE(s.find("TermLeg(0xa) OrigLeg(0xb))\n"), std::string::npos) << s;
  EXPECT_NE(s.find("IsRegistered(1) \n"), std::string::npos);
  EXPECT_NE(s.find("SaveMsg(0x0)\n\tsipMethod_MESSAGE Event(reg) TP("), std::string::npos);
  // With no IFC legs, the transaction text ends with the start and end line.
  EXPECT_TRUE(endsWith(s, "\tTR_START [-]  TR_END[-]\n")) << s;

  tr->mIFCSet.mLegCnt = 1;
  tr->mIFCSet.mLegs[0].mLegID[1] = 0x77;
  strcpy(tr->mIFCSet.mLegs[0].mAsSipUri, "sip:as1");
  s = STR_BcmSTrCTX(tr.get(), nullptr, 0);
  EXPECT_NE(s.find("\tIFCLeg 0th : TermLeg(0x0) IOI(:) OrigLeg(0x77) IOI(:)\n\t\t AS(sip:as1) SvcInfo()"),
            std::string::npos);

  auto call = zeroed<BcmSCallCTX>();
  std::string callTime = STR_SipCallTime(&call->mCallTime);
  s = STR_BcmSCallCTX(call.get(), nullptr, 0);
  // An empty call ends right after its call time.
  EXPECT_TRUE(endsWith(s, callTime + "\n")) << s;
  call->mForkSet.mLegCnt = 1;
  call->mForkSet.mLegs[0].mLegID = 0x99;
  call->mForkSet.mLegs[0].mFlags.mIsDetNextHop = 1;
  s = STR_BcmSCallCTX(call.get(), nullptr, 0);
  // One fork leg prints after the call time, and its flags then end the text.
  EXPECT_NE(s.find("\tForkLeg 0th : Leg(0x99) RegID(0x0) NextHop("), std::string::npos) << s;
  EXPECT_TRUE(endsWith(s, "IsUsed(0) Wait4RoutingRsp(0) IsDetNextHop(1)\n"));
}

TEST(BcmScscfRecPrint, LegIdNamesTypeAndLeg) {
  struct Case {
    xui32 type, leg, id, forked;
    const char* text;
  } cases[] = {
      {1, 0, 3, 1, "physical LEG_TYPE_term id(3) forked(1)"},
      {2, 1, 0, 0, "service LEG_TYPE_orig id(0) forked(0)"},
      {9, 5, 255, 0, "service unknown B_legType id(255) forked(0)"},
  };
  for (const Case& c : cases) {
    BcmLegID l;
    // Cleared first so bits not covered by the four fields are zero.
    l.value = 0;
    l.mType = c.type;
    l.mLeg = c.leg;
    l.mID = c.id;
    l.mForked = c.forked;
    // A type of 9 prints as "service" and a leg of 5 as "unknown B_legType".
    EXPECT_STREQ(STR_BcmLegID(l), c.text);
  }
}

// Texts filled to the last byte of their field (no NUL, as a peer may write
// them) end at the field; a caller's buffer is cut and terminated; without
// one, each printer uses its own 8,192-byte buffer.
TEST(BcmScscfRecPrint, BuffersAndFieldsBoundTheText) {
  auto call = zeroed<BcmICallCTX>();
  memset(call->mPUID, 'p', sizeof(call->mPUID));
  memset(call->mOrgReqURI, 'o', sizeof(call->mOrgReqURI));
  std::string full = STR_BcmICallCTX(call.get(), nullptr, 0);
  // The 128 filled bytes of each field print in full and stop at the field's end.
  EXPECT_NE(full.find("PUID(" + std::string(128, 'p') + ") OrgReqURI(" + std::string(128, 'o') + ")"),
            std::string::npos);
  EXPECT_NE(full.find("NeedReport_IncAddr(0:"), std::string::npos);

  char small[40];
  memset(small, 'x', sizeof(small));
  char* r = STR_BcmICallCTX(call.get(), small, sizeof(small));
  EXPECT_EQ(r, small);
  // 39 characters are copied, then the terminating NUL.
  EXPECT_EQ(std::string(small), full.substr(0, sizeof(small) - 1));

  char* own = STR_BcmICallCTX(call.get(), nullptr, 0);
  // A size of 0 counts as no buffer: the printer returns the same own buffer as the null call.
  EXPECT_EQ(STR_BcmICallCTX(call.get(), small, 0), own);

  // The fallback buffer is 8,192 bytes: a call with every leg's texts full
  // is cut at 8,191 characters.
  auto big = zeroed<BcmSCallCTX>();
  big->mIFCSet.mLegCnt = 5;
  for (BcmIFCLeg& l : big->mIFCSet.mLegs) {
    for (char* f : {l.mOrigIOI[0], l.mOrigIOI[1], l.mTermIOI[0], l.mTermIOI[1], l.mAsSipUri, l.mServiceInfo,
                    l.mCalledURI})
      memset(f, 'f', 128);
    // 63 characters plus the NUL.
    strcpy(l.mOgtAddr.mDomain, std::string(63, 'd').c_str());
    strcpy(l.mOgtAddr.mIP, std::string(63, 'i').c_str());
  }
  for (char* f : {big->mPUID, big->mOrgReqURI, big->mChrgReqURI, big->mCallingURI, big->mCalledURI, big->mUEIP,
                  big->mOrigIOI, big->mTermIOI, big->mICID})
    memset(f, 'g', 128);
  big->mForkSet.mLegCnt = 5;
  std::string cut = STR_BcmSCallCTX(big.get(), nullptr, 0);
  // The 8,192-byte own buffer holds 8,191 characters and the NUL.
  EXPECT_EQ(cut.size(), 8191u);
  // A null record prints as an empty string.
  EXPECT_EQ(std::string(STR_BcmSRegCTX(nullptr, nullptr, 0)), "");

  auto tr = zeroed<BcmITrCTX>();
  strcpy(tr->mSCSCF, "sip:scscf.home.net");
  char mine[2048];
  // A caller's buffer is returned as the result.
  EXPECT_EQ(STR_BcmITrCTX(tr.get(), mine, sizeof(mine)), mine);
  EXPECT_NE(std::string(mine).find("SCSCF(sip:scscf.home.net)  "), std::string::npos);
}

}  // namespace
