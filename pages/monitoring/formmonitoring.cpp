/*
 * Builds a frame with a machine picture and three store-bound figures, then keeps the picture and
 * the production time in step with the data store. The constructor has to run buildForm first,
 * because it takes the store from one of the labels made there. After that two watches drive the
 * updates: a change of MIMachType picks a new resource path and sets the picture, and a change of
 * RvPrdT is formatted as hours and minutes into a plain label. The picture is also chosen afresh
 * whenever the frame is shown, and a picture that cannot be loaded is replaced by a painted
 * outline.
 */
#include "formmonitoring.h"
#include "storewatch.h"

#include "datastore.h"

#include <mivo/widgets/label.h>

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {
// Outline of a horizontal press, used where the machine's photo is not among the resources.
QPixmap drawnMachine()
{
    // Same size as labelPressa, which scales its contents, so the drawing is shown without
    // distortion.
    QPixmap pix(451, 231);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(225, 228, 232));
    // The parts share edges, so moving one means moving its neighbours: the plates start at 70 and
    // are 80 high, which puts them on the base's top edge at 150, and the tie bars run from 70 to
    // 150, from the end plate's right side to the moving platen.
    p.drawRoundedRect(20, 150, 410, 45, 4, 4);           // base
    p.setBrush(QColor(0, 155, 226));
    p.drawRect(40, 70, 30, 80);                          // clamp end plate
    p.drawRect(150, 70, 24, 80);                         // moving platen
    p.drawRect(200, 70, 24, 80);                         // fixed platen
    p.setBrush(QColor(190, 195, 200));
    p.drawRect(70, 85, 80, 10);                          // tie bars
    p.drawRect(70, 125, 80, 10);
    p.drawRect(224, 95, 150, 30);                        // barrel
    p.setBrush(QColor(0, 155, 226));
    p.drawRect(374, 80, 40, 60);                         // injection unit
    p.setBrush(QColor(242, 243, 243));
    p.drawPolygon(QPolygon({QPoint(300, 95), QPoint(290, 50), QPoint(340, 50), QPoint(330, 95)})); // hopper
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPoint(60, 205), 8, 8);
    p.drawEllipse(QPoint(390, 205), 8, 8);
    return pix;
}
} // namespace

formMonitoring::formMonitoring(QWidget* parent) : QFrame(parent)
{
    buildForm();
    // The label is hidden by buildForm but still serves here as the way to the store, so its
    // object name must stay as it is.
    m_store = findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLabel_2"))->dataStore();
    // The machine picture follows the controller's machine type.
    if (m_store) {
        // Both arguments are empty because changeMachineImage ignores them and reads the type from
        // the store.
        StoreWatch::follow(this, *m_store, {"MIMachType"}, [this] { changeMachineImage(QString(), QString()); },
                           StoreWatch::Later);
        StoreWatch::follow(this, *m_store, {"RvPrdT"}, [this] {
            m_productionTime->setText(productionTimeText(m_store->getValueAsInt("RvPrdT")));
        });
    }
}

formMonitoring::~formMonitoring() = default;

QString formMonitoring::pictureFor(int machineType)
{
    // Types outside 2 to 5 get the general picture. That includes the 0 which changeMachineImage
    // passes when there is no store or no such variable.
    switch (machineType) {
    case 5: return QStringLiteral(":/Tavisk_230.png");
    case 4: return QStringLiteral(":/Tavisk_150.png");
    case 3: return QStringLiteral(":/Tavisk_100.png");
    case 2: return QStringLiteral(":/Tavisk_50.png");
    default: return QStringLiteral(":/foto_pressa_trasp.png");
    }
}

QString formMonitoring::productionTimeText(int minutes)
{
    // The sign is kept apart because the hour part alone would lose it: -5 minutes has 0 hours and
    // must still read "-0:05 h".
    const QString sign = minutes < 0 ? QStringLiteral("-") : QString();
    // Widened before qAbs, since the absolute value of the smallest int does not fit in an int.
    const qint64 m = qAbs(qint64(minutes));
    // The minutes are padded to two digits with a zero: 125 gives 2 and 5, shown as "2:05 h".
    return sign + tr("%1:%2 h").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0'));
}

void formMonitoring::changeMachineImage(QString, QString)
{
    // The index is checked first so that a store without this variable leads to type 0 and not to
    // a read of an unknown name.
    const int type = (m_store && m_store->indexOf("MIMachType") >= 0) ? m_store->getValueAsInt("MIMachType") : 0;
    setPicture(pictureFor(type));
}

void formMonitoring::showEvent(QShowEvent* event)
{
    // Read again on each show, so the picture does not depend on the watch alone.
    changeMachineImage(QString(), QString());
    QFrame::showEvent(event);
}

void formMonitoring::setPicture(const QString& path)
{
    // Keeps the requested path even when the drawing takes its place, so machinePicture tells
    // which picture was chosen, not whether it could be loaded.
    m_picture = path;
    QPixmap pix(path);
    if (pix.isNull())
        pix = drawnMachine();
    m_labelPressa->setPixmap(pix);
}

void formMonitoring::buildForm()
{
    setObjectName(QStringLiteral("formMonitoring"));
    resize(696, 300);
    setWindowTitle(tr("Frame"));
    setFont(QFont(QStringLiteral("NanumGothic"), 10));
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QFrame#formMonitoring { background-color: rgb(242, 243, 243); }"));

    auto* title = new QFrame(this);
    title->setObjectName(QStringLiteral("KorvelinFrame"));
    title->setGeometry(10, 10, 678, 25);
    title->setFixedHeight(25);
    title->setStyleSheet(QStringLiteral("QFrame#KorvelinFrame { background-color: #009be2; "
                                        "border: 1px solid rgba(158, 159, 159, 255); border-radius: 3px; }"));
    auto* label_9 = new QLabel(title);
    label_9->setObjectName(QStringLiteral("label_9"));
    label_9->setGeometry(10, 0, 211, 25);
    QFont titleFont(QStringLiteral("나눔고딕"), 12);
    titleFont.setBold(true);
    label_9->setFont(titleFont);
    label_9->setStyleSheet(QStringLiteral("color: rgb(40, 40, 40);")); // dark on the blue bar
    label_9->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_9->setText(tr("Monitoring"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("frame"));
    panel->setGeometry(9, 40, 678, 250);
    panel->setStyleSheet(QStringLiteral("QFrame#frame { background-color: white; "
                                        "border: 1px solid rgba(159, 159, 160, 255); border-radius: 3px; }"));

    m_labelPressa = new QLabel(panel);
    m_labelPressa->setObjectName(QStringLiteral("labelPressa"));
    m_labelPressa->setGeometry(10, 10, 451, 231);
    // Pictures of other sizes are stretched to the label's 451 by 231 without keeping their
    // proportions.
    m_labelPressa->setScaledContents(true);
    m_labelPressa->setAlignment(Qt::AlignCenter);
    // A first picture until the machine type is read. The call needs m_labelPressa, so it has to
    // follow the label's creation.
    setPicture(QStringLiteral(":/Tavisk_100.png"));

    auto* box = new QFrame(panel);
    box->setObjectName(QStringLiteral("frame_2"));
    box->setGeometry(468, 40, 201, 181);
    box->setStyleSheet(QStringLiteral("QFrame#frame_2 { background-color: rgb(250, 250, 250); "
                                      "border: 0.5px solid rgba(220, 220, 220, 255); border-radius: 10px; }"));

    auto* heading = new QLabel(box);
    heading->setObjectName(QStringLiteral("label_2"));
    heading->setGeometry(10, 23, 191, 27);
    QFont hf(QStringLiteral("나눔고딕"), 11);
    hf.setBold(true);
    heading->setFont(hf);
    heading->setText(tr("Machine"));

    auto* line = new QFrame(box);
    line->setObjectName(QStringLiteral("line_11"));
    line->setGeometry(10, 50, 191, 16);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // One line of the box: the object names of value and caption, the bound variable, the caption
    // text and the value's place. Position and width go together so that the values end at the
    // same right edge: 125 + 71 and 135 + 61 are both 196.
    struct Row {
        const char* value;
        const char* var;
        const char* caption;
        const char* text;
        int x, y, w;
    };
    // The production time (minutes) and the order's cycle counter, as the production page
    // shows them.
    const Row rows[] = {
        {"mivoLabel_2", "RvPrdT", "label_3", QT_TR_NOOP("Production Time"), 125, 63, 71},
        {"mivoLabel", "RvPrdCycT", "label_4", QT_TR_NOOP("Cycle Time"), 125, 93, 71},
        {"mivoLabel_3", "RvPrdMCyCnt", "label_5", QT_TR_NOOP("Total Cycle Count"), 135, 123, 61},
    };
    QFont valueFont(QStringLiteral("나눔고딕"), 10);
    valueFont.setBold(true);
    for (const Row& r : rows) {
        auto* cap = new QLabel(box);
        cap->setObjectName(QLatin1String(r.caption));
        cap->setGeometry(10, r.y, 120, 27);
        cap->setFont(QFont(QStringLiteral("나눔고딕"), 10));
        cap->setText(tr(r.text));
        auto* v = new Mivo::Widgets::Label(box);
        v->setObjectName(QLatin1String(r.value));
        v->setGeometry(r.x, r.y, r.w, 27);
        v->setFont(valueFont);
        v->setStyleSheet(QStringLiteral("color: rgb(0, 105, 165);"));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setVariableName(r.var);
    }
    // The production time is counted in minutes: shown in hours and minutes in its place.
    auto* minutes = findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLabel_2"));
    // Takes place, font, style and alignment from the bound label, so a change to that row's entry
    // in the table carries over to this one.
    m_productionTime = new QLabel(box);
    m_productionTime->setObjectName(QStringLiteral("productionTime"));
    m_productionTime->setGeometry(minutes->geometry());
    m_productionTime->setFont(minutes->font());
    m_productionTime->setStyleSheet(minutes->styleSheet());
    m_productionTime->setAlignment(minutes->alignment());
    m_productionTime->setText(productionTimeText(0));
    // Hidden, not deleted: the constructor still looks this label up to get the data store.
    minutes->hide();
    auto* label_6 = new QLabel(box);
    label_6->setObjectName(QStringLiteral("label_6"));
    label_6->setGeometry(7, 97, 16, 16);

    title->raise();
    panel->raise();
}
