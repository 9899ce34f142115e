// sipp scenarios of calls and out-of-dialog requests through the
// process's site: the registered UE (ue1 at 127.0.0.20:5080) placing an
// INVITE dialog or sending a MESSAGE, and the S-CSCF (127.0.0.30:5090)
// answering it or sending a MESSAGE toward the UE through the node's Path;
// plus readers of the stand-ins' record files.
//
// A call runs in its own sipp pair (its own Call-ID), after a registration
// run: the UE's requests go to the node's plain port with the node itself
// as first Route and the Service-Route the S-CSCF gave (the node deletes
// its own Route and puts the Service-Route back alone). The S-CSCF echoes
// the node's Record-Route in its answers, so the UE's route set is the
// node's UE-side Record-Route only.
#ifndef TORQSITECALLSIPP_H
#define TORQSITECALLSIPP_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TorqSiteSipp.h"

namespace torqsipp {

// The Service-Route of scscfRegistered.
constexpr const char kServiceRoute[] = "<sip:orig@127.0.0.30:5090;lr>";

// The rows calls need besides kSiteRows: QoS on; the failure codes of the
// policy block's bearer release (Q.850 58, 503) and of the unidentified
// caller's refusal (Q.850 21, 403); the normal release's Q.850 cause, whose
// row gives a BYE's cause its location.
constexpr const char kCallRows[] =
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_useQos C_VALUE=YES\n"
    "Q850_CAUSE C_Q850_CAUSE=CS_NORMAL_RELEASE C_FAIL_CODE=FC_normal_release\n"
    "FAIL_CODE C_FAIL_CODE=FC_bearer_not_presently_avail C_Q850_CAUSE=CS_BEARER_NOT_PRESENTLY_AVAIL "
    "C_SIP_STATUS_CODE=SC_503_Service_Unavailable\n"
    "FAIL_CODE C_FAIL_CODE=FC_calling_barring C_Q850_CAUSE=CS_CALL_REJECTED C_SIP_STATUS_CODE=SC_403_Forbidden\n";

// The SDP offer of the UE and the answer of the called side.
inline std::string sdp(const std::string& ip, int port) {
  return "v=0\n"
         "o=- 1 1 IN IP4 " + ip + "\n"
         "s=-\n"
         "c=IN IP4 " + ip + "\n"
         "t=0 0\n"
         "m=audio " + std::to_string(port) + " RTP/AVP 0\n"
         "a=rtpmap:0 PCMU/8000\n";
}

// The UE's INVITE to callee (a SIP URI): the node and the Service-Route
// as Route, its preferred identity, an SDP offer (offer). Its Via branch is
// fixed per call (z9hG4bK-[pid]-inv) so that a CANCEL can name the
// transaction.
inline std::string ueInvite(const std::string& callee = "sip:callee@ims.test", const std::string& more = "",
                            const std::string& offer = sdp("127.0.0.20", 40000)) {
  return "<send retrans=\"500\"><![CDATA[\n"
         "INVITE " + callee + " SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=z9hG4bK-[pid]-inv\n"
         "Max-Forwards: 70\n"
         "Route: <sip:127.0.0.10:5060;lr>, " + std::string(kServiceRoute) + "\n" +
         std::string(kUeFrom) +
         "To: <" + callee + ">\n"
         "Call-ID: [call_id]\n"
         "CSeq: 1 INVITE\n"
         "Contact: <sip:ue1@[local_ip]:[local_port]>\n"
         "P-Preferred-Identity: <sip:ue1@ims.test>\n" + more +
         "Content-Type: application/sdp\n"
         "Content-Length: [len]\n\n" + offer +
         "]]></send>\n";
}

// The action of a recv that keeps the dialog's remote target and route
// set of the message received: its Contact in $ct, its Record-Route in
// $rr; the scenario fails when either is missing.
constexpr const char kKeepRouteSet[] =
    "<action>"
    "<ereg regexp=\"sip:[^>;]*\" search_in=\"hdr\" header=\"Contact:\" check_it=\"true\" assign_to=\"ct\"/>"
    "<ereg regexp=\"[^ ].*\" search_in=\"hdr\" header=\"Record-Route:\" check_it=\"true\" assign_to=\"rr\"/>"
    "</action>";

// The caller of a call (the UE, or the S-CSCF calling the UE) waits for
// the 180 and the 200 (the 200 may wait for the policy answer), keeping
// the 200's route set (kKeepRouteSet), then acknowledges it through the
// node.
inline std::string ueAnsweredAndAck() {
  return std::string("<recv response=\"100\" optional=\"true\"/>\n"
                     "<recv response=\"180\" timeout=\"10000\"/>\n"
                     "<recv response=\"200\" timeout=\"10000\">") +
         kKeepRouteSet +
         "</recv>\n"
         "<send><![CDATA[\n"
         "ACK [$ct] SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "Max-Forwards: 70\n"
         "Route: [$rr]\n"
         "[last_From:]\n[last_To:]\n[last_Call-ID:]\n"
         "CSeq: 1 ACK\n"
         "Content-Length: 0\n\n"
         "]]></send>\n";
}

// A BYE to the remote target ct along the route rr, with the dialog's
// From, To and Call-ID lines (dialog) and CSeq cseq, answered 200.
inline std::string byeAlong(const std::string& ct, const std::string& rr, const std::string& dialog, int cseq) {
  return "<send retrans=\"500\"><![CDATA[\n"
         "BYE " + ct + " SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "Max-Forwards: 70\n"
         "Route: " + rr + "\n" + dialog +
         "CSeq: " + std::to_string(cseq) + " BYE\n"
         "Content-Length: 0\n\n"
         "]]></send>\n"
         "<recv response=\"200\" timeout=\"10000\"/>\n";
}

// The UE hangs up: a BYE with CSeq 2 along its route set, answered 200.
inline std::string ueBye() { return byeAlong("[$ct]", "[$rr]", "[last_From:]\n[last_To:]\n[last_Call-ID:]\n", 2); }

// The UE acknowledges the final error answer to its INVITE on the
// INVITE's branch.
inline std::string ueAckOnInviteBranch() {
  return "<send><![CDATA[\n"
         "ACK sip:callee@ims.test SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=z9hG4bK-[pid]-inv\n"
         "Max-Forwards: 70\n" +
         std::string(kUeFrom) +
         "[last_To:]\n"
         "Call-ID: [call_id]\n"
         "CSeq: 1 ACK\n"
         "Content-Length: 0\n\n"
         "]]></send>\n";
}

// Either side receives a BYE (within ms) and answers it 200.
inline std::string byeReceived(int ms = 15000) {
  return "<recv request=\"BYE\" timeout=\"" + std::to_string(ms) + "\"/>\n"
         "<send><![CDATA[\n"
         "SIP/2.0 200 OK\n"
         "[last_Via:]\n[last_From:]\n[last_To:]\n[last_Call-ID:]\n[last_CSeq:]\n"
         "Content-Length: 0\n\n"
         "]]></send>\n";
}

// The UE's whole originating call: INVITE, 180, 200, ACK, then after
// holdMs its BYE (hangUp) or a BYE from the node answered 200.
inline std::string ueOrigCall(bool hangUp, int holdMs = 500) {
  return scenario("ue", ueInvite() + ueAnsweredAndAck() + "<pause milliseconds=\"" + std::to_string(holdMs) +
                            "\"/>\n" + (hangUp ? ueBye() : byeReceived()));
}

// The UE cancels its INVITE after the 180: 200 to the CANCEL, 487 to the
// INVITE, acknowledged on the INVITE's branch.
inline std::string ueOrigCancel() {
  return scenario("ue",
                  ueInvite() +
                      "<recv response=\"100\" optional=\"true\"/>\n"
                      "<recv response=\"180\" timeout=\"10000\"/>\n"
                      "<send><![CDATA[\n"
                      "CANCEL sip:callee@ims.test SIP/2.0\n"
                      "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=z9hG4bK-[pid]-inv\n"
                      "Max-Forwards: 70\n"
                      "Route: <sip:127.0.0.10:5060;lr>, " + std::string(kServiceRoute) + "\n" +
                      std::string(kUeFrom) +
                      "To: <sip:callee@ims.test>\n"
                      "Call-ID: [call_id]\n"
                      "CSeq: 1 CANCEL\n"
                      "Content-Length: 0\n\n"
                      "]]></send>\n"
                      "<recv response=\"200\" timeout=\"10000\"/>\n"
                      "<recv response=\"487\" timeout=\"10000\"/>\n" +
                      ueAckOnInviteBranch());
}

// The S-CSCF's answer to the request received last, echoing its
// Record-Route, with a Contact and the given headers and body.
inline std::string scscfReply(const std::string& status, const std::string& headers = "",
                              const std::string& body = "") {
  return "<send><![CDATA[\n"
         "SIP/2.0 " + status + "\n"
         "[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"
         "[last_Record-Route:]\n"
         "Contact: <sip:callee@[local_ip]:[local_port]>\n" + headers +
         (body.empty() ? "Content-Length: 0\n\n" : "Content-Type: application/sdp\nContent-Length: [len]\n\n" + body) +
         "]]></send>\n";
}

// The S-CSCF takes the INVITE and rings. With keep it keeps the INVITE's
// Via in $via and CSeq number in $cseq for an answer after another request
// (sipp refuses a scenario with a variable it never uses).
inline std::string scscfInviteRinging(bool keep = false) {
  return std::string("<recv request=\"INVITE\" timeout=\"15000\">") +
         (keep ? "<action>"
                 "<ereg regexp=\"[^ ].*\" search_in=\"hdr\" header=\"Via:\" assign_to=\"via\"/>"
                 "<ereg regexp=\"[0-9]+\" search_in=\"hdr\" header=\"CSeq:\" assign_to=\"cseq\"/>"
                 "</action>"
               : "") +
         "</recv>\n" + scscfReply("180 Ringing");
}

// The S-CSCF's side of a call: INVITE, 180, 200 with an SDP answer, the
// ACK, then a BYE received and answered.
inline std::string scscfCall() {
  return scenario("scscf", scscfInviteRinging() + scscfReply("200 OK", "", sdp("127.0.0.30", 50000)) +
                               "<recv request=\"ACK\" timeout=\"15000\"/>\n" + byeReceived());
}

// The S-CSCF's side of a cancelled call: INVITE, 180, the CANCEL answered
// 200, the INVITE answered 487 and acknowledged.
inline std::string scscfCancelled() {
  return scenario("scscf", scscfInviteRinging(true) +
                               "<recv request=\"CANCEL\" timeout=\"15000\"/>\n"
                               "<send><![CDATA[\n"
                               "SIP/2.0 200 OK\n"
                               "[last_Via:]\n[last_From:]\n[last_To:]\n[last_Call-ID:]\n[last_CSeq:]\n"
                               "Content-Length: 0\n\n"
                               "]]></send>\n"
                               "<send><![CDATA[\n"
                               "SIP/2.0 487 Request Terminated\n"
                               "Via: [$via]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n"
                               "[last_Call-ID:]\n"
                               "CSeq: [$cseq] INVITE\n"
                               "Content-Length: 0\n\n"
                               "]]></send>\n"
                               "<recv request=\"ACK\" timeout=\"10000\"/>\n");
}

// A MESSAGE with a short text body, sent by the UE (from: its From header)
// through the node to the S-CSCF's Service-Route.
inline std::string ueMessage(const std::string& from = kUeFrom) {
  return "<send retrans=\"500\"><![CDATA[\n"
         "MESSAGE sip:callee@ims.test SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "Max-Forwards: 70\n"
         "Route: <sip:127.0.0.10:5060;lr>, " + std::string(kServiceRoute) + "\n" +
         from +
         "To: <sip:callee@ims.test>\n"
         "Call-ID: [call_id]\n"
         "CSeq: 1 MESSAGE\n"
         "Content-Type: text/plain\n"
         "Content-Length: [len]\n\n"
         "hello\n"
         "]]></send>\n";
}

// The S-CSCF's MESSAGE toward the UE's contact, routed through the node's
// Path (route: the Path value as the registrar got it), answered 200.
inline std::string scscfMessage(const std::string& route) {
  return "<send retrans=\"500\"><![CDATA[\n"
         "MESSAGE sip:ue1@127.0.0.20:5080 SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "Max-Forwards: 70\n"
         "Route: " + route + "\n"
         "From: <sip:caller@ims.test>;tag=[pid]SIPpTag01[call_number]\n"
         "To: <sip:ue1@ims.test>\n"
         "Call-ID: [call_id]\n"
         "CSeq: 1 MESSAGE\n"
         "P-Asserted-Identity: <sip:caller@ims.test>\n"
         "Content-Type: text/plain\n"
         "Content-Length: [len]\n\n"
         "hi there\n"
         "]]></send>\n"
         "<recv response=\"100\" optional=\"true\"/>\n"
         "<recv response=\"200\" timeout=\"10000\"/>\n";
}

// A request received (within 10 s) and answered 200 without a body.
inline std::string requestAnswered(const char* method) {
  return std::string("<recv request=\"") + method + "\" timeout=\"10000\"/>\n" +
         "<send><![CDATA[\n"
         "SIP/2.0 200 OK\n"
         "[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag02[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"
         "Content-Length: 0\n\n"
         "]]></send>\n";
}

// The SDP lines of these types ("c=", "m=", ...) in the body of the first
// message in a sipp message trace that starts with startLine (from on),
// in their order, without line endings.
inline std::vector<std::string> sdpLines(const std::string& trace, const std::string& startLine,
                                         const std::vector<std::string>& types, size_t from = 0) {
  std::vector<std::string> lines;
  const size_t at = trace.find(startLine, from);
  if (at == std::string::npos) return lines;
  size_t body = trace.find("\r\n\r\n", at);
  const size_t lf = trace.find("\n\n", at);
  if (body == std::string::npos || (lf != std::string::npos && lf < body)) body = lf;
  if (body == std::string::npos) return lines;
  std::istringstream in(trace.substr(body, trace.find("\n------", body) - body));
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    for (const auto& t : types)
      if (l.rfind(t, 0) == 0) lines.push_back(l);
  }
  return lines;
}

// The head (start line and headers) of the first message in a sipp
// message trace that starts with startLine, "" when there is none. sipp
// writes the lines with CR LF or LF alone: both end a head.
inline std::string headOf(const std::string& trace, const std::string& startLine, size_t from = 0) {
  const size_t at = trace.find(startLine, from);
  if (at == std::string::npos) return "";
  size_t end = trace.find("\r\n\r\n", at);
  const size_t lf = trace.find("\n\n", at);
  if (end == std::string::npos || (lf != std::string::npos && lf < end)) end = lf;
  return trace.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The values of a header in a message head, one per header line.
inline std::vector<std::string> headerValues(const std::string& head, const std::string& name) {
  std::vector<std::string> values;
  std::istringstream in(head);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() > name.size() && l.compare(0, name.size() + 1, name + ":") == 0) {
      const size_t v = l.find_first_not_of(' ', name.size() + 1);
      values.push_back(v == std::string::npos ? "" : l.substr(v));
    }
  }
  return values;
}

// The lines of a stand-in's record file that start with head.
inline std::vector<std::string> recordLines(const std::string& file, const std::string& head) {
  std::ifstream f(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);)
    if (l.rfind(head, 0) == 0) lines.push_back(l);
  return lines;
}

// The value of " NAME=" in a record line, up to the next blank ("" when
// absent).
inline std::string recordField(const std::string& line, const std::string& name) {
  const size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

}  // namespace torqsipp

#endif
