// Result-code and enum texts, record texts, the transport record's normal
// form and the default reason phrases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SipUtil.h"

namespace {

TEST(SipUtilText, ResultCodesAndFallbacks) {
  EXPECT_STREQ(STR_SipRtn(sipRtn_OK), "OK");
  // The texts are compared exactly as the table spells them.
  EXPECT_STREQ(STR_SipRtn(sipRtn_Unknown), "UNKNOWNN");
  EXPECT_STREQ(STR_SipRtn(sipRtn_InvalidMsgSize), "INVALID MSG SIZE");
  EXPECT_STREQ(STR_SipRtn(sipRtn_AuthErr), "AUTHENTICATION ERROR");
  // Values past the table, including the all-ones value, fall back to one text.
  EXPECT_STREQ(STR_SipRtn(static_cast<SipRtn>(30)), "Invalid RtnCode");
  EXPECT_STREQ(STR_SipRtn(static_cast<SipRtn>(0xffffffffu)), "Invalid RtnCode");
}

TEST(SipUtilText, BkResultsMapToCodes) {
  const struct {
    int mBk;
    SipRtn mSip;
  } kRows[] = {{0, sipRtn_OK},           {1, sipRtn_BadArg},     {2, sipRtn_InvalParam},
               {3, sipRtn_ResourceLimit}, {4, sipRtn_BadState},  {5, sipRtn_SysOperFail},
               {6, sipRtn_NoApp},        {7, sipRtn_NotAlloc},   {8, sipRtn_Unknown},
               {-1, sipRtn_Unknown}};
  for (const auto& r : kRows) {
    // BkRtn 0..7 map one to one; 8 and -1 both become sipRtn_Unknown.
    EXPECT_EQ(STR_BkRtn2SipRtn(static_cast<BkRtn>(r.mBk)), r.mSip) << r.mBk;
  }
}

TEST(SipUtilText, EnumTextsAtTheirEdges) {
  // Each text function is tried at its first and last values and one step past them; each one has
  // its own fallback text.
  EXPECT_STREQ(STR_SipTpState(sipTpStateInit), "INIT");
  EXPECT_STREQ(STR_SipTpState(sipTpStateBadData), "BADDATA");
  EXPECT_STREQ(STR_SipTpState(static_cast<SipTpState>(9)), "Unkwon State");
  EXPECT_STREQ(STR_SipTrsState(static_cast<SipTrsState>(0)), "Unknown");
  EXPECT_STREQ(STR_SipTrsState(sipTrsStateIdle), "Idle");
  EXPECT_STREQ(STR_SipTrsState(sipTrsStateTerminated), "Terminated");
  EXPECT_STREQ(STR_SipTrsState(static_cast<SipTrsState>(8)), "Unknown");
  EXPECT_STREQ(STR_SipTrsEvent(sipTrsEventServerTimeOut), "ServerTimeOut");
  EXPECT_STREQ(STR_SipTrsEvent(static_cast<SipTrsEvent>(5)), "Unknown");
  EXPECT_STREQ(STR_SipTrsTimerType(static_cast<SipTrsTimerType>(0)), "Unknown");
  EXPECT_STREQ(STR_SipTrsTimerType(sipTrsTimerT4), "TimerT4");
  EXPECT_STREQ(STR_SipTrsTimerType(sipTrsTimerServerTimeOut), "ServerTimeOut");
  EXPECT_STREQ(STR_SipTrsTimerType(sipTrsTimerMax), "Unknown");
  EXPECT_STREQ(STR_SipUserType(sipUserType_Dialog), "Dialog");
  EXPECT_STREQ(STR_SipUserType(static_cast<SipUserType>(4)), "Unknown");
  EXPECT_STREQ(STR_SipDigestAlg(sipDigestAlg_Unknown), "Unknown");
  EXPECT_STREQ(STR_SipDigestAlg(sipDigestAlg_MD5_KT), "MD5_KT");
  EXPECT_STREQ(STR_SipDigestAlg(sipDigestAlg_Max), "Unknown");
  EXPECT_STREQ(STR_SipDigestQop(sipDigestQop_Auth_int), "auth-int");
  EXPECT_STREQ(STR_SipDigestQop(sipDigestQop_Max), "Unknown");
  EXPECT_STREQ(STR_SipHaStatus(sipHaStatus_Standby), "sipHaStatus_Standby");
  EXPECT_STREQ(STR_SipHaStatus(static_cast<SipHaStatus>(0)), "Not defined");
}

// snprintf keeps each host NUL-terminated within its field. Cluster 3 is there to show up in the
// text.
SipTpInfo sTpInfo(const char* local, xui16 lport, const char* remote, xui16 rport) {
  SipTpInfo info;
  memset(&info, 0, sizeof(info));
  info.mProtocol = sipProtocol_udp;
  info.mLocalAddr.mHost.mType = sipHostType_IPv4;
  snprintf(info.mLocalAddr.mHost.mValue, sizeof(info.mLocalAddr.mHost.mValue), "%s", local);
  info.mLocalAddr.mPort = lport;
  info.mRemoteAddr.mHost.mType = sipHostType_IPv4;
  snprintf(info.mRemoteAddr.mHost.mValue, sizeof(info.mRemoteAddr.mHost.mValue), "%s", remote);
  info.mRemoteAddr.mPort = rport;
  info.mClusterId = 3;
  return info;
}

TEST(SipUtilText, TpInfoTextRunsClusterIntoSigComp) {
  SipTpInfo info = sTpInfo("10.0.0.1", 5060, "10.0.0.2", 5070);
  std::string text = STR_SipTpInfo(&info);
  EXPECT_NE(text.find("Protocol[sipProtocol_udp] "), std::string::npos) << text;
  EXPECT_NE(text.find("Local Addr[10.0.0.1:5060] "), std::string::npos) << text;
  EXPECT_NE(text.find("Remote Addr[10.0.0.2:5070] "), std::string::npos) << text;
  // The cluster and SigComp parts run together with no space between them.
  EXPECT_NE(text.find("clustId(3)IsSigComp(NO)"), std::string::npos) << text;
  EXPECT_STREQ(STR_SipTpInfo(nullptr), "null");
  // A host that fills its field without a NUL is read within the field.
  memset(info.mLocalAddr.mHost.mValue, 'a', sizeof(info.mLocalAddr.mHost.mValue));
  info.mIsSigComp = uTrue;
  text = STR_SipTpInfo(&info);
  // 65 'a' characters then ":5060]" show the host is read to the field's end and no further.
  EXPECT_NE(text.find(std::string(65, 'a') + ":5060]"), std::string::npos) << text;
  EXPECT_NE(text.find("IsSigComp(YES)"), std::string::npos);

  SipServerInfo server{};
  server.mProtocol = sipProtocol_tcp;
  server.mAddr = sTpInfo("127.0.0.1", 5060, "", 0).mLocalAddr;
  server.mClusterId = 1;
  // A server record's text has a protocol, one address and the cluster, with no remote or SigComp
  // part.
  EXPECT_STREQ(STR_SipServerInfo(&server), "Protocol[sipProtocol_tcp] Local Addr[127.0.0.1:5060] clustId(1)");
  EXPECT_STREQ(STR_SipServerInfo(nullptr), "null");
}

TEST(SipUtilText, AuthInfoByAlgorithmAndBuffer) {
  SipAuthInfo info;
  memset(&info, 0, sizeof(info));
  strcpy(info.mPrid, "alice@example.com");
  strcpy(info.mRealm, "example.com");
  info.mAlg = sipDigestAlg_MD5;
  info.mQopCnt = 1;
  info.mQop[0] = sipDigestQop_Auth;
  strcpy(info.u.digestMD5.u.mPasswd, "secret");
  // mChosen 0 prints the password. Two qop slots are printed even though the count is 1, and the
  // zeroed slot shows as None.
  EXPECT_STREQ(STR_SipAuthInfo(&info, nullptr, 0),
               "prid(alice@example.com) MD5 realm(example.com) qopCnt(1) qop(auth,None) "
               "passwd(secret)");
  info.u.digestMD5.mChosen = 1;
  strcpy(info.u.digestMD5.u.mHA1, "0123");
  EXPECT_NE(std::string(STR_SipAuthInfo(&info, nullptr, 0)).find(" HA1(0123)"), std::string::npos);
  info.u.digestMD5.mChosen = 2;
  // An mChosen value of 2 gives an empty text.
  EXPECT_STREQ(STR_SipAuthInfo(&info, nullptr, 0), "");

  char small[10];
  info.u.digestMD5.mChosen = 0;
  // A caller buffer is returned as given, and the text is cut to 9 characters plus the NUL.
  EXPECT_EQ(STR_SipAuthInfo(&info, small, sizeof(small)), small);
  EXPECT_EQ(strlen(small), 9u);

  memset(&info.u, 0, sizeof(info.u));
  info.mAlg = sipDigestAlg_AKAv1_MD5;
  info.u.digestAKA.mAuthInfo[0] = 0x12;
  info.u.digestAKA.mAuthInfoLen = 1;
  info.u.digestAKA.mXresLen = 0xffff;  // clamped to the field
  std::string aka = STR_SipAuthInfo(&info, nullptr, 0);
  // The AKA auth bytes print as hex right after the qop part.
  EXPECT_NE(aka.find("qop(auth,None)authInfo(12) xres("), std::string::npos) << aka;

  memset(&info.u, 0, sizeof(info.u));
  info.mAlg = sipDigestAlg_MD5_KT;
  info.u.digestMD5KT.mNonceLen = 0xffff;
  std::string kt = STR_SipAuthInfo(&info, nullptr, 0);
  // The raw nonce length 65535 is printed as it is, after the slash.
  EXPECT_NE(kt.find("/65535) response()"), std::string::npos) << kt;

  info.mAlg = sipDigestAlg_Unknown;
  // An unknown algorithm and a null record both give an empty text.
  EXPECT_STREQ(STR_SipAuthInfo(&info, nullptr, 0), "");
  EXPECT_STREQ(STR_SipAuthInfo(nullptr, nullptr, 0), "");
}

TEST(SipUtilText, FillTpInfoNormalForm) {
  SipTpInfo info = sTpInfo("", 5060, "10.1.1.1", 5080);
  // Garbage after the NUL, and in index 64, which is never touched.
  strcpy(info.mRemoteAddr.mHost.mValue + 9, "junk");
  info.mRemoteAddr.mHost.mValue[64] = 'Z';
  info.mLocalAddr.mHost.mValue[5] = 'x';
  // The empty local host becomes unspec with port 0, and all 64 bytes are zeroed. The remote host
  // keeps its text, bytes 8..63 are cleared, and the protocol and cluster stay as they were.
  EXPECT_EQ(sipUtilFillTpInfo(&info), sipRtn_OK);
  EXPECT_EQ(info.mLocalAddr.mHost.mType, sipHostType_unspec);
  EXPECT_EQ(info.mLocalAddr.mPort, 0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(info.mLocalAddr.mHost.mValue[i], 0) << i;
  EXPECT_EQ(info.mRemoteAddr.mHost.mType, sipHostType_IPv4);
  EXPECT_EQ(info.mRemoteAddr.mPort, 5080);
  EXPECT_STREQ(info.mRemoteAddr.mHost.mValue, "10.1.1.1");
  for (int i = 8; i < 64; ++i) EXPECT_EQ(info.mRemoteAddr.mHost.mValue[i], 0) << i;
  EXPECT_EQ(info.mRemoteAddr.mHost.mValue[64], 'Z');
  EXPECT_EQ(info.mProtocol, sipProtocol_udp);
  EXPECT_EQ(info.mClusterId, 3);
}

TEST(SipUtilText, DefaultPhrasesAsTabled) {
  static SipDftReasonTable table;
  memset(table, 0, sizeof(table));
  // The table is indexed by code minus 100, so the phrase for 423 is at index 323.
  sipTrsUtilFillDftReason(table);
  int filled = 0;
  for (const auto& e : table) filled += e[0] != '\0';
  // 52 codes have a phrase, and the rest stay empty.
  EXPECT_EQ(filled, 52);
  EXPECT_STREQ(table[100 - 100], "Trying");
  EXPECT_STREQ(table[423 - 100], "Interval To Brief");
  // Phrases are compared exactly as the table spells them.
  EXPECT_STREQ(table[604 - 100], "Dose Not Exist Anywhere");
  EXPECT_STREQ(table[606 - 100], "Not Accetable");
  EXPECT_STREQ(table[504 - 100], "Server Time-out");
  EXPECT_STREQ(table[699 - 100], "");
}

}  // namespace
