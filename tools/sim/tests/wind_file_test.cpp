// Wind files: both formats with their comments, and every malformed line
// reported with its file, line and what is wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "wind_file.hpp"

namespace ostrel::sim {
namespace {

const std::string data = OSTREL_SIM_TEST_DATA;

TEST(WindFile, HubHeightFileSkipsCommentsAndAddsTheGust) {
  const WindSeries w = read_wind_file(data + "/gusty.hh", WindFileFormat::HubHeight);
  // An assertion rather than an expectation: with the wrong number of points the values below
  // would mean little.
  ASSERT_EQ(w.points().size(), 4u);
  EXPECT_DOUBLE_EQ(w.at(5.0), 10.0);
  EXPECT_DOUBLE_EQ(w.at(20.0), 14.0);  // horizontal 10 + gust 4
  EXPECT_DOUBLE_EQ(w.at(25.0), 13.0);
  EXPECT_DOUBLE_EQ(w.at(100.0), 12.0);
}

TEST(WindFile, CsvFileWithHeaderAndComments) {
  const WindSeries w = read_wind_file(data + "/ramp.csv", WindFileFormat::Csv);
  ASSERT_EQ(w.points().size(), 3u);
  EXPECT_DOUBLE_EQ(w.at(50.0), 9.0);
  EXPECT_DOUBLE_EQ(w.at(150.0), 12.0);
  EXPECT_DOUBLE_EQ(w.at(-5.0), 6.0);
}

// The last two names show that hub-height is the default for anything not ending in .csv, not a
// format tied to .hh.
TEST(WindFile, FormatFollowsTheName) {
  EXPECT_EQ(wind_file_format_from_name("a/b/wind.csv"), WindFileFormat::Csv);
  EXPECT_EQ(wind_file_format_from_name("wind.hh"), WindFileFormat::HubHeight);
  EXPECT_EQ(wind_file_format_from_name("wind.wnd"), WindFileFormat::HubHeight);
}

std::string written(const std::string &name, const std::string &text) {
  const std::string path = testing::TempDir() + name;
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before a test reads it.
  std::ofstream(path) << text;
  return path;
}

// Turns the outcome into text, so that a file wrongly accepted shows up as "no error" in the
// comparison. An exception of another type is not caught here and fails the test.
std::string error_of(const std::string &path, WindFileFormat format) {
  try {
    read_wind_file(path, format);
  } catch (const WindFileError &e) {
    return e.what();
  }
  return "no error";
}

TEST(WindFile, MalformedFilesNameFileLineAndFault) {
  struct Case {
    const char *name;
    WindFileFormat format;
    const char *text;
    const char *message;  // after "PATH:"
  } cases[] = {
      {"word.csv", WindFileFormat::Csv, "t,v\n0,5\n1,fast\n", "3: column 2: 'fast' is not a finite number"},
      {"nan.csv", WindFileFormat::Csv, "0,nan\n", "1: column 2: 'nan' is not a finite number"},
      {"three.csv", WindFileFormat::Csv, "0,5,7\n", "1: expected 2 columns (time, wind speed), found 3"},
      {"one.csv", WindFileFormat::Csv, "t,v\n# c\n0\n", "3: expected 2 columns (time, wind speed), found 1"},
      {"empty_field.csv", WindFileFormat::Csv, "0,\n", "1: column 2: '' is not a finite number"},
      {"back.csv", WindFileFormat::Csv, "0,5\n2,5\n1,5\n", "3: time 1 s does not follow the previous time 2 s"},
      {"same.csv", WindFileFormat::Csv, "0,5\n0,6\n", "2: time 0 s does not follow the previous time 0 s"},
      {"negative.csv", WindFileFormat::Csv, "0,-1\n", "1: wind speed -1 m/s is negative"},
      {"header_only.csv", WindFileFormat::Csv, "time,wind\n", " no wind data in the file"},
      {"short.hh", WindFileFormat::HubHeight, "! c\n0 10 0 0 0 0 0\n",
       "2: expected 8 columns (time, horizontal speed, direction, vertical speed, horizontal shear, vertical "
       "shear, linear vertical shear, gust speed), found 7"},
      {"text.hh", WindFileFormat::HubHeight, "0 10 0 0 0 0.2 0 x\n", "1: column 8: 'x' is not a finite number"},
      {"comma.hh", WindFileFormat::HubHeight, "0,10,0,0,0,0,0,0\n",
       "1: expected 8 columns (time, horizontal speed, direction, vertical speed, horizontal shear, vertical "
       "shear, linear vertical shear, gust speed), found 1"},
      {"only_comments.hh", WindFileFormat::HubHeight, "! nothing\n!\n", " no wind data in the file"},
  };
  for (const Case &c : cases) {
    const std::string path = written(c.name, c.text);
    // The case name is printed on failure to tell which row of the table broke.
    EXPECT_EQ(error_of(path, c.format), path + ":" + c.message) << c.name;
  }
}

// A file that cannot be opened has no line to blame, so the message holds the path alone.
TEST(WindFile, MissingFileIsNamed) {
  EXPECT_EQ(error_of("/nonexistent/wind.hh", WindFileFormat::HubHeight),
            "/nonexistent/wind.hh: cannot open the wind file");
}

}  // namespace
}  // namespace ostrel::sim
