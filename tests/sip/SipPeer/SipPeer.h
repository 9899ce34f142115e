// A scripted SIP peer for the tests of the SIP layers above the transaction
// layer (test code only, never linked into torq). It plays the UE or the
// next hop on the far side of the harness's relay-mode stack: what the stack
// sends is read from the harness's relay recorder, what the peer sends is
// pushed into the stack with sipHarnessPush.
//
// The peer builds its messages from the messages it captured, as a real
// user agent would:
//   - a response to a request the stack sent: every Via, the Record-Route,
//     From, To (tagged with the peer's tag when it has none), Call-ID and
//     CSeq of that request;
//   - an in-dialog request: from the peer's side of the dialog (PeerDialog),
//     learned from the dialog-creating request it received (the peer
//     answers) or from the response it received to its own request (the
//     peer asked): Request-URI the stack's Contact, Route the learned route
//     set, From/To with both tags, Call-ID, the next CSeq, a fresh Via.
// Texts use CR LF line ends and end with "Content-Length: 0" unless a body
// is given.
//
// Everything runs on the test's thread; nothing sleeps.
#ifndef SIPPEER_H
#define SIPPEER_H

#include <string>
#include <vector>

#include "SipEntity.h"
#include "SipHarness.h"

namespace sippeer {

// ---------------------------------------------------------------------------
// Reading captured texts.

// The start line of a text (without CR LF).
std::string startLine(const std::string& text);
// The status code of a response text, 0 for a request.
int status(const std::string& text);
// The method of a request text ("" for a response).
std::string method(const std::string& text);
// The values of every header line called `name` (compared without case; the
// compact form is not resolved), in order, without the name and the colon,
// leading blanks dropped.
std::vector<std::string> values(const std::string& text, const std::string& name);
// The first of them, or "".
std::string value(const std::string& text, const std::string& name);
// The tag parameter of a From or To value, or "".
std::string tagOf(const std::string& fromTo);
// The URI of a name-addr ("<...>" content) or the value up to its first ';'.
std::string uriOf(const std::string& nameAddr);
// The CSeq number of a text.
unsigned cseqOf(const std::string& text);

// ---------------------------------------------------------------------------
// What the stack sent.

// Texts relayed since the harness's recorders were reset whose start line
// begins with `prefix` ("INVITE ", "SIP/2.0 180", ...), in order.
std::vector<std::string> sent(const std::string& prefix = "");
// The last of them ("" when none).
std::string lastSent(const std::string& prefix = "");
// The record of the last relayed text that starts with `prefix` (addressing
// and time), or null.
const SipHarnessTextCall* lastSentCall(const std::string& prefix = "");

// ---------------------------------------------------------------------------
// Building.

// A response to request `req` with the status line "SIP/2.0 <statusText>":
// Via lines, Record-Route lines (when copyRecordRoute), From, To (with
// ";tag=<toTag>" added when it has no tag and toTag is not empty), Call-ID,
// CSeq, then `extra` (whole lines with CR LF) and the body.
std::string response(const std::string& req, const std::string& statusText, const std::string& toTag = "",
                     const std::string& extra = "", bool copyRecordRoute = true, const std::string& body = "");

// The peer's side of one dialog.
struct PeerDialog {
  std::string mCallId;
  std::string mLocal;        // the peer's From/To value with its tag
  std::string mRemote;       // the stack's From/To value with its tag
  std::string mTarget;       // Request-URI of the peer's requests
  std::vector<std::string> mRoute;  // Route values of the peer's requests
  unsigned mCSeq = 0;        // last CSeq the peer sent
  std::string mVia = "SIP/2.0/UDP 192.0.2.7:5070";  // sent-by of the peer's Vias
  unsigned mBranch = 0;

  // The peer answers request `req` of the stack with its tag `peerTag`:
  // target the request's Contact, route set its Record-Route in order.
  static PeerDialog sAnswering(const std::string& req, const std::string& peerTag);
  // The peer sent `req` (its own text) and received `rsp`: target the
  // response's Contact, route set the response's Record-Route reversed,
  // remote tag the response's To tag.
  static PeerDialog sAsking(const std::string& req, const std::string& rsp, unsigned cseq);

  // An in-dialog request of the peer. cseq 0: the next number (stored);
  // ACK and CANCEL pass the number of the INVITE they belong to.
  std::string mRequest(const std::string& method, const std::string& extra = "", unsigned cseq = 0,
                       const std::string& body = "");
};

// ---------------------------------------------------------------------------
// Sending.

// Pushes a peer text into the stack with the harness's default addressing
// (UDP, peer 192.0.2.7:5070, cluster `cluster`).
SipRtn push(SipEntity* pEntity, const std::string& text, uint8_t cluster = 1);

}  // namespace sippeer

#endif  // SIPPEER_H
