// System and block configuration: reads the installation layout from the OAM
// configuration file "OAM_CFG.ini" (systems, components, the management
// location, blocks with their ids, paths and per-instance ports, and each
// system's load plan) into process-wide tables, answers lookups by name and
// by id, and gives a process its own identity.
//
// The file is found as "./OAM_CFG.ini", else as
// "$QZ_HOME/COMMON/config/OAM_CFG.ini" ("." when QZ_HOME is unset), and read
// with a section reader of its own: tokens split at blanks, tabs and
// newlines, '#' starts a comment, "[NAME]" starts a section.
//
// Every record has fixed-size fields; the readers check each size and cut or
// refuse what does not fit, with a CRIT line, so no input overruns a field.
// Everything here is process-global and unlocked: one thread reads and uses it.
#ifndef USWC_H
#define USWC_H

#include <cstdint>
#include <cstdio>

#include "UType.h"

// Field sizes (characters include the terminator).
constexpr int SWC_SYS_NAME_LEN = 32;    // system, component and location names
constexpr int SWC_NAME_LEN = 64;        // block names, section names, keys
constexpr int SWC_PATH_LEN = 256;       // block paths
constexpr int SWC_MAX_COMP_MEMBER = 10; // member systems of one component
constexpr int SWC_MAX_PORT = 255;       // instances with a port per block
constexpr int SWC_MAX_VALUE = 254;      // value tokens of one key line
constexpr int SWC_MAX_SECTION = 20;     // load sections of one system
constexpr int SWC_MAX_ENTRY = 255;      // entries of one load section
constexpr int SWC_ARG_LEN = 256;        // joined arguments of a load entry
constexpr int SWC_MAX_LOAD_BLK = 1000;  // distinct blocks of one system's plan
constexpr int SWC_MY_BLK_NAME_LEN = 11; // own block name

enum T_redundancy : int { DU_ALONE = 0, DU_ACTSBY = 1, DU_LOADSHARE = 2 };
enum T_Priority : int { AC_NORM = 0, AC_MAJ = 1, AC_CRI = 2, AC_ONES = 3 };

// One key line as read.
struct Swc_CfgInfoType {
  char section[SWC_NAME_LEN];
  char field[SWC_NAME_LEN];
  xi32 numValue;
  xi32 errCode;  // always 0
  char** value;  // numValue heap copies of the value tokens
};

// List node in which key lines are gathered while a section is read.
struct Swc_CfgInfoListType {
  Swc_CfgInfoType* cfgInfo;
  Swc_CfgInfoListType* next;
};

struct Swc_BlkInfoType {
  char blkName[SWC_NAME_LEN];
  xi32 blkID;
  xui32 entID;  // system id << 24 | block id << 8 | instance
  char blkPath[SWC_PATH_LEN];
  xi32 numInst;
  xui16 portID[SWC_MAX_PORT];
};

struct Swc_SysInfoType {
  char sysName[SWC_SYS_NAME_LEN];
  xui32 sysID;
  char compName[SWC_SYS_NAME_LEN];
  char TOLV_loc[SWC_SYS_NAME_LEN];
  xi32 numBlk;
  Swc_BlkInfoType* blkInfo;  // the distinct blocks the system loads
  Boolean bMru;              // always uFalse
};

struct Swc_SysCompType {
  char compName[SWC_SYS_NAME_LEN];
  T_redundancy redundancy;
  xi32 numSys;
  signed char sysID[SWC_MAX_COMP_MEMBER];
};

struct Load_Section {
  char sysName[SWC_SYS_NAME_LEN];
  xui32 sysID;
  xi32 numSection;
  char section[SWC_MAX_SECTION][SWC_NAME_LEN];
  xi32 numloadEntry[SWC_MAX_SECTION];
};

struct Load_Entry {
  Swc_BlkInfoType blkINFO;  // instance id in the low byte of entID
  T_Priority priority;
  xi32 wtime;
  char argINFO[SWC_ARG_LEN];
};

// Tables (a count of 0 or less: not read).
extern Swc_SysInfoType* SWC_sysInfo;
extern xi32 SWC_numSys;
extern Swc_SysCompType* SWC_sysComp;
extern xi32 SWC_numComp;
extern Swc_BlkInfoType* SWC_blkInfo;
extern xi32 SWC_numBlk;
// The load plan read last.
extern Load_Section loadSection;
extern Load_Entry loadEntry[SWC_MAX_SECTION][SWC_MAX_ENTRY];
// The file while a section is read.
extern FILE* fp_local;

// Own identity, set by uSwcInit.
extern char SWC_mySysName[SWC_SYS_NAME_LEN];
extern xui32 SWC_mySysID;
extern char SWC_myCompName[SWC_SYS_NAME_LEN];
extern xui32 SWC_myCompID;
extern char SWC_myBlkName[SWC_MY_BLK_NAME_LEN];
extern xi32 SWC_myBlkID;
extern xi32 SWC_myInstID;
extern xui32 SWC_myEntID;
extern xui16 SWC_myPortID;

Boolean uSwcInit(const char* blkName, xi32 instID);
Boolean uSwcFree();

Boolean GetSysInfo_from_INI();
Boolean GetBlkInfo_from_INI();
Boolean FreeSysInfo();
Boolean FreeBlkInfo();

Boolean uSwcGetSysInfo(const char* sysName, Swc_SysInfoType* out);
Boolean uSwcGetCurSysInfo(Swc_SysInfoType* out);
Boolean uSwcGetCurSysInfoAll(Swc_SysInfoType** out);
char* uSwcSysID2Name(xi32 sysID);
xi32 uSwcSysName2ID(const char* SysNamePara);
xi32 uSwcGetPairSysID(xi32 sysid);

Boolean uSwcGetBlkInfo(const char* blkName, Swc_BlkInfoType* out);
Boolean uSwcGetBlkInstInfo(const char* blkName, Swc_BlkInfoType* out, xi32 instID);
Boolean uSwcGetCurBlkInfoAll(Swc_BlkInfoType** out);
xui16 uSwcBlkName2ID(const char* blkName);
char* uSwcBlkID2Name(xi32 blkID);
Boolean uSwcSetSysID_for_TOLV(Swc_BlkInfoType* blk1, Swc_BlkInfoType* blk2, Swc_BlkInfoType* blk3);

Boolean isExistBlkFromSystem(const char* sysName, const char* blkName);
Boolean uSwcGetLoadInfo(const char* SysNamePara);
Boolean MMS_InitLoadInfo(const char* SysNamePara);

// Section reader: a new array of the section's key lines (count in *count),
// or null; released with IN_FreeSection.
Swc_CfgInfoType* IN_GetSection(const char* section, xi32* count);
Boolean IN_FreeSection(Swc_CfgInfoType* cfg, xi32 count);
Boolean IN_Open();
void IN_Close();

#endif  // USWC_H
