// The libFuzzer entry of one target: FUZZ_ONE names its fuzzOne_ function
// (set per executable by fuzz/CMakeLists.txt).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FUZZ_ONE(data, size); }
