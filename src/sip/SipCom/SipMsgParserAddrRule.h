// Rules of the generic header parameter (FS_GenPrm) that every value with
// header parameters shares: From/To, Contact, Route, Record-Route and Via
// here, Event, Subscription-State and Reason elsewhere. Private to the
// codec; the conventions of SipMsgParserRule.h hold.
#ifndef SIPMSGPARSERADDRRULE_H
#define SIPMSGPARSERADDRRULE_H

#include "SipFsAddr.h"
#include "SipMsgParserRule.h"

// name [EQUAL value]: a token name, then, after SWS "=" SWS, FS_GenVal_1 or
// else a token (choice 3); bit 0x80 when a value was stored. Without a value
// the cursor stays directly after the name (white space and a lone "=" are
// left to the caller). 1 when no name token stands at the cursor.
xui16 _xdSipMsgParser_FS_GenPrm(ApGlb* g, FS_GenPrm* v);
// The host-value and quoted-string alternatives of a parameter value,
// chosen by the first byte ('"' quoted, "-", digit, letter or "[" host);
// the token alternative is the caller's. A host value is taken as soon as it
// matches, even where a token would match more ("a.b~c" gives "a.b").
xui16 _xdSipMsgParser_FS_GenVal_1(ApGlb* g, FS_GenVal* v);
// IPv4 address or bracketed IPv6 reference (the FS_Host forms).
xui16 _xdSipMsgParser_FS_HostVal_1(ApGlb* g, FS_HostVal* v);
// A token run copied into *cell (no other check).
xui16 sipMsgParserToken(ApGlb* g, char** cell);

// Text of a parameter: the name, and "=" with the value when bit 0x80 is
// set. Failures append "GenVal "/"HostVal " as they occur and "GenPrm ".
xui16 _xeSipMsgParser_FS_GenPrm(ApGlb* g, const FS_GenPrm* v);
// Dump at `indent` (no block of its own): "mPrmName %s" and, with a value,
// the block "mPrmValue {...}". Trail names as for the encoder.
xui16 _xtSipMsgParser_FS_GenPrm(ApGlb* g, const FS_GenPrm* v, xui16 indent);

// Elements of the parameter lists (SEMI, node, alternatives), appended at
// *tail: the tag form else a generic parameter; a generic parameter; the q
// and expires forms (FS_ContactPrms_1, chosen by the first byte) else a
// generic parameter.
xui16 _xdSipMsgParser_FS_FromToPrmList_P_1(ApGlb* g, FS_FromToPrmList_**& tail);
xui16 _xdSipMsgParser_FS_GenPrmList_P_1(ApGlb* g, FS_GenPrmList_**& tail);
xui16 _xdSipMsgParser_FS_ContactPrms_1(ApGlb* g, FS_ContactPrms* v);
xui16 _xdSipMsgParser_FS_ContactPrmsList_P_1(ApGlb* g, FS_ContactPrmsList_**& tail);

// ";" and the parameter per element ("[genPrmList NULL] GenPrmList " for a
// null list); dump "mPrmList {" with one "mGenPrm {" block per element.
xui16 _xeSipMsgParser_FS_GenPrmList(ApGlb* g, const FS_GenPrmList_* head);
xui16 _xtSipMsgParser_FS_GenPrmList(ApGlb* g, const FS_GenPrmList_* head, xui16 indent);
// "q=%g", "expires=%01u" or the generic parameter; trail "ContactPrms ".
xui16 _xeSipMsgParser_FS_ContactPrms(ApGlb* g, const FS_ContactPrms* v);
xui16 _xtSipMsgParser_FS_ContactPrms(ApGlb* g, const FS_ContactPrms* v, xui16 indent);
xui16 _xtSipMsgParser_FS_FromToPrm(ApGlb* g, const FS_FromToPrm* v, xui16 indent);

#endif  // SIPMSGPARSERADDRRULE_H
