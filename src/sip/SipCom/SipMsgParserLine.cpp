// PDUs 9 to 12: the start line (FS_StartLineValue), CSeq (FS_CSeqValue),
// Content-Type (FS_ContTypeValue) and RAck (FS_RAckValue). Each must use its
// whole input, so a start line comes without its line end and a header value
// without white space around it.
//
// A start line is a status line exactly when it begins with "SIP/" (any
// case), digits, ".", digits, one blank, three digits and one blank;
// everything else is read as a request line. The parts of a start line are
// separated by exactly one blank; the version is kept as written and not
// compared with "2.0" here.
//
// Numbers are written into room for ten digits whatever their own length
// (the status code as "%03u", so "SIP/2.0 200 " keeps its final blank and a
// code of 7 is "007"). Content-Type parameters are written ";name=value"
// without the white space they were read with.
#include "SipMsgParser.h"
#include "SipMsgParserAuthRule.h"

namespace {

// Reason-phrase bytes: tab, blank, "!", "$", "&" to ";", "=", "?" to "Z",
// "_", "a" to "z", "~" and 0x80 to 0xFF; "%" counts only with two
// hexadecimal digits after it.
constexpr ApGenCls kReasonCls = apGenClsRange(
    apGenClsRange(apGenClsRange(apGenClsMake("\t !$=_~", true, false), '&', ';'), '?', 'Z'), 0x80,
    0xFF);

// "SIP" (either case) "/" 1*DIGIT "." 1*DIGIT, copied as written.
xui16 sVersion(ApGlb* g, char** out) {
  uint8_t* s = g->mInPtr;
  if (apGenLit(g, "SIP/", 4, uTrue) != 0 || apGenRun(g, _tokSipMsgParser_DIGIT.m) == 0 ||
      apGenChar(g, '.') != 0 || apGenRun(g, _tokSipMsgParser_DIGIT.m) == 0) {
    g->mInPtr = s;
    return 1;
  }
  return sipMsgParserTakeText(g, s, out);
}

// Reason units up to 9999; returns their count.
xui32 sReasonUnits(ApGlb* g) {
  xui32 n = 0;
  while (n < AP_GEN_MAX_RPT) {
    int c = apGenPeek(g);
    if (c >= 0 && kReasonCls.m[c] != 0) {
      ++g->mInPtr;
    } else if (c == '%' && apGenPeek(g, 1) >= 0 && _tokSipMsgParser_HEXDIG.m[apGenPeek(g, 1)] &&
               apGenPeek(g, 2) >= 0 && _tokSipMsgParser_HEXDIG.m[apGenPeek(g, 2)]) {
      g->mInPtr += 3;
    } else {
      break;
    }
    ++n;
  }
  return n;
}

xui16 _xdSipMsgParser_FS_StatusLine(ApGlb* g, FS_StatusLine* v) {
  return apGenRule(g, [&]() -> xui16 {
    v->bit_mask = 0;
    if (sVersion(g, &v->mSipVersion) != 0 || apGenChar(g, ' ') != 0) return 1;
    const uint8_t* d = g->mInPtr;
    if (apGenRun(g, _tokSipMsgParser_DIGIT.m, 3) != 3 || apGenChar(g, ' ') != 0) return 1;
    v->mStatusCode = static_cast<xui16>((d[0] - '0') * 100 + (d[1] - '0') * 10 + (d[2] - '0'));
    const uint8_t* r = g->mInPtr;
    if (sReasonUnits(g) > 0) {
      if (sipMsgParserTakeText(g, r, &v->mReasonPhrase) != 0) return 1;
      v->bit_mask |= FS_StatusLine_mReasonPhrase_present;
    }
    return 0;
  });
}

xui16 _xdSipMsgParser_FS_ReqLine(ApGlb* g, FS_ReqLine* v) {
  return apGenRule(g, [&]() -> xui16 {
    return sipMsgParserMethodOrToken(g, &v->mMethod) != 0 || apGenChar(g, ' ') != 0 ||
           sipMsgParserAddrSpec(g, &v->mAddrSpec) != 0 || apGenChar(g, ' ') != 0 ||
           sVersion(g, &v->mSipVersion) != 0;
  });
}

// The method and its enclosing rule's trail.
inline xui16 sEncMethod(ApGlb* g, const FS_Method* m, const char* rule) {
  return _xeSipMsgParser_FS_Method(g, m) != 0 ? apGenFail(g, rule) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// PDU 9.

xui16 _xdpSipMsgParser_FS_StartLineValue(ApGlb* g) {
  FS_StartLineValue* v = reinterpret_cast<FS_StartLineValue*>(g->mDecMsg);
  return apGenChoice(
      g, &v->choice, [&] { return _xdSipMsgParser_FS_StatusLine(g, &v->u.mStatusLine); },
      [&] { return _xdSipMsgParser_FS_ReqLine(g, &v->u.mReqLine); });
}

xui16 _xepSipMsgParser_FS_StartLineValue(ApGlb* g) {
  const FS_StartLineValue* v = reinterpret_cast<const FS_StartLineValue*>(g->mInMsg);
  xui16 rc = apGenChoiceOut(
      g, v->choice, "StartLineValue",
      [&]() -> xui16 {
        const FS_StatusLine& s = v->u.mStatusLine;
        if (apGenEncStr(g, s.mSipVersion) != 0 || sipCut(g, sipCut_Blank) != 0 ||
            apGenEncUIntRoom(g, s.mStatusCode, 3) != 0 || sipCut(g, sipCut_Blank) != 0 ||
            ((s.bit_mask & FS_StatusLine_mReasonPhrase_present) &&
             apGenEncStr(g, s.mReasonPhrase) != 0)) {
          return apGenFail(g, "StatusLine");
        }
        return 0;
      },
      [&]() -> xui16 {
        const FS_ReqLine& q = v->u.mReqLine;
        if (sEncMethod(g, &q.mMethod, "ReqLine") != 0) return 1;
        if (sipCut(g, sipCut_Blank) != 0 || _xeSipMsgParser_FS_AddrSpec(g, &q.mAddrSpec) != 0 ||
            sipCut(g, sipCut_Blank) != 0 || apGenEncStr(g, q.mSipVersion) != 0) {
          return apGenFail(g, "ReqLine");
        }
        return 0;
      });
  if (rc != 0) return 1;
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_StartLineValue(ApGlb* g) {
  const FS_StartLineValue* v = reinterpret_cast<const FS_StartLineValue*>(g->mInMsg);
  if (apGenTrcHead(g, uFalse, "StartLineValue") != 0) return 1;
  xui16 rc = apGenChoiceOut(
      g, v->choice, "StartLineValue",
      [&] {
        const FS_StatusLine& s = v->u.mStatusLine;
        return sipMsgParserTrcBlock(g, 2, "mStatusLine", "StatusLine", [&](xui16 in) -> xui16 {
          return apGenTrcText(g, in, "mSipVersion", s.mSipVersion) != 0 ||
                 apGenTrcUInt(g, in, "mStatusCode", s.mStatusCode, 3) != 0 ||
                 ((s.bit_mask & FS_StatusLine_mReasonPhrase_present) &&
                  apGenTrcText(g, in, "mReasonPhrase", s.mReasonPhrase) != 0);
        });
      },
      [&] {
        const FS_ReqLine& q = v->u.mReqLine;
        return sipMsgParserTrcBlock(g, 2, "mReqLine", "ReqLine", [&](xui16 in) -> xui16 {
          return _xtSipMsgParser_FS_Method(g, &q.mMethod, in) != 0 ||
                 _xtSipMsgParser_FS_AddrSpec(g, &q.mAddrSpec, in, "mAddrSpec") != 0 ||
                 apGenTrcText(g, in, "mSipVersion", q.mSipVersion) != 0;
        });
      });
  if (rc != 0) return 1;
  if (apGenTrcEnd(g) != 0) return apGenFail(g, "StartLineValue");
  return 0;
}

// ---------------------------------------------------------------------------
// PDU 10: number LWS method.

xui16 _xdpSipMsgParser_FS_CSeqValue(ApGlb* g) {
  FS_CSeqValue* v = reinterpret_cast<FS_CSeqValue*>(g->mDecMsg);
  return apGenRule(g, [&]() -> xui16 {
    return sipMsgParserNumber(g, &v->mNumber) != 0 || apGenLws(g) != 0 ||
           sipMsgParserMethodOrToken(g, &v->mMethod) != 0;
  });
}

xui16 _xepSipMsgParser_FS_CSeqValue(ApGlb* g) {
  const FS_CSeqValue* v = reinterpret_cast<const FS_CSeqValue*>(g->mInMsg);
  if (apGenEncUIntRoom(g, v->mNumber) != 0 || sipCut(g, sipCut_Blank) != 0) {
    return apGenFail(g, "CSeqValue");
  }
  if (sEncMethod(g, &v->mMethod, "CSeqValue") != 0) return 1;
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_CSeqValue(ApGlb* g) {
  const FS_CSeqValue* v = reinterpret_cast<const FS_CSeqValue*>(g->mInMsg);
  if (apGenTrcHead(g, uFalse, "CSeqValue") != 0) return 1;
  if (apGenTrcUInt(g, 2, "mNumber", v->mNumber) != 0 ||
      _xtSipMsgParser_FS_Method(g, &v->mMethod, 2) != 0 || apGenTrcEnd(g) != 0) {
    return apGenFail(g, "CSeqValue");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// PDU 12: number LWS number LWS method.

xui16 _xdpSipMsgParser_FS_RAckValue(ApGlb* g) {
  FS_RAckValue* v = reinterpret_cast<FS_RAckValue*>(g->mDecMsg);
  return apGenRule(g, [&]() -> xui16 {
    return sipMsgParserNumber(g, &v->mRSeq) != 0 || apGenLws(g) != 0 || sipMsgParserNumber(g, &v->mCSeq) != 0 ||
           apGenLws(g) != 0 || sipMsgParserMethodOrToken(g, &v->mMethod) != 0;
  });
}

xui16 _xepSipMsgParser_FS_RAckValue(ApGlb* g) {
  const FS_RAckValue* v = reinterpret_cast<const FS_RAckValue*>(g->mInMsg);
  if (apGenEncUIntRoom(g, v->mRSeq) != 0 || sipCut(g, sipCut_Blank) != 0 ||
      apGenEncUIntRoom(g, v->mCSeq) != 0 || sipCut(g, sipCut_Blank) != 0) {
    return apGenFail(g, "RAckValue");
  }
  if (sEncMethod(g, &v->mMethod, "RAckValue") != 0) return 1;
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_RAckValue(ApGlb* g) {
  const FS_RAckValue* v = reinterpret_cast<const FS_RAckValue*>(g->mInMsg);
  if (apGenTrcHead(g, uFalse, "RAckValue") != 0) return 1;
  if (apGenTrcUInt(g, 2, "mRSeq", v->mRSeq) != 0 || apGenTrcUInt(g, 2, "mCSeq", v->mCSeq) != 0 ||
      _xtSipMsgParser_FS_Method(g, &v->mMethod, 2) != 0 || apGenTrcEnd(g) != 0) {
    return apGenFail(g, "RAckValue");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// PDU 11: type SWS "/" SWS subtype, then ";" parameters (at most 9999).

xui16 _xdpSipMsgParser_FS_ContTypeValue(ApGlb* g) {
  FS_ContTypeValue* v = reinterpret_cast<FS_ContTypeValue*>(g->mDecMsg);
  return apGenRule(g, [&]() -> xui16 {
    v->bit_mask = 0;
    if (sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, &v->mType) != 0 ||
        apGenSwsChar(g, '/') != 0 ||
        sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, &v->mSubType) != 0) {
      return 1;
    }
    v->mPrmList = nullptr;
    FS_AuthPrmList_** tail = &v->mPrmList;
    if (apGenRepeat(g, [&] { return _xdSipMsgParser_FS_AuthPrmList_P_1(g, tail); }) > 0) {
      v->bit_mask |= FS_ContTypeValue_mPrmList_present;
    }
    return 0;
  });
}

xui16 _xepSipMsgParser_FS_ContTypeValue(ApGlb* g) {
  const FS_ContTypeValue* v = reinterpret_cast<const FS_ContTypeValue*>(g->mInMsg);
  if (apGenEncStr(g, v->mType) != 0 || sipCut(g, sipCut_Slash) != 0 ||
      apGenEncStr(g, v->mSubType) != 0) {
    return apGenFail(g, "ContTypeValue");
  }
  if ((v->bit_mask & FS_ContTypeValue_mPrmList_present) &&
      apGenEncList(g, v->mPrmList, "authPrmList", "AuthPrmList",
                   [g](const FS_AuthPrmList_* n, xui32) -> xui16 {
                     return sipCut(g, sipCut_Semi) != 0 ||
                            _xeSipMsgParser_FS_AuthPrm(g, &n->value) != 0;
                   }) != 0) {
    return apGenFail(g, "ContTypeValue");
  }
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_ContTypeValue(ApGlb* g) {
  const FS_ContTypeValue* v = reinterpret_cast<const FS_ContTypeValue*>(g->mInMsg);
  if (apGenTrcHead(g, uFalse, "ContTypeValue") != 0) return 1;
  if (apGenTrcText(g, 2, "mType", v->mType) != 0 ||
      apGenTrcText(g, 2, "mSubType", v->mSubType) != 0 ||
      ((v->bit_mask & FS_ContTypeValue_mPrmList_present) &&
       apGenTrcList(g, 2, "mPrmList", v->mPrmList, "authPrmList", "AuthPrmList",
                    [g](const FS_AuthPrmList_* n, xui16 in) {
                      return _xtSipMsgParser_FS_AuthPrm(g, &n->value, in);
                    }) != 0) ||
      apGenTrcEnd(g) != 0) {
    return apGenFail(g, "ContTypeValue");
  }
  return 0;
}
