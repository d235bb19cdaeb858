// Sign-in and log-out through the login overlay, and what the access level changes.
#include "formgeneral.h"
#include "ui_formgeneral.h"

#include "formuserlogin.h"
#include "mainwindowpages.h"
#include "modalbox.h"
#include "myqlineedit.h"
#include "operatorprograms.h"
#include "panelrule.h"

#include <mivo/widgets/pushbutton.h>

#include <QComboBox>
#include <QDebug>
#include <QPushButton>

#include <algorithm>

using namespace PanelState;

void formGeneral::loginAccessReq()
{
    // Pressed while the pages load: the sign-in runs with what the fields hold then.
    if (!pagesLoaded) {
        signInPending = true;
        return;
    }
    finishAccountsCheck();
    Mivo::UserManager& users = dataStore->userManager();
    myQLineEdit* userField = loginOverlay->userField;
    myQLineEdit* passwordField = loginOverlay->passwordField;

    if (showsLogOutForm()) {
        PanelRule::panelRule(this, *dataStore, "ScrCaptMode", 0);
        endSession();
        return;
    }

    const QString name = userField->text();
    const QString password = passwordField->text();
    // A sign-in, whoever's and whether it succeeds, ends a session still held first: from
    // here on every change and refusal is the new one's, and the programs the earlier
    // session started end.
    if (users.loggedIn() || currentUser != noUser())
        endSession();
    if (!users.login(name.toUtf8().toStdString(), password.toUtf8().toStdString())) {
        if (name.isEmpty() && password.isEmpty()) {
            // Automatic log-in of the anonymous "guest", at most at level 4.
            userField->setFocus();
            currentAccessLevel = std::min(dataStore->getValueAsInt("EnAutoLogin"), 4);
            currentUser = tr("guest");
            dataStore->accessLevel(currentAccessLevel);
        } else {
            currentAccessLevel = -1;
            dataStore->accessLevel(0);
            messageBox.setText(tr("Sorry! Wrong password."));
            messageBox.setInformativeText(tr("Press OK to proceed."));
            messageBox.setIcon(QMessageBox::Information);
            messageBox.setStandardButtons(QMessageBox::Ok);
            messageBox.setDefaultButton(QMessageBox::Ok);
            ModalBox::exec(messageBox);
        }
    }

    if (const auto user = users.loggedIn()) {
        ui->labelLoggedIn->setText(QString::fromUtf8(user->username().c_str()));
        currentAccessLevel = dataStore->accessLevel();
        currentUser = ui->labelLoggedIn->text();
    } else {
        ui->labelLoggedIn->setText(currentUser);
    }
    ui->labelLevel->setText(QString::number(currentAccessLevel));

    if (currentAccessLevel >= 0) {
        hideVirtualKeyboard();
        loginOverlay->myHide();
        ui->labelLevel->setFocus();
        if (currentAccessLevel != appliedMenuLevel && currentAccessLevel <= 2) {
            showOperatorSideMenu();
            ui->topFrame->setStyleSheet(
                QStringLiteral("QFrame#topFrame{background-image: url(:/ControlPage.png);}"));
            ui->labelLogo->setStyleSheet(QStringLiteral(
                "QLabel#labelLogo{background-image: url(:/MessegeBar.png);color: white;}"));
            ui->stkwTop->setGeometry(0, 100, 696, 900);
            ui->stkwMiddle->hide();
            ui->stkwBottom->hide();
            pageTitle->setText(tr("User Home"));
            setSectionKey(QStringLiteral("home"));
            switchPage(7, 2, 4);
        }
        if (currentAccessLevel != appliedMenuLevel && currentAccessLevel > 2) {
            showEngineerSideMenu();
            switchPage(40, 18, 11);
        }
        appliedMenuLevel = currentAccessLevel;
    }

    applyLevelBadge();
    ui->comShutdown->setEnabled(currentAccessLevel >= 1);
    passwordField->clear();
    userField->clear();
    applyScreenCaptureLimit();

    if (currentAccessLevel <= 2 && currentAccessLevel != levelBeforeLogout) {
        historyTop.clear();
        historyMiddle.clear();
        historyBottom.clear();
        historyLayout.clear();
        for (int i = 0; i < savedHistoryTop.size(); ++i) {
            if (!isOperatorPage(savedHistoryTop.at(i)))
                continue;
            historyTop.append(savedHistoryTop.at(i));
            historyMiddle.append(savedHistoryMiddle.at(i));
            historyBottom.append(savedHistoryBottom.at(i));
            historyLayout.append(savedHistoryLayout.value(i));
        }
    } else {
        historyTop = savedHistoryTop;
        historyMiddle = savedHistoryMiddle;
        historyBottom = savedHistoryBottom;
        historyLayout = savedHistoryLayout;
    }
    historyIndex = historyTop.size() - 1;
    applyAccessLevel();
}

void formGeneral::endSession()
{
    // A key held through the log-out stops with the session.
    Mivo::Widgets::PushButton::releaseHeldKeys();
    levelBeforeLogout = currentAccessLevel;
    // The overlay asks for a new sign-in: without Cancel there is no way past it but signing
    // in, and the sign-in applies the new level's side menu and page history.
    myQLineEdit* userField = loginOverlay->userField;
    myQLineEdit* passwordField = loginOverlay->passwordField;
    loginOverlay->showSignInForm();
    userField->clear();
    passwordField->clear();
    userField->setFocus();
    dataStore->userManager().logout();
    currentUser = noUser();
    savedHistoryTop = historyTop;
    savedHistoryMiddle = historyMiddle;
    savedHistoryBottom = historyBottom;
    savedHistoryLayout = historyLayout;
    historyIndex = -1;
    // The user's rights end with the session, in the panel and in the engine.
    currentAccessLevel = 0;
    dataStore->accessLevel(0);
    ui->labelLoggedIn->setText(currentUser);
    ui->labelLevel->setText(QString::number(currentAccessLevel));
    ui->comShutdown->setEnabled(false);
    applyLevelBadge();
    applyAccessLevel();
    // What the user started from the panel ends with the session, and what the panel asked
    // the user is answered "No".
    operatorPrograms->endAll();
    ModalBox::answerAllNo();
}

void formGeneral::applyAccessLevel()
{
    if (alarmSettingsPage) {
        const bool startCycle = formAlarmSettings::startCycleAllowed();
        alarmSettingsPage->comStartCycle->setEnabled(startCycle);
        alarmSettingsPage->comStartCycle->setVisible(startCycle);
        alarmSettingsPage->labelStartCycle->setVisible(startCycle);
    }
    if (tabDiagInOut && currentAccessLevel < 4)
        QMetaObject::invokeMethod(tabDiagInOut, "abortModifyIO");
    if (tabProducounter)
        tabProducounter->applyEngineerLocks();
    if (machineInfoPage)
        machineInfoPage->applyLocks();
}

void formGeneral::applyLevelBadge()
{
    QPushButton* badge = ui->comButton20_2;
    if (currentAccessLevel > 4) {
        badge->setText(QStringLiteral("root"));
        badge->setIconSize(QSize(0, 0));
        // Light on the dark header.
        badge->setStyleSheet(QStringLiteral("color: white;"));
        return;
    }
    badge->setStyleSheet(QString());
    badge->setText(QString());
    badge->setIconSize(QSize(30, 30));
    QIcon icon;
    if (userManagerPage) {
        if (auto* levels = userManagerPage->findChild<QComboBox*>(QStringLiteral("cbNewLevel"))) {
            if (currentAccessLevel >= 0 && currentAccessLevel < levels->count())
                icon = levels->itemIcon(currentAccessLevel);
        }
    }
    badge->setIcon(icon);
}

void formGeneral::applyScreenCaptureLimit()
{
    const auto descr = dataStore->getDescriptionPtr("ScrCaptMode");
    if (!descr)
        return;
    if (currentAccessLevel <= 3) {
        if (dataStore->getValueAsInt("ScrCaptMode") > 2)
            PanelRule::panelRule(this, *dataStore, "ScrCaptMode", 0, [this] {
                return currentAccessLevel <= 3 && dataStore->getValueAsInt("ScrCaptMode") > 2;
            });
        descr->maxValue.set(1);
    } else if (m_haveScrCaptMax) {
        // Levels above 3 get the full range back.
        descr->maxValue.reset(m_scrCaptMax);
    }
}

bool formGeneral::showsLogOutForm() const
{
    return loginOverlay->pbLogin->text() == tr("Logout ?");
}

void formGeneral::logoutDenied()
{
    // Only the log-out form has Cancel: nobody gets past the sign-in form without signing in.
    if (!showsLogOutForm())
        return;
    hideVirtualKeyboard();
    loginOverlay->showSignInForm();
    loginOverlay->myHide();
    // The focus leaves the overlay as at a sign-in: no field behind it takes it by itself.
    myClearFocus();
}

void formGeneral::checkLogoutState()
{
    if (!loginOverlay->isHidden())
        loginOverlay->raise();
}
