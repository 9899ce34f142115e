/*
 * Turns the text rows of a provisioning file into raw record images for the twelve tables, each
 * row a `CdhRow` holding the image plus its VCID and id-table key. Each table is described by a
 * static `Field` list giving name, offset, kind and width, and `kTables` (indexed by `CdhTbl`)
 * ties a table name to its record size, field list and key field. `cdhParseLine` splits a line
 * into tokens, writes each FIELD=value into a zero-filled image through `sSetField`, and hands the
 * image to `cdhRowOf` to derive VCID and uid. `cdhParseFile` runs it over a file, and `cdhMerge`
 * overlays file rows on the built-in rows of `cdhDefaultRows` by table, VCID and key.
 */
#include "CdhProv.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "CcFailCode.h"
#include "CcSysParaRec.h"
#include "CscfComENUM.h"

namespace {

// How a value is parsed and how many bytes it occupies in the record; kEnum and kBool are stored
// as 4-byte integers.
enum Kind { kU8, kU16, kU32, kEnum, kBool, kText };

struct Field {
  const char* mName;
  // Byte offset of the field inside its record, from offsetof.
  size_t mOff;
  Kind mKind;
  size_t mSize;       // text bytes (with the NUL)
  const char* mEnum;  // enumeration type name
};

// One table's layout; its index in `kTables` must equal its `CdhTbl` value, since rows are looked
// up by that enum.
struct Table {
  const char* mName;
  size_t mRecSize;
  const Field* mFields;
  size_t mFieldCnt;
  // When set, it must name a field of the same table: `cdhRowOf` reads the uid from that field's
  // offset and size without checking the lookup result.
  const char* mKey;  // key field of an id table, null for a hash table
};

// The stringised member name becomes the field name accepted in the file, so a file field must be
// spelled exactly as the record member.
#define F_U8(R, f) {#f, offsetof(R, f), kU8, 1, nullptr}
#define F_U16(R, f) {#f, offsetof(R, f), kU16, 2, nullptr}
#define F_U32(R, f) {#f, offsetof(R, f), kU32, 4, nullptr}
#define F_ENUM(R, f, E) {#f, offsetof(R, f), kEnum, 4, #E}
#define F_BOOL(R, f) {#f, offsetof(R, f), kBool, 4, nullptr}
// The size is the whole member array, so it counts the terminating NUL; a 16-byte member accepts
// at most 15 characters.
#define F_TEXT(R, f) {#f, offsetof(R, f), kText, sizeof(R::f), nullptr}

// Only the names matter for lookup, not the order in these lists; fields absent from a list cannot
// be set from a file and stay zero.
const Field kSystemInfo[] = {F_U8(R_CSCF_SYSTEM_INFO, VCID),
                             F_ENUM(R_CSCF_SYSTEM_INFO, C_SYSTEMINFO_TYPE, B_systemInfoType),
                             F_TEXT(R_CSCF_SYSTEM_INFO, C_VALUE), F_TEXT(R_CSCF_SYSTEM_INFO, C_DESCR)};
const Field kTimerInfo[] = {F_U8(R_CSCF_TIMER_INFO, VCID),          F_ENUM(R_CSCF_TIMER_INFO, C_TIMER_ID, B_TimerType),
                            F_ENUM(R_CSCF_TIMER_INFO, C_VALUE_TYPE, B_TimerUnit), F_U32(R_CSCF_TIMER_INFO, C_VALUE),
                            F_U32(R_CSCF_TIMER_INFO, C_MIN_VALUE),  F_U32(R_CSCF_TIMER_INFO, C_MAX_VALUE),
                            F_U32(R_CSCF_TIMER_INFO, C_DEF_VALUE),  F_TEXT(R_CSCF_TIMER_INFO, C_DESCR)};
const Field kAuthData[] = {F_U8(R_CSCF_AUTH_DATA, VCID), F_U32(R_CSCF_AUTH_DATA, C_AUTH_IDX),
                           F_TEXT(R_CSCF_AUTH_DATA, C_SIP_AUTH), F_TEXT(R_CSCF_AUTH_DATA, C_DIA_AUTH)};
const Field kLdInfo[] = {F_U8(R_CSCF_LD_INFO, VCID),
                         F_ENUM(R_CSCF_LD_INFO, C_SYS_TYPE, B_sysType),
                         F_ENUM(R_CSCF_LD_INFO, C_IP_VER, B_ipVer),
                         F_TEXT(R_CSCF_LD_INFO, C_SYSTEM_DOMAIN),
                         F_TEXT(R_CSCF_LD_INFO, C_IP),
                         F_U32(R_CSCF_LD_INFO, C_PORT),
                         F_U32(R_CSCF_LD_INFO, C_TERM_PORT),
                         F_U32(R_CSCF_LD_INFO, C_SIGCOMP_PORT),
                         F_U32(R_CSCF_LD_INFO, C_IPSEC_PORT),
                         F_TEXT(R_CSCF_LD_INFO, C_IP_V6),
                         F_BOOL(R_CSCF_LD_INFO, C_IP_MODE),
                         F_TEXT(R_CSCF_LD_INFO, C_SYSTEM_DOMAIN_V6)};
const Field kOvldConf[] = {F_U8(R_CSCF_OVLD_CONF, VCID),          F_U16(R_CSCF_OVLD_CONF, C_HOST_ID),
                           F_ENUM(R_CSCF_OVLD_CONF, C_METHOD, B_ovldMth), F_U32(R_CSCF_OVLD_CONF, C_MAN_CPS),
                           F_U32(R_CSCF_OVLD_CONF, C_MAN_RPS),     F_U32(R_CSCF_OVLD_CONF, C_MAN_CPU_MIN),
                           F_U32(R_CSCF_OVLD_CONF, C_MAN_CPU_MAJ), F_U32(R_CSCF_OVLD_CONF, C_MAN_CPU_CRI),
                           F_U32(R_CSCF_OVLD_CONF, C_MAN_GAP_MIN), F_U32(R_CSCF_OVLD_CONF, C_MAN_GAP_MAJ),
                           F_U32(R_CSCF_OVLD_CONF, C_MAN_GAP_CRI), F_TEXT(R_CSCF_OVLD_CONF, C_DESCR)};
const Field kNumPlan[] = {F_U8(R_CSCF_NUM_PLAN, VCID),
                          F_U32(R_CSCF_NUM_PLAN, C_NUMPLAN_IDX),
                          F_ENUM(R_CSCF_NUM_PLAN, C_REQURI_NUM_TYPE, B_numPlanType),
                          F_ENUM(R_CSCF_NUM_PLAN, C_TO_HDR_NUM_TYPE, B_numPlanType),
                          F_TEXT(R_CSCF_NUM_PLAN, C_COUNTRY_CODE),
                          F_TEXT(R_CSCF_NUM_PLAN, C_TOLL_ACCESS_CODE),
                          F_TEXT(R_CSCF_NUM_PLAN, C_INTL_ACCESS_CODE),
                          F_TEXT(R_CSCF_NUM_PLAN, C_VIDEO_ACCESS_CODE)};
const Field kHomeDomain[] = {F_U8(R_CSCF_HOME_DOMAIN, VCID), F_TEXT(R_CSCF_HOME_DOMAIN, C_DOMAIN),
                             F_U32(R_CSCF_HOME_DOMAIN, C_DEF_AUTH_TYPE), F_U16(R_CSCF_HOME_DOMAIN, C_DOMAIN_SHM_IDX),
                             F_TEXT(R_CSCF_HOME_DOMAIN, C_DESCR)};
const Field kDiaPeer[] = {F_U8(R_CSCF_DIA_PEER, VCID),
                          F_ENUM(R_CSCF_DIA_PEER, C_SYS_TYPE, B_sysType),
                          F_TEXT(R_CSCF_DIA_PEER, C_IDENTITY),
                          F_TEXT(R_CSCF_DIA_PEER, C_REALM),
                          F_ENUM(R_CSCF_DIA_PEER, C_PEER_TYPE, B_diaPeerType),
                          F_BOOL(R_CSCF_DIA_PEER, C_IS_DEFAULT_ROUTING),
                          F_TEXT(R_CSCF_DIA_PEER, C_IP),
                          F_U32(R_CSCF_DIA_PEER, C_PORT),
                          F_ENUM(R_CSCF_DIA_PEER, C_IP_VER, B_ipVer),
                          F_ENUM(R_CSCF_DIA_PEER, C_PROTOCOL, B_diaProtoType),
                          F_ENUM(R_CSCF_DIA_PEER, C_STATUS, B_diaPeerState),
                          F_BOOL(R_CSCF_DIA_PEER, C_IS_DACT_BY_USER),
                          F_U32(R_CSCF_DIA_PEER, C_DWR_RETRY_NUM),
                          F_U32(R_CSCF_DIA_PEER, C_TR_TIME),
                          F_ENUM(R_CSCF_DIA_PEER, C_AVPSELECT, HssAvpType),
                          F_BOOL(R_CSCF_DIA_PEER, C_USE_RESTORATION),
                          F_U32(R_CSCF_DIA_PEER, C_RESERVE1),
                          F_U32(R_CSCF_DIA_PEER, C_RESERVE2)};

// Failure-code tables: each enumeration value is resolved by `cscfEnumFromStr` first and then by
// the text functions in `sFailEnum`.
const Field kFailCode[] = {F_U8(R_CSCF_FAIL_CODE, VCID), F_ENUM(R_CSCF_FAIL_CODE, C_FAIL_CODE, B_failCode),
                           F_ENUM(R_CSCF_FAIL_CODE, C_Q850_CAUSE, B_q850Cause),
                           F_ENUM(R_CSCF_FAIL_CODE, C_SIP_STATUS_CODE, B_sipStatusCode),
                           F_TEXT(R_CSCF_FAIL_CODE, C_ANNM_ID)};
const Field kQ850Cause[] = {F_U8(R_CSCF_Q850_CAUSE, VCID), F_ENUM(R_CSCF_Q850_CAUSE, C_Q850_CAUSE, B_q850Cause),
                            F_ENUM(R_CSCF_Q850_CAUSE, C_FAIL_CODE, B_failCode),
                            F_ENUM(R_CSCF_Q850_CAUSE, C_SIP_STATUS_CODE, B_sipStatusCode)};
const Field kSipStatusCode[] = {F_U8(R_CSCF_SIP_STATUS_CODE, VCID),
                                F_ENUM(R_CSCF_SIP_STATUS_CODE, C_SIP_STATUS_CODE, B_sipStatusCode),
                                F_ENUM(R_CSCF_SIP_STATUS_CODE, C_FAIL_CODE, B_failCode),
                                F_ENUM(R_CSCF_SIP_STATUS_CODE, C_Q850_CAUSE, B_q850Cause)};
const Field kAnnmCode[] = {F_U8(R_CSCF_ANNM_CODE, VCID),
                           F_TEXT(R_CSCF_ANNM_CODE, C_ANNM_ID),
                           F_ENUM(R_CSCF_ANNM_CODE, C_LANG_1, B_annmLangType),
                           F_ENUM(R_CSCF_ANNM_CODE, C_LANG_2, B_annmLangType),
                           F_U32(R_CSCF_ANNM_CODE, C_ITERATION),
                           F_U32(R_CSCF_ANNM_CODE, C_INTERVAL),
                           F_TEXT(R_CSCF_ANNM_CODE, C_MRF_ANNM_ID),
                           F_TEXT(R_CSCF_ANNM_CODE, C_DESC_ANNM)};

// The field count is derived from the array size, so adding a `Field` entry needs no other change.
#define TBL(n, R, f, key) {n, sizeof(R), f, sizeof(f) / sizeof(f[0]), key}
const Table kTables[CdhTbl_COUNT] = {
    TBL("SYSTEM_INFO", R_CSCF_SYSTEM_INFO, kSystemInfo, "C_SYSTEMINFO_TYPE"),
    TBL("TIMER_INFO", R_CSCF_TIMER_INFO, kTimerInfo, "C_TIMER_ID"),
    TBL("AUTH_DATA", R_CSCF_AUTH_DATA, kAuthData, "C_AUTH_IDX"),
    TBL("LD_INFO", R_CSCF_LD_INFO, kLdInfo, "C_SYS_TYPE"),
    TBL("OVLD_CONF", R_CSCF_OVLD_CONF, kOvldConf, "C_HOST_ID"),
    TBL("NUM_PLAN", R_CSCF_NUM_PLAN, kNumPlan, "C_NUMPLAN_IDX"),
    TBL("HOME_DOMAIN", R_CSCF_HOME_DOMAIN, kHomeDomain, nullptr),
    TBL("DIA_PEER", R_CSCF_DIA_PEER, kDiaPeer, nullptr),
    TBL("FAIL_CODE", R_CSCF_FAIL_CODE, kFailCode, "C_FAIL_CODE"),
    TBL("Q850_CAUSE", R_CSCF_Q850_CAUSE, kQ850Cause, "C_Q850_CAUSE"),
    TBL("SIP_STATUS_CODE", R_CSCF_SIP_STATUS_CODE, kSipStatusCode, "C_SIP_STATUS_CODE"),
    TBL("ANNM_CODE", R_CSCF_ANNM_CODE, kAnnmCode, nullptr),
};

// Names of the failure enumerations, which have text functions instead of
// name tables: the value whose text is the name.
bool sFailEnum(const char* type, const std::string& name, int* v) {
  // The language type has no text function, so its three names map directly to 0, 1 and 2.
  if (strcmp(type, "B_annmLangType") == 0) {
    static const char* const kLang[] = {"annmLangType_none", "annmLangType_kor", "annmLangType_eng"};
    for (int i = 0; i < 3; ++i)
      if (name == kLang[i]) return *v = i, true;
    return false;
  }
  // Tries the values 0 to 999 in turn and compares each one's text with the name; it stops at the
  // first null text, which also happens at once when the type is none of the three.
  for (int i = 0; i < 1000; ++i) {
    const char* text = nullptr;
    if (strcmp(type, "B_failCode") == 0) text = STR_B_failCode(static_cast<B_failCode>(i));
    if (strcmp(type, "B_q850Cause") == 0) text = STR_B_q850Cause(static_cast<B_q850Cause>(i));
    if (strcmp(type, "B_sipStatusCode") == 0) text = STR_B_sipStatusCode(static_cast<B_sipStatusCode>(i));
    if (text == nullptr) return false;
    if (name == text) return *v = i, true;
  }
  return false;
}

// Linear search by exact name; null when the table has no such field, which `cdhParseLine`
// reports.
const Field* sField(const Table& t, const std::string& name) {
  for (size_t i = 0; i < t.mFieldCnt; ++i)
    if (name == t.mFields[i].mName) return &t.mFields[i];
  return nullptr;
}

// A whole-text number (decimal or 0x hex) up to max.
bool sNumber(const std::string& text, xui64 max, xui64* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 lets strtoull read decimal, 0x hex, or octal for a leading 0.
  const unsigned long long v = strtoull(text.c_str(), &end, 0);
  // The number must fill the whole text; a leading '-' is refused because strtoull would otherwise
  // accept it and wrap the value.
  if (errno != 0 || end == text.c_str() || *end != '\0' || text[0] == '-' || v > max) return false;
  *out = v;
  return true;
}

// Writes one parsed value at the field's offset in `rec`; on refusal it sets `err` and leaves the
// field's bytes unchanged.
bool sSetField(const Field& f, const std::string& value, char* rec, std::string* err) {
  char* at = rec + f.mOff;
  xui64 n = 0;
  switch (f.mKind) {
    case kText:
      // Width check with the NUL counted: with mSize 16, 15 characters pass and 16 are refused.
      if (value.size() >= f.mSize) {
        *err = std::string(f.mName) + " longer than " + std::to_string(f.mSize - 1) + " characters";
        return false;
      }
      // Zero-fills the whole member before copying, so the text is NUL-terminated and no bytes
      // from an earlier value remain; hash keys built from the record depend on that zero fill.
      memset(at, 0, f.mSize);
      memcpy(at, value.data(), value.size());
      return true;
    case kEnum: {
      int v = 0;
      // An enumerator name is tried first, and a plain number only if no name matches; e.g. "0x10"
      // finds no name and is stored as 16.
      if (cscfEnumFromStr(f.mEnum, value.c_str(), &v) == uTrue || sFailEnum(f.mEnum, value, &v)) {
        memcpy(at, &v, 4);
        return true;
      }
      // Numbers are capped at 0x7FFFFFFF so the value fits in the signed 32-bit slot; they are not
      // checked against the enumeration.
      if (!sNumber(value, 0x7FFFFFFF, &n)) {
        *err = std::string(f.mName) + ": not a " + f.mEnum + " value: " + value;
        return false;
      }
      const xi32 e = static_cast<xi32>(n);
      memcpy(at, &e, 4);
      return true;
    }
    case kBool: {
      xi32 b = -1;
      // Only these four spellings are accepted; the -1 sentinel marks anything else as refused.
      if (value == "uTrue" || value == "1") b = 1;
      if (value == "uFalse" || value == "0") b = 0;
      if (b < 0) {
        *err = std::string(f.mName) + ": not a Boolean: " + value;
        return false;
      }
      memcpy(at, &b, 4);
      return true;
    }
    default: {
      // The upper bound follows the width: 255 for kU8, 65535 for kU16 and 4294967295 for kU32, so
      // "256" is refused for VCID.
      const xui64 max = f.mKind == kU8 ? 0xFF : (f.mKind == kU16 ? 0xFFFF : 0xFFFFFFFF);
      if (!sNumber(value, max, &n)) {
        *err = std::string(f.mName) + ": not a number up to " + std::to_string(max) + ": " + value;
        return false;
      }
      // Each value is narrowed to the field's own width, so only that many bytes of the record are
      // written.
      if (f.mKind == kU8) {
        const xui8 v = static_cast<xui8>(n);
        memcpy(at, &v, 1);
      } else if (f.mKind == kU16) {
        const xui16 v = static_cast<xui16>(n);
        memcpy(at, &v, 2);
      } else {
        const xui32 v = static_cast<xui32>(n);
        memcpy(at, &v, 4);
      }
      return true;
    }
  }
}

// Splits a line into blank-separated tokens; a value may be quoted
// (FIELD="two words"), with \" and \\ inside the quotes.
bool sTokens(const std::string& line, std::vector<std::string>* out, std::string* err) {
  // Tokens are separated by blanks, tabs or carriage returns; a quote toggles quoting anywhere
  // inside a token, so FIELD="two words" gives the single token FIELD=two words.
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string tok;
    bool quoted = false;
    while (i < line.size()) {
      const char c = line[i];
      if (!quoted && (c == ' ' || c == '\t' || c == '\r')) break;
      // The quote characters themselves are dropped, so "" gives an empty token and FIELD="" sets
      // an empty value.
      if (c == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      // Inside quotes a backslash takes the next character literally; a backslash as the line's
      // last character is kept as it is.
      if (quoted && c == '\\' && i + 1 < line.size()) {
        tok += line[i + 1];
        i += 2;
        continue;
      }
      tok += c;
      ++i;
    }
    // A quote still open at the end of the line refuses the whole line.
    if (quoted) {
      *err = "unterminated quote";
      return false;
    }
    out->push_back(tok);
  }
  return true;
}

// Copies `width` bytes (the key field's 1, 2 or 4) into a zeroed 32-bit value, in the machine's
// byte order.
xui32 sU32At(const std::vector<char>& rec, size_t off, size_t width) {
  xui32 v = 0;
  memcpy(&v, rec.data() + off, width);
  return v;
}

// Same table, cluster and key.
bool sSameKey(const CdhRow& a, const CdhRow& b) {
  // Rows of different VCIDs never match, so a VCID 0 row and a VCID 3 row with the same key are
  // both kept.
  if (a.mTbl != b.mTbl || a.mVcid != b.mVcid) return false;
  // Hash tables compare the full key that the segment code builds from the record, with memcmp
  // over the key structure.
  if (a.mTbl == CdhTbl_HOME_DOMAIN) {
    T_homeDomainKey ka, kb;
    ccMakeHomeDomainKey(reinterpret_cast<const R_CSCF_HOME_DOMAIN*>(a.mRec.data()), &ka);
    ccMakeHomeDomainKey(reinterpret_cast<const R_CSCF_HOME_DOMAIN*>(b.mRec.data()), &kb);
    return memcmp(&ka, &kb, sizeof(ka)) == 0;
  }
  if (a.mTbl == CdhTbl_DIA_PEER) {
    T_diaPeerKey ka, kb;
    ccMakeDiaPeerKey(reinterpret_cast<const R_CSCF_DIA_PEER*>(a.mRec.data()), &ka);
    ccMakeDiaPeerKey(reinterpret_cast<const R_CSCF_DIA_PEER*>(b.mRec.data()), &kb);
    return memcmp(&ka, &kb, sizeof(ka)) == 0;
  }
  // Announcements compare only the first CC_ANNM_KEY_LEN bytes of C_ANNM_ID, so ids that differ
  // only after those bytes count as the same row.
  if (a.mTbl == CdhTbl_ANNM_CODE)
    return memcmp(a.mRec.data() + offsetof(R_CSCF_ANNM_CODE, C_ANNM_ID),
                  b.mRec.data() + offsetof(R_CSCF_ANNM_CODE, C_ANNM_ID), CC_ANNM_KEY_LEN) == 0;
  // Id tables compare the uid that `cdhRowOf` read from the key field.
  return a.mUid == b.mUid;
}

}  // namespace

// Values outside the enum give an empty name instead of indexing past `kTables`.
const char* cdhTblName(CdhTbl t) { return t < CdhTbl_COUNT ? kTables[t].mName : ""; }

bool cdhParseLine(const std::string& line, CdhRow* row, std::string* err) {
  std::vector<std::string> toks;
  if (!sTokens(line, &toks, err)) return false;
  if (toks.empty()) {
    *err = "empty line";
    return false;
  }
  std::string name = toks[0];
  // Strips the 7-character "R_CSCF_" prefix, so "R_CSCF_LD_INFO" and "LD_INFO" name the same
  // table.
  if (name.rfind("R_CSCF_", 0) == 0) name = name.substr(7);
  int tbl = -1;
  for (int t = 0; t < CdhTbl_COUNT; ++t)
    if (name == kTables[t].mName) tbl = t;
  if (tbl < 0) {
    *err = "unknown table " + toks[0];
    return false;
  }
  const Table& t = kTables[tbl];
  CdhRow r;
  r.mTbl = static_cast<CdhTbl>(tbl);
  // Starts from a zero-filled image, so every field not named on the line is 0.
  r.mRec.assign(t.mRecSize, 0);
  r.mLine = 0;
  // Fields are applied left to right; a field named twice keeps its last value, and the first bad
  // token refuses the line.
  for (size_t i = 1; i < toks.size(); ++i) {
    const size_t eq = toks[i].find('=');
    if (eq == std::string::npos || eq == 0) {
      *err = "not FIELD=value: " + toks[i];
      return false;
    }
    const Field* f = sField(t, toks[i].substr(0, eq));
    if (f == nullptr) {
      *err = "unknown field " + toks[i].substr(0, eq) + " of " + t.mName;
      return false;
    }
    if (!sSetField(*f, toks[i].substr(eq + 1), r.mRec.data(), err)) return false;
  }
  *row = cdhRowOf(r.mTbl, r.mRec.data());
  return true;
}

CdhRow cdhRowOf(CdhTbl tbl, const void* rec) {
  // `tbl` must be below CdhTbl_COUNT and `rec` must hold at least the table's record size, since
  // that many bytes are copied.
  const Table& t = kTables[tbl];
  CdhRow r;
  r.mTbl = tbl;
  r.mRec.assign(static_cast<const char*>(rec), static_cast<const char*>(rec) + t.mRecSize);
  r.mLine = 0;
  // The VCID is read from byte 0 of the image, as a single byte.
  r.mVcid = static_cast<xui8>(r.mRec[0]);
  r.mUid = -1;
  // Hash tables keep uid -1; their identity comes from the record in `sSameKey`.
  if (t.mKey != nullptr) {
    const Field* k = sField(t, t.mKey);
    r.mUid = static_cast<xi64>(sU32At(r.mRec, k->mOff, k->mSize));
  }
  return r;
}

bool cdhParseFile(const std::string& path, std::vector<CdhRow>* rows, std::string* err) {
  std::ifstream in(path);
  if (!in) {
    *err = path + ": cannot open";
    return false;
  }
  std::vector<CdhRow> out;
  std::string line;
  // Lines are counted from 1, including blank and comment lines, so reported positions match the
  // file.
  for (int n = 1; std::getline(in, line); ++n) {
    const size_t first = line.find_first_not_of(" \t\r");
    // A line that is blank or whose first non-blank character is '#' is skipped.
    if (first == std::string::npos || line[first] == '#') continue;
    CdhRow r;
    std::string why;
    if (!cdhParseLine(line, &r, &why)) {
      *err = path + ":" + std::to_string(n) + ": " + why;
      return false;
    }
    // The line number is stamped after parsing, because `cdhParseLine` always sets 0.
    r.mLine = n;
    out.push_back(r);
  }
  *rows = out;
  return true;
}

// The built-in rows are parsed from fixed lines, so they follow the same rules as file rows, and
// fields they do not name are zero.
std::vector<CdhRow> cdhDefaultRows() {
  std::vector<CdhRow> rows;
  CdhRow r;
  std::string err;
  // The P-CSCF's own addressing and the announcement prefix: what the
  // P-CSCF's start-up reads from a site nobody provisioned.
  cdhParseLine("LD_INFO VCID=0 C_SYS_TYPE=SysType_pcscf C_IP_VER=ipVer_v4 C_SYSTEM_DOMAIN=ims.torq.test "
               "C_IP=127.0.0.1 C_PORT=5060 C_TERM_PORT=5060 C_IPSEC_PORT=5064",
               &r, &err);
  rows.push_back(r);
  // Reuses `r`; `cdhParseLine` replaces the whole row, so nothing carries over from the LD_INFO
  // row.
  cdhParseLine("SYSTEM_INFO VCID=0 C_SYSTEMINFO_TYPE=systemInfoType_annm_prefix C_VALUE=ANN "
               "C_DESCR=\"announcement prefix\"",
               &r, &err);
  rows.push_back(r);
  return rows;
}

// Each row of `then` replaces, in place, the first row in `out` that `sSameKey` matches, or is
// appended. E.g. a file LD_INFO row with VCID 0 and SysType_pcscf overwrites the built-in one at
// its position, while the same row with VCID 1 is appended.
std::vector<CdhRow> cdhMerge(const std::vector<CdhRow>& first, const std::vector<CdhRow>& then) {
  std::vector<CdhRow> out = first;
  for (const CdhRow& r : then) {
    bool replaced = false;
    for (CdhRow& o : out) {
      // `out` includes rows already appended from `then`, so two equal-keyed rows within the file
      // also collapse, and the later one wins.
      if (sSameKey(o, r)) {
        o = r;
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(r);
  }
  return out;
}
