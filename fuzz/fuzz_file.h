#pragma once
// Hands a fuzz input to a reader that takes a path: the bytes go into one
// file per process (in /dev/shm when it exists), rewritten for every input.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

/// Writes `size` bytes to this process's input file whose name ends in
/// `suffix` (e.g. ".obj"; may be empty) and returns its path. Aborts when the
/// file cannot be written, since no input could then be tried.
const std::string& write_input(const std::uint8_t* data, std::size_t size,
                               const std::string& suffix);

/// A second file of this process, for round trips (written by the caller).
std::string scratch_path(const std::string& suffix);

}  // namespace fuzz
