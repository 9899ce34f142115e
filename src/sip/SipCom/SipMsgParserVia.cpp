// PDU 3: one Via value (FS_ViaValue): sent-protocol, LWS, sent-by host with
// an optional port, and up to 9999 ";" parameters. The value must use its
// whole input, so white space that ends it fails the decode.
//
// Names of the sent-protocol are kept as written (not compared with "SIP"
// and "2.0"). The four transports and the five known parameter names are
// matched as prefixes without regard to case: "UDPX" yields UDP and leaves
// "X" (the LWS then fails the value), while "ttlx=5" fails the ttl form and
// becomes a generic parameter. "rport" never fails once its five letters
// match: a bad value leaves an rport without value and the rest of the
// text in place.
//
// Numbers are written into room for ten digits, whatever their length.
#include "SipMsgParser.h"
#include "SipMsgParserAddrRule.h"

namespace {

// The position of each word is the index apGenDecWord returns, which is cast straight to
// FS_ViaBasicTrsp. The words, the names and the enum must therefore keep one order.
const char* const kTrspWords[] = {"UDP", "TCP", "SCTP", "TLS"};
const char* const kTrspNames[] = {"FS_ViaBasicTrsp_UDP", "FS_ViaBasicTrsp_TCP",
                                  "FS_ViaBasicTrsp_SCTP", "FS_ViaBasicTrsp_TLS"};
const ApGenWords kTrsp = {kTrspWords, kTrspNames, 4, 3, uTrue};

// The c >= 0 test keeps the negative end-of-text result of apGenPeek from indexing the table.
bool sIsHex(int c) { return c >= 0 && _tokSipMsgParser_HEXDIG.m[c] != 0; }

// 1*4HEXDIG *(":" 1*4HEXDIG); a ":" not followed by a hex digit stays.
bool sHexSeq(ApGlb* g) {
  // Each group takes one to four hex digits; a fifth digit stays in the input, so "12345" consumes
  // "1234".
  if (apGenRun(g, _tokSipMsgParser_HEXDIG.m, 4) == 0) return false;
  // A ":" is consumed only before a hex digit, so "::" is left whole for sReceivedIpv6 to match as
  // the double colon.
  while (apGenPeek(g) == ':' && sIsHex(apGenPeek(g, 1))) {
    ++g->mInPtr;
    apGenRun(g, _tokSipMsgParser_HEXDIG.m, 4);
  }
  return true;
}

// "." 1*3DIGIT, n times, all or nothing.
bool sDottedDigits(ApGlb* g, int n) {
  // s lets a partial match be undone: ".1.2" with n 3 fails where the third "." should be and
  // returns with nothing consumed.
  uint8_t* s = g->mInPtr;
  for (int i = 0; i < n; ++i) {
    if (apGenChar(g, '.') != 0 || apGenRun(g, _tokSipMsgParser_DIGIT.m, 3) == 0) {
      g->mInPtr = s;
      return false;
    }
  }
  return true;
}

// The IPv4 text of received: 1*3DIGIT and three "." 1*3DIGIT.
bool sReceivedIpv4(ApGlb* g) {
  uint8_t* s = g->mInPtr;
  if (apGenRun(g, _tokSipMsgParser_DIGIT.m, 3) == 0 || !sDottedDigits(g, 3)) {
    g->mInPtr = s;
    return false;
  }
  return true;
}

// The IPv6 text of received: "::" [hexseq] / hexseq ["::" [hexseq]], then
// an embedded IPv4 tail when all three groups follow.
bool sReceivedIpv6(ApGlb* g) {
  // A leading "::" may be followed by nothing, so "::" alone is accepted as IPv6.
  if (apGenPeek(g) == ':' && apGenPeek(g, 1) == ':') {
    g->mInPtr += 2;
    sHexSeq(g);
  } else {
    if (!sHexSeq(g)) return false;
    if (apGenPeek(g) == ':' && apGenPeek(g, 1) == ':') {
      g->mInPtr += 2;
      sHexSeq(g);
    }
  }
  sDottedDigits(g, 3);
  return true;
}

xui16 _xdSipMsgParser_FS_ViaReceived_P_3_2(ApGlb* g, FS_ViaReceived* v) {
  uint8_t* s = g->mInPtr;
  // IPv4 is tried first; it restores the pointer on failure, so the IPv6 attempt starts again from
  // s.
  if (sReceivedIpv4(g)) {
    // Either branch copies from s, so the stored text is exactly the span that matched.
    if (sipMsgParserTakeText(g, s, &v->u.mIpv4) != 0) return 1;
    v->choice = FS_ViaReceived_mIpv4_chosen;
    return 0;
  }
  if (!sReceivedIpv6(g)) return 1;
  if (sipMsgParserTakeText(g, s, &v->u.mIpv6) != 0) return 1;
  v->choice = FS_ViaReceived_mIpv6_chosen;
  return 0;
}

// [SWS "=" SWS 1*DIGIT] after "rport"; a number beyond 32 bits (mErrNo 25)
// drops the optional part.
void _xdSipMsgParser_FS_ViaRport_O_2(ApGlb* g, FS_ViaRport* v) {
  // Cleared first so that a rejected "=" part leaves an rport without port; nothing is returned
  // because rport itself never fails here.
  v->bit_mask = 0;
  apGenOpt(g, [&]() -> xui16 {
    if (apGenSwsChar(g, '=') != 0) return 1;
    const uint8_t* d = g->mInPtr;
    // The digit run is unlimited; apGenDecU32 is what rejects a number too large for 32 bits.
    xui32 n = apGenRun(g, _tokSipMsgParser_DIGIT.m);
    if (n == 0 || apGenDecU32(g, d, n, &v->mPort) != 0) return 1;
    v->bit_mask = FS_ViaRport_mPort_present;
    return 0;
  });
}

// name (a prefix, either case) SWS "=" SWS.
xui16 sNameEq(ApGlb* g, const char* name, xui32 len) {
  // Returns 1 when either the name or the "=" fails; blanks are allowed around "=".
  return apGenLit(g, name, len, uTrue) != 0 || apGenSwsChar(g, '=') != 0;
}

xui16 _xdSipMsgParser_FS_ViaPrms_1(ApGlb* g, FS_ViaPrms* v) {
  // Only the first letter is lowercased, to choose the branch; the names themselves are matched
  // without regard to case by apGenLit.
  int c = apGenPeek(g);
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  // Names starting with any other letter, and any form below that fails, return 1, so the list
  // element falls back to the generic parameter.
  switch (c) {
    case 't':
      return apGenRule(g, [&]() -> xui16 {
        const uint8_t* d = nullptr;
        if (sNameEq(g, "ttl", 3) != 0) return 1;
        d = g->mInPtr;
        // ttl takes at most three digits, like the URI ttl parameter.
        xui32 n = apGenRun(g, _tokSipMsgParser_DIGIT.m, 3);
        if (n == 0 || apGenDecU32(g, d, n, &v->u.mViaTtl) != 0) return 1;
        v->choice = FS_ViaPrms_mViaTtl_chosen;
        return 0;
      });
    case 'm':
      return apGenRule(g, [&]() -> xui16 {
        if (sNameEq(g, "maddr", 5) != 0 || sipMsgParserHost(g, &v->u.mViaMaddr) != 0) return 1;
        v->choice = FS_ViaPrms_mViaMaddr_chosen;
        return 0;
      });
    case 'b':
      return apGenRule(g, [&]() -> xui16 {
        if (sNameEq(g, "branch", 6) != 0 || sipMsgParserToken(g, &v->u.mViaBranch) != 0) return 1;
        v->choice = FS_ViaPrms_mViaBranch_chosen;
        return 0;
      });
    case 'r':
      // A failed received attempt falls through to rport; the two names differ in their second
      // letter, so at most one can match.
      if (apGenOpt(g, [&]() -> xui16 {
            if (sNameEq(g, "received", 8) != 0 ||
                _xdSipMsgParser_FS_ViaReceived_P_3_2(g, &v->u.mViaReceived) != 0) {
              return 1;
            }
            v->choice = FS_ViaPrms_mViaReceived_chosen;
            return 0;
          })) {
        return 0;
      }
      // Once "rport" matches, the element succeeds whatever follows it.
      if (apGenLit(g, "rport", 5, uTrue) != 0) return 1;
      _xdSipMsgParser_FS_ViaRport_O_2(g, &v->u.mViaRport);
      v->choice = FS_ViaPrms_mViaRport_chosen;
      return 0;
    default:
      return 1;
  }
}

xui16 _xdSipMsgParser_FS_ViaPrmsList_P_1(ApGlb* g, FS_ViaPrmsList_**& tail) {
  return apGenListAddAfter(
      g, tail, [g] { return apGenSwsChar(g, ';'); },
      [g](FS_ViaPrms* v) -> xui16 {
        // The known forms run under apGenOpt; when none matches, the same element is parsed as a
        // generic parameter into mViaExt.
        if (apGenOpt(g, [&] { return _xdSipMsgParser_FS_ViaPrms_1(g, v); })) return 0;
        if (_xdSipMsgParser_FS_GenPrm(g, &v->u.mViaExt) != 0) return 1;
        v->choice = FS_ViaPrms_mViaExt_chosen;
        return 0;
      });
}

xui16 _xdSipMsgParser_FS_SentProtocol(ApGlb* g, FS_SentProtocol* v) {
  return apGenRule(g, [&]() -> xui16 {
    // Blanks may surround each "/"; name and version are tokens stored as written, so "SIP/2.0"
    // stores "SIP" and "2.0".
    if (sipMsgParserToken(g, &v->mProtocolName) != 0 || apGenSwsChar(g, '/') != 0 ||
        sipMsgParserToken(g, &v->mProtocolVersion) != 0 || apGenSwsChar(g, '/') != 0) {
      return 1;
    }
    // k is the word's index in kTrsp, or negative when none of the four words matches; "UDP" gives
    // index 0, the first entry.
    int k = apGenDecWord(g, kTrsp);
    if (k >= 0) {
      v->mViaTrsp.choice = FS_ViaTrsp_mViaBasicTrsp_chosen;
      v->mViaTrsp.u.mViaBasicTrsp = static_cast<FS_ViaBasicTrsp>(k);
      return 0;
    }
    // Any other transport, such as "WS", is stored as token text.
    if (sipMsgParserToken(g, &v->mViaTrsp.u.mOtherTrsp) != 0) return 1;
    v->mViaTrsp.choice = FS_ViaTrsp_mOtherTrsp_chosen;
    return 0;
  });
}

// Writers of one parameter.
xui16 sEncViaPrms(ApGlb* g, const FS_ViaPrms* v) {
  // The writers follow the choice order ttl, maddr, received, branch, rport, generic, which
  // sTrcViaPrms uses as well.
  return apGenChoiceOut(
      g, v->choice, "ViaPrms",
      [&]() -> xui16 {
        return sipCut(g, sipCut_Ttl) != 0 || apGenEncUIntRoom(g, v->u.mViaTtl) != 0;
      },
      [&]() -> xui16 {
        if (sipCut(g, sipCut_Maddr) != 0) return apGenFail(g, "ViaMaddr");
        if (_xeSipMsgParser_FS_Host(g, &v->u.mViaMaddr) != 0) return apGenFail(g, "ViaMaddr");
        return 0;
      },
      [&]() -> xui16 {
        const FS_ViaReceived& r = v->u.mViaReceived;
        // "received=" is written here, then the IPv4 or IPv6 text exactly as stored.
        if (apGenEncStr(g, "received=") != 0) return apGenFail(g, "ViaReceived");
        return apGenChoiceOut(
            g, r.choice, "ViaReceived", [&] { return apGenEncStr(g, r.u.mIpv4); },
            [&] { return apGenEncStr(g, r.u.mIpv6); });
      },
      [&]() -> xui16 {
        return apGenEncStr(g, "branch=") != 0 || apGenEncStr(g, v->u.mViaBranch) != 0;
      },
      [&]() -> xui16 {
        const FS_ViaRport& r = v->u.mViaRport;
        // "=" and the number are written only when the port is present, so a bare rport writes
        // "rport" alone.
        if (apGenEncStr(g, "rport") != 0 ||
            ((r.bit_mask & FS_ViaRport_mPort_present) &&
             (sipCut(g, sipCut_Equal) != 0 || apGenEncUIntRoom(g, r.mPort) != 0))) {
          return apGenFail(g, "ViaRport");
        }
        return 0;
      },
      [&] { return _xeSipMsgParser_FS_GenPrm(g, &v->u.mViaExt); });
}

xui16 sTrcViaPrms(ApGlb* g, const FS_ViaPrms* v, xui16 indent) {
  // Each parameter becomes an "mViaPrms" block holding the one member its choice selects, in the
  // writer's order.
  return sipMsgParserTrcBlock(g, indent, "mViaPrms", "ViaPrms", [&](xui16 in) {
    return apGenChoicePick(
        g, v->choice, "ViaPrms", [&] { return apGenTrcUInt(g, in, "mViaTtl", v->u.mViaTtl); },
        [&] {
          return sipMsgParserTrcBlock(g, in, "mViaMaddr", "ViaMaddr", [&](xui16 min) {
            return _xtSipMsgParser_FS_Host(g, &v->u.mViaMaddr, min, "mHost");
          });
        },
        [&] {
          const FS_ViaReceived& r = v->u.mViaReceived;
          return sipMsgParserTrcBlock(g, in, "mViaReceived", "ViaReceived", [&](xui16 rin) {
            return apGenChoicePick(
                g, r.choice, "ViaReceived",
                [&] { return apGenTrcText(g, rin, "mIpv4", r.u.mIpv4); },
                [&] { return apGenTrcText(g, rin, "mIpv6", r.u.mIpv6); });
          });
        },
        [&] { return apGenTrcText(g, in, "mViaBranch", v->u.mViaBranch); },
        [&] {
          const FS_ViaRport& r = v->u.mViaRport;
          return sipMsgParserTrcBlock(g, in, "mViaRport", "ViaRport", [&](xui16 rin) -> xui16 {
            // With no port the block stays empty; the expression yields 1 only when a present port
            // fails to print.
            return (r.bit_mask & FS_ViaRport_mPort_present) &&
                   apGenTrcUInt(g, rin, "mPort", r.mPort) != 0;
          });
        },
        [&]() -> xui16 {
          // The generic parameter's block is opened here and its content is indented two columns
          // deeper.
          if (apGenTrcOpen(g, in, "mViaExt") != 0) return apGenFail(g, "GenPrm");
          if (_xtSipMsgParser_FS_GenPrm(g, &v->u.mViaExt, static_cast<xui16>(in + 2)) != 0) {
            return 1;
          }
          return apGenTrcClose(g, in) != 0 ? apGenFail(g, "GenPrm") : 0;
        });
  });
}

}  // namespace

xui16 _xdpSipMsgParser_FS_ViaValue(ApGlb* g) {
  // The value is built in place in g->mDecMsg, which must hold an FS_ViaValue.
  FS_ViaValue* v = reinterpret_cast<FS_ViaValue*>(g->mDecMsg);
  return apGenRule(g, [&]() -> xui16 {
    v->bit_mask = 0;
    // At least one LWS must separate the sent-protocol from the host; without it the whole value
    // fails.
    if (_xdSipMsgParser_FS_SentProtocol(g, &v->mSentProtocol) != 0 || apGenLws(g) != 0) return 1;
    v->mSentBy.bit_mask = 0;
    if (sipMsgParserHost(g, &v->mSentBy.mHost) != 0) return 1;
    // The port is optional and blanks may surround ":"; the digits are unlimited but must fit in
    // 32 bits. If the part fails, the port bit stays clear.
    apGenOpt(g, [&]() -> xui16 {
      if (apGenSwsChar(g, ':') != 0) return 1;
      const uint8_t* d = g->mInPtr;
      xui32 n = apGenRun(g, _tokSipMsgParser_DIGIT.m);
      if (n == 0 || apGenDecU32(g, d, n, &v->mSentBy.mPort) != 0) return 1;
      v->mSentBy.bit_mask = FS_SentBy_mPort_present;
      return 0;
    });
    // The list head is nulled first and the bit is set only when at least one element was added.
    // "SIP/2.0/UDP h" leaves a null list, while "SIP/2.0/UDP h:5060;branch=x" gives port 5060 and
    // one parameter.
    v->mViaPrmsList = nullptr;
    FS_ViaPrmsList_** tail = &v->mViaPrmsList;
    if (apGenRepeat(g, [&] { return _xdSipMsgParser_FS_ViaPrmsList_P_1(g, tail); }) > 0) {
      v->bit_mask |= FS_ViaValue_mViaPrmsList_present;
    }
    return 0;
  });
}

xui16 _xepSipMsgParser_FS_ViaValue(ApGlb* g) {
  // The encoder reads the value from g->mInMsg, the counterpart of the decoder's mDecMsg.
  const FS_ViaValue* v = reinterpret_cast<const FS_ViaValue*>(g->mInMsg);
  const FS_SentProtocol& sp = v->mSentProtocol;
  if (apGenEncStr(g, sp.mProtocolName) != 0 || sipCut(g, sipCut_Slash) != 0 ||
      apGenEncStr(g, sp.mProtocolVersion) != 0 || sipCut(g, sipCut_Slash) != 0) {
    // Each failure adds its inner rule first and then "ViaValue", so the trail runs from the
    // innermost rule outward.
    apGenFail(g, "SentProtocol");
    return apGenFail(g, "ViaValue");
  }
  if (apGenChoiceOut(
          g, sp.mViaTrsp.choice, "ViaTrsp",
          [&] { return sipMsgParserEncEnum(g, kTrsp, sp.mViaTrsp.u.mViaBasicTrsp, "ViaTrsp"); },
          [&] { return apGenEncStr(g, sp.mViaTrsp.u.mOtherTrsp); }) != 0) {
    apGenFail(g, "SentProtocol");
    return apGenFail(g, "ViaValue");
  }
  // The blank cut sits between the sent-protocol and the host, the place where the decoder
  // requires LWS.
  if (sipCut(g, sipCut_Blank) != 0) return apGenFail(g, "ViaValue");
  if (_xeSipMsgParser_FS_Host(g, &v->mSentBy.mHost) != 0 ||
      ((v->mSentBy.bit_mask & FS_SentBy_mPort_present) &&
       (sipCut(g, sipCut_Colon) != 0 || apGenEncUIntRoom(g, v->mSentBy.mPort) != 0))) {
    apGenFail(g, "SentBy");
    return apGenFail(g, "ViaValue");
  }
  // Each list element is written as a ";" cut followed by its parameter.
  if ((v->bit_mask & FS_ViaValue_mViaPrmsList_present) &&
      apGenEncList(g, v->mViaPrmsList, "viaPrmsList", "ViaPrmsList",
                   [g](const FS_ViaPrmsList_* n, xui32) -> xui16 {
                     return sipCut(g, sipCut_Semi) != 0 || sEncViaPrms(g, &n->value) != 0;
                   }) != 0) {
    return apGenFail(g, "ViaValue");
  }
  // apGenEncEnd is reached only after every part has succeeded.
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_ViaValue(ApGlb* g) {
  const FS_ViaValue* v = reinterpret_cast<const FS_ViaValue*>(g->mInMsg);
  const FS_SentProtocol& sp = v->mSentProtocol;
  // The blocks are chained with ||, so the first failing block stops the dump; sent-protocol,
  // sent-by and the list all sit at indent 2.
  if (apGenTrcHead(g, uFalse, "ViaValue") != 0) return 1;
  xui16 rc =
      sipMsgParserTrcBlock(
          g, 2, "mSentProtocol", "SentProtocol",
          [&](xui16 in) -> xui16 {
            return apGenTrcText(g, in, "mProtocolName", sp.mProtocolName) != 0 ||
                   apGenTrcText(g, in, "mProtocolVersion", sp.mProtocolVersion) != 0 ||
                   sipMsgParserTrcBlock(g, in, "mViaTrsp", "ViaTrsp", [&](xui16 tin) {
                     return apGenChoicePick(
                         g, sp.mViaTrsp.choice, "ViaTrsp",
                         [&] {
                           return sipMsgParserTrcEnum(g, kTrsp, tin, sp.mViaTrsp.u.mViaBasicTrsp,
                                                      "ViaTrsp");
                         },
                         [&] {
                           return apGenTrcText(g, tin, "mOtherTrsp", sp.mViaTrsp.u.mOtherTrsp);
                         });
                   }) != 0;
          }) != 0 ||
      sipMsgParserTrcBlock(g, 2, "mSentBy", "SentBy",
                           [&](xui16 in) -> xui16 {
                             return _xtSipMsgParser_FS_Host(g, &v->mSentBy.mHost, in, "mHost") !=
                                        0 ||
                                    ((v->mSentBy.bit_mask & FS_SentBy_mPort_present) &&
                                     apGenTrcUInt(g, in, "mPort", v->mSentBy.mPort) != 0);
                           }) != 0 ||
      ((v->bit_mask & FS_ViaValue_mViaPrmsList_present) &&
       apGenTrcList(
           g, 2, "mViaPrmsList", v->mViaPrmsList, "viaPrmsList", "ViaPrmsList",
           [g](const FS_ViaPrmsList_* n, xui16 in) { return sTrcViaPrms(g, &n->value, in); }) != 0);
  // Any failure below the head reports "ViaValue" once, here.
  if (rc != 0) return apGenFail(g, "ViaValue");
  if (apGenTrcEnd(g) != 0) return apGenFail(g, "ViaValue");
  return 0;
}
