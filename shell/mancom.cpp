/*
 * Wires the manual-command buttons of the form to the shared data store. The constructor takes the
 * store from the injection button, publishes the form's buttons as members and connects those of
 * the held list to one pair of slots. A press counts only after the button's own variable has been
 * read back from the store; a release clears the flag. The browser key goes its own way:
 * applyBrowserKey() enables it from RSFirefox, and comFirefox() passes its click on.
 */
#include "mancom.h"
#include "ui_mancom.h"
#include "storewatch.h"

#include "panelstate.h"
#include "writegate.h"

#include "datastore.h"
#include <mivo/widgets/pushbutton.h>

#include <QDebug>
#include <QIcon>

#if __has_include("moldclosingprofile.h")
#include "moldclosingprofile.h"
#define PRESSCON_HAS_PROFILE_PAGE 1
#endif

ManCom::ManCom(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::ManCom)
{
    ui->setupUi(this);
    // May be null, so the uses of m_store below test it first.
    m_store = ui->ComInjection->dataStore();

    ComDecMHeight = ui->ComDecMHeight;
    ComIncMHeight = ui->ComIncMHeight;
    ComMoldOpen = ui->ComMoldOpen;
    ComMoldClose = ui->ComMoldClose;
    ComEjectBw = ui->ComEjectBw;
    ComEjectFw = ui->ComEjectFw;
    ComInjection = ui->ComInjection;
    ComSuckBack = ui->ComSuckBack;
    ComGateClosing = ui->ComGateClosing;
    ComGateOpening = ui->ComGateOpening;
    ComCarriageFw = ui->ComCarriageFw;
    ComCarriageBw = ui->ComCarriageBw;
    ComDosing = ui->ComDosing;
    ComLubrication = ui->ComLubrication;
    ComAutoMoldAdjust = ui->ComAutoMoldAdjust;
    ComCore1In = ui->ComCore1In;
    ComCore2In = ui->ComCore2In;
    ComCore1Out = ui->ComCore1Out;
    ComCore2Out = ui->ComCore2Out;
    ComAirBlow1 = ui->ComAirBlow1;
    ComAirBlow2 = ui->ComAirBlow2;
    ComPurge = ui->ComPurge;
    menuProcessControl2 = ui->menuProcessControl2;
    ComPrintScreen = ui->ComPrintScreen;

#ifdef PRESSCON_HAS_PROFILE_PAGE
    // Created without a parent, so the destructor has to delete it. The QPointer turns null if the
    // page goes earlier, and deleting null does nothing.
    m_profilePage = new MoldClosingProfile(nullptr);
#endif

    // The buttons that report being held; purge and the gate do not.
    const QList<Mivo::Widgets::PushButton*> held {
        ComMoldOpen, ComMoldClose, ComCore1In, ComCore1Out, ComInjection, ComSuckBack,
        ComLubrication, ComEjectBw, ComEjectFw, ComCore2In, ComCore2Out, ComDosing,
        ComAutoMoldAdjust, ComAirBlow1, ComAirBlow2, ComCarriageFw, ComCarriageBw,
        ComIncMHeight, ComDecMHeight,
    };
    // One slot serves all these buttons and finds the pressed one through sender().
    for (Mivo::Widgets::PushButton* button : held) {
        connect(button, &QPushButton::pressed, this, &ManCom::comManPressed);
        connect(button, &QPushButton::released, this, &ManCom::comManReleased);
    }
    connect(menuProcessControl2, &QPushButton::clicked, this, &ManCom::comFirefox);

    manualKeyDown = false;
    // The browser key follows the controller's setting, also while the panel is shown.
    if (m_store)
        StoreWatch::follow(this, *m_store, {"RSFirefox"}, [this] { applyBrowserKey(); }, StoreWatch::Later);
}

ManCom::~ManCom()
{
    delete m_profilePage.data();
    delete ui;
}

void ManCom::comManPressed()
{
    auto* button = qobject_cast<Mivo::Widgets::PushButton*>(sender());
    // The key wrote its command first: a refused press moves nothing and triggers nothing.
    if (!button || !m_store || !button->isBound() || !m_store->getValueAsBool(button->variableIndex()))
        return;
    manualKeyDown = true;
    // Written only while the variable is on, so a further injection press causes no second write.
    if (button->objectName() == QLatin1String("ComInjection") && m_store->getValueAsBool("MSEnbAutPrg"))
        WriteGate::set(*m_store, "MSEnbAutPrg", 0, WriteGate::Origin::Derived);
}

// Clears the flag without looking at the sender, also after a press that was refused.
void ManCom::comManReleased()
{
    manualKeyDown = false;
}

void ManCom::comFirefox()
{
    if (!PanelState::mainWindow)
        return;
    // The slot is found by name at run time: a changed name or argument type still compiles and
    // shows up only as the warning below.
    if (!QMetaObject::invokeMethod(PanelState::mainWindow, "menuChoosedPage",
                                   Q_ARG(QString, QStringLiteral("menuProcessControl2"))))
        qWarning() << "ManCom: the main window has no menuChoosedPage(QString)";
}

void ManCom::showEvent(QShowEvent* event)
{
    applyBrowserKey();
    QFrame::showEvent(event);
}

void ManCom::applyBrowserKey()
{
    // Without a store the key counts as off: disabled, with the spare icon.
    const bool browser = m_store && m_store->getValueAsBool("RSFirefox");
    menuProcessControl2->setEnabled(browser);
    menuProcessControl2->setIcon(QIcon(browser ? QStringLiteral(":/mozilla-ON.png")
                                               : QStringLiteral(":/1SpareBtn.png")));
}
