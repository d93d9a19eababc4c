#pragma once
#include <Eigen/Core>
#include <Eigen/Geometry>

namespace igl {
namespace viewer {

class ViewerCore;

/// The trackball rotation after dragging the mouse from (down_x, down_y) to
/// (x, y), pixels from the top-left corner of a viewport of width w and height
/// h: the drag turns the view like a ball under the cursor (twice the angle
/// between the two points on a virtual sphere filling the viewport) applied
/// after `down_rotation`. An empty viewport or no movement gives down_rotation.
Eigen::Quaternionf trackball(float w, float h, const Eigen::Quaternionf& down_rotation,
                             int down_x, int down_y, int x, int y);

/// Window depth (0 near to 1 far) of the point that core's model matrix puts
/// at the camera centre, i.e. the plane in which a right drag moves the model.
float translation_drag_depth(const ViewerCore& core);

/// The model translation after dragging from (down_x, down_y) to (x, y)
/// (pixels from the top left of core.viewport) at window depth `depth`: the
/// model moves so that the point under the cursor at the press follows the
/// cursor. core's camera, with model_translation = down_translation, defines
/// the matrices; an empty viewport gives down_translation.
Eigen::Vector3f drag_translation(const ViewerCore& core, const Eigen::Vector3f& down_translation,
                                 float depth, int down_x, int down_y, int x, int y);

/// The camera zoom after a wheel step of `delta` (positive zooms in, 10% per
/// unit), never below 0.01.
float scroll_zoom(float camera_zoom, float delta);

}  // namespace viewer
}  // namespace igl
