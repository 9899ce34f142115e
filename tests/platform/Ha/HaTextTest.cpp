// Texts of the HA values, records, events and link messages, and the mode
// command table. No client is needed for any of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Ha.h"
#include "HaConfig.h"
#include "HaUtil.h"

namespace {

TEST(HaText, ResultsEventTypesStatusesModesAndCommands) {
  const struct {
    HaRtn rtn;
    const char* text;
  } rtns[] = {{haRtn_SUCCESS, "SUCCESS"},       {haRtn_BADARG, "BADARG"},     {haRtn_BADVAL, "BADVAL"},
              {haRtn_BADCFG, "BADCFG"},         {haRtn_NOTCONN, "NOT CONNECTED"}, {haRtn_SENDFAIL, "SEND FAIL"},
              {haRtn_ALREADY, "ALREADY"},       {haRtn_NOTEXIST, "unknown[7]"}, {haRtn_OTHER_STATUS, "OTHER STATUS"},
              {static_cast<HaRtn>(9), "unknown[9]"}};
  // Each result code's text; values with no name come out as unknown[n].
  for (const auto& c : rtns) EXPECT_STREQ(haRtn2Str(c.rtn), c.text) << c.rtn;

  const struct {
    int type;
    const char* text;
  } types[] = {{1, "HA_STATUS_CHANGED"}, {2, "IP_INTERFACE_CHANGED"}, {3, "VSERVER_CHANGED"}, {4, "SERVICE"},
               {5, "MONITOR"},           {6, "unknown[6]"},           {0, "unknown[0]"},     {7, "unknown[7]"}};
  // Types 1 to 5 are named, and 0, 6 and 7 print as unknown. The event test shows that
  // MODE_CHANGED has value 6.
  for (const auto& c : types) EXPECT_STREQ(haEventType2Str(static_cast<HaEventType>(c.type)), c.text) << c.type;

  const struct {
    xui32 status;
    const char* text;
  } statuses[] = {{0, "UNKNOWN"},   {1, "ACTIVE"},    {2, "STANDBY"},   {0x10000001, "ACT_ALONE"},
                  {0x10000002, "SBY_ALONE"}, {3, "unknown[3]"}, {0xFFFFFFFF, "unknown[4294967295]"}};
  HaStatusText buf;
  for (const auto& c : statuses) {
    // With no buffer the function returns its own text. With a buffer it writes the text into
    // mText and returns that pointer. Unnamed values print in unsigned decimal, so 0xFFFFFFFF
    // shows as 4294967295.
    EXPECT_STREQ(haStatus2Str(static_cast<HaStatus>(c.status), nullptr), c.text);
    EXPECT_EQ(haStatus2Str(static_cast<HaStatus>(c.status), &buf), buf.mText);
    EXPECT_STREQ(buf.mText, c.text);
  }

  EXPECT_STREQ(haMode2Str(haMode_Running), "haMode_Running");
  EXPECT_STREQ(haMode2Str(haMode_LockedRunning), "haMode_LockedRunning");
  EXPECT_STREQ(haMode2Str(haMode_Dormant), "haMode_Dormant");
  // Modes, commands and message IDs put unknown values in round brackets, unlike the square
  // brackets used for results and types.
  EXPECT_STREQ(haMode2Str(static_cast<HaMode>(0)), "unknown(0)");
  EXPECT_STREQ(haModeCmd2Str(haModeCmd_Lock), "haModeCmd_Lock");
  EXPECT_STREQ(haModeCmd2Str(haModeCmd_UnLock), "haModeCmd_UnLock");
  EXPECT_STREQ(haModeCmd2Str(haModeCmd_Shutdown), "haModeCmd_Shutdown");
  EXPECT_STREQ(haModeCmd2Str(haModeCmd_NoShutdown), "haModeCmd_NoShutdown");
  EXPECT_STREQ(haModeCmd2Str(static_cast<HaModeCmd>(5)), "unknown(5)");

  EXPECT_STREQ(haMsgID2Str(haMsgID_REGISTER), "REGISTER");
  EXPECT_STREQ(haMsgID2Str(haMsgID_NOTIFY), "NOTIFY");
  EXPECT_STREQ(haMsgID2Str(haMsgID_SWITCHOVER), "SWITCHOVER");
  EXPECT_STREQ(haMsgID2Str(haMsgID_SWITCHOVER_FORCE), "SWITCHOVER FORCE");
  EXPECT_STREQ(haMsgID2Str(haMsgID_CHANGE_MODE), "CHANGE MODE");
  EXPECT_STREQ(haMsgID2Str(haMsgID_SET_MC_FD), "SET_MC_FD");
  EXPECT_STREQ(haMsgID2Str(static_cast<HaMsgID>(7)), "unknown(7)");
}

// Every cell of the mode table; 5 is no command in any mode.
TEST(HaText, UsefulCommandTable) {
  const HaMode R = haMode_Running, L = haMode_LockedRunning, D = haMode_Dormant;
  const HaMode X = static_cast<HaMode>(0);  // no mode written yet
  // 77 is no mode: it marks that a refused command leaves the output mode untouched.
  const HaMode refused = static_cast<HaMode>(77);
  const struct {
    HaMode cur;
    HaModeCmd cmd;
    HaRtn rtn;
    HaMode next;
  } cases[] = {
      {R, haModeCmd_Lock, haRtn_SUCCESS, L},        {R, haModeCmd_UnLock, haRtn_OTHER_STATUS, refused},
      {R, haModeCmd_Shutdown, haRtn_SUCCESS, D},    {R, haModeCmd_NoShutdown, haRtn_OTHER_STATUS, refused},
      {L, haModeCmd_Lock, haRtn_OTHER_STATUS, refused}, {L, haModeCmd_UnLock, haRtn_SUCCESS, R},
      {L, haModeCmd_Shutdown, haRtn_SUCCESS, D},    {L, haModeCmd_NoShutdown, haRtn_OTHER_STATUS, refused},
      {D, haModeCmd_Lock, haRtn_OTHER_STATUS, refused}, {D, haModeCmd_UnLock, haRtn_OTHER_STATUS, refused},
      {D, haModeCmd_Shutdown, haRtn_OTHER_STATUS, refused}, {D, haModeCmd_NoShutdown, haRtn_SUCCESS, R},
      {X, haModeCmd_Lock, haRtn_OTHER_STATUS, refused}, {X, haModeCmd_UnLock, haRtn_OTHER_STATUS, refused},
      {X, haModeCmd_Shutdown, haRtn_OTHER_STATUS, refused}, {X, haModeCmd_NoShutdown, haRtn_OTHER_STATUS, refused},
  };
  for (const auto& c : cases) {
    HaMode next = refused;
    EXPECT_EQ(haIsUsefulCmd(c.cur, c.cmd, &next), c.rtn) << c.cur << " " << c.cmd;
    EXPECT_EQ(next, c.next) << c.cur << " " << c.cmd;
    // A null output mode must not change the verdict.
    EXPECT_EQ(haIsUsefulCmd(c.cur, c.cmd, nullptr), c.rtn);
  }
  for (HaMode m : {R, L, D, X}) {
    HaMode next = refused;
    // Commands 0 and 5 are invalid values in every mode, including the unwritten mode 0, and leave
    // the output untouched.
    EXPECT_EQ(haIsUsefulCmd(m, static_cast<HaModeCmd>(5), &next), haRtn_BADVAL);
    EXPECT_EQ(haIsUsefulCmd(m, static_cast<HaModeCmd>(0), &next), haRtn_BADVAL);
    EXPECT_EQ(next, refused);
  }
}

TEST(HaText, RecordTextsWithEmptyFullAndOverlongLists) {
  HaVClust vc;
  memset(&vc, 0, sizeof(vc));
  vc.mID = 7;
  strcpy(vc.mName, "vc1");
  strcpy(vc.mType, "x");
  EXPECT_STREQ(haVClust2Str(&vc, nullptr), "VClust[7:vc1] type[x] vsnum[0] [] vipnum[0] []");
  vc.mVServerNum = 2;
  vc.mVServerID[0] = 3;
  vc.mVServerID[1] = 4;
  vc.mVIPNum = 2;
  vc.mVIPID[0] = 10;
  vc.mVIPID[1] = 11;
  HaRecText buf;
  EXPECT_EQ(haVClust2Str(&vc, &buf), buf.mText);
  EXPECT_STREQ(buf.mText, "VClust[7:vc1] type[x] vsnum[2] [3,4] vipnum[2] [10,11]");
  // Counts beyond the arrays list only what the arrays hold.
  vc.mVServerNum = 200;
  vc.mVIPNum = 0xFFFFFFFF;
  vc.mVIPID[2] = 12;
  vc.mVIPID[3] = 13;
  // The stored count prints in unsigned decimal even when it exceeds the list; all four VIP slots
  // are listed.
  EXPECT_STREQ(haVClust2Str(&vc, nullptr), "VClust[7:vc1] type[x] vsnum[200] [3,4] vipnum[4294967295] [10,11,12,13]");
  // A name without its NUL stops at its field.
  memset(vc.mName, 'N', sizeof(vc.mName));
  // With no NUL, exactly the 64 bytes of the name field are printed before the closing bracket.
  EXPECT_NE(std::string(haVClust2Str(&vc, nullptr)).find("[7:" + std::string(64, 'N') + "] type[x]"),
            std::string::npos);

  HaVServer vs;
  memset(&vs, 0, sizeof(vs));
  vs.mID = 3;
  strcpy(vs.mName, "vs-a");
  vs.mStatus = haStatus_ACT_ALONE;
  vs.mVClustID = 7;
  vs.mHostID = 1;
  vs.mBlockNum = 2;
  vs.mBlockID[0] = 7;
  vs.mBlockID[1] = 9;
  EXPECT_STREQ(haVServer2Str(&vs, nullptr), "VServer[3:vs-a] status[ACT_ALONE] vclustID[7] hostID[1] blknum[2] [7,9]");
  // 256 blocks do not fit 512 bytes: the text is cut, never overruns.
  vs.mBlockNum = 100000;
  for (int i = 0; i < 256; ++i) vs.mBlockID[i] = static_cast<xBlockID>(200 + i % 50);
  std::string cut = haVServer2Str(&vs, &buf);
  EXPECT_EQ(cut.size(), HA_REC_STR_LEN - 1);
  EXPECT_EQ(cut.rfind("VServer[3:vs-a] status[ACT_ALONE] vclustID[7] hostID[1] blknum[100000] [200,201,", 0), 0u);

  HaVIP vip;
  memset(&vip, 0, sizeof(vip));
  vip.mID = 5;
  strcpy(vip.mName, "vip-a");
  strcpy(vip.mIP, "10.0.0.10");
  strcpy(vip.mNetmask, "255.255.255.0");
  EXPECT_STREQ(haVIP2Str(&vip, nullptr), "ID[5] Name[vip-a] IP[10.0.0.10] Netmask[255.255.255.0] LinkSetNum[0][]");
  vip.mLinkSetNum = 9;
  vip.mLinkSetID[0] = 1;
  vip.mLinkSetID[1] = 2;
  EXPECT_STREQ(haVIP2Str(&vip, nullptr), "ID[5] Name[vip-a] IP[10.0.0.10] Netmask[255.255.255.0] LinkSetNum[9][1,2]");
  // Fields without their NUL stay within their widths.
  memset(vip.mIP, '1', sizeof(vip.mIP));
  memset(vip.mNetmask, '2', sizeof(vip.mNetmask));
  memset(vip.mName, 'n', sizeof(vip.mName));
  std::string full = haVIP2Str(&vip, nullptr);
  // Each field without a NUL shows 47 characters before its bracket, so the text never reads past
  // the field.
  EXPECT_NE(full.find("IP[" + std::string(47, '1') + "] Netmask[" + std::string(47, '2') + "]"), std::string::npos);
}

TEST(HaText, EventTextsByType) {
  HaEvent ev;
  memset(&ev, 0, sizeof(ev));
  ev.mType = haEventType_HA_STATUS_CHANGED;
  HaEventStatus& s = ev.u.mStatus;
  s.mVServerID = 3;
  strcpy(s.mVServerName, "vs-a");
  s.mOldStatus = haStatus_STANDBY;
  s.mCurStatus = haStatus_ACTIVE;
  s.mVClustID = 1;
  strcpy(s.mVClustName, "vc1");
  strcpy(s.mVClustType, "ACT_STBY");
  EXPECT_STREQ(haEvent2Str(&ev),
               "type[HA_STATUS_CHANGED] VServer[3:vs-a] status[STANDBY => ACTIVE] VClust[1:vc1] type[ACT_STBY] VCIP[]");
  s.mVClustIpNum = 2;
  strcpy(s.mVClustIp[0].mIP, "10.0.0.1");
  strcpy(s.mVClustIp[1].mIP, "::1");
  EXPECT_NE(std::string(haEvent2Str(&ev)).find(" VCIP[10.0.0.1:::1]"), std::string::npos) << haEvent2Str(&ev);
  // A sender's count beyond the four entries lists the four.
  s.mVClustIpNum = 1000;
  strcpy(s.mVClustIp[2].mIP, "c");
  strcpy(s.mVClustIp[3].mIP, "d");
  EXPECT_NE(std::string(haEvent2Str(&ev)).find(" VCIP[10.0.0.1:::1:c:d]"), std::string::npos);
  ev.mType = haEventType_MONITOR;
  // MONITOR events print the same body as status-change events under their own type name.
  EXPECT_EQ(std::string(haEvent2Str(&ev)).rfind("type[MONITOR] VServer[3:vs-a] status[STANDBY => ACTIVE]", 0), 0u);

  memset(&ev, 0, sizeof(ev));
  ev.mType = haEventType_SERVICE;
  ev.u.mConn.mState = haConnState_CONNECTED;
  EXPECT_STREQ(haEvent2Str(&ev), "type[SERVICE] AVAILABLE [CONNECTED]");
  ev.u.mConn.mState = haConnState_CLOSED;
  // A closed connection prints as UNAVAILABLE [DISCONNECTED].
  EXPECT_STREQ(haEvent2Str(&ev), "type[SERVICE] UNAVAILABLE [DISCONNECTED]");

  memset(&ev, 0, sizeof(ev));
  ev.mType = haEventType_MODE_CHANGED;
  ev.u.mMode.mOldMode = haMode_Running;
  ev.u.mMode.mCurrMode = static_cast<HaMode>(9);
  // MODE_CHANGED has no type name (it prints unknown[6]) but its body still shows both modes, and
  // an unknown mode prints as unknown(9).
  EXPECT_STREQ(haEvent2Str(&ev), "type[unknown[6]] Old[haMode_Running] => Current[unknown(9)]");

  ev.mType = haEventType_MANAGEMENT;
  // MANAGEMENT prints under the VSERVER_CHANGED name with an empty body.
  EXPECT_STREQ(haEvent2Str(&ev), "type[VSERVER_CHANGED] ");
}

TEST(HaText, LinkMessageTexts) {
  HaMsg m;
  memset(&m, 0, sizeof(m));
  m.mMsgID = haMsgID_REGISTER;
  m.u.mReg.mID = ipcIDMake(3, 7, 1);
  EXPECT_STREQ(haMsg2Str(&m), "ID[REGISTER] IPC[HostID[3] BlockID[7] InstID[1]] ");
  m.u.mReg.mMonitor = uTrue;
  // The monitor flag appends "Monitoring". Without it, the text ends in a space after the IPC
  // part.
  EXPECT_STREQ(haMsg2Str(&m), "ID[REGISTER] IPC[HostID[3] BlockID[7] InstID[1]] Monitoring");
  memset(&m, 0, sizeof(m));
  m.mMsgID = haMsgID_SWITCHOVER;
  m.u.mSwitch.mVClustID = 2;
  m.u.mSwitch.mVServerID = 4;
  EXPECT_STREQ(haMsg2Str(&m), "ID[SWITCHOVER] VClustID(2) VServerID(4)");
  m.mMsgID = haMsgID_SWITCHOVER_FORCE;
  m.u.mSwitch.mIsAll = uTrue;
  // With mIsAll set, the forced switchover prints only "All" even though the cluster and server
  // IDs are still set.
  EXPECT_STREQ(haMsg2Str(&m), "ID[SWITCHOVER FORCE] All");
  memset(&m, 0, sizeof(m));
  m.mMsgID = haMsgID_CHANGE_MODE;
  m.u.mModeCmd = haModeCmd_Shutdown;
  EXPECT_STREQ(haMsg2Str(&m), "ID[CHANGE MODE] haModeCmd_Shutdown");
  m.mMsgID = haMsgID_SET_MC_FD;
  m.u.mSetMcFd.mMcFd = -3;
  // The multicast descriptor prints as a signed number.
  EXPECT_STREQ(haMsg2Str(&m), "ID[SET_MC_FD] -3");
  m.mMsgID = haMsgID_NOTIFY;
  m.u.mNotify.mType = haEventType_SERVICE;
  m.u.mNotify.u.mConn.mState = haConnState_CONNECTED;
  EXPECT_STREQ(haMsg2Str(&m), "ID[NOTIFY] Event[type[SERVICE] AVAILABLE [CONNECTED]]");
  m.mMsgID = static_cast<HaMsgID>(42);
  // An unknown message ID prints with round brackets, followed by the same trailing space.
  EXPECT_STREQ(haMsg2Str(&m), "ID[unknown(42)] ");
}

TEST(HaText, TopologyRecordTexts) {
  HaCfgVClust vc;
  memset(&vc, 0, sizeof(vc));
  vc.mVCID = 7;
  strcpy(vc.mName, "vc1");
  strcpy(vc.mType, "x");
  EXPECT_STREQ(haCfgVClust2Str(&vc), "vclustID[7] name[vc1] type[x] vsnum[0] vsList[]");
  vc.mVServerNum = 2;
  vc.mVServer[0] = 3;
  vc.mVServer[1] = 4;
  EXPECT_STREQ(haCfgVClust2Str(&vc), "vclustID[7] name[vc1] type[x] vsnum[2] vsList[3,4]");

  HaCfgVServer vs;
  memset(&vs, 0, sizeof(vs));
  vs.mVSID = 3;
  strcpy(vs.mName, "s");
  vs.mVCID = 7;
  vs.mHostID = 1;
  vs.mBlockNum = 256;
  for (int i = 0; i < 256; ++i) vs.mBlockID[i] = 255;
  std::string t = haCfgVServer2Str(&vs);
  // 256 blocks of "255," exceed the 512-byte text, so it ends at 511 characters plus its NUL.
  EXPECT_EQ(t.size(), 511u);  // cut at its 512 bytes
  EXPECT_EQ(t.rfind("vserverID[3] name[s] vclustID[7] hostID[1] blknum[256] blkList[255,255,", 0), 0u);

  HaCfgHost h;
  memset(&h, 0, sizeof(h));
  h.mHostID = 2;
  strcpy(h.mName, "h2");
  h.mBlockNum = 1;
  h.mBlockID[0] = 9;
  EXPECT_STREQ(haCfgHost2Str(&h), "name[h2] hostID[2] blkNum[1] blkIDList[9]");

  HaCfgVIP vip;
  memset(&vip, 0, sizeof(vip));
  strcpy(vip.mName, "v");
  strcpy(vip.mIP, "10.0.0.1");
  strcpy(vip.mNetmask, "255.0.0.0");
  vip.mVCID = 7;
  vip.mLinkSetNum = 2;
  vip.mLinkSetID[0] = 1;
  vip.mLinkSetID[1] = 2;
  EXPECT_STREQ(haCfgVIP2Str(&vip),
               "name[v] vclustIP[10.0.0.1] netmask[255.0.0.0] vclustID[7] linksetnum[2] linksetlist[1,2]");

  HaCfgLinkSet ls;
  memset(&ls, 0, sizeof(ls));
  strcpy(ls.mName, "ls1");
  strcpy(ls.mHostIP, "10.0.0.1");
  strcpy(ls.mNetmask, "255.255.255.0");
  ls.mHostID = 3;
  ls.mLinkNum = 2;
  strcpy(ls.mLinkList[0], "lk0");
  strcpy(ls.mLinkList[1], "lk1");
  // Link names are joined with commas inside linklist.
  EXPECT_STREQ(haCfgLinkSet2Str(&ls),
               "name[ls1] hostIP[10.0.0.1] netmask[255.255.255.0] hostID[3] linknum[2] linklist[lk0,lk1]");
}

}  // namespace
