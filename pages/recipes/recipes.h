#pragma once
// Recipe manager page: the local and the USB recipe folder as two lists, loading a mould or
// set-up recipe into the store, saving the store as recipes with a description, copying and
// deleting between the folders, mould pictures, and the web server's list of mould recipes.
#include "writegate.h"

#include <QFrame>
#include <QImage>
#include <QModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace Mivo {
class DataStore;
}
namespace Ui {
class Recipes;
}

class Recipes : public QFrame {
    Q_OBJECT

public:
    explicit Recipes(QWidget* parent = nullptr);
    ~Recipes() override;

    // The main window's widgets this page uses: the picture preview laid over the window and
    // the message frame shown when a mould recipe may not be loaded now. Unset, neither shows.
    void setMainWindowWidgets(QLabel* preview, QWidget* messageFrame);

    // Loads `recipeName` + "." + type from the local folder for the production-jobs page
    // (no questions: a recipe with gaps is refused); false for an empty argument, an unsafe
    // name or a refused load.
    bool loadRecipeByName(const QString& name);
    // Progress of the engine's load: the bar shows `percent` truncated.
    void loadProgress(const Mivo::DataStore& store, const std::string& name,
                      const std::string& type, double percent);
    // Rewrites the web server's list of the local mould recipes (when enabled).
    void doJsonRecipeList();
    // Follows the USB folder after the main window changed `usbRecipesPath`.
    void refreshUsbDisk();

    // A recipe name that stays inside its folder: not empty, no "/" or "\", no "..", no
    // control character.
    static bool isSafeRecipeName(const QString& name);
    // `fileName` without its suffix "." + `type` ("K7.MOULD.MOULD" is recipe "K7.MOULD"):
    // only its last one is the suffix, and a name without it stays as it is.
    static QString withoutType(const QString& fileName, const QString& type);

    // Puts back the mould recipes an older panel set aside as "<name>.MOULD_tmp" in `folder`
    // while it saved over them with an article code, and never put back when it was ended
    // there: a recipe file of the panel's (first line "# presscon recipe") with no
    // "<name>.MOULD" beside it. Any other file stays as it is. The paths put back are returned.
    static QStringList restoreSetAsideRecipes(const QString& folder);

    // The largest picture the picture button takes, in bytes and in pixels either way; the
    // previews show nothing of a larger one.
    static constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;
    static constexpr int kMaxPictureSide = 4096;
    // A recipe picture as a preview of `box`'s size shows it: read scaled down to `box` when
    // it is wider or taller (`scaledDown` then true), else at its own size. Null for anything
    // but a regular file holding a picture of at most kMaxPictureSide pixels either way.
    static QImage previewPicture(const QString& path, const QSize& box, bool* scaledDown = nullptr);

    // The picture chooser of the picture button (a file dialog); tests replace it.
    using PictureChooser = std::function<QString(QWidget* parent, const QString& title,
                                                 const QString& folder, const QString& filter)>;
    static void setPictureChooser(PictureChooser chooser);

    QFileSystemModel* localModel = nullptr;
    QFileSystemModel* usbModel = nullptr;
    QStringList nameFilters;
    QString selectedSource;
    QString selectedPath;
    QString selectedFileName;
    QModelIndex pickedIndex;
    QString pickedPath;
    QPixmap previewPixmap;
    QLineEdit* recipeNameEdit = nullptr;
    QString usbRecipesPath;
    bool usbPresent = false;
    QComboBox* recipeTypeCombo = nullptr;
    QString localRecipesPath;
    bool copyToUsb = false;

signals:
    void currentRecipeChanged(QString name);

public:
    // The picture button: connected to its clicked() (a touch that ends on it).
    void on_pbLoadImmagini_released();

public slots:
    void recipeLoading();
    void recipeSaving();
    void recipeAllSaving();
    void recipeSelected(QModelIndex index);
    void recipeChoosed(QModelIndex index);
    void filterChanged(QString text);
    void copyRecipe();
    void deleteRecipe();
    void newItemSelected(QModelIndex current, QModelIndex previous);
    void outputReceived();
    void cpFinished(int exitCode, QProcess::ExitStatus status);
    void recognitionError();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int ask(const QString& text, const QString& informative, bool question);
    // A Yes/No question about the recipe files, answered Yes at a level that still may
    // change them (`what` names the action as for mayChangeRecipes).
    bool confirmed(const QString& question, const QString& what);
    void setupList(QTreeView* view, QFileSystemModel* model, const QString& root);
    // The USB list shows the USB model while the folder exists, else nothing.
    void showUsbList(bool present);
    bool usbFolderPresent() const;
    // The keys that change recipe files.
    QList<QPushButton*> recipeKeys() const;
    void applyButtonRule();
    // The level the recipe files of the chosen type need: 1 for moulds, 2 for the others.
    int recipeLevel() const;
    // The operator may change the recipe files of the chosen type (`what`, a key's caption
    // or text, names the action in the gate's refusal).
    bool mayChangeRecipes(const QString& what) const;
    void showCurrentLine();
    QString typeText() const;
    // The folder of the list the pick came from (local or USB); false without a pick.
    bool selectedFolder(QString& folder) const;
    int productionActivityState() const;
    QString nameWithoutType(const QString& displayed) const;
    void makeMouldCurrent(const QString& name);
    // Reads the recipe whole and writes it through the write gate, the mould's name with a
    // mould recipe. A file with gaps (older or another format, unknown or unreadable lines,
    // missing values) is loaded only when the operator agrees to the list (interactive), else
    // refused; a refusal writes nothing. False with the reason in `why`.
    bool applyRecipe(const QString& path, const QString& type, const QString& name, bool interactive,
                     QString* why, WriteGate::Origin origin = WriteGate::Origin::Recipe);
    static void writeCurrentFile(const QString& file, const QString& name);
    // The recipe file lies in the local recipe list, where the browser shows its pictures.
    bool isLocal(const QString& recipePath) const;
    // What is a recipe's own besides its file: its description (the file's path and ".txt")
    // and, for a mould recipe of the local list, its pictures (.jpg, .jpeg, .png, .bmp).
    // Moved from the recipe `from` to the recipe `to` that replaces it (the description
    // dropped where `described`, a new one written), or removed with the recipe.
    void moveRecipeOwnFiles(const QString& from, const QString& to, bool described);
    void removeRecipeOwnFiles(const QString& recipePath);
    QPointer<QLabel> m_preview;
    QPointer<QWidget> m_messageFrame;

    std::unique_ptr<QMessageBox> messageBox;
    Ui::Recipes* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    QProcess* pCp = nullptr;
    // What a list shows while its folder is missing: nothing.
    QStandardItemModel* emptyListModel = nullptr;
    QStringList cpOptions;
};
