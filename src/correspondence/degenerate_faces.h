#pragma once
// Source faces too thin to carry a deformation gradient.
//
// A face whose frame cannot be inverted in a useful way (zero area, or so thin
// that its inverse frame would swamp every other term of the system) gets a
// zero inverse frame. A zero inverse frame makes every column of the face's
// coefficient matrix zero, in particular column 3 (the extra vertex), which is
// never zero for a face of usable shape; the row builders read that as the mark
// of a degenerate face: its smoothness rows stay empty and its identity rows
// only hold its extra vertex in place, so the system stays solvable.

#include <Eigen/Core>

#include "gx_CorrespondenceData.h"

/// A face counts as degenerate when twice its area is at most this ratio times
/// its longest edge squared (about the sine of its smallest angle), or when
/// that test cannot be made (non-finite corners).
constexpr double gx_degenerate_face_ratio = 1e-10;

/// True for a face frame [e1 | e2 | v4] of a degenerate face (see above).
bool face_frame_is_degenerate(const Eigen::Matrix3d& frame);

/// True when Q carries the mark of a degenerate face (its column 3 is zero).
inline bool coefs_mark_degenerate_face(const gx_Matrix34d& Q) {
  return Q(0, 3) == 0.0 && Q(1, 3) == 0.0 && Q(2, 3) == 0.0;
}
