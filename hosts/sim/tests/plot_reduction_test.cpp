// The plot's reduction: each column keeps a line's first, lowest, highest
// and last sample in time order, so no peak between the kept points is lost,
// and the region runs cover every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "plot_reduction.hpp"

namespace ostrel::sim {
namespace {

Sample sample(double time, double wind, int region = 2) {
  Sample s{};
  s.time = time;
  s.wind = wind;
  s.region = region;
  return s;
}

// The numbers of the data line that starts with `name`.
std::vector<double> numbers_of(const std::string &text, const std::string &name) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, name.size() + 1, name + ",") != 0 && line != name) continue;
    std::vector<double> values;
    std::istringstream cells(line.substr(name.size()));
    std::string cell;
    while (std::getline(cells, cell, ',')) {
      if (!cell.empty()) values.push_back(std::stod(cell));
    }
    return values;
  }
  ADD_FAILURE() << "no line " << name << " in\n" << text;
  return {};
}

TEST(PlotReduction, EachColumnKeepsFirstLowestHighestLastInTimeOrder) {
  PlotReduction r(4.0, 2);  // columns [0, 2) and [2, 4)
  const double winds[] = {5, 9, 1, 4, 6, 6, 6, 6};
  for (int k = 0; k < 8; ++k) r.add(sample(0.5 * k, winds[k]));
  EXPECT_EQ(numbers_of(r.text(), "wind_mps"),
            (std::vector<double>{0, 5, 0.5, 9, 1, 1, 1.5, 4,  // first, high, low, last
                                 2, 6, 3.5, 6}));              // a flat column: first and last
}

TEST(PlotReduction, APeakBetweenDecimatedSamplesIsKept) {
  PlotReduction r(100.0, 10);
  for (int k = 0; k < 10000; ++k) r.add(sample(0.01 * k, k == 4321 ? 39.0 : 12.0));
  const std::vector<double> wind = numbers_of(r.text(), "wind_mps");
  EXPECT_NE(std::find(wind.begin(), wind.end(), 39.0), wind.end());
  EXPECT_LE(wind.size() / 2, 40u);  // at most four points a column
}

TEST(PlotReduction, NaNShowsAsTheLowestPoint) {
  PlotReduction r(1.0, 1);
  r.add(sample(0.0, 3.0));
  r.add(sample(0.1, std::numeric_limits<double>::quiet_NaN()));
  r.add(sample(0.2, 8.0));
  r.add(sample(0.3, 4.0));
  const std::vector<double> wind = numbers_of(r.text(), "wind_mps");
  ASSERT_EQ(wind.size(), 8u);
  EXPECT_TRUE(std::isnan(wind[3]));
  EXPECT_EQ(wind[5], 8.0);
}

TEST(PlotReduction, RegionRunsEndWhereTheNextBegins) {
  PlotReduction r(5.0, 100);
  const int regions[] = {1, 1, 2, 2, 2, 3, 2};
  for (int k = 0; k < 7; ++k) r.add(sample(static_cast<double>(k), 10.0, regions[k]));
  const std::string text = r.text();
  EXPECT_EQ(numbers_of(text, "region1"), (std::vector<double>{0, 2}));
  EXPECT_EQ(numbers_of(text, "region2"), (std::vector<double>{2, 5, 6, 6}));
  EXPECT_EQ(numbers_of(text, "region3"), (std::vector<double>{5, 6}));
}

}  // namespace
}  // namespace ostrel::sim
