#pragma once
// SPC data setting page: chooses the columns of the cycle history (the 50 selection
// variables RSPCAddr01 ... RSPCAddr50, whose box texts become the column titles) and the
// number of cycle records the ring file keeps (NPieceHistory, resized after a confirmation).
#include <QFrame>
#include <QMessageBox>

#include <functional>

namespace Ui {
class formProcessData;
}

class formProcessData : public QFrame {
    Q_OBJECT

public:
    explicit formProcessData(QWidget* parent = nullptr);
    ~formProcessData() override;

    // The capacity of the ring file as it is (the cycle history's; set by the main window).
    // Unset, the capacity last confirmed on this page counts.
    std::function<int()> ringCapacity;
    // The records the ring file holds now (set with ringCapacity); an empty ring takes a new
    // capacity without a question.
    std::function<int()> ringRecords;
    // Told before the question of a resize (the ring marks it as under way).
    std::function<void()> resizeAsked;

signals:
    // The operator confirmed a new ring-file capacity (records).
    void fileQueueResize(int capacity);

public slots:
    void processCfgChanged(int state);
    void numPiecesChanged(int value);

private:
    void styleBox();
    int capacityNow() const;

    Ui::formProcessData* ui;
    QMessageBox confirmBox;
    int confirmedCapacity = 0;
};
