// What players' machines do to a settings file, one row each, on real files:
// a device or FIFO in its place, permissions, a byte changed in a page, a
// damaged or foreign write-ahead log, a file-size limit, a full disk. Each
// row gives the session a working store, keeps every byte that was there,
// and says what happened.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>
#include <cstring>

#include "engine/store/open_store.h"
#include "engine/store/sqlite_store.h"
#include "store/store_fixture.h"

namespace {

using namespace store_test;
using eng::SqliteStore;
using eng::StoreMode;

// 23:15:00 UTC on 22 December 2026, so the names of files kept aside are known.
constexpr std::time_t kNow = 1797981300;
// Goes after the whole file name, extension included. A log kept aside is looked for under this
// suffix followed by "-wal".
const std::string kAside = ".corrupt-20261222-231500";

// A row that compares a name with kAside has to open its store with these options. Everything but
// the time keeps its default.
eng::SqliteStoreOptions at_fixed_time() {
  eng::SqliteStoreOptions o;
  o.now = kNow;
  return o;
}

// The names in a folder, sorted.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // directory_iterator promises no order, and the rows compare the result with a literal list.
  std::sort(out.begin(), out.end());
  return out;
}

// The number is not padded, and keys are ordered as text: the key for 10 comes before the key for
// 2.
std::string key_of(int i) { return "a rather long key to fill pages " + std::to_string(i); }

// A healthy store, closed, so that everything is in the main file.
void make_store(const std::string& file, int keys, int base = 0) {
  auto store = SqliteStore::open(file);
  // `base` tells stores apart by their values: key_of(3) holds 103 with base 100 and 903 with base
  // 900.
  for (int i = 0; i < keys; ++i) store->write(key_of(i), base + i);
}

// Writes "Cash" = 1..commits, one commit each, in a child that then ends
// without closing the store, as a killed game does: its log stays behind.
void leave_log(const std::string& file, int commits, int first_value = 1) {
  run_in_child([&]() -> std::string {
    eng::Log::instance().set_echo(false);
    eng::SqliteStoreOptions o;
    o.checkpoint_pages = 1 << 20;  // every commit stays in the log
    // release() gives up ownership, so the destructor never runs; a clean close would checkpoint
    // the log and remove it.
    auto* store = SqliteStore::open(file, o).release();
    for (int i = 0; i < commits; ++i) {
      store->write("Cash", first_value + i);
      // Waiting after each write gives each value a commit of its own. Without it the store's
      // thread could gather several writes into one commit, and the rows that count commits would
      // no longer match the values of Cash.
      store->settle();
    }
    return "";
  });
}

// The frames of a write-ahead log: where each starts and whether it ends a commit.
struct Frame {
  // Where the 24-byte frame header starts; the page's bytes begin at offset + 24.
  std::size_t offset;
  bool commit;
};
// Walks the log in fixed steps: a 32-byte file header, then frames of a 24-byte header and a
// 4096-byte page, so the second frame starts at 32 + 4120 = 4152. It relies on that page size and
// checks neither salts nor checksums, so it also returns frames that SQLite itself would refuse.
std::vector<Frame> frames_of(const std::string& wal) {
  const std::string bytes = read_file(wal);
  std::vector<Frame> out;
  // The bound asks for a whole frame, so a partly written one at the end is left out and the reads
  // below stay inside `bytes`.
  for (std::size_t at = 32; at + 24 + 4096 <= bytes.size(); at += 24 + 4096) {
    // The header's second four-byte field holds the database's size in pages after a commit, and
    // zero in a frame that does not end one. Testing the bytes for zero one by one makes their
    // order irrelevant.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + 4);
    out.push_back({at, (p[0] | p[1] | p[2] | p[3]) != 0});
  }
  return out;
}

// Runs `body` as the unprivileged user "nobody", which file permissions do stop.
std::string as_nobody(const std::function<std::string()>& body) {
  // The change of user cannot be undone once root is given up, so it happens in a child and the
  // test process stays root for its later checks and rows.
  const ChildResult r = run_in_child([&]() -> std::string {
    eng::Log::instance().set_echo(false);
    // The group goes first: after setuid the process is no longer root, and setgid would be
    // refused.
    if (setgid(65534) != 0 || setuid(65534) != 0) return "cannot become nobody";
    return body();
  });
  // A child that died has no text to show for it, so its death is turned into text; an empty
  // string would count as a pass.
  if (!r.exited) return "the child died of signal " + std::to_string(r.signal);
  return r.text;
}

using HazardTest = StoreTest;

// One row of the table. It passes only if `run` returns an empty string; failed checks add their
// text through need() and the rest still run, so one failure does not hide the next.
struct Hazard {
  const char* name;
  bool needs_root;  // mknod, or a child that becomes "nobody"
  // Sets up the folder, opens the store and returns what went wrong ("" for nothing).
  std::function<std::string(const std::string& dir, const std::string& file)> run;
};

// Appends `what` to `out` unless `ok`.
void need(std::string& out, bool ok, const std::string& what) {
  // The caller builds `what` even when `ok` holds, so an expression in it must be valid in the
  // passing case too.
  if (!ok) out += what + "; ";
}

// The one message of the store that contains `text`, and no other.
bool said(const std::string& text) { return logged("settings store") >= 1 && logged(text) == 1; }

// Messages are counted in the process that opened the store. Rows that open it in a child
// therefore check the messages there and hand the verdict back as text.
TEST_F(HazardTest, EachCaseKeepsTheFilesAndSaysWhatHappened) {
  const std::vector<Hazard> cases = {
      {"a device node in the file's place is never opened or renamed",
       true,
       [](const std::string& folder, const std::string& file) {
         std::string out;
         if (mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) return std::string("mknod failed (not root?)");
         auto store = SqliteStore::open(file, at_fixed_time());
         store->write("Cash", 5);
         need(out, store->read("Cash") == 5, "the session does not keep its write");
         need(out, store->status().mode == StoreMode::memory_only, "not in memory");
         struct stat st {};
         // Type and device number are both compared, so a regular file or a different node put in
         // its place would be noticed.
         need(out,
              ::stat(file.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 5),
              "the node changed");
         need(out, listing(folder) == std::vector<std::string>{"settings.db"}, "files were added or renamed");
         need(out, said(file + " is a character device"), "no message names the path and what it is");
         return out;
       }},
      {"a FIFO in the file's place does not block the game",
       false,
       [](const std::string& folder, const std::string& file) {
         std::string out;
         mkfifo(file.c_str(), 0666);
         // Opening a FIFO for reading normally waits until something opens it for writing, which
         // nothing here does. The child keeps such a wait from hanging the whole test run.
         const ChildResult r = run_in_child([&]() -> std::string {
           alarm(10);  // a store that blocks on the FIFO is ended here, and the row fails
           eng::Log::instance().set_echo(false);
           auto store = SqliteStore::open(file, at_fixed_time());
           return store->status().mode == StoreMode::memory_only && logged(file + " is a FIFO") == 1
                      ? ""
                      : "not reported as a FIFO";
         });
         // If the alarm ends the child, r.exited is false and the signal number in the message is
         // that of SIGALRM.
         need(out,
              r.exited && r.text.empty(),
              "the store blocked or failed: " + r.text + " signal " + std::to_string(r.signal));
         need(out, listing(folder) == std::vector<std::string>{"settings.db"}, "files were added or renamed");
         return out;
       }},
      {"a FIFO in the place of its log file does not block the game either",
       false,
       [](const std::string& folder, const std::string& file) {
         std::string out;
         make_store(file, 5);
         // The name is free: make_store closed its store cleanly, which removed the real log.
         mkfifo((file + "-wal").c_str(), 0666);
         const ChildResult r = run_in_child([&]() -> std::string {
           alarm(10);
           eng::Log::instance().set_echo(false);
           auto store = SqliteStore::open(file, at_fixed_time());
           return store->status().mode == StoreMode::memory_only && logged(file + "-wal is a FIFO") == 1
                      ? ""
                      : "not reported as a FIFO";
         });
         need(out,
              r.exited && r.text.empty(),
              "the store blocked or failed: " + r.text + " signal " + std::to_string(r.signal));
         // Both names must remain: the sound database and the FIFO beside it, neither renamed nor
         // deleted.
         need(out,
              listing(folder) == (std::vector<std::string>{"settings.db", "settings.db-wal"}),
              "files were added or renamed");
         return out;
       }},
      {"a folder in the file's place",
       false,
       [](const std::string& folder, const std::string& file) {
         std::string out;
         fs::create_directories(file);
         auto store = SqliteStore::open(file, at_fixed_time());
         need(out, store->status().mode == StoreMode::memory_only, "not in memory");
         need(out, said(file + " is a folder"), "no message");
         need(out, listing(folder) == std::vector<std::string>{"settings.db"}, "files were added or renamed");
         return out;
       }},
      {"a file the player cannot read is left where it is",
       true,
       [](const std::string& folder, const std::string& file) {
         make_store(file, 20);
         const std::string before = read_file(file);
         // Mode 0 does not stop root, which is why the store has to be opened as nobody for this
         // row to mean anything.
         chmod(file.c_str(), 0);
         chmod(folder.c_str(), 0777);  // the folder would let the file be renamed
         std::string out = as_nobody([&]() -> std::string {
           std::string o;
           auto store = SqliteStore::open(file, at_fixed_time());
           need(o, store->status().mode == StoreMode::memory_only, "not in memory");
           // The folder's mode lets nobody rename the file, so an empty path here shows that the
           // store chose to leave it, not that it was prevented from moving it.
           need(o, store->status().moved_aside_to.empty(), "moved aside");
           store->write("Cash", 9);
           need(o, store->read("Cash") == 9, "the session does not keep its write");
           need(o, said("cannot read " + file + " (Permission denied)"), "the message does not say why");
           return o;
         });
         // Back in the parent, which is still root and can read the file in spite of mode 0.
         need(out, read_file(file) == before, "the file changed");
         need(out,
              listing(folder) == std::vector<std::string>{"settings.db"},
              "files were added or renamed: " + listing(folder).back());
         return out;
       }},
      {"a file the player can read but not write",
       true,
       [](const std::string& folder, const std::string& file) {
         make_store(file, 20);
         const std::string before = read_file(file);
         chmod(file.c_str(), 0444);
         // With the folder closed to writing as well, no log or index file can be created beside
         // the database.
         chmod(folder.c_str(), 0555);
         std::string out = as_nobody([&]() -> std::string {
           std::string o;
           auto store = SqliteStore::open(file, at_fixed_time());
           need(o, store->status().mode == StoreMode::read_only, "not read-only");
           need(o, store->read(key_of(7)) == 7, "the file's values are not read");
           // The new value must win over the file's 7 within the session, while the comparison
           // with `before` further down shows that it never reached the file.
           store->write(key_of(7), 70);
           need(o, store->read(key_of(7)) == 70, "the session does not keep its write");
           need(o, said("read-only"), "no message");
           return o;
         });
         chmod(folder.c_str(), 0755);
         need(out, read_file(file) == before, "the file changed");
         need(out, listing(folder) == std::vector<std::string>{"settings.db"}, "files were added or renamed");
         return out;
       }},
      {"one changed byte that breaks the order of the keys",
       false,
       [](const std::string& folder, const std::string& file) {
         // Enough long keys to spread over several pages.
         make_store(file, 300);
         std::string bytes = read_file(file);
         // "...pages 150" becomes "...pages 950": every page stays well formed,
         // only the order of the keys in one page is broken.
         const std::size_t at = bytes.find(key_of(150));
         if (at == std::string::npos) return std::string("key not found in the file");
         // The number's three digits end the key, so size() - 3 is the place of its first digit.
         // The length stays the same and nothing else in the page moves.
         bytes[at + key_of(150).size() - 3] = '9';
         write_file(file, bytes);
         std::string out;
         // Checks the row's own premise. If the quick check saw this damage, the row would no
         // longer show that the store looks deeper than that.
         need(out,
              query(file, "PRAGMA quick_check") == std::vector<std::string>{"ok"},
              "the quick check already sees it");
         auto store = SqliteStore::open(file, at_fixed_time());
         need(out, store->status().moved_aside_to == file + kAside, "not moved aside");
         // Compared byte for byte: the file kept aside must be exactly what the store found, with
         // nothing repaired or rewritten first.
         need(out, read_file(file + kAside) == bytes, "the moved file is not the damaged one");
         need(out, said("integrity check"), "no message");
         need(out, store->snapshot().empty(), "not a fresh store");
         (void)folder;
         return out;
       }},
      {"a damaged log: a flipped byte in commit 26 of 50",
       false,
       [](const std::string& folder, const std::string& file) {
         make_store(file, 5);
         leave_log(file, 50);
         std::string wal = read_file(file + "-wal");
         std::vector<std::size_t> commits;
         for (const Frame& f : frames_of(file + "-wal"))
           if (f.commit) commits.push_back(f.offset);
         // The log may hold commits from before Cash = 1, so the index below counts back from the
         // end: with 51 commits it is 51 - 50 + 25 = 26, the frame of Cash = 26. With only 10 the
         // unsigned sum would wrap round to a huge index.
         if (commits.size() < 50) return "only " + std::to_string(commits.size()) + " commits in the log";
         // Commit 26 of the last 50 (those of Cash = 1..50).
         const std::size_t frame = commits[commits.size() - 50 + 25];
         // 24 skips the frame's header and 100 lands inside its page. Flipping a bit always
         // changes the byte, so the frame's checksum no longer matches and SQLite stops reading
         // there: commits 1 to 25 count, and 26 to 50, which are 25 commits, are dropped.
         wal[frame + 24 + 100] = static_cast<char>(wal[frame + 24 + 100] ^ 0x10);
         write_file(file + "-wal", wal);
         std::string out;
         {
           auto store = SqliteStore::open(file, at_fixed_time());
           need(out,
                store->read("Cash") == 25,
                "Cash is " + std::to_string(store->read("Cash")) + ", not the 25 SQLite keeps");
           need(out, store->status().mode == StoreMode::read_write, "not writable");
           need(out, said("the log file " + file + "-wal is damaged"), "no message");
           need(out,
                logged("25 commits after it cannot be applied") == 1,
                "the message does not say how much was dropped");
         }
         // The log as it was, with the database as it was, kept before any checkpoint.
         need(out, read_file(file + kAside + "-wal") == wal, "no copy of the damaged log");
         need(out, fs::exists(file + kAside), "no copy of the database");
         (void)folder;
         return out;
       }},
      {"a valid log of another database beside a good store",
       false,
       [](const std::string& folder, const std::string& file) {
         make_store(file, 10, 100);
         const std::string other = folder + "/other.db";
         make_store(other, 10, 900);
         // The other store's log ends with Cash = 5019, a value the good store never had.
         leave_log(other, 20, 5000);
         // The copy is whole and its checksums hold, so only a comparison with the database beside
         // it can show that it is foreign.
         fs::copy_file(other + "-wal", file + "-wal");
         // Both are read before the store opens, since opening, writing and closing may change the
         // files under these names.
         const std::string wal = read_file(file + "-wal"), before = read_file(file);
         std::string out;
         {
           auto store = SqliteStore::open(file, at_fixed_time());
           // Had the log's pages been applied, this key could read 903, the other store's value.
           need(out, store->read(key_of(3)) == 103, "the other file's values replaced this one's");
           need(out, store->read("Cash") == 0, "the other file's Cash was applied");
           need(out, said("does not belong to " + file), "no message");
           // The session must still be able to save after setting the log aside; the reopening
           // below then checks the older values once this store has closed.
           store->write("Cash", 1);
         }
         need(out, read_file(file + kAside + "-wal") == wal, "the foreign log was not kept aside");
         need(out, read_file(file + kAside) == before, "no copy of the database");
         // Opened afresh, so the value comes from what the closed store left on disk and not from
         // its memory.
         need(out, SqliteStore::open(file)->read(key_of(3)) == 103, "the store lost its own values");
         return out;
       }},
      {"a restored backup beside the log of later sessions",
       false,
       [](const std::string& folder, const std::string& file) {
         make_store(file, 10, 100);
         // Taken while the store is closed, so the main file alone is a complete backup.
         const std::string backup = read_file(file);
         make_store(file, 10, 200);  // a later session, closed cleanly
         // This log builds on pages of the later state, where key_of(3) is 203.
         leave_log(file, 20, 7000);  // and one killed, its log left behind
         // The log now has the right name and came from this very path, yet its pages do not fit
         // the older contents. Applying them would mix two states of the database.
         write_file(file, backup);  // the player restores the backup
         std::string out;
         auto store = SqliteStore::open(file, at_fixed_time());
         need(out,
              store->read(key_of(3)) == 103,
              "the backup's values were replaced: " + std::to_string(store->read(key_of(3))));
         need(out, said("does not belong to " + file), "no message");
         need(out, fs::exists(file + kAside + "-wal"), "the log was not kept aside");
         (void)folder;
         return out;
       }},
      {"a killed session's log is this database's and is applied without a word",
       false,
       [](const std::string& folder, const std::string& file) {
         make_store(file, 10, 100);
         leave_log(file, 30);
         std::string out;
         auto store = SqliteStore::open(file, at_fixed_time());
         need(out, store->read("Cash") == 30, "the log was not applied");
         need(out, store->status().reports.empty(), "a message for a sound log");
         // The store is still open, so its own pending log, index and write-ahead log belong in
         // the list. A copy kept aside would show up as an extra name.
         need(out,
              listing(folder) ==
                  std::vector<std::string>{"settings.db", "settings.db-pending", "settings.db-shm", "settings.db-wal"},
              "files were kept aside");
         return out;
       }},
      {"a file-size limit does not kill the game",
       false,
       [](const std::string& folder, const std::string& file) {
         make_store(file, 3);
         // The limit and the signal setting hold for a whole process, so they are confined to a
         // child.
         const ChildResult r = run_in_child([&]() -> std::string {
           // The default action of SIGXFSZ ends the process. Setting it here keeps a disposition
           // inherited from the test runner from hiding that.
           std::signal(SIGXFSZ, SIG_DFL);  // as the game starts
           eng::Log::instance().set_echo(false);
           {
             auto store = eng::open_settings_store(file);
             rlimit low{};
             // Reads the current limits first so that only the soft one is lowered and the hard
             // one goes back unchanged.
             getrlimit(RLIMIT_FSIZE, &low);
             // The limit applies to each file by itself: a write past byte 4096 of a file fails,
             // however much room the disk has.
             low.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &low);
             for (int i = 0; i < 200; ++i) store->write(key_of(i), i);
             if (store->read(key_of(199)) != 199) return "the session lost its write";
           }
           // Checked after the store has gone out of scope, because values that could not be saved
           // are reported when it closes.
           return logged("cannot save to " + file) == 1 && logged("could not be saved") == 1
                      ? ""
                      : "the failure was not reported";
         });
         std::string out;
         need(out, r.exited, "killed by signal " + std::to_string(r.signal));
         need(out, r.text.empty(), r.text);
         need(out, integrity(file) == std::vector<std::string>{"ok"}, "the file is damaged");
         (void)folder;
         return out;
       }},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row is noted and passed over rather than ending the test, so the rows that need no
    // privileges still run.
    if (c.needs_root && geteuid() != 0) {
      skipped += std::string(skipped.empty() ? "" : "; ") + c.name;
      continue;
    }
    // Rows share one folder and one log. Both are emptied before each, or the exact listings and
    // message counts would include what the row before left.
    fs::remove_all(dir);
    fs::create_directories(dir);
    eng::Log::instance().clear();
    EXPECT_EQ(c.run(dir.string(), path("settings.db")), "");
  }
  // GTEST_SKIP returns from the test, so it has to wait until the loop is done.
  if (!skipped.empty()) GTEST_SKIP() << "these rows need root and were skipped: " << skipped;
}

// --- a small disk of its own: a 2 MiB tmpfs

struct SmallDisk {
  fs::path at;
  // Stays false when the mount is refused; `at` is then a plain folder on the real disk, and
  // fill() must not be called.
  bool mounted = false;
  explicit SmallDisk(fs::path where) : at(std::move(where)) {
    fs::create_directories(at);
    // The last call in the constructor, because the test reads errno after it to say why mounting
    // failed.
    mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, "size=2m") == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH takes the disk out of the tree at once, even if a file on it is still open.
    if (mounted) umount2(at.c_str(), MNT_DETACH);
  }
  // Fills what is left with a file of its own.
  void fill() const {
    const int fd = ::open((at / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::string block(65536, 'x');
    // Large blocks take most of the room quickly. A short write still counts as progress, and the
    // loop ends when a write fails.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Single bytes then use up what was too small for a block.
    while (::write(fd, block.data(), 1) > 0) {
    }
    close(fd);
  }
};

using SmallDiskTest = StoreTest;

TEST_F(SmallDiskTest, ANearlyFullDiskSavesEveryWriteAndAFullOneIsNamed) {
  struct Case {
    const char* name;
    std::function<std::string(const SmallDisk& disk, const std::string& file)> run;
  };
  const std::vector<Case> cases = {
      {"3000 quick writes on a fresh store fit beside a 57 KiB database",
       [](const SmallDisk&, const std::string& file) {
         std::string out;
         {
           auto store = SqliteStore::open(file);
           for (int i = 0; i < 3000; ++i) store->write(key_of(i % 600), i);
           // The commits happen on the store's thread, so the count of unsaved values means
           // something only after it has caught up.
           store->settle();
           need(out,
                store->status().unsaved_values == 0,
                std::to_string(store->status().unsaved_values) + " values unsaved");
         }
         need(out,
              logged("settings store") == 0,
              "messages: " + (eng::Log::instance().lines().empty() ? "" : eng::Log::instance().lines()[0]));
         auto again = SqliteStore::open(file);
         // 3000 writes over 600 keys give each key five values, the last being 2400 + k: key_of(7)
         // got 7, 607, 1207, 1807 and finally 2407.
         for (int k = 0; k < 600; ++k)
           if (again->read(key_of(k)) != 2400 + k) return out + key_of(k) + " was not saved";
         need(out, again->status().reports.empty(), "the next start reports a problem");
         need(out, integrity(file) == std::vector<std::string>{"ok"}, "damaged");
         return out;
       }},
      {"values still unsaved at exit are named",
       [](const SmallDisk& disk, const std::string& file) {
         std::string out;
         {
           auto store = SqliteStore::open(file);
           store->write("Cash", 1);
           // Cash is committed while there is still room, so the failure to come is one of saving,
           // not of opening.
           store->settle();
           disk.fill();
           // New keys need new pages, which a full disk cannot give.
           for (int i = 0; i < 400; ++i) store->write(key_of(i), i);
           // The session answers from what it was given, whether or not the disk took it.
           need(out, store->read(key_of(399)) == 399, "the session lost its write");
         }
         need(out, logged("cannot save to " + file) == 1, "the failure was not reported");
         need(out, logged("could not be saved to " + file) == 1, "the values lost at exit were not named");
         // Gives the disk room again before the file is checked and reopened.
         fs::remove(disk.at / "filler");
         need(out, integrity(file) == std::vector<std::string>{"ok"}, "damaged");
         // The message names the values that are not in the file (the first
         // of them in key order, as the message lists them).
         std::map<std::string, int> missing;
         // How many values fitted before the disk ran out is not known beforehand, so the file
         // itself is asked which ones are missing.
         auto again = SqliteStore::open(file);
         for (int i = 0; i < 400; ++i)
           if (again->read(key_of(i)) != i) missing[key_of(i)] = i;
         // Without this check the row could pass on a disk that was never really full.
         need(out, !missing.empty(), "nothing was lost on a full disk");
         if (!missing.empty())
           need(out,
                logged("\"" + missing.begin()->first + "\" = " + std::to_string(missing.begin()->second)) == 1,
                "the message does not name " + missing.begin()->first);
         return out;
       }},
      {"a disk that is full at start is called full",
       [](const SmallDisk& disk, const std::string& file) {
         std::string out;
         make_store(file, 20);
         disk.fill();
         auto store = SqliteStore::open(file);
         need(out, store->read(key_of(5)) == 5, "the file is not read");
         // Failing to write for want of room must not be taken for damage to the file.
         need(out, store->status().moved_aside_to.empty(), "moved aside");
         need(out,
              said("the disk is full"),
              "the message does not say the disk is full: " +
                  (eng::Log::instance().lines().empty() ? "" : eng::Log::instance().lines()[0]));
         return out;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Log::instance().clear();
    // Each case gets a fresh disk, unmounted at the end of its turn. The case's name becomes the
    // folder's name, so it must not contain a slash.
    SmallDisk disk(dir / c.name);
    if (!disk.mounted) GTEST_SKIP() << "mounting a tmpfs is not permitted here (" << std::strerror(errno) << ")";
    EXPECT_EQ(c.run(disk, (disk.at / "settings.db").string()), "");
  }
}

// --- the game's own opening of the store

TEST_F(HazardTest, TheGameRefusesASettingsPathThatIsNoRegularFile) {
  const std::string fifo = path("fifo");
  mkfifo(fifo.c_str(), 0666);
  // A game that blocked on the FIFO would be ended by `timeout`, whose own exit status of 124
  // fails the check for 2. popen reads standard output only, hence the redirection of standard
  // error.
  const std::string cmd =
      "timeout 20 " + std::string(PARKING_BINARY) + " --headless --frames 1 --settings " + fifo + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) text += buf;
  // pclose also waits for the command; its result is a wait status and has to be taken apart with
  // the W macros.
  const int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << text;
  EXPECT_NE(text.find("--settings " + fifo + ": it is a FIFO"), std::string::npos) << text;
  EXPECT_EQ(listing(dir), std::vector<std::string>{"fifo"});
}

TEST_F(HazardTest, TheDefaultPathIgnoresARelativeDataHome) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const char* old_home = std::getenv("HOME");
  // The texts are copied because setenv may invalidate what getenv returned. The old pointers
  // serve afterwards only to tell a variable that was unset from one that was empty.
  const std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";
  setenv("HOME", path("home").c_str(), 1);
  // The XDG base directory specification calls relative paths here invalid, so the default under
  // HOME has to be used instead.
  setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(eng::default_store_path(), path("home") + "/.local/share/parking/settings.db");
  setenv("XDG_DATA_HOME", path("xdg").c_str(), 1);
  EXPECT_EQ(eng::default_store_path(), path("xdg") + "/parking/settings.db");
  // The environment belongs to the whole process, so later tests would otherwise inherit these
  // folders.
  if (old_xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
