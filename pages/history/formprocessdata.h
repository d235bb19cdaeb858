#pragma once
// SPC data setting page: chooses the columns of the cycle history (the 50 selection
// variables RSPCAddr01 ... RSPCAddr50, whose box texts become the column titles) and the
// number of cycle records the ring file keeps (NPieceHistory, resized after a confirmation).
#include <QFrame>
#include <QMessageBox>

namespace Ui {
class formProcessData;
}

class formProcessData : public QFrame {
    Q_OBJECT

public:
    explicit formProcessData(QWidget* parent = nullptr);
    ~formProcessData() override;

signals:
    // The operator confirmed a new ring-file capacity (records).
    void fileQueueResize(int capacity);

public slots:
    void processCfgChanged(int state);
    void numPiecesChanged(int value);

private:
    void styleBox();

    Ui::formProcessData* ui;
    QMessageBox confirmBox;
};
