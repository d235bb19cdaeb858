#pragma once
// The manual-command strip: large icon buttons bound to the controller's manual commands.
// The bound buttons write their command variables themselves; the strip keeps a flag while a
// command button is held (the main window's idle count reads it), switches automatic purge
// off on a manual injection, and hands the browser button to the main window.
#include <QFrame>
#include <QPointer>

#include <memory>

class QPushButton;

namespace Mivo {
class DataStore;
namespace Widgets {
class PushButton;
}
}

namespace Ui {
class ManCom;
}

class ManCom : public QFrame {
    Q_OBJECT

public:
    explicit ManCom(QWidget* parent = nullptr);
    ~ManCom() override;

private:
    // A second mould profile page, never shown: its value checks stay active.
    QPointer<QWidget> m_profilePage;
    std::shared_ptr<Mivo::DataStore> m_store;

public:
    Mivo::Widgets::PushButton* ComDecMHeight = nullptr;
    Mivo::Widgets::PushButton* ComIncMHeight = nullptr;
    Mivo::Widgets::PushButton* ComMoldOpen = nullptr;
    Mivo::Widgets::PushButton* ComMoldClose = nullptr;
    Mivo::Widgets::PushButton* ComEjectBw = nullptr;
    Mivo::Widgets::PushButton* ComEjectFw = nullptr;
    Mivo::Widgets::PushButton* ComInjection = nullptr;
    Mivo::Widgets::PushButton* ComSuckBack = nullptr;
    Mivo::Widgets::PushButton* ComGateClosing = nullptr;
    Mivo::Widgets::PushButton* ComGateOpening = nullptr;
    Mivo::Widgets::PushButton* ComCarriageFw = nullptr;
    Mivo::Widgets::PushButton* ComCarriageBw = nullptr;
    Mivo::Widgets::PushButton* ComDosing = nullptr;
    Mivo::Widgets::PushButton* ComLubrication = nullptr;
    Mivo::Widgets::PushButton* ComAutoMoldAdjust = nullptr;
    Mivo::Widgets::PushButton* ComCore1In = nullptr;
    Mivo::Widgets::PushButton* ComCore2In = nullptr;
    Mivo::Widgets::PushButton* ComCore1Out = nullptr;
    Mivo::Widgets::PushButton* ComCore2Out = nullptr;
    Mivo::Widgets::PushButton* ComAirBlow1 = nullptr;
    Mivo::Widgets::PushButton* ComAirBlow2 = nullptr;
    Mivo::Widgets::PushButton* ComPurge = nullptr;
    QPushButton* menuProcessControl2 = nullptr;
    QPushButton* ComPrintScreen = nullptr;

    // A command button is held.
    bool manualKeyDown = false;

    // The second profile page (null when the profile page class is not part of the build).
    QWidget* profilePage() const { return m_profilePage; }

public slots:
    void comManPressed();
    void comManReleased();
    void comFirefox();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyBrowserKey();
    Ui::ManCom* ui;
};
