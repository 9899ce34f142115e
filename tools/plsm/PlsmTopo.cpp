// Reader of the site topology file.
#include "PlsmTopo.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// One parsed topology line. mSrc and mNo exist only to prefix error messages; mSrc points at the
// caller's source name, so that name must stay valid while parseText runs, including for the Line
// copies it keeps for checks after the last line is read.
struct Line {
  const char* mSrc;
  int mNo;
  // Tokens without '=' or with '=' as their first character, in file order; kinds check their
  // count exactly.
  std::vector<std::string> mArgs;               // positional tokens after the keyword
  // A repeated key keeps its last value, because later tokens overwrite earlier ones in the map.
  std::map<std::string, std::string> mOpts;     // key=value tokens
  // Filled only when splitLine is given rawAfter >= 0, with leading and trailing spaces and tabs
  // trimmed; otherwise it stays empty.
  std::string mRest;                            // text after the first positional tokens (param, arg)
};

// Writes "source:line: message" into *err and returns false, so each check can end with return
// fail(...); parseText's false becomes uFalse for callers.
bool fail(std::string* err, const Line& l, const std::string& msg) {
  std::ostringstream os;
  os << l.mSrc << ":" << l.mNo << ": " << msg;
  *err = os.str();
  return false;
}

// Accepts decimal, or hex with a 0x or 0X prefix; octal is not recognised, so "010" reads as 10.
// It rejects empty text, signs, trailing characters, overflow (errno set) and values above maxVal,
// and leaves *out unchanged on any failure.
bool parseU64(const std::string& s, unsigned long long maxVal, unsigned long long* out) {
  if (s.empty()) return false;
  int base = 10;
  const char* p = s.c_str();
  // Needs more than two characters, so a bare "0x" takes the decimal path, where strtoull stops at
  // the 'x' and the trailing-character check rejects it.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    p += 2;
  }
  // Explicit, because strtoull would accept a sign and turn "-1" into the largest unsigned value.
  if (*p == '\0' || *p == '-' || *p == '+') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = strtoull(p, &end, base);
  // end == p catches text with no digits; *end != '\0' catches "12ab"; v > maxVal enforces the
  // caller's upper bound.
  if (errno != 0 || end == p || *end != '\0' || v > maxVal) return false;
  *out = v;
  return true;
}

// Parses into an unsigned long long and requires minVal <= value <= maxVal before casting to T.
// The caller's maxVal must fit T, or the cast truncates; for example, num(s, 0, 255, &hostId)
// keeps an 8-bit id in range.
template <typename T>
bool num(const std::string& s, unsigned long long minVal, unsigned long long maxVal, T* out) {
  unsigned long long v = 0;
  if (!parseU64(s, maxVal, &v) || v < minVal) return false;
  *out = static_cast<T>(v);
  return true;
}

// Fails unless the text leaves room for a terminator: a 64-byte field takes at most 63 characters,
// which is what the "longer than 63" messages mean. The whole field is zeroed first, so empty text
// succeeds and leaves it all zeros.
bool copyText(char* dst, size_t size, const std::string& src) {
  if (src.size() >= size) return false;
  memset(dst, 0, size);
  memcpy(dst, src.data(), src.size());
  return true;
}

// Splits on commas and drops empty items without trimming, so "1,,2," gives {"1","2"} and an empty
// option gives an empty list.
std::vector<std::string> splitList(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream is(s);
  while (std::getline(is, cur, ','))
    if (!cur.empty()) out.push_back(cur);
  return out;
}

// Case-insensitive lookup of a word in a name table; the first matching row wins, and *out is
// untouched when nothing matches.
template <typename E>
bool enumOf(const std::string& s, const std::vector<std::pair<const char*, E>>& table, E* out) {
  for (const auto& row : table) {
    if (strcasecmp(s.c_str(), row.first) == 0) {
      *out = row.second;
      return true;
    }
  }
  return false;
}

// Accepted words for each enumerated option, matched through enumOf; any word not listed is a
// parse error.
const std::vector<std::pair<const char*, SCFG_BLK_STS>> kSts = {
    {"NONE", BLK_NONE_STS}, {"FAIL", BLK_FAIL_STS}, {"WAIT", BLK_WAIT_STS}, {"ALVE", BLK_ALVE_STS}, {"NORM", BLK_NORM_STS}};
const std::vector<std::pair<const char*, SCFG_BLK_PRIO>> kPrio = {
    {"ONES", BLK_PRIO_ONES}, {"NORM", BLK_PRIO_NORM}, {"MAJ", BLK_PRIO_MAJ}, {"CRI", BLK_PRIO_CRI}};
const std::vector<std::pair<const char*, SCFG_BLK_LOADED>> kLoaded = {{"MANUAL", BLK_LOADED_BY_MANUAL},
                                                                      {"PLSM", BLK_LOADED_BY_PLSM}};
const std::vector<std::pair<const char*, SCFG_HOST_STS>> kHostSts = {
    {"UNKNOWN", HOST_STS_UNKNOWN}, {"DOWN", HOST_STS_DOWN}, {"NORM", HOST_STS_NORM}};
const std::vector<std::pair<const char*, SCFG_BLK_DRSN>> kDRsn = {
    {"NONE", BLK_DRSN_NONE}, {"MMC", BLK_DRSN_MMC},       {"FAULT", BLK_DRSN_FAULT},    {"FAILEXEC", BLK_DRSN_FEXEC},
    {"TOUT", BLK_DRSN_TOUT}, {"NOCOMP", BLK_DRSN_NOCOMP}, {"SYSDOWN", BLK_DRSN_SYSDOWN}};
const std::vector<std::pair<const char*, SCFG_BLK_RWHO>> kRWho = {
    {"NONE", BLK_RWHO_NONE}, {"MMC", BLK_RWHO_MMC}, {"PLSM", BLK_RWHO_PLSM}};
const std::vector<std::pair<const char*, SCFG_BFP_TYPE>> kBfp = {
    {"DONT_CARE", BFP_DONT_CARE},           {"SWITCH_OVER", BFP_SWITCH_OVER},   {"SYSTEM_DOWN", BFP_SYSTEM_DOWN},
    {"SYSTEM_RESTART", BFP_SYSTEM_RESTART}, {"HOST_RESTART", BFP_HOST_RESTART}, {"SWITCH_RESTART", BFP_SWITCH_RESTART}};

bool ipvOf(const std::string& s, const std::string& addr, BkIPvMode* out) {
  if (s.empty()) {
    *out = addr.find(':') != std::string::npos ? bkIPvModeV6 : bkIPvModeV4;
    return true;
  }
  if (s == "4") *out = bkIPvModeV4;
  else if (s == "6") *out = bkIPvModeV6;
  else if (s == "all") *out = bkIPvModeAll;
  else return false;
  return true;
}

// Options a line kind accepts; any other key is an error.
bool checkOpts(const Line& l, std::initializer_list<const char*> allowed, std::string* err) {
  // Every option key must appear in the allowed list, and an empty list forbids options. The first
  // bad key reported is the alphabetically first, because the options sit in a std::map.
  for (const auto& kv : l.mOpts) {
    bool ok = false;
    for (const char* a : allowed)
      if (kv.first == a) ok = true;
    if (!ok) return fail(err, l, "unknown option '" + kv.first + "'");
  }
  return true;
}

// Both a missing key and an empty value ("prio=") come back as "" with the default def. Callers
// that test empty() therefore treat "key=" as if the option were not given.
std::string opt(const Line& l, const char* key, const char* def = "") {
  auto it = l.mOpts.find(key);
  return it == l.mOpts.end() ? std::string(def) : it->second;
}

// Splits a line into its keyword, positional tokens and options. `rawAfter`
// positional tokens are taken before the rest of the line is kept verbatim
// (for free text); -1 takes every token.
bool splitLine(const std::string& text, int rawAfter, std::string* kw, Line* l) {
  // The keyword is read again here, overwriting *kw with the same word. Each token goes to the
  // options when it holds '=' after its first character, and to the positional list otherwise;
  // only positional tokens count toward rawAfter. For example, "param NAME a b" with rawAfter 1
  // gives mArgs {"NAME"} and mRest "a b".
  std::istringstream is(text);
  is >> *kw;
  std::string tok;
  int taken = 0;
  while (true) {
    // Tested before each token is read, so once rawAfter positional tokens are taken, everything
    // left on the line becomes mRest, even text that contains '='.
    if (rawAfter >= 0 && taken == rawAfter) {
      std::string rest;
      std::getline(is, rest);
      size_t b = rest.find_first_not_of(" \t");
      size_t e = rest.find_last_not_of(" \t");
      // Trims spaces and tabs at both ends; a rest made only of blanks, or no rest at all, gives
      // "".
      l->mRest = b == std::string::npos ? "" : rest.substr(b, e - b + 1);
      return true;
    }
    // Running out of tokens before rawAfter positional ones returns with mRest empty; the caller's
    // mArgs.size() check then reports the short line.
    if (!(is >> tok)) return true;
    size_t eq = tok.find('=');
    // eq > 0 keeps a token such as "=x" positional rather than creating an option with an empty
    // key.
    if (eq != std::string::npos && eq > 0) {
      l->mOpts[tok.substr(0, eq)] = tok.substr(eq + 1);
    } else {
      l->mArgs.push_back(tok);
      taken++;
    }
  }
}

// gethostname may leave a truncated name without a terminator, so the last byte is forced to NUL;
// names are therefore compared at no more than 63 characters.
bool localHostName(std::string* name) {
  char buf[64];
  memset(buf, 0, sizeof(buf));
  if (gethostname(buf, sizeof(buf)) != 0) return false;
  buf[sizeof(buf) - 1] = '\0';
  *name = buf;
  return true;
}

}  // namespace

// Returns the id of the first topology host whose name equals this machine's name. It returns 0
// when none matches or the name cannot be read; host ids are parsed as 1..127, so 0 never names a
// parsed host.
xHostID plsmTopoLocalHost(const PlsmTopo& topo) {
  std::string me;
  if (!localHostName(&me)) return 0;
  for (const HostInfo& h : topo.mHosts)
    if (me == h.mName) return h.mID;
  return 0;
}

// Two accepted forms: "H.B.I" with exactly three dot-separated parts, each 0..255, packed by
// ipcIDMake (for example "3.20.0"); or a single decimal or 0x number up to 32 bits, stored
// unchanged as the raw id. "1.2" and "1..3" are rejected.
Boolean plsmParseIpcID(const std::string& text, IpcID* id) {
  unsigned long long v = 0;
  if (text.find('.') != std::string::npos) {
    std::vector<std::string> parts;
    std::string cur;
    std::istringstream is(text);
    while (std::getline(is, cur, '.')) parts.push_back(cur);
    xHostID h = 0;
    xBlockID b = 0;
    xInstID i = 0;
    if (parts.size() != 3 || !num(parts[0], 0, 255, &h) || !num(parts[1], 0, 255, &b) || !num(parts[2], 0, 255, &i))
      return uFalse;
    *id = ipcIDMake(h, b, i);
    return uTrue;
  }
  if (!parseU64(text, 0xFFFFFFFFull, &v)) return uFalse;
  id->ipcid_i = static_cast<xIpcID>(v);
  return uTrue;
}

namespace {
// Resets *topo and reads the text line by line. Each line is checked for shape, ranges and
// duplicate ids as soon as it is read. References between kinds (instances, host ports, host
// parameters, link sets, virtual servers, clusters and IPs) are checked only after the last line,
// so lines may come in any order. The first error stops the parse with *err set, leaving *topo
// partly filled.
bool parseText(const std::string& text, const char* srcName, PlsmTopo* topo, std::string* err) {
  *topo = PlsmTopo();
  std::istringstream in(text);
  std::string raw;
  int no = 0;
  // Maps from each kind's id to its index in the matching topo vector, used both to reject
  // duplicate ids and to find records during the later cross-reference passes.
  std::map<int, int> hostIdx, blkIdx, subIdx, vcIdx, vsIdx, lsIdx, vipIdx;
  // Instance identity is the packed host/block/instance id, so the same triple on two lines is a
  // duplicate.
  std::set<xIpcID> instSeen;
  // Instance lines are kept with their options until all hosts and blocks are known, since an
  // instance copies its block's settings and adds itself to its host.
  struct InstRef {
    Line mLine;
    xHostID mHost;
    xBlockID mBlk;
  };
  std::vector<InstRef> insts;
  // Virtual server ids named by each cluster, checked only after every vserver line has been read.
  std::vector<std::pair<Line, std::vector<std::string>>> vcServers;
  struct HostParamLine {
    Line mLine;
    HostParam mHp;
  };
  std::vector<HostParamLine> hostParams;
  struct HostPortsLine {
    Line mLine;
    xHostID mHost = 0;
    xBlockID mBlk = 0;
    std::vector<xui16> mPorts;
  };
  std::vector<HostPortsLine> hostPorts;

  while (std::getline(in, raw)) {
    ++no;
    // Drops the carriage return of CRLF files, so it cannot end up in a name or value.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t first = raw.find_first_not_of(" \t");
    // Skips blank lines and lines whose first non-blank character is '#'; a '#' later on a line is
    // not treated as a comment.
    if (first == std::string::npos || raw[first] == '#') continue;
    std::string kw;
    {
      std::istringstream k(raw);
      k >> kw;
    }
    Line l;
    l.mSrc = srcName;
    l.mNo = no;
    // Free text starts after the name for param, after host id and name for hostparam, and after
    // the three ids for arg. Every other kind splits all of its tokens, so each '=' token there
    // becomes an option.
    int rawAfter = kw == "param" ? 1 : kw == "hostparam" ? 2 : kw == "arg" ? 3 : -1;
    splitLine(raw, rawAfter, &kw, &l);

    if (kw == "host") {
      if (!checkOpts(l, {"sts", "subsys"}, err)) return uFalse;
      HostInfo h;
      memset(&h, 0, sizeof(h));
      if (l.mArgs.size() != 2) return fail(err, l, "host <id> <name> [sts=] [subsys=]");
      if (!num(l.mArgs[0], 1, CFGSHM_HOST_NUM - 1, &h.mID)) return fail(err, l, "host id must be 1..127");
      std::string name = l.mArgs[1];
      // "@local" stands for this machine's own host name, so one file can name the running host
      // without knowing it.
      if (name == "@local" && !localHostName(&name)) return fail(err, l, "cannot read this machine's host name");
      if (!copyText(h.mName, sizeof(h.mName), name)) return fail(err, l, "host name longer than 63 characters");
      // A host's status defaults to NORM when no sts option is given.
      h.mSts = HOST_STS_NORM;
      if (!opt(l, "sts").empty() && !enumOf(opt(l, "sts"), kHostSts, &h.mSts)) return fail(err, l, "bad host sts");
      for (const std::string& s : splitList(opt(l, "subsys"))) {
        if (h.mSubsysIDList.mCnt >= SCFG_MAX_SUBSYS_ID_LIST) return fail(err, l, "more than 32 subsystems");
        if (!num(s, 1, 255, &h.mSubsysIDList.mList[h.mSubsysIDList.mCnt])) return fail(err, l, "bad subsystem id");
        h.mSubsysIDList.mCnt++;
      }
      // The duplicate check follows the full parse of the line; on a duplicate the parse ends
      // there, so the new host is never stored.
      if (hostIdx.count(h.mID)) return fail(err, l, "duplicate host id");
      hostIdx[h.mID] = static_cast<int>(topo->mHosts.size());
      topo->mHosts.push_back(h);
    } else if (kw == "subsys") {
      if (!checkOpts(l, {"blocks"}, err)) return uFalse;
      SubsysInfo s;
      memset(&s, 0, sizeof(s));
      if (l.mArgs.size() != 2) return fail(err, l, "subsys <id> <name> [blocks=]");
      if (!num(l.mArgs[0], 1, 255, &s.mID)) return fail(err, l, "subsystem id must be 1..255");
      if (!copyText(s.mName, sizeof(s.mName), l.mArgs[1])) return fail(err, l, "name longer than 63 characters");
      for (const std::string& b : splitList(opt(l, "blocks"))) {
        if (s.mBlkIDList.mCnt >= SCFG_MAX_BLK_ID_LIST) return fail(err, l, "too many blocks");
        if (!num(b, 1, 255, &s.mBlkIDList.mList[s.mBlkIDList.mCnt])) return fail(err, l, "bad block id");
        s.mBlkIDList.mCnt++;
      }
      if (subIdx.count(s.mID)) return fail(err, l, "duplicate subsystem id");
      subIdx[s.mID] = static_cast<int>(topo->mSubsys.size());
      topo->mSubsys.push_back(s);
    } else if (kw == "block") {
      if (!checkOpts(l, {"maxinst", "maxstamp", "prio", "order", "zuber", "loading", "file", "ports", "portbase"}, err))
        return uFalse;
      BlkInfo b;
      memset(&b, 0, sizeof(b));
      if (l.mArgs.size() != 2) return fail(err, l, "block <id> <name> [options]");
      if (!num(l.mArgs[0], 1, 255, &b.mID)) return fail(err, l, "block id must be 1..255");
      if (!copyText(b.mName, sizeof(b.mName), l.mArgs[1])) return fail(err, l, "name longer than 63 characters");
      // Block defaults: normal priority, loaded by PLSM, not zuber; maxinst, maxstamp and order
      // default to 0 through the memset.
      b.mPrio = BLK_PRIO_NORM;
      b.mLoading = BLK_LOADED_BY_PLSM;
      b.mIsZuber = uFalse;
      if (!opt(l, "maxinst").empty() && !num(opt(l, "maxinst"), 0, 0xFFFFFFFFull, &b.mMaxInst))
        return fail(err, l, "bad maxinst");
      if (!opt(l, "maxstamp").empty() && !num(opt(l, "maxstamp"), 0, 0xFFFFFFFFull, &b.mMaxStamp))
        return fail(err, l, "bad maxstamp");
      if (!opt(l, "order").empty() && !num(opt(l, "order"), 0, 255, &b.mOrder)) return fail(err, l, "bad order");
      if (!opt(l, "prio").empty() && !enumOf(opt(l, "prio"), kPrio, &b.mPrio)) return fail(err, l, "bad prio");
      if (!opt(l, "loading").empty() && !enumOf(opt(l, "loading"), kLoaded, &b.mLoading))
        return fail(err, l, "bad loading");
      if (!opt(l, "zuber").empty()) {
        xui32 z = 0;
        if (!num(opt(l, "zuber"), 0, 1, &z)) return fail(err, l, "zuber must be 0 or 1");
        b.mIsZuber = z ? uTrue : uFalse;
      }
      // An absent file option copies empty text and leaves the file name all zeros.
      if (!copyText(b.mFileName, sizeof(b.mFileName), opt(l, "file"))) return fail(err, l, "file name too long");
      // Gives instances 0..maxinst consecutive ports, capped at SCFG_MAX_BLK_PORT entries. For
      // example, portbase=5000 maxinst=2 sets ports 5000, 5001 and 5002; with maxinst left at 0
      // only instance 0 gets a port. The maxinst option must already be parsed for this.
      if (!opt(l, "portbase").empty()) {
        xui32 base = 0;
        if (!num(opt(l, "portbase"), 0, 65535, &base)) return fail(err, l, "bad portbase");
        for (xui32 i = 0; i < SCFG_MAX_BLK_PORT && i <= b.mMaxInst; ++i) {
          if (base + i > 65535) return fail(err, l, "portbase + instance exceeds 65535");
          b.mPort[i] = static_cast<xui16>(base + i);
        }
      }
      // Explicit ports are written after portbase and override it from index 0. For example,
      // portbase=5000 maxinst=3 ports=6000 leaves 6000, 5001, 5002, 5003.
      std::vector<std::string> ports = splitList(opt(l, "ports"));
      if (ports.size() > SCFG_MAX_BLK_PORT) return fail(err, l, "more than 256 ports");
      for (size_t i = 0; i < ports.size(); ++i)
        if (!num(ports[i], 0, 65535, &b.mPort[i])) return fail(err, l, "bad port");
      if (blkIdx.count(b.mID)) return fail(err, l, "duplicate block id");
      blkIdx[b.mID] = static_cast<int>(topo->mBlks.size());
      topo->mBlks.push_back(b);
    } else if (kw == "inst") {
      if (!checkOpts(l, {"port", "sts", "pid", "exec", "loglevel", "logmask", "drsn", "rwho", "tmid", "stamp", "comp"},
                     err))
        return uFalse;
      if (l.mArgs.size() != 3) return fail(err, l, "inst <host-id> <block-id> <inst-id> [options]");
      InstRef r;
      xInstID i = 0;
      if (!num(l.mArgs[0], 1, CFGSHM_HOST_NUM - 1, &r.mHost)) return fail(err, l, "bad host id");
      if (!num(l.mArgs[1], 1, 255, &r.mBlk)) return fail(err, l, "bad block id");
      if (!num(l.mArgs[2], 0, 255, &i)) return fail(err, l, "bad instance id");
      // insert(...).second is false when the packed host/block/instance id was already seen.
      if (!instSeen.insert(ipcIDMake(r.mHost, r.mBlk, i).ipcid_i).second) return fail(err, l, "duplicate instance");
      r.mLine = l;
      insts.push_back(r);
    } else if (kw == "arg") {
      if (l.mArgs.size() != 3) return fail(err, l, "arg <id> <block-id> <inst-id> [text]");
      BIInfo a;
      memset(&a, 0, sizeof(a));
      if (!num(l.mArgs[0], 0, 65535, &a.mID) || !num(l.mArgs[1], 1, 255, &a.mBlkID) ||
          !num(l.mArgs[2], 0, 255, &a.mInstID))
        return fail(err, l, "bad arg ids");
      if (!copyText(a.mArg, sizeof(a.mArg), l.mRest)) return fail(err, l, "argument text longer than 1023 characters");
      topo->mArgs.push_back(a);
    } else if (kw == "bfp") {
      if (!checkOpts(l, {}, err)) return uFalse;
      // The four fault procedures come in a fixed order: active, standby, active alone, standby
      // alone.
      if (l.mArgs.size() != 5) return fail(err, l, "bfp <block-id> <act> <stby> <actalone> <stbyalone>");
      BFProc f;
      memset(&f, 0, sizeof(f));
      if (!num(l.mArgs[0], 1, 255, &f.mID)) return fail(err, l, "bad block id");
      if (!enumOf(l.mArgs[1], kBfp, &f.mAct) || !enumOf(l.mArgs[2], kBfp, &f.mStby) ||
          !enumOf(l.mArgs[3], kBfp, &f.mActAlone) || !enumOf(l.mArgs[4], kBfp, &f.mStbyAlone))
        return fail(err, l, "bad fault procedure");
      topo->mBfps.push_back(f);
    } else if (kw == "shmkey" || kw == "semkey") {
      if (!checkOpts(l, {}, err)) return uFalse;
      if (l.mArgs.size() != 2) return fail(err, l, kw + " <name> <key>");
      ShmKeyInfo k;
      memset(&k, 0, sizeof(k));
      // copyText accepts empty text, so the separate empty check is what enforces at least one
      // character.
      if (!copyText(k.mName, sizeof(k.mName), l.mArgs[0]) || l.mArgs[0].empty())
        return fail(err, l, "key name must have 1..63 characters");
      if (!num(l.mArgs[1], 0, 0xFFFFFFFFull, &k.mKey)) return fail(err, l, "bad key");
      if (kw == "shmkey") {
        topo->mShmKeys.push_back(k);
      } else {
        SemKeyInfo s;
        memcpy(&s, &k, sizeof(s));
        topo->mSemKeys.push_back(s);
      }
    } else if (kw == "param") {
      if (l.mArgs.size() != 1) return fail(err, l, "param <name> [value]");
      SysParam p;
      memset(&p, 0, sizeof(p));
      if (!copyText(p.mName, sizeof(p.mName), l.mArgs[0])) return fail(err, l, "parameter name longer than 63");
      if (!copyText(p.mValue, sizeof(p.mValue), l.mRest)) return fail(err, l, "parameter value longer than 63");
      topo->mParams.push_back(p);
    } else if (kw == "hostparam") {
      if (l.mArgs.size() != 2) return fail(err, l, "hostparam <host-id> <name> [value]");
      HostParam hp;
      memset(&hp.mParam, 0, sizeof(hp.mParam));
      if (!num(l.mArgs[0], 1, CFGSHM_HOST_NUM - 1, &hp.mHostID)) return fail(err, l, "host id must be 1..127");
      if (!copyText(hp.mParam.mName, sizeof(hp.mParam.mName), l.mArgs[1])) return fail(err, l, "parameter name longer than 63");
      if (!copyText(hp.mParam.mValue, sizeof(hp.mParam.mValue), l.mRest)) return fail(err, l, "parameter value longer than 63");
      hostParams.push_back({l, hp});
    } else if (kw == "hostports") {
      if (!checkOpts(l, {}, err)) return uFalse;
      if (l.mArgs.size() != 3) return fail(err, l, "hostports <host-id> <block-id> <p0>,<p1>,..");
      HostPortsLine hp;
      hp.mLine = l;
      if (!num(l.mArgs[0], 1, CFGSHM_HOST_NUM - 1, &hp.mHost)) return fail(err, l, "host id must be 1..127");
      if (!num(l.mArgs[1], 1, 255, &hp.mBlk)) return fail(err, l, "bad block id");
      const std::vector<std::string> ports = splitList(l.mArgs[2]);
      // Between one and SCFG_MAX_BLK_PORT ports; an empty list is an error here, unlike the
      // block's optional ports.
      if (ports.empty() || ports.size() > SCFG_MAX_BLK_PORT) return fail(err, l, "1 to 256 ports");
      for (const std::string& s : ports) {
        xui16 v = 0;
        if (!num(s, 0, 65535, &v)) return fail(err, l, "bad port");
        hp.mPorts.push_back(v);
      }
      hostPorts.push_back(hp);
    } else if (kw == "linkset") {
      if (!checkOpts(l, {"mask", "ipv", "links"}, err)) return uFalse;
      if (l.mArgs.size() != 5) return fail(err, l, "linkset <id> <name> <host-id> <type> <ip> [mask=] [ipv=] [links=]");
      LinkSet s;
      memset(&s, 0, sizeof(s));
      if (!num(l.mArgs[0], 1, CFGSHM_LINKSET_NUM - 1, &s.mID)) return fail(err, l, "link-set id must be 1..511");
      if (!copyText(s.mName, sizeof(s.mName), l.mArgs[1])) return fail(err, l, "name longer than 63 characters");
      if (!num(l.mArgs[2], 1, CFGSHM_HOST_NUM - 1, &s.mHostID)) return fail(err, l, "bad host id");
      if (!num(l.mArgs[3], 0, 0xFFFFFFFFull, &s.mType)) return fail(err, l, "bad type");
      if (!copyText(s.mHostIP, sizeof(s.mHostIP), l.mArgs[4])) return fail(err, l, "address longer than 46");
      if (!copyText(s.mHostIPMask, sizeof(s.mHostIPMask), opt(l, "mask"))) return fail(err, l, "mask longer than 46");
      // The IP version is inferred from the host address when ipv is absent.
      if (!ipvOf(opt(l, "ipv"), l.mArgs[4], &s.mIPvMode)) return fail(err, l, "ipv must be 4, 6 or all");
      for (const std::string& k : splitList(opt(l, "links"))) {
        if (s.mLinkList.mCnt >= SCFG_MAX_LINK_STR) return fail(err, l, "more than 12 links");
        if (!copyText(s.mLinkList.mList[s.mLinkList.mCnt], SCFG_NAME_LEN, k)) return fail(err, l, "link name too long");
        s.mLinkList.mCnt++;
      }
      if (lsIdx.count(s.mID)) return fail(err, l, "duplicate link-set id");
      lsIdx[s.mID] = static_cast<int>(topo->mLinkSets.size());
      topo->mLinkSets.push_back(s);
    } else if (kw == "vcluster") {
      if (!checkOpts(l, {"type", "vservers"}, err)) return uFalse;
      if (l.mArgs.size() != 2) return fail(err, l, "vcluster <id> <name> [type=] [vservers=]");
      VClusInfo c;
      memset(&c, 0, sizeof(c));
      if (!num(l.mArgs[0], 1, 255, &c.mID)) return fail(err, l, "virtual cluster id must be 1..255");
      if (!copyText(c.mName, sizeof(c.mName), l.mArgs[1])) return fail(err, l, "name longer than 63 characters");
      if (!copyText(c.mType, sizeof(c.mType), opt(l, "type"))) return fail(err, l, "type longer than 63 characters");
      std::vector<std::string> vs = splitList(opt(l, "vservers"));
      // The list size is checked before the loop, so the mCnt index written inside it stays within
      // the list.
      if (vs.size() > SCFG_MAX_VSERV_ID_LIST) return fail(err, l, "a virtual cluster has at most 2 virtual servers");
      for (const std::string& v : vs) {
        if (!num(v, 1, 255, &c.mVServIDList.mList[c.mVServIDList.mCnt])) return fail(err, l, "bad virtual server id");
        c.mVServIDList.mCnt++;
      }
      if (vcIdx.count(c.mID)) return fail(err, l, "duplicate virtual cluster id");
      vcIdx[c.mID] = static_cast<int>(topo->mVClus.size());
      topo->mVClus.push_back(c);
      vcServers.push_back({l, vs});
    } else if (kw == "vserver") {
      if (!checkOpts(l, {"subsys"}, err)) return uFalse;
      if (l.mArgs.size() != 3) return fail(err, l, "vserver <id> <name> <host-id> [subsys=]");
      VServInfo v;
      memset(&v, 0, sizeof(v));
      if (!num(l.mArgs[0], 1, 255, &v.mID)) return fail(err, l, "virtual server id must be 1..255");
      if (!copyText(v.mName, sizeof(v.mName), l.mArgs[1])) return fail(err, l, "name longer than 63 characters");
      if (!num(l.mArgs[2], 1, CFGSHM_HOST_NUM - 1, &v.mHostID)) return fail(err, l, "bad host id");
      for (const std::string& s : splitList(opt(l, "subsys"))) {
        if (v.mSubsysIDList.mCnt >= SCFG_MAX_SUBSYS_ID_LIST) return fail(err, l, "more than 32 subsystems");
        if (!num(s, 1, 255, &v.mSubsysIDList.mList[v.mSubsysIDList.mCnt])) return fail(err, l, "bad subsystem id");
        v.mSubsysIDList.mCnt++;
      }
      if (vsIdx.count(v.mID)) return fail(err, l, "duplicate virtual server id");
      vsIdx[v.mID] = static_cast<int>(topo->mVServs.size());
      topo->mVServs.push_back(v);
    } else if (kw == "vip") {
      if (!checkOpts(l, {"mask", "ipv", "linksets"}, err)) return uFalse;
      if (l.mArgs.size() != 4) return fail(err, l, "vip <id> <name> <vcluster-id> <addr> [mask=] [ipv=] [linksets=]");
      VClusIP v;
      memset(&v, 0, sizeof(v));
      if (!num(l.mArgs[0], 1, CFGSHM_VCLUSIP_NUM - 1, &v.mID)) return fail(err, l, "virtual IP id must be 1..1023");
      if (!copyText(v.mName, sizeof(v.mName), l.mArgs[1])) return fail(err, l, "name longer than 63 characters");
      if (!num(l.mArgs[2], 1, 255, &v.mVClusID)) return fail(err, l, "bad virtual cluster id");
      if (!copyText(v.mVCIPAddr, sizeof(v.mVCIPAddr), l.mArgs[3])) return fail(err, l, "address longer than 63");
      if (!copyText(v.mVCIPMask, sizeof(v.mVCIPMask), opt(l, "mask"))) return fail(err, l, "mask longer than 63");
      if (!ipvOf(opt(l, "ipv"), l.mArgs[3], &v.mIPvMode)) return fail(err, l, "ipv must be 4, 6 or all");
      for (const std::string& s : splitList(opt(l, "linksets"))) {
        if (v.mLinkSetIDList.mCnt >= SCFG_MAX_LINKSET_ID_LIST) return fail(err, l, "too many link sets");
        if (!num(s, 1, CFGSHM_LINKSET_NUM - 1, &v.mLinkSetIDList.mList[v.mLinkSetIDList.mCnt]))
          return fail(err, l, "bad link-set id");
        v.mLinkSetIDList.mCnt++;
      }
      if (vipIdx.count(v.mID)) return fail(err, l, "duplicate virtual IP id");
      vipIdx[v.mID] = static_cast<int>(topo->mVips.size());
      topo->mVips.push_back(v);
    } else if (kw == "signature") {
      if (l.mArgs.size() != 1 || !num(l.mArgs[0], 0, ~0ull, &topo->mSignature))
        return fail(err, l, "signature <number>");
      topo->mHasSignature = uTrue;
    } else {
      // An unknown keyword ends the parse with an error rather than being skipped.
      return fail(err, l, "unknown line kind '" + kw + "'");
    }
  }

  // A host's own block ports replace the block's, for the host named like
  // this machine only (before the instances take their ports from them).
  std::string me;
  // If the name cannot be read, me stays empty; no host name parsed from a token is empty, so no
  // host-specific ports or parameters are then applied.
  localHostName(&me);
  // Every hostports line must name a defined host and block, but only lines for this machine's
  // host take effect. They replace the block's whole port table with zeros and then the listed
  // ports from index 0. This pass must run before the instance pass, which copies b.mPort[inst].
  for (const HostPortsLine& p : hostPorts) {
    if (!hostIdx.count(p.mHost)) return fail(err, p.mLine, "hostports of an undefined host");
    if (!blkIdx.count(p.mBlk)) return fail(err, p.mLine, "hostports of an undefined block");
    if (me != topo->mHosts[hostIdx[p.mHost]].mName) continue;
    BlkInfo& b = topo->mBlks[blkIdx[p.mBlk]];
    memset(b.mPort, 0, sizeof(b.mPort));
    for (size_t i = 0; i < p.mPorts.size(); ++i) b.mPort[i] = p.mPorts[i];
  }

  // Cross references, and what the instances add to their hosts.
  for (const InstRef& r : insts) {
    // Builds each instance status record from its block's settings, then lets the line's own
    // options override them.
    const Line& l = r.mLine;
    if (!hostIdx.count(r.mHost)) return fail(err, l, "instance of an undefined host");
    if (!blkIdx.count(r.mBlk)) return fail(err, l, "instance of an undefined block");
    HostInfo& h = topo->mHosts[hostIdx[r.mHost]];
    const BlkInfo& b = topo->mBlks[blkIdx[r.mBlk]];
    xInstID inst = 0;
    // Cannot fail here, because the same text passed this range check when the line was read.
    num(l.mArgs[2], 0, 255, &inst);
    BlkSts s;
    memset(&s, 0, sizeof(s));
    s.mIpcID = ipcIDMake(r.mHost, r.mBlk, inst);
    memcpy(s.mName, b.mName, sizeof(s.mName));
    s.mIsZuber = b.mIsZuber;
    s.mMaxStamp = b.mMaxStamp;
    s.mOrder = b.mOrder;
    s.mPrio = b.mPrio;
    s.mLoading = b.mLoading;
    // The default port is the block's entry at the instance index. For example, a block with
    // portbase=5000 maxinst=2 gives instance 1 port 5001 unless port= is set.
    s.mPort = b.mPort[inst];
    // Instances default to NORM status and not comp; drsn and rwho default to zero through the
    // memset.
    s.mBlkSts = BLK_NORM_STS;
    s.mComp = uFalse;
    if (!opt(l, "port").empty() && !num(opt(l, "port"), 0, 65535, &s.mPort)) return fail(err, l, "bad port");
    if (!opt(l, "sts").empty() && !enumOf(opt(l, "sts"), kSts, &s.mBlkSts)) return fail(err, l, "bad sts");
    if (!opt(l, "drsn").empty() && !enumOf(opt(l, "drsn"), kDRsn, &s.mDRsn)) return fail(err, l, "bad drsn");
    if (!opt(l, "rwho").empty() && !enumOf(opt(l, "rwho"), kRWho, &s.mRWho)) return fail(err, l, "bad rwho");
    if (!opt(l, "pid").empty() && !num(opt(l, "pid"), 0, 0x7FFFFFFFull, &s.mPid)) return fail(err, l, "bad pid");
    if (!opt(l, "tmid").empty() && !num(opt(l, "tmid"), 0, 0xFFFFFFFFull, &s.mTmID)) return fail(err, l, "bad tmid");
    if (!opt(l, "stamp").empty() && !num(opt(l, "stamp"), 0, 0xFFFFFFFFull, &s.mStamp)) return fail(err, l, "bad stamp");
    if (!opt(l, "loglevel").empty() && !num(opt(l, "loglevel"), 0, 0xFFFFFFFFull, &s.mLogLevel))
      return fail(err, l, "bad loglevel");
    if (!opt(l, "logmask").empty() && !num(opt(l, "logmask"), 0, 0xFFFFFFFFull, &s.mLogMask))
      return fail(err, l, "bad logmask");
    if (!opt(l, "comp").empty()) {
      xui32 c = 0;
      if (!num(opt(l, "comp"), 0, 1, &c)) return fail(err, l, "comp must be 0 or 1");
      s.mComp = c ? uTrue : uFalse;
    }
    if (!copyText(s.mExecCmd, sizeof(s.mExecCmd), opt(l, "exec"))) return fail(err, l, "exec text too long");
    // The host's block list gets each distinct block once, in the order of that block's first
    // instance; its instance list gets every instance.
    bool known = false;
    xui32 cnt = h.mBlkIDList.mCnt;
    for (xui32 k = 0; k < cnt; ++k)
      if (h.mBlkIDList.mList[k] == r.mBlk) known = true;
    if (!known) h.mBlkIDList.mList[h.mBlkIDList.mCnt++] = r.mBlk;
    if (h.mIpcIDList.mCnt >= SCFG_MAX_IPC_ID_LIST) return fail(err, l, "more than 4096 instances on the host");
    h.mIpcIDList.mList[h.mIpcIDList.mCnt++] = s.mIpcID;
    topo->mInsts.push_back(s);
  }
  // LinkSet records keep no line number, so this error names only the source and the link-set id.
  for (const LinkSet& s : topo->mLinkSets) {
    if (!hostIdx.count(s.mHostID)) {
      *err = std::string(srcName) + ": link set " + std::to_string(s.mID) + " names an undefined host";
      return uFalse;
    }
  }
  for (const VServInfo& v : topo->mVServs) {
    if (!hostIdx.count(v.mHostID)) {
      *err = std::string(srcName) + ": virtual server " + std::to_string(v.mID) + " names an undefined host";
      return uFalse;
    }
  }
  // The vserver ids were range-checked when the cluster line was read, so num cannot fail here;
  // only their existence is checked.
  for (const auto& vc : vcServers) {
    for (const std::string& s : vc.second) {
      xVServerID id = 0;
      num(s, 1, 255, &id);
      if (!vsIdx.count(id)) return fail(err, vc.first, "virtual cluster names an undefined virtual server");
    }
  }
  for (const VClusIP& v : topo->mVips) {
    if (!vcIdx.count(v.mVClusID)) {
      *err = std::string(srcName) + ": virtual IP " + std::to_string(v.mID) + " names an undefined virtual cluster";
      return uFalse;
    }
  }
  // A host's own parameters replace (or add to) the common ones, for the
  // host named like this machine only: every stand-in of that host, and its
  // configuration store, see the host's values.
  for (const HostParamLine& p : hostParams) {
    // Every valid hostparam is kept in mHostParams whatever its host. Only this machine's host
    // changes mParams: each same-named common parameter takes the host's value, or the parameter
    // is appended. For example, "param T 30" with "hostparam 2 T 60" on host 2 leaves T=60.
    if (!hostIdx.count(p.mHp.mHostID)) return fail(err, p.mLine, "hostparam of an undefined host");
    topo->mHostParams.push_back(p.mHp);
    if (me != topo->mHosts[hostIdx[p.mHp.mHostID]].mName) continue;
    bool replaced = false;
    for (SysParam& q : topo->mParams) {
      // Names match by exact, case-sensitive comparison, and every common entry with that name is
      // replaced.
      if (strcmp(q.mName, p.mHp.mParam.mName) != 0) continue;
      q = p.mHp.mParam;
      replaced = true;
    }
    if (!replaced) topo->mParams.push_back(p.mHp.mParam);
  }
  return true;
}
}  // namespace

// Converts parseText's bool to the Boolean type; on failure *topo may already hold some of the
// parsed records.
Boolean plsmTopoParse(const std::string& text, const char* srcName, PlsmTopo* topo, std::string* err) {
  return parseText(text, srcName, topo, err) ? uTrue : uFalse;
}

// Reads the whole file into memory and parses it with the path as the source name, so errors read
// "path:line: message".
Boolean plsmTopoLoad(const char* path, PlsmTopo* topo, std::string* err) {
  std::ifstream in(path);
  if (!in) {
    *err = std::string(path) + ": cannot open: " + strerror(errno);
    return uFalse;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return plsmTopoParse(ss.str(), path, topo, err);
}

namespace {
// Calls the given setter on mng for each record in order, passing uFalse as the second argument.
// It stops at the first record the setter does not accept, reporting the record kind and the text
// in errorData.
template <typename T>
bool storeAll(const std::vector<T>& recs, Boolean (CfgSHMMng::*set)(T, Boolean), CfgSHMMng* mng, const char* what,
              std::string* err) {
  for (const T& r : recs) {
    if ((mng->*set)(r, uFalse) != uTrue) {
      *err = std::string("cannot store ") + what + ": " + errorData.string;
      return false;
    }
  }
  return true;
}
}  // namespace

// Stores the record kinds in a fixed order: hosts, subsystems, blocks, instances, then the rest.
// The || chain stops at the first kind that fails, and nothing here undoes the records already
// stored before the failure.
Boolean plsmTopoStore(const PlsmTopo& topo, CfgSHMMng* mng, std::string* err) {
  if (!storeAll(topo.mHosts, &CfgSHMMng::mSetHostInfo, mng, "host", err) ||
      !storeAll(topo.mSubsys, &CfgSHMMng::mSetSubsysInfo, mng, "subsystem", err) ||
      !storeAll(topo.mBlks, &CfgSHMMng::mSetBlkInfo, mng, "block", err) ||
      !storeAll(topo.mInsts, &CfgSHMMng::mSetBlkSts, mng, "instance", err) ||
      !storeAll(topo.mArgs, &CfgSHMMng::mSetBII, mng, "instance argument", err) ||
      !storeAll(topo.mBfps, &CfgSHMMng::mSetBFP, mng, "fault procedure", err) ||
      !storeAll(topo.mShmKeys, &CfgSHMMng::mSetShmKeyInfo, mng, "shared-memory key", err) ||
      !storeAll(topo.mSemKeys, &CfgSHMMng::mSetSemKeyInfo, mng, "semaphore key", err) ||
      !storeAll(topo.mParams, &CfgSHMMng::mSetSysParam, mng, "system parameter", err) ||
      !storeAll(topo.mLinkSets, &CfgSHMMng::mSetLinkSet, mng, "link set", err) ||
      !storeAll(topo.mVClus, &CfgSHMMng::mSetVClusInfo, mng, "virtual cluster", err) ||
      !storeAll(topo.mVServs, &CfgSHMMng::mSetVServInfo, mng, "virtual server", err) ||
      !storeAll(topo.mVips, &CfgSHMMng::mSetVClusIP, mng, "virtual IP", err))
    return uFalse;
  return uTrue;
}
