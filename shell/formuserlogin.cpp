/*
 * Builds the login overlay and runs its fades. The constructor puts two myQLineEdit copies in
 * place of the form's own fields, and the class then works on the copies. myHide() starts a
 * fade-out remembered in m_fadeOut, and the end of that animation hides the widget.
 * setVisible(true) and showEvent() cancel a running fade-out and fade in again, so m_fadeOut
 * decides whether the overlay counts as up for isUp() and for the Tab handling.
 */
#include "formuserlogin.h"
#include "ui_formuserlogin.h"

#include "myqlineedit.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace {

// The geometry is taken over as it stands, relative to the parent, so both fields must sit in the
// same parent. The text is not copied.
void copyField(const QLineEdit* from, QLineEdit* to)
{
    to->setGeometry(from->geometry());
    to->setStyleSheet(from->styleSheet());
    to->setFont(from->font());
    to->setEchoMode(from->echoMode());
    to->setPlaceholderText(from->placeholderText());
    to->setEnabled(from->isEnabled());
}

}

formUserLogin::formUserLogin(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formUserLogin)
{
    ui->setupUi(this);
    pbCancel = ui->pbCancel;
    pbLogin = ui->pbLogin;
    progressBar = ui->progressBar;
    labelBoot = ui->labelBoot;

    passwordField = new myQLineEdit(this);
    passwordField->setObjectName(QStringLiteral("passwordField"));
    copyField(ui->edPassword, passwordField);

    userField = new myQLineEdit(this);
    userField->setObjectName(QStringLiteral("userField"));
    copyField(ui->edLogin, userField);

    ui->edLogin->hide();
    ui->edPassword->hide();

    connect(pbCancel, &QPushButton::clicked, this, &formUserLogin::myHide);
    pbCancel->hide();

    connect(userField, &QLineEdit::returnPressed, passwordField,
            static_cast<void (QWidget::*)()>(&QWidget::setFocus));

    shownOnce = false;
    setMouseTracking(true);
    userField->setMouseTracking(true);

    setTabOrder(userField, passwordField);
    setTabOrder(passwordField, pbLogin);
}

formUserLogin::~formUserLogin()
{
    // Child animations are deleted after this body, and their destroyed signal would run the
    // lambda of myHide() on a half-destroyed overlay.
    for (QPropertyAnimation* fade : findChildren<QPropertyAnimation*>())
        fade->disconnect(this);
    delete ui;
}

void formUserLogin::myHide()
{
    // Fading, the overlay is on its way out: a touch meanwhile reaches the panel under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);   // deletes the previous effect, which ends its animation

    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(fadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    m_fadeOut = fade;
    // Hide when this fade ends, unless a later fade or a new showing took over meanwhile.
    connect(fade, &QObject::destroyed, this, [this, fade]() {
        // A QPointer is already null when destroyed is emitted, so null means this fade was still
        // the current one. After a second myHide() the pointer holds the newer fade, and the older
        // one hides nothing.
        if (m_fadeOut == fade || m_fadeOut.isNull())
            hide();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void formUserLogin::myShow()
{
}

void formUserLogin::showSignInForm()
{
    pbLogin->setText(tr("Sign In"));
    userField->setEnabled(true);
    passwordField->setEnabled(true);
    pbCancel->hide();
}

bool formUserLogin::isUp() const
{
    return isVisible() && !m_fadeOut;
}

QWidget* formUserLogin::focusTarget() const
{
    // isVisibleTo() leaves aside whether the overlay itself is shown, so the answer also holds
    // before the showing.
    for (QWidget* w : {static_cast<QWidget*>(userField), static_cast<QWidget*>(passwordField),
                       static_cast<QWidget*>(pbCancel), static_cast<QWidget*>(pbLogin)})
        if (w->isVisibleTo(this) && w->isEnabled())
            return w;
    return const_cast<formUserLogin*>(this);
}

bool formUserLogin::focusNextPrevChild(bool next)
{
    // Going (fading out or hidden), the overlay hands the focus on as any widget does.
    if (!isUp())
        return QFrame::focusNextPrevChild(next);
    QWidget* from = focusWidget();
    if (!from || !isAncestorOf(from))
        from = focusTarget();
    QWidget* to = from;
    // Walks the circular focus chain until a usable widget or the start is reached. The result is
    // true even if none is found, since with false the Tab key would go on to the parent.
    do {
        to = next ? to->nextInFocusChain() : to->previousInFocusChain();
        if (to != from && isAncestorOf(to) && to->isVisibleTo(this) && to->isEnabled()
            && (to->focusPolicy() & Qt::TabFocus)) {
            to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (to != from);
    return true;
}

void formUserLogin::cancelFadeOut()
{
    if (!m_fadeOut)
        return;
    QPropertyAnimation* fade = m_fadeOut;
    // Cleared first, so isUp() is true again at once. The lambda of myHide() takes a null pointer
    // as leave to hide, which is why the disconnect must come before the animation is deleted.
    m_fadeOut.clear();
    fade->disconnect(this);   // it must not hide the overlay any more
    fade->stop();
}

void formUserLogin::fadeIn()
{
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.0);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(fadeMs);
    fade->setStartValue(effect->opacity());
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void formUserLogin::setVisible(bool visible)
{
    // myHide() sets this attribute, so a new showing has to clear it or the form would ignore
    // touches.
    if (visible)
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (visible && m_fadeOut) {
        cancelFadeOut();
        // Still on screen while fading out: no show event will come, so fade in here.
        if (isVisible())
            fadeIn();
    }
    QFrame::setVisible(visible);
}

void formUserLogin::showEvent(QShowEvent* event)
{
    // The first showing appears at full opacity at once; later ones fade in.
    if (!shownOnce) {
        shownOnce = true;
    } else {
        cancelFadeOut();
        fadeIn();
    }
    QFrame::showEvent(event);
    userField->setFocus();
}

void formUserLogin::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
}
