// A small shared library whose copies the symbol tests damage on purpose.
extern "C" __attribute__((visibility("default"), noinline)) int acpSymFixtureFn(int aValue) {
  return aValue * 7 + 3;
}
