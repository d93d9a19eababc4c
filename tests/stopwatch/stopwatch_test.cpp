#include "StopWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Clock readings handed out one per call, in order.
struct ScriptedClock {
  std::vector<double> readings;
  std::size_t next = 0;
  double operator()() { return readings.at(next++); }
};

struct ScriptedWatch {
  ScriptedClock counter;
  ScriptedClock wall;
  StopWatch watch{[this] { return counter(); }, [this] { return wall(); }};
};

}  // namespace

TEST(StopWatch, FreshStateHasInitialStatistics) {
  StopWatch w;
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
  s.watch.reset();
  EXPECT_EQ(s.watch.t_min, Eigen::Vector2d(1e9, 1e9));
  EXPECT_EQ(s.watch.t_max, Eigen::Vector2d(0, 0));
  EXPECT_EQ(s.watch.t_total, Eigen::Vector2d(0, 0));
  EXPECT_DOUBLE_EQ(s.watch.elapsed(0), 0.5);
  EXPECT_DOUBLE_EQ(s.watch.elapsed(1), 0.5);
  EXPECT_EQ(s.watch.t_start, Eigen::Vector2d(1.0, 2.0));

  s.watch.start();
  s.watch.stop();
  EXPECT_EQ(s.watch.t_total, Eigen::Vector2d(0.25, 0.25));
  EXPECT_EQ(s.watch.t_min, Eigen::Vector2d(0.25, 0.25));
}

TEST(StopWatch, SystemClocksMeasureARealInterval) {
  StopWatch w;
  const double wall = w.wall_seconds();
  EXPECT_GE(wall, 0.0);
  EXPECT_LT(wall, 60.0);
  EXPECT_NEAR(wall * 1000.0, std::round(wall * 1000.0), 1e-6) << "not whole milliseconds";
  w.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  w.stop();
  EXPECT_GT(w.elapsed(0), 0.0);
  EXPECT_LT(w.elapsed(0), 5.0);
  // The wall component may have crossed a minute boundary.
  EXPECT_TRUE((w.elapsed(1) >= 0.0 && w.elapsed(1) < 5.0) ||
              (w.elapsed(1) > -60.0 && w.elapsed(1) < -55.0))
      << w.elapsed(1);
}
