// A Windows host of the DISCON adapter on parameter set files, as a
// simulation runs it: LoadLibrary, then a first call, 600 steps and a final
// call through DISCON, each run on a fresh load. Three parameter files in
// WORK_DIR: without ParameterSet, with the tree's file of the built-in set
// copied beside them, and with a copy whose MaxTorqueRate is 15001. The
// built-in set's file must give the demands of the run without it bit for
// bit, the changed one different demands.
//
//   discon_set_host Ostrel_discon.dll parameters/ostrel-builtin.toml WORK_DIR
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/common/library_handle.hpp"

namespace {

using Discon = void (*)(float *, int *, const char *, char *, char *);

constexpr int kSteps = 600;
constexpr std::size_t kRecords = 3300;

struct Demands {
  std::vector<float> pitch;   // record 45 after every call
  std::vector<float> torque;  // record 47
};

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_text(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

// One call with status `status` at step k of a smooth run about 11 m/s.
int call(Discon discon, std::vector<float> &swap, float status, int k, const std::string &inFile,
         std::string &message) {
  const double t = 0.01 * k;
  swap[0] = status;
  swap[1] = static_cast<float>(t);
  swap[2] = 0.01f;
  swap[19] = static_cast<float>(0.75 + 0.05 * std::sin(0.7 * t));  // generator speed, rad/s
  swap[20] = swap[19];                                            // rotor speed, rad/s
  swap[26] = static_cast<float>(11.0 + 2.0 * std::sin(0.3 * t));   // hub wind speed, m/s
  swap[48] = 1024.0f;
  swap[49] = static_cast<float>(inFile.size() + 1);
  swap[50] = 1.0f;
  swap[128] = static_cast<float>(kRecords);
  int fail = 0;
  char outName[1024] = {0};
  char text[1024] = {0};
  discon(swap.data(), &fail, inFile.c_str(), outName, text);
  message = text;
  return fail;
}

Demands run(const std::string &library, const std::string &parameterFile) {
  const ostrel::host::LibraryHandle lib(library);  // a fresh load: a turbine of its own
  const auto discon = lib.function<Discon>("DISCON");
  std::vector<float> swap(kRecords, 0.0f);
  Demands d;
  std::string message;
  for (int k = 0; k <= kSteps; ++k) {
    if (call(discon, swap, k == 0 ? 0.0f : 1.0f, k, k == 0 ? parameterFile : "", message) < 0) {
      throw std::runtime_error(parameterFile + ", step " + std::to_string(k) + ": " + message);
    }
    d.pitch.push_back(swap[44]);
    d.torque.push_back(swap[46]);
  }
  if (call(discon, swap, -1.0f, kSteps, "", message) < 0) {
    throw std::runtime_error(parameterFile + ", final call: " + message);
  }
  return d;
}

// The first step whose demands differ bit for bit, or -1.
int first_difference(const Demands &a, const Demands &b) {
  for (std::size_t k = 0; k < a.pitch.size(); ++k) {
    if (std::memcmp(&a.pitch[k], &b.pitch[k], sizeof(float)) != 0 ||
        std::memcmp(&a.torque[k], &b.torque[k], sizeof(float)) != 0) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: discon_set_host Ostrel_discon.dll ostrel-builtin.toml WORK_DIR\n");
    return 2;
  }
  try {
    const std::string library = argv[1];
    const std::string work = argv[3];
    const std::string builtinSet = read_text(argv[2]);
    write_text(work + "/ostrel-builtin.toml", builtinSet);
    std::string changedSet = builtinSet;
    const std::size_t at = changedSet.find("\nMaxTorqueRate = ");
    if (at == std::string::npos) {
      throw std::runtime_error(std::string(argv[2]) + " has no MaxTorqueRate line");
    }
    changedSet.replace(at + 1, changedSet.find('\n', at + 1) - at - 1, "MaxTorqueRate = 15001.0");
    write_text(work + "/changed.toml", changedSet);
    write_text(work + "/plain.in", "rest StartMode\n");
    write_text(work + "/builtin.in", "rest StartMode\nostrel-builtin.toml ParameterSet\n");
    write_text(work + "/changed.in", "rest StartMode\nchanged.toml ParameterSet\n");

    const Demands plain = run(library, work + "/plain.in");
    const Demands builtin = run(library, work + "/builtin.in");
    const Demands changed = run(library, work + "/changed.in");
    bool ok = true;
    const int builtinDiffers = first_difference(plain, builtin);
    if (builtinDiffers >= 0) {
      std::fprintf(stderr, "FAIL the built-in set's file: the demands differ from the run without it at step %d\n",
                   builtinDiffers);
      ok = false;
    } else {
      std::printf("ok   the built-in set's file: %d steps of demands bit for bit those of the run without it\n",
                  kSteps + 1);
    }
    const int changedDiffers = first_difference(plain, changed);
    if (changedDiffers < 0) {
      std::fprintf(stderr, "FAIL MaxTorqueRate 15001: no demand differs from the built-in set's\n");
      ok = false;
    } else {
      std::printf("ok   MaxTorqueRate 15001: the demands differ from step %d on\n", changedDiffers);
    }
    return ok ? 0 : 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "FAIL %s\n", e.what());
    return 1;
  }
}
