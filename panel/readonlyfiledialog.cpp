/*
 * Sets up Qt's file dialog to pick one existing file, starting in a folder that openingFolder()
 * finds by climbing from the one asked for.
 */
#include "readonlyfiledialog.h"

#include "modalbox.h"

#include <QDir>
#include <QFileInfo>

ReadOnlyFileDialog::ReadOnlyFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& nameFilter)
    : QFileDialog(parent, title)
{
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    if (!nameFilter.isEmpty())
        setNameFilter(nameFilter);
    setDirectory(openingFolder(folder));
    // A choice belongs to the session that opened the dialog.
    ModalBox::rejectWhenAnsweredNo(this);
}

QString ReadOnlyFileDialog::openingFolder(const QString& folder)
{
    QString path = QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral("/") : folder).absoluteFilePath());
    // With only /media present, /media/stick/jobs climbs to /media/stick and then /media. A path
    // that names a file ends in its folder.
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        // The root is its own parent; without this check the loop could run forever.
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}
