#pragma once
// The login overlay: covers the whole main window, carries the load progress while the pages
// are created and is the sign-in / log-out form afterwards. What its buttons do is the main
// window's; the overlay owns its widgets and its fades.
#include <QFrame>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QPropertyAnimation;
class myQLineEdit;

namespace Ui {
class formUserLogin;
}

class formUserLogin : public QFrame {
    Q_OBJECT

public:
    explicit formUserLogin(QWidget* parent = nullptr);
    ~formUserLogin() override;

    bool shownOnce = false;
    QPushButton* pbCancel = nullptr;
    QPushButton* pbLogin = nullptr;
    myQLineEdit* passwordField = nullptr;
    myQLineEdit* userField = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* labelBoot = nullptr;
    Ui::formUserLogin* ui = nullptr;

    // Showing the overlay again while it fades out cancels the fade-out.
    void setVisible(bool visible) override;
    // The sign-in form: "Sign In" as at start, both fields enabled, no Cancel.
    void showSignInForm();
    // The overlay stands over the panel (shown, not fading out after a sign-in): nothing
    // behind it takes a touch, a key or the focus.
    bool isUp() const;
    // The overlay's own field or key that takes the focus: the user field, else the first
    // enabled key.
    QWidget* focusTarget() const;

public slots:
    // Fades out over one second, then hides; touches pass through it meanwhile.
    void myHide();
    // Nothing: showing is done with show(), whose show event fades in.
    void myShow();

protected:
    void showEvent(QShowEvent* event) override;
    // Tab and Backtab go round the overlay's own fields and keys, never into the panel.
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fadeIn();
    void cancelFadeOut();

    static constexpr int fadeMs = 1000;
    QPointer<QPropertyAnimation> m_fadeOut;
};
