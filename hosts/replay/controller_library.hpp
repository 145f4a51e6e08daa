// What the replay runs: a controller library loaded by path (any file that
// exports every name of the controller library, whichever build of the law
// it holds), or the law linked into the tool on a parameter set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Ostrel.h"
#include "column_layout.hpp"
#include "ostrel/controller.hpp"
#include "hosts/common/bound_exports.hpp"
#include "hosts/common/library_handle.hpp"

namespace ostrel::replay {

class ReplayedController {
 public:
  virtual ~ReplayedController() = default;
  virtual void initialize() = 0;
  // Runs one control period on the measurements and returns the commands.
  virtual Ostrel_Outputs step(const Measurement &inputs) = 0;
  virtual void terminate() = 0;
  // The fingerprint of the parameter set it runs, when known.
  virtual std::optional<uint64_t> fingerprint() const = 0;
  // What it is, for messages: the library's path, or the set file's.
  virtual std::string name() const = 0;
};

class ControllerLibrary : public ReplayedController {
 public:
  // Loads the file. Throws std::runtime_error naming the file when it cannot
  // be loaded or lacks a name of the controller library. `name` is the
  // library as the user gave it, for messages.
  ControllerLibrary(const std::string &path, const std::string &name);

  void initialize() override { controller_.initialize(); }
  Ostrel_Outputs step(const Measurement &inputs) override;
  void terminate() override { controller_.terminate(); }
  // Read from the marker the build writes into the file.
  std::optional<uint64_t> fingerprint() const override { return fingerprint_; }
  std::string name() const override { return library_.path(); }

 private:
  ostrel::host::LibraryHandle library_;
  ostrel::host::BoundExports controller_;
  std::optional<uint64_t> fingerprint_;
};

class SetController : public ReplayedController {
 public:
  // Reads the set; throws std::runtime_error with the reader's message.
  explicit SetController(const std::string &path);

  void initialize() override { controller_->initialize(); }
  Ostrel_Outputs step(const Measurement &inputs) override;
  void terminate() override {}
  std::optional<uint64_t> fingerprint() const override { return controller_->fingerprint(); }
  std::string name() const override { return path_; }

 private:
  std::string path_;
  std::optional<ostrel::Controller> controller_;
};

}  // namespace ostrel::replay
