// How fast the console's screen interpreter turns a byte stream into video memory, beside
// libvterm (a terminal emulator library with a screen attached) on the same ANSI streams and
// beside a loop that only stores each byte into a cell: the most any interpreter could reach.
//
// The streams are built in memory before anything is timed: plain text, the ansilove package's
// example ANSI art, and an AVATAR stream. libvterm is given the same bytes transcoded from code
// page 437 to UTF-8 beforehand; its bytes per second count the code page 437 bytes, so that every
// figure on one stream measures the same screen content. After the run the ratios the targets
// are set in are printed: the interpreter at least 5 times libvterm on the ANSI streams, and at
// least half the store loop on plain text.
//
//   build-bench/bench/console_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/cp437.h"
#include "bench/streams.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/output/console_state.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/sim_platform.h"

namespace wirefox::bench {
namespace {

constexpr std::size_t kStreamBytes = std::size_t{4} << 20;  // 4 MiB each

// How the streams are handed over. A terminal reads what arrives in reads of at most some tens
// of kilobytes; the benchmarks named without a suffix feed 64 KiB at a time. (libvterm 0.1.4
// cannot take the whole stream at once: its stack use grows with the length of one write, about
// four bytes per byte, and a write of 2 MB overflows an 8 MiB stack.) The screen-file display
// sends a file to the caller, and so to the console, in pieces of 12 bytes; the "_12" benchmarks
// feed the streams that way.
constexpr std::size_t kRead = std::size_t{64} << 10;
constexpr std::size_t kDisplayPiece = 12;

struct Stream {
  std::string name;
  std::string cp437;
  // The stream as libvterm reads it, and the UTF-8 length of each 64 KiB read and of each 12-byte
  // piece of cp437. Empty for the AVATAR stream, which no ANSI terminal reads.
  std::string utf8;
  std::vector<std::size_t> utf8Reads;
  std::vector<std::size_t> utf8Pieces;
};

std::vector<Stream>& Streams() {
  static std::vector<Stream> streams;
  return streams;
}

void ForEachPiece(std::string_view text, std::size_t piece, auto&& feed) {
  for (std::size_t at = 0; at < text.size(); at += piece)
    feed(text.substr(at, piece));
}

void CountBytes(benchmark::State& state, const Stream& stream) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.cp437.size()));
}

// --- The interpreter ---------------------------------------------------------------------------

// The interpreter on the simulated platform, as the door runs it for an AVATAR caller: window
// rows 1 to 23, AVATAR codes obeyed, colour display.
class Console {
 public:
  Console() : installed_(sim_) {
    DoorSession.Emulation = 2;
    DoorSession.LocalAvatar = 1;
    DoorSession.MonoDisplay = 0;
    ResetConsole();
  }
  // Keeps the screen's contents alive for the compiler.
  void Touch() {
    benchmark::DoNotOptimize(sim_.Video().bytes.data());
    benchmark::ClobberMemory();
  }

 private:
  pc::SimPlatform sim_;
  pc::ScopedPlatform installed_;
};

// ConsolePutText, the door's way in, `piece` bytes at a time.
void InterpreterText(benchmark::State& state, const Stream& stream, std::size_t piece) {
  Console console;
  for (auto _ : state) {
    ForEachPiece(stream.cp437, piece, [](std::string_view text) { ConsolePutText(text); });
    console.Touch();
  }
  CountBytes(state, stream);
}

// ConsolePutChar for every byte.
void InterpreterBytes(benchmark::State& state, const Stream& stream) {
  Console console;
  for (auto _ : state) {
    for (const char c : stream.cp437)
      ConsolePutChar(static_cast<unsigned char>(c));
    console.Touch();
  }
  CountBytes(state, stream);
}

// --- libvterm ----------------------------------------------------------------------------------

// An 80 x 25 UTF-8 terminal with its screen attached. The screen is given no callbacks: like the
// interpreter, it only keeps the cells up to date (asking it to report every damaged cell as well
// costs it about a fifth more time).
class Vterm {
 public:
  Vterm() : vt_(vterm_new(pc::kScreenRows, pc::kScreenColumns)), screen_(vterm_obtain_screen(vt_)) {
    vterm_set_utf8(vt_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Vterm() { vterm_free(vt_); }
  Vterm(const Vterm&) = delete;
  Vterm& operator=(const Vterm&) = delete;

  void Write(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // Reads the cell under the cursor, so that the screen's contents are used.
  void Touch() {
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, cursor, &cell);
    benchmark::DoNotOptimize(cell);
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// The UTF-8 stream in writes of the given lengths. Bytes per second count the code page 437
// bytes; the UTF-8 bytes written are counted beside them.
void VtermWrites(benchmark::State& state, const Stream& stream,
                 const std::vector<std::size_t>& lengths) {
  Vterm vterm;
  for (auto _ : state) {
    const char* p = stream.utf8.data();
    for (const std::size_t length : lengths) {
      vterm.Write(std::string_view(p, length));
      p += length;
    }
    vterm.Touch();
  }
  CountBytes(state, stream);
  state.counters["utf8_bytes_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * stream.utf8.size()),
                         benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

// --- The store loop ----------------------------------------------------------------------------

// Every byte stored with an attribute into the next cell of an 80 x 25 screen, the cursor
// wrapping from the last cell to the first: no byte is looked at.
void StoreLoop(benchmark::State& state, const Stream& stream) {
  std::vector<std::uint8_t> screen(pc::kPageBytes);
  std::uint8_t attribute = 7;
  benchmark::DoNotOptimize(attribute);
  for (auto _ : state) {
    std::uint8_t* const cells = screen.data();
    std::size_t offset = 0;
    for (const char c : stream.cp437) {
      cells[offset] = static_cast<std::uint8_t>(c);
      cells[offset + 1] = attribute;
      offset += 2;
      if (offset == pc::kPageBytes) offset = 0;
    }
    benchmark::DoNotOptimize(cells);
    benchmark::ClobberMemory();
  }
  CountBytes(state, stream);
}

// --- Ratios ------------------------------------------------------------------------------------

// Passes every report on to the display reporter and keeps each benchmark's bytes per second:
// the median when repetitions were asked for, else the one run.
class RateCollector : public benchmark::BenchmarkReporter {
 public:
  explicit RateCollector(benchmark::BenchmarkReporter* display) : display_(display) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = rate->second.value;
      } else {
        single_[name] = rate->second.value;
      }
    }
    display_->ReportRuns(runs);
  }
  void Finalize() override { display_->Finalize(); }

  // Bytes per second of the named benchmark; 0 when it did not run.
  double Rate(const std::string& name) const {
    if (const auto median = medians_.find(name); median != medians_.end()) return median->second;
    if (const auto single = single_.find(name); single != single_.end()) return single->second;
    return 0;
  }

 private:
  benchmark::BenchmarkReporter* display_;
  std::map<std::string, double> medians_;
  std::map<std::string, double> single_;
};

void PrintRatios(const RateCollector& rates, std::ostream& out) {
  struct Ratio {
    const char* what;
    const char* numerator;
    const char* denominator;
    double target;  // 0: no target, shown for information
  };
  const Ratio ratios[] = {
      {"interpreter / libvterm, ANSI art", "interpreter/ansi_art", "libvterm/ansi_art", 5},
      {"interpreter / libvterm, plain text", "interpreter/plain", "libvterm/plain", 5},
      {"interpreter / store loop, plain text", "interpreter/plain", "store_loop/plain", 0.5},
      {"in 12-byte pieces: interpreter / libvterm, ANSI art", "interpreter_12/ansi_art",
       "libvterm_12/ansi_art", 0},
      {"in 12-byte pieces: interpreter / libvterm, plain text", "interpreter_12/plain",
       "libvterm_12/plain", 0},
      {"in 12-byte pieces: interpreter / store loop, plain text", "interpreter_12/plain",
       "store_loop/plain", 0},
  };
  bool header = false;
  for (const Ratio& ratio : ratios) {
    const double numerator = rates.Rate(ratio.numerator);
    const double denominator = rates.Rate(ratio.denominator);
    if (numerator <= 0 || denominator <= 0) continue;  // filtered out of this run
    if (!header) {
      out << "\nRatios of bytes per second:\n";
      header = true;
    }
    char line[160];
    const double value = numerator / denominator;
    if (ratio.target > 0) {
      std::snprintf(line, sizeof line, "  %-56s %8.2f   target >= %.1f: %s\n", ratio.what, value,
                    ratio.target, value >= ratio.target ? "met" : "MISSED");
    } else {
      std::snprintf(line, sizeof line, "  %-56s %8.2f\n", ratio.what, value);
    }
    out << line;
  }
}

// Whether the display reporter prints something other than the console table, which text
// after it would spoil.
bool MachineReadableFormat(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--benchmark_format=") && arg != "--benchmark_format=console") return true;
  }
  return false;
}

// The UTF-8 length of every `piece` bytes of `cp437`.
std::vector<std::size_t> Utf8Lengths(std::string_view cp437, std::size_t piece) {
  std::vector<std::size_t> lengths;
  ForEachPiece(cp437, piece,
               [&lengths](std::string_view text) { lengths.push_back(Cp437ToUtf8(text).size()); });
  return lengths;
}

// A stream for the interpreter and, when `ansi`, for libvterm too.
Stream MakeStream(std::string name, std::string cp437, bool ansi) {
  Stream stream;
  stream.name = std::move(name);
  stream.cp437 = std::move(cp437);
  if (ansi) {
    stream.utf8 = Cp437ToUtf8(stream.cp437);
    stream.utf8Reads = Utf8Lengths(stream.cp437, kRead);
    stream.utf8Pieces = Utf8Lengths(stream.cp437, kDisplayPiece);
  }
  return stream;
}

void BuildStreams() {
  std::vector<Stream>& streams = Streams();
  streams.push_back(MakeStream("plain", PlainTextStream(kStreamBytes), true));
  streams.push_back(MakeStream("ansi_art", AnsiArtStream(kAnsiArtFolder, kStreamBytes), true));
  streams.push_back(MakeStream("avatar", AvatarStream(kStreamBytes), false));
}

void RegisterAll() {
  const auto add = [](const std::string& name, auto run) {
    benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMillisecond);
  };
  for (const Stream& stream : Streams()) {
    const Stream* s = &stream;
    add("interpreter/" + s->name,
        [s](benchmark::State& state) { InterpreterText(state, *s, kRead); });
    add("interpreter_12/" + s->name,
        [s](benchmark::State& state) { InterpreterText(state, *s, kDisplayPiece); });
    add("interpreter_bytewise/" + s->name,
        [s](benchmark::State& state) { InterpreterBytes(state, *s); });
    if (s->utf8.empty()) continue;
    add("libvterm/" + s->name,
        [s](benchmark::State& state) { VtermWrites(state, *s, s->utf8Reads); });
    add("libvterm_12/" + s->name,
        [s](benchmark::State& state) { VtermWrites(state, *s, s->utf8Pieces); });
  }
  add("store_loop/plain", [](benchmark::State& state) { StoreLoop(state, Streams().front()); });
}

}  // namespace
}  // namespace wirefox::bench

int main(int argc, char** argv) {
  using namespace wirefox::bench;
  const bool machineReadable = MachineReadableFormat(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    BuildStreams();
  } catch (const std::exception& e) {
    std::cerr << "console_bench: " << e.what() << "\n";
    return 1;
  }
  RegisterAll();

  RateCollector rates(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&rates);
  PrintRatios(rates, machineReadable ? std::cerr : std::cout);
  benchmark::Shutdown();
  return 0;
}
