// The expected side of every comparison: an ostrel::Controller of the core,
// stepped with the measurements converted as the adapter must convert them,
// and the demand records it must produce, rounded to float32.
#pragma once

#include "host_emulator.hpp"
#include "law/controller.hpp"

namespace discon_test {

constexpr double kPi = 3.141592653589793;

struct Demands {
  float pitch;   // rad, records 42 to 45
  float torque;  // N m, record 47
};

class ReferenceTurbine {
 public:
  // generatorSource: the rotor speed is record 20 divided by the ratio.
  explicit ReferenceTurbine(double gearboxRatio = 1.0, bool generatorSource = false)
      : ratio_(gearboxRatio), generatorSource_(generatorSource) {
    controller_.initialize();
  }
  ReferenceTurbine(const ReferenceTurbine &) = delete;
  ReferenceTurbine &operator=(const ReferenceTurbine &) = delete;

  void step(const Measurements &m) {
    const double omega = generatorSource_ ? static_cast<double>(m.generatorSpeed) / ratio_
                                          : static_cast<double>(m.rotorSpeed);
    controller_.step(omega * (30.0 / kPi), static_cast<double>(m.hubWindSpeed));
  }

  Demands demands() const {
    return {static_cast<float>(controller_.y.PitchCmd * (kPi / 180.0)),
            static_cast<float>(controller_.y.TorqueCmd / ratio_)};
  }

  const ostrel::Controller &controller() const { return controller_; }

 private:
  ostrel::Controller controller_;
  double ratio_;
  bool generatorSource_;
};

// Checks every record the adapter writes against the expected demands and
// the fixed values; the message names `where`.
void expect_outputs(const CallResult &r, const Demands &expected, const std::string &where);

// Checks that a call changed no record at all.
void expect_no_record_written(const CallResult &r, const std::string &where);

}  // namespace discon_test
