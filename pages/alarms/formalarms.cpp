/*
 * Serves as alarm page and alarm monitor in one object. The constructor loads the history and
 * works out which alarms it left open; a timer then calls refreshAlarms(), which compares each
 * alarm bit with its remembered state and turns the differences into list entries, history lines,
 * a chat message and signals. activeList and activeIndexes run in parallel and recentList is their
 * mirror image, so they have to change together. The view shows either list reversed, and
 * loadTroubleshooting() undoes that reversal to get from a touched row to its variable.
 */
#include "formalarms.h"

#include "alarmchatnotifier.h"
#include "alarmhistoryfile.h"
#include "pageform.h"
#include "processvalues.h"
#include "writegate.h"

#include "datastore.h"

#include <mivo/widgets/label.h>

#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QLinearGradient>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTimer>

using namespace PageForm;

FormAlarms::FormAlarms(QWidget* parent)
    : QFrame(parent)
{
    // Comes first: the lines below use the widgets it creates.
    buildForm();

    // The label bound to AlrPr1_X00 is used only for its data store, so it is hidden once the
    // store has been taken.
    m_store = firstAll->dataStore();
    firstAll->hide();

    m_scanTimer = new QTimer(this);
    m_scanTimer->setObjectName(QStringLiteral("scanTimer"));
    connect(m_scanTimer, &QTimer::timeout, this, &FormAlarms::refreshAlarms);
    // The first timeout needs the event loop, so the history, the states and the model set up
    // below are ready before the first scan.
    m_scanTimer->start(1000);

    connect(historyAlarms, &QPushButton::clicked, this, &FormAlarms::historyAlarmsClick);
    connect(resetAlarms, &QPushButton::clicked, this, &FormAlarms::resetAlarmsClick);

    historyList = AlarmHistoryFile::load();
    m_openAtStart = openAlarms(historyList);
    m_alarmState.fill(false);
    m_chat = new AlarmChatNotifier(this);

    m_model = new QStandardItemModel(this);
    fillList(m_model, activeList);
    listViewAlarms->setModel(m_model);
    connect(listViewAlarms, &QListView::clicked, this, &FormAlarms::loadTroubleshooting);
    listViewAlarms->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

FormAlarms::~FormAlarms() = default;

void FormAlarms::buildForm()
{
    setObjectName(QStringLiteral("FormAlarms"));
    resize(704, 616);
    QFont base = font();
    base.setPointSize(8);
    setFont(base);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QFrame#FormAlarms { background-color: rgb(242, 243, 243); }"));
    setWindowTitle(tr("Frame"));

    QFrame* bar = titleBar(this, "KorvelinFrame", 10, 10, 678, 25, 3, true);
    labelTitle = titleText(bar, "labelTitle", tr("Active Alarms"), 10, 0, 191, 25);
    QFont titleFont = labelTitle->font();
    titleFont.setKerning(true);
    labelTitle->setFont(titleFont);

    firstAll = bound<Mivo::Widgets::Label>(bar, "firstAll", "AlrPr1_X00", 465, 0, 41, 25);
    firstAll->setFont(pageFont(koreanFamily(), 10));
    firstAll->setStyleSheet(QStringLiteral("color: white;"));
    firstAll->setAlignment(Qt::AlignCenter);

    resetAlarms = place<QPushButton>(bar, "resetAlarms", 504, 1, 80, 23);
    historyAlarms = place<QPushButton>(bar, "historyAlarms", 590, 1, 80, 23);
    for (QPushButton* b : {resetAlarms, historyAlarms}) {
        b->setMaximumSize(80, 23);
        b->setFont(pageFont(koreanFamily(), 9));
        b->setStyleSheet(buttonStyle(3));
    }
    resetAlarms->setText(tr("Reset"));
    historyAlarms->setText(tr("History"));

    m_splitter = place<QSplitter>(this, "splitter", 10, 40, 678, 551);
    m_splitter->setOrientation(Qt::Vertical);
    m_splitter->setHandleWidth(3);
    m_splitter->setChildrenCollapsible(true);

    listViewAlarms = new QListView(m_splitter);
    listViewAlarms->setObjectName(QStringLiteral("listViewAlarms"));
    listViewAlarms->setFont(pageFont(latinFamily(), 10));
    listViewAlarms->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listViewAlarms->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listViewAlarms->setAutoScroll(true);
    listViewAlarms->setStyleSheet(QStringLiteral(
        "QListView { border-radius: 3px; border: 1px solid rgba(210, 210, 210, 255);"
        " background-color: rgb(249, 251, 252); }"
        "QScrollBar:vertical { width: 28px; background: rgb(192, 192, 192);"
        " border: 1px solid rgba(210, 210, 210, 255); }"));

    activeAlarms_2 = new QTextEdit(m_splitter);
    activeAlarms_2->setObjectName(QStringLiteral("activeAlarms_2"));
    activeAlarms_2->setMinimumHeight(10);
    activeAlarms_2->setMaximumHeight(140);
    activeAlarms_2->setFont(pageFont(koreanFamily(), 10));
    activeAlarms_2->setReadOnly(true);
    m_splitter->addWidget(listViewAlarms);
    m_splitter->addWidget(activeAlarms_2);
    m_splitter->setSizes({411, 140});
}

QString FormAlarms::alarmText(const QString& translatedDescription)
{
    QString text = translatedDescription;
    text.remove(QLatin1Char('\''));
    return text;
}

// Both prefixes are four characters wide; with the 19 of the time stamp and one blank the text
// starts at column 24, which is kHistoryTextColumn. openAlarms() depends on this layout, so change
// them together.
QString FormAlarms::historyLine(bool on, const QDateTime& stamp, const QString& text)
{
    return (on ? QStringLiteral("ON  ") : QStringLiteral("OFF ")) + stamp.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
        + QLatin1Char(' ') + text;
}

QDateTime FormAlarms::clockValue() const
{
    return PanelState::panelNow();
}

void FormAlarms::saveHistory()
{
    AlarmHistoryFile::save(historyList);
}

QStringList FormAlarms::openAlarms(const QStringList& history)
{
    // The texts whose last line is an ON line, once per ON line not yet ended.
    QStringList open;
    // ON A, ON A, OFF A leaves one A open. An OFF line without an earlier ON line removes nothing,
    // and lines with neither prefix are skipped.
    for (const QString& line : history) {
        const bool on = line.startsWith(QLatin1String("ON  "));
        if (!on && !line.startsWith(QLatin1String("OFF ")))
            continue;
        const QString text = line.mid(kHistoryTextColumn);
        if (on)
            open.append(text);
        else
            open.removeOne(text);
    }
    return open;
}

// Works on changes, not levels: a bit that differs from m_alarmState is handled once, and an alarm
// that stays on causes nothing more. Without the store, the variable or its block the scan ends
// and the timer tries again a second later.
void FormAlarms::refreshAlarms()
{
    if (!m_store)
        return;
    const std::shared_ptr<Mivo::VariableDescr> first = m_store->getDescriptionPtr("AlrPr1_X00");
    if (!first)
        return;
    const std::shared_ptr<Mivo::VariableBlock> block = first->getVariableBlock();
    if (!block)
        return;
    const auto& descrs = block->getVariableDescriptions();

    int newAlarms = 0;
    bool changed = false;
    // Only the first kAlarmSlots variables of the block have a remembered state.
    const int count = std::min<int>(static_cast<int>(descrs.size()), kAlarmSlots);
    // Nothing is taken from the alarm bits before the controller has reported them all: the
    // values held until then are the database's, not the machine's.
    if (!m_startSeen) {
        // One variable without a controller value ends the whole scan with no state touched, so
        // the first scan that counts sees a complete set of bits.
        for (int p = 0; p < count; ++p) {
            const std::shared_ptr<Mivo::VariableDescr>& d = descrs[static_cast<size_t>(p)];
            if (d && !m_store->hasControllerValue(d->index))
                return;
        }
    }
    // The first scan with the controller's bits: an alarm the history has open and that is
    // still active goes on (no second ON line, no second message); one that ended while the
    // panel was down gets its OFF line, at the time the panel saw it ended.
    QStringList carried;
    int reallyNew = 0; // the first of these goes out as a chat message
    const bool firstScan = !m_startSeen;
    if (firstScan) {
        carried = m_openAtStart;
        m_openAtStart.clear();
        m_startSeen = true;
    }
    for (int p = 0; p < count; ++p) {
        const std::shared_ptr<Mivo::VariableDescr>& d = descrs[static_cast<size_t>(p)];
        if (!d)
            continue;
        const bool value = m_store->getValueAsBool(d->index);
        // This one variable also drives PanelState::newAlarmPending, set when it comes on and
        // cleared when it goes off.
        const bool isPendingAlarm = QString::fromStdString(d->name).compare(QLatin1String("AlrPr5_X5F"), Qt::CaseInsensitive) == 0;
        if (value && !m_alarmState[static_cast<size_t>(p)]) {
            ++newAlarms;
            changed = true;
            const QString text = alarmText(d->trDescription());
            // Takes off one matching entry for each active bit, so two alarms with the same text
            // need two open lines to both go on. What is left in carried after the loop has ended
            // meanwhile.
            const bool goesOn = carried.removeOne(text);
            if (!goesOn)
                ++reallyNew;
            recentList.prepend(text);
            // At most one message goes out per scan. If three bits come on and the first goes on
            // from the history, reallyNew reaches 2, only the second alarm is sent, and
            // newAlarmActive still reports 3. Serial number, token and chat id must all be set.
            if (!goesOn && reallyNew == 1 && !PanelState::machineSerialNumber.isEmpty()
                && !PanelState::botToken.isEmpty() && !PanelState::chatId.isEmpty())
                m_chat->send(PanelState::botToken, PanelState::chatId,
                             PanelState::machineSerialNumber + QLatin1Char('-') + text);
            // Appended as a pair, so that position k in both lists means the same alarm;
            // removeActive() and loadTroubleshooting() look alarms up that way.
            activeList.append(text);
            activeIndexes.append(d->index);
            if (!goesOn) {
                historyList.append(historyLine(true, clockValue(), text));
                saveHistory();
            }
            if (isPendingAlarm)
                PanelState::newAlarmPending = true;
        } else if (!value && m_alarmState[static_cast<size_t>(p)]) {
            const QString text = alarmText(d->trDescription());
            // The lists are searched by store index, because the text alone may belong to several
            // active alarms.
            removeActive(d->index, text);
            changed = true;
            historyList.append(historyLine(false, clockValue(), text));
            saveHistory();
            if (isPendingAlarm)
                PanelState::newAlarmPending = false;
        }
        // Stored only after both comparisons above, which need the state of the previous scan.
        m_alarmState[static_cast<size_t>(p)] = value;
    }
    // These alarms have no bit change to report them, so their OFF lines are written here, all
    // with one time stamp.
    if (firstScan && !carried.isEmpty()) {
        const QDateTime seen = clockValue();
        for (const QString& text : carried)
            historyList.append(historyLine(false, seen, text));
        saveHistory();
        changed = true;
    }

    if (changed) {
        labelTitle->setText(tr("Active Alarms"));
        updateWarningLabel();
        emit alarmsActiveChanged(!activeList.isEmpty());
        refreshList();
    }
    if (newAlarms != 0)
        emit newAlarmActive(newAlarms);
}

void FormAlarms::removeActive(int storeIndex, const QString& text)
{
    // By the alarm's variable: another active alarm with the same text stays. recentList is
    // activeList newest first, so entry k of one is entry n - 1 - k of the other.
    const int k = activeIndexes.indexOf(storeIndex);
    if (k < 0)
        return;
    // Taken before the removal, as the mirrored position depends on the old length. With three
    // alarms, k = 0 is the oldest and gives r = 2, the last entry of recentList.
    const int n = activeIndexes.size();
    activeIndexes.removeAt(k);
    if (k < activeList.size())
        activeList.removeAt(k);
    const int r = n - 1 - k;
    // The lists can differ in content, since setActiveAlarms() replaces activeList alone; if the
    // text at r does not match, the first entry with that text is removed instead.
    if (r >= 0 && r < recentList.size() && recentList.at(r) == text)
        recentList.removeAt(r);
    else
        recentList.removeOne(text);
}

void FormAlarms::updateWarningLabel()
{
    emit warningChanged(activeList.isEmpty() ? QString() : activeList.first(), !activeList.isEmpty());
}

QStandardItemModel* FormAlarms::fillList(QStandardItemModel* model, QStringList list)
{
    model->removeRows(0, model->rowCount());
    // Row 0 gets the last entry: a list of three fills the rows with entries 2, 1, 0. An empty
    // list leaves the model empty.
    for (int i = list.size() - 1; i >= 0; --i) {
        auto* item = new QStandardItem(list.at(i));
        // Tests the position in the list, not the row, so an entry keeps its shade when newer ones
        // push it down.
        if (i % 2 == 1) {
            QLinearGradient gradient(QPointF(0, 0), QPointF(200, 200));
            gradient.setColorAt(0, QColor(220, 220, 220));
            gradient.setColorAt(1, QColor(225, 225, 225));
            item->setBackground(QBrush(gradient));
        }
        model->appendRow(item);
    }
    return model;
}

void FormAlarms::refreshList()
{
    // The button's caption names the view a click leads to, so "Active" means the history is being
    // shown. The comparison relies on the caption having been set from the same translated text.
    if (historyAlarms->text() == tr("Active")) {
        if (activeAlarms_2->isVisible())
            activeAlarms_2->hide();
        fillList(m_model, historyList);
    } else {
        fillList(m_model, activeList);
    }
    listViewAlarms->setModel(m_model);
}

void FormAlarms::historyAlarmsClick()
{
    if (labelTitle->text() == tr("Active Alarms")) {
        labelTitle->setText(tr("Alarms History"));
        historyAlarms->setText(tr("Active"));
        fillList(m_model, historyList);
        if (activeAlarms_2->isVisible())
            activeAlarms_2->hide();
    } else {
        labelTitle->setText(tr("Active Alarms"));
        historyAlarms->setText(tr("History"));
        fillList(m_model, activeList);
    }
    listViewAlarms->setModel(m_model);
}

void FormAlarms::resetAlarmsClick()
{
    // The history kept in its file is the operator's to erase.
    if (m_store && !WriteGate::mayChange(*m_store, resetAlarms->text()))
        return;
    // Only the history is cleared; active lists and bit states stay. An alarm still on gets no new
    // ON line from the next scan, and its later OFF line stands alone, which openAlarms() ignores.
    // After a restart that alarm counts as new, because no open line is left for it.
    historyList.clear();
    // Kept as it is made: a panel that ends before the next alarm change keeps the reset.
    saveHistory();
    updateWarningLabel();
    refreshList();
}

void FormAlarms::loadTroubleshooting(QModelIndex index)
{
    const QString code = index.data(Qt::DisplayRole).toString().left(10);
    const int n = activeIndexes.size();
    // Reverses the order made by fillList(): with five active alarms, row 0 is k = 4, the newest.
    const int k = n - index.row() - 1;
    if (k < 0 || k >= n)
        return;
    const int storeIndex = activeIndexes.at(k);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // An active alarm's text has to carry its "Alr" code in the first word. A history line starts
    // with ON or OFF, so touching one ends here.
    const QStringList pieces = code.split(blanks);
    if (pieces.isEmpty() || !pieces.first().contains(QLatin1String("Alr")))
        return;
    if (!m_store)
        return;
    // The history view hides this box, so it may have to be brought back.
    if (activeAlarms_2->isHidden())
        activeAlarms_2->show();
    const std::shared_ptr<Mivo::VariableDescr> d = m_store->getDescriptionPtr(storeIndex);
    if (!d)
        return;
    const Mivo::VariableDescr record(*d);
    // The help text is itself the translation key and the variable's name tells equal texts apart;
    // without a translation the help text is shown as it is.
    activeAlarms_2->setText(QObject::tr(record.helpText.c_str(), record.name.c_str()));
}
