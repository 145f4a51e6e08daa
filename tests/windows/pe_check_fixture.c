/* DLLs with one deliberate fault each, which check_pe_tables.py must reject:
 * it is expected to export Fixture_step (a function) and Fixture_ConstP
 * (read-only data), and nothing else. Build with one FIXTURE_* macro. */
#if defined(FIXTURE_FOREIGN_IMPORT)
__declspec(dllimport) int Fixture_dependency(void);
#endif

#if defined(FIXTURE_WRITABLE_CONSTANT)
__declspec(dllexport) double Fixture_ConstP[4] = {1.0, 2.0, 3.0, 4.0};
#else
__declspec(dllexport) const double Fixture_ConstP[4] = {1.0, 2.0, 3.0, 4.0};
#endif

__declspec(dllexport) double Fixture_step(int k) {
#if defined(FIXTURE_FOREIGN_IMPORT)
  k += Fixture_dependency();
#endif
  return Fixture_ConstP[k & 3];
}

#if defined(FIXTURE_EXTRA_EXPORT)
__declspec(dllexport) int Fixture_debug(void) { return 1; }
#endif

#if defined(FIXTURE_DEPENDENCY)
__declspec(dllexport) int Fixture_dependency(void) { return 1; }
#endif
