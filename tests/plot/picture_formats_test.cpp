// The picture in each format from the command line: the format follows the name's extension
// or --format; the PNG and the PDF show the drawing of the SVG: their size is the SVG's, every
// marker of the solution, of the compared solution and of the difference has its colour at the
// centre that the SVG gives (and that the SVG's tests check against the values), and the PDF's
// text holds the title, the headings and the legends.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plot/picture_fixtures.hpp"
#include "plot/svg_geometry.hpp"
#include "plot_cli.hpp"
#include "support/run_qiro.hpp"

namespace qiro::plot {
namespace {

namespace fs = std::filesystem;
using testing::PictureShape;

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::temp_directory_path() / ("qiro-plot pictures " + test);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write("solution.csv", picture_fixtures::solution_csv(
                              picture_fixtures::parabola_and_exponential, 0, 1, 8));
    write("other.csv", picture_fixtures::solution_csv(
                           picture_fixtures::parabola_and_exponential_other, 0, 1, 4));
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  std::string read(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Runs qiro-plot on solution.csv with ARGS; expects exit code 0.
  void plot(std::vector<std::string> args) {
    args.insert(args.begin(), path("solution.csv"));
    for (std::string& arg : args) {
      if (arg.find('.') != std::string::npos && !arg.starts_with("-")) arg = path(arg);
    }
    std::ostringstream out, err;
    ASSERT_EQ(run_plot(args, out, err), 0) << err.str();
  }

  fs::path dir_;
};

struct FormatCase {
  std::vector<std::string> args;
  std::string file;
  std::string starts_with;
};

TEST_F(PictureFiles, TheFormatFollowsTheExtensionOrTheFormatOption) {
  const FormatCase cases[] = {
      {{"-o", "p.svg"}, "p.svg", "<?xml"},
      {{"-o", "p.png"}, "p.png", "\x89PNG\r\n\x1a\n"},
      {{"-o", "p.pdf"}, "p.pdf", "%PDF-"},
      {{"-o", "P.PDF"}, "P.PDF", "%PDF-"},
      {{"-o", "p.picture", "--format", "png"}, "p.picture", "\x89PNG\r\n\x1a\n"},
      {{"-o", "p.svg", "--format", "PDF"}, "p.svg", "%PDF-"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.file);
    plot(c.args);
    EXPECT_TRUE(read(c.file).starts_with(c.starts_with));
  }
}

struct Image {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row after row
};

// The PNG file PATH, read by cairo.
Image read_png(const std::string& path) {
  const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
  EXPECT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS) << path;
  Image image{cairo_image_surface_get_width(surface.get()),
              cairo_image_surface_get_height(surface.get()), {}};
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height && data; ++y) {
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, data + y * stride + 4 * x, 4);
      image.pixels.push_back(pixel & 0xffffff);
    }
  }
  return image;
}

std::uint32_t colour_of(const std::string& hex) {
  return static_cast<std::uint32_t>(std::stoul(hex.substr(1), nullptr, 16));
}

// Expects each channel of the pixel of IMAGE under every node marker of PICTURE to be within
// SLACK of the marker's colour; counts the markers.
std::size_t expect_markers_shown(const Image& image, const PictureShape& picture, int slack) {
  std::size_t markers = 0;
  for (const testing::PanelShape& panel : picture.panels) {
    for (const testing::MarkerSet& set : panel.markers) {
      if (set.role != "node") continue;
      const std::uint32_t expected = colour_of(set.fill);
      for (const testing::PagePoint& c : set.centres) {
        const auto x = static_cast<int>(c.x);
        const auto y = static_cast<int>(c.y);
        EXPECT_TRUE(x >= 0 && y >= 0 && x < image.width && y < image.height);
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
        const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(y) * image.width + x];
        for (const int shift : {0, 8, 16}) {
          EXPECT_NEAR(static_cast<int>((pixel >> shift) & 255),
                      static_cast<int>((expected >> shift) & 255), slack)
              << set.label << " at (" << c.x << ", " << c.y << ") in " << panel.id;
        }
        ++markers;
      }
    }
  }
  return markers;
}

// The markers of the three panels of values (9 + 5 each) and of the three of differences (5).
constexpr std::size_t markers_drawn = 3 * (9 + 5) + 3 * 5;

TEST_F(PictureFiles, ThePngShowsTheDrawingOfTheSvg) {
  plot({"-o", "p.svg", "--compare", "other.csv"});
  plot({"-o", "p.png", "--compare", "other.csv"});
  const PictureShape picture = testing::read_picture(read("p.svg"));
  const Image image = read_png(path("p.png"));
  EXPECT_EQ(image.width, picture.width);
  EXPECT_EQ(image.height, picture.height);
  EXPECT_EQ(expect_markers_shown(image, picture, 0), markers_drawn);
  EXPECT_EQ(image.pixels[0], 0xffffffu);  // the background
}

bool has_program(const std::string& name) {
  return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

TEST_F(PictureFiles, ThePdfShowsTheDrawingOfTheSvgAndItsTexts) {
  if (!has_program("pdftoppm") || !has_program("pdftotext")) {
    GTEST_SKIP() << "pdftoppm and pdftotext (Debian: poppler-utils) read the PDF back";
  }
  plot({"-o", "p.svg", "--compare", "other.csv"});
  plot({"-o", "p.pdf", "--compare", "other.csv"});
  const std::string pdf = qiro::testing::shell_quoted(path("p.pdf"));
  ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile " + pdf + " " +
                         qiro::testing::shell_quoted(path("page")))
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("pdftotext -raw " + pdf + " " + qiro::testing::shell_quoted(path("p.txt")))
                            .c_str()),
            0);
  const PictureShape picture = testing::read_picture(read("p.svg"));
  const Image image = read_png(path("page.png"));
  EXPECT_EQ(image.width, picture.width);
  EXPECT_EQ(image.height, picture.height);
  EXPECT_EQ(expect_markers_shown(image, picture, 12), markers_drawn);
  const std::string text = read("p.txt");
  for (const char* part :
       {"qiro solution: N = 8, [A, B] = [0, 1]", "Unknown function 1: Y 1'(X)",
        "Y 2(X), other.csv", "Y 1(X) \u2212 other.csv", "largest |difference| 0.35",
        "largest |difference| 2.7183e+05", "True values"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
}

}  // namespace
}  // namespace qiro::plot
