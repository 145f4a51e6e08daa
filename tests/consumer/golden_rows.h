/* The rows of a golden trajectory file, as a program outside the tree reads
 * them: the action and the bits of the two measurements and two commands. */
#ifndef GOLDEN_ROWS_H
#define GOLDEN_ROWS_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GoldenRow {
  int isStep; /* 1: write the measurements, then step; 0: initialize */
  uint64_t rotorSpeedBits, windSpeedBits, pitchCmdBits, torqueCmdBits;
  long line;
} GoldenRow;

typedef struct GoldenFile {
  FILE *file;
  const char *path;
  long line;
  int column[4]; /* RotorSpeed_bits, WindSpeed_bits, PitchCmd_bits, TorqueCmd_bits */
} GoldenFile;

/* 0 on success; otherwise prints file, line and reason and returns -1. */
int golden_open(GoldenFile *g, const char *path);
/* 1 with a row, 0 at the end, -1 on a malformed row (reported). */
int golden_next(GoldenFile *g, GoldenRow *row);
void golden_close(GoldenFile *g);

/* The same value: the same bits, or both NaN (a NaN's payload may differ
 * between compilers). */
int same_value(uint64_t bits, uint64_t expected);
double bits_to_double(uint64_t bits);
uint64_t double_to_bits(double value);

#ifdef __cplusplus
}
#endif

#endif
