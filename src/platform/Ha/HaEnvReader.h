// Checked reading of the topology variables, shared by the environment
// sources of the HA and IPC topologies (HaConfigEnv.cpp, IpcConfigEnv.cpp).
//
// A list variable holds item names separated by blanks; each item's value
// is read from the item variable (prefix + name), whose fields are separated
// by blanks. Every value is checked and never read past its end:
//   - an item whose variable is absent, or whose fixed fields are missing or
//     not numbers of their width, is skipped with a MIN line;
//   - a count above its list is cut to the list, and a list with fewer
//     entries than its count (or a malformed entry) keeps those read before,
//     each with a MIN line;
//   - texts longer than their field are cut with a MIN line;
//   - a table that is full ends its list with a MIN line.
// Lines go under the caller's mask, source name and class name (HaEnvLog).
#ifndef HAENVREADER_H
#define HAENVREADER_H

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HaPriv.h"
#include "ScfgId.h"
#include "UType.h"

// Who logs: mask, source file name and the class named in the lines.
struct HaEnvLog {
  xui32 mMask;
  const char* mSrc;
  const char* mCls;
};

// Blank-separated words (blanks and tabs, any number).
std::vector<std::string> haEnvSplitWords(const char* text);
// A decimal number of at most `max`; leading zeros allowed, signs not.
bool haEnvParseNum(const std::string& word, xui64 max, xui64* out);

// The fields of one item value, read in order.
class HaEnvItemReader {
 public:
  HaEnvItemReader(const HaEnvLog& log, const char* var, const char* value);

  // The next field as a number of at most max; false (logged) otherwise.
  bool mNum(xui64 max, const char* field, xui64* out);
  // The next field as text, cut to `width` bytes with its NUL.
  bool mText(char* dst, size_t width, const char* field);
  // The next field, whole.
  bool mWord(std::string* out, const char* field);
  // The next field without consuming it; false at the end.
  bool mPeek(std::string* out) const;
  // Skips one field.
  void mSkip() { ++mPos; }
  void mCopy(char* dst, size_t width, const std::string& word, const char* field);
  // A count field: cut to `room` with a line.
  bool mCount(xui32 room, const char* field, xui32* out);
  // Up to `count` numeric entries of at most max; the number read (fewer
  // than count when the value ends or an entry is malformed, with a line).
  template <typename T>
  xui32 mList(xui32 count, xui64 max, const char* field, T* out) {
    xui32 n = 0;
    for (; n < count; ++n) {
      xui64 v = 0;
      if (mPos >= mWords.size() || !haEnvParseNum(mWords[mPos], max, &v)) break;
      out[n] = static_cast<T>(v);
      ++mPos;
    }
    if (n < count) mShort(count, n, field);
    return n;
  }
  // Up to `count` text entries of `width` bytes each.
  template <size_t W>
  xui32 mTextList(xui32 count, char (*out)[W], const char* field) {
    xui32 n = 0;
    for (; n < count && mPos < mWords.size(); ++n) mCopy(out[n], W, mWords[mPos++], field);
    if (n < count) mShort(count, n, field);
    return n;
  }

 private:
  bool mMissing(const char* field);
  void mShort(xui32 count, xui32 n, const char* field);
  HaEnvLog mLog;
  const char* mVar;
  const char* mValue;
  std::vector<std::string> mWords;
  size_t mPos;
};

// Entries joined by ":" for a record line, cut at 1024 bytes (a static
// buffer that the next call overwrites).
template <typename T>
const char* haEnvJoined(const T* ids, xui32 n) {
  static char text[1024];
  HaTextBuf t(text, sizeof(text));
  t.mAddList(ids, n, ":");
  return t.mStr();
}

// Walks one list variable: its value is logged at INFO as "<logName> = %s";
// for each item name, the item variable's value goes to readItem(name, var,
// value), which answers false to end the whole walk (then false here). An
// absent item variable is skipped with a line; *count reaching room ends the
// list with a line.
template <typename ReadItem>
bool haEnvWalkList(const HaEnvLog& log, const char* listVar, const char* logName, const char* prefix, xui32 room,
                   xui32* count, ReadItem readItem) {
  const char* list = getenv(listVar);
  ULOG(L_INFO, log.mMask, log.mSrc, "%s = %s", logName, list != nullptr ? list : "(null)");
  for (const std::string& item : haEnvSplitWords(list)) {
    if (*count >= room) {
      ULOG(L_MIN, log.mMask, log.mSrc, "<%s> : %s more than %u items. the rest is left out", log.mCls, listVar, room);
      break;
    }
    char var[128];
    snprintf(var, sizeof(var), "%s%s", prefix, item.c_str());
    const char* value = getenv(var);
    if (value == nullptr) {
      ULOG(L_MIN, log.mMask, log.mSrc, "<%s> : %s is not set. item[%s] skipped", log.mCls, var, item.c_str());
      continue;
    }
    ULOG(L_INFO, log.mMask, log.mSrc, "%s = %s", var, value);
    if (!readItem(item, var, value)) return false;
  }
  return true;
}

// The readers of the four lists both environment sources hold alike, into
// any record type with the fields named below (each logs its record line
// at MIN). They fill table[*count..room-1] in list order.
template <typename T, size_t N>
constexpr xui32 haEnvRoom(const T (&)[N]) {
  return static_cast<xui32>(N);
}

// Walks a list of records: each item's record is cleared and named, then
// fill(rec, reader) reads its fields; a record counts when fill answers true.
template <typename Rec, typename Fill>
bool haEnvWalkRecords(const HaEnvLog& log, const char* listVar, const char* logName, const char* prefix, Rec* table,
                      xui32 room, xui32* count, Fill fill) {
  return haEnvWalkList(log, listVar, logName, prefix, room, count,
                       [&](const std::string& name, const char* var, const char* value) {
                         Rec& rec = table[*count];
                         memset(&rec, 0, sizeof(rec));
                         HaEnvItemReader in(log, var, value);
                         in.mCopy(rec.mName, sizeof(rec.mName), name, "name");
                         if (fill(rec, in)) (*count)++;
                         return true;
                       });
}

// "X_CLUST_L" / "C_": id, type, count, servers (mVCID, mName, mType,
// mVServerNum, mVServer).
template <typename Rec>
bool haEnvReadClusters(const HaEnvLog& log, Rec* table, xui32 room, xui32* count) {
  return haEnvWalkRecords(log, "X_CLUST_L", "X_CLUST_L", "C_", table, room, count, [&](Rec& rec, HaEnvItemReader& in) {
    xui64 id = 0;
    if (!in.mNum(0xFF, "id", &id) || !in.mText(rec.mType, sizeof(rec.mType), "type") ||
        !in.mCount(haEnvRoom(rec.mVServer), "vserver", &rec.mVServerNum))
      return false;
    rec.mVCID = static_cast<xVClustID>(id);
    rec.mVServerNum = in.mList(rec.mVServerNum, 0xFF, "vserver", rec.mVServer);
    ULOG(L_MIN, log.mMask, log.mSrc, "VCLUST : ID[%u] Name[%s] Type[%s] VSNum[%u][%s]", rec.mVCID, rec.mName,
         rec.mType, rec.mVServerNum, haEnvJoined(rec.mVServer, rec.mVServerNum));
    return true;
  });
}

// "X_SERVER_L" / "S_": id, host, count, blocks; clusterOf(vsid, &vcid)
// gives the cluster that lists the server.
template <typename Rec, typename ClusterOf>
bool haEnvReadServers(const HaEnvLog& log, Rec* table, xui32 room, xui32* count, ClusterOf clusterOf) {
  return haEnvWalkRecords(log, "X_SERVER_L", "X_SERVER_L", "S_", table, room, count, [&](Rec& rec, HaEnvItemReader& in) {
    xui64 id = 0, host = 0;
    if (!in.mNum(0xFF, "id", &id) || !in.mNum(0xFF, "host id", &host) ||
        !in.mCount(haEnvRoom(rec.mBlockID), "block", &rec.mBlockNum))
      return false;
    rec.mVSID = static_cast<xVServerID>(id);
    rec.mHostID = static_cast<xHostID>(host);
    rec.mBlockNum = in.mList(rec.mBlockNum, 0xFF, "block", rec.mBlockID);
    xVClustID vc = 0;
    if (clusterOf(rec.mVSID, &vc) == uTrue) rec.mVCID = vc;
    ULOG(L_MIN, log.mMask, log.mSrc, "VSERVER : ID[%u] Name[%s] HostID[%u] VCID[%u] BlockNum[%u][%s]", rec.mVSID,
         rec.mName, rec.mHostID, rec.mVCID, rec.mBlockNum, haEnvJoined(rec.mBlockID, rec.mBlockNum));
    return true;
  });
}

// "X_HOST_L" / "H_": id, count, blocks.
template <typename Rec>
bool haEnvReadHosts(const HaEnvLog& log, Rec* table, xui32 room, xui32* count) {
  return haEnvWalkRecords(log, "X_HOST_L", "X_HOST_L", "H_", table, room, count, [&](Rec& rec, HaEnvItemReader& in) {
    xui64 id = 0;
    if (!in.mNum(0xFF, "id", &id) || !in.mCount(haEnvRoom(rec.mBlockID), "block", &rec.mBlockNum)) return false;
    rec.mHostID = static_cast<xHostID>(id);
    rec.mBlockNum = in.mList(rec.mBlockNum, 0xFF, "block", rec.mBlockID);
    ULOG(L_MIN, log.mMask, log.mSrc, "Host : ID[%u] Name[%s] BlockNum[%u][%s]", rec.mHostID, rec.mName,
         rec.mBlockNum, haEnvJoined(rec.mBlockID, rec.mBlockNum));
    return true;
  });
}

// "X_VIP_L" / "V_": id, address, netmask, cluster, count, link sets.
template <typename Rec>
bool haEnvReadVIPs(const HaEnvLog& log, Rec* table, xui32 room, xui32* count) {
  return haEnvWalkRecords(log, "X_VIP_L", "X_VIP_L", "V_", table, room, count, [&](Rec& rec, HaEnvItemReader& in) {
    xui64 id = 0, vc = 0;
    if (!in.mNum(0xFFFFFFFFull, "id", &id) || !in.mText(rec.mIP, sizeof(rec.mIP), "address") ||
        !in.mText(rec.mNetmask, sizeof(rec.mNetmask), "netmask") || !in.mNum(0xFF, "cluster id", &vc) ||
        !in.mCount(haEnvRoom(rec.mLinkSetID), "linkset", &rec.mLinkSetNum))
      return false;
    rec.mVIPID = static_cast<xui32>(id);
    rec.mVCID = static_cast<xVClustID>(vc);
    rec.mLinkSetNum = in.mList(rec.mLinkSetNum, 0xFFFFFFFFull, "linkset", rec.mLinkSetID);
    ULOG(L_MIN, log.mMask, log.mSrc, "VIP : ID[%u] Name[%s] IP[%s] Netmask[%s] VCID[%u] LinkSetNum[%u][%s]",
         rec.mVIPID, rec.mName, rec.mIP, rec.mNetmask, rec.mVCID, rec.mLinkSetNum,
         haEnvJoined(rec.mLinkSetID, rec.mLinkSetNum));
    return true;
  });
}

#endif  // HAENVREADER_H
