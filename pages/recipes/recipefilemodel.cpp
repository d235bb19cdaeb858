/*
 * Lists files through QFileSystemModel, replacing only the display text of the date column.
 */
#include "recipefilemodel.h"

#include <QDateTime>

RecipeFileModel::RecipeFileModel(const QString& root, const QStringList& nameFilters, QObject* parent)
    : QFileSystemModel(parent)
{
    setRootPath(root);
    // Left at its default, QFileSystemModel would grey out non-matching files instead of hiding
    // them.
    setNameFilterDisables(false);
    setNameFilters(nameFilters);
}

QVariant RecipeFileModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole && index.column() == kDateColumn && index.isValid())
        return lastModified(index).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return QFileSystemModel::data(index, role);
}
