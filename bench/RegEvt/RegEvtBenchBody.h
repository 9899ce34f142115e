// The reg-event NOTIFY bodies both benchmark executables read: `regs`
// registrations of `contacts` contacts each, RFC 3680 with the namespace,
// the three required contact attributes and an expiry, written without
// indentation (a 10 x 10 body with indentation needs more parse memory than
// the codec's arenas hold).
#ifndef REGEVTBENCHBODY_H
#define REGEVTBENCHBODY_H

#include <string>

inline std::string regEvtBenchBody(int regs, int contacts) {
  std::string b =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<reginfo xmlns=\"urn:ietf:params:xml:ns:reginfo\" version=\"12\" state=\"full\">";
  for (int r = 0; r < regs; ++r) {
    std::string user = "user" + std::to_string(r);
    b += "<registration aor=\"sip:" + user + "@ims.example.net\" id=\"reg" + std::to_string(r) +
         "\" state=\"active\">";
    for (int c = 0; c < contacts; ++c) {
      b += "<contact id=\"" + std::to_string(r * 100 + c) + "\" state=\"" + (c % 3 == 2 ? "terminated" : "active") +
           "\" event=\"" + (c % 3 == 2 ? "expired" : "registered") + "\" expires=\"3600\"><uri>sip:" + user +
           "@192.0.2." + std::to_string(c + 1) + ":5060;transport=tcp</uri></contact>";
    }
    b += "</registration>";
  }
  return b + "</reginfo>";
}

#endif  // REGEVTBENCHBODY_H
