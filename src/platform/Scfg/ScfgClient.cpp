// Client of the configuration store: results and their texts, the
// process-wide open state, library information, signature and loading status.
#include <cstdio>
#include <cstring>

#include "ScfgPriv.h"

namespace {

// The client's open flag; only a successful scfgOpen sets it and only a
// successful scfgClose clears it.
Boolean gIsOpen = uFalse;

// Indexed by the numeric ScfgRtn value, so entry i is the text for code i; scfgRtnText and
// scfgRtn2Str both read it with a bound of 7.
char gRtnStr[7][64] = {"SUCC", "FAIL", "NOT_OPEN", "BAD_ARG", "BAD_VAL", "NOT_EXIST", "BAD_STATE"};

// Each table is indexed by the raw stored value; tableText takes its bound from the array's first
// dimension, so adding a text only means growing that dimension.
const char gPrioStr[4][64] = {"ONES", "NORM", "MAJ", "CRI"};
const char gStsStr[5][64] = {"-", "FAIL", "WAIT", "ALVE", "NORM"};
const char gDRsnStr[7][64] = {"NONE", "MMC", "FAULT", "FAILEXEC", "TOUT", "NOCOMP", "SYSDOWN"};
const char gRWhoStr[3][64] = {"NONE", "MMC", "PLSM"};

// Returned by scfgGetLibCrtTime and scfgGetLibVersion when the caller passes no buffer; the next
// such call overwrites the text.
char gCrtTimeBuf[2048];
char gVersionBuf[2048];

// An in-range value returns the shared table entry; any other value is formatted into buf as its
// 32-bit pattern in hex, so buf must outlive the returned pointer. With a 4-entry table, 9 gives
// "0x00000009" and -1 gives "0xFFFFFFFF"; negatives are rejected before the size_t cast, so they
// cannot wrap into a large index.
template <size_t N>
const char* tableText(const char (&table)[N][64], xi32 v, ScfgNumText* buf) {
  if (v >= 0 && static_cast<size_t>(v) < N) return table[v];
  snprintf(buf->mText, ScfgNumText::SIZE, "0x%08X", static_cast<unsigned>(v));
  return buf->mText;
}

}  // namespace

const char* scfgPrioText(xi32 v, ScfgNumText* buf) { return tableText(gPrioStr, v, buf); }
const char* scfgStsText(xi32 v, ScfgNumText* buf) { return tableText(gStsStr, v, buf); }
const char* scfgDRsnText(xi32 v, ScfgNumText* buf) { return tableText(gDRsnStr, v, buf); }
const char* scfgRWhoText(xi32 v, ScfgNumText* buf) { return tableText(gRWhoStr, v, buf); }

// Same rule as tableText with the bound of 7 written out; buf is touched only for codes outside
// 0..6.
const char* scfgRtnText(ScfgRtn rtn, ScfgNumText* buf) {
  xi32 v = static_cast<xi32>(rtn);
  if (v >= 0 && v < 7) return gRtnStr[v];
  snprintf(buf->mText, ScfgNumText::SIZE, "0x%08X", static_cast<unsigned>(v));
  return buf->mText;
}

// Unlike scfgRtnText, a code outside 0..6 yields nullptr rather than hex text, and a null buf gets
// the table entry itself rather than a copy.
char* scfgRtn2Str(ScfgRtn rtn, ScfgRtnText* buf) {
  SCFG_START();
  xi32 v = static_cast<xi32>(rtn);
  if (v < 0 || v > 6) {
    SCFG_LOG(L_CRIT, "[ERR][%s]invailed rtn code (%d)", __func__, static_cast<int>(v));
    return nullptr;
  }
  if (buf == nullptr) return gRtnStr[v];
  scfgCopyField(buf->mText, gRtnStr[v], ScfgRtnText::SIZE);
  SCFG_END();
  return buf->mText;
}

// A repeated open succeeds without touching the segment again; gIsOpen is set only after mOpenSHM
// succeeds, so a failed open leaves the client closed and can be retried.
ScfgRtn scfgOpen() {
  SCFG_START();
  if (gIsOpen == uTrue) {
    SCFG_LOG(L_CRIT, "[SETUP][%s]SCFG Lib is already opened!!", __func__);
    return scfgRtnSucc;
  }
  if (gShmMng.mOpenSHM(CFGDA_APP_MODE) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]FAIL TO OPEN SCFG LIB", __func__);
    return scfgRtnFail;
  }
  gIsOpen = uTrue;
  SCFG_END();
  return scfgRtnSucc;
}

Boolean scfgIsOpen() { return gIsOpen; }

// Closing while not open reports failure, unlike a repeated scfgOpen; if mCloseSHM fails, the flag
// stays set and the client still counts as open.
ScfgRtn scfgClose() {
  SCFG_START();
  if (gIsOpen != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s]SCFG Lib is already closed", __func__);
    return scfgRtnFail;
  }
  if (gShmMng.mCloseSHM() != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s]FAIL TO CLOSE SCFG LIB", __func__);
    return scfgRtnFail;
  }
  gIsOpen = uFalse;
  SCFG_LOG(L_CRIT, "[FLOW][%s]Success to close scfg lib", __func__);
  SCFG_END();
  return scfgRtnSucc;
}

namespace {
// One text field of the segment's stamp into buf (64 bytes) or `own`.
char* libText(const char* fn, bool version, char* buf, char* own) {
  // fn is the public caller's name and only labels log lines; with a null buf the text goes into
  // `own`, a file-level buffer shared across calls.
  LibInfo info;
  if (gShmMng.mGetLibInfo(&info) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get scfg lib info", fn);
    return nullptr;
  }
  // version picks the field; every other step is shared by both public callers.
  const char* text = version ? info.mVersionStr : info.mCrtTimeStr;
  if (buf != nullptr) {
    scfgCopyField(buf, text, SCFG_NAME_LEN);
    SCFG_LOG(L_DEB2, "[DUMP][%s]%s", fn, buf);
    SCFG_LOG(L_DEB3, "<<<<< [END %s]", fn);
    return buf;
  }
  scfgCopyField(own, text, SCFG_NAME_LEN);
  SCFG_LOG(L_DEB3, "<<<<< [END %s]", fn);
  return own;
}
}  // namespace

char* scfgGetLibCrtTime(char* buf) {
  SCFG_START();
  return libText(__func__, false, buf, gCrtTimeBuf);
}

char* scfgGetLibVersion(char* buf) {
  SCFG_START();
  return libText(__func__, true, buf, gVersionBuf);
}

ScfgRtn scfgGetSignature(xui64* pSignature) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(pSignature);
  // Read into a local first so *pSignature is written only when mGetSignature succeeds.
  xui64 sig = 0;
  if (gShmMng.mGetSignature(&sig) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] get Signature Fail", __func__);
    return scfgRtnFail;
  }
  *pSignature = sig;
  SCFG_LOG(L_DEB2, "[DUMP][%s]signature:%llu", __func__, static_cast<unsigned long long>(sig));
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetLoadingStatus(Boolean* isComplete) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  // isComplete goes straight to the store; this function does no pointer check of its own on it.
  if (gShmMng.mGetLoadingStatus(isComplete) != uTrue) {
    SCFG_APPLOG(L_MIN, "<%s> : get loading status fail", __func__);
    return scfgRtnFail;
  }
  SCFG_END();
  return scfgRtnSucc;
}
