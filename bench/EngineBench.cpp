// The engine alone: nanoseconds per face as the program draws it, against a
// floor loop that computes the same recurrence and mapping inline. Writes
// one sample a repetition, "figure<TAB>who<TAB>value", to the file named by
// the first argument; the others go to the benchmark library.
//   EngineBench SAMPLES --benchmark_repetitions=11 ...
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Generator.h"

namespace {

void Face(benchmark::State& state) {
  dice::GeneratorSeed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(dice::NextInRange(6) + 1);
}

void FloorFace(benchmark::State& state) {
  std::uint32_t seed = 0;
  for (auto _ : state) {
    seed = seed * 134775813u + 1u;
    benchmark::DoNotOptimize(static_cast<std::int32_t>((std::uint64_t{seed} * 6u) >> 32) + 1);
  }
}

BENCHMARK(Face)->Unit(benchmark::kNanosecond);
BENCHMARK(FloorFace)->Unit(benchmark::kNanosecond);

class SampleReporter : public benchmark::BenchmarkReporter {
 public:
  explicit SampleReporter(std::FILE* out) : out_(out) {}
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const char* who = run.run_name.function_name == "Face" ? "dice" : "floor";
      std::fprintf(out_, "engine_ns_per_face\t%s\t%.6f\n", who, run.GetAdjustedCPUTime());
    }
  }

 private:
  std::FILE* out_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SAMPLES [benchmark flags]\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 2;
  argv[1] = argv[0];
  int rest = argc - 1;
  benchmark::Initialize(&rest, argv + 1);
  SampleReporter reporter(out);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fclose(out);
  return 0;
}
