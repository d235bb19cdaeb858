#include "recipes.h"
#include "readonlyfiledialog.h"
#include "storewatch.h"
#include "filewriter.h"
#include "ui_recipes.h"

#include "modalbox.h"
#include "panelstate.h"
#include "pressgate.h"
#include "processlauncher.h"
#include "processvalues.h"
#include "recipefilemodel.h"
#include "recipespictures.h"
#include "servicevalues.h"
#include "shellsettings.h"
#include "systempaths.h"
#include "textfit.h"
#include "writegate.h"

#include "datastore.h"
#include "variabledescr.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTextStream>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

const int kSystemProgramTimeoutMs = 60000;

const char* const kTypes[] = {"MOULD", "SETUP", "DRIVES"};

// The picture types of a mould recipe, in the order the browser looks for them.
const QStringList kPictureTypes = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                   QStringLiteral(".bmp")};

// The base of a mould recipe's picture: the recipe file's path without ".MOULD"; the picture is
// the first of the base followed by one of kPictureTypes that exists (the local folder only).
QString pictureBase(const QString& recipePath)
{
    return Recipes::withoutType(recipePath, QStringLiteral("MOULD"));
}

QStringList picturesOf(const QString& recipePath)
{
    QStringList found;
    const QString base = pictureBase(recipePath);
    for (const QString& ext : kPictureTypes)
        if (QFileInfo::exists(base + ext))
            found << base + ext;
    return found;
}

// What the browser's preview needs at most (the main window's preview); the picture key reads a
// picture this large to see that it is one.
const QSize kPreviewSize(767, 431);

// The picture on `device` scaled down to `box` when it is wider or taller (stretched, as the
// preview shows it), else as it is; null when it is no picture or has more than
// Recipes::kMaxPictureSide pixels either way, told by its header before anything is decoded.
QImage readFitting(QIODevice* device, const QSize& box, bool* scaledDown)
{
    if (scaledDown)
        *scaledDown = false;
    QImageReader reader(device);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > Recipes::kMaxPictureSide || size.height() > Recipes::kMaxPictureSide)
        return QImage();
    const bool larger = size.width() > box.width() || size.height() > box.height();
    if (larger)
        reader.setScaledSize(box);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    if (scaledDown)
        *scaledDown = larger;
    return image;
}

Recipes::PictureChooser& pictureChooser()
{
    static Recipes::PictureChooser chooser;
    return chooser;
}

// JSON string escaping: quote, backslash and control characters.
QString jsonEscape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString withoutNul(const std::string& bytes)
{
    QByteArray b = QByteArray::fromStdString(bytes);
    b.replace('\0', QByteArray());
    return QString::fromUtf8(b);
}

std::string utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// The size of `path` when it is a regular file (links followed), else -1: a FIFO, a device or
// a folder is no file to copy.
qint64 regularFileSize(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return qint64(st.st_size);
}

// Opens `path` for reading when it is a regular file, without ever waiting: a FIFO (or what
// took the file's place since) is not read, so no writer is waited for.
bool openRegularFile(QFile& file, const QString& path)
{
    if (regularFileSize(path) < 0)
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// The bytes of the picture the operator chose: a regular file, not a link (the picture is the
// file chosen, never one a link points to), of at most kMaxPictureBytes and kMaxPictureSide
// pixels either way, that reads as a picture. Empty for anything else; a FIFO is never opened.
QByteArray readPicture(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > Recipes::kMaxPictureBytes)
        return QByteArray();
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QByteArray();
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }
    QByteArray bytes = file.read(Recipes::kMaxPictureBytes + 1);
    QBuffer buffer(&bytes);
    if (file.error() != QFileDevice::NoError || bytes.size() > Recipes::kMaxPictureBytes
        || readFitting(&buffer, kPreviewSize, nullptr).isNull())
        return QByteArray();
    return bytes;
}

// Copies a file so that the destination is replaced only by a complete copy: written under
// a temporary name beside it, then renamed over it. False (the old destination kept) when
// the source is no regular file, cannot be read or the copy cannot be written whole.
bool copyReplacing(const QString& from, const QString& to)
{
    QFile in;
    if (!openRegularFile(in, from))
        return false;
    FileWriter::SaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(64 * 1024);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(chunk) != chunk.size())
            break; // the commit below fails and says why
    }
    return in.error() == QFileDevice::NoError && out.commit();
}

} // namespace

Recipes::Recipes(QWidget* parent)
    : QFrame(parent)
    , messageBox(new QMessageBox)
    , ui(new Ui::Recipes)
{
    initRecipesPictures();
    ui->setupUi(this);
    // The label only hands the page the data store: it is never shown.
    ui->mivoLabel->hide();
    dataStore = ui->mivoLabel->dataStore();
    selectedSource.clear();
    pickedPath.clear();

    // The keys the operator's level locks say why when touched.
    QList<QWidget*> keys;
    for (QPushButton* key : recipeKeys())
        keys << key;
    PressGate::explainLocked(this, keys, [this](QWidget* key) {
        mayChangeRecipes(key == ui->pbLoadImmagini ? tr("Carica immagine")
                                                   : static_cast<QAbstractButton*>(key)->text());
    });
    connect(ui->buttonLoad, &QPushButton::clicked, this, &Recipes::recipeLoading);
    connect(ui->pbLoadImmagini, &QPushButton::clicked, this, &Recipes::on_pbLoadImmagini_released);
    connect(ui->buttonSave, &QPushButton::clicked, this, &Recipes::recipeSaving);
    connect(ui->buttonSave_2, &QPushButton::clicked, this, &Recipes::recipeAllSaving);

    // The selector offers the first two recipe types of the engine.
    const std::set<std::string> types = dataStore->recipes();
    auto it = types.begin();
    if (it != types.end()) {
        const QString first = QString::fromStdString(*it);
        ui->recipeType->addItem(first);
        nameFilters = QStringList{QStringLiteral("*.") + first};
        ui->recipeType->setCurrentIndex(0);
        if (++it != types.end())
            ui->recipeType->addItem(QString::fromStdString(*it));
    }

    ui->labelMsg->hide();
    ui->progressBar->hide();

    const QString appDir = PanelState::applicationDir;
    QString media;
    if (appDir.contains(QLatin1String("mivo")))
        media = SystemPaths::get(SystemPaths::MediaDevelopment);
    else if (appDir.contains(QLatin1String("/home/zp400/presscon")))
        media = SystemPaths::get(SystemPaths::MediaSmallModel);
    else
        media = SystemPaths::get(SystemPaths::MediaLargeModel);
    if (!media.endsWith(QLatin1Char('/')))
        media += QLatin1Char('/');
    usbRecipesPath = media + QStringLiteral("ZP4000/recipes");
    localRecipesPath = appDir + QStringLiteral("/recipes");
    // A missing local folder is made here. One that cannot be made is named in the log, its
    // list stays empty and a save names it in its message.
    if (!QFileInfo(localRecipesPath).isDir() && !QDir().mkpath(localRecipesPath))
        qWarning().noquote() << "recipes: the recipe folder" << localRecipesPath << "is missing and cannot be made";

    usbPresent = usbFolderPresent();
    if (!usbPresent)
        selectedSource = QStringLiteral("CF");

    localModel = new RecipeFileModel(localRecipesPath, nameFilters, this);
    usbModel = new RecipeFileModel(usbRecipesPath, nameFilters, this);
    emptyListModel = new QStandardItemModel(this);
    setupList(ui->treeViewCF, localModel, localRecipesPath);
    showUsbList(usbPresent);

    connect(ui->treeViewCF, &QTreeView::doubleClicked, this, &Recipes::recipeSelected);
    connect(ui->treeViewUSB, &QTreeView::doubleClicked, this, &Recipes::recipeSelected);
    connect(ui->treeViewCF, &QTreeView::clicked, this, &Recipes::recipeChoosed);
    connect(ui->treeViewUSB, &QTreeView::clicked, this, &Recipes::recipeChoosed);
    connect(ui->treeViewCF->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Recipes::newItemSelected);
    connect(ui->recipeType, static_cast<void (QComboBox::*)(int)>(&QComboBox::currentIndexChanged), this,
            [this](int index) { filterChanged(ui->recipeType->itemText(index)); });
    connect(ui->pushCopy, &QPushButton::clicked, this, &Recipes::copyRecipe);
    connect(ui->recipeFilter, &QLineEdit::textChanged, this, &Recipes::filterChanged);
    connect(ui->buttonDelete, &QPushButton::clicked, this, &Recipes::deleteRecipe);

    copyToUsb = false;
    recipeNameEdit = ui->recipeName;
    recipeTypeCombo = ui->recipeType;

    messageBox->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    messageBox->setStyleSheet(QStringLiteral(
        "QMessageBox{background-color: rgb(192, 192, 192); border-top-left-radius: 1px; "
        "border-top-right-radius: 1px;border-bottom-left-radius: 1px; border-bottom-right-radius: 1px; "
        "border: 1px solid rgb(0, 0, 0);}"));
    messageBox->hide();

    // Receiving end of a backup copy to the stick; nothing starts it.
    pCp = new QProcess(this);
    pCp->setObjectName(QStringLiteral("pCp"));
    pCp->setReadChannel(QProcess::StandardOutput);
    cpOptions = QStringList{QStringLiteral("-fpvR")};
    connect(pCp, &QProcess::readyReadStandardOutput, this, &Recipes::outputReceived);
    connect(pCp, &QProcess::readyReadStandardError, this, &Recipes::recognitionError);
    connect(pCp, static_cast<void (QProcess::*)(int, QProcess::ExitStatus)>(&QProcess::finished), this,
            &Recipes::cpFinished);

    // The recipe list goes out once the controller has said whether the web application
    // wants it and has given the machine's data it carries (at once when it already has).
    if (dataStore)
        StoreWatch::whenKnown(this, *dataStore, {"EnJsonApp", "IDJsonApp", "MICustName", "MIMachModel"},
                              [this] { doJsonRecipeList(); });
    else
        doJsonRecipeList();
    ui->lbStdOut->hide();
}

Recipes::~Recipes()
{
    delete ui;
}

QImage Recipes::previewPicture(const QString& path, const QSize& box, bool* scaledDown)
{
    if (scaledDown)
        *scaledDown = false;
    QFile file;
    if (!openRegularFile(file, path))
        return QImage();
    return readFitting(&file, box, scaledDown);
}

void Recipes::setPictureChooser(PictureChooser chooser)
{
    pictureChooser() = std::move(chooser);
}

bool Recipes::isSafeRecipeName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString Recipes::withoutType(const QString& fileName, const QString& type)
{
    const QString suffix = QLatin1Char('.') + type;
    return fileName.endsWith(suffix, Qt::CaseSensitive) ? fileName.chopped(suffix.size()) : fileName;
}

// ---- helpers ----------------------------------------------------------------------------

int Recipes::ask(const QString& text, const QString& informative, bool question)
{
    messageBox->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    messageBox->setText(text);
    messageBox->setInformativeText(informative);
    if (question) {
        messageBox->setIcon(QMessageBox::Question);
        messageBox->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Each question loads over, overwrites or removes: Return answers No.
        messageBox->setDefaultButton(QMessageBox::No);
    } else {
        messageBox->setIcon(QMessageBox::Information);
        messageBox->setStandardButtons(QMessageBox::Ok);
        messageBox->setDefaultButton(QMessageBox::Ok);
    }
    return ModalBox::exec(*messageBox);
}

bool Recipes::confirmed(const QString& question, const QString& what)
{
    // A Yes counts for the level signed in once it is given: the session that asked may have
    // ended under the box.
    return ask(question, tr("Press Yes to confirm.\n Press No to discard."), true) == QMessageBox::Yes
        && mayChangeRecipes(what);
}

void Recipes::setupList(QTreeView* view, QFileSystemModel* model, const QString& root)
{
    // A model rooted at a missing folder would show the whole file system.
    if (!QFileInfo(root).isDir()) {
        view->setModel(emptyListModel);
        return;
    }
    view->setModel(model);
    view->setAnimated(true);
    view->setIndentation(20);
    view->setSortingEnabled(true);
    view->sortByColumn(1, view->header()->sortIndicatorOrder());
    view->setRootIndex(model->index(root));
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    view->show();
    view->hideColumn(1);
    view->hideColumn(2);
    view->setColumnWidth(0, 225);
}

void Recipes::showUsbList(bool present)
{
    QTreeView* view = ui->treeViewUSB;
    QItemSelectionModel* old = view->selectionModel();
    if (present) {
        usbModel->setRootPath(usbRecipesPath);
        view->setModel(usbModel);
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &Recipes::newItemSelected,
                Qt::UniqueConnection);
        setupList(view, usbModel, usbRecipesPath);
    } else {
        // Without a stick the list is empty: a model rooted at a missing folder would show
        // the whole file system.
        view->setModel(emptyListModel);
    }
    if (old && old != view->selectionModel())
        old->deleteLater();
}

bool Recipes::usbFolderPresent() const
{
    return !usbRecipesPath.isEmpty() && QFileInfo(usbRecipesPath).isDir();
}

bool Recipes::selectedFolder(QString& folder) const
{
    if (selectedSource == QLatin1String("CF"))
        folder = localRecipesPath;
    else if (selectedSource == QLatin1String("USB"))
        folder = usbRecipesPath;
    else
        return false;
    return true;
}

QString Recipes::typeText() const
{
    return ui->recipeType->currentText();
}

QString Recipes::nameWithoutType(const QString& displayed) const
{
    return withoutType(displayed, typeText());
}

int Recipes::recipeLevel() const
{
    return typeText().contains(QLatin1String("MOULD")) ? 1 : 2;
}

bool Recipes::mayChangeRecipes(const QString& what) const
{
    return !dataStore || WriteGate::mayChange(*dataStore, TextFit::shownText(what), recipeLevel());
}

QList<QPushButton*> Recipes::recipeKeys() const
{
    return {ui->buttonDelete, ui->buttonLoad, ui->buttonSave, ui->buttonSave_2, ui->pushCopy, ui->pbLoadImmagini};
}

void Recipes::applyButtonRule()
{
    // Every key that changes a recipe file follows the level of the recipe type.
    const bool on = PanelState::currentAccessLevel >= recipeLevel();
    for (QPushButton* button : recipeKeys())
        button->setEnabled(on);
}

void Recipes::showCurrentLine()
{
    if (typeText().contains(QLatin1String("MOULD")))
        ui->recipeCurrent->setText(tr("Current mold: ") + PanelState::currentMould);
    else
        ui->recipeCurrent->setText(tr("Current setup: ") + PanelState::currentSetup);
}

void Recipes::writeCurrentFile(const QString& file, const QString& name)
{
    FileWriter::write(file, name.toLatin1());
}

void Recipes::makeMouldCurrent(const QString& name)
{
    // The mould's identity in the controller came with the recipe's values (applyRecipe).
    PanelState::currentMould = name;
    ui->recipeCurrent->setText(tr("Current mold: ") + PanelState::currentMould);
    writeCurrentFile(QStringLiteral("curr_mould"), PanelState::currentMould);
}

namespace {

// Names for the operator: the first `most`, then how many more.
QString nameList(const std::vector<std::string>& names, int most = 12)
{
    QStringList shown;
    for (const std::string& n : names) {
        if (shown.size() == most) {
            shown << QCoreApplication::translate("Recipes", "and %1 more").arg(int(names.size()) - most);
            break;
        }
        shown << QString::fromStdString(n);
    }
    // The language's list separator (Chinese: 、).
    return shown.join(QCoreApplication::translate("Recipes", ", "));
}

} // namespace

bool Recipes::applyRecipe(const QString& path, const QString& type, const QString& name, bool interactive,
                          QString* why, WriteGate::Origin origin)
{
    Mivo::DataStore::RecipeContents contents;
    std::string error;
    if (!dataStore->readRecipe(utf8(path), utf8(type), contents, &error)) {
        *why = tr("The file cannot be loaded: %1").arg(QString::fromStdString(error));
        return false;
    }
    // What the file does not give whole: said, and loaded only when the operator agrees.
    QStringList gaps;
    if (contents.version == 0)
        gaps << tr("The file is not a recipe of this panel's format.");
    else if (contents.version == 1)
        gaps << tr("The file is of an older format.");
    if (!contents.unknown.empty())
        gaps << tr("Unknown variables, not loaded: %1").arg(nameList(contents.unknown));
    if (!contents.otherType.empty())
        gaps << tr("Variables of another recipe type, not loaded: %1").arg(nameList(contents.otherType));
    if (!contents.unreadable.empty())
        gaps << tr("Unreadable lines, not loaded: %1").arg(nameList(contents.unreadable, 5));
    if (!contents.missing.empty())
        gaps << tr("%1 of %2 values are missing and keep their present value: %3")
                    .arg(int(contents.missing.size()))
                    .arg(int(contents.missing.size() + contents.entries.size()))
                    .arg(nameList(contents.missing));
    if (!gaps.isEmpty()) {
        const QString list = gaps.join(QLatin1Char('\n'));
        if (!interactive) {
            *why = list;
            return false;
        }
        if (ask(tr("The recipe is not complete:\n") + list + QStringLiteral("\n") + tr("Load the rest anyway?"),
                tr("Press Yes to confirm.\n Press No to discard."), true)
                != QMessageBox::Yes
            || !mayChangeRecipes(ui->buttonLoad->text())) {
            *why = list;
            return false;
        }
    }

    // Every value through the write gate in one batch: one refused value loads nothing.
    const bool mould = type.contains(QLatin1String("MOULD"), Qt::CaseInsensitive);
    const int mouldCode = mould ? dataStore->indexOf("MoldIDCode") : -1;
    WriteGate::Batch batch;
    for (const auto& e : contents.entries) {
        if (e.index == mouldCode)
            continue;
        const Mivo::VariableDescr& d = dataStore->getDescription(e.index);
        if (d.isCString() || d.kind == Mivo::PLC_STRING)
            batch.setText(e.index, e.text);
        else
            batch.set(e.index, e.value.asDouble());
    }
    // The mould the recipe makes current is named in the controller too.
    if (mouldCode >= 0)
        batch.setText(mouldCode, utf8(name));
    loadProgress(*dataStore, std::string(), utf8(type), 0.0);
    WriteGate::Who who;
    who.origin = origin;
    const WriteGate::Result result = WriteGate::write(*dataStore, batch, who);
    if (!result.ok) {
        *why = result.refusal;
        return false;
    }
    loadProgress(*dataStore, std::string(), utf8(type), 100.0);
    return true;
}

void Recipes::setMainWindowWidgets(QLabel* preview, QWidget* messageFrame)
{
    m_preview = preview;
    m_messageFrame = messageFrame;
}

// ---- showing and hiding ----------------------------------------------------------------

void Recipes::showEvent(QShowEvent* event)
{
    ui->recipeType->setEnabled(PanelState::currentAccessLevel > 2);
    applyButtonRule();
    showCurrentLine();
    refreshUsbDisk();
    QFrame::showEvent(event);
}

void Recipes::hideEvent(QHideEvent* event)
{
    if (QLabel* preview = m_preview) {
        preview->setVisible(false);
        preview->hide();
    }
    QFrame::hideEvent(event);
}

// ---- loading ---------------------------------------------------------------------------

void Recipes::recipeLoading()
{
    // A load is the operator's request, also where the controller holds the recipe's values.
    if (!mayChangeRecipes(ui->buttonLoad->text()))
        return;
    const int flags = PanelState::statusFlags;
    if ((flags & (PanelState::StatusAutomatic | PanelState::StatusSemiAutomatic))
        && PanelState::currentAccessLevel <= 99) {
        ask(tr("Recipe loading not permitted in Automatic State."), tr("Press OK to proceed."), false);
        return;
    }
    if (PanelState::clavoraEnabled && typeText().contains(QLatin1String("MOULD"), Qt::CaseInsensitive)
        && productionActivityState() != 5) {
        if (QWidget* frame = m_messageFrame) {
            frame->show();
            frame->raise();
        }
        return;
    }
    QString folder;
    if (!selectedFolder(folder))
        return;
    const QString name = ui->recipeName->text();
    if (name.isEmpty())
        return;
    const QString type = typeText();
    const QString path = folder + QLatin1Char('/') + name + QLatin1Char('.') + type;
    // A name that leaves the folder names no recipe.
    if (!isSafeRecipeName(name) || !QFileInfo(path).isFile()) {
        ask(tr("Recipe does not exist!\n Please select the file to load.\n Name : ") + path,
            tr("Press OK to proceed."), false);
        ui->recipeName->clear();
        return;
    }
    if (!confirmed(tr("You are going to load the recipe ") + path + QStringLiteral("\n") + tr("Are you sure?"),
                   ui->buttonLoad->text()))
        return;
    ui->labelMsg->show();
    ui->labelMsg->raise();
    ui->labelMsg->show();
    ui->labelMsg->repaint();

    QString why;
    const bool loaded = applyRecipe(path, type, name, true, &why);

    if (!loaded) {
        // Nothing was loaded: the current mould and set-up stay what they were.
        ui->labelMsg->hide();
        ui->progressBar->hide();
        ask(tr("Recipe NOT loaded!\n Name : ") + path + (why.isEmpty() ? QString() : QStringLiteral("\n") + why),
            tr("Press OK to proceed."), false);
        repaint();
        return;
    }
    if (type.contains(QLatin1String("MOULD"), Qt::CaseInsensitive)) {
        makeMouldCurrent(name);
        emit currentRecipeChanged(PanelState::currentMould);
    } else if (type.contains(QLatin1String("SETUP"), Qt::CaseInsensitive)) {
        writeCurrentFile(QStringLiteral("curr_setup"), name);
        PanelState::currentSetup = name;
        ui->recipeCurrent->setText(tr("Current setup: ") + PanelState::currentSetup);
    }
    ui->labelMsg->hide();
    ui->progressBar->hide();
    repaint();
}

bool Recipes::loadRecipeByName(const QString& name)
{
    QString path = localRecipesPath + QLatin1Char('/');
    bool result = false;
    if (name.isEmpty())
        return result;
    const QString recipe = ui->recipeName->text();
    // The name comes from a job file: it must not leave the recipe folder.
    if (!isSafeRecipeName(recipe)) {
        qDebug().noquote() << "Recipe name refused:" << recipe;
        return false;
    }
    const QString type = typeText();
    path += recipe + QLatin1Char('.') + type;
    ui->labelMsg->raise();
    ui->labelMsg->show();
    ui->labelMsg->repaint();
    QString why;
    result = applyRecipe(path, type, recipe, false, &why, WriteGate::Origin::Job);
    if (!result)
        qDebug().noquote() << "Recipe not loaded:" << path << why;
    else if (type.contains(QLatin1String("MOULD"), Qt::CaseInsensitive)) {
        makeMouldCurrent(recipe);
        emit currentRecipeChanged(PanelState::currentMould);
    }
    ui->labelMsg->hide();
    ui->progressBar->hide();
    repaint();
    return result;
}

void Recipes::loadProgress(const Mivo::DataStore&, const std::string&, const std::string&, double percent)
{
    ui->progressBar->show();
    ui->progressBar->raise();
    ui->labelMsg->show();
    ui->labelMsg->raise();
    ui->progressBar->setValue(static_cast<int>(percent));
    ui->progressBar->show();
}

int Recipes::productionActivityState() const
{
    // The production page's machine state, which its state buttons keep in the controller.
    if (dataStore->hasVariable("RStatVexo"))
        return dataStore->getValueAsInt("RStatVexo");
    return 5;
}

// ---- saving ----------------------------------------------------------------------------

void Recipes::recipeSaving()
{
    QString folder;
    if (!selectedFolder(folder) || !mayChangeRecipes(ui->buttonSave->text()))
        return;
    folder += QLatin1Char('/');

    const QString code = QString::fromStdString(dataStore->getValueAsString("WhareIDCode"));
    const bool articleOn = dataStore->getValueAsBool("RSRicArt");
    const bool mouldType = ui->recipeType->currentIndex() == 0;
    const bool withCode = articleOn && mouldType;
    const QString name = ui->recipeName->text();
    const QString type = typeText();
    const bool badCode = withCode && (code.contains(QLatin1Char('/')) || code.contains(QLatin1String(".."))
                                      || !isSafeRecipeName(code + QLatin1Char('x')));
    if (!isSafeRecipeName(name) || badCode) {
        ask(tr("Recipe name empty or with / character not allowed!\n Please check properly.\n File Name : ")
                + name + tr("\nArticle code:") + code,
            tr("Press OK to proceed."), false);
        return;
    }

    QString fileName = name + QLatin1Char('.') + type;
    QString plain; // the recipe without code that the coded one replaces
    if (withCode) {
        const int open = fileName.indexOf(QLatin1Char('{'));
        const int close = fileName.indexOf(QLatin1Char('}'));
        if (open >= 0 && close > open) {
            const int at = fileName.indexOf(code);
            if (at < open || at > close)
                ask(tr("Recipe file already contains a different article code into the brackets!\n Please check "
                       "properly.\n File Name : ")
                        + name,
                    tr("Press OK to proceed."), false);
            fileName.remove(open, close - open + 1);
        }
        // It stays where it is until the new recipe is stored whole.
        if (QFile::exists(folder + fileName)) {
            plain = folder + fileName;
            if (!confirmed(tr("Recipe file already exist! Overwrite it?\n File Name : ") + plain,
                           ui->buttonSave->text()))
                return;
        }
        fileName = withoutType(fileName, QStringLiteral("MOULD")) + QLatin1Char('{') + code + QStringLiteral("}.MOULD");
    }
    const QString path = folder + fileName;
    if (QFile::exists(path)) {
        if (!confirmed(tr("Recipe file already exist! Overwrite it?\n File Name : ") + path,
                       ui->buttonSave->text()))
            return;
    }

    // A mould recipe holds the actual mould height as its mould thickness, which the
    // controller gets once the recipe is saved (the gate willing: the file holds the
    // thickness the controller is to hold).
    WriteGate::Batch thickness;
    std::map<int, Mivo::VariableValue> instead;
    if (mouldType) {
        const int index = dataStore->indexOf("RSMlTck");
        const int height = dataStore->getValueAsInt("RActPosDieH");
        thickness.set("RSMlTck", height);
        if (index >= 0 && WriteGate::check(*dataStore, thickness, WriteGate::Who{WriteGate::Origin::Derived}).ok)
            instead.emplace(index, Mivo::VariableValue::fromNumber(dataStore->getDescriptionCopy(index).kind, height));
    }
    // The engine replaces the file only with a complete new one; the old one stays when the
    // save fails (a stick that has gone, a full disk), and nothing is written then.
    if (!dataStore->saveRecipe(utf8(path), utf8(type), instead)) {
        ask(tr("Recipe NOT saved!\n File Name : ") + path, tr("Press OK to proceed."), false);
        repaint();
        return;
    }
    if (!thickness.isEmpty())
        WriteGate::write(*dataStore, thickness, WriteGate::Origin::Derived);

    QByteArray descriptionText;
    {
        QTextStream out(&descriptionText);
        out << ui->plainTextEdit->toPlainText();
    }
    const bool described = FileWriter::write(path + QStringLiteral(".txt"), descriptionText);
    // The new recipe is stored: the one without code it replaces goes, and what was its own
    // goes with it.
    if (!plain.isEmpty() && plain != path) {
        moveRecipeOwnFiles(plain, path, described);
        if (!QFile::remove(plain))
            qWarning().noquote() << "recipes: the recipe replaced cannot be removed:" << plain;
    }

    ask(tr("Saved File Name : ") + name + QLatin1Char('.') + type
            + (described ? QString() : tr("\nThe description was NOT saved!")),
        tr("Press OK to proceed."), false);
    repaint();

    if (type.contains(QLatin1String("MOULD"), Qt::CaseInsensitive)) {
        makeMouldCurrent(name);
        // The mould just saved is the controller's mould now.
        const int mouldCode = dataStore->indexOf("MoldIDCode");
        if (mouldCode >= 0)
            WriteGate::setText(*dataStore, mouldCode, utf8(name), WriteGate::Origin::Derived);
        doJsonRecipeList();
        emit currentRecipeChanged(PanelState::currentMould);
        if (pickedIndex.isValid() && !pickedPath.isEmpty())
            ui->treeViewCF->setCurrentIndex(localModel->index(pickedPath, 0));
    } else if (type.contains(QLatin1String("SETUP"), Qt::CaseInsensitive)) {
        writeCurrentFile(QStringLiteral("curr_setup"), name);
        PanelState::currentSetup = name;
        ui->recipeCurrent->setText(tr("Current setup: ") + PanelState::currentSetup);
    }
}

bool Recipes::isLocal(const QString& recipePath) const
{
    const QString folder = QDir::cleanPath(QFileInfo(localRecipesPath).absoluteFilePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(recipePath).absoluteFilePath()).startsWith(folder);
}

void Recipes::moveRecipeOwnFiles(const QString& from, const QString& to, bool described)
{
    // The description: the one just written replaces it; without one it takes the new name.
    const QString oldDescription = from + QStringLiteral(".txt");
    const QString newDescription = to + QStringLiteral(".txt");
    if (QFileInfo(oldDescription).isFile()) {
        if (described || QFileInfo::exists(newDescription))
            QFile::remove(oldDescription);
        else
            QFile::rename(oldDescription, newDescription);
    }
    // The picture, where the browser shows one: it takes the new name, unless the recipe
    // saved over has a picture of its own.
    if (!isLocal(from) || !from.endsWith(QLatin1String(".MOULD")))
        return;
    const bool newHasOne = !picturesOf(to).isEmpty();
    const QString oldBase = pictureBase(from);
    const QString newBase = pictureBase(to);
    for (const QString& picture : picturesOf(from)) {
        if (newHasOne)
            QFile::remove(picture);
        else if (!QFile::rename(picture, newBase + picture.mid(oldBase.size())))
            qWarning().noquote() << "recipes: the picture cannot take the recipe's new name:" << picture;
    }
}

void Recipes::removeRecipeOwnFiles(const QString& recipePath)
{
    QFile::remove(recipePath + QStringLiteral(".txt"));
    if (isLocal(recipePath) && recipePath.endsWith(QLatin1String(".MOULD")))
        for (const QString& picture : picturesOf(recipePath))
            QFile::remove(picture);
}

QStringList Recipes::restoreSetAsideRecipes(const QString& folder)
{
    QStringList restored;
    const QFileInfoList found = QDir(folder).entryInfoList({QStringLiteral("*.MOULD_tmp")},
                                                           QDir::Files | QDir::Hidden | QDir::CaseSensitive);
    for (const QFileInfo& aside : found) {
        const QString recipe = aside.filePath().chopped(4); // without "_tmp"
        const QFileInfo beside(recipe);
        if (aside.isSymLink() || !aside.isFile() || beside.exists() || beside.isSymLink())
            continue;
        QFile file(aside.filePath());
        if (!file.open(QIODevice::ReadOnly) || !file.read(64).startsWith("# presscon recipe"))
            continue;
        file.close();
        if (QFile::rename(aside.filePath(), recipe)) {
            qWarning().noquote() << "recipes: put back the recipe a save had set aside:" << recipe;
            restored << recipe;
        }
    }
    return restored;
}

void Recipes::recipeAllSaving()
{
    QString folder;
    if (!selectedFolder(folder) || !mayChangeRecipes(ui->buttonSave_2->text()))
        return;
    const QString name = ui->recipeName->text();
    if (name.isEmpty())
        return;
    if (!isSafeRecipeName(name)) {
        const QString code = QString::fromStdString(dataStore->getValueAsString("WhareIDCode"));
        ask(tr("Recipe name empty or with / character not allowed!\n Please check properly.\n File Name : ")
                + name + tr("\nArticle code:") + code,
            tr("Press OK to proceed."), false);
        return;
    }
    for (const char* t : kTypes) {
        const QString type = QLatin1String(t);
        const QString path = folder + QStringLiteral("//") + name + QLatin1Char('.') + type;
        if (QFile::exists(path)) {
            if (!confirmed(tr("Recipe file already exist! Overwrite it?\n File Name : ") + path,
                           ui->buttonSave_2->text()))
                return;
        }
        if (!dataStore->saveRecipe(utf8(path), utf8(type))) {
            ask(tr("Recipe NOT saved!\n File Name : ") + path, tr("Press OK to proceed."), false);
            return;
        }
        ask(tr("Saved File Name : ") + name + QLatin1Char('.') + type, tr("Press OK to proceed."), false);
        if (type == QLatin1String("MOULD"))
            doJsonRecipeList();
    }
}

// ---- recipe list for the web server ----------------------------------------------------

void Recipes::doJsonRecipeList()
{
    if (!typeText().contains(QLatin1String("MOULD")) || !dataStore->getValueAsBool("EnJsonApp"))
        return;
    const int machineId = dataStore->getValueAsInt("IDJsonApp");
    const quint64 now = PanelState::panelUnixTime();

    const QString path = QDir(SystemPaths::get(SystemPaths::WebJsonFolder))
                             .filePath(QStringLiteral("Recipes-list-0.0.1.json"));
    FileWriter::SaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return;

    QString text;
    text += QStringLiteral("{  \"Name\": \"") + jsonEscape(tr("Recipe List")) + QStringLiteral("\", ");
    text += QStringLiteral(" \"Version\": \"0.0.1\", ");
    text += QStringLiteral(" \"Customer\": \"") + jsonEscape(withoutNul(dataStore->getCString("MICustName")))
        + QStringLiteral("\", ");
    text += QStringLiteral(" \"Machine Model\": \"")
        + jsonEscape(withoutNul(dataStore->getCString("MIMachModel"))) + QStringLiteral("\", ");
    text += QStringLiteral(" \"Machine ID\": ") + QString::number(machineId) + QStringLiteral(", ");
    text += QStringLiteral(" \"Date\": \"") + QString::number(now) + QStringLiteral("\", ");

    QString entries;
    int counter = 1;
    QDirIterator walk(localRecipesPath, QStringList{QStringLiteral("*.MOULD")}, QDir::Files,
                      QDirIterator::Subdirectories);
    bool first = true;
    while (walk.hasNext()) {
        walk.next();
        if (!first) {
            ++counter;
            entries += QStringLiteral(", ");
        }
        first = false;
        entries += QStringLiteral(" \"RecipeDescr") + QString::number(counter) + QStringLiteral("\": \"")
            + jsonEscape(walk.fileName()) + QLatin1Char('"');
    }
    text += QStringLiteral(" \"RecipesNum\": \"") + QString::number(counter) + QStringLiteral("\", ");
    text += QStringLiteral(" \"Recipes\": { ") + entries + QStringLiteral(" } ") + QStringLiteral(" } ");

    QTextStream out(&file);
    out << text;
    out.flush();
    if (!file.commit())
        return;

    ProcessLauncher::instance().runAsync(
        QStringLiteral("sudo"),
        {QStringLiteral("-S"), QStringLiteral("chown"), QStringLiteral("-f"), QStringLiteral("zp4000:www-data"), path},
        ShellSettings::sudoPassword().toUtf8() + '\n', kSystemProgramTimeoutMs, this,
        [](const ProcessLauncher::Result& r) { qDebug().noquote() << r.exitCode; });
}

// ---- browser ---------------------------------------------------------------------------

void Recipes::filterChanged(QString)
{
    const bool exists = usbFolderPresent();
    if (exists != usbPresent)
        showUsbList(exists);
    usbPresent = exists;

    const QString type = typeText();
    const QString search = ui->recipeFilter->text();
    const bool noType = type.isEmpty() || type == QLatin1String("*.*");
    nameFilters.clear();
    if (search.isEmpty())
        nameFilters << (noType ? QStringLiteral("*.*") : QStringLiteral("*.") + type);
    else if (!type.isEmpty())
        nameFilters << QStringLiteral("*") + search + QStringLiteral("*.") + type;
    else
        nameFilters << QStringLiteral("*") + search + QStringLiteral("*.*");
    localModel->setNameFilters(nameFilters);
    usbModel->setNameFilters(nameFilters);

    applyButtonRule();
    showCurrentLine();
}

void Recipes::newItemSelected(QModelIndex current, QModelIndex)
{
    auto* model = qobject_cast<QItemSelectionModel*>(sender());
    if (!model)
        return;
    QString shown;
    if (model == ui->treeViewUSB->selectionModel()) {
        selectedPath = usbModel->filePath(current);
        selectedFileName = QLatin1Char('/') + usbModel->fileName(current);
        ui->pushCopy->setText(tr("⇧ Copy ⇧"));
        copyToUsb = false;
        shown = nameWithoutType(usbModel->fileName(current));
    } else if (model == ui->treeViewCF->selectionModel()) {
        selectedPath = localModel->filePath(current);
        selectedFileName = QLatin1Char('/') + localModel->fileName(current);
        ui->pushCopy->setText(tr("⇩ Copy ⇩"));
        copyToUsb = true;
        shown = nameWithoutType(localModel->fileName(current));
    }
    ui->recipeName->setText(shown);
    ui->plainTextEdit->clear();
    QFile description(selectedPath + QStringLiteral(".txt"));
    if (!selectedPath.isEmpty() && description.exists()
        && description.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&description);
        ui->plainTextEdit->insertPlainText(in.readAll());
    }
}

void Recipes::recipeChoosed(QModelIndex index)
{
    auto* view = qobject_cast<QTreeView*>(sender());
    if (view == ui->treeViewCF) {
        selectedPath = localModel->filePath(index);
        selectedFileName = QLatin1Char('/') + localModel->fileName(index);
        ui->pushCopy->setText(tr("⇩ Copy ⇩"));
        copyToUsb = true;
    } else if (view == ui->treeViewUSB) {
        selectedPath = usbModel->filePath(index);
        selectedFileName = QLatin1Char('/') + usbModel->fileName(index);
        ui->pushCopy->setText(tr("⇧ Copy ⇧"));
        copyToUsb = false;
    } else {
        selectedPath.clear();
    }
    recipeSelected(index);
}

void Recipes::recipeSelected(QModelIndex index)
{
    pickedPath.clear();
    auto* view = qobject_cast<QTreeView*>(sender());
    if (!view)
        return;
    const QString type = typeText();
    if (view == ui->treeViewCF) {
        selectedSource = QStringLiteral("CF");
        const QString shown = localModel->fileName(index);
        if (shown.contains(type)) {
            ui->recipeName->setText(nameWithoutType(shown));
            pickedIndex = index;
            pickedPath = localModel->filePath(index);
        } else {
            ui->recipeName->clear();
        }
    } else if (view == ui->treeViewUSB) {
        selectedSource = QStringLiteral("USB");
        const QString shown = usbModel->fileName(index);
        if (shown.contains(type))
            ui->recipeName->setText(nameWithoutType(shown));
        else
            ui->recipeName->clear();
    } else {
        selectedSource.clear();
    }
    ui->recipeFilter->clear();

    if (selectedPath.isEmpty() || !type.contains(QLatin1String("MOULD"), Qt::CaseInsensitive)
        || view != ui->treeViewCF)
        return;
    QLabel* preview = m_preview;
    if (!preview)
        return;
    // The main window keeps the picture's place and stacking: over the cycle diagram, under
    // every key and the panels that slide over it.
    preview->setVisible(true);
    preview->show();
    const QString picture = picturesOf(selectedPath).value(0);
    if (picture.isEmpty()) {
        preview->hide();
        return;
    }
    // Read at the size it is shown: a picture larger than the preview is held at the
    // preview's size, never at its own.
    bool scaledDown = false;
    previewPixmap = QPixmap::fromImage(previewPicture(picture, preview->size(), &scaledDown));
    preview->setPixmap(previewPixmap);
    preview->setScaledContents(scaledDown);
}

// ---- copy, delete, pictures, USB -------------------------------------------------------

void Recipes::copyRecipe()
{
    if (selectedPath.isEmpty() || !QFile::exists(selectedPath))
        return;
    // Without a stick there is nowhere to copy to (or from).
    if (!usbFolderPresent()) {
        qDebug().noquote() << "No USB recipe folder: nothing copied";
        return;
    }
    const QString folder = copyToUsb ? usbRecipesPath : localRecipesPath;
    const QString destination = folder + selectedFileName;
    if (QFileInfo(destination) == QFileInfo(selectedPath) || !mayChangeRecipes(ui->pushCopy->text()))
        return;
    if (QFile::exists(destination)) {
        if (!confirmed(tr("Recipe file already exist! Overwrite it?\nFile Name : ") + selectedPath,
                       ui->pushCopy->text()))
            return;
    }
    bool copied = copyReplacing(selectedPath, destination);
    if (!copied)
        qDebug().noquote() << "Error copying file " + selectedPath + " in " + folder;
    if (!copyToUsb)
        doJsonRecipeList();
    if (copied) {
        // The description goes with the recipe; an older one at the destination described
        // the recipe just replaced.
        const QString descrFrom = selectedPath + QStringLiteral(".txt");
        const QString descrTo = destination + QStringLiteral(".txt");
        if (QFile::exists(descrFrom)) {
            if (!copyReplacing(descrFrom, descrTo)) {
                qDebug().noquote() << "Error copying file " + selectedPath + ".txt in " + descrTo;
                copied = false;
            }
        } else if (QFile::exists(descrTo)) {
            QFile::remove(descrTo);
        }
    }
    // The page goes on while the data reach the stick; what follows waits for "sync".
    ProcessLauncher::instance().runAsync(
        QStringLiteral("sync"), {}, QByteArray(), kSystemProgramTimeoutMs, this,
        [this, copied, destination](const ProcessLauncher::Result& r) {
            qDebug().noquote() << "sync" << r.exitCode;
            ui->treeViewUSB->update();
            ui->treeViewCF->update();
            if (!copied)
                ask(tr("Recipe NOT copied!\nFile Name : ") + destination, tr("Press OK to proceed."), false);
        });
}

void Recipes::deleteRecipe()
{
    if (!mayChangeRecipes(ui->buttonDelete->text()))
        return;
    if (selectedPath.isEmpty() || !QFile::exists(selectedPath)) {
        ask(tr("Recipe does not exist!\n Please select the file to delete."), tr("Press OK to proceed."), false);
        return;
    }
    if (!confirmed(tr("Do you really want delete recipe?\nFile name : ") + selectedPath,
                   ui->buttonDelete->text()))
        return;
    // Its description and picture go with it.
    if (QFile::remove(selectedPath))
        removeRecipeOwnFiles(selectedPath);
    if (selectedPath.contains(QLatin1String("/media/"))) {
        ui->recipeName->setText(nameWithoutType(usbModel->fileName(ui->treeViewUSB->currentIndex())));
    } else {
        ui->recipeName->setText(nameWithoutType(localModel->fileName(ui->treeViewCF->currentIndex())));
        doJsonRecipeList();
    }
}

void Recipes::on_pbLoadImmagini_released()
{
    auto notice = [](const QString& text) {
        QMessageBox box;
        box.setWindowTitle(tr("TERMINAL"));
        box.setIcon(QMessageBox::Information);
        box.setText(text);
        box.setStandardButtons(QMessageBox::Ok);
        ModalBox::exec(box);
    };
    const QString name = ui->recipeName->text();
    // A name that would leave the recipe folder names no recipe either.
    if (!isSafeRecipeName(name)) {
        notice(tr("Selezionare una ricetta a cui associare l'immagine!"));
        return;
    }
    if (!typeText().contains(QLatin1String("MOULD"), Qt::CaseInsensitive)) {
        notice(tr("Immagini associabili solo a ricette stampo!"));
        return;
    }
    // The picture replaces the recipe's own: an operator's change.
    const QString title = tr("Carica immagine");
    if (!mayChangeRecipes(title))
        return;
    const QString filter = tr("File immagini (*.png *.jpg *.bmp *.jpeg)");
    QString chosen;
    if (pictureChooser()) {
        chosen = pictureChooser()(this, title, usbRecipesPath, filter);
    } else {
        ReadOnlyFileDialog dialog(this, title, usbRecipesPath, filter);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles().value(0);
    }
    // The session may have ended while the operator chose.
    if (chosen.isEmpty() || !mayChangeRecipes(title))
        return;
    // The type is the name's own suffix (the browser looks for lower-case ones only); a
    // picture is a file of one of the four types that reads as a picture.
    const QString ext = QLatin1Char('.') + QFileInfo(chosen).suffix().toLower();
    const QByteArray picture = kPictureTypes.contains(ext) ? readPicture(chosen) : QByteArray();
    if (picture.isEmpty()) {
        qDebug().noquote() << "Picture refused:" << chosen;
        notice(tr("Immagine NON salvata!") + QLatin1Char('\n')
               + tr("Only a .png, .jpg, .jpeg or .bmp file of at most %1 MB and %2 × %3 pixels is taken.")
                     .arg(kMaxPictureBytes / (1024 * 1024))
                     .arg(kMaxPictureSide)
                     .arg(kMaxPictureSide));
        return;
    }
    const QString base = PanelState::applicationDir + QStringLiteral("/recipes/") + name;
    const QString destination = base + ext;
    if (!FileWriter::write(destination, picture)) {
        qDebug().noquote() << "Error copying picture " + chosen + " to " + destination;
        notice(tr("Immagine NON salvata!"));
        return;
    }
    // The new picture is stored whole: an older one under another extension would be found
    // first.
    for (const QString& other : kPictureTypes)
        if (ext != other)
            QFile::remove(base + other);
}

void Recipes::refreshUsbDisk()
{
    const bool exists = usbFolderPresent();
    if (exists != usbPresent) {
        ui->labelUSB->setText(exists ? tr("- USB DISK") : tr("- NO USB DISK FOUND !"));
        QFileSystemModel* old = usbModel;
        usbModel = new RecipeFileModel(usbRecipesPath, nameFilters, this);
        showUsbList(exists);
        delete old;
    }
    usbPresent = exists;
}

// ---- backup console --------------------------------------------------------------------

void Recipes::outputReceived()
{
    auto* process = qobject_cast<QProcess*>(sender());
    if (!process)
        return;
    ui->lbStdOut->append(QString::fromUtf8(process->readAllStandardOutput()));
}

void Recipes::recognitionError()
{
    auto* process = qobject_cast<QProcess*>(sender());
    if (!process)
        return;
    ui->lbStdOut->append(QString::fromUtf8(process->readAllStandardError()));
    QTimer::singleShot(12000, ui->lbStdOut, &QWidget::hide);
}

void Recipes::cpFinished(int exitCode, QProcess::ExitStatus)
{
    if (!qobject_cast<QProcess*>(sender()))
        return;
    QMessageBox box;
    box.setWindowTitle(tr("TERMINAL"));
    box.setStandardButtons(QMessageBox::Ok);
    if (exitCode != 0) {
        box.setIcon(QMessageBox::Warning);
        box.setText(tr("Backup su USB non riuscito!"));
    } else {
        box.setIcon(QMessageBox::Information);
        box.setText(tr("Backup su USB completato!"));
    }
    ModalBox::exec(box);
    QTimer::singleShot(2000, ui->lbStdOut, &QWidget::hide);
}
