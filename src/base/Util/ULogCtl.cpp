// Log opening and control.
#include "ULogCtl.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UCfg.h"
#include "ULog.h"
#include "ULogNet.h"

namespace {

// Tag passed as the source-file argument of the records this file writes, so they name "ULogCtl"
// in place of a path.
const char* const kSrc = "ULogCtl";

// Release texts printed when the log opens.
const char g_qzRelease[] = "this release is for testing";
const char g_qzVersion[] = "this version is for testing";
const char g_qzNone[] = "@(#) none";

// One INI keyword and the mask bit it sets. Each table ends with a null name, which is what stops
// sIniWord and sAppendWords.
struct IniWord {
  const char* name;
  xui32 bit;
};

// Keywords of the INI file, per key.
const IniWord kIniLevels[] = {
    {"LOG_INFO", L_INFO}, {"LOG_WARN", L_WARN}, {"LOG_MIN", L_MIN},     {"LOG_MAJ", L_MAJ},
    {"LOG_CRIT", L_CRIT}, {"LOG_DEB0", L_DEB0}, {"LOG_DEB1", L_DEB1},   {"LOG_DEB2", L_DEB2},
    {"LOG_DEB3", L_DEB3}, {"LOG_MSGHD", L_MSGHD}, {"LOG_MSGBD", L_MSGBD}, {nullptr, 0}};
// Format words and destination words (kIniDests) set bits in g_logLev, just as the level words do.
// sApplySection merges all three keys into a single value.
const IniWord kIniFormats[] = {
    {"SEQNO", L_SEQNO}, {"YEAR", L_YEAR}, {"DATE", L_DATE}, {"ONCEOPEN", L_ONCEOPEN}, {nullptr, 0}};
const IniWord kIniDests[] = {{"TTY", L_TTY}, {"NET", L_NET}, {"FILE", L_FILE}, {nullptr, 0}};
// Words of the "procmask:" key; their bits go to g_procMask, not g_logLev.
const IniWord kIniLibs[] = {
    {"APP", APP},         {"LIBBK", LIBBK},     {"LIBHA", LIBHA},       {"LIBPS", LIBPS},     {"LIBAP", LIBAP},
    {"LIBIPCA", LIBIPCA}, {"LIBXML", LIBXML},   {"LIBPD", LIBPD},       {"LIBNCFG", LIBNCFG}, {"LIBOAMA", LIBOAMA},
    {"LIBOAMM", LIBOAMM}, {"LIBCSM", LIBCSM},   {"LIBCFG", LIBCFG},     {"LIBPSM", LIBPSM},   {"LIBGS", LIBGS},
    {"LIBCTF", LIBCTF},   {"LIBDBIF", LIBDBIF}, {"LIBPDNS", LIBPDNS},   {"LIBXDI", LIBXDI},   {"LIBMMS", LIBMMS},
    {"LIBCE", LIBCE},     {"STK", STK},         {"LIBPE", LIBPE},       {"LIBEH248", LIBEH248}, {nullptr, 0}};

// Case-insensitive linear search. On false, *bit is left untouched, so callers must read it only
// after true.
bool sIniWord(const IniWord* table, const char* word, xui32* bit) {
  for (const IniWord* w = table; w->name != nullptr; ++w) {
    if (strcasecmp(w->name, word) == 0) {
      *bit = w->bit;
      return true;
    }
  }
  return false;
}

// Copies `src`, cut to size-1 characters.
void sCopy(char* dst, size_t size, const char* src) {
  // Needs size of at least 1 and a non-null src. Callers pass "" where a pointer may be null.
  size_t n = strlen(src);
  if (n > size - 1) n = size - 1;
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// Shared result buffer of uLogPathInfo. The dir and file it hands out point here, so the next call
// overwrites them; sApplySection uses them at once.
char s_pathBuf[256];
// Writable "." returned as the directory of a bare name, because the out-parameter is char*.
char s_dot[] = ".";
// Text returned by uLogGet; each call overwrites the previous result.
char s_getBuf[1024];

bool sIsDir(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Splits `path` (already in s_pathBuf) at its last '/'. A bare name means
// the working directory; a name right under '/' keeps the root.
void sSplitPlain(char** pDir, char** pFile) {
  // Example: "/var/log/a.log" gives dir "/var/log" and file "a.log"; "a.log" gives dir "." and
  // file "a.log".
  char* slash = strrchr(s_pathBuf, '/');
  if (slash == nullptr) {
    *pDir = s_dot;
    *pFile = s_pathBuf;
    return;
  }
  *slash = '\0';
  *pDir = s_pathBuf;
  *pFile = slash + 1;
}

// The INI file of an open: the caller's, $QZ_LOG_LEVEL, or the default under
// $QZ_HOME; at most 255 characters.
void sCfgFileName(const char* pCfgFile, char* out, size_t size) {
  // Precedence is caller's name, then $QZ_LOG_LEVEL, then the default under $QZ_HOME. snprintf
  // cuts the result at size-1.
  const char* env = getenv("QZ_LOG_LEVEL");
  if (pCfgFile != nullptr)
    snprintf(out, size, "%s", pCfgFile);
  else if (env != nullptr)
    snprintf(out, size, "%s", env);
  else
    snprintf(out, size, "%s/%s", uCfgGetEnv("QZ_HOME"), "COMMON/config/QZ_LOG_LEVEL.ini");
}

// A null block name becomes empty, and g_blkName keeps at most 255 characters. Section and file
// names are built from these two values.
void sSetBlock(const char* blkName, int instId) {
  sCopy(g_blkName, sizeof(g_blkName), blkName ? blkName : "");
  g_instId = static_cast<xui32>(instId);
}

// Switches a record or message-body file name; a descriptor kept open for
// the previous name is closed so that records follow the new name.
void sSetPath(char* dst, size_t size, int* keptFd, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// Requires size no larger than tmp (callers pass 128), so the cut below stays inside tmp.
void sSetPath(char* dst, size_t size, int* keptFd, const char* fmt, ...) {
  char tmp[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(tmp, sizeof(tmp), fmt, ap);
  va_end(ap);
  tmp[size - 1] = '\0';  // names hold at most size-1 characters
  // The kept descriptor is closed only when the name really changes. Reapplying the same destfile
  // therefore keeps an ONCEOPEN file open.
  if (strcmp(dst, tmp) != 0 && *keptFd >= 0) {
    close(*keptFd);
    *keptFd = -1;
  }
  memcpy(dst, tmp, strlen(tmp) + 1);
}

// Calls uLogGen directly, which checks only destination bits, so the banner is written whatever
// the level mask holds.
void sBanner(const char* cfgFile) {
  uLogGen(L_INFO, kSrc, __LINE__,
          "uLogOpen(blkName=%s, instId=%d)\n\tcfgFile=%s\n\tlogLev=0x%08x, procMask=0x%08x, destFile=%s,\n\t"
          "destAddr=%s, logSize=%d bytes, msgFile=%s",
          g_blkName, static_cast<int>(g_instId), cfgFile, g_logLev, g_procMask, g_destFile, g_destAddr, g_logSize,
          m_msgFile);
  if (g_logLev & L_ONCEOPEN) uLogGen(L_INFO, kSrc, __LINE__, "ONCEOPEN detected");
}

// Applies the key lines of one section to the logger state. Records written
// here still go out under the masks in force before the section.
bool sApplySection(UCfgEntryList* list, bool byFallback) {
  // lev gathers bits from loglevel, logformat and destmask together. Example: "loglevel: INFO
  // WARN" and "destmask: FILE" yield L_INFO|L_WARN|L_FILE, so format bits such as SEQNO are
  // cleared.
  xui32 lev = 0;
  xui32 procMask = 0;
  bool create = false;
  for (UCfgEntryCons* c = list->head; c != nullptr; c = c->cdr) {
    UCfgEntry* e = c->car;
    // Ensures argv[1] exists for every branch below.
    if (e->argc < 2) continue;  // a key without value is ignored
    const char* key = e->argv[0];
    if (strcasecmp(key, "loglevel:") == 0 || strcasecmp(key, "logformat:") == 0 ||
        strcasecmp(key, "destmask:") == 0) {
      const IniWord* table = (strcasecmp(key, "loglevel:") == 0)    ? kIniLevels
                             : (strcasecmp(key, "logformat:") == 0) ? kIniFormats
                                                                    : kIniDests;
      for (int i = 1; i < e->argc; ++i) {
        xui32 bit;
        if (sIniWord(table, e->argv[i], &bit))
          lev |= bit;
        else
          ULOG(L_MIN, APP, kSrc, "unknown loglevel(=%s)", e->argv[i]);
      }
    } else if (strcasecmp(key, "procmask:") == 0) {
      // Each procmask line replaces the bits of an earlier line rather than adding to them.
      // "procmask: APP" followed by "procmask: LIBBK" leaves only LIBBK, and a line of unknown
      // words only is ignored.
      xui32 line = 0;
      for (int i = 1; i < e->argc; ++i) {
        xui32 bit;
        if (sIniWord(kIniLibs, e->argv[i], &bit))
          line |= bit;
        else
          ULOG(L_MIN, APP, kSrc, "unknown loglevel (%s)", e->argv[i]);
      }
      if (line != 0) procMask = line;
    } else if (strcasecmp(key, "logsize:") == 0) {
      // The whole token must be a decimal number: "4M" is rejected and g_logSize keeps its value.
      // The new limit takes effect at once for records written later in this loop.
      char* end = nullptr;
      errno = 0;
      long v = strtol(e->argv[1], &end, 10);
      if (end == e->argv[1] || *end != '\0' || errno == ERANGE) {
        ULOG(L_MIN, APP, kSrc, "invalid logsize");
      } else if (v <= 0) {
        g_logSize = 2000000;  // a limit of 0 or below would rotate at every record
      } else {
        // Values above 100000000 are capped at that size.
        g_logSize = v > 100000000L ? 100000000 : static_cast<xi32>(v);
      }
    } else if (strcasecmp(key, "logbkup:") == 0) {
      // atol gives 0 for a non-number, which becomes 1; the result is kept within 1..1000.
      long v = atol(e->argv[1]);
      m_bkupNo = v < 2 ? 1 : (v > 1000 ? 1000 : static_cast<xi32>(v));  // each rotation walks every generation
    } else if (strcasecmp(key, "destfile:") == 0) {
      char* dir = nullptr;
      char* file = nullptr;
      // Example: "$(QZ_HOME)/log/x.log" with QZ_HOME=/opt gives dir "/opt/log" and file "x.log".
      // The "[...]" list form gives no file, so the name is built from block and instance.
      uLogPathInfo(e->argv[1], &dir, &file);
      // Under fallback the section belongs to instance 0 or to the local file, so every instance
      // gets its own "<blk>_<inst>.log" in that directory.
      if (file == nullptr || byFallback)
        sSetPath(g_destFile, sizeof(g_destFile), &m_destFd, "%s/%s_%d.log", dir, g_blkName, static_cast<int>(g_instId));
      else
        sSetPath(g_destFile, sizeof(g_destFile), &m_destFd, "%s/%s", dir, file);
      // The message-body file always sits next to the record file, named after block and instance.
      sSetPath(m_msgFile, sizeof(m_msgFile), &m_msgFd, "%s/%s_%d.msg", dir, g_blkName, static_cast<int>(g_instId));
    } else if (strcasecmp(key, "destaddr:") == 0) {
      char tmp[1024];
      sCopy(tmp, sizeof(tmp), e->argv[1]);
      // Splits "host:port" at the first colon. atoi stops at the next non-digit, so "h:5000:TCP"
      // gives port 5000. Without a colon the port stays as it was.
      char* colon = strchr(tmp, ':');
      if (colon != nullptr) {
        *colon = '\0';
        m_portNum = static_cast<xi32>(atoi(colon + 1));
      }
      sCopy(g_destAddr, sizeof(g_destAddr), tmp);
    } else if (strcasecmp(key, "fileflag:") == 0) {
      // The last fileflag line wins, and any word other than CREATE turns it off.
      create = strcasecmp(e->argv[1], "CREATE") == 0;
    }
  }
  // Zero means "keep", so a section cannot clear every bit of either mask.
  if (lev != 0) g_logLev = lev;
  if (procMask != 0) g_procMask = procMask;
  return create;
}

// Writes every table word whose bit is set; uMakeLogFile uses it to turn one g_logLev back into
// three keys.
void sAppendWords(FILE* fp, const IniWord* table, xui32 mask) {
  for (const IniWord* w = table; w->name != nullptr; ++w)
    if (mask & w->bit) fprintf(fp, "%s ", w->name);
}

}  // namespace

// ---------------------------------------------------------------------------
KeywordInfo m_keyword[] = {
    {"INFO", 0x100, ULOG_LOGLEVEL},       {"WARN", 0x200, ULOG_LOGLEVEL},      {"MIN", 0x400, ULOG_LOGLEVEL},
    {"MAJ", 0x800, ULOG_LOGLEVEL},        {"CRIT", 0x1000, ULOG_LOGLEVEL},     {"DEB0", 0x10000, ULOG_LOGLEVEL},
    {"DEB1", 0x20000, ULOG_LOGLEVEL},     {"DEB2", 0x40000, ULOG_LOGLEVEL},    {"DEB3", 0x80000, ULOG_LOGLEVEL},
    {"MSGHD", 0x100000, ULOG_LOGLEVEL},   {"MSGBD", 0x200000, ULOG_LOGLEVEL},  {"SEQNO", 0x10, ULOG_LOGLEVEL},
    {"YEAR", 0x20, ULOG_LOGLEVEL},        {"DATE", 0x40, ULOG_LOGLEVEL},       {"ONCEOPEN", 0x80, ULOG_LOGLEVEL},
    {"FILE", 0x1, ULOG_LOGLEVEL},         {"NET", 0x2, ULOG_LOGLEVEL},         {"TTY", 0x4, ULOG_LOGLEVEL},
    {"APP", 0x1, ULOG_PROCMASK},          {"LIBBK", 0x10, ULOG_PROCMASK},      {"LIBHA", 0x20, ULOG_PROCMASK},
    {"LIBPS", 0x2, ULOG_PROCMASK},        {"LIBAP", 0x4, ULOG_PROCMASK},       {"LIBIPCA", 0x8, ULOG_PROCMASK},
    {"LIBXML", 0x40, ULOG_PROCMASK},      {"LIBPD", 0x100, ULOG_PROCMASK},     {"LIBNCFG", 0x80, ULOG_PROCMASK},
    {"LIBOAMA", 0x200, ULOG_PROCMASK},    {"LIBOAMM", 0x400, ULOG_PROCMASK},   {"LIBCSM", 0x800, ULOG_PROCMASK},
    {"LIBCFG", 0x1000, ULOG_PROCMASK},    {"LIBPSM", 0x2000, ULOG_PROCMASK},   {"LIBGS", 0x4000, ULOG_PROCMASK},
    {"LIBCTF", 0x8000, ULOG_PROCMASK},    {"LIBDBIF", 0x10000, ULOG_PROCMASK}, {"LIBPDNS", 0x20000, ULOG_PROCMASK},
    {"LIBXDI", 0x40000, ULOG_PROCMASK},   {"LIBMMS", 0x80000, ULOG_PROCMASK},  {"LIBCE", 0x100000, ULOG_PROCMASK},
    {"STK", 0x102, ULOG_PROCMASK},        {"", 0, ULOG_LOGLEVEL}};

// Null or empty returns nullptr. This matters because a lone "+" or "-" reaches here as "".
KeywordInfo* uLogFnGetKeywordInfo(const char* ptr) {
  if (ptr == nullptr || *ptr == '\0') return nullptr;
  for (KeywordInfo* k = m_keyword; k->name[0] != '\0'; ++k)
    if (strcasecmp(k->name, ptr) == 0) return k;
  return nullptr;
}

namespace {

// Applies one command to two masks; stops at an unknown word when told to.
// Returns the unknown word that stopped it, or nullptr.
const char* sApplyCommand(char* cmdBuf, xui32* level, xui32* mask, bool stopOnUnknown, bool logUnknown) {
  // strtok_r writes into cmdBuf, which is why both callers pass a local copy. Example: "+DEB0,-TTY
  // APP" sets DEB0 and clears TTY in level, and sets APP in mask.
  char* save = nullptr;
  for (char* tok = strtok_r(cmdBuf, " ,\t\n", &save); tok != nullptr; tok = strtok_r(nullptr, " ,\t\n", &save)) {
    bool clear = false;
    // A leading '-' clears the word's bits; '+' or no sign sets them.
    if (*tok == '-') {
      clear = true;
      ++tok;
    } else if (*tok == '+') {
      ++tok;
    }
    KeywordInfo* k = uLogFnGetKeywordInfo(tok);
    if (k == nullptr) {
      if (logUnknown) uLogGen(L_WARN, kSrc, __LINE__, "uLogSet() fail  :: unknown %s", tok);
      if (stopOnUnknown) return tok;
      continue;
    }
    // The entry's holder, not its bit value, decides which mask changes.
    xui32* target = (k->holder == ULOG_PROCMASK) ? mask : level;
    if (clear)
      *target &= ~static_cast<xui32>(k->id);
    else
      *target |= static_cast<xui32>(k->id);
  }
  return nullptr;
}

}  // namespace

// With pErr non-null, the call stops at the first unknown word, keeping earlier words already
// applied; pErr needs 256 bytes. With pErr null, unknown words are logged and skipped.
Boolean uLogSet(const char* cmd, char* pErr) {
  char buf[512];
  sCopy(buf, sizeof(buf), cmd ? cmd : "");
  uLogGen(L_WARN, kSrc, __LINE__, "uLogSet() cmd   :: %s", buf);
  const xui32 oldLev = g_logLev;
  const xui32 oldMask = g_procMask;

  // The masks change word by word, so later words and records see each change.
  const char* unknown = sApplyCommand(buf, &g_logLev, &g_procMask, pErr != nullptr, true);
  if (unknown != nullptr) {
    // "'" + word + "' UNKNOWN PARAMETER" must fit the caller's 256 bytes.
    snprintf(pErr, 256, "'%.*s' UNKNOWN PARAMETER", 255 - 20, unknown);
    return uFalse;
  }

  if (!(g_procMask & APP) || !(g_logLev & L_MSGBD)) {
    // uLogGen reopens the message file on the next MSGBD record that needs it.
    if (m_msgFd >= 0) close(m_msgFd);
    m_msgFd = -1;
  }
  if (!(g_procMask & APP)) {
    if (m_destFd >= 0) close(m_destFd);
    m_destFd = -1;
  }
  // Written after the change, so these go out under the new destination bits.
  uLogGen(L_WARN, kSrc, __LINE__, "uLogSet() done   : OLD logLev=0x%08x, procMask=0x%08x", oldLev, oldMask);
  uLogGen(L_WARN, kSrc, __LINE__, "uLogSet() done   : NEW logLev=0x%08x, procMask=0x%08x", g_logLev, g_procMask);
  return uTrue;
}

// Works on the caller's masks only, and unknown words are skipped silently. It returns 1 even when
// a null pointer made it do nothing.
xi32 uLogSet(const char* cmd, xui32* Level, xui32* Mask) {
  if (Level == nullptr || Mask == nullptr) return 1;
  char buf[512];
  sCopy(buf, sizeof(buf), cmd ? cmd : "");
  const xui32 oldLev = *Level;
  const xui32 oldMask = *Mask;
  sApplyCommand(buf, Level, Mask, false, false);
  uLogGen(L_INFO, kSrc, __LINE__, "uLogSet() done   : OLD logLev=0x%08x, procMask=0x%08x", oldLev, oldMask);
  uLogGen(L_INFO, kSrc, __LINE__, "uLogSet() done   : NEW logLev=0x%08x, procMask=0x%08x", *Level, *Mask);
  return 1;
}

// Level-holder words come first, then process-mask words, each followed by a space. An entry is
// listed when any of its bits is set, so a multi-bit word such as STK appears when one of its bits
// is present.
char* uLogGet(xui32 LogLev, xui32 LogMask) {
  s_getBuf[0] = '\0';
  size_t pos = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const KeywordHolder holder = pass == 0 ? ULOG_LOGLEVEL : ULOG_PROCMASK;
    const xui32 mask = pass == 0 ? LogLev : LogMask;
    for (const KeywordInfo* k = m_keyword; k->name[0] != '\0'; ++k) {
      if (k->holder != holder || (static_cast<xui32>(k->id) & mask) == 0) continue;
      int n = snprintf(s_getBuf + pos, sizeof(s_getBuf) - pos, "%s ", k->name);
      if (n > 0) pos += static_cast<size_t>(n);
      // Caps pos at 1023, so a later snprintf gets room 1 and writes only the NUL; the text stays
      // terminated.
      if (pos >= sizeof(s_getBuf)) pos = sizeof(s_getBuf) - 1;
    }
  }
  return s_getBuf;
}

// Null outputs are skipped. The string results point at the live globals and change with later
// opens.
void uLogGetInfo(xui32* logLev, xi32* logSize, xui32* procMask, char** destFile, char** destAddr, xi32* portNum) {
  if (logLev) *logLev = g_logLev;
  if (logSize) *logSize = g_logSize;
  if (procMask) *procMask = g_procMask;
  if (destFile) *destFile = g_destFile;
  if (destAddr) *destAddr = g_destAddr;
  if (portNum) *portNum = m_portNum;
}

// Only writes a record; descriptors and the sink socket stay open.
xi32 uLogClose() {
  ULOG(L_INFO, APP, kSrc, "uLogClose");
  return 1;
}

// Accepts three forms: "[a|b]" directory lists, "$NAME/rest" references and plain paths. Results
// point into s_pathBuf or s_dot.
void uLogPathInfo(const char* pStr, char** pDir, char** pFile) {
  char* dummyDir;
  char* dummyFile;
  if (pDir == nullptr) pDir = &dummyDir;
  if (pFile == nullptr) pFile = &dummyFile;
  if (pStr == nullptr) pStr = "";

  if (pStr[0] == '[') {
    // Directory list: the first "<QZ_HOME>/<name>/log" that exists.
    char list[256];
    sCopy(list, sizeof(list), pStr);
    const char* home = uCfgGetEnv("QZ_HOME");
    char* save = nullptr;
    // "/tmp" is the result when no listed directory exists.
    sCopy(s_pathBuf, sizeof(s_pathBuf), "/tmp");
    // Example: "[A|B]" with QZ_HOME=/opt tries "/opt/A/log", then "/opt/B/log".
    for (char* name = strtok_r(list, "[]| \t\n", &save); name != nullptr; name = strtok_r(nullptr, "[]| \t\n", &save)) {
      char dir[1024];
      snprintf(dir, sizeof(dir), "%s/%s/log", home, name);
      if (sIsDir(dir)) {
        sCopy(s_pathBuf, sizeof(s_pathBuf), dir);
        ULOG(L_DEB1, APP, kSrc, "uLogPathInfo: %s -> %s", pStr, s_pathBuf);
        break;
      }
    }
    *pDir = s_pathBuf;
    *pFile = nullptr;
    return;
  }

  if (pStr[0] == '$') {
    // Environment reference: "$NAME/rest" or "$(NAME)/rest".
    char head[256];
    sCopy(head, sizeof(head), pStr);
    const char* slash = strchr(pStr, '/');
    const char* rest = "";
    if (slash != nullptr) {
      // Keeps only the part before the first '/', capped at 255 characters.
      head[(slash - pStr) < 255 ? (slash - pStr) : 255] = '\0';
      rest = slash + 1;
    }
    char* save = nullptr;
    char* name = strtok_r(head, "()$", &save);
    // An unset variable becomes ".", so "$NOPE/x.log" resolves to "./x.log".
    const char* value = name ? getenv(name) : nullptr;
    char joined[1024];
    snprintf(joined, sizeof(joined), "%s/%s", value ? value : ".", rest);
    sCopy(s_pathBuf, sizeof(s_pathBuf), joined);
  } else {
    sCopy(s_pathBuf, sizeof(s_pathBuf), pStr);
  }
  sSplitPlain(pDir, pFile);
}

// Returns uFalse only when the source log cannot be opened; write failures just end the copy.
Boolean uLogFnHistory(const char* pSFile) {
  FILE* src = pSFile ? fopen(pSFile, "r") : nullptr;
  if (src == nullptr) {
    if (isatty(STDOUT_FILENO))
      printf("%s open(\"%s\") fail : %s\n", "[uLogFnHistory]", pSFile ? pSFile : "(null)", strerror(errno));
    return uFalse;
  }
  char hist[512];
  snprintf(hist, sizeof(hist), "%s.history", pSFile);

  // The tail of the previous log, in pieces, so that the history file
  // rotates to its ".old" generation when it passes the limit.
  if (fseek(src, 0, SEEK_END) == 0) {
    long size = ftell(src);
    // When ftell fails it returns -1, so the copy starts from the beginning.
    fseek(src, size > 40000 ? size - 40000 : 0, SEEK_SET);
  }
  char piece[1024];
  size_t n;
  while ((n = fread(piece, 1, sizeof(piece), src)) > 0) {
    // Reopening for every 1024-byte piece lets uLogFileOpen rotate the history in the middle of a
    // copy.
    FILE* fp = uLogFileOpen(hist, g_logSize);
    if (fp == nullptr) break;
    fwrite(piece, 1, n, fp);
    uLogFileClose(fp);
  }
  FILE* fp = uLogFileOpen(hist, g_logSize);
  if (fp != nullptr) {
    fputs("\nSTART A NEW LOG SESSION ------------------------------------------\n\n", fp);
    uLogFileClose(fp);
  }
  fclose(src);
  return uTrue;
}

xi32 uLogOpen(const char* blkName, int instId, const char* pCfgFile, const char* pDefTag) {
  sSetBlock(blkName, instId);

  printf("QZ_REL (%p)\n", static_cast<const void*>(g_qzRelease));
  printf("QZ_REL (%s)\n", g_qzRelease);
  // The adjacent literals join into the compile date and time of this file.
  printf("QZ_TIME(%s)\n", __DATE__ __TIME__);
  printf("QZ_DIR (%s)\n", g_qzNone);
  printf("QZ_FILE(%s)\n", g_qzNone);
  printf("QZ_VER (%s)\n", g_qzVersion);
  printf("QZ_VIEW(%s)\n", g_qzNone);
  fflush(stdout);

  char cfgFile[256];
  sCfgFileName(pCfgFile, cfgFile, sizeof(cfgFile));
  // On a first open g_logLev is still 0, so no destination bit is set and this record is not
  // written; it appears only on a reopen.
  uLogGen(L_WARN, kSrc, __LINE__, "uLogOpen():: filename(%s)", cfgFile);
  if (pDefTag != nullptr) sCopy(m_defTag, sizeof(m_defTag), pDefTag);

  char own[300];
  char zero[300];
  snprintf(own, sizeof(own), "%s_%d", g_blkName, instId);
  snprintf(zero, sizeof(zero), "%s_0", g_blkName);

  UCfgEntryList list;
  bool found = false;
  bool byFallback = false;
  // Lookup order is the own section, then "<blk>_0" in the same file, then the own section in
  // "./QZ_LOG_LEVEL.ini". Both later steps set byFallback.
  if (uCfgGetSection(cfgFile, own, &list)) {
    found = true;
  } else if (uCfgGetSection(cfgFile, zero, &list)) {
    found = true;
    byFallback = true;
  } else {
    uLogGen(L_WARN, kSrc, __LINE__, "uLogOpen()::uCfgGetSection(\"%s\") fail ==> Open Fail", cfgFile);
    if (uCfgGetSection("./QZ_LOG_LEVEL.ini", own, &list)) {
      found = true;
      byFallback = true;
    } else {
      uLogGen(L_WARN, kSrc, __LINE__, "uLogOpen()::uCfgGetSection(\"%s\") fail ==> Open Fail", "./QZ_LOG_LEVEL.ini");
    }
  }

  bool create = false;
  if (found) {
    create = sApplySection(&list, byFallback);
  } else {
    // With no section found, only the masks and record file name change; the size, message file
    // and address keep their values.
    g_logLev = 0x3F1F45;
    g_procMask = 0x0FFFFFFF;
    sSetPath(g_destFile, sizeof(g_destFile), &m_destFd, "./%s_%u.log", g_blkName, g_instId);
  }
  // The entries are not used past this point.
  list.freePtr();

  // One sink socket per process: the previous one is replaced.
  // While the new socket is being opened no record may use the old one.
  if (m_netFd > 0) close(m_netFd);
  m_netFd = 0;
  m_netFd = uLogNetEstablishClient(g_destAddr, m_portNum, g_blkName, static_cast<int>(g_instId));
  // On failure uLogGen treats NET as clear, and uLogNet retries the connection on its next call.
  if (m_netFd <= 0) uLogGen(L_CRIT, kSrc, __LINE__, "uLogNetEstablishClient failed (%d)", m_netFd);

  // Written after the socket is set, so the banner can also reach the sink.
  sBanner(cfgFile);
  // History is copied before a CREATE deletes the record file below.
  uLogFnHistory(g_destFile);

  if (create) {
    // A kept descriptor would go on writing into the deleted file.
    if (m_destFd >= 0) close(m_destFd);
    m_destFd = -1;
    unlink(g_destFile);
    // The recreated record file starts with the banner again.
    sBanner(cfgFile);
  }
  return 1;
}

// Sets fixed defaults in the globals, then appends a section for this block and instance to the
// INI file. The tag argument is not used.
xi32 uMakeLogFile(const char* blkName, int instId, const char* pCfgFile, const char* /*pDefTag*/) {
  sSetBlock(blkName, instId);
  char cfgFile[256];
  sCfgFileName(pCfgFile, cfgFile, sizeof(cfgFile));

  // Only the first word carries '+'; the unsigned ones are set too. Bits are added to the current
  // masks, not replacing them.
  uLogSet("+INFO WARN MIN MAJ CRIT DEB0 DEB1 FILE TTY APP", static_cast<char*>(nullptr));
  g_logLev |= L_DATE;
  g_logSize = 10000000;
  sSetPath(g_destFile, sizeof(g_destFile), &m_destFd, "%s/%s_%d.log", "/tmp", g_blkName, instId);
  sSetPath(m_msgFile, sizeof(m_msgFile), &m_msgFd, "%s/%s_%d.msg", "/tmp", g_blkName, instId);
  m_portNum = 5000;

  ULOG(L_INFO, APP, kSrc, "uMakeLogFile %s", cfgFile);
  // "a+" keeps existing sections; on failure it logs and returns 0 with the defaults already
  // applied.
  FILE* fp = fopen(cfgFile, "a+");
  if (fp == nullptr) {
    ULOG(L_INFO, APP, kSrc, "uMakeLogFile \"%s\" open fail", cfgFile);
    return 0;
  }
  ULOG(L_INFO, APP, kSrc, "uMakeLogFile writing....");
  fprintf(fp, "\n## automatic generated .... for [%s_%d]\n", g_blkName, instId);
  // This header is the own-section name that uLogOpen looks up first.
  fprintf(fp, "[%s_%d]\n", g_blkName, instId);
  fputs("loglevel: ", fp);
  sAppendWords(fp, kIniLevels, g_logLev);
  fputs("\nlogformat: ", fp);
  sAppendWords(fp, kIniFormats, g_logLev);
  fputs("\ndestmask: ", fp);
  sAppendWords(fp, kIniDests, g_logLev);
  fprintf(fp, "\nlogsize: %d\n", g_logSize);
  // The next uLogOpen that reads this section deletes the record file after copying its history.
  fputs("fileflag: CREATE\n", fp);
  fputs("procmask: ", fp);
  if (g_procMask & APP) fputs("APP ", fp);
  fputs("\n", fp);
  fprintf(fp, "destfile: %s\n", g_destFile);
  // The ":TCP" suffix is ignored when read back, since atoi stops at the second colon.
  fprintf(fp, "destaddr: %s:%d:TCP\n", g_destAddr, m_portNum);
  fclose(fp);
  ULOG(L_INFO, APP, kSrc, "uMakeLogFile close");
  return 1;
}

xi32 uLogOpen2(const char* blkName, int instId, const char* pCfgFile, const char* pDefTag) {
  char cfgFile[256];
  sCfgFileName(pCfgFile, cfgFile, sizeof(cfgFile));
  char own[300];
  snprintf(own, sizeof(own), "%s_%d", blkName ? blkName : "", instId);
  // A null list only tests whether the section exists. The name is resolved again the same way
  // inside uMakeLogFile and uLogOpen, so the appended section is the one uLogOpen finds.
  if (uCfgGetSection(cfgFile, own, nullptr) == 0) uMakeLogFile(blkName, instId, pCfgFile, pDefTag);
  return uLogOpen(blkName, instId, pCfgFile, pDefTag);
}
