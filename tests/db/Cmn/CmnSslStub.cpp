// A libssl that exports its initialisation and nothing else: the loader
// must stop at the first missing function.
extern "C" int OPENSSL_init_ssl(unsigned long long aOptions, const void* aSettings) {
  (void)aOptions;
  (void)aSettings;
  return 1;
}
