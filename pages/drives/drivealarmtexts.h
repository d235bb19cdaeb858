#pragma once
// Texts of the 16 bits of a servo drive's alarm word ("A00 MOTOR ANISOTROPY" ...),
// translated in the context "formKevraExp" with the English text as the key.
//
//   for (int bit = 0; bit < DriveAlarmTexts::kBitCount; ++bit)
//       if (alarmWord & (1 << bit))
//           label->setText(DriveAlarmTexts::text(bit));
#include <QString>

class DriveAlarmTexts {
public:
    static constexpr int kBitCount = 16;

    // The translated text of alarm bit `bit`; empty outside 0 .. 15.
    static QString text(int bit);
    // The untranslated English text (the translation key); null outside 0 .. 15.
    static const char* source(int bit);
};
