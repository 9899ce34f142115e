/*
 * Loads provisioned rows into the shared-memory table sets of the system parameters and the fail
 * codes, and sets or shows overload fields in the overload segment. The check step refuses the
 * whole set when a VCID or a key cannot be stored; the build step then removes a stale segment,
 * opens and formats it, applies the rows and marks it complete. Applying walks each cluster's
 * tables until each table holds exactly that cluster's wanted rows, clearing or deleting the rest.
 * Failures go into one err string, where the first reason is kept and work goes on. gSysParaShm,
 * gFailCodeShm and the overload globals point at whatever was built until the matching remove
 * call.
 */
#include "CdhLoad.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "CcCfgApp.h"

namespace {

// Cluster ids come out once each, in first-seen order, so ids 3, 5, 3 give {3, 5}.
std::vector<xui32> sClusters(const T_GenShm* shm) {
  std::vector<xui32> out;
  for (xui32 i = 0; i < shm->mClustCnt; ++i) {
    bool seen = false;
    for (xui32 c : out) seen = seen || c == shm->mClustIds[i];
    if (!seen) out.push_back(shm->mClustIds[i]);
  }
  return out;
}

// Only the first reason is stored, so callers can keep going after a failure and still report the
// earliest cause.
void sFail(std::string* err, const std::string& why) {
  if (err->empty()) *err = why;
}

// The message ends with errorData.string, so it must be built right after the failing table call,
// before that text is overwritten.
std::string sWhere(const CdhRow& r, xui32 clust) {
  return std::string(cdhTblName(r.mTbl)) + (r.mLine > 0 ? " (line " + std::to_string(r.mLine) + ")" : "") +
         " cluster " + std::to_string(clust) + ": " + errorData.string;
}

// The row a cluster should hold for each key: its own VCID's row wins over
// a VCID 0 row.
template <class Key>
std::map<Key, const CdhRow*> sWanted(const std::vector<CdhRow>& rows, CdhTbl tbl, xui32 clust,
                                     Key (*keyOf)(const CdhRow&)) {
  // VCID 0 rows go in on the first pass and the cluster's own rows on the second, so for a key
  // with rows under VCID 0 and VCID 7, cluster 7 gets its own row and cluster 2 gets the VCID 0
  // row. Within one pass a later row with the same key wins. The map points into rows, so rows
  // must outlive it.
  std::map<Key, const CdhRow*> want;
  for (int pass = 0; pass < 2; ++pass)
    for (const CdhRow& r : rows)
      if (r.mTbl == tbl && ((pass == 0 && r.mVcid == 0) || (pass == 1 && r.mVcid == clust))) want[keyOf(r)] = &r;
  return want;
}

xi64 sUidOf(const CdhRow& r) { return r.mUid; }

// Every slot from 0 to cap-1 is visited in each cluster: a slot with no wanted row is reset if
// used, a used slot with a wanted row is modified, and an unused one is set. Failures are recorded
// and the walk goes on.
template <class T, class R>
void sApplyUId(T* table, xui32 cap, const std::vector<CdhRow>& rows, CdhTbl tbl, const std::vector<xui32>& clusters,
               std::string* err) {
  if (table == nullptr) return sFail(err, std::string(cdhTblName(tbl)) + ": no table");
  for (xui32 clust : clusters) {
    auto want = sWanted<xi64>(rows, tbl, clust, sUidOf);
    for (xi32 uid = 0; uid < static_cast<xi32>(cap); ++uid) {
      auto it = want.find(uid);
      const Boolean used = table->mIsUsed(clust, uid);
      if (it == want.end()) {
        if (used == uTrue && table->mReset(clust, uid) != uTrue) sFail(err, std::string("reset: ") + errorData.string);
        continue;
      }
      const R* rec = reinterpret_cast<const R*>(it->second->mRec.data());
      Boolean ok = used == uTrue ? table->mModify(clust, uid, rec, nullptr)
                                 : (table->mSet(clust, uid, rec, nullptr) != nullptr ? uTrue : uFalse);
      if (ok != uTrue) sFail(err, sWhere(*it->second, clust));
    }
  }
}

// The key is taken as the raw sizeof(K) bytes that make fills in, so keys compare and hash byte
// for byte.
template <class K, class R>
std::string sKeyBytes(const CdhRow& r, void (*make)(const R*, K*)) {
  K key;
  make(reinterpret_cast<const R*>(r.mRec.data()), &key);
  return std::string(reinterpret_cast<const char*>(&key), sizeof(key));
}

std::string sHomeKey(const CdhRow& r) { return sKeyBytes<T_homeDomainKey, R_CSCF_HOME_DOMAIN>(r, ccMakeHomeDomainKey); }
std::string sPeerKey(const CdhRow& r) { return sKeyBytes<T_diaPeerKey, R_CSCF_DIA_PEER>(r, ccMakeDiaPeerKey); }

// For each cluster, the held keys are gathered first, then keys not wanted are deleted, and then
// wanted keys are updated where held or inserted where new.
template <class T, class R>
void sApplyHash(T* table, const std::vector<CdhRow>& rows, CdhTbl tbl, const std::vector<xui32>& clusters,
                std::string (*keyOf)(const CdhRow&), std::string* err) {
  if (table == nullptr) return sFail(err, std::string(cdhTblName(tbl)) + ": no table");
  for (xui32 clust : clusters) {
    auto want = sWanted<std::string>(rows, tbl, clust, keyOf);
    // Keys held now, taken before anything is deleted.
    std::set<std::string> held;
    // The walk starts from a rewound position so it covers every key of the cluster.
    table->mRewind(clust, nullptr, 0);
    char* key = nullptr;
    xui32 keySize = 0;
    R* base = nullptr;
    // A stored key size is not trusted beyond the table's key length.
    while (table->mNext(clust, &key, &keySize, &base, nullptr, nullptr) == uTrue)
      if (key != nullptr && keySize <= table->mShmVC[0]->mHead->mKeyLen) held.insert(std::string(key, keySize));
    // A failed delete is recorded, and the rest of the keys are still tried.
    for (const std::string& k : held) {
      if (want.count(k) != 0) continue;
      if (table->mDelete(clust, k.data(), static_cast<xui32>(k.size()), nullptr) != uTrue)
        sFail(err, std::string("delete: ") + errorData.string);
    }
    for (const auto& w : want) {
      const R* rec = reinterpret_cast<const R*>(w.second->mRec.data());
      const xui32 size = static_cast<xui32>(w.first.size());
      Boolean ok;
      // Whether a key is held decides between update and insert, because inserting a key that is
      // already held would not replace its record.
      if (held.count(w.first) != 0)
        ok = table->mUpdate(clust, w.first.data(), size, rec, nullptr, nullptr);
      else
        ok = table->mInsert(clust, w.first.data(), size, rec, nullptr, nullptr) != nullptr ? uTrue : uFalse;
      if (ok != uTrue) sFail(err, sWhere(*w.second, clust));
    }
  }
}

// Nulling the member after delete lets a second removal, or a later null check, see that the
// object is gone.
template <class T>
void sFree(T*& p) {
  delete p;
  p = nullptr;
}

}  // namespace

namespace {

// Rows that cannot be stored refuse the whole set before anything changes:
// an unknown VCID, or a key outside its id table. Only the rows of the
// tables [first, last) are looked at.
bool sCheck(const std::vector<CdhRow>& rows, const std::vector<xui32>& clusters, CdhTbl first, CdhTbl last,
            std::string* err) {
  // Caps are indexed by CdhTbl, so their order must follow the enum. A zero cap skips the key
  // range check for that table.
  static const xui32 kCaps[CdhTbl_COUNT] = {
      CC_SYSTEM_INFO_MAX, CC_TIMER_INFO_MAX, CC_AUTH_DATA_MAX,       CC_LD_INFO_MAX, CC_OVLD_CONF_MAX, CC_NUM_PLAN_MAX,
      0,                  0,                 CC_FAIL_CODE_MAX,       CC_Q850_CAUSE_MAX, CC_SIP_STATUS_CODE_MAX, 0};
  for (const CdhRow& r : rows) {
    if (r.mTbl < first || r.mTbl >= last) continue;
    // Unlike sWhere, this prefix prints the line even when it is 0.
    const std::string where = std::string(cdhTblName(r.mTbl)) + " (line " + std::to_string(r.mLine) + "): ";
    bool known = r.mVcid == 0;
    for (xui32 c : clusters) known = known || c == r.mVcid;
    if (!known) sFail(err, where + "VCID " + std::to_string(r.mVcid) + " is not a cluster of LCDH on this host");
    // With a cap of N, keys -1 and N are refused and 0 through N-1 pass.
    if (kCaps[r.mTbl] != 0 && (r.mUid < 0 || r.mUid >= static_cast<xi64>(kCaps[r.mTbl])))
      sFail(err, where + "key " + std::to_string(r.mUid) + " outside 0.." + std::to_string(kCaps[r.mTbl] - 1));
  }
  // Callers clear err before calling, so an empty err means every row passed.
  return err->empty();
}

// The steps of a segment's set-up as master, with the init word set right
// after the open and cleared when the rows are in: remove a stale segment
// when asked, open, format every table, load. Seg has the per-table steps
// mAddTables and mInitTables; objs lists its table objects after them.
template <class Seg, class Objs, class Apply>
bool sBuild(Seg* shm, key_t key, bool removeStale, Objs objs, Apply apply, std::string* err) {
  // shmget with size 0 and no flags only looks up an existing segment, and IPC_RMID marks it for
  // removal, so the open below starts from a new segment.
  if (removeStale) {
    const int id = shmget(key, 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }
  shm->SetKey(key);
  if (shm->chkCluster("LCDH") != uTrue) {
    *err = "no cluster of block LCDH on this host (HA library)";
    return false;
  }
  // Tables are added before the segment is attached.
  shm->mAddTables();
  if (shm->AttachShm() != uTrue) {
    *err = "cannot open the segment (key " + std::to_string(key) + ")";
    return false;
  }
  // The init word is set straight after the open and cleared only by mSetInitComplete, so a build
  // that stops part way leaves it set.
  shm->mSetInitSts();
  // errorData is cleared so that a reason reported below comes from this set-up and not from
  // earlier calls.
  errorData.string[0] = '\0';
  shm->mInitTables();
  for (void* o : objs(shm)) {
    if (o == nullptr) {
      *err = std::string("table set-up failed: ") + errorData.string;
      return false;
    }
  }
  // Each table's header is found at its offset inside the segment and must report formatting done
  // before any row is applied.
  for (int i = 0; i < shm->countall; ++i) {
    const GenTableInfo* head = reinterpret_cast<const GenTableInfo*>(shm->shmPtr + shm->tblShm[i].OffSet);
    if (head->mLoadIsComplete() != uTrue) {
      *err = std::string("table ") + std::to_string(shm->tblShm[i].TbId) + " not formatted: " + errorData.string;
      return false;
    }
  }
  // When applying fails, this returns before the init word is cleared.
  if (!apply(shm)) return false;
  shm->mSetInitComplete();
  return true;
}

// The key is the fixed CC_ANNM_KEY_LEN bytes of the C_ANNM_ID field, read straight out of the
// record image.
std::string sAnnmKey(const CdhRow& r) {
  return std::string(r.mRec.data() + offsetof(R_CSCF_ANNM_CODE, C_ANNM_ID), CC_ANNM_KEY_LEN);
}

}  // namespace

// This checks rows of every table against the segment's clusters and writes nothing.
bool cdhCheckRows(const T_GenShm* shm, const std::vector<CdhRow>& rows, std::string* err) {
  err->clear();
  return sCheck(rows, sClusters(shm), CdhTbl_SYSTEM_INFO, CdhTbl_COUNT, err);
}

// Only the system-parameter tables, from CdhTbl_SYSTEM_INFO up to CdhTbl_FIRST_FAIL, are checked.
// After the check passes, all eight tables are applied even if one fails, and only the first
// reason is kept.
bool cdhApply(T_SysParaShm* shm, const std::vector<CdhRow>& rows, std::string* err) {
  err->clear();
  const std::vector<xui32> clusters = sClusters(shm);
  if (!sCheck(rows, clusters, CdhTbl_SYSTEM_INFO, CdhTbl_FIRST_FAIL, err)) return false;
  sApplyUId<R_CSCF_SYSTEM_INFOShmUId, R_CSCF_SYSTEM_INFO>(shm->mR_SYSTEM_INFOUId, CC_SYSTEM_INFO_MAX, rows,
                                                          CdhTbl_SYSTEM_INFO, clusters, err);
  sApplyUId<R_CSCF_TIMER_INFOShmUId, R_CSCF_TIMER_INFO>(shm->mR_TIMER_INFOUId, CC_TIMER_INFO_MAX, rows,
                                                        CdhTbl_TIMER_INFO, clusters, err);
  sApplyUId<R_CSCF_AUTH_DATAShmUId, R_CSCF_AUTH_DATA>(shm->mR_AUTH_DATAUId, CC_AUTH_DATA_MAX, rows, CdhTbl_AUTH_DATA,
                                                      clusters, err);
  sApplyUId<R_CSCF_LD_INFOShmUId, R_CSCF_LD_INFO>(shm->mR_LD_INFOUId, CC_LD_INFO_MAX, rows, CdhTbl_LD_INFO, clusters,
                                                  err);
  sApplyUId<R_CSCF_OVLD_CONFShmUId, R_CSCF_OVLD_CONF>(shm->mR_OVLD_CONFUId, CC_OVLD_CONF_MAX, rows, CdhTbl_OVLD_CONF,
                                                      clusters, err);
  sApplyUId<R_CSCF_NUM_PLANShmUId, R_CSCF_NUM_PLAN>(shm->mR_NUM_PLANUId, CC_NUM_PLAN_MAX, rows, CdhTbl_NUM_PLAN,
                                                    clusters, err);
  sApplyHash<R_CSCF_HOME_DOMAINShmHash, R_CSCF_HOME_DOMAIN>(shm->mR_HOME_DOMAINHash, rows, CdhTbl_HOME_DOMAIN,
                                                            clusters, sHomeKey, err);
  sApplyHash<R_CSCF_DIA_PEERShmHash, R_CSCF_DIA_PEER>(shm->mR_DIA_PEERHash, rows, CdhTbl_DIA_PEER, clusters, sPeerKey,
                                                      err);
  return err->empty();
}

// This does the same for the four fail-code tables, the range from CdhTbl_FIRST_FAIL to
// CdhTbl_COUNT.
bool cdhApplyFailCode(T_FailCodeShm* shm, const std::vector<CdhRow>& rows, std::string* err) {
  err->clear();
  const std::vector<xui32> clusters = sClusters(shm);
  if (!sCheck(rows, clusters, CdhTbl_FIRST_FAIL, CdhTbl_COUNT, err)) return false;
  sApplyUId<R_CSCF_FAIL_CODEShmUId, R_CSCF_FAIL_CODE>(shm->mR_FAIL_CODEUId, CC_FAIL_CODE_MAX, rows, CdhTbl_FAIL_CODE,
                                                      clusters, err);
  sApplyUId<R_CSCF_Q850_CAUSEShmUId, R_CSCF_Q850_CAUSE>(shm->mR_Q850_CAUSEUId, CC_Q850_CAUSE_MAX, rows,
                                                        CdhTbl_Q850_CAUSE, clusters, err);
  sApplyUId<R_CSCF_SIP_STATUS_CODEShmUId, R_CSCF_SIP_STATUS_CODE>(shm->mR_SIP_STATUS_CODEUId, CC_SIP_STATUS_CODE_MAX,
                                                                  rows, CdhTbl_SIP_STATUS_CODE, clusters, err);
  sApplyHash<R_CSCF_ANNM_CODEShmHash, R_CSCF_ANNM_CODE>(shm->mR_CSCF_ANNM_CODEHash, rows, CdhTbl_ANNM_CODE, clusters,
                                                        sAnnmKey, err);
  return err->empty();
}

// The segment key comes from the system parameter, with the default if it is not set. gSysParaShm
// points at the new object before the build. On failure cdhRemove frees the object and clears that
// global; on success the caller owns *out and releases it with cdhRemove.
bool cdhBuild(bool removeStale, const std::vector<CdhRow>& rows, T_SysParaShm** out, std::string* err) {
  const key_t key = static_cast<key_t>(ccGetShmFromSysParam("CSCF_SYS_PARAM_SHMKEY", CC_SYS_PARAM_SHMKEY_DEF));
  T_SysParaShm* shm = new T_SysParaShm(nullptr, nullptr, uTrue);
  gSysParaShm = shm;
  auto objs = [](T_SysParaShm* s) {
    return std::vector<void*>{s->mR_SYSTEM_INFOUId, s->mR_TIMER_INFOUId, s->mR_AUTH_DATAUId, s->mR_LD_INFOUId,
                              s->mR_OVLD_CONFUId,   s->mR_NUM_PLANUId,   s->mR_HOME_DOMAINHash, s->mR_DIA_PEERHash};
  };
  // The apply lambda captures rows and err by reference, so its reason lands in the caller's err.
  if (!sBuild(shm, key, removeStale, objs, [&](T_SysParaShm* s) { return cdhApply(s, rows, err); }, err)) {
    cdhRemove(shm);
    return false;
  }
  *out = shm;
  return true;
}

bool cdhBuildFailCode(bool removeStale, const std::vector<CdhRow>& rows, T_FailCodeShm** out, std::string* err) {
  const key_t key = static_cast<key_t>(ccGetShmFromSysParam("CSCF_FAIL_CODE_SHMKEY", CC_FAIL_CODE_SHMKEY_DEF));
  T_FailCodeShm* shm = new T_FailCodeShm(nullptr, nullptr, uTrue);
  gFailCodeShm = shm;
  auto objs = [](T_FailCodeShm* s) {
    return std::vector<void*>{s->mR_FAIL_CODEUId, s->mR_Q850_CAUSEUId, s->mR_SIP_STATUS_CODEUId,
                              s->mR_CSCF_ANNM_CODEHash};
  };
  if (!sBuild(shm, key, removeStale, objs, [&](T_FailCodeShm* s) { return cdhApplyFailCode(s, rows, err); }, err)) {
    cdhRemoveFailCode(shm);
    return false;
  }
  *out = shm;
  return true;
}

// The eight table objects are freed before the segment object, and the global is cleared only when
// it still points at this object.
void cdhRemove(T_SysParaShm* shm) {
  if (shm == nullptr) return;
  sFree(shm->mR_SYSTEM_INFOUId);
  sFree(shm->mR_TIMER_INFOUId);
  sFree(shm->mR_AUTH_DATAUId);
  sFree(shm->mR_LD_INFOUId);
  sFree(shm->mR_OVLD_CONFUId);
  sFree(shm->mR_NUM_PLANUId);
  sFree(shm->mR_HOME_DOMAINHash);
  sFree(shm->mR_DIA_PEERHash);
  if (gSysParaShm == shm) gSysParaShm = nullptr;
  delete shm;
}

void cdhRemoveFailCode(T_FailCodeShm* shm) {
  if (shm == nullptr) return;
  sFree(shm->mR_FAIL_CODEUId);
  sFree(shm->mR_Q850_CAUSEUId);
  sFree(shm->mR_SIP_STATUS_CODEUId);
  sFree(shm->mR_CSCF_ANNM_CODEHash);
  if (gFailCodeShm == shm) gFailCodeShm = nullptr;
  delete shm;
}

namespace {

// A name paired with a pointer to a 32-bit member of T_OVLD_BCM lets one table drive both parsing
// and printing.
struct OvldField {
  const char* mName;
  xui32 T_OVLD_BCM::*mField;
};
// These are the only names cdhSetOvld accepts.
const OvldField kOvldFields[] = {
    {"mCPS", &T_OVLD_BCM::mCPS},           {"mRPS", &T_OVLD_BCM::mRPS},       {"mmiCPS", &T_OVLD_BCM::mmiCPS},
    {"mmiRPS", &T_OVLD_BCM::mmiRPS},       {"mCpuGRADE", &T_OVLD_BCM::mCpuGRADE}, {"mMinGap", &T_OVLD_BCM::mMinGap},
    {"mMajGap", &T_OVLD_BCM::mMajGap},     {"mCriGap", &T_OVLD_BCM::mCriGap},
};
// Counters are printed by cdhShowOvld but cannot be set.
const OvldField kOvldCounters[] = {
    {"secCallAttemptCount", &T_OVLD_BCM::secCallAttemptCount}, {"secCallPassCount", &T_OVLD_BCM::secCallPassCount},
    {"CallAttemptCount", &T_OVLD_BCM::CallAttemptCount},       {"CallPassCount", &T_OVLD_BCM::CallPassCount},
    {"RegisterAttemptCount", &T_OVLD_BCM::RegisterAttemptCount}, {"RegisterPassCount", &T_OVLD_BCM::RegisterPassCount},
    {"peakCps", &T_OVLD_BCM::peakCps},
};

}  // namespace

// A stale segment is removed by key as in sBuild. If set-up fails, cdhRemoveOvld clears the
// overload globals and frees whatever was made.
bool cdhBuildOvld(bool removeStale, std::string* err) {
  const key_t key = static_cast<key_t>(ccGetShmFromSysParam("CSCF_OVLD", CC_OVLD_SHMKEY_DEF));
  if (removeStale) {
    const int id = shmget(key, 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }
  if (ccInitOvldShm(nullptr, uTrue) != uTrue) {
    *err = std::string("overload segment set-up failed (key ") + std::to_string(key) + "): " + errorData.string;
    cdhRemoveOvld();
    return false;
  }
  return true;
}

// Tokens are space-separated "name=value" pairs, and every token is parsed before any write, so
// one bad token leaves all fields unchanged. For example, "mCPS=100 mMinGap=0x10" sets 100 and 16,
// since base 0 accepts hex and octal. A repeated name is applied in order, so the last value wins.
bool cdhSetOvld(const std::string& fields, std::string* err) {
  if (g_BCMOVLD == nullptr || g_OVLDLOCK == nullptr) {
    *err = "no overload segment";
    return false;
  }
  std::vector<std::pair<const OvldField*, xui32>> sets;
  size_t at = 0;
  while (at < fields.size()) {
    // When no space is left, find gives npos and min clamps it to the end of the text.
    const size_t end = std::min(fields.find(' ', at), fields.size());
    const std::string tok = fields.substr(at, end - at);
    at = end + 1;
    // Repeated, leading or trailing spaces give empty tokens, which are skipped.
    if (tok.empty()) continue;
    const size_t eq = tok.find('=');
    const OvldField* f = nullptr;
    for (const OvldField& o : kOvldFields)
      if (eq != std::string::npos && tok.compare(0, eq, o.mName) == 0 && strlen(o.mName) == eq) f = &o;
    if (f == nullptr) {
      *err = "unknown field " + tok;
      return false;
    }
    char* stop = nullptr;
    const std::string v = tok.substr(eq + 1);
    errno = 0;
    const unsigned long long n = strtoull(v.c_str(), &stop, 0);
    // strtoull accepts a leading '-' and negates the result, so it is refused explicitly. Values
    // above 0xFFFFFFFF, an empty value, trailing characters and an overflow reported through errno
    // are also refused.
    if (v.empty() || *stop != '\0' || errno != 0 || v[0] == '-' || n > 0xFFFFFFFFull) {
      *err = "not a 32-bit number: " + tok;
      return false;
    }
    sets.push_back({f, static_cast<xui32>(n)});
  }
  // All parsed values are written under the segment lock, so readers taking the lock see either
  // none or all of them.
  g_OVLDLOCK->lock.mLock();
  for (const auto& p : sets) g_BCMOVLD->*(p.first->mField) = p.second;
  g_OVLDLOCK->lock.mUnlock();
  return true;
}

// The segment is read under the lock into "name=value" pairs: the settable fields, then the
// counters, then the two flags. With no segment the result is an empty string.
std::string cdhShowOvld() {
  if (g_BCMOVLD == nullptr || g_OVLDLOCK == nullptr) return "";
  std::string out;
  g_OVLDLOCK->lock.mLock();
  for (const OvldField& o : kOvldFields) out += std::string(o.mName) + "=" + std::to_string(g_BCMOVLD->*o.mField) + " ";
  for (const OvldField& o : kOvldCounters)
    out += std::string(o.mName) + "=" + std::to_string(g_BCMOVLD->*o.mField) + " ";
  out += "mOverloadCall_Flag=" + std::to_string(g_BCMOVLD->mOverloadCall_Flag);
  out += " mOverloadRegi_Flag=" + std::to_string(g_BCMOVLD->mOverloadRegi_Flag);
  g_OVLDLOCK->lock.mUnlock();
  return out;
}

// The globals are cleared before the objects are freed, and a missing segment object just returns.
void cdhRemoveOvld() {
  T_ovldShm* shm = g_ovldShm;
  g_BCMOVLD = nullptr;
  g_OVLDLOCK = nullptr;
  g_ovldShm = nullptr;
  if (shm == nullptr) return;
  sFree(shm->mOVLD_BCM);
  sFree(shm->mOVLD_LOCK);
  delete shm;
}
