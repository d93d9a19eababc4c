/*
 * Builds file paths for each process from a stem, the process id and a suffix, in /dev/shm when
 * writable, else TMPDIR when set and not empty, else /tmp. write_input keeps one path per suffix
 * in a static map and overwrites that file for each input.
 */
#include "fuzz_file.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace fuzz {
namespace {

std::string directory()
{
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

std::string process_path(const std::string& stem, const std::string& suffix)
{
  return directory() + "/" + stem + "-" + std::to_string(getpid()) + suffix;
}

}  // namespace

const std::string& write_input(const std::uint8_t* data, std::size_t size,
                               const std::string& suffix)
{
  static std::map<std::string, std::string> paths;
  auto it = paths.find(suffix);
  if (it == paths.end()) it = paths.emplace(suffix, process_path("ct-fuzz-input", suffix)).first;
  std::FILE* file = std::fopen(it->second.c_str(), "wb");
  if (!file) {
    std::perror(it->second.c_str());
    std::abort();
  }
  // An empty input still yields an empty file; fwrite is skipped for zero bytes.
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) {
    std::perror(it->second.c_str());
    std::abort();
  }
  return it->second;
}

std::string scratch_path(const std::string& suffix)
{
  return process_path("ct-fuzz-scratch", suffix);
}

}  // namespace fuzz
