// System and block configuration read from "OAM_CFG.ini".
#include "USwc.h"

#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Tag passed as the source to every ULOG call in this file.
const char kSrc[] = "USwc";
// Looked for first in the current directory by IN_Open, then under QZ_HOME by sHomePath.
const char kFileName[] = "OAM_CFG.ini";
// Lines are read in pieces of at most this many characters.
constexpr int kLineLen = 4095;

// Shared writable buffer that sSysNameOfId, uSwcSysID2Name and uSwcBlkID2Name return instead of
// null when nothing matches, so their callers get a readable string either way.
char g_swcEmptyName[1] = "";

// The name of the file as the second place to look: under QZ_HOME.
void sHomePath(char* buf, size_t size) {
  // Without QZ_HOME the second path is taken relative to the current directory, for example
  // "./COMMON/config/OAM_CFG.ini".
  const char* home = getenv("QZ_HOME");
  if (home == nullptr) home = ".";
  snprintf(buf, size, "%s/COMMON/config/%s", home, kFileName);
}

// Decimal number as far as it reads, clamped to 32 bits.
xi32 sDecimal(const char* s) {
  if (s == nullptr) return 0;
  errno = 0;
  // strtoll reads leading digits and stops at the first other character, so "12abc" gives 12 and
  // "abc" gives 0; the end pointer is not kept, so trailing text is never reported.
  long long v = strtoll(s, nullptr, 10);
  // Clamping keeps out-of-range text from wrapping, so "99999999999" becomes INT_MAX rather than
  // some unrelated 32-bit value.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<xi32>(v);
}

// Block ids: hexadecimal character by character; 'x' discards what was read
// so far ("0x1A" and "1A" are both 26) and any other non-digit counts as 0.
xi32 sHexId(const char* s) {
  // Unsigned accumulation, so very long ids wrap instead of overflowing a signed value.
  xui32 v = 0;
  size_t n = strlen(s);
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9')
      v += static_cast<xui32>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v += static_cast<xui32>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      v += static_cast<xui32>(c - 'A' + 10);
    else if (c == 'x')
      v = 0;
    // The shift comes after each character except the last, so a non-digit still takes a hex
    // place: "1g2" gives 1*256 + 0*16 + 2 = 258. Trace of "0x1A": '0' gives 0, 'x' resets to 0,
    // '1' gives 1 then 16, and 'A' gives 26 with no final shift.
    if (i + 1 < n) v *= 16;
  }
  return static_cast<xi32>(v);
}

xui32 sEntId(xui32 sysId, xi32 blkId, xui32 inst) {
  // Packs the system id into the top byte, the block id from bit 8 upward and the instance into
  // the low byte; for example, system 3, block 0x1A and instance 2 give 0x03001A02. The fields
  // only stay apart while blkId is below 0x10000 and inst below 256.
  return (sysId << 24) | (static_cast<xui32>(blkId) << 8) | inst;
}

// True when s would not fit in a buffer of cap bytes with its terminator, so it is the test used
// before each sCopy that must not cut.
bool sTooLong(const char* s, size_t cap) { return strlen(s) >= cap; }

// Copies at most cap - 1 characters and terminates.
void sCopy(char* dst, size_t cap, const char* src) {
  // strnlen stops at cap - 1 even when src is longer, so dst always ends up terminated; cap must
  // be at least 1.
  size_t n = strnlen(src, cap - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// Case-insensitive linear search of the component table; null when the name or the table is
// absent.
const Swc_SysCompType* sFindComp(const char* name) {
  if (name == nullptr || SWC_sysComp == nullptr) return nullptr;
  for (xi32 i = 0; i < SWC_numComp; ++i)
    if (strcasecmp(SWC_sysComp[i].compName, name) == 0) return &SWC_sysComp[i];
  return nullptr;
}

// Name of the first system with that id, or the empty string.
char* sSysNameOfId(xi64 id) {
  // Ids are compared as 64-bit values, so callers may pass either signed or unsigned ids without
  // sign trouble.
  if (SWC_sysInfo == nullptr) return g_swcEmptyName;
  for (xi32 i = 0; i < SWC_numSys; ++i)
    if (static_cast<xi64>(SWC_sysInfo[i].sysID) == id) return SWC_sysInfo[i].sysName;
  return g_swcEmptyName;
}

// Case-insensitive, first match wins, so a duplicated system name in SYSTEM can only ever reach
// its first entry.
Swc_SysInfoType* sFindSys(const char* name) {
  if (name == nullptr || SWC_sysInfo == nullptr) return nullptr;
  for (xi32 i = 0; i < SWC_numSys; ++i)
    if (strcasecmp(SWC_sysInfo[i].sysName, name) == 0) return &SWC_sysInfo[i];
  return nullptr;
}

// Same rules as sFindSys, applied to the block table built by GetBlkInfo_from_INI.
Swc_BlkInfoType* sFindBlk(const char* name) {
  if (name == nullptr || SWC_blkInfo == nullptr) return nullptr;
  for (xi32 i = 0; i < SWC_numBlk; ++i)
    if (strcasecmp(SWC_blkInfo[i].blkName, name) == 0) return &SWC_blkInfo[i];
  return nullptr;
}

// Index of the first component among whose members the id occurs, or -1.
xi32 sCompIndexOfMember(xi32 id) {
  if (SWC_sysComp == nullptr) return -1;
  // The member loop is bounded by both numSys and SWC_MAX_COMP_MEMBER, so a numSys larger than the
  // member array is never read past its end.
  for (xi32 i = 0; i < SWC_numComp; ++i)
    for (xi32 m = 0; m < SWC_sysComp[i].numSys && m < SWC_MAX_COMP_MEMBER; ++m)
      if (static_cast<xi32>(SWC_sysComp[i].sysID[m]) == id) return i;
  return -1;
}

// Almost every public lookup starts with this test, since the system table exists only after
// GetSysInfo_from_INI succeeds.
bool sSysTableEmpty() { return SWC_numSys <= 0 || SWC_sysInfo == nullptr; }

void sLogNotInit() { ULOG(L_CRIT, APP, kSrc, "<SWC> Library is not initialized"); }

// Frees only the value strings and their array, not the record itself, so it suits both list nodes
// and elements of the array returned by IN_GetSection.
void sFreeRecord(Swc_CfgInfoType* rec) {
  if (rec == nullptr) return;
  if (rec->value != nullptr) {
    for (xi32 i = 0; i < rec->numValue; ++i) free(rec->value[i]);
    free(rec->value);
  }
  rec->value = nullptr;
  rec->numValue = 0;
}

void sFreeList(Swc_CfgInfoListType* head) {
  // next is saved before the node is freed, because the node's memory cannot be read after free.
  while (head != nullptr) {
    Swc_CfgInfoListType* next = head->next;
    sFreeRecord(head->cfgInfo);
    free(head->cfgInfo);
    free(head);
    head = next;
  }
}

// Copies a value into a fixed field; a text that does not fit is cut, with
// a CRIT line naming what was cut.
void sCopyCut(char* dst, size_t cap, const char* src, const char* what) {
  // The check only logs; sCopy below does the actual cutting, to cap - 1 characters.
  if (sTooLong(src, cap)) {
    ULOG(L_CRIT, APP, kSrc, "%s %s too long, cut to %d characters", what, src, static_cast<int>(cap - 1));
  }
  sCopy(dst, cap, src);
}

[[noreturn]] void sFatal() {
  // A load plan that cannot be read leaves the process unable to start its
  // blocks: end with a failure status.
  exit(1);
}

// Reads the load plan of one system into loadSection and loadEntry. With
// `lenient` a "HOST" line without values reports *skipped instead of failing.
Boolean sReadLoadPlan(const char* SysNamePara, bool lenient, bool* skipped) {
  // Cleared up front so every early return leaves a defined value behind.
  if (skipped != nullptr) *skipped = false;
  const char* name = (SysNamePara != nullptr) ? SysNamePara : "";
  // A component name is turned into the name of its first member system, so HOST is searched by
  // that system's name rather than by the component's.
  if (sFindComp(name) != nullptr) {
    const Swc_SysCompType* comp = sFindComp(name);
    if (sSysTableEmpty()) {
      sLogNotInit();
      name = g_swcEmptyName;
    } else {
      name = sSysNameOfId(comp->sysID[0]);
    }
  }
  // Both tables are zeroed before reading, so a system missing from HOST leaves an empty plan
  // behind, with numSection 0 and every numloadEntry 0.
  memset(&loadSection, 0, sizeof(loadSection));
  memset(loadEntry, 0, sizeof(loadEntry));

  xi32 n = 0;
  // IN_GetSection reopens and rescans the file on each call, and it closes the file before
  // returning.
  Swc_CfgInfoType* host = IN_GetSection("HOST", &n);
  if (host == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "HOST read err  (%s)(%d)", "HOST", n);
    sFatal();
  }
  Swc_CfgInfoType* mine = nullptr;
  for (xi32 i = 0; i < n; ++i) {
    // Logs every HOST key tried, at CRIT level, while searching.
    ULOG(L_CRIT, APP, kSrc, "i=%d, %s, %s", i, name, host[i].field);
    if (strcasecmp(host[i].field, name) == 0) {
      mine = &host[i];
      break;
    }
  }
  // A system with no HOST line is not an error: the result is uTrue with the zeroed plan.
  if (mine == nullptr) {
    IN_FreeSection(host, n);
    return uTrue;
  }
  // This case arises from a line such as "HOST_KEY # note", where the first value already starts a
  // comment, so the record carries no values.
  if (mine->numValue <= 0) {
    ULOG(L_CRIT, APP, kSrc, "Syntax err:numSs(%s)(%d)", mine->field, 0);
    IN_FreeSection(host, n);
    // Under the lenient setting, MMS_InitLoadInfo sees skipped and leaves that system's existing
    // block list untouched.
    if (skipped != nullptr) *skipped = lenient;
    return uFalse;
  }
  sCopyCut(loadSection.sysName, sizeof(loadSection.sysName), mine->field, "HOST system name");
  xi32 numSec = 0;
  for (xi32 v = 0; v < mine->numValue; ++v) {
    // Sections past SWC_MAX_SECTION are dropped with one log line; an over-long name is skipped on
    // its own, so later section names can still fill its slot.
    if (numSec == SWC_MAX_SECTION) {
      ULOG(L_CRIT, APP, kSrc, "HOST %s: more than %d load sections, %s and later ignored", mine->field,
           SWC_MAX_SECTION, mine->value[v]);
      break;
    }
    if (sTooLong(mine->value[v], SWC_NAME_LEN)) {
      ULOG(L_CRIT, APP, kSrc, "HOST %s: load section name %s too long(max %d), ignored", mine->field,
           mine->value[v], SWC_NAME_LEN - 1);
      continue;
    }
    sCopy(loadSection.section[numSec], SWC_NAME_LEN, mine->value[v]);
    ++numSec;
  }
  loadSection.numSection = numSec;
  // The id comes from the resolved system name, not the raw argument, so a component argument
  // yields its first member's id.
  loadSection.sysID = static_cast<xui32>(uSwcSysName2ID(name));
  // The HOST records are freed only here, after their field and value strings have been copied
  // out.
  IN_FreeSection(host, n);

  // Each section listed in HOST is read in turn; entry e of section s lands in loadEntry[s][e].
  for (xi32 s = 0; s < loadSection.numSection; ++s) {
    xi32 cnt = 0;
    Swc_CfgInfoType* sec = IN_GetSection(loadSection.section[s], &cnt);
    if (sec == nullptr) {
      ULOG(L_CRIT, APP, kSrc, "WARNING! Not Exist: (%s) Section", loadSection.section[s]);
      continue;
    }
    xi32 use = cnt;
    // Entries past SWC_MAX_ENTRY are left unread, so a section never overruns its row of
    // loadEntry.
    if (use > SWC_MAX_ENTRY) {
      ULOG(L_CRIT, APP, kSrc, "Section %s: %d entries, only the first %d are loaded", loadSection.section[s], cnt,
           SWC_MAX_ENTRY);
      use = SWC_MAX_ENTRY;
    }
    for (xi32 e = 0; e < use; ++e) {
      Swc_CfgInfoType* ent = &sec[e];
      Swc_BlkInfoType* blk = nullptr;
      if (SWC_numBlk <= 0 || SWC_blkInfo == nullptr) {
        ULOG(L_CRIT, APP, kSrc, "SWC_numBlk[%d] is Invalid", SWC_numBlk);
      } else {
        blk = sFindBlk(ent->field);
        if (blk == nullptr) ULOG(L_CRIT, APP, kSrc, "<SWC CFG> No such blkInfo: blkName(%s)", ent->field);
      }
      // An unknown block, or an empty block table, ends the whole process through sFatal rather
      // than returning.
      if (blk == nullptr) {
        ULOG(L_CRIT, APP, kSrc, "BLK %s NO EXIST", ent->field);
        sFatal();
      }
      // Each entry needs at least a priority, a wait time and one argument: value[0], value[1] and
      // value[2].
      if (ent->numValue < 3) {
        ULOG(L_CRIT, APP, kSrc, "BLK %s Err", ent->field);
        sFatal();
      }
      Load_Entry* le = &loadEntry[s][e];
      // The block record is copied whole, so later changes to the block table do not reach this
      // entry.
      le->blkINFO = *blk;
      const char* pri = ent->value[0];
      // Priority words are matched case-sensitively; any unrecognised word falls back to AC_NORM.
      if (strcmp(pri, "NORM") == 0)
        le->priority = AC_NORM;
      else if (strcmp(pri, "MAJ") == 0)
        le->priority = AC_MAJ;
      else if (strcmp(pri, "CRI") == 0)
        le->priority = AC_CRI;
      else if (strcmp(pri, "ONES") == 0)
        le->priority = AC_ONES;
      else
        le->priority = AC_NORM;
      le->wtime = sDecimal(ent->value[1]);
      size_t used = 0;
      // Arguments are joined with a space after each one: "-d 1" read as two values becomes "-d 1
      // ".
      for (xi32 v = 2; v < ent->numValue; ++v) {
        size_t len = strlen(ent->value[v]);
        // The + 1 leaves room for the space, and the - 1 keeps a byte free for the terminator
        // written after the loop.
        if (used + len + 1 > sizeof(le->argINFO) - 1) {
          ULOG(L_CRIT, APP, kSrc, "BLK %s arguments longer than %d characters, cut before %s", ent->field,
               static_cast<int>(sizeof(le->argINFO) - 1), ent->value[v]);
          break;
        }
        memcpy(le->argINFO + used, ent->value[v], len);
        used += len;
        le->argINFO[used++] = ' ';
      }
      le->argINFO[used] = '\0';
      // The fourth value also serves as the instance number: it replaces the low byte of entID,
      // and any value outside 0..255 becomes 0. For example, a value of "2" turns 0x03001A00 into
      // 0x03001A02.
      if (ent->numValue >= 4) {
        xi32 inst = sDecimal(ent->value[3]);
        xui32 low = (inst >= 0 && inst <= 255) ? static_cast<xui32>(inst) : 0;
        le->blkINFO.entID = (le->blkINFO.entID & ~0xFFu) | low;
      }
    }
    // Records how many entries are used; this is what MMS_InitLoadInfo iterates over.
    loadSection.numloadEntry[s] = use;
    IN_FreeSection(sec, cnt);
  }
  return uTrue;
}

}  // namespace

// System table and its count, replaced as a whole by GetSysInfo_from_INI; each element also owns a
// blkInfo array filled by MMS_InitLoadInfo.
Swc_SysInfoType* SWC_sysInfo = nullptr;
xi32 SWC_numSys = 0;
// Component table, also replaced by GetSysInfo_from_INI; member system ids are kept as small
// signed values in the range 0..127.
Swc_SysCompType* SWC_sysComp = nullptr;
xi32 SWC_numComp = 0;
// Block table built by GetBlkInfo_from_INI; it is freed by FreeBlkInfo.
Swc_BlkInfoType* SWC_blkInfo = nullptr;
xi32 SWC_numBlk = 0;
// The last load plan read by sReadLoadPlan; each call overwrites it, so it holds one system's plan
// at a time.
Load_Section loadSection;
Load_Entry loadEntry[SWC_MAX_SECTION][SWC_MAX_ENTRY];
// The one file handle shared by IN_Open and IN_Close; it is null whenever no read is in progress.
FILE* fp_local = nullptr;

// Identity of the running process, set by uSwcInit from the host name, the block name and the
// instance given.
char SWC_mySysName[SWC_SYS_NAME_LEN];
xui32 SWC_mySysID = 0;
char SWC_myCompName[SWC_SYS_NAME_LEN];
xui32 SWC_myCompID = 0;
char SWC_myBlkName[SWC_MY_BLK_NAME_LEN];
xi32 SWC_myBlkID = 0;
xi32 SWC_myInstID = 0;
xui32 SWC_myEntID = 0;
// Port of this instance, taken from the block's port list at index SWC_myInstID; 0 when the list
// has no such entry.
xui16 SWC_myPortID = 0;

// ---------------------------------------------------------------------------
// Section reader.

Boolean IN_Open() {
  // Any handle left open earlier is closed first, so repeated calls do not leak handles.
  IN_Close();
  char path[PATH_MAX + 64];
  // The current directory wins over QZ_HOME whenever a copy exists in both places.
  snprintf(path, sizeof(path), "./%s", kFileName);
  fp_local = fopen(path, "r");
  if (fp_local != nullptr) return uTrue;
  sHomePath(path, sizeof(path));
  fp_local = fopen(path, "r");
  if (fp_local != nullptr) return uTrue;
  // Only the second path, the one under QZ_HOME, is named in the failure log.
  ULOG(L_CRIT, APP, kSrc, "%s Not Found or Read Err", path);
  return uFalse;
}

void IN_Close() {
  if (fp_local != nullptr) fclose(fp_local);
  fp_local = nullptr;
}

// Returns a calloc'd array of the section's key lines, each with its values as strdup'd strings.
// The caller must release it with IN_FreeSection and the same count. Returns null when the section
// is missing, empty or unreadable.
Swc_CfgInfoType* IN_GetSection(const char* section, xi32* count) {
  if (section == nullptr || section[0] == '\0') return nullptr;
  // count is reset only after the empty-name check, so with a null or empty section it is left as
  // the caller had it.
  if (count != nullptr) *count = 0;
  if (sTooLong(section, SWC_NAME_LEN)) {
    ULOG(L_CRIT, APP, kSrc, "section name %s too long(max %d)", section, SWC_NAME_LEN - 1);
    return nullptr;
  }
  if (IN_Open() != uTrue) return nullptr;

  Swc_CfgInfoListType* head = nullptr;
  Swc_CfgInfoListType* tail = nullptr;
  xi32 gathered = 0;
  bool inWanted = false;
  bool failed = false;
  char current[kLineLen + 1] = "";
  char line[kLineLen + 1];
  // A line of kLineLen characters holds at most kLineLen / 2 + 1 tokens (alternating character and
  // separator), so this array always has room. Longer lines are read in pieces, and each piece is
  // tokenised as its own line.
  char* tokens[kLineLen / 2 + 2];

  while (!failed && fgets(line, sizeof(line), fp_local) != nullptr) {
    int nTok = 0;
    char* save = nullptr;
    for (char* t = strtok_r(line, " \t\n", &save); t != nullptr; t = strtok_r(nullptr, " \t\n", &save))
      tokens[nTok++] = t;
    // Blank lines and lines whose first token starts with '#' are ignored.
    if (nTok == 0 || tokens[0][0] == '#') continue;
    size_t l0 = strlen(tokens[0]);
    // A header is a first token wrapped in brackets; any words after it on the line are ignored,
    // and the name match is case-insensitive.
    if (tokens[0][0] == '[' && l0 >= 2 && tokens[0][l0 - 1] == ']') {
      memcpy(current, tokens[0] + 1, l0 - 2);
      current[l0 - 2] = '\0';
      inWanted = strcasecmp(current, section) == 0;
      continue;
    }
    if (!inWanted) {
      // Reading stops at the first non-header line after the wanted section has produced entries,
      // so a later repeat of the same section is not merged in. If the earlier copy gave no
      // entries, scanning goes on.
      if (gathered > 0) break;
      continue;
    }
    if (nTok < 2) continue;  // a key alone is no entry
    int numValue = 0;
    while (1 + numValue < nTok && tokens[1 + numValue][0] != '#') ++numValue;
    // Too many values on one line fails the whole section, unlike an over-long key, which drops
    // only its own line.
    if (numValue > SWC_MAX_VALUE) {
      ULOG(L_CRIT, APP, kSrc, "%s %s: more than %d values", current, tokens[0], SWC_MAX_VALUE);
      failed = true;
      break;
    }
    if (sTooLong(tokens[0], SWC_NAME_LEN)) {
      ULOG(L_CRIT, APP, kSrc, "%s: key %s too long(max %d), line ignored", current, tokens[0], SWC_NAME_LEN - 1);
      continue;
    }
    Swc_CfgInfoType* rec = static_cast<Swc_CfgInfoType*>(calloc(1, sizeof(Swc_CfgInfoType)));
    Swc_CfgInfoListType* node = static_cast<Swc_CfgInfoListType*>(calloc(1, sizeof(Swc_CfgInfoListType)));
    if (rec == nullptr || node == nullptr) {
      ULOG(L_MIN, APP, kSrc, "calloc err");
      free(rec);
      free(node);
      failed = true;
      break;
    }
    node->cfgInfo = rec;
    // Nodes are appended at the tail so file order is preserved in the output array.
    if (tail != nullptr)
      tail->next = node;
    else
      head = node;
    tail = node;
    sCopy(rec->section, sizeof(rec->section), current);
    sCopy(rec->field, sizeof(rec->field), tokens[0]);
    rec->errCode = 0;
    if (numValue > 0) {
      rec->value = static_cast<char**>(calloc(static_cast<size_t>(numValue), sizeof(char*)));
      if (rec->value == nullptr) {
        // The partly filled record is already linked into the list, so the cleanup after the loop
        // frees it; numValue is raised one string at a time so that sFreeRecord frees only the
        // strings that exist.
        failed = true;
        break;
      }
      for (int v = 0; v < numValue; ++v) {
        rec->value[v] = strdup(tokens[1 + v]);
        if (rec->value[v] == nullptr) {
          failed = true;
          break;
        }
        rec->numValue = v + 1;
      }
    }
    ++gathered;
  }

  Swc_CfgInfoType* out = nullptr;
  if (!failed && gathered > 0) {
    out = static_cast<Swc_CfgInfoType*>(calloc(static_cast<size_t>(gathered), sizeof(Swc_CfgInfoType)));
    // Records are first gathered in a list because the count is unknown until the section ends,
    // and only then copied into a single array.
    if (out == nullptr) failed = true;
  }
  // out is null here also when nothing was gathered, so an empty section returns null with count
  // 0.
  if (failed || out == nullptr) {
    sFreeList(head);
    IN_Close();
    return nullptr;
  }
  xi32 i = 0;
  for (Swc_CfgInfoListType* n = head; n != nullptr; n = n->next, ++i) {
    out[i] = *n->cfgInfo;  // the value strings move to the array
    // Clearing the node's pointer hands the strings to the array, so the sFreeList call below
    // frees only the nodes and their records.
    n->cfgInfo->value = nullptr;
    n->cfgInfo->numValue = 0;
  }
  sFreeList(head);
  IN_Close();
  if (count != nullptr) *count = gathered;
  return out;
}

Boolean IN_FreeSection(Swc_CfgInfoType* cfg, xi32 count) {
  // Always reports success; a null array is accepted without any work.
  if (cfg == nullptr) return uTrue;
  for (xi32 i = 0; i < count; ++i) sFreeRecord(&cfg[i]);
  free(cfg);
  return uTrue;
}

// ---------------------------------------------------------------------------
// Systems, components and the management location.

xi32 uSwcSysName2ID(const char* SysNamePara) {
  // Returns 0 for an uninitialised table, a null name or an unknown name; valid ids are never 0,
  // because GetSysInfo_from_INI rejects id 0.
  if (sSysTableEmpty()) {
    sLogNotInit();
    return 0;
  }
  if (SysNamePara == nullptr) return 0;
  const char* look = SysNamePara;
  // A component name resolves to the id of its first listed member system.
  const Swc_SysCompType* comp = sFindComp(SysNamePara);
  if (comp != nullptr) {
    look = sSysNameOfId(comp->sysID[0]);
    ULOG(L_DEB3, APP, kSrc, "[uSwcSysName2ID] SysNamePara %s is COMPONENT", SysNamePara);
  }
  Swc_SysInfoType* sys = sFindSys(look);
  if (sys == nullptr) return 0;
  ULOG(L_DEB1, APP, kSrc, "[uSwcSysName2ID] SysNamePara %s SysName %s %d", SysNamePara, look,
       static_cast<xi32>(sys->sysID));
  return static_cast<xi32>(sys->sysID);
}

char* uSwcSysID2Name(xi32 sysID) {
  if (sSysTableEmpty()) {
    sLogNotInit();
    return g_swcEmptyName;
  }
  // The id is passed on as unsigned, so negative ids match nothing and produce the empty string.
  return sSysNameOfId(static_cast<xui32>(sysID));
}

Boolean FreeSysInfo() {
  if (SWC_sysInfo != nullptr) {
    // Each system's blkInfo from MMS_InitLoadInfo is freed together with the table.
    for (xi32 i = 0; i < SWC_numSys; ++i) free(SWC_sysInfo[i].blkInfo);
    free(SWC_sysInfo);
  }
  SWC_sysInfo = nullptr;
  SWC_numSys = 0;
  return uFalse;
}

Boolean FreeBlkInfo() {
  free(SWC_blkInfo);
  SWC_blkInfo = nullptr;
  SWC_numBlk = 0;
  return uFalse;
}

// Runs in three steps: SYSTEM replaces the system table, COMPONENT replaces the component table,
// and TOLV_LOCATION is copied into every system. A failure in a later step leaves the tables from
// earlier steps already replaced.
Boolean GetSysInfo_from_INI() {
  // Systems.
  xi32 n = 0;
  Swc_CfgInfoType* cfg = IN_GetSection("SYSTEM", &n);
  if (cfg == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "IN_GetSection SYSTEM err");
    return uFalse;
  }
  // Sized for every line read; skipped lines only leave unused slots at the end.
  Swc_SysInfoType* sys = static_cast<Swc_SysInfoType*>(calloc(static_cast<size_t>(n), sizeof(Swc_SysInfoType)));
  if (sys == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "calloc() err");
    IN_FreeSection(cfg, n);
    return uFalse;
  }
  xi32 numSys = 0;
  for (xi32 i = 0; i < n; ++i) {
    if (cfg[i].numValue < 1) {
      ULOG(L_CRIT, APP, kSrc, "SYSTEM %s has no id, line ignored", cfg[i].field);
      continue;
    }
    if (sTooLong(cfg[i].field, SWC_SYS_NAME_LEN)) {
      ULOG(L_CRIT, APP, kSrc, "SYSTEM %s name too long(max %d), line ignored", cfg[i].field, SWC_SYS_NAME_LEN - 1);
      continue;
    }
    xi32 id = sDecimal(cfg[i].value[0]);
    // An id of 0, including text that parses to 0 such as "abc", rejects the whole SYSTEM section,
    // since 0 means "unknown" to uSwcSysName2ID.
    if (id == 0) {
      ULOG(L_CRIT, APP, kSrc, "SYSTEM %s Cannot Use ID %d", cfg[i].field, id);
      free(sys);
      IN_FreeSection(cfg, n);
      return uFalse;
    }
    Swc_SysInfoType* s = &sys[numSys++];
    sCopy(s->sysName, sizeof(s->sysName), cfg[i].field);
    s->sysID = static_cast<xui32>(id);
    s->bMru = uFalse;
  }
  IN_FreeSection(cfg, n);
  if (numSys == 0) {
    ULOG(L_CRIT, APP, kSrc, "IN_GetSection SYSTEM err");
    free(sys);
    return uFalse;
  }
  // The old table is freed only after the new one is complete, so a failure above leaves the
  // previous table in place.
  FreeSysInfo();
  SWC_sysInfo = sys;
  SWC_numSys = numSys;

  // Components; member names resolve against the component table as it was.
  cfg = IN_GetSection("COMPONENT", &n);
  if (cfg == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "IN_GetSection COMPONENT err");
    return uFalse;
  }
  Swc_SysCompType* comp = static_cast<Swc_SysCompType*>(calloc(static_cast<size_t>(n), sizeof(Swc_SysCompType)));
  if (comp == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "calloc() err");
    IN_FreeSection(cfg, n);
    return uFalse;
  }
  xi32 numComp = 0;
  for (xi32 i = 0; i < n; ++i) {
    if (cfg[i].numValue < 1) {
      ULOG(L_CRIT, APP, kSrc, "COMPONENT %s has no redundancy, line ignored", cfg[i].field);
      continue;
    }
    if (sTooLong(cfg[i].field, SWC_SYS_NAME_LEN)) {
      ULOG(L_CRIT, APP, kSrc, "COMPONENT %s name too long(max %d), line ignored", cfg[i].field,
           SWC_SYS_NAME_LEN - 1);
      continue;
    }
    Swc_SysCompType* c = &comp[numComp++];
    sCopy(c->compName, sizeof(c->compName), cfg[i].field);
    // value[0] is the redundancy word, matched case-insensitively; anything other than ACTSBY or
    // LOADSHARE means DU_ALONE. The values after it are member system names.
    const char* red = cfg[i].value[0];
    if (strcasecmp(red, "ACTSBY") == 0)
      c->redundancy = DU_ACTSBY;
    else if (strcasecmp(red, "LOADSHARE") == 0)
      c->redundancy = DU_LOADSHARE;
    else
      c->redundancy = DU_ALONE;
    xi32 members = 0;
    for (xi32 v = 1; v < cfg[i].numValue; ++v) {
      if (members == SWC_MAX_COMP_MEMBER) {
        ULOG(L_CRIT, APP, kSrc, "COMPONENT %s has more than %d members, %s and later ignored", c->compName,
             SWC_MAX_COMP_MEMBER, cfg[i].value[v]);
        break;
      }
      // This lookup runs while SWC_sysComp still holds the previous table, so a member name that
      // is itself a component resolves through the old components. An unknown name gives 0, which
      // passes the range test and is stored as 0.
      xi32 id = uSwcSysName2ID(cfg[i].value[v]);
      // The upper limit of 127 keeps the id inside the signed char it is stored as.
      if (id < 0 || id > 127) {
        ULOG(L_CRIT, APP, kSrc, "COMPONENT %s member %s id(%d) out of range(max 127), ignored", c->compName,
             cfg[i].value[v], id);
        continue;
      }
      c->sysID[members++] = static_cast<signed char>(id);
    }
    c->numSys = members;
  }
  IN_FreeSection(cfg, n);
  if (numComp == 0) {
    ULOG(L_CRIT, APP, kSrc, "IN_GetSection COMPONENT err");
    free(comp);
    return uFalse;
  }
  free(SWC_sysComp);
  SWC_sysComp = comp;
  SWC_numComp = numComp;

  for (xi32 i = 0; i < SWC_numSys; ++i) {
    Swc_SysInfoType* s = &SWC_sysInfo[i];
    // Each system takes the name of the first component listing its id, or keeps its own name when
    // no component lists it.
    xi32 idx = sCompIndexOfMember(uSwcSysName2ID(s->sysName));
    sCopy(s->compName, sizeof(s->compName), idx >= 0 ? SWC_sysComp[idx].compName : s->sysName);
    ULOG(L_DEB1, APP, kSrc, "[SWC] Sys(%s) Comp(%s)", s->sysName, s->compName);
  }

  // The management location: the first key line with a value.
  cfg = IN_GetSection("TOLV_LOCATION", &n);
  const char* loc = nullptr;
  // Keys without a value are skipped, so the first key that has one decides the location.
  for (xi32 i = 0; cfg != nullptr && i < n && loc == nullptr; ++i) {
    if (cfg[i].numValue < 1) {
      ULOG(L_CRIT, APP, kSrc, "TOLV_LOCATION %s has no value, line ignored", cfg[i].field);
      continue;
    }
    loc = cfg[i].value[0];
  }
  if (loc == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "SWC Init read error: sec(%s)", "TOLV_LOCATION");
    IN_FreeSection(cfg, n);
    return uFalse;
  }
  // The check is against SWC_SYS_NAME_LEN because the location is later looked up as a system
  // name, for example by GetBlkInfo_from_INI.
  if (sTooLong(loc, SWC_SYS_NAME_LEN)) {
    ULOG(L_CRIT, APP, kSrc, "TOLV_LOCATION %s too long(max %d)", loc, SWC_SYS_NAME_LEN - 1);
    IN_FreeSection(cfg, n);
    return uFalse;
  }
  for (xi32 i = 0; i < SWC_numSys; ++i)
    sCopy(SWC_sysInfo[i].TOLV_loc, sizeof(SWC_sysInfo[i].TOLV_loc), loc);
  IN_FreeSection(cfg, n);
  return uTrue;
}

// ---------------------------------------------------------------------------
// Blocks.

Boolean GetBlkInfo_from_INI() {
  xi32 n = 0;
  Swc_CfgInfoType* cfg = IN_GetSection("BLOCK_INFO", &n);
  if (cfg == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "Init read error: sec(%s)", "BLOCK_INFO");
    return uFalse;
  }
  Swc_BlkInfoType* blk = static_cast<Swc_BlkInfoType*>(calloc(static_cast<size_t>(n), sizeof(Swc_BlkInfoType)));
  if (blk == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "mem alloc() fail");
    IN_FreeSection(cfg, n);
    return uFalse;
  }
  // The system byte of an "EMS" block: the management location of the own
  // system (0 when the own system or its location is unknown).
  xui32 emsSys = 0;
  // This depends on SWC_mySysID, which uSwcInit sets before it calls this function; called
  // earlier, the own system is not found and emsSys stays 0.
  if (!sSysTableEmpty()) {
    char* own = sSysNameOfId(SWC_mySysID);
    Swc_SysInfoType* s = (own[0] != '\0') ? sFindSys(own) : nullptr;
    if (s != nullptr && s->TOLV_loc[0] != '\0') emsSys = static_cast<xui32>(uSwcSysName2ID(s->TOLV_loc));
  }

  xi32 numBlk = 0;
  Boolean ok = uTrue;
  for (xi32 i = 0; i < n && ok == uTrue; ++i) {
    Swc_CfgInfoType* c = &cfg[i];
    // Every line needs an id and a path. A missing one fails the whole section, while a path that
    // is too long drops only its own block.
    if (c->numValue < 2) {
      ULOG(L_CRIT, APP, kSrc, "Service/Port is not Defined");
      ok = uFalse;
      break;
    }
    if (sTooLong(c->value[1], SWC_PATH_LEN)) {
      ULOG(L_CRIT, APP, kSrc, "BLOCK_INFO %s path too long(max %d), block ignored", c->field, SWC_PATH_LEN - 1);
      continue;
    }
    Swc_BlkInfoType* b = &blk[numBlk];
    sCopy(b->blkName, sizeof(b->blkName), c->field);
    b->blkID = sHexId(c->value[0]);
    sCopy(b->blkPath, sizeof(b->blkPath), c->value[1]);
    // The path word "EMS", matched in any case, puts the management location's system id in the
    // top byte; every other block gets the own system's id.
    xui32 sysByte = (strcasecmp(b->blkPath, "EMS") == 0) ? emsSys : SWC_mySysID;
    b->entID = sEntId(sysByte, b->blkID, 0);
    // Values from the third on are ports, one per instance. A token starting with a digit is read
    // as a decimal number; any other token is looked up as a service name, trying TCP first and
    // then UDP.
    for (xi32 v = 2; v < c->numValue; ++v) {
      const char* tok = c->value[v];
      xui32 port = 0;
      if (tok[0] >= '0' && tok[0] <= '9') {
        xi32 d = sDecimal(tok);
        if (d < 0 || d > 65535) {
          ULOG(L_CRIT, APP, kSrc, "BLOCK_INFO %s port %s out of range", c->field, tok);
          ok = uFalse;
          break;
        }
        port = static_cast<xui32>(d);
      } else {
        struct servent* se = getservbyname(tok, "tcp");
        if (se == nullptr) se = getservbyname(tok, "udp");
        if (se == nullptr) {
          ULOG(L_CRIT, APP, kSrc, "%s is not defined in /etc/service", tok);
          ok = uFalse;
          break;
        }
        // s_port is stored in network byte order, hence ntohs.
        port = ntohs(static_cast<uint16_t>(se->s_port));
      }
      b->portID[v - 2] = static_cast<xui16>(port);  // at most 252 ports: 254 values less two
    }
    // The instance count equals the number of port values, so instance i uses portID[i].
    b->numInst = c->numValue - 2;
    ++numBlk;
  }
  IN_FreeSection(cfg, n);
  // Any bad port or missing value discards every block read, and the previous table stays in
  // place.
  if (ok != uTrue) {
    free(blk);
    return uFalse;
  }
  FreeBlkInfo();
  SWC_blkInfo = blk;
  SWC_numBlk = numBlk;
  return uTrue;
}

// ---------------------------------------------------------------------------
// Initialisation and lookups.

Boolean uSwcInit(const char* blkName, xi32 instID) {
  ULOG(L_MIN, APP, kSrc, "<SWC> GetSysConfigInit");
  if (blkName == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "%s is NULL", "blkName");
    return uFalse;
  }
  if (sTooLong(blkName, SWC_MY_BLK_NAME_LEN)) {
    ULOG(L_CRIT, APP, kSrc, "<SWC> block name %s too long(max %d)", blkName, SWC_MY_BLK_NAME_LEN - 1);
    return uFalse;
  }
  // The instance must fit the low byte of entID.
  if (instID < 0 || instID > 255) {
    ULOG(L_CRIT, APP, kSrc, "<SWC> instance id %d out of range(0..255)", instID);
    return uFalse;
  }
  if (GetSysInfo_from_INI() != uTrue) {
    ULOG(L_CRIT, APP, kSrc, "<SWC> uSwcCurSysInfo() fail: Ret(%d)", 0);
    return uFalse;
  }
  Swc_SysInfoType me;
  if (uSwcGetCurSysInfo(&me) != uTrue) {
    ULOG(L_CRIT, APP, kSrc, "<SWC> uSwcGetCurSysInfo() fail");
    return uFalse;
  }
  sCopy(SWC_mySysName, sizeof(SWC_mySysName), me.sysName);
  SWC_mySysID = me.sysID;
  // SWC_myCompID is the index of the component in SWC_sysComp, not an id read from the file; it is
  // 0 both for the first component and for no component.
  xi32 idx = sCompIndexOfMember(uSwcSysName2ID(SWC_mySysName));
  if (idx >= 0) {
    sCopy(SWC_myCompName, sizeof(SWC_myCompName), SWC_sysComp[idx].compName);
    SWC_myCompID = static_cast<xui32>(idx);
  } else {
    sCopy(SWC_myCompName, sizeof(SWC_myCompName), SWC_mySysName);
    SWC_myCompID = 0;
  }
  sCopy(SWC_myBlkName, sizeof(SWC_myBlkName), blkName);
  SWC_myInstID = instID;

  if (GetBlkInfo_from_INI() != uTrue) {
    ULOG(L_CRIT, APP, kSrc, "<SWC> GetBlkInfo_from_INI() fail");
    return uFalse;
  }
  if (SWC_numBlk <= 0 || SWC_blkInfo == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "SWC_numBlk[%d] is Invalid", SWC_numBlk);
    ULOG(L_CRIT, APP, kSrc, "No BlockInfo: blk(%s)", SWC_myBlkName);
    return uFalse;
  }
  Swc_BlkInfoType* b = sFindBlk(SWC_myBlkName);
  if (b == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "<SWC CFG> No such blkInfo: blkName(%s)", SWC_myBlkName);
    ULOG(L_CRIT, APP, kSrc, "No BlockInfo: blk(%s)", SWC_myBlkName);
    return uFalse;
  }
  SWC_myBlkID = b->blkID;
  SWC_myEntID = sEntId(SWC_mySysID, b->blkID, static_cast<xui32>(SWC_myInstID));
  // A missing port is logged but is not treated as an error: initialisation still succeeds with
  // port 0.
  if (SWC_myInstID >= b->numInst || SWC_myInstID >= SWC_MAX_PORT) {
    ULOG(L_CRIT, APP, kSrc, "<SWC> blk(%s) has no port for instance %d (numInst %d)", SWC_myBlkName, SWC_myInstID,
         b->numInst);
    SWC_myPortID = 0;
  } else {
    SWC_myPortID = b->portID[SWC_myInstID];
  }
  return uTrue;
}

Boolean uSwcFree() { return uFalse; }

Boolean uSwcGetSysInfo(const char* sysName, Swc_SysInfoType* out) {
  if (sSysTableEmpty()) return uFalse;
  if (sysName == nullptr || out == nullptr) return uFalse;
  Swc_SysInfoType* s = sFindSys(sysName);
  if (s == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "<SWC CFG> No such sysInfo: sysName(%s)", sysName);
    return uFalse;
  }
  *out = *s;
  return uTrue;
}

Boolean uSwcGetCurSysInfo(Swc_SysInfoType* out) {
  char host[SWC_SYS_NAME_LEN + 1];
  memset(host, 0, sizeof(host));
  // gethostname may leave a truncated name unterminated, hence the zeroed buffer and the explicit
  // terminator below. A host name longer than SWC_SYS_NAME_LEN is compared in its cut form.
  if (gethostname(host, SWC_SYS_NAME_LEN) != 0) {
    ULOG(L_CRIT, APP, kSrc, "gethostname() fail");
    return uFalse;
  }
  host[SWC_SYS_NAME_LEN] = '\0';
  return uSwcGetSysInfo(host, out);
}

Boolean uSwcGetCurSysInfoAll(Swc_SysInfoType** out) {
  if (out == nullptr || sSysTableEmpty()) return uFalse;
  *out = SWC_sysInfo;
  return uTrue;
}

// Returns the first member of sysid's first component that is not sysid itself, or 0 when sysid is
// in no component or has no partner. For example, members {3, 4} give 4 for 3 and 3 for 4.
xi32 uSwcGetPairSysID(xi32 sysid) {
  xi32 idx = sCompIndexOfMember(sysid);
  if (idx < 0) return 0;
  const Swc_SysCompType* c = &SWC_sysComp[idx];
  for (xi32 m = 0; m < c->numSys && m < SWC_MAX_COMP_MEMBER; ++m)
    if (static_cast<xi32>(c->sysID[m]) != sysid) return c->sysID[m];
  return 0;
}

Boolean uSwcGetBlkInfo(const char* blkName, Swc_BlkInfoType* out) {
  if (SWC_numBlk <= 0 || SWC_blkInfo == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "SWC_numBlk[%d] is Invalid", SWC_numBlk);
    return uFalse;
  }
  if (blkName == nullptr || out == nullptr) return uFalse;
  Swc_BlkInfoType* b = sFindBlk(blkName);
  if (b == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "<SWC CFG> No such blkInfo: blkName(%s)", blkName);
    return uFalse;
  }
  *out = *b;
  return uTrue;
}

Boolean uSwcGetBlkInstInfo(const char* blkName, Swc_BlkInfoType* out, xi32 instID) {
  if (SWC_numBlk <= 0 || SWC_blkInfo == nullptr) return uFalse;
  if (uSwcGetBlkInfo(blkName, out) != uTrue) return uFalse;
  // Table entries carry instance 0 in the low byte, so OR sets it to instID masked to eight bits;
  // instance 258, for example, becomes 2.
  out->entID |= static_cast<xui32>(instID) & 0xFFu;
  return uTrue;
}

Boolean uSwcGetCurBlkInfoAll(Swc_BlkInfoType** out) {
  if (out == nullptr || SWC_numBlk <= 0 || SWC_blkInfo == nullptr) return uFalse;
  *out = SWC_blkInfo;
  return uTrue;
}

xui16 uSwcBlkName2ID(const char* blkName) {
  Swc_BlkInfoType* b = sFindBlk(blkName);
  // Only the low 16 bits of the parsed id are returned, and 0 means no such block.
  return b == nullptr ? 0 : static_cast<xui16>(static_cast<xui32>(b->blkID) & 0xFFFFu);
}

char* uSwcBlkID2Name(xi32 blkID) {
  if (SWC_blkInfo == nullptr) return g_swcEmptyName;
  for (xi32 i = 0; i < SWC_numBlk; ++i)
    if (SWC_blkInfo[i].blkID == blkID) return SWC_blkInfo[i].blkName;
  return g_swcEmptyName;
}

Boolean uSwcSetSysID_for_TOLV(Swc_BlkInfoType* blk1, Swc_BlkInfoType* blk2, Swc_BlkInfoType* blk3) {
  if (sSysTableEmpty()) {
    sLogNotInit();
    return uFalse;
  }
  for (Swc_BlkInfoType* b : {blk1, blk2, blk3})
    if (b != nullptr) b->entID = sEntId(0, b->blkID, 0);
  return uTrue;
}

// ---------------------------------------------------------------------------
// Load plans.

Boolean uSwcGetLoadInfo(const char* SysNamePara) { return sReadLoadPlan(SysNamePara, false, nullptr); }

// Rebuilds each system's blkInfo list from its load plan: every system, or only the one whose id
// matches SysNamePara. A null or unknown name gives target 0, which selects all systems.
// sReadLoadPlan may end the process on an unknown block.
Boolean MMS_InitLoadInfo(const char* SysNamePara) {
  xi32 target = (SysNamePara == nullptr) ? 0 : uSwcSysName2ID(SysNamePara);
  Swc_BlkInfoType* scratch =
      static_cast<Swc_BlkInfoType*>(calloc(SWC_MAX_LOAD_BLK, sizeof(Swc_BlkInfoType)));
  if (scratch == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "calloc() err");
    return uFalse;
  }
  ULOG(L_DEB1, APP, kSrc, "calloc sysID(%d)", target);
  for (xi32 i = 0; SWC_sysInfo != nullptr && i < SWC_numSys; ++i) {
    Swc_SysInfoType* sys = &SWC_sysInfo[i];
    if (target != 0 && static_cast<xi32>(sys->sysID) != target) continue;
    bool skipped = false;
    // A system without a HOST line gets an empty plan and so ends up with numBlk 0; one whose HOST
    // line has no values keeps its old list.
    sReadLoadPlan(sys->sysName, true, &skipped);
    if (skipped) continue;
    free(sys->blkInfo);
    sys->blkInfo = nullptr;
    sys->numBlk = 0;
    xi32 nb = 0;
    bool full = false;
    for (xi32 s = 0; s < SWC_MAX_SECTION; ++s) {
      for (xi32 e = 0; e < loadSection.numloadEntry[s] && e < SWC_MAX_ENTRY; ++e) {
        const Swc_BlkInfoType* le = &loadEntry[s][e].blkINFO;
        xi32 inst = static_cast<xi32>(le->entID & 0xFFu);
        xi32 j = 0;
        // Entries with the same nonzero block id merge into one record whose numInst is the
        // highest instance plus one. For example, instances 0 and 2 of one block give numInst 3.
        // Entries with block id 0 never merge.
        for (; j < nb; ++j)
          if (le->blkID != 0 && scratch[j].blkID == le->blkID) break;
        if (j < nb) {
          if (inst + 1 > scratch[j].numInst) scratch[j].numInst = inst + 1;
          continue;
        }
        // Once the scratch array is full, further new blocks are dropped with a single log line,
        // while entries for blocks already held still raise their numInst.
        if (nb == SWC_MAX_LOAD_BLK) {
          if (!full)
            ULOG(L_CRIT, APP, kSrc, "sys(%s) loads more than %d blocks, %s and later ignored", sys->sysName,
                 SWC_MAX_LOAD_BLK, le->blkName);
          full = true;
          continue;
        }
        scratch[nb] = *le;
        scratch[nb].numInst = inst + 1;
        ++nb;
      }
    }
    if (nb > 0) {
      sys->blkInfo = static_cast<Swc_BlkInfoType*>(malloc(static_cast<size_t>(nb) * sizeof(Swc_BlkInfoType)));
      if (sys->blkInfo == nullptr) {
        ULOG(L_CRIT, APP, kSrc, "calloc() err");
        // On allocation failure the system is left with no block list rather than a partial one.
        nb = 0;
      } else {
        memcpy(sys->blkInfo, scratch, static_cast<size_t>(nb) * sizeof(Swc_BlkInfoType));
      }
    }
    sys->numBlk = nb;
  }
  free(scratch);
  ULOG(L_DEB1, APP, kSrc, "End sysID(%d)", target);
  return uTrue;
}

Boolean isExistBlkFromSystem(const char* sysName, const char* blkName) {
  if (sSysTableEmpty()) {
    sLogNotInit();
    return uFalse;
  }
  const char* look = (sysName != nullptr) ? sysName : "";
  const Swc_SysCompType* comp = sFindComp(look);
  if (comp != nullptr) look = sSysNameOfId(comp->sysID[0]);
  Swc_SysInfoType* sys = sFindSys(look);
  // An unknown or null system name falls back to the first system in the table.
  if (sys == nullptr) sys = &SWC_sysInfo[0];

  Swc_BlkInfoType* b = sFindBlk(blkName);
  // Blocks are compared on the low 16 bits of their ids, the same value uSwcBlkName2ID returns,
  // and 0 stands for an unknown block.
  xui32 id = (b == nullptr) ? 0 : (static_cast<xui32>(b->blkID) & 0xFFFFu);
  if (id == 0) {
    ULOG(L_MIN, APP, kSrc, "unknown blkname(%s)", blkName != nullptr ? blkName : "");
    return uFalse;
  }
  // The search covers only the list MMS_InitLoadInfo built, so before that call every block
  // reports as absent.
  for (xi32 i = 0; sys->blkInfo != nullptr && i < sys->numBlk; ++i) {
    if ((static_cast<xui32>(sys->blkInfo[i].blkID) & 0xFFFFu) == id) {
      ULOG(L_DEB1, APP, kSrc, "OSys %s sysID(%d), sysName(%s), blkName(%s)", sysName != nullptr ? sysName : "",
           static_cast<xi32>(sys->sysID),
           sys->sysName, blkName);
      return uTrue;
    }
  }
  ULOG(L_MIN, APP, kSrc, "unknown blkname(%s)", blkName);
  return uFalse;
}
