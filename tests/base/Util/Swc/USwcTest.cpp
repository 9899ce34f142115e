// System and block configuration: the section reader, systems, components,
// blocks, the own identity, load plans, and oversize input.
#include <cstring>
#include <string>
#include <vector>

#include "SwcTestUtil.h"

using swctest::SwcTest;

namespace {

// A complete installation: this host and "peer" form an active/standby pair,
// "ems1" is the management location (through the component MGMT).
std::string baseCfg(const std::string& host) {
  // TORQ's three port words give instances 0 to 2, and OAMA has no port, so it has no instances;
  // MISSING names a section that doesn't exist, and solo's HOST line lists no section.
  return "# OAM configuration\n"
         "[SYSTEM]\n" +
         host + " 1\n"
         "peer 2\n"
         "solo 3\n"
         "ems1 9\n"
         "[COMPONENT]\n"
         "PAIR actsby " + host + " peer\n"
         "MGMT LOADSHARE ems1\n"
         "ODD  triple solo\n"
         "[TOLV_LOCATION]\n"
         "loc MGMT\n"
         "[BLOCK_INFO]\n"
         "TORQ 0x1A /bin/torq 5070 sip 7000 # ports of instances 0..2\n"
         "OAMA 10 /bin/oama\n"
         "EMSB 0020 ems 9000\n"
         "[HOST]\n" +
         host + " LOAD_A LOAD_B MISSING\n"
         "peer LOAD_A\n"
         "solo #no sections\n"
         "[LOAD_A]\n"
         "TORQ NORM 5 -d 2\n"
         "OAMA maj 0 x\n"
         "[LOAD_B]\n"
         "TORQ CRI 1 -i 0\n";
}

// Copies the numValue value strings of one record into a vector, so a whole value list can be
// compared at once.
std::vector<std::string> values(const Swc_CfgInfoType& c) {
  std::vector<std::string> v;
  for (int i = 0; i < c.numValue; ++i) v.push_back(c.value[i]);
  return v;
}

TEST_F(SwcTest, SectionReaderTokensCommentsAndSectionBounds) {
  writeCfg(
      "key-before-any-section 1\n"
      "  # comment\n"
      "\n"
      "[system]  trailing words\n"
      "a 1 2 #c 3\n"
      "alone\n"
      "note #note\n"
      "\tb\t4\n"
      "[OTHER]\n"
      "[SYSTEM]\n"
      "c 5\n"
      "[OTHER]\n"
      "x 1\n"
      "[SYSTEM]\n"
      "d 6\n");
  // n starts at -7 so the test sees it overwritten with the record count.
  xi32 n = -7;
  // The line before any header is skipped, "[system]" matches "SYSTEM" but keeps its own spelling,
  // and words after the header are ignored; "alone" (a key with no values) gives no record, while
  // "note #note" gives a record with no values; tabs separate like spaces; "x 1" under OTHER ends
  // the read, so "d 6" is never reached.
  Swc_CfgInfoType* c = IN_GetSection("SYSTEM", &n);
  ASSERT_NE(nullptr, c);
  // An empty header of another section in between does not end the reading,
  // a key line of another section does.
  ASSERT_EQ(4, n);
  EXPECT_STREQ("system", c[0].section);
  EXPECT_STREQ("a", c[0].field);
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), values(c[0]));
  EXPECT_EQ(0, c[0].errCode);
  EXPECT_STREQ("note", c[1].field);
  EXPECT_EQ(0, c[1].numValue);
  EXPECT_EQ((std::vector<std::string>{"4"}), values(c[2]));
  EXPECT_STREQ("SYSTEM", c[3].section);
  EXPECT_STREQ("c", c[3].field);
  EXPECT_EQ(uTrue, IN_FreeSection(c, n));
  // The file handle is closed and cleared once the section has been read.
  EXPECT_EQ(nullptr, fp_local) << "the file is closed after the read";

  // n is set to 5 to show that a null or empty name leaves it untouched, while a name that isn't
  // found sets it to 0.
  n = 5;
  EXPECT_EQ(nullptr, IN_GetSection(nullptr, &n));
  EXPECT_EQ(nullptr, IN_GetSection("", &n));
  EXPECT_EQ(5, n);
  EXPECT_EQ(nullptr, IN_GetSection("NOSUCH", &n));
  EXPECT_EQ(0, n);
  // Freeing a null table with a count of 0 is accepted.
  EXPECT_EQ(uTrue, IN_FreeSection(nullptr, 0));
}

TEST_F(SwcTest, SectionReaderFilePlacesAndLimits) {
  // No file anywhere: the second path is named.
  xi32 n = 3;
  // Neither "./OAM_CFG.ini" nor the QZ_HOME file exists, so the read fails; the log names the
  // QZ_HOME path, which is the second place tried.
  EXPECT_EQ(nullptr, IN_GetSection("SYSTEM", &n));
  EXPECT_EQ(0, n);
  EXPECT_TRUE(logHas(mDir.mPath() + "/COMMON/config/OAM_CFG.ini Not Found or Read Err"));
  EXPECT_EQ(uFalse, IN_Open());

  // A line of more than 4095 characters is read in pieces; 254 values are
  // taken, 255 refuse the whole section; a key of 64 characters is dropped.
  std::string longLine = "LONG " + std::string(4088, 'a') + " tail more\n";
  std::string v254 = "many";
  for (int i = 0; i < 254; ++i) v254 += " v";
  std::string key64(64, 'k');
  // Records expected: LONG, ail, many with 254 values, and the 63-character key; the 64-character
  // key is dropped with a log record.
  writeCfg("[S]\n" + longLine + v254 + "\n" + key64 + " 1\n" + std::string(63, 'k') + " 2\n");
  Swc_CfgInfoType* c = IN_GetSection("s", &n);
  ASSERT_NE(nullptr, c);
  ASSERT_EQ(4, n);
  EXPECT_STREQ("LONG", c[0].field);
  EXPECT_EQ((std::vector<std::string>{std::string(4088, 'a'), "t"}), values(c[0]));
  EXPECT_STREQ("ail", c[1].field);
  EXPECT_EQ(254, c[2].numValue);
  EXPECT_EQ(std::string(63, 'k'), c[3].field);
  EXPECT_TRUE(logHas("key " + key64 + " too long(max 63), line ignored"));
  IN_FreeSection(c, n);

  // Adding one more value gives 255, so the whole section is refused, n becomes 0, and the file is
  // still closed.
  writeCfg("[S]\nok 1\n" + v254 + " one-too-many\n");
  n = 9;
  EXPECT_EQ(nullptr, IN_GetSection("S", &n));
  EXPECT_EQ(0, n);
  EXPECT_EQ(nullptr, fp_local);
  // A section name of 64 characters is refused with the same length record as keys.
  EXPECT_EQ(nullptr, IN_GetSection(std::string(64, 'S').c_str(), &n));
  EXPECT_TRUE(logHas("too long(max 63)"));

  // "./OAM_CFG.ini" comes before the one under QZ_HOME.
  logtest::writeFile(mDir.mPath() + "/cwd/OAM_CFG.ini", "[S]\nlocal 1\n");
  c = IN_GetSection("S", &n);
  ASSERT_NE(nullptr, c);
  EXPECT_STREQ("local", c[0].field);
  IN_FreeSection(c, n);
  EXPECT_EQ(uTrue, IN_Open());
  EXPECT_NE(nullptr, fp_local);
  IN_Close();
  EXPECT_EQ(nullptr, fp_local);
}

TEST_F(SwcTest, InitGivesTheOwnIdentity) {
  writeCfg(baseCfg(mHost));
  // The lowercase block name is matched against TORQ but stored as given; instance 1 selects the
  // second port word, the service "sip".
  ASSERT_EQ(uTrue, uSwcInit("torq", 1));
  EXPECT_TRUE(logHas("<SWC> GetSysConfigInit"));
  EXPECT_EQ(mHost, SWC_mySysName);
  EXPECT_EQ(1u, SWC_mySysID);
  EXPECT_STREQ("PAIR", SWC_myCompName);
  EXPECT_EQ(0u, SWC_myCompID);
  EXPECT_STREQ("torq", SWC_myBlkName);
  EXPECT_EQ(0x1A, SWC_myBlkID);
  EXPECT_EQ(1, SWC_myInstID);
  // The entity id packs the system id, block id and instance: (1 << 24) | (0x1A << 8) | 1 =
  // 0x01001A01.
  EXPECT_EQ((1u << 24) | (0x1Au << 8) | 1u, SWC_myEntID);
  EXPECT_EQ(5060, SWC_myPortID) << "the service \"sip\" is 5060/tcp";

  ASSERT_EQ(4, SWC_numSys);
  ASSERT_EQ(3, SWC_numComp);
  const Swc_SysCompType& pair = SWC_sysComp[0];
  EXPECT_EQ(DU_ACTSBY, pair.redundancy);
  EXPECT_EQ(2, pair.numSys);
  EXPECT_EQ(1, pair.sysID[0]);
  EXPECT_EQ(2, pair.sysID[1]);
  EXPECT_EQ(DU_LOADSHARE, SWC_sysComp[1].redundancy);
  // "triple" is not a redundancy word, so the component ODD gets DU_ALONE.
  EXPECT_EQ(DU_ALONE, SWC_sysComp[2].redundancy) << "an unknown word leaves ALONE";
  EXPECT_STREQ("PAIR", SWC_sysInfo[1].compName);
  EXPECT_STREQ("ODD", SWC_sysInfo[2].compName);
  EXPECT_STREQ("MGMT", SWC_sysInfo[3].compName);
  // "loc MGMT" names a component, and every system gets MGMT as its location.
  for (int i = 0; i < SWC_numSys; ++i) EXPECT_STREQ("MGMT", SWC_sysInfo[i].TOLV_loc);
  EXPECT_TRUE(logHas("[SWC] Sys(peer) Comp(PAIR)"));

  // Blocks: hex ids, paths, ports; the "ems" block carries the management
  // location's system id.
  ASSERT_EQ(3, SWC_numBlk);
  EXPECT_EQ(3, SWC_blkInfo[0].numInst);
  EXPECT_EQ(5070, SWC_blkInfo[0].portID[0]);
  EXPECT_EQ(7000, SWC_blkInfo[0].portID[2]);
  // OAMA lists no port, so it has no instances; its "10" is read as hex 16, and its entity id
  // carries system 1.
  EXPECT_EQ(0, SWC_blkInfo[1].numInst);
  EXPECT_EQ(16, SWC_blkInfo[1].blkID);
  EXPECT_EQ((1u << 24) | (16u << 8), SWC_blkInfo[1].entID);
  EXPECT_EQ(0x20, SWC_blkInfo[2].blkID);
  // EMSB's "0020" is hex 0x20, and its system byte is 9, the id of ems1: 0x09002000.
  EXPECT_EQ((9u << 24) | (0x20u << 8), SWC_blkInfo[2].entID);
  EXPECT_EQ(9000, SWC_blkInfo[2].portID[0]);
}

TEST_F(SwcTest, LookupsByNameAndId) {
  writeCfg(baseCfg(mHost));
  // Instance 0 takes the first port word, 5070.
  ASSERT_EQ(uTrue, uSwcInit("TORQ", 0));
  EXPECT_EQ(5070, SWC_myPortID);

  Swc_SysInfoType s;
  // System and block names are matched without regard to case, as with "PEER", "pair" and "Solo"
  // here.
  ASSERT_EQ(uTrue, uSwcGetSysInfo("PEER", &s));
  EXPECT_EQ(2u, s.sysID);
  ASSERT_EQ(uTrue, uSwcGetCurSysInfo(&s));
  EXPECT_EQ(mHost, s.sysName);
  EXPECT_EQ(uFalse, uSwcGetSysInfo("nobody", &s));
  EXPECT_TRUE(logHas("<SWC CFG> No such sysInfo: sysName(nobody)"));
  Swc_SysInfoType* all = nullptr;
  ASSERT_EQ(uTrue, uSwcGetCurSysInfoAll(&all));
  EXPECT_EQ(SWC_sysInfo, all);

  EXPECT_EQ(1, uSwcSysName2ID("pair")) << "a component stands for its first member";
  EXPECT_TRUE(logHas("[uSwcSysName2ID] SysNamePara pair is COMPONENT"));
  EXPECT_EQ(9, uSwcSysName2ID("MGMT"));
  EXPECT_EQ(3, uSwcSysName2ID("Solo"));
  // An unknown name gives 0, and an unknown id gives an empty string.
  EXPECT_EQ(0, uSwcSysName2ID("nobody"));
  EXPECT_STREQ("peer", uSwcSysID2Name(2));
  EXPECT_STREQ("", uSwcSysID2Name(77));

  // For the two-member PAIR, each member returns the other; a one-member component or an unknown
  // id gives 0.
  EXPECT_EQ(2, uSwcGetPairSysID(1));
  EXPECT_EQ(1, uSwcGetPairSysID(2));
  EXPECT_EQ(0, uSwcGetPairSysID(3)) << "a component of one member has no pair";
  EXPECT_EQ(0, uSwcGetPairSysID(42));

  Swc_BlkInfoType b;
  ASSERT_EQ(uTrue, uSwcGetBlkInfo("oama", &b));
  EXPECT_STREQ("/bin/oama", b.blkPath);
  EXPECT_EQ(uFalse, uSwcGetBlkInfo("NOPE", &b));
  EXPECT_TRUE(logHas("<SWC CFG> No such blkInfo: blkName(NOPE)"));
  // The instance 0x102 appears in the entity id as 2, its low byte: (1 << 24) | (0x1A << 8) | 2.
  ASSERT_EQ(uTrue, uSwcGetBlkInstInfo("TORQ", &b, 0x102));
  EXPECT_EQ((1u << 24) | (0x1Au << 8) | 2u, b.entID);
  EXPECT_EQ(0x1A, uSwcBlkName2ID("torq"));
  EXPECT_EQ(0, uSwcBlkName2ID("nope"));
  EXPECT_STREQ("TORQ", uSwcBlkID2Name(0x1A));
  EXPECT_STREQ("", uSwcBlkID2Name(0x99));
  Swc_BlkInfoType* blks = nullptr;
  ASSERT_EQ(uTrue, uSwcGetCurBlkInfoAll(&blks));
  EXPECT_EQ(SWC_blkInfo, blks);

  Swc_BlkInfoType t1 = SWC_blkInfo[0], t2 = SWC_blkInfo[2];
  // On these copies, the system byte ends up 0 in both entity ids, whatever system they carried
  // before (1 and 9); the table entries are not passed in.
  ASSERT_EQ(uTrue, uSwcSetSysID_for_TOLV(&t1, &t2, nullptr));
  EXPECT_EQ(0x1Au << 8, t1.entID);
  EXPECT_EQ(0x20u << 8, t2.entID);
  EXPECT_EQ(uFalse, uSwcFree());
}

TEST_F(SwcTest, EmptyTablesAnswerNothing) {
  // With no configuration loaded (TearDown empties the tables), every lookup fails, returns 0 or
  // returns an empty string, and both free functions report nothing to free.
  Swc_SysInfoType s;
  Swc_BlkInfoType b;
  EXPECT_EQ(uFalse, uSwcGetSysInfo("x", &s));
  EXPECT_EQ(0, uSwcSysName2ID("x"));
  EXPECT_STREQ("", uSwcSysID2Name(1));
  EXPECT_EQ(uFalse, uSwcGetBlkInfo("x", &b));
  EXPECT_TRUE(logHas("SWC_numBlk[0] is Invalid"));
  EXPECT_EQ(uFalse, uSwcGetBlkInstInfo("x", &b, 0));
  Swc_SysInfoType* sa = nullptr;
  Swc_BlkInfoType* ba = nullptr;
  EXPECT_EQ(uFalse, uSwcGetCurSysInfoAll(&sa));
  EXPECT_EQ(uFalse, uSwcGetCurBlkInfoAll(&ba));
  EXPECT_EQ(0, uSwcBlkName2ID("x"));
  EXPECT_STREQ("", uSwcBlkID2Name(1));
  EXPECT_EQ(uFalse, uSwcSetSysID_for_TOLV(&b, nullptr, nullptr));
  clearLog();
  // isExistBlkFromSystem is the one function that logs the library as not initialized.
  EXPECT_EQ(uFalse, isExistBlkFromSystem("x", "TORQ"));
  EXPECT_TRUE(logHas("<SWC> Library is not initialized"));
  EXPECT_EQ(uFalse, FreeSysInfo());
  EXPECT_EQ(uFalse, FreeBlkInfo());
}

TEST_F(SwcTest, HexBlockIdsAndPortForms) {
  struct Case {
    const char* text;
    xi32 id;
  } cases[] = {{"0x10", 16}, {"10", 16}, {"0010", 16}, {"0x1A", 26}, {"1a", 26},
               {"FF", 255},  {"g5", 5},  {"1x2", 2},   {"0X10", 16}};
  std::string cfg = "[SYSTEM]\n" + mHost + " 1\n[COMPONENT]\nC alone " + mHost + "\n[TOLV_LOCATION]\nl " + mHost +
                    "\n[BLOCK_INFO]\n";
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    cfg += "B" + std::to_string(i) + " " + cases[i].text + " /p\n";
  // Service names and numbers mix: ssh gives 22, and syslog gives 514 from its udp entry.
  cfg += "P1 1 /p ssh 22 syslog\n";
  writeCfg(cfg);
  ASSERT_EQ(uTrue, GetSysInfo_from_INI());
  ASSERT_EQ(uTrue, GetBlkInfo_from_INI());
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_EQ(cases[i].id, SWC_blkInfo[i].blkID) << cases[i].text;
  const Swc_BlkInfoType& p = SWC_blkInfo[sizeof(cases) / sizeof(cases[0])];
  ASSERT_EQ(3, p.numInst);
  EXPECT_EQ(22, p.portID[0]);
  EXPECT_EQ(22, p.portID[1]);
  EXPECT_EQ(514, p.portID[2]) << "syslog is known for udp only";

  // A block with an id alone, an unknown service and an impossible port
  // number each refuse the table; the previous one stays.
  xi32 before = SWC_numBlk;
  // Each bad line makes the read fail, and SWC_numBlk keeps the count from the earlier successful
  // read, so a failed read never installs a partial table.
  for (const char* bad : {"X 1\n", "X 1 /p no-such-service-here\n", "X 1 /p 70000\n"}) {
    writeCfg("[BLOCK_INFO]\nY 2 /q\n" + std::string(bad));
    clearLog();
    EXPECT_EQ(uFalse, GetBlkInfo_from_INI()) << bad;
    EXPECT_EQ(before, SWC_numBlk);
  }
  EXPECT_TRUE(logHas("port 70000 out of range"));
  writeCfg("[BLOCK_INFO]\nX 1\n");
  clearLog();
  EXPECT_EQ(uFalse, GetBlkInfo_from_INI());
  EXPECT_TRUE(logHas("Service/Port is not Defined"));
  writeCfg("[BLOCK_INFO]\nX 1 /p no-such-service-here\n");
  EXPECT_EQ(uFalse, GetBlkInfo_from_INI());
  EXPECT_TRUE(logHas("no-such-service-here is not defined in /etc/service"));
  // A file without BLOCK_INFO fails with the section named in the record.
  writeCfg("[OTHER]\nX 1\n");
  EXPECT_EQ(uFalse, GetBlkInfo_from_INI());
  EXPECT_TRUE(logHas("Init read error: sec(BLOCK_INFO)"));
}

TEST_F(SwcTest, SystemReadFailuresKeepWhatWasInstalled) {
  // An id of 0 refuses the whole system table, so none is installed.
  writeCfg("[SYSTEM]\na 1\nb 0\n");
  EXPECT_EQ(uFalse, GetSysInfo_from_INI());
  EXPECT_TRUE(logHas("SYSTEM b Cannot Use ID 0"));
  EXPECT_EQ(0, SWC_numSys);

  writeCfg("[SYSTEM]\na 1\n");
  EXPECT_EQ(uFalse, GetSysInfo_from_INI());
  EXPECT_TRUE(logHas("IN_GetSection COMPONENT err"));
  EXPECT_EQ(1, SWC_numSys) << "the new system table stays";

  writeCfg("[SYSTEM]\na 1\nb 2\n[COMPONENT]\nC actsby a b\n");
  EXPECT_EQ(uFalse, GetSysInfo_from_INI());
  EXPECT_TRUE(logHas("SWC Init read error: sec(TOLV_LOCATION)"));
  EXPECT_EQ(2, SWC_numSys);
  EXPECT_EQ(1, SWC_numComp);

  writeCfg("[COMPONENT]\nC actsby a b\n");
  EXPECT_EQ(uFalse, GetSysInfo_from_INI());
  EXPECT_TRUE(logHas("IN_GetSection SYSTEM err"));
  EXPECT_EQ(2, SWC_numSys);

  // The own host missing from "SYSTEM": the identity installed before is
  // kept (the fixture puts the process's own back afterwards).
  writeCfg("[SYSTEM]\nsomeone-else 1\n[COMPONENT]\nC alone someone-else\n[TOLV_LOCATION]\nl C\n"
           "[BLOCK_INFO]\nTORQ 1 /p 1\n");
  // The test plants an identity so it can show that the failed init leaves it untouched.
  snprintf(SWC_mySysName, sizeof(SWC_mySysName), "%s", "installed");
  SWC_mySysID = 7;
  clearLog();
  EXPECT_EQ(uFalse, uSwcInit("TORQ", 0));
  EXPECT_TRUE(logHas("<SWC CFG> No such sysInfo: sysName(" + mHost + ")"));
  EXPECT_TRUE(logHas("<SWC> uSwcGetCurSysInfo() fail"));
  EXPECT_STREQ("installed", SWC_mySysName);
  EXPECT_EQ(7u, SWC_mySysID);
}

TEST_F(SwcTest, InitFailsForAnUnknownBlock) {
  writeCfg(baseCfg(mHost));
  // NOBLK isn't in BLOCK_INFO, so the lookup fails and init reports the missing block.
  EXPECT_EQ(uFalse, uSwcInit("NOBLK", 0));
  EXPECT_TRUE(logHas("<SWC CFG> No such blkInfo: blkName(NOBLK)"));
  EXPECT_TRUE(logHas("No BlockInfo: blk(NOBLK)"));
  // The file has no BLOCK_INFO at all, so init fails at reading the block table.
  writeCfg("[SYSTEM]\n" + mHost + " 1\n[COMPONENT]\nC alone " + mHost + "\n[TOLV_LOCATION]\nl C\n");
  clearLog();
  EXPECT_EQ(uFalse, uSwcInit("TORQ", 0));
  EXPECT_TRUE(logHas("<SWC> GetBlkInfo_from_INI() fail"));
}

TEST_F(SwcTest, LoadPlanEntriesAndLoadedBlockLists) {
  writeCfg(baseCfg(mHost));
  ASSERT_EQ(uTrue, uSwcInit("TORQ", 0));
  // PAIR resolves to its first member, this host, with id 1; the host lists three sections, and
  // MISSING counts as an empty one with a warning.
  ASSERT_EQ(uTrue, uSwcGetLoadInfo("PAIR"));  // the component's first member: this host
  EXPECT_EQ(mHost, loadSection.sysName);
  EXPECT_EQ(1u, loadSection.sysID);
  ASSERT_EQ(3, loadSection.numSection);
  EXPECT_STREQ("LOAD_B", loadSection.section[1]);
  EXPECT_EQ(2, loadSection.numloadEntry[0]);
  EXPECT_EQ(1, loadSection.numloadEntry[1]);
  EXPECT_EQ(0, loadSection.numloadEntry[2]);
  EXPECT_TRUE(logHas("WARNING! Not Exist: (MISSING) Section"));
  EXPECT_TRUE(logHas("i=0, " + mHost + ", " + mHost));
  const Load_Entry& torq = loadEntry[0][0];
  EXPECT_STREQ("TORQ", torq.blkINFO.blkName);
  EXPECT_EQ(AC_NORM, torq.priority);
  EXPECT_EQ(5, torq.wtime);
  // The arguments are stored word by word, each followed by a space, hence the trailing space; in
  // each entry shown, the word after the first argument gives the instance, here 2.
  EXPECT_STREQ("-d 2 ", torq.argINFO);
  EXPECT_EQ(2u, torq.blkINFO.entID & 0xFF);
  // "maj" in lowercase is not MAJ, so it falls back to AC_NORM.
  EXPECT_EQ(AC_NORM, loadEntry[0][1].priority) << "priorities are case-sensitive";
  EXPECT_STREQ("x ", loadEntry[0][1].argINFO);
  EXPECT_EQ(AC_CRI, loadEntry[1][0].priority);

  ASSERT_EQ(uTrue, uSwcGetLoadInfo("ems1"));  // no "HOST" line: an empty plan
  EXPECT_EQ(0, loadSection.numSection);
  clearLog();
  // solo has a HOST line that lists no section, which is a syntax error; ems1 has no HOST line at
  // all and gets an empty plan.
  EXPECT_EQ(uFalse, uSwcGetLoadInfo("solo"));
  EXPECT_TRUE(logHas("Syntax err:numSs(solo)(0)"));

  // Loaded-block lists: TORQ planned with instances 2 and 0 is listed once
  // with 3 instances.
  ASSERT_EQ(uTrue, MMS_InitLoadInfo(mHost.c_str()));
  Swc_SysInfoType* me = &SWC_sysInfo[0];
  ASSERT_EQ(2, me->numBlk);
  EXPECT_STREQ("TORQ", me->blkInfo[0].blkName);
  EXPECT_EQ(3, me->blkInfo[0].numInst);
  EXPECT_EQ(1, me->blkInfo[1].numInst);
  EXPECT_EQ(0, SWC_sysInfo[1].numBlk) << "only the named system was processed";
  EXPECT_EQ(uTrue, isExistBlkFromSystem(mHost.c_str(), "torq"));
  EXPECT_TRUE(logHas("OSys " + mHost + " sysID(1), sysName(" + mHost + "), blkName(torq)"));
  EXPECT_EQ(uTrue, isExistBlkFromSystem("PAIR", "OAMA"));
  // A component name resolves to its member, and an unknown system falls back to the first system.
  EXPECT_EQ(uTrue, isExistBlkFromSystem("not-a-system", "OAMA")) << "falls back to the first system";
  // EMSB exists as a block but is not in this host's plan, while NOPE is not a block at all and is
  // logged.
  EXPECT_EQ(uFalse, isExistBlkFromSystem(mHost.c_str(), "EMSB"));
  EXPECT_EQ(uFalse, isExistBlkFromSystem(mHost.c_str(), "NOPE"));
  EXPECT_TRUE(logHas("unknown blkname(NOPE)"));
  EXPECT_EQ(uFalse, isExistBlkFromSystem("peer", "TORQ"));

  // A name that is no system processes every system.
  ASSERT_EQ(uTrue, MMS_InitLoadInfo("nobody"));
  EXPECT_EQ(2, SWC_sysInfo[1].numBlk);
  EXPECT_EQ(3, SWC_sysInfo[1].blkInfo[0].numInst);
  EXPECT_EQ(0, SWC_sysInfo[2].numBlk);
  EXPECT_EQ(2, SWC_sysInfo[0].numBlk);
  EXPECT_EQ(uTrue, isExistBlkFromSystem("peer", "TORQ"));
  ASSERT_EQ(uTrue, MMS_InitLoadInfo(nullptr));
  EXPECT_EQ(2, SWC_sysInfo[0].numBlk);
}

TEST_F(SwcTest, LoadEntryInstanceAndArguments) {
  writeCfg("[SYSTEM]\n" + mHost + " 1\n[COMPONENT]\nC alone " + mHost + "\n[TOLV_LOCATION]\nl C\n"
           "[BLOCK_INFO]\nTORQ 1 /p\nZERO 0 /z\n[HOST]\n" + mHost + " L\n"
           "[L]\nTORQ NORM 5 -d 3\nTORQ ONES 7 -d 300\nTORQ MAJ 1 -d -4\nZERO NORM 0 a\nZERO NORM 0 a 5\n");
  ASSERT_EQ(uTrue, GetSysInfo_from_INI());
  ASSERT_EQ(uTrue, GetBlkInfo_from_INI());
  ASSERT_EQ(uTrue, uSwcGetLoadInfo(mHost.c_str()));
  ASSERT_EQ(5, loadSection.numloadEntry[0]);
  EXPECT_EQ(5, loadEntry[0][0].wtime);
  EXPECT_STREQ("-d 3 ", loadEntry[0][0].argINFO);
  EXPECT_EQ(3u, loadEntry[0][0].blkINFO.entID & 0xFF);
  EXPECT_EQ(AC_ONES, loadEntry[0][1].priority);
  // 300 doesn't fit in the instance byte and gives 0, as does -4.
  EXPECT_EQ(0u, loadEntry[0][1].blkINFO.entID & 0xFF) << "an instance above 255 gives 0";
  EXPECT_EQ(AC_MAJ, loadEntry[0][2].priority);
  EXPECT_EQ(0u, loadEntry[0][2].blkINFO.entID & 0xFF);
  // Blocks of id 0 never match each other: each entry is listed.
  ASSERT_EQ(uTrue, MMS_InitLoadInfo(nullptr));
  ASSERT_EQ(3, SWC_sysInfo[0].numBlk);
  EXPECT_EQ(4, SWC_sysInfo[0].blkInfo[0].numInst);
  EXPECT_EQ(1, SWC_sysInfo[0].blkInfo[1].numInst);
  EXPECT_EQ(6, SWC_sysInfo[0].blkInfo[2].numInst);
}

// Every fixed field and table limit of the records, crossed.
TEST_F(SwcTest, OversizeInputIsCutOrRefused) {
  const std::string sys32(32, 's'), sys31(31, 't'), comp32(32, 'c'), path256(256, 'p'), sec64(64, 'S');
  // sys32 and noid are dropped, while big keeps its id of 200 in SYSTEM; with m0 to m10 (ids 10 to
  // 20) that makes 14 systems.
  std::string cfg = "[SYSTEM]\n" + mHost + " 1\n" + sys32 + " 2\n" + sys31 + " 3\nnoid #none\nbig 200\n";
  for (int i = 0; i < 11; ++i) cfg += "m" + std::to_string(i) + " " + std::to_string(10 + i) + "\n";
  cfg += "[COMPONENT]\nMANY actsby";
  for (int i = 0; i < 11; ++i) cfg += " m" + std::to_string(i);
  cfg += "\nBIGC alone big " + mHost + "\n" + comp32 + " alone " + mHost + "\nEMPTYC #none\n";
  cfg += "[TOLV_LOCATION]\nfirst #none\nsecond " + mHost + "\n";
  cfg += "[BLOCK_INFO]\nTORQ 1 /bin/torq 5060 5061\nLONGP 2 " + path256 + " 1\n";
  cfg += "[HOST]\n" + mHost + " " + sec64;
  for (int i = 0; i < 22; ++i) cfg += " L" + std::to_string(i);
  cfg += "\n";
  cfg += "[L0]\n";
  for (int i = 0; i < 256; ++i) cfg += "TORQ NORM 0 -i " + std::to_string(i % 200) + "\n";
  cfg += "[L1]\nTORQ NORM 0";
  for (int i = 0; i < 40; ++i) cfg += " argument" + std::to_string(i);
  cfg += "\n";
  writeCfg(cfg);

  ASSERT_EQ(uTrue, GetSysInfo_from_INI());
  EXPECT_TRUE(logHas("SYSTEM " + sys32 + " name too long(max 31), line ignored"));
  EXPECT_TRUE(logHas("SYSTEM noid has no id, line ignored"));
  EXPECT_EQ(2 + 1 + 11, SWC_numSys);  // this host, sys31, big, m0..m10
  EXPECT_EQ(3, uSwcSysName2ID(sys31.c_str()));
  ASSERT_EQ(2, SWC_numComp);
  // MANY keeps its first 10 members, so the tenth, m9, has id 19.
  EXPECT_EQ(10, SWC_sysComp[0].numSys);
  EXPECT_EQ(19, SWC_sysComp[0].sysID[9]);
  EXPECT_TRUE(logHas("COMPONENT MANY has more than 10 members, m10 and later ignored"));
  // BIGC keeps only this host, because big's id of 200 is above 127; comp32 and EMPTYC are
  // dropped, which leaves 2 components.
  EXPECT_EQ(1, SWC_sysComp[1].numSys) << "a member id above 127 is not stored";
  EXPECT_EQ(1, SWC_sysComp[1].sysID[0]);
  EXPECT_TRUE(logHas("COMPONENT BIGC member big id(200) out of range(max 127), ignored"));
  EXPECT_TRUE(logHas("COMPONENT " + comp32 + " name too long(max 31), line ignored"));
  EXPECT_TRUE(logHas("COMPONENT EMPTYC has no redundancy, line ignored"));
  EXPECT_TRUE(logHas("TOLV_LOCATION first has no value, line ignored"));
  // "first" has no value and is skipped, so "second" sets the location to this host.
  EXPECT_EQ(mHost, SWC_sysInfo[0].TOLV_loc);

  ASSERT_EQ(uTrue, GetBlkInfo_from_INI());
  EXPECT_EQ(1, SWC_numBlk);
  EXPECT_TRUE(logHas("BLOCK_INFO LONGP path too long(max 255), block ignored"));

  ASSERT_EQ(uTrue, uSwcGetLoadInfo(mHost.c_str()));
  // sec64 is dropped, and of the 22 names L0 to L21 only L0 to L19 are kept, so L0 comes first.
  EXPECT_EQ(20, loadSection.numSection);
  EXPECT_TRUE(logHas("more than 20 load sections, L20 and later ignored"));
  EXPECT_TRUE(logHas("load section name " + sec64 + " too long(max 63), ignored"));
  EXPECT_STREQ("L0", loadSection.section[0]);
  EXPECT_EQ(255, loadSection.numloadEntry[0]);
  EXPECT_TRUE(logHas("Section L0: 256 entries, only the first 255 are loaded"));
  const char* args = loadEntry[1][0].argINFO;
  EXPECT_LE(strlen(args), 255u);
  // Only whole arguments are kept; for example, argument0 to argument23 take 10 × 10 + 14 × 11 =
  // 254 characters, and one more would pass 255.
  EXPECT_EQ(0, strncmp(args, "argument0 argument1 ", 20));
  EXPECT_EQ(' ', args[strlen(args) - 1]) << "whole arguments only";
  EXPECT_TRUE(logHas("BLK TORQ arguments longer than 255 characters, cut before"));

  // The own block name and instance.
  clearLog();
  // The block name has 11 characters, above the limit of 10; instances 256 and -1 are outside 0 to
  // 255 and are refused.
  EXPECT_EQ(uFalse, uSwcInit("ELEVENCHARS", 0));
  EXPECT_TRUE(logHas("<SWC> block name ELEVENCHARS too long(max 10)"));
  EXPECT_EQ(uFalse, uSwcInit("TORQ", 256));
  EXPECT_EQ(uFalse, uSwcInit("TORQ", -1));
  ASSERT_EQ(uTrue, uSwcInit("TORQ", 1));
  EXPECT_EQ(5061, SWC_myPortID);
  // TORQ has only two port words, so instance 2 gets port 0 with a log record, but init still
  // succeeds and packs instance 2 into the entity id.
  ASSERT_EQ(uTrue, uSwcInit("TORQ", 2));
  EXPECT_EQ(0, SWC_myPortID);
  EXPECT_TRUE(logHas("<SWC> blk(TORQ) has no port for instance 2 (numInst 2)"));
  EXPECT_EQ((1u << 24) | (1u << 8) | 2u, SWC_myEntID);

  // A location name that cannot be held is refused.
  writeCfg("[SYSTEM]\na 1\n[COMPONENT]\nC alone a\n[TOLV_LOCATION]\nl " + sys32 + "\n");
  EXPECT_EQ(uFalse, GetSysInfo_from_INI());
  EXPECT_TRUE(logHas("TOLV_LOCATION " + sys32 + " too long(max 31)"));
}

TEST_F(SwcTest, AThousandBlocksInOnePlan) {
  std::string cfg = "[SYSTEM]\nbig 1\n[COMPONENT]\nC alone big\n[TOLV_LOCATION]\nl big\n[BLOCK_INFO]\n";
  char line[64];
  for (int i = 1; i <= 1002; ++i) {
    // Each block's id is written in hex with %x and read back as hex, so B1000 has the id 1000.
    snprintf(line, sizeof(line), "B%d %x /p\n", i, i);
    cfg += line;
  }
  cfg += "[HOST]\nbig S0 S1 S2 S3\n";
  for (int s = 0; s < 4; ++s) {
    cfg += "[S" + std::to_string(s) + "]\n";
    // Sections of at most 251 entries stay under the 255-entry limit per section; S3 gets the last
    // 249, so all 1002 blocks are planned.
    for (int e = 0; e < 251 && s * 251 + e < 1002; ++e) cfg += "B" + std::to_string(s * 251 + e + 1) + " NORM 0 a\n";
  }
  writeCfg(cfg);
  g_logLev = L_FILE | L_MIN;  // leave out the per-line CRIT trace
  ASSERT_EQ(uTrue, GetSysInfo_from_INI());
  ASSERT_EQ(uTrue, GetBlkInfo_from_INI());
  ASSERT_EQ(1002, SWC_numBlk);
  g_logLev = L_FILE | L_CRIT;
  ASSERT_EQ(uTrue, MMS_InitLoadInfo("big"));
  // The list stops at 1000 distinct blocks, so B1001 and B1002 are left out and the last entry
  // kept is B1000.
  EXPECT_EQ(1000, SWC_sysInfo[0].numBlk);
  EXPECT_EQ(1000, SWC_sysInfo[0].blkInfo[999].blkID);
  EXPECT_TRUE(logHas("sys(big) loads more than 1000 blocks, B1001 and later ignored"));
}

}  // namespace
