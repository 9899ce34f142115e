// sipp scenarios and site readers of the terminating runs: the S-CSCF
// (127.0.0.30:5090) calling the registered UE through the node's Path,
// the UE (127.0.0.20:5080) answering it, the UE's own reg-event
// subscription with the S-CSCF's NOTIFY, and what the runs read of the
// site besides the stand-ins' records: the process's context store (the
// tests-only viewer), the distributor's status line and the process's pid.
//
// The terminating dialog has fixed tags and a Call-ID the test gives the
// S-CSCF's sipp with -cid_str, so a later sipp run (after a take-over) can
// go on with it: the S-CSCF's tag kScscfTag, the UE's kUeTag.
#ifndef TORQSITETERMSIPP_H
#define TORQSITETERMSIPP_H

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TorqSiteCallSipp.h"
#include "TorqSiteView.h"

namespace torqsipp {

constexpr const char kScscfTag[] = "scscf-term-1";
constexpr const char kUeTag[] = "ue-term-1";

// The S-CSCF's INVITE to the UE's contact, routed by the node's Path
// (route: the Path value the registrar got), with the network's charging
// headers, which must never reach the UE.
inline std::string scscfTermInvite(const std::string& route) {
  return "<send retrans=\"500\"><![CDATA[\n"
         "INVITE sip:ue1@127.0.0.20:5080 SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "Max-Forwards: 70\n"
         "Route: " + route + "\n"
         "From: <sip:caller@ims.test>;tag=" + kScscfTag + "\n"
         "To: <sip:ue1@ims.test>\n"
         "Call-ID: [call_id]\n"
         "CSeq: 1 INVITE\n"
         "Contact: <sip:scscf@[local_ip]:[local_port]>\n"
         "P-Asserted-Identity: <sip:caller@ims.test>\n"
         "P-Called-Party-ID: <sip:ue1@ims.test>\n"
         "P-Charging-Vector: icid-value=icid-term-1;orig-ioi=home.test\n"
         "P-Charging-Function-Addresses: ccf=192.0.2.50\n"
         "Content-Type: application/sdp\n"
         "Content-Length: [len]\n\n" + sdp("127.0.0.30", 50000) +
         "]]></send>\n";
}

// The S-CSCF's set-up: its INVITE, the UE's 180 and 200 (the 200's
// Contact kept in $ct, its Record-Route in $rr), the ACK along that route.
inline std::string scscfTermSetup(const std::string& route) { return scscfTermInvite(route) + ueAnsweredAndAck(); }

// The S-CSCF hangs up after its set-up: BYE along the route set, 200.
inline std::string scscfTermBye() {
  const std::string dialog = "From: <sip:caller@ims.test>;tag=" + std::string(kScscfTag) +
                             "\nTo: <sip:ue1@ims.test>;tag=" + kUeTag + "\nCall-ID: [call_id]\n";
  return byeAlong("[$ct]", "[$rr]", dialog, 2);
}

// The UE's answer to the terminating INVITE: 180 and 200 with the SDP
// answer and the UE's preferred identity, the ACK. With keepRoute (for a
// BYE of the UE's in the same run) the INVITE's Contact is kept in $ct
// and its Record-Route in $rr, the UE's route set (sipp refuses a
// variable that is set and never used).
inline std::string ueTermAnswer(bool keepRoute) {
  const std::string head = "[last_Via:]\n[last_Record-Route:]\n[last_From:]\n[last_To:];tag=" + std::string(kUeTag) +
                           "\n[last_Call-ID:]\n[last_CSeq:]\nContact: <sip:ue1@[local_ip]:[local_port]>\n";
  return std::string("<recv request=\"INVITE\" timeout=\"15000\">") + (keepRoute ? kKeepRouteSet : "") +
         "</recv>\n"
         "<send><![CDATA[\nSIP/2.0 180 Ringing\n" + head + "Content-Length: 0\n\n]]></send>\n"
         "<pause milliseconds=\"200\"/>\n"
         "<send retrans=\"500\"><![CDATA[\nSIP/2.0 200 OK\n" + head +
         "P-Preferred-Identity: <sip:ue1@ims.test>\n"
         "Content-Type: application/sdp\n"
         "Content-Length: [len]\n\n" + sdp("127.0.0.20", 40000) +
         "]]></send>\n"
         "<recv request=\"ACK\" timeout=\"15000\"/>\n";
}

// The UE hangs up: a BYE to ct along the route rr (the INVITE's Contact
// and Record-Route: "[$ct]" and "[$rr]" inside the answering run, their
// texts in a later run), answered 200.
inline std::string ueTermBye(const std::string& ct = "[$ct]", const std::string& rr = "[$rr]") {
  const std::string dialog = "From: <sip:ue1@ims.test>;tag=" + std::string(kUeTag) +
                             "\nTo: <sip:caller@ims.test>;tag=" + kScscfTag + "\nCall-ID: [call_id]\n";
  return byeAlong(ct, rr, dialog, 1);
}

// The UE's reg-event SUBSCRIBE to its own registration, through the node
// (first Route) and the Service-Route; the 200 is waited for and the
// S-CSCF's NOTIFY, in the same dialog, answered 200 with the UE's
// preferred identity.
inline std::string ueRegSubscribe() {
  return "<send retrans=\"500\"><![CDATA[\n"
         "SUBSCRIBE sip:ue1@ims.test SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "Max-Forwards: 70\n"
         "Route: <sip:127.0.0.10:5060;lr>, " + std::string(kServiceRoute) + "\n" +
         std::string(kUeFrom) +
         "To: <sip:ue1@ims.test>\n"
         "Call-ID: [call_id]\n"
         "CSeq: 1 SUBSCRIBE\n"
         "Contact: <sip:ue1@[local_ip]:[local_port]>\n"
         "P-Preferred-Identity: <sip:ue1@ims.test>\n"
         "Event: reg\n"
         "Accept: application/reginfo+xml\n"
         "Expires: 600\n"
         "Content-Length: 0\n\n"
         "]]></send>\n"
         "<recv response=\"100\" optional=\"true\"/>\n"
         "<recv response=\"200\" timeout=\"10000\"/>\n"
         "<recv request=\"NOTIFY\" timeout=\"10000\"/>\n"
         "<send><![CDATA[\n"
         "SIP/2.0 200 OK\n"
         "[last_Via:]\n[last_From:]\n[last_To:]\n[last_Call-ID:]\n[last_CSeq:]\n"
         "Contact: <sip:ue1@[local_ip]:[local_port]>\n"
         "P-Preferred-Identity: <sip:ue1@ims.test>\n"
         "Content-Length: 0\n\n"
         "]]></send>\n";
}

// The S-CSCF's side: the SUBSCRIBE answered 200 (its Record-Route echoed,
// the dialog kept as scscfNotify expects it), then a NOTIFY with the UE's
// contact terminated.
inline std::string scscfRegNotifier(const std::string& aor, const std::string& contact) {
  return scscfSubscribeAccepted(10000, true) +
         scscfNotify(1, "terminated;reason=deactivated", reginfo(aor, contact, "terminated", "deactivated", 0));
}

// The UE's INVITE refused with code: the refusal acknowledged on the
// INVITE's branch.
inline std::string ueInviteRefused(int code) {
  return ueInvite() +
         "<recv response=\"100\" optional=\"true\"/>\n"
         "<recv response=\"" + std::to_string(code) + "\" timeout=\"10000\"/>\n" + ueAckOnInviteBranch();
}

// When a sipp trace has a message starting with startLine: the seconds of
// the day of its trace stamp, -1 when there is none.
inline double tracedAt(const std::string& trace, const std::string& startLine) {
  const size_t at = trace.find("\n\n" + startLine);
  if (at == std::string::npos) return -1;
  const size_t sep = trace.rfind("----------------------------------------------- ", at);
  if (sep == std::string::npos) return -1;
  int h = 0, m = 0;
  double sec = 0;
  if (sscanf(trace.c_str() + sep + 48, "%*d-%*d-%*d %d:%d:%lf", &h, &m, &sec) != 3) return -1;
  return h * 3600.0 + m * 60.0 + sec;
}

// ---------------------------------------------------------------------------
// The site around the process.

// The status line of the distributor (its pid from the site's output):
// SIGHUP makes it print one to its output FIFO, where the line is read
// (older lines passed over); "" when none came within 5 s.
inline std::string sldStatus(const std::string& rundir, const std::string& siteSeen) {
  const size_t at = siteSeen.find("site started sld pid=");
  if (at == std::string::npos) return "";
  const pid_t pid = static_cast<pid_t>(atol(siteSeen.c_str() + at + 21));
  const int fd = open((rundir + "/sld.out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (pid <= 0 || fd < 0) {
    if (fd >= 0) close(fd);
    return "";
  }
  std::string buf, found;
  char chunk[4096];
  while (read(fd, chunk, sizeof(chunk)) > 0) {
  }  // lines printed before the question
  kill(pid, SIGHUP);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (found.empty() && std::chrono::steady_clock::now() < end) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t k = read(fd, chunk, sizeof(chunk));
    if (k <= 0) continue;
    buf.append(chunk, static_cast<size_t>(k));
    for (size_t nl; found.empty() && (nl = buf.find('\n')) != std::string::npos; buf.erase(0, nl + 1))
      if (buf.compare(0, 10, "sld status") == 0) found = buf.substr(0, nl);
  }
  close(fd);
  return found;
}

// The pid of this process's child running exe (a process the test started
// itself), 0 when there is none.
inline pid_t childRunning(const std::string& exe) {
  DIR* d = opendir("/proc");
  if (d == nullptr) return 0;
  pid_t found = 0;
  char path[64], target[4096];
  for (dirent* e; found == 0 && (e = readdir(d)) != nullptr;) {
    const pid_t pid = static_cast<pid_t>(atol(e->d_name));
    if (pid <= 0) continue;
    snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = fopen(path, "r");
    if (f == nullptr) continue;
    int ppid = 0;
    const int n = fscanf(f, "%*d (%*[^)]) %*c %d", &ppid);
    fclose(f);
    if (n != 1 || ppid != getpid()) continue;
    snprintf(path, sizeof(path), "/proc/%d/exe", static_cast<int>(pid));
    const ssize_t k = readlink(path, target, sizeof(target) - 1);
    if (k > 0 && std::string(target, static_cast<size_t>(k)) == exe) found = pid;
  }
  closedir(d);
  return found;
}

}  // namespace torqsipp

#endif
