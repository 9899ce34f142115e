// Two OAM processes of one host share the OAM common segment through the
// configuration store of the plsm stand-in: each attaches it at its own
// address, changes every table, and reads what the other wrote; the data
// files follow every change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AShmAlarm.h"
#include "AShmRegInfo.h"
#include "OamShmEvtPf.h"
#include "OamShmPf.h"
#include "OamShmTestUtil.h"

using oamtest::forkChild;
using oamtest::OamStore;
using oamtest::QzHome;
using oamtest::Signal;
using oamtest::waitChild;

namespace {

// The child's part: attach (at an address of its own), then one change in
// every table. Exit status 0 when every step succeeded, else the step.
int childWrites(uintptr_t parentAddr) {
  BaseTYPE h;
  memset(&h, 0, sizeof(h));
  if (initShm(&h) != shmRtn_Success) return 10;
  if (h.pShm == parentAddr) return 11;
  SHM_FLT_THRESHOLD_PROFILE pf;
  pf.sysType = 2;
  pf.probableCause = 0x90000000u;
  pf.specialProblem = 3;
  pf.criVal = 95;
  if (pf.mInsert(h.mGetPfShmUID()) != shmRtn_Success) return 12;
  SHM_FLT_EVENT_PROFILE evt;
  evt.eventId = 4242;
  snprintf(evt.printRefNum, sizeof(evt.printRefNum), "%s", "C100");
  snprintf(evt.cause, sizeof(evt.cause), "%s", "child cause");
  snprintf(evt.solution, sizeof(evt.solution), "%s", "child solution");
  if (evt.mInsert(h.mGetEvtPfShmUID()) != shmRtn_Success) return 13;
  SHM_OAMA_FLT_CUR_ALARM alarm;
  snprintf(alarm.printRefNum, sizeof(alarm.printRefNum), "%s", "C100");
  snprintf(alarm.occurTime, sizeof(alarm.occurTime), "%s", "20240101000000");
  alarm.probableCause = 0x90000000u;
  alarm.hostId = 1;
  alarm.vClusterId = 2;
  alarm.vServerId = 3;
  if (alarm.mInsert(h.mGetAlarmShmUID()) != shmRtn_Success) return 14;
  SHM_OAMC_REG_INFO reg;
  reg.blkPhy = 0x01020304;
  reg.modId = 0x101;
  reg.svcStatus = 1;
  if (reg.mInsert(h.mGetRegInfoShmUID()) != shmRtn_Success) return 15;
  // And a change of what the parent wrote.
  SHM_FLT_THRESHOLD_PROFILE upd;
  if (upd.mSelect(h.mGetPfShmUID(), 1u, 1280u, 0u) != shmRtn_Success) return 16;
  upd.majVal = 81;
  if (upd.mUpdate(h.mGetPfShmUID(), upd.mGetRID()) != shmRtn_Success) return 17;
  return closeShm(h.mGetShm()) == shmRtn_Success ? 0 : 18;
}

TEST(OamSegmentScenario, TwoProcessesChangeEveryTable) {
  OamStore store;
  ASSERT_TRUE(store.ready());
  QzHome home;
  home.writeData("FLT_THRESHOLD_PROFILE.data", "1#1280#0#1#0#0#90#80#70#0#0;\n");
  home.writeData("FLT_EVENT_PROFILE.data", "");
  BaseTYPE h;
  memset(&h, 0, sizeof(h));
  ASSERT_EQ(initShm(&h), shmRtn_Success);
  const uintptr_t addr = h.pShm;
  pid_t child = forkChild([&] { return childWrites(addr); });
  ASSERT_EQ(waitChild(child), 0);

  // Every row the child wrote, through this process's own mapping.
  SHM_FLT_THRESHOLD_PROFILE pf;
  ASSERT_EQ(pf.mSelect(h.mGetPfShmUID(), 0x90000000u, 3u), shmRtn_Success);
  EXPECT_EQ(pf.criVal, 95u);
  ASSERT_EQ(pf.mSelect(h.mGetPfShmUID(), 1280u, 0u), shmRtn_Success);
  EXPECT_EQ(pf.majVal, 81u);
  SHM_FLT_EVENT_PROFILE evt;
  ASSERT_EQ(evt.mSelect(h.mGetEvtPfShmUID(), 4242u), shmRtn_Success);
  EXPECT_STREQ(evt.solution, "child solution");
  SHM_OAMA_FLT_CUR_ALARM alarm;
  ASSERT_EQ(alarm.mSelect(h.mGetAlarmShmUID(), static_cast<int>(0x90000000u), -1, 1, 2, 3, "notUse", "notUse"),
            shmRtn_Success);
  EXPECT_STREQ(alarm.occurTime, "20240101000000");
  SHM_OAMC_REG_INFO reg;
  ASSERT_EQ(reg.mSelect(h.mGetRegInfoShmUID(), 0x01020304u, 0x101u), shmRtn_Success);
  EXPECT_EQ(reg.svcStatus, 1u);

  // This process changes every table; a second child reads the changes.
  reg.svcStatus = 2;
  ASSERT_EQ(reg.mUpdate(h.mGetRegInfoShmUID(), 0x01020304u, 0x101u), shmRtn_Success);
  ASSERT_EQ(alarm.mDelete(h.mGetAlarmShmUID(), "C100"), shmRtn_Success);
  ASSERT_EQ(evt.mDelete(h.mGetEvtPfShmUID(), evt.mGetRID()), shmRtn_Success);
  ASSERT_EQ(pf.mDelete(h.mGetPfShmUID(), static_cast<int>(0x90000000u), 3), shmRtn_Success);
  pid_t reader = forkChild([&] {
    BaseTYPE r;
    memset(&r, 0, sizeof(r));
    if (initShm(&r) != shmRtn_Success) return 1;
    SHM_OAMC_REG_INFO g;
    if (g.mSelect(r.mGetRegInfoShmUID(), 0x01020304u) != shmRtn_Success || g.svcStatus != 2) return 2;
    if (r.mGetAlarmShmUID()->mHoldNum != 0 || r.mGetEvtPfShmUID()->mHoldNum != 0) return 3;
    if (r.mGetPfShmUID()->mHoldNum != 1) return 4;
    return 0;
  });
  EXPECT_EQ(waitChild(reader), 0);

  EXPECT_EQ(home.readData("FLT_THRESHOLD_PROFILE.data"), "1#1280#0#1#0#0#90#81#70#0#0;\n");
  EXPECT_EQ(home.readData("FLT_EVENT_PROFILE.data"), "");
  EXPECT_EQ(home.readData("OAMA_FLT_CUR_ALARM.data"), "");
  EXPECT_EQ(home.readData("OAMC_REG_INFO.data"), "16909060#257#2;\n");
  closeShm(h.mGetShm());
}

}  // namespace
