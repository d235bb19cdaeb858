#pragma once
// User manager page: the panel's users with their levels; create a user (levels 1 to 4),
// change a user's password, delete a user. The users live in the engine's user manager
// and are saved to "./.mb_bzds".
#include <QFrame>
#include <QMessageBox>

#include <memory>

class QComboBox;
class QListWidgetItem;
class QShowEvent;

namespace Mivo {
class DataStore;
class UserManager;
}

namespace Ui {
class formCtrlsPassword;
}

class formCtrlsPassword : public QFrame {
    Q_OBJECT

public:
    explicit formCtrlsPassword(QWidget* parent = nullptr);
    ~formCtrlsPassword() override;

    // The users file.
    static QString usersFile() { return QStringLiteral("./.mb_bzds"); }
    // Rows of listUsers before the users: the four level entries.
    static constexpr int kFixedEntries = 4;

    // The level selector; index n holds the icon of level n (the main window reads it).
    QComboBox* levelCombo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void addNewUser();
    void itemChoosed(QListWidgetItem* item);
    void userDeleted();
    void userPswChanged();

private:
    void loadUsers(Mivo::UserManager& users);
    void showMessage(const QString& text);
    // "Delete user <name>?": true for Yes.
    bool confirmDelete(const QString& name);
    bool saveUsers();
    void appendUserEntry(const QString& name, int level);
    bool isProtectedAccount(const QString& name) const;
    void clearChoice();

    int chosenRow = -1;
    QListWidgetItem* chosenItem = nullptr;
    std::shared_ptr<Mivo::DataStore> store;
    QMessageBox messageBox;
    Ui::formCtrlsPassword* ui;
};
