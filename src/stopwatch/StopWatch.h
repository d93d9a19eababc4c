#pragma once
#include <Eigen/Core>

/// Times intervals on two clocks at once: component 0 a monotonic high-resolution
/// clock, component 1 the UTC wall clock's seconds within the current minute.
class StopWatch {
 public:
  StopWatch();
  void reset();
  void start();
  void stop();
  /// Length of the last interval on clock i (0 counter, 1 wall clock), seconds.
  double elapsed(int i) const;
  double counter_seconds() const;
  double wall_seconds() const;

  double frequency;
  Eigen::Vector2d t_start;
  Eigen::Vector2d t_last;
  Eigen::Vector2d t_min;
  Eigen::Vector2d t_max;
  Eigen::Vector2d t_total;
};
