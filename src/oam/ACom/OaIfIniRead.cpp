// Readers of the link sections of OAM_CFG.ini: link type, OAM managers, the
// management interface, other OAM managers and the query servers. Every call
// forms the path again and reads the file again.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "OaIfIni.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {

const char kSrc[] = "OaIfIni";

// Longest block or host value a 64-byte field holds.
constexpr size_t kNameMax = 63;

// Values of a line as an index-addressable view of the list's tokens.
struct Values {
  // Slots past the stored values stay null, so a reader indexes only below n; the scan's minValues
  // guarantees the first four or five.
  const char* v[16] = {};
  int n = 0;  // all values, also those beyond the first 16
};

void sToValues(UCfgStrList* list, Values* out) {
  for (UCfgStrCons* c = list->head; c != nullptr; c = c->cdr, ++out->n)
    if (out->n < 16) out->v[out->n] = (c->car != nullptr && c->car->value != nullptr) ? c->car->value : "";
}

// Copies a block or host value; false (with a MIN line) when it does not fit.
bool sCopyName(char* dst, const char* value, const char* section, const char* key) {
  size_t len = strlen(value);
  // A 63-character value is copied with its terminator into the 64 bytes; 64 characters are
  // refused.
  if (len > kNameMax) {
    ULOG(L_MIN, LIBOAMA, kSrc, "value too long(%s,%s,%d)", section, key, static_cast<int>(len));
    return false;
  }
  memcpy(dst, value, len + 1);
  return true;
}

// Reads key n of a numbered section; false when the line is missing.
bool sNumbered(const char* section, int n, UCfgStrList** list) {
  char key[16];
  // Keys are the decimal line numbers "0", "1", "2" and so on.
  snprintf(key, sizeof(key), "%d", n);
  return oaIfIniGetStrList(section, key, list) == oaRtnSuccess;
}

// Block, instance, host and port: the first four values of a numbered line
// and of the OAMM_INFO lines. False when a name is too long.
bool sBlkHost(const Values& vals, const char* section, const char* key, OaIfBlkInfo* blk, OaIfHostInfo* host) {
  if (!sCopyName(blk->mName, vals.v[0], section, key)) return false;
  // atol and then a cast: "70000" gives a port of 70000 mod 65536 = 4464.
  blk->mInstId = static_cast<xui32>(atol(vals.v[1]));
  if (!sCopyName(host->mName, vals.v[2], section, key)) return false;
  host->mPort = static_cast<xui16>(atol(vals.v[3]));
  return true;
}

// The shared numbered scan: `fill` builds one entry from a line's values
// (nullptr: drop the line); entries go to the tail of the list.
template <class Rec, class Fill>
OaRtn sScan(const char* section, GenPList<Rec>* list, int minValues, const char* recName, Fill fill) {
  for (int n = 0;; ++n) {
    UCfgStrList* strs = nullptr;
    if (!sNumbered(section, n, &strs)) {
      ULOG(L_DEB2, LIBOAMA, kSrc, "getStr complete");
      break;
    }
    Values vals;
    sToValues(strs, &vals);
    char key[16];
    snprintf(key, sizeof(key), "%d", n);
    // A short line is dropped without a log, and the next number is still tried.
    if (vals.n < minValues) {
      delete strs;
      continue;
    }
    Rec* rec = new (std::nothrow) Rec();
    if (rec == nullptr) {
      ULOG(L_MIN, LIBOAMA, kSrc, "create %s fail", recName);
      delete strs;
      // An allocation failure ends the scan; entries already pushed stay.
      break;
    }
    // fill copies names and numbers into rec, so the token list can be freed before rec is kept.
    const bool ok = fill(vals, key, rec);
    delete strs;
    if (!ok) {
      delete rec;
      continue;
    }
    // The system id is read once per entry, after the line has been accepted.
    if (oaUtilGetSystemId(&rec->mSysId) != oaRtnSuccess) {
      ULOG(L_MIN, LIBOAMA, kSrc, "oaUtilGetSystemId() Fail.");
      delete rec;
      break;
    }
    // On a failed push the entry is freed and the scan goes on with the next line.
    if (list->endPush(&rec) != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "push fail");
      delete rec;
    }
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "info count:%d", list->length);
  // The count includes entries the caller's list held before the call.
  return list->length > 0 ? oaRtnSuccess : oaRtnFail;
}

}  // namespace

const char* const g_OaIfIniIfTypeStr[oaIfTypeMax] = {"IF_IPC", "IF_TCP", "IF_IPC_TCP", "IF_TCP_IPC"};

const OaIfIniMstInfo g_OaIfIniMstInfo[OA_IF_INI_MST_NUM] = {
    {"EVENT", 0x01}, {"TRACE", 0x02}, {"TEST", 0x04}, {"CONF", 0x08}, {"MSRMT", 0x10}, {"RSCMT", 0x20},
};

OaRtn oaIfIniGetStrList(const char* section, const char* key, UCfgStrList** values) {
  OaFnTrace tr(kSrc, "oaIfIniGetStrList");
  if (section == nullptr || key == nullptr || values == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(%s=null)",
         section == nullptr ? "section" : (key == nullptr ? "key" : "values"));
    return oaRtnInvalidParm;
  }
  *values = nullptr;
  UCfgStrList* list = new (std::nothrow) UCfgStrList();
  if (list == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create CfgStrList fail");
    return oaRtnFail;
  }
  char* fileName = nullptr;
  // Separators are blanks and tabs only, without the '=' that the [GENERAL] reader adds.
  if (oaIfIniGetCfgFileName(&fileName) != oaRtnSuccess || uCfgGetStrs(fileName, section, key, list, " \t") == 0) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "getStr fail(%s,%s)", section, key);
    delete list;
    return oaRtnFail;
  }
  *values = list;
  return tr.end(oaRtnSuccess);
}

xui32 oaIfIniGetMstMask(const char* word) {
  if (word == nullptr) return 0;
  // Exact comparison: "event" yields 0, as an unknown word does.
  for (const OaIfIniMstInfo& m : g_OaIfIniMstInfo)
    if (strcmp(word, m.mWord) == 0) return m.mMask;
  return 0;
}

OaRtn oaIfIniGetIfType(OaIfType* pIfType) {
  OaFnTrace tr(kSrc, "oaIfIniGetIfType");
  if (pIfType == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pIfType=null)");
    return oaRtnInvalidParm;
  }
  char* fileName = nullptr;
  char word[OA_IF_INI_VALUE_SIZE];
  if (oaIfIniGetCfgFileName(&fileName) != oaRtnSuccess ||
      uCfgGetStr(fileName, "IF_INFO", "IF_TYPE", word, sizeof(word), " \t") == 0) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "getStr fail");
    return oaRtnFail;
  }
  // The word's index is the type: "IF_TCP_IPC" at index 3 gives the fourth OaIfType value.
  for (int t = 0; t < oaIfTypeMax; ++t) {
    if (strcmp(word, g_OaIfIniIfTypeStr[t]) == 0) {
      *pIfType = static_cast<OaIfType>(t);
      return tr.end(oaRtnSuccess);
    }
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "unknown if-type(%s)", word);
  return oaRtnFail;
}

OaRtn oaIfIniGetOamcInfo(OaIfIniOamcInfoList* pInfoList) {
  OaFnTrace tr(kSrc, "oaIfIniGetOamcInfo");
  if (pInfoList == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pInfoList=null)");
    return oaRtnInvalidParm;
  }
  return tr.end(sScan(
      "OAMC_INFO", pInfoList, 4, "OaIfIniOamcInfo", [](const Values& vals, const char* key, OaIfIniOamcInfo* rec) {
        if (!sBlkHost(vals, "OAMC_INFO", key, &rec->mBlkInfo, &rec->mHostInfo)) return false;
        // Library words start at the fifth value and stop at the sixteenth. mMstMask starts at 0
        // because new Rec() value-initializes, so "EVENT CONF" gives 0x01 | 0x08 = 0x09, and
        // unknown or repeated words change nothing.
        for (int i = 4; i < vals.n && i < 16; ++i) rec->mMstMask |= oaIfIniGetMstMask(vals.v[i]);
        return true;
      }));
}

OaRtn oaIfIniGetOammInfo(OaIfIniOammInfoList* pInfoList) {
  OaFnTrace tr(kSrc, "oaIfIniGetOammInfo");
  if (pInfoList == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pInfoList=null)");
    return oaRtnInvalidParm;
  }
  return tr.end(sScan(
      "OAMM_INFO", pInfoList, 5, "OaIfIniConnInfo", [](const Values& vals, const char* key, OaIfIniConnInfo* rec) {
        if (!sBlkHost(vals, "OAMM_INFO", key, &rec->mBlkInfo, &rec->mHostInfo)) return false;
        // Only the low 8 bits survive: a host id of "300" is stored as 44.
        rec->mHostId = static_cast<xui8>(atol(vals.v[4]));
        return true;
      }));
}

OaRtn oaIfIniGetOmifInfo(OaIfIniConnInfo* pConnInfo) {
  OaFnTrace tr(kSrc, "oaIfIniGetOmifInfo");
  if (pConnInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pConnInfo=null)");
    return oaRtnInvalidParm;
  }
  UCfgStrList* strs = nullptr;
  if (oaIfIniGetStrList("OMIF_INFO", "OMIF", &strs) != oaRtnSuccess) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "get StrList fail");
    return oaRtnFail;
  }
  Values vals;
  sToValues(strs, &vals);
  // The block name is written even when the values that follow are rejected.
  snprintf(pConnInfo->mBlkInfo.mName, sizeof(pConnInfo->mBlkInfo.mName), "%s", "OMIF");
  OaRtn rtn = oaRtnFail;
  if (vals.n >= 1) pConnInfo->mBlkInfo.mInstId = static_cast<xui32>(atol(vals.v[0]));
  // The host is copied only with at least two values and a short enough name; the port and system
  // id need a third value.
  if (vals.n >= 2 && sCopyName(pConnInfo->mHostInfo.mName, vals.v[1], "OMIF_INFO", "OMIF") && vals.n >= 3) {
    pConnInfo->mHostInfo.mPort = static_cast<xui16>(atol(vals.v[2]));
    if (oaUtilGetSystemId(&pConnInfo->mSysId) == oaRtnSuccess)
      rtn = oaRtnSuccess;
    else
      ULOG(L_MIN, LIBOAMA, kSrc, "oaUtilGetSystemId() Fail.");
  }
  delete strs;
  // The end trace is logged only on success.
  if (rtn != oaRtnSuccess) return rtn;
  return tr.end(rtn);
}

OaRtn oaIfIniGetCsmInfo(OaIfIniCsmType type, OaIfHostInfo* pHostInfo) {
  OaFnTrace tr(kSrc, "oaIfIniGetCsmInfo");
  if (pHostInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pHostInfo=null)");
    return oaRtnInvalidParm;
  }
  // Every type other than oaIfIniCsmTypeOamm, out-of-range values included, reads key OAMA.
  const char* key = (type == oaIfIniCsmTypeOamm) ? "OAMM" : "OAMA";
  UCfgStrList* strs = nullptr;
  if (oaIfIniGetStrList("CSM_INFO", key, &strs) != oaRtnSuccess) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "get strList fail");
    return oaRtnFail;
  }
  Values vals;
  sToValues(strs, &vals);
  OaRtn rtn = oaRtnFail;
  // A too-long host refuses the entry before the port is looked at.
  if (vals.n >= 1 && sCopyName(pHostInfo->mName, vals.v[0], "CSM_INFO", key) && vals.n >= 2) {
    pHostInfo->mPort = static_cast<xui16>(atol(vals.v[1]));
    rtn = oaRtnSuccess;
  }
  delete strs;
  if (rtn != oaRtnSuccess) return rtn;
  return tr.end(rtn);
}
