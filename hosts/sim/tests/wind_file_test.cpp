// Wind files: both formats with their comments, and every malformed line
// reported with its file, line and what is wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "wind_file.hpp"

namespace ostrel::sim {
namespace {

// The macro names the folder that holds gusty.hh and ramp.csv; the tests add the slash themselves.
const std::string data = OSTREL_SIM_TEST_DATA;

// A point's speed is the sum of columns 2 and 8, so a reader that dropped the gust would give 10
// and not 14 at 20 s.
TEST(WindFile, HubHeightFileSkipsCommentsAndAddsTheGust) {
  const WindSeries w = read_wind_file(data + "/gusty.hh", WindFileFormat::HubHeight);
  // A wrong count, as when a comment line is taken for data, ends the test before the speeds are
  // compared.
  ASSERT_EQ(w.points().size(), 4u);
  EXPECT_DOUBLE_EQ(w.at(5.0), 10.0);
  EXPECT_DOUBLE_EQ(w.at(20.0), 14.0);  // horizontal 10 + gust 4
  EXPECT_DOUBLE_EQ(w.at(25.0), 13.0);
  EXPECT_DOUBLE_EQ(w.at(100.0), 12.0);
}

TEST(WindFile, CsvFileWithHeaderAndComments) {
  const WindSeries w = read_wind_file(data + "/ramp.csv", WindFileFormat::Csv);
  // Three points mean that neither the header nor a comment line was taken for data.
  ASSERT_EQ(w.points().size(), 3u);
  EXPECT_DOUBLE_EQ(w.at(50.0), 9.0);
  EXPECT_DOUBLE_EQ(w.at(150.0), 12.0);
  EXPECT_DOUBLE_EQ(w.at(-5.0), 6.0);
}

// The last two names get the hub-height format by default: the function looks for .csv at the end
// and does not know .hh or .wnd.
TEST(WindFile, FormatFollowsTheName) {
  EXPECT_EQ(wind_file_format_from_name("a/b/wind.csv"), WindFileFormat::Csv);
  EXPECT_EQ(wind_file_format_from_name("wind.hh"), WindFileFormat::HubHeight);
  EXPECT_EQ(wind_file_format_from_name("wind.wnd"), WindFileFormat::HubHeight);
}

// Writes the text to a file in the tests' temporary folder and returns its path. The stream is a
// temporary, destroyed at the end of its statement, so the file is closed before a test reads it.
// A std::string is written by its length, so zero bytes inside it reach the file. A second call
// with the same name replaces the file.
std::string written(const std::string &name, const std::string &text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

// Turns the reader's exception into its text, so that a case can compare the whole message. A file
// read without complaint gives "no error", which none of the expected messages equals; an
// exception of another type is not caught here and fails the test.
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
    // A std::string with an explicit length where the text holds zero bytes, at which a plain C
    // string would end. Some literals are split in two, as in "\xBF" "1,6", because a digit right
    // after a hex escape would be read as part of the escape.
    std::string text;
    // Faults of a whole file have no line number, so their messages begin with the space that
    // follows the colon.
    std::string message;  // after "PATH:"
  } cases[] = {
      {"word.csv", WindFileFormat::Csv, "t,v\n0,5\n1,fast\n", "3: column 2: \"fast\" is not a number"},
      {"nan.csv", WindFileFormat::Csv, "0,nan\n", "1: column 2: \"nan\" is not a finite number"},
      {"huge.csv", WindFileFormat::Csv, "0,5\n1e999,5\n", "2: column 1: \"1e999\" is out of the range of binary64"},
      {"three.csv", WindFileFormat::Csv, "0,5,7\n",
       "1: expected 2 columns (time, wind speed) separated by commas, found 3 in \"0,5,7\""},
      {"one.csv", WindFileFormat::Csv, "t,v\n# c\n0\n",
       "3: expected 2 columns (time, wind speed) separated by commas, found 1 in \"0\""},
      {"empty_field.csv", WindFileFormat::Csv, "0,\n", "1: column 2: \"\" is not a number"},
      {"back.csv", WindFileFormat::Csv, "0,5\n2,5\n1,5\n",
       "3: column 1: time \"1\" s does not follow the previous time \"2\" s"},
      {"same.csv", WindFileFormat::Csv, "0,5\n0,6\n",
       "2: column 1: time \"0\" s does not follow the previous time \"0\" s"},
      // the times as written, though equal numbers print alike
      {"same_spelled_apart.csv", WindFileFormat::Csv, "1,5\n1.000,6\n",
       "2: column 1: time \"1.000\" s does not follow the previous time \"1\" s"},
      {"negative.csv", WindFileFormat::Csv, "0,-1\n", "1: column 2: wind speed \"-1\" m/s is negative"},
      {"semicolons.csv", WindFileFormat::Csv, "0,5\n1;6\n",
       "2: expected 2 columns (time, wind speed) separated by commas, found 1 in \"1;6\""},
      // a carriage return ends a line (CR-only files), so one inside a line splits it
      {"carriage_return_inside.csv", WindFileFormat::Csv, "0,5\r6\n",
       "2: expected 2 columns (time, wind speed) separated by commas, found 1 in \"6\""},
      {"utf16le.csv", WindFileFormat::Csv, std::string("\xFF\xFE" "0\0,\0" "5\0\n\0", 10),
       "1: the text is UTF-16 (byte-order mark FF FE); save it as UTF-8"},
      {"utf16be.hh", WindFileFormat::HubHeight, std::string("\xFE\xFF\0" "0\0 \0" "5\0\n", 10),
       "1: the text is UTF-16 (byte-order mark FE FF); save it as UTF-8"},
      {"utf16_no_mark.csv", WindFileFormat::Csv, std::string("0\0,\0" "5\0\n\0", 8),
       "1: the text is UTF-16; save it as UTF-8"},
      {"no_line_end.csv", WindFileFormat::Csv, std::string((1 << 20) + 1, '\0'),
       "1: a line longer than 1048576 bytes (is this a text file?)"},
      {"long_line.csv", WindFileFormat::Csv, "0,5\n1," + std::string(5000, '6') + "x\n",
       "2: column 2: \"" + std::string(120, '6') + "...\" (5001 bytes) is not a number"},
      {"header_only.csv", WindFileFormat::Csv, "time,wind\n", " no wind data in the file"},
      {"tab_in_a_comma_file.csv", WindFileFormat::Csv, "0\t5,5\n", "1: column 1: \"0<TAB>5\" is not a number"},
      {"mixed.csv", WindFileFormat::Csv, "0\t5\n1,6\n",
       "2: expected 2 columns (time, wind speed) separated by tabs, found 1 in \"1,6\""},
      {"no_break_space.csv", WindFileFormat::Csv, "0,5\n1,6\xC2\xA0\n",
       "2: column 2: \"6<U+00A0>\" is not a number"},
      {"mark_inside.csv", WindFileFormat::Csv, "0,5\n\xEF\xBB\xBF" "1,6\n",
       "2: column 1: \"<U+FEFF>1\" is not a number"},
      {"short.hh", WindFileFormat::HubHeight, "! c\n0 10 0 0 0 0 0\n",
       "2: expected 8 columns (time, horizontal speed, direction, vertical speed, horizontal shear, vertical "
       "shear, linear vertical shear, gust speed), found 7 in \"0 10 0 0 0 0 0\""},
      {"text.hh", WindFileFormat::HubHeight, "0 10 0 0 0 0.2 0 x\n", "1: column 8: \"x\" is not a number"},
      {"zero_width_space.hh", WindFileFormat::HubHeight, "0 10 0 0 0 0.2 0 \xE2\x80\x8B" "0\n",
       "1: column 8: \"<U+200B>0\" is not a number"},
      {"negative.hh", WindFileFormat::HubHeight, "0 3 0 0 0 0.2 0 -4.5\n",
       "1: columns 2 and 8: the hub wind, horizontal speed \"3\" plus gust speed \"-4.5\", is -1.5 m/s, negative"},
      {"back.hh", WindFileFormat::HubHeight, "0 10 0 0 0 0 0 0\n10 10 0 0 0 0 0 0\n! c\n9.5 10 0 0 0 0 0 0\n",
       "4: column 1: time \"9.5\" s does not follow the previous time \"10\" s"},
      {"comma.hh", WindFileFormat::HubHeight, "0,10,0,0,0,0,0,0\n",
       "1: expected 8 columns (time, horizontal speed, direction, vertical speed, horizontal shear, vertical "
       "shear, linear vertical shear, gust speed), found 1 in \"0,10,0,0,0,0,0,0\""},
      {"only_comments.hh", WindFileFormat::HubHeight, "! nothing\n!\n# too\n", " no wind data in the file"},
  };
  for (const Case &c : cases) {
    const std::string path = written(c.name, c.text);
    // The message is compared in full, so a change of wording in the reader, or in the helpers
    // that show text and parse numbers, has to be made in the table above as well.
    EXPECT_EQ(error_of(path, c.format), path + ":" + c.message) << c.name;
  }
}

// Different spellings of the same points, (0, 5), (10, 7) and (20, 6), must read alike. In
// tabs.csv the line "10 \t 7" splits at the tab into "10 " and " 7", and trimming the spaces
// leaves 10 and 7. The last line of cr_only.hh has no line end and must still give a point.
TEST(WindFile, TextAsPeopleWriteIt) {
  const char *plain = "time,speed\n0,5\n10,7\n20,6\n";
  const struct {
    const char *name;
    WindFileFormat format;
    // A plain C string will do here, as none of these texts holds a zero byte.
    const char *text;
  } variants[] = {
      {"plain.csv", WindFileFormat::Csv, plain},
      {"mark.csv", WindFileFormat::Csv, "\xEF\xBB\xBFtime,speed\n0,5\n10,7\n20,6\n"},
      {"mark_no_header.csv", WindFileFormat::Csv, "\xEF\xBB\xBF" "0,5\n10,7\n20,6\n"},
      {"crlf.csv", WindFileFormat::Csv, "time,speed\r\n0,5\r\n10,7\r\n20,6\r\n"},
      {"tabs.csv", WindFileFormat::Csv, "time\tspeed\n0\t5\n10 \t 7\n20\t6\n"},
      {"comments.csv", WindFileFormat::Csv, "# from the met mast\ntime,speed\n0,5\n  # gap\n\n10, 7\n20 ,6\n"},
      {"all.csv", WindFileFormat::Csv, "\xEF\xBB\xBF# mast\r\n0\t5\r\n10\t7\r\n#\r\n20\t6\r\n"},
      {"cr_only.csv", WindFileFormat::Csv, "time,speed\r0,5\r10,7\r20,6\r"},
      {"cr_only.hh", WindFileFormat::HubHeight, "! hub\r0 5 0 0 0 0 0 0\r10 7 0 0 0 0 0 0\r20 6 0 0 0 0 0 0"},
      {"all.hh", WindFileFormat::HubHeight,
       "\xEF\xBB\xBF! hub\r\n# too\r\n0\t5 0 0 0 0 0 0\r\n10 7 0 0 0 0 0 0\r\n20 6 0 0 0 0 0 0\r\n"},
  };
  for (const auto &v : variants) {
    const WindSeries w = read_wind_file(written(v.name, v.text), v.format);
    // Ends the test before points()[2] is read from a series that is too short.
    ASSERT_EQ(w.points().size(), 3u) << v.name;
    EXPECT_DOUBLE_EQ(w.points()[0].time, 0.0) << v.name;
    EXPECT_DOUBLE_EQ(w.points()[0].speed, 5.0) << v.name;
    EXPECT_DOUBLE_EQ(w.points()[2].time, 20.0) << v.name;
    EXPECT_DOUBLE_EQ(w.points()[2].speed, 6.0) << v.name;
  }
}

// Nothing has been read when opening fails, so the message has the path and the reason but no line
// number.
TEST(WindFile, MissingFileIsNamed) {
  EXPECT_EQ(error_of("/nonexistent/wind.hh", WindFileFormat::HubHeight),
            "/nonexistent/wind.hh: cannot open the wind file");
}

}  // namespace
}  // namespace ostrel::sim
