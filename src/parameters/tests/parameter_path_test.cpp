// read_parameter_set refuses what is no parameter file from its metadata,
// before reading: a directory, a FIFO (without blocking on it), a device, a
// file over 1 MiB, a missing path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "builtin_set.hpp"
#include "ostrel/parameter_file.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Puts one file system object per test into a folder of its own and checks what read_parameter_set
// says of its path. SetUp makes the folder and TearDown removes it, while write fills a file and
// refusal returns the error of a read that must fail. Errors about the path or the size name the
// file without a line, and errors in the content add one, which is how the tests tell a refusal
// before reading from one after it.
class ParameterPath : public ::testing::Test {
 protected:
  // The test's name in the path keeps the tests of this fixture apart when they run at the same
  // time. Removing the folder first clears what an interrupted run may have left, such as a FIFO
  // that would make mkfifo fail.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("ostrel-parameter-path-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the links to /dev/zero do
  // not touch the device.
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const char *name) const { return (folder_ / name).string(); }

  // The error of reading `file`, which must fail.
  static std::string refusal(const std::string &file) {
    ostrel::ParameterSet set = ostrel::parameters::testing::builtin_set();
    std::string error;
    EXPECT_FALSE(ostrel::read_parameter_set(file, set, error)) << file;
    return error;
  }

  // Binary mode keeps the byte count exact where text mode would widen line ends, which the size
  // tests depend on. The stream closes when the function returns, so the data is flushed before a
  // test reads the file.
  static void write(const std::string &file, const std::string &text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }

  fs::path folder_;
};

TEST_F(ParameterPath, DirectoryIsRefused) {
  EXPECT_EQ(refusal(folder_.string()), folder_.string() + ": is a directory, not a parameter file");
}

TEST_F(ParameterPath, MissingFileIsNamed) {
  const std::string missing = path("missing.toml");
  EXPECT_EQ(refusal(missing).rfind(missing + ": cannot read: ", 0), 0U) << refusal(missing);
}

TEST_F(ParameterPath, FileOverOneMebibyteIsRefusedBeforeReading) {
  const std::string big = path("big.toml");
  write(big, std::string((1U << 20) + 1U, '#'));
  EXPECT_EQ(refusal(big), big + ": 1048577 bytes, more than the 1 MiB a parameter set may have");
}

TEST_F(ParameterPath, FileOfOneMebibyteIsRead) {
  // all comment: read whole, then refused for what it lacks
  const std::string full = path("full.toml");
  write(full, std::string(1U << 20, '#'));
  EXPECT_EQ(refusal(full), full + ":1: format: missing (this reader reads format = 1)");
}

TEST_F(ParameterPath, RegularFileIsRead) {
  const std::string file = path("set.toml");
  write(file, ostrel::write_parameter_set(ostrel::parameters::testing::builtin_set(), "copy"));
  ostrel::ParameterSet set{};
  std::string error;
  EXPECT_TRUE(ostrel::read_parameter_set(file, set, error)) << error;
}

#if !defined(_WIN32)
TEST_F(ParameterPath, FifoWithoutWriterIsRefusedWithoutBlocking) {
  const std::string fifo = path("set.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, so the read runs on a thread of its
  // own. launch::async is required: a deferred call would not start until get, and wait_for would
  // not report it ready.
  std::future<std::string> read = std::async(std::launch::async, [&] { return refusal(fifo); });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "read_parameter_set blocked on a FIFO without a writer";
    // a writer releases the blocked reader, so that the test ends
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails when no reader has the FIFO open, so the descriptor is
    // checked before it is closed.
    if (writer >= 0) {
      ::close(writer);
    }
  }
  EXPECT_EQ(read.get(), fifo + ": is a FIFO, not a parameter file");
}

TEST_F(ParameterPath, DeviceIsRefused) {
  EXPECT_EQ(refusal("/dev/zero"), "/dev/zero: is a character device, not a parameter file");
}

// The kind of file is that of the link's target: a regular file is read and a device refused. The
// error still names the path that was passed in, not the target.
TEST_F(ParameterPath, LinkToRegularFileIsRead) {
  const std::string file = path("set.toml");
  write(file, ostrel::write_parameter_set(ostrel::parameters::testing::builtin_set(), "copy"));
  const std::string link = path("link.toml");
  fs::create_symlink(file, link);
  ostrel::ParameterSet set{};
  std::string error;
  EXPECT_TRUE(ostrel::read_parameter_set(link, set, error)) << error;
  fs::create_symlink("/dev/zero", path("zero.toml"));
  EXPECT_EQ(refusal(path("zero.toml")), path("zero.toml") + ": is a character device, not a parameter file");
}
#endif

}  // namespace
