/*
 * Looks up a drive alarm text by bit number. source() checks the range and returns the English
 * literal or null, and text() translates that literal at each call, so a change of language shows
 * at the next call.
 */
#include "drivealarmtexts.h"

#include <QCoreApplication>

namespace {

// The position in the table is the bit number, so entries must not be reordered. The context given
// here has to equal the one in text(), or the translator finds no match.
const char* const kAlarmTexts[DriveAlarmTexts::kBitCount] = {
    QT_TRANSLATE_NOOP("formKevraExp", "A00 MOTOR ANISOTROPY"),
    QT_TRANSLATE_NOOP("formKevraExp", "A01 EPROM ALARM"),
    QT_TRANSLATE_NOOP("formKevraExp", "A02 ABSOLUTE SENSOR ALARM"),
    QT_TRANSLATE_NOOP("formKevraExp", "A03 POWER FAULT"),
    QT_TRANSLATE_NOOP("formKevraExp", "A04 APPLICATION ALARM"),
    QT_TRANSLATE_NOOP("formKevraExp", "A05 THERMAL ALARM"),
    QT_TRANSLATE_NOOP("formKevraExp", "A06 MOTOR I^2 T THERMAL ALARM"),
    QT_TRANSLATE_NOOP("formKevraExp", "A07 AUTO-TUNING TEST UNFINISHED"),
    QT_TRANSLATE_NOOP("formKevraExp", "A08 EXTERNAL ALARM"),
    QT_TRANSLATE_NOOP("formKevraExp", "A09 SPEED SENSOR"),
    QT_TRANSLATE_NOOP("formKevraExp", "A10 MINIMUM POWER CIRCUIT VOLTAGE"),
    QT_TRANSLATE_NOOP("formKevraExp", "A11 POWER CIRCUIT OVERVOLTAGE"),
    QT_TRANSLATE_NOOP("formKevraExp", "A12 INTERNAL ALARM"),
    QT_TRANSLATE_NOOP("formKevraExp", "A13 POWER SOFT START PROBLEM"),
    QT_TRANSLATE_NOOP("formKevraExp", "A14 CONNECTION U,V,W ERROR ALARM"),
    QT_TRANSLATE_NOOP("formKevraExp", "A15 PARAMETER SETTING ERROR ALARM"),
};

} // namespace

const char* DriveAlarmTexts::source(int bit)
{
    return bit >= 0 && bit < kBitCount ? kAlarmTexts[bit] : nullptr;
}

QString DriveAlarmTexts::text(int bit)
{
    const char* s = source(bit);
    return s ? QCoreApplication::translate("formKevraExp", s) : QString();
}
