#pragma once
// The numbers of the "solve time " lines in a solve's output, and whether they
// are written in an output stream's default notation for a double: general
// notation, six significant digits, trailing zeros dropped.

#include <regex>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> solve_time_numbers(const std::string& out) {
  std::vector<std::string> numbers;
  const std::regex line("solve time ([^\n]*)\n");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
       ++it) {
    numbers.push_back((*it)[1]);
  }
  return numbers;
}

/// Digits after the decimal point, or -1 for a number with an exponent.
inline int decimals(const std::string& number) {
  if (number.find_first_of("eE") != std::string::npos) return -1;
  const auto point = number.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1);
}

/// True when every number reads back to the same text in the default
/// notation, and at least one has an exponent or more than six decimals, which
/// fixed notation never writes. (The default notation writes a time below
/// 1e-4 s with an exponent, and one below 0.01 s with more than six decimals
/// unless its last digits are zeros; a solve of a small mesh has several such
/// lines.)
inline bool in_default_notation(const std::vector<std::string>& numbers) {
  bool beyond_fixed = false;
  for (const std::string& number : numbers) {
    std::ostringstream again;
    again << std::stod(number);
    if (again.str() != number) return false;
    beyond_fixed = beyond_fixed || decimals(number) < 0 || decimals(number) > 6;
  }
  return beyond_fixed;
}
