// Reads corpus files of the SIP codec tests.
#include <fstream>
#include <sstream>

#include "SipCodecRun.h"

std::string sipTestData(const std::string& name) {
  std::ifstream f(std::string(SIPCOM_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << "missing corpus file " << name;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
