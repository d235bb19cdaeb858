#pragma once
// Toggle (cross-head) linkage of the clamp: its dimensions, the values derived from them and
// the two position conversions between the mould (moving platen) and the cross-head.
//
// Lengths are millimetres, angles radians. The controller holds lengths in hundredths of a
// millimetre and the angle in hundredths of a degree; fromControllerValues() takes those.
//
// The process-wide record is published as one immutable snapshot: toggleGeometry() hands out
// a consistent copy from any thread, setToggleGeometry() replaces it as a whole (GUI thread).

struct ToggleGeometry {
    // Dimensions, in the order the record has always had them.
    double z1Max = 181.0;   // rear pivot to cross-head pin at cross-head position 0
    double z2 = 153.0;      // lever L3
    double z3 = 209.07;     // lever L1a
    double z4 = 225.0;      // height H1 of the cross-head pin
    double z6 = 278.0;      // lever L1
    double z7Max = 674.54;  // rear pivot to moving-platen pivot at mould position 0
    double z8 = 68.0;       // height H2 of the moving-platen pivot
    double z9 = 400.0;      // lever L2
    // Derived.
    double z2Sq = 23409.0;
    double z3Sq = 43710.2649;
    double z4Sq = 50625.0;
    double z5 = 90.1721717886434;
    double z5Sq = 8131.02056508061;
    double z6Sq = 77284.0;
    double z8Sq = 4624.0;
    double z9Sq = 160000.0;
    double alpha = 0.241728101401215;     // between levers L1 and L1a (13.85°)
    double angleZ3Z5 = 2.31147762734574;
    double angleZ5Z6 = 0.588386924842835;

    // Reach of the linkage: the interval of positions (mm) for which each conversion is
    // defined. Found by updateReach(); an empty reach (lo > hi) means the record describes
    // no linkage.
    double mouldMin = 1.0, mouldMax = -1.0;
    double crossHeadMin = 1.0, crossHeadMax = -1.0;
    // The mould positions (mm) that a cross-head position reaches one to one: from mouldMin
    // to where the cross-head is furthest out. Beyond it the linkage folds back (two mould
    // positions would give one cross-head position); such positions cannot be written.
    double mouldWritableMin = 1.0, mouldWritableMax = -1.0;
    // The record was computed from the machine's own values (the controller's), not the
    // built-in one.
    bool fromMachine = false;

    // The record that is in force at program start (reach included).
    static ToggleGeometry initial();

    // Builds the record from the nine controller values: the angle between L1 and L1a in
    // hundredths of a degree and the eight lengths in hundredths of a millimetre.
    static ToggleGeometry fromControllerValues(double alphaDeg100, double z1Max100, double z2_100,
                                               double z3_100, double z4_100, double z6_100,
                                               double z7Max100, double z8_100, double z9_100);

    // Unrounded conversions in millimetres; NaN outside the linkage's reach.
    double mouldToCrossHead(double mould) const;
    double crossHeadToMould(double crossHead) const;

    // The same, with the position first clamped into the reach: always a number (0 when the
    // record describes no linkage).
    double mouldToCrossHeadClamped(double mould) const;
    double crossHeadToMouldClamped(double crossHead) const;

    bool hasMouldReach() const { return mouldMin <= mouldMax; }
    // A mould position (mm) that can be sent to the controller as a cross-head position.
    bool mouldWritable(double mould) const
    {
        return mouldWritableMin <= mould && mould <= mouldWritableMax;
    }
    bool hasCrossHeadReach() const { return crossHeadMin <= crossHeadMax; }

    // Recomputes the reaches (mouldMin/Max, crossHeadMin/Max, mouldWritableMin/Max) from the
    // dimensions.
    void updateReach();

    // Same dimensions and derived values (the reach follows from them).
    bool sameLinkage(const ToggleGeometry& other) const;
};

// The record now in force (a copy of the published snapshot).
ToggleGeometry toggleGeometry();
// Publishes a new record; readers see either the old or the new one, never a mix.
void setToggleGeometry(const ToggleGeometry& geometry);

// Conversions as the data store applies them: hundredths of a millimetre in and out, rounded
// to nearest with halves away from zero. A position outside the linkage's reach is converted
// as the nearest position within it (the write gate refuses to send such a mould position:
// see toggletransforms.h).
int moldToCrossHead(int mould100);
int crossHeadToMold(int crossHead100);
