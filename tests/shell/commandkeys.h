#pragma once
// The keys of the main window that raise a command, as the command tests press them: a
// finger put on a key through its window as the screen delivers a touch and lifted where it
// was put, and the keys by the names the tests give them.
#include "mainwindowfixture.h"

#include "mancom.h"

#include <mivo/widgets/pushbutton.h>

#include <QWindow>
#include <QtTest>

namespace ShellTest {

class Finger {
public:
    static QPoint centreIn(QWidget* key) { return key->mapTo(key->window(), key->rect().center()); }
    void press(QWidget* key)
    {
        QTest::mousePress(key->window()->windowHandle(), Qt::LeftButton, {}, centreIn(key));
        m_on = key;
    }
    // Lifts the finger, if it is on a key.
    void lift()
    {
        if (m_on)
            QTest::mouseRelease(m_on->window()->windowHandle(), Qt::LeftButton, {}, centreIn(m_on));
        m_on = nullptr;
    }
    QWidget* on() const { return m_on; }

private:
    QWidget* m_on = nullptr;
};

// "Mold open" (the manual panel's), "Start", "Auto", "Core 3 in" (its page's own key).
inline Mivo::Widgets::PushButton* commandKey(formGeneral* w, const QString& name)
{
    using Mivo::Widgets::PushButton;
    if (name == QLatin1String("Mold open"))
        return w->manualPanel->findChild<PushButton*>(QStringLiteral("ComMoldOpen"));
    if (name == QLatin1String("Start"))
        return w->findChild<PushButton*>(QStringLiteral("comReqCycStart"));
    if (name == QLatin1String("Auto"))
        return w->findChild<PushButton*>(QStringLiteral("comAutomatic"));
    for (auto* b : w->findChildren<PushButton*>())
        if (b->variableName() == QLatin1String("HMI_MCmdCor3Fw") && b->isVisible())
            return b;
    return nullptr;
}

// Signs in as the service engineer and shows the key where the operator touches it: the
// manual panel in view for its key, out of it for the others, no slide under way.
inline void reachCommandKey(MainWindowFixture& f, const QString& name)
{
    formGeneral* w = f.w;
    w->loginOverlay->hide();
    f.signIn(QStringLiteral("service"), 100);
    if (name == QLatin1String("Mold open")) {
        w->showManualPanel();
        QTRY_COMPARE(w->manualPanel->y(), 1080);
    } else {
        w->hideManualPanel();
        QTRY_COMPARE(w->manualPanel->y(), 1367);
    }
    if (name == QLatin1String("Core 3 in"))
        w->menuChoosedPage(QStringLiteral("menuCore1"));
}

} // namespace ShellTest
