/*
 * Ostrel: discrete-time control law of a 15 MW variable-speed, pitch-regulated
 * wind turbine (rated rotor speed 5.38244527112257 rpm, torque ceiling
 * 26612337.24961449 N m), with a 0.01 s control period.
 *
 * The library holds exactly one controller in its exported records. A host:
 *   1. loads the library (the records start as all-zero bits),
 *   2. calls Ostrel_initialize() once,
 *   3. every 0.01 s writes Ostrel_U.RotorSpeed (rpm) and Ostrel_U.WindSpeed
 *      (m/s), calls Ostrel_step() and reads Ostrel_Y.PitchCmd (degrees) and
 *      Ostrel_Y.TorqueCmd (N m),
 *   4. calls Ostrel_terminate() at the end (it does nothing).
 *
 * Nothing is reported and nothing is validated: NaN and infinite measurements
 * flow through the arithmetic, the lookups clip to their tables. The same
 * inputs give the same outputs bit for bit on every build.
 *
 * Ostrel_step() called before any Ostrel_initialize() (while the spline work
 * records are still empty) initializes the controller first, then steps; this
 * only protects a careless host from a crash. After a proper initialization
 * the guard never acts.
 *
 * Precondition of every exported routine (the entry points and the seven
 * lookup routines): the caller runs in the IEEE default floating-point
 * environment, round to nearest with no flush-to-zero and no
 * denormals-are-zero. The library sets none itself; under another
 * environment the bits may differ. (ostrel::Controller and the instance API
 * of ostrel/ostrel.h set it for each call.)
 *
 * Every record is a plain structure whose fields follow one another at their
 * natural alignment, so a host may map the records by layout.
 */
#ifndef OSTREL_H
#define OSTREL_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(OSTREL_BUILDING_LIBRARY)
     /* the export list is src/abi/exports.txt (it makes the module definition) */
#    define OSTREL_API
#  else
#    define OSTREL_API __declspec(dllimport)
#  endif
#else
#  define OSTREL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Description of one n-dimensional table of a spline lookup. Pointers only. */
typedef struct TableWork {
  const uint32_t *DimConst;      /* dimension constant (read by no routine) */
  const double *Table;           /* table values, dimension 0 varying fastest */
  const double **BpVectors;      /* D pointers, one breakpoint vector per dimension */
  uint32_t *IndexCells;          /* D interval-index cells, also the next search's start */
  double *FractionCells;         /* D fractions of the inputs inside their intervals */
  const uint32_t *LastIndices;   /* D last indices, n_k - 1 */
} TableWork;

/* Work record of one spline lookup: what the cubic interpolation needs. */
typedef struct SplineWork {
  TableWork *TableRec;           /* the lookup's table description */
  double *OutA;                  /* output buffer A of the per-dimension interpolation */
  double *OutB;                  /* output buffer B (from the third dimension on) */
  double *NextSecondDerivs;      /* second derivatives along the next dimension */
  double *SweepWork;             /* work vector of the second-derivative sweep */
  double *SecondDerivs;          /* second derivatives along dimension 0 */
  const uint32_t *ElementCounts; /* D + 1 interpolation counts, ending with 0 */
  void *ReservedA;               /* never set or read */
  void *ReservedB;               /* never set or read */
} SplineWork;

/* Measurements, written by the host before every step. */
typedef struct Ostrel_Inputs {
  double RotorSpeed; /* rpm */
  double WindSpeed;  /* m/s */
} Ostrel_Inputs;

/* Commands, written by every step. */
typedef struct Ostrel_Outputs {
  double PitchCmd;  /* degrees; also the pitch loop's integrator */
  double TorqueCmd; /* N m; equals TorqueRate_state after every step */
} Ostrel_Outputs;

/* Every state and work datum of the controller. */
typedef struct Ostrel_States {
  double NotchA_states[2];   /* notch section A: previous and second-previous intermediate value */
  double NotchB_states[2];   /* notch section B, same layout */
  double WindFilter_state;   /* wind low-pass running sum (not a wind speed) */
  double PitchErrorPrev;     /* pitch speed error of the previous step, rpm */
  double TorqueOut;          /* saturated torque PI output, N m */
  double TorqueCandidate;    /* unsaturated torque PI candidate, N m */
  double TorquePI_state;     /* internal state of the torque PI */
  double TorqueLow_fraction[1];
  double TorqueLow_outA[1];
  double TorqueLow_outB[1];
  double TorqueLow_nextSecondDerivs[1];
  double TorqueLow_sweepWork[26];
  double TorqueLow_secondDerivs[26];
  double TorqueHigh_fraction[1];
  double TorqueHigh_outA[1];
  double TorqueHigh_outB[1];
  double TorqueHigh_nextSecondDerivs[1];
  double TorqueHigh_sweepWork[20];
  double TorqueHigh_secondDerivs[20];
  double TorqueRate_state;   /* torque rate-limiter state, N m */
  double MinPitch_fraction[1];
  double MinPitch_outA[1];
  double MinPitch_outB[1];
  double MinPitch_nextSecondDerivs[1];
  double MinPitch_sweepWork[72];
  double MinPitch_secondDerivs[72];
  const double *TorqueLow_bpVectors[1];
  TableWork TorqueLow_tableWork;
  SplineWork TorqueLow_splineWork;
  const double *TorqueHigh_bpVectors[1];
  TableWork TorqueHigh_tableWork;
  SplineWork TorqueHigh_splineWork;
  const double *MinPitch_bpVectors[1];
  TableWork MinPitch_tableWork;
  SplineWork MinPitch_splineWork;
  uint32_t SpeedRef_index;       /* start of the SpeedRef search */
  uint32_t RegionLimit_index;    /* start of the region search that selects the torque limits */
  uint32_t TorqueLow_index[1];
  uint32_t TorqueHigh_index[1];
  uint32_t RegionSetpoint_index; /* start of the region search that selects the speed set point */
  uint32_t MinPitch_index[1];
} Ostrel_States;

/* Every table of the control law; read-only. */
typedef struct Ostrel_Parameters {
  double MinPitch_table[72];     /* degrees */
  double MinPitch_bp[72];        /* filtered wind speed, m/s */
  double SpeedRef_table[149];    /* rotor-speed reference, rpm */
  double SpeedRef_bp[149];       /* filtered wind speed, m/s */
  double Region_table[3];        /* operating-region number */
  double Region_bp[3];           /* rotor speed, rpm */
  double TorqueLow_table[26];    /* N m */
  double TorqueLow_bp[26];       /* rotor speed, rpm */
  double TorqueHigh_table[20];   /* N m */
  double TorqueHigh_bp[20];      /* rotor speed, rpm */
  double SpeedSetpoint_table[3]; /* torque loop's speed set point per region, rpm */
  uint32_t MinPitch_lastIndex;   /* 71 */
  uint32_t Spline_dimConst;      /* 1 */
  uint32_t Spline_elementCounts[2]; /* {1, 0} */
  uint32_t TorqueLow_lastIndex;  /* 25 */
  uint32_t TorqueHigh_lastIndex; /* 19 */
} Ostrel_Parameters;

/* The model record: one pointer-sized field, null for the library's life. */
typedef struct Ostrel_ModelRecord {
  void *Unused;
} Ostrel_ModelRecord;

/* Entry points. */
OSTREL_API void Ostrel_initialize(void);
OSTREL_API void Ostrel_step(void);
OSTREL_API void Ostrel_terminate(void);

/* The controller's records. */
extern OSTREL_API Ostrel_Inputs Ostrel_U;
extern OSTREL_API Ostrel_Outputs Ostrel_Y;
extern OSTREL_API Ostrel_States Ostrel_DW;
extern OSTREL_API const Ostrel_Parameters Ostrel_ConstP;
extern OSTREL_API Ostrel_ModelRecord Ostrel_M_;
extern OSTREL_API Ostrel_ModelRecord *const Ostrel_M;

/* Breakpoint search and prelookups. bp is strictly increasing with last index
 * `last`; a cell holds the start of the next search (at most `last`). */
OSTREL_API uint32_t binsearch_u32d_prevIdx(double x, const double *bp, uint32_t start, uint32_t last);
OSTREL_API uint32_t plook_bincp(double x, const double *bp, uint32_t last, double *fraction, uint32_t *prevIndex);
OSTREL_API uint32_t plook_u32d_binckpa(double x, const double *bp, uint32_t last, uint32_t *prevIndex);

/* Clipped linear lookup over one dimension. */
OSTREL_API double look1_pbinlcpw(double x, const double *bp, const double *table, uint32_t *prevIndex, uint32_t last);

/* Natural cubic spline: second derivatives, lookup front end, evaluation. */
OSTREL_API void rt_Spline2Derivd(const double *bp, const double *values, uint32_t count, double *sweep, double *secondDerivs);
OSTREL_API double look_SplNBinCSd(uint32_t dimCount, const double *inputs, const SplineWork *work);
OSTREL_API double intrp_NSpld(uint32_t dimCount, const SplineWork *work, uint32_t method);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_H */
