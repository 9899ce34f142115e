// UEs with a security agreement on the two-host site. A protected UE needs
// its own protected ports, and sipp's one socket would give every UE the
// same ones; so each UE sends from an address of its own, 127.0.1.<n>:5080
// (sipp's transport "ui": one socket per address of the injection file).
// The address stays the UE's from one sipp run to the next, as a UE's does
// through a switch-over, so a refresh after the switch reaches the node
// from the ports the agreement was made for. The node's protected port
// carries plain UDP on this site (no ESP): the agreement is the SIP
// exchange and the IPsec manager's pairs.
#ifndef TWOHOSTSECAGREE_H
#define TWOHOSTSECAGREE_H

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

// The SPIs of the node's Security-Server, by user ("ue<n>").
using ServerSpis = std::map<std::string, std::pair<long, long>>;

// The sec-agree UEs' injection file: "ue<n>;address;spi-c;spi-s;" and,
// once the node has answered them, its own "spi-c;spi-s;" for the UE.
inline std::string secUsers(const std::string& dir, const std::string& name, int first, int last,
                            const ServerSpis& server) {
  const std::string path = dir + "/" + name + ".csv";
  std::ofstream f(path);
  f << "SEQUENTIAL\n";
  for (int i = first; i <= last; ++i) {
    const std::string user = "ue" + std::to_string(i);
    f << user << ";" << ueAddress(i) << ";" << ueSpis(i).first << ";" << ueSpis(i).second << ";";
    const auto s = server.find(user);
    if (s != server.end()) f << s->second.first << ";" << s->second.second << ";";
    f << "\n";
  }
  return path;
}

// The UE's own address and port in its messages (the injection file's
// field 1): sipp's [local_ip] is not the call's address with "ui".
constexpr const char kSecUeAt[] = "[field1]:5080";

// What a sec-agree UE adds to each REGISTER: its offer, from its own SPIs
// and its one port as both protected ports.
inline std::string secOffer() {
  return "Require: sec-agree\nProxy-Require: sec-agree\n"
         "Security-Client: ipsec-3gpp;alg=hmac-sha-1-96;ealg=null;spi-c=[field2];spi-s=[field3];port-c=5080;"
         "port-s=5080\n";
}

// The node's Security-Server with its SPIs left to the injection file
// (fields 4 and 5): what a UE repeats as Security-Verify.
inline std::string verifyOf(const std::string& securityServer) {
  return std::regex_replace(std::regex_replace(securityServer, std::regex("spi-c=[0-9]+"), "spi-c=[field4]"),
                            std::regex("spi-s=[0-9]+"), "spi-s=[field5]");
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

// The SPIs of a Security-Server value; {-1, -1} when either is missing.
inline std::pair<long, long> spisOf(const std::string& securityServer) {
  std::smatch c, s;
  if (!std::regex_search(securityServer, c, std::regex("spi-c=([0-9]+)")) ||
      !std::regex_search(securityServer, s, std::regex("spi-s=([0-9]+)")))
    return {-1, -1};
  return {atol(c[1].str().c_str()), atol(s[1].str().c_str())};
}

}  // namespace twohosttorq

#endif
