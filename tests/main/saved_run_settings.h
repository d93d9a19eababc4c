#pragma once
// Keeps the run settings of a test from leaking into the next one.

#include "run_settings.h"

#include <string>

/// Saves the run settings when made and puts them back when destroyed.
struct SavedRunSettings {
  SavedRunSettings()
      : src(src_file), tgt(tgt_file), cons(cons_file), w(w_closest_end) {}
  ~SavedRunSettings() {
    src_file = src;
    tgt_file = tgt;
    cons_file = cons;
    w_closest_end = w;
  }
  std::string src, tgt, cons;
  double w;
};
