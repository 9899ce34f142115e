// The client home of every runtime test process.
#include "UlpTestUtil.h"

namespace {
const ::testing::Environment* const sHome = ::testing::AddGlobalTestEnvironment(new ulptest::HomeEnvironment());
}  // namespace
