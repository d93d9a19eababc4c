#pragma once
#include <Eigen/Core>

#include <functional>

/// Times intervals on two clocks at once: component 0 a monotonic high-resolution
/// clock, component 1 the UTC wall clock's seconds within the current minute.
/// Every reading and interval is in seconds. Component 1 of an interval is the
/// plain difference of two within-the-minute readings: an interval across a
/// minute boundary comes out 60 s short (negative when it is short itself).
class StopWatch {
 public:
  /// A clock reading in seconds.
  using ClockSource = std::function<double()>;

  /// Reads the system clocks; statistics reset, t_start and t_last zero.
  StopWatch();
  /// Reads the given sources instead of the system clocks (for tests): `counter`
  /// in place of the high-resolution clock, `wall` in place of the seconds within
  /// the minute. An empty source falls back to its system clock.
  StopWatch(ClockSource counter, ClockSource wall);

  /// t_min = (1e9, 1e9), t_max = (0, 0), t_total = (0, 0); t_start and t_last stay.
  void reset();
  /// Takes a reading of both clocks, the counter first.
  void start();
  /// t_last = now - t_start per clock, then folds t_last into t_min, t_max, t_total.
  /// A second stop measures again from the same start.
  void stop();
  /// Length of the last interval on clock i (0 counter, 1 wall clock), seconds.
  double elapsed(int i) const;
  /// The high-resolution clock now, seconds since an arbitrary origin.
  double counter_seconds() const;
  /// The UTC wall clock's seconds within the current minute, 0 to 59.999,
  /// in steps of a millisecond.
  double wall_seconds() const;

  double frequency;         ///< ticks per second of the high-resolution clock
  Eigen::Vector2d t_start;  ///< readings of the last start
  Eigen::Vector2d t_last;   ///< the last interval per clock
  Eigen::Vector2d t_min;    ///< smallest interval per clock since the last reset
  Eigen::Vector2d t_max;    ///< largest interval per clock since the last reset
  Eigen::Vector2d t_total;  ///< sum of the intervals per clock since the last reset

  ClockSource counter_source;  ///< empty: the system's high-resolution clock
  ClockSource wall_source;     ///< empty: the system's UTC wall clock
};
