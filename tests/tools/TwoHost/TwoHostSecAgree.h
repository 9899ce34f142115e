// UEs with a security agreement on the two-host site. A protected UE needs
// its own protected ports, and sipp's one socket would give every UE the
// same ones; so each UE sends from an address of its own, 127.0.1.<n>:5080
// (sipp's transport "ui": one socket per address of the injection file).
// The address stays the UE's from one sipp run to the next, as a UE's does
// through a switch-over, so a refresh after the switch reaches the node
// from the ports the agreement was made for. The node's protected port
// carries plain UDP on this site (no ESP): the agreement is the SIP
// exchange and the IPsec manager's pairs. The UEs' scenarios are
// scripts/sipp/restart-ue-register.xml and restart-ue-refresh.xml.
#ifndef TWOHOSTSECAGREE_H
#define TWOHOSTSECAGREE_H

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>

namespace twohosttorq {

// The address of UE n (from 1): 250 UEs to a /24 from 127.0.1.1 on.
inline std::string ueAddress(int n) {
  return "127.0." + std::to_string(1 + (n - 1) / 250) + "." + std::to_string((n - 1) % 250 + 1);
}

// The SPIs UE n offers (client, server): its own pair.
inline std::pair<long, long> ueSpis(int n) { return {20000L + 2 * n, 20001L + 2 * n}; }

// The node's Security-Server of a UE's registration: its SPIs and ports,
// which restart-ue-refresh.xml repeats as Security-Verify.
struct ServerSide {
  long mSpiC = -1, mSpiS = -1, mPortC = -1, mPortS = -1;
};
using ServerSides = std::map<std::string, ServerSide>;  // by user ("ue<n>")

// The sec-agree UEs' injection file of scripts/sipp/restart-ue-*.xml:
// "ue<n>;address;spi-c;spi-s;" and, once the node has answered them, its
// Security-Server's "spi-c;spi-s;port-c;port-s;" for the UE.
inline std::string secUsers(const std::string& dir, const std::string& name, int first, int last,
                            const ServerSides& server) {
  const std::string path = dir + "/" + name + ".csv";
  std::ofstream f(path);
  f << "SEQUENTIAL\n";
  for (int i = first; i <= last; ++i) {
    const std::string user = "ue" + std::to_string(i);
    f << user << ";" << ueAddress(i) << ";" << ueSpis(i).first << ";" << ueSpis(i).second << ";";
    const auto s = server.find(user);
    if (s != server.end())
      f << s->second.mSpiC << ";" << s->second.mSpiS << ";" << s->second.mPortC << ";" << s->second.mPortS << ";";
    f << "\n";
  }
  return path;
}

// A Security-Server value read in the one form restart-ue-refresh.xml
// repeats; false when it has another.
inline bool serverSideOf(const std::string& securityServer, ServerSide* side) {
  static const std::regex form(
      "^ipsec-3gpp; ealg=null; alg=hmac-sha-1-96; spi-c=([0-9]+); spi-s=([0-9]+); port-c=([0-9]+); "
      "port-s=([0-9]+); q=0\\.1$");
  std::smatch m;
  if (!std::regex_match(securityServer, m, form)) return false;
  *side = {atol(m[1].str().c_str()), atol(m[2].str().c_str()), atol(m[3].str().c_str()), atol(m[4].str().c_str())};
  return true;
}

// The Security-Server values of the 401s a UE run received, by the user of
// their To header.
inline std::map<std::string, std::string> securityServers(const std::string& trace) {
  std::map<std::string, std::string> found;
  const std::regex to("\nTo: *<sip:([^@>]+)@"), ss("\nSecurity-Server: *([^\r\n]+)");
  const std::string mark = "message received";
  for (size_t at = trace.find(mark); at != std::string::npos;) {
    const size_t next = trace.find(mark, at + mark.size());
    const std::string m = trace.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::smatch u, s;
    if (m.find("SIP/2.0 401") != std::string::npos && std::regex_search(m, u, to) && std::regex_search(m, s, ss))
      found[u[1].str()] = s[1].str();
    at = next;
  }
  return found;
}

}  // namespace twohosttorq

#endif
