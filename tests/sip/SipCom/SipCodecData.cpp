// Reads corpus files of the SIP codec tests.
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "SipCodecRun.h"

// Reads the whole file as bytes; a file that cannot be opened adds a test failure and yields an
// empty string.
std::string sipTestData(const std::string& name) {
  std::ifstream f(std::string(SIPCOM_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << "missing corpus file " << name;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> sipTestCorpus() {
  std::vector<std::string> names;
  // Looks in the data directory and its rfc4475/ subdirectory, skipping one that cannot be opened;
  // names keep the prefix so sipTestData can open them.
  for (const char* sub : {"", "rfc4475/"}) {
    std::string dir = std::string(SIPCOM_DATA_DIR) + "/" + sub;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) continue;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".sip") == 0) names.push_back(sub + n);
    }
    closedir(d);
  }
  // Sorted because readdir gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}
