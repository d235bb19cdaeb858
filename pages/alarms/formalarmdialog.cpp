/*
 * Builds a fixed-size frameless dialog in which a list view shows the rows of a string list model.
 * setAlarmList() replaces the model's rows and the view follows by itself; alarmList() reads them
 * back from the same model, so no second copy is kept here. Closing only hides the window, so the
 * object and its rows last until the next show.
 */
#include "formalarmdialog.h"

#include "alarmpictures.h"
#include "pageform.h"
#include "panellook.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>

using namespace PageForm;

FormAlarmDialog::FormAlarmDialog(QWidget* parent)
    : QDialog(parent)
{
    // Must come before the style sheet below, which names a picture from that resource.
    initAlarmPictures();
    setObjectName(QStringLiteral("FormAlarmDialog"));
    setFixedSize(650, 400);
    setStyleSheet(QStringLiteral("QDialog#FormAlarmDialog { border-image: url(:/Redbackground.png);"
                                 " background-color: #ffffff; border-radius: 5px; border: none; }"));
    // Shown now and then: its picture is decoded when it first shows.
    PanelLook::decodeSheetPicturesWhenShown(this);

    label_9 = label(this, "label_9", tr("Alarm list"), 50, 34, 101, 23);
    label_9->setMinimumHeight(20);
    label_9->setFont(pageFont(koreanFamily(), 14, true));
    label_9->setStyleSheet(QStringLiteral("color: black; border: none; background: transparent;")); // on the light title
    label_9->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    listViewAlarms = place<QListView>(this, "listViewAlarms", 34, 79, 591, 270);
    listViewAlarms->setFont(pageFont(latinFamily(), 11));
    listViewAlarms->setStyleSheet(QStringLiteral("QListView { background: transparent; color: rgb(60, 60, 60); border: none; }"));
    // Rows of a QStringListModel are editable by default; without this a double click would open
    // an editor on an alarm text.
    listViewAlarms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new QStringListModel(this);
    listViewAlarms->setModel(m_model);

    pbClose = place<QPushButton>(this, "pbClose", 264, 354, 122, 31);
    pbClose->setText(tr("Close"));
    pbClose->setFont(pageFont(koreanFamily(), 10, true));
    pbClose->setStyleSheet(QStringLiteral(
        "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 rgb(232, 232, 232));"
        " border: 1px solid rgba(159, 159, 160, 255); border-radius: 6px; color: rgb(60, 60, 60); }"
        "QPushButton:hover { background: #c30d23; border: 2px solid white; color: white; }"
        "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(232, 232, 232), stop:1 white);"
        " color: #ff002b; }"));

    // Adds to the flags QDialog has set instead of replacing them, so it stays a window of its
    // own. Changing flags hides a widget that is showing, so this belongs here, before the first
    // show.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    connect(pbClose, &QPushButton::clicked, this, &FormAlarmDialog::onpbCloseButton);
}

FormAlarmDialog::~FormAlarmDialog() = default;

void FormAlarmDialog::setAlarmList(const QStringList& texts)
{
    m_model->setStringList(texts);
}

QStringList FormAlarmDialog::alarmList() const
{
    return m_model->stringList();
}

void FormAlarmDialog::onpbCloseButton()
{
    hide();
}
