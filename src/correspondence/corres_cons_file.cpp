#include "corres_cons_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

namespace {

// Scans the text of a marker pair file item by item, with the rules of formatted
// stream extraction in the classic locale, and keeps the line of every position.
class ConsScanner {
 public:
  explicit ConsScanner(std::string text) : text_(std::move(text)) {}

  enum class Result { ok, at_end, not_a_number, out_of_range };

  // Skips white space, then takes an optional sign and a run of decimal digits.
  Result read_int(int& value) {
    skip_space();
    item_line_ = line_;
    if (pos_ >= text_.size()) return Result::at_end;
    bool negative = false;
    if (text_[pos_] == '+' || text_[pos_] == '-') {
      negative = text_[pos_] == '-';
      ++pos_;
    }
    long long magnitude = 0;
    bool too_large = false;
    std::size_t digits = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      if (!too_large) {
        magnitude = magnitude * 10 + (text_[pos_] - '0');
        too_large = magnitude > static_cast<long long>(INT_MAX) + 1;
      }
      ++digits;
      ++pos_;
    }
    if (digits == 0) return Result::not_a_number;
    const long long signed_value = negative ? -magnitude : magnitude;
    if (too_large || signed_value > INT_MAX || signed_value < INT_MIN) return Result::out_of_range;
    value = static_cast<int>(signed_value);
    return Result::ok;
  }

  // Skips white space, then takes exactly one character, whatever it is.
  bool read_char() {
    skip_space();
    item_line_ = line_;
    if (pos_ >= text_.size()) return false;
    advance();
    return true;
  }

  // Line of the item read last (or of the end of the text when it was missing).
  int item_line() const { return item_line_; }

 private:
  static bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }
  // "\n", "\r\n" and a lone '\r' each end a line.
  void advance() {
    const char c = text_[pos_++];
    if (c == '\n' || (c == '\r' && (pos_ == text_.size() || text_[pos_] != '\n'))) ++line_;
  }
  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) advance();
  }

  std::string text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int item_line_ = 1;
};

// Reads the whole file into `text`. False, with the reason, when the path
// cannot be opened or read as a file: a missing file, a directory, a read error.
bool read_whole_file(const char* path, std::string& text, std::string& reason) {
  std::FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr;
  if (file == nullptr) {
    reason = "cannot open file";
    return false;
  }
  char buffer[1 << 14];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) reason = std::string("cannot read file (") + std::strerror(error) + ")";
  return !failed;
}

void set_error(gx_ConsFileError* error, int line, const std::string& reason) {
  if (error == nullptr) return;
  error->cannot_open = false;
  error->line = line;
  error->reason = reason;
}

// Reason for an index that could not be read; `what` names the index.
std::string index_fault(ConsScanner::Result result, const std::string& what, int i, int n) {
  switch (result) {
    case ConsScanner::Result::out_of_range:
      return "number out of range";
    case ConsScanner::Result::at_end:
      return "pair " + std::to_string(i + 1) + " of " + std::to_string(n) + " incomplete: expected " +
             what;
    default:
      return "expected " + what;
  }
}

}  // namespace

std::string gx_ConsFileError::message(const char* path) const {
  const std::string name = path != nullptr ? path : "";
  if (cannot_open) return name + ": " + (reason.empty() ? "cannot open file" : reason);
  if (line > 0) return name + ":" + std::to_string(line) + ": " + reason;
  return name + ": " + reason;
}

bool read_cons_pairs(const char* path, std::vector<std::pair<int, int>>& pairs,
                     gx_ConsFileError* error) {
  std::string content;
  std::string unreadable;
  if (!read_whole_file(path, content, unreadable)) {
    if (error != nullptr) *error = gx_ConsFileError{true, 0, unreadable};
    return false;
  }
  ConsScanner scan(std::move(content));

  int n = 0;
  const ConsScanner::Result count = scan.read_int(n);
  if (count != ConsScanner::Result::ok) {
    set_error(error, scan.item_line(),
              count == ConsScanner::Result::out_of_range ? "number out of range"
                                                         : "expected a pair count");
    return false;
  }

  // Nothing is appended until the whole announced list has been read.
  std::vector<std::pair<int, int>> read;
  for (int i = 0; i < n; ++i) {
    int source = 0;
    int target = 0;
    const ConsScanner::Result first = scan.read_int(source);
    if (first == ConsScanner::Result::at_end) {
      set_error(error, scan.item_line(),
                "pair " + std::to_string(i + 1) + " of " + std::to_string(n) + " missing");
      return false;
    }
    if (first != ConsScanner::Result::ok) {
      set_error(error, scan.item_line(), index_fault(first, "a source vertex index", i, n));
      return false;
    }
    if (!scan.read_char()) {
      set_error(error, scan.item_line(), index_fault(ConsScanner::Result::at_end, "a separator", i, n));
      return false;
    }
    const ConsScanner::Result second = scan.read_int(target);
    if (second != ConsScanner::Result::ok) {
      set_error(error, scan.item_line(), index_fault(second, "a target vertex index", i, n));
      return false;
    }
    read.emplace_back(source, target);
  }
  pairs.insert(pairs.end(), read.begin(), read.end());
  return true;
}

bool write_cons_pairs(const char* path, const std::vector<std::pair<int, int>>& pairs) {
  if (path == nullptr) return false;
  std::ofstream out(path);
  if (!out.is_open()) return false;
  const int n = static_cast<int>(pairs.size());
  out << n << "\n";
  for (int i = 0; i < n; ++i) out << pairs[i].first << "," << pairs[i].second << "\n";
  out.close();
  return !out.fail();
}
