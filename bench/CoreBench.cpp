// Hot paths of the engine core: interning known names, pool hand-out, named lookup, token reading.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/EBlockTokenizer.h"
#include "core/ENamedArray.h"
#include "core/EProducer.h"
#include "core/HoStringTable.h"

namespace {

// Each of the 1000 names is interned once before timing, so every timed call repeats a name the
// table already holds; i walks them in order and wraps from 999 back to 0.
void BM_InternKnownName(benchmark::State& state) {
  HoStringTable table;
  std::vector<std::string> names;
  for (int i = 0; i < 1000; i++) names.push_back("element_" + std::to_string(i));
  for (const std::string& name : names) table.intern(name.c_str());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.intern(names[i].c_str()));
    i = (i + 1) % names.size();
  }
}
BENCHMARK(BM_InternKnownName);

// The pool is made and dropped inside each iteration, so every round times its construction, 1000
// hand-outs starting from an empty pool, and its destruction; items are counted per hand-out.
void BM_ProducerAllocate(benchmark::State& state) {
  struct Record {
    float values[8];
  };
  for (auto _ : state) {
    EProducer<Record> pool;
    for (int i = 0; i < 1000; i++) benchmark::DoNotOptimize(pool.allocate());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ProducerAllocate);

struct Named {
  const char* name;
};

// state.range(0) must be at least 1, since back() is read; the vector is sized before any address
// is taken and never grows, so the pointers added to the array stay valid.
void BM_NamedFind(benchmark::State& state) {
  HoStringTable table;
  std::vector<Named> elements(static_cast<size_t>(state.range(0)));
  ENamedArray<Named*> array;
  for (size_t i = 0; i < elements.size(); i++) {
    elements[i].name = table.intern(("e" + std::to_string(i)).c_str());
    array.add(&elements[i]);
  }
  // The last element added is looked up, for example "e49" with Arg(50); its interned pointer is
  // the key passed to find.
  const char* last = elements.back().name;
  for (auto _ : state) benchmark::DoNotOptimize(array.find(last));
}
BENCHMARK(BM_NamedFind)->Arg(50)->Arg(500);

void BM_BlockTokenizer(benchmark::State& state) {
  std::string text;
  // The 500 lines mix braces, a negative number, a decimal, a quoted string and CRLF endings;
  // throughput is the text's size times the iterations.
  for (int i = 0; i < 500; i++) text += "element e" + std::to_string(i) + " { x 10.5 y -3 image \"a.png\" }\r\n";
  for (auto _ : state) {
    EBlockTokenizer tokenizer(text.c_str());
    int tokens = 0;
    while (tokenizer.next()) tokens++;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BlockTokenizer);

}  // namespace
