// Header registry: the kind table, the RFC 3261 and extension name tables
// with their flag letters, registration and name lookup.
#include <cstring>

#include "GenErr.h"
#include "SipMsgFactory.h"
#include "SipMsgLog.h"
#include "SipMsgParser.h"

// Each row must sit at the position equal to its kind's value, because sipMsgPDU2HeaderName,
// getSipMsgPDU2Name and mInitTable index this array by the kind itself. The first and last rows
// have no names and only mark the ends. The second string is the compact form, which is registered
// beside the full name under the same key, so "Via" and "v" both lead to one entry.
const SipMsgPDU2HeaderName g_PDU2Header[sipMsgPDU_Max + 1] = {
    {static_cast<SipMsgPDU>(0), nullptr, nullptr},
    {sipMsgPDU_StartLine, "StartLine", nullptr},
    {sipMsgPDU_To, "To", "t"},
    {sipMsgPDU_From, "From", "f"},
    {sipMsgPDU_Via, "Via", "v"},
    {sipMsgPDU_CSeq, "CSeq", nullptr},
    {sipMsgPDU_CallId, "Call-ID", "i"},
    {sipMsgPDU_Contact, "Contact", "m"},
    {sipMsgPDU_Route, "Route", nullptr},
    {sipMsgPDU_RecRoute, "Record-Route", nullptr},
    {sipMsgPDU_WwwAuthenticate, "WWW-Authenticate", nullptr},
    {sipMsgPDU_ProxyAuthenticate, "Proxy-Authenticate", nullptr},
    {sipMsgPDU_Authorization, "Authorization", nullptr},
    {sipMsgPDU_ProxyAuthorization, "Proxy-Authorization", nullptr},
    {sipMsgPDU_Expires, "Expires", nullptr},
    {sipMsgPDU_ContLength, "Content-Length", "l"},
    {sipMsgPDU_ContType, "Content-Type", "c"},
    {sipMsgPDU_RAck, "RAck", nullptr},
    {sipMsgPDU_Event, "Event", "o"},
    {sipMsgPDU_SubState, "Subscription-State", nullptr},
    {sipMsgPDU_Date, "Date", nullptr},
    {sipMsgPDU_Reason, "Reason", nullptr},
    {sipMsgPDU_event, "event", "O"},
    {sipMsgPDU_Max, nullptr, nullptr},
};

namespace {

// One name of a letter table with its flag letters. M sets mIsMandatory, O sets mIsOnlyOne, H sets
// mIsMHeader and V sets mIsMValue. Letter order does not matter, so "VH" and "HV" give the same
// key.
struct HeaderRow {
  const char* mName;
  const char* mFlags;
};

// Names are matched exactly and case-sensitively with strcmp, so a name must be spelled here as
// callers spell it. A name missing from both tables can only be registered through sipMsgRegHeader
// with explicit options.
const HeaderRow g_3261Header[] = {
    {"Accept", "HV"},          {"Accept-Encoding", "HV"},   {"Accept-Language", "HV"},
    {"Alert-Info", "HV"},      {"Allow", "HV"},             {"Authentication-Info", "H"},
    {"Authorization", "H"},    {"Call-ID", "M"},            {"Call-Info", "HV"},
    {"Contact", "MHV"},        {"Content-Disposition", "O"}, {"Content-Encoding", "VH"},
    {"Content-Language", "VH"}, {"Content-Length", "O"},    {"Content-Type", "O"},
    {"CSeq", "MO"},            {"Date", "O"},               {"Error-Info", "VH"},
    {"Expires", "O"},          {"From", "MO"},              {"In-Reply-To", "VH"},
    {"Max-Forwards", "MO"},    {"Min-Expires", "O"},        {"MIME-Version", "O"},
    {"Organization", "O"},     {"Priority", "O"},           {"Proxy-Authenticate", "H"},
    {"Proxy-Authorization", "H"}, {"Proxy-Require", "VH"},  {"Record-Route", "HV"},
    {"Reply-To", "O"},         {"Require", "VH"},           {"Retry-After", "O"},
    {"Route", "HV"},           {"Server", "HV"},            {"Subject", "O"},
    {"Supported", "HV"},       {"Timestamp", "O"},          {"To", "MO"},
    {"Unsupported", "HV"},     {"User-Agent", "HV"},        {"Via", "MHV"},
    {"Warning", "HV"},         {"WWW-Authenticate", "H"},   {"RAck", "O"},
};

const HeaderRow g_ExtHeader[] = {
    {"RSeq", "O"},
    {"Replaces", "O"},
    {"Session-Expires", "O"},
    {"Min-SE", "O"},
    {"Privacy", "VH"},
    {"Allow-Events", "VH"},
    {"Event", "O"},
    {"Subscription-State", "O"},
    {"Refer-To", "O"},
    {"Reason", "VH"},
    {"Referred-By", "O"},
    {"P-Asserted-Identity", "VH"},
    {"P-Preferred-Identity", "VH"},
    {"History-Info", "VH"},
    {"Remote-Party-ID", "O"},
    {"RPID-Privacy", "VH"},
    {"Diversion", "H"},
    {"P-Associated-URI", "VH"},
    {"P-Called-Party-ID", "O"},
    {"P-Visited-Network-ID", "VH"},
    {"P-Access-Network-Info", "O"},
    {"P-Charging-Vector", "O"},
    {"P-Charging-Function-Addresses", "VH"},
    {"P-User-Database", "O"},
    {"Path", "VH"},
    {"Service-Route", "VH"},
    {"Security-Client", "VH"},
    {"Security-Server", "VH"},
    {"Security-Verify", "VH"},
    {"P-Media-Authorization", "VH"},
    {"Accept-Contact", "VH"},
    {"Reject-Contact", "VH"},
    {"Request-Disposition", "VH"},
    {"P-Preferred-Service", "VH"},
    {"P-Asserted-Service", "VH"},
    {"P-Subservice-Info", "O"},
    {"P-Call-Limit", "O"},
    {"P-Term-UE-Info", "O"},
    {"P-Trc-Info", "V"},
    {"P-Profile-Key", "VH"},
    {"P-KT-UE-IP", "O"},
    {"Resource-Priority", "O"},
    {"P-KT-Trigger-Info", "O"},
    {"P-KT-Auth", "O"},
    {"Feature-Caps", "VH"},
};

// Adding or removing a row in either table means changing its count here as well, or the build
// stops.
static_assert(sizeof(g_3261Header) / sizeof(g_3261Header[0]) == 45, "45 RFC 3261 names");
static_assert(sizeof(g_ExtHeader) / sizeof(g_ExtHeader[0]) == 45, "45 extension names");

// Grammar PDU of each kind; 0xFFFF: none.
constexpr xui16 kNoPDU = 0xFFFF;
// Position i holds the grammar PDU of the kind whose value is i. Position 0 is never read, because
// sipMsgUtilSipPDU2FS_PDU rejects values below sipMsgPDU_StartLine.
const xui16 sKindPDU[sipMsgPDU_Max] = {
    kNoPDU,                   FS_StartLineValue_PDU,  FS_FromTo_PDU,          FS_FromTo_PDU,
    FS_ViaValue_PDU,          FS_CSeqValue_PDU,       kNoPDU,                 FS_ContactValue_PDU,
    FS_RouteValue_PDU,        FS_RecRouteValue_PDU,   FS_DigestChallenge_PDU, FS_DigestChallenge_PDU,
    FS_DigestCredential_PDU,  FS_DigestCredential_PDU, kNoPDU,                kNoPDU,
    FS_ContTypeValue_PDU,     FS_RAckValue_PDU,       FS_EventValue_PDU,      FS_SubStateValue_PDU,
    FS_DateValue_PDU,         FS_ReasonValue_PDU,     FS_EventValue_PDU,
};

// Used only to print the flags in the debug line of mGetHeaderKey.
const char* sYesNo(Boolean b) { return b == uTrue ? "YES" : "NO"; }

Boolean sHas(const char* flags, char c) { return strchr(flags, c) != nullptr ? uTrue : uFalse; }

// Looks the name up in one letter table; fills the flags on a match.
bool sKeyFromTable(const HeaderRow* rows, size_t n, const char* tableName, const char* header,
                   SipMsgHeaderKey* pKey) {
  // Scans all 45 rows one by one, and the first exact match decides the flags.
  for (size_t i = 0; i < n; ++i) {
    if (strcmp(rows[i].mName, header) != 0) continue;
    // Flags are written only on a match. With no match, pKey stays as the caller left it, which
    // mGetHeaderKey clears beforehand.
    pKey->mIsMHeader = sHas(rows[i].mFlags, 'H');
    pKey->mIsMValue = sHas(rows[i].mFlags, 'V');
    pKey->mIsMandatory = sHas(rows[i].mFlags, 'M');
    pKey->mIsOnlyOne = sHas(rows[i].mFlags, 'O');
    SIP_MSG_DEB3("mGetHeaderKey] pHeader:%s, %s:%s", header, tableName, rows[i].mName);
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Kinds.

SipRtn sipMsgUtilCheckHeader(SipMsgPDU pdu, SipMsgHeaderKey* pKey) {
  // For example, sipMsgPDU_Contact comes out mandatory, multi-value and multi-header but not
  // only-one, with mIndex set to the Contact value.
  if (pKey == nullptr) {
    SIP_MSG_MIN("sipMsgUtilCheckValue() Fail()");
    return sipRtn_BadArg;
  }
  // These two fields are cleared before the range check. An out-of-range kind therefore returns
  // with mIndex 0 and mIsMValue off, while the other two flags keep whatever the caller had.
  pKey->mIndex = 0;
  pKey->mIsMValue = uFalse;
  // Value 0 and sipMsgPDU_Max are the name-less end rows of g_PDU2Header, not kinds.
  if (pdu < sipMsgPDU_StartLine || pdu >= sipMsgPDU_Max) {
    SIP_MSG_MIN("sipMsgUtilCheckValue() unknown pdu(%u)", static_cast<xui32>(pdu));
    return sipRtn_InternalErr;
  }
  Boolean mand = uFalse, list = uFalse, lines = uFalse, one = uFalse;
  switch (pdu) {
    case sipMsgPDU_StartLine:
    case sipMsgPDU_To:
    case sipMsgPDU_From:
    case sipMsgPDU_CSeq:
    case sipMsgPDU_CallId:
      mand = one = uTrue;
      break;
    case sipMsgPDU_Via:
    case sipMsgPDU_Route:
    case sipMsgPDU_RecRoute:
    case sipMsgPDU_Reason:
      list = lines = uTrue;
      break;
    case sipMsgPDU_Contact:
      mand = list = lines = uTrue;
      break;
    // The four authentication kinds get only mIsMHeader, and are neither mandatory, multi-value
    // nor only-one.
    case sipMsgPDU_WwwAuthenticate:
    case sipMsgPDU_ProxyAuthenticate:
    case sipMsgPDU_Authorization:
    case sipMsgPDU_ProxyAuthorization:
      lines = uTrue;
      break;
    default:  // 14..20 and 22
      one = uTrue;
      break;
  }
  pKey->mIsMandatory = mand;
  pKey->mIsMValue = list;
  pKey->mIsMHeader = lines;
  pKey->mIsOnlyOne = one;
  // mIndex equals the kind value, and mInitTable stores the key under that index.
  pKey->mIndex = pdu;
  return sipRtn_OK;
}

// For example, sipMsgPDU_CallId reads kNoPDU and returns sipRtn_NotSupport, as Expires and
// Content-Length do. A value outside StartLine up to Max minus one returns sipRtn_InvalParam, and
// *fsPDU is left untouched in both cases.
SipRtn sipMsgUtilSipPDU2FS_PDU(SipMsgPDU pdu, xui16* fsPDU) {
  if (fsPDU == nullptr) return sipMsgNull("sipMsgUtilSipPDU2FS_PDU", "fsPDU");
  if (pdu >= sipMsgPDU_StartLine && pdu < sipMsgPDU_Max) {
    if (sKindPDU[pdu] != kNoPDU) {
      *fsPDU = sKindPDU[pdu];
      return sipRtn_OK;
    }
    SIP_MSG_DEB3("sipMsgUtilSipPDU2FS_PDU : %s have no FS_PDU", STR_SipMsgPDU(pdu));
    return sipRtn_NotSupport;
  }
  SIP_MSG_MIN("sipMsgUtilSipPDU2FS_PDU : unknown PDU(%u)", static_cast<xui32>(pdu));
  return sipRtn_InvalParam;
}

// The sipRtn_NotSupport kinds are picked out before the range test. Every other kind from
// StartLine up to sipMsgPDU_Max minus one returns sipRtn_OK, and any other value returns
// sipRtn_BadArg.
SipRtn sipMsgUtilCheckExtParm(SipMsgPDU pdu) {
  switch (pdu) {
    case sipMsgPDU_CSeq:
    case sipMsgPDU_CallId:
    case sipMsgPDU_Expires:
    case sipMsgPDU_ContLength:
    case sipMsgPDU_RAck:
    case sipMsgPDU_Date:
      return sipRtn_NotSupport;
    default:
      break;
  }
  if (pdu >= sipMsgPDU_StartLine && pdu < sipMsgPDU_Max) return sipRtn_OK;
  SIP_MSG_MIN("sipMsgUtilCheckExtParm : invalid %s", STR_SipMsgPDU(pdu));
  return sipRtn_BadArg;
}

// Only values above sipMsgPDU_Max give an empty string. Value 0 and sipMsgPDU_Max read the
// name-less rows and return a null pointer, so a caller passing either must check for null.
const char* sipMsgPDU2HeaderName(SipMsgPDU pdu) {
  if (pdu > sipMsgPDU_Max) return "";
  return g_PDU2Header[pdu].mFull;
}

void getSipMsgPDU2Name(SipMsgPDU pdu, const char** full, const char** compact) {
  // Either output pointer may be null to skip it. An out-of-range kind stores null in each
  // requested output, and a kind without a compact form stores null in compact.
  bool in = pdu <= sipMsgPDU_Max;
  if (full != nullptr) *full = in ? g_PDU2Header[pdu].mFull : nullptr;
  if (compact != nullptr) *compact = in ? g_PDU2Header[pdu].mCompact : nullptr;
}

// ---------------------------------------------------------------------------
// Registration.

SipRtn SipMsgFactory::mInitTable() {
  // The trie must already exist before this runs, since nothing here creates it.
  if (mHeaderTable == nullptr) {
    SIP_MSG_MIN("mInitTable : mHeaderTable is null. first initialize");
    return sipRtn_InternalErr;
  }
  // Each kind is inserted under its full name and, if it has one, its compact name, with the key
  // from sipMsgUtilCheckHeader. The first failure returns at once and leaves the kinds already
  // inserted in the trie.
  for (xui32 p = sipMsgPDU_StartLine; p < sipMsgPDU_Max; ++p) {
    const SipMsgPDU2HeaderName& row = g_PDU2Header[p];
    // A kind row with no full name means this table and the enum disagree, so registration stops
    // here.
    if (row.mFull == nullptr) {
      SIP_MSG_MIN("mInitTable : sipMsgPDU(%u) have no string", p);
      return sipRtn_InternalErr;
    }
    SipMsgHeaderKey key = {};
    SipRtn rtn = sipMsgUtilCheckHeader(static_cast<SipMsgPDU>(p), &key);
    if (rtn != sipRtn_OK) {
      SIP_MSG_MIN("mInitTable : sipMsgUtilCheckHeader() Fail()");
      return rtn;
    }
    const char* names[2] = {row.mFull, row.mCompact};
    for (const char* name : names) {
      if (name == nullptr) continue;
      if (mHeaderTable->mSet(name, static_cast<xui32>(strlen(name)), &key, sizeof(key), &key.mTrieID) != uTrue) {
        SIP_MSG_MIN("mInitTable : headerTable->mInsert(%s) key(%u) fail. err(%s)", name, p, errorData.string);
        return sipRtn_InternalErr;
      }
    }
    if (row.mCompact == nullptr)
      SIP_MSG_DEB0("mInitTable : headerTable(%p) insert OK. header(%s) id(%u)", static_cast<void*>(mHeaderTable),
                   row.mFull, p);
    else
      SIP_MSG_DEB0("mInitTable : headerTable(%p) insert OK. header(%s) compact(%s) id(%u)",
                   static_cast<void*>(mHeaderTable), row.mFull, row.mCompact, p);
  }
  // Names added later through mRegHeader take indices from sipMsgPDU_Max upward, so they never
  // collide with a kind's index. The first such name gets sipMsgPDU_Max and the next sipMsgPDU_Max
  // plus one.
  mRegHeaderNum = sipMsgPDU_Max;
  SIP_MSG_INFO("mInitTable : default talbe register OK");
  return sipRtn_OK;
}

// Clears *pKey, then searches the RFC 3261 table before the extension table. mIndex and mTrieID
// stay zero here; mRegHeader fills them in. An unknown name returns sipRtn_NotExist with *pKey all
// zero.
SipRtn SipMsgFactory::mGetHeaderKey(const char* header, SipMsgHeaderKey* pKey) {
  if (header == nullptr || pKey == nullptr) {
    SIP_MSG_MIN("mGetHeaderKey] pHeader(%p) or pKey(%p) is NULL", static_cast<const void*>(header),
                static_cast<void*>(pKey));
    return sipRtn_BadArg;
  }
  *pKey = SipMsgHeaderKey{};
  if (!sKeyFromTable(g_3261Header, sizeof(g_3261Header) / sizeof(g_3261Header[0]), "g_3261Header", header, pKey) &&
      !sKeyFromTable(g_ExtHeader, sizeof(g_ExtHeader) / sizeof(g_ExtHeader[0]), "g_ExtHeader", header, pKey))
    return sipRtn_NotExist;
  SIP_MSG_DEB3("mGetHeaderKey] Header:%s, IsMandatory:%s, isOnlyOne=%s,isMValue=%s, isMHeader:%s", header,
               sYesNo(pKey->mIsMandatory), sYesNo(pKey->mIsOnlyOne), sYesNo(pKey->mIsMValue),
               sYesNo(pKey->mIsMHeader));
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mRegHeader(const char* header, Boolean isNew, const SipMsgHeaderOpt* pOpt) {
  if (header == nullptr) return sipMsgNull("mRegHeader", "header");
  if (mHeaderTable == nullptr) return sipMsgNull("mRegHeader", "mHeaderTable");
  void* val = nullptr;
  xui32 valLen = 0;
  xui32 len = static_cast<xui32>(strlen(header));
  // A name already in the trie, including one placed by mInitTable, keeps its existing key and
  // index. The call still succeeds and leaves mRegHeaderNum unchanged, so registering a name twice
  // has no effect.
  if (mHeaderTable->mFind(header, len, &val, &valLen) == uTrue) {
    SIP_MSG_DEB0("mRegHeader : header(%s) is already registered", header);
    return sipRtn_OK;
  }
  SipMsgHeaderKey key = {};
  // With isNew the four flags come from pOpt alone. Otherwise the name must appear in one of the
  // letter tables.
  if (isNew == uTrue) {
    if (pOpt == nullptr) {
      SIP_MSG_MIN("mRegHeader] pOpt is NULL");
      return sipRtn_InternalErr;
    }
    key.mIsMandatory = pOpt->mIsMandatory;
    key.mIsMHeader = pOpt->mIsMHeader;
    key.mIsMValue = pOpt->mIsMValue;
    key.mIsOnlyOne = pOpt->mIsOnlyOne;
  } else if (mGetHeaderKey(header, &key) != sipRtn_OK) {
    SIP_MSG_MIN("mRegHeader] sipMsgUtilGetHeaderKey() Fail()");
    return sipRtn_NotExist;
  }
  // mRegHeaderNum advances only after the insert succeeds, so a failed insert does not use up an
  // index.
  key.mIndex = mRegHeaderNum;
  if (mHeaderTable->mSet(header, len, &key, sizeof(key), &key.mTrieID) != uTrue) {
    SIP_MSG_MIN("mRegHeader : headerTable->insert(%s) fail. err(%s)", header, errorData.string);
    return sipRtn_InternalErr;
  }
  SIP_MSG_DEB0("mRegHeader : headerTable insert OK. header(%s) id(%d)", header, static_cast<int>(mRegHeaderNum));
  ++mRegHeaderNum;
  return sipRtn_OK;
}

// Registers every row of one letter table in order; the first failure ends it.
static SipRtn sRegRows(SipMsgFactory* f, const HeaderRow* rows, size_t n, const char* fn) {
  // A row that is already registered counts as success. When a row fails, the rows before it stay
  // registered.
  for (size_t i = 0; i < n; ++i) {
    SipRtn rtn = f->mRegHeader(rows[i].mName, uFalse, nullptr);
    if (rtn != sipRtn_OK) {
      SIP_MSG_MIN("%s : register header(%s) fail", fn, rows[i].mName);
      return rtn;
    }
  }
  return sipRtn_OK;
}

// If mInitTable ran first, names it placed, such as To or Via, are skipped by mRegHeader and keep
// their kind index and flags.
SipRtn SipMsgFactory::mReg3261Header() {
  return sRegRows(this, g_3261Header, sizeof(g_3261Header) / sizeof(g_3261Header[0]), "mReg3261Header");
}

SipRtn SipMsgFactory::mRegExtHeader() {
  return sRegRows(this, g_ExtHeader, sizeof(g_ExtHeader) / sizeof(g_ExtHeader[0]), "mRegExtHeader");
}

// Registers the name with the caller's flags, then calls mAdjustMem. If that second step fails,
// the name stays registered even though an error is returned.
SipRtn sipMsgRegHeader(const char* header, const SipMsgHeaderOpt* pOpt) {
  static const char* const kFn = "sipMsgRegHeader";
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  SipRtn rtn = f->mRegHeader(header, uTrue, pOpt);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("<%s> : SipMsgFactory register header(%s) fail. err(%u)", kFn, header ? header : "",
                static_cast<xui32>(rtn));
    return rtn;
  }
  rtn = f->mAdjustMem();
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("<%s> : SipMsgFactory adjust memory fail. err(%u)", kFn, static_cast<xui32>(rtn));
    return rtn;
  }
  return sipRtn_OK;
}

SipRtn sipMsgRegHeader(const char* header) {
  // Registers the name with all four flags off.
  SipMsgHeaderOpt none = {uFalse, uFalse, uFalse, uFalse};
  return sipMsgRegHeader(header, &none);
}

// Hands back the pointer that mFind produced, without copying it here. A name not in the table
// gives sipRtn_BadArg rather than sipRtn_NotExist.
SipRtn sipMsgUtilHeaderToKey(GenTrie* table, const char* header, SipMsgHeaderKey** pKey) {
  static const char* const kFn = "sipMsgUtilHeaderToKey";
  if (header == nullptr) return sipMsgNull(kFn, "header");
  if (pKey == nullptr) return sipMsgNull(kFn, "pKey");
  if (table == nullptr) return sipMsgNull(kFn, "table");
  void* val = nullptr;
  xui32 valLen = 0;
  if (table->mFind(header, static_cast<xui32>(strlen(header)), &val, &valLen) != uTrue) {
    SIP_MSG_DEB3("sipMsgUtilHeaderToKey : Not registered header(%s) table(%p) err(%s)", header,
                 static_cast<void*>(table), errorData.string);
    return sipRtn_BadArg;
  }
  // Rejects an entry of any other size stored in the same trie, which would otherwise be read as a
  // SipMsgHeaderKey.
  if (valLen != sizeof(SipMsgHeaderKey)) {
    SIP_MSG_MIN("sipMsgUtilHeaderToKey : valLen(%u) != keyLen(%u)", valLen,
                static_cast<xui32>(sizeof(SipMsgHeaderKey)));
    return sipRtn_InternalErr;
  }
  *pKey = static_cast<SipMsgHeaderKey*>(val);
  SIP_MSG_DEB3("sipMsgUtilHeaderToKey : table(%p) header(%s) to key(%p)", static_cast<void*>(table), header, val);
  return sipRtn_OK;
}
