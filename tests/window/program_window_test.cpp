// The whole program in a real window (run under Xvfb): start it on the
// examples, pick a pair with the mouse and P, add it with A, write the marker
// file with C, solve with D, read the screen back, and end with Esc.

#include "../main/run_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// ---- running commands --------------------------------------------------------

/// Runs a shell command and returns what it wrote on standard output.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 256> buf;
  while (fgets(buf.data(), int(buf.size()), pipe) != nullptr) out += buf.data();
  pclose(pipe);
  return out;
}

bool xdotool(const std::string& args) {
  return system(("timeout 20 xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- the screen --------------------------------------------------------------

/// The root window's pixels as 8-bit RGB, read through xwd.
struct Screen {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // row-major from the top left

  std::array<int, 3> at(int x, int y) const {
    const size_t i = 3 * (size_t(y) * width + x);
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

/// Position of the lowest set bit and the width of a colour mask.
void mask_shift(uint32_t mask, int& shift, int& bits) {
  shift = 0;
  while (shift < 32 && !(mask & (1u << shift))) ++shift;
  bits = 0;
  while (shift + bits < 32 && (mask & (1u << (shift + bits)))) ++bits;
}

/// Captures the screen with xwd (ZPixmap, 24 or 32 bits per pixel, true colour).
bool grab_screen(const std::string& path, Screen& screen) {
  if (system(("xwd -root -silent > '" + path + "' 2>/dev/null").c_str()) != 0) return false;
  const std::string d = read_text(path);
  if (d.size() < 100) return false;
  const uint32_t header_size = be32(d, 0), format = be32(d, 8), width = be32(d, 16),
                 height = be32(d, 20), byte_order = be32(d, 28), bpp = be32(d, 44),
                 bytes_per_line = be32(d, 48), red_mask = be32(d, 56), green_mask = be32(d, 60),
                 blue_mask = be32(d, 64), ncolors = be32(d, 76);
  if (format != 2 || (bpp != 32 && bpp != 24)) return false;
  const size_t data = header_size + size_t(ncolors) * 12;
  if (d.size() < data + size_t(bytes_per_line) * height) return false;
  int rs, rb, gs, gb, bs, bb;
  mask_shift(red_mask, rs, rb);
  mask_shift(green_mask, gs, gb);
  mask_shift(blue_mask, bs, bb);
  screen.width = int(width);
  screen.height = int(height);
  screen.rgb.assign(size_t(width) * height * 3, 0);
  const int bytes = int(bpp / 8);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const size_t p = data + size_t(y) * bytes_per_line + size_t(x) * bytes;
      uint32_t v = 0;
      for (int k = 0; k < bytes; ++k) {
        const uint32_t byte = uint8_t(d[p + k]);
        v |= byte_order == 0 ? byte << (8 * k) : byte << (8 * (bytes - 1 - k));
      }
      const size_t o = 3 * (size_t(y) * width + x);
      screen.rgb[o] = uint8_t(((v & red_mask) >> rs) * 255 / ((1u << rb) - 1));
      screen.rgb[o + 1] = uint8_t(((v & green_mask) >> gs) * 255 / ((1u << gb) - 1));
      screen.rgb[o + 2] = uint8_t(((v & blue_mask) >> bs) * 255 / ((1u << bb) - 1));
    }
  return true;
}

// The program's window: 1280 x 800 at (0, 0), split at x = 640.
constexpr int kWinW = 1280, kWinH = 800, kSplit = 640;

bool is_background(const std::array<int, 3>& c) {
  // (0, 0, 0.1) -> (0, 0, 25 or 26)
  return c[0] <= 2 && c[1] <= 2 && std::abs(c[2] - 25) <= 2;
}

/// Mesh pixels of one half (0 left, 1 right), as a mask over that half; the
/// axis segments in the window centre are left out.
std::vector<bool> mesh_mask(const Screen& s, int half, int& count) {
  std::vector<bool> mask(size_t(kSplit) * kWinH, false);
  count = 0;
  for (int y = 0; y < kWinH; ++y)
    for (int x = 0; x < kSplit; ++x) {
      const int wx = x + half * kSplit;
      if (std::abs(wx - kWinW / 2) < 60 && std::abs(y - kWinH / 2) < 60) continue;
      if (!is_background(s.at(wx, y))) {
        mask[size_t(y) * kSplit + x] = true;
        ++count;
      }
    }
  return mask;
}

/// Intersection over union of two masks of the same size.
double masks_overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either == 0 ? 0.0 : double(both) / double(either);
}

/// Intersection over union of the two halves' mesh masks.
double halves_overlap(const Screen& s) {
  int n0 = 0, n1 = 0;
  return masks_overlap(mesh_mask(s, 0, n0), mesh_mask(s, 1, n1));
}

/// Number of pixels of exactly colour c within radius r of (x, y).
int pixels_near(const Screen& s, int x, int y, int r, const std::array<int, 3>& c) {
  int n = 0;
  for (int yy = std::max(0, y - r); yy <= std::min(s.height - 1, y + r); ++yy)
    for (int xx = std::max(0, x - r); xx <= std::min(s.width - 1, x + r); ++xx) {
      const std::array<int, 3> p = s.at(xx, yy);
      if (std::abs(p[0] - c[0]) < 10 && std::abs(p[1] - c[1]) < 10 && std::abs(p[2] - c[2]) < 10)
        ++n;
    }
  return n;
}

/// Polls the screen until `ok` holds for it, for at most `seconds`.
template <class Pred>
bool wait_for_screen(const std::string& path, double seconds, Screen& s, Pred ok) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (grab_screen(path, s) && s.width >= kWinW && s.height >= kWinH && ok(s)) return true;
    sleep_ms(200);
  }
  return false;
}

// ---- files ---------------------------------------------------------------------

struct ObjCounts {
  int v = 0, f = 0;
  bool finite = true;
  std::vector<std::array<double, 3>> V;
};

ObjCounts read_obj(const std::string& path) {
  ObjCounts c;
  std::istringstream in(read_text(path));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("v ", 0) == 0) {
      std::array<double, 3> p{};
      std::istringstream l(line.substr(2));
      if (!(l >> p[0] >> p[1] >> p[2])) c.finite = false;
      for (double x : p) c.finite = c.finite && std::isfinite(x);
      c.V.push_back(p);
      ++c.v;
    } else if (line.rfind("f ", 0) == 0) {
      ++c.f;
    }
  }
  return c;
}

std::vector<std::pair<int, int>> read_pairs(const std::string& path) {
  std::vector<std::pair<int, int>> pairs;
  std::istringstream in(read_text(path));
  int n = 0;
  if (!(in >> n)) return pairs;
  for (int i = 0; i < n; ++i) {
    int a = 0, b = 0;
    char sep = 0;
    if (!(in >> a >> sep >> b)) return {};
    pairs.push_back({a, b});
  }
  return pairs;
}

template <class Pred>
bool wait_until(double seconds, Pred ok) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ok()) return true;
    sleep_ms(100);
  }
  return false;
}

// ---- starting the program ----------------------------------------------------

bool screen_tools_missing() {
  return system("command -v xdotool >/dev/null && command -v xwd >/dev/null") != 0;
}

/// An empty working folder `name` under the test's temporary folder; "" when it
/// cannot be made.
std::string fresh_dir(const std::string& name) {
  const std::string dir = ::testing::TempDir() + name;
  const bool made = system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()) == 0;
  return made ? dir : std::string();
}

/// Starts the program in `dir` with `args` (output in out.txt and err.txt there),
/// waits for the window titled as the plugin titles it and gives it the keyboard
/// (there is no window manager). The window's X id, or "" when none appeared.
std::string start_program(ChildProcess& program, const std::string& dir,
                          const std::vector<std::string>& args) {
  if (!program.start(program_path(), args, dir, dir + "/out.txt", dir + "/err.txt")) return "";
  const std::string id = command_output("timeout 30 xdotool search --sync --name '^multi-viewer$'");
  if (id.empty()) return "";
  const std::string window = id.substr(0, id.find('\n'));
  xdotool("windowfocus --sync " + window);
  return window;
}

// ---- the test ------------------------------------------------------------------

TEST(ProgramWindow, PickAddWriteSolveAndQuit) {
  if (screen_tools_missing())
    GTEST_SKIP() << "xdotool and xwd (x11-apps) are needed: bash scripts/install-deps.sh";
  const std::string dir = fresh_dir("program_window_test");
  ASSERT_FALSE(dir.empty());
  const std::string examples = std::string(CT_SOURCE_DIR) + "/examples/";
  const std::string cons = dir + "/pairs.cons";
  ASSERT_EQ(system(("cp '" + examples + "blob_star.cons' '" + cons + "'").c_str()), 0);
  const std::vector<std::pair<int, int>> loaded = read_pairs(cons);
  ASSERT_EQ(loaded.size(), 26u);
  const std::string shot = dir + "/screen.xwd";

  ChildProcess program;
  // The window appears with the title the plugin gives it.
  const std::string window =
      start_program(program, dir, {examples + "blob.obj", examples + "star.obj", cons});
  ASSERT_FALSE(window.empty()) << "no window titled multi-viewer; stderr:\n"
                               << read_text(dir + "/err.txt");

  // Both halves show a mesh on the background colour; the corners are background.
  // The first frames of a slow (instrumented) build may come before the views
  // are laid out, so wait for the settled picture.
  Screen s;
  const bool settled = wait_for_screen(shot, 30, s, [](const Screen& sc) {
    int n0 = 0, n1 = 0;
    mesh_mask(sc, 0, n0);
    mesh_mask(sc, 1, n1);
    return n0 > 20000 && n1 > 20000 && is_background(sc.at(3, 3)) &&
           is_background(sc.at(kWinW - 4, kWinH - 4)) && is_background(sc.at(kSplit - 4, 3));
  });
  ASSERT_TRUE(settled) << "the two meshes were not drawn on the background";
  const double overlap_before = halves_overlap(s);

  // P over the ball, P over the star: a red point appears under each pointer.
  const int sx = 300, sy = 370, tx = 950, ty = 430;
  ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)));
  ASSERT_TRUE(xdotool("key p"));
  ASSERT_TRUE(wait_for_screen(shot, 10, s, [&](const Screen& sc) {
    return pixels_near(sc, sx, sy, 40, {255, 0, 0}) > 10;
  })) << "no red point after P in the source view";
  ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(tx) + " " + std::to_string(ty)));
  ASSERT_TRUE(xdotool("key p"));
  ASSERT_TRUE(wait_for_screen(shot, 10, s, [&](const Screen& sc) {
    return pixels_near(sc, tx, ty, 40, {255, 0, 0}) > 10;
  })) << "no red point after P in the target view";

  // A commits the pair (its points turn yellow), C writes the file.
  ASSERT_TRUE(xdotool("key a"));
  ASSERT_TRUE(wait_for_screen(shot, 10, s, [&](const Screen& sc) {
    return pixels_near(sc, sx, sy, 40, {255, 255, 0}) > 10 &&
           pixels_near(sc, tx, ty, 40, {255, 255, 0}) > 10 &&
           pixels_near(sc, sx, sy, 40, {255, 0, 0}) == 0;
  })) << "the new pair is not shown yellow";
  ASSERT_TRUE(xdotool("key c"));
  std::vector<std::pair<int, int>> written;
  ASSERT_TRUE(wait_until(10, [&] {
    written = read_pairs(cons);
    return written.size() == 27;
  })) << read_text(cons);
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(written[i], loaded[i]);
  EXPECT_GE(written[26].first, 0);
  EXPECT_LT(written[26].first, 2562);
  EXPECT_GE(written[26].second, 0);
  EXPECT_LT(written[26].second, 1538);
  EXPECT_EQ(read_text(cons).back(), '\n');

  // D solves: deformed.obj appears, complete, and the left view turns into the star.
  ASSERT_TRUE(xdotool("key d"));
  const std::string deformed = dir + "/deformed.obj";
  ObjCounts obj;
  ASSERT_TRUE(wait_until(120, [&] {
    obj = read_obj(deformed);
    return obj.v == 2562 && obj.f == 5120;
  })) << "no complete deformed.obj; stdout so far:\n"
      << read_text(dir + "/out.txt");
  EXPECT_TRUE(obj.finite);
  double overlap_after = 0;
  EXPECT_TRUE(wait_for_screen(shot, 20, s, [&](const Screen& sc) {
    overlap_after = halves_overlap(sc);
    return overlap_after > 0.95;
  })) << "left and right views overlap " << overlap_before << " before D, " << overlap_after
      << " after";
  EXPECT_LT(overlap_before, 0.85);  // a ball and a star before

  // Esc ends the program with status 0.
  ASSERT_TRUE(xdotool("key Escape"));
  int status = -1;
  ASSERT_TRUE(program.wait_exit(30, status)) << "the program did not end after Esc";
  EXPECT_EQ(status, 0);

  const std::string out = read_text(dir + "/out.txt");
  EXPECT_EQ(out.rfind(examples + "blob.obj\t" + examples + "star.obj\t" + cons + "\t100\n", 0), 0u)
      << out;
  for (const char* text : {"solve Phase1...\n", "solve Phase2...", "current weight: ",
                           "solve time ", "apply deformationto mesh model...\n",
                           "the deformaed model has been saved to file deformed.obj\n"})
    EXPECT_NE(out.find(text), std::string::npos) << "missing \"" << text << "\" in:\n" << out;
}

// ---- picking in turned and zoomed views ----------------------------------------

/// Centre of the red pixels within radius r of (x, y); false when there are
/// fewer than `least` of them.
bool red_centre(const Screen& s, int x, int y, int r, int least, double& cx, double& cy) {
  int n = 0;
  cx = cy = 0;
  for (int yy = std::max(0, y - r); yy <= std::min(s.height - 1, y + r); ++yy)
    for (int xx = std::max(0, x - r); xx <= std::min(s.width - 1, x + r); ++xx) {
      const std::array<int, 3> p = s.at(xx, yy);
      if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
        cx += xx;
        cy += yy;
        ++n;
      }
    }
  if (n < least) return false;
  cx /= n;
  cy /= n;
  return true;
}

TEST(ProgramWindow, PickAfterTurningAndZoomingTakesTheVertexUnderTheCursor) {
  if (screen_tools_missing())
    GTEST_SKIP() << "xdotool and xwd (x11-apps) are needed: bash scripts/install-deps.sh";
  const std::string dir = fresh_dir("program_window_turn_test");
  ASSERT_FALSE(dir.empty());
  const std::string examples = std::string(CT_SOURCE_DIR) + "/examples/";
  const std::string shot = dir + "/screen.xwd";

  // No marker pairs: the only points on the screen are the picks.
  ChildProcess program;
  ASSERT_FALSE(
      start_program(program, dir,
                    {examples + "blob.obj", examples + "star.obj", dir + "/none.cons"})
          .empty())
      << "no window titled multi-viewer; stderr:\n"
      << read_text(dir + "/err.txt");
  // The first picture that stays the same for a while, with both meshes in it.
  Screen s, before;
  int star_before = 0;
  ASSERT_TRUE(wait_for_screen(shot, 30, s, [&](const Screen& sc) {
    const bool still = sc.rgb == before.rgb;
    before = sc;
    int n0 = 0;
    mesh_mask(sc, 0, n0);
    mesh_mask(sc, 1, star_before);
    return still && n0 > 20000 && star_before > 20000;
  })) << "the two meshes were not drawn";

  // Left drag turns both views, five wheel steps up zoom both by 1.1^5.
  ASSERT_TRUE(xdotool("mousemove --sync 900 500 mousedown 1 mousemove --sync 960 450 "
                      "mousemove --sync 1040 380 mousemove --sync 1100 330 mouseup 1"));
  ASSERT_TRUE(xdotool("click --repeat 5 --delay 50 4"));
  ASSERT_TRUE(wait_for_screen(shot, 10, s, [&](const Screen& sc) {
    int n1 = 0;
    mesh_mask(sc, 1, n1);
    return n1 > 1.5 * star_before;
  })) << "the views did not zoom";
  int changed = 0;  // the ball turns too: its shading moves with it
  for (int y = 250; y < 550; ++y)
    for (int x = 170; x < 470; ++x) changed += s.at(x, y) != before.at(x, y);
  EXPECT_GT(changed, 5000) << "the source view did not turn";

  // P with the pointer on the turned ball: the red point appears where the
  // pointer is. Each further P moves it to the new place.
  struct Place {
    int x, y;
  };
  const Place places[] = {{225, 315}, {430, 470}, {330, 610}};
  for (size_t i = 0; i < 3; ++i) {
    const Place p = places[i];
    SCOPED_TRACE("pick at " + std::to_string(p.x) + ", " + std::to_string(p.y));
    ASSERT_FALSE(is_background(s.at(p.x, p.y))) << "no mesh under the pointer";
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) +
                        " key p"));
    double cx = 0, cy = 0;
    const bool shown = wait_for_screen(shot, 10, s, [&](const Screen& sc) {
      const Place last = places[i == 0 ? 0 : i - 1];
      const bool moved_on = i == 0 || !red_centre(sc, last.x, last.y, 40, 10, cx, cy);
      return moved_on && red_centre(sc, p.x, p.y, 40, 10, cx, cy);
    });
    ASSERT_TRUE(shown) << "no red point near the pointer (or the old one stayed)";
    // The picked corner lies within about one edge of the ball's mesh (some
    // 21 pixels at this zoom) of the point under the pointer.
    EXPECT_LT(std::hypot(cx - p.x, cy - p.y), 20.0)
        << "the picked vertex is at (" << cx << ", " << cy << ")";
  }

  ASSERT_TRUE(xdotool("key Escape"));
  int status = -1;
  ASSERT_TRUE(program.wait_exit(30, status)) << "the program did not end after Esc";
  EXPECT_EQ(status, 0);
}

// ---- the menu ----------------------------------------------------------------

// The menu window "libIGL-Viewer" opens in the top-left corner, (0, 0) to about
// (298, 284) with ImGui's default style and font; its title bar takes the top
// 19 rows.
constexpr int kMenuW = 298;

/// Share of the pixels of the menu's title bar row that differ from the background.
double title_bar_share(const Screen& s) {
  int shown = 0;
  for (int x = 2; x < kMenuW - 8; ++x) shown += !is_background(s.at(x, 9));
  return double(shown) / double(kMenuW - 10);
}

/// Intersection over union of the right view's mesh pixels on two screens.
double right_view_overlap(const Screen& a, const Screen& b) {
  int na = 0, nb = 0;
  return masks_overlap(mesh_mask(a, 1, na), mesh_mask(b, 1, nb));
}

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// W (through the picking plugin) shows and hides the menu; a cursor that leaves
// the shown menu in one move is where P picks and where a drag starts.
TEST(ProgramWindow, WShowsTheMenuAndTheCursorLeavingItIsNotLost) {
  if (screen_tools_missing())
    GTEST_SKIP() << "xdotool and xwd (x11-apps) are needed: bash scripts/install-deps.sh";
  const std::string dir = fresh_dir("program_window_menu_test");
  ASSERT_FALSE(dir.empty());
  const std::string examples = std::string(CT_SOURCE_DIR) + "/examples/";
  const std::string shot = dir + "/screen.xwd";
  ChildProcess program;
  ASSERT_FALSE(start_program(program, dir,
                             {examples + "blob.obj", examples + "star.obj",
                              examples + "blob_star.cons"})
                   .empty())
      << read_text(dir + "/err.txt");
  Screen s;
  ASSERT_TRUE(wait_for_screen(shot, 30, s, [](const Screen& sc) {
    int n0 = 0, n1 = 0;
    mesh_mask(sc, 0, n0);
    mesh_mask(sc, 1, n1);
    return n0 > 20000 && n1 > 20000 && title_bar_share(sc) == 0.0;
  })) << "no settled picture without the menu";

  ASSERT_TRUE(xdotool("mousemove --sync 1000 700 key w"));
  ASSERT_TRUE(wait_for_screen(shot, 10, s, [](const Screen& sc) {
    return title_bar_share(sc) > 0.9;
  })) << "no menu after W";

  // The cursor rests in the menu over the ball, then leaves it in one move: P
  // picks under the cursor, not under the menu.
  const int menu_x = 260, menu_y = 270, px = 330, py = 420;
  ASSERT_TRUE(xdotool("mousemove --sync " + at(menu_x, menu_y) + " sleep 0.3 mousemove --sync " +
                      at(menu_x + 1, menu_y) + " sleep 0.3 mousemove --sync " + at(px, py) +
                      " sleep 0.3 key p"));
  EXPECT_TRUE(wait_for_screen(shot, 10, s, [&](const Screen& sc) {
    return pixels_near(sc, px, py, 40, {255, 0, 0}) > 10;
  })) << "no red point under the cursor after P";

  // The same for a drag: a few pixels of drag turn the views by a few pixels.
  Screen before;
  ASSERT_TRUE(grab_screen(shot, before));
  ASSERT_TRUE(xdotool("mousemove --sync 150 200 sleep 0.3 mousemove --sync 151 200 sleep 0.3 "
                      "mousemove --sync 900 650 sleep 0.3 mousedown 1 sleep 0.2 "
                      "mousemove --sync 903 650 sleep 0.2 mouseup 1"));
  sleep_ms(500);
  double overlap = 0;
  EXPECT_TRUE(wait_for_screen(shot, 5, s, [&](const Screen& sc) {
    overlap = right_view_overlap(before, sc);
    return overlap > 0.95;
  })) << "a 3-pixel drag changed the target view to an overlap of " << overlap;

  // W again hides the menu; the pending point is not under it.
  ASSERT_TRUE(xdotool("key w"));
  ASSERT_TRUE(wait_for_screen(shot, 5, s, [](const Screen& sc) {
    return title_bar_share(sc) == 0.0;
  })) << "the menu stayed after the second W";
  EXPECT_EQ(pixels_near(s, menu_x, menu_y, 25, {255, 0, 0}), 0)
      << "a red point where the cursor was inside the menu";

  ASSERT_TRUE(xdotool("key Escape"));
  int status = -1;
  ASSERT_TRUE(program.wait_exit(30, status));
  EXPECT_EQ(status, 0);
}

}  // namespace
