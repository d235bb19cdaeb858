#pragma once
// The recipe folders as the recipe page lists them. A file's date is shown in the panel's own
// numeric form, as the header's clock shows the time: the same in every language, never the
// system locale's month names.
#include <QFileSystemModel>

class RecipeFileModel : public QFileSystemModel {
    Q_OBJECT
public:
    // The recipe files under `root` whose names match `nameFilters` (the others hidden).
    RecipeFileModel(const QString& root, const QStringList& nameFilters, QObject* parent);

    // The column of the date a file was last changed.
    static constexpr int kDateColumn = 3;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
