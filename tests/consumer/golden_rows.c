/*
 * Reads golden trajectories from comma-separated text, one row per call. golden_open skips to the
 * header and notes where the four needed columns stand; golden_next uses those positions to fill a
 * row, so it may only follow a successful golden_open. Stream, line count and positions travel in
 * the GoldenFile. Reals are kept as hexadecimal bit patterns, which spares them any decimal
 * rounding, and the helpers at the end convert and compare them.
 */
#include "golden_rows.h"

#include <inttypes.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

enum { LINE_SIZE = 4096, FIELD_COUNT = 4 };
static const char *const fieldNames[FIELD_COUNT] = {"RotorSpeed_bits", "WindSpeed_bits", "PitchCmd_bits",
                                                    "TorqueCmd_bits"};

static int read_line(GoldenFile *g, char *text) {
  if (!fgets(text, LINE_SIZE, g->file)) return 0;
  g->line++;
  /* Cuts at the first CR or LF, and leaves a last line without a line end whole. */
  text[strcspn(text, "\r\n")] = '\0';
  return 1;
}

int golden_open(GoldenFile *g, const char *path) {
  char text[LINE_SIZE];
  g->path = path;
  g->line = 0;
  g->file = fopen(path, "r");
  if (!g->file) {
    fprintf(stderr, "%s: cannot open\n", path);
    return -1;
  }
  do {
    if (!read_line(g, text)) {
      fprintf(stderr, "%s: no header line\n", path);
      return -1;
    }
  } while (text[0] == '#');
  for (int f = 0; f < FIELD_COUNT; f++) g->column[f] = -1;
  int column = 0;
  for (char *name = strtok(text, ","); name; name = strtok(NULL, ","), column++) {
    for (int f = 0; f < FIELD_COUNT; f++) {
      if (strcmp(name, fieldNames[f]) == 0) g->column[f] = column;
    }
  }
  for (int f = 0; f < FIELD_COUNT; f++) {
    if (g->column[f] < 0) {
      fprintf(stderr, "%s:%ld: no column %s\n", path, g->line, fieldNames[f]);
      return -1;
    }
  }
  return 0;
}

int golden_next(GoldenFile *g, GoldenRow *row) {
  char text[LINE_SIZE];
  if (!read_line(g, text)) return 0;
  row->line = g->line;
  uint64_t *const fields[FIELD_COUNT] = {&row->rotorSpeedBits, &row->windSpeedBits, &row->pitchCmdBits,
                                         &row->torqueCmdBits};
  int found = 0;
  int column = 0;
  for (char *field = strtok(text, ","); field; field = strtok(NULL, ","), column++) {
    if (column == 0) {
      row->isStep = strcmp(field, "step") == 0;
      if (!row->isStep && strcmp(field, "init") != 0) {
        fprintf(stderr, "%s:%ld: unknown action \"%s\"\n", g->path, g->line, field);
        return -1;
      }
    }
    for (int f = 0; f < FIELD_COUNT; f++) {
      if (column == g->column[f]) {
        *fields[f] = strtoull(field, NULL, 16);
        found++;
      }
    }
  }
  /* With four wanted columns, a row that ends after the third gives found == 3 and is refused. */
  if (found != FIELD_COUNT) {
    fprintf(stderr, "%s:%ld: the row lacks a field\n", g->path, g->line);
    return -1;
  }
  return 1;
}

void golden_close(GoldenFile *g) {
  if (g->file) fclose(g->file);
  g->file = NULL;
}

/* Equal bits match, and so do two NaNs with different payloads; +0.0 and -0.0 do not. */
int same_value(uint64_t bits, uint64_t expected) {
  return bits == expected || (isnan(bits_to_double(bits)) && isnan(bits_to_double(expected)));
}

/* Copying the bytes keeps the exact pattern, where a cast would convert the integer's numeric
   value. */
double bits_to_double(uint64_t bits) {
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

uint64_t double_to_bits(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}
