/*
 * Tests StopWatch by giving it two clock functions, a counter and a wall clock, which
 * ScriptedWatch replays from fixed lists so every start and stop can be traced to exact numbers.
 * The last tests use the default system clocks instead. As the tests expect, start stores both
 * readings in t_start, and stop stores the readings minus t_start in t_last and folds them into
 * t_min, t_max and t_total. reset clears those statistics but keeps t_start and t_last. The wall
 * reading is seconds within the UTC minute, so a wall interval that crosses a minute comes out
 * negative.
 */
#include "StopWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

// Clock readings handed out one per call, in order.
struct ScriptedClock {
  std::vector<double> readings;
  std::size_t next = 0;
  // readings.at throws std::out_of_range once the list runs out, so a clock read the test did not
  // plan for fails the test instead of reading past the vector.
  double operator()() { return readings.at(next++); }
};

struct ScriptedWatch {
  ScriptedClock counter;
  ScriptedClock wall;
  // The lambdas capture this, so a copied or moved ScriptedWatch would still read the original's
  // clocks. counter and wall are declared first, so they exist before watch is built.
  StopWatch watch{[this] { return counter(); }, [this] { return wall(); }};
};

// Seconds within the minute of a system-clock time, from its UTC calendar time.
double utc_seconds_in_minute(std::chrono::system_clock::time_point t) {
  const std::time_t whole = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  // tm_sec gives only whole seconds, so the millisecond part is taken from the time since the
  // epoch. For example, 12:34:56.789 UTC gives 56 + 0.789 = 56.789.
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  return utc.tm_sec + 0.001 * static_cast<double>(ms);
}

}  // namespace

TEST(StopWatch, FreshStateHasInitialStatistics) {
  StopWatch w;
  // A minimum of 1e9 means no interval yet, so the first stop always replaces it.
  EXPECT_EQ(w.t_min, Eigen::Vector2d(1e9, 1e9));
  EXPECT_EQ(w.t_max, Eigen::Vector2d(0, 0));
  EXPECT_EQ(w.t_total, Eigen::Vector2d(0, 0));
  EXPECT_EQ(w.t_start, Eigen::Vector2d(0, 0));
  EXPECT_EQ(w.t_last, Eigen::Vector2d(0, 0));
  EXPECT_GE(w.frequency, 1e6);  // at least microsecond ticks
}

TEST(StopWatch, OneIntervalSetsAllStatistics) {
  ScriptedWatch s;
  s.counter.readings = {100.0, 100.2};
  s.wall.readings = {12.5, 12.7};
  s.watch.start();
  s.watch.stop();
  // Counter 100.2 - 100.0 and wall 12.7 - 12.5 both give 0.2. With one interval, the minimum,
  // maximum and total all equal that last interval.
  EXPECT_NEAR(s.watch.elapsed(0), 0.2, 1e-12);
  EXPECT_NEAR(s.watch.elapsed(1), 0.2, 1e-12);
  EXPECT_EQ(s.watch.t_min, s.watch.t_last);
  EXPECT_EQ(s.watch.t_max, s.watch.t_last);
  EXPECT_EQ(s.watch.t_total, s.watch.t_last);
}

TEST(StopWatch, WallClockIntervalIsNotCorrectedForMinuteWrap) {
  struct Case {
    const char* name;
    double counter_start, counter_stop, wall_start, wall_stop;
    double expected_counter, expected_wall;
  };
  // Case one: the wall reading wraps to 0 at the minute, so 0.1 - 59.9 = -59.8 while the counter
  // gives 0.2. Case two: the counter gives 61, but the wall gives 31 - 30 = 1, losing the whole
  // minute.
  const Case cases[] = {
      {"short interval across a minute boundary", 5.0, 5.2, 59.9, 0.1, 0.2, -59.8},
      {"interval of 61 s", 5.0, 66.0, 30.0, 31.0, 61.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWatch s;
    s.counter.readings = {c.counter_start, c.counter_stop};
    s.wall.readings = {c.wall_start, c.wall_stop};
    s.watch.start();
    s.watch.stop();
    EXPECT_NEAR(s.watch.elapsed(0), c.expected_counter, 1e-9);
    EXPECT_NEAR(s.watch.elapsed(1), c.expected_wall, 1e-9);
    // Because t_min starts at 1e9 and t_max at 0, a wall interval of -59.8 becomes the minimum
    // while the maximum stays 0. An interval of 1.0 sets both to 1.0.
    EXPECT_NEAR(s.watch.t_min[1], std::min(c.expected_wall, 1e9), 1e-9);
    EXPECT_NEAR(s.watch.t_max[1], std::max(c.expected_wall, 0.0), 1e-9);
  }
}

TEST(StopWatch, SecondStopMeasuresFromTheSameStart) {
  ScriptedWatch s;
  s.counter.readings = {10.0, 11.0, 12.0};
  s.wall.readings = {20.0, 21.0, 22.0};
  s.watch.start();
  s.watch.stop();
  // The second stop reads 12.0 against the unchanged start 10.0, so its interval is 2.0. The total
  // is 1 + 2 = 3, the minimum 1 and the maximum 2.
  s.watch.stop();
  EXPECT_DOUBLE_EQ(s.watch.elapsed(0), 2.0);
  EXPECT_DOUBLE_EQ(s.watch.t_total[0], 3.0);
  EXPECT_DOUBLE_EQ(s.watch.t_min[0], 1.0);
  EXPECT_DOUBLE_EQ(s.watch.t_max[0], 2.0);
  EXPECT_DOUBLE_EQ(s.watch.t_total[1], 3.0);
}

TEST(StopWatch, ResetClearsStatisticsButKeepsLastInterval) {
  ScriptedWatch s;
  s.counter.readings = {1.0, 1.5, 4.0, 4.25};
  s.wall.readings = {2.0, 2.5, 7.0, 7.25};
  s.watch.start();
  s.watch.stop();
  // The interval (0.5, 0.5) and the start (1.0, 2.0) survive reset, while the statistics return to
  // their fresh values.
  s.watch.reset();
  EXPECT_EQ(s.watch.t_min, Eigen::Vector2d(1e9, 1e9));
  EXPECT_EQ(s.watch.t_max, Eigen::Vector2d(0, 0));
  EXPECT_EQ(s.watch.t_total, Eigen::Vector2d(0, 0));
  EXPECT_DOUBLE_EQ(s.watch.elapsed(0), 0.5);
  EXPECT_DOUBLE_EQ(s.watch.elapsed(1), 0.5);
  EXPECT_EQ(s.watch.t_start, Eigen::Vector2d(1.0, 2.0));

  s.watch.start();
  s.watch.stop();
  // Only the interval after reset counts: 4.25 - 4.0 and 7.25 - 7.0 both give 0.25.
  EXPECT_EQ(s.watch.t_total, Eigen::Vector2d(0.25, 0.25));
  EXPECT_EQ(s.watch.t_min, Eigen::Vector2d(0.25, 0.25));
}

TEST(StopWatch, StartAndStopReadTheCounterFirst) {
  // both fake clocks write to one log and share one time that every reading advances
  std::vector<std::string> log;
  double now = 0.0;
  // Each reading adds 1 to the shared now, so the values show the call order. start gets counter 1
  // and wall 2, and stop gets counter 3 and wall 4, so t_last = (3 - 1, 4 - 2) = (2, 2).
  auto clock = [&log, &now](const char* name) {
    return [&log, &now, name] {
      log.push_back(name);
      return now += 1.0;
    };
  };
  StopWatch w(clock("counter"), clock("wall"));
  w.start();
  EXPECT_EQ(log, (std::vector<std::string>{"counter", "wall"}));
  EXPECT_EQ(w.t_start, Eigen::Vector2d(1.0, 2.0));
  w.stop();
  EXPECT_EQ(log, (std::vector<std::string>{"counter", "wall", "counter", "wall"}));
  EXPECT_EQ(w.t_last, Eigen::Vector2d(2.0, 2.0));
}

TEST(StopWatch, SystemClocksMeasureARealInterval) {
  StopWatch w;
  const double wall = w.wall_seconds();
  EXPECT_GE(wall, 0.0);
  EXPECT_LT(wall, 60.0);
  // The wall reading is expected to land on a whole millisecond.
  EXPECT_NEAR(wall * 1000.0, std::round(wall * 1000.0), 1e-6) << "not whole milliseconds";
  const auto outer_start = std::chrono::steady_clock::now();
  w.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  w.stop();
  const double outer =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - outer_start).count();
  // in seconds: at least the time slept (up to rounding), at most the time around it
  EXPECT_GE(w.elapsed(0), 0.02 - 1e-6);
  EXPECT_LE(w.elapsed(0), outer + 1e-3);
  // The wall component may have crossed a minute boundary.
  EXPECT_TRUE((w.elapsed(1) >= 0.0 && w.elapsed(1) < 5.0) ||
              (w.elapsed(1) > -60.0 && w.elapsed(1) < -55.0))
      << w.elapsed(1);
}

TEST(StopWatch, WallClockIsTheSecondsOfUtc) {
  StopWatch w;
  const auto before = std::chrono::system_clock::now();
  const double wall = w.wall_seconds();
  const auto after = std::chrono::system_clock::now();
  const double window = std::chrono::duration<double>(after - before).count();
  // how far the reading lies after `before`, brought into [-30, 30)
  double lead = wall - utc_seconds_in_minute(before);
  // Subtracting 60 * floor((lead + 30) / 60) brings lead into [-30, 30). For example, a reading of
  // 0.5 against before at 59.9 gives lead -59.4; floor(-29.4 / 60) = -1, so lead becomes 0.6.
  lead -= 60.0 * std::floor((lead + 30.0) / 60.0);
  EXPECT_GE(lead, -1e-9);
  // The 1e-3 slack allows for the reading's millisecond rounding.
  EXPECT_LE(lead, window + 1e-3);
}
