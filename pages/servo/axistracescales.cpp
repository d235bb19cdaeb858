/*
 * Defines the shared drive-scale record and stops the build if its size changes.
 */
#include "axistracescales.h"

AxisTraceScales axisTraceScales;

static_assert(sizeof(AxisTraceScales) == 18 * 4, "18 values of 32 bits");
