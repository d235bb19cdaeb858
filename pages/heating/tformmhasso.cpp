#include "tformmhasso.h"
#include "ui_tformmhasso.h"
#include "storewatch.h"

#include "clamppictures.h"
#include "heaterboardpictures.h"
#include "operatorentry.h"
#include "writegate.h"

#include "datastore.h"

#include <QDebug>
#include <QLabel>

#include <algorithm>
#include <iterator>

namespace PanelState {
int heaterBoardAssociation = 0;
}

namespace {

constexpr int kBlockOn = 20;
constexpr int kBlockOff = -1;
constexpr int kFirstReadoutAddress = 5000;
constexpr int kReadoutsPerBoard = 16;
constexpr int kMaxBoards = 8;

} // namespace

TFormMHAsso::TFormMHAsso(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::TFormMHAsso)
{
    std::fill(std::begin(stateReadoutIndex), std::end(stateReadoutIndex), -1);
    std::fill(std::begin(alarmReadoutIndex), std::end(alarmReadoutIndex), -1);

    initHeaterBoardPictures();
    initClampPictures(); // the combo boxes' arrow
    cardPage = 0;
    ui->setupUi(this);

    debugLabel = ui->dbgAsso;
    connect(ui->selAsso, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TFormMHAsso::assoSelChanged);
    connect(ui->selAsso, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this, &TFormMHAsso::mouldSwitchChanged);
    dataStore = ui->mivoLabel->dataStore();

    readBoardCount();

    if (dataStore) {
        if (auto descr = dataStore->getDescriptionPtr("I_ASSO05000"))
            firstReadoutBlock = descr->getVariableBlock();
        if (auto descr = dataStore->getDescriptionPtr("I_ASSO05125"))
            secondReadoutBlock = descr->getVariableBlock();
        // Without them no board read-out is refreshed and the zones stay unknown.
        if (!firstReadoutBlock)
            qWarning() << "TFormMHAsso: no read-out block holds I_ASSO05000; the boards' zones are not read";
        if (!secondReadoutBlock)
            qWarning() << "TFormMHAsso: no read-out block holds I_ASSO05125; the boards' zones are not read";
    }
    readReadoutTables();
    updateReadoutCount();
    switchBlocks(Occasion::Construction);

    connect(ui->pbAsso638, &QAbstractButton::clicked, this, &TFormMHAsso::browseAssoCards);

    // Boards 5 to 8 take the places of boards 1 to 4: one group of four is seen at a time.
    for (int board = 5; board <= kMaxBoards; ++board)
        boardFrame(board)->move(boardFrame(board - 4)->pos());
    cardPage = 0;
    applyFrameVisibility();
    // While shown, the number of boards follows the controller's association count and
    // mould switch (a show reads them again).
    if (dataStore)
        StoreWatch::followIndices(this, *dataStore, {dataStore->indexOf("I_RSCCASSO"), ui->selAsso->variableIndex()}, [this] {
            if (!isVisible())
                return;
            readBoardCount();
            updateReadoutCount();
        }, StoreWatch::Later);
}

TFormMHAsso::~TFormMHAsso()
{
    delete ui;
}

QFrame* TFormMHAsso::boardFrame(int board) const
{
    QFrame* frames[kMaxBoards] = {ui->frameAssoSc1, ui->frameAssoSc2, ui->frameAssoSc3, ui->frameAssoSc4,
                                  ui->frameAssoSc5, ui->frameAssoSc6, ui->frameAssoSc7, ui->frameAssoSc8};
    return frames[board - 1];
}

void TFormMHAsso::readBoardCount()
{
    // At most eight boards are fitted: a larger or negative count from the controller is
    // taken as the nearest possible one, for the frames, the read-out count and the panel.
    const int reported = dataStore ? dataStore->getValueAsInt("I_RSCCASSO") : 0;
    boardCount = std::clamp(reported, 0, kMaxBoards);
    if (boardCount != reported)
        qWarning() << "TFormMHAsso: I_RSCCASSO" << reported << "is outside 0 to 8; taken as" << boardCount;
    moldSwitchOn = dataStore && ui->selAsso->variableIndex() >= 0
        && dataStore->getValueAsBool(ui->selAsso->variableIndex());
    PanelState::heaterBoardAssociation = boardCount;
}

void TFormMHAsso::readReadoutTables()
{
    // Zone and read-out follow from the controller address: 5000 + 4 * zone + read-out.
    // Both blocks are walked, so that zone 32's alarm read-out (second block) is known too.
    for (const auto& block : {firstReadoutBlock, secondReadoutBlock}) {
        if (!block)
            continue;
        for (const auto& descr : block->getVariableDescriptions()) {
            if (!descr)
                continue;
            const int d = descr->remoteInfo.address() - kFirstReadoutAddress;
            if (d < 0 || d >= 4 * kZones)
                continue; // not a zone read-out
            const int zone = d / 4;
            if (d % 4 == 0)
                stateReadoutIndex[zone] = descr->index;
            else if (d % 4 == 1)
                alarmReadoutIndex[zone] = descr->index;
        }
    }
}

void TFormMHAsso::updateReadoutCount()
{
    // 16 read-outs per fitted board; -1 refreshes the whole block.
    if (firstReadoutBlock)
        firstReadoutBlock->setCount(boardCount < kMaxBoards ? kReadoutsPerBoard * boardCount : -1);
}

int TFormMHAsso::firstPeriod() const
{
    return firstReadoutBlock ? firstReadoutBlock->refresh() : kBlockOff;
}

void TFormMHAsso::setBlocks(int first, int second)
{
    if (firstReadoutBlock)
        firstReadoutBlock->setRefresh(first);
    if (secondReadoutBlock)
        secondReadoutBlock->setRefresh(second);
}

void TFormMHAsso::resetMouldZoneModes(Mivo::DataStore& store)
{
    // The boards take over zones 6 to 13: their modes of the mould heating page go off.
    WriteGate::Batch batch;
    for (int zone = 6; zone <= 13; ++zone)
        batch.set("RSMTEZ" + std::to_string(zone), 0);
    WriteGate::write(store, batch, WriteGate::Origin::Derived);
}

void TFormMHAsso::switchBlocks(Occasion occasion)
{
    if (!firstReadoutBlock || !dataStore)
        return;
    const int first = firstPeriod();
    if (boardCount > 0 && first != kBlockOn && moldSwitchOn) {
        // Construction and show only switch the read-outs: the zone modes are the machine's
        // own until the operator turns the mould heating switch on (assoSelChanged).
        Q_UNUSED(occasion);
        setBlocks(kBlockOn, boardCount >= kMaxBoards ? kBlockOn : kBlockOff);
        qDebug() << "ASSO Blocks abilitati!";
    } else if ((boardCount == 0 || !moldSwitchOn) && first != kBlockOff) {
        setBlocks(kBlockOff, kBlockOff);
        qDebug() << "ASSO Blocks disabilitati!";
    }
}

void TFormMHAsso::assoSelChanged(int index)
{
    if (!firstReadoutBlock || !dataStore)
        return;
    if (boardCount > 0 && index != 0) {
        // Already refreshing: the switch turned on again keeps it so.
        if (firstPeriod() == kBlockOn)
            return;
        setBlocks(kBlockOn, kBlockOn);
        qDebug() << "ASSO Blocks abilitati!";
    } else {
        setBlocks(kBlockOff, kBlockOff);
        qDebug() << "ASSO Blocks disabilitati!";
    }
}

void TFormMHAsso::mouldSwitchChanged(int value)
{
    // The operator turns the mould heating on with boards fitted: the boards take over
    // zones 6 to 13. A switch from the controller or a recipe comes with its own modes.
    if (dataStore && value != 0 && boardCount > 0 && OperatorEntry::isWriting(ui->selAsso->variableIndex()))
        resetMouldZoneModes(*dataStore);
}

void TFormMHAsso::showEvent(QShowEvent* event)
{
    readBoardCount();
    updateReadoutCount();
    switchBlocks(Occasion::Show);
    QFrame::showEvent(event);
}

void TFormMHAsso::hideEvent(QHideEvent* event)
{
    disconnect(ui->pbOrolRisc631, nullptr, nullptr, nullptr);
    QFrame::hideEvent(event);
}

void TFormMHAsso::browseAssoCards()
{
    ++cardPage;
    if (cardPage > (boardCount - 1) / 4)
        cardPage = 0;
    applyFrameVisibility();
}

void TFormMHAsso::applyFrameVisibility()
{
    for (int board = 1; board <= kMaxBoards; ++board) {
        const int group = board <= 4 ? 0 : 1;
        boardFrame(board)->setVisible(boardCount >= board && cardPage == group);
    }
}
