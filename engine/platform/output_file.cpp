/*
 * Writes output so that a regular target file changes only once the content is complete. create
 * opens a temporary beside the target, the caller fills stream(), and commit flushes, closes and
 * renames it into place; destroying the object without a commit discards the temporary. write_file
 * runs that sequence for a block of bytes, while is_one_of tells whether a path names one of the
 * given inputs.
 */
#include "engine/platform/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace eng {

namespace fs = std::filesystem;

struct OutputFile::Impl {
  std::ofstream out;
  std::string written;  // the file the bytes go to: the temporary, or the target itself
  bool in_place = false;
  bool done = false;
};

namespace {
std::string reason(int err) { return err ? std::string(" (") + std::strerror(err) + ")" : std::string(); }
}  // namespace

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, std::string* error) {
  std::unique_ptr<OutputFile> f(new OutputFile());
  f->path_ = path;
  f->impl_ = std::make_unique<Impl>();
  Impl& im = *f->impl_;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    if (error) *error = path + ": is a folder";
    return nullptr;
  }
  // An existing target that is not a regular file, such as a pipe or /dev/null, is written
  // directly, since a rename would replace it with an ordinary file.
  im.in_place = exists && !S_ISREG(st.st_mode);
  // Being in the target's own folder keeps the rename within one directory; the process id keeps
  // concurrent processes from sharing a temporary.
  im.written = im.in_place ? path : path + ".part-" + std::to_string(::getpid());
  // Cleared so that the message cannot report an error left over from an earlier call.
  errno = 0;
  im.out.open(im.written, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!im.out) {
    if (error) *error = path + ": cannot be written" + reason(errno);
    return nullptr;
  }
  return f;
}

OutputFile::~OutputFile() {
  if (!impl_ || impl_->done) return;
  impl_->out.close();
  if (!impl_->in_place) std::remove(impl_->written.c_str());
}

std::ostream& OutputFile::stream() { return impl_->out; }

bool OutputFile::commit(std::string* error) {
  Impl& im = *impl_;
  if (im.done) return true;
  im.done = true;
  errno = 0;
  im.out.flush();
  const bool wrote = im.out.good();
  // Saved before close(), which may overwrite errno.
  const int write_errno = errno;
  im.out.close();
  const bool closed = !im.out.fail();
  if (!wrote || !closed) {
    if (!im.in_place) std::remove(im.written.c_str());
    if (error) *error = path_ + ": cannot be written" + reason(write_errno ? write_errno : errno);
    return false;
  }
  if (!im.in_place && std::rename(im.written.c_str(), path_.c_str()) != 0) {
    // Kept because std::remove can change errno before the message is built.
    const int e = errno;
    std::remove(im.written.c_str());
    if (error) *error = path_ + ": cannot be written" + reason(e);
    return false;
  }
  return true;
}

bool write_file(const std::string& path, std::string_view bytes, std::string* error) {
  auto f = OutputFile::create(path, error);
  if (!f) return false;
  f->stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return f->commit(error);
}

bool is_one_of(const std::string& path, const std::vector<std::string>& inputs) {
  std::error_code ec;
  const fs::path canon = fs::weakly_canonical(path, ec);
  struct stat target {};
  const bool target_exists = ::stat(path.c_str(), &target) == 0;
  for (const std::string& in : inputs) {
    if (in.empty()) continue;
    struct stat st {};
    if (target_exists && ::stat(in.c_str(), &st) == 0) {
      // Device and inode together identify a file, so hard links and symbolic links to it match
      // even though the paths differ.
      if (st.st_dev == target.st_dev && st.st_ino == target.st_ino) return true;
      // Both exist and are different files, so comparing names could add nothing.
      continue;
    }
    std::error_code ec2;
    const fs::path other = fs::weakly_canonical(in, ec2);
    // Reached when either file does not exist or cannot be examined; the normalised paths then
    // decide, so "a/../b" matches "b".
    if (!ec && !ec2 && canon == other) return true;
  }
  return false;
}

}  // namespace eng
