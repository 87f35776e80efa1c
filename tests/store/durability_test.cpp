// A write that has returned survives the game being killed.
//
// The harness runs a writer in a child process, which reports each value
// through a pipe once write() has returned, and kills it with SIGKILL at a
// random (seeded) moment. After each kill it opens the file again and looks
// for every reported value. A deliberately naive store that rewrites a plain
// file in place runs through the same harness and must be caught losing
// values: that shows the harness can fail.
#include <signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "engine/store/sqlite_store.h"
#include "store/store_fixture.h"

namespace {

using namespace store_test;

using StoreMaker = std::function<std::unique_ptr<eng::SettingsStore>(const std::string& file)>;

// The plain-file store a first attempt might be: the whole map rewritten in
// place, one line at a time, on every write.
class RewriteInPlaceStore final : public eng::SettingsStore {
 public:
  explicit RewriteInPlaceStore(std::string file) : file_(std::move(file)) {
    std::ifstream in(file_);
    std::string key;
    std::int32_t value;
    while (in >> key >> value) values_[key] = value;
  }
  std::int32_t read(std::string_view key) override {
    auto it = values_.find(std::string(key));
    return it == values_.end() ? 0 : it->second;
  }
  void write(std::string_view key, std::int32_t value) override {
    values_[std::string(key)] = value;
    std::ofstream out(file_, std::ios::trunc);
    for (auto& [k, v] : values_) out << k << ' ' << v << std::endl;
  }
  std::map<std::string, std::int32_t> snapshot() override { return values_; }

 private:
  std::string file_;
  std::map<std::string, std::int32_t> values_;
};

constexpr int kKeys = 257;
std::string key_of(std::int32_t i) { return "key_" + std::to_string(i % kKeys); }

struct RoundResult {
  std::size_t reported = 0;  // values reported as written in this round
  std::size_t lost = 0;  // keys whose stored value is older than the last reported one
  std::string example;  // the first loss, for the failure message
};

// The child: writes value i under key_of(i) for i = start, start+1, ...,
// checkpointing now and then as scene changes would, and reports each i
// after write() returns. It runs until it is killed.
[[noreturn]] void writer(const StoreMaker& make, const std::string& file, std::int32_t start, int report_fd) {
  auto store = make(file);
  for (std::int32_t i = start; i < start + 100000; ++i) {
    store->write(key_of(i), i);
    if (i % 500 == 0) store->checkpoint();
    if (::write(report_fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) break;
  }
  _exit(3);  // not reached unless the parent stopped listening
}

// One round: start the writer, kill it after `kill_after` reports and a
// short random delay, then compare the file with what was reported.
RoundResult kill_round(const StoreMaker& make,
                       const std::string& file,
                       std::int32_t& next,
                       std::mt19937& rng,
                       std::map<std::string, std::int32_t>& reported,
                       int most_reports) {
  std::uniform_int_distribution<int> after(50, most_reports), delay_us(0, 300);
  const int kill_after = after(rng);
  const int delay = delay_us(rng);

  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    writer(make, file, next, fds[1]);
  }
  close(fds[1]);

  RoundResult r;
  std::int32_t got;
  auto take = [&] {
    reported[key_of(got)] = got;
    next = got + 1;
    ++r.reported;
  };
  while (r.reported < static_cast<std::size_t>(kill_after) && ::read(fds[0], &got, sizeof got) == sizeof got) take();
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay);
  while (std::chrono::steady_clock::now() < until) {
  }
  kill(pid, SIGKILL);
  // Reports already in the pipe were sent after their write returned: they count.
  while (::read(fds[0], &got, sizeof got) == sizeof got) take();
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended before it was killed";

  auto store = make(file);
  for (const auto& [k, v] : reported) {
    const std::int32_t stored = store->read(k);
    // A later value of the key, written but not yet reported, is fine.
    const bool ok = stored >= v && stored % kKeys == v % kKeys;
    if (!ok && r.lost++ == 0) r.example = k + ": reported " + std::to_string(v) + ", stored " + std::to_string(stored);
  }
  return r;
}

struct Outcome {
  std::size_t reported = 0;
  std::size_t lost = 0;
  int rounds_with_loss = 0;
  std::string example;
};

// Runs `rounds` rounds, or stops after the first that shows a loss when
// `until_loss` is set. Each round kills the writer after 50 to
// `most_reports` reported values.
Outcome kill_rounds(const StoreMaker& make,
                    const std::string& file,
                    int rounds,
                    unsigned seed,
                    bool until_loss = false,
                    int most_reports = 1500) {
  std::mt19937 rng(seed);
  std::map<std::string, std::int32_t> reported;
  std::int32_t next = 1;
  Outcome o;
  for (int round = 0; round < rounds; ++round) {
    const RoundResult r = kill_round(make, file, next, rng, reported, most_reports);
    o.reported += r.reported;
    o.lost += r.lost;
    if (r.lost > 0) {
      ++o.rounds_with_loss;
      if (o.example.empty()) o.example = "round " + std::to_string(round) + ": " + r.example;
      if (until_loss) break;
    }
  }
  return o;
}

using DurabilityTest = StoreTest;

TEST_F(DurabilityTest, SqliteStoreKeepsEveryReportedWriteThroughKills) {
  const std::string file = path("settings.db");
  const StoreMaker sqlite = [](const std::string& f) -> std::unique_ptr<eng::SettingsStore> {
    return eng::SqliteStore::open(f);
  };
  const Outcome o = kill_rounds(sqlite, file, 12, 20261222);
  EXPECT_GT(o.reported, 5000u);
  EXPECT_EQ(o.lost, 0u) << o.example;
  EXPECT_EQ(integrity(file), std::vector<std::string>{"ok"});
  // No round found the file damaged and moved it aside.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
  EXPECT_EQ(logged("settings store"), 0u);
}

TEST_F(DurabilityTest, HarnessCatchesAStoreThatRewritesAPlainFileInPlace) {
  const StoreMaker naive = [](const std::string& f) -> std::unique_ptr<eng::SettingsStore> {
    return std::make_unique<RewriteInPlaceStore>(f);
  };
  // Whether one kill lands inside a rewrite is a matter of timing (a slower
  // build, such as the sanitizer one, lands fewer there), so up to 36 rounds
  // run, enough that a harness able to see the loss cannot miss it in all;
  // the first round that shows one ends the test. Its writes take about a
  // millisecond each (a rewrite of the whole file), so its rounds are short.
  const Outcome o = kill_rounds(naive, path("settings.txt"), 36, 20261222, true, 300);
  EXPECT_GT(o.reported, 0u);
  EXPECT_GT(o.lost, 0u) << "the harness did not see the plain file lose reported values";
  EXPECT_GE(o.rounds_with_loss, 1) << "no round of 36 saw a loss";
}

}  // namespace
