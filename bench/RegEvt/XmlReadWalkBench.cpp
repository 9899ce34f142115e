// The yardstick of the reginfo codec: libxml2 reading the same bodies with
// the system allocator, a walk of every element and attribute, and the
// document freed. Kept apart from RegEvtBench.cpp because the codec replaces
// libxml2's allocator for the whole process.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "RegEvtBenchBody.h"

namespace {

size_t walk(xmlNode* n) {
  size_t sum = 0;
  for (; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    sum += n->name[0];
    for (xmlAttr* a = n->properties; a != nullptr; a = a->next) {
      sum += a->name[0];
      if (a->children != nullptr && a->children->content != nullptr) sum += a->children->content[0];
    }
    sum += walk(n->children);
  }
  return sum;
}

void readWalk(benchmark::State& st, int regs, int contacts) {
  const std::string body = regEvtBenchBody(regs, contacts);
  xmlInitParser();
  for (auto _ : st) {
    xmlDocPtr doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr, XML_PARSE_PEDANTIC);
    if (doc == nullptr) {
      st.SkipWithError("libxml2 refused the body");
      break;
    }
    benchmark::DoNotOptimize(walk(xmlDocGetRootElement(doc)));
    xmlFreeDoc(doc);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(body.size()));
}

void BM_XmlReadWalk_1x2(benchmark::State& st) { readWalk(st, 1, 2); }
void BM_XmlReadWalk_10x10(benchmark::State& st) { readWalk(st, 10, 10); }

}  // namespace

BENCHMARK(BM_XmlReadWalk_1x2);
BENCHMARK(BM_XmlReadWalk_10x10);
