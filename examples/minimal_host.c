/* A minimal C host: loads the controller library by path, initializes it and
 * runs ten seconds of control periods at a fixed rotor and wind speed, printing
 * the commands once per second.
 *
 *   minimal_host [LIBRARY] [ROTOR_RPM] [WIND_MPS]
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include "Ostrel.h"

static void *symbol(void *lib, const char *name) {
  void *address = dlsym(lib, name);
  if (address == NULL) {
    fprintf(stderr, "minimal_host: the library has no symbol %s\n", name);
    exit(1);
  }
  return address;
}

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "./libOstrel_win64.so";
  const double rotorSpeed = argc > 2 ? atof(argv[2]) : 5.0;
  const double windSpeed = argc > 3 ? atof(argv[3]) : 10.0;

  void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "minimal_host: cannot load %s: %s\n", path, dlerror());
    return 1;
  }
  void (*initialize)(void) = (void (*)(void))symbol(lib, "Ostrel_initialize");
  void (*step)(void) = (void (*)(void))symbol(lib, "Ostrel_step");
  void (*terminate)(void) = (void (*)(void))symbol(lib, "Ostrel_terminate");
  Ostrel_Inputs *u = (Ostrel_Inputs *)symbol(lib, "Ostrel_U");
  const Ostrel_Outputs *y = (const Ostrel_Outputs *)symbol(lib, "Ostrel_Y");

  initialize();
  printf("%8s %12s %10s %22s %22s\n", "time_s", "rotor_rpm", "wind_mps", "pitch_deg", "torque_Nm");
  for (int k = 1; k <= 1000; ++k) {
    u->RotorSpeed = rotorSpeed;
    u->WindSpeed = windSpeed;
    step();
    if (k % 100 == 0) {
      printf("%8.2f %12.6g %10.6g %22.17g %22.17g\n", k * 0.01, rotorSpeed, windSpeed, y->PitchCmd, y->TorqueCmd);
    }
  }
  terminate();
  dlclose(lib);
  return 0;
}
