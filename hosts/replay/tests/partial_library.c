/* A library with some of the controller's names and not others: the replay's
 * self-check must refuse it and name each missing symbol. */
#if defined(_WIN32)
#define FIXTURE_EXPORT __declspec(dllexport)
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

FIXTURE_EXPORT double Ostrel_U[2];

FIXTURE_EXPORT void Ostrel_initialize(void) {}
