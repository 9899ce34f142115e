// Reader of the stand-in VASK library's record file, for tests.
//
// One line per call:
//   init a=<int> b=<int>
//   trace job=<u32> sec=<s> usec=<us> protocol=<int> dir=<int> src=<hex> dst=<hex>
//         brief=<hex> briefLen=<int> detail=<hex> detailLen=<int>
//         beforeInit=<0|1> briefLenBad=<0|1> detailLenBad=<0|1>
// Texts are the bytes as lower-case hexadecimal, "-" for a null pointer;
// brief and detail hold the bytes that exist up to the given length.
// xxxLenBad is 1 when the given length disagrees with the text.
#ifndef VASKRECORD_H
#define VASKRECORD_H

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vask {

struct Record {
  std::string kind;                          // "init" or "trace"
  std::map<std::string, std::string> field;  // texts decoded; "-" kept as "<null>"
  std::string operator[](const std::string& k) const {
    auto it = field.find(k);
    return it == field.end() ? std::string() : it->second;
  }
  long num(const std::string& k) const { return std::stol((*this)[k]); }
};

inline std::string unhex(const std::string& h) {
  if (h == "-") return "<null>";
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}

inline std::vector<Record> readRecords(const std::string& path) {
  std::vector<Record> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    Record r;
    ss >> r.kind;
    std::string tok;
    while (ss >> tok) {
      size_t eq = tok.find('=');
      if (eq == std::string::npos) continue;
      std::string k = tok.substr(0, eq);
      std::string v = tok.substr(eq + 1);
      if (k == "src" || k == "dst" || k == "brief" || k == "detail") v = unhex(v);
      r.field[k] = v;
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace vask

#endif  // VASKRECORD_H
