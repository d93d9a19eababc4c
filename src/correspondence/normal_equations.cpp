/*
 * Builds, once per structure, the lower-triangle compressed-column pattern of AᵀA for the
 * smoothness, identity and closest-point rows, together with the position in `values` of every
 * product of two entries of a row group. Each system then clears the values, adds its rows
 * straight into AᵀA and Aᵀb, factorizes and solves. set_structure must come first, and
 * clear_values must come before the add calls. factorize must come before solve. The CHOLMOD
 * factor holds the symbolic analysis and lives until set_structure sees a different structure or
 * the object is destroyed.
 */
#include "normal_equations.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "degenerate_faces.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

gx_NormalEquations::gx_NormalEquations() {
  // Must run before any other CHOLMOD call on `common`; the destructor pairs it with
  // cholmod_finish.
  cholmod_start(&common);
  common.print = 0;  // CHOLMOD prints nothing; failures come back as a reason
  // The ordering is CHOLMOD's own choice (AMD, and METIS when AMD leaves much
  // fill, as it does from about 100k unknowns on these systems).
  // Larger supernodes (more relaxed amalgamation than CHOLMOD's default) make
  // the dense kernels of the numeric factorization faster on these systems.
  for (int i = 0; i < 3; ++i) {
    common.nrelax[i] *= 2;
    // The cap keeps each relaxed fraction below 0.9 whatever CHOLMOD's default is.
    common.zrelax[i] = std::min(2.0 * common.zrelax[i], 0.9);
  }
}

gx_NormalEquations::~gx_NormalEquations() {
  // The factor is freed through `common`, so this has to happen before cholmod_finish.
  free_factor();
  cholmod_finish(&common);
}

void gx_NormalEquations::free_factor() {
  if (factor != nullptr) cholmod_free_factor(&factor, &common);
  factor = nullptr;
}

bool gx_NormalEquations::set_structure(const Eigen::MatrixXi& F, const gx_PairList& adj_faces,
                                       const gx_VertexTypeTable& vertex_types) {
  // An empty column_start means no pattern yet, so the first call always builds. The sizes are
  // compared before `faces == F` because Eigen's coefficient-wise comparison needs equal sizes.
  const bool same = !column_start.empty() && faces.rows() == F.rows() && faces.cols() == F.cols() &&
                    faces == F && face_pairs == adj_faces && types == vertex_types.type &&
                    indices == vertex_types.index && n_free == vertex_types.n_free;
  if (same) return true;
  faces = F;
  face_pairs = adj_faces;
  types = vertex_types.type;
  indices = vertex_types.index;
  n_free = vertex_types.n_free;
  // The old analysis belongs to the old pattern; with the factor gone, factorize runs a new
  // analysis.
  free_factor();
  build_pattern();
  return false;
}

void gx_NormalEquations::build_pattern() {
  const int n_faces = static_cast<int>(faces.rows());
  // Free vertices take columns 0..n_free-1, and face f's extra vertex takes column n_free+f.
  n_unknowns = n_free + n_faces;

  vertex_of_free.assign(n_free, -1);
  for (int v = 0; v < static_cast<int>(types.size()); ++v) {
    // Relies on every free vertex's index being below n_free.
    if (types[v] == FreeVertex) vertex_of_free[indices[v]] = v;
  }

  auto slot_unknowns = [&](int f, int s[4]) {
    for (int p = 0; p < 3; ++p) {
      const int v = faces(f, p);
      // A vertex that is not free gets -1 and so has no column; slot 3 is always the face's extra
      // vertex.
      s[p] = types[v] == FreeVertex ? indices[v] : -1;
    }
    s[3] = n_free + f;
  };
  // Adds unknown u to a group's local list unless it is there; returns its place.
  auto local_of = [](int u, int* cols, std::uint8_t& n_local) -> std::int8_t {
    if (u < 0) return -1;
    for (int l = 0; l < n_local; ++l) {
      if (cols[l] == u) return static_cast<std::int8_t>(l);
    }
    cols[n_local] = u;
    return static_cast<std::int8_t>(n_local++);
  };

  // Groups: the unknowns of each face pair (in the order the rows meet them)
  // and of each face.
  const std::size_t n_pairs = face_pairs.size();
  pair_groups.assign(n_pairs, Group());
  // Eight columns are reserved per pair and four per face; places past n_local stay -1.
  pair_cols.assign(8 * n_pairs, -1);
  face_groups.assign(n_faces, Group());
  face_cols.assign(4 * static_cast<std::size_t>(n_faces), -1);
  int s1[4], s2[4];
  for (std::size_t i = 0; i < n_pairs; ++i) {
    Group& g = pair_groups[i];
    int* cols = &pair_cols[8 * i];
    g.n_local = 0;
    slot_unknowns(face_pairs[i].first, s1);
    slot_unknowns(face_pairs[i].second, s2);
    for (int p = 0; p < 4; ++p) {
      g.slot_local[p] = local_of(s1[p], cols, g.n_local);
      g.slot_local[4 + p] = local_of(s2[p], cols, g.n_local);
    }
  }
  for (int f = 0; f < n_faces; ++f) {
    Group& g = face_groups[f];
    int* cols = &face_cols[4 * static_cast<std::size_t>(f)];
    g.n_local = 0;
    slot_unknowns(f, s1);
    for (int p = 0; p < 4; ++p) g.slot_local[p] = local_of(s1[p], cols, g.n_local);
    for (int p = 4; p < 8; ++p) g.slot_local[p] = -1;
  }

  // Candidate entries (row >= column) per column, then sorted and made unique.
  std::vector<std::int64_t> count(static_cast<std::size_t>(n_unknowns) + 1, 0);
  // Visits each unordered pair of locals once, diagonal included. place_of and add_group_rows walk
  // the same order, which is why the recorded places line up with the products.
  auto for_each_product = [](const Group& g, const int* cols, auto&& visit) {
    for (int s = 0; s < g.n_local; ++s) {
      for (int t = s; t < g.n_local; ++t) visit(cols[s], cols[t]);
    }
  };
  auto for_every_group = [&](auto&& visit) {
    for (std::size_t i = 0; i < n_pairs; ++i)
      for_each_product(pair_groups[i], &pair_cols[8 * i], visit);
    for (int f = 0; f < n_faces; ++f) {
      for_each_product(face_groups[f], &face_cols[4 * static_cast<std::size_t>(f)], visit);
    }
  };
  // Counting sort: count[c+1] counts the candidates of column c, the smaller of the two unknowns.
  for_every_group([&](int a, int b) { ++count[std::min(a, b) + 1]; });
  // Every unknown gets a diagonal even when no group touches it, so add_identity and add_closest
  // can always write to column_start[u].
  for (int u = 0; u < n_unknowns; ++u) ++count[u + 1];  // the diagonal
  // After the prefix sum, count[u] is where column u starts. Example: per-column counts 2, 3, 1
  // become starts 0, 2, 5, 6.
  for (int u = 0; u < n_unknowns; ++u) count[u + 1] += count[u];

  std::vector<int> candidates(static_cast<std::size_t>(count[n_unknowns]));
  std::vector<std::int64_t> fill(count.begin(), count.end() - 1);
  auto put_entry = [&](int a, int b) {
    // The larger unknown is the row, so every entry lies in the lower triangle.
    candidates[static_cast<std::size_t>(fill[std::min(a, b)]++)] = std::max(a, b);
  };
  for_every_group(put_entry);
  for (int u = 0; u < n_unknowns; ++u) put_entry(u, u);

  // Sorted and made unique column by column, compacted in place.
  column_start.assign(static_cast<std::size_t>(n_unknowns) + 1, 0);
  auto out = candidates.begin();
  for (int u = 0; u < n_unknowns; ++u) {
    const auto first = candidates.begin() + count[u];
    auto last = candidates.begin() + count[u + 1];
    // Sorting ascending puts the diagonal first, since each stored row is at least its column;
    // add_identity and add_closest rely on values[column_start[u]] being the diagonal.
    std::sort(first, last);
    last = std::unique(first, last);
    // Earlier columns only shrank, so `out` trails the column being read.
    for (auto it = first; it != last; ++it) *out++ = *it;  // never ahead of `it`
    column_start[u + 1] = static_cast<int>(out - candidates.begin());
  }
  candidates.resize(static_cast<std::size_t>(out - candidates.begin()));
  row_index.assign(candidates.begin(), candidates.end());
  // Swapping with an empty vector releases the candidates' memory.
  std::vector<int>().swap(candidates);
  values.assign(row_index.size(), 0.0);
  // Coordinate k's column of Aᵀb starts at k * n_unknowns.
  rhs.assign(3 * static_cast<std::size_t>(n_unknowns), 0.0);

  // The place of every product of a group in `values`.
  std::size_t n_places = 0;
  // n locals give n(n+1)/2 products, so 21 for a pair with 6 locals.
  for (const Group& g : pair_groups) n_places += g.n_local * (g.n_local + 1) / 2;
  for (const Group& g : face_groups) n_places += g.n_local * (g.n_local + 1) / 2;
  places.clear();
  places.reserve(n_places);
  auto place_of = [&](int a, int b) {
    const int column = std::min(a, b), row = std::max(a, b);
    const auto first = row_index.begin() + column_start[column];
    const auto last = row_index.begin() + column_start[column + 1];
    // Every product was a candidate, so lower_bound lands exactly on its row.
    places.push_back(static_cast<int>(std::lower_bound(first, last, row) - row_index.begin()));
  };
  for (std::size_t i = 0; i < n_pairs; ++i) {
    pair_groups[i].first_pos = static_cast<int>(places.size());
    for_each_product(pair_groups[i], &pair_cols[8 * i], place_of);
  }
  for (int f = 0; f < n_faces; ++f) {
    face_groups[f].first_pos = static_cast<int>(places.size());
    for_each_product(face_groups[f], &face_cols[4 * static_cast<std::size_t>(f)], place_of);
  }
}

void gx_NormalEquations::clear_values() {
  std::fill(values.begin(), values.end(), 0.0);
  std::fill(rhs.begin(), rhs.end(), 0.0);
}

void gx_NormalEquations::add_group_rows(const Group& g, const int* cols, const double r[3][8],
                                        const double b[3][3]) {
  const int* place = &places[g.first_pos];
  const int n = g.n_local;
  for (int s = 0; s < n; ++s) {
    for (int t = s; t < n; ++t) {
      // Row j of the group holds r[j][s] at its s-th local. The products over the three rows add
      // to entry (s, t) of AᵀA, taking places in the order they were recorded.
      values[*place++] += r[0][s] * r[0][t] + r[1][s] * r[1][t] + r[2][s] * r[2][t];
    }
  }
  const std::size_t stride = static_cast<std::size_t>(n_unknowns);
  for (int s = 0; s < n; ++s) {
    for (int k = 0; k < 3; ++k) {
      // Aᵀb gains Σ_j r[j][s]·b[j][k] for coordinate k.
      rhs[k * stride + cols[s]] += r[0][s] * b[0][k] + r[1][s] * b[1][k] + r[2][s] * b[2][k];
    }
  }
}

void gx_NormalEquations::add_smoothness(const std::vector<gx_Matrix34d>& tranformation_coefs,
                                        const std::vector<Eigen::Matrix3d>& C, double w) {
  for (std::size_t i = 0; i < face_pairs.size(); ++i) {
    const int f1 = face_pairs[i].first, f2 = face_pairs[i].second;
    const gx_Matrix34d& Q1 = tranformation_coefs[f1];
    const gx_Matrix34d& Q2 = tranformation_coefs[f2];
    // A row without entries adds nothing to AᵀA or Aᵀb, so skipping the pair gives the same sums
    // as the empty rows of the triplet form.
    if (coefs_mark_degenerate_face(Q1) || coefs_mark_degenerate_face(Q2)) continue;
    const Group& g = pair_groups[i];
    double r[3][8] = {};
    double b[3][3];
    for (int j = 0; j < 3; ++j) {
      for (int p = 0; p < 4; ++p) {
        if (g.slot_local[p] >= 0) r[j][g.slot_local[p]] += w * Q1(j, p);
        // `+=` merges the two faces' coefficients on a shared unknown into w·(Q1 − Q2).
        if (g.slot_local[4 + p] >= 0) r[j][g.slot_local[4 + p]] += (-w) * Q2(j, p);
      }
      // Smoothness right-hand side: w·(C[f1] − C[f2]).
      for (int k = 0; k < 3; ++k) b[j][k] = w * (C[f1](j, k) - C[f2](j, k));
    }
    add_group_rows(g, &pair_cols[8 * i], r, b);
  }
}

void gx_NormalEquations::add_identity(const std::vector<gx_Matrix34d>& tranformation_coefs,
                                      const std::vector<Eigen::Matrix3d>& C, double w) {
  const int n_faces = static_cast<int>(face_groups.size());
  for (int f = 0; f < n_faces; ++f) {
    const gx_Matrix34d& Q = tranformation_coefs[f];
    if (coefs_mark_degenerate_face(Q)) {
      // The single entry w in the extra vertex's column, with a zero right-hand side, adds w² to
      // that column's diagonal, its first stored entry, and nothing to Aᵀb.
      values[column_start[n_free + f]] += w * w;  // extra vertex held at the origin
      continue;
    }
    const Group& g = face_groups[f];
    double r[3][8] = {};
    double b[3][3];
    for (int j = 0; j < 3; ++j) {
      for (int p = 0; p < 4; ++p) {
        if (g.slot_local[p] >= 0) r[j][g.slot_local[p]] += w * Q(j, p);
      }
      // Identity right-hand side: w·(I + C[f]).
      for (int k = 0; k < 3; ++k) b[j][k] = ((j == k ? 1.0 : 0.0) + C[f](j, k)) * w;
    }
    add_group_rows(g, &face_cols[4 * static_cast<std::size_t>(f)], r, b);
  }
}

void gx_NormalEquations::add_closest(const gx_MeshData& tgt_mesh, const gx_PairList& closest_pts,
                                     double w) {
  const std::size_t stride = static_cast<std::size_t>(n_unknowns);
  for (const auto& pair : closest_pts) {
    if (types[pair.first] != FreeVertex) continue;
    const int u = indices[pair.first];
    values[column_start[u]] += w * w;
    // One entry w at column u with right-hand side w·V adds w² to the diagonal and w²·V to Aᵀb;
    // with w=2 and V=(1,0,3) that is 4 and (4,0,12).
    for (int k = 0; k < 3; ++k) rhs[k * stride + u] += w * (w * tgt_mesh.V(pair.second, k));
  }
}

cholmod_sparse gx_NormalEquations::matrix_view() {
  // Points at the vectors without copying, so the view is only valid while they keep their size;
  // stype -1 tells CHOLMOD to read only the lower triangle, which matches the sorted, packed
  // columns built above.
  cholmod_sparse A{};
  A.nrow = A.ncol = static_cast<std::size_t>(n_unknowns);
  A.nzmax = values.size();
  A.p = column_start.data();
  A.i = row_index.data();
  A.x = values.data();
  A.stype = -1;  // lower triangle
  A.itype = CHOLMOD_INT;
  A.xtype = CHOLMOD_REAL;
  A.dtype = CHOLMOD_DOUBLE;
  A.sorted = 1;
  A.packed = 1;
  return A;
}

std::string gx_NormalEquations::describe_unknown(int u) const {
  // Numbers below n_free are free vertices; the rest belong to the extra vertex of face u −
  // n_free.
  if (u >= 0 && u < n_free) return "free vertex " + std::to_string(vertex_of_free[u]);
  return "the extra vertex of face " + std::to_string(u - n_free);
}

bool gx_NormalEquations::factorize(std::string& reason) {
  last_analysis_seconds = last_factorization_seconds = 0.0;
  // With nothing to factor, solve returns three empty vectors.
  if (n_unknowns == 0) return true;
  cholmod_sparse A = matrix_view();
  // The analysis runs only when set_structure dropped the factor, so systems that share one
  // pattern reuse the ordering.
  if (factor == nullptr) {
    const auto start = std::chrono::steady_clock::now();
    factor = cholmod_analyze(&A, &common);
    last_analysis_seconds = seconds_since(start);
    if (factor == nullptr) {
      reason = common.status == CHOLMOD_OUT_OF_MEMORY
                   ? "out of memory in the analysis of the normal equations"
                   : "the analysis of the normal equations failed (CHOLMOD status " +
                         std::to_string(common.status) + ")";
      return false;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const int ok = cholmod_factorize(&A, factor, &common);
  last_factorization_seconds = seconds_since(start);
  // A minor below n means the factorization stopped at that pivot. Perm maps it back to an unknown
  // for the message. This test comes first so a singular system gets this reason rather than the
  // generic one.
  if (common.status == CHOLMOD_NOT_POSDEF || factor->minor < factor->n) {
    const int* perm = static_cast<const int*>(factor->Perm);
    const int at = perm != nullptr ? perm[factor->minor] : static_cast<int>(factor->minor);
    reason = "the normal equations are singular (the factorization stopped at " +
             describe_unknown(at) + ")";
    return false;
  }
  // Negative statuses are errors; positive ones are warnings and pass.
  if (!ok || common.status < CHOLMOD_OK) {
    reason = common.status == CHOLMOD_OUT_OF_MEMORY
                 ? "out of memory in the factorization of the normal equations"
                 : "the factorization of the normal equations failed (CHOLMOD status " +
                       std::to_string(common.status) + ")";
    return false;
  }
  return true;
}

bool gx_NormalEquations::solve(gx_Vectors3& X, std::string& reason) {
  const auto start = std::chrono::steady_clock::now();
  gx_Vectors3 solution;
  for (auto& x : solution) x.resize(n_unknowns);
  if (n_unknowns > 0) {
    // Wraps rhs without copying as an n by 3 column-major block, so one call solves all three
    // coordinates.
    cholmod_dense B{};
    B.nrow = static_cast<std::size_t>(n_unknowns);
    B.ncol = 3;
    B.d = B.nrow;
    B.nzmax = 3 * B.nrow;
    B.x = rhs.data();
    B.xtype = CHOLMOD_REAL;
    B.dtype = CHOLMOD_DOUBLE;
    cholmod_dense* x = cholmod_solve(CHOLMOD_A, factor, &B, &common);
    if (x == nullptr) {
      reason = "the solve of the normal equations failed (CHOLMOD status " +
               std::to_string(common.status) + ")";
      return false;
    }
    const double* data = static_cast<const double*>(x->x);
    for (int k = 0; k < 3; ++k) {
      // Column k of the result starts at k times its leading dimension.
      solution[k] = Eigen::Map<const Eigen::VectorXd>(data + k * x->d, n_unknowns);
    }
    cholmod_free_dense(&x, &common);
  }
  last_solve_seconds = seconds_since(start);
  // Checked before assigning, so X keeps its old value on failure.
  for (const auto& x : solution) {
    if (!x.allFinite()) {
      reason = "the solution of the normal equations is not finite";
      return false;
    }
  }
  X = std::move(solution);
  return true;
}
