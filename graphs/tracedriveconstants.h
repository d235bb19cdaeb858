#pragma once
// The drive constants by which the traces page and the graph-server client scale raw
// samples. The servo axis set-up pages keep them; until a source is installed (the main
// window points it at that record) the initial values below apply.
#include <functional>

struct TraceDriveConstants {
    float bit2mmInj = 10.0f / 32768.0f;
    float bit2mmsecInj = 0.01f;
    int nom_trq_inj = 75;
    int mot_max_spd_inj = 3000;
    float drv_shf_rev_inj = 2000.0f;
    float mot_shf_rev_inj = 3.0f;
    int mot_max_spd_dos = 3000;
    float drv_shf_rev_dos = 1.0f;
    float mot_shf_rev_dos = 4.0f;
    int mot_max_spd_cl = 3150;
    int nom_trq_cl = 175;
    float drv_shf_rev_cl = 4000.0f;
    float mot_shf_rev_cl = 2.0f;
    int mot_max_spd_ej = 4500;
    int nom_trq_ej = 22;
    float drv_shf_rev_ej = 1000.0f;
    float mot_shf_rev_ej = 2.0f;
    float press_nom = 103.7f;
};

// The constants in force now (read at the moment of use).
TraceDriveConstants traceDriveConstants();
// Installs where the constants come from; an empty function restores the initial values.
void setTraceDriveConstantsSource(std::function<TraceDriveConstants()> source);

// Any record with the same field names (the set-up pages' record) as a source.
template <class Record>
void useTraceDriveRecord(const Record& record)
{
    setTraceDriveConstantsSource([&record] {
        TraceDriveConstants c;
        c.bit2mmInj = record.bit2mmInj;
        c.bit2mmsecInj = record.bit2mmsecInj;
        c.nom_trq_inj = record.nom_trq_inj;
        c.mot_max_spd_inj = record.mot_max_spd_inj;
        c.drv_shf_rev_inj = record.drv_shf_rev_inj;
        c.mot_shf_rev_inj = record.mot_shf_rev_inj;
        c.mot_max_spd_dos = record.mot_max_spd_dos;
        c.drv_shf_rev_dos = record.drv_shf_rev_dos;
        c.mot_shf_rev_dos = record.mot_shf_rev_dos;
        c.mot_max_spd_cl = record.mot_max_spd_cl;
        c.nom_trq_cl = record.nom_trq_cl;
        c.drv_shf_rev_cl = record.drv_shf_rev_cl;
        c.mot_shf_rev_cl = record.mot_shf_rev_cl;
        c.mot_max_spd_ej = record.mot_max_spd_ej;
        c.nom_trq_ej = record.nom_trq_ej;
        c.drv_shf_rev_ej = record.drv_shf_rev_ej;
        c.mot_shf_rev_ej = record.mot_shf_rev_ej;
        c.press_nom = record.press_nom;
        return c;
    });
}
