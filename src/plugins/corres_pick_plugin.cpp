/*
 * Lets the user build source-to-target vertex pairs by picking in the two sub-views. P picks a
 * vertex into pending_pair and shows it as a red point, and A commits the pending pair as the
 * current, yellow pair. M moves the current pair's end in the view under the mouse, U removes the
 * last pair, +/- step through the pairs and C writes the file. Row i of each sub-view's points
 * matrix shows pair i, so corres_cons and both point lists keep the same length. Each view may
 * also hold one extra red row for a pending pick.
 */
#include "corres_pick_plugin.h"

#include <corres_cons_file.h>
#include <igl/viewer/Viewer.h>

#include <iostream>

namespace {

const Eigen::RowVector3d kRed(1, 0, 0);
const double kYellow[3] = {1, 1, 0};
const double kBlue[3] = {0, 0, 1};

}  // namespace

corres_pick_plugin::corres_pick_plugin()
    : pick_view(-1), pending_pair(-1, -1), current_pair(0) {
  MulTiViewerPlugin::set_split_ratio(0.5f);
}

corres_pick_plugin::~corres_pick_plugin() {}

bool corres_pick_plugin::post_draw() {
  // The base result is ignored; this plugin reports the draw as handled.
  MulTiViewerPlugin::post_draw();
  return true;
}

bool corres_pick_plugin::key_down(int key, int modifiers) {
  // The base handles W, but its result is ignored. W then reaches the switch, which returns false
  // for it.
  MulTiViewerPlugin::key_down(key, modifiers);
  // These are the mouse coordinates as the viewer last reported them, from the top left as view_at
  // expects.
  const int n = static_cast<int>(corres_cons.size());
  const int mouse_x = viewer != nullptr ? viewer->current_mouse_x : 0;
  const int mouse_y = viewer != nullptr ? viewer->current_mouse_y : 0;
  switch (key) {
    case '=':
    case '+':
      // Stepping stops at the last pair: with 3 pairs and current 2, + returns false.
      if (current_pair + 1 >= n) return false;
      select_pair(current_pair, current_pair + 1);
      ++current_pair;
      print_current_pair();
      return true;
    case '-':
    case '_':
      // The upper bound also covers an empty list, where current_pair is 0.
      if (current_pair < 1 || current_pair >= n) return false;
      select_pair(current_pair, current_pair - 1);
      --current_pair;
      print_current_pair();
      return true;
    case 'A':
    case 'a':
      return add_pair();
    case 'C':
    case 'c':
      return write_cons_file(cons_file.c_str());
    case 'M':
    case 'm':
      // M needs a current pair to move.
      if (corres_cons.empty() || viewer == nullptr) return false;
      return modify_pair(mouse_x, mouse_y);
    case 'P':
    case 'p':
      if (viewer == nullptr) return false;
      return pick(mouse_x, mouse_y);
    case 'U':
    case 'u':
      return undo_pair();
    default:
      return false;
  }
}

bool corres_pick_plugin::save(std::string filename) {
  if (write_cons_file(filename.c_str())) return true;
  std::cout << filename << ": cannot be opened for writing; the marker pairs were not saved"
            << std::endl;
  return false;
}

void corres_pick_plugin::set_cons_file(const char* name) {
  // A null name becomes an empty string, so cons_file always holds a value.
  cons_file = name != nullptr ? name : "";
  // This must follow the meshes being set in both sub-views, because show_corres_cons drops pairs
  // by those vertex counts.
  read_cons_file(cons_file.c_str());
  show_corres_cons();
}

std::vector<std::pair<int, int>> corres_pick_plugin::get_corres_cons() const {
  return corres_cons;
}

void corres_pick_plugin::show_source_markers() {
  igl::viewer::ViewerData& data = subviews[0].data;
  // Rebuilds view 0's points in blue after its mesh changed, one per pair with an in-range source
  // vertex. Any red pending row and the yellow highlight are lost, and view 1 is left as it was.
  data.clear_points();
  for (const std::pair<int, int>& pair : corres_cons) {
    if (pair.first < 0 || pair.first >= data.V.rows()) continue;
    data.add_points(data.V.row(pair.first), Eigen::RowVector3d(kBlue[0], kBlue[1], kBlue[2]));
  }
}

bool corres_pick_plugin::read_cons_file(const char* name) {
  gx_ConsFileError error;
  if (read_cons_pairs(name, corres_cons, &error)) return true;
  // A file that cannot be opened prints nothing, so a missing marker file at start-up stays quiet.
  if (!error.cannot_open) std::cout << error.message(name) << std::endl;
  return false;
}

bool corres_pick_plugin::write_cons_file(const char* name) {
  return write_cons_pairs(name, corres_cons);
}

bool corres_pick_plugin::pick(int x, int y) {
  pick_view = view_at(x, y);
  if (pick_view < 0) return false;
  int vid = -1;
  int fid = -1;
  if (!pick_vertex(pick_view, x, y, vid, fid)) return false;
  // The view decides which end is set: view 0 sets the source vertex, view 1 the target.
  if (pick_view == 0)
    pending_pair.first = vid;
  else
    pending_pair.second = vid;
  igl::viewer::ViewerData& data = subviews[pick_view].data;
  const int r = static_cast<int>(data.points.rows());
  // When the row count equals the pair count there is no pending red row yet, so one is appended.
  // Otherwise the last row is the pending one and is moved: with 2 pairs and 3 rows, row 2 is
  // repositioned.
  if (r == static_cast<int>(corres_cons.size())) {
    data.add_points(data.V.row(vid), kRed);
  } else {
    set_point(pick_view, r - 1, vid, kRed(0), kRed(1), kRed(2));
    mark_points_dirty(pick_view);
  }
  return true;
}

bool corres_pick_plugin::add_pair() {
  // Both ends must have been picked. pending_pair goes back to (-1, -1) after each add and each
  // undo.
  if (pending_pair.first < 0 || pending_pair.second < 0) return false;
  const int n = static_cast<int>(corres_cons.size());
  if (n > 0) {
    // The old current pair goes back to blue before the new one becomes current.
    set_pair_color(current_pair, kBlue);
  }
  // Growing to n+1 rows keeps any red pending row at index n, and set_point then turns it into the
  // new yellow pair.
  resize_points(n + 1);
  set_point(0, n, pending_pair.first, kYellow[0], kYellow[1], kYellow[2]);
  set_point(1, n, pending_pair.second, kYellow[0], kYellow[1], kYellow[2]);
  corres_cons.push_back(pending_pair);
  current_pair = n;
  pending_pair = std::make_pair(-1, -1);
  mark_points_dirty(0);
  mark_points_dirty(1);
  return true;
}

bool corres_pick_plugin::modify_pair(int x, int y) {
  pick_view = view_at(x, y);
  if (pick_view < 0) return false;
  int vid = -1;
  int fid = -1;
  if (!pick_vertex(pick_view, x, y, vid, fid)) return false;
  // current_pair is in range here because key_down refuses M on an empty list.
  std::pair<int, int>& pair = corres_cons[current_pair];
  if (pick_view == 0)
    pair.first = vid;
  else
    pair.second = vid;
  // Only this view's point for the current pair moves; the other view's point stays.
  set_point(pick_view, current_pair, vid, kYellow[0], kYellow[1], kYellow[2]);
  mark_points_dirty(pick_view);
  return true;
}

bool corres_pick_plugin::undo_pair() {
  if (corres_cons.empty()) return false;
  corres_cons.pop_back();
  pending_pair = std::make_pair(-1, -1);
  const int n = static_cast<int>(corres_cons.size());
  // Shrinking drops the removed pair's row and any red pending row, matching the reset of
  // pending_pair.
  resize_points(n);
  // When an earlier pair was current, it stays current and keeps its colour.
  if (current_pair >= n) {
    // The current pair went with it: the new last pair takes its place.
    current_pair = n > 0 ? n - 1 : 0;
    if (n > 0) set_pair_color(current_pair, kYellow);
  }
  mark_points_dirty(0);
  mark_points_dirty(1);
  return true;
}

void corres_pick_plugin::select_pair(int from, int to) {
  set_pair_color(from, kBlue);
  set_pair_color(to, kYellow);
  mark_points_dirty(0);
  mark_points_dirty(1);
}

void corres_pick_plugin::show_corres_cons() {
  // Pairs are checked against the sub-view meshes first, so set_point below only reads vertex rows
  // that exist.
  drop_pairs_outside_meshes();
  const int n = static_cast<int>(corres_cons.size());
  // With no pairs, the points matrices are left unchanged.
  if (n == 0) return;
  resize_points(n);
  for (int i = 0; i < n; ++i) {
    set_point(0, i, corres_cons[i].first, kBlue[0], kBlue[1], kBlue[2]);
    set_point(1, i, corres_cons[i].second, kBlue[0], kBlue[1], kBlue[2]);
  }
}

void corres_pick_plugin::drop_pairs_outside_meshes() {
  const int n_src = static_cast<int>(subviews[0].data.V.rows());
  const int n_tgt = static_cast<int>(subviews[1].data.V.rows());
  std::vector<std::pair<int, int>> kept;
  kept.reserve(corres_cons.size());
  for (size_t i = 0; i < corres_cons.size(); ++i) {
    const std::pair<int, int>& pair = corres_cons[i];
    // Example: with 100 source vertices, pair (100, 5) fails src_ok and is reported as pair i+1,
    // counting from 1.
    const bool src_ok = pair.first >= 0 && pair.first < n_src;
    const bool tgt_ok = pair.second >= 0 && pair.second < n_tgt;
    if (src_ok && tgt_ok) {
      kept.push_back(pair);
      continue;
    }
    std::cout << cons_file << ": pair " << i + 1 << " (" << pair.first << "," << pair.second
              << ") dropped:";
    if (!src_ok)
      std::cout << " source vertex " << pair.first << " out of range (" << n_src << " vertices)";
    if (!src_ok && !tgt_ok) std::cout << ",";
    if (!tgt_ok)
      std::cout << " target vertex " << pair.second << " out of range (" << n_tgt << " vertices)";
    std::cout << std::endl;
  }
  // The kept pairs replace the list in their original order.
  corres_cons.swap(kept);
}

void corres_pick_plugin::set_point(int view, int row, int vid, double r, double g, double b) {
  igl::viewer::ViewerData& data = subviews[view].data;
  // A points row is a position followed by a colour, 6 columns, matching resize_points.
  data.points.row(row) << data.V(vid, 0), data.V(vid, 1), data.V(vid, 2), r, g, b;
}

void corres_pick_plugin::set_point_color(int view, int row, double r, double g, double b) {
  // Only the last three columns, the colour, change.
  subviews[view].data.points.row(row).tail<3>() << r, g, b;
}

void corres_pick_plugin::set_pair_color(int row, const double rgb[3]) {
  // Colours row `row` in both views, so both must hold at least row+1 points.
  for (int view = 0; view < 2; ++view) set_point_color(view, row, rgb[0], rgb[1], rgb[2]);
}

void corres_pick_plugin::resize_points(int rows) {
  // conservativeResize keeps the existing rows; new rows hold unspecified values until set_point
  // fills them.
  for (subView& sv : subviews) sv.data.points.conservativeResize(rows, 6);
}

void corres_pick_plugin::print_current_pair() const {
  // The caller must make sure current_pair indexes an existing pair.
  const std::pair<int, int>& pair = corres_cons[current_pair];
  std::cout << pair.first << ", " << pair.second << "\n" << std::flush;
}
