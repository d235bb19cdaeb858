#pragma once
// The home menu: one page that maps the whole panel. Each of its 63 buttons sends its object
// name (the menu key) with chooseFromMenu() when pressed; the main window turns the key into
// a page. The "  WEB Browser" entry is shown only while RSFirefox is true; "  Multi toggle"
// is never shown (the clamp page has no multi-toggle tab).
#include <QFrame>

#include <memory>

namespace Mivo {
class DataStore;
}

namespace Ui {
class formHome;
}

class formHome : public QFrame {
    Q_OBJECT

public:
    explicit formHome(QWidget* parent = nullptr);
    ~formHome() override;

signals:
    void chooseFromMenu(QString key);

public slots:
    void comPageMenu();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyBrowserKey();
    Ui::formHome* ui;
    std::shared_ptr<Mivo::DataStore> m_store;
};
