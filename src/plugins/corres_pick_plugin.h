#pragma once
// The viewer plugin with which the user picks, edits, steps through and saves
// marker pairs: sub-view 0 shows the source mesh, sub-view 1 the target mesh.

#include "MulTiViewerPlugin.h"

#include <string>
#include <utility>
#include <vector>

/// Marker-pair editing on two sub-views.
///
/// Keys: P pick the vertex under the mouse (pending half, red), A commit the
/// pending pair (yellow), M move the current pair's end in the view under the
/// mouse, U remove the last pair, = and - step through the pairs, C write the
/// marker pair file. W (from the base) shows or hides the menu window.
///
/// Overlay points of each view (rows of data.points, x y z r g b): one row per
/// committed pair in list order, then at most one row for the view's pending
/// pick. Every pair in corres_cons indexes existing vertices of both meshes.
class corres_pick_plugin : public MulTiViewerPlugin {
 public:
  corres_pick_plugin();
  ~corres_pick_plugin() override;

  /// Draws both sub-views (MulTiViewerPlugin::post_draw); always true.
  bool post_draw() override;
  /// The key table above; true when the key acted. Nothing here calls OpenGL.
  bool key_down(int key, int modifiers) override;
  /// Writes the marker pair file `filename` as the C key does; false (after one
  /// line on standard output) when it cannot be opened for writing.
  bool save(std::string filename) override;

  /// Keeps `name` as the marker pair file, reads it and shows its pairs.
  /// Call after both sub-views have their meshes.
  void set_cons_file(const char* name);
  /// A copy of the marker pairs (source vertex, target vertex), in list order.
  std::vector<std::pair<int, int>> get_corres_cons() const;
  /// Redraws every pair's source vertex as a blue point on sub-view 0's
  /// current mesh (after a solve replaced it); sub-view 1 is not touched.
  void show_source_markers();

  /// Appends the pairs of the marker pair file `name` to corres_cons.
  /// False when the file cannot be opened (silently) or is malformed (then its
  /// line is reported on standard output and nothing is appended).
  bool read_cons_file(const char* name);
  /// Writes corres_cons to `name`; false when it cannot be opened (silently).
  bool write_cons_file(const char* name);

  /// P: the vertex under window point (x, y) becomes the pending half of
  /// that view. False when no sub-view or no vertex is under the point.
  bool pick(int x, int y);
  /// A: commits the pending pair as the new last and current pair. False when
  /// a half is not picked.
  bool add_pair();
  /// M: the current pair's end in the view under (x, y) becomes the vertex
  /// there. False when no sub-view or no vertex is under the point.
  bool modify_pair(int x, int y);
  /// U: removes the last pair and the pending pick; the current pair stays,
  /// or, when it was removed, the new last pair becomes current and is shown
  /// yellow in both views (current_pair 0 for an empty list). False on an
  /// empty list.
  bool undo_pair();
  /// Turns pair `from` blue and pair `to` yellow in both views.
  void select_pair(int from, int to);
  /// Drops (and reports) pairs whose indices lie outside either mesh, then
  /// shows one blue point per pair in both views.
  void show_corres_cons();

  int pick_view;  ///< view_at result of the last P or M
  std::pair<int, int> pending_pair;  ///< picked halves, -1 for a half not picked
  std::vector<std::pair<int, int>> corres_cons;  ///< committed pairs (source, target)
  std::string cons_file;  ///< marker pair file name used by C
  int current_pair;       ///< index of the current pair (0 for an empty list)

 private:
  /// Removes the pairs with an index outside either mesh, one line each.
  void drop_pairs_outside_meshes();
  /// Sets row `row` of view `view`'s points to vertex `vid` of that view's mesh
  /// in colour (r, g, b).
  void set_point(int view, int row, int vid, double r, double g, double b);
  /// Sets the colour of row `row` of view `view`'s points.
  void set_point_color(int view, int row, double r, double g, double b);
  /// Sets the colour (r, g, b) of pair `row`'s points in both views.
  void set_pair_color(int row, const double rgb[3]);
  /// Resizes both views' points to `rows` rows, keeping the leading ones.
  void resize_points(int rows);
  /// Prints the current pair as "source, target".
  void print_current_pair() const;
};
