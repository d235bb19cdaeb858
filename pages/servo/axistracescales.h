#pragma once
// Drive scaling values of the injection, dosing, clamp and ejector drives: one process-wide
// record, written by the axis set-up pages when they are built and whenever a source value
// changes, and read by the trace page and the injection graph client. GUI thread only.
#include <cstdint>

struct AxisTraceScales {
    float bit2mmInj = 0.00030517578125f; // injection position per raw count (10 / 32768)
    float bit2mmsecInj = 0.01f;          // injection speed per raw count
    int32_t nom_trq_inj = 75;            // MNomTrqInj, 75 when below 1
    int32_t mot_max_spd_inj = 3000;      // SpdMaxMInj, read once by the injection page
    float drv_shf_rev_inj = 2000.0f;     // DrShfRevInj
    float mot_shf_rev_inj = 3.0f;        // MoShfRevInj
    int32_t mot_max_spd_dos = 3000;      // SpdMaxMDos
    float drv_shf_rev_dos = 1.0f;        // DrShfRevDos
    float mot_shf_rev_dos = 4.0f;        // MoShfRevDos
    int32_t mot_max_spd_cl = 3150;       // SpdMaxMCl
    int32_t nom_trq_cl = 175;            // RActNomTrqCl, 175 when 0 or less
    float drv_shf_rev_cl = 4000.0f;      // DrShfRevCl
    float mot_shf_rev_cl = 2.0f;         // MoShfRevCl
    int32_t mot_max_spd_ej = 4500;       // SpdMaxMEj
    int32_t nom_trq_ej = 22;             // RActNomTrqEj, 22 when 0 or less
    float drv_shf_rev_ej = 1000.0f;      // DrShfRevEj
    float mot_shf_rev_ej = 2.0f;         // MoShfRevEj
    float press_nom = 103.7f;            // nominal injection pressure, efficiency 0.9
};

extern AxisTraceScales axisTraceScales;
