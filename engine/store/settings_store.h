#pragma once
// SettingsStore: the persistent store of signed 32-bit integers under text
// keys. A key never written reads 0. The game uses exactly read and write;
// every read goes to the store (components keep no cached copies).
//
// Backends: MemoryStore (tests, scenarios) and SqliteStore (sqlite_store.h),
// the default on disk.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace eng {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::int32_t read(std::string_view key) = 0;
  // Survives the game being killed once it returns (for stores on disk);
  // the next read sees it.
  virtual void write(std::string_view key, std::int32_t value) = 0;
  // A good moment for housekeeping (a WAL checkpoint): the runtime calls it
  // at scene changes and at exit. SqliteStore only asks its own thread, so
  // the call returns at once.
  virtual void checkpoint() {}
  // Every key and value, for the recorder and diagnostics.
  virtual std::map<std::string, std::int32_t> snapshot() = 0;
};

class MemoryStore final : public SettingsStore {
 public:
  std::int32_t read(std::string_view key) override {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
  }
  void write(std::string_view key, std::int32_t value) override { values_[std::string(key)] = value; }
  std::map<std::string, std::int32_t> snapshot() override { return {values_.begin(), values_.end()}; }
  void clear() { values_.clear(); }

 private:
  std::map<std::string, std::int32_t, std::less<>> values_;
};

}  // namespace eng
