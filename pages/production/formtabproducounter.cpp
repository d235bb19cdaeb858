/*
 * Runs the production tabs: job files, stop timing, machine state with its count correction, and
 * the cloud and remote-support settings. A job picked in the folder view goes through readJob,
 * which gathers check bits in jobCheckMask; loading reads it again, checks two batches against
 * WriteGate, loads the mould recipe and then writes them. Stop times and machine state live in
 * sharedStore, and StoreWatch callbacks bring changes made there back to the page. requestedState
 * and followingState tell the state buttons' handlers which state is meant and whether to send it
 * or just show it. showEvent starts the page timer, hideEvent stops it.
 */
#include "formtabproducounter.h"
#include "storewatch.h"
#include "filewriter.h"
#include "ui_formtabproducounter.h"

#include "modalbox.h"
#include "panelrule.h"
#include "pressgate.h"
#include "processlauncher.h"
#include "processvalues.h"
#include "productionvalues.h"
#include "recipes.h"
#include "servicevalues.h"
#include "systempaths.h"

#include "datastore.h"
#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editcstring.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/editstring.h>
#include <mivo/widgets/label.h>

#include <QComboBox>
#include <QDebug>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPropertyAnimation>
#include <QStandardItemModel>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>

#include <climits>
#include <cmath>

using namespace PanelState;

namespace {

// Holds the machine state as a number: 1 pbCambioStampo, 2 pbAvviamento, 3 pbProduzione, 4
// pbAllarme, 5 pbInattivita. State 6 shares pbAllarme with 4.
const char* const kStateVariable = "RStatVexo";
// The lowest level that changes the remote-support ports and the alarm chat's secrets.
const int kEngineerLevel = 9;

// The key-file check and the job folder go through the configurable system paths.
QString jobFolder()
{
    QString folder = SystemPaths::get(SystemPaths::WebJsonFolder);
    // Strips trailing slashes, so "/data/jobs//" becomes "/data/jobs". The size test keeps a lone
    // "/" from turning into an empty path.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// A value that is not a JSON string reads as empty text; callers that also take numbers use
// jsonTextOrNumber instead.
QString jsonText(const QJsonValue& v) { return v.isString() ? v.toString() : QString(); }

// The whole-number value of a JSON number that is a whole 32-bit integer, else 0.
int jsonWhole(const QJsonValue& v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // The range is tested before the cast, because converting a double outside the int range is
    // undefined. 2.5 and 3000000000 both give 0.
    if (std::floor(d) != d || d < INT_MIN || d > INT_MAX)
        return 0;
    return static_cast<int>(d);
}

// A JSON string unchanged, otherwise the decimal text of its whole-number value.
QString jsonTextOrNumber(const QJsonValue& v)
{
    return v.isString() ? v.toString() : QString::number(jsonWhole(v));
}

// The whole text has to be a decimal integer: "500" gives 500, while "500 pcs", empty text and a
// number too big for int give 0.
int decimalValue(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

// Blank text, text that is not a whole number and overflow all give 0, so a cleared port field in
// hideEvent counts as port 0.
int intOfText(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().isEmpty() ? 0 : text.toInt(&ok, 10);
    return ok ? v : 0;
}

// Rounds to the nearest integer, halves to the even neighbour, saturating at the int range.
int roundHalfEven(double v)
{
    // NaN is the one value that differs from itself; it has to be caught here because it would
    // pass both limit tests below and reach the cast.
    if (!(v == v))
        return 0;
    // nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5
    // gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(v);
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

// Cuts towards zero where roundHalfEven rounds: 1234.9 gives 1234 and -1.9 gives -1. NaN gives 0
// and values beyond int stop at its limits.
int truncToInt(double v)
{
    if (!(v == v))
        return 0;
    const double t = std::trunc(v);
    if (t >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (t <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(t);
}

qint64 nowUnixSeconds()
{
    return static_cast<qint64>(PanelState::panelUnixTime());
}

// The text is converted to Latin-1, so characters outside that set are not kept. With secret set,
// the permissions asked for are read and write for the owner alone; otherwise an empty set is
// passed on.
bool writeLatin1File(const QString& path, const QString& text, bool secret)
{
    return FileWriter::write(path, text.toLatin1(), nullptr,
                             secret ? QFileDevice::ReadOwner | QFileDevice::WriteOwner : QFileDevice::Permissions());
}

// Replaces the value that follows "key": (a number, or the characters between the quotes
// of a string) in a JSON text; a missing key leaves the text as it is.
void replaceMember(QString& text, const QString& key, const QString& value, bool quoted)
{
    const QString pattern = QLatin1Char('"') + key + QLatin1Char('"');
    // The quotes are part of the search, so "Date" does not match inside "OrderDate". The first
    // match in the text is the one used, at whatever depth it stands.
    const int at = text.indexOf(pattern);
    if (at < 0)
        return;
    int i = at + pattern.size();
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // A match with no colon after it is a value and not a key; the text is then left alone and no
    // later match is tried.
    if (i >= text.size() || text.at(i) != QLatin1Char(':'))
        return;
    ++i;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (quoted) {
        if (i >= text.size() || text.at(i) != QLatin1Char('"'))
            return;
        const int end = text.indexOf(QLatin1Char('"'), i + 1);
        if (end < 0)
            return;
        // Just the characters between the quotes are exchanged, so the value stays a JSON string.
        text.replace(i + 1, end - i - 1, value);
    } else {
        // Runs over the characters a JSON number can hold: in "12.5e+3," the scan ends at the
        // comma. If nothing was passed, as with null or a quoted value, the text stays as it is.
        int end = i;
        while (end < text.size()
               && (text.at(end).isDigit() || text.at(end) == QLatin1Char('-') || text.at(end) == QLatin1Char('+')
                   || text.at(end) == QLatin1Char('.') || text.at(end) == QLatin1Char('e')
                   || text.at(end) == QLatin1Char('E')))
            ++end;
        if (end == i)
            return;
        text.replace(i, end - i, value);
    }
}

// Removes every plain file directly inside the folder (names beginning with a dot and
// subfolders stay).
void removeWaitingReports(const QString& folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    // Counted for the log alone; a file that cannot be removed is passed over and the job load
    // goes on.
    int removed = 0;
    for (const QFileInfo& fi : files)
        if (QFile::remove(fi.filePath()))
            ++removed;
    qDebug() << "production reports removed:" << removed << "of" << files.size();
}

} // namespace

formTabProducounter::formTabProducounter(QWidget* parent)
    : QTabWidget(parent)
    , formUi(new Ui::formTabProducounter)
{
    // The static makes the registration run once however many of these widgets are built. It comes
    // before setupUi, which may look up pictures from that resource.
    static const bool pictures = [] {
        Q_INIT_RESOURCE(production);
        return true;
    }();
    Q_UNUSED(pictures);
    formUi->setupUi(this);
    // The stop tab shows what lies within the tab widget: the label of the stop timers the
    // form parks beyond it is only read.
    formUi->stopmachine->setProperty("designedSize", size());

    // These members are shortcuts to widgets that setupUi created as children of this widget. They
    // own nothing and must not be deleted through these pointers.
    orderIdEdit = formUi->mivoESOrdID;
    wareNameEdit = formUi->mivoESWhareName;
    wareIdEdit = formUi->mivoESWhareID;
    mouldIdEdit = formUi->mivoESMoldID;
    resinTypeCombo = formUi->mivoComboBox;
    datasetDescriptionLabel = formUi->productionDatasetDescription;
    materialLabel = formUi->material;
    lotIdLabel = formUi->lotIDCode;
    customerNameLabel = formUi->customerName;
    vncPortEdit = formUi->ed_I_VNCsPort;
    tunnelPortEdit = formUi->ed_I_TUNNPORT;

    connect(formUi->listUsers, &QListWidget::currentRowChanged, this, &formTabProducounter::stopTimersChoosed);
    connect(formUi->startButton, &QPushButton::clicked, this, &formTabProducounter::startStopPressed);
    connect(formUi->stopButton, &QPushButton::clicked, this, &formTabProducounter::stopStopPressed);
    connect(formUi->mivoComboBox, &QComboBox::currentTextChanged, this, &formTabProducounter::resinTypeChanged);
    connect(formUi->pbVinoPref, &QPushButton::clicked, this, &formTabProducounter::on_pbVinoPref_released);
    connect(formUi->chat_id, &QLineEdit::editingFinished, this, &formTabProducounter::contentsEditingFinished);
    connect(formUi->bot_token, &QLineEdit::editingFinished, this, &formTabProducounter::contentsEditingFinished);
    connect(formUi->mivoESIDNum, &Mivo::Widgets::EditString::stringVariableValueChanged, this,
            &formTabProducounter::machine_ser_num_changed);
    connect(this, &QTabWidget::currentChanged, this, &formTabProducounter::on_event_joblist);
    connect(formUi->mivoCBRAbCloud, &QAbstractButton::toggled, this, &formTabProducounter::abClavoraChnaged);
    connect(formUi->mivoCBJsonAl, &QAbstractButton::toggled, this, &formTabProducounter::abClavoraChnaged);

    // The first stop timer's widget supplies both the store and the base index. The rest of the
    // page counts on consecutive variables: base to base + 10 are the eleven reasons' seconds,
    // base + 11 is the time of the last press. With base 200 that is 200 to 210 and 211. A missing
    // store or a negative index turns the stop storage off.
    sharedStore = formUi->p_TotStopTimer01->dataStore();
    stopTimerBase = formUi->p_TotStopTimer01->variableIndex();

    // The two clocks are held as replaceable functions: wallClock supplies dates to show and
    // store, monotonicMs measures durations.
    wallClock = [] { return QDateTime::currentDateTime(); };
    monotonicMs = [] {
        // Started at the first call, so the value counts from then. It has no meaning by itself;
        // elapsedStopSeconds uses the difference of two readings.
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
    stopTimer = new QTimer(this);
    stopTimer->setObjectName(QStringLiteral("stopTimer"));
    connect(stopTimer, &QTimer::timeout, this, &formTabProducounter::refreshStopTimers);
    // A stop still running when the program ends is ended with it.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &formTabProducounter::closeRunningStop);
    stopStartTime = 0;
    stopNowTime = 0;

    formUi->listUsers->setCurrentRow(0);
    // setCurrentRow signals just when the row changes, so the totals are computed here directly in
    // case row 0 was current already.
    stopTimersChoosed(0);

    const qint64 lastPress = (sharedStore && stopTimerBase >= 0)
        ? static_cast<qint64>(sharedStore->getValueAsUInt(stopTimerBase + 11)) : 0;
    // No stop recorded yet (0): no date, rather than the first day of 1970.
    formUi->labelDateStart->setText(lastPress > 0 ? dateText(QDateTime::fromSecsSinceEpoch(lastPress)) : QString());
    // One time is stored for both presses, start first and then stop over it, so after a restart
    // the two labels can only show the same date.
    formUi->labelDateStop->setText(formUi->labelDateStart->text());

    operatingTimer = new QTimer(this);
    operatingTimer->setObjectName(QStringLiteral("operatingTimer"));
    connect(operatingTimer, &QTimer::timeout, this, &formTabProducounter::updateOperatingTime);
    operatingTimer->start(1000);

    automaticRunning = false;
    // Hidden but still in use: updateOperatingTime reads this label's text every second to work
    // out the value it shows.
    formUi->mivoLbMA->hide();

    resinType = formUi->mivoComboBox->currentText();

    const QString folder = jobFolder();
    jobFolderModel = new QFileSystemModel(this);
    jobFolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Files);
    jobFolderModel->setRootPath(folder);
    // A job file needs an underscore in its name and the suffix .json. loadJsonRecipe appends
    // ".loaded" to a loaded file, which takes it out of this view.
    jobFolderModel->setNameFilters({QStringLiteral("*_*.json")});
    // Without this the model would show files that miss the filter greyed out instead of leaving
    // them out.
    jobFolderModel->setNameFilterDisables(false);

    QTreeView* view = formUi->lwDisk;
    view->setModel(jobFolderModel);
    view->setAnimated(true);
    view->setIndentation(20);
    view->setSortingEnabled(true);
    view->sortByColumn(1, view->header()->sortIndicatorOrder());
    // The view has to be rooted at the folder's index, otherwise it would list the file system
    // from the top.
    view->setRootIndex(jobFolderModel->index(folder));
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    view->show();
    // Columns 1 and 2 of a QFileSystemModel are size and type; the name and the modification date
    // stay.
    view->hideColumn(1);
    view->hideColumn(2);
    view->setColumnWidth(0, 225);
    connect(view, &QTreeView::clicked, this, &formTabProducounter::recipeSelected);

    // This follows later changes of the box; the state at the moment of showing is set in
    // showEvent.
    connect(formUi->mivoCBJsonAl, &QAbstractButton::toggled, formUi->frameJsonProd, &QWidget::setVisible);
    connect(formUi->pbRecipeJSON, &QPushButton::clicked, this, &formTabProducounter::loadJsonRecipe);
    connect(formUi->pbDeleteJSON, &QPushButton::clicked, this, &formTabProducounter::deleteJsonRecipe);

    // One box serves the whole page, so each use sets its text, icon and buttons again before it
    // is run.
    messageBox.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
    messageBox.setStyleSheet(QStringLiteral(
        "QMessageBox{background-color: rgb(192, 192, 192); border-top-left-radius: 1px; "
        "border-top-right-radius: 1px;border-bottom-left-radius: 1px; border-bottom-right-radius: 1px; "
        "border: 1px solid rgb(0, 0, 0);}"));
    messageBox.hide();

    formUi->lbJsonCode->setText(tr("Json unique code = ") + uniqueJsonCode);

    // A plain object without a Qt parent, so the destructor deletes it; the model next to it
    // belongs to this widget.
    jobInfoLines = new QStringList;
    jobInfoModel = new QStandardItemModel(this);
    formUi->lvJson->hide();

    // The order here is not that of the state numbers: pbInattivita has index 0 but stands for
    // state 5. Code that goes by state number builds its own table, as in mayPress and
    // enterMachineState.
    stateButtons[0] = pbInattivita = formUi->pbInattivita;
    stateButtons[1] = pbCambioStampo = formUi->pbCambioStampo;
    stateButtons[2] = pbAvviamento = formUi->pbAvviamento;
    stateButtons[3] = pbProduzione = formUi->pbProduzione;
    stateButtons[4] = pbAllarme = formUi->pbAllarme;
    // 670 is the closed end of the slide in startAnimatePanel, which takes an x of 1 as open. The
    // positions here and there must stay the same.
    formUi->frameClavora->move(670, 30);
    clavoraPanel = formUi->frameClavora;

    // The page's own refresh runs while the page is shown.
    pageTimer = new QTimer(this);
    pageTimer->setObjectName(QStringLiteral("pageTimer"));
    pageTimer->setInterval(500);
    connect(pageTimer, &QTimer::timeout, this, &formTabProducounter::pageTimerRefresh);

    // Connected to toggled and not to clicked, so that setChecked calls from enterMachineState and
    // applyMachineState run the same handlers as a press.
    connect(pbInattivita, &QAbstractButton::toggled, this, &formTabProducounter::changedInattivita);
    connect(pbCambioStampo, &QAbstractButton::toggled, this, &formTabProducounter::changedCambioStampo);
    connect(pbAvviamento, &QAbstractButton::toggled, this, &formTabProducounter::changedAvviamento);
    connect(pbProduzione, &QAbstractButton::toggled, this, &formTabProducounter::changedProduzione);
    connect(pbAllarme, &QAbstractButton::toggled, this, &formTabProducounter::changedAllarme);
    connect(formUi->pbConfirmReal, &QAbstractButton::clicked, this, &formTabProducounter::pressedConfirm);
    connect(formUi->pbAnnulla, &QAbstractButton::clicked, this, &formTabProducounter::pressedAnnulla);
    connect(formUi->pbShowPanel, &QAbstractButton::clicked, this, &formTabProducounter::startAnimatePanel);

    // An operator's press of these buttons is a command sent to the controller: it needs a
    // level that may send it. The main window's own moves check the state buttons with
    // setChecked and press nothing, so they work whoever is signed in.
    PressGate::install(this,
                       {pbInattivita, pbCambioStampo, pbAvviamento, pbProduzione, pbAllarme, formUi->startButton,
                        formUi->stopButton, formUi->pbConfirmReal, formUi->pbAnnulla},
                       [this](QAbstractButton* button) { return mayPress(button); });
    // The engineer's settings of the last tab (the remote desktop's set-up among them): a
    // touch below the engineer's level says why, also on one left enabled as the session ended.
    for (QWidget* field : engineerFields())
        field->installEventFilter(this);

    // The panel needs both settings on; with one of them off clavoraEnabled is false. showEvent
    // and abClavoraChnaged apply the same rule.
    if (sharedStore) {
        clavoraEnabled = sharedStore->getValueAsBool(formUi->mivoCBRAbCloud->variableIndex())
            && sharedStore->getValueAsBool(formUi->mivoCBJsonAl->variableIndex());
    }
    if (sharedStore && stopTimerBase >= 0) {
        // The stop totals follow the controller's timers; the last stop's date is the
        // controller's once it has reported it (unless a stop was made here meanwhile).
        std::vector<int> timers;
        for (int k = 0; k <= 10; ++k)
            timers.push_back(stopTimerBase + k);
        // After the page's own handling of a change (a stop it ends writes its timer).
        StoreWatch::followIndices(this, *sharedStore, timers, [this] {
            QTimer::singleShot(0, this, [this] {
                // The stored time must not be read back during a stop. refreshStopTimers writes
                // base plus elapsed: with base 100 and 5 s gone the store holds 105, and taking
                // that as the new base would show 110.
                if (!stopRunning())
                    stopTimersChoosed(std::max(0, formUi->listUsers->currentRow()));
            });
        }, StoreWatch::Later);
        const std::string lastStop = sharedStore->getDescription(stopTimerBase + 11).name;
        // The label's text is kept so that the callback can tell whether a stop was made here in
        // the meantime; if so, that newer date wins over the controller's.
        const QString shownAtStart = formUi->labelDateStart->text();
        StoreWatch::whenKnown(this, *sharedStore, {lastStop}, [this, shownAtStart] {
            if (stopRunning() || formUi->labelDateStart->text() != shownAtStart)
                return;
            const qint64 lastPress = static_cast<qint64>(sharedStore->getValueAsUInt(stopTimerBase + 11));
            formUi->labelDateStart->setText(lastPress > 0 ? dateText(QDateTime::fromSecsSinceEpoch(lastPress))
                                                          : QString());
            formUi->labelDateStop->setText(formUi->labelDateStart->text());
        });
        // The machine state buttons follow the controller's state while the page is shown.
        // A state the page wrote itself, or one the operator is choosing, is left alone.
        StoreWatch::follow(this, *sharedStore, {kStateVariable}, [this] {
            QTimer::singleShot(0, this, [this] {
                // A hidden page can skip this, since showEvent calls applyMachineState when it
                // comes into view. The comparison leaves out the echo of a state this page has
                // just written.
                if (isVisible() && requestedState == 0
                    && sharedStore->getValueAsInt(kStateVariable) != machineState)
                    applyMachineState();
            });
        }, StoreWatch::Later);
    }
}

formTabProducounter::~formTabProducounter()
{
    // Has to come before formUi is deleted, because it reads the stop button and writes the labels
    // through it.
    closeRunningStop();
    // This frees the struct of pointers; the widgets themselves are children of this tab widget
    // and go with it.
    delete formUi;
    delete jobInfoLines;
}

// ---- job-list request ---------------------------------------------------------------------

void formTabProducounter::on_event_joblist(int tab)
{
    // Tab indexes start at 0, so this is the fourth tab.
    if (tab == 3)
        emit joblist_request_event();
}

int formTabProducounter::getJsonProdData()
{
    // The date of the last job file whose name contained its own Date value. readJob sets it on a
    // mere selection too, before anything is loaded.
    return static_cast<int>(jobTime);
}

// ---- job list -----------------------------------------------------------------------------

bool formTabProducounter::isCycleRunning() const
{
    return (statusFlags & (StatusAutomatic | StatusSemiAutomatic)) != 0;
}

void formTabProducounter::setLoadButton(bool enabled, const QString& text)
{
    formUi->pbRecipeJSON->setEnabled(enabled);
    formUi->pbRecipeJSON->setText(text);
}

// Each error is added to the list, while the button shows the latest one. loadJsonRecipe later
// takes that caption as the reason for its refusal, so the caption is more than decoration.
void formTabProducounter::recordJobError(const QString& text)
{
    setLoadButton(false, text);
    jobInfoLines->append(text);
}

void formTabProducounter::setRecipePage(const QString& name)
{
    emit recipeChosen(name);
}

void formTabProducounter::recipeSelected(const QModelIndex& index)
{
    // Cleared before the sender is checked, so a call that did not come from the lwDisk view
    // leaves no job selected, and a later load or delete finds an empty path.
    jobFilePath.clear();
    formUi->pbDeleteJSON->hide();
    jobInfoLines->clear();
    jobInfoModel->clear();

    auto* view = qobject_cast<QTreeView*>(sender());
    if (!view || view->objectName() != QLatin1String("lwDisk"))
        return;

    // The click may land in another column of the row; column 0 is the one that names the file.
    jobFilePath = jobFolderModel->filePath(index.sibling(index.row(), 0));
    readJob(jobFilePath, false);
}

// Reads and checks a job, fills the job members and labels, and returns whether it may be loaded.
// jobCheckMask collects the passes: 0x01 customer, 0x02 machine, 0x04 recipe, 0x08 order code,
// 0x10 date, 0x20 description or none needed, 0x40 extra data. The first six make 0x3F, all seven
// 0x7F. Once the extra data has passed, a failed check does not end the reading, so the operator
// sees the whole list of errors.
bool formTabProducounter::readJob(const QString& path, bool atLoad)
{
    jobInfoLines->clear();
    jobInfoModel->clear();
    const QString fileName = QFileInfo(path).fileName();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A selection that cannot be read passes without a message; a load needs the reason in the
        // button's caption, from where loadJsonRecipe shows it.
        if (atLoad)
            setLoadButton(false, tr("Job file not readable"));
        return false;
    }
    const QByteArray content = file.readAll();
    if (content.isEmpty()) {
        if (atLoad)
            setLoadButton(false, tr("Job file empty"));
        return false;
    }

    // Sent on a selection, not on the second read of a load, and not while the order is already
    // closed (state 5).
    if (!atLoad && clavoraEnabled && machineState != 5)
        emit messageFrameRequested();

    QJsonParseError error;
    // A text that does not parse gives an empty document, so the lookups below yield empty
    // objects; the error itself is examined after the members have been reset.
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    const QJsonObject job = doc.object();
    const QJsonObject variables = job.value(QStringLiteral("Variables")).toObject();
    QJsonObject extra = job.value(QStringLiteral("ExtraDataSet")).toObject();
    jobCheckMask = 0;
    jobExtraData = QJsonObject();

    if (error.error != QJsonParseError::NoError) {
        file.close();
        setLoadButton(false, error.errorString());
        formUi->pbDeleteJSON->show();
        return false;
    }

    // The extra data comes first, with the mask still 0, so after the preview the mask is exactly
    // 0x40 or the check failed. checkVarsAndSend has by then put the reason on the button, and the
    // rest of the job is not examined.
    if (!extra.isEmpty()) {
        checkVarsAndSend(&extra);
        if (jobCheckMask != 0x40) {
            file.close();
            formUi->pbRecipeJSON->setEnabled(false);
            formUi->pbDeleteJSON->show();
            formUi->lvJson->hide();
            return false;
        }
        jobExtraData = extra;
    }

    // The texts set on the labels are collected here as well and are put ahead of the error lines
    // at the end, so the list begins with the job and finishes with what is wrong.
    QStringList summary;
    auto setSummary = [&summary](QLabel* label, const QString& text) {
        label->setText(text);
        summary.append(text);
    };

    // Customer.
    const QString customer = jsonTextOrNumber(job.value(QStringLiteral("Customer")));
    // Both sides are compared as text: a JSON 12 and a JSON "12" match a stored 12, while "012"
    // does not. Without a store the expected number is 0.
    const QString plantCustomer = QString::number(sharedStore ? sharedStore->getValueAsInt("CustomerID") : 0);
    if (customer != plantCustomer)
        recordJobError(tr("Cust.Err.") + customer + QStringLiteral("<>") + plantCustomer);
    else
        jobCheckMask |= 0x01;

    // Cleared first, so that a "NO RESET" from a job selected earlier cannot carry over to this
    // one.
    jobMessage.clear();
    if (job.value(QStringLiteral("Msg2machine")).isString())
        jobMessage = job.value(QStringLiteral("Msg2machine")).toString();

    setSummary(formUi->lbIdCliente, tr("Customer ID = ") + customer);

    // Machine: "Machine Id", or the writer's "Machine ID" when that is all the file has.
    QJsonValue machineValue = job.value(QStringLiteral("Machine Id"));
    if (machineValue.isUndefined())
        machineValue = job.value(QStringLiteral("Machine ID"));
    const QString machine = jsonTextOrNumber(machineValue);
    setSummary(formUi->lbIdMacchina, tr("Machine ID = ") + machine);
    // Machine 0 marks a job without a fixed machine number. It still has to equal the stored
    // IDJsonApp to earn its bit; the flag changes which details are asked for and shown further
    // down.
    jobMachineZero = machine == QLatin1String("0");
    const QString plantMachine = QString::number(sharedStore ? sharedStore->getValueAsInt("IDJsonApp") : 0);
    if (machine != plantMachine)
        recordJobError(tr("Cod.Mac.Err.") + machine + QStringLiteral("<>") + plantMachine);
    else
        jobCheckMask |= 0x02;

    // Order date.
    const int date = jsonWhole(job.value(QStringLiteral("Date")));
    // Ties the content to the file name: a Date of 1700000000 needs a name such as
    // "A_1700000000.json". On a mismatch jobTime keeps the value of an earlier job.
    if (!fileName.contains(QString::number(date))) {
        recordJobError(tr("Order Date Err."));
    } else {
        jobCheckMask |= 0x10;
        jobTime = date;
    }
    setSummary(formUi->ldDataOrdine,
               tr("Order Date = ") + QDateTime::fromSecsSinceEpoch(date).toString(Qt::TextDate));

    // Mould recipe. A name that would leave the recipe folder counts as missing.
    const QString recipe = jsonText(variables.value(QStringLiteral("RecipesName")));
    setSummary(formUi->lbNomeRicetta, tr("Recipe Name = ") + recipe);
    // The job names the recipe with or without its suffix: only a last ".MOULD" is one.
    const QString recipeName = Recipes::withoutType(recipe, QStringLiteral("MOULD"));
    const QString recipePath = QDir::currentPath() + QStringLiteral("/recipes/") + recipeName + QStringLiteral(".MOULD");
    qDebug() << "job recipe:" << recipePath;
    // Separators are looked for in the name as the job wrote it, ".." in the name without its
    // suffix. Either one makes the recipe count as missing before the disk is asked.
    const bool safeName = !recipe.contains(QLatin1Char('/')) && !recipe.contains(QLatin1Char('\\'))
        && recipeName != QLatin1String("..");
    const bool present = safeName && (QFileInfo(recipePath).isFile() || keepsCurrentMould(recipeName));
    if (!present) {
        recordJobError(tr("Recipe Missing"));
        jobRecipeName.clear();
    } else {
        // "current" and "ignore" get here without a recipe file. The name is announced already on
        // a selection, and loadJsonRecipe announces it again.
        jobCheckMask |= 0x04;
        jobRecipeName = recipeName;
        setRecipePage(jobRecipeName);
    }

    // Order code.
    const QString order = jsonText(variables.value(QStringLiteral("OrderCode")));
    jobOrderCode = order;
    if (!fileName.contains(order))
        recordJobError(tr("Order Code Err."));
    else
        jobCheckMask |= 0x08;
    setSummary(formUi->lbCodiceCommessa, tr("Order Code = ") + order);

    // Pieces: a decimal string or a number.
    auto pieces = [](const QJsonValue& v, int& into) {
        // The text returned is for showing and the number goes into the job: "500" gives both,
        // while "abc" is shown as it is and counts as 0.
        if (v.isString()) {
            into = decimalValue(v.toString());
            return v.toString();
        }
        into = jsonWhole(v);
        return QString::number(into);
    };
    setSummary(formUi->lbPezziCommessa,
               tr("Order Pcs = ") + pieces(variables.value(QStringLiteral("OrderPiecesNum")), jobOrderPieces));
    setSummary(formUi->lbPezziLotto,
               tr("BoxParts= ") + pieces(variables.value(QStringLiteral("LotPieceNum")), jobLotPieces));
    formUi->lbPezziLotto->setVisible(!jobMachineZero);
    const QString waste = jsonText(variables.value(QStringLiteral("ConsWasteNum")));
    jobMaxWaste = decimalValue(waste);
    setSummary(formUi->lbPezziScarti, tr("Waste Pcs = ") + waste);

    // For machine 0 without extra data the customer bit is granted even on a mismatch, but
    // WhareDescr has to be a string. If the other checks passed with a wrong customer the mask is
    // 0x1E; 0x20 and 0x01 bring it to 0x3F. The customer and machine labels are reused for
    // description and priority.
    if (jobMachineZero && extra.isEmpty()) {
        const QJsonValue descr = variables.value(QStringLiteral("WhareDescr"));
        jobDescription.clear();
        if (descr.isString()) {
            jobDescription = descr.toString();
            jobCheckMask |= 0x20;
        }
        jobCheckMask |= 0x01;
        setSummary(formUi->lbIdCliente, tr("Job Descr. = ") + jobDescription);
        jobPriority = jsonText(variables.value(QStringLiteral("Priority")));
        setSummary(formUi->lbIdMacchina, tr("Priority = ") + jobPriority);
    } else {
        jobCheckMask |= 0x20;
    }

    const QString stopWaste = jsonText(variables.value(QStringLiteral("StopWaste")));
    // The flag is set by the text "true" in exactly this spelling; other texts and a JSON boolean
    // leave it off. The same holds for the two flags below.
    jobStopWaste = stopWaste == QLatin1String("true");
    setSummary(formUi->lbStopScarti, tr("Stop by waste = ") + stopWaste);
    const QString stopLot = jsonText(variables.value(QStringLiteral("StopLot")));
    jobStopLot = stopLot == QLatin1String("true");
    setSummary(formUi->lbStopLotto, tr("Stop by lot = ") + stopLot);
    const QString stopOrder = jsonText(variables.value(QStringLiteral("StopOrder")));
    jobStopOrder = stopOrder == QLatin1String("true");
    setSummary(formUi->lbStopCommessa, tr("Stop by order = ") + stopOrder);

    *jobInfoLines = summary + *jobInfoLines;

    // A job with extra data needs its mould recipe as much as one without.
    bool loadable = false;
    // A running cycle overrides the checks: the job is refused even if every bit is set, and the
    // caption then names the cycle and not an earlier error.
    if (isCycleRunning()) {
        setLoadButton(false, tr("Cycle running!"));
    } else {
        // Without extra data the mask must be exactly 0x3F. With it the extra data's bit is needed
        // too, so all seven must be there: 0x7F.
        loadable = (jobCheckMask == 0x3F && extra.isEmpty())
            || (!extra.isEmpty() && (jobCheckMask & 0x7F) == 0x7F);
        if (loadable) {
            // This replaces any error caption left from the checks above, such as a customer
            // mismatch that machine 0 is allowed.
            setLoadButton(true, tr("Load Production"));
        } else {
            // The caption is left alone, so it goes on showing the last error recorded. The delete
            // button offers to remove a job that cannot be loaded.
            formUi->pbRecipeJSON->setEnabled(false);
            formUi->pbDeleteJSON->show();
        }
    }

    // Just checkVarsAndSend sets this bit, so the list appears for jobs whose extra data has
    // passed, with the previews and errors gathered so far.
    if (jobCheckMask & 0x40) {
        for (const QString& line : *jobInfoLines)
            jobInfoModel->appendRow(new QStandardItem(line));
        formUi->lvJson->setModel(jobInfoModel);
        formUi->lvJson->show();
        formUi->lvJson->raise();
    } else {
        formUi->lvJson->hide();
    }
    return loadable;
}

bool formTabProducounter::keepsCurrentMould(const QString& recipe)
{
    // "current" and "ignore", exactly as a job file writes them (never translated), keep the
    // mould loaded now; a name that merely holds them is a recipe like any other.
    return recipe == QLatin1String("current") || recipe == QLatin1String("ignore");
}

void formTabProducounter::reportJobFailure(const QString& reason)
{
    qDebug().noquote() << "job not loaded:" << reason;
    messageBox.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
    messageBox.setText(tr("Clavora Recipe NOT loaded!") + QLatin1Char('\n') + reason);
    messageBox.setInformativeText(tr("Press OK to proceed."));
    messageBox.setIcon(QMessageBox::Warning);
    messageBox.setStandardButtons(QMessageBox::Ok);
    ModalBox::exec(messageBox);
}

// Loads the selected job in a fixed order: read again, build and check both batches, load the
// mould recipe, write the batches, set the labels, clear the history and old reports, rename the
// file. A refusal up to the checks leaves the controller's values alone; one during the writing
// ends the load there, with the steps before it done and the job file under its old name.
void formTabProducounter::loadJsonRecipe()
{
    if (isCycleRunning())
        return;
    // A job load is the operator's request: below its level the gate's refusal is all that
    // happens (nothing is read again, written, sent, cleared, removed or renamed).
    if (sharedStore && !WriteGate::mayChange(*sharedStore, tr("Load Production")))
        return;

    // The whole job is read and checked again before anything is written: the file may
    // have changed since it was selected.
    const bool loadable = !jobFilePath.isEmpty() && readJob(jobFilePath, true);
    // readJob leaves its reason in the button's caption, which makes the caption the refusal text.
    // It has to be fetched before something else sets it.
    const QString refusal = formUi->pbRecipeJSON->text();
    formUi->pbRecipeJSON->setEnabled(false);
    if (!loadable) {
        formUi->pbDeleteJSON->show();
        reportJobFailure(refusal);
        return;
    }

    // The job's own values in one batch, checked before the recipe is loaded: a job the gate
    // would refuse loads nothing.
    const bool resets = !jobMessage.contains(QLatin1String("NO RESET"));
    // Flags go in as 0 or 1. Filling the batch sends nothing; it is written further down, after
    // the checks and the recipe.
    WriteGate::Batch values;
    values.setText("OrderIDCode", jobOrderCode.toUtf8().toStdString());
    values.set("SCntGodLot", jobLotPieces);
    values.set("SCntGodPrd", jobOrderPieces);
    values.set("SMaxCnsWst", jobMaxWaste);
    values.set("MSStpCWstP", jobStopWaste ? 1 : 0);
    values.set("MSAlrLotRch", jobStopLot ? 1 : 0);
    values.set("MSAlrPrdRch", jobStopOrder ? 1 : 0);
    if (!jobExtraData.isEmpty()) {
        // readJob left this bit set, so it is cleared to show whether this second pass succeeds.
        // The mask is used here as checkVarsAndSend's return value.
        jobCheckMask &= ~0x40u;
        checkVarsAndSend(&jobExtraData, &values);
        if (!(jobCheckMask & 0x40)) {
            formUi->pbDeleteJSON->show();
            reportJobFailure(tr("Extra data not written completely: ") + formUi->pbRecipeJSON->text());
            return;
        }
    }
    // The operator's load asks the controller for the resets, sent also when unchanged.
    WriteGate::Batch requests;
    // A job whose message contains "NO RESET" skips these requests, and further down the reset of
    // OrderKWhCons and the clearing of the cycle history.
    if (resets) {
        for (const char* request : {"HMI_ReqPrdRes", "HMI_ReqPrdPcsG", "HMI_ReqLotRes", "HMI_ReqPrdPcsW"}) {
            requests.set(request, 1);
            // The mark goes on the last change in the list, so it has to follow directly on the
            // set it belongs to.
            requests.changes.back().momentary = true;
        }
    }
    // The same origin is used for the check here and the write below, so both are judged by the
    // same rules.
    WriteGate::Who job;
    job.origin = WriteGate::Origin::Job;
    if (sharedStore) {
        // Both batches are checked before the recipe is touched; otherwise a refused reset would
        // be noticed with the new mould already loaded.
        for (const WriteGate::Batch* batch : {&values, &requests}) {
            const WriteGate::Result checked = WriteGate::check(*sharedStore, *batch, job);
            if (!checked.ok) {
                formUi->pbDeleteJSON->show();
                reportJobFailure(checked.refusal);
                return;
            }
        }
    }

    bool ok = true;
    // With "current" or "ignore" the mould stays loaded, and the job continues with its own
    // values.
    if (!keepsCurrentMould(jobRecipeName)) {
        setRecipePage(jobRecipeName);
        // loadingRecipe(0) and loadingRecipe(1) bracket the load. The second is sent after a
        // failure too, so that a receiver is not left waiting.
        emit loadingRecipe(0);
        // The signal's return value is the receiver's answer. With nothing connected it is false,
        // which ends the job as a failed recipe load.
        ok = !jobRecipeName.isEmpty() && emit loadMouldRecipe(jobRecipeName);
        if (currentWidget())
            currentWidget()->setFocus();
        emit loadingRecipe(1);
    }
    if (!ok) {
        reportJobFailure(tr("Recipe not loaded: ") + jobRecipeName);
        return;
    }

    if (sharedStore) {
        // A step the gate refuses ends the load there, and is shown.
        Mivo::DataStore& s = *sharedStore;
        QString why;
        // Values come before requests, so the resets are asked for once the new order's targets
        // have been written.
        for (const WriteGate::Batch* batch : {&values, &requests}) {
            const WriteGate::Result written = WriteGate::write(s, *batch, job);
            if (!written.ok) {
                formUi->pbDeleteJSON->show();
                reportJobFailure(written.refusal);
                return;
            }
        }
        // The order's energy figure is the panel's own.
        if (resets && !WriteGate::signal(s, "OrderKWhCons", 0, &why)) {
            reportJobFailure(why);
            return;
        }
    }
    // The extra data's labels.
    if (!jobExtraData.isEmpty())
        checkVarsAndSend(&jobExtraData, nullptr, true);

    if (resets)
        emit clearCycleHistory();

    uniqueJsonCode = QStringLiteral("json");

    // The path is relative to the current directory. The plain files there go whatever their
    // suffix, not just the .json ones.
    removeWaitingReports(QStringLiteral("./production"));

    const QString loaded = jobFilePath + QStringLiteral(".loaded");
    // QFile::rename does not overwrite, so the leftover of an earlier load of the same file has to
    // be removed first.
    if (QFile::exists(loaded))
        QFile::remove(loaded);
    qDebug() << "job file renamed:" << QFile::rename(jobFilePath, loaded);

    messageBox.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
    messageBox.setText(tr("Clavora Recipe loaded!"));
    messageBox.setInformativeText(tr("Press OK to proceed."));
    messageBox.setIcon(QMessageBox::Information);
    messageBox.setStandardButtons(QMessageBox::Ok);
    ModalBox::exec(messageBox);

    formUi->lvJson->hide();
    update();
}

void formTabProducounter::deleteJsonRecipe()
{
    // Removing a job file is the operator's: a guest's press changes nothing.
    if (sharedStore && !WriteGate::mayChange(*sharedStore, tr("Delete Production")))
        return;
    // Hidden again before the path is checked. readJob shows the button for a job that cannot be
    // loaded.
    formUi->pbDeleteJSON->hide();
    if (jobFilePath.isEmpty())
        return;
    qDebug() << "job file removed:" << QFile::remove(jobFilePath);
    formUi->lvJson->hide();
}

// ---- job data check and transfer ----------------------------------------------------------

void formTabProducounter::checkVarsAndSend(QJsonObject* jobj, WriteGate::Batch* batch, bool setLabels)
{
    // batch: the values go into it (the caller writes them through the gate); setLabels: the
    // job's information labels are set; neither: a preview in the job's information lines.
    const bool write = batch || setLabels;
    // Returns without setting 0x40. The callers test for empty extra data first, so an empty
    // object does not turn into a failed check.
    if (!jobj || jobj->isEmpty())
        return;
    struct JobLabel {
        QLabel* label;
        const char* prefix;
    };
    // These keys are job information and not store variables. The prefixes are marked for
    // translation here and translated by tr when a label is set.
    const JobLabel labels[] = {
        {formUi->productionDatasetDescription, QT_TR_NOOP("ProductionDatasetDescription:")},
        {formUi->material, QT_TR_NOOP("Material:")},
        {formUi->lotIDCode, QT_TR_NOOP("JobDescription:")},
        {formUi->customerName, QT_TR_NOOP("CustomerName:")},
    };

    // The first entry that does not fit ends the pass, so bit 0x40 below means that the whole
    // object was accepted. Entries filled into the batch before a failure do no harm: the caller
    // drops the batch unwritten.
    for (auto it = jobj->constBegin(); it != jobj->constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        // A value is taken only in a form that fits its target: a number (or a text holding
        // one) for a number, true/false (or 1/0) for a flag, a text for a text.
        const bool isText = value.isString();
        const QString text = jsonText(value);
        bool numberOk = false;
        double number = 0.0;
        if (value.isDouble()) {
            number = value.toDouble();
            numberOk = std::isfinite(number);
        } else if (isText) {
            number = text.trimmed().toDouble(&numberOk);
            numberOk = numberOk && std::isfinite(number);
        }
        // A value that is not a number is set to 0, so an error message about it shows "=0.00".
        if (!numberOk)
            number = 0.0;
        // A flag may be a JSON boolean or the number 0 or 1. The text "1" counts as a number but
        // not as a flag.
        bool flagOk = value.isBool() || (value.isDouble() && (number == 0.0 || number == 1.0));
        const bool flag = value.isBool() ? value.toBool() : number == 1.0;
        const int whole = roundHalfEven(number);
        const QString numberText = QString::number(number, 'f', 2);
        const std::string name = key.toUtf8().toStdString();

        // Puts the error on the button and in the list, for example "Err.IMax " followed by the
        // key and "=120.00". The caller has to return after it, since this does not end the pass
        // itself.
        auto fail = [&](const char* why) {
            const QString msg = tr(why) + key + QLatin1Char('=') + numberText;
            setLoadButton(false, msg);
            jobInfoLines->append(msg);
        };
        auto preview = [&](const QString& shown) { jobInfoLines->append(key + QLatin1Char('=') + shown); };

        // Store variables come before labels, so a key that names a variable is never matched
        // against a label.
        if (sharedStore && sharedStore->hasVariable(name)) {
            const Mivo::VariableDescr descr = sharedStore->getDescriptionCopy(name);
            const int index = descr.index;
            // A job sets recipe values only: never a command or a counter of the controller.
            if (descr.recipeTypes.empty()) {
                fail(QT_TR_NOOP("Err.Var."));
                return;
            }
            if (descr.kind == Mivo::PLC_BOOL) {
                if (!flagOk) {
                    fail(QT_TR_NOOP("Err.Val."));
                    return;
                }
                // The same choice is made in each branch: fill the batch, or preview the value. In
                // the label pass neither happens and the entry is merely checked again.
                if (batch)
                    batch->set(index, flag ? 1 : 0);
                else if (!write)
                    preview(numberText);
            } else if (descr.kind == Mivo::PLC_STRING) {
                if (!isText) {
                    fail(QT_TR_NOOP("Err.Val."));
                    return;
                }
                if (batch)
                    batch->setText(index, text.toUtf8().toStdString());
                else if (!write)
                    preview(text);
            } else if (descr.strKindStr() != "0") {
                // Of the kinds other than "0", just "2" is taken, and as a text; the rest are
                // refused.
                if (descr.strKindStr() != "2") {
                    fail(QT_TR_NOOP("Err.Var."));
                    return;
                }
                if (!isText) {
                    fail(QT_TR_NOOP("Err.Val."));
                    return;
                }
                if (batch)
                    batch->setText(index, text.toUtf8().toStdString());
                else if (!write)
                    preview(text);
            } else if (!numberOk) {
                fail(QT_TR_NOOP("Err.Val."));
                return;
            } else if (descr.decimals <= 0) {
                // Without decimals the limits apply to the rounded value, the one that is stored:
                // with a limit of 100, 100.4 rounds to 100 and passes, while 100.6 becomes 101 and
                // is refused. A limit the store does not have is not tested.
                const bool hasMax = sharedStore->hasUpperLimit(index);
                const bool hasMin = sharedStore->hasLowerLimit(index);
                if (hasMax && whole > sharedStore->upperLimit(index).asInt()) {
                    fail(QT_TR_NOOP("Err.IMax "));
                    return;
                }
                if (hasMin && whole < sharedStore->lowerLimit(index).asInt()) {
                    fail(QT_TR_NOOP("Err.Imin "));
                    return;
                }
                if (batch)
                    batch->set(index, whole);
                else if (!write)
                    preview(numberText);
            } else {
                // With decimals the store keeps a scaled integer, and its limits are scaled too.
                // With two decimals the scale is 100: 12.349 becomes 1234.9 and is stored as 1234,
                // and an upper limit of 2000 stands for 20.00.
                const double scale = std::pow(10.0, descr.decimals);
                const bool hasMax = sharedStore->hasUpperLimit(index);
                const bool hasMin = sharedStore->hasLowerLimit(index);
                if (hasMax && number > sharedStore->upperLimit(index).asInt() / scale) {
                    fail(QT_TR_NOOP("dMax Err."));
                    return;
                }
                if (hasMin && number < sharedStore->lowerLimit(index).asInt() / scale) {
                    fail(QT_TR_NOOP("dmin Err."));
                    return;
                }
                if (batch)
                    batch->set(index, truncToInt(number * scale));
                else if (!write)
                    preview(numberText);
            }
            continue;
        }

        const JobLabel* match = nullptr;
        for (const JobLabel& l : labels) {
            // The key may contain the label's object name anywhere and in any case. The first
            // label in the table that matches is taken.
            if (key.contains(l.label->objectName(), Qt::CaseInsensitive)) {
                match = &l;
                break;
            }
        }
        // A key that is neither a variable nor a label refuses the whole job, so a misspelt name
        // is not passed over in silence.
        if (!match) {
            fail(QT_TR_NOOP("Kind Err."));
            return;
        }
        if (!isText) {
            fail(QT_TR_NOOP("Err.Val."));
            return;
        }
        // In the batch pass neither branch runs, so the labels wait for the separate pass after
        // the values have been written.
        if (setLabels)
            setJobLabel(match->label->objectName(), tr(match->prefix) + text);
        else if (!write)
            preview(text);
    }
    jobCheckMask |= 0x40;
}

void formTabProducounter::setJobLabel(const QString& objectName, const QString& text)
{
    for (QLabel* label : {formUi->productionDatasetDescription, formUi->material, formUi->lotIDCode,
                          formUi->customerName}) {
        if (label->objectName() != objectName)
            continue;
        // The signal goes out on a real change only, so loading the same job data again causes no
        // label traffic.
        if (label->text() != text) {
            label->setText(text);
            emit jobLabelChanged(objectName, text);
        }
        return;
    }
}

// ---- stop timers and operating time -------------------------------------------------------

QString formTabProducounter::durationText(int seconds)
{
    // 3725 s gives 01:02:05. Two digits are the minimum and not a limit: 360000 s gives 100:00:00.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formTabProducounter::dateText(const QDateTime& when)
{
    return when.toLocalTime().toString(QStringLiteral("yyyy.MM.dd \t hh::mm:ss"));
}

void formTabProducounter::stopTimersChoosed(int index)
{
    // The row is -1 when the list has no current entry; the totals then stay as they are.
    if (index < 0 || !sharedStore || stopTimerBase < 0)
        return;
    // Sums the eleven timers and keeps the chosen one apart. Both numbers are the base to which a
    // running stop adds its elapsed seconds, so they must not be recomputed during one. An index
    // above 10 leaves chosenStopSeconds as it was.
    totalStopSeconds = 0;
    for (int k = 0; k <= 10; ++k) {
        const int v = sharedStore->getValueAsInt(stopTimerBase + k);
        if (k == index)
            chosenStopSeconds = v;
        totalStopSeconds += v;
    }
    formUi->labelSubTotal->setText(durationText(chosenStopSeconds));
    formUi->labelTotal->setText(durationText(totalStopSeconds));
}

bool formTabProducounter::stopRunning() const
{
    // The stop button's enabled state is the record of a running stop; there is no separate flag.
    // Enabling the button elsewhere would make the page believe a stop is running.
    return formUi->stopButton->isEnabled();
}

// Seconds since the running stop began, on the monotonic clock: setting the panel's clock
// during a stop changes neither the time stored nor the time shown.
int formTabProducounter::elapsedStopSeconds() const
{
    const qint64 ms = monotonicMs() - stopStartMs;
    // Whole seconds, cut and not rounded: 5999 ms count as 5. The cap keeps the cast within int.
    return ms > 0 ? static_cast<int>(qMin<qint64>(ms / 1000, INT_MAX)) : 0;
}

void formTabProducounter::startStopPressed()
{
    formUi->startButton->setEnabled(false);
    formUi->stopButton->setEnabled(true);
    // The reason is locked for the length of the stop, because the time is stored under the row
    // current at each tick and at the end.
    formUi->listUsers->setEnabled(false);
    const QDateTime now = wallClock();
    stopStartMs = monotonicMs();
    // Wall-clock seconds for the stored date; the duration is measured from stopStartMs.
    stopStartTime = static_cast<int>(now.toSecsSinceEpoch());
    stopNowTime = stopStartTime;
    formUi->labelDateStart->setText(dateText(now));
    // Base + 11 holds the start time for now, and stopStopPressed overwrites it with the end time.
    if (sharedStore && stopTimerBase >= 0)
        PanelRule::signal(this, *sharedStore, stopTimerBase + 11, static_cast<unsigned>(stopStartTime));
    stopTimer->start(1000);
}

void formTabProducounter::refreshStopTimers()
{
    if (!formUi->stopButton->isEnabled())
        return;
    const QDateTime now = wallClock();
    formUi->labelDateStop->setText(dateText(now));
    stopNowTime = static_cast<int>(now.toSecsSinceEpoch());
    // The base totals stay fixed during the stop and the elapsed time is added anew at each tick:
    // with 100 s stored and 5 s gone the label shows 00:01:45. Adding to the base here would count
    // seconds twice.
    const int elapsed = elapsedStopSeconds();
    formUi->labelSubTotal->setText(durationText(elapsed + chosenStopSeconds));
    formUi->labelTotal->setText(durationText(elapsed + totalStopSeconds));
    // The reason's time so far is kept in the controller, so that a stop the program does
    // not live to end is not lost.
    const int row = formUi->listUsers->currentRow();
    // The row must be one of the eleven timers. Row 11 would hit the time of the last press, and
    // -1 the variable before the first timer.
    if (sharedStore && stopTimerBase >= 0 && row >= 0 && row <= 10)
        PanelRule::signal(this, *sharedStore, stopTimerBase + row, elapsed + chosenStopSeconds);
}

void formTabProducounter::stopStopPressed()
{
    // The buttons switch first, so stopRunning is already false when the writes below come back
    // through the store watch.
    formUi->startButton->setEnabled(true);
    formUi->stopButton->setEnabled(false);
    formUi->listUsers->setEnabled(true);
    const QDateTime now = wallClock();
    stopNowTime = static_cast<int>(now.toSecsSinceEpoch());
    // Read once, so that the stored time, the labels and the new base agree.
    const int elapsed = elapsedStopSeconds();
    const int reasonSeconds = elapsed + chosenStopSeconds;
    const int row = formUi->listUsers->currentRow();
    if (sharedStore && stopTimerBase >= 0) {
        PanelRule::signal(this, *sharedStore, stopTimerBase + 11, static_cast<unsigned>(stopNowTime));
        if (row >= 0 && row <= 10)
            PanelRule::signal(this, *sharedStore, stopTimerBase + row, reasonSeconds);
    }
    formUi->labelDateStop->setText(dateText(now));
    formUi->labelSubTotal->setText(durationText(reasonSeconds));
    formUi->labelTotal->setText(durationText(elapsed + totalStopSeconds));
    stopTimer->stop();
    // The finished stop becomes part of the base for the next one. This comes last because the
    // total label above still adds elapsed to the old sum.
    chosenStopSeconds = reasonSeconds;
    totalStopSeconds = elapsed + totalStopSeconds;
}

// Called both when the program is about to quit and from the destructor. The first call disables
// the stop button, so the second one does nothing and the stop is not counted twice.
void formTabProducounter::closeRunningStop()
{
    if (stopRunning())
        stopStopPressed();
}

void formTabProducounter::updateOperatingTime()
{
    // Whole division of the hidden label's value: "125" shows 2, and text that is not a number
    // shows 0.
    formUi->lbAutoH->setText(QString::number(intOfText(formUi->mivoLbMA->text()) / 60));
    if (!sharedStore)
        return;
    // Pieces ordered less good pieces made. An order that has run past its target shows 0 and not
    // a negative number.
    const int remaining = sharedStore->getValueAsInt("SCntGodPrd") - sharedStore->getValueAsInt("RvPrdPcsG");
    formUi->mivoLabel_4->setText(remaining < 0 ? QStringLiteral("0") : QString::number(remaining));
    const int waste = sharedStore->getValueAsInt("RvPrdPcsW");
    const int pieces = sharedStore->getValueAsInt("RvPrdPcs");
    // Guards the division. With 200 pieces and 5 wasted the rate is 100 - 500 / 200 = 97.5 %;
    // before the first piece it shows 0 %.
    if (pieces != 0) {
        const float rate = static_cast<float>(100.0 - (waste * 100.0) / pieces);
        formUi->mivoLabel_5->setText(QStringLiteral("%1 %").arg(static_cast<double>(rate), 0, 'f', 1));
    } else {
        formUi->mivoLabel_5->setText(QStringLiteral("0 %"));
    }
}

void formTabProducounter::resinTypeChanged(QString str)
{
    resinType = str;
}

// ---- machine state and count correction ---------------------------------------------------

QList<QWidget*> formTabProducounter::engineerFields() const
{
    // This one list drives the event filter set in the constructor, applyEngineerLocks and
    // eventFilter. A field added here also needs its own branch in engineerFieldCaption, or it
    // will be named with the caption of pbVinoPref.
    return {formUi->mivoESIDNum, formUi->chat_id, formUi->bot_token, formUi->ed_I_VNCsPort,
            formUi->ed_I_TUNNPORT, formUi->pbVinoPref};
}

QString formTabProducounter::engineerFieldCaption(const QObject* field) const
{
    if (field == formUi->mivoESIDNum)
        return formUi->label_64->text();
    if (field == formUi->chat_id)
        return formUi->label_63->text();
    if (field == formUi->bot_token)
        return formUi->label_62->text();
    if (field == formUi->ed_I_VNCsPort)
        return formUi->label_39->text();
    if (field == formUi->ed_I_TUNNPORT)
        return formUi->label_67->text();
    return formUi->pbVinoPref->text();
}

void formTabProducounter::applyEngineerLocks()
{
    // Works out the locks anew on each call, and showEvent makes one. A field can therefore stay
    // enabled after the level has dropped, which eventFilter and contentsEditingFinished allow
    // for.
    const bool engineer = currentAccessLevel >= kEngineerLevel;
    for (QWidget* field : engineerFields())
        field->setEnabled(engineer);
}

bool formTabProducounter::eventFilter(QObject* watched, QEvent* event)
{
    // Below the engineer's level a locked setting, or the key left enabled as the session
    // ended, takes no touch; the touch is told why.
    auto* field = static_cast<QWidget*>(watched);
    // The cast pointer is used only after isWidgetType has confirmed the type. levelReaches stands
    // last because it tells the user of the refusal, which should happen for a real press on a
    // locked field or on the button. An enabled text field still takes the touch;
    // contentsEditingFinished checks the level when the edit ends.
    if (PressGate::isPress(event) && watched->isWidgetType() && engineerFields().contains(field)
        && (!field->isEnabled() || qobject_cast<QAbstractButton*>(watched))
        && !WriteGate::levelReaches(currentAccessLevel, kEngineerLevel, engineerFieldCaption(watched)))
        return true;
    // Events not refused above go on as usual, so the field reacts normally.
    return QTabWidget::eventFilter(watched, event);
}

bool formTabProducounter::mayPress(QObject* button)
{
    // Without a store a press sends nothing to the controller, so there is nothing to refuse.
    if (!sharedStore)
        return true;
    Mivo::DataStore& s = *sharedStore;
    // A state button: the state it sends.
    QPushButton* const states[] = {nullptr, pbCambioStampo, pbAvviamento, pbProduzione, pbAllarme, pbInattivita};
    // The table is indexed by state number, and the loop starts at 1 to skip the empty entry at 0.
    for (int state = 1; state <= 5; ++state) {
        if (button == states[state])
            return mayRequestState(state);
    }
    // The stop buttons: the time of the press, then the reason's time.
    if ((button == formUi->startButton || button == formUi->stopButton) && stopTimerBase >= 0)
        return WriteGate::mayRequest(s, s.getDescription(stopTimerBase + 11).name,
                                     static_cast<double>(wallClock().toSecsSinceEpoch()));
    // The count correction: the counters, or the correction fields back to them.
    if (button == formUi->pbConfirmReal)
        return WriteGate::mayRequest(s, "RvPrdPcsG", s.getValueAsInt("RvPrdPcsG"));
    // Asks about the first write that pressedAnnulla would make: RealGood set to the counted good
    // pieces.
    if (button == formUi->pbAnnulla)
        return WriteGate::mayRequest(s, "RealGood", s.getValueAsInt("RvPrdPcsG"));
    return true;
}

bool formTabProducounter::mayRequestState(int state)
{
    QPushButton* const states[] = {nullptr, pbCambioStampo, pbAvviamento, pbProduzione, pbAllarme, pbInattivita};
    // Numbers outside 1 to 5 pass, including 6, which has no entry of its own in this table.
    if (!sharedStore || state < 1 || state > 5)
        return true;
    // The checked one sends nothing.
    return states[state]->isChecked() || WriteGate::mayRequest(*sharedStore, kStateVariable, state);
}

void formTabProducounter::writeMachineState(int state)
{
    // Has to be set before the signal, whose condition compares machineState with the state being
    // sent. While followingState is set the state comes from the controller, so it is noted but
    // not sent back.
    machineState = state;
    if (sharedStore && !followingState)
        PanelRule::signal(this, *sharedStore, kStateVariable, state, [this, state] { return machineState == state; });
}

void formTabProducounter::enterMachineState(int state)
{
    // State 6 maps to the same button as 4, so the button alone cannot tell the two apart;
    // requestedState does.
    QPushButton* const buttons[] = {nullptr, pbCambioStampo, pbAvviamento, pbProduzione,
                                    pbAllarme, pbInattivita, pbAllarme};
    if (state < 1 || state > 6 || !buttons[state])
        return;
    QPushButton* button = buttons[state];
    // Must be set before the button changes, because the handler runs inside setChecked. For state
    // 6 changedAllarme finds 6 here and writes 6; on an operator's press it finds 0 and writes 4.
    requestedState = state;
    if (!button->isChecked()) {
        button->setChecked(true);
    } else {
        // Checked already: no toggle, so the handler is run here.
        switch (state) {
        case 1: changedCambioStampo(true); break;
        case 2: changedAvviamento(true); break;
        case 3: changedProduzione(true); break;
        case 5: changedInattivita(true); break;
        // Covers 4 and 6; changedAllarme picks between them by requestedState.
        default: changedAllarme(true); break;
        }
    }
    // Left set, it would turn a later press of the alarm button into state 6 and keep the store
    // watch from applying the controller's state.
    requestedState = 0;
}

void formTabProducounter::changedCambioStampo(bool checked)
{
    // A button being switched off reports here too; the one switched on is the one that sends the
    // new state.
    if (!checked)
        return;
    writeMachineState(1);
}

void formTabProducounter::changedAvviamento(bool checked)
{
    if (!checked)
        return;
    // The state is set first, because the condition of the rule below asks for machineState to be
    // 2.
    writeMachineState(2);
    if (sharedStore && !followingState)
        PanelRule::panelRule(this, *sharedStore, "SStartupCC", 10, [this] { return machineState == 2; });
}

void formTabProducounter::changedProduzione(bool checked)
{
    if (!checked)
        return;
    // This tests the state being left, so it has to run before writeMachineState. Coming back from
    // 4 or 6 is a production resumed after an interruption, and the start-up values are kept; from
    // the other states they are set to 0.
    if (sharedStore && !followingState && machineState != 4 && machineState != 6) {
        PanelRule::panelRule(this, *sharedStore, "SStartupCC", 0, [this] { return machineState == 3; });
        PanelRule::signal(this, *sharedStore, "RvStartupCC", 0, [this] { return machineState == 3; });
    }
    writeMachineState(3);
}

void formTabProducounter::changedAllarme(bool checked)
{
    if (!checked)
        return;
    // The alarm button stands for both interruptions; manual operation is reported as such.
    writeMachineState(requestedState == 6 ? 6 : 4);
}

void formTabProducounter::changedInattivita(bool checked)
{
    // Leaving state 5 closes the correction panel. Figures typed but not confirmed do not reach
    // the counters.
    if (!checked) {
        formUi->frameConferma->hide();
        return;
    }
    // The order is closed: the correction panel shows the counted pieces, for the operator
    // to correct. The counters change only when the operator confirms (pressedConfirm).
    showCountedPieces();
    formUi->frameConferma->show();
    writeMachineState(5);
}

void formTabProducounter::showCountedPieces()
{
    // The correction fields are the panel's own: they start from the counted pieces.
    if (!sharedStore)
        return;
    // Kept while the fields' values are stale, they go only to the same job still at its
    // end: the order closed and its counters as they were.
    const int good = sharedStore->getValueAsInt("RvPrdPcsG");
    const int waste = sharedStore->getValueAsInt("RvPrdPcsW");
    // Captures the counts as they are now. If the order is reopened or a counter moves before the
    // write goes out, the condition fails and old figures do not land on a new job.
    const auto sameEnd = [this, good, waste] {
        return machineState == 5 && sharedStore->getValueAsInt("RvPrdPcsG") == good
            && sharedStore->getValueAsInt("RvPrdPcsW") == waste;
    };
    PanelRule::signal(this, *sharedStore, "RealGood", good, sameEnd, {"RvPrdPcsG", "RvPrdPcsW"});
    PanelRule::signal(this, *sharedStore, "RealTrash", waste, sameEnd, {"RvPrdPcsG", "RvPrdPcsW"});
}

void formTabProducounter::pressedAnnulla(bool)
{
    // Puts the counted pieces back into the correction fields, which discards what was typed, and
    // then closes the panel. The machine state is not touched.
    showCountedPieces();
    formUi->frameConferma->hide();
}

void formTabProducounter::pressedConfirm(bool)
{
    // Stays false when the figures equal the counters: the panel then closes without a question
    // and no corrected report is made.
    bool changed = false;
    int good = 0;
    int trash = 0;
    if (sharedStore) {
        good = sharedStore->getValueAsInt("RealGood");
        trash = sharedStore->getValueAsInt("RealTrash");
        const int counted = sharedStore->getValueAsInt("RvPrdPcsG");
        const int countedWaste = sharedStore->getValueAsInt("RvPrdPcsW");
        if (good != counted || trash != countedWaste) {
            // The counters are the machine's: changed only when the operator says so.
            messageBox.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
            messageBox.setText(tr("Change the produced pieces from %1 good and %2 waste to %3 good and %4 waste?")
                                   .arg(counted)
                                   .arg(countedWaste)
                                   .arg(good)
                                   .arg(trash));
            messageBox.setInformativeText(tr("Press Yes to confirm.\n Press No to discard."));
            messageBox.setIcon(QMessageBox::Question);
            messageBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            messageBox.setDefaultButton(QMessageBox::No);
            // On No the panel stays open with the figures as typed, so the operator can go on
            // correcting them.
            if (ModalBox::exec(messageBox) != QMessageBox::Yes)
                return;
            WriteGate::Batch counters;
            // Both counters go in one batch, so the gate judges them together.
            counters.set("RvPrdPcsG", good);
            counters.set("RvPrdPcsW", trash);
            changed = WriteGate::write(*sharedStore, counters, WriteGate::Origin::Operator).ok;
            // A refused write also leaves the panel open, and no report is made for figures the
            // machine did not take.
            if (!changed)
                return;
        }
    }
    if (changed) {
        // The last report that was sent serves as a template: it is copied with the new counts and
        // date, so its other members stay the same. Without that file no corrected report is
        // written, but the counters remain changed.
        QFile last(applicationDir + QStringLiteral("/production/last_sent_ok.sent"));
        if (last.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QString text = QString::fromLatin1(last.readAll());
            last.close();
            const QString t = QString::number(nowUnixSeconds());
            // The counts are bare numbers in the report and Date is a quoted string, hence the
            // differing last argument; with the wrong one replaceMember leaves the member
            // unchanged.
            replaceMember(text, QStringLiteral("TotCounter"), QString::number(good), false);
            replaceMember(text, QStringLiteral("WasteCounter"), QString::number(trash), false);
            replaceMember(text, QStringLiteral("Date"), t, true);
            // The machine id is a number; anything else in the field would change the path.
            QString id = formUi->jsonID->text().trimmed();
            bool numeric = false;
            id.toLongLong(&numeric);
            // Falls back on the stored machine number when the field is empty or not numeric.
            if (!numeric)
                id = QString::number(sharedStore ? sharedStore->getValueAsInt("IDJsonApp") : 0);
            // The name is the id followed directly by the time: id 12 at 1700000000 gives
            // 121700000000.json. The path is relative to the current directory, the one
            // removeWaitingReports clears at the next job load.
            writeLatin1File(QStringLiteral("./production/") + id + t + QStringLiteral(".json"), text, false);
        }
    }
    formUi->frameConferma->hide();
}

void formTabProducounter::startAnimatePanel(bool)
{
    // Created at the first press and used again after that; this widget is its parent and frees
    // it.
    if (!panelAnimation) {
        panelAnimation = new QPropertyAnimation(formUi->frameClavora, "pos", this);
        panelAnimation->setDuration(500);
    }
    // Stopped before its end points change, so a press during a slide does not alter a running
    // animation.
    panelAnimation->stop();
    // An x of exactly 1 means fully open. Any other position, mid-slide included, starts the
    // opening slide from 670.
    if (formUi->frameClavora->x() == 1) {
        panelAnimation->setStartValue(QPoint(1, 30));
        panelAnimation->setEndValue(QPoint(670, 30));
        formUi->pbShowPanel->setText(QStringLiteral("◀\n\n\n\n\n\n\n"));
    } else {
        panelAnimation->setStartValue(QPoint(670, 30));
        panelAnimation->setEndValue(QPoint(1, 30));
        formUi->pbShowPanel->setText(QStringLiteral("▶\n\n\n\n\n\n\n"));
    }
    panelAnimation->start();
}

void formTabProducounter::pageTimerRefresh()
{
    // Rewrites the caption only when the code has changed, for instance after a job load set it.
    if (!formUi->lbJsonCode->text().contains(uniqueJsonCode))
        formUi->lbJsonCode->setText(tr("Codice univoco Json = ") + uniqueJsonCode);

    // The states of the buttons matter just while their panel can be seen, and they depend on the
    // store.
    if (!formUi->frameClavora->isVisible() || !sharedStore)
        return;
    const bool manual = statusFlags & StatusManual;
    const bool running = isCycleRunning();
    // Open only in manual mode, with the order closed and no good pieces counted. An order still
    // holding pieces keeps it locked until the counter is back at 0.
    pbCambioStampo->setEnabled(manual && machineState == 5 && sharedStore->getValueAsInt("RvPrdPcsG") == 0);
    pbAvviamento->setEnabled(true);
    pbProduzione->setEnabled(running);
    // The opposite of pbProduzione: an order cannot be closed from here while a cycle runs, and
    // production cannot be chosen while none does.
    pbInattivita->setEnabled(!running);
}

void formTabProducounter::showEvent(QShowEvent* event)
{
    // Shows the values in force again, in place of whatever was left in the fields. setText does
    // not emit editingFinished, so nothing is saved by this.
    formUi->chat_id->setText(chatId);
    formUi->bot_token->setText(botToken);
    formUi->frameJsonProd->setVisible(formUi->mivoCBJsonAl->isChecked());
    formUi->lbJsonCode->setText(tr("Json unique code = ") + uniqueJsonCode);
    // Comes before pageTimerRefresh below, which decides by machineState which buttons are
    // enabled.
    applyMachineState();
    clavoraEnabled = sharedStore && sharedStore->getValueAsBool(formUi->mivoCBRAbCloud->variableIndex())
        && sharedStore->getValueAsBool(formUi->mivoCBJsonAl->variableIndex());
    formUi->frameClavora->setVisible(clavoraEnabled);
    formUi->lvJson->hide();
    applyEngineerLocks();
    // Lime while a tunnel process id is recorded, red otherwise.
    formUi->label_67->setStyleSheet(tunnelPid > 0 ? QStringLiteral("background-color: black;\ncolor: lime;")
                                                  : QStringLiteral("background-color: black;\ncolor: red;"));
    formUi->label_67->repaint();
    QTabWidget::showEvent(event);
    // Run once at once, because the timer's first tick comes half a second later.
    pageTimerRefresh();
    pageTimer->start(500);
}

void formTabProducounter::applyMachineState()
{
    // Without a store the state last known here is shown.
    if (sharedStore)
        machineState = sharedStore->getValueAsInt(kStateVariable);
    // The stored state is shown again; manual operation stays manual. The controller holds
    // it already: nothing is written back, and the start-up counters stay as they are (a
    // closed order still opens the correction panel with the counted pieces).
    requestedState = machineState;
    // The setChecked calls below run the handlers immediately, so the flag has to be set around
    // them to keep the state from being sent back. With a stored 6, pbAllarme is checked and
    // changedAllarme finds 6 in requestedState, so machineState stays 6 and does not fall to 4.
    followingState = true;
    pbInattivita->setChecked(machineState == 5);
    pbCambioStampo->setChecked(machineState == 1);
    pbAvviamento->setChecked(machineState == 2);
    pbProduzione->setChecked(machineState == 3);
    pbAllarme->setChecked(machineState == 4 || machineState == 6);
    // Cleared straight after the last button; left set, it would keep the operator's next press
    // from being sent.
    followingState = false;
    requestedState = 0;
}

// ---- cloud and remote-support settings ----------------------------------------------------

void formTabProducounter::contentsEditingFinished()
{
    // Both fields report here, and Return on an unchanged text does too, so the texts are compared
    // with the values in force before a level is asked for or a file is written.
    const QString token = formUi->bot_token->text();
    const QString chat = formUi->chat_id->text();
    // Where the alarm messages go is the engineer's, like the tunnel ports beside it: a
    // lower level (the fields were enabled before the session changed) is refused and the
    // fields show the values in force again.
    if ((token != botToken || chat != chatId)
        && !WriteGate::levelReaches(currentAccessLevel, kEngineerLevel,
                                    token != botToken ? formUi->label_62->text() : formUi->label_63->text())) {
        formUi->bot_token->setText(botToken);
        formUi->chat_id->setText(chatId);
        return;
    }
    if (token != botToken) {
        botToken = token;
        // Saved with access for the owner alone, since this text is a secret; chat_id below is
        // treated the same way.
        writeLatin1File(QStringLiteral("./bot_token"), token, true);
    }
    if (chat != chatId) {
        chatId = chat;
        writeLatin1File(QStringLiteral("./chat_id"), chat, true);
    }
}

void formTabProducounter::machine_ser_num_changed(QString strValue)
{
    machineSerialNumber = strValue;
}

void formTabProducounter::abClavoraChnaged(bool)
{
    // Reads the boxes themselves, while showEvent reads the variables behind them.
    clavoraEnabled = formUi->mivoCBRAbCloud->isChecked() && formUi->mivoCBJsonAl->isChecked();
    formUi->frameClavora->setVisible(clavoraEnabled);
}

void formTabProducounter::on_pbVinoPref_released()
{
    ProcessLauncher::instance().startDetached(QStringLiteral("vino-preferences"), QStringList());
}

void formTabProducounter::hideEvent(QHideEvent* event)
{
    pageTimer->stop();
    // The ports the operator set, against those in force; the Clavora port follows from
    // the set one by the one rule (clavoraTunnelPortOf).
    const int base = intOfText(formUi->ed_I_TUNNPORT->text());
    // A cleared field counts as 0, the same as a port typed as 0.
    const int v = intOfText(formUi->ed_I_VNCsPort->text());
    if (base != clavoraTunnelBase || v != vncTunnelPort) {
        messageBox.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
        messageBox.setIcon(QMessageBox::Information);
        messageBox.setStandardButtons(QMessageBox::Ok);
        messageBox.setInformativeText(tr("Press OK to proceed."));
        // Without the key file the ports are not taken over, so they still differ from those in
        // force at the next exit and this branch is reached again. The pair last reported is
        // remembered to keep the message from repeating.
        if (!QFileInfo::exists(SystemPaths::get(SystemPaths::TunnelKeyFile))) {
            // Said once for each setting the operator makes, not at every exit.
            if (keyMissingToldFor != qMakePair(base, v)) {
                keyMissingToldFor = qMakePair(base, v);
                messageBox.setText(tr("La funzione di tunnel tra Clavora e Server Pellora non e' attivabile per "
                                      "mancanza credenziali!\nContattare Pellora!"));
                ModalBox::exec(messageBox);
            }
        } else {
            // The second port is derived from the base and the machine number and has no field of
            // its own on this page.
            const int c = clavoraTunnelPortOf(base, sharedStore ? sharedStore->getValueAsInt("IDJsonApp") : 0);
            clavoraTunnelBase = base;
            clavoraTunnelPort = c;
            vncTunnelPort = v;
            // With both ports 0 the setting is taken over silently, as there is no tunnel to
            // announce for the next power-on.
            if (c != 0 || v != 0) {
                messageBox.setText(
                    tr("La funzione di tunnel tra Clavora e Server Pellora verra attivata alla prossima accensione!"));
                ModalBox::exec(messageBox);
            }
        }
    }
    QTabWidget::hideEvent(event);
}
