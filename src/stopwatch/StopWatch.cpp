/*
 * Implements the two-clock stopwatch. start stores both readings in t_start. stop turns them into
 * the interval t_last and folds that into t_min, t_max and t_total. reset clears only those three
 * statistics. Each reading comes from the injected source when one is set, otherwise from
 * std::chrono's steady clock (counter) or system clock (wall).
 */
#include "StopWatch.h"

#include <chrono>
#include <utility>

StopWatch::StopWatch() : StopWatch(ClockSource(), ClockSource()) {}

// Ticks per second from steady_clock's period: a period of 1/1000000000 s gives 1e9, which
// counter_seconds divides the raw tick count by.
StopWatch::StopWatch(ClockSource counter, ClockSource wall)
    : frequency(static_cast<double>(std::chrono::steady_clock::period::den) /
                static_cast<double>(std::chrono::steady_clock::period::num)),
      t_start(Eigen::Vector2d::Zero()),
      t_last(Eigen::Vector2d::Zero()),
      counter_source(std::move(counter)),
      wall_source(std::move(wall)) {
  reset();
}

void StopWatch::reset() {
  // 1e9 s is far above any real interval, so the first stop's interval always becomes the minimum.
  t_min = Eigen::Vector2d(1e9, 1e9);
  t_max = Eigen::Vector2d::Zero();
  t_total = Eigen::Vector2d::Zero();
}

void StopWatch::start() {
  t_start[0] = counter_seconds();
  t_start[1] = wall_seconds();
}

void StopWatch::stop() {
  t_last[0] = counter_seconds() - t_start[0];
  t_last[1] = wall_seconds() - t_start[1];
  t_min = t_min.cwiseMin(t_last);
  t_max = t_max.cwiseMax(t_last);
  t_total += t_last;
}

double StopWatch::elapsed(int i) const { return t_last[i]; }

double StopWatch::counter_seconds() const {
  if (counter_source) return counter_source();
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<double>(ticks) / frequency;
}

double StopWatch::wall_seconds() const {
  if (wall_source) return wall_source();
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const long long ms =
      duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Keeps only the seconds within the minute plus milliseconds; for example ms = 125437250 gives
  // second = 125437 % 60 = 37 and millisecond = 250, so 37.25 is returned.
  const long long second = (ms / 1000) % 60;
  const long long millisecond = ms % 1000;
  return static_cast<double>(second) + 0.001 * static_cast<double>(millisecond);
}
