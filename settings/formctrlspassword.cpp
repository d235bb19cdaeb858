#include "formctrlspassword.h"
#include "ui_formctrlspassword.h"

#include "settingspictures.h"

#include "datastore.h"
#include "modalbox.h"
#include "panelstate.h"
#include "shellsettings.h"
#include "user.h"
#include "usermanager.h"
#include "writegate.h"

#include <mivo/widgets/label.h>

#include <QListWidgetItem>
#include <QPushButton>
#include <QShowEvent>

#include <iostream>

namespace {

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The level an entry stands for (kept in its tool tip); -1 when it holds none.
int entryLevel(const QListWidgetItem* item)
{
    bool ok = false;
    const int level = item ? item->toolTip().toInt(&ok, 10) : -1;
    return ok ? level : -1;
}

} // namespace

formCtrlsPassword::formCtrlsPassword(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formCtrlsPassword)
{
    initSettingsPictures();
    ui->setupUi(this);

    connect(ui->buttonBoxNewUser, &QDialogButtonBox::accepted, this, &formCtrlsPassword::addNewUser);
    connect(ui->buttonBoxNewUser, &QDialogButtonBox::rejected, ui->leNewPassword, &QLineEdit::clear);
    connect(ui->buttonBoxNewUser, &QDialogButtonBox::rejected, ui->leNewUserName, &QLineEdit::clear);
    connect(ui->listUsers, &QListWidget::itemClicked, this, &formCtrlsPassword::itemChoosed);
    connect(ui->listUsers, &QListWidget::itemChanged, this, &formCtrlsPassword::itemChoosed);
    connect(ui->listUsers, &QListWidget::itemActivated, this, &formCtrlsPassword::itemChoosed);
    QPushButton* deleteButton = ui->buttonBoxDelete->addButton(tr("&Delete"), QDialogButtonBox::AcceptRole);
    deleteButton->setObjectName(QStringLiteral("pbDelete"));
    QPushButton* changeButton = ui->buttonBoxChannge->addButton(tr("&Change"), QDialogButtonBox::AcceptRole);
    changeButton->setObjectName(QStringLiteral("pbChange"));
    connect(ui->buttonBoxDelete, &QDialogButtonBox::accepted, this, &formCtrlsPassword::userDeleted);
    connect(ui->buttonBoxChannge, &QDialogButtonBox::accepted, this, &formCtrlsPassword::userPswChanged);

    chosenItem = nullptr;
    chosenRow = -1;

    store = ui->mivoLabel->dataStore();
    if (store) {
        Mivo::UserManager& users = store->userManager();
        loadUsers(users);
        for (const Mivo::User& user : users.users()) {
            std::cout << user << std::endl;
            appendUserEntry(QString::fromStdString(user.username()), user.accessLevel());
        }
    }

    levelCombo = ui->cbNewLevel;
    ui->mivoLabel->hide();
    messageBox.setWindowFlags(messageBox.windowFlags() | Qt::WindowStaysOnTopHint
                              | Qt::X11BypassWindowManagerHint);
    messageBox.setStyleSheet(QStringLiteral(
        "QMessageBox { background-color: rgb(192, 192, 192); border: 1px solid black; }"));
    messageBox.hide();
}

formCtrlsPassword::~formCtrlsPassword()
{
    delete ui;
}

void formCtrlsPassword::showEvent(QShowEvent* event)
{
    ui->cbNewLevel->setMaxVisibleItems(qMax(0, PanelState::currentAccessLevel));
    QFrame::showEvent(event);
}

void formCtrlsPassword::appendUserEntry(const QString& name, int level)
{
    // Made complete before it joins the list, so that no itemChanged reaches itemChoosed.
    auto* item = new QListWidgetItem(name);
    if (level >= 0 && level < ui->cbNewLevel->count())
        item->setIcon(ui->cbNewLevel->itemIcon(level));
    item->setToolTip(QString::number(level));
    ui->listUsers->addItem(item);
}

void formCtrlsPassword::loadUsers(Mivo::UserManager& users)
{
    // The stored users join the manager; users it already holds stay, such as the built-in
    // accounts the main window's start-up check has made.
    const std::string path = utf8(usersFile());
    Mivo::UserManager stored;
    if (!stored.load(path)) {
        // A file that exists but cannot be read: the manager's own load fails too, keeps
        // its users and refuses to overwrite the file from now on.
        if (stored.isProtected(path))
            users.load(path);
        return;
    }
    for (const Mivo::User& user : stored.users()) {
        if (!users.findUser(user.username()))
            users.addUser(user);
    }
}

bool formCtrlsPassword::isProtectedAccount(const QString& name) const
{
    return name == ShellSettings::rootAccount().name || name == ShellSettings::builderAccount().name;
}

void formCtrlsPassword::showMessage(const QString& text)
{
    messageBox.setWindowFlags(messageBox.windowFlags() | Qt::WindowStaysOnTopHint
                              | Qt::X11BypassWindowManagerHint);
    messageBox.setText(tr("KAVIM-HMI USER MANAGER"));
    messageBox.setInformativeText(text);
    messageBox.setIcon(QMessageBox::Information);
    messageBox.setStandardButtons(QMessageBox::Ok);
    ModalBox::exec(messageBox);
}

bool formCtrlsPassword::confirmDelete(const QString& name)
{
    messageBox.setWindowFlags(messageBox.windowFlags() | Qt::WindowStaysOnTopHint
                              | Qt::X11BypassWindowManagerHint);
    messageBox.setText(tr("Delete user %1?").arg(name));
    messageBox.setInformativeText(tr("Press Yes to confirm.\n Press No to discard."));
    messageBox.setIcon(QMessageBox::Question);
    messageBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // A removal is made only by Yes itself: Return answers No.
    messageBox.setDefaultButton(QMessageBox::No);
    return ModalBox::exec(messageBox) == QMessageBox::Yes;
}

bool formCtrlsPassword::saveUsers()
{
    if (store && store->userManager().save(utf8(usersFile())))
        return true;
    showMessage(tr("Sorry! The users file could not be written! Press OK to proceed."));
    return false;
}

void formCtrlsPassword::addNewUser()
{
    const QString name = ui->leNewUserName->text();
    const QString password = ui->leNewPassword->text();
    const int level = ui->cbNewLevel->currentIndex();
    if (name.isEmpty() || password.isEmpty() || level <= 0 || !store)
        return;

    if (level > PanelState::currentAccessLevel) {
        showMessage(tr("Sorry! You cannot create a user above your own level! Press OK to proceed."));
        return;
    }

    Mivo::UserManager& users = store->userManager();
    if (users.findUser(utf8(name))) {
        ui->leNewUserName->clear();
        ui->leNewPassword->clear();
        ui->cbNewLevel->setCurrentIndex(0);
        showMessage(tr("Sorry! This user already exists! Press OK to proceed."));
        return;
    }

    if (users.addUser(Mivo::User(utf8(name), utf8(password), level))) {
        // A user the file does not hold would sign in until the next start: without the
        // file, no user.
        if (saveUsers())
            appendUserEntry(name, level);
        else
            users.delUser(utf8(name));
    }
    ui->leNewUserName->clear();
    ui->leNewPassword->clear();
    ui->cbNewLevel->setCurrentIndex(0);
}

void formCtrlsPassword::itemChoosed(QListWidgetItem* item)
{
    if (!item)
        return;
    ui->leUserNameDel->setText(item->text());
    chosenItem = item;
    chosenRow = ui->listUsers->row(item);
    const int level = entryLevel(item);
    ui->buttonBoxDelete->setEnabled(level >= 0 && PanelState::currentAccessLevel > level);
}

void formCtrlsPassword::clearChoice()
{
    chosenItem = nullptr;
    chosenRow = -1;
    ui->leUserNameDel->clear();
    ui->listUsers->clearSelection();
}

void formCtrlsPassword::userDeleted()
{
    const QString name = ui->leUserNameDel->text();
    if (isProtectedAccount(name)) {
        showMessage(tr("Sorry! You cannot delete this user! Press OK to proceed."));
        return;
    }

    // Only the chosen entry is deleted, and only when the field still names it.
    const bool chosen = chosenItem && chosenRow >= 0 && ui->listUsers->item(chosenRow) == chosenItem
        && !name.isEmpty() && chosenItem->text() == name;
    // The four level entries stand for no user: they stay.
    if (chosen && chosenRow >= kFixedEntries && store) {
        const int level = entryLevel(chosenItem);
        if (level < 0 || PanelState::currentAccessLevel <= level) {
            showMessage(tr("Sorry! You cannot delete this user! Press OK to proceed."));
        } else if (confirmDelete(name) && PanelState::currentAccessLevel > level) {
            // A Yes counts for the level signed in once it is given.
            Mivo::UserManager& users = store->userManager();
            const boost::optional<Mivo::User> user = users.findUser(utf8(name));
            bool gone = users.delUser(utf8(name));
            // A user the file still holds would come back at the next start: without the
            // file, the user stays.
            if (gone && !saveUsers()) {
                users.addUser(*user);
                gone = false;
            } else if (!gone) {
                gone = !users.findUser(utf8(name)); // an entry left without its user
            }
            if (gone)
                delete ui->listUsers->takeItem(chosenRow);
        }
    }
    clearChoice();
}

void formCtrlsPassword::userPswChanged()
{
    // The users file is the panel's: a guest changes no password in it.
    if (store && !WriteGate::mayChange(*store, tr("&Change").remove(QLatin1Char('&')))) {
        ui->leChgPassword->clear();
        ui->leOldPassword->clear();
        ui->lePConfPassword->clear();
        return;
    }
    const QString name = ui->leUserNameDel->text();
    const bool chosen = chosenItem && chosenRow >= 0 && ui->listUsers->item(chosenRow) == chosenItem
        && !name.isEmpty() && chosenItem->text() == name;
    if (chosen && store) {
        Mivo::UserManager& users = store->userManager();
        // The four level entries stand for no user.
        const boost::optional<Mivo::User> user =
            chosenRow >= kFixedEntries ? users.findUser(utf8(name)) : boost::none;
        if (isProtectedAccount(name)) {
            showMessage(tr("Sorry! This is a built-in service account: its password is set by the "
                           "installation and cannot be changed here! Press OK to proceed."));
        } else if (!user) {
            showMessage(tr("Sorry! User name does not match! Press OK to proceed."));
        } else if (!user->checkPassword(utf8(ui->leOldPassword->text()))) {
            showMessage(tr("Sorry! Wrong previous password! Press OK to proceed."));
        } else if (ui->leChgPassword->text() != ui->lePConfPassword->text()) {
            showMessage(tr("Sorry! New passwords do not match! Press OK to proceed."));
        } else if (ui->leChgPassword->text().isEmpty()) {
            showMessage(tr("Sorry! The new password must not be empty! Press OK to proceed."));
        } else {
            const int level = user->accessLevel();
            if (users.delUser(utf8(name))) {
                if (!users.addUser(Mivo::User(utf8(name), utf8(ui->leChgPassword->text()), level))) {
                    users.addUser(*user); // keep the old record rather than lose the user
                } else if (saveUsers()) {
                    showMessage(tr("Password updated! Press OK to proceed."));
                } else {
                    // The file keeps the old password: so does the panel.
                    users.delUser(utf8(name));
                    users.addUser(*user);
                }
            }
        }
    }
    ui->leChgPassword->clear();
    ui->leOldPassword->clear();
    ui->lePConfPassword->clear();
}
