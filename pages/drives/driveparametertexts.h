#pragma once
// Descriptions of the servo drives' parameters, internal values and logical inputs and
// outputs, one English text per entry, translated in the context "formKevraExp" (the
// English text is the key). An index outside a table gives the empty text.
#include <QString>

class DriveParameterTexts {
public:
    static constexpr int kParameterCount = 200;     // P00 .. P199
    static constexpr int kConnectionCount = 100;    // C00 .. C99
    static constexpr int kInternalValueCount = 100; // D00 .. D99
    static constexpr int kApplicationCount = 100;   // E00 .. E99
    static constexpr int kExtendedCount = 802;      // E100 .. E901
    static constexpr int kInputCount = 64;          // I00 .. I63
    static constexpr int kOutputCount = 64;         // O00 .. O63

    static QString parameterP(int index);
    static QString connectionC(int index);
    static QString applicationParameterE(int index);
    // index = parameter number - 100.
    static QString extendedParameterE(int index);
    static QString internalValueD(int index);
    static QString logicalInput(int index);
    static QString logicalOutput(int index);
};
