#pragma once
// A SQLite VFS shim for the store tests, over the default VFS, in the way
// SQLite tests itself. The store sends every file through it (the database,
// its log, its index and the pending log).
//   - Fault mode: the Nth read, write, sync or lock call fails (once).
//   - Power-cut mode: from the Nth write on, every call fails, as on a
//     machine that lost power; restore() then undoes the writes that were not
//     synced when the power went (all of them, or a chosen number of the
//     last ones of each file), as the disk would have them afterwards.
//   - Stuck mode: writes to files whose name ends in a chosen suffix wait
//     until released, as on a disk that stalls.
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace store_test {

class TestVfs {
 public:
  enum Op { read, write, sync, lock, kOps };
  static constexpr const char* kName = "parking-test";

  static TestVfs& instance() {
    static TestVfs vfs;
    return vfs;
  }

  // Writes to files whose name ends in `suffix` wait until release().
  void hold_writes_to(const std::string& suffix) {
    std::lock_guard<std::mutex> l(mutex_);
    held_suffix_ = suffix;
  }
  void release() {
    {
      std::lock_guard<std::mutex> l(mutex_);
      held_suffix_.clear();
    }
    released_.notify_all();
  }
  // Write calls that have waited, or wait now, in stuck mode.
  int held() const { return held_; }

  // Clears every counter and armed failure.
  void reset() {
    for (auto& c : counts_) c = 0;
    for (auto& f : fail_at_) f = 0;
    cut_at_ = 0;
    cut_ = false;
    held_ = 0;
    {
      std::lock_guard<std::mutex> l(mutex_);
      unsynced_.clear();
      held_suffix_.clear();
    }
    released_.notify_all();
  }
  int count(Op op) const { return counts_[op]; }
  void fail_at(Op op, int n) { fail_at_[op] = n; }
  bool failed(Op op) const { return fail_at_[op] != 0 && counts_[op] >= fail_at_[op]; }
  // Power goes at the Nth write call.
  void cut_at_write(int n) { cut_at_ = n; }
  bool cut() const { return cut_; }

  // Undoes unsynced writes: of each file's unsynced writes, the first
  // `keep(path, count)` stay, the rest are undone (newest first).
  void restore(const std::function<std::size_t(const std::string&, std::size_t)>& keep) {
    std::lock_guard<std::mutex> l(mutex_);
    for (auto& [p, undo] : unsynced_) {
      const std::size_t kept = std::min(undo.size(), keep(p, undo.size()));
      for (std::size_t i = undo.size(); i-- > kept;) {
        const Undo& u = undo[i];
        FILE* f = std::fopen(p.c_str(), "r+b");
        if (!f) continue;
        if (!u.old.empty()) {
          std::fseek(f, static_cast<long>(u.offset), SEEK_SET);
          std::fwrite(u.old.data(), 1, u.old.size(), f);
        }
        std::fflush(f);
        if (ftruncate(fileno(f), static_cast<off_t>(u.old_size)) != 0) {
        }
        std::fclose(f);
      }
    }
    unsynced_.clear();
  }

 private:
  struct Undo {
    sqlite3_int64 offset;
    std::string old;  // the bytes the write replaced (within the old size)
    sqlite3_int64 old_size;
  };
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    std::string* path;
  };

  TestVfs() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_.iVersion = 2;
    vfs_.szOsFile = static_cast<int>(sizeof(File));
    vfs_.mxPathname = base_->mxPathname;
    vfs_.zName = kName;
    vfs_.pAppData = this;
    vfs_.xOpen = &TestVfs::x_open;
    vfs_.xDelete = [](sqlite3_vfs* v, const char* p, int sync_dir) {
      TestVfs& t = self(v);
      if (t.dead()) return SQLITE_IOERR_DELETE;
      {
        std::lock_guard<std::mutex> l(t.mutex_);
        t.unsynced_.erase(p);
      }
      return t.base_->xDelete(t.base_, p, sync_dir);
    };
    vfs_.xAccess = [](sqlite3_vfs* v, const char* p, int flags, int* out) {
      return self(v).base_->xAccess(self(v).base_, p, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* p, int n, char* out) {
      return self(v).base_->xFullPathname(self(v).base_, p, n, out);
    };
    vfs_.xDlOpen = [](sqlite3_vfs* v, const char* p) { return self(v).base_->xDlOpen(self(v).base_, p); };
    vfs_.xDlError = [](sqlite3_vfs* v, int n, char* out) { self(v).base_->xDlError(self(v).base_, n, out); };
    vfs_.xDlSym = [](sqlite3_vfs* v, void* h, const char* s) { return self(v).base_->xDlSym(self(v).base_, h, s); };
    vfs_.xDlClose = [](sqlite3_vfs* v, void* h) { self(v).base_->xDlClose(self(v).base_, h); };
    vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
      return self(v).base_->xRandomness(self(v).base_, n, out);
    };
    vfs_.xSleep = [](sqlite3_vfs* v, int us) { return self(v).base_->xSleep(self(v).base_, us); };
    vfs_.xCurrentTime = [](sqlite3_vfs* v, double* t) { return self(v).base_->xCurrentTime(self(v).base_, t); };
    vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
      return self(v).base_->xGetLastError(self(v).base_, n, out);
    };
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* t) {
      return self(v).base_->xCurrentTimeInt64(self(v).base_, t);
    };

    methods_.iVersion = 3;
    methods_.xClose = [](sqlite3_file* f) {
      File* s = file(f);
      const int rc = s->real->pMethods->xClose(s->real);
      sqlite3_free(s->real);
      delete s->path;
      return rc;
    };
    methods_.xRead = [](sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
      if (instance().call(read)) return SQLITE_IOERR_READ;
      return file(f)->real->pMethods->xRead(file(f)->real, buf, n, off);
    };
    methods_.xWrite = [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
      TestVfs& t = instance();
      t.wait_if_held(*file(f)->path);
      if (t.call(write)) return SQLITE_IOERR_WRITE;
      t.remember(file(f), off, n);
      return file(f)->real->pMethods->xWrite(file(f)->real, buf, n, off);
    };
    methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      TestVfs& t = instance();
      if (t.dead()) return SQLITE_IOERR_TRUNCATE;
      sqlite3_int64 old = 0;
      file(f)->real->pMethods->xFileSize(file(f)->real, &old);
      if (old > size) t.remember(file(f), size, static_cast<int>(old - size));
      return file(f)->real->pMethods->xTruncate(file(f)->real, size);
    };
    methods_.xSync = [](sqlite3_file* f, int flags) {
      TestVfs& t = instance();
      if (t.call(sync)) return SQLITE_IOERR_FSYNC;
      const int rc = file(f)->real->pMethods->xSync(file(f)->real, flags);
      if (rc == SQLITE_OK) {
        std::lock_guard<std::mutex> l(t.mutex_);
        t.unsynced_.erase(*file(f)->path);
      }
      return rc;
    };
    methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return file(f)->real->pMethods->xFileSize(file(f)->real, size);
    };
    methods_.xLock = [](sqlite3_file* f, int level) {
      if (instance().call(lock)) return SQLITE_IOERR_LOCK;
      return file(f)->real->pMethods->xLock(file(f)->real, level);
    };
    methods_.xUnlock = [](sqlite3_file* f, int level) {
      return file(f)->real->pMethods->xUnlock(file(f)->real, level);
    };
    methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return file(f)->real->pMethods->xCheckReservedLock(file(f)->real, out);
    };
    methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return file(f)->real->pMethods->xFileControl(file(f)->real, op, arg);
    };
    methods_.xSectorSize = [](sqlite3_file* f) { return file(f)->real->pMethods->xSectorSize(file(f)->real); };
    methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
      return file(f)->real->pMethods->xDeviceCharacteristics(file(f)->real);
    };
    methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
      return file(f)->real->pMethods->xShmMap(file(f)->real, page, size, extend, out);
    };
    methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
      return file(f)->real->pMethods->xShmLock(file(f)->real, offset, n, flags);
    };
    methods_.xShmBarrier = [](sqlite3_file* f) { file(f)->real->pMethods->xShmBarrier(file(f)->real); };
    methods_.xShmUnmap = [](sqlite3_file* f, int del) {
      return file(f)->real->pMethods->xShmUnmap(file(f)->real, del);
    };
    // No memory-mapped reads: every read goes through xRead.
    methods_.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** out) {
      *out = nullptr;
      return SQLITE_OK;
    };
    methods_.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
    sqlite3_vfs_register(&vfs_, 0);
  }

  static TestVfs& self(sqlite3_vfs* v) { return *static_cast<TestVfs*>(v->pAppData); }
  static File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  static int x_open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* out_flags) {
    TestVfs& t = self(v);
    File* s = file(f);
    s->base.pMethods = nullptr;
    if (t.dead()) return SQLITE_CANTOPEN;
    s->real = static_cast<sqlite3_file*>(sqlite3_malloc(t.base_->szOsFile));
    std::memset(s->real, 0, static_cast<std::size_t>(t.base_->szOsFile));
    const int rc = t.base_->xOpen(t.base_, name, s->real, flags, out_flags);
    if (rc != SQLITE_OK || !s->real->pMethods) {
      if (s->real->pMethods) s->real->pMethods->xClose(s->real);
      sqlite3_free(s->real);
      return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    s->path = new std::string(name ? name : "");
    s->base.pMethods = &t.methods_;
    return SQLITE_OK;
  }

  // Counts a call; true when it is to fail.
  bool call(Op op) {
    const int n = ++counts_[op];
    if (op == write && cut_at_ != 0 && n >= cut_at_) cut_ = true;
    return dead() || n == fail_at_[op];
  }
  bool dead() const { return cut_; }

  void wait_if_held(const std::string& path) {
    std::unique_lock<std::mutex> l(mutex_);
    const auto is_held = [&] {
      return !held_suffix_.empty() && path.size() >= held_suffix_.size() &&
             path.compare(path.size() - held_suffix_.size(), held_suffix_.size(), held_suffix_) == 0;
    };
    if (!is_held()) return;
    ++held_;
    released_.wait(l, [&] { return !is_held(); });
  }

  void remember(File* f, sqlite3_int64 offset, int n) {
    if (cut_at_ == 0) return;  // only power-cut runs need to undo
    sqlite3_int64 size = 0;
    f->real->pMethods->xFileSize(f->real, &size);
    Undo u{offset, {}, size};
    if (offset < size) {
      u.old.resize(static_cast<std::size_t>(std::min<sqlite3_int64>(n, size - offset)));
      f->real->pMethods->xRead(f->real, u.old.data(), static_cast<int>(u.old.size()), offset);
    }
    std::lock_guard<std::mutex> l(mutex_);
    unsynced_[*f->path].push_back(std::move(u));
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
  std::array<std::atomic<int>, kOps> counts_{};
  std::array<std::atomic<int>, kOps> fail_at_{};
  std::atomic<int> cut_at_{0};
  std::atomic<bool> cut_{false};
  std::mutex mutex_;
  std::map<std::string, std::vector<Undo>> unsynced_;
  std::string held_suffix_;  // under mutex_
  std::condition_variable released_;
  std::atomic<int> held_{0};
};

}  // namespace store_test
