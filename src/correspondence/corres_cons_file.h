#pragma once
// The marker pair file: the pair count on the first line, then one
// "source,target" line per pair (0-based vertex indices).

#include <string>
#include <utility>
#include <vector>

/// Why a marker pair file could not be read.
struct gx_ConsFileError {
  /// the path could not be opened or read as a file (a missing file, a
  /// directory, a read error)
  bool cannot_open = false;
  int line = 0;              ///< 1-based line of the fault (0 when not known)
  std::string reason;        ///< one line, e.g. "expected a source vertex index"
  /// "path:line: reason" ("path: reason" when it could not be opened or read,
  /// e.g. "path: cannot open file"), one line without its line end, ready to print.
  std::string message(const char* path) const;
};

/// Reads the count and that many pairs and appends them to `pairs`, in file order.
/// Layout is free (any white space; lines may end in "\n", "\r\n" or a lone
/// "\r"), the separator is any one non-blank character, indices may carry a
/// sign, text after the counted pairs is ignored; a count of 0 or below reads
/// no pairs and returns true.
/// A file that cannot be opened or read, or that is malformed or short, appends
/// nothing, returns false and fills `error` (when given). Prints nothing.
bool read_cons_pairs(const char* path, std::vector<std::pair<int, int>>& pairs,
                     gx_ConsFileError* error = nullptr);

/// Writes the count line, then one "source,target" line per pair in list order.
/// False when the file cannot be opened for writing (nothing is created then)
/// or when a write fails after opening. Prints nothing.
bool write_cons_pairs(const char* path, const std::vector<std::pair<int, int>>& pairs);
