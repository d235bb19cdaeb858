/*
 * Chooses what a drive status line shows at one tick from the drive's alarm word. Nothing is
 * remembered here between ticks: the caller passes the same mask each time, and it holds the bits
 * already shown in this round.
 */
#include "drivealarmindicator.h"

#include "datastore.h"
#include "drivealarmtexts.h"

#include <QCoreApplication>
#include <QLabel>

namespace DriveAlarmIndicator {

// Both read at 4.5:1 or more on the light pages.
const char* const kAlarmStyle = " background-color: rgb(249, 251, 252, a); color: rgb(190, 30, 30);";
const char* const kOkStyle = " background-color: rgb(249, 251, 252, a); color: rgb(30, 120, 45);";

QString alarmText(int bit)
{
    return DriveAlarmTexts::text(bit);
}

void tick(const Mivo::DataStore* store, int wordIndex, QLabel* line, int& shownMask,
          const QString& okText, const QString& noCodeText)
{
    if (!store || !line || wordIndex < 0)
        return;
    const int32_t word = store->getValueAsInt(wordIndex);
    if (word == 0) {
        line->setText(okText);
        line->setStyleSheet(QString::fromLatin1(kOkStyle));
        shownMask = 0;
        return;
    }
    line->setStyleSheet(QString::fromLatin1(kAlarmStyle));
    if ((word & 0xFFFF) == 0) {
        line->setText(noCodeText);
        shownMask = 0;
        return;
    }
    for (int bit = 0; bit < 16; ++bit) {
        const int32_t b = int32_t(1) << bit;
        if ((word & b) && !(shownMask & b)) {
            line->setText(alarmText(bit));
            shownMask |= b;
            return;
        }
    }
    // With word 5, the ticks show bit 0, then bit 2. The third finds both in the mask, clears it
    // and leaves bit 2's text standing, so bit 0 returns on the fourth.
    shownMask = 0;
}

} // namespace DriveAlarmIndicator
