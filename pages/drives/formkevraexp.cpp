/*
 * Reads one window of drive registers or coils and shows it row by row. The Read button, the
 * offset box, the drive chooser and the refresh timer lead to btnReadReleased(), which turns the
 * chosen group and offset into link requests. The link answers through windowRead(), which ends
 * the read and hands the data to showWindow(). One read runs at a time; requests made meanwhile
 * are merged into a single repeat through readAgain. A failed read stops the refresh and releases
 * the link, so the user has to connect again.
 */
#include "formkevraexp.h"
#include "ui_formkevraexp.h"

#include "datastore.h"

#include <QDebug>
#include <QLabel>
#include <QTimer>

namespace {

// Holds the shared link's observer: the last page of drive index 0 made.
formKevraExp* sharedLinkPage = nullptr;

} // namespace

// group: objects, base, largest offset, attribute base, block size, 500 ms refresh.
const formKevraExp::GroupInfo formKevraExp::kGroups[GroupCount] = {
    {false, 0, 150, 1324, 4, false},  // P
    {false, 200, 50, -1, 0, false},   // C
    {false, 300, 50, 3328, 5, false}, // E00
    {false, 8192, 851, -1, 0, false}, // E100
    {false, 896, 78, -1, 0, true},    // D
    {true, 768, 13, -1, 0, false},    // I
    {true, 800, 13, -1, 0, false},    // O00
    {true, 832, 13, -1, 0, false},    // O32
};

formKevraExp::formKevraExp(QWidget* parent, int index)
    : QFrame(parent)
    , ui(new Ui::formKevraExp)
{
    ui->setupUi(this);
    store = ui->mivoLabel->dataStore();
    ui->mivoLabel->hide();

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    connect(ui->btnConnect, &QPushButton::clicked, this, &formKevraExp::btnConnectReleased);
    connect(ui->btnRead, &QPushButton::clicked, this, &formKevraExp::btnReadReleased);
    connect(ui->sbPar1, &QSpinBox::editingFinished, this, &formKevraExp::btnReadReleased);
    connect(ui->cbPar1, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &formKevraExp::reReadParameters);
    connect(refreshTimer, &QTimer::timeout, this, &formKevraExp::btnReadReleased);
    connect(ui->cbDrives, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &formKevraExp::btnReadReleased);

    ui->TitleLabel->hide();
    driveIndex = index;
    fixedDrive = index != 0;
    if (fixedDrive) {
        ui->TitleLabel->show();
        ui->cbDrives->hide();
    }
    const char* title = nullptr;
    switch (index) {
    case 1: title = QT_TR_NOOP("Mold Drive"); break;
    case 2: title = QT_TR_NOOP("Injection Drive"); break;
    case 3: title = QT_TR_NOOP("Dosing Drive"); break;
    case 4: title = QT_TR_NOOP("Ejector Drive"); break;
    case 7: title = QT_TR_NOOP("Pump Injector Unit Drive"); break;
    case 10: title = QT_TR_NOOP("Injector Unit Drive"); break;
    default: break;
    }
    if (title) {
        ui->TitleLabel->setText(tr(title));
    } else {
        ui->TitleLabel->hide();
        ui->cbDrives->show();
    }

    // The shared link has one observer, so a newer page of index 0 takes it over from an older
    // one. sharedLinkPage remembers which page that is, for the destructor.
    if (index == 0) {
        m_link = &DriveRegisterLink::shared();
        sharedLinkPage = this;
    } else {
        ownLink = std::make_unique<DriveRegisterLink>();
        m_link = ownLink.get();
    }
    m_link->setDataStore(store);
    m_link->setConnectionObserver([this](bool up) { linkChanged(up); });
    // Kept because the progress count overwrites the button's text during a read.
    readText = ui->btnRead->text();
    // The shared link may already be up, so the buttons start from its present state instead of
    // waiting for a change.
    linkChanged(m_link->isConnected());
}

formKevraExp::~formKevraExp()
{
    // Only the page that registered last may clear the shared link's observer and store; an older
    // page would otherwise cut off a newer one. A page's own link loses its observer before ui is
    // deleted, because the link itself is destroyed only after this body and must not report to
    // deleted widgets.
    if (m_link == &DriveRegisterLink::shared()) {
        if (sharedLinkPage == this) {
            m_link->setConnectionObserver({});
            m_link->setDataStore(nullptr);
            sharedLinkPage = nullptr;
        }
    } else {
        m_link->setConnectionObserver({});
    }
    delete ui;
}

bool formKevraExp::isConnected() const
{
    return connected && m_link->isConnected();
}

void formKevraExp::linkChanged(bool up)
{
    connected = up;
    ui->btnConnect->setText(up ? tr("Disconnect") : tr("Connect"));
    ui->btnConnect->setEnabled(!connecting);
    ui->btnRead->setEnabled(up && !reading);
}

void formKevraExp::startConnect()
{
    if (connecting)
        return;
    // Set again because the destructor of another page of index 0 may have cleared the shared
    // link's store.
    m_link->setDataStore(store);
    connecting = true;
    ui->btnConnect->setEnabled(false);
    const bool queued = m_link->connectLink(this, [this](bool up) {
        // Cleared before linkChanged(), which enables the Connect button only when no attempt is
        // under way.
        connecting = false;
        linkChanged(up);
    });
    if (!queued) {
        connecting = false;
        linkChanged(false);
    }
}

void formKevraExp::releaseLink()
{
    m_link->disconnect();
    linkChanged(false);
}

void formKevraExp::btnConnectReleased()
{
    if (isConnected())
        releaseLink();
    else
        startConnect();
}

void formKevraExp::reReadParameters(int index)
{
    // A combo box reports index -1 when it has no selection.
    if (index < 0)
        return;
    if (isConnected())
        btnReadReleased();
    else
        startConnect();
}

// Bits 0 and 1 of the format word give the decimals, bits 8 and 9 the kind. With v = 1500 and
// divisor = 4000, format 0x0102 is kind 1 with two decimals, 1500 * 100 / 4000, shown as "37.50";
// format 0x0201 is kind 2 with one decimal, 0.375, shown as "0.4". Kind 3 shows 65535 as it is,
// while kind 0 and rows without attributes show it as -1.
QString formKevraExp::registerText(uint16_t v, bool haveAttributes, uint16_t format, uint16_t divisor)
{
    if (!haveAttributes)
        return QString::number(int16_t(v));
    const int decimals = format & 0x3;
    const int kind = (format >> 8) & 0x3;
    // A divisor of 0 gives no number: the marker the pages show for a value that cannot be
    // computed.
    if ((kind == 1 || kind == 2) && divisor == 0)
        return QStringLiteral("??????");
    switch (kind) {
    case 1:
        return QString::number(float(double(v) * 100.0 / double(divisor)), 'f', decimals);
    case 2:
        return QString::number(float(double(v) / double(divisor)), 'f', decimals);
    case 3:
        return QString::number(v);
    default:
        return QString::number(int16_t(v));
    }
}

QString formKevraExp::rowDescription(int group, int offset, int row) const
{
    // Rows count from 1 and table entries from 0: offset 50, row 3 gives entry 52. In GroupO32 at
    // offset 13, rows from 20 on reach entry 64 and get the empty text.
    const int entry = offset + row - 1;
    switch (group) {
    case GroupP: return describeParameterP(entry);
    case GroupC: return describeConnectionC(entry);
    case GroupE00: return describeApplicationParameterE(entry);
    case GroupE100: return describeExtendedParameterE(entry);
    case GroupD: return describeInternalValueD(entry);
    case GroupI: return describeLogicalInput(entry);
    case GroupO00: return describeLogicalOutput(entry);
    case GroupO32: return describeLogicalOutput(entry + 32);
    default: return QString();
    }
}

void formKevraExp::showFailure()
{
    if (auto* l = findChild<QLabel*>(QStringLiteral("lbVal1")))
        l->setText(tr("!Err!"));
    if (auto* l = findChild<QLabel*>(QStringLiteral("lbVal2")))
        l->setText(tr("!Err!"));
    // Stopped before the link is released, so that the timer does not go on asking for reads after
    // a failure.
    setRefresh(false);
    releaseLink();
}

void formKevraExp::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // A refresh that was running goes on where it stopped, with a read at once.
    if (refreshOnShow) {
        refreshOnShow = false;
        refreshTimer->start(kRefreshMs);
        btnReadReleased();
    }
}

void formKevraExp::hideEvent(QHideEvent* event)
{
    // Nobody sees the values: the refresh rests until the page is shown again.
    refreshOnShow = refreshOnShow || refreshTimer->isActive();
    refreshTimer->stop();
    QFrame::hideEvent(event);
}

void formKevraExp::setRefresh(bool on)
{
    // Switching on while the page is hidden is only remembered; showEvent() then starts the timer.
    // Switching off clears the memory too, so the next show does not bring the refresh back.
    refreshOnShow = on && !isVisible();
    if (on && !refreshOnShow)
        refreshTimer->start(kRefreshMs);
    else
        refreshTimer->stop();
}

void formKevraExp::btnReadReleased()
{
    const int unit = fixedDrive ? driveIndex : ui->cbDrives->currentIndex();
    // Unit 0 is the chooser's "OFF" entry and -1 means no selection; neither is read.
    if (!isConnected() || unit <= 0)
        return;
    if (reading) {
        readAgain = true; // with what is chosen when the read under way has been shown
        return;
    }

    const int group = ui->cbPar1->currentIndex();
    if (group < 0 || group >= GroupCount)
        return;
    const GroupInfo& g = kGroups[group];
    // An offset beyond the new group's range goes back to 0. Without this, setMaximum() would
    // clamp it: 120 in group P would become 78 in group D.
    if (ui->sbPar1->value() > g.largestOffset)
        ui->sbPar1->setValue(0);
    ui->sbPar1->setMaximum(g.largestOffset);
    setRefresh(g.refresh);
    const int offset = ui->sbPar1->value();

    // The offset moves a coil window with the descriptions, so that a row's value and
    // description name the same coil.
    std::vector<DriveRegisterLink::Read> reads;
    if (g.coils) {
        reads.push_back({true, unit, g.base + offset, kCoilRows});
    } else {
        reads.push_back({false, unit, g.base + offset, kRows});
        if (g.attributeBase >= 0) {
            // Each row owns blockSize attribute words. Group P at offset 10 starts at 1324 + 4 *
            // 10 = 1364, read as 100 words from 1364 and 100 from 1464, since a Modbus request
            // cannot carry all 200 registers.
            const int a = g.attributeBase + g.blockSize * offset;
            reads.push_back({false, unit, a, 100});
            reads.push_back({false, unit, a + 100, 100});
        }
    }
    reading = true;
    ui->btnRead->setEnabled(false);
    const int total = int(reads.size());
    ui->btnRead->setText(QStringLiteral("0/%1").arg(total));
    // Group and offset are captured by value, so the answer is shown with the descriptions of what
    // was asked for, even if the user has chosen something else meanwhile.
    const bool queued = m_link->request(
        std::move(reads), kReadDeadlineMs, this,
        [this](int done, int all) { ui->btnRead->setText(QStringLiteral("%1/%2").arg(done).arg(all)); },
        [this, group, offset](const DriveRegisterLink::Result& result) { windowRead(group, offset, result); });
    // A refused request ends through the same path, which resets the reading flag and the button.
    if (!queued)
        windowRead(group, offset, DriveRegisterLink::Result());
}

void formKevraExp::windowRead(int group, int offset, const DriveRegisterLink::Result& result)
{
    // Has to be cleared before the repeat below, or btnReadReleased() would only note another
    // request. A failed read drops the repeat.
    reading = false;
    ui->btnRead->setText(readText);
    ui->btnRead->setEnabled(isConnected());
    const bool again = readAgain;
    readAgain = false;
    if (result.done < 1) {
        qDebug() << "drive explorer: the window was not read:" << result.error;
        showFailure();
        return;
    }
    showWindow(group, offset, result);
    if (again)
        btnReadReleased();
}

void formKevraExp::showWindow(int group, int offset, const DriveRegisterLink::Result& result)
{
    const GroupInfo& g = kGroups[group];
    const std::vector<uint16_t>& window = result.data[0];
    // Attribute blocks that did not both arrive: the values are shown signed.
    const bool haveAttributes = !g.coils && g.attributeBase >= 0 && result.done == 3;
    std::vector<uint16_t> attributes;
    if (haveAttributes) {
        attributes = result.data[1];
        attributes.insert(attributes.end(), result.data[2].begin(), result.data[2].end());
    }

    for (int r = 1; r <= kRows; ++r) {
        if (auto* value = findChild<QLabel*>(QStringLiteral("lbVal%1").arg(r))) {
            QString text;
            if (g.coils) {
                text = r <= kCoilRows ? (window[size_t(r - 1)] ? QStringLiteral("1") : QStringLiteral("0"))
                                      : QStringLiteral("???");
            } else {
                const int block = (r - 1) * g.blockSize;
                // Only rows whose whole block lies in the 200 words read are formatted. With five
                // words per row, row 40 ends at 195 + 5 = 200 and row 41 falls outside, so rows 41
                // to 50 show plain signed values. The first word of a block is the format, the
                // fourth the divisor.
                const bool inside = haveAttributes && block + g.blockSize <= 200;
                text = registerText(window[size_t(r - 1)], inside, inside ? attributes[size_t(block)] : 0,
                                    inside ? attributes[size_t(block + 3)] : 0);
            }
            value->setText(text);
        }
        if (auto* descr = findChild<QLabel*>(QStringLiteral("lbDescr%1").arg(r))) {
            if (g.coils && r > kCoilRows)
                descr->setText(tr(" DOES NOT EXIST "));
            else
                descr->setText(rowDescription(group, offset, r));
        }
    }
}
